#include "Wildcard.h"

#include <QList>
#include <QVarLengthArray>

#include <algorithm>
#include <array>

namespace platform {

namespace {
// The text's characters (code points), each in its case-folded form; a
// short text without surrogates is folded in place, without a copy on the
// heap (a report's label formula matches once per article).
using Folded = QVarLengthArray<uint, 128>;

// The folded form of each Latin-1 character, as QChar gives it, looked up
// once: the characters of codes and names are nearly all of them.
const std::array<uint, 256> &latin1Folded()
{
    static const std::array<uint, 256> table = [] {
        std::array<uint, 256> t{};
        for (uint c = 0; c < 256; ++c)
            t[c] = QChar::toCaseFolded(c);
        return t;
    }();
    return table;
}

Folded folded(const QString &s)
{
    Folded out;
    const bool plain = std::none_of(s.cbegin(), s.cend(), [](QChar c) { return c.isSurrogate(); });
    if (plain) {
        const std::array<uint, 256> &latin1 = latin1Folded();
        out.resize(s.size());
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t c = s.at(i).unicode();
            out[i] = c < 256 ? latin1[c] : QChar::toCaseFolded(uint(c));
        }
        return out;
    }
    for (uint c : s.toUcs4())
        out.append(QChar::toCaseFolded(c));
    return out;
}
} // namespace

// Matched a character at a time, remembering the last "*" to give it one
// more character when what follows it fails: linear for the masks and the
// report formulas' patterns ("*word*"), never a pattern compiled per call
// (a report's label formula asks once per row).
bool wildcardMatch(const QString &text, const QString &pattern)
{
    const Folded t = folded(text), p = folded(pattern);
    qsizetype i = 0, j = 0;
    qsizetype star = -1, resume = 0; // the last "*" seen and where its run ends
    while (i < t.size()) {
        if (j < p.size() && p.at(j) == uint('*')) {
            star = j++;
            resume = i;
        } else if (j < p.size() && (p.at(j) == uint('?') || p.at(j) == t.at(i))) {
            ++i;
            ++j;
        } else if (star >= 0) {
            j = star + 1;
            i = ++resume;
        } else {
            return false;
        }
    }
    while (j < p.size() && p.at(j) == uint('*'))
        ++j;
    return j == p.size();
}

} // namespace platform
