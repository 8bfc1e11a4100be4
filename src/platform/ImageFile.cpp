/*
 * Encodes the image into an in-memory buffer with QImage::save, then hands the bytes to writeFile,
 * so the file is replaced whole or left as it was.
 */
#include "ImageFile.h"

#include "FileWrite.h"

#include <QBuffer>
#include <QDir>
#include <QImage>

namespace platform {

bool saveImage(const QImage &image, const QString &path, const char *format, QString *error)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format)) {
        if (error)
            *error = QStringLiteral("No se pudo grabar la imagen %1.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return writeFile(path, bytes, error);
}

} // namespace platform
