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
#include <QProcess>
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
