// Documents of the demo database that printing must not get wrong, printed
// through the print object and the report engine to PDF and read back with
// pdftotext, each figure checked against the documents' own tables: the
// work order's rich-text task, a restaurant order without its printer row,
// a purchase invoice, the pending supplies of a delivery note, the
// withholding certificates, and two preparations of one station at once.
#include "AuxiliarComprobantes.h"
#include "BaseImpresion.h"
#include "FilasAuxiliares.h"
#include "ImprimirComprobante.h"
#include "MsgBox.h"
#include "PdfPorImpresion.h"
#include "PrintObject.h"
#include "TestSupport.h"

#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

using namespace impresion;

namespace {

// pdftotext's layout, every run of blanks one blank.
QString textoPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput())
        .replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

QString dinero(double v)
{
    return QLocale(QLocale::Spanish, QLocale::Argentina).toString(v, 'f', 2);
}

// The print object's PDFs; `despuesDeCadaCopia` runs after each print (what
// another window does while this one prints).
class PdfConPausa : public testsupport::PdfPorImpresion {
public:
    using PdfPorImpresion::PdfPorImpresion;
    bool printReportFile(const platform::PrintJob &job, QString *error) override
    {
        const bool ok = PdfPorImpresion::printReportFile(job, error);
        if (despuesDeCadaCopia)
            despuesDeCadaCopia();
        return ok;
    }
    std::function<void()> despuesDeCadaCopia;
};

class DocumentosDeLaBase : public impresiontest::BaseImpresion {
protected:
    void SetUp() override
    {
        BaseImpresion::SetUp();
        if (HasFatalFailure())
            return;
        m_salida = std::make_unique<PdfConPausa>(m_pdfs.path());
    }
    void TearDown() override
    {
        if (m_salida)
            m_salida->guardarMuestras();
        m_salida.reset();
    }

    // Prepares (unless `preparar` is false) and prints one document with
    // the key of its preparation; the PDFs printed so far.
    QStringList imprimir(const QString &tc, const QString &id, const QString &clave = QString(), bool preparar = true,
                         bool unaCopia = false)
    {
        ParametrosImpresion p;
        if (preparar) {
            QString t = tc;
            const ResultadoPreparacion r = PrepararComprobante(t, id, true);
            EXPECT_TRUE(r.listoParaImprimir()) << r.text.toStdString();
            EXPECT_NE(r.preparacion, 0);
            p.preparacion = r.preparacion;
        }
        p.tc = tc;
        p.idComprobante = id;
        p.claveReporte = clave.isEmpty() ? tc : clave;
        p.destino = platform::printdest::Printer;
        p.copiaUnica = unaCopia;
        ImprimirComprobante(p);
        EXPECT_TRUE(m_salida->errores.isEmpty()) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
        return m_salida->pdfs;
    }

    QTemporaryDir m_pdfs;
    std::unique_ptr<PdfConPausa> m_salida;
    platform::ScriptedMessages m_cajas;
};

} // namespace

// The task's rich text prints as its paragraphs (bold and underlined runs
// in their place), never as RTF, and its continuation row shows no hours or
// amount of its own.
TEST_F(DocumentosDeLaBase, OrdenDeTrabajoConTareaEnTextoEnriquecido)
{
    ASSERT_TRUE(
        sql(QStringLiteral("UPDATE MV_CPTE_TAREAS SET descripcionadicional = ? WHERE TC = 'OT' AND "
                           "IdComprobante = '000500000107X' AND IDTAREA = 'T2'"),
            {QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f3 Courier;}}{\\colortbl;\\red0"
                            "\\green0\\blue255;}\\f3\\fs20 Revisi\\'f3n de la instalaci\\'f3n el\\'e9ctrica\\par"
                            "\\b Tablero principal:\\b0  cambio de t\\'e9rmica \\ul bipolar 32 A\\ulnone\\par"
                            " Medici\\'f3n de puesta a tierra: \\u8776?5 \\u937?\\par}")}));
    const QStringList pdfs = imprimir(QStringLiteral("OT"), QStringLiteral("000500000107X"));
    ASSERT_FALSE(pdfs.isEmpty());
    const QString t = textoPdf(pdfs.first());
    for (const QString &esperado :
         {QStringLiteral("ORDEN DE TRABAJO"), QStringLiteral("Revisión de la instalación eléctrica"),
          QStringLiteral("Tablero principal: cambio de térmica bipolar 32 A"),
          QStringLiteral("Medición de puesta a tierra: ≈5 Ω")})
        EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString() << "\n" << t.toStdString();
    // Each paragraph on a line of its own, in order.
    const int p1 = t.indexOf(QStringLiteral("Revisión de la instalación eléctrica"));
    const int p2 = t.indexOf(QStringLiteral("Tablero principal"));
    const int p3 = t.indexOf(QStringLiteral("Medición de puesta"));
    EXPECT_TRUE(p1 >= 0 && p2 > p1 && p3 > p2);
    EXPECT_TRUE(t.mid(p1, p2 - p1).contains(QLatin1Char('\n')));
    EXPECT_TRUE(t.mid(p2, p3 - p2).contains(QLatin1Char('\n')));
    EXPECT_FALSE(t.contains(QStringLiteral("Revisión de la instalación eléctrica 0 0,00")));
    for (const char *ausente : {"rtf1", "fonttbl", "colortbl", "\\par", "\\f3", "Courier", "{", "}"})
        EXPECT_FALSE(t.contains(QString::fromLatin1(ausente))) << ausente;
    // Every task of the document is on the page, by its description.
    for (const QVariantMap &f : filas(QStringLiteral("SELECT Descripcion FROM MV_CPTE_TAREAS WHERE TC = 'OT' AND "
                                                     "IdComprobante = '000500000107X'")))
        EXPECT_TRUE(t.contains(f.value(QStringLiteral("Descripcion")).toString()))
            << f.value(QStringLiteral("Descripcion")).toString().toStdString();
    EXPECT_EQ(m_cajas.count(), 0);
}

