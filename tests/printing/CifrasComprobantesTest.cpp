// The figures of every sales document of the demo database, printed to PDF
// and read back: net, VAT of each rate, exempt and untaxed amounts and other
// taxes add up to the total; letters other than A show the VAT each rate
// contains; a foreign-currency document its currency and rate; the QR on the
// page carries the agency's codes. Every expected figure comes from SQL over
// the documents' own tables, not from the print code.
#include "AuxiliarComprobantes.h"
#include "BaseImpresion.h"
#include "FilasAuxiliares.h"
#include "ImprimirComprobante.h"
#include "MsgBox.h"
#include "PdfPorImpresion.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>

QString decodificarQr(const QByteArray &png);         // QrAfipTest.cpp
QString textoPdf(const QString &pdf);                 // DocumentosPdfTest.cpp
QByteArray imagenPagina(const QString &pdf, int dpi); // DocumentosPdfTest.cpp
QString plano(const QString &t);                      // DocumentosPdfTest.cpp

using namespace impresion;

namespace {

// Cents, halves away from zero.
qint64 centavos(double v)
{
    return std::llround(v * 100.0);
}

QString dinero(qint64 c)
{
    return QLocale(QLocale::Spanish, QLocale::Argentina).toString(double(c) / 100.0, 'f', 2);
}

QString etiquetaAlicuota(double alicuota)
{
    return QLocale(QLocale::Spanish, QLocale::Argentina).toString(alicuota, 'g', 4) + QLatin1Char('%');
}

// What a document's tables say it is made of.
struct Cifras {
    QMap<double, qint64> neto; // cents by rate
    qint64 exento = 0, noGravado = 0, otros = 0;
    qint64 ivaDe(double alicuota) const { return std::llround(double(neto.value(alicuota)) * alicuota / 100.0); }
    qint64 netoGravado() const
    {
        qint64 t = 0;
        for (const qint64 c : neto)
            t += c;
        return t;
    }
    qint64 suma() const
    {
        qint64 t = netoGravado() + exento + noGravado + otros;
        for (auto it = neto.cbegin(); it != neto.cend(); ++it)
            t += ivaDe(it.key());
        return t;
    }
};

// The rate a net and its amount with VAT imply, to the tenth.
double alicuotaDe(double neto, double bruto)
{
    return std::round((bruto / neto - 1.0) * 1000.0) / 10.0;
}

class CifrasComprobantes : public impresiontest::BaseImpresion {
protected:
    void SetUp() override
    {
        BaseImpresion::SetUp();
        if (HasFatalFailure())
            return;
        m_salida = std::make_unique<testsupport::PdfPorImpresion>(m_pdfs.path());
        m_cajas = std::make_unique<platform::ScriptedMessages>();
    }
    void TearDown() override
    {
        m_salida.reset();
        m_cajas.reset();
    }

    QList<QVariantMap> filas(const QString &sql, const QVariantList &valores = {})
    {
        Sentencias s(DB_Dll::Main());
        return s.filas(sql, valores);
    }
    QVariant valor(const QString &sql, const QVariantList &valores = {})
    {
        const QList<QVariantMap> f = filas(sql, valores);
        return f.isEmpty() ? QVariant() : f.first().first();
    }

