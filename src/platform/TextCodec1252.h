#pragma once
// Windows-1252 text, as the legacy files of the system are written.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform {

QString fromWindows1252(const QByteArray &bytes);
// Characters outside Windows-1252 become "?".
QByteArray toWindows1252(const QString &text);

// The text of a legacy file as an editor may have saved it: UTF-16 (little or
// big endian) when it starts with that byte-order mark, or when one byte of
// nearly every pair is zero; else UTF-8 when it starts with the UTF-8 mark
// or is valid UTF-8 holding characters beyond ASCII; Windows-1252 otherwise.
// A file joined from marked files is read piece by piece, each UTF-8 mark
// starting a piece of its own; no mark (U+FEFF) is kept as text.
QString fromLegacyText(const QByteArray &bytes);

// Legacy text files, line by line (their text read by fromLegacyText).
// Reading accepts CR LF, LF and CR line ends; a missing or unreadable file
// gives an empty list and *ok false.
QStringList readLines1252(const QString &path, bool *ok = nullptr);
// Writes the lines, each ended by CR LF (LF when crlf is false), replacing
// the file atomically. False when it cannot be written.
bool writeLines1252(const QString &path, const QStringList &lines, bool crlf = true);
// Appends one line ended by CR LF (the file is created when missing).
bool appendLine1252(const QString &path, const QString &line);

} // namespace platform
