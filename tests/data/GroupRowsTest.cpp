// The embedded provider's own grouping (a hash table in one pass) against
// SQLite's GROUP BY over the same rows: the same groups, sums and order,
// texts grouped by the NOCASE collation, NULLs and numbers as SQL has them.
#include "DataTestSupport.h"
#include "DbProvider.h"
#include "SqliteFunctions.h"
#include "SqliteGroups.h"
#include "SqlDialect.h"
#include "SqliteRowReader.h"
#include "ThreadBudget.h"

#include <QDate>
#include <QScopeGuard>
#include <QThread>
#include <sqlite3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using datatest::TempDatabase;

namespace {

const char kSchema[] = "CREATE TABLE VENTAS (CODIGO TEXT COLLATE NOCASE, ZONA TEXT COLLATE NOCASE, NUM, "
                       "CANTIDAD REAL, IMPORTE REAL);"
                       "CREATE TABLE MOVS (FECHA TEXT NOT NULL, CODIGO TEXT COLLATE NOCASE, NUM, CANTIDAD REAL, "
                       "IMPORTE REAL);"
                       "CREATE INDEX IX_MOVS_FECHA ON MOVS (FECHA);";

struct Venta {
    QVariant codigo, zona, num, cantidad, importe;
};

const Venta kVentas[] = {
    {QStringLiteral("A1"), QStringLiteral("Norte"), 1, 2.0, 10.5},
    {QStringLiteral("a1 "), QStringLiteral("NORTE"), 1.0, 3.0, 0.25}, // case, trailing blank, 1 and 1.0
    {QStringLiteral("Á1"), QStringLiteral("norte"), QStringLiteral("1"), 4.0, QVariant()}, // accent; text "1"
    {QStringLiteral("B7"), QStringLiteral("Sur"), 2, QVariant(), QVariant()},              // sums of nothing
    {QVariant(), QStringLiteral("Sur"), 2, 1.5, 7.0},                                      // NULL keys group
    {QVariant(), QStringLiteral("sur"), 2, 2.5, 1.0},
    {QStringLiteral("ÑANDÚ"), QStringLiteral("Este"), 3, 10.0, 100.0},
    {QStringLiteral("nandu"), QStringLiteral("Este"), 3, 1.0, 1.0}, // Ñ is not N
    {QStringLiteral("ñandu"), QStringLiteral("ESTE"), 3, 5.0, 50.0},
    {QStringLiteral("C3"), QStringLiteral("Oeste"), 4, -1.0, -20.0},
};

struct Opened {
    TempDatabase db{QString::fromLatin1(kSchema)};
    ado::Connection cnn;
    Opened()
    {
        cnn.Open(db.connectionText());
        for (const Venta &v : kVentas)
            cnn.Execute(QStringLiteral("INSERT INTO VENTAS VALUES (?, ?, ?, ?, ?)"),
                        {v.codigo, v.zona, v.num, v.cantidad, v.importe});
    }
    QVector<QVector<QVariant>> rows(const QString &sql)
    {
        ado::Recordset rs = cnn.Execute(sql);
        QVector<QVector<QVariant>> out;
        for (; !rs.Eof(); rs.MoveNext()) {
            QVector<QVariant> row;
            for (int i = 0; i < rs.FieldCount(); ++i)
                row << rs.Fields(i).Value();
            out << row;
        }
        return out;
    }
};

// Two rows of groups are the same when their keys are equal as GROUP BY
// finds them (texts by the collation) and their sums are equal to far more
// digits than any report shows (the provider's sums are the decimal sums of
// the amounts: they may differ from SQLite's sum of the doubles in the last
// bits).
void expectSameRows(const QVector<QVector<QVariant>> &got, const QVector<QVector<QVariant>> &want, int keys,
                    const char *what)
{
    ASSERT_EQ(got.size(), want.size()) << what;
    for (int r = 0; r < got.size(); ++r) {
        ASSERT_EQ(got[r].size(), want[r].size()) << what;
        for (int c = 0; c < got[r].size(); ++c) {
            const QVariant &g = got[r][c], &w = want[r][c];
            const QString where = QStringLiteral("%1, row %2, column %3").arg(QLatin1String(what)).arg(r).arg(c);
            EXPECT_EQ(g.isNull(), w.isNull()) << qPrintable(where);
            if (g.isNull() || w.isNull())
                continue;
            if (c < keys && w.typeId() == QMetaType::QString) {
                EXPECT_EQ(sqlitefn::compareText(g.toString(), w.toString()), 0)
                    << qPrintable(where + QStringLiteral(": ") + g.toString() + QStringLiteral(" / ") + w.toString());
            } else {
                EXPECT_NEAR(g.toDouble(), w.toDouble(), 1e-10 * std::max(1.0, std::abs(w.toDouble())))
                    << qPrintable(where);
            }
        }
    }
}

// A grouping of `table` by `keys` (a list of columns, or ""), summing
// CANTIDAD and IMPORTE * `factor` (a bound value), rows of `where` (or all).
ado::GroupRequest sumsRequest(const QString &table, const QString &keys, const QString &where = QString(),
                              int factor = 3)
{
    ado::GroupRequest req;
    req.sql = QStringLiteral("SELECT ") + (keys.isEmpty() ? QString() : keys + QStringLiteral(", "))
        + QStringLiteral("CANTIDAD, IMPORTE * ? FROM ") + table
        + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    req.params = {factor};
    req.keys = keys.isEmpty() ? 0 : int(keys.split(QLatin1Char(',')).size());
    req.sums = 2;
    req.sortSum = 0;
    req.table = QStringLiteral("RP_PRUEBA");
    return req;
}

// What SQLite's GROUP BY gives for such a request.
QString groupBySql(const QString &table, const ado::GroupRequest &req, const QString &keys,
                   const QString &where = QString())
{
    QString sql = QStringLiteral("SELECT ") + (keys.isEmpty() ? QString() : keys + QStringLiteral(", "))
        + QStringLiteral("SUM(CANTIDAD) AS s0, SUM(IMPORTE * %1) FROM ").arg(req.params.value(0).toInt()) + table
        + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    if (!keys.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + keys;
    if (req.top > 0)
        sql += QStringLiteral(" ORDER BY s0 %1 LIMIT %2")
                   .arg(req.descending ? QStringLiteral("DESC") : QStringLiteral("ASC"))
                   .arg(req.top);
    return sql;
}

// The groups a request writes, in their order.
QVector<QVector<QVariant>> grouped(Opened &o, const ado::GroupRequest &req, const char *what)
{
    QString error;
    EXPECT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << what << ": " << qPrintable(error);
    return o.rows(QStringLiteral("SELECT * FROM RP_PRUEBA ORDER BY rowid"));
}

ado::GroupRequest movsRequest(const QString &keys, const QString &where = QString())
{
    return sumsRequest(QStringLiteral("MOVS"), keys, where);
}

QString movsGroupBy(const ado::GroupRequest &req, const QString &keys, const QString &where = QString())
{
    return groupBySql(QStringLiteral("MOVS"), req, keys, where);
}

struct Caso {
    const char *name;
    const char *keys;  // the key columns, or ""
    const char *where; // a condition, or ""
    int top;
    bool descending;
};

TEST(GroupRows, GivesWhatGroupByGives)
{
    const Caso casos[] = {
        {"one text key", "CODIGO", "", 0, true},
        {"two text keys", "ZONA, CODIGO", "", 0, true},
        {"numbers and texts", "NUM", "", 0, true},
        {"no key", "", "", 0, true},
        {"no key and no rows", "", "CANTIDAD > 1000", 0, true},
        {"keys and no rows", "CODIGO", "CANTIDAD > 1000", 0, true},
        {"first two by quantity", "CODIGO", "", 2, true},
        {"last two by quantity", "CODIGO", "", 2, false},
        {"top above the groups", "ZONA", "", 50, true},
    };
    Opened o;
    for (const Caso &c : casos) {
        const QString keys = QString::fromLatin1(c.keys), where = QString::fromLatin1(c.where);
        ado::GroupRequest req = sumsRequest(QStringLiteral("VENTAS"), keys, where, 2);
        req.top = c.top;
        req.descending = c.descending;
        expectSameRows(grouped(o, req, c.name), o.rows(groupBySql(QStringLiteral("VENTAS"), req, keys, where)),
                       req.keys, c.name);
    }
}

// A grouping of a statement's first column, summing its second, into RP_PRUEBA.
ado::GroupRequest oneKeyOneSum(const QString &sql)
{
    ado::GroupRequest req;
    req.sql = sql;
    req.keys = 1;
    req.sums = 1;
    req.table = QStringLiteral("RP_PRUEBA");
    return req;
}

TEST(GroupRows, TheTableJoinsAndGroupsAsItsKeys)
{
    Opened o;
    ado::GroupRequest req = oneKeyOneSum(QStringLiteral("SELECT CODIGO, CANTIDAD FROM VENTAS"));
    QString error;
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    // the key column compares by the collation, as the statistics' codes do
    EXPECT_EQ(o.rows(QStringLiteral("SELECT v0 FROM RP_PRUEBA WHERE g0 = 'a1'")).value(0).value(0).toDouble(), 9.0);
    EXPECT_EQ(o.rows(QStringLiteral("SELECT v0 FROM RP_PRUEBA WHERE g0 = 'Ñandu'")).value(0).value(0).toDouble(), 15.0);
    // a second grouping replaces the table
    req.sql = QStringLiteral("SELECT ZONA, CANTIDAD FROM VENTAS");
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    EXPECT_EQ(o.rows(QStringLiteral("SELECT count(*) FROM RP_PRUEBA")).value(0).value(0).toInt(), 4);
}

TEST(GroupRows, RefusesWhatItCannotRun)
{
    Opened o;
    QString error;
    ado::GroupRequest req = oneKeyOneSum(QStringLiteral("SELECT CODIGO, CANTIDAD FROM NO_EXISTE"));
    EXPECT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(o.cnn.Errors().Count(), 1);

    req.sql = QStringLiteral("SELECT CODIGO, CANTIDAD FROM VENTAS");
    req.table = QStringLiteral("x; DROP TABLE VENTAS");
    error.clear();
    EXPECT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Failed);
    EXPECT_EQ(o.rows(QStringLiteral("SELECT count(*) FROM VENTAS")).value(0).value(0).toInt(), 10);

    req.table = QStringLiteral("RP_PRUEBA");
    req.keys = 3; // more than the statement's columns
    EXPECT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Failed);
}

