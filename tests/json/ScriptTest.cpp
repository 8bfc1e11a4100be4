// The script evaluator: outputs, markers, named values, message and input
// boxes, nesting and errors.
#include "InputBox.h"
#include "MsgBox.h"
#include "cJSONScript.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <sys/resource.h>
#include <unistd.h>

#include <QLineEdit>
#include <QLocale>

namespace {

struct ScriptRow {
    const char *name;
    QString script;
    QString output;
};

void PrintTo(const ScriptRow &r, std::ostream *os)
{
    *os << r.name;
}

QString nested(int arrays, const QString &inner)
{
    return QString(arrays, QLatin1Char('[')) + inner + QString(arrays, QLatin1Char(']'));
}

class ScriptTable : public ::testing::TestWithParam<ScriptRow> {};

TEST_P(ScriptTable, Output)
{
    platform::ScriptedMessages msgs;
    cJSONScript s;
    EXPECT_EQ(s.Eval(GetParam().script), GetParam().output);
    EXPECT_EQ(msgs.count(), 0);
    EXPECT_EQ(s.depth(), 0);
}

const ScriptRow kScripts[] = {
    {"get_default_on_new_instance", "['Hello ', {'get': {'name': 'user', 'default': 'guest'}}]", "Hello guest"},
    {"set_then_get", "[{'set': {'name': 'color', 'value': 'blue'}}, {'get': {'name': 'color'}}]", "blue"},
    {"if_eq_ignores_case", "[{'if': {'value1': 'abc', 'value2': 'ABC', 'type': 'EQ', 'true': 'yes', 'false': 'no'}}]",
     "yes"},
    {"if_gt_by_character_code",
     "[{'if': {'value1': 'abc', 'value2': 'ABC', 'type': 'gt', 'true': 'yes', 'false': 'no'}}]", "yes"},
    {"if_lt", "[{'if': {'value1': 'abc', 'value2': 'ABC', 'type': 'lt', 'true': 'yes', 'false': 'no'}}]", "no"},
    {"if_gte_equal", "[{'if': {'value1': 'b', 'value2': 'b', 'type': 'gte', 'true': 'yes', 'false': 'no'}}]", "yes"},
    {"if_lte", "[{'if': {'value1': 'a', 'value2': 'b', 'type': 'LTE', 'true': 'yes', 'false': 'no'}}]", "yes"},
    {"if_unknown_type_false", "[{'if': {'value1': 'a', 'value2': 'a', 'type': 'ne', 'true': 'yes', 'false': 'no'}}]",
     "no"},
    {"if_with_get_inside",
     "[{'set': {'name': 'n', 'value': 'X'}}, {'if': {'value1': {'get': {'name': 'n'}}, 'value2': 'x', 'type': 'eq', "
     "'true': 'same', 'false': 'other'}}]",
     "same"},
    {"switch_found",
     "[{'switch': {'case': 'B', 'default': 'none', 'items': [{'case': 'a', 'return': '1'}, {'case': 'b', 'return': "
     "'2'}]}}]",
     "2"},
    {"switch_default",
     "[{'switch': {'case': 'c', 'default': 'none', 'items': [{'case': 'a', 'return': '1'}, {'case': 'b', 'return': "
     "'2'}]}}]",
     "none"},
    {"switch_case_numbers", "[{'switch': {'case': '2.5', 'items': [{'case': 2.50, 'return': 'two and a half'}]}}]",
     "two and a half"},
    {"marker_with_object", "[{'total': {'a': 'x', 'b': 'y'}}]", "<%TOTAL(x,y)%>"},
    {"marker_with_text", "[{'total': 'abc'}]", "<%TOTAL(abc)%>"},
    {"marker_with_array", "[{'page': []}]", "<%PAGE()%>"},
    {"marker_number_uses_point", "[{'Precio': {'a': 2.5, 'b': true, 'c': 'x'}}]", "<%PRECIO(2.5,true,x)%>"},
    {"plain_values", "[null, true, 2.5, 'a']", "nulltrue2.5a"},
    {"return", "[{'return': 'x'}]", "x"},
    {"commands_in_key_order", "[{'return': 'a', 'x': 'b', 'ReTuRn': 'c'}]", "a<%X(b)%>c"},
    {"nested_arrays_joined", "[['a', ['b', 'c']], 'd']", "abcd"},
    {"nesting_41_arrays", nested(41, "'x'"), "x"},
    {"nesting_42_arrays", nested(42, "'x'"), "ERROR: Nesting level exceeded."},
    {"nesting_error_in_place", "['a', " + nested(41, "'x', 'y'") + ", 'b']",
     "aERROR: Nesting level exceeded.ERROR: Nesting level exceeded.b"},
    {"object_as_whole_script", "{'return': 'solo'}", "solo"},
};
INSTANTIATE_TEST_SUITE_P(Part, ScriptTable, ::testing::ValuesIn(kScripts),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Script, NamedValuesLiveWithTheInstance)
{
    cJSONScript s;
    EXPECT_EQ(s.Eval("[{'set': {'name': 'color', 'value': 'blue'}}, {'get': {'name': 'color'}}]"), "blue");
    EXPECT_EQ(s.Eval("[{'get': {'name': 'color'}}]"), "blue");
    EXPECT_EQ(s.Eval("[{'get': {'name': 'Color', 'default': 'none'}}]"), "none") << "names compare exactly";
    EXPECT_EQ(s.namedValues().count(), 1) << "a get of a missing name stores nothing";
    EXPECT_EQ(s.Eval("[{'set': {'name': 'color', 'value': ['re', 'd']}}, {'get': {'name': 'color'}}]"), "red");
    EXPECT_EQ(s.Eval("[{'set': {'name': 7, 'value': 'seven'}}, {'get': {'name': '7'}}]"), "seven")
        << "numeric names are texts";
    cJSONScript other;
    EXPECT_EQ(other.Eval("[{'get': {'name': 'color'}}]"), "");
}

TEST(Script, ParseFaultsShownNotEvaluated)
{
    struct Row {
        QString script, text;
    };
    const Row rows[] = {
        {"[1,", "Missing ']': [1,\r\n"},
        {"42", "Invalid JSON"},
        {"[{'alert': {'message': 'never'}}, tru]", "Invalid Boolean at position 35 : tru]\r\n"},
    };
    for (const Row &r : rows) {
        platform::ScriptedMessages msgs;
        cJSONScript s;
        EXPECT_EQ(s.Eval(r.script), QString());
        ASSERT_EQ(msgs.count(), 1);
        EXPECT_EQ(msgs.last().text, r.text);
        EXPECT_EQ(msgs.last().title, QStringLiteral("Parser Error"));
        EXPECT_EQ(msgs.last().style, vb::vbExclamation);
    }
}

TEST(Script, AlertShowsMessageBox)
{
    platform::ScriptedMessages msgs;
    cJSONScript s;
    EXPECT_EQ(s.Eval("['a', {'alert': {'message': ['Hola ', {'get': {'name': 'u', 'default': 'mundo'}}], 'title': "
                     "'Aviso'}}, 'b']"),
              "ab");
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text, QStringLiteral("Hola mundo"));
    EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso"));
    EXPECT_EQ(msgs.last().style, vb::vbOKOnly | vb::vbInformation);
}