// A restaurant order printed without a printer row of its type prints its
// consumption slip once, with its own lines only.
TEST_F(DocumentosDeLaBase, PedidoDeRestauranteSinFilaDeImpresoraImprimeSoloEseParte)
{
    ASSERT_TRUE(sql(QStringLiteral("DELETE FROM TA_CONFIG_IMP_CPTE WHERE TC = 'PE'")));
    const QStringList pdfs = imprimir(QStringLiteral("PE"), QStringLiteral("000600000206X"), QString(), false);
    ASSERT_EQ(pdfs.size(), 1);
    const QString t = textoPdf(pdfs.first());
    EXPECT_EQ(t.count(QStringLiteral("PARTE DE CONSUMO")), 1) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("PARTE DE CONSUMO 0006-00000206")));
    const QList<QVariantMap> propias = filas(QStringLiteral(
        "SELECT DISTINCT Descripcion FROM MV_CPTE_INSUMOS WHERE TC = 'PE' AND IdComprobante = '000600000206X'"));
    ASSERT_FALSE(propias.isEmpty());
    for (const QVariantMap &f : propias)
        EXPECT_TRUE(t.contains(f.value(QStringLiteral("Descripcion")).toString().left(20)))
            << f.value(QStringLiteral("Descripcion")).toString().toStdString();
    // No line of any other document of the database.
    for (const QVariantMap &f : filas(QStringLiteral(
             "SELECT DISTINCT Descripcion FROM MV_CPTE_INSUMOS WHERE NOT (TC = 'PE' AND IdComprobante = "
             "'000600000206X') AND Descripcion NOT IN (SELECT Descripcion FROM MV_CPTE_INSUMOS WHERE TC = 'PE' "
             "AND IdComprobante = '000600000206X')")))
        EXPECT_FALSE(t.contains(f.value(QStringLiteral("Descripcion")).toString()))
            << f.value(QStringLiteral("Descripcion")).toString().toStdString();
    EXPECT_EQ(m_cajas.count(), 0);
}

// A purchase invoice has its layout: no missing-file box, the supplier, the
// total and the payments applied to it as the tables hold them.
TEST_F(DocumentosDeLaBase, ComprobanteDeCompra)
{
    const QStringList pdfs = imprimir(QStringLiteral("FCC"), QStringLiteral("000100004567A"), QString(), false);
    EXPECT_EQ(m_cajas.count(), 0) << (m_cajas.count() ? m_cajas.last().text.toStdString() : std::string());
    ASSERT_EQ(pdfs.size(), 1);
    const QString t = textoPdf(pdfs.first());
    const QVariantMap cpte = filas(QStringLiteral("SELECT c.IMPORTE, c.FECHA, m.Razon_Social FROM C_MV_CPTE c JOIN "
                                                  "MA_CUENTAS m ON m.Codigo = c.CUENTA WHERE c.TC = 'FCC' AND "
                                                  "c.IDCOMPROBANTE = '000100004567A'"))
                                 .value(0);
    ASSERT_FALSE(cpte.isEmpty());
    const double aplicado = valor(QStringLiteral("SELECT SUM(IMPORTE) FROM MV_APLICACION WHERE TC_ORIGEN = 'FCC' AND "
                                                 "IDCOMPROBANTE_ORIGEN = '000100004567A'"))
                                .toDouble();
    for (const QString &esperado :
         {QStringLiteral("FACTURA DE COMPRA"), QStringLiteral("Comp. Nro: 0001-00004567 A"),
          QStringLiteral("Fecha: ")
              + QDate::fromString(cpte.value(QStringLiteral("FECHA")).toString(), Qt::ISODate)
                    .toString(QStringLiteral("dd/MM/yyyy")),
          cpte.value(QStringLiteral("Razon_Social")).toString().trimmed(),
          QStringLiteral("TOTAL: $ ") + dinero(cpte.value(QStringLiteral("IMPORTE")).toDouble()),
          QStringLiteral("OPG 0009-00000004 del 18/12/2024 ") + dinero(aplicado),
          QStringLiteral("Total aplicado: ") + dinero(aplicado)})
        EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString() << "\n" << t.toStdString();
}

