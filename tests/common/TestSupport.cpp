#include "TestSupport.h"

#include "FileWrite.h"
#include "ProgramFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>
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

QString restoDeEscrituraInterrumpida(const QString &folder, const QString &target)
{
    const QStringList antes = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    const pid_t hijo = ::fork();
    if (hijo == 0) {
        // never destroyed: the child ends as a killed program ends
        auto *w = new platform::FileWriter(folder + QLatin1Char('/') + target);
        ::_exit(w->write(QByteArray(5000, 'p')) ? 0 : 1);
    }
    int estado = 0;
    if (hijo < 0 || ::waitpid(hijo, &estado, 0) != hijo || !WIFEXITED(estado) || WEXITSTATUS(estado) != 0)
        return {};
    for (const QString &nombre : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        if (!antes.contains(nombre))
            return nombre;
    return {};
}

DiscoPequeno::DiscoPequeno(qint64 bytes)
{
    const QByteArray opciones = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (!m_dir.isValid())
        m_motivo = QStringLiteral("no temporary folder");
    else if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, opciones.constData()) != 0)
        m_motivo = QStringLiteral("cannot mount a tmpfs here: ") + QString::fromLocal8Bit(strerror(errno));
    else
        m_montado = true;
}

DiscoPequeno::~DiscoPequeno()
{
    if (m_montado)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool DiscoPequeno::llenar()
{
    const int fd =
        ::open(QFile::encodeName(file(QStringLiteral("relleno"))).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const QByteArray bloque(4096, 'x');
    bool lleno = false;
    for (int i = 0; i < 1 << 20 && !lleno; ++i)
        lleno = ::write(fd, bloque.constData(), size_t(bloque.size())) < bloque.size();
    ::close(fd);
    return lleno;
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
