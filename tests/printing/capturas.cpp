// Shows the preview window of a printed document (invoice A of the demo
// database) for a screenshot: printing_capturas [milliseconds]
#include "AuxiliarComprobantes.h"
#include "BaseImpresion.h"
#include "ImprimirComprobante.h"
#include "ReportEngine.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    testsupport::TempProgramFolder programa;
    if (!testsupport::installFixtureDatabase(programa.path()) || !impresiontest::abrirBaseDemo())
        return 1;
    qputenv("COMPUTERNAME", "pc-caja1");
    qputenv("USERNAME", "ana");
    reportengine::registerReportEngine();
    QString tc = QStringLiteral("FC");
    impresion::PrepararComprobante(tc, QStringLiteral("000600000201A"), true);
    // The preview is modal: close it after the wait.
    QTimer::singleShot(argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 6000, &app, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    impresion::ParametrosImpresion p;
    p.tc = tc;
    p.idComprobante = QStringLiteral("000600000201A");
    impresion::ImprimirComprobante(p);
    return 0;
}