    // The figures of a document from its item lines (its own or the sales
    // lines of the statistics, without VAT at 21%), tasks and other concepts.
    Cifras cifras(const QString &tc, const QString &id)
    {
        Cifras c;
        const QVariantList clave{tc, id};
        for (const QVariantMap &l : filas(QStringLiteral("SELECT AlicIVA, Importe, Importe_S_IVA, Total, Impuestos "
                                                         "FROM MV_CPTE_INSUMOS WHERE TC = ? AND IdComprobante = ?"),
                                          clave)) {
            const double importe = campo(l, QStringLiteral("Importe")).toDouble();
            const double sinIva = campo(l, QStringLiteral("Importe_S_IVA")).toDouble();
            const double total = campo(l, QStringLiteral("Total")).toDouble();
            const qint64 neto =
                importe == sinIva || importe == 0 ? centavos(total) : centavos(total * sinIva / importe);
            const QVariant alicuota = campo(l, QStringLiteral("AlicIVA"));
            if (alicuota.isNull())
                c.noGravado += neto;
            else if (alicuota.toDouble() == 0)
                c.exento += neto;
            else
                c.neto[alicuota.toDouble()] += neto;
            c.otros += centavos(campo(l, QStringLiteral("Impuestos")).toDouble());
        }
        c.neto[21] += valor(QStringLiteral("SELECT IFNULL(SUM(ROUND(i.CANTIDAD * i.PRECIO * 100)), 0) FROM MV_CPTE m "
                                           "JOIN MV_CPTE_ITEMS i ON i.IdCpte = m.ID WHERE m.TC = ? AND "
                                           "m.IdComprobante = ?"),
                            clave)
                          .toLongLong();
        if (c.neto.value(21) == 0)
            c.neto.remove(21);
        const auto porCociente = [&c](double neto, double bruto) {
            if (neto == 0 && bruto == 0)
                return;
            if (neto == bruto)
                c.noGravado += centavos(bruto);
            else
                c.neto[alicuotaDe(neto, bruto)] += centavos(neto);
        };
        for (const QVariantMap &t :
             filas(QStringLiteral("SELECT ROUND(Horas / 60.0 * valorHora_S_Iva, 2) AS Neto, "
                                  "Total FROM MV_CPTE_TAREAS WHERE TC = ? AND IdComprobante = ?"),
                   clave))
            porCociente(campo(t, QStringLiteral("Neto")).toDouble(), campo(t, QStringLiteral("Total")).toDouble());
        for (const QVariantMap &o : filas(QStringLiteral("SELECT Importe_S_IVA, Importe FROM MV_CPTE_OBSERV WHERE "
                                                         "Tipo_Obs = 'OC' AND TC = ? AND IdComprobante = ?"),
                                          clave))
            porCociente(campo(o, QStringLiteral("Importe_S_IVA")).toDouble(),
                        campo(o, QStringLiteral("Importe")).toDouble());
        return c;
    }

