#include "FileWrite.h"

#include "ProcessInfo.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Writes all of `bytes` to `fd`; the system's error number on a failure (a
// write that makes no progress counts as a full disk).
int writeAll(int fd, const char *p, qint64 left)
{
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(qMin<qint64>(left, 1 << 30)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        p += n;
        left -= n;
    }
    return 0;
}

bool fail(const QString &path, int errorNumber, QString *error)
{
    if (error)
        *error = fileWriteErrorText(path, errorNumber);
    return false;
}

// The folder of a file's path as the system takes it ("." for a bare name).
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
}

// A writer's new file: ".rpcorvix-<pid>-<start>-<random>.tmp" in the
// target's folder, a short name whatever the target's length (a name near
// the system's limit of 255 bytes still leaves room for it). The name is the
// writer's mark, which every disk keeps: it says the file is a writer's new
// file and which process owns it (its id and its start, so a later process
// given the same id is another one). A file of that name whose owner has
// ended is a leftover; one whose owner runs is never taken. While it is
// written the writer also holds a lock on it, which the system drops when
// the writer ends however it ends: a writer on another computer sharing the
// folder, whose process this one cannot see, keeps its file that way.
const QRegularExpression &newFileName()
{
    static const QRegularExpression re(
        QStringLiteral("^\\.rpcorvix-([1-9][0-9]{0,9})-([0-9]{1,20})-[0-9a-z]{1,13}\\.tmp$"));
    return re;
}

QByteArray newFileNameOfThisProcess()
{
    return ".rpcorvix-" + QByteArray::number(qint64(::getpid())) + '-' + QByteArray::number(ownProcessStart()) + '-'
        + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + ".tmp";
}

// Whether `name` is a writer's new file whose owner has ended.
bool ownerEnded(const QByteArray &name)
{
    if (!name.startsWith(".rpcorvix-"))
        return false;
    const QRegularExpressionMatch m = newFileName().match(QString::fromLatin1(name));
    return m.hasMatch() && !processRuns(m.captured(1).toLongLong(), m.captured(2).toLongLong());
}

// Removes `name` of the folder open as `folderFd` when it is a regular file
// of this user (a link is never a writer's file) that no writer holds: the
// lock is taken without waiting, and the name must still be the file that
// was locked.
void removeIfAbandoned(int folderFd, const QByteArray &name)
{
    struct stat named {};
    if (::fstatat(folderFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)
        || named.st_uid != ::geteuid())
        return;
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    // a disk without locks cannot say more than the name
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    struct stat locked {
    }, still{};
    if (free && ::fstat(fd, &locked) == 0 && ::fstatat(folderFd, name.constData(), &still, AT_SYMLINK_NOFOLLOW) == 0
        && still.st_ino == locked.st_ino && still.st_dev == locked.st_dev)
        ::unlinkat(folderFd, name.constData(), 0);
    ::close(fd);
}

FileWriteStepHook g_stepHook = nullptr;
bool g_unnamedFiles = true;

void reached(FileWriteStep step)
{
    if (g_stepHook)
        g_stepHook(step);
}

// The new file `name` of `folder`, which is named only with its mark (its
// name): an unnamed file of the folder, locked, then linked under its name;
// on a disk without unnamed files it is made by its name. A writer killed at
// any moment leaves nothing or a file of that name. The descriptor, or -1
// with errno (EEXIST: the name is taken, try another).
int createNew(const QByteArray &folder, const QByteArray &name)
{
    const QByteArray path = folder + '/' + name;
    int fd = g_unnamedFiles ? ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
    if (!g_unnamedFiles)
        errno = EOPNOTSUPP;
    if (fd >= 0) {
        reached(FileWriteStep::Created);
        ::flock(fd, LOCK_EX);
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(fd, "", AT_FDCWD, path.constData(), AT_EMPTY_PATH) == 0
            || (errno != EEXIST
                && ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, path.constData(), AT_SYMLINK_FOLLOW) == 0)) {
            reached(FileWriteStep::Named);
            return fd;
        }
        const int e = errno;
        ::close(fd);
        if (e == EEXIST) {
            errno = e;
            return -1;
        }
        // no way to name an unnamed file here: made by its name below
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return -1;
    }
    fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    reached(FileWriteStep::Created);
    ::flock(fd, LOCK_EX);
    reached(FileWriteStep::Named);
    return fd;
}

} // namespace