TEST(Script, InputAsksThroughTheInputBox)
{
    QString seenPrompt, seenTitle, seenPreset;
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *d) {
        auto *dlg = qobject_cast<JSON::InputDialog *>(d);
        EXPECT_NE(dlg, nullptr);
        auto *box = d->findChild<QLineEdit *>(QStringLiteral("txtInput"));
        seenPrompt = dlg->prompt();
        seenTitle = d->windowTitle();
        seenPreset = box->text();
        box->setText(QStringLiteral("Ana"));
        return int(QDialog::Accepted);
    });
    cJSONScript s;
    const QString out = s.Eval(
        "[{'set': {'name': 'user', 'value': {'input': {'prompt': 'Nombre?', 'title': 'Datos', 'default': 'x'}}}}, "
        "'Hola ', {'get': {'name': 'user'}}]");
    EXPECT_EQ(out, QStringLiteral("Hola Ana"));
    EXPECT_EQ(seenPrompt, QStringLiteral("Nombre?"));
    EXPECT_EQ(seenTitle, QStringLiteral("Datos"));
    EXPECT_EQ(seenPreset, QStringLiteral("x"));

    modal.cambiar([](QDialog *) { return int(QDialog::Rejected); });
    EXPECT_EQ(s.Eval("['[', {'input': {'prompt': 'p'}}, ']']"), QStringLiteral("[]")) << "cancel gives empty text";
}

