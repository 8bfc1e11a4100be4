// The program: the sales and consumption ranking.
#include "MsgBox.h"
#include "ProgramFolder.h"
#include "ReportEngine.h"
#include "Rp_Corvix.h"
#include "SysInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Until the sending window is part of the program, an exported report is
// turned into a PDF document beside it and opened with the desktop's viewer.
void abrirExportado(QWidget *, const QString &archivo, const QString &)
{
    const QFileInfo fi(archivo);
    const QString pdf = fi.dir().filePath(fi.completeBaseName() + QStringLiteral(".pdf"));
    QString error;
    if (reportengine::exportReportToPdf(archivo, pdf, &error))
        platform::shellOpen(pdf, 1);
    else
        platform::MsgBox(error, vb::vbCritical, QStringLiteral("Aviso al Operador"));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("RpCorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Rp_Corvix"));
    reportengine::registerReportEngine();
    Rp_Corvix::setEnvioReporte(&abrirExportado);
    Rp_Corvix ventana;
    if (!ventana.Form_Load())
        return 1;
    ventana.show();
    return app.exec();
}
