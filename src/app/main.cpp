// The program: the sales and consumption ranking.
#include "MsgBox.h"
#include "ProgramEnd.h"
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

#include "FrmEnviar.h"
#include "DatosEmpresa.h"
#include "frmCOnsultaGrid.h"

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::endOnTerminationSignals();
    platform::fijarConfiguracionRegional(app);
    QCoreApplication::setOrganizationName(QStringLiteral("RpCorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Rp_Corvix"));
    reportengine::registerReportEngine();
    lookup::registrar();
    Rp_Corvix::setGrillaArticulos([](QWidget *) -> std::optional<QString> {
        lookup::frmCOnsultaGrid &g = lookup::frmCOnsultaGrid::instancia();
        g.lAcepto = false;
        platform::execModal(&g);
        if (!g.lAcepto)
            return std::nullopt;
        return g.idArts;
    });
    Rp_Corvix::setEnvioReporte(&enviarExportado);
    Rp_Corvix ventana;
    if (!ventana.Form_Load())
        return 1;
    ventana.show();
    return app.exec();
}
