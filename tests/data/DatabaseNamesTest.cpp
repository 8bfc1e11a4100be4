// A name means on the embedded database what it names on the server. A name
// of another database (EMPRESA2.dbo.T, [EMPRESA2].[dbo].[T], EMPRESA2..T,
// with blanks and comments around its dots) or of another server is refused
// before anything runs, on every statement kind and every road, and the open
// database's own (S7A..T, S7A.dbo.T, [dbo] . [T], "dbo"."T") runs as the
// plain name; the server's own databases are answered as before. OBJECT_ID
// reads the whole name and its type, OBJECTPROPERTY takes its id, and the
// catalogue views list the database's own objects, not the session's #
// tables (tempdb's on the server). SQLite's names that the server does not
// have (IN before a table, the provider's tables, every function the server
// has none of) answer as the server answers them, and what the local
// database cannot keep (a synonym, a name SQLite reserves) is refused naming
// it.
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "MsgBox.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

#include <functional>

using datatest::FakeServices;
using datatest::TempDatabase;

namespace {

const char *const kOtra = "La base de datos local no admite nombres de otra base de datos (EMPRESA2).";

// The company S7A: its rubros, a canary table with a trigger and an index, a
// view, and a procedure that empties the canary.
QString esquema()
{
    return TempDatabase::defaultSchema()
        + QStringLiteral("CREATE TABLE TA_RUBROS (IDRubro TEXT COLLATE NOCASE PRIMARY KEY, DESCRIPCION TEXT);"
                         "INSERT INTO TA_RUBROS VALUES ('R1', 'uno'), ('R2', 'dos'), ('R3', 'tres');"
                         "CREATE TABLE CANARIO (a INTEGER);"
                         "INSERT INTO CANARIO VALUES (1), (2), (3);"
                         "CREATE INDEX IX_CANARIO ON CANARIO (a);"
                         "CREATE TABLE CANARIO_LOG (a INTEGER);"
                         "CREATE TRIGGER TR_CANARIO AFTER DELETE ON CANARIO BEGIN INSERT INTO CANARIO_LOG VALUES "
                         "(old.a); END;"
                         "CREATE VIEW VT_RUBROS AS SELECT IDRubro FROM TA_RUBROS;"
                         "INSERT INTO RP_PROCEDURES VALUES ('SP_CANARIO', '', 'DELETE FROM CANARIO');");
}

class Empresa {
public:
    Empresa() : m_tdb(esquema(), QStringLiteral("S7A")) { m_db = &m_tdb.openMain(); }
    ~Empresa()
    {
        m_db->gCnn.Close();
        DB_Dll::resetShared();
    }
    DB_Dll &db() { return *m_db; }
    // The canary's rows, the rows its trigger logged, the rubros and every object of the file.
    QString foto() const
    {
        return datatest::sqliteValue(
            m_tdb.file(),
            QStringLiteral("SELECT (SELECT ifnull(group_concat(a), '') FROM (SELECT a FROM CANARIO ORDER BY a)) || '/' "
                           "|| (SELECT COUNT(*) FROM CANARIO_LOG) || '/' || (SELECT group_concat(IDRubro) FROM "
                           "TA_RUBROS) || '/' || (SELECT group_concat(type || ' ' || name) FROM (SELECT type, name "
                           "FROM sqlite_master ORDER BY name))"));
    }
    // The canary and the catalogue as they were made.
    void restaurar()
    {
        ASSERT_TRUE(datatest::sqliteExec(
            m_tdb.file(),
            QStringLiteral("DROP TABLE IF EXISTS COPIA; DROP TABLE IF EXISTS CANARIO; CREATE TABLE CANARIO (a "
                           "INTEGER); INSERT INTO CANARIO VALUES (1), (2), (3); CREATE INDEX IX_CANARIO ON CANARIO "
                           "(a); DELETE FROM CANARIO_LOG; CREATE TRIGGER TR_CANARIO AFTER DELETE ON CANARIO BEGIN "
                           "INSERT INTO CANARIO_LOG VALUES (old.a); END;")));
    }

private:
    FakeServices m_services;
    platform::ScriptedMessages m_msgs;
    TempDatabase m_tdb;
    DB_Dll *m_db = nullptr;
};

using Respuesta = datatest::Entrada;
using datatest::entradaDe;

struct Camino {
    const char *nombre;
    std::function<Respuesta(DB_Dll &, const QString &)> correr;
};

// The execute road (a batch, and the part an IF runs) and the recordset road.
const QList<Camino> &caminos()
{
    static const QList<Camino> todos{
        {"la ejecución", [](DB_Dll &db, const QString &sql) { return entradaDe(db.EjecutaConsultaSQL(sql), db); }},
        {"lo que corre un IF",
         [](DB_Dll &db, const QString &sql) {
             return entradaDe(db.EjecutaConsultaSQL(QStringLiteral("IF 1 = 1\r") + sql), db);
         }},
        {"el recordset",
         [](DB_Dll &db, const QString &sql) {
             ado::Recordset rs;
             const bool abierto = db.AbrirRecordset(sql, rs);
             return entradaDe(abierto, db);
         }},
    };
    return todos;
}

// Each statement kind, the name it takes written as %1: on the canary (or the
// procedure that empties it); `hecho` is what the canary's rows are once it
// ran on the open database's name.
struct Clase {
    const char *sql;
    const char *nombre; // the object the name names
    const char *hecho;  // the canary's rows afterwards ("-" when the statement drops it)
};

const Clase kClases[] = {
    {"SELECT COUNT(*) AS n FROM %1", "CANARIO", "1,2,3"},
    {"SELECT c.a FROM %1 c JOIN CANARIO d ON d.a = c.a", "CANARIO", "1,2,3"},
    {"SELECT a FROM CANARIO WHERE a IN (SELECT a FROM %1)", "CANARIO", "1,2,3"},
    {"INSERT INTO %1 (a) VALUES (9)", "CANARIO", "1,2,3,9"},
    {"INSERT INTO %1 SELECT a + 10 FROM CANARIO", "CANARIO", "1,2,3,11,12,13"},
    {"UPDATE %1 SET a = a + 100", "CANARIO", "101,102,103"},
    {"UPDATE c SET a = 0 FROM %1 c WHERE c.a = 1", "CANARIO", "0,2,3"},
    {"DELETE FROM %1 WHERE a = 2", "CANARIO", "1,3"},
    {"DELETE %1", "CANARIO", ""},
    {"TRUNCATE TABLE %1", "CANARIO", ""},
    {"DROP TABLE %1", "CANARIO", "-"},
    {"SELECT a INTO %1 FROM CANARIO", "COPIA", "1,2,3"},
    {"EXEC %1", "SP_CANARIO", ""},
    {"SELECT OBJECT_ID('%1') AS id", "CANARIO", "1,2,3"},
    {"SELECT COUNT(*) AS n FROM CANARIO WHERE OBJECTPROPERTY(OBJECT_ID('%1'), 'IsUserTable') = 1", "CANARIO", "1,2,3"},
};

// The forms of a name, %1 the object: the open database's (S7A), another's.
const char *const kPropios[] = {
    "%1",
    "dbo.%1",
    "[dbo].[%1]",
    "[dbo] . [%1]",
    "\"dbo\".\"%1\"",
    "dbo /* el dueño */ . %1",
    "S7A..%1",
    "S7A.dbo.%1",
    "[s7a].[DBO].[%1]",
    "\"S7A\" . \"dbo\" . \"%1\"",
    "S7A /*b*/ . /*c*/ . %1",
};
const char *const kAjenos[] = {
    "EMPRESA2.dbo.%1",     "[EMPRESA2].[dbo].[%1]",         "EMPRESA2..%1",     "\"EMPRESA2\".\"dbo\".\"%1\"",
    "EMPRESA2 . dbo . %1", "EMPRESA2/* otra */./**/dbo.%1", "EMPRESA2 .. [%1]",
};

QString nombrado(const char *forma, const char *nombre)
{
    return QString::fromUtf8(forma).arg(QString::fromUtf8(nombre));
}

// Every statement kind with every form of another database's name, on every
// road: refused before anything runs, naming the database, and the canary,
// the rubros and the catalogue as they were.
TEST(NombresDeBases, AnotherDatabasesNameNeverReachesTheOpenOne)
{
    Empresa e;
    ASSERT_TRUE(e.db().gOpenFlag);
    const QString antes = e.foto();
    for (const Clase &c : kClases)
        for (const char *forma : kAjenos)
            for (const Camino &camino : caminos()) {
                const QString sql = QString::fromUtf8(c.sql).arg(nombrado(forma, c.nombre));
                const Respuesta r = camino.correr(e.db(), sql);
                EXPECT_FALSE(r.corrio) << camino.nombre << ": " << qPrintable(sql);
                EXPECT_EQ(r.numero, 50000) << camino.nombre << ": " << qPrintable(sql);
                EXPECT_EQ(r.texto, QString::fromUtf8(kOtra)) << camino.nombre << ": " << qPrintable(sql);
                EXPECT_EQ(e.foto(), antes) << camino.nombre << ": " << qPrintable(sql);
            }
    // a statement before it in the batch does not run either
    const Respuesta r =
        caminos()[0].correr(e.db(), QStringLiteral("DELETE FROM CANARIO; SELECT * FROM EMPRESA2..TA_RUBROS"));
    EXPECT_EQ(r.numero, 50000);
    EXPECT_EQ(e.foto(), antes);
}

// The same statements with the open database's name run on its objects as
// the plain name does: every form with every statement kind, each pair on one
// of the roads in turn, so every kind and every form goes every road (each
// write is undone by hand, which takes its time).
TEST(NombresDeBases, TheOpenDatabasesNameRunsAsThePlainName)
{
    Empresa e;
    ASSERT_TRUE(e.db().gOpenFlag);
    const QString antes = e.foto();
    int vez = 0;
    for (const Clase &c : kClases)
        for (const char *forma : kPropios) {
            const Camino &camino = caminos()[vez++ % caminos().size()];
            const QString sql = QString::fromUtf8(c.sql).arg(nombrado(forma, c.nombre));
            const Respuesta r = camino.correr(e.db(), sql);
            EXPECT_TRUE(r.corrio) << camino.nombre << ": " << qPrintable(sql) << ": " << qPrintable(r.texto);
            const QString hecho = QString::fromUtf8(c.hecho);
            EXPECT_EQ(e.foto().section(u'/', 0, 0), hecho == QLatin1String("-") ? QString() : hecho)
                << camino.nombre << ": " << qPrintable(sql);
            if (e.foto() != antes) {
                e.restaurar();
                ASSERT_EQ(e.foto(), antes);
            }
        }
}

// The rows a name gives: this company's through its own name, the column of
// a four-part name bound to it.
TEST(NombresDeBases, ReadsGiveThisCompanysRowsOrNone)
{
    Empresa e;
    ASSERT_TRUE(e.db().gOpenFlag);
    struct Caso {
        const char *sql;
        QStringList filas;
    };
    const Caso casos[] = {
        {"SELECT COUNT(*) FROM S7A..TA_RUBROS", {"3"}},
        {"SELECT COUNT(*) FROM [dbo] . [TA_RUBROS]", {"3"}},
        {"SELECT COUNT(*) FROM \"dbo\".\"TA_RUBROS\"", {"3"}},
        {"SELECT S7A.dbo.TA_RUBROS.IDRubro FROM S7A.dbo.TA_RUBROS ORDER BY 1", {"R1", "R2", "R3"}},
        {"SELECT r.IDRubro FROM dbo . TA_RUBROS AS r WHERE r.IDRubro = 'R2'", {"R2"}},
        {"SELECT COUNT(*) FROM S7A.dbo.VT_RUBROS", {"3"}},
    };
    for (const Caso &c : casos) {
        ado::Recordset rs;
        ASSERT_TRUE(e.db().EjecutaConsultaSQL(QString::fromUtf8(c.sql), nullptr, &rs))
            << c.sql << ": " << qPrintable(e.db().gCnn.Errors()[0].Description);
        EXPECT_EQ(datatest::rowsOf(rs), c.filas) << c.sql;
        QString error;
        QSqlQuery q = e.db().gCnn.OpenQuery(QString::fromUtf8(c.sql), {}, &error);
        ASSERT_TRUE(q.next()) << c.sql << ": " << qPrintable(error);
        EXPECT_EQ(q.value(0).toString(), c.filas.first()) << c.sql;
    }
    // the one-statement road refuses the other database's name too
    QString error;
    EXPECT_FALSE(
        e.db().gCnn.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM EMPRESA2.dbo.TA_RUBROS"), {}, &error).isActive());
    EXPECT_EQ(error, QString::fromUtf8(kOtra));
}

// Another server, another database's column or function, and the server's
// own databases, each answered as before anything runs.
TEST(NombresDeBases, OtherServersAndTheServersOwnDatabases)
{
    Empresa e;
    ASSERT_TRUE(e.db().gOpenFlag);
    const QString antes = e.foto();
    const datatest::Respuesta casos[] = {
        {"SELECT * FROM SRV1.EMPRESA2.dbo.CANARIO", 50000,
         "La base de datos local no admite nombres de otro servidor (SRV1)."},
        {"DELETE FROM [SRV1].[S7A].[dbo].[CANARIO]", 50000},
        {"SELECT EMPRESA2.dbo.CANARIO.a FROM CANARIO", 50000, kOtra},
        {"SELECT EMPRESA2.dbo.FN_SOLO_FECHA(GETDATE()) AS f", 50000, kOtra},
        {"SELECT OBJECT_ID('EMPRESA2..CANARIO') AS id", 50000, kOtra},
        {"IF OBJECT_ID('EMPRESA2.dbo.CANARIO', 'U') IS NOT NULL DROP TABLE CANARIO", 50000, kOtra},
        {"DROP TABLE tempdb.dbo.CANARIO", 3701},
        {"DELETE FROM master..CANARIO", 208, "El nombre de objeto 'master..CANARIO' no es válido."},
        {"SELECT a INTO msdb.dbo.COPIA FROM CANARIO", 2702, "La base de datos 'msdb' no existe."},
        {"EXEC master.dbo.SP_CANARIO", 2812, "No se encontró el procedimiento almacenado 'master.dbo.SP_CANARIO'."},
        {"SELECT * FROM tempdb.sys.objects", 208},
    };
    for (const datatest::Respuesta &r : casos) {
        datatest::esperarRespuesta(e.db(), r, "otro servidor o base");
        EXPECT_EQ(e.foto(), antes) << r.sql;
    }
}

// OBJECT_ID with every type and every form of a name; what it names by the
// catalogue's own view (sys.objects), a # table by tempdb's name.
TEST(NombresDeBases, ObjectIdReadsTheWholeNameAndItsType)
{
    Empresa e;
    ASSERT_TRUE(e.db().gOpenFlag);
    ASSERT_TRUE(e.db().EjecutaConsultaSQL(QStringLiteral("CREATE TABLE #T (a int)")));
    struct Caso {
        const char *llamada;
        const char *nombra; // "NULL": none
    };
    const Caso casos[] = {
        {"OBJECT_ID('TA_RUBROS')", "TA_RUBROS"},
        {"OBJECT_ID('ta_rubros')", "TA_RUBROS"},
        {"OBJECT_ID('TA_RUBROS', 'U')", "TA_RUBROS"},
        {"OBJECT_ID(N'TA_RUBROS', N'U')", "TA_RUBROS"},
        {"OBJECT_ID('TA_RUBROS', 'V')", "NULL"},
        {"OBJECT_ID('TA_RUBROS', 'P')", "NULL"},
        {"OBJECT_ID('TA_RUBROS', 'TR')", "NULL"},
        {"OBJECT_ID('TA_RUBROS', 'FN')", "NULL"},
        {"OBJECT_ID('TA_RUBROS', 'S')", "NULL"},
        {"OBJECT_ID('VT_RUBROS')", "VT_RUBROS"},
        {"OBJECT_ID('VT_RUBROS', 'V')", "VT_RUBROS"},
        {"OBJECT_ID('VT_RUBROS', 'U')", "NULL"},
        {"OBJECT_ID('SP_CANARIO')", "SP_CANARIO"},
        {"OBJECT_ID('SP_CANARIO', 'P')", "SP_CANARIO"},
        {"OBJECT_ID('SP_CANARIO', 'U')", "NULL"},
        {"OBJECT_ID('TR_CANARIO', 'TR')", "TR_CANARIO"},
        {"OBJECT_ID('TR_CANARIO', 'U')", "NULL"},
        {"OBJECT_ID('IX_CANARIO')", "NULL"},
        {"OBJECT_ID('dbo.TA_RUBROS')", "TA_RUBROS"},
        {"OBJECT_ID('[dbo].[TA_RUBROS]', 'U')", "TA_RUBROS"},
        {"OBJECT_ID('\"dbo\".\"TA_RUBROS\"')", "TA_RUBROS"},
        {"OBJECT_ID('S7A.dbo.TA_RUBROS')", "TA_RUBROS"},
        {"OBJECT_ID('S7A..TA_RUBROS', 'U')", "TA_RUBROS"},
        {"OBJECT_ID('[S7A].[dbo].[VT_RUBROS]', 'V')", "VT_RUBROS"},
        {"OBJECT_ID('temp.TA_RUBROS')", "NULL"},
        {"OBJECT_ID('main.TA_RUBROS')", "NULL"},
        {"OBJECT_ID('otro.TA_RUBROS')", "NULL"},
        {"OBJECT_ID('master.dbo.TA_RUBROS')", "NULL"},
        {"OBJECT_ID('tempdb..TA_RUBROS')", "NULL"},
        {"OBJECT_ID('SRV1.S7A.dbo.TA_RUBROS')", "NULL"},
        {"OBJECT_ID('sqlite_sequence')", "NULL"},
        {"OBJECT_ID('sqlite_master')", "NULL"},
        {"OBJECT_ID('rp_filas_estadistica')", "NULL"},
        {"OBJECT_ID('NADA')", "NULL"},
        {"OBJECT_ID('#T')", "#T"},
        {"OBJECT_ID('tempdb..#T')", "#T"},
        {"OBJECT_ID('tempdb.dbo.#T', 'U')", "#T"},
        {"OBJECT_ID('#T', 'V')", "NULL"},
        {"OBJECT_ID('S7A..#T')", "NULL"},
        {"OBJECT_ID('#NADA')", "NULL"},
    };
    for (const Caso &c : casos) {
        const QString llamada = QString::fromUtf8(c.llamada);
        const QString sql = QStringLiteral("SELECT o.name FROM sys.objects o WHERE o.object_id = %1 UNION ALL SELECT "
                                           "'#T' WHERE %1 = OBJECT_ID('tempdb..#T') UNION ALL SELECT 'NULL' WHERE %1 "
                                           "IS NULL")
                                .arg(llamada);
        ado::Recordset rs;
        ASSERT_TRUE(e.db().EjecutaConsultaSQL(sql, nullptr, &rs))
            << c.llamada << ": " << qPrintable(e.db().gCnn.Errors()[0].Description);
        EXPECT_EQ(datatest::rowsOf(rs), QStringList{QString::fromUtf8(c.nombra)}) << c.llamada;
    }
    // the program's guard drops what the type names, and leaves a view alone
    ASSERT_TRUE(
        e.db().EjecutaConsultaSQL(QStringLiteral("IF OBJECT_ID('VT_RUBROS', 'U') IS NOT NULL DROP TABLE VT_RUBROS\r"
                                                 "IF OBJECT_ID('COPIA', 'U') IS NULL SELECT a INTO COPIA FROM CANARIO\r"
                                                 "IF OBJECT_ID('COPIA', 'U') IS NOT NULL DROP TABLE COPIA")));
    ado::Recordset rs;
    ASSERT_TRUE(e.db().EjecutaConsultaSQL(
        QStringLiteral("SELECT COUNT(*), ISNULL(OBJECT_ID('COPIA'), 0) FROM VT_RUBROS"), nullptr, &rs));
    EXPECT_EQ(datatest::rowsOf(rs), QStringList{QStringLiteral("3|0")});
}

// OBJECTPROPERTY of OBJECT_ID's id, with the properties a program asks.
TEST(NombresDeBases, ObjectPropertyTakesObjectIdsId)
{
    Empresa e;
    ASSERT_TRUE(e.db().gOpenFlag);
    const char *const propiedades[] = {"IsUserTable", "IsTable", "IsView", "IsProcedure", "IsTrigger"};
    struct Caso {
        const char *nombre;
        const char *valores; // of each property in turn
    };
    const Caso casos[] = {
        {"TA_RUBROS", "1|1|0|0|0"},  {"dbo.CANARIO", "1|1|0|0|0"}, {"VT_RUBROS", "0|0|1|0|0"},
        {"SP_CANARIO", "0|0|0|1|0"}, {"TR_CANARIO", "0|0|0|0|1"},  {"NADA", "||||"},
    };
    for (const Caso &c : casos) {
        QStringList items;
        for (const char *p : propiedades)
            items << QStringLiteral("OBJECTPROPERTY(OBJECT_ID('%1'), '%2')")
                         .arg(QString::fromUtf8(c.nombre), QString::fromUtf8(p));
        ado::Recordset rs;
        ASSERT_TRUE(
            e.db().EjecutaConsultaSQL(QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")), nullptr, &rs))
            << c.nombre << ": " << qPrintable(e.db().gCnn.Errors()[0].Description);
        EXPECT_EQ(datatest::rowsOf(rs), QStringList{QString::fromUtf8(c.valores)}) << c.nombre;
    }
    ado::Recordset rs;
    ASSERT_TRUE(e.db().EjecutaConsultaSQL(
        QStringLiteral("IF OBJECTPROPERTY(OBJECT_ID('dbo.TA_RUBROS'), 'IsUserTable') = 1 SELECT 'tabla' ELSE "
                       "SELECT 'no'"),
        nullptr, &rs));
    EXPECT_EQ(datatest::rowsOf(rs), QStringList{QStringLiteral("tabla")});
}

// The catalogue views list the database's own objects: the session's #
// tables (tempdb's on the server) and the provider's numbering triggers are
// in none of them, and a guard on them leaves the # table alone.
TEST(NombresDeBases, TheCatalogueListsTheDatabasesOwnObjects)
{
    Empresa e;
    ASSERT_TRUE(e.db().gOpenFlag);
    ASSERT_TRUE(e.db().EjecutaConsultaSQL(
        QStringLiteral("CREATE TABLE #T10 (a int, b varchar(3)); INSERT INTO #T10 VALUES (1, 'x');"
                       "CREATE TABLE NUMERADA (n int IDENTITY(100, 10), c varchar(3))")));
    struct Caso {
        const char *sql;
        const char *cuenta;
    };
    const Caso casos[] = {
        {"SELECT COUNT(*) FROM sys.objects WHERE name LIKE '#%' OR object_id < 0", "0"},
        {"SELECT COUNT(*) FROM sysobjects WHERE name = '#T10'", "0"},
        {"SELECT COUNT(*) FROM sys.tables WHERE name = '#T10'", "0"},
        {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_NAME LIKE '#%'", "0"},
        {"SELECT COUNT(*) FROM sys.columns WHERE object_id < 0", "0"},
        {"SELECT COUNT(*) FROM syscolumns WHERE id < 0", "0"},
        {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = '#T10'", "0"},
        {"SELECT COUNT(*) FROM sys.objects WHERE name LIKE 'rp[_]identidad%' OR name LIKE 'sqlite[_]%'", "0"},
        {"SELECT COUNT(*) FROM sys.tables WHERE name IN ('TA_RUBROS', 'CANARIO', 'NUMERADA')", "3"},
        {"SELECT COUNT(*) FROM sys.views WHERE name = 'VT_RUBROS'", "1"},
        {"SELECT COUNT(*) FROM sys.procedures WHERE name = 'SP_CANARIO'", "1"},
        {"SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_NAME = 'NUMERADA'", "2"},
        {"SELECT COUNT(*) FROM sys.columns c JOIN sys.tables t ON t.object_id = c.object_id WHERE t.name = "
         "'TA_RUBROS'",
         "2"},
        {"SELECT COUNT(*) FROM sysobjects WHERE xtype = 'TR' AND name = 'TR_CANARIO'", "1"},
    };
    for (const Caso &c : casos) {
        ado::Recordset rs;
        ASSERT_TRUE(e.db().EjecutaConsultaSQL(QString::fromUtf8(c.sql), nullptr, &rs))
            << c.sql << ": " << qPrintable(e.db().gCnn.Errors()[0].Description);
        EXPECT_EQ(datatest::rowsOf(rs), QStringList{QString::fromUtf8(c.cuenta)}) << c.sql;
    }
    ado::Recordset rs;
    ASSERT_TRUE(e.db().EjecutaConsultaSQL(
        QStringLiteral("IF EXISTS (SELECT * FROM sys.objects WHERE name = '#T10') DROP TABLE #T10\r"
                       "SELECT a, b FROM #T10"),
        nullptr, &rs))
        << qPrintable(e.db().gCnn.Errors()[0].Description);
    EXPECT_EQ(datatest::rowsOf(rs), QStringList{QStringLiteral("1|x")});
}

// SQLite's own names answer as the server answers them, on every road, and
// change nothing: IN before a table (102), the provider's tables (208), the
// functions the server has none of (195); a synonym and a name SQLite keeps
// for itself are refused naming them. The server's functions run.
TEST(NombresDeBases, SqlitesOwnNamesAnswerAsTheServer)
{
    Empresa e;
    ASSERT_TRUE(e.db().gOpenFlag);
    const QString antes = e.foto();
    const auto noEs = [](const char *f) {
        return QStringLiteral("'%1' no es un nombre de función integrado reconocido.").arg(QString::fromUtf8(f));
    };
    struct Caso {
        QString sql;
        long numero;
        QString texto;
    };
    QList<Caso> casos{
        {"SELECT 1 AS x WHERE 3 IN pragma_user_version", 102, "Sintaxis incorrecta cerca de 'pragma_user_version'."},
        {"SELECT 1 AS x WHERE 1 IN pragma_data_version", 102, "Sintaxis incorrecta cerca de 'pragma_data_version'."},
        {"DELETE FROM CANARIO WHERE a IN CANARIO", 102, "Sintaxis incorrecta cerca de 'CANARIO'."},
        {"SELECT * FROM rp_filas_estadistica", 208, "El nombre de objeto 'rp_filas_estadistica' no es válido."},
        {"SELECT * FROM RP_GRUPOS", 208, "El nombre de objeto 'RP_GRUPOS' no es válido."},
        {"DELETE FROM dbo.rp_filas_estadistica", 208, "El nombre de objeto 'dbo.rp_filas_estadistica' no es válido."},
        {"CREATE SYNONYM SN_RUBROS FOR dbo.TA_RUBROS", 50000, "La base de datos local no admite CREATE SYNONYM."},
        {"DROP SYNONYM SN_RUBROS", 50000, "La base de datos local no admite DROP SYNONYM."},
        {"CREATE TABLE sqlite_t10 (a int)", 50000,
         "La base de datos local no admite el nombre de objeto 'sqlite_t10': lo reserva para sí."},
        {"SELECT a INTO [SQLITE_T10] FROM CANARIO", 50000,
         "La base de datos local no admite el nombre de objeto 'SQLITE_T10': lo reserva para sí."},
        {"CREATE VIEW pragma_v AS SELECT 1 AS a", 50000,
         "La base de datos local no admite el nombre de objeto 'pragma_v': lo reserva para sí."},
    };
    const char *const funciones[][2] = {
        {"printf", "SELECT printf('%d', a) FROM CANARIO"},
        {"PrintF", "SELECT [PrintF]('%d', a) FROM CANARIO"},
        {"PRINTF", "SELECT \"PRINTF\"('%d', 1) AS x"},
        {"typeof", "SELECT typeof(a) FROM CANARIO"},
        {"instr", "SELECT a FROM CANARIO WHERE instr('123', a) > 0"},
        {"ifnull", "SELECT ifnull(a, 0) FROM CANARIO"},
        {"substr", "SELECT substr(IDRubro, 1, 1) FROM TA_RUBROS"},
        {"group_concat", "SELECT group_concat(a) FROM CANARIO"},
        {"total", "SELECT total(a) FROM CANARIO"},
        {"julianday", "SELECT julianday('2025-01-01') AS x"},
        {"strftime", "SELECT strftime('%Y', 'now') AS x"},
        {"random", "SELECT a FROM CANARIO ORDER BY random()"},
        {"quote", "SELECT quote(a) FROM CANARIO"},
        {"hex", "SELECT hex(a) FROM CANARIO"},
        {"json_extract", "SELECT json_extract('{\"a\": 1}', '$.a') AS x"},
        {"date", "SELECT date('now') AS x"},
        {"length", "SELECT length(IDRubro) FROM TA_RUBROS"},
        {"unhex", "UPDATE CANARIO SET a = unhex('01')"},
        {"char_length", "SELECT char_length('abc') AS x"},
        {"nofunc", "DELETE FROM CANARIO WHERE nofunc(a) = 1"},
    };
    for (const auto &f : funciones)
        casos.append({QString::fromUtf8(f[1]), 195, noEs(f[0])});
    for (const Caso &c : casos)
        for (const Camino &camino : caminos()) {
            const Respuesta r = camino.correr(e.db(), c.sql);
            EXPECT_FALSE(r.corrio) << camino.nombre << ": " << qPrintable(c.sql);
            EXPECT_EQ(r.numero, c.numero) << camino.nombre << ": " << qPrintable(c.sql) << ": " << qPrintable(r.texto);
            EXPECT_EQ(r.texto, c.texto) << camino.nombre << ": " << qPrintable(c.sql);
            EXPECT_EQ(e.foto(), antes) << camino.nombre << ": " << qPrintable(c.sql);
        }
    // the server's functions, types and words before "(" run
    const char *const corren[] = {
        "SELECT LEN(IDRubro), SUBSTRING(IDRubro, 1, 1), ISNULL(NULL, 1), COALESCE(NULL, 2), IIF(1 = 1, 'a', 'b'), "
        "CHARINDEX('R', IDRubro), UPPER(LOWER(IDRubro)), LTRIM(RTRIM(IDRubro)), REPLACE(IDRubro, 'R', 'x'), "
        "LEFT(IDRubro, 1), RIGHT(IDRubro, 1), ABS(-1), ROUND(1.5, 0), FLOOR(1.5), CEILING(1.5), POWER(2, 3), "
        "CONVERT(varchar(10), GETDATE(), 103), CAST(1 AS decimal(10, 2)), DATEADD(day, 1, GETDATE()), "
        "DATEDIFF(day, GETDATE(), GETDATE()), YEAR(GETDATE()), STR(1.5, 5, 1), REPLICATE('a', 2), SPACE(1), "
        "dbo.FN_SOLO_FECHA(GETDATE()), NULLIF(1, 2), TRY_CONVERT(int, '5'), TRY_CAST('5' AS int), "
        "ROW_NUMBER() OVER (ORDER BY IDRubro), COUNT(*) OVER (PARTITION BY IDRubro) FROM TA_RUBROS "
        "WHERE IDRubro IN ('R1') AND EXISTS (SELECT 1 FROM CANARIO)",
        "DECLARE @v varchar(10) = 'a', @n decimal(10, 2) = 1 SELECT @v, @n",
        "SELECT TOP (2) a FROM CANARIO c (NOLOCK) WHERE c.a > 0 ORDER BY a",
        "WITH c (k) AS (SELECT 1), d (m) AS (SELECT k FROM c) SELECT m FROM d",
        "SELECT IDRubro, COUNT(*) FROM TA_RUBROS GROUP BY ROLLUP(IDRubro)",
        "CREATE TABLE #N (a varchar(3) NOT NULL DEFAULT ('x'), b decimal(5, 2), CONSTRAINT PK_N PRIMARY KEY (a), "
        "CHECK (b > 0)); INSERT INTO #N (a, b) VALUES ('y', 1); DROP TABLE #N",
        "SELECT a FROM CANARIO ORDER BY a OFFSET (1) ROWS FETCH NEXT (1) ROWS ONLY",
        "{call SP_ALTA('nuevo', 5)}",
    };
    for (const char *sql : corren) {
        const Respuesta r = caminos()[0].correr(e.db(), QString::fromUtf8(sql));
        EXPECT_TRUE(r.corrio) << sql << ": " << qPrintable(r.texto);
    }
}

} // namespace
