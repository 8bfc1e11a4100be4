// The electronic-invoice QR: the agency's JSON data in field order, the text
// it is carried in, and the PNG decoded back with zbarimg.
#include "QrAfip.h"
#include "TestSupport.h"

#include <QProcess>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace impresion;

namespace {

DatosQrAfip datosEjemplo()
{
    DatosQrAfip d;
    d.fecha = QStringLiteral("2024-12-10");
    d.cuit = QStringLiteral("30712345698");
    d.ptoVta = 5;
    d.nroCmp = 101;
    d.importe = QStringLiteral("000000001331000");
    d.nroDocRec = QStringLiteral("30709998881");
    d.codAut = QStringLiteral("74501234567890");
    return d;
}

} // namespace

// Decodes a PNG with zbarimg; empty when nothing was found.
QString decodificarQr(const QByteArray &png)
{
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("qr.png"));
    testsupport::writeAll(ruta, png);
    QProcess p;
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), ruta});
    p.waitForFinished(120000);
    QString salida = QString::fromUtf8(p.readAllStandardOutput());
    while (salida.endsWith(QLatin1Char('\n')))
        salida.chop(1);
    return salida;
}

TEST(QrAfip, JsonEnElOrdenDeLosCampos)
{
    const struct {
        const char *nombre;
        std::function<void(DatosQrAfip &)> cambio;
        const char *json;
    } casos[] = {
        {"comprobante en pesos", [](DatosQrAfip &) {},
         R"({"ver":1,"fecha":"2024-12-10","cuit":30712345698,"ptoVta":5,"tipoCmp":0,"nroCmp":101,"importe":13310,)"
         R"("moneda":"PES","ctz":1,"tipoDocRec":0,"nroDocRec":30709998881,"tipoCodAut":"A","codAut":74501234567890})"},
        {"moneda extranjera con cotizacion",
         [](DatosQrAfip &d) {
             d.importe = QStringLiteral("000000000036305");
             d.moneda = QStringLiteral("DOL");
             d.ctz = QStringLiteral("0000000001050500000");
         },
         R"({"ver":1,"fecha":"2024-12-10","cuit":30712345698,"ptoVta":5,"tipoCmp":0,"nroCmp":101,"importe":363.05,)"
         R"("moneda":"DOL","ctz":1050.5,"tipoDocRec":0,"nroDocRec":30709998881,"tipoCodAut":"A","codAut":74501234567890})"},
        {"sin autorizacion ni documento",
         [](DatosQrAfip &d) {
             d.codAut.clear();
             d.nroDocRec.clear();
         },
         R"({"ver":1,"fecha":"2024-12-10","cuit":30712345698,"ptoVta":5,"tipoCmp":0,"nroCmp":101,"importe":13310,)"
         R"("moneda":"PES","ctz":1,"tipoDocRec":0,"nroDocRec":"","tipoCodAut":"A","codAut":""})"},
        {"texto con comillas", [](DatosQrAfip &d) { d.nroDocRec = QStringLiteral("DNI \"12\""); },
         R"({"ver":1,"fecha":"2024-12-10","cuit":30712345698,"ptoVta":5,"tipoCmp":0,"nroCmp":101,"importe":13310,)"
         R"("moneda":"PES","ctz":1,"tipoDocRec":0,"nroDocRec":"DNI \"12\"","tipoCodAut":"A","codAut":74501234567890})"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        DatosQrAfip d = datosEjemplo();
        c.cambio(d);
        EXPECT_EQ(JsonQrAfip(d), QByteArray(c.json));
        EXPECT_EQ(TextoQrAfip(d),
                  QString::fromLatin1(kDireccionQrAfip) + QString::fromLatin1(QByteArray(c.json).toBase64()));
    }
}

TEST(QrAfip, ImagenDecodificadaDevuelveElTexto)
{
    const QString texto = TextoQrAfip(datosEjemplo());
    const QByteArray png = ImagenQrPng(texto);
    ASSERT_FALSE(png.isEmpty());
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(decodificarQr(png), texto);
}

TEST(QrAfip, TextoDemasiadoLargoNoDaImagen)
{
    EXPECT_TRUE(ImagenQrPng(QString(8000, QLatin1Char('9'))).isEmpty());
}