// Rows over five months of 2025 (none in April), keys of every kind: texts
// the collation finds equal and apart, NULLs, numbers stored as integer, real
// and text (negative, zero and minus zero), blobs; amounts with decimals, some
// NULL.
void fillMovs(Opened &o, int rows)
{
    const QVariant codes[] = {
        QStringLiteral("A1"),    QStringLiteral("a1 "),   QStringLiteral("Á1"), QStringLiteral("ñandu"),
        QStringLiteral("ÑANDU"), QStringLiteral("nandu"), QVariant(),           QStringLiteral("B7"),
        QStringLiteral("b7"),    QStringLiteral("C3")};
    const QVariant nums[] = {
        1, 1.0, QStringLiteral("1"), 2, QVariant(), 3.5, -0.0, -2.5, 0, QByteArray("\0b", 2), QByteArray("\0", 1)};
    const char *months[] = {"2025-01", "2025-02", "2025-03", "2025-05", "2025-06"};
    o.cnn.BeginTrans();
    for (int i = 0; i < rows; ++i) {
        const QString fecha =
            QStringLiteral("%1-%2").arg(QLatin1String(months[(i / 3) % 5])).arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        o.cnn.Execute(QStringLiteral("INSERT INTO MOVS VALUES (?, ?, ?, ?, ?)"),
                      {fecha, codes[(i * 7) % 10], nums[(i * 5) % 11], ((i * 37) % 1001) / 100.0 - 2.37,
                       i % 11 == 0 ? QVariant() : QVariant(((i * 53) % 997) * 0.01 + 1e-3 * (i % 7))});
    }
    o.cnn.CommitTrans();
}

