#pragma once
// Lenient JSON reader into JSON::Value trees.
//
// Accepts comments ("// ..." to the end of the line, "/* ... */"),
// single-quoted strings, unquoted keys, missing commas, and parentheses and
// lone "/" or "*" between tokens. It never raises: every fault appends one
// line to the parse-error text (GetParseErrors) and the result is what was
// read before it. A value that cannot be read (a bad number, truth value or
// null, a duplicate key, nesting deeper than MaxDepth) ends every object and
// array that encloses it, so no later text is read into an outer container.
#include "JsonValue.h"

#include <QByteArrayView>
#include <QString>

namespace JSON {

// Deepest nesting of objects and arrays read; one more level is a fault
// ("Nesting too deep at position ...") instead of a stack overflow.
constexpr int MaxDepth = 1000;

// The object or array at the start of the text (after blanks and comments),
// or the empty value when there is none ("Invalid JSON"). Text after the
// first complete value is ignored.
Value Parse(const QString &text);
// The same for UTF-8 bytes (decoded first; invalid sequences become U+FFFD).
Value ParseUtf8(QByteArrayView utf8);
// The fault lines of the last parse on this thread ("" when there was none).
QString GetParseErrors();

} // namespace JSON
