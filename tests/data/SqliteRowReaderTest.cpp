// Rows read straight from the SQLite connection against the same statement
// through QSqlQuery: the same values of the same types, row after row, the
// parameters bound as the provider binds them, and failures reported.
#include "DataTestSupport.h"
#include "SqlDialect.h"
#include "SqliteRowReader.h"

#include <QDate>
#include <QSqlQuery>
#include <gtest/gtest.h>

using datatest::TempDatabase;

namespace {

const char kSchema[] = "CREATE TABLE CELDAS (ID INTEGER PRIMARY KEY, TEXTO TEXT, NUM, DIA TEXT, DATO BLOB);";

struct Opened {
    TempDatabase db{QString::fromLatin1(kSchema)};
    ado::Connection cnn;
    Opened()
    {
        cnn.Open(db.connectionText());
        const QVariantList rows[] = {
            {1, QStringLiteral("Ñandú"), 3, QStringLiteral("2025-01-31"), QByteArray("\x00\x01", 2)},
            {2, QStringLiteral("ñandu "), 3.0, QStringLiteral("2025-02-01"), QVariant()},
            {3, QString(""), 0.1, QVariant(), QByteArray()},
            {4, QVariant(), qlonglong(9007199254740993), QStringLiteral("2025-02-01 00:00:00"), QByteArray("x")},
            {5, QStringLiteral("12abc"), QStringLiteral("7.5"), QStringLiteral("x"), QVariant()},
        };
        for (const QVariantList &r : rows)
            cnn.Execute(QStringLiteral("INSERT INTO CELDAS VALUES (?, ?, ?, ?, ?)"), r);
    }
    std::unique_ptr<ado::SqliteRowReader> reader(const QString &sql, const QVariantList &params = {},
                                                 ado::Error *err = nullptr)
    {
        ado::Error e;
        return ado::SqliteRowReader::open(cnn.database(), sql, params, err ? err : &e);
    }
};

TEST(SqliteRowReader, GivesTheValuesQSqlQueryGives)
{
    Opened o;
    const QString sql = QStringLiteral("SELECT ID, TEXTO, NUM, DIA, DATO, NUM * 2, UPPER(TEXTO) FROM CELDAS "
                                       "WHERE ID >= ? ORDER BY ID");
    QString error;
    QSqlQuery q = o.cnn.OpenQuery(sql, {1}, &error);
    ASSERT_TRUE(q.isActive()) << qPrintable(error);
    auto r = o.reader(sql, {1});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->columnCount(), 7);
    int rows = 0;
    while (q.next()) {
        ASSERT_TRUE(r->next()) << "row " << rows;
        for (int c = 0; c < 7; ++c) {
            const QVariant want = q.value(c), got = r->value(c);
            EXPECT_EQ(got.typeId(), want.typeId()) << "row " << rows << ", column " << c;
            EXPECT_EQ(got.isNull(), want.isNull()) << "row " << rows << ", column " << c;
            EXPECT_EQ(got, want) << "row " << rows << ", column " << c;
            EXPECT_EQ(r->number(c), want.toDouble()) << "row " << rows << ", column " << c;
        }
        ++rows;
    }
    EXPECT_EQ(rows, 5);
    EXPECT_FALSE(r->next());
    EXPECT_FALSE(r->next()) << "the end stays the end";
    EXPECT_FALSE(r->failed());
}

// Keys tell values apart by type and by every byte: texts differing only in
// case, accents or a trailing blank, a number as integer or real or text.
TEST(SqliteRowReader, KeysAreEqualOnlyForTheSameValue)
{
    Opened o;
    auto r = o.reader(QStringLiteral("SELECT 'Ñandú', 'ñandú', 'Ñandú ', 'Nandu', 3, 3.0, '3', NULL, '', "
                                     "CAST('' AS BLOB), 'Ñandú', 3, NULL"));
    ASSERT_TRUE(r && r->next());
    QVector<QByteArray> keys;
    for (int c = 0; c < r->columnCount(); ++c) {
        QByteArray k;
        r->appendKey(c, &k);
        keys << k;
    }
    for (int a = 0; a < 10; ++a)
        for (int b = a + 1; b < 10; ++b)
            EXPECT_NE(keys[a], keys[b]) << "columns " << a << " and " << b;
    EXPECT_EQ(keys[10], keys[0]);
    EXPECT_EQ(keys[11], keys[4]);
    EXPECT_EQ(keys[12], keys[7]);
    // Two keys appended one after the other stay apart from other splits.
    QByteArray ab, ba;
    r->appendKey(8, &ab);
    r->appendKey(0, &ab);
    r->appendKey(0, &ba);
    r->appendKey(8, &ba);
    EXPECT_NE(ab, ba);
    EXPECT_EQ(r->bytes(0),
              QByteArrayView("\xc3\x91"
                             "and\xc3\xba"));
}

