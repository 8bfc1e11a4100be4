#pragma once
// Wildcard patterns as file masks and the report formulas' `like` read them.
#include <QString>

namespace platform {

// Whether `text` matches `pattern` as a whole, without regard to case: "*"
// any run of characters (none included), "?" any one character, every other
// character itself.
bool wildcardMatch(const QString &text, const QString &pattern);

} // namespace platform
