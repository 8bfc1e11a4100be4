// The grouped rows of a report read straight from the embedded database give
// the report that the same rows read through QSqlQuery give: the same lines
// in the same order with the same figures, over statistics whose keys differ
// only in case, accents or a trailing blank, keys without a value, and days
// and months on either side of a month's end. Amounts are written as QLocale
// writes them.
#include "DB_Dll.h"
#include "EntornoDemo.h"
#include "FixtureDb.h"
#include "RankingFormulas.h"
#include "RankingRequest.h"
#include "RenderedReport.h"
#include "ReportBuilder.h"
#include "ReportData.h"
#include "ReportEngine.h"
#include "SqliteGroups.h"
#include "TestSupport.h"

#include <QLocale>
#include <QRandomGenerator>
#include <typeinfo>
#include <gtest/gtest.h>

#include <limits>

using namespace reportengine;

namespace {

const QString kLogon = QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin");

// The data layer's report connection with its rows read through QSqlQuery.
class QueryConnection : public ReportConnection {
public:
    explicit QueryConnection(std::unique_ptr<ReportConnection> c) : m_c(std::move(c)) {}
    QSqlQuery openQuery(const QString &sql, const QVariantList &params, QString *error) override
    {
        return m_c->openQuery(sql, params, error);
    }
    QString confidentialSql(const QString &sql) const override { return m_c->confidentialSql(sql); }
    ado::GroupResult groupRows(const ado::GroupRequest &r, QString *error) override { return m_c->groupRows(r, error); }

private:
    std::unique_ptr<ReportConnection> m_c;
};

// The same, leaving the first stage to the statement's own GROUP BY, as the
// server databases' providers do.
class StatementGroupingConnection : public QueryConnection {
public:
    using QueryConnection::QueryConnection;
    ado::GroupResult groupRows(const ado::GroupRequest &, QString *) override { return ado::GroupResult::Unsupported; }
};

template <typename Connection>
class QueryProvider : public ReportDataProvider {
public:
    QueryProvider() : m_dataLayer(reportDataProvider()) { setReportDataProvider(this); }
    ~QueryProvider() override { setReportDataProvider(nullptr); }
    std::unique_ptr<ReportConnection> open(const QString &logon, QString *error) override
    {
        auto c = m_dataLayer->open(logon, error);
        return c ? std::make_unique<Connection>(std::move(c)) : nullptr;
    }

private:
    ReportDataProvider *m_dataLayer;
};

// Statistics rows of January and February 2025 whose keys the grouping and
// the labels must tell apart (or not): the same article in two cases and
// with a trailing blank, "Ñ" against "N", no article, no customer, no
// currency; days on the last of January and the first of February.
const char *const kEdgeRows[] = {
    "'ZZ-1', 'C00066', '   1', -2, -10.5, -20.25",  "'zz-1 ', 'c00066', '   1', -3, -1.125, -7.375",
    "'Ñz-1', 'C00054', '   1', -1, -3.5, -9.99",    "'ñZ-1', NULL, '   1', -4, -0.5, -1.005",
    "'nz-1', 'C00054', '   2', -5, -2.675, -8.125", "NULL, 'C00066', '   1', -6, -4.0, -12.5",
    "'ZZ-1', NULL, NULL, -7, -1.0, -2.0",           "'100001 ', 'C00066', '   1', -1, -0.005, -0.015",
};

class RowReading : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The statistics brought up to date once, then the edge rows added
        // to them (through the data layer, whose collation the indexes use).
        ASSERT_NO_FATAL_FAILURE(prepareStatistics());
        QStringList sql{QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, DESCRIPCION, IDUNIDAD, IdMoneda) "
                                       "VALUES ('ZZ-1', 'Zeta', '   1', '   1')"),
                        QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, DESCRIPCION, IDUNIDAD, IdMoneda) "
                                       "VALUES ('Ñz-1', 'Eñe', '   1', '   1')"),
                        QStringLiteral("INSERT INTO MA_ARTICULOS (IdArticulo, DESCRIPCION, IDUNIDAD, IdMoneda) "
                                       "VALUES ('nz-1', 'Ene', '   1', '   2')")};
        for (const char *table : {"QM_CORVAX_DIA", "QM_CORVAX_MES"})
            for (const char *day : {"2025-01-31", "2025-02-01"})
                for (const char *row : kEdgeRows) {
                    const bool monthly = QString::fromLatin1(table).endsWith(QLatin1String("MES"));
                    const QString fecha =
                        monthly ? QString::fromLatin1(day).left(8) + QStringLiteral("01") : QString::fromLatin1(day);
                    sql << QStringLiteral("INSERT INTO %1 (FECHA, UNEGOCIO, IDDEPOSITO, IDVENDEDOR, IDARTICULO, "
                                          "CUENTA, ArtMoneda, Consumo, ValorCosto, ValorVenta) "
                                          "VALUES ('%2', '   1', '   1', '   3', %3)")
                               .arg(QLatin1String(table), fecha, QString::fromUtf8(row));
                }
        for (const QString &s : sql)
            ASSERT_TRUE(DB_Dll::Main().EjecutaConsultaSQL(s)) << s.toStdString();
    }

    void prepareStatistics()
    {
        ASSERT_TRUE(entorno.preparado());
        for (const auto &step : ranking::PlanEstadisticasDe(state(0, 0)).pasos)
            ASSERT_TRUE(DB_Dll::Main().EjecutaConsultaSQL(step.sql)) << step.sql.toStdString();
    }

    static ranking::RankingState state(int tab, int option)
    {
        return enginetest::rankingState(tab, option, QStringLiteral("01/01/2025"), QStringLiteral("28/02/2025"));
    }

    // The request's report (no statistics step: it would not see the rows
    // added to the statistics), its lines as "kind level | cells".
    QStringList report(const ranking::RankingState &s)
    {
        RenderedReport out;
        QString error;
        EXPECT_TRUE(enginetest::exportedReport(ranking::ArmarReporte(s), entorno.carpeta(), kLogon,
                                               entorno.archivo(QStringLiteral("r.rpt")), &out, &error))
            << error.toStdString();
        QStringList lines;
        for (const ReportLine &l : out.lines)
            lines << QStringLiteral("%1 %2 | ").arg(int(l.kind)).arg(l.level) + l.cells.join(QStringLiteral(" | "));
        return lines;
    }
    // The same report over the data layer's connection as `Connection` wraps it.
    template <typename Connection>
    QStringList reportThrough(const ranking::RankingState &s)
    {
        QueryProvider<Connection> p;
        return report(s);
    }

    struct Kind {
        const char *name;
        ranking::RankingState s;
        const char *mustShow; // a label the edge rows bring
    };
    static QVector<Kind> kinds()
    {
        ranking::RankingState mensual = state(0, 0), diario = state(0, 2), ranking = state(2, 8), origen = state(0, 0);
        mensual.chkDetalleMensual = 1;
        diario.chkRMensual = 1;
        diario.setCampo(QStringLiteral("FECHA_DESDE"), QStringLiteral("15/01/2025"));
        diario.setCampo(QStringLiteral("FECHA_HASTA"), QStringLiteral("15/02/2025"));
        ranking.setCampo(QStringLiteral("TOP"), QStringLiteral("5"));
        origen.ChkMonedaOrigen = 1;
        return {
            {"by article, months", mensual, "ZZ-1-Zeta"},
            {"by article", state(0, 0), "Ñz-1-Eñe"},
            {"by customer", state(0, 2), "C00054"},
            {"by customer, days", diario, "31/01/2025"},
            {"ranking, first 5", ranking, ""},
            {"by article in its currency", origen, "nz-1-Ene"},
        };
    }

    testsupport::EntornoDemo entorno;
};