// Parameters are bound as the provider binds them: a date as its ISO day, a
// date-time with its time, true as 1, a null as NULL.
TEST(SqliteRowReader, BindsParametersAsTheProvider)
{
    Opened o;
    const QString sql = QStringLiteral("SELECT ?, ?, ?, ?, ?, ?");
    const QVariantList params{
        QDate(2025, 2, 1), QDateTime(QDate(2025, 2, 1), QTime(13, 5, 9)), true, QStringLiteral("año"), 2.5, QVariant()};
    QString error;
    QSqlQuery q = o.cnn.OpenQuery(sql, params, &error);
    ASSERT_TRUE(q.isActive() && q.next()) << qPrintable(error);
    auto r = o.reader(sql, params);
    ASSERT_TRUE(r && r->next());
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(r->value(c), q.value(c)) << "parameter " << c;
    EXPECT_EQ(r->value(0).toString(), QStringLiteral("2025-02-01"));
    // A date parameter compared with a stored day reads that day's rows,
    // with or without a midnight time (the rewritten statement reads the
    // parameter twice).
    auto days = o.reader(QStringLiteral("SELECT ID FROM CELDAS WHERE DIA = ? ORDER BY ID"), {QDate(2025, 2, 1)});
    ASSERT_TRUE(days);
    QList<qlonglong> ids;
    while (days->next())
        ids << days->value(0).toLongLong();
    EXPECT_EQ(ids, (QList<qlonglong>{2, 4}));
    EXPECT_FALSE(days->failed());
    // The same through the driver's query, and a missing value told.
    QSqlQuery dq =
        o.cnn.OpenQuery(QStringLiteral("SELECT ID FROM CELDAS WHERE DIA = ? ORDER BY ID"), {QDate(2025, 2, 1)}, &error);
    ASSERT_TRUE(dq.isActive()) << qPrintable(error);
    ids.clear();
    while (dq.next())
        ids << dq.value(0).toLongLong();
    EXPECT_EQ(ids, (QList<qlonglong>{2, 4}));
    EXPECT_FALSE(
        o.cnn.OpenQuery(QStringLiteral("SELECT ID FROM CELDAS WHERE ID = ? OR ID = ?"), {1}, &error).isActive());
    EXPECT_EQ(error, QStringLiteral("Faltan valores para los parámetros de la instrucción."));
}

TEST(SqliteRowReader, ReportsWhatFails)
{
    // a row that fails by SQLite's json(): the program's own statements call it
    const sqldialect::ProgramValueFunctions own;
    Opened o;
    ado::Error e;
    EXPECT_FALSE(o.reader(QStringLiteral("SELECT NADA FROM CELDAS"), {}, &e));
    EXPECT_FALSE(e.Description.isEmpty());
    e = ado::Error();
    EXPECT_FALSE(o.reader(QStringLiteral("SELECT ID FROM CELDAS WHERE ID = ? OR ID = ?"), {1}, &e));
    EXPECT_EQ(e.Description, QStringLiteral("Faltan valores para los parámetros de la instrucción."));
    // A failure while stepping (a function's error on the third row) ends
    // the rows as failed, not as the last row.
    auto r = o.reader(QStringLiteral("SELECT ID, CASE WHEN ID = 3 THEN json('no') ELSE 1 END FROM CELDAS ORDER BY ID"));
    ASSERT_TRUE(r);
    int rows = 0;
    while (r->next())
        ++rows;
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(r->failed());
    EXPECT_FALSE(r->error().Description.isEmpty());
    // A connection that is not SQLite's is no error: the caller reads the
    // rows its own way.
    e = ado::Error();
    EXPECT_FALSE(ado::SqliteRowReader::open(QSqlDatabase(), QStringLiteral("SELECT 1"), {}, &e));
    EXPECT_TRUE(e.Description.isEmpty());
}

