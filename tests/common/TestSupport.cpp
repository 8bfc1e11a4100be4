#include "TestSupport.h"

#include "FileWrite.h"
#include "ProgramFolder.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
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

qint64 procesoTerminado()
{
    const pid_t hijo = ::fork();
    if (hijo == 0)
        ::_exit(0);
    ::waitpid(hijo, nullptr, 0);
    return hijo;
}

DiscoPequeno::DiscoPequeno(qint64 bytes, const char *tipo)
{
    const QByteArray opciones = "size=" + QByteArray::number(bytes) + ",mode=0777";
    if (!m_dir.isValid())
        m_motivo = QStringLiteral("no temporary folder");
    else if (::mount(tipo, QFile::encodeName(m_dir.path()).constData(), tipo, 0, opciones.constData()) != 0)
        m_motivo = QStringLiteral("cannot mount a %1 here: ").arg(QLatin1String(tipo))
            + QString::fromLocal8Bit(strerror(errno));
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

CarpetasTemporalesDePrueba::CarpetasTemporalesDePrueba()
    : m_temporal("TMPDIR", QFile::encodeName(m_dir.path() + QStringLiteral("/temporal"))),
      m_datos("RP_CORVIX_DATA", QFile::encodeName(m_dir.path() + QStringLiteral("/datos")))
{
    QDir().mkpath(m_dir.path() + QStringLiteral("/temporal"));
    QDir().mkpath(afuera());
    platform::removeRunTempFolder(); // a run folder made under other folders is not this scope's
}

CarpetasTemporalesDePrueba::~CarpetasTemporalesDePrueba()
{
    platform::removeRunTempFolder();
}

QString CarpetasTemporalesDePrueba::primera() const
{
    return m_dir.path() + QStringLiteral("/temporal/Rp_Corvix-") + QString::number(::geteuid());
}

QString CarpetasTemporalesDePrueba::propia() const
{
    return m_dir.path() + QStringLiteral("/datos/tmp");
}

CarpetaActualDePrueba::CarpetaActualDePrueba() : m_antes(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
}

CarpetaActualDePrueba::~CarpetaActualDePrueba()
{
    QDir::setCurrent(m_antes);
}

QStringList CarpetaActualDePrueba::contenido() const
{
    return QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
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

DiscoLleno::DiscoLleno(qint64 bytes)
{
    rlimit limite{};
    if (::getrlimit(RLIMIT_FSIZE, &limite) != 0)
        return;
    m_antes = limite.rlim_cur;
    m_senal = std::signal(SIGXFSZ, SIG_IGN);
    limite.rlim_cur = rlim_t(bytes);
    m_puesto = ::setrlimit(RLIMIT_FSIZE, &limite) == 0;
}

DiscoLleno::~DiscoLleno()
{
    rlimit limite{};
    if (m_puesto && ::getrlimit(RLIMIT_FSIZE, &limite) == 0) {
        limite.rlim_cur = rlim_t(m_antes);
        ::setrlimit(RLIMIT_FSIZE, &limite);
    }
    std::signal(SIGXFSZ, m_senal);
}

} // namespace testsupport
