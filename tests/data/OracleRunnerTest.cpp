// Scripts, queries and schema checks on an Oracle connection, through a
// recording provider (no Oracle server exists here).
#include "DataTestSupport.h"
#include "DbProvider.h"

#include <gtest/gtest.h>

namespace {

// Keeps every SQL text and transaction or catalogue event in the order the provider saw them, for
// whole-sequence comparisons.
struct Recorder {
    QStringList calls;
};

class RecordingOracle : public ado::DbProvider {
public:
    explicit RecordingOracle(Recorder &r) : m_r(r) {}
    QString name() const override { return QStringLiteral("Oracle"); }
    // Says it is an Oracle provider that needs the Oracle dictionary. Open and close only flip a
    // flag, so no server is involved.
    ado::Capabilities capabilities() const override { return ado::Capability::NeedsOracleDictionary; }
    bool open(const QString &, int, ado::Error *) override
    {
        m_open = true;
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool execute(const QString &sql, const QVariantList &, ado::ExecResult *out, ado::Error *err) override
    {
        m_r.calls << sql;
        // Any text containing FALLA fails with native number 942. FailedPieceRollsBackAndStays
        // relies on this.
        if (sql.contains(QLatin1String("FALLA"))) {
            *err = ado::Error{ado::DB_E_ERRORSINCOMMAND, 942, QStringLiteral("42S02"), QStringLiteral("ORA-00942"),
                              QString()};
            return false;
        }
        // A SELECT returns one row with one integer column X holding 1. Any other statement
        // reports 2 rows affected.
        if (sql.startsWith(QLatin1String("SELECT"))) {
            out->hasRows = true;
            out->names = {QStringLiteral("X")};
            out->types = {ado::adInteger};
            out->rows = {{1}};
        } else {
            out->rowsAffected = 2;
        }
        return true;
    }
    QSqlQuery openQuery(const QString &, const QVariantList &, ado::Error *) override { return QSqlQuery(); }
    bool beginTrans(ado::Error *) override
    {
        m_r.calls << QStringLiteral("<begin>");
        return true;
    }
    bool commitTrans(ado::Error *) override
    {
        m_r.calls << QStringLiteral("<commit>");
        return true;
    }
    bool rollbackTrans(ado::Error *) override
    {
        m_r.calls << QStringLiteral("<rollback>");
        return true;
    }
    QStringList tableNames() override { return {QStringLiteral("MA_CLIENTES")}; }
    QStringList columnNames(const QString &t) override
    {
        // The table asked for is recorded, so a test can see that the column check went to the
        // catalogue.
        m_r.calls << QStringLiteral("<columns ") + t + QLatin1Char('>');
        return {QStringLiteral("IDCLIENTE")};
    }
    QStringList primaryKey(const QString &) override { return {}; }
    QSqlDatabase database() const override { return QSqlDatabase(); }

private:
    Recorder &m_r;
    bool m_open = false;
};

// fabrica is declared before db, so the DB_Dll is built and opened while the recording factory is
// installed. The hook is undone only after db is destroyed.
struct OracleFixture {
    datatest::FakeServices services;
    Recorder rec;
    // the recording provider for the fixture's scope only
    testsupport::Gancho<ado::ProviderFactory> fabrica{
        &ado::setProviderFactory, [this](const QString &) { return std::make_unique<RecordingOracle>(rec); }};
    DB_Dll db;
    OracleFixture()
    {
        db.gServidor = QStringLiteral("#ORCL");
        db.gDBName = QStringLiteral("ORCL");
        db.gUsuario = QStringLiteral("u");
        db.gUserPassWord = QStringLiteral("p");
        // Opens through the recording provider. Clearing calls afterwards leaves only each test's
        // own statements to compare.
        db.OpenServerADODB(false, 3, QString(), false, false);
        rec.calls.clear();
    }
};

TEST(OracleRunner, ScriptRunsPieceByPiece)
{
    OracleFixture f;
    ASSERT_TRUE(f.db.gOpenFlag);
    QString script = QStringLiteral("BEGIN TRANSACTION\r\nINSERT INTO T (a) VALUES ('01/02/2024')\r\nGO\r\n"
                                    "IF NOT EXISTS (SELECT * FROM T) INSERT INTO T (a) VALUES (2)\r\n"
                                    "UPDATE T SET a = ISNULL(a, 0)\r\nCOMMIT TRANSACTION");
    long n = 0;
    EXPECT_TRUE(f.db.EjecutaConsultaSQL(script, &n));
    // Transaction lines become begin and commit calls. The date literal is wrapped in TO_DATE and
    // ISNULL becomes NVL. The IF NOT EXISTS piece is not sent.
    EXPECT_EQ(f.rec.calls,
              QStringList({"<begin>", "INSERT INTO T (a) VALUES (TO_DATE('01/02/2024','DD/MM/YYYY'))",
                           "UPDATE T SET a = NVL(a, 0)", "<commit>"}));
    // The INSERT and the UPDATE each report 2 rows, so n is 2 + 2 = 4.
    EXPECT_EQ(n, 4);
    // On success the caller's script string has been used up.
    EXPECT_TRUE(script.isEmpty());
}

TEST(OracleRunner, FailedPieceRollsBackAndStays)
{
    OracleFixture f;
    QString script =
        QStringLiteral("BEGIN TRANSACTION\rINSERT INTO T VALUES (1)\rINSERT INTO FALLA VALUES (2)\rCOMMIT TRANSACTION");
    EXPECT_FALSE(f.db.EjecutaConsultaSQL(script));
    EXPECT_EQ(f.rec.calls,
              QStringList({"<begin>", "INSERT INTO T VALUES (1)", "INSERT INTO FALLA VALUES (2)", "<rollback>"}));
    // After the failure, the caller's string holds the failed piece followed by what was left
    // unrun.
    EXPECT_EQ(script, QStringLiteral("INSERT INTO FALLA VALUES (2) COMMIT"));
    ASSERT_EQ(f.db.gCnn.Errors().Count(), 1);
    EXPECT_EQ(f.db.gCnn.Errors()[0].NativeError, 942);
}

TEST(OracleRunner, QueriesAndProcedureCallsRun)
{
    OracleFixture f;
    EXPECT_TRUE(f.db.EjecutaConsultaSQL(QStringLiteral("SELECT TOP 1 * FROM T")));
    EXPECT_TRUE(f.db.EjecutaConsultaSQL(QStringLiteral("EXEC QM_X 'V'")));
    // TOP 1 becomes a ROWNUM condition, and EXEC becomes an anonymous BEGIN ... END block.
    EXPECT_EQ(f.rec.calls, QStringList({"SELECT  * FROM T  WHERE ROWNUM <= 1  ", "BEGIN QM_X('V'); END;"}));
    // a query through AbrirRecordset is converted; the caller's text is not
    f.rec.calls.clear();
    QString q = QStringLiteral("SELECT ISNULL(a,0) FROM T");
    ado::Recordset rs;
    ASSERT_TRUE(f.db.AbrirRecordset(q, rs));
    EXPECT_EQ(q, QStringLiteral("SELECT ISNULL(a,0) FROM T"));
    EXPECT_EQ(f.rec.calls, QStringList({"SELECT NVL(a,0) FROM T"}));
    // With these arguments the text reaches the provider as the caller wrote it, ISNULL included.
    ASSERT_TRUE(f.db.AbrirRecordset(q, rs, nullptr, 0, 1, -1, false));
    EXPECT_EQ(f.rec.calls.last(), q);
    // the column check asks the catalogue
    EXPECT_TRUE(f.db.ExisteCampoDB(QStringLiteral("MA_CLIENTES"), QStringLiteral("idcliente")));
    EXPECT_FALSE(f.db.ExisteCampoDB(QStringLiteral("MA_CLIENTES"), QStringLiteral("Otro")));
    EXPECT_EQ(f.rec.calls.last(), QStringLiteral("<columns MA_CLIENTES>"));
}

} // namespace
