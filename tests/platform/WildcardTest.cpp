#include "Wildcard.h"

#include <gtest/gtest.h>

namespace {

struct WildcardCase {
    const char16_t *text;
    const char16_t *pattern;
    bool matches;
};

// File masks and the formulas' `like`: the whole text, case aside.
TEST(Wildcard, MatchesTheWholeTextCaseAside)
{
    const WildcardCase cases[] = {
        {u"", u"", true},
        {u"", u"*", true},
        {u"", u"?", false},
        {u"abc", u"abc", true},
        {u"abc", u"ab", false},
        {u"ab", u"abc", false},
        {u"ABC", u"abc", true},
        {u"Ñandú", u"ñANDÚ", true},
        {u"informe.rpt", u"*.RPT", true},
        {u"informe.rpt.bak", u"*.rpt", false},
        {u"a.b", u"a?b", true},
        {u"ab", u"a?b", false},
        {u"GASEOSA COLA 1,5 LT", u"*COLA*", true},
        {u"GASEOSA COLA 1,5 LT", u"*cola*lt", true},
        {u"GASEOSA COLA 1,5 LT", u"*cola*kg", false},
        {u"aaab", u"*a*b", true},
        {u"abababc", u"*abc", true},
        {u"mississippi", u"m*iss*ppi", true},
        {u"mississippi", u"m*iss*ppx", false},
        {u"x", u"***", true},
        {u"a.b", u"a.*", true},  // a dot is itself
        {u"axb", u"a.b", false}, // (not any character)
        {u"a(b", u"a(b", true},
        {u"a\nb", u"a?b", true},
        {u"a\U0001F600b", u"a?b", true}, // one character out of two UTF-16 units
        {u"a\U0001F600b", u"a??b", false},
    };
    for (const WildcardCase &c : cases)
        EXPECT_EQ(platform::wildcardMatch(QString::fromUtf16(c.text), QString::fromUtf16(c.pattern)), c.matches)
            << QString::fromUtf16(c.text).toStdString() << " like " << QString::fromUtf16(c.pattern).toStdString();
}

} // namespace