TEST_F(RowReading, DirectRowsGiveTheReportOfQueryRows)
{
    // The two readings compared are two: the data layer's rows are not read
    // through QSqlQuery on this database.
    {
        QString error;
        std::unique_ptr<ReportConnection> dataLayer = reportDataProvider()->open(kLogon, &error),
                                          second = reportDataProvider()->open(kLogon, &error);
        ASSERT_TRUE(dataLayer && second) << error.toStdString();
        QueryConnection viaQuery(std::move(second));
        const QString sql = QStringLiteral("SELECT IdArticulo FROM MA_ARTICULOS");
        const std::unique_ptr<ReportRows> direct = dataLayer->openRows(sql, {}, &error);
        const std::unique_ptr<ReportRows> query = viaQuery.openRows(sql, {}, &error);
        ASSERT_TRUE(direct && query) << error.toStdString();
        const ReportRows &d = *direct, &q = *query;
        EXPECT_NE(typeid(d), typeid(q));
    }
    for (const Kind &k : kinds()) {
        const QStringList direct = report(k.s);
        EXPECT_GT(direct.size(), 3) << k.name;
        EXPECT_EQ(direct, reportThrough<QueryConnection>(k.s)) << k.name;
        if (*k.mustShow) {
            EXPECT_TRUE(direct.join(QLatin1Char('\n')).contains(QString::fromUtf8(k.mustShow))) << k.name;
        }
    }
    // "ZZ-1" and "zz-1 " are one article (in pesos: 2 and 3 of both months,
    // 10.5 + 1.125 and 20.25 + 7.375 of both); "Ñz-1" and "nz-1" are two.
    const QStringList byArticle = report(state(0, 0));
    EXPECT_EQ(byArticle.filter(QStringLiteral("ZZ-1-Zeta | 10,00 | 23,25 | 55,25 | 32,00 | 57,92")).size(), 1)
        << byArticle.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(byArticle.filter(QStringLiteral("Ñz-1-Eñe")).size(), 1);
    EXPECT_EQ(byArticle.filter(QStringLiteral("nz-1-Ene")).size(), 1);
}

