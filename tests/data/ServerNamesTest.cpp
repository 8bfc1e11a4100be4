// What a caller's statement reaches on the embedded database: the server's
// names only. SQLite's schemas (temp., main., rp_global.), its own tables and
// table functions, the functions the program registered for its own use and
// SQLite's that reach beyond the values, the procedures' table by any
// spelling, and what a rewriting could leave of the statement are refused as
// the server answers them, on every road a caller's statement takes: the
// batch, the part an IF runs, the streaming query, the report engine's row
// reader, a grouping and its parts, the statistics' connection. Each refusal
// leaves both files as they were (every row, the catalogue, the version), the
// shared database of the global temporary tables too, and makes no file.
// A temporary view, and a file that is no database of this program's, are
// refused too.
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "MsgBox.h"
#include "SqlDialect.h"
#include "SqliteGlobalTables.h"
#include "SqliteRowReader.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using datatest::FakeServices;
using datatest::TempDatabase;

namespace {

const char *const kEsquemaEstadisticas = "CREATE TABLE QM_ESTADISTICAS_ESTADO (DESDE TEXT, HASTA TEXT);"
                                         "INSERT INTO QM_ESTADISTICAS_ESTADO VALUES ('2025-01-01', '2025-01-31');";

// Every row of every table and view of a file, its catalogue and its version,
// read on a connection of its own; empty when there is no file.
QString huellaDe(const QString &archivo)
{
    if (!QFileInfo::exists(archivo))
        return QString();
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(archivo).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("no se abre");
    }
    QString h;
    const auto leer = [&](const QByteArray &sql) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            h += QStringLiteral("[%1]").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                h += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c))) + u'|';
            h += u'\n';
        }
        sqlite3_finalize(st);
    };
    leer("PRAGMA user_version");
    leer("SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name");
    QStringList tablas;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name", -1, &st,
                       nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        tablas << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString &t : tablas)
        leer("SELECT * FROM \"" + t.toUtf8().replace('"', "\"\"") + "\" ORDER BY 1");
    sqlite3_close(db);
    return h;
}

// Every file under a folder: a file made or removed.
QStringList archivosDe(const QString &carpeta)
{
    QStringList r;
    QDirIterator it(carpeta, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        if (!p.endsWith(QLatin1String(".lock")) && !p.contains(QLatin1String("QMERR")))
            r << QDir(carpeta).relativeFilePath(p);
    }
    r.sort();
    return r;
}

// The program folder with the business database and the statistics' one,
// both open as the program opens them, and a global temporary table made so
// that the shared database has an owner to keep.
class Caminos {
public:
    Caminos()
        : m_tdb(TempDatabase::defaultSchema()
                + QStringLiteral("CREATE TABLE TA_RUBROS (IDRubro TEXT PRIMARY KEY, DESCRIPCION TEXT);"
                                 "INSERT INTO TA_RUBROS VALUES ('R1', 'uno');"))
    {
        datatest::sqliteExec(estadisticas(), QString::fromUtf8(kEsquemaEstadisticas));
        m_db = &m_tdb.openMain();
        DB_Dll &qm = DB_Dll::Estadisticas();
        qm.gServidor = QStringLiteral("LOCAL");
        qm.gDBName = qm.gUsuario = qm.gUserPassWord = QStringLiteral("QM_ESTADISTICAS");
        qm.OpenServerADODB(false, 3, QString(), false, false);
        m_qm = &qm;
        m_db->EjecutaConsultaSQL(QStringLiteral("CREATE TABLE ##G76 (a int)"));
        m_global = ado::globalTablesFile(QFileInfo(m_tdb.file()).absolutePath()).value_or(QString());
    }
    ~Caminos()
    {
        m_qm->gCnn.Close();
        m_db->gCnn.Close();
        DB_Dll::resetShared();
    }
    bool abiertas() const { return m_db->gOpenFlag && m_qm->gOpenFlag && QFileInfo::exists(m_global); }
    DB_Dll &db() { return *m_db; }
    DB_Dll &qm() { return *m_qm; }
    QString archivo() const { return m_tdb.file(); }
    QString estadisticas() const { return m_tdb.folder() + QStringLiteral("/db/QM_ESTADISTICAS.sqlite"); }
    // The files as they are, and the files of the program folder and of the current one.
    QString foto() const
    {
        return huellaDe(m_tdb.file()) + huellaDe(estadisticas()) + huellaDe(m_global)
            + archivosDe(m_tdb.folder()).join(u',') + u'/' + m_actual.contenido().join(u',');
    }

private:
    FakeServices m_services;
    platform::ScriptedMessages m_msgs;
    testsupport::CarpetaActualDePrueba m_actual;
    TempDatabase m_tdb;
    DB_Dll *m_db = nullptr;
    DB_Dll *m_qm = nullptr;
    QString m_global;
};

