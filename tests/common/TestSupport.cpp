#include "TestSupport.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTcpServer>

namespace testsupport {

TempProgramFolder::TempProgramFolder(bool copyShipped)
{
#ifdef RP_PROGRAM_DIR
    if (copyShipped)
        copyTree(QStringLiteral(RP_PROGRAM_DIR), m_dir.path());
#else
    Q_UNUSED(copyShipped);
#endif
    platform::setProgramFolder(m_dir.path());
}

TempProgramFolder::~TempProgramFolder()
{
    platform::setProgramFolder(QString());
}

bool copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    if (!src.exists())
        return false;
    QDir().mkpath(to);
    bool ok = true;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = src.relativeFilePath(p);
        const QString target = to + QLatin1Char('/') + rel;
        if (it.fileInfo().isDir())
            ok = QDir().mkpath(target) && ok;
        else {
            QFile::remove(target);
            ok = QFile::copy(p, target) && ok;
            QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
        }
    }
    return ok;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

QString systemPython()
{
    return QStringLiteral("/usr/bin/python3");
}

int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

} // namespace testsupport
