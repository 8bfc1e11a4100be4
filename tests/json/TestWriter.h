#pragma once
// Test-only writer: turns a value back into JSON text the reader accepts, so
// tests can state parsed values compactly and check parse-write-parse round
// trips. The empty value (which has no JSON form) is written as <empty>.
#include "TestSupport.h"
#include "JsonValue.h"

#include <QString>

#include <ostream>

namespace jsontest {

QString write(const JSON::Value &v);

} // namespace jsontest