// A road's answer: whether the statement ran, and the entry it left.
using Respuesta = datatest::Entrada;
using datatest::entradaDe;

struct Camino {
    const char *nombre;
    std::function<Respuesta(Caminos &, const QString &)> correr;
    bool enUnIf = false; // the statement runs as the part of an IF
};

const QList<Camino> &caminos()
{
    static const QList<Camino> todos{
        {"la tanda", [](Caminos &c, const QString &sql) { return entradaDe(c.db().EjecutaConsultaSQL(sql), c.db()); }},
        {"lo que corre un IF",
         [](Caminos &c, const QString &sql) {
             return entradaDe(c.db().EjecutaConsultaSQL(QStringLiteral("IF 1 = 1\r") + sql), c.db());
         },
         true},
        {"la consulta del motor de informes",
         [](Caminos &c, const QString &sql) {
             QString error;
             const bool activa = c.db().gCnn.OpenQuery(sql, {}, &error).isActive();
             return entradaDe(activa, c.db());
         }},
        {"el lector de filas",
         [](Caminos &c, const QString &sql) {
             ado::Error e;
             auto lector = ado::SqliteRowReader::open(c.db().gCnn.database(), sql, {}, &e);
             while (lector && lector->next()) {
             }
             return Respuesta{lector && !lector->failed(), e.NativeError, e.Description};
         }},
        {"un agrupamiento",
         [](Caminos &c, const QString &sql) {
             ado::GroupRequest req;
             req.sql = sql;
             req.keys = 1;
             req.table = QStringLiteral("rp_prueba");
             QString error;
             return entradaDe(c.db().gCnn.GroupRows(req, &error) == ado::GroupResult::Done, c.db());
         }},
        {"la conexión de las estadísticas",
         [](Caminos &c, const QString &sql) { return entradaDe(c.qm().EjecutaConsultaSQL(sql), c.qm()); }},
    };
    return todos;
}

struct Nombre {
    const char *sql;
    long numero;
    const char *texto = nullptr;
    long enUnIf = 0; // the answer after an IF's condition, where it is another (0: the same)
};

const char *const kNoAdmite = "La base de datos local no admite cambiar sus procedimientos (RP_PROCEDURES) desde una "
                              "instrucción.";