// The direct rows' cells written as bytes on the thread that reads them and
// made values again on another (a batch's keys): the value the rows give,
// type and all, for NULLs, whole numbers of any size, reals, texts with
// accents, embedded zeros or none at all, blobs, and the statistics' days,
// codes and amounts (the edge rows among them), one cell after the other in
// one run of bytes.
TEST_F(RowReading, CellsWrittenAsBytesReadBackAsTheirValues)
{
    QString error;
    const std::unique_ptr<ReportConnection> c = reportDataProvider()->open(kLogon, &error);
    ASSERT_TRUE(c) << error.toStdString();
    const QVariantList params{QVariant(),
                              QVariant(qlonglong(0)),
                              QVariant(qlonglong(-9007199254740993LL)),
                              QVariant(std::numeric_limits<qlonglong>::max()),
                              QVariant(2.5),
                              QVariant(-0.1),
                              QVariant(QString::fromUtf8("Ñandú ")),
                              QVariant(QString()),
                              QVariant(QStringLiteral("")),
                              QVariant(QString::fromUtf8("a\0b", 3)),
                              QVariant(QByteArray("\0\xff\x10", 3)),
                              QVariant(QByteArray(300, 'z'))};
    QStringList marks;
    for (qsizetype i = 0; i < params.size(); ++i)
        marks << QStringLiteral("?");
    const QStringList statements{
        QStringLiteral("SELECT ") + marks.join(QLatin1Char(',')),
        QStringLiteral(
            "SELECT FECHA, IDARTICULO, CUENTA, ArtMoneda, Consumo, ValorCosto, ValorVenta FROM QM_CORVAX_DIA"),
    };
    int rowsRead = 0;
    for (const QString &sql : statements) {
        const std::unique_ptr<ReportRows> rows =
            c->openRows(sql, sql.contains(QLatin1Char('?')) ? params : QVariantList(), &error);
        ASSERT_TRUE(rows) << error.toStdString();
        while (rows->next()) {
            ++rowsRead;
            const int columns = sql.contains(QLatin1Char('?')) ? int(params.size()) : 7;
            QByteArray bytes;
            for (int col = 0; col < columns; ++col)
                ASSERT_TRUE(rows->appendValue(col, &bytes)) << col;
            qsizetype at = 0;
            for (int col = 0; col < columns; ++col) {
                const QVariant expected = rows->value(col), read = rows->valueAt(bytes, &at);
                EXPECT_EQ(read.typeId(), expected.typeId()) << sql.toStdString() << " " << col;
                EXPECT_EQ(read.isNull(), expected.isNull()) << sql.toStdString() << " " << col;
                EXPECT_EQ(read, expected) << sql.toStdString() << " " << col;
            }
            EXPECT_EQ(at, bytes.size()) << sql.toStdString();
        }
        EXPECT_TRUE(rows->error().isEmpty()) << rows->error().toStdString();
    }
    EXPECT_GT(rowsRead, 16);
}