// The supplies still pending of the originating order print their pending
// quantity, as the order's lines hold it.
TEST_F(DocumentosDeLaBase, InsumosPendientesConSuCantidad)
{
    const QStringList pdfs = imprimir(QStringLiteral("RM"), QStringLiteral("000500000105R"));
    ASSERT_FALSE(pdfs.isEmpty());
    const QString t = textoPdf(pdfs.first());
    EXPECT_TRUE(t.contains(QStringLiteral("Insumos - Materiales Utilizados - Productos (Sin Preparación)")));
    const QList<QVariantMap> pendientes = filas(
        QStringLiteral("SELECT IdArticulo, Descripcion, IdUnidad, CantidadPendiente FROM MV_CPTE_INSUMOS WHERE TC = "
                       "'NP' AND IdComprobante = '000500000106X' AND CantidadPendiente > 0 ORDER BY ID"));
    ASSERT_EQ(pendientes.size(), 2);
    for (const QVariantMap &f : pendientes) {
        const QString linea = f.value(QStringLiteral("IdArticulo")).toString().trimmed() + QLatin1Char(' ')
            + f.value(QStringLiteral("Descripcion")).toString().trimmed() + QLatin1Char(' ')
            + dinero(f.value(QStringLiteral("CantidadPendiente")).toDouble()) + QLatin1Char(' ')
            + f.value(QStringLiteral("IdUnidad")).toString().trimmed();
        EXPECT_TRUE(t.contains(linea)) << linea.toStdString() << "\n" << t.toStdString();
    }
    EXPECT_FALSE(t.contains(QStringLiteral(" 0,00 UN")));
}

// Each withholding of a payment order prints its certificate: number,
// regime, taxable base, rate and amount; the amount is the journal's.
TEST_F(DocumentosDeLaBase, CertificadosDeRetencion)
{
    const struct {
        const char *clave, *impuesto, *cuenta;
    } casos[] = {{"RETIGAN", "GAN", "PG_RETGAN"}, {"RETIVA", "IVA", "PG_RETIVA"}, {"RETIBR", "IBR", "PG_RETIB"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.clave);
        m_salida->pdfs.clear();
        const QStringList pdfs =
            imprimir(QStringLiteral("OPG"), QStringLiteral("000900000004X"), QString::fromLatin1(c.clave), false);
        ASSERT_EQ(pdfs.size(), 1);
        const QString t = textoPdf(pdfs.first());
        const double retenido =
            valor(QStringLiteral("SELECT SUM(a.HABER - a.DEBE) FROM MV_ASIENTOS a JOIN TA_CUENTASIVA t ON a.CUENTA = "
                                 "t.%1 WHERE a.TC = 'OPG' AND a.SUCURSAL = '0009' AND a.NUMERO = '00000004'")
                      .arg(QLatin1String(c.cuenta)))
                .toDouble();
        ASSERT_GT(retenido, 0);
        const QVariantMap cert = filas(QStringLiteral("SELECT c.NroCertificado, c.Regimen, c.BaseImponible, "
                                                      "c.Alicuota, r.Descripcion FROM MV_CERTIFICADOS_RETENCION c "
                                                      "JOIN TA_REGIMENES_RETENCION r ON r.Impuesto = c.Impuesto AND "
                                                      "r.Regimen = c.Regimen WHERE c.IdComprobante = "
                                                      "'000900000004X' AND c.Impuesto = ?"),
                                       {QString::fromLatin1(c.impuesto)})
                                     .value(0);
        ASSERT_FALSE(cert.isEmpty());
        const double base = cert.value(QStringLiteral("BaseImponible")).toDouble();
        const double alicuota = cert.value(QStringLiteral("Alicuota")).toDouble();
        EXPECT_DOUBLE_EQ(base * alicuota / 100, retenido);
        for (const QString &esperado :
             {QStringLiteral("CERTIFICADO DE RETENCIÓN"),
              QStringLiteral("Certificado Nro: ") + cert.value(QStringLiteral("NroCertificado")).toString(),
              QStringLiteral("Orden de pago: 0009-00000004 X"),
              QStringLiteral("Régimen: ") + cert.value(QStringLiteral("Regimen")).toString() + QStringLiteral(" - ")
                  + cert.value(QStringLiteral("Descripcion")).toString(),
              QStringLiteral("Base imponible: $ ") + dinero(base),
              QStringLiteral("Alícuota: ") + dinero(alicuota) + QStringLiteral(" %"),
              QStringLiteral("Importe retenido: $ ") + dinero(retenido)})
            EXPECT_TRUE(t.contains(esperado)) << esperado.toStdString() << "\n" << t.toStdString();
    }
}

