// Ranking requests as the window makes them (dates normalised, statistics
// step run through the data layer, request built by the ranking formulas,
// report run by the engine to an export file), each figure checked against
// an independent query over the sales documents and their lines, never over
// the statistics.
#include "DB_Dll.h"
#include "EngineTestSupport.h"
#include "EntornoDemo.h"
#include "FixtureDb.h"
#include "GruposDepositos.h"
#include "OpcionesAgrupamiento.h"
#include "NombresCodigos.h"
#include "RankingFormulas.h"
#include "QueryRows.h"
#include "RankingRequest.h"
#include "ReportEngine.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <gtest/gtest.h>

using namespace reportengine;
using enginetest::queryRows;

namespace {

const QString kLogon = QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin");

// One pair of figures of the report: the quantity and sale columns (by
// title) of the line "Total General", for the sales of a period.
struct Period {
    const char *quantityColumn;
    const char *saleColumn;
    const char *from; // ISO dates of the independent query
    const char *to;
};

struct Request {
    const char *name;
    std::function<void(ranking::RankingState &)> prepare;
    // Condition on the sales: c document, i line, a article, d customer's
    // additional data.
    const char *filter;
    QVector<Period> periods;
    const char *labelTitle = nullptr; // the grouping's caption in the heading, when checked
    // Optional: label of each group, as SQL over the same tables; every
    // group's "Total <label>" line (or its row) is checked for the first period.
    const char *groupLabel = nullptr;
    const char *before = nullptr; // SQL run on the database before the request
    // Optional: label of each row of the innermost level (the months of a
    // monthly summary), as SQL; its rows under every group added up.
    const char *rowLabel = nullptr;
    // Optional: further checks of the report.
    std::function<void(const QJsonObject &)> check = nullptr;
};

void PrintTo(const Request &r, std::ostream *os)
{
    *os << r.name;
}

// Sales that the statistics count: lines of documents of a sales type, not
// cancelled; quantity and sale (local currency) signed by the document type.
const QString kSales = QStringLiteral(
    " FROM MV_CPTE c JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID"
    " LEFT JOIN MA_ARTICULOS a ON a.IdArticulo = i.IDARTICULO LEFT JOIN MA_CUENTASADIC d ON d.Codigo = c.CUENTA"
    " WHERE c.ANULADO = 0 AND t.ESTADISTICA = 'V' AND c.FECHA BETWEEN '%1' AND '%2' AND (%3)");
const QString kFigures =
    QStringLiteral("TOTAL(t.SIGNO * i.CANTIDAD), TOTAL(t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION)");

// The services the request uses for the deposit groups and the names of
// codes: the configuration over the test's connection (as the window's
// services do over the data layer), the names through the data layer.
class Services : public ranking::RankingServices {
public:
    QString Cfg(const QString &key) override
    {
        const auto r = queryRows(
            QStringLiteral("figures"),
            QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE GRUPO = 'DATOS' AND CLAVE = '%1'").arg(key));
        return r.isEmpty() ? QStringLiteral(" ") : r[0][0].toString();
    }
    bool ReescribirClaves(const QStringList &statements, const QVector<ranking::ClaveConfiguracion> &keys,
                          QString *error) override
    {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("figures")));
        for (const QString &sql : statements)
            if (!q.exec(sql))
                return *error = q.lastError().text(), false;
        for (const ranking::ClaveConfiguracion &k : keys) {
            q.prepare(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', ?, ?)"));
            q.addBindValue(k.clave.trimmed().toUpper());
            q.addBindValue(k.valor);
            if (!q.exec())
                return *error = q.lastError().text(), false;
        }
        return true;
    }
    int MsgBox(const QString &text, int, const QString &) override
    {
        ADD_FAILURE() << text.toStdString();
        return 0;
    }
    // The names of codes through the data layer's silent lookup, as the
    // window's services read them.
    QString Descripcion(const QString &table, const QString &code, const QString &keyField) override
    {
        return DB_Dll::Main()
            .DatosTabla(table, code, QStringLiteral("DESCRIPCION"), keyField, 8, QString(), false, true)
            .toString()
            .trimmed();
    }
    QString CodigoGuardado(const QString &table, const QString &code, const QString &keyField) override
    {
        return DB_Dll::Main()
            .DatosTabla(table, code, keyField, keyField, 8, QString(), false, true)
            .toString()
            .trimmed();
    }
};

// The demo company's database, and the window's request carried out on it
// to a file of the engine.
class WindowRequests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(entorno.preparado());
        ASSERT_TRUE(testsupport::fixtureConnection(QStringLiteral("figures"), entorno.carpeta(),
                                                   testsupport::EntornoDemo::nombreBase())
                        .isOpen());
    }
    void TearDown() override { QSqlDatabase::removeDatabase(QStringLiteral("figures")); }

    QVector<QVariantList> rows(const QString &sql) { return queryRows(QStringLiteral("figures"), sql); }

    // The request as the window carries it out (the names it looks up for
    // the pages, its statistics step, the deposit groups it writes), to
    // `file` of `fileType`; false when it gives no report.
    bool runAsTheWindow(ranking::RankingState s, int fileType, const QString &file)
    {
        Services services;
        ranking::NombrarCodigos(s, services);
        ranking::NormalizarFechas(s);
        const ranking::PlanEstadisticas plan = ranking::PlanEstadisticasDe(s);
        if (plan.ejecutar)
            for (const ranking::PasoEstadisticas &p : plan.pasos) {
                long n = 0;
                DB_Dll::Main().EjecutaConsultaSQL(p.sql, &n);
            }
        const ranking::ResultadoReporte r = ranking::ArmarReporte(s);
        EXPECT_EQ(r.fin, ranking::Fin::Reporte) << r.aviso.texto.toStdString();
        if (r.fin != ranking::Fin::Reporte)
            return false;
        if (r.grabarGruposDepositos) {
            EXPECT_TRUE(ranking::GrabarGruposDepositos(services));
        }
        ReportEngineControl ctl;
        enginetest::loadRankingRequest(ctl, r, entorno.carpeta(), kLogon);
        ctl.setDestination(2);
        ctl.setPropertyByName(QStringLiteral("PrintFileName"), file);
        ctl.setPropertyByName(QStringLiteral("PrintFileType"), fileType);
        const bool ran = ctl.run();
        EXPECT_TRUE(ran) << ctl.lastErrorText().toStdString() << "\n" << r.seleccion.left(500).toStdString();
        return ran;
    }

    testsupport::EntornoDemo entorno;
};

