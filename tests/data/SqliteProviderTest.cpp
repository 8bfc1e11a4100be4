// The embedded provider against real SQLite files: every SQL Server form the
// program writes, comparisons, LIKE, procedures, scripts and transactions.
#include "DataTestSupport.h"
#include "DbProvider.h"
#include "SqliteFunctions.h"

#include <QDate>
#include <gtest/gtest.h>

#include <cstring>

using datatest::TempDatabase;

namespace {

// Builds a SQL Server style OLE DB connection text around a database name. The provider kind is
// chosen from this text, and the name after "Database =" picks the SQLite file, as the first test
// shows through providerKindFor and sqliteFileFor.
QString connText(const QString &db)
{
    return QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database =") + db
        + QStringLiteral(";UId=x;Pwd=y;Connect Timeout=5;");
}

// Members are built in declaration order, so the temporary database exists before the constructor
// opens cnn on it. They are destroyed in reverse order, so the connection goes before the file
// does.
struct Opened {
    TempDatabase db;
    ado::Connection cnn;
    Opened() { cnn.Open(connText(db.name())); }
    // Returns the first column of the first row, or a null QVariant when the statement yields no
    // rows. Exceptions from Execute are not caught here, so a failing statement fails the calling
    // test.
    QVariant value(const QString &sql, const QVariantList &params = {})
    {
        ado::Recordset rs = cnn.Execute(sql, params);
        return rs.Eof() ? QVariant() : rs.Fields(0).Value();
    }
};

TEST(SqliteProvider, OpensOnlyAnExistingFile)
{
    TempDatabase db;
    ado::Connection cnn;
    EXPECT_EQ(ado::providerKindFor(connText(db.name())), ado::ProviderKind::SQLite);
    EXPECT_EQ(ado::sqliteFileFor(connText(QStringLiteral("prueba"))), db.file()); // found without regard to case
    // A name with no file behind it must throw E_FAIL and leave exactly one error whose
    // description quotes the name as written. The connection stays closed, so the same object can
    // then open the existing file.
    try {
        cnn.Open(connText(QStringLiteral("NOEXISTE")));
        FAIL() << "opened a missing database";
    } catch (const ado::Exception &ex) {
        EXPECT_EQ(ex.number(), ado::E_FAIL);
        ASSERT_EQ(cnn.Errors().Count(), 1);
        EXPECT_TRUE(
            cnn.Errors()[0].Description.startsWith(QStringLiteral("No se puede abrir la base de datos \"NOEXISTE\"")));
    }
    EXPECT_EQ(cnn.State(), ado::adStateClosed);
    cnn.Open(connText(db.name()));
    EXPECT_EQ(cnn.State(), ado::adStateOpen);
    EXPECT_EQ(cnn.providerName(), QStringLiteral("SQLite"));
    EXPECT_THROW(cnn.Open(), ado::Exception); // already open: 3705
}

// One case of the SQL Server forms: a label printed when the case fails, the statement as UTF-8
// text, and the value the first column is compared with.
struct FormRow {
    const char *name;
    const char *sql;
    QVariant expected;
};

// Worked values: LEN drops trailing blanks, giving 3 for C2's name. substring and CHARINDEX count
// from 1, so position 6 of "PEÑA HNOS" starts "HNOS". DATEDIFF in days gives 31 January days plus
// 29 leap-February days, which is 60. DATEADD of one month from the 31st lands on the last day of
// the next month.
TEST(SqliteProvider, SqlServerFormsRun)
{
    Opened o;
    const FormRow rows[] = {
        {"top and lock hint", "SELECT TOP 1 IdCliente FROM MA_CLIENTES with(nolock) ORDER BY IdCliente DESC",
         QStringLiteral("C3")},
        {"isnull", "SELECT ISNULL(Alta, 'sin') FROM MA_CLIENTES WHERE IdCliente = 'C3'", QStringLiteral("sin")},
        {"len ignores trailing blanks", "SELECT LEN(RazonSocial) FROM MA_CLIENTES WHERE IdCliente = 'C2'",
         qlonglong(3)},
        {"left", "SELECT left(RazonSocial, 4) FROM MA_CLIENTES WHERE IdCliente = 'C1'", QStringLiteral("PEÑA")},
        {"substring", "SELECT substring(RazonSocial, 6, 4) FROM MA_CLIENTES WHERE IdCliente = 'C1'",
         QStringLiteral("HNOS")},
        {"text plus text", "SELECT IdCliente + '-' + RazonSocial FROM MA_CLIENTES WHERE IdCliente = 'C1'",
         QStringLiteral("C1-PEÑA HNOS")},
        {"number plus number", "SELECT Saldo + 1 FROM MA_CLIENTES WHERE IdCliente = 'C1'", 101.5},
        {"date plus days", "SELECT Alta + 1 FROM MA_CLIENTES WHERE IdCliente = 'C1'",
         QStringLiteral("2024-01-06 00:00:00")},
        {"convert style 103", "SELECT CONVERT(VARCHAR(10), Alta, 103) FROM MA_CLIENTES WHERE IdCliente = 'C2'",
         QStringLiteral("10/02/2024")},
        {"convert to int", "SELECT CONVERT(INT, '42')", qlonglong(42)},
        {"year and month", "SELECT YEAR(Alta) * 100 + MONTH(Alta) FROM MA_CLIENTES WHERE IdCliente = 'C2'",
         qlonglong(202402)},
        {"datediff", "SELECT DATEDIFF(day, '2024-01-01', '2024-03-01')", qlonglong(60)},
        {"dateadd month", "SELECT DATEADD(month, 1, '2024-01-31')", QStringLiteral("2024-02-29 00:00:00")},
        {"charindex", "SELECT CHARINDEX('HN', RazonSocial) FROM MA_CLIENTES WHERE IdCliente = 'C1'", qlonglong(6)},
        {"names with blanks", "SELECT [Fecha DESDE] FROM dbo.MV_EJERCICIOS WHERE PERIODO = 2024",
         QStringLiteral("2024-01-01")},
        {"comparison ignores case and trailing blanks", "SELECT COUNT(*) FROM MA_CLIENTES WHERE RazonSocial = 'ANA'",
         qlonglong(1)},
        {"like beyond ascii", "SELECT COUNT(*) FROM MA_CLIENTES WHERE RazonSocial LIKE '%peña%'", qlonglong(1)},
        {"like character class", "SELECT COUNT(*) FROM MA_CLIENTES WHERE IdCliente LIKE 'C[12]'", qlonglong(2)},
        {"upper beyond ascii", "SELECT UPPER('peña')", QStringLiteral("PEÑA")},
        {"date-only function and day-first literal",
         "SELECT IdCliente FROM MA_CLIENTES WHERE DBO.FN_SOLO_FECHA(Alta) = '10/02/2024'", QStringLiteral("C2")},
        {"apostrophe literal", "SELECT IdCliente FROM MA_CLIENTES WHERE RazonSocial = 'o''brien'",
         QStringLiteral("C3")},
    };
    for (const FormRow &r : rows) {
        // Each case is wrapped on its own, so a provider exception becomes a failure labelled with
        // the case's name and the loop goes on to the remaining forms.
        try {
            EXPECT_EQ(o.value(QString::fromUtf8(r.sql)), r.expected) << r.name;
        } catch (const ado::Exception &ex) {
            ADD_FAILURE() << r.name << ": " << ex.what();
        }
    }
    // GETDATE is the local time as ISO text
    const QString now = o.value(QStringLiteral("SELECT GETDATE()")).toString();
    // Only the first 10 characters, the "yyyy-MM-dd" part, are compared with today's date, so the
    // time of day plays no part.
    EXPECT_EQ(now.left(10), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

TEST(SqliteProvider, DatabaseFileKeepsBuiltInCollations)
{
    Opened o;
    // the plain sqlite3 library reads everything the provider reads
    EXPECT_EQ(datatest::sqliteValue(o.db.file(),
                                    QStringLiteral("SELECT COUNT(*) FROM MA_CLIENTES WHERE RazonSocial = 'peña hnos'")),
              QStringLiteral("0")); // built-in NOCASE folds ASCII only
    // The same comparison through the provider matches one row, because the provider's comparison
    // folds case beyond ASCII as well, so "ñ" equals "Ñ".
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM MA_CLIENTES WHERE RazonSocial = 'peña hnos'")),
              QVariant(qlonglong(1)));
    // The check is run by the plain library, not by the provider, and must answer "ok".
    EXPECT_EQ(datatest::sqliteValue(o.db.file(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    // a unique text key is unique the way SQL Server sees it
    o.cnn.Execute(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('peña ')"));
    EXPECT_THROW(o.cnn.Execute(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('PEÑA')")), ado::Exception);
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM T_LOG WHERE Texto = 'Peña'")), QVariant(qlonglong(1)));
    // Under the provider's ordering of RazonSocial, the first row returned must be C2's.
    EXPECT_EQ(o.value(QStringLiteral("SELECT IdCliente FROM MA_CLIENTES ORDER BY RazonSocial")),
              QVariant(QStringLiteral("C2")));
}

TEST(SqliteProvider, StatementsScriptsAndIdentity)
{
    Opened o;
    long n = -1;
    // The second argument receives the number of rows affected; it starts at -1 so an untouched
    // value would show.
    o.cnn.Execute(QStringLiteral("INSERT INTO T_LOG (Texto, Importe) VALUES ('uno', 1)"), &n);
    EXPECT_EQ(n, 1);
    // @@IDENTITY gives the key of the row just inserted, the first one in this new table.
    EXPECT_EQ(o.value(QStringLiteral("SELECT @@IDENTITY AS ID")), QVariant(qlonglong(1)));
    // A script mixes CRLF and ";" separators, and n is the total over its statements. Here that is
    // 1 for the insert of 'dos', 1 for 'tres', and 2 for the UPDATE of every row but 'uno', which
    // makes 4.
    o.cnn.Execute(
        QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('dos')\r\nINSERT INTO T_LOG (Texto) VALUES ('tres');"
                       "UPDATE T_LOG SET Importe = 5 WHERE Texto <> 'uno'"),
        &n);
    EXPECT_EQ(n, 4);
    // A DELETE without FROM, as SQL Server accepts, removes the one 'dos' row.
    o.cnn.Execute(QStringLiteral("DELETE T_LOG WHERE Texto = 'dos'"), &n);
    EXPECT_EQ(n, 1);
    // IF NOT EXISTS guards its statement
    const QString guarded = QStringLiteral(
        "IF NOT EXISTS (SELECT * FROM T_LOG WHERE Texto = 'tres') INSERT INTO T_LOG (Texto) VALUES ('tres')");
    // 'tres' already exists, so this guarded insert is skipped, while the next one adds 'cuatro'.
    // That leaves uno, tres and cuatro: 3 rows.
    o.cnn.Execute(guarded);
    o.cnn.Execute(QStringLiteral(
        "IF NOT EXISTS (SELECT * FROM T_LOG WHERE Texto = 'cuatro') INSERT INTO T_LOG (Texto) VALUES ('cuatro')"));
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), QVariant(qlonglong(3)));
    // column addition in the SQL Server form
    o.cnn.Execute(
        QStringLiteral("ALTER TABLE dbo.T_LOG ADD Nota varchar(20) Not Null  CONSTRAINT DF_T_LOG_Nota DEFAULT ('x')"));
    // A Not Null column added with a DEFAULT constraint fills the rows already present, so 'uno'
    // reads "x".
    EXPECT_EQ(o.value(QStringLiteral("SELECT Nota FROM T_LOG WHERE Texto = 'uno'")), QVariant(QStringLiteral("x")));
}

TEST(SqliteProvider, TransactionsAsText)
{
    Opened o;
    // BEGIN and an INSERT in one text, separated by bare CRs, leave the transaction open after
    // Execute returns. The ROLLBACK sent in a later call then undoes the insert.
    o.cnn.Execute(QStringLiteral("BEGIN TRANSACTION \r\r\rINSERT INTO T_LOG (Texto) VALUES ('a')\r"));
    o.cnn.Execute(QStringLiteral("ROLLBACK TRANSACTION"));
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), QVariant(qlonglong(0)));
    // The short "TRAN" form, with the whole transaction in one text, commits its insert.
    o.cnn.Execute(QStringLiteral("BEGIN TRAN\rINSERT INTO T_LOG (Texto) VALUES ('a')\rCOMMIT TRAN"));
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), QVariant(qlonglong(1)));
    // a script that began its own transaction and is ended by an error is rolled back whole
    EXPECT_THROW(o.cnn.Execute(QStringLiteral("BEGIN TRANSACTION\rINSERT INTO T_LOG (Texto) VALUES ('b')\r"
                                              "UPDATE T_LOG SET Importe = 'x'\rCOMMIT TRANSACTION")),
                 ado::Exception);
    // The error kept is the native number of the failing UPDATE. The count staying at 1 shows that
    // the 'b' insert before it was undone along with it.
    EXPECT_EQ(o.cnn.Errors()[0].NativeError, 8114);
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), QVariant(qlonglong(1)));
    // a duplicate key ends its statement only, as the server's: the script
    // goes on to its COMMIT, and the caller is told the error
    EXPECT_THROW(o.cnn.Execute(QStringLiteral("BEGIN TRANSACTION\rINSERT INTO T_LOG (Texto) VALUES ('b')\r"
                                              "INSERT INTO T_LOG (Texto) VALUES ('a')\rCOMMIT TRANSACTION")),
                 ado::Exception);
    // The collection reports the duplicate of 'a', yet the count of 2 and the single 'b' row show
    // that the COMMIT still ran.
    EXPECT_EQ(o.cnn.Errors()[0].NativeError, ado::kNativeDuplicateKey);
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), QVariant(qlonglong(2)));
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM T_LOG WHERE Texto = 'b'")), QVariant(qlonglong(1)));
    // a rollback without a transaction is passed over
    EXPECT_NO_THROW(o.cnn.Execute(QStringLiteral("ROLLBACK TRANSACTION")));
}

