// A batch is checked whole before any of it runs, as the server compiles a
// batch first: a statement anywhere in it that does not read (a syntax error),
// names a column or a function that is not there in a table that is, or is
// refused by the local database, fails the batch and nothing of it runs, not
// even its first statements; a caller who mends it and sends it again does not
// repeat a write. A table the batch itself makes is known to its later
// statements, and a statement naming a table that is not there waits for its
// turn (the server's deferred name resolution): it fails when reached (208),
// the statements before it kept. An error a statement meets while it runs
// (a duplicate key, a conversion) keeps the statements before it.
//
// Each case runs its batches, in turn, on a fresh database through the data
// layer (EjecutaConsultaSQL), each with the server's answer, then reads what
// the file holds with another connection: the rows of T8, and every table with
// its columns.
#include "DataTestSupport.h"

#include <gtest/gtest.h>

using datatest::FakeServices;
using datatest::TempDatabase;

namespace {

using Lote = datatest::Respuesta;

struct Caso {
    const char *nombre;
    QVector<Lote> lotes;
    const char *filas;                 // T8 afterwards: id|nom, ordered by id
    const char *tablas = "T8(id,nom)"; // the file's tables and their columns afterwards
};

const char kEsquema[] = "CREATE TABLE T8 (id INTEGER PRIMARY KEY, nom VARCHAR(10) COLLATE NOCASE);"
                        "INSERT INTO T8 VALUES (1, 'a'), (2, 'b');"
                        "CREATE TABLE RP_PROCEDURES (NAME TEXT PRIMARY KEY COLLATE NOCASE, PARAMS TEXT, BODY TEXT);";

const char kSintaxisT8[] = "Sintaxis incorrecta cerca de 'T8'.";
const char kColumnaNada[] = "El nombre de columna 'nada' no es válido.";
const char kFueraDelGrupo[] = "La columna 'T8.id' de la lista de selección no es válida, porque no está contenida en "
                              "una función de agregado ni en la cláusula GROUP BY.";

class LoteCompilado : public ::testing::Test {
protected:
    FakeServices services;

