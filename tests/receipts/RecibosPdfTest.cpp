// A receipt and a payment order of the demo database prepared, printed
// through document printing and the report engine to PDF files, and read
// back with pdftotext: the values, their total and the amount in words
// agree with the journal lines. Built when the engine has document reports.
#include "AuxiliarRecibos.h"
#include "BaseDemo.h"
#include "FilasAuxiliares.h"
#include "ImprimirComprobante.h"
#include "PdfPorImpresion.h"
#include "PrintObject.h"
#include "ReportEngine.h"

#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using testsupport::PdfPorImpresion;

QString pdftotext(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The page's text as laid out (a label and its amount on one line) and in
// reading order (a value wrapped in its cell reads whole), every run of
// blanks and line breaks one blank.
QString textoPdf(const QString &pdf)
{
    return pdftotext({QStringLiteral("-layout"), pdf, QStringLiteral("-")}) + QStringLiteral(" || ")
        + pdftotext({pdf, QStringLiteral("-")});
}

class RecibosPdf : public BaseDemo {
protected:
    // The document's payment-media amounts as the journal holds them
    // (cash, cheques, cards, transfers), signed as printed.
    static double mediosEnAsientos(const char *tc, const char *numero)
    {
        QSqlQuery q = DB_Dll::Main().OpenQuery(
            QStringLiteral("SELECT SUM(a.DEBE - a.HABER) FROM MV_ASIENTOS a JOIN MA_CUENTAS c ON c.Codigo = a.CUENTA "
                           "WHERE a.TC = ? AND a.SUCURSAL = '0009' AND a.NUMERO = ? AND UPPER(TRIM(c.MEDIODEPAGO)) IN "
                           "('EF', 'CH', 'TJ', 'DB', 'DC')"),
            {QString::fromLatin1(tc), QString::fromLatin1(numero)}, nullptr);
        return q.next() ? q.value(0).toDouble() : 0.0;
    }
};

} // namespace