TEST(SqliteProvider, ErrorCollectionNumbers)
{
    Opened o;
    // Seeds 'a' so that the first case, 'A ', collides on the key even though case and a trailing
    // blank differ.
    o.cnn.Execute(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('a')"));
    struct E {
        const char *sql;
        long number;
        long native;
        const char *state;
    };
    // Each case gives a failing statement with the ADO Number, native error and SQLState that its
    // single error must carry. A misspelt keyword and an unknown procedure share the ADO number
    // but differ in native number.
    const E rows[] = {
        {"INSERT INTO T_LOG (Texto) VALUES ('A ')", ado::DB_E_INTEGRITYVIOLATION, 2627, "23000"},
        {"SELECT * FROM NO_EXISTE", ado::DB_E_NOTABLE, 208, "42S02"},
        {"SELECT NoColumna FROM T_LOG", ado::DB_E_ERRORSINCOMMAND, 207, "42S22"},
        {"SELEC 1", ado::DB_E_ERRORSINCOMMAND, 102, "42000"},
        {"EXEC SP_NO_EXISTE 1", ado::DB_E_ERRORSINCOMMAND, 2812, "42000"},
    };
    // Exactly one error after each failure shows that the collection is replaced by each
    // statement, not added to.
    for (const E &r : rows) {
        EXPECT_THROW(o.cnn.Execute(QString::fromUtf8(r.sql)), ado::Exception) << r.sql;
        ASSERT_EQ(o.cnn.Errors().Count(), 1) << r.sql;
        EXPECT_EQ(o.cnn.Errors()[0].Number, r.number) << r.sql;
        EXPECT_EQ(o.cnn.Errors()[0].NativeError, r.native) << r.sql;
        EXPECT_EQ(o.cnn.Errors()[0].SQLState, QString::fromLatin1(r.state)) << r.sql;
    }
    o.cnn.Execute(QStringLiteral("SELECT 1"));
    EXPECT_EQ(o.cnn.Errors().Count(), 0); // a statement that runs empties the collection
}

TEST(SqliteProvider, ProceduresRunInOneTransaction)
{
    Opened o;
    // Positional arguments after EXEC. The recordset holds the row the procedure returns, with the
    // text and the decimal as given.
    ado::Recordset rs = o.cnn.Execute(QStringLiteral("EXEC SP_ALTA 'peña', 2.5"));
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(QStringLiteral("Texto")).Value(), QVariant(QStringLiteral("peña")));
    EXPECT_EQ(rs.Fields(QStringLiteral("Importe")).Value(), QVariant(2.5));
    // EXECUTE with a lower-case name and named arguments in another order than the first call. The
    // integer 1 comes back as a qlonglong.
    rs = o.cnn.Execute(QStringLiteral("EXECUTE sp_alta @Importe = 1, @Texto = 'x'"));
    EXPECT_EQ(rs.Fields(QStringLiteral("Importe")).Value(), QVariant(qlonglong(1)));
    // a failing statement rolls the whole body back
    EXPECT_THROW(o.cnn.Execute(QStringLiteral("{call SP_FALLA('z')}")), ado::Exception);
    EXPECT_EQ(o.cnn.Errors()[0].NativeError, ado::kNativeDuplicateKey);
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM T_LOG WHERE Texto = 'z'")), QVariant(qlonglong(0)));
    // parameters of the caller reach the procedure
    rs = o.cnn.Execute(QStringLiteral("EXEC SP_ALTA ?, ?"), {QStringLiteral("O'Neil"), 3});
    EXPECT_EQ(rs.Fields(QStringLiteral("Texto")).Value(), QVariant(QStringLiteral("O'Neil")));
}

