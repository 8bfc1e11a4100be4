#include "ProgramFolder.h"

#include "ProcessInfo.h"
#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {
QString g_override;
}

QString programFolder()
{
    QString f = g_override;
    if (f.isEmpty())
        f = qEnvironmentVariable("RP_CORVIX_HOME");
    if (f.isEmpty())
        f = QCoreApplication::applicationDirPath();
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return f;
}

void setProgramFolder(const QString &folder)
{
    g_override = folder;
}

bool staysInsideFolder(const QString &name)
{
    const QString n = name.trimmed();
    if (n.startsWith(QLatin1Char('/')) || n.startsWith(QLatin1Char('\\'))
        || (n.size() >= 2 && n.at(1) == QLatin1Char(':') && n.at(0).isLetter()))
        return false;
    static const QRegularExpression separator(QStringLiteral("[/\\\\]"));
    for (const QString &step : n.split(separator))
        if (step.trimmed() == QLatin1String(".."))
            return false;
    return true;
}

bool isSingleName(const QString &name)
{
    const QString n = name.trimmed();
    return staysInsideFolder(n) && !n.contains(QLatin1Char('/')) && !n.contains(QLatin1Char('\\'))
        && n != QLatin1String(".");
}

bool pathFitsSystem(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.size() >= PATH_MAX)
        return false;
    qsizetype step = 0;
    for (const char c : bytes) {
        step = c == '/' ? 0 : step + 1;
        if (step > NAME_MAX)
            return false;
    }
    return true;
}

// The real place of `path` on the disk, links followed: the path itself
// when it exists, else its nearest folder that exists with the missing steps
// after it (none of them "..", none of them a link to nothing). Empty when
// it cannot be told.
static QString realPlace(const QString &path)
{
    const QFileInfo file(path);
    if (file.exists())
        return file.canonicalFilePath();
    QString existing = file.absoluteFilePath();
    QStringList missing;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo step(existing);
        if (step.isSymLink() || step.fileName() == QLatin1String(".."))
            return QString(); // a link to nothing, or a step back out of what is missing
        if (step.fileName().isEmpty() || existing == step.absolutePath())
            return QString();
        missing.prepend(step.fileName());
        existing = step.absolutePath();
    }
    const QString real = QFileInfo(existing).canonicalFilePath();
    return real.isEmpty() ? real : withTrailingSlash(real) + missing.join(QLatin1Char('/'));
}

bool staysInsideOnDisk(const QString &folder, const QString &path)
{
    // a path the system cannot hold is refused before anything walks it
    if (!pathFitsSystem(path) || !pathFitsSystem(folder))
        return false;
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return false;
    const QString real = realPlace(path);
    if (real.isEmpty())
        return false;
    return real == base || real.startsWith(withTrailingSlash(base));
}

