#pragma once
// The electronic-invoice QR: the tax agency's data (fields ver, fecha, cuit,
// ptoVta, tipoCmp, nroCmp, importe, moneda, ctz, tipoDocRec, nroDocRec,
// tipoCodAut, codAut, in that order) as JSON, encoded in Base64 after the
// agency's address, and drawn as a PNG with libqrencode.
#include <QByteArray>
#include <QString>

namespace impresion {

struct DatosQrAfip {
    int ver = 1;
    QString fecha; // "yyyy-MM-dd"
    QString cuit;  // digits only
    qint32 ptoVta = 0;
    qint32 tipoCmp = 0;
    qint32 nroCmp = 0;
    QString importe; // 13 whole and 2 decimal digits, no separator
    QString moneda = QStringLiteral("PES");
    QString ctz = QStringLiteral("1"); // "1", or 13 whole and 6 decimal digits
    qint16 tipoDocRec = 0;
    QString nroDocRec; // digits only
    QString tipoCodAut = QStringLiteral("A");
    QString codAut;
};

// The agency's address in front of the Base64 data.
inline constexpr const char *kDireccionQrAfip = "https://www.afip.gob.ar/fe/qr/?p=";

// The JSON object of the fields, in their order: digit texts become numbers
// (importe with 2 decimals, ctz with 6, trailing zeros dropped), other texts
// JSON strings.
QByteArray JsonQrAfip(const DatosQrAfip &datos);
// The text the QR carries: the address followed by the Base64 JSON.
QString TextoQrAfip(const DatosQrAfip &datos);
// A QR code of `texto` as PNG bytes (modules of `escala` pixels, a quiet zone
// of 4 modules); empty when the text cannot be encoded.
QByteArray ImagenQrPng(const QString &texto, int escala = 4);

} // namespace impresion
