#pragma once
// Automatic e-mailing of a business document through the sending window:
// the rule of its type (v_ma_email) or the window's own settings (forced
// mode), the document printed into a fresh send folder (receipts and
// payment orders through receipt printing, payment orders with their
// withholding certificates), the window filled from the rule and the
// account's contacts, then sent at once or shown for confirmation.
//
// A document whose preparation or print failed is never mailed: the failure
// is registered in the send register and reported to the operator.
#include <QString>
#include <QStringList>

class FrmEnviar;

namespace sending {

// The kind of a document type code, as the mailing treats it.
enum class ClaseDocumento { Compra, CierreCaja, Cobranza, Pago, Otro };
ClaseDocumento claseDocumento(const QString &tc);

// The attachment list of a payment order and its certificates (IBR, GAN,
// IVA, each empty when the payment has none): the order first, then the
// certificates present, joined by ";" without empty entries.
QString listaAdjuntosPago(const QString &orden, const QString &ibr, const QString &gan, const QString &iva);

// The subject of a rule: its text, "(", type, " ", id, ")", " ", account
// name. Line breaks of the rule's text become blanks (a subject is one line).
QString asuntoRegla(const QString &asunto, const QString &tc, const QString &id, const QString &nombreCuenta);

// `Cuenta` becomes the id when blank; `PorPantalla` is cleared by forced
// mode; `ForzarEnvio` is set when the window's "ENVIO AUTOMATICO" is ticked.
void VerificaeMail(FrmEnviar &frm, QString &Cuenta, QString &TC, QString &IdComprobante, bool &PorPantalla,
                   bool &ForzarEnvio, const QString &eMailFijo);

} // namespace sending