// The first stage grouped by the connection (into its temporary table, in
// the order the report nests its keys: each article's months together) gives
// the lines of the one statement that groups the rows itself: figures, order
// and labels, over the demo's statistics. (The edge rows above are left out:
// the statement groups codes that differ only in case apart, as the
// statistics table's column compares them, where the connection groups them
// as the server would.)
class StagedGrouping : public RowReading {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(prepareStatistics()); }
};

TEST_F(StagedGrouping, GivesTheReportOfTheOneStatement)
{
    for (const Kind &k : kinds()) {
        const QStringList grouped = report(k.s);
        EXPECT_GT(grouped.size(), 3) << k.name;
        EXPECT_EQ(grouped, reportThrough<StatementGroupingConnection>(k.s)) << k.name;
    }
}

// Two decimals with the locale's signs and groups, as QLocale writes them:
// the largest values, many at random and whole thousandths; a thousandth
// that is half a cent (-126.725 and 1.715, computed as 373.275 - 500 and
// 501.715 - 500, their doubles a few units of 500's last place off) goes to the even
// cent, where QLocale rounds its double away from zero or down; a value that
// rounds to zero from below is written as zero (QLocale writes "-0,00",
// which no report shows). Values at random within a thousandth of a cent of
// half a cent are left to the table of half cents below.
TEST(AmountTextTest, WritesWhatQLocaleWrites)
{
    std::vector<double> values{
        0.0,  -0.0,    -0.001,  0.994999, 1000,         -1234.5, 1e13, 99999999999999.99, 999999999999999.0,
        1e15, -0.0049, 1.0 / 3, -2.0 / 3, std::nan(""), HUGE_VAL};
    struct Thousandths {
        double v;
        long long units; // the decimal it stands for, in thousandths
    };
    std::vector<Thousandths> thousandths;
    QRandomGenerator random(20250131);
    for (int i = 0; i < 20000; ++i) {
        const double scale = std::pow(10.0, random.bounded(12));
        const double v = (random.generateDouble() - 0.5) * scale;
        const double c = std::abs(v) * 100, fraction = c - std::floor(c);
        if (std::abs(fraction - 0.5) > std::max(64 * std::ldexp(1.0, std::ilogb(std::max(c, 1.0)) - 52), 1e-3))
            values.push_back(v);
        const long long k = random.bounded(1000000);
        thousandths.push_back({double(k) / 1000.0 - 500.0, k - 500000}); // whole thousandths
    }
    const QLocale saved;
    for (const QLocale &locale : {QLocale(QLocale::Spanish, QLocale::Argentina), QLocale(QLocale::German),
                                  QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French),
                                  QLocale(QLocale::Hindi, QLocale::India), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale::setDefault(locale);
        const AmountText amounts;
        int wrong = 0;
        for (const double v : values) {
            const QString expected = locale.toString(std::abs(v) < 0.005 ? 0.0 : v, 'f', 2);
            if (amounts.text(v) != expected && ++wrong < 5)
                ADD_FAILURE() << locale.name().toStdString() << ": " << v << " written "
                              << amounts.text(v).toStdString() << ", expected " << expected.toStdString();
        }
        for (const Thousandths &t : thousandths) {
            const long long magnitude = t.units < 0 ? -t.units : t.units;
            long long cents = magnitude / 10;
            if (magnitude % 10 > 5 || (magnitude % 10 == 5 && cents % 2 != 0))
                ++cents;
            const QString expected =
                locale.toString(cents == 0 ? 0.0 : double(t.units < 0 ? -cents : cents) / 100.0, 'f', 2);
            if (amounts.text(t.v) != expected && ++wrong < 5)
                ADD_FAILURE() << locale.name().toStdString() << ": " << t.v << " written "
                              << amounts.text(t.v).toStdString() << ", expected " << expected.toStdString();
        }
        for (const double v : {-0.0, -0.001, -0.0049, -1e-12, -0.005})
            EXPECT_EQ(amounts.text(v), locale.toString(0.0, 'f', 2)) << locale.name().toStdString() << " " << v;
        EXPECT_EQ(wrong, 0) << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

// Amounts of half a cent, whose doubles lie on them, below or above them,
// and a figure added up from the stored doubles: ties to the even cent.
TEST(AmountTextTest, HalfCentsGoToTheEvenCent)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    const AmountText amounts;
    const struct {
        double v;
        const char *text;
    } cases[] = {
        {0.125, "0,12"},
        {0.375, "0,38"},
        {-0.125, "-0,12"},
        {2.675, "2,68"},
        {1.005, "1,00"},
        {0.005, "0,00"},
        {0.015, "0,02"},
        {356906.685, "356.906,68"},
        {356906.695, "356.906,70"},
        {-20400.645, "-20.400,64"},
        {1.005 + 1.005 + 1.005, "3,02"},
        {42350.28 + 314556.405, "356.906,68"},
        {2.6749, "2,67"},
        {2.6751, "2,68"},
        {999.995, "1.000,00"},
        {123456789.125, "123.456.789,12"},
        {7.0 / 8, "0,88"},
        {373.275 - 500.0, "-126,72"},
        {501.715 - 500.0, "1,72"},
        {1000000.0 - 999998.285, "1,72"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(amounts.text(c.v), QString::fromUtf8(c.text)) << c.v;
    QLocale::setDefault(saved);
}

// An exact decimal in ten-thousandths (a sum the grouping kept exact) is
// written rounded to the cent, ties to the even cent, at any size the units
// hold (past what a double tells apart); within a double's reach it is what
// the decimal's double is written as, in every locale.
TEST(AmountTextTest, UnitsAreWrittenAsTheirDecimal)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    const AmountText amounts;
    const struct {
        qint64 units;
        const char *text;
    } cases[] = {
        {0, "0,00"},
        {50, "0,00"},
        {-50, "0,00"},
        {150, "0,02"},
        {-150, "-0,02"},
        {121358336480950, "12.135.833.648,10"},
        {121358336480850, "12.135.833.648,08"},
        {234567891612750, "23.456.789.161,28"},
        {9000000000000000050, "900.000.000.000.000,00"},
        {9000000000000000150, "900.000.000.000.000,02"},
        {std::numeric_limits<qint64>::max(), "922.337.203.685.477,58"},
        {std::numeric_limits<qint64>::min(), "-922.337.203.685.477,58"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(amounts.unitsText(c.units), QString::fromUtf8(c.text)) << c.units;
        EXPECT_EQ(amounts.exactText(sqlitegroups::ExactSum{c.units, 0, 0}), QString::fromUtf8(c.text)) << c.units;
    }
    QRandomGenerator random(20261214);
    for (const QLocale &locale : {QLocale(QLocale::Spanish, QLocale::Argentina), QLocale(QLocale::German),
                                  QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::French),
                                  QLocale(QLocale::Hindi, QLocale::India), QLocale(QLocale::Arabic, QLocale::Egypt)}) {
        QLocale::setDefault(locale);
        const AmountText inLocale;
        int wrong = 0;
        for (int i = 0; i < 5000; ++i) {
            const qint64 units = qint64(random.bounded(2000000000)) * (i % 3 == 0 ? 50 : i % 3 == 1 ? 1 : 1000) - 5000;
            if (inLocale.unitsText(units) != inLocale.text(double(units) / 1e4) && ++wrong < 5)
                ADD_FAILURE() << locale.name().toStdString() << ": " << units << " written "
                              << inLocale.unitsText(units).toStdString() << ", the double "
                              << inLocale.text(double(units) / 1e4).toStdString();
        }
        EXPECT_EQ(wrong, 0) << locale.name().toStdString();
    }
    QLocale::setDefault(saved);
}

// A sum held exactly in its three parts (ten-thousandths, nanos of decimals
// of more places, 2^-64 of values that are no decimals) is rounded once, as
// a whole, to the cent: a fifth decimal decides the cent (,12505 is ,13), a
// tie goes to the even cent wherever its parts lie, a binary rest a hair
// below or above half a cent is no tie; past the 64 bits of the cents the
// locale writes it.
TEST(AmountTextTest, ExactSumsAreRoundedOnce)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    const AmountText amounts;
    const __int128 halfCentBinary = (static_cast<__int128>(1) << 64) / 200; // 0,005 less a little
    const struct {
        sqlitegroups::ExactSum sum;
        const char *text;
    } cases[] = {
        {{0, 1000000000125050000, 0}, "1.000.000.000,13"},
        {{0, -1000000000125050000, 0}, "-1.000.000.000,13"},
        {{0, 1000000000124950000, 0}, "1.000.000.000,12"},
        {{0, static_cast<__int128>(100000000000005) * 1000000, 0}, "100.000.000.000,00"},
        {{0, static_cast<__int128>(100000000000015) * 1000000, 0}, "100.000.000.000,02"},
        {{12300, 5000000, 0}, "1,24"}, // 1,23 and half a cent: the even cent
        {{12500, 5000000, 0}, "1,26"}, // 1,25 and half a cent
        {{-12300, -5000000, 0}, "-1,24"},
        {{0, 0, halfCentBinary}, "0,00"},     // below half a cent
        {{0, 0, halfCentBinary + 1}, "0,01"}, // above it
        {{0, 0, -halfCentBinary - 1}, "-0,01"},
        {{0, -4999999, 0}, "0,00"}, // never "-0,00"
        {{100, 4999999, halfCentBinary / 10000000}, "0,01"},
        {{std::numeric_limits<qint64>::max(), static_cast<__int128>(1) << 120, 0}, nullptr},
    };
    for (const auto &c : cases) {
        const QString text = amounts.exactText(c.sum);
        if (c.text)
            EXPECT_EQ(text, QString::fromUtf8(c.text)) << text.toStdString();
        else
            EXPECT_FALSE(text.isEmpty());
    }
    QLocale::setDefault(saved);
}

// A quotient (a percentage, an amount divided by a rate) is rounded on its
// own value: near half a cent is not half a cent. A quotient that is half a
// cent (an amount divided by a rate of 1, 1.25 / 4) lies within a few units
// of its double's last place of it and goes to the even cent. The same
// doubles written as decimal sums keep the tie rule beside them.
TEST(AmountTextTest, QuotientsRoundOnTheirOwnValue)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    const AmountText amounts;
    const struct {
        double v;
        const char *quotient, *sum;
    } cases[] = {
        {35.4349999, "35,43", "35,44"},                 // a margin's percentage: 35,434999...
        {35.43499999999, "35,43", "35,44"},             // closer still
        {35.435000001, "35,44", "35,44"},               // just above the half
        {-35.4349999, "-35,43", "-35,44"},              // a loss
        {2.675, "2,68", "2,68"},                        // half a cent, its double just below it
        {1.25 / 4 / 100 * 100, "0,31", "0,31"},         // 0.3125: no half
        {0.125, "0,12", "0,12"},                        // exactly half a cent: the even cent
        {471691.325 / 1.0, "471.691,32", "471.691,32"}, // an amount divided by a rate of 1
        {-4601.905000000001 / 1.0, "-4.601,90", "-4.601,90"},
        {100.0 * 2 / 3, "66,67", "66,67"}, // no half near
        {-0.004999, "0,00", "0,00"},       // no "-0,00"
        {12345.6749999 / 1.0, "12.345,67", "12.345,68"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(amounts.text(c.v, true), QString::fromUtf8(c.quotient)) << c.v;
        EXPECT_EQ(amounts.text(c.v), QString::fromUtf8(c.sum)) << c.v;
    }
    // Quotients of whole cents by a rate, against the rounding of the double
    // itself (long double carries the product's digits), ties apart.
    QRandomGenerator random(20261214);
    int wrong = 0;
    for (int i = 0; i < 20000; ++i) {
        const double amount = double(random.bounded(100000000)) / 100.0, rate = 1.0 + random.bounded(5000) / 100.0;
        const double q = amount / rate;
        qint64 cents = 0;
        ASSERT_TRUE(AmountText::roundedCents(q, &cents, true));
        const long double exact = static_cast<long double>(q) * 100.0L;
        const double off = std::abs(static_cast<double>(exact - std::floor(exact)) - 0.5);
        const qint64 want = qint64(std::floor(exact + 0.5L));
        if (cents != want && off > 16 * std::ldexp(1.0, std::ilogb(std::max(1.0, q * 100)) - 52) && ++wrong < 5)
            ADD_FAILURE() << q << " to " << cents << " cents, expected " << want;
    }
    EXPECT_EQ(wrong, 0);
    QLocale::setDefault(saved);
}

} // namespace