TEST(Script, RuntimeErrorsRaisedAndDepthRestored)
{
    struct Row {
        const char *name;
        QString script;
        int error;
    };
    const Row rows[] = {
        {"number_value", "[{'x': 1}]", 13},
        {"truth_value", "[{'get': true}]", 13},
        {"null_value", "[{'set': null}]", 13},
        {"command_with_text", "[{'alert': 'hi'}]", 424},
        {"command_with_array", "[{'if': []}]", 424},
        {"switch_without_items", "[{'switch': {'case': 'a'}}]", 424},
        {"return_not_text", "[{'return': {'a': 'b'}}]", 13},
        {"marker_nested_object", "[{'m': {'a': {'b': 'c'}}}]", 13},
        {"marker_array_argument", "[{'m': {'a': ['b']}}]", 13},
        {"marker_null_argument", "[{'m': {'a': null}}]", 13},
        {"deep_error", nested(20, "{'x': 1}"), 13},
    };
    cJSONScript s;
    for (const Row &r : rows) {
        try {
            s.Eval(r.script);
            ADD_FAILURE() << r.name << ": no error";
        } catch (const JSON::RuntimeError &e) {
            EXPECT_EQ(e.number(), r.error) << r.name;
        }
        EXPECT_EQ(s.depth(), 0) << r.name;
        EXPECT_EQ(s.Eval(nested(41, "'ok'")), "ok") << r.name << ": the next run is not broken";
    }
}

// A script that doubles the named value "a" (8 characters) `doublings`
// times, then stores `copies` copies of it, each one character longer, under
// new names.
QString growingScript(int doublings, int copies)
{
    QString script = "[{'set': {'name': 'a', 'value': 'abcdefgh'}}";
    for (int i = 0; i < doublings; ++i)
        script += ", {'set': {'name': 'a', 'value': [{'get': {'name': 'a'}}, {'get': {'name': 'a'}}]}}";
    for (int i = 0; i < copies; ++i)
        script += QStringLiteral(", {'set': {'name': 'copia%1', 'value': [{'get': {'name': 'a'}}, '.']}}").arg(i);
    return script + "]";
}

// The number of the error a run raises (0 when none).
int errorOf(cJSONScript &s, const QString &script)
{
    try {
        s.Eval(script);
    } catch (const JSON::RuntimeError &e) {
        return e.number();
    }
    return 0;
}

TEST(Script, DoublingIsBounded)
{
    // Each "set" doubles the named value; the run ends with an overflow
    // instead of exhausting memory.
    cJSONScript s;
    EXPECT_EQ(errorOf(s, growingScript(40, 0)), 6);
    EXPECT_EQ(s.depth(), 0);
    EXPECT_LE(s.namedValues().value("a").text().size(), cJSONScript::MaxTextLength);
}

