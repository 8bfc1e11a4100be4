// Shows the preview window of a printed document (invoice A of the demo
// database) for a screenshot: printing_capturas [milliseconds] [receptor |
// pasaporte]. With "receptor" the invoice's receiver is a text of three
// CUITs, with "pasaporte" the passport AB123456, and the operator's warning
// box comes first (each window closes after the wait).
#include "AuxiliarComprobantes.h"
#include "BaseImpresion.h"
#include "DB_Dll.h"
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
    const QString modo = argc > 2 ? QString::fromLatin1(argv[2]) : QString();
    const bool receptor = modo == QLatin1String("receptor") || modo == QLatin1String("pasaporte");
    if (modo == QLatin1String("receptor"))
        DB_Dll::Main().EjecutaConsultaSQL(QStringLiteral("UPDATE MV_CPTE SET DocumentoNumero = '30-60888155-0 / "
                                                         "20-12345678-6 / 27-11111111-2' WHERE TC = 'FC' AND "
                                                         "IdComprobante = '000600000201A'"));
    else if (modo == QLatin1String("pasaporte"))
        DB_Dll::Main().EjecutaConsultaSQL(QStringLiteral("UPDATE MV_CPTE SET DocumentoTipo = '94', DocumentoNumero = "
                                                         "'AB123456' WHERE TC = 'FC' AND IdComprobante = "
                                                         "'000600000201A'"));
    // The box and the preview are modal: each closes after the wait.
    QTimer cierre;
    QObject::connect(&cierre, &QTimer::timeout, &app, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    cierre.start(argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 6000);
    QString tc = QStringLiteral("FC");
    impresion::PrepararComprobante(tc, QStringLiteral("000600000201A"), !receptor);
    impresion::ParametrosImpresion p;
    p.tc = tc;
    p.idComprobante = QStringLiteral("000600000201A");
    impresion::ImprimirComprobante(p);
    return 0;
}