// Two windows of one station: while the first prints its copies, the
// second prepares and prints another document. Neither takes the other's
// rows: the first's DUPLICADO prints its own document.
TEST_F(DocumentosDeLaBase, DosPreparacionesDeUnaEstacionALaVez)
{
    bool otraVentana = false;
    QStringList pdfsDeLaOtra;
    m_salida->despuesDeCadaCopia = [&] {
        if (otraVentana)
            return;
        otraVentana = true;
        // The other window, between the first's ORIGINAL and DUPLICADO.
        const qsizetype antes = m_salida->pdfs.size();
        pdfsDeLaOtra =
            imprimir(QStringLiteral("NC"), QStringLiteral("000600000203A"), QString(), true, true).mid(antes);
    };
    imprimir(QStringLiteral("FC"), QStringLiteral("000600000201A"));
    ASSERT_EQ(pdfsDeLaOtra.size(), 1);
    const QString nc = textoPdf(pdfsDeLaOtra.first());
    EXPECT_TRUE(nc.contains(QStringLiteral("NOTA DE CRÉDITO"))) << nc.toStdString();
    EXPECT_FALSE(nc.contains(QStringLiteral("FACTURA")));
    QStringList propias = m_salida->pdfs;
    for (const QString &o : pdfsDeLaOtra)
        propias.removeAll(o);
    ASSERT_EQ(propias.size(), 2); // ORIGINAL and DUPLICADO
    const QString total =
        dinero(valor(QStringLiteral("SELECT TOTAL FROM MV_CPTE WHERE TC = 'FC' AND IdComprobante = '000600000201A'"))
                   .toDouble());
    for (int i = 0; i < 2; ++i) {
        const QString t = textoPdf(propias.at(i));
        EXPECT_TRUE(t.contains(i == 0 ? QStringLiteral("ORIGINAL") : QStringLiteral("DUPLICADO"))) << i;
        EXPECT_TRUE(t.contains(QStringLiteral("Comp. Nro: 00000201"))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("TOTAL: $ ") + total)) << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral("NOTA DE CRÉDITO")));
    }
    // Both preparations' rows are there, each under its own key.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(DISTINCT Preparacion) FROM AUX_MV_CPTE")), 2);
}

// Rows of another running program of the station are kept; those of a
// program that has ended, and rows without a key, are cleared.
TEST_F(DocumentosDeLaBase, FilasDeOtrosProgramasDeLaEstacion)
{
    QProcess terminado;
    terminado.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(terminado.waitForStarted());
    const qint64 muerto = terminado.processId();
    ASSERT_TRUE(terminado.waitForFinished());
    const qint64 vivo = 1; // init runs as long as the machine
    const QString estacion = ClaveEstacionImpresion();
    for (const QVariant &clave : {QVariant((vivo << 24) | 7), QVariant((muerto << 24) | 7), QVariant()}) {
        ASSERT_TRUE(sql(QStringLiteral("INSERT INTO AUX_MV_CPTE (Usuario, Preparacion, TC, IdComprobante, "
                                       "IdComplemento, Tipo) VALUES (?, ?, 'FC', '000600000202B', 0, 'IN')"),
                        {estacion, clave}));
        ASSERT_TRUE(sql(QStringLiteral("INSERT INTO AUX_MV_CPTEQR (Usuario, Preparacion, TC, IdComprobante) VALUES "
                                       "(?, ?, 'FC', '000600000202B')"),
                        {estacion, clave}));
    }
    QString tc = QStringLiteral("FC");
    const ResultadoPreparacion r = PrepararComprobante(tc, QStringLiteral("000600000201A"), true);
    ASSERT_TRUE(r.ok);
    for (const char *tabla : {"AUX_MV_CPTE", "AUX_MV_CPTEQR"}) {
        SCOPED_TRACE(tabla);
        const QList<QVariantMap> claves =
            filas(QStringLiteral("SELECT DISTINCT Preparacion FROM %1 ORDER BY Preparacion").arg(QLatin1String(tabla)));
        QList<qint64> vistas;
        for (const QVariantMap &f : claves)
            vistas << f.value(QStringLiteral("Preparacion")).toLongLong();
        EXPECT_EQ(vistas, (QList<qint64>{(vivo << 24) | 7, r.preparacion}));
    }
}