// Rows read ahead on their own thread are the rows read one step at a time:
// the same values, keys and end, over many batches (counts of rows and of
// text bytes on either side of a batch's), a failure after the rows before
// it, and a reader let go before its last row leaving the connection usable.
TEST(SqliteRowReader, ReadAheadGivesTheSameRows)
{
    // a row that fails by SQLite's json(): the program's own statements call it
    const sqldialect::ProgramValueFunctions own;
    Opened o;
    struct Case {
        const char *what;
        QString sql;
        int rows; // before the end or the failure
        bool fails;
    };
    // The five rows joined with themselves: 5 ** 5 rows of every kind of cell.
    const QString joined = QStringLiteral("FROM CELDAS a, CELDAS b, CELDAS c, CELDAS d, CELDAS e");
    const QString number = QStringLiteral("a.ID + 5 * b.ID + 25 * c.ID + 125 * d.ID + 625 * e.ID");
    const Case cases[] = {
        {"no rows", QStringLiteral("SELECT ID, TEXTO FROM CELDAS WHERE ID < 0"), 0, false},
        {"one row", QStringLiteral("SELECT ID, TEXTO, NUM, DIA, DATO FROM CELDAS WHERE ID = 1"), 1, false},
        {"many rows",
         QStringLiteral("SELECT %1, a.TEXTO, b.NUM, c.DIA, d.DATO, e.TEXTO, e.NUM %2 ORDER BY 1").arg(number, joined),
         3125, false},
        {"long texts",
         QStringLiteral("SELECT a.ID, REPLICATE('x', 3000 + a.ID * 5 + b.ID) FROM CELDAS a, CELDAS b, CELDAS c"), 125,
         false},
        {"fails on a row after some batches",
         QStringLiteral("SELECT %1, CASE WHEN a.ID = 5 THEN json('no') ELSE 'a' END %2").arg(number, joined), -1, true},
    };
    // What a reader gives, row after row: each cell's type, value, number
    // and key; then whether it failed and why. One reader at a time: the
    // connection is used by one statement's rows while they are read ahead.
    struct Read {
        QList<QVariantList> rows;
        bool failed = false;
        QString error;
    };
    const auto readAll = [&o](const QString &sql, bool ahead) {
        Read out;
        ado::Error e;
        auto r = o.reader(sql, {}, &e);
        if (!r) {
            out.error = e.Description;
            return out;
        }
        if (ahead)
            r->readAhead();
        while (r->next()) {
            QVariantList row;
            for (int col = 0; col < r->columnCount(); ++col) {
                QByteArray key;
                r->appendKey(col, &key);
                row << int(r->type(col)) << r->value(col) << r->number(col) << key;
            }
            out.rows << row;
        }
        out.failed = r->failed() && !r->next();
        out.error = r->error().Description;
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Read plain = readAll(c.sql, false), ahead = readAll(c.sql, true);
        if (c.rows >= 0)
            EXPECT_EQ(plain.rows.size(), c.rows) << qPrintable(plain.error);
        else
            EXPECT_GT(plain.rows.size(), 600) << "rows before the failure";
        EXPECT_EQ(plain.failed, c.fails);
        ASSERT_EQ(ahead.rows.size(), plain.rows.size());
        for (qsizetype i = 0; i < plain.rows.size(); ++i)
            ASSERT_EQ(ahead.rows[i], plain.rows[i]) << "row " << i;
        EXPECT_EQ(ahead.failed, plain.failed);
        EXPECT_EQ(ahead.error, plain.error);
    }
    // Let go after a few rows, the stepping thread ahead of them: the
    // connection reads and writes afterwards.
    for (int read : {0, 1, 300}) {
        auto r = o.reader(cases[2].sql);
        ASSERT_TRUE(r);
        r->readAhead();
        for (int i = 0; i < read; ++i)
            ASSERT_TRUE(r->next());
        r.reset();
        long changed = 0;
        o.cnn.Execute(QStringLiteral("UPDATE CELDAS SET NUM = NUM WHERE ID = 1"), &changed);
        EXPECT_EQ(changed, 1) << "after " << read << " rows";
    }
}

} // namespace
