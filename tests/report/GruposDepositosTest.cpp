// Stock deposit-group keys: the numbered keys and their rewrite in one
// transaction on a real SQLite configuration table.
#include "GruposDepositos.h"
#include "MsgBox.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <map>
#include <gtest/gtest.h>

using namespace ranking;

namespace {

// One case for ClavesGruposDepositos: one comma list per group (index 0 is group 1) and the
// key/value pairs expected, in order.
struct FilaClaves {
    const char *nombre;
    QStringList listas;
    QVector<QPair<QString, QString>> claves;
};

void PrintTo(const FilaClaves &f, std::ostream *os)
{
    *os << f.nombre;
}

class ClavesTest : public ::testing::TestWithParam<FilaClaves> {};

TEST_P(ClavesTest, Spreads)
{
    // Flattens the returned keys to pairs so order and values compare in one check.
    QVector<QPair<QString, QString>> r;
    for (const ClaveConfiguracion &c : ClavesGruposDepositos(GetParam().listas))
        r.append({c.clave, c.valor});
    EXPECT_EQ(r, GetParam().claves);
}

// Keys are STOCK_GRUPO{n}_DEPOSITOS_{i}, with i counted within the group. Pieces are trimmed;
// numeric ones lose leading zeros ("03" gives "3", " 0015" gives "15"), and others are kept as
// trimmed text. A blank list still yields key _0 with an empty value. An empty list yields no
// keys, yet later groups keep their own numbers.
INSTANTIATE_TEST_SUITE_P(
    Filas, ClavesTest,
    ::testing::Values(
        FilaClaves{
            "tres_codigos",
            {"1,2,15"},
            {{"STOCK_GRUPO1_DEPOSITOS_0", "1"}, {"STOCK_GRUPO1_DEPOSITOS_1", "2"}, {"STOCK_GRUPO1_DEPOSITOS_2", "15"}}},
        FilaClaves{"coma_final", {"1,2,"}, {{"STOCK_GRUPO1_DEPOSITOS_0", "1"}, {"STOCK_GRUPO1_DEPOSITOS_1", "2"}}},
        FilaClaves{
            "pieza_vacia",
            {"1,,3"},
            {{"STOCK_GRUPO1_DEPOSITOS_0", "1"}, {"STOCK_GRUPO1_DEPOSITOS_1", ""}, {"STOCK_GRUPO1_DEPOSITOS_2", "3"}}},
        FilaClaves{"clave_faltante", {" "}, {{"STOCK_GRUPO1_DEPOSITOS_0", ""}}},
        FilaClaves{
            "codigo_no_numerico", {"D1 , 7"}, {{"STOCK_GRUPO1_DEPOSITOS_0", "D1"}, {"STOCK_GRUPO1_DEPOSITOS_1", "7"}}},
        FilaClaves{
            "ceros_a_la_izquierda",
            {"03,04", " 0015"},
            {{"STOCK_GRUPO1_DEPOSITOS_0", "3"}, {"STOCK_GRUPO1_DEPOSITOS_1", "4"}, {"STOCK_GRUPO2_DEPOSITOS_0", "15"}}},
        FilaClaves{"orden_de_grupos",
                   {"1", "", "3", "4,5"},
                   {{"STOCK_GRUPO1_DEPOSITOS_0", "1"},
                    {"STOCK_GRUPO3_DEPOSITOS_0", "3"},
                    {"STOCK_GRUPO4_DEPOSITOS_0", "4"},
                    {"STOCK_GRUPO4_DEPOSITOS_1", "5"}}}),
    [](const ::testing::TestParamInfo<FilaClaves> &i) { return std::string(i.param.nombre); });

TEST(SentenciasBorrado, EscapeTheUnderscore)
{
    // One DELETE per group, four in all. Each underscore is escaped because '_' is a LIKE
    // wildcard. Unescaped, the pattern would also delete keys such as STOCKXGRUPO1XDEPOSITOSX1.
    const QStringList s = SentenciasBorradoGrupos();
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s.at(0),
              QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE LIKE "
                             "'STOCK\\_GRUPO1\\_DEPOSITOS\\_%' ESCAPE '\\' "));
    EXPECT_TRUE(s.at(3).contains(QStringLiteral("STOCK\\_GRUPO4\\_DEPOSITOS\\_%")));
}