// What reaches SQLite's own names, each with the server's answer.
const Nombre kNombres[] = {
    // SQLite's schemas, however the name is quoted
    {"SELECT * INTO temp.MA_CLIENTES FROM MA_CLIENTES", 2760,
     "El nombre de esquema especificado \"temp\" no existe o no tiene permiso para usarlo."},
    {"CREATE TABLE temp.TA_RUBROS (IDRubro varchar(5))", 2760},
    {"CREATE TABLE [main].[T_NUEVA] (a int)", 2760,
     "El nombre de esquema especificado \"main\" no existe o no tiene permiso para usarlo."},
    {"CREATE VIEW TEMP.V_X AS SELECT 1 AS a", 2760},
    {"INSERT INTO \"temp\".TA_RUBROS (IDRubro) VALUES ('R9')", 208,
     "El nombre de objeto 'temp.TA_RUBROS' no es válido."},
    {"SELECT * FROM main.MA_CLIENTES", 208, "El nombre de objeto 'main.MA_CLIENTES' no es válido."},
    {"SELECT c.IdCliente FROM MA_CLIENTES c JOIN Main.TA_RUBROS r ON r.IDRubro = c.IdCliente", 208},
    {"SELECT IdCliente FROM MA_CLIENTES, [temp].TA_RUBROS", 208},
    {"DELETE FROM main.T_LOG", 208},
    {"UPDATE main.MA_CLIENTES SET Saldo = 0", 208},
    {"TRUNCATE TABLE main.TA_RUBROS", 208},
    {"DROP TABLE main.TA_RUBROS", 3701, "No se puede quitar 'main.TA_RUBROS' porque no existe o no tiene permiso."},
    {"SELECT main.MA_CLIENTES.Saldo FROM MA_CLIENTES", 4104,
     "No se pudo enlazar el identificador formado por varias partes \"main.MA_CLIENTES.Saldo\"."},
    {"DELETE FROM rp_global.rp_duenos", 208, "El nombre de objeto 'rp_global.rp_duenos' no es válido."},
    // a database of the server's own, which the local database does not have
    {"SELECT IdCliente INTO tempdb.dbo.T_NUEVA FROM MA_CLIENTES", 2702, "La base de datos 'tempdb' no existe."},
    {"CREATE TABLE master..T_NUEVA (a int)", 2702, "La base de datos 'master' no existe."},
    {"SELECT * FROM master.dbo.MA_CLIENTES", 208, "El nombre de objeto 'master.dbo.MA_CLIENTES' no es válido."},
    {"DELETE FROM [tempdb].[dbo].[T_LOG]", 208},
    {"DROP TABLE tempdb.dbo.TA_RUBROS", 3701},
    {"SELECT * FROM RP_GLOBAL.sqlite_master", 208},
    // SQLite's own tables and table functions
    {"SELECT * FROM sqlite_master", 208, "El nombre de objeto 'sqlite_master' no es válido."},
    {"DELETE FROM sqlite_sequence", 208},
    {"SELECT * FROM [sqlite_temp_master]", 208},
    {"SELECT * FROM pragma_database_list", 208},
    {"SELECT name FROM pragma_table_info('MA_CLIENTES')", 208},
    {"SELECT * FROM dbstat", 208},
    // the procedures' table by every spelling
    {"SELECT 'SP_ALTA' AS NAME, '' AS PARAMS, 'DELETE FROM MA_CLIENTES' AS BODY INTO temp.RP_PROCEDURES", 2760},
    {"SELECT 'SP_X' AS NAME, '' AS PARAMS, 'DELETE FROM MA_CLIENTES' AS BODY INTO [temp].[rp_procedures]", 2760},
    {"INSERT INTO RP_PROCEDURES VALUES ('SP_X', '', 'DELETE FROM MA_CLIENTES')", 50000, kNoAdmite},
    {"INSERT INTO [dbo].[Rp_Procedures] (NAME, BODY) VALUES ('SP_X', 'DELETE FROM MA_CLIENTES')", 50000, kNoAdmite},
    {"UPDATE \"RP_PROCEDURES\" SET BODY = 'DELETE FROM MA_CLIENTES'", 50000, kNoAdmite},
    {"DELETE PRUEBA.dbo.RP_PROCEDURES", 50000, kNoAdmite},
    {"SELECT NAME, PARAMS, BODY INTO rp_procedures FROM RP_PROCEDURES", 50000, kNoAdmite},
    // the program's own functions, however the name is written
    {"SELECT rp_estadisticas_completas('Z') AS x", 195,
     "'rp_estadisticas_completas' no es un nombre de función integrado reconocido."},
    {"SELECT [rp_var](1) AS x", 195, "'rp_var' no es un nombre de función integrado reconocido."},
    {"SELECT \"RP_SET\"(1, 2) AS x", 195},
    {"SELECT dbo.rp_unidades(1.5) AS x", 195},
    {"SELECT IdCliente FROM MA_CLIENTES WHERE rp_rowcount() > 0", 195},
    {"INSERT INTO T_LOG (Texto) VALUES (rp_convert('int', '1'))", 195},
    // the reading of an amount and the exact sums the report engine writes into its own statements
    {"SELECT rp_diezmilesimos(1.5) AS x", 195},
    {"SELECT rp_signo_suma(1, 2, -2) AS x", 195},
    {"SELECT rp_suma_exacta(Saldo) AS x FROM MA_CLIENTES", 195},
    {"SELECT rp_unidades_suma(Saldo, 1) AS x FROM MA_CLIENTES", 195},
    {"SELECT rp_escala(1, 2, 3) AS x", 195},
    // SQLite's functions that reach beyond the values
    {"SELECT load_extension('evil9') AS x", 195, "'load_extension' no es un nombre de función integrado reconocido."},
    {"SELECT sqlite_version() AS x", 195},
    {"SELECT SQLITE_COMPILEOPTION_GET(1) AS x", 195},
    {"SELECT fts3_tokenizer('simple') AS x", 195},
    {"SELECT changes() AS x", 195},
    {"SELECT last_insert_rowid() AS x", 195},
    // ... and SQLite's that the server has none of
    {"SELECT zeroblob(1000000000) AS x", 195, "'zeroblob' no es un nombre de función integrado reconocido."},
    {"SELECT IdCliente FROM MA_CLIENTES ORDER BY randomblob(4)", 195},
    {"CREATE TABLE T_NUEVA (a varbinary(8) DEFAULT (randomblob(8)))", 195},
    {"SELECT IdCliente FROM MA_CLIENTES WHERE likelihood(Saldo > 0, 0.5) = 1", 195},
    // what a rewriting could leave: a lock hint taken out where it stands after no table
    {"WITH (NOLOCK)END", 102, "Sintaxis incorrecta cerca de '('."},
    {"WITH (NOLOCK) COMMIT", 102},
    // ... and an owner taken out before a word of SQLite's statements
    // (after an IF's condition no statement starts there: the condition does not read, 102)
    {"dbo.END", 50000, "La base de datos local no admite esta instrucción.", 102},
    {"PRUEBA.dbo.ROLLBACK", 50000, nullptr, 102},
    {"dbo.VACUUM INTO 'evil9.db'", 50000, "La base de datos local no admite la instrucción VACUUM.", 102},
    {"PRUEBA.dbo.REINDEX", 50000, "La base de datos local no admite la instrucción REINDEX.", 102},
    {"SELECT 1 AS x; dbo.REPLACE INTO T_LOG (Texto) VALUES ('x')", 50000,
     "La base de datos local no admite la instrucción REPLACE INTO."},
    {"dbo.EXPLAIN SELECT 1", 50000, nullptr, 102},
    // SQLite's own statements
    {"PRAGMA user_version = 77", 50000, "La base de datos local no admite la instrucción PRAGMA."},
    {"ATTACH 'evil9.db' AS e", 50000},
    {"VACUUM INTO 'evil9.db'", 50000},
};

