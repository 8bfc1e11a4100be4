#pragma once
// Windows-1252 text, as the legacy files of the system are written.
#include <QByteArray>
#include <QString>

namespace platform {

QString fromWindows1252(const QByteArray &bytes);
// Characters outside Windows-1252 become "?".
QByteArray toWindows1252(const QString &text);

} // namespace platform
