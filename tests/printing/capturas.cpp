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
    testsupport::EntornoDemo entorno(false);
    if (!entorno.preparado() || !testsupport::EntornoDemo::abrirComoInicio())
        return 1;
    testsupport::EntornoDemo::estacion("pc-caja1", "ana");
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