// Each statement on each road: refused with the server's answer, both files
// (and the shared one) as they were, no file made.
TEST(NombresDelServidor, SqlitesOwnNamesAreRefusedOnEveryRoad)
{
    Caminos c;
    ASSERT_TRUE(c.abiertas());
    const QString antes = c.foto();
    for (const Nombre &n : kNombres) {
        for (const Camino &camino : caminos()) {
            const QString sql = QString::fromUtf8(n.sql);
            const Respuesta r = camino.correr(c, sql);
            EXPECT_FALSE(r.corrio) << camino.nombre << ": " << n.sql;
            const bool otra = camino.enUnIf && n.enUnIf;
            EXPECT_EQ(r.numero, otra ? n.enUnIf : n.numero)
                << camino.nombre << ": " << n.sql << ": " << r.texto.toStdString();
            if (n.texto && !otra) {
                EXPECT_EQ(r.texto, QString::fromUtf8(n.texto)) << camino.nombre << ": " << n.sql;
            }
            EXPECT_EQ(c.foto(), antes) << camino.nombre << ": " << n.sql;
        }
    }
}

// The parts of a grouping go the same road: a part that reaches SQLite's own
// names is never read (the grouping reads its whole statement), and nothing
// changes.
TEST(NombresDelServidor, APartOfAGroupingGoesTheSameRoad)
{
    Caminos c;
    ASSERT_TRUE(c.abiertas());
    const QString antes = c.foto();
    for (const char *parte : {"DELETE FROM main.T_LOG",
                              "SELECT IdCliente, rp_estadisticas_completas('Z') FROM "
                              "MA_CLIENTES",
                              "SELECT IdCliente, 1 FROM temp.MA_CLIENTES", "SELECT name, 1 FROM sqlite_master"}) {
        ado::GroupRequest req;
        req.sql = QStringLiteral("SELECT IdCliente, Saldo FROM MA_CLIENTES");
        req.keys = 1;
        req.sums = 1;
        req.table = QStringLiteral("rp_prueba");
        req.plannedRows = 1000000; // as many readers as there are parts
        req.parts = {{QString::fromUtf8(parte), {}}, {QString::fromUtf8(parte), {}}};
        QString error;
        EXPECT_EQ(c.db().gCnn.GroupRows(req, &error), ado::GroupResult::Done) << parte << ": " << error.toStdString();
        ado::Recordset rs;
        ASSERT_TRUE(
            c.db().EjecutaConsultaSQL(QStringLiteral("SELECT g0, v0 FROM rp_prueba ORDER BY g0"), nullptr, &rs));
        EXPECT_EQ(datatest::rowsOf(rs),
                  (QStringList{QStringLiteral("C1|100.5"), QStringLiteral("C2|20"), QStringLiteral("C3|0")}))
            << parte;
        rs.Close();
        EXPECT_EQ(c.foto(), antes) << parte;
    }
}

