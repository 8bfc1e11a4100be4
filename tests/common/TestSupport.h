#pragma once
// Helpers shared by the tests of every subsystem.
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A temporary program folder: a copy of the shipped files (the build's
// program folder) that becomes platform::programFolder() while it lives.
class TempProgramFolder {
public:
    explicit TempProgramFolder(bool copyShipped = true);
    ~TempProgramFolder();
    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.path() + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_dir;
};

// Copies a folder recursively.
bool copyTree(const QString &from, const QString &to);
// Reads a whole file (empty when missing).
QByteArray readAll(const QString &path);
bool writeAll(const QString &path, const QByteArray &bytes);

// /usr/bin/python3 (Debian's interpreter with the test peers' modules).
QString systemPython();
// A free TCP port on 127.0.0.1.
int freePort();

} // namespace testsupport
