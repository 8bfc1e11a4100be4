// Ranking requests as the window makes them (dates normalised, statistics
// step run through the data layer, request built by the ranking formulas,
// report run by the engine to an export file), each figure checked against
// an independent query over the sales documents and their lines, never over
// the statistics.
#include "FixtureDb.h"
#include "DemoConnection.h"
#include "OpcionesAgrupamiento.h"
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

class RankingFigures : public ::testing::TestWithParam<Request> {
protected:
    void SetUp() override
    {
        if (!testsupport::installFixtureDatabase(folder.path()))
            GTEST_SKIP() << "fixture database not generated";
        ASSERT_TRUE(enginetest::openDemoMainConnection());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("figures"));
        db.setDatabaseName(folder.path() + QStringLiteral("/db/CORVIX_DEMO.sqlite"));
        ASSERT_TRUE(db.open());
    }
    void TearDown() override
    {
        QSqlDatabase::removeDatabase(QStringLiteral("figures"));
        DB_Dll::resetShared();
    }

    QVector<QVariantList> rows(const QString &sql) { return queryRows(QStringLiteral("figures"), sql); }

    // The request as the window carries it out; the export file's content.
    QJsonObject runAsTheWindow(ranking::RankingState s)
    {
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
            return {};
        ReportEngineControl ctl;
        enginetest::loadRankingRequest(ctl, r, folder.path(), kLogon);
        const QString file = folder.file(QStringLiteral("figures.json"));
        ctl.setDestination(2);
        ctl.setPropertyByName(QStringLiteral("PrintFileName"), file);
        ctl.setPropertyByName(QStringLiteral("PrintFileType"), 7);
        EXPECT_TRUE(ctl.run()) << ctl.lastErrorText().toStdString() << "\n" << r.seleccion.left(500).toStdString();
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    testsupport::TempProgramFolder folder;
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
QVector<double> group(const QJsonObject &report, const QString &label)
{
    QVector<double> totals, rows;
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
        if (first == QStringLiteral("Total ") + label)
            add(totals, cells);
        else if (first == label)
            add(rows, cells);
    }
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
    ASSERT_FALSE(total.isEmpty());
    for (const Period &p : row.periods) {
        const auto expected =
            rows(QStringLiteral("SELECT ") + kFigures + kSales.arg(QLatin1String(p.from), QLatin1String(p.to), filter));
        const int qc = column(report, QString::fromUtf8(p.quantityColumn));
        const int sc = column(report, QString::fromUtf8(p.saleColumn));
        ASSERT_GT(qc, 0) << p.quantityColumn;
        ASSERT_GT(sc, 0) << p.saleColumn;
        EXPECT_NEAR(total.value(qc), expected[0][0].toDouble(), 0.006) << p.quantityColumn << " " << p.from;
        EXPECT_NEAR(total.value(sc), expected[0][1].toDouble(), 0.006) << p.saleColumn << " " << p.from;
    }
    if (row.groupLabel) {
        const Period &p = row.periods.first();
        const auto groups =
            rows(QStringLiteral("SELECT %1, %2").arg(QLatin1String(row.groupLabel), kFigures)
                 + kSales.arg(QLatin1String(p.from), QLatin1String(p.to), filter) + QStringLiteral(" GROUP BY 1"));
        ASSERT_FALSE(groups.isEmpty());
        const int qc = column(report, QString::fromUtf8(p.quantityColumn));
        const int sc = column(report, QString::fromUtf8(p.saleColumn));
        for (const QVariantList &g : groups) {
            const QVector<double> cells = group(report, g[0].toString().trimmed());
            ASSERT_FALSE(cells.isEmpty()) << g[0].toString().toStdString();
            EXPECT_NEAR(cells.value(qc), g[1].toDouble(), 0.006 * cells.size()) << g[0].toString().toStdString();
            EXPECT_NEAR(cells.value(sc), g[2].toDouble(), 0.006 * cells.size()) << g[0].toString().toStdString();
        }
    }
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
         ranking::CamposOtros campos;
         campos.LstCampos_ItemCheck(
             int(ranking::LstCamposCaptions().indexOf(QRegularExpression(QStringLiteral("^Mensual\\s*$")))), true);
         s.txtotro = campos.txtotro();
         s.GrupoOtros = campos.GrupoOtros();
         for (int k : campos.tildados())
             s.LstCampos[k] = true;
     },
     "1",
     {kPlain("2025-01-01", "2025-03-31")},
     nullptr,
     "CAST(strftime('%m', c.FECHA) AS INTEGER) || '/' || strftime('%Y', c.FECHA)"},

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
     "VALUES (90002, 90002, 1, '100218 ', '   1', 3, 10000, 6000), (90003, 90003, 1, '100218', '   1', 2, 10000, 6000)"},
};

INSTANTIATE_TEST_SUITE_P(Table, RankingFigures, ::testing::ValuesIn(kRequests),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
