#include "Wildcard.h"

#include <QList>

namespace platform {

// Matched character by character (a formula's `like` runs once per row of a
// report: no pattern is compiled); after a "*" that led to no match, the
// text is tried again one character further on. Characters compare by their
// Unicode case folding, whole code points ("?" takes a surrogate pair as one).
bool wildcardMatch(const QString &text, const QString &pattern)
{
    QList<uint> t = text.toUcs4(), p = pattern.toUcs4();
    for (uint &c : t)
        c = QChar::toCaseFolded(c);
    for (uint &c : p)
        c = QChar::toCaseFolded(c);
    constexpr qsizetype none = -1;
    qsizetype ti = 0, pi = 0, star = none, resume = 0;
    while (ti < t.size()) {
        if (pi < p.size() && p[pi] == U'*') {
            star = pi++;
            resume = ti;
        } else if (pi < p.size() && (p[pi] == U'?' || p[pi] == t[ti])) {
            ++ti;
            ++pi;
        } else if (star != none) {
            pi = star + 1;
            ti = ++resume;
        } else {
            return false;
        }
    }
    while (pi < p.size() && p[pi] == U'*')
        ++pi;
    return pi == p.size();
}

} // namespace platform
