// Real documents of the demo database printed through the print object and
// the report engine to PDF files, read back with pdftotext; the QR decoded
// from the page image (pdftoppm, zbarimg).
#include "AuxiliarComprobantes.h"
#include "BaseImpresion.h"
#include "DataServices.h"
#include "FilasAuxiliares.h"
#include "ImprimirAsiento.h"
#include "ImprimirComprobante.h"
#include "MsgBox.h"
#include "PdfPorImpresion.h"
#include "PrintObject.h"
#include "ReportEngine.h"
#include "TestSupport.h"
#include "SqlDialect.h"

#include <QDir>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

QString decodificarQr(const QByteArray &png); // QrAfipTest.cpp

using namespace impresion;

using testsupport::PdfPorImpresion;

// Shared with the other PDF tests of the folder.
QString ejecutar(const QString &programa, const QStringList &args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString textoPdf(const QString &pdf)
{
    return ejecutar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// Page 1 as a PNG image at `dpi`.
QByteArray imagenPagina(const QString &pdf, int dpi)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("pagina"));
    ejecutar(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
              QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
              base});
    return testsupport::readAll(base + QStringLiteral(".png"));
}

namespace {

// Page size in points, from pdfinfo.
QSizeF tamanoPagina(const QString &pdf)
{
    const QString info = ejecutar(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

QString dinero(double v)
{
    return QLocale(QLocale::Spanish, QLocale::Argentina).toString(v, 'f', 2);
}

} // namespace

// Words of the text separated by any run of blanks (pdftotext's layout).
QString plano(const QString &t)
{
    return QString(t).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

namespace {

class DocumentosPdf : public impresiontest::BaseImpresion {
protected:
    void SetUp() override
    {
        BaseImpresion::SetUp();
        if (HasFatalFailure())
            return;
        m_salida = std::make_unique<PdfPorImpresion>(m_pdfs.path());
        m_cajas = std::make_unique<platform::ScriptedMessages>();
    }
    void TearDown() override
    {
        if (m_salida)
            m_salida->guardarMuestras();
        m_salida.reset();
        m_cajas.reset();
    }

    // Prepares and prints one document; the PDFs of its copies.
    QStringList imprimir(const QString &tc, const QString &id)
    {
        QString t = tc;
        const ResultadoPreparacion r = PrepararComprobante(t, id, true);
        EXPECT_TRUE(r.listoParaImprimir()) << r.text.toStdString();
        ParametrosImpresion p;
        p.tc = tc;
        p.idComprobante = id;
        p.claveReporte = tc;
        p.destino = platform::printdest::Printer; // every copy (the window skips repeats)
        ImprimirComprobante(p);
        EXPECT_TRUE(m_salida->errores.isEmpty()) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
        return m_salida->pdfs;
    }

    QString columna(const QString &consulta, const QVariantList &valores = {})
    {
        Sentencias s(DB_Dll::Main());
        const QList<QVariantMap> f = s.filas(consulta, valores);
        return f.isEmpty() ? QString() : f.first().first().toString();
    }

    // The QR stored for the document, decoded.
    QString qrGuardado(const char *tc, const char *id)
    {
        // the stored bytes read back with SQLite's hex: the test's own statement
        const sqldialect::ProgramValueFunctions own;
        return decodificarQr(QByteArray::fromHex(
            columna(QStringLiteral("SELECT hex(QR_AFIP) FROM AUX_MV_CPTEQR WHERE TC = ? AND IdComprobante = ?"),
                    {QString::fromLatin1(tc), QString::fromLatin1(id)})
                .toLatin1()));
    }

    QTemporaryDir m_pdfs;
    std::unique_ptr<PdfPorImpresion> m_salida;
    std::unique_ptr<platform::ScriptedMessages> m_cajas;
};

} // namespace

TEST_F(DocumentosPdf, FacturaAConQrLogoIvaDiscriminadoYMediosDePago)
{
    const QStringList pdfs = imprimir(QStringLiteral("FC"), QStringLiteral("000600000201A"));
    ASSERT_EQ(pdfs.size(), 2); // copias_efactura 2
    const QString t = plano(textoPdf(pdfs.at(0)));
    for (const char *esperado : {"FACTURA",
                                 "COD. 01",
                                 "ORIGINAL",
                                 "Punto de Venta: 0006 Comp. Nro: 00000201",
                                 "Fecha de Emisión: 16/12/2024",
                                 "CORVIX DEMO S.A.",
                                 "AV. SAN MARTIN 1450 (5000) CORDOBA - CORDOBA Tel:(0351)",
                                 "Ingresos Brutos: 901-123456-7",
                                 "Inicio de Actividades: 01/03/2010",
                                 "CUIT:30-71234569-8",
                                 "IVA:RESPONSABLE INSCRIPTO",
                                 "Señor(es): FERRETERIA HERRERA S.A. (C00049)",
                                 "CUIT: 30-60888155-3",
                                 "Domicilio: CALLE 54 N 759 - NEUQUEN",
                                 "Condición frente al IVA: RESPONSABLE INSCRIPTO",
                                 "Condición de venta: Contado - Transferencia bancaria a 30 días",
                                 "CAE N°: 74511234500011",
                                 "Fecha de Vto. de CAE: 26/12/2024",
                                 "Comprobante Autorizado",
                                 "Efectivo - CAJA $ 40.000,00",
                                 "Tarjeta - TARJETAS DE CREDITO A COBRAR $ 18.746,00",
                                 "Gracias por su compra",
                                 "Página 1 de 1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
    // Item rows in ID order, with their VAT rate.
    const int i1 =
        t.indexOf(QStringLiteral("100003 CINTA AISLANTE DON ALFREDO X 12 UN 10,00 UN 1.500,00 21,00 15.000,00"));
    const int i2 =
        t.indexOf(QStringLiteral("100006 LIMPIADOR DE PISOS PUNTA ALTA X 250 G 24,00 UN 850,00 21,00 20.400,00"));
    const int i3 = t.indexOf(QStringLiteral("100001 PAN LACTAL DELTA X 250 G 12,00 UN 1.200,00 10,50 14.400,00"));
    EXPECT_TRUE(i1 > 0 && i2 > i1 && i3 > i2) << t.toStdString();
    // Totals agree with the rows: net by rate, VAT, total and the words.
    const double neto21 = columna(QStringLiteral("SELECT SUM(Total) FROM MV_CPTE_INSUMOS WHERE TC = 'FC' AND "
                                                 "IdComprobante = '000600000201A' AND AlicIVA = 21"))
                              .toDouble();
    const double neto105 = columna(QStringLiteral("SELECT SUM(Total) FROM MV_CPTE_INSUMOS WHERE TC = 'FC' AND "
                                                  "IdComprobante = '000600000201A' AND AlicIVA = 10.5"))
                               .toDouble();
    const double total =
        columna(QStringLiteral("SELECT TOTAL FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = '000600000201A'"))
            .toDouble();
    EXPECT_DOUBLE_EQ(neto21 * 1.21 + neto105 * 1.105, total);
    EXPECT_TRUE(t.contains(QStringLiteral("Importe Neto Gravado: ") + dinero(neto21 + neto105)));
    EXPECT_TRUE(t.contains(QStringLiteral("IVA 21%: ") + dinero(neto21 * 0.21)));
    EXPECT_TRUE(t.contains(QStringLiteral("IVA 10,5%: ") + dinero(neto105 * 0.105)));
    EXPECT_TRUE(t.contains(QStringLiteral("TOTAL: $ ") + dinero(total)));
    EXPECT_TRUE(t.contains(QStringLiteral("Son: cincuenta y ocho mil setecientos cuarenta y seis Pesos con 00/100")));
    // The second copy.
    const QString t2 = plano(textoPdf(pdfs.at(1)));
    EXPECT_TRUE(t2.contains(QStringLiteral("DUPLICADO")));
    EXPECT_FALSE(t2.contains(QStringLiteral("ORIGINAL")));
    // The QR on the page is the document's, to the byte.
    const QString esperado = qrGuardado("FC", "000600000201A");
    ASSERT_TRUE(esperado.startsWith(QStringLiteral("https://www.afip.gob.ar/fe/qr/?p="))) << esperado.toStdString();
    EXPECT_EQ(decodificarQr(imagenPagina(pdfs.at(0), 200)), esperado);
    const QByteArray json = QByteArray::fromBase64(esperado.mid(esperado.indexOf(QLatin1Char('=')) + 1).toLatin1());
    EXPECT_TRUE(json.contains("\"ptoVta\":6,\"tipoCmp\":1,\"nroCmp\":201,\"importe\":58746")) << json.toStdString();
    EXPECT_NEAR(tamanoPagina(pdfs.at(0)).width(), 595.3, 0.5);
}

TEST_F(DocumentosPdf, FacturaBConIvaContenidoQrYLogo)
{
    const QStringList pdfs = imprimir(QStringLiteral("FC"), QStringLiteral("000600000202B"));
    ASSERT_EQ(pdfs.size(), 2);
    const QString t = plano(textoPdf(pdfs.at(0)));
    for (const char *esperado :
         {"FACTURA", "COD. 06", "ORIGINAL", "Comp. Nro: 00000202", "Señor(es): RESTAURANTE VEGA S.A. (C00001)",
          "Condición frente al IVA: RESPONSABLE MONOTRIBUTO", "CUIT: 30-70922687-4", "CAE N°: 74511234500012",
          "100004 VINO TINTO MALBEC SANTA INES X 6 UN 2,00 UN 12.100,00 24.200,00",
          "100002 SHAMPOO EL CEIBO X 250 G 3,00 UN 1.815,00 5.445,00", "Subtotal: 29.645,00",
          "IVA Contenido 21%: 5.145,00", "TOTAL: $ 29.645,00",
          "Son: veintinueve mil seiscientos cuarenta y cinco Pesos con 00/100"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("% IVA")));          // letter B does not show the rate
    EXPECT_FALSE(t.contains(QStringLiteral("Forma de pago:"))); // no receipt settled it
    EXPECT_FALSE(t.contains(QStringLiteral("PR-"))); // an item row's footer column is not the document's footer
    const QString esperado = qrGuardado("FC", "000600000202B");
    ASSERT_FALSE(esperado.isEmpty());
    EXPECT_EQ(decodificarQr(imagenPagina(pdfs.at(0), 200)), esperado);
}

TEST_F(DocumentosPdf, NotaDeCreditoAAsociadaASuFactura)
{
    const QStringList pdfs = imprimir(QStringLiteral("NC"), QStringLiteral("000600000203A"));
    ASSERT_EQ(pdfs.size(), 2);
    const QString t = plano(textoPdf(pdfs.at(0)));
    for (const char *esperado :
         {"NOTA DE CRÉDITO", "COD. 03", "Comp. Nro: 00000203", "Asociado a: FC 0006-00000201 A",
          "CAE N°: 74511234500013", "100003 CINTA AISLANTE DON ALFREDO X 12 UN 2,00 UN 1.500,00 21,00 3.000,00",
          "Importe Neto Gravado: 3.000,00", "IVA 21%: 630,00", "TOTAL: $ 3.630,00",
          "Son: tres mil seiscientos treinta Pesos con 00/100", "Devolución de mercadería dañada"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("IVA 10,5%")));
    EXPECT_EQ(decodificarQr(imagenPagina(pdfs.at(0), 200)), qrGuardado("NC", "000600000203A"));
}

TEST_F(DocumentosPdf, RemitoSinPreciosConLotesDeSuCarpeta)
{
    const QStringList pdfs = imprimir(QStringLiteral("RM"), QStringLiteral("000600000205R"));
    ASSERT_EQ(pdfs.size(), 2); // two copies in its printer row
    const QString t = plano(textoPdf(pdfs.at(0)));
    for (const char *esperado :
         {"REMITO", "ORIGINAL", "Comp. Nro: 00000205", "100003 CINTA AISLANTE DON ALFREDO X 12 UN 10,00 UN",
          "100006 LIMPIADOR DE PISOS PUNTA ALTA X 250 G 24,00 UN", "Despacho: L-2024-118 - ADUANA Orig.CHILE",
          "Recibí conforme", "Señor(es): FERRETERIA HERRERA S.A."})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
    for (const char *ausente : {"Precio Unit.", "TOTAL:", "Son:", "CAE"})
        EXPECT_FALSE(t.contains(QString::fromUtf8(ausente))) << ausente;
    EXPECT_TRUE(plano(textoPdf(pdfs.at(1))).contains(QStringLiteral("DUPLICADO")));
}

TEST_F(DocumentosPdf, AsientoDeUnComprobanteContableEnA4)
{
    ParametrosImpresion p;
    p.tc = QStringLiteral("AS");
    p.idComprobante = QStringLiteral("000600000401X");
    p.fecha = QStringLiteral("31/12/2024");
    ImprimirComprobante(p);
    EXPECT_TRUE(p.esContable);
    ASSERT_EQ(m_salida->pdfs.size(), 1) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
    const QString t = plano(textoPdf(m_salida->pdfs.at(0)));
    for (const char *esperado : {"CORVIX DEMO S.A.", "ASIENTO CONTABLE", "Asiento Nº 1301", "Fecha: 31/12/2024",
                                 "Comprobante: AS 0006-00000401 X", "Período 2024 - Mes 12",
                                 "5.2.1.03 SUELDOS Y JORNALES Sueldos diciembre - Administración 500.000,00",
                                 "2.1.2.01 SUELDOS A PAGAR Sueldos a pagar diciembre 850.000,00",
                                 "Totales 1.150.000,00 1.150.000,00", "Página 1 de 1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
    EXPECT_NEAR(tamanoPagina(m_salida->pdfs.at(0)).height(), 841.9, 0.5);
}

TEST_F(DocumentosPdf, AsientoEnElRolloDe80mm)
{
    ImprimirAsiento(QStringLiteral("FC"), QStringLiteral("0006"), QStringLiteral("00000201"), QStringLiteral("A"),
                    QStringLiteral("12"), QStringLiteral("1201"), 2024, false, false, true);
    ASSERT_EQ(m_salida->pdfs.size(), 1) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
    const QString t = plano(textoPdf(m_salida->pdfs.at(0)));
    for (const char *esperado :
         {"CORVIX DEMO S.A.", "ASIENTO Nº 1201", "Comprobante: FC 0006-00000201 A", "1.1.3.01 DEUDORES POR VENTAS",
          "D 58.746,00", "H 49.800,00", "H 8.946,00", "Total Debe: 58.746,00", "Total Haber: 58.746,00"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
    const QSizeF tamano = tamanoPagina(m_salida->pdfs.at(0));
    EXPECT_NEAR(tamano.width(), 80 * 72 / 25.4, 0.5);
    EXPECT_LT(tamano.height(), 400); // as long as its content
    EXPECT_EQ(platform::printObject().lastFinishCode(), 10);
}

TEST_F(DocumentosPdf, AsientoConCentrosDeCostoYSuSubreporte)
{
    ParametrosImpresion p;
    p.tc = QStringLiteral("AS");
    p.idComprobante = QStringLiteral("000600000401X");
    p.fecha = QStringLiteral("2024-12-31");
    p.modo = QStringLiteral("Asientos con Centro de Costo");
    ImprimirComprobante(p);
    ASSERT_EQ(m_salida->pdfs.size(), 1) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
    const QString t = plano(textoPdf(m_salida->pdfs.at(0)));
    for (const char *esperado :
         {"ASIENTO CONTABLE CON CENTROS DE COSTO", "Distribución por centro de costo",
          "ADM - ADMINISTRACION SUELDOS Y JORNALES 500.000,00", "VTA - VENTAS SUELDOS Y JORNALES 350.000,00",
          "ADM - ADMINISTRACION 300.000,00", "Total distribuido: 1.150.000,00"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
}

// Each job prints the entries of its day and period: an entry of period 0
// and one of period 2024 of the same document on the same day print each in
// its own job (the period-0 job selected the document alone and printed
// both, and the entry of period 0 of another day too); a date stored with
// its time ("2024-12-22 00:00:00") is that day (it was "no tiene asientos").
TEST_F(DocumentosPdf, CadaTrabajoImprimeLosAsientosDeSuDiaYSuPeriodo)
{
    const struct {
        qint64 asiento;
        const char *fecha;
        int periodo, mes;
    } asientos[] = {{9722, "2024-12-24", 0, 0},
                    {9723, "2024-12-24", 2024, 12},
                    {9724, "2024-12-25", 0, 0},
                    {9725, "2024-12-22 00:00:00", 0, 0},
                    {9726, "2024-12-22 00:00:00", 2024, 12},
                    {9727, "2024-12-23T00:00:00", 2024, 12}};
    for (const auto &a : asientos)
        for (int renglon = 1; renglon <= 2; ++renglon)
            ASSERT_TRUE(
                sql(QStringLiteral("INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, HABER, "
                                   "LEYENDA, CONFIDENCIAL, TC, SUCURSAL, NUMERO, LETRA, MES_OPERATIVO, PERIODO) "
                                   "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 'AS', '0006', '00000572', 'X', ?, ?)"),
                    {a.asiento, QString::fromLatin1(a.fecha), renglon,
                     renglon == 1 ? QStringLiteral("5.2.1.03") : QStringLiteral("2.1.2.01"),
                     renglon == 1 ? 100.0 * double(a.asiento) : 0.0, renglon == 1 ? 0.0 : 100.0 * double(a.asiento),
                     QStringLiteral("Asiento %1").arg(a.asiento), a.mes, a.periodo}));
    const struct {
        const char *fecha;
        QList<QList<int>> trabajos; // the entries each job prints, in order
    } casos[] = {
        {"24/12/2024", {{9722}, {9723}}}, {"2024-12-24", {{9722}, {9723}}}, {"25/12/2024", {{9724}}},
        {"22/12/2024", {{9725}, {9726}}}, {"2024-12-23", {{9727}}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.fecha);
        m_salida->pdfs.clear();
        ParametrosImpresion p;
        p.tc = QStringLiteral("AS");
        p.idComprobante = QStringLiteral("000600000572X");
        p.fecha = QString::fromLatin1(c.fecha);
        ImprimirComprobante(p);
        EXPECT_EQ(m_cajas->count(), 0) << (m_cajas->count() ? m_cajas->last().text.toStdString() : std::string());
        ASSERT_EQ(m_salida->pdfs.size(), c.trabajos.size()) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
        for (int j = 0; j < c.trabajos.size(); ++j) {
            const QString t = plano(textoPdf(m_salida->pdfs.at(j)));
            QList<int> impresos;
            const QRegularExpression numero(QStringLiteral("Asiento Nº (\\d+)"));
            for (auto it = numero.globalMatch(t); it.hasNext();)
                impresos << it.next().captured(1).toInt();
            EXPECT_EQ(impresos, c.trabajos.at(j)) << t.toStdString();
        }
    }
}

// An entry's cost-centre distribution prints whole: a block longer than the
// room the page has left goes on on the next pages, under the page's headers
// and its own title again, down to its "Total distribuido" (24, 28 and 34
// lines showed 20, 16 and 10 rows and no total; 60 lines of an entry of 61
// showed 31). Each row once, the total the exact sum of the lines, the pages
// numbered as one run.
TEST_F(DocumentosPdf, DistribucionPorCentroDeCostoEnVariasPaginas)
{
    for (const int lineas : {16, 24, 28, 34, 60}) {
        SCOPED_TRACE(lineas);
        const QString numero = QStringLiteral("%1").arg(500 + lineas, 8, 10, QLatin1Char('0'));
        const qint64 asiento = 9000 + lineas;
        qint64 centavos = 0;
        QStringList filas;
        for (int i = 1; i <= lineas + 1; ++i) {
            const bool haber = i > lineas; // the last line, the credit, has no cost centre
            const qint64 c = 100000 + 2525 * i;
            const double importe = haber ? double(centavos) / 100 : double(c) / 100;
            const QString centro = i % 2 ? QStringLiteral("ADM") : QStringLiteral("VTA");
            ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, HABER, "
                                           "LEYENDA, IdCCosto, CONFIDENCIAL, TC, SUCURSAL, NUMERO, LETRA, "
                                           "MES_OPERATIVO, PERIODO) VALUES (?, '2024-12-31', ?, ?, ?, ?, ?, ?, 0, "
                                           "'AS', '0006', ?, 'X', 12, 2024)"),
                            {asiento, i, haber ? QStringLiteral("2.1.2.01") : QStringLiteral("5.2.1.03"),
                             haber ? 0.0 : importe, haber ? importe : 0.0, QStringLiteral("Linea %1").arg(i),
                             haber ? QVariant() : QVariant(centro), numero}));
            if (!haber) {
                centavos += c;
                filas << (centro == QLatin1String("ADM") ? QStringLiteral("ADM - ADMINISTRACION")
                                                         : QStringLiteral("VTA - VENTAS"))
                        + QStringLiteral(" SUELDOS Y JORNALES ") + dinero(double(c) / 100);
            }
        }
        m_salida->pdfs.clear();
        ParametrosImpresion p;
        p.tc = QStringLiteral("AS");
        p.idComprobante = QStringLiteral("0006") + numero + QLatin1Char('X');
        p.fecha = QStringLiteral("2024-12-31");
        p.modo = QStringLiteral("Asientos con Centro de Costo");
        ImprimirComprobante(p);
        ASSERT_EQ(m_salida->pdfs.size(), 1) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
        const QString t = plano(textoPdf(m_salida->pdfs.at(0)));
        for (const QString &f : filas) {
            const QRegularExpression fila(QStringLiteral("(?m)^ ?") + QRegularExpression::escape(f)
                                          + QStringLiteral(" ?$"));
            EXPECT_EQ(t.count(fila), 1) << f.toStdString() << "\n" << t.toStdString();
        }
        EXPECT_EQ(t.count(QStringLiteral("Total distribuido: ") + dinero(double(centavos) / 100)), 1)
            << t.toStdString();
        // Pages numbered as one run; the block's title on each page it reaches.
        const int paginas = int(t.count(QLatin1Char('\f'))) + (t.endsWith(QLatin1Char('\f')) ? 0 : 1);
        for (int n = 1; n <= paginas; ++n)
            EXPECT_TRUE(t.contains(QStringLiteral("Página %1 de %2").arg(n).arg(paginas))) << t.toStdString();
        EXPECT_GE(t.count(QStringLiteral("Distribución por centro de costo")), 1);
        if (lineas >= 24) {
            EXPECT_GE(paginas, 2) << t.toStdString();
        }
    }
}

// The printer road: the print dialog (through execModal) gets the printer
// the row names; the operator's choice here is a PDF file.
TEST_F(DocumentosPdf, ImpresoraPorElDialogoDeImpresion)
{
    m_salida.reset(); // the engine itself, not one PDF per print
    reportengine::registerReportEngine();
    QString impresoraPropuesta;
    const QString pdf = m_pdfs.filePath(QStringLiteral("impresora.pdf"));
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *d) {
        auto *dialogo = qobject_cast<QPrintDialog *>(d);
        if (!dialogo)
            return int(QDialog::Rejected);
        impresoraPropuesta = dialogo->printer()->printerName();
        dialogo->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialogo->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    QString tc = QStringLiteral("RM");
    ASSERT_TRUE(PrepararComprobante(tc, QStringLiteral("000600000205R"), true).listoParaImprimir());
    ParametrosImpresion p;
    p.tc = tc;
    p.idComprobante = QStringLiteral("000600000205R");
    p.copiaUnica = true;
    ImprimirComprobante(p); // the row's default destination: "Impresora"
    EXPECT_EQ(p.destino, platform::printdest::Printer);
    EXPECT_EQ(platform::printObject().printerName(), QStringLiteral("Deposito"));
    const QString t = plano(textoPdf(pdf));
    EXPECT_TRUE(t.contains(QStringLiteral("REMITO"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Comp. Nro: 00000205")));
    Q_UNUSED(impresoraPropuesta); // no printer of that name exists here
}

// One run of the engine: two documents, three copies each with the
// caption formula, a page break per document and page numbers within it.
TEST_F(DocumentosPdf, VariosDocumentosYCopiasEnUnaCorrida)
{
    QString tc = QStringLiteral("FC");
    ASSERT_TRUE(GeneraAuxiliarComprobantes(tc, {}, {}, {}, {}, 3, {}, {}, {}, {}, {},
                                           QStringLiteral("'000600000201A','000600000202B'"), {}, false, true)
                    .ok);
    // A half-height page: the invoice A needs two pages.
    testsupport::writeAll(archivo(QStringLiteral("RPTS_CORVAXIS/TresCopias.RPT")),
                          R"({"include": "FC-A.RPT", "page": {"width": 210, "height": 200, "margins": [10, 10, 10, 8]},
                              "copies": {"count": "3", "caption": "if {@CopyNumber} = 1 then 'ORIGINAL' else if {@CopyNumber} = 2 then 'DUPLICADO' else 'TRIPLICADO'"}})");
    platform::PrintObject &po = platform::printObject();
    po.setDestination(platform::printdest::File);
    po.setFormulas({QStringLiteral("NombreEmpresa = 'O''Brien & Cía.'")});
    ASSERT_TRUE(po.print(QStringLiteral("RPTS_CORVAXIS/TresCopias.RPT"), {},
                         QStringLiteral("{AUX_MV_CPTE.USUARIO} = 'PC-CAJA1|ANA'"), ModGlobal::CadenaDSN))
        << po.lastError().toStdString();
    ASSERT_EQ(m_salida->pdfs.size(), 1);
    const QString pdf = m_salida->pdfs.first();
    QStringList paginas;
    for (int n = 1; n <= 13; ++n) {
        const QString t = plano(::ejecutar(QStringLiteral("pdftotext"),
                                           {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(n),
                                            QStringLiteral("-l"), QString::number(n), pdf, QStringLiteral("-")}));
        if (t.trimmed().isEmpty())
            break;
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("(FACTURA [AB]) \\S+ (\\w+) Página (\\d) de (\\d)")).match(t);
        paginas << (m.hasMatch() ? m.captured(1) + QLatin1Char(' ') + m.captured(2) + QLatin1Char(' ') + m.captured(3)
                            + QLatin1Char('/') + m.captured(4)
                                 : QStringLiteral("?"));
        EXPECT_TRUE(t.contains(QStringLiteral("O'Brien & Cía."))) << n; // a quote inside a formula value
    }
    EXPECT_EQ(paginas,
              (QStringList{"FACTURA A ORIGINAL 1/2", "FACTURA A ORIGINAL 2/2", "FACTURA A DUPLICADO 1/2",
                           "FACTURA A DUPLICADO 2/2", "FACTURA A TRIPLICADO 1/2", "FACTURA A TRIPLICADO 2/2",
                           "FACTURA B ORIGINAL 1/2", "FACTURA B ORIGINAL 2/2", "FACTURA B DUPLICADO 1/2",
                           "FACTURA B DUPLICADO 2/2", "FACTURA B TRIPLICADO 1/2", "FACTURA B TRIPLICADO 2/2"}));
}

// A user who is not an administrator reads the entries through the
// confidential views: the confidential lines are not printed.
TEST_F(DocumentosPdf, AsientoSinLasLineasConfidencialesParaQuienNoEsAdministrador)
{
    DB_Dll::Main().gEsAdmin = false; // the demo login as a user without the administrator flag
    impresiontest::Confidencialidad confidencialidad;
    ParametrosImpresion p;
    p.tc = QStringLiteral("AS");
    p.idComprobante = QStringLiteral("000600000401X");
    p.fecha = QStringLiteral("2024-12-31");
    ImprimirComprobante(p);
    ASSERT_EQ(m_salida->pdfs.size(), 1) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
    const QString t = plano(textoPdf(m_salida->pdfs.at(0)));
    EXPECT_TRUE(t.contains(QStringLiteral("Totales 850.000,00 850.000,00"))) << t.toStdString();
    EXPECT_FALSE(t.contains(QStringLiteral("Honorarios")));
}

namespace {

struct Palabra {
    QRectF caja; // points, from the page's top left
    QString texto;
};

// The words of each page with their boxes (pdftotext -bbox).
QList<QList<Palabra>> palabrasPorPagina(const QString &pdf)
{
    const QString html = ejecutar(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QList<QList<Palabra>> paginas;
    static const QRegularExpression marca(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)"
        "</word>"));
    for (auto it = marca.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            paginas.append(QList<Palabra>());
            continue;
        }
        if (paginas.isEmpty())
            continue;
        paginas.last().append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                      QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                               m.captured(5).replace(QStringLiteral("&amp;"), QStringLiteral("&"))});
    }
    return paginas;
}

// Page n (1-based) as a PNG image at `dpi`.
QByteArray imagenDeLaPagina(const QString &pdf, int pagina, int dpi)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("pagina"));
    ejecutar(QStringLiteral("pdftoppm"),
             {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
              QString::number(pagina), QStringLiteral("-l"), QString::number(pagina), QStringLiteral("-singlefile"),
              pdf, base});
    return testsupport::readAll(base + QStringLiteral(".png"));
}

// Two words drawn over each other: their boxes share more than a sliver
// (the boxes of neighbouring words of one line may touch).
bool seSuperponen(const Palabra &a, const Palabra &b)
{
    const QRectF i = a.caja.intersected(b.caja);
    return i.width() > 0.6 && i.height() > 0.6;
}

} // namespace

// A counter invoice paid with many media prints its footer whole: the media
// list, the totals, the CAE and the QR on the last page with the lines, the
// media list pushing the QR and the CAE down (never over them), the last
// lines going on to the footer's page when the footer does not fit below the
// lines, every page numbered "Página n de m". With 12 or 13 media page 1 had
// no totals, no CAE and no QR and page 2 drew the totals over the item
// headings; from 6 media on the list ran over the QR. 1 to 20 media, with
// the invoice's three lines and with 30 lines more; read back word by word
// (pdftotext -bbox: no word over another, the media above the QR) and the QR
// decoded from the rendered last page.
TEST_F(DocumentosPdf, FacturaDeMostradorConMuchosMediosDePagoEnteraEnSuPagina)
{
    const QString id = QStringLiteral("000600000201A");
    const QString qr = [&] {
        QString tc = QStringLiteral("FC");
        EXPECT_TRUE(PrepararComprobante(tc, id, true).listoParaImprimir());
        return qrGuardado("FC", "000600000201A");
    }();
    ASSERT_TRUE(qr.startsWith(QStringLiteral("https://www.afip.gob.ar/fe/qr/?p="))) << qr.toStdString();
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, Razon_Social, TipoCuenta, "
                                       "MEDIODEPAGO) VALUES (?, ?, ?, 'A', 'EF')"),
                        {QStringLiteral("1.1.1.9%1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("CAJA MOSTRADOR %1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("CAJA MOSTRADOR %1").arg(i)}));
    for (const int lineasDeMas : {0, 30})
        for (int medios = 1; medios <= 20; ++medios) {
            if (lineasDeMas > 0 && medios != 1 && medios != 12 && medios != 13 && medios != 20)
                continue;
            SCOPED_TRACE(QStringLiteral("%1 medios, %2 líneas de más").arg(medios).arg(lineasDeMas).toStdString());
            // The receipt of the counter pays with `medios` media, the first
            // one the rest of the total.
            ASSERT_TRUE(sql(QStringLiteral("DELETE FROM MV_ASIENTOS WHERE TC = 'CBCT' AND NUMERO = '00000301' AND "
                                           "CUENTA <> '1.1.3.01'")));
            for (int m = 1; m <= medios; ++m)
                ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_ASIENTOS (NROASIENTO, FECHA, RENGLON, CUENTA, DEBE, "
                                               "HABER, TC, SUCURSAL, NUMERO, LETRA) VALUES (1202, '2024-12-16', ?, ?, "
                                               "?, 0, 'CBCT', '0006', '00000301', 'X')"),
                                {10 + m, QStringLiteral("1.1.1.9%1").arg(m, 2, 10, QLatin1Char('0')),
                                 m == 1 ? 58746.0 - 100.0 * (medios - 1) : 100.0}));
            ASSERT_TRUE(sql(QStringLiteral("DELETE FROM MV_CPTE_INSUMOS WHERE TC = 'FC' AND IdComprobante = ? AND "
                                           "Descripcion LIKE 'SERVICIO DE MAS %'"),
                            {id}));
            for (int l = 1; l <= lineasDeMas; ++l)
                ASSERT_TRUE(sql(QStringLiteral("INSERT INTO MV_CPTE_INSUMOS (TC, IdComprobante, IdComplemento, "
                                               "IdArticulo, Descripcion, IdUnidad, Cantidad, Importe, Total, "
                                               "Importe_S_IVA, AlicIVA) VALUES ('FC', ?, 0, 'ART', ?, 'UN', 1, 0, 0, "
                                               "0, 21)"),
                                {id, QStringLiteral("SERVICIO DE MAS %1").arg(l, 2, 10, QLatin1Char('0'))}));
            m_salida->pdfs.clear();
            const QStringList pdfs = imprimir(QStringLiteral("FC"), id);
            ASSERT_FALSE(pdfs.isEmpty());
            const QString pdf = pdfs.first();
            const QList<QList<Palabra>> paginas = palabrasPorPagina(pdf);
            ASSERT_FALSE(paginas.isEmpty());
            const int total = int(paginas.size());
            if (lineasDeMas == 0) {
                EXPECT_EQ(total, 1);
            }
            QStringList textos;
            for (int n = 1; n <= total; ++n)
                textos << plano(::ejecutar(QStringLiteral("pdftotext"),
                                           {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(n),
                                            QStringLiteral("-l"), QString::number(n), pdf, QStringLiteral("-")}));
            for (int n = 1; n <= total; ++n) {
                const QString &t = textos.at(n - 1);
                EXPECT_EQ(t.count(QStringLiteral("Página %1 de %2").arg(n).arg(total)), 1) << t.toStdString();
                // The footer on the last page only, whole.
                for (const QString &pie :
                     {QStringLiteral("TOTAL: $ 58.746,00"), QStringLiteral("CAE N°: 74511234500011"),
                      QStringLiteral("Comprobante Autorizado"), QStringLiteral("Forma de pago:")})
                    EXPECT_EQ(t.count(pie), n == total ? 1 : 0) << pie.toStdString() << "\n" << t.toStdString();
                for (int m = 1; m <= medios; ++m)
                    EXPECT_EQ(t.count(QStringLiteral("Efectivo - CAJA MOSTRADOR %1").arg(m, 2, 10, QLatin1Char('0'))),
                              n == total ? 1 : 0)
                        << m << "\n"
                        << t.toStdString();
                // Headings with lines under them: a page with the item
                // headings holds an item line.
                if (t.contains(QStringLiteral("Código Descripción"))) {
                    EXPECT_TRUE(t.contains(QStringLiteral("SERVICIO DE MAS ")) || t.contains(QStringLiteral("100003"))
                                || t.contains(QStringLiteral("Lotes: L-2024-118")))
                        << t.toStdString();
                }
                // Nothing drawn over anything.
                const QList<Palabra> &palabras = paginas.at(n - 1);
                for (int a = 0; a < palabras.size(); ++a)
                    for (int b = a + 1; b < palabras.size(); ++b)
                        EXPECT_FALSE(seSuperponen(palabras.at(a), palabras.at(b)))
                            << "«" << palabras.at(a).texto.toStdString() << "» over «"
                            << palabras.at(b).texto.toStdString() << "» on page " << n;
            }
            // Every item line once.
            const QString todo = textos.join(QLatin1Char('\n'));
            for (int l = 1; l <= lineasDeMas; ++l)
                EXPECT_EQ(todo.count(QStringLiteral("SERVICIO DE MAS %1 ").arg(l, 2, 10, QLatin1Char('0'))), 1) << l;
            // The media list ends above the QR: the QR's top is 11,5 mm above
            // the "Comprobante Autorizado" label's (the layout's places).
            const QList<Palabra> &ultima = paginas.last();
            double etiqueta = -1, finDeLosMedios = -1;
            for (const Palabra &p : ultima) {
                if (p.texto == QLatin1String("Autorizado"))
                    etiqueta = p.caja.top();
                if (p.texto.startsWith(QLatin1String("MOSTRADOR")) || p.texto == QLatin1String("pago:"))
                    finDeLosMedios = qMax(finDeLosMedios, p.caja.bottom());
            }
            ASSERT_GT(etiqueta, 0);
            ASSERT_GT(finDeLosMedios, 0);
            const double arribaDelQr = etiqueta - 11.5 * 72 / 25.4 - 1.5; // the label's text sits ~1 pt below its top
            EXPECT_LE(finDeLosMedios, arribaDelQr)
                << "the media list ends at " << finDeLosMedios << " pt, the QR begins about " << arribaDelQr;
            // The QR of the last page is the document's.
            EXPECT_EQ(decodificarQr(imagenDeLaPagina(pdf, total, 200)), qr);
        }
}