QString findNoCase(const QString &folder, const QString &name)
{
    QString current = folder;
    while (current.size() > 1 && current.endsWith(QLatin1Char('/')))
        current.chop(1);
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList steps = n.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // a path the system cannot hold is not walked (each step would look at
    // the whole path again); nor are the steps after one that is missing
    bool missing = !pathFitsSystem(current + QLatin1Char('/') + n);
    for (const QString &step : steps) {
        if (missing) {
            current += QLatin1Char('/') + step;
            continue;
        }
        const QString exact = current + QLatin1Char('/') + step;
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        QDir dir(current);
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        QString found;
        for (const QString &e : entries)
            if (e.compare(step, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        missing = found.isEmpty();
        current += QLatin1Char('/') + (found.isEmpty() ? step : found);
    }
    return current;
}

QString programFile(const QString &name)
{
    return findNoCase(programFolder(), name);
}

QString privateDataFolder()
{
    QString base = qEnvironmentVariable("RP_CORVIX_DATA");
    if (base.isEmpty())
        base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Rp_Corvix");
    QDir().mkpath(base);
    return base;
}

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// ---- removal that never follows a link

// Deeper folders than this are left (each level holds a descriptor).
constexpr int kDeepestFolder = 200;

bool removeEntryAt(int folderFd, const char *name, dev_t disk, int depth);

// Removes everything in the folder open as `fd`.
bool emptyFolderAt(int fd, dev_t disk, int depth)
{
    bool ok = true;
    for (const QByteArray &n : namesInFolder(fd))
        ok = removeEntryAt(fd, n.constData(), disk, depth) && ok;
    return ok;
}

// Removes the entry `name` of the folder open as `folderFd`: anything but a
// folder (a link included) is unlinked; a folder of the same disk is opened
// without following a link (the one looked at, nothing put in its place),
// emptied the same way and removed.
bool removeEntryAt(int folderFd, const char *name, dev_t disk, int depth)
{
    struct stat st {};
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(folderFd, name, 0) == 0 || errno == ENOENT;
    if (st.st_dev != disk || depth >= kDeepestFolder)
        return false; // another disk mounted here, or too deep: left
    const int fd = ::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    const bool emptied = ::fstat(fd, &opened) == 0 && opened.st_dev == st.st_dev && opened.st_ino == st.st_ino
        && emptyFolderAt(fd, disk, depth + 1);
    ::close(fd);
    return emptied && (::unlinkat(folderFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// ---- the private temporary folder

// The folder's name carries the numeric user id, so it is one per user even
// when USER is unset or two accounts share a name.
QString privateTempPath()
{
    return QDir::tempPath() + QStringLiteral("/Rp_Corvix-") + QString::number(::geteuid());
}

// Renames `from` to `to` unless something is there already (errno EEXIST).
bool renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // a disk that cannot refuse to replace: the new name looked at first
    struct stat taken {};
    if (::lstat(to.constData(), &taken) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

// The folder of ours at `p` (`found`), found open to others: closed at once,
// set aside under a new name of its own and removed (what it holds may be
// anyone's; a part another user keeps stays there, closed, under the new
// name). True, leaving it, when another run of ours got there first (the
// folder at `p` is no longer the one found). False when it cannot be moved
// out of the way.
bool setAside(const QByteArray &p, const struct stat &found)
{
    const int fd = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ELOOP || errno == ENOTDIR; // looked at again
    struct stat st {};
    const bool same = ::fstat(fd, &st) == 0 && st.st_dev == found.st_dev && st.st_ino == found.st_ino;
    const bool ours = same && st.st_uid == ::geteuid() && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!same)
        return true;
    if (!ours)
        return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray aside = p + ".descartada-" + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        if (renameNoReplace(p, aside)) {
            removeTree(QFile::decodeName(aside));
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

// Whether the group `gid` is this user's own: the group of the user's name
// with no other member (a folder it may write is written by nobody else).
bool grupoPropio(gid_t gid)
{
    std::vector<char> buffer(1 << 16);
    struct passwd pw {};
    struct passwd *usuario = nullptr;
    struct group gr {};
    struct group *grupo = nullptr;
    if (::getpwuid_r(::geteuid(), &pw, buffer.data(), buffer.size() / 2, &usuario) != 0 || !usuario
        || ::getgrgid_r(gid, &gr, buffer.data() + buffer.size() / 2, buffer.size() / 2, &grupo) != 0 || !grupo)
        return false;
    return std::strcmp(grupo->gr_name, usuario->pw_name) == 0 && (!grupo->gr_mem || !grupo->gr_mem[0]);
}

// Whether nobody but this user and the administrator can change what the
// folder holds: it belongs to one of them, and neither its group (unless it
// is the user's own) nor everyone may write it, unless it is sticky (where
// each removes and renames only what is theirs, as in /tmp).
bool carpetaConfiable(const struct stat &st)
{
    if (st.st_uid != ::geteuid() && st.st_uid != 0)
        return false;
    const bool otros = (st.st_mode & S_IWOTH) || ((st.st_mode & S_IWGRP) && !grupoPropio(st.st_gid));
    return !otros || (st.st_mode & S_ISVTX);
}

// The first folder on the way to `ruta` (the folder it is in and every
// folder above it, links followed to where they lead) that another user can
// change: whoever can change a folder on the way can put a link there that
// leads the folder's name to his own, between the check and the use. Empty
// when there is none (or the way cannot be read: making the folder says why).
QString carpetaAjenaEnElCamino(const QString &ruta)
{
    char real[PATH_MAX];
    if (!::realpath(QFile::encodeName(QFileInfo(ruta).absolutePath()).constData(), real))
        return QString();
    const QByteArray camino(real);
    for (qsizetype fin = 0; fin >= 0; fin = camino.indexOf('/', fin + 1)) {
        const QByteArray carpeta = fin == 0 ? QByteArray("/") : camino.left(fin);
        struct stat st {};
        if (::stat(carpeta.constData(), &st) == 0 && !carpetaConfiable(st))
            return QFile::decodeName(carpeta);
    }
    struct stat st {};
    if (::stat(camino.constData(), &st) == 0 && !carpetaConfiable(st))
        return QFile::decodeName(camino);
    return QString();
}

// Creates the folder with mode 0700 or checks the one found: a real folder
// (not a link), owned by this user and closed to others, on a way nobody
// else can change; one of ours found open to others is made anew
// (setAside). Empty when it can be used, else the reason.
QString prepararCarpetaPrivada(const QString &ruta)
{
    if (const QString ajena = carpetaAjenaEnElCamino(ruta); !ajena.isEmpty())
        return QStringLiteral("está dentro de la carpeta %1, que otro usuario puede cambiar").arg(ajena);
    const QByteArray p = QFile::encodeName(ruta);
    for (int intento = 0; intento < 5; ++intento) {
        if (::mkdir(p.constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("no se pudo crear (%1)").arg(systemError());
        struct stat st {};
        if (::lstat(p.constData(), &st) != 0) {
            if (errno == ENOENT)
                continue; // gone meanwhile: made again
            return QStringLiteral("no se pudo leer (%1)").arg(systemError());
        }
        if (S_ISLNK(st.st_mode))
            return QStringLiteral("es un enlace a otra ubicación");
        if (!S_ISDIR(st.st_mode))
            return QStringLiteral("no es una carpeta");
        if (st.st_uid != ::geteuid())
            return QStringLiteral("pertenece a otro usuario");
        if ((st.st_mode & 0777) == 0700)
            return QString();
        if ((st.st_mode & 0077) == 0) { // closed, but our own access cut by the mask: given back
            if (::chmod(p.constData(), 0700) == 0)
                return QString();
            return QStringLiteral("no se pudo abrir al usuario (%1)").arg(systemError());
        }
        if (!setAside(p, st))
            return QStringLiteral("tuvo permisos abiertos a otros usuarios y no se pudo rehacer");
    }
    return QStringLiteral("no se pudo crear");
}

struct CarpetaDeLaEjecucion {
    QString base, ruta;
};
CarpetaDeLaEjecucion &carpetaDeLaEjecucion()
{
    static CarpetaDeLaEjecucion c;
    return c;
}

bool esCarpetaReal(const QString &ruta)
{
    struct stat st {};
    return !ruta.isEmpty() && ::lstat(QFile::encodeName(ruta).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Folders of runs that ended without their clean-up (a crash, a kill): their
// process no longer exists. Whatever has such a name is removed as what it
// is: a link as a link, never what it points to.
void borrarEjecucionesTerminadas(const QString &base)
{
    const int fd = ::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0)
        return;
    if (::fstat(fd, &st) == 0) {
        static const QRegularExpression nombre(QStringLiteral("^run-([0-9]{1,10})-"));
        for (const QByteArray &n : namesInFolder(fd)) {
            const QRegularExpressionMatch m = nombre.match(QFile::decodeName(n));
            const qint64 pid = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            if (pid > 0 && pid != QCoreApplication::applicationPid() && !processRuns(pid, 0))
                removeEntryAt(fd, n.constData(), st.st_dev, 0);
        }
    }
    ::close(fd);
}

void borrarCarpetaDeLaEjecucion()
{
    CarpetaDeLaEjecucion &c = carpetaDeLaEjecucion();
    if (!c.ruta.isEmpty())
        removeTree(c.ruta);
    c = CarpetaDeLaEjecucion();
}

} // namespace

QList<QByteArray> namesInFolder(int folderFd)
{
    QList<QByteArray> names;
    const int listed = ::dup(folderFd); // the listing takes a descriptor of its own
    DIR *d = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!d) {
        if (listed >= 0)
            ::close(listed);
        return names;
    }
    ::rewinddir(d);
    while (const dirent *e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.append(QByteArray(e->d_name));
    ::closedir(d);
    return names;
}

bool removeTree(const QString &path)
{
    const QFileInfo entry(path);
    const QByteArray folder = QFile::encodeName(entry.absolutePath());
    const QByteArray name = QFile::encodeName(entry.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT;
    struct stat st {};
    const bool removed = ::fstat(fd, &st) == 0 && removeEntryAt(fd, name.constData(), st.st_dev, 0);
    ::close(fd);
    return removed;
}

std::optional<QString> privateTempFolder(QString *error)
{
    const QString temporal = privateTempPath();
    const QString motivo = prepararCarpetaPrivada(temporal);
    if (motivo.isEmpty())
        return temporal;
    // That name can be anyone's; the private data folder is in the user's
    // own home, where nobody else can have made anything.
    const QString propia = privateDataFolder() + QStringLiteral("/tmp");
    const QString otro = prepararCarpetaPrivada(propia);
    if (otro.isEmpty())
        return propia;
    if (error)
        *error = QStringLiteral("No se puede usar la carpeta temporal privada %1: %2.\r\nTampoco se puede usar la "
                                "carpeta %3: %4.")
                     .arg(temporal, motivo, propia, otro);
    return std::nullopt;
}

std::optional<QString> runTempFolder(QString *error)
{
    const std::optional<QString> base = privateTempFolder(error);
    if (!base)
        return std::nullopt;
    CarpetaDeLaEjecucion &c = carpetaDeLaEjecucion();
    if (c.base == *base && esCarpetaReal(c.ruta))
        return c.ruta;
    borrarEjecucionesTerminadas(*base);
    // A name of its own for this run, made by this process (mkdir fails on
    // anything already there).
    for (int intento = 0; intento < 100; ++intento) {
        const QString ruta = *base + QStringLiteral("/run-") + QString::number(QCoreApplication::applicationPid())
            + QLatin1Char('-') + QString::number(QRandomGenerator::global()->bounded(1000000));
        if (::mkdir(QFile::encodeName(ruta).constData(), 0700) == 0) {
            static bool registrada = false;
            if (!registrada) {
                addEndRoutine(borrarCarpetaDeLaEjecucion);
                registrada = true;
            }
            c = {*base, ruta};
            return ruta;
        }
        if (errno != EEXIST)
            break;
    }
    if (error)
        *error = QStringLiteral("No se pudo crear una carpeta de trabajo en la carpeta temporal privada %1 (%2).")
                     .arg(*base, systemError());
    return std::nullopt;
}

void removeRunTempFolder()
{
    borrarCarpetaDeLaEjecucion();
}

QString withTrailingSlash(const QString &dir)
{
    if (dir.isEmpty())
        return dir;
    QString d = dir;
    d.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (d.endsWith(QLatin1Char('/')))
        d.chop(1);
    return d + QLatin1Char('/');
}

} // namespace platform
