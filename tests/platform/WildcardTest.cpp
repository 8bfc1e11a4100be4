/*
 * Checks wildcardMatch against a regular-expression reading of the same pattern, in which '*' is
 * any run of characters, '?' is exactly one character, everything else is literal, the whole text
 * must match and case is ignored. A table of cases fixes the expected results and also compares
 * each with the regular expression. A second test lists every short text and pattern and asserts
 * the two agree on all of them.
 */
#include <gtest/gtest.h>

#include "Wildcard.h"

#include <QRegularExpression>

using platform::wildcardMatch;

namespace {

// The same pattern as an anchored regular expression: what the masks and
// the formulas' `like` have always meant.
bool regexReading(const QString &text, const QString &pattern)
{
    // Each character that is not a wildcard is escaped, so '.', '+', '(' and '[' match only
    // themselves: "a.c" does not match "abc".
    QString rx;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            rx += QLatin1String(".*");
        else if (c == QLatin1Char('?'))
            rx += QLatin1Char('.');
        else
            rx += QRegularExpression::escape(QString(c));
    }
    // Anchoring makes the match cover the whole text, and DotMatchesEverything lets '?' and '*'
    // cross a newline ("a\nc" like "a?c").
    const QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                                QRegularExpression::CaseInsensitiveOption
                                    | QRegularExpression::DotMatchesEverythingOption);
    return re.match(text).hasMatch();
}

} // namespace

TEST(Wildcard, MatchesWholeTextWithoutRegardToCase)
{
    struct Case {
        const char *text, *pattern;
        bool match;
    };
    const Case cases[] = {
        {"", "", true},
        {"", "*", true},
        {"", "?", false},
        {"a", "", false},
        {"0105ABC", "01*", true},
        {"0205", "01*", false},
        {"ACEITE GIRASOL 900 CC", "*GIRASOL*", true},
        {"aceite girasol", "*GIRASOL*", true},
        {"ACEITE", "*GIRASOL*", false},
        {"Ñandú", "ñANDÚ", true},
        {"abcabd", "*abd", true},
        {"abcab", "*abd", false},
        {"aXbXc", "a*b*c", true},
        {"aXbX", "a*b*c", false},
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"a\nc", "a?c", true},
        {"a.c", "a.c", true},
        {"abc", "a.c", false},
        {"x+(y)", "x+(y)", true},
        {"[1]", "[?]", true},
        {"mississippi", "m*iss*ppi", true},
        {"mississippi", "m*iss*pi*x", false},
        {"ARCHIVO.TXT", "*.txt", true},
        {"archivo.txt.bak", "*.txt", false},
        {"**", "***", true},
        {"𝄞x", "?x", true},
        {"a😀b", "a??b", false},
        {"GASEOSA COLA 1,5 LT", "*cola*lt", true},
        {"GASEOSA COLA 1,5 LT", "*cola*kg", false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text), pattern = QString::fromUtf8(c.pattern);
        EXPECT_EQ(wildcardMatch(text, pattern), c.match) << c.text << " like " << c.pattern;
        // Holding the table to the regex reading as well keeps its expected values consistent with
        // that reading.
        EXPECT_EQ(wildcardMatch(text, pattern), regexReading(text, pattern)) << c.text << " like " << c.pattern;
    }
}

// Every text and pattern of a few letters and wildcards reads as the
// regular expression reads it.
TEST(Wildcard, AgreesWithTheRegularExpressionOnShortTexts)
{
    const QString letters = QStringLiteral("aB");
    const QString patternChars = QStringLiteral("Ab*?");
    // The list grows breadth-first while it is read by index, starting from the empty string.
    // Texts over "aB" up to length 4 number 31, patterns over "Ab*?" number 341, which gives 10571
    // pairs.
    auto all = [](const QString &alphabet, int maxLength) {
        QStringList out{QString()};
        for (qsizetype from = 0; from < out.size(); ++from)
            if (out.at(from).size() < maxLength)
                for (const QChar c : alphabet)
                    out.append(out.at(from) + c);
        return out;
    };
    const QStringList texts = all(letters, 4), patterns = all(patternChars, 4);
    for (const QString &p : patterns)
        for (const QString &t : texts)
            ASSERT_EQ(wildcardMatch(t, p), regexReading(t, p)) << qPrintable(t) << " like " << qPrintable(p);
}