void setFileWriteStepHook(FileWriteStepHook hook)
{
    g_stepHook = hook;
}

void setFileWriteUnnamedFiles(bool allowed)
{
    g_unnamedFiles = allowed;
}

void removeWriteLeftovers(const QString &folder)
{
    const QByteArray dir = folder.isEmpty() ? QByteArray(".") : QFile::encodeName(folder);
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    for (const QByteArray &name : namesInFolder(fd))
        if (ownerEnded(name))
            removeIfAbandoned(fd, name);
    ::close(fd);
}

QString fileWriteErrorText(const QString &path, int errorNumber)
{
    const QString archivo = QDir::toNativeSeparators(path);
    switch (errorNumber) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("No hay espacio en el disco para grabar el archivo %1.").arg(archivo);
    case EACCES:
    case EPERM:
        return QStringLiteral("No se pudo escribir el archivo %1: no hay permiso para escribirlo.").arg(archivo);
    case EROFS: return QStringLiteral("No se pudo escribir el archivo %1: el disco es de sólo lectura.").arg(archivo);
    case ENOENT:
    case ENOTDIR: return QStringLiteral("No se pudo crear el archivo %1: no existe la carpeta.").arg(archivo);
    case EEXIST: return QStringLiteral("No se pudo escribir el archivo %1: el archivo ya existe.").arg(archivo);
    case ENAMETOOLONG:
        return QStringLiteral("No se pudo escribir el archivo %1: el nombre es demasiado largo.").arg(archivo);
    case EISDIR:
        return QStringLiteral("No se pudo escribir el archivo %1: hay una carpeta con ese nombre.").arg(archivo);
    case EBUSY:
    case ETXTBSY: return QStringLiteral("No se pudo escribir el archivo %1: el archivo está en uso.").arg(archivo);
    case EFBIG:
        return QStringLiteral("No se pudo escribir el archivo %1: el archivo es demasiado grande para el disco.")
            .arg(archivo);
    case EIO:
        return QStringLiteral("No se pudo escribir el archivo %1: falló la lectura o escritura del disco.")
            .arg(archivo);
    case EMFILE:
    case ENFILE:
        return QStringLiteral("No se pudo escribir el archivo %1: hay demasiados archivos abiertos.").arg(archivo);
    case ELOOP:
        return QStringLiteral("No se pudo escribir el archivo %1: la ruta tiene demasiados enlaces.").arg(archivo);
    case EINVAL: return QStringLiteral("No se pudo escribir el archivo %1: el nombre no es válido.").arg(archivo);
    case ENOMEM: return QStringLiteral("No se pudo escribir el archivo %1: no hay memoria suficiente.").arg(archivo);
    default:
        return QStringLiteral("No se pudo escribir el archivo %1: error %2 del sistema.").arg(archivo).arg(errorNumber);
    }
}

FileWriter::FileWriter(const QString &path, FileWriteMode mode)
    : m_path(path), m_target(QFile::encodeName(path)), m_mode(mode)
{
    struct stat old {};
    m_existed = ::stat(m_target.constData(), &old) == 0;
    m_oldMode = old.st_mode & 07777;
    if (m_existed && mode == FileWriteMode::Create) {
        fail(EEXIST);
        return;
    }
    // What a writer killed earlier left in this folder goes first.
    const QByteArray folder = folderOf(m_target);
    removeWriteLeftovers(QFile::decodeName(folder));
    // The new file beside the old one, so the rename stays on one disk,
    // named with its mark from the moment it has a name.
    for (int i = 0; i < 100 && m_fd < 0; ++i) {
        const QByteArray name = newFileNameOfThisProcess();
        m_temp = folder + '/' + name;
        m_fd = createNew(folder, name);
        if (m_fd < 0 && errno != EEXIST) {
            fail(errno);
            m_temp.clear();
            return;
        }
    }
    if (m_fd < 0) {
        m_temp.clear();
        fail(EEXIST);
    }
}

