#pragma once
// Pictures saved through the one file-writing routine (FileWrite.h).
#include <QString>

class QImage;

namespace platform {

// Encodes `image` in `format` ("BMP", "JPG", "PNG") and writes it whole to
// `path`; false, with the reason in *error, when it cannot be encoded or
// written.
bool saveImage(const QImage &image, const QString &path, const char *format, QString *error = nullptr);

} // namespace platform