    // The agency's QR data the document must carry, from its tables.
    QByteArray qrEsperado(const QVariantMap &d)
    {
        const QString id = campo(d, QStringLiteral("IdComprobante")).toString();
        const QString fecha = campo(d, QStringLiteral("FECHA")).toString().left(10);
        const QString cuit = valor(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'CUIT'"))
                                 .toString()
                                 .remove(QRegularExpression(QStringLiteral("[^0-9]")));
        const QString moneda = campo(d, QStringLiteral("IdMoneda")).toString().trimmed();
        QString ctz = QStringLiteral("1");
        if (moneda != QLatin1String("1")) {
            const double cotizacion =
                valor(QStringLiteral("SELECT MONEDA%1 FROM TA_COTIZACION WHERE substr(FECHA_HORA, 1, 10) = ? "
                                     "ORDER BY ID DESC LIMIT 1")
                          .arg(moneda),
                      {fecha})
                    .toDouble();
            ctz = QString::number(cotizacion, 'f', 6).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        }
        const QString importe = QString::number(std::abs(campo(d, QStringLiteral("TOTAL")).toDouble()), 'f', 2)
                                    .remove(QRegularExpression(QStringLiteral("\\.?0+$")));
        const QString nroDoc =
            campo(d, QStringLiteral("DocumentoNumero")).toString().remove(QRegularExpression(QStringLiteral("[^0-9]")));
        return QStringLiteral("{\"ver\":1,\"fecha\":\"%1\",\"cuit\":%2,\"ptoVta\":%3,\"tipoCmp\":%4,\"nroCmp\":%5,"
                              "\"importe\":%6,\"moneda\":\"%7\",\"ctz\":%8,\"tipoDocRec\":%9,\"nroDocRec\":%10,"
                              "\"tipoCodAut\":\"E\",\"codAut\":%11}")
            .arg(fecha, cuit, QString::number(id.left(4).toInt()), campo(d, QStringLiteral("CodCpteAfip")).toString(),
                 QString::number(id.mid(4, 8).toInt()), importe,
                 moneda == QLatin1String("1") ? QStringLiteral("PES") : QStringLiteral("DOL"), ctz,
                 campo(d, QStringLiteral("DocumentoTipo")).toString().trimmed(), nroDoc,
                 campo(d, QStringLiteral("CAE")).toString())
            .toUtf8();
    }

    // Prints one document (first copy) and checks its page against its tables.
    void comprobar(const QString &tc, const QString &id)
    {
        SCOPED_TRACE((tc + QLatin1Char(' ') + id).toStdString());
        const QList<QVariantMap> doc =
            filas(QStringLiteral("SELECT c.*, e.CAE FROM MV_CPTE c LEFT JOIN MV_CPTE_ELECTRONICOS e ON e.TC = c.TC AND "
                                 "e.IDCOMPROBANTE = c.IdComprobante WHERE c.TC = ? AND c.IdComprobante = ?"),
                  {tc, id});
        ASSERT_EQ(doc.size(), 1);
        const QVariantMap &d = doc.first();
        const Cifras c = cifras(tc, id);
        const qint64 total = centavos(campo(d, QStringLiteral("TOTAL")).toDouble());
        EXPECT_EQ(c.suma(), total) << "the document contradicts its lines";

        m_salida->pdfs.clear();
        QString t = tc;
        const ResultadoPreparacion r = PrepararComprobante(t, id, true);
        ASSERT_TRUE(r.listoParaImprimir()) << r.text.toStdString() << r.avisos.join(QLatin1Char('\n')).toStdString();
        ParametrosImpresion p;
        p.tc = tc;
        p.idComprobante = id;
        p.claveReporte = tc;
        p.destino = platform::printdest::Printer;
        ImprimirComprobante(p);
        ASSERT_FALSE(m_salida->pdfs.isEmpty()) << m_salida->errores.join(QLatin1Char('\n')).toStdString();
        const QString pdf = m_salida->pdfs.first();
        // RP_PDF_MUESTRAS=<folder> keeps each document's first copy.
        if (const QString muestras = qEnvironmentVariable("RP_PDF_MUESTRAS"); !muestras.isEmpty())
            QFile::copy(pdf, QStringLiteral("%1/%2_%3.pdf").arg(muestras, tc, id));
        const QString texto = plano(textoPdf(pdf));
        EXPECT_FALSE(texto.contains(QChar(0x2026))) << "a figure cut short\n" << texto.toStdString();

        const QString moneda = campo(d, QStringLiteral("IdMoneda")).toString().trimmed();
        const QString simbolo = moneda == QLatin1String("1")
            ? QStringLiteral("$")
            : valor(QStringLiteral("SELECT SIMBOLO FROM TA_MONEDAS WHERE IdMoneda = ?"),
                    {campo(d, QStringLiteral("IdMoneda"))})
                  .toString();
        EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL: ") + simbolo + QLatin1Char(' ') + dinero(total)))
            << texto.toStdString();
        if (moneda != QLatin1String("1")) {
            const QString linea =
                QStringLiteral("Moneda: %1 (%2) Cotización: $ %3")
                    .arg(valor(QStringLiteral("SELECT DESCRIPCION FROM TA_MONEDAS WHERE IdMoneda = ?"),
                               {campo(d, QStringLiteral("IdMoneda"))})
                             .toString(),
                         simbolo, dinero(centavos(campo(d, QStringLiteral("COTIZACION")).toDouble())));
            EXPECT_TRUE(texto.contains(linea)) << linea.toStdString() << "\n" << texto.toStdString();
            EXPECT_FALSE(texto.contains(QStringLiteral("Precios en pesos")));
        }

        // The lines the page shows, each with its expected amount.
        QStringList lineas;
        const bool discrimina = id.endsWith(QLatin1Char('A'));
        if (discrimina) {
            lineas << QStringLiteral("Importe Neto Gravado: ") + dinero(c.netoGravado());
            for (auto it = c.neto.cbegin(); it != c.neto.cend(); ++it)
                lineas << QStringLiteral("IVA ") + etiquetaAlicuota(it.key()) + QStringLiteral(": ")
                        + dinero(c.ivaDe(it.key()));
            if (c.exento)
                lineas << QStringLiteral("Importe Exento: ") + dinero(c.exento);
            if (c.noGravado)
                lineas << QStringLiteral("Importe No Gravado: ") + dinero(c.noGravado);
        } else {
            lineas << QStringLiteral("Subtotal: ") + dinero(total - c.otros);
            for (auto it = c.neto.cbegin(); it != c.neto.cend(); ++it)
                lineas << QStringLiteral("IVA Contenido ") + etiquetaAlicuota(it.key()) + QStringLiteral(": ")
                        + dinero(c.ivaDe(it.key()));
        }
        if (c.otros)
            lineas << QStringLiteral("Otros Impuestos: ") + dinero(c.otros);
        for (const QString &l : lineas)
            EXPECT_TRUE(texto.contains(l)) << l.toStdString() << "\n" << texto.toStdString();

        // The page's own arithmetic: the figures above the total add up to it.
        static const QRegularExpression cifra(
            QStringLiteral("(Importe Neto Gravado|IVA \\d+(?:,\\d+)?%|Importe Exento|Importe No Gravado|Otros "
                           "Impuestos|Subtotal): (-?[\\d.]+,\\d\\d)"));
        qint64 suma = 0;
        for (auto m = cifra.globalMatch(texto); m.hasNext();) {
            const QRegularExpressionMatch x = m.next();
            suma += centavos(QLocale(QLocale::Spanish, QLocale::Argentina).toDouble(x.captured(2)));
        }
        EXPECT_EQ(dinero(suma), dinero(total)) << texto.toStdString();
        if (!discrimina) {
            EXPECT_FALSE(texto.contains(QStringLiteral("IVA 21%:")));
        }

        // The QR on the page, with the agency's codes.
        if (!campo(d, QStringLiteral("CAE")).isNull()) {
            const QString qr = decodificarQr(imagenPagina(pdf, 200));
            ASSERT_TRUE(qr.startsWith(QStringLiteral("https://www.afip.gob.ar/fe/qr/?p="))) << qr.toStdString();
            EXPECT_EQ(QByteArray::fromBase64(qr.mid(qr.indexOf(QLatin1Char('=')) + 1).toLatin1()), qrEsperado(d));
        }
    }

    QTemporaryDir m_pdfs;
    std::unique_ptr<testsupport::PdfPorImpresion> m_salida;
    std::unique_ptr<platform::ScriptedMessages> m_cajas;
};

} // namespace

// Every printable sales document of the demo database, and a sample of the
// statistics' invoices and credit notes (letters A and B, pesos and dollars).
TEST_F(CifrasComprobantes, CadaComprobanteDeVentaSumaSuTotal)
{
    QList<QPair<QString, QString>> documentos;
    for (const QVariantMap &d :
         filas(QStringLiteral("SELECT TC, IdComprobante FROM MV_CPTE WHERE TC IN ('FC', 'NC', 'ND', 'NP', 'OT', 'PR') "
                              "AND NOT EXISTS (SELECT 1 FROM MV_CPTE_ITEMS i WHERE i.IdCpte = MV_CPTE.ID) "
                              "UNION ALL SELECT * FROM (SELECT TC, MIN(IdComprobante) FROM MV_CPTE c WHERE EXISTS "
                              "(SELECT 1 FROM MV_CPTE_ITEMS i WHERE i.IdCpte = c.ID) GROUP BY TC, "
                              "substr(IdComprobante, 13, 1), IdMoneda)")))
        documentos << qMakePair(campo(d, QStringLiteral("TC")).toString(),
                                campo(d, QStringLiteral("IdComprobante")).toString());
    ASSERT_GE(documentos.size(), 16);
    for (const char *esperado :
         {"FC 000500000101A", "FC 000500000102B", "NC 000500000103A", "NC 000500000104B", "NP 000500000106X",
          "OT 000500000107X", "FC 000600000201A", "FC 000600000202B", "FC 000900000205A", "FC 000100000001A"})
        EXPECT_TRUE(std::any_of(documentos.cbegin(), documentos.cend(), [&](const auto &d) {
            return d.first + QLatin1Char(' ') + d.second == QLatin1String(esperado);
        })) << esperado;
    for (const auto &[tc, id] : documentos)
        comprobar(tc, id);
}

// Lines the demo documents do not have, each in a document that must still add
// up: 27%, exempt, untaxed, other taxes, and amounts of nine and ten digits.
TEST_F(CifrasComprobantes, AlicuotasExentoNoGravadoEImportesGrandes)
{
    const QString linea = QStringLiteral(
        "INSERT INTO MV_CPTE_INSUMOS (TC, IdComprobante, IdComplemento, IdArticulo, Descripcion, IdUnidad, Cantidad, "
        "Importe, Total, Importe_S_IVA, AlicIVA, Impuestos) VALUES (?, ?, 0, ?, ?, 'UN', ?, ?, ?, ?, ?, ?)");
    const struct {
        const char *caso, *tc, *id;
        QVariantList lineas; // article, description, quantity, unit price, rate, other taxes
        QStringList vistos;
    } casos[] = {
        {"27%, exento, no gravado e impuestos en una factura A",
         "FC",
         "000500000101A",
         {QStringLiteral("GAS"), QStringLiteral("SERVICIO DE GAS"), 2, 500.0, 27.0, 150.0, QStringLiteral("LIB"),
          QStringLiteral("LIBRO TECNICO"), 1, 500.0, 0.0, 0.0, QStringLiteral("SEL"), QStringLiteral("SELLADO"), 1,
          200.0, QVariant(), 0.0},
         {QStringLiteral("IVA 27%: 270,00"), QStringLiteral("Importe Exento: 500,00"),
          QStringLiteral("Importe No Gravado: 200,00"), QStringLiteral("Otros Impuestos: 150,00")}},
        {"27% y exento en una factura B",
         "FC",
         "000600000202B",
         {QStringLiteral("GAS"), QStringLiteral("SERVICIO DE GAS"), 1, 1000.0, 27.0, 0.0, QStringLiteral("LIB"),
          QStringLiteral("LIBRO TECNICO"), 1, 800.0, 0.0, 0.0},
         {QStringLiteral("IVA Contenido 27%: 270,00"), QStringLiteral("IVA Contenido 21%: 5.145,00"),
          QStringLiteral("1.270,00")}},
        {"precio unitario de nueve cifras y total de diez",
         "FC",
         "000600000201A",
         {QStringLiteral("GRU"), QStringLiteral("GRUA TORRE"), 12, 642791551.25, 10.5, 0.0},
         {QStringLiteral("642.791.551,25"), QStringLiteral("7.713.498.615,00")}},
        {"total de doce cifras en una factura B",
         "FC",
         "000600000202B",
         {QStringLiteral("EDI"), QStringLiteral("EDIFICIO"), 1, 816243240000.0, 21.0, 0.0},
         {QStringLiteral("987.654.320.400,00")}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        empezarDeNuevo();
        const QString tc = QString::fromLatin1(caso.tc), id = QString::fromLatin1(caso.id);
        for (qsizetype i = 0; i + 5 < caso.lineas.size(); i += 6) {
            const double cantidad = caso.lineas.at(i + 2).toDouble(), precio = caso.lineas.at(i + 3).toDouble();
            ASSERT_TRUE(sql(linea,
                            {tc, id, caso.lineas.at(i), caso.lineas.at(i + 1), cantidad, precio, cantidad * precio,
                             precio, caso.lineas.at(i + 4), caso.lineas.at(i + 5)}));
        }
        // The document's total is what its lines now add up to.
        ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = ? WHERE TC = ? AND IdComprobante = ?"),
                        {double(cifras(tc, id).suma()) / 100.0, tc, id}));
        comprobar(tc, id);
        const QString texto = plano(textoPdf(m_salida->pdfs.value(0)));
        for (const QString &v : caso.vistos)
            EXPECT_TRUE(texto.contains(v)) << v.toStdString() << "\n" << texto.toStdString();
    }
}

