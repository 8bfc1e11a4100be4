// The embedded provider's own grouping (a hash table in one pass) against
// SQLite's GROUP BY over the same rows: the same groups, sums and order,
// texts grouped by the NOCASE collation, NULLs and numbers as SQL has them.
#include "DataTestSupport.h"
#include "DbProvider.h"
#include "SqliteFunctions.h"

#include <gtest/gtest.h>

using datatest::TempDatabase;

namespace {

const char kSchema[] = "CREATE TABLE VENTAS (CODIGO TEXT COLLATE NOCASE, ZONA TEXT COLLATE NOCASE, NUM, "
                       "CANTIDAD REAL, IMPORTE REAL);";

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
// finds them (texts by the collation) and their sums are equal.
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
            if (c < keys && w.typeId() == QMetaType::QString)
                EXPECT_EQ(sqlitefn::compareText(g.toString(), w.toString()), 0)
                    << qPrintable(where + QStringLiteral(": ") + g.toString() + QStringLiteral(" / ") + w.toString());
            else
                EXPECT_DOUBLE_EQ(g.toDouble(), w.toDouble()) << qPrintable(where);
        }
    }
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
        const QString keys = QString::fromLatin1(c.keys);
        const QString where = *c.where ? QStringLiteral(" WHERE ") + QString::fromLatin1(c.where) : QString();
        const int nk = keys.isEmpty() ? 0 : int(keys.split(QLatin1Char(',')).size());
        ado::GroupRequest req;
        req.sql = QStringLiteral("SELECT ") + (keys.isEmpty() ? QString() : keys + QStringLiteral(", "))
            + QStringLiteral("CANTIDAD, IMPORTE * ? FROM VENTAS") + where;
        req.params = {2};
        req.keys = nk;
        req.sums = 2;
        req.top = c.top;
        req.sortSum = 0;
        req.descending = c.descending;
        req.table = QStringLiteral("RP_PRUEBA");
        QString error;
        ASSERT_EQ(o.cnn.GroupRows(req, &error), ado::GroupResult::Done) << c.name << ": " << qPrintable(error);

        QString sql = QStringLiteral("SELECT ") + (keys.isEmpty() ? QString() : keys + QStringLiteral(", "))
            + QStringLiteral("SUM(CANTIDAD) AS s0, SUM(IMPORTE * 2) FROM VENTAS") + where;
        if (!keys.isEmpty())
            sql += QStringLiteral(" GROUP BY ") + keys;
        if (c.top > 0)
            sql += QStringLiteral(" ORDER BY s0 %1 LIMIT %2")
                       .arg(c.descending ? QStringLiteral("DESC") : QStringLiteral("ASC"))
                       .arg(c.top);
        expectSameRows(o.rows(QStringLiteral("SELECT * FROM RP_PRUEBA ORDER BY rowid")), o.rows(sql), nk, c.name);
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

} // namespace
