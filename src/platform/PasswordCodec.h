#pragma once
// The utility object's password encoding.
//
// Reversible; the output is printable ASCII (upper-case hexadecimal digits)
// without commas, quotes, line breaks or blanks, so it can be stored in
// comma-separated and INI files whose readers trim values. The clear text is
// taken as Windows-1252, so every character a Windows operator can type
// round-trips.
#include <QString>

namespace platform {

QString passwordEncode(const QString &clear);
// Inverse of passwordEncode; text that is not a valid encoding gives an
// empty string.
QString passwordDecode(const QString &encoded);

} // namespace platform
