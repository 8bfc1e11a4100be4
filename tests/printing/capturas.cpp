// Shows the preview window of a printed document for a screenshot:
// printing_capturas [milliseconds] [receptor | pasaporte | anchocompleto |
// arabigo | medios N | recibo]. Invoice A of the demo database; with
// "receptor" its receiver is a text of three CUITs, with "pasaporte" the
// passport AB123456, with "anchocompleto" / "arabigo" a number without a
// kind in full-width / Arabic-Indic digits (the operator's warning box comes
// first); "medios N" pays it at the counter with N payment media; "recibo"
// shows the collection receipt CB 0009-00000003-X whose entry holds an
// exchange difference of 1.000,00 beside the customer's line. Each window
// closes after the wait.
#include "AuxiliarComprobantes.h"
#include "AuxiliarRecibos.h"
#include "BaseImpresion.h"
#include "DB_Dll.h"
#include "ImprimirComprobante.h"
#include "ReportEngine.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

void ejecutar(const QString &sql)
{
    DB_Dll::Main().EjecutaConsultaSQL(sql);
}

// The counter receipt of the invoice pays with n media of one account each.
void mediosDePago(int n)
{
    ejecutar(QStringLiteral("DELETE FROM MV_ASIENTOS WHERE TC = 'CBCT' AND NUMERO = '00000301' AND CUENTA <> "
                            "'1.1.3.01'"));
    for (int m = 1; m <= n; ++m) {
        const QString cuenta = QStringLiteral("1.1.1.9%1").arg(m, 2, 10, QLatin1Char('0'));
        ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Razon_Social, TipoCuenta, MEDIODEPAGO) "
                                "VALUES ('%1', 'CAJA MOSTRADOR %2', 'CAJA MOSTRADOR %2', 'A', 'EF')")
                     .arg(cuenta)
                     .arg(m, 2, 10, QLatin1Char('0')));
        ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, HABER, TC, "
                                "SUCURSAL, NUMERO, LETRA) VALUES (1202, '2024-12-16', %1, '%2', %3, 0, 'CBCT', '0006', "
                                "'00000301', 'X')")
                     .arg(10 + m)
                     .arg(cuenta)
                     .arg(m == 1 ? 58746.0 - 100.0 * (n - 1) : 100.0, 0, 'f', 2));
    }
}

// CB 0009-00000003-X: the customer's line of 210.100,00, 1.000,00 more in
// cash and that 1.000,00 to the exchange-difference income account.
void reciboConDiferenciaDeCambio()
{
    ejecutar(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Razon_Social, TipoCuenta) VALUES "
                            "('4.3.1.01', 'DIFERENCIAS DE CAMBIO', 'DIFERENCIAS DE CAMBIO', 'R')"));
    ejecutar(QStringLiteral("UPDATE MV_ASIENTOS SET DEBE = DEBE + 1000 WHERE TC = 'CB' AND NUMERO = '00000003' AND "
                            "CUENTA = '1.1.1.10'"));
    ejecutar(QStringLiteral("INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, HABER, TC, SUCURSAL, "
                            "NUMERO, LETRA, MONEDA, COTIZACION) SELECT NROASIENTO, FECHA, 4, '4.3.1.01', 0, 1000, TC, "
                            "SUCURSAL, NUMERO, LETRA, '   1', 1 FROM MV_ASIENTOS WHERE TC = 'CB' AND NUMERO = "
                            "'00000003' AND RENGLON = 1"));
}

} // namespace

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
    const bool receptor = modo == QLatin1String("receptor") || modo == QLatin1String("pasaporte")
        || modo == QLatin1String("anchocompleto") || modo == QLatin1String("arabigo");
    const QString numeros{modo == QLatin1String("receptor")
                              ? QStringLiteral("30-60888155-0 / 20-12345678-6 / 27-11111111-2")
                              : modo == QLatin1String("anchocompleto") ? QStringLiteral("２８４５６７８９")
                              : modo == QLatin1String("arabigo")       ? QStringLiteral("٢٨٤٥٦٧٨٩")
                                                                       : QString()};
    if (!numeros.isEmpty())
        DB_Dll::Main().EjecutaConsultaSQL(
            QStringLiteral("UPDATE MV_CPTE SET DocumentoTipo = %1, DocumentoNumero = '%2' WHERE TC = 'FC' AND "
                           "IdComprobante = '000600000201A'")
                .arg(modo == QLatin1String("receptor") ? QStringLiteral("DocumentoTipo") : QStringLiteral("''"),
                     numeros));
    else if (modo == QLatin1String("pasaporte"))
        DB_Dll::Main().EjecutaConsultaSQL(QStringLiteral("UPDATE MV_CPTE SET DocumentoTipo = '94', DocumentoNumero = "
                                                         "'AB123456' WHERE TC = 'FC' AND IdComprobante = "
                                                         "'000600000201A'"));
    else if (modo == QLatin1String("medios"))
        mediosDePago(argc > 3 ? QString::fromLatin1(argv[3]).toInt() : 12);
    // The box and the preview are modal: each closes after the wait.
    QTimer cierre;
    QObject::connect(&cierre, &QTimer::timeout, &app, [] {
        if (QWidget *w = QApplication::activeModalWidget())
            w->close();
    });
    cierre.start(argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 6000);
    impresion::ParametrosImpresion p;
    if (modo == QLatin1String("recibo")) {
        reciboConDiferenciaDeCambio();
        QStringList formulas;
        recibos::GeneraAuxiliarRecibo_PagoCobranza(QStringLiteral("CB"), QStringLiteral("0009"),
                                                   QStringLiteral("00000003"), QStringLiteral("X"), QString(), formulas,
                                                   1, 10);
        p.tc = QStringLiteral("CB");
        p.idComprobante = QStringLiteral("000900000003X");
        p.claveReporte = p.tc;
        p.formulasExtra = formulas;
        impresion::ImprimirComprobante(p);
        return 0;
    }
    QString tc = QStringLiteral("FC");
    impresion::PrepararComprobante(tc, QStringLiteral("000600000201A"), !receptor);
    p.tc = tc;
    p.idComprobante = QStringLiteral("000600000201A");
    impresion::ImprimirComprobante(p);
    return 0;
}