TEST(SqliteProvider, BoundParametersAndStreamingQuery)
{
    Opened o;
    const QString evil = QStringLiteral("x' OR '1'='1");
    // The bound text is compared as one whole value, never read as SQL, so the quotes and OR
    // inside it match no IdCliente and the count is 0.
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM MA_CLIENTES WHERE IdCliente = ?"), {evil}),
              QVariant(qlonglong(0)));
    // TOP takes its count from a parameter: of the clients with Saldo above 10, ordered by
    // IdCliente, the first one is C1.
    EXPECT_EQ(o.value(QStringLiteral("SELECT TOP (?) IdCliente FROM MA_CLIENTES WHERE Saldo > ? ORDER BY IdCliente"),
                      {1, 10}),
              QVariant(QStringLiteral("C1")));
    // A QDate parameter is compared with the stored Alta values, and exactly one client falls on
    // or after it.
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM MA_CLIENTES WHERE Alta >= ?"), {QDate(2024, 2, 1)}),
              QVariant(qlonglong(1)));
    QString error;
    // OpenQuery hands back a QSqlQuery to step through with next(). It reports failure in the
    // error text and an inactive query, as the last lines show, and this one uses the TOP, lock
    // hint and LIKE forms together.
    QSqlQuery q = o.cnn.OpenQuery(
        QStringLiteral(
            "SELECT TOP 2 IdCliente FROM MA_CLIENTES with(nolock) WHERE RazonSocial LIKE ? ORDER BY IdCliente"),
        {QStringLiteral("%a%")}, &error);
    ASSERT_TRUE(q.isActive()) << qPrintable(error);
    QStringList ids;
    while (q.next())
        ids << q.value(0).toString();
    EXPECT_EQ(ids, QStringList({"C1", "C2"}));
    QSqlQuery bad = o.cnn.OpenQuery(QStringLiteral("SELECT * FROM NADA"), {}, &error);
    // A query on a missing table is reported by an inactive query and a non-empty error text, with
    // no exception from OpenQuery.
    EXPECT_FALSE(bad.isActive());
    EXPECT_FALSE(error.isEmpty());
}