// The window's services over a real SQLite configuration table.
class ServiciosSqlite : public RankingServices {
public:
    // A UUID connection name gives each instance its own in-memory database. The CHECK on VALOR
    // lets a test force a write to fail, and NOCASE makes key lookups case-insensitive.
    ServiciosSqlite() : m_nombre(QUuid::createUuid().toString())
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nombre);
        m_db.setDatabaseName(QStringLiteral(":memory:"));
        EXPECT_TRUE(m_db.open());
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.exec(QStringLiteral(
            "CREATE TABLE TA_CONFIGURACION (GRUPO TEXT, CLAVE TEXT COLLATE NOCASE, VALOR TEXT CHECK (VALOR <> 'MALO'), "
            "VALORAUX TEXT, POLITICANEGOCIO INTEGER)")));
    }
    ~ServiciosSqlite() override
    {
        m_db.close();
        // The handle is dropped before removeDatabase, which Qt would otherwise report as a
        // connection still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nombre);
    }
    // Seeds a configuration row directly, bypassing the code under test.
    void fila(const QString &clave, const QString &valor)
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral(
            "INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, POLITICANEGOCIO) VALUES ('DATOS', ?, ?, 0)"));
        q.addBindValue(clave);
        q.addBindValue(valor);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // All rows keyed by CLAVE. The map's ordering makes the comparison independent of table order.
    std::map<QString, QString> filas()
    {
        std::map<QString, QString> r;
        QSqlQuery q(QStringLiteral("SELECT CLAVE, VALOR FROM TA_CONFIGURACION"), m_db);
        while (q.next())
            r[q.value(0).toString()] = q.value(1).toString();
        return r;
    }

    QString Cfg(const QString &clave) override
    {
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = ?"));
        q.addBindValue(clave);
        // A missing key reads as a single space, not empty. That is why group 4 below ends up with
        // key _0 and an empty value.
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral(" ");
    }
    bool ReescribirClaves(const QStringList &sentencias, const QVector<ClaveConfiguracion> &claves,
                          QString *error) override
    {
        // The deletes and every upsert share one transaction, so a failure part-way restores all
        // old rows.
        m_db.transaction();
        QSqlQuery q(m_db);
        bool ok = true;
        // Once a statement fails, `ok` short-circuits the remaining deletes.
        for (const QString &s : sentencias)
            ok = ok && q.exec(s);
        for (const ClaveConfiguracion &c : claves) {
            if (!ok)
                break;
            // Upsert: update the existing row first; the key is stored trimmed and upper-cased.
            q.prepare(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = ?, GRUPO = 'DATOS' WHERE CLAVE = ?"));
            q.addBindValue(c.valor);
            q.addBindValue(c.clave.trimmed().toUpper());
            ok = q.exec();
            // Zero rows changed means the key did not exist, so it is inserted instead.
            if (ok && q.numRowsAffected() == 0) {
                q.prepare(QStringLiteral(
                    "INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, POLITICANEGOCIO) VALUES ('DATOS', ?, ?, 0)"));
                q.addBindValue(c.clave.trimmed().toUpper());
                q.addBindValue(c.valor);
                ok = q.exec();
            }
        }
        if (!ok) {
            *error = q.lastError().text();
            m_db.rollback();
            return false;
        }
        return m_db.commit();
    }
    int MsgBox(const QString &text, int style, const QString &title) override
    {
        // Forwarded to the platform box so the test's ScriptedMessages records it instead of
        // showing a dialog.
        return platform::MsgBox(text, style, title);
    }
    // the deposit groups name no code
    QString Descripcion(const QString &, const QString &, const QString &) override { return QString(); }

private:
    QString m_nombre;
    QSqlDatabase m_db;
};

TEST(GrabarGruposDepositos, RewritesOnlyTheNumberedKeys)
{
    platform::ScriptedMessages msgs;
    ServiciosSqlite s;
    s.fila(QStringLiteral("STOCK_GRUPO1_DEPOSITOS"), QStringLiteral("1,2,15"));
    s.fila(QStringLiteral("STOCK_GRUPO2_DEPOSITOS"), QStringLiteral("3"));
    s.fila(QStringLiteral("STOCK_GRUPO3_DEPOSITOS"), QStringLiteral("4,"));
    // A stale numbered key that must be deleted. The two rows after it only resemble the pattern
    // and must survive.
    s.fila(QStringLiteral("STOCK_GRUPO1_DEPOSITOS_7"), QStringLiteral("0099"));
    s.fila(QStringLiteral("STOCK_GRUPO1_DEPOSITOSX"), QStringLiteral("queda"));
    s.fila(QStringLiteral("STOCKXGRUPO1XDEPOSITOSX1"), QStringLiteral("queda"));
    // Group 4 has no list row, so Cfg returns " " and a single empty key _0 is written.
    EXPECT_TRUE(GrabarGruposDepositos(s));
    EXPECT_EQ(msgs.count(), 0);
    const std::map<QString, QString> esperado{
        {"STOCK_GRUPO1_DEPOSITOS", "1,2,15"}, {"STOCK_GRUPO2_DEPOSITOS", "3"},       {"STOCK_GRUPO3_DEPOSITOS", "4,"},
        {"STOCK_GRUPO1_DEPOSITOSX", "queda"}, {"STOCKXGRUPO1XDEPOSITOSX1", "queda"}, {"STOCK_GRUPO1_DEPOSITOS_0", "1"},
        {"STOCK_GRUPO1_DEPOSITOS_1", "2"},    {"STOCK_GRUPO1_DEPOSITOS_2", "15"},    {"STOCK_GRUPO2_DEPOSITOS_0", "3"},
        {"STOCK_GRUPO3_DEPOSITOS_0", "4"},    {"STOCK_GRUPO4_DEPOSITOS_0", ""}};
    EXPECT_EQ(s.filas(), esperado);
}

TEST(GrabarGruposDepositos, FailureKeepsTheOldKeysAndSaysSo)
{
    platform::ScriptedMessages msgs;
    ServiciosSqlite s;
    // "MALO" breaks the CHECK when key _1 is written, after the deletes and key _0 have already
    // run.
    s.fila(QStringLiteral("STOCK_GRUPO1_DEPOSITOS"), QStringLiteral("1,MALO"));
    s.fila(QStringLiteral("STOCK_GRUPO1_DEPOSITOS_0"), QStringLiteral("0009"));
    const auto antes = s.filas();
    EXPECT_FALSE(GrabarGruposDepositos(s));
    // The rollback restores the old _0 value "0009", so the table matches its earlier state
    // exactly.
    EXPECT_EQ(s.filas(), antes);
    // Exactly one critical message tells the operator about the failure.
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_FALSE(msgs.last().text.isEmpty());
    EXPECT_EQ(msgs.last().style, vb::vbCritical);
    EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso al Operador"));
}

} // namespace
