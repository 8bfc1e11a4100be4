#pragma once
// Rich-text (RTF) helpers of the task rows.
#include <QString>

namespace impresion {

// The text holds a rich-text document ("{\rtf1\ansi" or "{\rtf1\fbidis",
// letter case ignored).
bool EsTextoRtf(const QString &texto);

// Decodes the accented vowels written as hexadecimal escapes ("\'e1" á,
// "\'e9" é, "\'ed" í, "\'f3" ó; escape digits in either case) and writes "ú"
// as a plain "u". Control words ("\f3", "\edmins", ...) are left intact.
QString ConvierteAcentosRTF(const QString &texto);

// A diary entry as a rich-text group: "{\rtf1\ansi " description, CR LF,
// one blank, observations and the closing "}".
QString DiarioRtf(const QString &descripcion, const QString &observaciones);

} // namespace impresion