// A LIKE and a text, and whether they match.
struct L {
    const char *pattern;
    const char *text;
    bool match;
};

TEST(SqliteFunctions, LikeAndComparison)
{
    // Worked cases: "[^a-c]" refuses the "b" of "beta". "[%]" makes a percent sign literal, so
    // "501" fails. "[[]x]" reads a literal "[", then "x", then a plain "]". "[abc" with no closing
    // bracket matches itself literally. "%aab" over "aaaab" needs the "%" to give back characters
    // it first took.
    const L rows[] = {{"%peña%", "PEÑA HNOS", true},
                      {"p_ña", "PEÑA", true},
                      {"[a-c]%", "beta", true},
                      {"[^a-c]%", "beta", false},
                      {"50[%]", "50%", true},
                      {"50[%]", "501", false},
                      {"a_c", "abbc", false},
                      {"%", "", true},
                      // letters beyond ASCII on either side, anywhere in the text
                      {"%ñ", "PEÑA", false},
                      {"%ÑA", "peña", true},
                      {"árbol%", "ÁRBOL VIEJO", true},
                      {"%ÁRBOL", "un árbol", true},
                      {"[ñ]%", "Ñandú", true},
                      {"%ü%", "PINGÜINO", true},
                      // a "%" that must give back what it took
                      {"%b%c", "abxbc", true},
                      {"a%b%c", "aXbYc", true},
                      {"a%b%c", "aXcYb", false},
                      {"%aab", "aaaab", true},
                      {"%[0-9]", "abc7", true},
                      {"%[0-9]", "abc", false},
                      // literal wildcards, a lone "[", empty texts and patterns
                      {"50[%]%", "50% menos", true},
                      {"[_]x", "ax", false},
                      {"[[]x]", "[x]", true},
                      {"[abc", "[abc", true},
                      {"_", "", false},
                      {"", "", true},
                      {"", "a", false},
                      {"%%", "algo", true},
                      {"%a%", "ñ", false}};
    for (const L &r : rows)
        EXPECT_EQ(sqlitefn::likeMatch(QString::fromUtf8(r.pattern), QString::fromUtf8(r.text)), r.match)
            << r.pattern << " " << r.text;
    // The third argument is the escape character: "!%" is a literal percent sign, and the "%"
    // after it is still a wildcard, so "10% más" matches and "105" does not.
    EXPECT_TRUE(sqlitefn::likeMatch(QStringLiteral("10!%%"), QStringLiteral("10% más"), QLatin1Char('!')));
    EXPECT_FALSE(sqlitefn::likeMatch(QStringLiteral("10!%"), QStringLiteral("105"), QLatin1Char('!')));
    EXPECT_TRUE(sqlitefn::likeMatch(QStringLiteral("a!_b"), QStringLiteral("a_b"), QLatin1Char('!')));
    EXPECT_FALSE(sqlitefn::likeMatch(QStringLiteral("a!_b"), QStringLiteral("axb"), QLatin1Char('!')));
    // compareText ignores trailing blanks and case, so these are equal, and "ana" sorts before
    // "anb".
    EXPECT_EQ(sqlitefn::compareText(QStringLiteral("ana "), QStringLiteral("ANA")), 0);
    EXPECT_LT(sqlitefn::compareText(QStringLiteral("ana"), QStringLiteral("anb")), 0);
}