// The parts of a MOVS request: its rows from each date of `starts` to the
// next one (the last to the end).
void splitByDate(ado::GroupRequest *req, const QStringList &starts)
{
    for (int n = 0; n < starts.size(); ++n) {
        ado::GroupPart part{
            req->sql
                + (req->sql.contains(QLatin1String(" WHERE ")) ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")),
            req->params};
        part.sql += QStringLiteral("FECHA >= ?");
        part.params << starts.at(n);
        if (n + 1 < starts.size()) {
            part.sql += QStringLiteral(" AND FECHA < ?");
            part.params << starts.at(n + 1);
        }
        req->parts.append(part);
    }
}

// Parts read in parallel, each on a connection of its own: the groups, sums
// and order of GROUP BY over the whole, and of the same request read in one
// pass. Read three ways: parts of different sizes, one of them empty
// (April); more parts than readers whose rows come in runs of one key, as a
// part read through an index on its date and key gives them (a run is looked
// up once while other readers add to the same groups; texts the collation
// finds equal but written apart, "A1" and "a1 ", come in runs of their own);
// and those with every partition of the shared groups held by another reader
// (each reader's rows kept in groups of its own, merged at the end).
TEST(GroupRows, PartsReadInParallelGiveWhatGroupByGives)
{
    const Caso casos[] = {
        {"text key", "CODIGO", "", 0, true},
        {"numbers and texts", "NUM", "", 0, true},
        {"two keys", "NUM, CODIGO", "", 0, true},
        {"no key", "", "", 0, true},
        {"first three", "CODIGO, NUM", "", 3, true},
        {"last three", "CODIGO, NUM", "", 3, false},
        {"top above the groups", "CODIGO", "", 50, true},
        {"a condition of its own", "CODIGO", "CANTIDAD > 0", 0, true},
        // the day the parts are split by among the keys: each group in one
        // part (partsApart), every reader keeping its own groups
        {"by the day of the parts", "FECHA, CODIGO", "", 0, true},
    };
    QStringList everyNineDays;
    for (QDate day(2025, 1, 1); day < QDate(2025, 7, 1); day = day.addDays(9))
        everyNineDays << day.toString(Qt::ISODate);
    const struct Lectura {
        const char *name;
        QStringList starts;
        bool inRuns, held;
    } lecturas[] = {
        {"uneven parts",
         {QStringLiteral("2025-01-01"), QStringLiteral("2025-01-10"), QStringLiteral("2025-04-01"),
          QStringLiteral("2025-05-01"), QStringLiteral("2025-06-20")},
         false,
         false},
        {"rows in runs of one key", everyNineDays, true, false},
        {"every partition held", everyNineDays, true, true},
    };
    Opened o;
    fillMovs(o, 6000);
    // Few rows: one reader reads every part; with a reader for every row
    // planned, as many readers as there are processors, up to one a part.
    for (const size_t perReader : {ado::kSqliteGroupRowsPerReader, size_t(1)})
        for (const Lectura &l : lecturas)
            for (const Caso &c : casos) {
                const QString keys = QString::fromLatin1(c.keys), where = QString::fromLatin1(c.where);
                if (l.inRuns && keys.isEmpty())
                    continue;
                SCOPED_TRACE(l.name);
                SCOPED_TRACE(perReader == 1 ? "many readers" : "one reader");
                const testsupport::Gancho readers(&ado::setSqliteGroupRowsPerReader, perReader,
                                                  ado::kSqliteGroupRowsPerReader);
                const testsupport::Gancho partitions(&ado::setSqliteGroupsAlwaysHeld, l.held);
                ado::GroupRequest whole = movsRequest(keys, where);
                whole.top = c.top;
                whole.descending = c.descending;
                ado::GroupRequest parts = whole;
                splitByDate(&parts, l.starts);
                parts.partsApart = keys.startsWith(QLatin1String("FECHA"));
                if (l.inRuns) {
                    const QString byKeys = QStringLiteral(" ORDER BY ") + keys;
                    for (ado::GroupPart &part : parts.parts)
                        part.sql += byKeys;
                    whole.sql += byKeys;
                }
                const auto want = o.rows(movsGroupBy(whole, keys, where));
                ASSERT_FALSE(want.isEmpty()) << c.name;
                expectSameRows(grouped(o, parts, c.name), want, whole.keys, c.name);
                expectSameRows(grouped(o, whole, c.name), want, whole.keys, c.name);
            }
}

// The parts are what is read: a request whose parts leave rows out sums
// only theirs; a part that cannot be read on another connection (no such
// table there) leaves the request to the one pass over its statement.
TEST(GroupRows, ThePartsAreWhatIsRead)
{
    if (platform::threadsFor(platform::ThreadPool::GroupingReaders) < 2)
        GTEST_SKIP() << "one processor: the parts are not read apart";
    Opened o;
    fillMovs(o, 600);
    const testsupport::Gancho readers(&ado::setSqliteGroupRowsPerReader, size_t(1), ado::kSqliteGroupRowsPerReader);
    ado::GroupRequest req = movsRequest(QStringLiteral("CODIGO"));
    splitByDate(&req, {QStringLiteral("2025-01-01"), QStringLiteral("2025-02-01"), QStringLiteral("2025-03-01")});
    req.parts.removeLast(); // March on are left out
    expectSameRows(grouped(o, req, "January and February"),
                   o.rows(movsGroupBy(req, QStringLiteral("CODIGO"), QStringLiteral("FECHA < '2025-03-01'"))), 1,
                   "January and February");

    req.parts.last().sql.replace(QLatin1String("FROM MOVS"), QLatin1String("FROM NO_EXISTE"));
    expectSameRows(grouped(o, req, "a part fails"), o.rows(movsGroupBy(req, QStringLiteral("CODIGO"))), 1,
                   "a part fails");
}

// Where other connections would not see what this one sees, the request is
// read in one pass here: rows written by a transaction not yet committed, a
// temporary table that hides the table the parts name.
TEST(GroupRows, PartsAreReadHereWhereOnlyThisConnectionSees)
{
    Opened o;
    fillMovs(o, 300);
    ado::GroupRequest req = movsRequest(QStringLiteral("CODIGO"));
    splitByDate(&req, {QStringLiteral("2025-01-01"), QStringLiteral("2025-03-01")});

    o.cnn.BeginTrans();
    o.cnn.Execute(QStringLiteral("INSERT INTO MOVS VALUES ('2025-05-02', 'nuevo', 1, 1000, 1)"));
    o.cnn.Execute(QStringLiteral("DELETE FROM MOVS WHERE FECHA < '2025-02-01'"));
    const auto inTransaction = grouped(o, req, "in a transaction");
    expectSameRows(inTransaction, o.rows(movsGroupBy(req, QStringLiteral("CODIGO"))), 1, "in a transaction");
    EXPECT_EQ(o.rows(QStringLiteral("SELECT v0 FROM RP_PRUEBA WHERE g0 = 'NUEVO'")).value(0).value(0).toDouble(), 1000);
    o.cnn.RollbackTrans();

    // SQLite's own statements, on the connection itself (the data layer refuses them: a temporary table
    // of SQLite's own, its schemas named)
    ASSERT_EQ(sqlite3_exec(ado::sqliteHandle(o.cnn.database()),
                           "CREATE TEMP TABLE MOVS (FECHA TEXT NOT NULL, CODIGO TEXT COLLATE NOCASE, NUM, CANTIDAD "
                           "REAL, IMPORTE REAL)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(ado::sqliteHandle(o.cnn.database()),
                           "INSERT INTO temp.MOVS SELECT * FROM main.MOVS WHERE FECHA >= '2025-05-01'", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    expectSameRows(grouped(o, req, "a temporary table"), o.rows(movsGroupBy(req, QStringLiteral("CODIGO"))), 1,
                   "a temporary table");
}

// A group shows the first of its texts in binary order, whichever came first
// and in whichever part: "b7 " then "b7" shows "b7"; "b7" then "B7 " shows "B7 ".
TEST(GroupRows, AGroupShowsTheFirstOfItsTextsInBinaryOrder)
{
    Opened o;
    const char *rows[][2] = {{"2025-01-05", "b7 "},
                             {"2025-01-06", "b7"},
                             {"2025-03-01", "ñandu "},
                             {"2025-03-02", "ñandu"},
                             {"2025-05-01", "Ñandu "}};
    for (const auto &r : rows)
        o.cnn.Execute(QStringLiteral("INSERT INTO MOVS VALUES (?, ?, 1, 1, 1)"),
                      {QString::fromUtf8(r[0]), QString::fromUtf8(r[1])});
    ado::GroupRequest req = movsRequest(QStringLiteral("CODIGO"), QStringLiteral("FECHA < '2025-05-01'"));
    const auto shown = [&](const char *what) {
        QStringList out;
        for (const auto &row : grouped(o, req, what))
            out << row.value(0).toString();
        out.sort();
        return out;
    };
    EXPECT_EQ(shown("one pass"), (QStringList{QStringLiteral("b7"), QStringLiteral("ñandu")}));
    const testsupport::Gancho readers(&ado::setSqliteGroupRowsPerReader, size_t(1), ado::kSqliteGroupRowsPerReader);
    o.cnn.Execute(QStringLiteral("INSERT INTO MOVS VALUES ('2025-04-30', 'B7 ', 1, 1, 1)"));
    req = movsRequest(QStringLiteral("CODIGO"));
    splitByDate(&req, {QStringLiteral("2025-01-01"), QStringLiteral("2025-03-02"), QStringLiteral("2025-04-01")});
    EXPECT_EQ(shown("in parts"), (QStringList{QStringLiteral("B7 "), QStringLiteral("Ñandu ")}));
}

// Sums are the decimal sums of the amounts the rows hold (each double read
// as the decimal of four places it stands for, added as whole units), the
// same in one pass and in parts: 1e16 + 1 + 1 - 1e16 + 0.1 + 0.2 + 0.3 is 2.6
// and three times each of them 7.8, where a running sum of the doubles gives
// 0 or 7.800000000000001; and half a cent stays half a cent (1.005 three
// times is 3.015, where the doubles add up to 3.0149999999999997).
TEST(GroupRows, SumsAreTheDecimalSumsOfTheRows)
{
    Opened o;
    const double amounts[] = {1e16, 1, 1, -1e16, 0.1, 0.2, 0.3};
    for (int i = 0; i < 7; ++i)
        o.cnn.Execute(QStringLiteral("INSERT INTO MOVS VALUES (?, 'A', 1, ?, ?)"),
                      {QStringLiteral("2025-0%1-01").arg(i + 1), amounts[i], amounts[6 - i]});
    for (int i = 0; i < 3; ++i)
        o.cnn.Execute(QStringLiteral("INSERT INTO MOVS VALUES (?, 'B', 1, 1.005, 0)"),
                      {QStringLiteral("2025-0%1-15").arg(i + 1)});
    ado::GroupRequest whole = movsRequest(QStringLiteral("CODIGO"));
    ado::GroupRequest parts = whole;
    splitByDate(&parts, {QStringLiteral("2025-01-01"), QStringLiteral("2025-03-01"), QStringLiteral("2025-05-01")});
    const testsupport::Gancho readers(&ado::setSqliteGroupRowsPerReader, size_t(1), ado::kSqliteGroupRowsPerReader);
    for (const ado::GroupRequest *req : {&whole, &parts}) {
        const char *what = req == &whole ? "one pass" : "in parts";
        grouped(o, *req, what);
        const auto rows = o.rows(QStringLiteral("SELECT g0, v0, v1 FROM RP_PRUEBA ORDER BY g0"));
        ASSERT_EQ(rows.size(), 2) << what;
        EXPECT_EQ(rows[0].value(1).toDouble(), 2.6) << what;
        EXPECT_EQ(rows[0].value(2).toDouble(), 7.8) << what;
        EXPECT_EQ(rows[1].value(1).toDouble(), 3.015) << what;
        EXPECT_EQ(rows[1].value(2).toDouble(), 0.0) << what;
    }
}

// Rows that give their scale after their values (the yearly totals' whole
// ten-thousandths beside the monthly rows' amounts): a whole number over
// 10000 is added as those ten-thousandths, past what a double holds (2^53:
// 950.000.000.000,0005 and 0,0005 are 950.000.000.000,001 to the last
// unit), any other value divided by its scale, a value over no scale none;
// in one pass and in parts.
TEST(GroupRows, ScaledRowsAddWholeTenThousandthsExactly)
{
    Opened o;
    const struct {
        const char *fecha, *codigo;
        QVariant num;
        int scale;
    } rows[] = {
        {"2025-01-10", "A", qint64(9500000000000005), 10000},
        {"2025-02-10", "A", 0.0005, 1},
        {"2025-03-10", "A", qint64(3), 10000},
        {"2025-01-20", "B", 2.5, 10000},
        {"2025-02-20", "B", qint64(7), 0},
        {"2025-03-20", "B", 1.25, 1},
    };
    for (const auto &r : rows)
        o.cnn.Execute(QStringLiteral("INSERT INTO MOVS VALUES (?, ?, ?, ?, 0)"),
                      {QLatin1String(r.fecha), QLatin1String(r.codigo), r.num, r.scale});
    ado::GroupRequest whole;
    whole.sql = QStringLiteral("SELECT CODIGO, NUM, CANTIDAD FROM MOVS");
    whole.keys = 1;
    whole.sums = 1;
    whole.scaled = true;
    whole.exactSums = true;
    whole.table = QStringLiteral("RP_PRUEBA");
    ado::GroupRequest parts = whole;
    splitByDate(&parts, {QStringLiteral("2025-01-01"), QStringLiteral("2025-02-01"), QStringLiteral("2025-03-01")});
    const testsupport::Gancho readers(&ado::setSqliteGroupRowsPerReader, size_t(1), ado::kSqliteGroupRowsPerReader);
    for (const ado::GroupRequest *req : {&whole, &parts}) {
        const char *what = req == &whole ? "one pass" : "in parts";
        grouped(o, *req, what);
        const auto sums = o.rows(QStringLiteral("SELECT g0, v0, x0 FROM RP_PRUEBA ORDER BY g0"));
        ASSERT_EQ(sums.size(), 2) << what;
        const QByteArray bytes = sums[0].value(2).toByteArray();
        sqlitegroups::ExactSum a;
        ASSERT_TRUE(sqlitegroups::ExactSum::fromBytes(bytes.constData(), size_t(bytes.size()), &a)) << what;
        EXPECT_EQ(a, (sqlitegroups::ExactSum{9500000000000013, 0, 0})) << what;
        EXPECT_EQ(sums[1].value(1).toDouble(), 1.25025) << what; // 2,5 / 10000 + 1,25; the 7 over no scale, none
    }
    QString error;
    ado::GroupRequest wrong = whole;
    wrong.scaled = false; // a column more than the request says
    EXPECT_EQ(o.cnn.GroupRows(wrong, &error), ado::GroupResult::Failed);
}

// Thousands of groups, spread over every partition of the keys, read by the
// parts' readers into the shared groups or kept apart by each and merged:
// each group keeps its key values as the rows stored them (integers as
// integers, reals as reals, integers beyond 2^53, integral reals beyond it,
// minus zero, texts, blobs, NULLs), in GROUP BY's order, with its sums; read
// in parts and in one pass.
TEST(GroupRows, ManyGroupsKeepTheirValuesAndOrder)
{
    // the storage classes read back with SQLite's typeof and quote: the program's own statements
    const sqldialect::ProgramValueFunctions own;
    Opened o;
    const QVariant kinds[] = {QVariant(), qint64(1) << 60, 1e20, -0.0, QByteArray("\0x", 2), QStringLiteral("n")};
    const char *months[] = {"2025-01", "2025-02", "2025-03", "2025-05", "2025-06"};
    o.cnn.BeginTrans();
    for (int i = 0; i < 12000; ++i) {
        // NUM: one kind of value per group (the value GROUP BY shows is then
        // the one every row has)
        const int g = i % 2400;
        QVariant num;
        switch (g % 8) {
        case 0: num = g; break;
        case 1: num = g + 0.25; break;
        case 2: num = (qint64(1) << 60) + g; break;
        default: num = kinds[g % 6]; break;
        }
        const QString fecha =
            QStringLiteral("%1-%2").arg(QLatin1String(months[i % 5])).arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        o.cnn.Execute(QStringLiteral("INSERT INTO MOVS VALUES (?, ?, ?, ?, ?)"),
                      {fecha, QStringLiteral("C%1").arg(g % 700, 4, 10, QLatin1Char('0')), num, i % 13, i % 7});
    }
    o.cnn.CommitTrans();
    const QString keys = QStringLiteral("NUM, CODIGO");
    const QString shown = QStringLiteral("typeof(%1), quote(%1), typeof(%2), quote(%2)");
    const auto want = o.rows(QStringLiteral("SELECT ") + shown.arg(QStringLiteral("NUM"), QStringLiteral("CODIGO"))
                             + QStringLiteral(", SUM(CANTIDAD), SUM(IMPORTE * 3) FROM MOVS GROUP BY NUM, CODIGO"));
    ASSERT_GT(want.size(), 1000);
    ado::GroupRequest whole = movsRequest(keys);
    ado::GroupRequest parts = whole;
    splitByDate(&parts,
                {QStringLiteral("2025-01-01"), QStringLiteral("2025-02-01"), QStringLiteral("2025-03-01"),
                 QStringLiteral("2025-05-01"), QStringLiteral("2025-06-01")});
    struct Lectura {
        const ado::GroupRequest &req;
        bool held; // every partition held by another reader: each reader's rows merged at the end
        const char *what;
    };
    for (const Lectura &l : {Lectura{whole, false, "one pass"}, Lectura{parts, false, "in parts"},
                             Lectura{parts, true, "in parts, merged"}}) {
        const testsupport::Gancho partitions(&ado::setSqliteGroupsAlwaysHeld, l.held);
        const testsupport::Gancho readers(&ado::setSqliteGroupRowsPerReader, size_t(1), ado::kSqliteGroupRowsPerReader);
        const ado::GroupRequest &req = l.req;
        const char *what = l.what;
        grouped(o, req, what);
        const auto got = o.rows(QStringLiteral("SELECT ") + shown.arg(QStringLiteral("g0"), QStringLiteral("g1"))
                                + QStringLiteral(", v0, v1 FROM RP_PRUEBA ORDER BY rowid"));
        ASSERT_EQ(got.size(), want.size()) << what;
        for (int r = 0; r < got.size(); ++r) {
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(got[r][c].toString(), want[r][c].toString()) << what << ", row " << r << ", column " << c;
            EXPECT_EQ(got[r][4].toDouble(), want[r][4].toDouble()) << what << ", row " << r;
            EXPECT_EQ(got[r][5].toDouble(), want[r][5].toDouble()) << what << ", row " << r;
        }
    }
}

// Tens of thousands of groups: their order is merged from the partitions
// by several threads, each a range of the keys, and their rows copied by
// several threads, each a stretch of them; the rows come in GROUP BY's
// order with their sums, texts the collation finds equal in one group.
TEST(GroupRows, TensOfThousandsOfGroupsComeInGroupBysOrder)
{
    Opened o;
    o.cnn.BeginTrans();
    for (int from = 0; from < 40000; from += 1000) {
        QStringList values;
        for (int i = from; i < from + 1000; ++i) {
            const int g = i % 20000;
            // 'A01234' and 'a01234' are one group; NUM splits some codes in two
            values << QStringLiteral("('2025-01-01', '%1%2', %3, %4, %5)")
                          .arg(QLatin1Char(i % 3 == 0 ? 'A' : 'a'))
                          .arg(g, 5, 10, QLatin1Char('0'))
                          .arg(g % 11 == 0 ? i / 20000 : 0)
                          .arg(i % 13)
                          .arg((i % 7) * 0.25);
        }
        o.cnn.Execute(QStringLiteral("INSERT INTO MOVS VALUES ") + values.join(QStringLiteral(", ")));
    }
    o.cnn.CommitTrans();
    const QString keys = QStringLiteral("CODIGO, NUM");
    const ado::GroupRequest req = movsRequest(keys);
    const auto want = o.rows(movsGroupBy(req, keys));
    ASSERT_GT(want.size(), 20000);
    expectSameRows(grouped(o, req, "many groups"), want, req.keys, "many groups");
}

// Groups read once: the statement over them reads them in order to the
// end (what it reads is what a table read again and again gives), and a
// second reading fails instead of giving no rows; the next grouping makes
// the table anew.
TEST(GroupRows, GroupsReadOnceAreReadInOrderOnce)
{
    Opened o;
    fillMovs(o, 6000);
    const QString keys = QStringLiteral("NUM, CODIGO");
    ado::GroupRequest req = movsRequest(keys);
    const auto want = grouped(o, req, "read again and again");
    ASSERT_GT(want.size(), 10);
    EXPECT_EQ(o.rows(QStringLiteral("SELECT * FROM RP_PRUEBA ORDER BY rowid")), want);
    req.readOnce = true;
    QString error;
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    const auto got = o.rows(QStringLiteral("SELECT * FROM RP_PRUEBA"));
    EXPECT_EQ(got, want);
    EXPECT_ANY_THROW(o.cnn.Execute(QStringLiteral("SELECT count(*) FROM RP_PRUEBA")));
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    EXPECT_EQ(o.rows(QStringLiteral("SELECT * FROM RP_PRUEBA")), want);
}

// Groups read once by one statement on each of three connections, each its
// own stretches of them, give the rows one statement gives, in its order:
// joined row by row, with groups a join leaves out (whole stretches of them)
// and groups a join gives two rows; a part's failure is the reading's; the
// table is read once.
// 40,000 rows of 30,000 codes c00000 to c29999 (ten thousand of them twice)
// in MOVS, and names of the codes in NOMBRES: none for codes 4000 to 7999
// (whole stretches of the groups), two for every 7th.
void fillCodesAndNames(Opened &o)
{
    o.cnn.Execute(QStringLiteral("CREATE TABLE NOMBRES (CODIGO TEXT COLLATE NOCASE, NOMBRE TEXT)"));
    o.cnn.BeginTrans();
    for (int from = 0; from < 40000; from += 1000) {
        QStringList movs, nombres;
        for (int i = from; i < from + 1000; ++i) {
            movs << QStringLiteral("('2025-01-01', 'c%1', 0, %2, 1)").arg(i % 30000, 5, 10, QLatin1Char('0')).arg(i);
            // none for codes 4000 to 7999 (whole stretches), two for every 7th
            if (i < 30000 && (i < 4000 || i >= 8000))
                nombres << QStringLiteral("('C%1', 'n%2')").arg(i, 5, 10, QLatin1Char('0')).arg(i);
            if (i < 30000 && i % 7 == 0)
                nombres << QStringLiteral("('c%1', 'otro')").arg(i, 5, 10, QLatin1Char('0'));
        }
        o.cnn.Execute(QStringLiteral("INSERT INTO MOVS VALUES ") + movs.join(QStringLiteral(", ")));
        if (!nombres.isEmpty())
            o.cnn.Execute(QStringLiteral("INSERT INTO NOMBRES VALUES ") + nombres.join(QStringLiteral(", ")));
    }
    o.cnn.CommitTrans();
    o.cnn.Execute(QStringLiteral("CREATE INDEX IX_NOMBRES ON NOMBRES (CODIGO, NOMBRE)"));
}

// The rows of `sql` over the held table `table` read by openOverHeldGroups
// (read ahead, as the report engine reads them), NULL as the recordset
// gives it; *error the reading's failure, if any.
QVector<QVector<QVariant>> readOverHeld(Opened &o, const QString &sql, const QString &table, QString *error)
{
    QVector<QVector<QVariant>> rows;
    ado::Error e;
    auto r = ado::SqliteRowReader::openOverHeldGroups(o.cnn.database(), sql, {}, table, &e);
    if (!r) {
        *error = e.Description;
        return rows;
    }
    r->readAhead();
    while (r->next()) {
        QVector<QVariant> row;
        for (int c = 0; c < r->columnCount(); ++c)
            row << (r->type(c) == ado::SqliteRowReader::Type::Null ? QVariant() : r->value(c));
        rows << row;
    }
    *error = r->failed() ? r->error().Description : QString();
    return rows;
}

// A function of `handle`'s connection alone (its value as given): the pool's
// readers cannot prepare a statement that calls it.
bool addOnlyHereFunction(sqlite3 *handle)
{
    return sqlite3_create_function(
               handle, "prueba_solo_aqui", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
               [](sqlite3_context *ctx, int, sqlite3_value **argv) { sqlite3_result_value(ctx, argv[0]); }, nullptr,
               nullptr)
        == SQLITE_OK;
}

TEST(GroupRows, GroupsReadByStatementsOnSeveralConnectionsComeInOneStatementsOrder)
{
    // a function the test registers on the connection: the program's own statements call it
    const sqldialect::ProgramValueFunctions own;
    Opened o;
    fillCodesAndNames(o);
    const QString keys = QStringLiteral("CODIGO");
    ado::GroupRequest req = movsRequest(keys);
    const auto statement = [](const char *join, const char *name) {
        return QStringLiteral(
                   "SELECT s.g0, %1, s.v0, s.v1, s.rowid FROM RP_PRUEBA s %2 JOIN NOMBRES n ON n.CODIGO = s.g0")
            .arg(QLatin1String(name), QLatin1String(join));
    };
    const auto read = [&](const QString &sql, QString *error) { return readOverHeld(o, sql, req.table, error); };
    // A function of this connection's alone: the readers cannot prepare a
    // statement that calls it, and one statement reads the rows.
    sqlite3 *handle = ado::sqliteHandle(o.cnn.database());
    ASSERT_TRUE(addOnlyHereFunction(handle));
    ado::setSqliteStretchReaders(3);
    const auto stretched = qScopeGuard([] { ado::setSqliteStretchReaders(0); });
    const size_t openedBefore = ado::sqliteReadersOpened() + ado::sqliteReadersKept();
    const std::pair<const char *, const char *> statements[] = {
        {"LEFT", "n.NOMBRE"}, {"INNER", "n.NOMBRE"}, {"LEFT", "prueba_solo_aqui(n.NOMBRE)"}};
    for (const auto &[join, name] : statements) {
        req.readOnce = false;
        QString error;
        ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
        const auto want = o.rows(statement(join, name));
        ASSERT_GT(want.size(), 20000) << join;
        req.readOnce = true;
        ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
        const auto got = read(statement(join, name), &error);
        EXPECT_EQ(got.size(), want.size()) << join << " " << name;
        for (qsizetype r = 0; r < std::min(got.size(), want.size()); ++r)
            ASSERT_EQ(got[r], want[r]) << join << " " << name << ", row " << r;
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        EXPECT_ANY_THROW(o.cnn.Execute(QStringLiteral("SELECT count(*) FROM RP_PRUEBA")));
        // Every connection's read transaction ended: this one writes at once.
        EXPECT_NE(sqlite3_get_autocommit(handle), 0) << name;
        EXPECT_NO_THROW(o.cnn.Execute(QStringLiteral("INSERT INTO VENTAS (CODIGO) VALUES ('escrito')"))) << name;
        EXPECT_NO_THROW(o.cnn.Execute(QStringLiteral("DELETE FROM VENTAS WHERE CODIGO = 'escrito'"))) << name;
    }
    EXPECT_GT(ado::sqliteReadersOpened() + ado::sqliteReadersKept(), openedBefore);
    // A failing row far into another connection's stretches fails the reading.
    QString error;
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    const auto got = read(statement("LEFT", "json(CASE WHEN s.g0 = 'c25000' THEN '{' ELSE '1' END)"), &error);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_LT(got.size(), 30000);
}

// Whether another connection to the file writes at once: no read lock of
// any connection (the provider's own, the readers' kept or closed) in the
// way of a commit.
bool writesAtOnce(const Opened &o)
{
    sqlite3 *w = nullptr;
    bool written = sqlite3_open_v2(o.db.file().toUtf8().constData(), &w, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    sqlite3_busy_timeout(w, 0);
    written = written
        && sqlite3_exec(w,
                        "BEGIN IMMEDIATE; INSERT INTO VENTAS (CODIGO) VALUES ('escrito'); "
                        "DELETE FROM VENTAS WHERE CODIGO = 'escrito'; COMMIT",
                        nullptr, nullptr, nullptr)
            == SQLITE_OK;
    if (sqlite3_get_autocommit(w) == 0)
        sqlite3_exec(w, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(w);
    return written;
}

// The rows of `sql` over held groups read once, as openOverHeldGroups reads
// them, beside those one statement gives over the same groups read as often
// as asked; the file written at once after.
void expectOneStatementsRows(Opened &o, ado::GroupRequest req, const QString &sql, const std::string &what)
{
    QString error;
    req.readOnce = false;
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    const auto want = o.rows(sql);
    req.readOnce = true;
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    const auto got = readOverHeld(o, sql, req.table, &error);
    EXPECT_TRUE(error.isEmpty()) << what << ": " << qPrintable(error);
    EXPECT_EQ(got.size(), want.size()) << what;
    for (qsizetype r = 0; r < std::min(got.size(), want.size()); ++r)
        ASSERT_EQ(got[r], want[r]) << what << ", row " << r;
    EXPECT_TRUE(writesAtOnce(o)) << what;
}

// SQLite's plan of `sql` on the connection: each step's parent and detail.
std::vector<std::pair<int, QString>> planOf(Opened &o, const QString &sql)
{
    std::vector<std::pair<int, QString>> steps;
    sqlite3_stmt *st = nullptr;
    const QByteArray text = "EXPLAIN QUERY PLAN " + sql.toUtf8();
    EXPECT_EQ(sqlite3_prepare_v2(ado::sqliteHandle(o.cnn.database()), text.constData(), -1, &st, nullptr), SQLITE_OK);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        steps.emplace_back(sqlite3_column_int(st, 1),
                           QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))));
    sqlite3_finalize(st);
    return steps;
}

// A statement over held groups that orders its rows its own way (ORDER BY a
// sum) is read by one statement, in its order, on one reader as on three.
// Statements over stretches of the groups that ever give a row out of the
// groups' order (the plan's check set aside to have them) fail the reading,
// saying so, instead of waiting for ever for a stretch already passed. The
// groups' own order (ORDER BY their rowid) is kept without a sorter.
TEST(GroupRows, ARowOutOfTheGroupsOrderFailsTheReadingNeverHangsIt)
{
    Opened o;
    fillCodesAndNames(o);
    const ado::GroupRequest req = movsRequest(QStringLiteral("CODIGO"));
    const QString byValue = QStringLiteral("SELECT s.g0, s.v0, s.v1, s.rowid FROM RP_PRUEBA s ORDER BY s.v0 DESC");
    const QString byPlace = QStringLiteral("SELECT s.g0, n.NOMBRE, s.v0, s.rowid FROM RP_PRUEBA s LEFT JOIN NOMBRES n "
                                           "ON n.CODIGO = s.g0 ORDER BY s.rowid");
    const auto restore = qScopeGuard([] {
        ado::setSqliteStretchReaders(0);
        ado::setSqliteStretchPlansChecked(true);
    });
    QString error;
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    const auto plan = planOf(o, byPlace);
    ASSERT_FALSE(plan.empty());
    EXPECT_TRUE(plan.front().second.startsWith(QLatin1String("SCAN s "))) << qPrintable(plan.front().second);
    for (const auto &step : plan)
        EXPECT_FALSE(step.second.startsWith(QLatin1String("USE TEMP B-TREE"))) << qPrintable(step.second);
    for (const size_t readers : {1, 3}) {
        ado::setSqliteStretchReaders(readers);
        for (const QString &sql : {byValue, byPlace})
            expectOneStatementsRows(o, req, sql, std::to_string(readers) + " readers: " + sql.toStdString());
    }
    ado::setSqliteStretchReaders(3);
    ado::setSqliteStretchPlansChecked(false);
    ado::GroupRequest once = req;
    once.readOnce = true;
    ASSERT_EQ(o.cnn.GroupRows(once, &error), ado::GroupResult::Done) << qPrintable(error);
    const auto got = readOverHeld(o, byValue, req.table, &error);
    EXPECT_EQ(error,
              QStringLiteral("Las filas de los grupos del informe llegaron fuera de su orden: la lectura se "
                             "interrumpió."));
    EXPECT_LT(got.size(), 30000);
    EXPECT_TRUE(writesAtOnce(o));
}

// Small tables joined to held groups read once, after ANALYZE has counted
// them, may be planned outside the groups (an inner join; a left join with a
// condition on the joined table, which SQLite reads as an inner one): the
// groups are then read whole as often as the plan scans them. One reader and
// three: the rows of one statement. Read by a road that cannot keep them,
// the second scan says why.
TEST(GroupRows, EveryJoinOrderReadsTheGroupsReadOnce)
{
    Opened o;
    fillCodesAndNames(o);
    o.cnn.Execute(QStringLiteral("CREATE TABLE CHICA (K TEXT, NOMBRE TEXT)"));
    o.cnn.Execute(QStringLiteral("INSERT INTO CHICA VALUES ('1', 'uno'), ('2', 'dos'), ('3', 'tres'), ('3', 'otra')"));
    ASSERT_EQ(sqlite3_exec(ado::sqliteHandle(o.cnn.database()), "ANALYZE", nullptr, nullptr, nullptr), SQLITE_OK);
    ado::GroupRequest req = movsRequest(QStringLiteral("CODIGO"));
    const QString inner = QStringLiteral(
        "SELECT s.g0, c.NOMBRE, s.v0, s.rowid FROM RP_PRUEBA s INNER JOIN CHICA c ON c.K = SUBSTRING(s.g0, 6, 1)");
    const QString filtered = QStringLiteral("SELECT s.g0, c.NOMBRE, s.v0, s.rowid FROM RP_PRUEBA s LEFT JOIN CHICA c "
                                            "ON c.K = SUBSTRING(s.g0, 6, 1) WHERE c.NOMBRE <> 'dos'");
    const QString both = QStringLiteral("SELECT s.g0, c.NOMBRE, n.NOMBRE, s.rowid FROM RP_PRUEBA s LEFT JOIN NOMBRES n "
                                        "ON n.CODIGO = s.g0 INNER JOIN CHICA c ON c.K = SUBSTRING(s.g0, 6, 1)");
    const QString inOrder = QStringLiteral(" ORDER BY s.rowid");
    const QString statements[] = {inner, inner + inOrder, filtered, filtered + inOrder, both + inOrder};
    const auto restore = qScopeGuard([] { ado::setSqliteStretchReaders(0); });
    QString error;
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    int heldInside = 0; // statements the planner reads the groups inside another loop of
    for (const QString &sql : statements) {
        for (const auto &[parent, detail] : planOf(o, sql)) {
            if (parent == 0
                && (detail.startsWith(QLatin1String("SCAN ")) || detail.startsWith(QLatin1String("SEARCH ")))) {
                heldInside += detail.startsWith(QLatin1String("SCAN s ")) ? 0 : 1;
                break;
            }
        }
    }
    EXPECT_GT(heldInside, 0) << "no statement planned the groups inside another loop";
    for (const size_t readers : {1, 3}) {
        ado::setSqliteStretchReaders(readers);
        for (const QString &sql : statements)
            expectOneStatementsRows(o, req, sql, std::to_string(readers) + " readers: " + sql.toStdString());
    }
    req.readOnce = true;
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    try {
        o.rows(inner);
        ADD_FAILURE() << "the groups were read twice";
    } catch (const ado::Exception &e) {
        EXPECT_EQ(e.error().Description,
                  QStringLiteral("Los grupos del informe ya se leyeron: la consulta no puede leerlos otra vez."));
    }
}

// Every road out of a reading over stretches of held groups leaves no read
// lock on the file, and another connection writes at once: the readers'
// connections cannot prepare the statement (one statement reads it); a
// reader's statement fails as it steps; the read transaction of a reader's
// connection cannot be ended (the connection is closed, not kept); the
// reading given up after a few rows. So does a grouping in parts whose
// reader fails.
TEST(GroupRows, EveryRoadOutOfAReadingLeavesNoReadLock)
{
    // a function the test registers on the connection: the program's own statements call it
    const sqldialect::ProgramValueFunctions own;
    Opened o;
    fillCodesAndNames(o);
    ado::GroupRequest req = movsRequest(QStringLiteral("CODIGO"));
    req.readOnce = true;
    sqlite3 *handle = ado::sqliteHandle(o.cnn.database());
    ASSERT_TRUE(addOnlyHereFunction(handle));
    ado::setSqliteStretchReaders(3);
    const auto restore = qScopeGuard([] {
        ado::setSqliteStretchReaders(0);
        ado::failSqliteReadEnds(0);
    });
    const auto statement = [](const char *name) {
        return QStringLiteral("SELECT s.g0, %1, s.rowid FROM RP_PRUEBA s LEFT JOIN NOMBRES n ON n.CODIGO = s.g0 "
                              "ORDER BY s.rowid")
            .arg(QLatin1String(name));
    };
    struct Road {
        const char *what, *name;
        int endsFailing;
        bool fails;
    };
    const Road roads[] = {
        {"read to its end", "n.NOMBRE", 0, false},
        {"not prepared by the readers", "prueba_solo_aqui(n.NOMBRE)", 0, false},
        {"a reader's step failing", "json(CASE WHEN s.g0 = 'c25000' THEN '{' ELSE '1' END)", 0, true},
        {"the readers' ends failing", "n.NOMBRE", 2, false},
    };
    for (const Road &road : roads) {
        QString error;
        ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
        const size_t kept = ado::sqliteReadersKept();
        ado::failSqliteReadEnds(road.endsFailing);
        const auto got = readOverHeld(o, statement(road.name), req.table, &error);
        EXPECT_EQ(!error.isEmpty(), road.fails) << road.what << ": " << qPrintable(error);
        EXPECT_EQ(got.size() < 30000, road.fails) << road.what;
        EXPECT_TRUE(writesAtOnce(o)) << road.what;
        if (road.endsFailing > 0) { // the two readers closed, not kept
            EXPECT_EQ(ado::sqliteReadersKept() + 2, kept) << road.what;
        }
    }
    {
        QString error;
        ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
        ado::Error e;
        auto r = ado::SqliteRowReader::openOverHeldGroups(o.cnn.database(), statement("n.NOMBRE"), {}, req.table, &e);
        ASSERT_TRUE(r) << qPrintable(e.Description);
        r->readAhead();
        for (int n = 0; n < 2500; ++n)
            ASSERT_TRUE(r->next());
        r.reset();
        EXPECT_TRUE(writesAtOnce(o)) << "given up after a few rows";
    }
    if (QThread::idealThreadCount() < 2)
        return;
    ado::setSqliteGroupRowsPerReader(1);
    const auto perReader = qScopeGuard([] { ado::setSqliteGroupRowsPerReader(ado::kSqliteGroupRowsPerReader); });
    ado::GroupRequest parts = movsRequest(QStringLiteral("CODIGO"));
    for (const char *code : {"c0", "c1", "c2"}) {
        ado::GroupPart part{parts.sql
                                + QStringLiteral(" WHERE CODIGO >= ? AND json(CASE WHEN CODIGO = 'c25000' THEN "
                                                 "'{' ELSE '1' END) = 1"),
                            parts.params};
        part.params << QString::fromLatin1(code);
        parts.parts.append(part);
    }
    QString error;
    o.cnn.GroupRows(parts, &error);
    EXPECT_TRUE(writesAtOnce(o)) << "a grouping in parts: " << qPrintable(error);
}

// A grouping inside the caller's transaction goes with it when the caller
// rolls it back; the next grouping stands.
TEST(GroupRows, ATransactionRolledBackTakesItsGroupsAway)
{
    Opened o;
    const ado::GroupRequest req = oneKeyOneSum(QStringLiteral("SELECT CODIGO, CANTIDAD FROM VENTAS"));
    o.cnn.BeginTrans();
    QString error;
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    EXPECT_FALSE(o.rows(QStringLiteral("SELECT * FROM RP_PRUEBA")).isEmpty());
    o.cnn.RollbackTrans();
    EXPECT_ANY_THROW(o.cnn.Execute(QStringLiteral("SELECT count(*) FROM RP_PRUEBA")));
    ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << qPrintable(error);
    EXPECT_EQ(o.rows(QStringLiteral("SELECT count(*) FROM RP_PRUEBA")),
              o.rows(QStringLiteral("SELECT count(*) FROM (SELECT CODIGO FROM VENTAS GROUP BY CODIGO)")));
}

} // namespace

namespace {
// A function of the test's own that waits the milliseconds it is given and
// answers 1: a part that calls it takes that long whatever the machine does.
void esperar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    QThread::msleep(static_cast<unsigned long>(sqlite3_value_int(argv[0])));
    sqlite3_result_int(ctx, 1);
}
} // namespace