TEST(Script, TheTotalHeldByAScriptIsBounded)
{
    // 'a' grows to 8,388,608 characters (half the limit of one value); then
    // copies of it are stored under new names. Each copy is within the limit
    // of one value, but their total passes the limit of the script: the run
    // stops with error 7 at the copy that would pass it. A copy is joined
    // from its two pieces, and the joined text counts before it is made:
    // with 'a' and five copies stored (48 Mi characters) the sixth one's
    // pieces and joined text (16 Mi) would pass the 64 Mi.
    cJSONScript s;
    EXPECT_EQ(errorOf(s, growingScript(20, 50)), 7);
    EXPECT_EQ(JSON::err::description(7), "Out of memory");
    EXPECT_EQ(s.depth(), 0);
    // What stays is the named values stored before the copy that failed.
    qsizetype stored = 0;
    for (int i = 0; i < s.namedValues().count(); ++i)
        stored += s.namedValues().keyAt(i).size() + s.namedValues().valueAt(i).text().size();
    EXPECT_EQ(s.heldLength(), stored);
    EXPECT_LE(stored, cJSONScript::MaxTotalLength);
    EXPECT_EQ(s.namedValues().value("a").text().size(), 8 * 1024 * 1024);
    EXPECT_TRUE(s.namedValues().find("copia4"));
    EXPECT_FALSE(s.namedValues().find("copia5"));
    // Replacing a named value frees what the old one held: the instance goes on.
    EXPECT_EQ(s.Eval("[{'set': {'name': 'a', 'value': 'x'}}, {'set': {'name': 'copia0', 'value': 'y'}}, "
                     "{'get': {'name': 'a'}}, {'get': {'name': 'copia0'}}]"),
              "xy");
    EXPECT_EQ(s.heldLength(), stored - (8 * 1024 * 1024 - 1) - (8 * 1024 * 1024 + 1 - 1));
}

// ---- the bound counts every value the evaluator holds ----

