// The one file-writing routine: a write is whole or a failure, a full disk
// says so in Spanish and leaves no file (and no temporary) behind, an append
// that stops short is cut back, an existing file keeps its permissions.
#include "FileWrite.h"
#include "ImageFile.h"
#include "TestSupport.h"
#include "TextCodec1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

QStringList archivos(const QString &carpeta)
{
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden);
}

QByteArray grande(int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[i] = char('a' + i % 26);
    return b;
}

} // namespace

TEST(FileWrite, ReplacesWholeAndKeepsPermissions)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("a.txt"));
    QString error;
    ASSERT_TRUE(writeFile(ruta, "uno", &error)) << error.toStdString();
    ASSERT_TRUE(QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner));
    const QFileDevice::Permissions antes = QFile::permissions(ruta);
    ASSERT_TRUE(writeFile(ruta, "dos", &error));
    EXPECT_EQ(testsupport::readAll(ruta), QByteArray("dos"));
    EXPECT_EQ(QFile::permissions(ruta), antes);
    EXPECT_EQ(archivos(dir.path()), QStringList{QStringLiteral("a.txt")});

    // Create never replaces
    EXPECT_FALSE(writeFile(ruta, "tres", &error, FileWriteMode::Create));
    EXPECT_EQ(error, QStringLiteral("No se pudo escribir el archivo %1: el archivo ya existe.").arg(ruta));
    EXPECT_EQ(testsupport::readAll(ruta), QByteArray("dos"));
    EXPECT_EQ(archivos(dir.path()), QStringList{QStringLiteral("a.txt")});
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("b.txt")), "b", &error, FileWriteMode::Create));

    // a missing folder
    EXPECT_FALSE(writeFile(dir.filePath(QStringLiteral("no/c.txt")), "c", &error));
    EXPECT_EQ(error,
              QStringLiteral("No se pudo crear el archivo %1: no existe la carpeta.")
                  .arg(dir.filePath(QStringLiteral("no/c.txt"))));
}

TEST(FileWrite, AppendToAFullDeviceIsAFailure)
{
    QString error;
    EXPECT_FALSE(appendFile(QStringLiteral("/dev/full"), "linea\r\n", &error));
    EXPECT_EQ(error, QStringLiteral("No hay espacio en el disco para grabar el archivo /dev/full."));
    EXPECT_FALSE(appendLine1252(QStringLiteral("/dev/full"), QStringLiteral("linea")));
}

// Every way of writing on a small filesystem that is full: the Spanish
// message, the old file (or none) left, no temporary file.
TEST(FileWrite, FullDiskLeavesNoPartialFile)
{
    testsupport::DiscoPequeno disco(256 * 1024);
    if (!disco.ok())
        GTEST_SKIP() << disco.why().toStdString();
    const QString previo = disco.file(QStringLiteral("previo.txt"));
    ASSERT_TRUE(writeFile(previo, "antes"));
    const QString log = disco.file(QStringLiteral("QMERR.LOG"));
    ASSERT_TRUE(appendFile(log, "linea 1\r\n"));
    const QString origen = QDir::temp().filePath(QStringLiteral("rp_copia_origen.bin"));
    ASSERT_TRUE(writeFile(origen, grande(300000)));
    testsupport::AlSalir borrar([&] { QFile::remove(origen); });

    // a file larger than the whole disk fails even before it is full
    QString error;
    const QString nuevo = disco.file(QStringLiteral("export.rpx"));
    EXPECT_FALSE(writeFile(nuevo, grande(363606), &error));
    EXPECT_EQ(error, QStringLiteral("No hay espacio en el disco para grabar el archivo %1.").arg(nuevo));
    EXPECT_FALSE(QFileInfo::exists(nuevo));

    ASSERT_TRUE(disco.llenar());
    struct Caso {
        const char *nombre;
        std::function<bool(QString *)> escribir;
        QString archivo;
        QByteArray queda; // what the file holds afterwards (null: no file)
    };
    QImage imagen(300, 300, QImage::Format_RGB32);
    imagen.fill(Qt::red);
    const QList<Caso> casos{
        {"replace", [&](QString *e) { return writeFile(previo, grande(70000), e); }, previo, "antes"},
        {"new", [&](QString *e) { return writeFile(nuevo, grande(70000), e); }, nuevo, QByteArray()},
        {"create", [&](QString *e) { return writeFile(nuevo, grande(70000), e, FileWriteMode::Create); }, nuevo,
         QByteArray()},
        {"append", [&](QString *e) { return appendFile(log, grande(70000), e); }, log, "linea 1\r\n"},
        {"copy", [&](QString *e) { return copyFile(origen, nuevo, e); }, nuevo, QByteArray()},
        {"image", [&](QString *e) { return saveImage(imagen, nuevo, "BMP", e); }, nuevo, QByteArray()},
    };
    for (const Caso &c : casos) {
        QString e;
        EXPECT_FALSE(c.escribir(&e)) << c.nombre;
        EXPECT_EQ(e, QStringLiteral("No hay espacio en el disco para grabar el archivo %1.").arg(c.archivo))
            << c.nombre;
        if (c.queda.isNull()) {
            EXPECT_FALSE(QFileInfo::exists(c.archivo)) << c.nombre;
        } else {
            EXPECT_EQ(testsupport::readAll(c.archivo), c.queda) << c.nombre;
        }
        QStringList quedan = archivos(disco.path());
        quedan.sort();
        EXPECT_EQ(quedan,
                  (QStringList{QStringLiteral("QMERR.LOG"), QStringLiteral("previo.txt"), QStringLiteral("relleno")}))
            << c.nombre;
    }
    EXPECT_FALSE(writeLines1252(previo, {QString(70000, QLatin1Char('x'))}));
    EXPECT_EQ(testsupport::readAll(previo), QByteArray("antes"));
}