// The command time-out of a grouping read in parts counts from the last part
// begun: parts that each take a tenth of it finish however long they take
// together, and a part that outlasts it alone is still interrupted.
TEST(GroupRows, TheTimeOutOfPartsCountsFromTheLastPartBegun)
{
    // a function the test registers on the connection: the program's own statements call it
    const sqldialect::ProgramValueFunctions own;
    if (platform::threadsFor(platform::ThreadPool::GroupingReaders) < 2)
        GTEST_SKIP() << "one processor: the parts are not read apart";
    Opened o;
    fillMovs(o, 20000); // enough rows that the engine looks at the clock while it reads each part
    sqlite3 *handle = ado::sqliteHandle(o.cnn.database());
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(sqlite3_create_function(handle, "prueba_espera", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &esperar,
                                      nullptr, nullptr),
              SQLITE_OK);
    o.cnn.setCommandTimeout(2);
    const auto pedido = [](const QList<int> &esperas) {
        ado::GroupRequest req = movsRequest(QStringLiteral("CODIGO"));
        // a few rows planned: one reader, this connection (the function
        // that waits is registered on it alone)
        req.plannedRows = 0;
        for (int ms : esperas) {
            ado::GroupPart part{req.sql + QStringLiteral(" WHERE prueba_espera(?) = 1 AND FECHA >= ?"), req.params};
            part.params << ms << QStringLiteral("2025-01-01");
            req.parts.append(part);
        }
        return req;
    };
    // 15 parts of 200 ms: 3 s in all, past the 2 s limit, none near it
    QString error;
    EXPECT_EQ(o.cnn.GroupRows(pedido(QList<int>(15, 200)), &error), ado::GroupResult::Done) << qPrintable(error);
    // a part that stands still for 5 s
    EXPECT_EQ(o.cnn.GroupRows(pedido({100, 5000, 100}), &error), ado::GroupResult::Failed);
    EXPECT_FALSE(error.isEmpty());
}

