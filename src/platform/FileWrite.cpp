#include "FileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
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

} // namespace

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
    // The new file beside the old one, so the rename stays on one disk.
    for (int i = 0; i < 100 && m_fd < 0; ++i) {
        m_temp = m_target + ".rp" + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        m_fd = ::open(m_temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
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
    if (m_error.isEmpty())
        m_error = fileWriteErrorText(m_path, errorNumber);
    return false;
}

bool FileWriter::write(const char *data, qint64 size)
{
    if (!m_error.isEmpty() || m_fd < 0)
        return false;
    const int e = writeAll(m_fd, data, size);
    return e == 0 ? true : fail(e);
}

bool FileWriter::commit()
{
    if (!m_error.isEmpty() || m_fd < 0)
        return false;
    int e = 0;
    if (m_existed && ::fchmod(m_fd, m_oldMode) != 0)
        e = errno;
    if (e == 0 && ::fsync(m_fd) != 0)
        e = errno;
    if (::close(m_fd) != 0 && e == 0)
        e = errno;
    m_fd = -1;
    if (e == 0) {
        if (m_mode == FileWriteMode::Create) {
            // link() refuses an existing name: a file made meanwhile is kept
            if (::link(m_temp.constData(), m_target.constData()) != 0)
                e = errno;
        } else if (::rename(m_temp.constData(), m_target.constData()) == 0) {
            m_temp.clear(); // in place: nothing to remove
        } else {
            e = errno;
        }
    }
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