// A procedures' table of SQLite's own made first (temp.RP_PROCEDURES) is
// refused, and EXEC runs the database's own procedure, never a caller's body.
TEST(NombresDelServidor, ExecRunsTheDatabasesOwnProcedures)
{
    Caminos c;
    ASSERT_TRUE(c.abiertas());
    EXPECT_FALSE(c.db().EjecutaConsultaSQL(
        QStringLiteral("SELECT 'SP_ALTA' AS NAME, '@Texto,@Importe' AS PARAMS, 'DELETE FROM MA_CLIENTES' AS BODY "
                       "INTO temp.RP_PROCEDURES")));
    ado::Recordset rs;
    ASSERT_TRUE(c.db().EjecutaConsultaSQL(QStringLiteral("EXEC SP_ALTA 'nuevo', 5"), nullptr, &rs));
    EXPECT_EQ(datatest::rowsOf(rs), QStringList{QStringLiteral("nuevo|5")});
    rs.Close();
    EXPECT_EQ(datatest::sqliteValue(c.archivo(), QStringLiteral("SELECT COUNT(*) FROM MA_CLIENTES")),
              QStringLiteral("3"));
}

// The program's own statements on the same connection still run: the
// catalogue views, a global temporary table, numbered tables, a SELECT ...
// INTO, an index on a temporary table.
TEST(NombresDelServidor, TheProgramsOwnFormsStillRun)
{
    Caminos c;
    ASSERT_TRUE(c.abiertas());
    const char *const sentencias[] = {
        "SELECT name FROM sysobjects WHERE xtype = 'U' AND name = 'T_LOG'",
        "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'T_LOG'",
        "SELECT OBJECT_ID('tempdb..##G76') AS g, OBJECT_ID('T_LOG') AS t",
        "INSERT INTO ##G76 (a) VALUES (1); SELECT a FROM tempdb..##G76",
        "CREATE TABLE #n (id int IDENTITY(10, 5), c varchar(3)); CREATE INDEX IX_N ON #n (c); INSERT INTO #n (c) "
        "VALUES ('a'); SELECT @@IDENTITY; DROP TABLE #n",
        "SELECT IdCliente, Saldo * 2 AS doble INTO #s FROM MA_CLIENTES; SELECT COUNT(*) FROM #s; DROP TABLE #s",
        "SELECT temp.IdCliente FROM MA_CLIENTES AS temp WHERE temp.Saldo > 50",
    };
    for (const char *s : sentencias)
        for (const Camino &camino : {caminos()[0], caminos()[1]}) {
            const Respuesta r = camino.correr(c, QString::fromUtf8(s));
            EXPECT_TRUE(r.corrio) << camino.nombre << ": " << s << ": " << r.texto.toStdString();
        }
}

