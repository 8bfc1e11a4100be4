// The reader: parsed values, fault lines and positions, the lenient forms.
#include "JSON.h"
#include "TestWriter.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <clocale>

namespace {

// One table row: the input text, the value it should produce and the exact fault text it should
// leave.
struct ParseRow {
    const char *name;
    QString text;
    QString value;  // written back by the test writer; "<none>" for no result
    QString errors; // the parse-error text, exactly
};

// Makes gtest print only the row's name when it shows a parameter, instead of the struct's raw
// bytes.
void PrintTo(const ParseRow &r, std::ostream *os)
{
    *os << r.name;
}

QString parsed(const QString &text)
{
    // Parse also replaces the fault text that GetParseErrors returns afterwards.
    const JSON::Value v = JSON::Parse(text);
    return v.isEmpty() ? QStringLiteral("<none>") : jsontest::write(v);
}

// Duplicate-key faults read as this text, then ": " and the key, then CRLF.
const QString dupKey = QStringLiteral("This key is already associated with an element of this collection");

class ParseTable : public ::testing::TestWithParam<ParseRow> {};

TEST_P(ParseTable, ValueAndFaults)
{
    const ParseRow &r = GetParam();
    // parsed() must run before GetParseErrors, because the fault text belongs to the most recent
    // parse.
    EXPECT_EQ(parsed(r.text), r.value);
    EXPECT_EQ(JSON::GetParseErrors(), r.errors);
}

// Lenient input: unquoted and single-quoted keys, missing commas, comments, skipped parentheses
// and slashes, and numbers held to 28 decimal places. Every row here yields a value. Only the last
// row, an unclosed string, also leaves a fault.
const ParseRow kWellFormed[] = {
    {"numbers_with_commas", "[1, 2, 3]", "[1,2,3]", ""},
    {"numbers_without_commas", "[1 2 3]", "[1,2,3]", ""},
    {"unquoted_and_single_quoted_keys", "{a: 'x', 'b' : 'y'}", "{\"a\":\"x\",\"b\":\"y\"}", ""},
    {"blanks_dropped_inside_keys", "{'my key': 1}", "{\"mykey\":1}", ""},
    {"key_order_kept", "{b: 1, a: 2, c: 3}", "{\"b\":1,\"a\":2,\"c\":3}", ""},
    {"keys_exact_case", "{a: 1, A: 2}", "{\"a\":1,\"A\":2}", ""},
    {"colon_inside_quoted_key", "{'a:b': 1}", "{\"a:b\":1}", ""},
    {"other_quote_inside_key", "{\"it's\": 1, 'say \"hi\"': 2}", "{\"it's\":1,'say\"hi\"':2}", ""},
    {"backslash_kept_in_key", "{'a\\b': 1}", "{\"a\\b\":1}", ""},
    {"block_comment_first", "/* note */ [true, false, null]", "[true,false,null]", ""},
    {"line_comment_first", "// note\n[1]", "[1]", ""},
    {"star_inside_block_comment", "[1 /* a * b */, 2]", "[1,2]", ""},
    {"slash_inside_line_comment", "[1, // a/b\n 2]", "[1,2]", ""},
    {"comment_between_key_and_colon", "{'a' /* c */ : 1}", "{\"a\":1}", ""},
    {"lone_slash_and_star_skipped", "[1 / 2 * 3]", "[1,2,3]", ""},
    {"parentheses_skipped", "([1, (2)])", "[1,2]", ""},
    {"nested", "{\"a\": [1, {\"b\": null}], \"c\": true}", "{\"a\":[1,{\"b\":null}],\"c\":true}", ""},
    {"text_after_value_ignored", "[1] xyz", "[1]", ""},
    {"empty_containers", "[{}, []]", "[{},[]]", ""},
    {"unicode_escape", "['a\\u0041b']", "[\"aAb\"]", ""},
    {"unknown_escape_keeps_char", "['a\\qb']", "[\"aqb\"]", ""},
    {"simple_escapes", "[\"\\\"\\\\\\/\\'\\b\\f\\n\\r\\t\"]", "[\"\\\"\\\\/'\\b\\f\\n\\r\\t\"]", ""},
    {"surrogate_pair_escapes", "['\\ud83d\\ude00']", "[\"\\ud83d\\ude00\"]", ""},
    {"short_hex_escape_reads_leading_digits", "['\\u41zz!']", "[\"A!\"]", ""},
    {"quote_of_other_kind_in_string", "[\"it's\", 'say \"x\"']", "[\"it's\",\"say \\\"x\\\"\"]", ""},
    {"exponent", "[3.25e2]", "[325]", ""},
    {"negative_fraction", "[-0.5]", "[-0.5]", ""},
    {"number_forms", "[+1, -0, .5, 5., 1E+2, 1e-2, 007]", "[1,0,0.5,5,100,0.01,7]", ""},
    {"largest_decimal", "[79228162514264337593543950335, -79228162514264337593543950335]",
     "[79228162514264337593543950335,-79228162514264337593543950335]", ""},
    {"fraction_rounded_to_28_places", "[0.1234567890123456789012345678912]", "[0.1234567890123456789012345679]", ""},
    {"tiny_number_is_zero", "[1e-30]", "[0]", ""},
    {"extra_digit_rounds_half_even_up", "[1234567890123456789012345678.95]", "[1234567890123456789012345679]", ""},
    {"extra_digit_rounds_half_even_down", "[1234567890123456789012345678.85]", "[1234567890123456789012345678.8]", ""},
    {"huge_exponent_of_zero", "[0e999999999999999999]", "[0]", ""},
    // Past the largest mantissa (79228162514264337593543950335) the nearest
    // value held is that mantissa, not a ten at one place fewer.
    {"digit_past_the_largest_mantissa", "[7922816251426433759354395033.55, -7922816251426433759354395033.5999]",
     "[7922816251426433759354395033.5,-7922816251426433759354395033.5]", ""},
    {"largest_mantissa_with_a_fraction", "[79228162514264337593543950335.5, 79228162514264337593543950335.99]",
     "[79228162514264337593543950335,79228162514264337593543950335]", ""},
    {"below_the_largest_mantissa_half_to_even", "[7922816251426433759354395033.45, 7922816251426433759354395033.35]",
     "[7922816251426433759354395033.4,7922816251426433759354395033.4]", ""},
    {"string_unclosed_at_end", "['abc", "[\"abc\"]", "Missing ']': ['abc\r\n"},
};
// Each row's name becomes the test name, so names must be unique and contain only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(WellFormed, ParseTable, ::testing::ValuesIn(kWellFormed),
                         [](const auto &info) { return std::string(info.param.name); });