// Sort keys compare as the collation compares the texts, pair by pair.
TEST(SqliteFunctions, SortKeysCompareAsTheCollation)
{
    const QStringList texts = {
        QStringLiteral("n"),         QStringLiteral("ñ"),     QStringLiteral("Ñandú"),   QStringLiteral("nz"),
        QStringLiteral("o"),         QStringLiteral("Ana"),   QStringLiteral("ana  "),   QStringLiteral("ÁNA"),
        QStringLiteral("ana\u0301"), QStringLiteral("an"),    QStringLiteral("anb"),     QStringLiteral("a b"),
        QStringLiteral("a_b"),       QStringLiteral("a-b"),   QStringLiteral("A10"),     QStringLiteral("A9"),
        QStringLiteral("0001"),      QStringLiteral("Zeta"),  QStringLiteral("zz-1 "),   QStringLiteral("ZZ-1"),
        QStringLiteral("€uro"),      QStringLiteral("Ωmega"), QStringLiteral("çedilla"), QStringLiteral("ß"),
        QStringLiteral("\u00A0x"),   QStringLiteral(""),      QStringLiteral(" ")};
    // Encodes the text as UTF-8 and builds its sort key with appendSortKey. std::string::compare
    // then orders two keys byte by byte.
    const auto key = [](const QString &t) {
        const QByteArray u = t.toUtf8();
        std::string k;
        sqlitefn::appendSortKey(reinterpret_cast<const unsigned char *>(u.constData()), int(u.size()), &k);
        return k;
    };
    // Only the sign is compared, since the size of a difference between keys has no meaning for
    // the collation.
    const auto sign = [](int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; };
    // Every ordered pair of the 27 texts, each text with itself included, must order by key
    // exactly as compareText orders the texts: 729 checks.
    for (const QString &a : texts)
        for (const QString &b : texts)
            EXPECT_EQ(sign(key(a).compare(key(b))), sign(sqlitefn::compareText(a, b)))
                << a.toStdString() << " / " << b.toStdString();
}

// A text is its own collation key exactly when its key is its bytes.
TEST(SqliteFunctions, OwnCollationKeys)
{
    // Raw UTF-8 bytes: a trailing blank, a leading blank, a DEL byte, an "ñ", and "a" followed by
    // a combining acute accent.
    const char *texts[] = {"",    "0001", "a1", "a-b_c.d/e", "A1",    "a1 ",
                           " a1", "a 1",  "zZ", "\x7f",      "ñandu", "ana\xcc\x81"};
    for (const char *t : texts) {
        const auto *s = reinterpret_cast<const unsigned char *>(t);
        const int n = int(std::strlen(t));
        std::string key;
        sqlitefn::appendCollationKey(s, n, &key);
        // isOwnCollationKey must answer true exactly for the texts whose appendCollationKey output
        // equals their own bytes.
        EXPECT_EQ(sqlitefn::isOwnCollationKey(s, n), key == t) << t;
    }
}

TEST(SqliteFunctions, LikeInStatementsOverManyRows)
{
    Opened o;
    // Each row holds a text and a pattern of its own for the row-by-row LIKE below.
    o.cnn.Execute(QStringLiteral("CREATE TABLE PALABRAS (ID INTEGER PRIMARY KEY, TEXTO TEXT, PATRON TEXT)"));
    const QStringList textos = {QStringLiteral("PEÑA HNOS"), QStringLiteral("peña"),  QStringLiteral("Pena"),
                                QStringLiteral("50% menos"), QStringLiteral("ÁRBOL"), QString()};
    // Row i+1 stores the text and "%" + its first two characters + "%". The last text is null, so
    // TEXTO is NULL there while PATRON is "%%", because left() of a null string is empty.
    for (int i = 0; i < textos.size(); ++i)
        o.cnn.Execute(QStringLiteral("INSERT INTO PALABRAS (ID, TEXTO, PATRON) VALUES (?, ?, ?)"),
                      {i + 1, textos[i].isNull() ? QVariant() : QVariant(textos[i]),
                       QStringLiteral("%") + textos[i].left(2) + QStringLiteral("%")});
    struct C {
        const char *patron;
        long long filas;
    };
    // Counts traced over the six rows: "pe_a" is a whole-text match, so "PEÑA HNOS" fails it and
    // only "peña" and "Pena" match, giving 2. "pena" finds just "Pena", since "ñ" stays a letter
    // of its own. "%a%" finds 4, counting "ÁRBOL", because accents fold.
    const C casos[] = {{"%peña%", 2}, {"%PEÑA%", 2}, {"pe_a", 2},  {"%a%", 4}, {"%árbol", 1},
                       {"%ARBOL", 1}, {"pena", 1},   {"%[%]%", 1}, {"x%", 0}};
    // the same statement with one pattern after another: each keeps its own compiled form
    for (const C &c : casos)
        EXPECT_EQ(
            o.value(QStringLiteral("SELECT COUNT(*) FROM PALABRAS WHERE TEXTO LIKE ?"), {QString::fromUtf8(c.patron)}),
            QVariant(c.filas))
            << c.patron;
    // a pattern that changes row by row, and the ESCAPE clause
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM PALABRAS WHERE TEXTO LIKE PATRON")), QVariant(qlonglong(5)));
    // ESCAPE '!' makes "!%" a literal percent sign, so only "50% menos" matches.
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM PALABRAS WHERE TEXTO LIKE '50!%%' ESCAPE '!'")),
              QVariant(qlonglong(1)));
    // LIKE NULL is NULL for every row, which WHERE treats as no match.
    EXPECT_EQ(o.value(QStringLiteral("SELECT COUNT(*) FROM PALABRAS WHERE TEXTO LIKE NULL")), QVariant(qlonglong(0)));
}

