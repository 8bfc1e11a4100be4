/*
 * Builds the tax QR payload and its picture. JsonQrAfip writes the fields by hand in a fixed
 * order: digit texts become JSON numbers through numeroJson, and other texts become escaped JSON
 * strings through cadenaJson. TextoQrAfip puts the Base64 of that JSON after the address constant,
 * and ImagenQrPng encodes any text with libqrencode and paints it into a grayscale PNG.
 */
#include "QrAfip.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <qrencode.h>

namespace impresion {
namespace {

bool soloDigitos(const QString &t)
{
    // Empty text is not a number, so numeroJson hands it to cadenaJson.
    if (t.isEmpty())
        return false;
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QByteArray cadenaJson(const QString &t)
{
    // QJsonDocument escapes a string only inside an array or object.
    QByteArray a = QJsonDocument(QJsonArray{t}).toJson(QJsonDocument::Compact);
    // The compact array is ["..."], so dropping its first and last bytes leaves the quoted,
    // escaped string.
    return a.mid(1, a.size() - 2);
}

// Digits with `decimales` implied decimals as a JSON number ("000000001210050",
// 2 -> 12100.5); any other text as a JSON string.
QByteArray numeroJson(const QString &t, int decimales = 0)
{
    if (!soloDigitos(t))
        return cadenaJson(t);
    // Example: "000000001210050" with 2 decimals splits into "0000000012100" and "50". The leading
    // zeros go (one digit is kept) and the fraction's trailing zero goes, giving 12100.5; a
    // fraction of "00" leaves a whole number.
    QString entero = t.left(t.size() - decimales);
    QString fraccion = decimales > 0 ? t.right(decimales) : QString();
    while (entero.size() > 1 && entero.startsWith(QLatin1Char('0')))
        entero.remove(0, 1);
    if (entero.isEmpty())
        entero = QStringLiteral("0");
    while (fraccion.endsWith(QLatin1Char('0')))
        fraccion.chop(1);
    return (fraccion.isEmpty() ? entero : entero + QLatin1Char('.') + fraccion).toLatin1();
}

} // namespace

QByteArray JsonQrAfip(const DatosQrAfip &d)
{
    QByteArray j = "{";
    const auto campo = [&j](const char *nombre, const QByteArray &valor) {
        // j holds only "{" until the first field is written, so every field but the first gets a
        // leading comma.
        if (j.size() > 1)
            j += ',';
        j += '"';
        j += nombre;
        j += "\":";
        j += valor;
    };
    campo("ver", QByteArray::number(d.ver));
    campo("fecha", cadenaJson(d.fecha));
    campo("cuit", numeroJson(d.cuit));
    campo("ptoVta", QByteArray::number(d.ptoVta));
    campo("tipoCmp", QByteArray::number(d.tipoCmp));
    campo("nroCmp", QByteArray::number(d.nroCmp));
    // Decimals are implied only when the text is longer than them, so ctz's default "1" stays the
    // whole number 1.
    campo("importe", numeroJson(d.importe, d.importe.size() > 2 ? 2 : 0));
    campo("moneda", cadenaJson(d.moneda));
    campo("ctz", numeroJson(d.ctz, d.ctz.size() > 6 ? 6 : 0));
    campo("tipoDocRec", QByteArray::number(d.tipoDocRec));
    campo("nroDocRec", numeroJson(d.nroDocRec));
    campo("tipoCodAut", cadenaJson(d.tipoCodAut));
    campo("codAut", numeroJson(d.codAut));
    j += '}';
    return j;
}

QString TextoQrAfip(const DatosQrAfip &datos)
{
    return QString::fromLatin1(kDireccionQrAfip) + QString::fromLatin1(JsonQrAfip(datos).toBase64());
}

QByteArray ImagenQrPng(const QString &texto, int escala)
{
    const QByteArray datos = texto.toUtf8();
    // Version 0 lets libqrencode choose the smallest symbol that fits, at error-correction level
    // M; the 8-bit mode carries the UTF-8 bytes unchanged.
    QRcode *qr = QRcode_encodeString8bit(datos.constData(), 0, QR_ECLEVEL_M);
    if (!qr)
        return {};
    const int margen = 4;
    // Example: a 25-module symbol at scale 4 gives (25 + 2 * 4) * 4 = 132 pixels a side.
    const int lado = (qr->width + 2 * margen) * escala;
    QImage imagen(lado, lado, QImage::Format_Grayscale8);
    imagen.fill(255);
    for (int y = 0; y < qr->width; ++y) {
        for (int x = 0; x < qr->width; ++x) {
            // Bit 0 of each libqrencode byte marks a dark module; light modules keep the white
            // fill.
            if (!(qr->data[y * qr->width + x] & 1))
                continue;
            for (int dy = 0; dy < escala; ++dy) {
                uchar *linea = imagen.scanLine((y + margen) * escala + dy);
                for (int dx = 0; dx < escala; ++dx)
                    linea[(x + margen) * escala + dx] = 0;
            }
        }
    }
    QRcode_free(qr);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // A failed PNG encoding returns empty bytes, just as a failed QR encoding does.
    if (!imagen.save(&buffer, "PNG"))
        return {};
    return png;
}

} // namespace impresion