// Peak resident memory of this process since the last reset, and the reset
// (Linux: /proc/self/clear_refs with 5 sets the peak to what is resident now).
qint64 statusKb(const char *field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
bool resetPeakMemory()
{
    QFile f("/proc/self/clear_refs");
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

struct BoundRow {
    const char *name;
    // One level of the script: @F@ is a fresh text of 16 Mi characters that
    // the level keeps while it evaluates @X@, the next level; @N@ is the
    // level's number.
    const char *level;
};

void PrintTo(const BoundRow &r, std::ostream *os)
{
    *os << r.name;
}

class ScriptBound : public ::testing::TestWithParam<BoundRow> {};

// A short script nests one kind of command 38 levels deep; each level holds
// a fresh copy of a 16 Mi-character value (two 8 Mi-character named values
// joined) while the next level runs. Every kind of held value counts: the
// run ends with the bound's error after a few levels, well below 200 MB,
// instead of taking a gigabyte and more.
TEST_P(ScriptBound, ANestedScriptEndsWithTheBoundsError)
{
    const BoundRow row = GetParam();
    platform::ScriptedMessages msgs;
    testsupport::Gancho modal(&platform::setModalHandler, [](QDialog *) { return int(QDialog::Rejected); });
    QString levels = QStringLiteral("'fin'");
    for (int i = 0; i < 38; ++i)
        levels = QString::fromLatin1(row.level)
                     .replace("@N@", QString::number(i))
                     .replace("@F@", "[{'get': {'name': 'a'}}, {'get': {'name': 'a'}}]")
                     .replace("@X@", levels);
    // 'a' doubled to 8 Mi characters, then the levels.
    QString script = growingScript(20, 0);
    script.chop(1);
    script += ", " + levels + "]";
    cJSONScript s;
    ASSERT_TRUE(resetPeakMemory());
    const qint64 before = statusKb("VmRSS:");
    const int error = errorOf(s, script);
    const double peakMb = double(statusKb("VmHWM:") - before) * 1024.0 / 1e6;
    std::printf("  %-22s error %d, peak %.0f MB above the start\n", row.name, error, peakMb);
    EXPECT_EQ(error, 7);
    EXPECT_EQ(s.depth(), 0);
    // What stays held is the named values stored before the error.
    qsizetype stored = 0;
    for (int i = 0; i < s.namedValues().count(); ++i)
        stored += s.namedValues().keyAt(i).size() + s.namedValues().valueAt(i).text().size();
    EXPECT_EQ(s.heldLength(), stored);
    EXPECT_EQ(s.namedValues().value("a").text().size(), 8 * 1024 * 1024);
#if !defined(__SANITIZE_ADDRESS__) // the sanitizer keeps freed blocks resident for a while
    EXPECT_LT(peakMb, 200.0);
#endif
    EXPECT_EQ(msgs.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Script, ScriptBound,
    ::testing::Values(BoundRow{"NamedValues", "[{'set': {'name': 'v@N@', 'value': @F@}}, @X@]"},
                      BoundRow{"OutputsBeingJoined", "[@F@, @X@]"},
                      BoundRow{"AlertMessage", "{'alert': {'message': @F@, 'title': @X@}}"},
                      BoundRow{"InputPrompt", "{'input': {'prompt': @F@, 'title': @X@}}"},
                      BoundRow{"SwitchDefault",
                               "{'switch': {'default': @F@, 'case': 'x', 'items': [{'case': 'X', 'return': @X@}]}}"},
                      BoundRow{"SetName", "{'set': {'name': @F@, 'value': @X@}}"},
                      BoundRow{"GetName", "{'get': {'name': @F@, 'default': @X@}}"},
                      BoundRow{"IfValues", "{'if': {'value1': @F@, 'value2': @F@, 'type': 'eq', 'true': @X@}}"},
                      BoundRow{"IfType", "{'if': {'type': @F@, 'false': @X@}}"}),
    [](const auto &info) { return std::string(info.param.name); });

// Address space of this process in bytes.
qint64 addressSpace()
{
    QFile f("/proc/self/statm");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

// Evaluates the script with the address space limited and exits with the
// number of the evaluator's error (0 when none).
[[noreturn]] void evalWithAddressSpace(const QString &script, qint64 bytes)
{
    rlimit limit;
    limit.rlim_cur = rlim_t(bytes);
    limit.rlim_max = rlim_t(bytes);
    setrlimit(RLIMIT_AS, &limit);
    cJSONScript s;
    _exit(errorOf(s, script));
}

TEST(ScriptDeathTest, AFailedAllocationEndsTheRunWithTheEvaluatorsError)
{
    // In a child process whose address space cannot grow by more than 48 MB,
    // copies of a 16 MB value fail to allocate long before the script's own
    // bound: the run ends with error 7, not with std::bad_alloc.
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than the limit allows";
#endif
    const qint64 base = addressSpace();
    ASSERT_GT(base, 0);
    const QString script = growingScript(20, 6);
    EXPECT_EXIT(evalWithAddressSpace(script, base + 48 * 1024 * 1024), ::testing::ExitedWithCode(7), "");
}

TEST(Script, PointDecimalsWhateverTheLocale)
{
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    cJSONScript s;
    const QString out =
        s.Eval("[1234.5, {'m': {'v': -0.25}}, {'set': {'name': 'n', 'value': 3.10}}, {'get': {'name': 'n'}}]");
    QLocale::setDefault(previous);
    EXPECT_EQ(out, QStringLiteral("1234.5<%M(-0.25)%>3.1"));
}

TEST(Script, ExecCommandOnHostValues)
{
    cJSONScript s;
    auto list = JSON::newCollection();
    list->add(JSON::Value(QDateTime(QDate(2024, 1, 31), QTime(0, 0))));
    list->add(JSON::Value());
    list->add(JSON::Value(false));
    EXPECT_EQ(s.ExecCommand(JSON::Value(list)), QStringLiteral("31/01/2024false"));
    EXPECT_EQ(s.depth(), 0);
}

} // namespace