class RankingFigures : public WindowRequests, public ::testing::WithParamInterface<Request> {
protected:
    // The request as the window carries it out; the export file's content.
    QJsonObject runAsTheWindow(const ranking::RankingState &s)
    {
        const QString file = entorno.archivo(QStringLiteral("figures.json"));
        QFile f(file);
        if (!WindowRequests::runAsTheWindow(s, 7, file) || !f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }
};

// Index of the value column titled `title` (cells: label first).
int column(const QJsonObject &report, const QString &title)
{
    const QJsonArray titles = report.value(QStringLiteral("columnTitles")).toArray();
    for (int i = 0; i < titles.size(); ++i)
        if (titles.at(i).toString().trimmed() == title)
            return i + 1;
    return -1;
}

double number(const QString &text)
{
    bool ok = false;
    const double v = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? v : std::nan("");
}

// The figures of the group `label`: its "Total <label>" lines (or, without
// them, its rows) added up column by column, the group being repeated under
// each outer group (the currencies).
QVector<double> group(const QJsonObject &report, const QString &label, int *lineCount = nullptr)
{
    QVector<double> totals, rows;
    int totalLines = 0, rowLines = 0;
    auto add = [](QVector<double> &sum, const QStringList &cells) {
        sum.resize(std::max(sum.size(), cells.size()));
        for (int i = 1; i < cells.size(); ++i)
            sum[i] += number(cells.at(i));
    };
    for (const QJsonValue &v : report.value(QStringLiteral("lines")).toArray()) {
        QStringList cells;
        for (const QJsonValue &c : v.toArray().at(2).toArray())
            cells << c.toString();
        const QString first = cells.value(0).trimmed();
        if (first.startsWith(QStringLiteral("Total ")) && first.mid(6).trimmed() == label) {
            add(totals, cells);
            ++totalLines;
        } else if (first == label) {
            add(rows, cells);
            ++rowLines;
        }
    }
    if (lineCount)
        *lineCount = totals.isEmpty() ? rowLines : totalLines;
    return totals.isEmpty() ? rows : totals;
}

ranking::RankingState request(int option, const char *from, const char *to)
{
    ranking::RankingState s;
    s.SSTab1 = 0;
    s.OptTipoRep.fill(false);
    s.OptTipoRep[option] = true;
    s.NOMBRE = QStringLiteral("Distribuidora Demo");
    s.chkResumido = 1;
    s.hoy = QDate(2026, 1, 15);
    s.CboCol1Text = QStringLiteral("Valor Costo");
    s.cboCol2Text = QStringLiteral("Valor Venta");
    s.setCampo(QStringLiteral("FECHA_DESDE"), QString::fromLatin1(from));
    s.setCampo(QStringLiteral("FECHA_HASTA"), QString::fromLatin1(to));
    return s;
}

// A daily or monthly summary with quantities and amounts shown.
void summary(ranking::RankingState &s, bool monthly)
{
    (monthly ? s.chkDetalleMensual : s.chkRMensual) = 1;
    s.FrmCantidadVisible = true;
    s.CHKMuestraCantidades = 1;
    s.ChkMuestraImportes = 1;
}

void box(ranking::RankingState &s, const char *field, const char *text)
{
    s.setCampo(QString::fromLatin1(field), QString::fromLatin1(text));
}

// Summaries keep the articles whose unit has its identity equivalence.
const char *const kIdentityUnit =
    "EXISTS (SELECT 1 FROM S_TA_EQUIV e WHERE e.IDUNIDAD = a.IDUNIDAD AND e.IDUNIDAD_EQUIV = a.IDUNIDAD)";

const Period kPlain(const char *from, const char *to)
{
    return {"Cantidad", "Valor Venta", from, to};
}

// The month of a sale as the monthly summary's rows read it ("Marzo 2024").
#define MONTH_LABEL                                                                                                    \
    "(CASE CAST(strftime('%m', c.FECHA) AS INTEGER) WHEN 1 THEN 'Enero' WHEN 2 THEN 'Febrero' WHEN 3 THEN 'Marzo' "    \
    "WHEN 4 THEN 'Abril' WHEN 5 THEN 'Mayo' WHEN 6 THEN 'Junio' WHEN 7 THEN 'Julio' WHEN 8 THEN 'Agosto' "             \
    "WHEN 9 THEN 'Septiembre' WHEN 10 THEN 'Octubre' WHEN 11 THEN 'Noviembre' ELSE 'Diciembre' END || ' ' || "         \
    "strftime('%Y', c.FECHA))"
#define HEADING_LABEL "a.IDRUBRO || '-' || (SELECT r.DESCRIPCION FROM TA_RUBROS r WHERE r.IDRubro = a.IDRUBRO)"
#define BRAND_LABEL "a.IDTIPO || '-' || (SELECT b.DESCRIPCION FROM TA_TIPOARTICULO b WHERE b.IDTIPO = a.IDTIPO)"
#define LEVEL_2_LABEL                                                                                                  \
    "substr(a.IDFAMILIA, 1, 4) || ' ' || (SELECT DESCRIPCION FROM TA_FAMILIAS WHERE IDFAMILIA = substr(a.IDFAMILIA, "  \
    "1, 4))"

// The cells of every line of the report, the label first.
QVector<QStringList> lines(const QJsonObject &report)
{
    QVector<QStringList> out;
    for (const QJsonValue &v : report.value(QStringLiteral("lines")).toArray()) {
        QStringList cells;
        for (const QJsonValue &c : v.toArray().at(2).toArray())
            cells << c.toString();
        out << cells;
    }
    return out;
}

QString headingText(const QJsonObject &report)
{
    return report.value(QStringLiteral("heading")).toVariant().toStringList().join(QLatin1Char('\n'));
}

// The comparative in each article's own currency: per currency, the
// "Total General <currency>" line against the sales of the period in that
// currency (each sale at its own rate: the document's when the document is in
// the article's currency, else the last daily rate on or before the day).
void originCurrencyTotals(const QJsonObject &report, const char *from, const char *to)
{
    const QString rate = QStringLiteral(
        "(CASE WHEN (SELECT m.LOCAL FROM TA_MONEDAS m WHERE m.IdMoneda = a.IdMoneda) = 1 THEN 1.0 "
        "WHEN c.IdMoneda = a.IdMoneda THEN c.COTIZACION "
        "ELSE COALESCE((SELECT q.COTIZACION FROM TA_COTIZACIONES q WHERE q.IdMoneda = a.IdMoneda AND q.FECHA <= "
        "c.FECHA "
        "ORDER BY q.FECHA DESC LIMIT 1), (SELECT q.COTIZACION FROM TA_COTIZACIONES q WHERE q.IdMoneda = a.IdMoneda "
        "ORDER BY q.FECHA LIMIT 1), (SELECT m.COTIZACION FROM TA_MONEDAS m WHERE m.IdMoneda = a.IdMoneda)) END)");
    const auto expected = queryRows(QStringLiteral("figures"),
                                    QStringLiteral("SELECT trim(a.IdMoneda), TOTAL(t.SIGNO * i.CANTIDAD), "
                                                   "TOTAL(t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION / %1)")
                                            .arg(rate)
                                        + kSales.arg(QLatin1String(from), QLatin1String(to), QStringLiteral("1"))
                                        + QStringLiteral(" GROUP BY 1"));
    ASSERT_GE(expected.size(), 2) << "sales in two currencies";
    const int qc = column(report, QStringLiteral("Cant. Período"));
    const int sc = column(report, QStringLiteral("Venta Período"));
    for (const QVariantList &e : expected) {
        bool found = false;
        for (const QStringList &cells : lines(report)) {
            const QString label = cells.value(0).trimmed();
            if (!label.startsWith(QStringLiteral("Total General"))
                || label.mid(13).trimmed().section(QLatin1Char(' '), 0, 0) != e[0].toString())
                continue;
            found = true;
            EXPECT_NEAR(number(cells.value(qc)), e[1].toDouble(), 0.006) << label.toStdString();
            EXPECT_NEAR(number(cells.value(sc)), e[2].toDouble(), 0.006) << label.toStdString();
        }
        EXPECT_TRUE(found) << "currency " << e[0].toString().toStdString();
    }
}

// One independent query's single text.
QString sqlText(const QString &sql)
{
    const auto r = queryRows(QStringLiteral("figures"), sql);
    return r.isEmpty() ? QString() : r[0][0].toString();
}

// March 2024 by `option` as a monthly summary with the business unit shown:
// one group heading "(<unit> <its name>) -<code> - <name>" per unit and group
// sold, `label` (SQL) giving the part after the unit. Spaces are left out of
// the comparison (codes are padded).
Request unitHeadings(const char *name, int option, const char *label)
{
    const char *from = "2024-03-01";
    const char *to = "2024-03-31";
    auto check = [=](const QJsonObject &report) {
        const auto expected =
            queryRows(QStringLiteral("figures"),
                      QStringLiteral("SELECT DISTINCT '(' || trim(c.UNEGOCIO) || ' ' || (SELECT u.DESCRIPCION FROM "
                                     "TA_UNIDADNEGOCIO u WHERE u.CODIGO = c.UNEGOCIO) || ') -' || %1")
                              .arg(QLatin1String(label))
                          + kSales.arg(QLatin1String(from), QLatin1String(to), QLatin1String(kIdentityUnit)));
        ASSERT_GE(expected.size(), 2);
        QSet<QString> seen;
        for (const QStringList &cells : lines(report))
            seen << cells.value(0).remove(QRegularExpression(QStringLiteral("\\s")));
        QSet<QString> units;
        for (const QVariantList &e : expected) {
            const QString heading = e[0].toString();
            EXPECT_TRUE(seen.contains(QString(heading).remove(QRegularExpression(QStringLiteral("\\s")))))
                << heading.toStdString();
            units << heading.section(QLatin1Char(')'), 0, 0);
        }
        EXPECT_GE(units.size(), 2) << "both units sold";
    };
    return {name,
            [option](auto &s) {
                s = request(option, "01/03/2024", "31/03/2024");
                summary(s, true);
                s.ChkUnidadNegocio = 1;
            },
            kIdentityUnit,
            {Period{"Cantidad", "Valor Venta", from, to}},
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            check};
}

// Two articles with net returns on 23/06/2025: 100144 returned at 160,26
// without cost (profit -160,26), 100275 returned at 300 with cost 180
// (profit -120); neither sold otherwise that day.
const char *const kReturnsOnly =
    "INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IDCOND_CPRA_VTA, "
    "IdMoneda, COTIZACION, TOTAL, ANULADO) VALUES "
    "(90021, 'NC', '000199999921A', 0, '2025-06-23', 'C00054', '   1', '   1', '   1', '   1', 1.0, 0, 0);"
    "DELETE FROM MV_CPTE_ITEMS WHERE IDARTICULO IN ('100144', '100275') AND IdCpte IN (SELECT ID FROM MV_CPTE WHERE "
    "FECHA = '2025-06-23');"
    "INSERT INTO MV_CPTE_ITEMS (ID, IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) VALUES "
    "(90021, 90021, 1, '100144', '   1', 1, 160.26, 0), (90022, 90021, 2, '100275', '   1', 1, 300, 180)";

// The ranking by profit percentage over 23/06/2025: the net returns show no
// percentage and come after every article with one, in either order.
Request marginRanking(const char *name, const char *order)
{
    return {name,
            [order](auto &s) {
                s = request(8, "23/06/2025", "23/06/2025");
                s.SSTab1 = 2;
                s.optTipoRanking = {false, false, false, false, true};
                s.chkDescendenteTag = QString::fromLatin1(order);
            },
            "1",
            {kPlain("2025-06-23", "2025-06-23")},
            nullptr,
            "trim(a.IdArticulo) || '-' || trim(a.DESCRIPCION)",
            kReturnsOnly,
            nullptr,
            [order](const QJsonObject &report) {
                // The heading says by what and in which order.
                const QString heading =
                    QStringLiteral("Ordenado por % Utilidad, de %1")
                        .arg(*order ? QStringLiteral("menor a mayor") : QStringLiteral("mayor a menor"));
                EXPECT_TRUE(report.value(QStringLiteral("heading")).toVariant().toStringList().contains(heading))
                    << headingText(report).toStdString();
                const int sale = column(report, QStringLiteral("Valor Venta"));
                const int percent = column(report, QStringLiteral("% Util."));
                ASSERT_GT(percent, 0);
                QStringList blanks;
                int withPercent = 0;
                QVector<double> margins;
                for (const QStringList &cells : lines(report)) {
                    const QString label = cells.value(0).trimmed();
                    if (!label.contains(QRegularExpression(QStringLiteral("^\\d{6}-"))))
                        continue;
                    const QString p = cells.value(percent).trimmed();
                    if (p.isEmpty()) {
                        blanks << label.left(6);
                        EXPECT_LE(number(cells.value(sale)), 0.0) << cells.join(QLatin1Char('|')).toStdString();
                        continue;
                    }
                    ++withPercent;
                    margins << number(p);
                    EXPECT_TRUE(blanks.isEmpty()) << "a margin after a blank one: " << label.toStdString();
                    EXPECT_GT(number(cells.value(sale)), 0.0) << cells.join(QLatin1Char('|')).toStdString();
                }
                EXPECT_GE(withPercent, 2);
                EXPECT_TRUE(blanks.contains(QStringLiteral("100144"))) << blanks.join(QLatin1Char(',')).toStdString();
                EXPECT_TRUE(blanks.contains(QStringLiteral("100275"))) << blanks.join(QLatin1Char(',')).toStdString();
                const bool ascending = std::is_sorted(margins.begin(), margins.end());
                const bool descending = std::is_sorted(margins.rbegin(), margins.rend());
                EXPECT_TRUE(ascending || descending);
            }};
}

// The days and months in the lines' labels ("1 CASA CENTRAL 30/12/2024",
// "12/2024", "Diciembre 2024") ascend: lines whose labels share the text
// before the date come in date order until a line without a date (an outer
// group) begins; lines that are a date alone (the rows of a summary) ascend
// from one to the next. At least `least` dated lines.
void datesAscend(const QJsonObject &report, int least)
{
    static const QStringList months = {
        QStringLiteral("Enero"),   QStringLiteral("Febrero"),   QStringLiteral("Marzo"),
        QStringLiteral("Abril"),   QStringLiteral("Mayo"),      QStringLiteral("Junio"),
        QStringLiteral("Julio"),   QStringLiteral("Agosto"),    QStringLiteral("Septiembre"),
        QStringLiteral("Octubre"), QStringLiteral("Noviembre"), QStringLiteral("Diciembre")};
    static const QRegularExpression day(QStringLiteral("^(.*?)(?:(\\d{1,2})/)?(\\d{1,2})/(\\d{4})$"));
    static const QRegularExpression named(QStringLiteral("^(.*?)([A-Za-z]+) (\\d{4})$"));
    QMap<QString, QDate> lastOf; // the last date after each text
    QDate lastRow;               // the previous line's date, when it was a date alone
    int dated = 0;
    for (const QStringList &cells : lines(report)) {
        const QString label = cells.value(0).trimmed();
        if (label.startsWith(QStringLiteral("Total ")))
            continue;
        QString prefix;
        QDate date;
        if (const auto m = day.match(label); m.hasMatch()) {
            prefix = m.captured(1).trimmed();
            date = QDate(m.captured(4).toInt(), m.captured(3).toInt(),
                         m.captured(2).isEmpty() ? 1 : m.captured(2).toInt());
        } else if (const auto n = named.match(label); n.hasMatch() && months.contains(n.captured(2))) {
            prefix = n.captured(1).trimmed();
            date = QDate(n.captured(3).toInt(), int(months.indexOf(n.captured(2))) + 1, 1);
        } else {
            lastOf.clear(); // an outer group without a date begins
            lastRow = QDate();
            continue;
        }
        ASSERT_TRUE(date.isValid()) << label.toStdString();
        ++dated;
        if (prefix.isEmpty()) {
            if (lastRow.isValid()) {
                EXPECT_LT(lastRow, date) << label.toStdString();
            }
            lastRow = date;
            continue;
        }
        lastRow = QDate();
        if (lastOf.contains(prefix)) {
            EXPECT_LT(lastOf.value(prefix), date) << label.toStdString();
        }
        lastOf[prefix] = date;
    }
    EXPECT_GE(dated, least);
}

#define UNIT_DAY_LABEL                                                                                                 \
    "trim(c.UNEGOCIO) || ' ' || (SELECT u.DESCRIPCION FROM TA_UNIDADNEGOCIO u WHERE u.CODIGO = c.UNEGOCIO) || ' ' || " \
    "strftime('%d/%m/%Y', c.FECHA)"

TEST_P(RankingFigures, EqualTheSalesDocuments)
{
    const Request &row = GetParam();
    if (row.before) {
        QSqlQuery q(QSqlDatabase::database(QStringLiteral("figures")));
        for (const QString &sql : QString::fromLatin1(row.before).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << q.lastError().text().toStdString();
    }
    ranking::RankingState s = request(0, "", "");
    row.prepare(s);
    const QJsonObject report = runAsTheWindow(s);
    ASSERT_FALSE(report.isEmpty());
    if (row.labelTitle) { // the grouping's caption
        EXPECT_TRUE(report.value(QStringLiteral("heading"))
                        .toVariant()
                        .toStringList()
                        .contains(QString::fromUtf8(row.labelTitle)))
            << QJsonDocument(report.value(QStringLiteral("heading")).toArray()).toJson().toStdString();
    }
    const QString filter = QString::fromLatin1(row.filter);
    const QVector<double> total = group(report, QStringLiteral("General"));
    ASSERT_TRUE(row.periods.isEmpty() || !total.isEmpty());
    for (const Period &p : row.periods) {
        const auto expected =
            rows(QStringLiteral("SELECT ") + kFigures + kSales.arg(QLatin1String(p.from), QLatin1String(p.to), filter));
        const int qc = p.quantityColumn ? column(report, QString::fromUtf8(p.quantityColumn)) : 0;
        const int sc = column(report, QString::fromUtf8(p.saleColumn));
        ASSERT_GE(qc, 0) << p.quantityColumn;
        ASSERT_GT(sc, 0) << p.saleColumn;
        if (qc > 0) {
            EXPECT_NEAR(total.value(qc), expected[0][0].toDouble(), 0.006) << p.quantityColumn << " " << p.from;
        }
        EXPECT_NEAR(total.value(sc), expected[0][1].toDouble(), 0.006) << p.saleColumn << " " << p.from;
    }
    // Each group (or each innermost row label) against the sales of the first period.
    for (const char *labelSql : {row.groupLabel, row.rowLabel}) {
        if (!labelSql)
            continue;
        const Period &p = row.periods.first();
        const auto groups =
            rows(QStringLiteral("SELECT %1, %2").arg(QLatin1String(labelSql), kFigures)
                 + kSales.arg(QLatin1String(p.from), QLatin1String(p.to), filter) + QStringLiteral(" GROUP BY 1"));
        ASSERT_FALSE(groups.isEmpty());
        const int qc = p.quantityColumn ? column(report, QString::fromUtf8(p.quantityColumn)) : 0;
        const int sc = column(report, QString::fromUtf8(p.saleColumn));
        for (const QVariantList &g : groups) {
            int count = 0;
            const QVector<double> cells = group(report, g[0].toString().trimmed(), &count);
            ASSERT_FALSE(cells.isEmpty()) << g[0].toString().toStdString();
            // each line summed is rounded to the cent
            const double tolerance = 0.006 * std::max(count, int(cells.size()));
            if (qc > 0) {
                EXPECT_NEAR(cells.value(qc), g[1].toDouble(), tolerance) << g[0].toString().toStdString();
            }
            EXPECT_NEAR(cells.value(sc), g[2].toDouble(), tolerance) << g[0].toString().toStdString();
        }
    }
    if (row.check)
        row.check(report);
}

const Request kRequests[] = {
    // A plain report and whole months (monthly statistics) as references.
    {"customers_part_of_a_month",
     [](auto &s) { s = request(2, "01/03/2024", "15/03/2024"); },
     "1",
     {kPlain("2024-03-01", "2024-03-15")}},
    {"customers_whole_months",
     [](auto &s) { s = request(2, "1/1/2025", "31/3/2025"); },
     "1",
     {kPlain("2025-01-01", "2025-03-31")}},

    // Province and zone codes compared as the tables hold them ("   3"),
    // whatever the operator typed.
    {"province_typed_plain_daily_summary",
     [](auto &s) {
         s = request(2, "01/03/2024", "15/03/2024");
         summary(s, false);
         box(s, "PCIA_DESDE", "3");
         box(s, "PCIA_HASTA", "3");
     },
     "CAST(trim(d.PROVINCIA) AS INTEGER) = 3 AND "
     "EXISTS (SELECT 1 FROM S_TA_EQUIV e WHERE e.IDUNIDAD = a.IDUNIDAD AND e.IDUNIDAD_EQUIV = a.IDUNIDAD)",
     {kPlain("2024-03-01", "2024-03-15")}},
    {"province_range_with_zeros_monthly_summary",
     [](auto &s) {
         s = request(1, "01/01/2024", "31/03/2024");
         summary(s, true);
         box(s, "PCIA_DESDE", "03");
         box(s, "PCIA_HASTA", " 5");
     },
     "CAST(trim(d.PROVINCIA) AS INTEGER) BETWEEN 3 AND 5 AND "
     "EXISTS (SELECT 1 FROM S_TA_EQUIV e WHERE e.IDUNIDAD = a.IDUNIDAD AND e.IDUNIDAD_EQUIV = a.IDUNIDAD)",
     {kPlain("2024-01-01", "2024-03-31")}},
    {"zone_list_daily_summary",
     [](auto &s) {
         s = request(2, "01/05/2024", "20/05/2024");
         summary(s, false);
         box(s, "ZONA_DESDE", "1, 03");
     },
     "CAST(trim(d.ZONA) AS INTEGER) IN (1, 3) AND "
     "EXISTS (SELECT 1 FROM S_TA_EQUIV e WHERE e.IDUNIDAD = a.IDUNIDAD AND e.IDUNIDAD_EQUIV = a.IDUNIDAD)",
     {kPlain("2024-05-01", "2024-05-20")}},
    {"zone_range_daily_summary",
     [](auto &s) {
         s = request(13, "01/05/2024", "20/05/2024");
         summary(s, false);
         box(s, "ZONA_DESDE", " 2");
         box(s, "ZONA_HASTA", "004");
     },
     "CAST(trim(d.ZONA) AS INTEGER) BETWEEN 2 AND 4 AND "
     "EXISTS (SELECT 1 FROM S_TA_EQUIV e WHERE e.IDUNIDAD = a.IDUNIDAD AND e.IDUNIDAD_EQUIV = a.IDUNIDAD)",
     {kPlain("2024-05-01", "2024-05-20")}},

// The comparative applies every list filter its parameters show.
#define COMPARATIVE(from, to, fromMa, toMa, fromAa, toAa)                                                              \
    {                                                                                                                  \
        {"Cant. Período", "Venta Período", from, to}, {"Cant. Mes Ant.", "Venta Mes Ant.", fromMa, toMa},              \
        {                                                                                                              \
            "Cant. Año Ant.", "Venta Año Ant.", fromAa, toAa                                                           \
        }                                                                                                              \
    }
#define APRIL_2025 COMPARATIVE("2025-04-01", "2025-04-30", "2025-03-01", "2025-03-31", "2024-04-01", "2024-04-30")
    {"comparative_customer_list",
     [](auto &s) {
         s = request(2, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
         box(s, "CLIENTE_DESDE", "C00054,C00042");
     },
     "c.CUENTA IN ('C00054', 'C00042')", APRIL_2025},
    {"comparative_category_list",
     [](auto &s) {
         s = request(2, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
         box(s, "CATEGORIA_DESDE", "1,02");
     },
     "CAST(trim(d.IdCategoria) AS INTEGER) IN (1, 2)", APRIL_2025},
    {"comparative_supplier_list",
     [](auto &s) {
         s = request(3, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
         box(s, "PROVEEDOR_DESDE", "P00001,P00003");
     },
     "a.CUENTAPROVEEDOR IN ('P00001', 'P00003')", APRIL_2025},
    {"comparative_article_list",
     [](auto &s) {
         s = request(0, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
         box(s, "ARTICULO_DESDE", "100001,100002,100218");
     },
     "i.IDARTICULO IN ('100001', '100002', '100218')", APRIL_2025},
    {"comparative_zone_list",
     [](auto &s) {
         s = request(2, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
         box(s, "ZONA_DESDE", "2,5");
     },
     "CAST(trim(d.ZONA) AS INTEGER) IN (2, 5)", APRIL_2025},
    {"comparative_salesman_list",
     [](auto &s) {
         s = request(6, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
         box(s, "VDOR_DESDE", "1, 4");
     },
     "CAST(trim(c.IDVENDEDOR) AS INTEGER) IN (1, 4)", APRIL_2025},

    // "Mes Ant.": a whole month against the whole month before and the same
    // month a year before; other periods a calendar month before, clamped.
    {"comparative_whole_april",
     [](auto &s) {
         s = request(1, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
     },
     "1", APRIL_2025},
    {"comparative_whole_february",
     [](auto &s) {
         s = request(1, "01/02/2025", "28/02/2025");
         s.ChkComparativo = 1;
     },
     "1", COMPARATIVE("2025-02-01", "2025-02-28", "2025-01-01", "2025-01-31", "2024-02-01", "2024-02-29")},
    {"comparative_from_the_31st",
     [](auto &s) {
         s = request(1, "31/03/2025", "30/04/2025");
         s.ChkComparativo = 1;
     },
     "1", COMPARATIVE("2025-03-31", "2025-04-30", "2025-02-28", "2025-03-30", "2024-03-31", "2024-04-30")},

    // Long periods and wide ranges.
    {"period_of_120_years_whole_months",
     [](auto &s) { s = request(2, "01/01/1906", "31/12/2025"); },
     "1",
     {kPlain("1906-01-01", "2025-12-31")}},
    {"period_from_1900_days",
     [](auto &s) { s = request(1, "02/01/1900", "30/12/2025"); },
     "1",
     {kPlain("1900-01-02", "2025-12-30")}},
    {"monthly_summary_without_from_date",
     [](auto &s) {
         s = request(1, "", "31/12/2025");
         summary(s, true);
     },
     kIdentityUnit,
     {kPlain("1980-01-01", "2025-12-31")}},
    {"family_range_of_5000_codes",
     [](auto &s) {
         s = request(7, "01/01/2024", "31/12/2025");
         box(s, "FLIA_DESDE", "0201*");
         box(s, "FLIA_HASTA", "5200*");
     },
     "length(a.IDFAMILIA) >= 4 AND CAST(substr(a.IDFAMILIA, 1, 4) AS INTEGER) BETWEEN 201 AND 5200",
     {kPlain("2024-01-01", "2025-12-31")}},
    {"family_range_of_2000_codes_120_years_monthly_summary",
     [](auto &s) {
         s = request(2, "01/01/1906", "31/12/2025");
         summary(s, true);
         box(s, "FLIA_DESDE", "0301*");
         box(s, "FLIA_HASTA", "2300*");
     },
     "length(a.IDFAMILIA) >= 4 AND CAST(substr(a.IDFAMILIA, 1, 4) AS INTEGER) BETWEEN 301 AND 2300 AND "
     "EXISTS (SELECT 1 FROM S_TA_EQUIV e WHERE e.IDUNIDAD = a.IDUNIDAD AND e.IDUNIDAD_EQUIV = a.IDUNIDAD)",
     {kPlain("1906-01-01", "2025-12-31")}},
    {"family_range_crossing_code_lengths",
     [](auto &s) {
         s = request(7, "01/01/2024", "30/06/2024");
         box(s, "FLIA_DESDE", "02*");
         box(s, "FLIA_HASTA", "150*");
     },
     "length(a.IDFAMILIA) >= 2 AND CAST(substr(a.IDFAMILIA, 1, 2) AS INTEGER) BETWEEN 2 AND 99",
     {kPlain("2024-01-01", "2024-06-30")}},

    // Family groupings keep their grouping, level and caption with a summary.
    {"family_level_2_monthly_summary",
     [](auto &s) {
         s = request(9, "01/01/2024", "31/03/2024");
         summary(s, true);
         box(s, "NivelDeFamilia", "2");
     },
     kIdentityUnit,
     {kPlain("2024-01-01", "2024-03-31")},
     "Por Familia, Nivel: 2",
     "substr(a.IDFAMILIA, 1, 4) || ' ' || (SELECT DESCRIPCION FROM TA_FAMILIAS WHERE IDFAMILIA = substr(a.IDFAMILIA, "
     "1, 4))"},
    {"family_level_daily_summary",
     [](auto &s) {
         s = request(9, "01/03/2024", "10/03/2024");
         summary(s, false);
         box(s, "NivelDeFamilia", "1");
     },
     kIdentityUnit,
     {kPlain("2024-03-01", "2024-03-10")},
     "Por Familia, Nivel: 1",
     "substr(a.IDFAMILIA, 1, 2) || ' ' || (SELECT DESCRIPCION FROM TA_FAMILIAS WHERE IDFAMILIA = substr(a.IDFAMILIA, "
     "1, 2))"},
    {"family_daily_summary",
     [](auto &s) {
         s = request(7, "01/03/2024", "10/03/2024");
         summary(s, false);
     },
     kIdentityUnit,
     {kPlain("2024-03-01", "2024-03-10")},
     "Por Familia",
     "a.IDFAMILIA || '-' || (SELECT DESCRIPCION FROM TA_FAMILIAS WHERE IDFAMILIA = a.IDFAMILIA)"},
    {"category_monthly_summary",
     [](auto &s) {
         s = request(12, "01/01/2024", "31/03/2024");
         summary(s, true);
     },
     kIdentityUnit,
     {kPlain("2024-01-01", "2024-03-31")},
     "Por Categoria de Cliente"},

    // "Otros..." by month over whole months.
    {"others_by_month_whole_months",
     [](auto &s) {
         s = request(11, "01/01/2025", "31/03/2025");
         enginetest::groupByOtherField(s, QStringLiteral("Mensual"));
     },
     "1",
     {kPlain("2025-01-01", "2025-03-31")},
     nullptr,
     "strftime('%Y-%m', c.FECHA)"},

    // A sale entered after the statistics were built counts in the next report.
    {"invoice_added_after_the_statistics",
     [](auto &s) { s = request(2, "01/06/2025", "30/06/2025"); },
     "1",
     {kPlain("2025-06-01", "2025-06-30")},
     nullptr,
     nullptr,
     "INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IDCOND_CPRA_VTA, "
     "IdMoneda, COTIZACION, TOTAL, ANULADO) VALUES (90001, 'FC', '000199999999A', 0, '2025-06-20', 'C00054', '   1', ' "
     "  1', "
     "'   1', '   1', 1.0, 70000, 0);"
     "INSERT INTO MV_CPTE_ITEMS (ID, IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
     "VALUES (90001, 90001, 1, '100218', '   1', 7, 10000, 6000)"},

    // Codes written in another case or with trailing blanks are the same
    // customer and article: one group, its code as the tables hold it.
    {"codes_in_another_case_are_the_same_customer",
     [](auto &s) {
         s = request(2, "01/06/2025", "30/06/2025");
         box(s, "CLIENTE_DESDE", "C00054");
     },
     "upper(trim(c.CUENTA)) = 'C00054'",
     {kPlain("2025-06-01", "2025-06-30")},
     nullptr,
     "'C00054 ' || (SELECT m.Razon_Social FROM MA_CUENTAS m WHERE m.Codigo = 'C00054')",
     "INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IDCOND_CPRA_VTA, "
     "IdMoneda, COTIZACION, TOTAL, ANULADO) VALUES (90002, 'FC', '000199999998A', 0, '2025-06-21', 'c00054 ', '   1', "
     "'   1', '   1', '   1', 1.0, 30000, 0), (90003, 'FC', '000199999997A', 0, '2025-06-21', 'C00054', '   1', "
     "'   1', '   1', '   1', 1.0, 20000, 0);"
     "INSERT INTO MV_CPTE_ITEMS (ID, IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
     "VALUES (90002, 90002, 1, '100218 ', '   1', 3, 10000, 6000), (90003, 90003, 1, '100218', '   1', 2, 10000, "
     "6000)"},

    // A monthly summary over part of its first and last months: the months
    // shown sum only the days inside the period, for every grouping.
    {"heading_monthly_summary_over_part_months",
     [](auto &s) {
         s = request(1, "15/01/2024", "10/03/2024");
         summary(s, true);
     },
     kIdentityUnit,
     {kPlain("2024-01-15", "2024-03-10")},
     "Por Rubro de Artículo",
     HEADING_LABEL,
     nullptr,
     MONTH_LABEL},
    {"family_level_2_monthly_summary_over_part_months",
     [](auto &s) {
         s = request(9, "10/01/2025", "20/03/2025");
         summary(s, true);
         box(s, "NivelDeFamilia", "2");
     },
     kIdentityUnit,
     {kPlain("2025-01-10", "2025-03-20")},
     "Por Familia, Nivel: 2",
     LEVEL_2_LABEL,
     nullptr,
     MONTH_LABEL},
    {"brand_monthly_summary_across_a_year_end",
     [](auto &s) {
         s = request(5, "15/11/2024", "20/01/2025");
         summary(s, true);
     },
     kIdentityUnit,
     {kPlain("2024-11-15", "2025-01-20")},
     "Por Marca",
     BRAND_LABEL,
     nullptr,
     MONTH_LABEL},
    {"heading_monthly_summary_of_a_year_from_mid_month",
     [](auto &s) {
         s = request(1, "15/11/2024", "14/11/2025");
         summary(s, true);
     },
     kIdentityUnit,
     {kPlain("2024-11-15", "2025-11-14")},
     nullptr,
     nullptr,
     nullptr,
     MONTH_LABEL},

    // The comparative in each article's own currency: amounts in the
    // currency their label names, one total per currency.
    {"comparative_in_origin_currency",
     [](auto &s) {
         s = request(1, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
         s.ChkMonedaOrigen = 1;
     },
     "1",
     {},
     "Por Rubro de Artículo",
     nullptr,
     nullptr,
     nullptr,
     [](const QJsonObject &report) { originCurrencyTotals(report, "2025-04-01", "2025-04-30"); }},
    // The comparative groups by the grouping asked for, codes with names,
    // and its title names the grouping and the earlier periods' dates.
    {"comparative_by_brand",
     [](auto &s) {
         s = request(5, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
     },
     "1", APRIL_2025, "Por Marca",
     "trim(a.IDTIPO) || '-' || (SELECT b.DESCRIPCION FROM TA_TIPOARTICULO b WHERE b.IDTIPO = a.IDTIPO)", nullptr,
     nullptr,
     [](const QJsonObject &report) {
         EXPECT_TRUE(headingText(report).contains(
             QStringLiteral("Mes Ant.: 01/03/2025 al 31/03/2025    Año Ant.: 01/04/2024 al 30/04/2024")))
             << headingText(report).toStdString();
     }},
    {"comparative_by_zone",
     [](auto &s) {
         s = request(13, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
     },
     "1", APRIL_2025, "Por Zona",
     "trim(d.ZONA) || ' ' || COALESCE((SELECT z.DESCRIPCION FROM TA_ZONAS z WHERE z.CODIGO = d.ZONA), '')"},

    // An article sold 1, returned 4 and sold 3: its sale nets to zero, shown
    // "0,00" with no percentage; no amount anywhere reads "-0,00".
    {"sale_netting_to_zero",
     [](auto &s) {
         s = request(0, "22/06/2025", "22/06/2025");
         box(s, "ARTICULO_DESDE", "100218");
     },
     "i.IDARTICULO = '100218'",
     {kPlain("2025-06-22", "2025-06-22")},
     nullptr,
     nullptr,
     "INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IDCOND_CPRA_VTA, "
     "IdMoneda, COTIZACION, TOTAL, ANULADO) VALUES "
     "(90011, 'FC', '000199999911A', 0, '2025-06-22', 'C00054', '   1', '   1', '   1', '   1', 1.0, 0, 0), "
     "(90012, 'NC', '000199999912A', 0, '2025-06-22', 'C00054', '   1', '   1', '   1', '   1', 1.0, 0, 0), "
     "(90013, 'FC', '000199999913A', 0, '2025-06-22', 'C00054', '   1', '   1', '   1', '   1', 1.0, 0, 0);"
     "DELETE FROM MV_CPTE_ITEMS WHERE IDARTICULO = '100218' AND IdCpte IN (SELECT ID FROM MV_CPTE WHERE FECHA = "
     "'2025-06-22');"
     "INSERT INTO MV_CPTE_ITEMS (ID, IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) VALUES "
     "(90011, 90011, 1, '100218', '   1', 1, 1234.1, 1000.3), (90012, 90012, 1, '100218', '   1', 4, 1234.1, 1000.3), "
     "(90013, 90013, 1, '100218', '   1', 3, 1234.1, 1000.3)",
     nullptr,
     [](const QJsonObject &report) {
         const int sale = column(report, QStringLiteral("Valor Venta"));
         const int percent = column(report, QStringLiteral("% Util."));
         ASSERT_GT(percent, 0);
         bool seen = false;
         for (const QStringList &cells : lines(report)) {
             for (const QString &c : cells)
                 EXPECT_NE(c.trimmed(), QStringLiteral("-0,00")) << cells.join(QLatin1Char('|')).toStdString();
             if (!cells.value(0).startsWith(QStringLiteral("100218")))
                 continue;
             seen = true;
             EXPECT_EQ(cells.value(sale).trimmed(), QStringLiteral("0,00"));
             EXPECT_EQ(cells.value(percent).trimmed(), QString()) << cells.join(QLatin1Char('|')).toStdString();
         }
         EXPECT_TRUE(seen);
     }},

    // The parameters line states each code as the report read it, once: a
    // salesman typed "1, 01, 001" is salesman 1, a customer typed in small
    // letters is the customer as the table holds the code, "002" of the
    // brand is brand 2.
    {"parameters_state_the_codes_as_read",
     [](auto &s) {
         s = request(0, "01/01/2025", "31/12/2025");
         box(s, "VDOR_DESDE", "1, 01, 001");
         box(s, "CLIENTE_DESDE", "c00055, C00055, C00056");
         box(s, "MARCA_DESDE", "002");
     },
     "c.IDVENDEDOR = '   1' AND c.CUENTA IN ('C00055', 'C00056') AND a.IDTIPO = '   2'",
     {kPlain("2025-01-01", "2025-12-31")},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     [](const QJsonObject &report) {
         const QString line = QStringLiteral("Parámetros: Fecha desde 01/01/2025 hasta 31/12/2025, Cliente C00055, "
                                             "C00056, Vendedor 1, Marca 2, En moneda local");
         EXPECT_TRUE(report.value(QStringLiteral("heading")).toVariant().toStringList().contains(line))
             << headingText(report).toStdString();
     }},

    // Deposit groups written with leading zeros: "03,04" are deposits 3 and 4;
    // the title names each group's deposits as the deposit table does.
    {"deposit_group_with_leading_zeros",
     [](auto &s) {
         s = request(4, "01/04/2025", "30/04/2025");
         s.SSTab1 = 1;
     },
     "CAST(trim(i.IDDEPOSITO) AS INTEGER) IN (3, 4)",
     {{nullptr, "Venta G1", "2025-04-01", "2025-04-30"}},
     nullptr,
     nullptr,
     "DELETE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'STOCK_GRUPO%';"
     "INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', 'STOCK_GRUPO1_DEPOSITOS', '03,04');"
     "INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', 'STOCK_GRUPO2_DEPOSITOS', '1')",
     nullptr,
     [](const QJsonObject &report) {
         auto names = [](const char *codes) {
             return sqlText(QStringLiteral("SELECT group_concat(n, ', ') FROM (SELECT trim(IDDeposito) || ' ' || "
                                           "DESCRIPCION AS n FROM TA_DEPOSITO WHERE CAST(trim(IDDeposito) AS "
                                           "INTEGER) IN (%1) ORDER BY CAST(trim(IDDeposito) AS INTEGER))")
                                .arg(QLatin1String(codes)));
         };
         const QString line = QStringLiteral("Depósitos: G1: %1; G2: %2").arg(names("3, 4"), names("1"));
         EXPECT_TRUE(report.value(QStringLiteral("heading")).toVariant().toStringList().contains(line))
             << line.toStdString() << "\n"
             << headingText(report).toStdString();
     }},

    // The comparative's quantities in another unit of measure: each of its
    // three quantity columns names the unit, as "Cantidad" does.
    {"comparative_quantities_name_the_unit",
     [](auto &s) {
         s = request(0, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
         summary(s, true);
         box(s, "UnidadEquiv", "4");
     },
     "1",
     {},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     [](const QJsonObject &report) {
         const QString unit = sqlText(
             QStringLiteral("SELECT trim(DESCRIPCION) FROM TA_UNIDAD WHERE CAST(trim(IDUnidad) AS INTEGER) = 4"));
         ASSERT_FALSE(unit.isEmpty());
         const std::string titles =
             QJsonDocument(report.value(QStringLiteral("columnTitles")).toArray()).toJson().toStdString();
         for (const char *quantity : {"Cant. Período", "Cant. Mes Ant.", "Cant. Año Ant."})
             EXPECT_GT(column(report, QStringLiteral("%1 (%2)").arg(QString::fromUtf8(quantity), unit)), 0)
                 << quantity << ": " << titles;
     }},

    // The quantities of a summary in another unit of measure: the heading
    // names the unit.
    {"quantity_heading_names_the_unit",
     [](auto &s) {
         s = request(2, "01/03/2024", "31/03/2024");
         summary(s, true);
         box(s, "UnidadEquiv", "4");
     },
     "1",
     {},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     [](const QJsonObject &report) {
         const QString unit = sqlText(
             QStringLiteral("SELECT trim(DESCRIPCION) FROM TA_UNIDAD WHERE CAST(trim(IDUnidad) AS INTEGER) = 4"));
         ASSERT_FALSE(unit.isEmpty());
         EXPECT_GT(column(report, QStringLiteral("Cantidad (%1)").arg(unit)), 0)
             << QJsonDocument(report.value(QStringLiteral("columnTitles")).toArray()).toJson().toStdString();
         // The unit restricts the articles counted: the parameters line names it.
         EXPECT_TRUE(headingText(report).contains(QStringLiteral("Unidad de medida 4 %1").arg(unit)))
             << headingText(report).toStdString();
     }},

    // With the business unit shown, the heading and supplier groups'
    // headings name the unit.
    unitHeadings("heading_groups_name_the_business_unit", 1,
                 "trim(a.IDRUBRO) || ' - ' || (SELECT r.DESCRIPCION FROM TA_RUBROS r WHERE r.IDRubro = a.IDRUBRO)"),
    unitHeadings("supplier_groups_name_the_business_unit", 3,
                 "CASE WHEN a.CUENTAPROVEEDOR IS NULL THEN 'Sin Proveedor Asociado' ELSE trim(a.CUENTAPROVEEDOR) || "
                 "(SELECT p.RAZON_SOCIAL FROM MA_CUENTAS p WHERE p.Codigo = a.CUENTAPROVEEDOR) END"),

    // The business unit marked is what the report covers, and its
    // parameters line names it.
    {"one_business_unit_marked",
     [](auto &s) {
         s = request(2, "01/03/2024", "31/03/2024");
         s.LstUNeg = {{QStringLiteral("   1     -   CASA CENTRAL"), false},
                      {QStringLiteral("   2     -   SUCURSAL ROSARIO"), true}};
     },
     "trim(c.UNEGOCIO) = '2'",
     {kPlain("2024-03-01", "2024-03-31")},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     [](const QJsonObject &report) {
         EXPECT_TRUE(headingText(report).contains(QStringLiteral("Unidad de negocio 2 SUCURSAL ROSARIO")))
             << headingText(report).toStdString();
     }},

    // Province and zone typed under a summary that was then unticked: the
    // figures are the whole company's, and the parameters line says so; with
    // the summary they are the province's and zones', and the line names them.
    {"province_and_zone_left_without_summary",
     [](auto &s) {
         s = request(0, "01/01/2025", "31/01/2025");
         box(s, "PCIA_DESDE", "1");
         box(s, "PCIA_HASTA", "1");
         box(s, "ZONA_DESDE", "2");
         box(s, "ZONA_HASTA", "22");
     },
     "1",
     {kPlain("2025-01-01", "2025-01-31")},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     [](const QJsonObject &report) {
         EXPECT_TRUE(
             report.value(QStringLiteral("heading"))
                 .toVariant()
                 .toStringList()
                 .contains(QStringLiteral("Parámetros: Fecha desde 01/01/2025 hasta 31/01/2025, En moneda local")))
             << headingText(report).toStdString();
     }},
    {"province_and_zone_with_monthly_summary",
     [](auto &s) {
         s = request(0, "01/01/2025", "31/01/2025");
         summary(s, true);
         box(s, "PCIA_DESDE", "1");
         box(s, "PCIA_HASTA", "1");
         box(s, "ZONA_DESDE", "2");
         box(s, "ZONA_HASTA", "22");
     },
     "CAST(trim(d.PROVINCIA) AS INTEGER) = 1 AND CAST(trim(d.ZONA) AS INTEGER) BETWEEN 2 AND 22 AND "
     "EXISTS (SELECT 1 FROM S_TA_EQUIV e WHERE e.IDUNIDAD = a.IDUNIDAD AND e.IDUNIDAD_EQUIV = a.IDUNIDAD)",
     {kPlain("2025-01-01", "2025-01-31")},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     [](const QJsonObject &report) {
         EXPECT_TRUE(report.value(QStringLiteral("heading"))
                         .toVariant()
                         .toStringList()
                         .contains(QStringLiteral("Parámetros: Fecha desde 01/01/2025 hasta 31/01/2025, Pcia. desde 1 "
                                                  "hasta 1, Zona desde 2 hasta 22, En moneda local")))
             << headingText(report).toStdString();
     }},

    // Net returns have no profit percentage and never rank above a margin.
    marginRanking("margin_ranking_with_net_returns", ""),
    marginRanking("margin_ranking_with_net_returns_ascending", "Asc"),

    // Days and months joined into a group's text sort by date across a year end.
    {"unit_and_day_across_a_year_end",
     [](auto &s) { s = request(10, "30/12/2024", "02/01/2025"); },
     "1",
     {kPlain("2024-12-30", "2025-01-02")},
     nullptr,
     UNIT_DAY_LABEL,
     nullptr,
     nullptr,
     [](const QJsonObject &report) { datesAscend(report, 4); }},
    {"unit_and_month_monthly_summary_across_a_year_end",
     [](auto &s) {
         s = request(10, "01/11/2024", "31/01/2025");
         summary(s, true);
     },
     kIdentityUnit,
     {kPlain("2024-11-01", "2025-01-31")},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     [](const QJsonObject &report) { datesAscend(report, 3); }},
    {"heading_monthly_summary_across_a_year_end_in_order",
     [](auto &s) {
         s = request(1, "01/11/2024", "31/01/2025");
         summary(s, true);
     },
     kIdentityUnit,
     {kPlain("2024-11-01", "2025-01-31")},
     nullptr,
     HEADING_LABEL,
     nullptr,
     MONTH_LABEL,
     [](const QJsonObject &report) { datesAscend(report, 3); }},
    {"heading_daily_summary_across_a_year_end_in_order",
     [](auto &s) {
         s = request(1, "30/12/2024", "02/01/2025");
         summary(s, false);
     },
     kIdentityUnit,
     {kPlain("2024-12-30", "2025-01-02")},
     nullptr,
     HEADING_LABEL,
     nullptr,
     nullptr,
     [](const QJsonObject &report) { datesAscend(report, 3); }},

    // The comparative by family level groups at the level typed beside the
    // option, and its title names that level.
    {"comparative_by_family_level_2",
     [](auto &s) {
         s = request(9, "01/04/2025", "30/04/2025");
         s.ChkComparativo = 1;
         box(s, "NivelDeFamilia", "2");
     },
     "1", APRIL_2025, "Por Familia, Nivel: 2", LEVEL_2_LABEL},

    // The first three by sales: the heading names the criterion and order.
    {"first_three_by_sales",
     [](auto &s) {
         s = request(8, "01/03/2024", "31/03/2024");
         s.SSTab1 = 2;
         s.optTipoRanking = {false, false, true, false, false};
         box(s, "TOP", "3");
     },
     "1",
     {},
     nullptr,
     nullptr,
     nullptr,
     nullptr,
     [](const QJsonObject &report) {
         EXPECT_TRUE(report.value(QStringLiteral("heading"))
                         .toVariant()
                         .toStringList()
                         .contains(QStringLiteral("Los primeros 3 por Valor Venta, de mayor a menor")))
             << headingText(report).toStdString();
         // The three articles of the largest sales, largest first.
         const auto expected = queryRows(
             QStringLiteral("figures"),
             QStringLiteral("SELECT trim(i.IDARTICULO), TOTAL(t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION) AS v")
                 + kSales.arg(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"), QStringLiteral("1"))
                 + QStringLiteral(" GROUP BY 1 ORDER BY v DESC LIMIT 3"));
         ASSERT_EQ(expected.size(), 3);
         const int sale = column(report, QStringLiteral("Valor Venta"));
         QVector<QStringList> rows;
         for (const QStringList &cells : lines(report))
             if (cells.value(0).contains(QRegularExpression(QStringLiteral("^\\s*\\d{6}-"))))
                 rows << cells;
         ASSERT_EQ(rows.size(), 3);
         for (int k = 0; k < 3; ++k) {
             EXPECT_TRUE(rows[k].value(0).trimmed().startsWith(expected[k][0].toString() + QLatin1Char('-')))
                 << rows[k].value(0).toStdString() << " / " << expected[k][0].toString().toStdString();
             EXPECT_NEAR(number(rows[k].value(sale)), expected[k][1].toDouble(), 0.006);
         }
     }},

    // A province picked from the list fills both boxes: that province only.
    {"province_picked_fills_the_range",
     [](auto &s) {
         s = request(2, "01/03/2024", "31/03/2024");
         summary(s, false);
         box(s, "PCIA_DESDE", "2");
         box(s, "PCIA_HASTA", "2");
     },
     "CAST(trim(d.PROVINCIA) AS INTEGER) = 2 AND "
     "EXISTS (SELECT 1 FROM S_TA_EQUIV e WHERE e.IDUNIDAD = a.IDUNIDAD AND e.IDUNIDAD_EQUIV = a.IDUNIDAD)",
     {kPlain("2024-03-01", "2024-03-31")}},
};

INSTANTIATE_TEST_SUITE_P(Table, RankingFigures, ::testing::ValuesIn(kRequests),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the page: its figures against the sales documents, its parameters
// line read back from the PDF ----

class RankingPage : public WindowRequests {
protected:
    // The request as the window carries it out, to a PDF; its text, the
    // lines of a wrapped heading kept apart.
    QString runToPage(const ranking::RankingState &s)
    {
        const QString file = entorno.archivo(QStringLiteral("pagina.pdf"));
        if (!runAsTheWindow(s, 31, file))
            return {};
        return enginetest::pdfText(file);
    }
};

// The parameters line of the first page, its wrapped lines joined with one
// blank: from "Parámetros:" to the line of column titles.
QString parametersLine(const QString &page)
{
    const qsizetype start = page.indexOf(QStringLiteral("Parámetros:"));
    if (start < 0)
        return {};
    QStringList parts;
    for (const QString &l : page.mid(start).split(QLatin1Char('\n'))) {
        const QString t = l.simplified();
        if (t.isEmpty())
            break;
        parts << t;
        if (t.contains(QLatin1String("En moneda ")))
            break;
    }
    return parts.join(QLatin1Char(' '));
}

// The figures of the page's "Total General" line, in column order.
QVector<double> pageTotals(const QString &page)
{
    QVector<double> v;
    for (const QString &l : page.split(QLatin1Char('\n'))) {
        if (!l.trimmed().startsWith(QLatin1String("Total General")))
            continue;
        static const QRegularExpression amount(QStringLiteral("-?\\d{1,3}(?:\\.\\d{3})*,\\d{2}"));
        for (auto it = amount.globalMatch(l); it.hasNext();)
            v << number(it.next().captured(0));
        break;
    }
    return v;
}

// Quantity in the unit of measure with code 4 ("CAJA X 12") of a sale line,
// and the lines of articles with an equivalence to that unit, over the sales
// documents (the demo: one box = 12 units, each unit's own equivalence).
const QString kBoxFactor =
    QStringLiteral("(SELECT CASE WHEN trim(e.IDUNIDAD_EQUIV) = '4' THEN e.FACTOR ELSE 1.0 / e.FACTOR END FROM "
                   "S_TA_EQUIV e WHERE (trim(e.IDUNIDAD) = '4' AND e.IDUNIDAD_EQUIV = a.IDUNIDAD) OR "
                   "(trim(e.IDUNIDAD_EQUIV) = '4' AND e.IDUNIDAD = a.IDUNIDAD) LIMIT 1)");

QString boxName()
{
    return sqlText(QStringLiteral("SELECT trim(DESCRIPCION) FROM TA_UNIDAD WHERE CAST(trim(IDUnidad) AS INTEGER) = 4"));
}

// The unit as the operator may type it: every form converts the quantities
// to that unit, names it, and gives the same figures.
TEST_F(RankingPage, QuantitiesInTheUnitTypedWithZerosOrBlanks)
{
    const QString unit = boxName();
    ASSERT_FALSE(unit.isEmpty());
    const auto expected = rows(QStringLiteral("SELECT TOTAL(t.SIGNO * i.CANTIDAD * %1), ").arg(kBoxFactor)
                               + QStringLiteral("TOTAL(t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION)")
                               + kSales.arg(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"),
                                            QStringLiteral("%1 IS NOT NULL").arg(kBoxFactor)));
    const auto unconverted = rows(QStringLiteral("SELECT TOTAL(t.SIGNO * i.CANTIDAD)")
                                  + kSales.arg(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"),
                                               QStringLiteral("%1 IS NOT NULL").arg(kBoxFactor)));
    ASSERT_GT(expected[0][0].toDouble(), 0);
    ASSERT_GT(std::abs(unconverted[0][0].toDouble() - expected[0][0].toDouble()), 1);
    for (const char *typed : {"04", " 4", "4", "0004"}) {
        SCOPED_TRACE(typed);
        ranking::RankingState s = request(2, "01/03/2024", "31/03/2024");
        summary(s, true);
        box(s, "UnidadEquiv", typed);
        const QString page = runToPage(s);
        EXPECT_TRUE(page.contains(QStringLiteral("Cantidad (%1)").arg(unit))) << page.left(1500).toStdString();
        EXPECT_TRUE(parametersLine(page).contains(QStringLiteral("Unidad de medida 4 %1").arg(unit)))
            << parametersLine(page).toStdString();
        const QVector<double> total = pageTotals(page);
        ASSERT_GE(total.size(), 3) << page.right(1500).toStdString();
        EXPECT_NEAR(total[0], expected[0][0].toDouble(), 0.006);
        EXPECT_NEAR(total[2], expected[0][1].toDouble(), 0.006);
    }
}

// The comparative with the monthly summary, quantities and a unit: the unit
// clause reads the article master, the three periods' quantities in the unit.
TEST_F(RankingPage, ComparativeWithAUnitConvertsItsQuantities)
{
    const QString unit = boxName();
    ranking::RankingState s = request(1, "01/04/2025", "30/04/2025");
    summary(s, true);
    s.ChkComparativo = 1;
    box(s, "UnidadEquiv", "04");
    const QString page = runToPage(s);
    EXPECT_TRUE(parametersLine(page).contains(QStringLiteral("Unidad de medida 4 %1").arg(unit)))
        << parametersLine(page).toStdString();
    const QVector<double> total = pageTotals(page);
    ASSERT_GE(total.size(), 6) << page.right(1500).toStdString();
    const char *periods[][2] = {
        {"2025-04-01", "2025-04-30"}, {"2025-03-01", "2025-03-31"}, {"2024-04-01", "2024-04-30"}};
    for (int k = 0; k < 3; ++k) {
        const auto e = rows(QStringLiteral("SELECT TOTAL(t.SIGNO * i.CANTIDAD * %1), ").arg(kBoxFactor)
                            + QStringLiteral("TOTAL(t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION)")
                            + kSales.arg(QLatin1String(periods[k][0]), QLatin1String(periods[k][1]),
                                         QStringLiteral("%1 IS NOT NULL").arg(kBoxFactor)));
        EXPECT_NEAR(total[k], e[0][0].toDouble(), 0.006) << periods[k][0];
        EXPECT_NEAR(total[3 + k], e[0][1].toDouble(), 0.006) << periods[k][0];
    }
}

// "Resumen Mensual" without a to date stops at the fiscal year's end, and
// the page says so.
TEST_F(RankingPage, MonthlySummaryStatesTheEndItApplies)
{
    const QDate end = QDate::fromString(
        sqlText(QStringLiteral("SELECT \"Fecha Hasta\" FROM MV_EJERCICIOS WHERE \"Fecha DESDE\" <= '2025-12-01' "
                               "AND \"Fecha Hasta\" >= '2025-12-01'")),
        Qt::ISODate);
    ASSERT_TRUE(end.isValid());
    // A sale after the fiscal year's end, which the page leaves out.
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("figures")));
    for (const char *sql :
         {"INSERT INTO MV_CPTE (ID, TC, IdComprobante, IdComplemento, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, "
          "IDCOND_CPRA_VTA, IdMoneda, COTIZACION, TOTAL, ANULADO) VALUES (90031, 'FC', '000199999931A', 0, "
          "'2026-01-05', 'C00054', '   1', '   1', '   1', '   1', 1.0, 0, 0)",
          "INSERT INTO MV_CPTE_ITEMS (ID, IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, PRECIO, COSTO) "
          "VALUES (90031, 90031, 1, '100144', '   1', 7, 100, 50)"})
        ASSERT_TRUE(q.exec(QString::fromLatin1(sql))) << q.lastError().text().toStdString();
    ranking::RankingState s = request(2, "01/12/2025", "");
    summary(s, true);
    s.finEjercicio = end; // as the window reads the current fiscal period
    const QString page = runToPage(s);
    EXPECT_TRUE(parametersLine(page).contains(
        QStringLiteral("Fecha desde 01/12/2025 hasta %1").arg(end.toString(QStringLiteral("dd/MM/yyyy")))))
        << parametersLine(page).toStdString();
    const auto applied =
        rows(QStringLiteral("SELECT ") + kFigures
             + kSales.arg(QStringLiteral("2025-12-01"), end.toString(Qt::ISODate), QLatin1String(kIdentityUnit)));
    const auto later =
        rows(QStringLiteral("SELECT COUNT(*)")
             + kSales.arg(end.addDays(1).toString(Qt::ISODate), QStringLiteral("9999-12-31"), QStringLiteral("1")));
    ASSERT_GT(later[0][0].toInt(), 0) << "sales after the fiscal year's end";
    const QVector<double> total = pageTotals(page);
    ASSERT_GE(total.size(), 3) << page.right(1500).toStdString();
    EXPECT_NEAR(total[0], applied[0][0].toDouble(), 0.006);
    EXPECT_NEAR(total[2], applied[0][1].toDouble(), 0.006);
}

// A family from box alone filters that family and those under it: the page
// says "Familia 01*", as it runs.
TEST_F(RankingPage, ALoneFamilyIsThatFamily)
{
    ranking::RankingState s = request(0, "01/03/2024", "31/03/2024");
    box(s, "FLIA_DESDE", "01");
    const QString page = runToPage(s);
    const QString line = parametersLine(page);
    EXPECT_TRUE(line.contains(QStringLiteral("Familia 01*,"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("Familia desde"))) << line.toStdString();
    const auto expected = rows(QStringLiteral("SELECT ") + kFigures
                               + kSales.arg(QStringLiteral("2024-03-01"), QStringLiteral("2024-03-31"),
                                            QStringLiteral("a.IDFAMILIA LIKE '01%'")));
    const QVector<double> total = pageTotals(page);
    ASSERT_GE(total.size(), 3) << page.right(1500).toStdString();
    EXPECT_NEAR(total[0], expected[0][0].toDouble(), 0.006);
    EXPECT_NEAR(total[2], expected[0][1].toDouble(), 0.006);
}

// Forty customers typed without blanks: the page lists every one, on as
// many lines as they need, and adds up their sales.
TEST_F(RankingPage, LongListsAreWrappedWhole)
{
    const auto customers =
        rows(QStringLiteral("SELECT DISTINCT trim(c.CUENTA)")
             + kSales.arg(QStringLiteral("2024-01-01"), QStringLiteral("2024-06-30"), QStringLiteral("1"))
             + QStringLiteral(" ORDER BY 1 LIMIT 40"));
    ASSERT_EQ(customers.size(), 40);
    QStringList codes;
    for (const QVariantList &c : customers)
        codes << c[0].toString();
    ranking::RankingState s = request(0, "01/01/2024", "30/06/2024");
    s.setCampo(QStringLiteral("CLIENTE_DESDE"), codes.join(QLatin1Char(',')));
    s.setCampo(QStringLiteral("FLIA_DESDE"), QStringLiteral("01,02,03,04,05,06,07,08,09,10,11,12,13,14,15"));
    const QString page = runToPage(s);
    const QString line = parametersLine(page);
    EXPECT_TRUE(line.contains(QStringLiteral("Cliente ") + codes.join(QStringLiteral(", ")))) << line.toStdString();
    EXPECT_TRUE(line.contains(
        QStringLiteral("Familia 01*, 02*, 03*, 04*, 05*, 06*, 07*, 08*, 09*, 10*, 11*, 12*, 13*, 14*, 15*")))
        << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("…"))) << line.toStdString();
    const auto expected =
        rows(QStringLiteral("SELECT ") + kFigures
             + kSales.arg(QStringLiteral("2024-01-01"), QStringLiteral("2024-06-30"),
                          QStringLiteral("trim(c.CUENTA) IN ('%1') AND substr(a.IDFAMILIA, 1, 2) IN "
                                         "('01','02','03','04','05','06','07','08','09','10','11','12','13','14','15')")
                              .arg(codes.join(QStringLiteral("','")))));
    const QVector<double> total = pageTotals(page);
    ASSERT_GE(total.size(), 3) << page.right(1500).toStdString();
    EXPECT_NEAR(total[0], expected[0][0].toDouble(), 0.006);
    EXPECT_NEAR(total[2], expected[0][1].toDouble(), 0.006);
}

// The price list the second column reads is named: two lists, two pages
// that say which.
TEST_F(RankingPage, ThePriceListIsNamed)
{
    const auto lists =
        rows(QStringLiteral("SELECT DISTINCT NOMBRE FROM V_MA_PRECIOS WHERE TIPOLISTA = 'V' ORDER BY 1"));
    ASSERT_GE(lists.size(), 2);
    QVector<QVector<double>> totals;
    for (int k = 0; k < 2; ++k) {
        ranking::RankingState s = request(2, "01/03/2024", "31/03/2024");
        s.cboCol2ListIndex = 1;
        s.cboCol2Text = QStringLiteral("PRECIO1");
        s.cboLista2Items = {QStringLiteral("LISTA BASE"), lists[0][0].toString(), lists[1][0].toString()};
        s.cboLista2ListIndex = 1 + k;
        s.cboLista2Text = lists[k][0].toString();
        const QString page = runToPage(s);
        EXPECT_TRUE(
            parametersLine(page).contains(QStringLiteral("Lista de precios ") + lists[k][0].toString().trimmed()))
            << parametersLine(page).toStdString();
        totals << pageTotals(page);
    }
    ASSERT_GE(totals[0].size(), 2);
    ASSERT_GE(totals[1].size(), 2);
    EXPECT_NE(totals[0], totals[1]);
}

// The order a report file sorts by, and the business unit grouping, are
// stated in the heading.
TEST_F(RankingPage, TheHeadingStatesTheOrderAndTheBusinessUnitGrouping)
{
    ranking::RankingState s = request(2, "01/03/2024", "31/03/2024");
    s.chkDescendente = 1;
    s.chkDescendenteTag = QStringLiteral("_desc_");
    s.ChkUnidadNegocio = 1;
    const QString page = runToPage(s);
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Por Cliente por U\\.Negocio\\s*\\n"))))
        << page.left(1500).toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Ordenado por Cantidad, de mayor a menor")))
        << page.left(1500).toStdString();

    ranking::RankingState plain = request(2, "01/03/2024", "31/03/2024");
    const QString other = runToPage(plain);
    EXPECT_FALSE(other.contains(QStringLiteral("U.Negocio"))) << other.left(1500).toStdString();
    EXPECT_FALSE(other.contains(QStringLiteral("Ordenado"))) << other.left(1500).toStdString();
}

} // namespace
