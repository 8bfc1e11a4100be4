#pragma once
// The document road of the proposal link: the document printed into a send
// folder (unless the caller hands its files), published in the customer's
// proposal folder, recorded once for the account in
// MA_CUENTAS_ARCHIVOS_RELACIONADOS, and its link put into the message.
#include <QString>

class FrmEnviar;

namespace sending {

// True when the window's document is a proposal ("PR") and the proposal
// link is turned on ("GeneralinkPrespuesto" "SI").
bool propuestaConLink(const FrmEnviar &frm);

// "<a href='" + link + "'> '" + link text + "' </a>."; the link text is the
// proposal's invitation when `esPropuesta`, else empty.
QString lineaLinkDocumento(const QString &link, bool esPropuesta);

// The printing road of ObtenerLink (CambiarLink clear). Nothing is
// published or recorded when the document cannot be printed, and nothing is
// recorded when the upload fails; both are reported.
void ObtenerLinkDocumento(FrmEnviar &frm, const QString &Suc, const QString &Nro, const QString &Letra,
                          QString &Archivo, QString &ArchivoAdjunto);

} // namespace sending