FileWriter::~FileWriter()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temp.isEmpty())
        ::unlink(m_temp.constData()); // not committed: nothing of it stays
}

bool FileWriter::fail(int errorNumber)
{
    if (m_error.isEmpty()) {
        m_error = fileWriteErrorText(m_path, errorNumber);
        m_errorNumber = errorNumber;
    }
    return false;
}

bool FileWriter::write(const char *data, qint64 size)
{
    if (!m_error.isEmpty() || m_fd < 0)
        return false;
    const int e = writeAll(m_fd, data, size);
    if (e != 0)
        return fail(e);
    m_written += size;
    return true;
}

bool FileWriter::clearFailedWrite()
{
    if (m_fd < 0 || m_temp.isEmpty())
        return false;
    if (m_error.isEmpty())
        return true;
    if (::ftruncate(m_fd, m_written) != 0 || ::lseek(m_fd, m_written, SEEK_SET) != m_written)
        return false;
    m_error.clear();
    m_errorNumber = 0;
    return true;
}

bool FileWriter::commit()
{
    if (!m_error.isEmpty() || m_fd < 0)
        return false;
    int e = 0;
    if (m_existed && ::fchmod(m_fd, m_oldMode) != 0)
        e = errno;
    if (e == 0 && m_sync && ::fsync(m_fd) != 0)
        e = errno;
    if (e == 0)
        reached(FileWriteStep::Flushed);
    // put in place while still open, so its lock keeps cleaners off it; a
    // writer killed before leaves its new file by its marked name, which the
    // next cleanup removes, and the file in place carries no mark at all
    if (e == 0) {
        if (m_mode == FileWriteMode::Create) {
            // link() refuses an existing name: a file made meanwhile is kept
            if (::link(m_temp.constData(), m_target.constData()) != 0) {
                e = errno;
            } else {
                reached(FileWriteStep::Placed);
                if (::unlink(m_temp.constData()) == 0)
                    m_temp.clear();
            }
        } else if (::rename(m_temp.constData(), m_target.constData()) == 0) {
            m_temp.clear(); // in place: nothing to remove
            reached(FileWriteStep::Placed);
        } else {
            e = errno;
        }
    }
    if (::close(m_fd) != 0 && e == 0)
        e = errno;
    m_fd = -1;
    return e == 0 ? true : fail(e);
}

bool writeFile(const QString &path, const QByteArray &bytes, QString *error, FileWriteMode mode)
{
    FileWriter out(path, mode);
    if (out.write(bytes) && out.commit())
        return true;
    if (error)
        *error = out.errorString();
    return false;
}

bool appendFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QByteArray target = QFile::encodeName(path);
    const int fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(path, errno, error);
    struct stat st {};
    const off_t end = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    int e = writeAll(fd, bytes.constData(), bytes.size());
    if (e != 0 && end >= 0 && ::ftruncate(fd, end) != 0) {
        // the cut failed too: the write's own error is the one to tell
    }
    if (::close(fd) != 0 && e == 0)
        e = errno;
    return e == 0 ? true : fail(path, e, error);
}

bool copyFile(const QString &from, const QString &to, QString *error)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No se pudo leer el archivo %1.").arg(QDir::toNativeSeparators(from));
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("No se pudo leer el archivo %1.").arg(QDir::toNativeSeparators(from));
        return false;
    }
    return writeFile(to, bytes, error);
}

} // namespace platform