    static void correr(const Caso &c)
    {
        TempDatabase tdb(QString::fromUtf8(kEsquema));
        DB_Dll &db = tdb.openMain();
        for (const Lote &l : c.lotes)
            datatest::esperarRespuesta(db, l, c.nombre);
        // no transaction is left open: the server's answer to a COMMIT without one
        EXPECT_FALSE(db.EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION"))) << c.nombre;
        EXPECT_EQ(db.gCnn.Errors().Count() ? db.gCnn.Errors()[0].NativeError : 0, 3902) << c.nombre;
        EXPECT_EQ(datatest::sqliteValue(tdb.file(),
                                        QStringLiteral("SELECT group_concat(f, ',') FROM (SELECT id || '|' "
                                                       "|| IFNULL(nom, '') AS f FROM T8 ORDER BY id)")),
                  QString::fromUtf8(c.filas))
            << c.nombre;
        EXPECT_EQ(datatest::sqliteValue(
                      tdb.file(),
                      QStringLiteral("SELECT group_concat(m.name || '(' || (SELECT group_concat(p.name) FROM "
                                     "pragma_table_info(m.name) p) || ')', ' ') FROM (SELECT name FROM sqlite_master "
                                     "WHERE type = 'table' AND name <> 'RP_PROCEDURES' ORDER BY name) m")),
                  QString::fromUtf8(c.tablas))
            << c.nombre;
        db.gCnn.Close();
    }
};

TEST_F(LoteCompilado, NothingRunsWhenAStatementDoesNotCompile)
{
    const Caso casos[] = {
        // the batches: the DELETE is not kept, and the mended batch deletes once
        {"una palabra mal escrita",
         {{"DELETE FROM T8 WHERE id = 1; SELECT id FORM T8 WHERE id = 2", 102, kSintaxisT8},
          {"DELETE FROM T8 WHERE id = 1; SELECT id FROM T8 WHERE id = 2"}},
         "2|b"},
        {"un operador repetido",
         {{"DELETE FROM T8 WHERE id = 1; SELECT id FROM T8 WHERE id = = 2", 102, "Sintaxis incorrecta cerca de '='."}},
         "1|a,2|b"},
        {"una columna que no existe",
         {{"DELETE FROM T8 WHERE id = 1; SELECT nada FROM T8 WHERE id = 2", 207, kColumnaNada}},
         "1|a,2|b"},
        // the third statement fails to compile: the INSERT and the UPDATE before it do not run
        {"la tercera no compila",
         {{"INSERT INTO T8 (id, nom) VALUES (3, 'c'); UPDATE T8 SET nom = 'z' WHERE id = 2; SELECT nada FROM T8", 207,
           kColumnaNada}},
         "1|a,2|b"},
        {"la tercera escribe en una columna que no existe",
         {{"INSERT INTO T8 (id, nom) VALUES (3, 'c'); DELETE FROM T8 WHERE id = 1; UPDATE T8 SET nada = 1", 207,
           kColumnaNada}},
         "1|a,2|b"},
        {"la tercera inserta en una columna que no existe",
         {{"UPDATE T8 SET nom = 'z'; DELETE FROM T8 WHERE id = 1; INSERT INTO T8 (id, nada) VALUES (3, 1)", 207,
           kColumnaNada}},
         "1|a,2|b"},
        {"una columna calificada en una subconsulta",
         {{"DELETE FROM T8 WHERE id = 1; SELECT id FROM T8 WHERE id IN (SELECT x.nada FROM T8 x)", 207,
           "El nombre de columna 'x.nada' no es válido."}},
         "1|a,2|b"},
        // a name in brackets or quotes is a name, never a text
        {"una columna entre corchetes",
         {{"DELETE FROM T8 WHERE id = 1; SELECT [nada] FROM T8", 207, kColumnaNada}},
         "1|a,2|b"},
        {"una columna entre comillas",
         {{"DELETE FROM T8 WHERE id = 1; SELECT \"nada\" FROM T8", 207, kColumnaNada}},
         "1|a,2|b"},
        {"una función que no existe",
         {{"DELETE FROM T8 WHERE id = 1; SELECT nofunc(id) FROM T8", 195,
           "'nofunc' no es un nombre de función integrado reconocido."}},
         "1|a,2|b"},
        {"la suma de un texto",
         {{"DELETE FROM T8 WHERE id = 1; SELECT SUM(nom) FROM T8", 8117,
           "El tipo de datos del operando varchar no es válido para el operador sum."}},
         "1|a,2|b"},
        {"más columnas que valores",
         {{"DELETE FROM T8 WHERE id = 1; INSERT INTO T8 (id, nom) VALUES (3)", 109,
           "Hay más columnas en la instrucción INSERT que valores en la cláusula VALUES."}},
         "1|a,2|b"},
        {"más valores que columnas",
         {{"DELETE FROM T8 WHERE id = 1; INSERT INTO T8 (id) VALUES (3, 'c')", 110,
           "Hay menos columnas en la instrucción INSERT que valores en la cláusula VALUES."}},
         "1|a,2|b"},
        // a syntax error anywhere is the one told, even after a statement that does not compile
        {"la sintaxis antes que las columnas",
         {{"SELECT nada FROM T8; DELETE FROM T8 WHERE id = 1; SELECT id FORM T8", 102, kSintaxisT8}},
         "1|a,2|b"},
        // what the local database does not run, refused before the first statement
        {"una construcción que la base local no admite",
         {{"INSERT INTO T8 (id, nom) VALUES (3, 'c'); UPDATE T8 SET nom = 'z' WHERE id = 2; SELECT * FROM T8 "
           "CROSS APPLY (SELECT 1 AS x) y",
           50000, "La base de datos local no admite CROSS APPLY."}},
         "1|a,2|b"},
        {"una instrucción propia de SQLite dentro de un IF",
         {{"INSERT INTO T8 (id, nom) VALUES (3, 'c'); DELETE FROM T8 WHERE id = 1; IF 1 = 1 PRAGMA foreign_keys = "
           "OFF",
           50000, "La base de datos local no admite la instrucción PRAGMA."}},
         "1|a,2|b"},
        // both parts of an IF are compiled with the batch, whichever runs
        {"la parte de un IF con un error de sintaxis",
         {{"INSERT INTO T8 (id, nom) VALUES (3, 'c'); DELETE FROM T8 WHERE id = 1; IF 1 = 1 SELECT id FORM T8", 102,
           kSintaxisT8}},
         "1|a,2|b"},
        {"el ELSE que no se elige",
         {{"DELETE FROM T8 WHERE id = 1; IF 1 = 0 RAISERROR('alto', 16, 1) ELSE SELECT nada FROM T8", 207,
           kColumnaNada}},
         "1|a,2|b"},
        {"una llamada que no se lee", {{"DELETE FROM T8 WHERE id = 1; EXEC", 102}}, "1|a,2|b"},
        // the table exists when the batch is compiled: the column ADD makes is not there yet
        {"una columna que la misma tanda agrega",
         {{"DELETE FROM T8 WHERE id = 1; ALTER TABLE T8 ADD c int; UPDATE T8 SET c = 1", 207,
           "El nombre de columna 'c' no es válido."},
          {"ALTER TABLE T8 ADD c int"},
          {"UPDATE T8 SET c = 1"}},
         "1|a,2|b",
         "T8(id,nom,c)"},
        // a transaction the batch begins is never begun
        {"dentro de una transacción de la tanda",
         {{"BEGIN TRANSACTION; DELETE FROM T8 WHERE id = 1; SELECT nada FROM T8; COMMIT TRANSACTION", 207,
           kColumnaNada}},
         "1|a,2|b"},
        {"con variables",
         {{"DECLARE @a int = 1; DELETE FROM T8 WHERE id = @a; SELECT nada FROM T8 WHERE id = @a", 207, kColumnaNada}},
         "1|a,2|b"},
        // a column neither grouped nor aggregated, in each clause; an ORDER BY of a DISTINCT outside its list
        {"una columna fuera del GROUP BY",
         {{"DELETE FROM T8 WHERE id = 1; SELECT id, COUNT(*) FROM T8 GROUP BY nom", 8120, kFueraDelGrupo}},
         "1|a,2|b"},
        {"una columna fuera del GROUP BY dentro de un IF",
         {{"UPDATE T8 SET nom = 'z'; IF 1 = 1 SELECT id, COUNT(*) FROM T8 GROUP BY nom", 8120, kFueraDelGrupo}},
         "1|a,2|b"},
        {"una columna junto a un agregado sin GROUP BY",
         {{"DELETE FROM T8 WHERE id = 1; SELECT id, MAX(nom) FROM T8", 8120, kFueraDelGrupo}},
         "1|a,2|b"},
        // a star stands for every column of its tables, each judged as written
        {"un asterisco con GROUP BY",
         {{"DELETE FROM T8 WHERE id = 1; SELECT * FROM T8 GROUP BY nom", 8120, kFueraDelGrupo},
          {"SELECT * FROM T8 GROUP BY id, nom"},
          {"SELECT T8.*, COUNT(*) FROM T8 GROUP BY nom, id"}},
         "1|a,2|b"},
        {"un asterisco de un alias junto a un agregado",
         {{"DELETE FROM T8 WHERE id = 1; SELECT x.*, COUNT(*) FROM T8 x GROUP BY x.id", 8120,
           "La columna 'x.nom' de la lista de selección no es válida, porque no está contenida en una función de "
           "agregado ni en la cláusula GROUP BY."},
          {"SELECT COUNT(*), MAX(nom) FROM T8"}},
         "1|a,2|b"},
        {"un asterisco sin GROUP BY junto a un agregado",
         {{"DELETE FROM T8 WHERE id = 1; SELECT *, MAX(nom) FROM T8", 8120, kFueraDelGrupo}},
         "1|a,2|b"},
        // a window's call is worked out on the groups: its columns are judged, an aggregate inside it is not
        {"una función de ventana sobre una columna fuera del GROUP BY",
         {{"DELETE FROM T8 WHERE id = 1; SELECT nom, ROW_NUMBER() OVER (ORDER BY id) FROM T8 GROUP BY nom", 8120,
           kFueraDelGrupo},
          {"SELECT nom, ROW_NUMBER() OVER (ORDER BY COUNT(id) DESC, nom) FROM T8 GROUP BY nom"},
          {"SELECT nom, SUM(COUNT(*)) OVER (PARTITION BY nom) FROM T8 GROUP BY nom"}},
         "1|a,2|b"},
        {"una columna fuera del GROUP BY en el HAVING",
         {{"DELETE FROM T8 WHERE id = 1; SELECT nom FROM T8 GROUP BY nom HAVING id > 1", 8121,
           "La columna 'T8.id' de la cláusula HAVING no es válida, porque no está contenida en una función de "
           "agregado ni en la cláusula GROUP BY."}},
         "1|a,2|b"},
        {"una columna fuera del GROUP BY en el ORDER BY",
         {{"DELETE FROM T8 WHERE id = 1; SELECT nom, COUNT(*) FROM T8 GROUP BY nom ORDER BY id", 8127,
           "La columna 'T8.id' de la cláusula ORDER BY no es válida, porque no está contenida en una función de "
           "agregado ni en la cláusula GROUP BY."}},
         "1|a,2|b"},
        {"un ORDER BY fuera de la lista de un DISTINCT",
         {{"DELETE FROM T8 WHERE id = 1; SELECT DISTINCT nom FROM T8 ORDER BY id", 145,
           "Los elementos ORDER BY deben aparecer en la lista de selección si se especifica SELECT DISTINCT."}},
         "1|a,2|b"},
        // the functions of a statement on a table the batch makes are known before anything runs
        {"una función que no existe sobre una tabla que la tanda hace",
         {{"CREATE TABLE T9 (a int); INSERT INTO T9 VALUES (1); SELECT nofunc(a) FROM T9", 195,
           "'nofunc' no es un nombre de función integrado reconocido."}},
         "1|a,2|b"},
        {"una función de SQLite que no es del servidor",
         {{"DELETE FROM T8 WHERE id = 1; SELECT load_extension('x')", 195,
           "'load_extension' no es un nombre de función integrado reconocido."}},
         "1|a,2|b"},
        // taking a lock hint out never leaves another statement (END: SQLite's COMMIT, or a table's alias)
        {"una sugerencia de bloqueo donde no hay tabla",
         {{"BEGIN TRANSACTION; DELETE FROM T8 WHERE id = 1; WITH (NOLOCK)END; ROLLBACK TRANSACTION", 102,
           "Sintaxis incorrecta cerca de '('."},
          {"BEGIN TRANSACTION; DELETE FROM T8 WHERE id = 1; SELECT id FROM T8 (NOLOCK) END; ROLLBACK TRANSACTION", 102,
           "Sintaxis incorrecta cerca de 'END'."}},
         "1|a,2|b"},
        {"un END que no cierra nada",
         {{"DELETE FROM T8 WHERE id = 1; SELECT id FROM T8 WITH (NOLOCK, INDEX(0))END", 102,
           "Sintaxis incorrecta cerca de 'END'."},
          {"DELETE FROM T8 WHERE id = 1\r\nSELECT id FROM T8 END", 102, "Sintaxis incorrecta cerca de 'END'."},
          {"DELETE FROM T8 WHERE id = 1; SELECT x.id FROM T8 x (NOLOCK)/**/END", 102,
           "Sintaxis incorrecta cerca de 'END'."},
          {"UPDATE T8 SET nom = 'z'; SELECT (SELECT MAX(id) FROM T8 END) AS m", 102,
           "Sintaxis incorrecta cerca de 'END'."}},
         "1|a,2|b"},
        // ... while an END that closes a block or a CASE is the server's
        {"un END que cierra un bloque",
         {{"IF 1 = 1 BEGIN DELETE FROM T8 WHERE id = 1; END"},
          {"SELECT CASE WHEN id > 1 THEN 'x' END AS c FROM T8; IF 1 = 0 BEGIN SELECT 1 AS a; END ELSE BEGIN SELECT "
           "2 AS a; END"}},
         "2|b"},
        // an ORDER BY outside the list of a UNION, in the server's words
        {"un ORDER BY fuera de la lista de un UNION",
         {{"DELETE FROM T8 WHERE id = 1; SELECT nom FROM T8 UNION SELECT nom FROM T8 ORDER BY id", 104,
           "Los elementos ORDER BY deben aparecer en la lista de selección si la instrucción contiene un operador "
           "UNION, INTERSECT o EXCEPT."}},
         "1|a,2|b"},
    };
    for (const Caso &c : casos)
        correr(c);
    // the compile error after 300 statements that write: none of them runs
    QString inserts;
    for (int i = 3; i < 303; ++i)
        inserts += QStringLiteral("INSERT INTO T8 (id, nom) VALUES (%1, 'n'); ").arg(i);
    const QByteArray lote = (inserts + QStringLiteral("SELECT id, COUNT(*) FROM T8 GROUP BY nom")).toUtf8();
    correr({"después de 300 INSERT", {{lote.constData(), 8120, kFueraDelGrupo}}, "1|a,2|b"});
}

TEST_F(LoteCompilado, WhatTheServerChecksWhenItRunsKeepsTheStatementsBefore)
{
    const Caso casos[] = {
        // a table that is not there is looked for when the statement is reached
        {"una tabla que no existe",
         {{"DELETE FROM T8 WHERE id = 1; SELECT * FROM T99", 208, "El nombre de objeto 'T99' no es válido."}},
         "2|b"},
        {"una tabla que la tanda quita",
         {{"DELETE FROM T8 WHERE id = 1; DROP TABLE T8; SELECT id FROM T8", 208,
           "El nombre de objeto 'T8' no es válido."}},
         "",
         ""},
        // a table the batch makes is known to its later statements
        {"una tabla que la tanda hace",
         {{"DELETE FROM T8 WHERE id = 1; CREATE TABLE T9 (a int); INSERT INTO T9 VALUES (1); IF 1 = 1 INSERT INTO "
           "T9 VALUES (2); INSERT INTO T8 (id, nom) SELECT a + 10, 'n' FROM T9"}},
         "2|b,11|n,12|n",
         "T8(id,nom) T9(a)"},
        // ... and its statements compile when reached, as on the server
        {"una columna que falta en la tabla que la tanda hace",
         {{"DELETE FROM T8 WHERE id = 1; CREATE TABLE T9 (a int); INSERT INTO T9 (b) VALUES (1)", 207,
           "El nombre de columna 'b' no es válido."}},
         "2|b",
         "T8(id,nom) T9(a)"},
        {"una tabla temporal de la tanda",
         {{"DELETE FROM T8 WHERE id = 1; SELECT * INTO #t FROM T8; SELECT nada FROM #t", 207, kColumnaNada}},
         "2|b"},
        // an object the batch makes that is there already, a procedure that is not
        {"una tabla que ya existe",
         {{"DELETE FROM T8 WHERE id = 1; CREATE TABLE T8 (x int)", 2714,
           "Ya hay un objeto con el nombre 'T8' en la base de datos."}},
         "2|b"},
        {"un procedimiento que no existe",
         {{"DELETE FROM T8 WHERE id = 1; EXEC SP_NOEXISTE", 2812,
           "No se encontró el procedimiento almacenado 'SP_NOEXISTE'."}},
         "2|b"},
        // errors while running: the statements before stay, as without XACT_ABORT
        {"una clave repetida", {{"DELETE FROM T8 WHERE id = 1; INSERT INTO T8 (id) VALUES (2)", 2627}}, "2|b"},
        {"una conversión",
         {{"INSERT INTO T8 (id, nom) VALUES (3, 'c'); UPDATE T8 SET id = 'x' WHERE id = 3", 245,
           "Error de conversión al convertir el valor varchar 'x' al tipo de datos int."}},
         "1|a,2|b,3|c"},
        {"un RAISERROR", {{"DELETE FROM T8 WHERE id = 1; IF 1 = 1 RAISERROR('alto', 16, 1)", 50000, "alto"}}, "2|b"},
        // a batch that began a transaction and fails while running is rolled back whole
        {"en una transacción de la tanda",
         {{"BEGIN TRANSACTION; DELETE FROM T8 WHERE id = 1; SELECT * FROM T99; COMMIT TRANSACTION", 208}},
         "1|a,2|b"},
    };
    for (const Caso &c : casos)
        correr(c);
}

// A batch that does not compile inside a transaction the caller holds leaves
// it open as it was: what it wrote before stays for the caller's COMMIT or
// ROLLBACK.
TEST_F(LoteCompilado, TheCallersTransactionStaysAsItWas)
{
    TempDatabase tdb(QString::fromUtf8(kEsquema));
    DB_Dll &db = tdb.openMain();
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION; DELETE FROM T8 WHERE id = 1")));
    EXPECT_FALSE(db.EjecutaConsultaSQL(QStringLiteral("DELETE FROM T8 WHERE id = 2; SELECT nada FROM T8")));
    ASSERT_EQ(db.gCnn.Errors().Count(), 1);
    EXPECT_EQ(db.gCnn.Errors()[0].NativeError, 207);
    ado::Recordset rs;
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SELECT id FROM T8"), nullptr, &rs));
    EXPECT_EQ(datatest::rowsOf(rs), QStringList{QStringLiteral("2")});
    EXPECT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION")));
    EXPECT_EQ(datatest::sqliteValue(tdb.file(), QStringLiteral("SELECT group_concat(id) FROM T8")),
              QStringLiteral("2"));
}

// A statement the check prepared before an earlier one changed its table
// runs on the table as it is then: its columns are read when it runs.
TEST_F(LoteCompilado, AStatementRunsOnTheTableAsItIsThen)
{
    TempDatabase tdb(QString::fromUtf8(kEsquema));
    DB_Dll &db = tdb.openMain();
    ado::Recordset rs;
    ASSERT_TRUE(db.EjecutaConsultaSQL(
        QStringLiteral("ALTER TABLE T8 ADD c int; UPDATE T8 SET nom = 'z' WHERE id = 2; SELECT * FROM T8"), nullptr,
        &rs));
    ASSERT_EQ(rs.FieldCount(), 3);
    EXPECT_EQ(rs.Fields(2).Name(), QStringLiteral("c"));
    EXPECT_EQ(datatest::rowsOf(rs), (QStringList{QStringLiteral("1|a|"), QStringLiteral("2|z|")}));
}

// A column with a type of a length or a scale added to a table the same
// batch makes: the type is no function to look for, and the column keeps
// the server's type (a bare varchar: one character).
TEST_F(LoteCompilado, AColumnAddedToATableTheBatchMakes)
{
    TempDatabase tdb(QString::fromUtf8(kEsquema));
    DB_Dll &db = tdb.openMain();
    ado::Recordset rs;
    ASSERT_TRUE(db.EjecutaConsultaSQL(
        QStringLiteral("CREATE TABLE T9 (a int); ALTER TABLE T9 ADD c varchar(10); ALTER "
                       "TABLE T9 ADD d numeric(10, 1); INSERT INTO T9 (a, c, d) VALUES (1, 'abc', "
                       "2.25); SELECT a, c, d FROM T9"),
        nullptr, &rs))
        << (db.gCnn.Errors().Count() ? db.gCnn.Errors()[0].Description.toStdString() : std::string());
    EXPECT_EQ(datatest::rowsOf(rs), QStringList{QStringLiteral("1|abc|2.3")});
    rs.Close();
    datatest::esperarRespuesta(
        db,
        {"CREATE TABLE T10 (a int); ALTER TABLE T10 ADD c varchar; INSERT INTO T10 (a, c) VALUES (1, 'abc')", 8152,
         "Los datos de cadena o binarios se truncarían."},
        "un varchar sin largo");
}

// One statement through the streaming road answers as a batch does.
TEST_F(LoteCompilado, OneStatementAnswersAsTheBatch)
{
    TempDatabase tdb(QString::fromUtf8(kEsquema));
    DB_Dll &db = tdb.openMain();
    const char *const sentencias[] = {"SELECT id FORM T8 WHERE id = 2", "SELECT nada FROM T8",
                                      "SELECT \"nada\" FROM T8", "SELECT * FROM T99"};
    for (const char *s : sentencias) {
        EXPECT_FALSE(db.EjecutaConsultaSQL(QString::fromUtf8(s))) << s;
        const QString delLote = db.gCnn.Errors().Count() ? db.gCnn.Errors()[0].Description : QString();
        QString texto;
        EXPECT_FALSE(db.gCnn.OpenQuery(QString::fromUtf8(s), {}, &texto).isActive()) << s;
        EXPECT_FALSE(delLote.isEmpty()) << s;
        EXPECT_TRUE(texto.contains(delLote)) << s << ": " << texto.toStdString() << " / " << delLote.toStdString();
    }
}

} // namespace