// The readers' connections stay open with the database's connections: a
// second connection to it (a report's own, opened and closed for each
// report while the program's stays open) finds them and opens none; the
// last connection of the database to close closes them. The plan's row
// count decides the readers before any row is read: a few rows planned are
// read by one reader, on the connection itself.
TEST(GroupRows, ReadersStayWithTheDatabasesConnections)
{
    if (platform::threadsFor(platform::ThreadPool::GroupingReaders) < 2)
        GTEST_SKIP() << "one processor: the parts are not read apart";
    const size_t keptBefore = ado::sqliteReadersKept();
    std::unique_ptr<Opened> program = std::make_unique<Opened>();
    fillMovs(*program, 600);
    ado::GroupRequest req = movsRequest(QStringLiteral("CODIGO"));
    splitByDate(&req,
                {QStringLiteral("2025-01-01"), QStringLiteral("2025-02-01"), QStringLiteral("2025-03-01"),
                 QStringLiteral("2025-05-01")});
    const auto want = program->rows(movsGroupBy(req, QStringLiteral("CODIGO")));
    const auto report = [&](const ado::GroupRequest &r, const char *what) {
        ado::Connection cnn;
        cnn.Open(program->db.connectionText());
        QString error;
        EXPECT_EQ(cnn.GroupRows(r, &error), ado::GroupResult::Done) << what << ": " << qPrintable(error);
        ado::Recordset rs = cnn.Execute(QStringLiteral("SELECT * FROM RP_PRUEBA ORDER BY rowid"));
        QVector<QVector<QVariant>> got;
        for (; !rs.Eof(); rs.MoveNext()) {
            QVector<QVariant> row;
            for (int i = 0; i < rs.FieldCount(); ++i)
                row << rs.Fields(i).Value();
            got << row;
        }
        rs.Close();
        cnn.Close();
        expectSameRows(got, want, 1, what);
    };
    const size_t opened = ado::sqliteReadersOpened();
    report(req, "first report");
    const size_t first = ado::sqliteReadersOpened() - opened;
    EXPECT_GT(first, 0u);
    EXPECT_EQ(ado::sqliteReadersKept(), keptBefore + first);
    report(req, "second report");
    EXPECT_EQ(ado::sqliteReadersOpened() - opened, first) << "the second report opened readers";
    EXPECT_EQ(ado::sqliteReadersKept(), keptBefore + first);

    ado::GroupRequest few = req;
    few.plannedRows = 10; // far below the rows a reader is worth
    {
        const testsupport::Gancho readers(&ado::setSqliteGroupRowsPerReader, size_t(1000),
                                          ado::kSqliteGroupRowsPerReader);
        report(few, "a few rows planned");
    }
    EXPECT_EQ(ado::sqliteReadersOpened() - opened, first);

    program.reset(); // the program's connection closes: the readers go with it
    EXPECT_EQ(ado::sqliteReadersKept(), keptBefore);
}