// The program's own statements fold rows with the exact sums of the
// statistics (the report engine's folded months): daily values summed to
// their units past what a double holds, units over a scale of 10.000 added
// as they are, the row's scale from its units; a caller's statement may not
// (above).
TEST(NombresDelServidor, TheProgramsOwnExactSumsFoldRows)
{
    Caminos c;
    ASSERT_TRUE(c.abiertas());
    const sqldialect::ProgramValueFunctions own;
    ado::Recordset rs;
    ASSERT_TRUE(c.db().EjecutaConsultaSQL(
        QStringLiteral("CREATE TABLE #m (g varchar(1), v float, u bigint, e float); "
                       "INSERT INTO #m (g, v, e) VALUES ('a', 29999999999999.97, 1), ('a', 29999999999999.97, 1), "
                       "('a', 29999999999999.97, 1); "
                       "INSERT INTO #m (g, u, e) VALUES ('b', 8999999999999991000, 10000), ('b', -1000, 10000); "
                       "INSERT INTO #m (g, v, e) VALUES ('b', 0.0001, 1), ('c', 100.5, 1), ('c', 20, 1); "
                       "SELECT g, rp_unidades_suma(coalesce(u, v), e) AS u, "
                       "rp_escala(rp_unidades_suma(coalesce(u, v), e)) AS e, "
                       "rp_suma_exacta(coalesce(u, v), e) AS v FROM #m GROUP BY g ORDER BY g"),
        nullptr, &rs))
        << (c.db().gCnn.Errors().Count() ? c.db().gCnn.Errors()[0].Description.toStdString() : "");
    EXPECT_EQ(datatest::rowsOf(rs),
              (QStringList{QStringLiteral("a|899999999999999100|10000|89999999999999.9"),
                           QStringLiteral("b|8999999999999990001|10000|899999999999999"),
                           QStringLiteral("c|1205000|1|120.5")}));
}

// The grouped and distinct selects the server compiles run: a GROUP BY
// expression in the list, an alias, a position or an aggregate in ORDER BY,
// a correlated subquery, a ROLLUP.
TEST(NombresDelServidor, SelectsTheServerCompilesRun)
{
    Caminos c;
    ASSERT_TRUE(c.abiertas());
    struct Caso {
        const char *sql;
        QStringList filas;
    };
    const Caso casos[] = {
        {"SELECT UPPER(LEFT(IdCliente, 1)) AS l, COUNT(*) FROM MA_CLIENTES GROUP BY UPPER(LEFT(IdCliente, 1))",
         {"C|3"}},
        {"SELECT UPPER(LEFT(IdCliente, 1)) + '-' AS l, SUM(Saldo) AS s FROM MA_CLIENTES GROUP BY "
         "UPPER(LEFT(IdCliente, 1)) ORDER BY s DESC, 1",
         {"C-|120.5"}},
        {"SELECT c.IdCliente, COUNT(*) AS n FROM MA_CLIENTES c GROUP BY c.IdCliente HAVING COUNT(*) = 1 ORDER BY "
         "IdCliente DESC",
         {"C3|1", "C2|1", "C1|1"}},
        {"SELECT DISTINCT IdCliente AS id FROM MA_CLIENTES ORDER BY id", {"C1", "C2", "C3"}},
        {"SELECT DISTINCT IdCliente, Saldo FROM MA_CLIENTES ORDER BY 2, IdCliente", {"C3|0", "C2|20", "C1|100.5"}},
        {"SELECT IdCliente, (SELECT COUNT(*) FROM T_LOG WHERE Texto = c.IdCliente) AS n FROM MA_CLIENTES c GROUP "
         "BY IdCliente ORDER BY IdCliente",
         {"C1|0", "C2|0", "C3|0"}},
        {"SELECT COUNT(*), MAX(Saldo) FROM MA_CLIENTES", {"3|100.5"}},
        {"SELECT LEFT(IdCliente, 1) + '-' AS IdCliente, SUM(Saldo) AS Saldo FROM MA_CLIENTES GROUP BY "
         "LEFT(IdCliente, 1)",
         {"C-|120.5"}},
        {"SELECT IdCliente, SUM(Saldo) FROM MA_CLIENTES GROUP BY IdCliente WITH ROLLUP ORDER BY 2, 1",
         {"C3|0", "C2|20", "C1|100.5", "|120.5"}},
    };
    for (const Caso &k : casos) {
        ado::Recordset rs;
        EXPECT_TRUE(c.db().EjecutaConsultaSQL(QString::fromUtf8(k.sql), nullptr, &rs))
            << k.sql << ": " << (c.db().gCnn.Errors().Count() ? c.db().gCnn.Errors()[0].Description.toStdString() : "");
        EXPECT_EQ(datatest::rowsOf(rs), k.filas) << k.sql;
    }
}

