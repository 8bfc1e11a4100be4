#pragma once
// Test-only writer: turns a value back into JSON text the reader accepts, so
// tests can state parsed values compactly and check parse-write-parse round
// trips. The empty value (which has no JSON form) is written as <empty>.
#include "JsonValue.h"

#include <QString>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace jsontest {

QString write(const JSON::Value &v);

} // namespace jsontest