TEST_F(RecibosPdf, ReciboYOrdenDePagoDeLaBaseDemo)
{
    struct Caso {
        const char *tc, *numero, *cuenta;
        double signo; // collections take in on the debit side, payments pay on the credit side
        QStringList textos;
    };
    const std::vector<Caso> casos = {
        {"CB",
         "00000001",
         "",
         1.0,
         {QStringLiteral("RECIBO"), QStringLiteral("Nro: 0009-00000001"), QStringLiteral("CAJA PESOS"),
          QStringLiteral("VALORES A DEPOSITAR"), QStringLiteral("CH-00012345"), QStringLiteral("7-BANCO DE GALICIA"),
          QStringLiteral("TARJETAS DE CREDITO(Propio)"), QStringLiteral("Nº Cuotas 3"),
          QStringLiteral("TRANSFERENCIAS BANCARIAS"), QStringLiteral("FC-000900000206A"),
          QStringLiteral("Concepto: Cobranza facturas de diciembre"),
          QStringLiteral("Son: Once Mil Quinientos Pesos Con 00/100"), QStringLiteral("TOTAL VALORES: $ 11.500,00"),
          QStringLiteral("Retención SUSS: 210,00")}},
        {"OPG",
         "00000004",
         "P00001",
         -1.0,
         {QStringLiteral("ORDEN DE PAGO"), QStringLiteral("Nro: 0009-00000004"),
          QStringLiteral("BANCO NACION CTA CTE(Propio)"), QStringLiteral("1-BANCO DE LA NACION"),
          QStringLiteral("FCC-000100004567A"), QStringLiteral("Son: Ciento Cuarenta Y Cinco Mil Pesos Con 00/100"),
          QStringLiteral("TOTAL VALORES: $ 145.000,00"), QStringLiteral("Retención Ganancias: 4.000,00")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tc);
        ASSERT_NO_FATAL_FAILURE(empezarDeNuevo());
        QTemporaryDir carpeta;
        PdfPorImpresion salida(carpeta.path());
        QStringList formulas;
        ASSERT_TRUE(recibos::GeneraAuxiliarRecibo_PagoCobranza(QString::fromLatin1(c.tc), QStringLiteral("0009"),
                                                               QString::fromLatin1(c.numero), QStringLiteral("X"),
                                                               QString::fromLatin1(c.cuenta), formulas, 1, 10, true)
                        .listoParaImprimir());
        impresion::ParametrosImpresion p;
        p.tc = QString::fromLatin1(c.tc);
        p.idComprobante = QStringLiteral("0009") + QString::fromLatin1(c.numero) + QStringLiteral("X");
        p.claveReporte = p.tc;
        p.formulasExtra = formulas;
        p.destino = platform::printdest::Printer;
        impresion::ImprimirComprobante(p);
        ASSERT_TRUE(salida.errores.isEmpty()) << salida.errores.join(QLatin1Char('\n')).toStdString();
        ASSERT_FALSE(salida.pdfs.isEmpty());
        const QString texto = textoPdf(salida.pdfs.first());
        if (!qEnvironmentVariableIsEmpty("RP_PDF_MUESTRAS"))
            QFile::copy(salida.pdfs.first(),
                        qEnvironmentVariable("RP_PDF_MUESTRAS") + QLatin1Char('/') + QString::fromLatin1(c.tc)
                            + QStringLiteral(".pdf"));
        for (const QString &t : c.textos)
            EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
        // The printed total is the sum of the journal's payment media.
        const QString total =
            QLocale(QLocale::Spanish, QLocale::Argentina).toString(c.signo * mediosEnAsientos(c.tc, c.numero), 'f', 2);
        EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL VALORES: $ ") + total)) << total.toStdString();
    }
}

// Two copies per page: each copy is a block of its own (header, its rows,
// totals, caption) one below the other on the same page, and each lists
// the receipt's applied documents and values once.
TEST_F(RecibosPdf, DosCopiasPorPaginaCadaUnaEnSuBloque)
{
    QTemporaryDir carpeta;
    PdfPorImpresion salida(carpeta.path());
    QStringList formulas;
    const recibos::ResultadoRecibo r = recibos::GeneraAuxiliarRecibo_PagoCobranza(
        QStringLiteral("CB"), QStringLiteral("0009"), QStringLiteral("00000002"), QStringLiteral("X"), QString(),
        formulas, 2, -1, true);
    ASSERT_TRUE(r.listoParaImprimir());
    impresion::ParametrosImpresion p;
    p.tc = QStringLiteral("CB");
    p.idComprobante = QStringLiteral("000900000002X");
    p.claveReporte = p.tc;
    p.formulasExtra = formulas;
    p.destino = platform::printdest::Printer;
    p.preparacion = r.preparacion;
    impresion::ImprimirComprobante(p);
    ASSERT_TRUE(salida.errores.isEmpty()) << salida.errores.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(salida.pdfs.size(), 1);
    const QString pdf = salida.pdfs.first();
    if (!qEnvironmentVariableIsEmpty("RP_PDF_MUESTRAS"))
        QFile::copy(pdf, qEnvironmentVariable("RP_PDF_MUESTRAS") + QStringLiteral("/CB_dos_copias.pdf"));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(60000);
    EXPECT_TRUE(
        QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));
    const QString texto = pdftotext({QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The copies in order, each with its caption, title and totals.
    const int original = texto.indexOf(QStringLiteral("RECIBO ORIGINAL"));
    const int duplicado = texto.indexOf(QStringLiteral("RECIBO DUPLICADO"));
    ASSERT_GE(original, 0) << texto.toStdString();
    ASSERT_GT(duplicado, original) << texto.toStdString();
    const QString primera = texto.mid(original, duplicado - original), segunda = texto.mid(duplicado);
    // The values: the journal's payment media and the other documents applied under the receipt.
    const double otros = valor(QStringLiteral("SELECT SUM(IMPORTE) FROM MV_APLICACION WHERE TC_PRINT = 'CB' AND "
                                              "IDCOMPROBANTE_PRINT = '000900000002X' AND TC <> 'CB'"))
                             .toDouble();
    const QString total =
        QLocale(QLocale::Spanish, QLocale::Argentina).toString(mediosEnAsientos("CB", "00000002") + otros, 'f', 2);
    const QList<QVariantMap> aplicados =
        filas(QStringLiteral("SELECT DISTINCT TC_ORIGEN || '-' || IDCOMPROBANTE_ORIGEN AS Doc FROM MV_APLICACION WHERE "
                             "TC_PRINT = 'CB' AND IDCOMPROBANTE_PRINT = '000900000002X' AND TC = 'CB'"));
    ASSERT_GE(aplicados.size(), 2);
    for (const QString &copia : {primera, segunda}) {
        EXPECT_EQ(copia.count(QStringLiteral("TOTAL VALORES: $ ") + total), 1) << copia.toStdString();
        EXPECT_EQ(copia.count(QStringLiteral("Nro: 0009-00000002")), 1);
        for (const QVariantMap &a : aplicados) {
            const QString doc = a.value(QStringLiteral("Doc")).toString();
            EXPECT_EQ(copia.count(doc), 1) << doc.toStdString() << "\n" << copia.toStdString();
        }
    }
}