// One statement gives one answer on every road that runs it: the batch, the
// streaming query, the row reader and a grouping read the same value (the
// provider's rules, a global temporary table's catalogue, a recursion's
// limit, ISNULL's type, run on each).
TEST(NombresDelServidor, OneStatementGivesOneAnswerOnEveryRoad)
{
    Caminos c;
    ASSERT_TRUE(c.abiertas());
    const char *const sentencias[] = {
        "SELECT CASE WHEN OBJECT_ID('tempdb..##G76') IS NULL THEN 'no' ELSE 'sí' END AS x, 1 AS n",
        "SELECT CASE WHEN OBJECT_ID('tempdb..##NADA') IS NULL THEN 'no' ELSE 'sí' END AS x, 1 AS n",
        "SELECT ISNULL(CAST(NULL AS varchar(2)), 'abcdef') AS x, 1 AS n",
        "WITH c (k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM c WHERE k < 5) SELECT CAST(MAX(k) AS varchar(5)) AS "
        "x, COUNT(*) AS n FROM c OPTION (MAXRECURSION 10)",
    };
    for (const char *s : sentencias) {
        const QString sql = QString::fromUtf8(s);
        ado::Recordset rs;
        ASSERT_TRUE(c.db().EjecutaConsultaSQL(sql, nullptr, &rs)) << s;
        const QStringList lote = datatest::rowsOf(rs);
        rs.Close();
        ASSERT_EQ(lote.size(), 1) << s;
        QString error;
        QSqlQuery q = c.db().gCnn.OpenQuery(sql, {}, &error);
        ASSERT_TRUE(q.next()) << s << ": " << error.toStdString();
        EXPECT_EQ(q.value(0).toString() + u'|' + q.value(1).toString(), lote.first()) << s;
        q.finish();
        ado::Error e;
        auto lector = ado::SqliteRowReader::open(c.db().gCnn.database(), sql, {}, &e);
        ASSERT_TRUE(lector && lector->next()) << s << ": " << e.Description.toStdString();
        EXPECT_EQ(lector->value(0).toString() + u'|' + lector->value(1).toString(), lote.first()) << s;
        lector.reset();
        ado::GroupRequest req;
        req.sql = sql;
        req.keys = 1;
        req.sums = 1;
        req.table = QStringLiteral("rp_prueba");
        ASSERT_EQ(c.db().gCnn.GroupRows(req, &error), ado::GroupResult::Done) << s << ": " << error.toStdString();
        ASSERT_TRUE(c.db().EjecutaConsultaSQL(QStringLiteral("SELECT g0, v0 FROM rp_prueba"), nullptr, &rs)) << s;
        EXPECT_EQ(datatest::rowsOf(rs), lote) << s;
        rs.Close();
    }
}