// The lookups' patterns ("%word%", "%word%word%...%" with ASCII words) are
// searched for on the text's bytes: the shortcut must answer as the general
// matcher does, on plain, accented, "ñ" and blank-ended texts.
TEST(SqliteFunctions, LookupPatternShortcutAgreesWithGeneralMatch)
{
    // Each case is checked against both likeMatch and likeMatchGeneral, so the shortcut and the
    // general matcher must give the same expected answer. "%tom %" matching "TOM   " but not "TOM"
    // shows that a text's trailing blanks are there for the pattern to use.
    const L rows[] = {// ASCII, short and long texts, case ignored
                      {"%tom%", "TOMACORRIENTE ANDINA X 1 KG", true},
                      {"%TOM%", "aceite de oliva extra virgen x 500 ml", false},
                      {"%ab%", "xaB", true},
                      {"%ab%", "xa", false},
                      {"%abcdef%", "abc", false},
                      {"%x 1 kg%", "TOMACORRIENTE ANDINA X 1 KG", true},
                      {"%1026%", "101026", true},
                      // accents in the text: found through the general match
                      {"%ESTADISTICA%", "ESTADÍSTICA", true},
                      {"%estadistica%", "Manual de estadística aplicada, tomo 2", true},
                      {"%arbol%", "ÁRBOL", true},
                      {"%camion%", "CAMIÓN VOLCADOR DE CARGA PESADA", true},
                      {"%camino%", "CAMIÓN VOLCADOR DE CARGA PESADA", false},
                      {"%tom%", "CAFÉ CON LECHE Y TOMATE TRITURADO", true},
                      // "ñ" is a letter of its own
                      {"%pena%", "PEÑA HNOS", false},
                      {"%an%", "CAÑA", false},
                      {"%ca%a%", "CAÑA", true},
                      {"%n%", "ÑAÑA", false},
                      {"%PEÑA%", "peña", true},
                      // several words, in order, each after the one before
                      {"%toma%and%", "TOMACORRIENTE ANDINA", true},
                      {"%and%toma%", "TOMACORRIENTE ANDINA", false},
                      {"%toma%and%", "TOMACORRIENTE ÁNDINA", true},
                      {"%a%a%", "a", false},
                      {"%aba%ab%", "ababab", true},
                      {"%aba%aba%", "ababa", false},
                      // blanks, in the pattern and ending the text
                      {"%tom %", "TOM", false},
                      {"%tom %", "TOM   ", true},
                      {"%tom%", "X TOM   ", true},
                      {"% %", "TOM", false},
                      // the lookup's literal wildcards and other patterns
                      {"%[%]%", "50% menos", true},
                      {"%[_]%", "a_b", true},
                      {"%[_]%", "ab", false},
                      {"%t_m%", "TOM", true},
                      {"%tom", "TOMA", false}};
    for (const L &r : rows) {
        const QString pattern = QString::fromUtf8(r.pattern), text = QString::fromUtf8(r.text);
        EXPECT_EQ(sqlitefn::likeMatch(pattern, text), r.match) << r.pattern << " " << r.text;
        EXPECT_EQ(sqlitefn::likeMatchGeneral(pattern, text), r.match) << r.pattern << " " << r.text;
    }
    // a word at every place of texts of every length up to 40 (the bytes are
    // read 16 at a time, the last read ending at the text's end), and the
    // same texts with a letter of the word replaced or accented
    for (int length = 0; length <= 40; ++length) {
        // Places the word at every offset where its 3 characters fit; lengths under 3 give no
        // iterations.
        for (int at = 0; at + 3 <= length; ++at) {
            // A text of "x" characters with "ToM" at the offset, which "%tom%" matches whatever
            // the case.
            QString text(length, QLatin1Char('x'));
            text.replace(at, 3, QStringLiteral("ToM"));
            EXPECT_TRUE(sqlitefn::likeMatch(QStringLiteral("%tom%"), text)) << qPrintable(text);
            QString near = text;
            // Replacing the "M" with "n" must defeat "%tom%".
            near[at + 2] = QLatin1Char('n');
            EXPECT_FALSE(sqlitefn::likeMatch(QStringLiteral("%tom%"), near)) << qPrintable(near);
            QString accented = text;
            // Putting an accented capital O in place of the "o" must still match, because accents
            // fold.
            accented[at + 1] = QChar(0xD3); // Ó
            EXPECT_TRUE(sqlitefn::likeMatch(QStringLiteral("%tom%"), accented)) << qPrintable(accented);
            // For all three variants, four patterns, with one or more words, must give the same
            // answer from the shortcut as from the general matcher.
            for (const QString &t : {text, near, accented})
                for (const char *p : {"%tom%", "%x%tom%", "%tom%x%", "%om%m%"})
                    EXPECT_EQ(sqlitefn::likeMatch(QString::fromUtf8(p), t),
                              sqlitefn::likeMatchGeneral(QString::fromUtf8(p), t))
                        << p << " " << qPrintable(t);
        }
    }
}