// A text that does not start a container gives no result at all. Otherwise whatever was read
// before a fault is kept. Positions are 1-based: in "[tru]" the t is at 2. "Missing" lines quote
// the last 20 characters of the text, and positioned faults quote 20 characters from the fault.
const ParseRow kMalformed[] = {
    {"number_alone", "42", "<none>", "Invalid JSON"},
    {"empty_text", "", "<none>", "Invalid JSON"},
    {"only_comment", "/* unterminated", "<none>", "Invalid JSON"},
    {"number_at_end_not_converted", "[1, 2", "[1,<empty>]", "Missing ']': [1, 2\r\n"},
    {"missing_brace_last_20_chars", "{'alpha': 1, 'beta': 'two'", "{\"alpha\":1,\"beta\":\"two\"}",
     "Missing '}': a': 1, 'beta': 'two'\r\n"},
    {"unclosed_block_comment", "[1 /* never closed", "[1]", "Missing ']': [1 /* never closed\r\n"},
    {"duplicate_key", "{'a': 1, 'a': 2}", "{\"a\":1}", dupKey + ": a\r\n"},
    {"duplicate_key_in_large_object",
     "{k1:1,k2:2,k3:3,k4:4,k5:5,k6:6,k7:7,k8:8,k9:9,k10:10,k11:11,k12:12,k13:13,k14:14,k3:0}",
     "{\"k1\":1,\"k2\":2,\"k3\":3,\"k4\":4,\"k5\":5,\"k6\":6,\"k7\":7,\"k8\":8,\"k9\":9,\"k10\":10,\"k11\":11,"
     "\"k12\":12,\"k13\":13,\"k14\":14}",
     dupKey + ": k3\r\n"},
    // The failed truth value ends the object: no pair for it, and the rest
    // of the text is not read as another key.
    {"unfinished_true_in_object", "{'a': tru}", "{}", "Invalid Boolean at position 7 : tru}\r\n"},
    {"unfinished_true_in_array", "[tru]", "[]", "Invalid Boolean at position 2 : tru]\r\n"},
    {"capitalised_true_is_no_value", "[1, True]", "[1]", "Type mismatch: True]\r\n"},
    {"unfinished_null", "[nul]", "[]", "Invalid null value at position 2 : nul]\r\n"},
    {"fault_excerpt_is_20_chars", "[nope, 'a long text that follows']", "[]",
     "Invalid null value at position 2 : nope, 'a long text t\r\n"},
    {"bad_number_in_array", "[1.2.3]", "[]", "Type mismatch: ]\r\n"},
    {"bad_number_in_object", "{'n': 1.2.3}", "{}", "Type mismatch: n\r\n"},
    {"not_a_value", "[1, x]", "[1]", "Type mismatch: x]\r\n"},
    {"sign_alone", "[-]", "[]", "Type mismatch: ]\r\n"},
    {"exponent_without_digits", "[1e]", "[]", "Type mismatch: ]\r\n"},
    {"trailing_comma_in_array", "[1,]", "[1]", "Type mismatch: ]\r\n"},
    {"overflow", "[1e29]", "[]", "Overflow: ]\r\n"},
    {"overflow_by_one", "[79228162514264337593543950336]", "[]", "Overflow: ]\r\n"},
    // A failure inside an inner object ends the outer one too, so the inner
    // object's later keys never land in the outer object.
    {"inner_failure_ends_outer", "{'o': {'a': 1.2.3, 'b': 2}, 'c': 3}", "{\"o\":{}}", "Type mismatch: a\r\n"},
    {"inner_failure_keeps_earlier_items", "[1, {'a': 2, 'b': tru}, 3]", "[1,{\"a\":2}]",
     "Invalid Boolean at position 19 : tru}, 3]\r\n"},
    {"key_without_colon", "{\"a\" \"b\"}", "{\"a\":\"b\"}", "Invalid Key at position 6 : a\r\n"},
    {"hex_escape_takes_four_chars", "['\\u41']", "[\"A\"]", "Missing ']': ['\\u41']\r\n"},
    {"nested_missing_closers", "[{a:1", "[{\"a\":<empty>}]", "Missing '}': [{a:1\r\nMissing ']': [{a:1\r\n"},
    {"backslash_at_end", "['a\\", "[\"a\"]", "Missing ']': ['a\\\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Malformed, ParseTable, ::testing::ValuesIn(kMalformed),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Parser, NestingLimitIsAFaultNotACrash)
{
    // Exactly MaxDepth levels parse without a fault, and one more level is a fault. The fault
    // position is limit+1, where the extra '[' stands. The excerpt is that '[' and 19 ']', which
    // makes 20 characters.
    const int limit = JSON::MaxDepth;
    const QString deepest = QString(limit, QLatin1Char('[')) + QString(limit, QLatin1Char(']'));
    const JSON::Value ok = JSON::Parse(deepest);
    EXPECT_TRUE(ok.isArray());
    EXPECT_EQ(JSON::GetParseErrors(), QString());

    const QString tooDeep = QString(limit + 1, QLatin1Char('[')) + QString(limit + 1, QLatin1Char(']'));
    const JSON::Value cut = JSON::Parse(tooDeep);
    ASSERT_TRUE(cut.isArray());
    EXPECT_EQ(JSON::GetParseErrors(),
              QStringLiteral("Nesting too deep at position %1 : %2\r\n")
                  .arg(limit + 1)
                  .arg(QLatin1Char('[') + QString(19, QLatin1Char(']'))));
    // The outer levels are kept, empty.
    const JSON::Value *level = &cut;
    int depth = 1;
    // Walks down single-item arrays, counting levels. The extra array was never added, so the
    // deepest level kept is empty and the walk stops at depth == limit.
    while (level->isArray() && level->array().count() == 1) {
        // Array items are numbered from 1.
        level = &level->array().item(1);
        ++depth;
    }
    EXPECT_EQ(depth, limit);
}

// The fault text of one parse does not carry over: a clean parse empties it.
TEST(Parser, ErrorsEmptiedByNextParse)
{
    JSON::Parse(QStringLiteral("42"));
    EXPECT_EQ(JSON::GetParseErrors(), QStringLiteral("Invalid JSON"));
    JSON::Parse(QStringLiteral("[1]"));
    EXPECT_EQ(JSON::GetParseErrors(), QString());
}

TEST(Parser, Utf8InputDecoded)
{
    const JSON::Value v = JSON::ParseUtf8(QByteArrayView("[\"a\xC3\xB1o\", \"\xFF\"]"));
    ASSERT_TRUE(v.isArray());
    EXPECT_EQ(v.array().item(1).text(), QString::fromUtf8("a\xC3\xB1o"));
    // The invalid byte 0xFF decodes to U+FFFD, the replacement character.
    EXPECT_EQ(v.array().item(2).text(), QString(QChar(0xFFFD)));
}

TEST(Parser, PointDecimalsWhateverTheLocale)
{
    // Both the Qt default locale and the C locale are switched to one that writes a comma as the
    // decimal mark. Both are restored before the check, so the rest of the run sees the earlier
    // locales.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char *oldC = std::setlocale(LC_ALL, nullptr);
    // The string setlocale returns can be overwritten by the next call, so it is copied before the
    // locale changes.
    const std::string saved = oldC ? oldC : "C";
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    const QString out = parsed(QStringLiteral("[3.25e2, -0.5, 1234.5]"));
    std::setlocale(LC_ALL, saved.c_str());
    QLocale::setDefault(previous);
    EXPECT_EQ(out, QStringLiteral("[325,-0.5,1234.5]"));
}

TEST(Parser, ValuesAreTyped)
{
    const JSON::Value v = JSON::Parse(QStringLiteral("{n: 2.50, t: 'x', b: false, z: null, l: [1]}"));
    const JSON::Dictionary &d = v.object();
    // "2.50" keeps scale 2, though it is written as "2.5".
    EXPECT_EQ(d.value("n").number().toString(), QStringLiteral("2.5"));
    EXPECT_EQ(d.value("n").number().scale(), 2);
    EXPECT_EQ(d.value("t").text(), QStringLiteral("x"));
    EXPECT_FALSE(d.value("b").toBool());
    EXPECT_TRUE(d.value("z").isNull());
    EXPECT_EQ(d.value("l").array().count(), 1);
    // A key that is not there reads as the empty value and is not added.
    EXPECT_TRUE(d.value("missing").isEmpty());
    // The lookup of "missing" above added nothing, so the count is still 5.
    EXPECT_EQ(d.count(), 5);
    try {
        // Asking a text value for a number throws RuntimeError with number 13.
        d.value("t").number();
        ADD_FAILURE() << "no error";
    } catch (const JSON::RuntimeError &e) {
        EXPECT_EQ(e.number(), 13);
    }
}

} // namespace
