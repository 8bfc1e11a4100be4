#include "DocumentoWeb.h"

#include "DB_Dll.h"
#include "FrmEnviar.h"
#include "ImpresionEnvio.h"
#include "MsgBox.h"
#include "eMailAux.h"

#include <QFile>
#include <QLineEdit>
#include <QTextBrowser>

namespace sending {

namespace {
void avisar(const FrmEnviar &frm, const QString &motivo)
{
    if (!frm.pSilencioso)
        platform::MsgBox(QStringLiteral("No se publicó el comprobante ") + frm.TC.trimmed() + QLatin1Char(' ')
                             + frm.IdComprobante.trimmed() + QStringLiteral(".\r\n") + motivo,
                         vb::vbCritical, QStringLiteral("Aviso al Operador"));
}
} // namespace

bool propuestaConLink(const FrmEnviar &frm)
{
    return frm.TC.trimmed().compare(QLatin1String("PR"), Qt::CaseInsensitive) == 0
        && frm.GeneralinkPrespuesto.trimmed().compare(QLatin1String("SI"), Qt::CaseInsensitive) == 0;
}

QString lineaLinkDocumento(const QString &link, bool esPropuesta)
{
    return QStringLiteral("<a href='") + link + QStringLiteral("'> '")
        + (esPropuesta ? QStringLiteral("LINK PARA VISUALIZAR Y FIRMAR NUESTRA PROPUESTA, AQUI") : QString())
        + QStringLiteral("' </a>.");
}

void ObtenerLinkDocumento(FrmEnviar &frm, const QString &Suc, const QString &Nro, const QString &Letra,
                          QString &Archivo, QString &ArchivoAdjunto)
{
    const QString id = frm.IdComprobante.trimmed();
    if (Archivo.isEmpty()) {
        // Printed into a send folder; the attachment takes the account's name.
        const QString carpeta = CarpetaEnvio();
        if (carpeta.isEmpty()) {
            avisar(frm, QStringLiteral("No se pudo crear la carpeta de envío."));
            return;
        }
        const platform::Result prep = prepararComprobante(frm.TC, Suc + Nro + Letra);
        if (!prep.ok) {
            avisar(frm, prep.text);
            return;
        }
        Impresion p{frm.TC, frm.IdComprobante, frm.TC.trimmed(), QString(), {}, QString()};
        QString error;
        ArchivoAdjunto = imprimirAArchivo(p, carpeta, parteNombreArchivo(frm.Cuenta), &error);
        if (ArchivoAdjunto.isEmpty()) {
            avisar(frm, error);
            return;
        }
    } else if (!QFile::exists(Archivo)) {
        avisar(frm, QStringLiteral("No se encontró el archivo ") + Archivo);
        return;
    }
    frm.LinkPublicado.clear();
    frm.uploadAdjuntoWeb(ArchivoAdjunto, id, QStringLiteral("PDF"), true, false, true);
    if (frm.LinkPublicado.isEmpty() || frm.LinkPublicado.startsWith(QLatin1String("**")))
        return; // the upload reported why
    const bool propuesta = propuestaConLink(frm);
    DB_Dll &db = DB_Dll::Main();
    const QString cuenta = frm.Cuenta.trimmed();
    const data::Filas relacionados = db.LeerFilas(
        QStringLiteral("Select * from MA_CUENTAS_ARCHIVOS_RELACIONADOS where CUENTA = ? AND NroPresupuesto = ?"),
        {cuenta, id});
    if (relacionados.ok) {
        const bool existe = !relacionados.filas.isEmpty();
        const QString nombre = id + QStringLiteral(".PDF");
        if (!existe
            && !db.EjecutaConsultaSQL(
                QStringLiteral("INSERT INTO MA_CUENTAS_ARCHIVOS_RELACIONADOS (CUENTA,RUTA_ARCHIVO,OBSERVACIONES, "
                               "EsPresupuesto,NroPresupuesto) VALUES (?,?,?,?,?)"),
                {cuenta, nombre, nombre, propuesta ? QStringLiteral("1") : QStringLiteral("0"), id}))
            avisar(frm, QStringLiteral("No se pudo registrar el archivo publicado."));
    }
    frm.WebBrowser1->hide();
    const QString idContacto = QString::number(frm.ObtenerIdContacto(frm.texto(QStringLiteral("Para"))));
    frm.setTexto(QStringLiteral("Mensaje"), lineaLinkDocumento(ArmarLinkArchivoWeb(frm.Cuenta, idContacto), propuesta));
    frm.txtAttach->setText(ArchivoAdjunto);
    frm.MostrarAntes = true;
    if (!Archivo.isEmpty())
        QFile::remove(Archivo);
}

} // namespace sending