// In statements, with the pattern kept from row to row, every kind of value
// (texts of assorted lengths, accented, empty, NULL, numbers) gives what the
// general matcher gives, in a UTF-8 and in a UTF-16 database.
TEST(SqliteFunctions, LikeInStatementsReadsEveryKindOfValue)
{
    // Texts of several lengths, accented, blank-ended and empty, a NULL, an integer and a double,
    // stored in an untyped column V.
    const QVariantList valores = {QStringLiteral("TOMACORRIENTE ANDINA X 1 KG"),
                                  QStringLiteral("ESTADÍSTICA"),
                                  QStringLiteral("Manual de estadística aplicada, tomo 2"),
                                  QStringLiteral("PEÑA HNOS"),
                                  QStringLiteral("pena"),
                                  QStringLiteral("tom"),
                                  QStringLiteral("XTOM   "),
                                  QString(""),
                                  QVariant(),
                                  QVariant(qlonglong(101026)),
                                  QVariant(3.5)};
    const char *const patrones[] = {"%tom%", "%TOM%", "%estadistica%", "%pena%", "%peña%", "%1026%",
                                    "%3.5%", "%a%",   "%toma%and%",    "%%",     "pena"};
    for (const char *encoding : {"UTF-8", "UTF-16le"}) {
        TempDatabase db(QStringLiteral("PRAGMA encoding = '") + QLatin1String(encoding)
                            + QStringLiteral("'; CREATE TABLE VALORES (ID INTEGER PRIMARY KEY, V)"),
                        QStringLiteral("PRUEBA"));
        ado::Connection cnn;
        cnn.Open(connText(db.name()));
        for (int i = 0; i < valores.size(); ++i)
            cnn.Execute(QStringLiteral("INSERT INTO VALORES (ID, V) VALUES (?, ?)"), {i + 1, valores[i]});
        // Confirms through the plain library that the file really uses the requested encoding.
        EXPECT_EQ(datatest::sqliteValue(db.file(), QStringLiteral("PRAGMA encoding")), QLatin1String(encoding));
        for (const char *patron : patrones) {
            const QString p = QString::fromUtf8(patron);
            QStringList esperadas;
            // The expected IDs come from the general matcher over toString() of each value. The
            // NULL value is left out, since LIKE on NULL selects nothing. 101026 and 3.5 become
            // "101026" and "3.5", which is why "%1026%" and "%3.5%" find them.
            for (int i = 0; i < valores.size(); ++i)
                if (!valores[i].isNull() && sqlitefn::likeMatchGeneral(p, valores[i].toString()))
                    esperadas << QString::number(i + 1);
            QStringList halladas;
            // ORDER BY ID makes the list of found IDs comparable in order with the expected list.
            ado::Recordset rs = cnn.Execute(QStringLiteral("SELECT ID FROM VALORES WHERE V LIKE ? ORDER BY ID"), {p});
            for (; !rs.Eof(); rs.MoveNext())
                halladas << rs.Fields(0).Value().toString();
            EXPECT_EQ(halladas, esperadas) << encoding << " " << patron;
        }
    }
}