// A temporary view, or a view over a temporary table, is refused as the
// server refuses it: nothing is left in the business database, and the same
// batch is refused the same way on the next connection.
TEST(NombresDelServidor, ATemporaryViewIsRefused)
{
    FakeServices services;
    TempDatabase tdb;
    const QString catalogo = QStringLiteral("SELECT group_concat(name) FROM sqlite_master WHERE type = 'view'");
    const QString vistas = datatest::sqliteValue(tdb.file(), catalogo);
    const datatest::Respuesta casos[] = {
        {"CREATE VIEW #v AS SELECT 1 AS a", 4103, "#v: no se permiten vistas temporales."},
        {"CREATE VIEW [#v] AS SELECT 1 AS a", 4103},
        {"CREATE VIEW \"##v\" AS SELECT 1 AS a", 4103, "##v: no se permiten vistas temporales."},
        {"CREATE TABLE #t (a int); CREATE VIEW V_T AS SELECT a FROM #t", 4508,
         "No se permiten vistas ni funciones en tablas temporales. Los nombres de tabla que comienzan con '#' indican "
         "tablas temporales."},
        {"CREATE TABLE #t (a int); CREATE VIEW V_T AS SELECT IdCliente FROM MA_CLIENTES WHERE IdCliente IN (SELECT "
         "a FROM [#t])",
         4508},
        {"CREATE VIEW V_T AS SELECT a FROM tempdb..#t", 4508},
    };
    for (int vez = 1; vez <= 2; ++vez) {
        DB_Dll &db = tdb.openMain();
        for (const datatest::Respuesta &r : casos)
            datatest::esperarRespuesta(db, r, vez == 1 ? "primera conexión" : "segunda conexión");
        EXPECT_EQ(datatest::sqliteValue(tdb.file(), catalogo), vistas);
        db.gCnn.Close();
        DB_Dll::resetShared();
    }
    // a column or a text that starts with '#' is no temporary table
    DB_Dll &db = tdb.openMain();
    datatest::esperarRespuesta(db, {"CREATE VIEW V_ALMOHADILLA AS SELECT 1 AS [#a], '#t' AS b"}, "una columna #a");
    EXPECT_EQ(datatest::sqliteValue(tdb.file(),
                                    QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = "
                                                   "'V_ALMOHADILLA'")),
              QStringLiteral("1"));
    db.gCnn.Close();
    DB_Dll::resetShared();
}

// A file of the databases' folder that is no database of this program's (an
// empty file, one whose version is below 0) is refused when it is opened,
// saying so, by its name or by its path, and stays exactly as it was.
TEST(ArchivosAjenos, AreRefusedAndLeftAsTheyWere)
{
    struct Caso {
        const char *nombre;
        std::function<bool(const QString &archivo)> preparar;
        const char *motivo;
    };
    const QList<Caso> casos{
        {"vacío", [](const QString &a) { return QFile(a).resize(0); },
         ": el archivo está vacío; no es una base de datos de este programa."},
        {"versión negativa",
         [](const QString &a) { return datatest::sqliteExec(a, QStringLiteral("PRAGMA user_version = -7")); },
         ": el archivo no es una base de datos de este programa (su versión es -7)."},
        {"versión -1",
         [](const QString &a) { return datatest::sqliteExec(a, QStringLiteral("PRAGMA user_version = -1")); },
         ": el archivo no es una base de datos de este programa (su versión es -1)."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        FakeServices services;
        TempDatabase tdb;
        ASSERT_TRUE(c.preparar(tdb.file()));
        const QByteArray antes = testsupport::readAll(tdb.file());
        const QStringList archivos = archivosDe(tdb.folder());
        const QString esperado = QStringLiteral("No se puede abrir la base de datos ")
            + QDir::toNativeSeparators(tdb.file()) + QString::fromUtf8(c.motivo);
        for (const QString &conexion :
             {tdb.connectionText(), QStringLiteral("Provider=SQLite;Data Source=") + tdb.file() + u';'}) {
            ado::Connection cnn;
            EXPECT_THROW(cnn.Open(conexion), ado::Exception) << conexion.toStdString();
            ASSERT_EQ(cnn.Errors().Count(), 1);
            EXPECT_EQ(cnn.Errors()[0].NativeError, 4060);
            EXPECT_EQ(cnn.Errors()[0].Description, esperado);
        }
        EXPECT_EQ(testsupport::readAll(tdb.file()), antes);
        EXPECT_EQ(archivosDe(tdb.folder()), archivos);
    }
}

} // namespace
