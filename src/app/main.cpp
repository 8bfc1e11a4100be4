// The program: the sales and consumption ranking.
#include "MsgBox.h"
#include "ProgramFolder.h"
#include "Regional.h"
#include "ReportEngine.h"
#include "Rp_Corvix.h"
#include "SysInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#if __has_include("FrmEnviar.h")
#include "FrmEnviar.h"
#define RP_CON_ENVIO 1
#endif
#if __has_include("frmCOnsultaGrid.h") && __has_include("DatosEmpresa.h")
#include "DatosEmpresa.h"
#include "frmCOnsultaGrid.h"
#define RP_CON_CONSULTAS 1
#endif

namespace {

#ifdef RP_CON_ENVIO
// The sending window with the exported report as its attachment and the
// window's caption as the subject, shown before anything is sent.
void enviarExportado(QWidget *, const QString &archivo, const QString &asunto)
{
    FrmEnviar &f = FrmEnviar::instancia();
    f.archAdjunto = archivo;
    for (QWidget *t : f.txtfields) {
        if (!t || t->property("DataField").toString().compare(QStringLiteral("Asunto"), Qt::CaseInsensitive) != 0)
            continue;
        if (auto *le = qobject_cast<QLineEdit *>(t))
            le->setText(asunto);
        else if (auto *te = qobject_cast<QTextEdit *>(t))
            te->setPlainText(asunto);
        else if (auto *pe = qobject_cast<QPlainTextEdit *>(t))
            pe->setPlainText(asunto);
    }
    f.MostrarAntes = true;
    f.Show();
}
#else
// Without the sending window, the exported report becomes a PDF document
// beside it, opened with the desktop's viewer.
void enviarExportado(QWidget *, const QString &archivo, const QString &)
{
    const QFileInfo fi(archivo);
    const QString pdf = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".pdf"));
    QString error;
    if (reportengine::exportReportToPdf(archivo, pdf, &error))
        platform::shellOpen(pdf, 1);
    else
        platform::MsgBox(error, vb::vbCritical, QStringLiteral("Aviso al Operador"));
}
#endif

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::fijarConfiguracionRegional(app);
    QCoreApplication::setOrganizationName(QStringLiteral("RpCorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Rp_Corvix"));
    reportengine::registerReportEngine();
#ifdef RP_CON_CONSULTAS
    lookup::registrar();
    Rp_Corvix::setGrillaArticulos([](QWidget *) -> std::optional<QString> {
        lookup::frmCOnsultaGrid &g = lookup::frmCOnsultaGrid::instancia();
        g.lAcepto = false;
        platform::execModal(&g);
        if (!g.lAcepto)
            return std::nullopt;
        return g.idArts;
    });
#endif
    Rp_Corvix::setEnvioReporte(&enviarExportado);
    Rp_Corvix ventana;
    if (!ventana.Form_Load())
        return 1;
    ventana.show();
    return app.exec();
}
