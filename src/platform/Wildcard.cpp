#include "Wildcard.h"

#include <QList>

namespace platform {

namespace {
// The text's characters (code points), each in its case-folded form.
QList<uint> folded(const QString &s)
{
    QList<uint> out = s.toUcs4();
    for (uint &c : out)
        c = QChar::toCaseFolded(c);
    return out;
}
} // namespace

// Matched a character at a time, remembering the last "*" to give it one
// more character when what follows it fails: linear for the masks and the
// report formulas' patterns ("*word*"), never a pattern compiled per call
// (a report's label formula asks once per row).
bool wildcardMatch(const QString &text, const QString &pattern)
{
    const QList<uint> t = folded(text), p = folded(pattern);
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