// Names stored decomposed ("N" and a combining tilde for "Ñ", a vowel and a
// combining acute) are found as the composed names are: the ASCII-word
// shortcut never reads a decomposed "ñ" as "n". The rows of each statement
// (the shortcut) are those the general matcher picks, for words ending right
// before a combining mark, at the text's end and 16 bytes into it.
TEST(SqliteFunctions, LikeOverDecomposedTextsGivesTheGeneralMatchersRows)
{
    // The combining tilde and the combining acute accent as single code points. n is "N" followed
    // by the tilde, a decomposed "Ñ".
    const QString tilde(QChar(0x303)), agudo(QChar(0x301));
    const QString n = QStringLiteral("N") + tilde;
    const QStringList valores = {
        QStringLiteral("PE") + n + QStringLiteral("A, MARI") + agudo + QStringLiteral("A JOSE") + agudo,
        QStringLiteral("PEÑA, JOSÉ"),
        QStringLiteral("PENA, LUIS"),
        QStringLiteral("S5LOTE ") + n + QStringLiteral("U"),
        QStringLiteral("S5LOTE NORTE"),
        QStringLiteral("S5LOTE ÑU"),
        QStringLiteral("CAN") + tilde,
        QStringLiteral("XXXXXXXXXXXXXXXX CAMPA") + n + QStringLiteral("A"),
        QStringLiteral("CAFE") + agudo + QStringLiteral(" DEL PUERTO"),
    };
    const char *const patrones[] = {"%pen%",  "%pena%",   "%peña%",    "%s5lote%n%", "%s5lote%ñ%", "%can%",
                                    "%caña%", "%campan%", "%campaña%", "%cafe%",     "%café del%", "%n%"};
    TempDatabase db(QStringLiteral("CREATE TABLE NOMBRES (ID INTEGER PRIMARY KEY, V)"), QStringLiteral("PRUEBA"));
    ado::Connection cnn;
    cnn.Open(connText(db.name()));
    for (int i = 0; i < valores.size(); ++i)
        cnn.Execute(QStringLiteral("INSERT INTO NOMBRES (ID, V) VALUES (?, ?)"), {i + 1, valores[i]});
    for (const char *patron : patrones) {
        const QString p = QString::fromUtf8(patron);
        QStringList esperadas;
        // For every value the shortcut must agree with the general matcher, and the general
        // matcher's matches become the rows the statement must return.
        for (int i = 0; i < valores.size(); ++i) {
            EXPECT_EQ(sqlitefn::likeMatch(p, valores[i]), sqlitefn::likeMatchGeneral(p, valores[i]))
                << patron << " " << valores[i].toStdString();
            if (sqlitefn::likeMatchGeneral(p, valores[i]))
                esperadas << QString::number(i + 1);
        }
        QStringList halladas;
        ado::Recordset rs = cnn.Execute(QStringLiteral("SELECT ID FROM NOMBRES WHERE V LIKE ? ORDER BY ID"), {p});
        for (; !rs.Eof(); rs.MoveNext())
            halladas << rs.Fields(0).Value().toString();
        EXPECT_EQ(halladas, esperadas) << patron;
    }
    // what the general matcher gives, as the operator reads it
    const auto filas = [&](const char *patron) {
        QStringList r;
        ado::Recordset rs = cnn.Execute(QStringLiteral("SELECT ID FROM NOMBRES WHERE V LIKE ? ORDER BY ID"),
                                        {QString::fromUtf8(patron)});
        for (; !rs.Eof(); rs.MoveNext())
            r << rs.Fields(0).Value().toString();
        return r;
    };
    // Only "PENA, LUIS" matches. Row 1's decomposed "Ñ" is not read as "N", and row 2's is
    // composed.
    EXPECT_EQ(filas("%pen%"), QStringList{QStringLiteral("3")});
    // The decomposed and the composed spellings are both found by "%peña%".
    EXPECT_EQ(filas("%peña%"), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // Only "NORTE" gives an "n" after the lot name. The "N" followed by a tilde in row 4 does not
    // count as one.
    EXPECT_EQ(filas("%s5lote%n%"), (QStringList{QStringLiteral("5")}));
    // The decomposed row 4 and the composed row 6 both match the "ñ" pattern.
    EXPECT_EQ(filas("%s5lote%ñ%"), (QStringList{QStringLiteral("4"), QStringLiteral("6")}));
    // Row 8's word lies past 16 leading "X" and a blank, and its final "N" carries a tilde, so
    // "%campan%" finds nothing.
    EXPECT_EQ(filas("%campan%"), QStringList());
}

TEST(OtherProviders, ConnectionTextsAndClearFailure)
{
    const QString ms = QStringLiteral(
        "PROVIDER=SQLOLEDB;Server=srv01:1500;Database =EMPRESA;UId=EMPRESA;Pwd=secreto;Connect Timeout=5;");
    EXPECT_EQ(ado::providerKindFor(ms), ado::ProviderKind::SQLServer);
    // A "host:port" Server value is split into Server and Port, the keys are renamed, and the
    // FreeTDS DRIVER and TDS_Version entries are added.
    EXPECT_EQ(ado::sqlServerOdbcText(ms),
              QStringLiteral(
                  "DRIVER={FreeTDS};Server=srv01;Port=1500;Database=EMPRESA;UID=EMPRESA;PWD=secreto;TDS_Version=7.4;"));
    // A Server value with a backslash instance and no port keeps the instance and is given the
    // port shown.
    EXPECT_EQ(ado::sqlServerOdbcText(QStringLiteral("Server=SRV\\INST;Database =D;UId=u;Pwd=p;")),
              QStringLiteral("DRIVER={FreeTDS};Server=SRV\\INST;Port=1433;Database=D;UID=u;PWD=p;TDS_Version=7.4;"));
    const QString ora = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=u1;Password=p1;");
    EXPECT_EQ(ado::providerKindFor(ora), ado::ProviderKind::Oracle);
    // The Oracle Data Source becomes the ODBC DSN, and the user and password keys are renamed.
    EXPECT_EQ(ado::oracleOdbcText(ora), QStringLiteral("DSN=ORCL;UID=u1;PWD=p1;"));
    // no SQL Server and no Oracle data source here: a clear failure, no password in it
    for (const QString &text :
         {QStringLiteral("PROVIDER=SQLOLEDB;Server=127.0.0.1:1;Database =EMPRESA;UId=EMPRESA;Pwd=secreto;"), ora}) {
        ado::Connection cnn;
        // A timeout of 1 bounds how long Open waits on the unreachable server.
        cnn.setConnectionTimeout(1);
        EXPECT_THROW(cnn.Open(text), ado::Exception);
        ASSERT_EQ(cnn.Errors().Count(), 1);
        EXPECT_TRUE(cnn.Errors()[0].Description.startsWith(QStringLiteral("No se pudo conectar con ")))
            << qPrintable(cnn.Errors()[0].Description);
        // Neither text's password value may appear in the failure's description.
        EXPECT_FALSE(cnn.Errors()[0].Description.contains(QStringLiteral("secreto")));
        EXPECT_FALSE(cnn.Errors()[0].Description.contains(QStringLiteral("p1;")));
        EXPECT_EQ(cnn.Errors()[0].Number, ado::E_FAIL);
    }
}

// A global temporary table (##T) is seen by every connection to the
// databases of the folder, OBJECT_ID finds it, and it goes when the
// connection that made it closes; a local one (#T) stays its own.
TEST(SqliteProvider, GlobalTemporaryTablesAreShared)
{
    // Two connections to the same database file.
    Opened uno;
    ado::Connection otra;
    otra.Open(connText(uno.db.name()));
    // One script creates a global and a local temporary table and fills the global one.
    uno.cnn.Execute(QStringLiteral("CREATE TABLE ##compartida (c varchar(10)); INSERT INTO ##compartida VALUES "
                                   "('Peña'); CREATE TABLE #propia (c int)"));
    // The second connection reads the global table, and its comparison folds "ñ" with "Ñ". rowsOf
    // joins a row's columns with "|".
    ado::Recordset rs = otra.Execute(QStringLiteral("SELECT COUNT(*), MAX(c) FROM ##compartida WHERE c = 'PEÑA'"));
    EXPECT_EQ(datatest::rowsOf(rs), QStringList{QStringLiteral("1|Peña")});
    long n = 0;
    // Rows inserted from the second connection are counted in n and are seen by the maker, which
    // then counts 2.
    otra.Execute(QStringLiteral("INSERT INTO ##compartida (c) SELECT 'otra'"), &n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(uno.value(QStringLiteral("SELECT COUNT(*) FROM ##compartida")).toInt(), 2);
    // OBJECT_ID with the tempdb.. prefix finds the global table from the connection that did not
    // create it.
    EXPECT_FALSE(otra.Execute(QStringLiteral("SELECT CASE WHEN OBJECT_ID('tempdb..##compartida') IS NULL THEN 0 "
                                             "ELSE 1 END"))
                     .Fields(0)
                     .Value()
                     .toInt()
                 == 0);
    // The local table is visible only to the connection that made it.
    EXPECT_THROW(otra.Execute(QStringLiteral("SELECT COUNT(*) FROM #propia")), ado::Exception);
    // the maker closes: the table goes
    uno.cnn.Close();
    // Once the maker has closed, the global table is gone for the other connection, and OBJECT_ID
    // without a prefix gives NULL.
    EXPECT_THROW(otra.Execute(QStringLiteral("SELECT COUNT(*) FROM ##compartida")), ado::Exception);
    ado::Recordset objeto =
        otra.Execute(QStringLiteral("SELECT CASE WHEN OBJECT_ID('##compartida') IS NULL THEN 0 ELSE 1 END"));
    EXPECT_EQ(datatest::rowsOf(objeto), QStringList{QStringLiteral("0")});
    otra.Close();
}

} // namespace