// An amount no field can show whole is refused before printing, like an
// amount too large for its words.
TEST_F(CifrasComprobantes, ImporteQueNoCabeSeRechazaAntesDeImprimir)
{
    ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE_INSUMOS SET Importe = 1500000000000, Importe_S_IVA = 1500000000000, "
                                   "Total = 15000000000000 WHERE TC = 'FC' AND IdComprobante = '000600000201A' AND "
                                   "IdArticulo = '100003'")));
    QString tc = QStringLiteral("FC");
    const ResultadoPreparacion r = PrepararComprobante(tc, QStringLiteral("000600000201A"), true);
    EXPECT_FALSE(r.listoParaImprimir());
    EXPECT_TRUE(r.avisos.contains(
        QStringLiteral("El comprobante FC 0006-00000201-A tiene un importe demasiado grande para imprimirlo.")))
        << r.avisos.join(QLatin1Char('\n')).toStdString();
}

// A credit note stored with a negative total carries the amount it was issued
// for; the agency's codes come from the document.
TEST_F(CifrasComprobantes, QrDeNotaDeCreditoGuardadaEnNegativo)
{
    ASSERT_TRUE(sql(QStringLiteral("UPDATE MV_CPTE SET TOTAL = -3630.5, DocumentoTipo = 'CUIT', DocumentoNumero = "
                                   "'30.60888155.0' WHERE TC = 'NC' AND IdComprobante = '000600000203A'")));
    QString tc = QStringLiteral("NC");
    ASSERT_TRUE(PrepararComprobante(tc, QStringLiteral("000600000203A"), true).ok);
    const QString qr = decodificarQr(QByteArray::fromHex(
        valor(QStringLiteral("SELECT hex(QR_AFIP) FROM AUX_MV_CPTEQR WHERE TC = 'NC' AND IdComprobante = "
                             "'000600000203A'"))
            .toString()
            .toLatin1()));
    const QJsonObject j =
        QJsonDocument::fromJson(QByteArray::fromBase64(qr.mid(qr.indexOf(QLatin1Char('=')) + 1).toLatin1())).object();
    EXPECT_EQ(j.value(QStringLiteral("importe")).toDouble(), 3630.5);
    EXPECT_EQ(j.value(QStringLiteral("tipoCmp")).toInt(), 3);
    EXPECT_EQ(j.value(QStringLiteral("tipoDocRec")).toInt(), 80);
    EXPECT_TRUE(j.value(QStringLiteral("nroDocRec")).isDouble());
    EXPECT_EQ(j.value(QStringLiteral("nroDocRec")).toDouble(), 30608881550.0);
    EXPECT_EQ(j.value(QStringLiteral("tipoCodAut")).toString(), QStringLiteral("E"));
}
