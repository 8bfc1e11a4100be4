// A batch goes on where the server goes on (without XACT_ABORT): a statement
// that fails with a duplicate key (2627), a NULL into a NOT NULL column
// (515), a constraint (547) or a text too long for its column (8152) ends
// alone, none of its rows kept (a multi-row INSERT or UPDATE undone whole),
// and the batch runs on: the statements before and after it stay, and the
// error reaches the caller's collection when the batch ends (the first one,
// when several failed). A conversion (245) still ends the batch, and a
// transaction the batch began is then rolled back whole. @@ERROR tells the
// statement that failed to the next one. A procedure's body is one unit: a
// statement of it that fails undoes the whole procedure, and the batch that
// called it goes on.
//
// Each case runs its batch on a fresh database through the data layer
// (EjecutaConsultaSQL, as the program's callers run it), then reads the rows
// the file holds with another connection.
#include "DataTestSupport.h"

#include <gtest/gtest.h>

using datatest::FakeServices;
using datatest::TempDatabase;

namespace {

const char kEsquema[] =
    "CREATE TABLE T8 (id INTEGER PRIMARY KEY, nom VARCHAR(10) COLLATE NOCASE NOT NULL, n INTEGER CHECK (n >= 0));"
    "INSERT INTO T8 VALUES (1, 'a', 0), (2, 'b', 0);"
    "CREATE TABLE RP_PROCEDURES (NAME TEXT PRIMARY KEY COLLATE NOCASE, PARAMS TEXT, BODY TEXT);"
    "INSERT INTO RP_PROCEDURES VALUES ('SP_DOS', '@Id', 'INSERT INTO T8 (id, nom, n) VALUES (@Id + 100, ''p'', 0); "
    "INSERT INTO T8 (id, nom, n) VALUES (@Id, ''p'', 0)');";

const char kDuplicada[] = "No se puede insertar una clave duplicada en T8.id.";
const char kTruncados[] = "Los datos de cadena o binarios se truncarían.";

struct Caso {
    const char *nombre;
    const char *lote;
    long error;                    // the error the caller's collection holds first (0: none)
    const char *filas;             // T8 afterwards: id|nom, ordered by id
    const char *mensaje = nullptr; // the error's text, when looked at
};

class LoteQueSigue : public ::testing::Test {
protected:
    FakeServices services;

    // T8 as the file holds it, read by another connection.
    static QString filas(const TempDatabase &tdb)
    {
        return datatest::sqliteValue(tdb.file(),
                                     QStringLiteral("SELECT group_concat(f, ',') FROM (SELECT id || '|' "
                                                    "|| nom AS f FROM T8 ORDER BY id)"));
    }

    static void correr(const Caso &c)
    {
        TempDatabase tdb(QString::fromUtf8(kEsquema));
        DB_Dll &db = tdb.openMain();
        datatest::esperarRespuesta(db, {c.lote, c.error, c.mensaje}, c.nombre);
        // no transaction is left open: the server's answer to a COMMIT without one
        EXPECT_FALSE(db.EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION"))) << c.nombre;
        EXPECT_EQ(db.gCnn.Errors().Count() ? db.gCnn.Errors()[0].NativeError : 0, 3902) << c.nombre;
        EXPECT_EQ(filas(tdb), QString::fromUtf8(c.filas)) << c.nombre;
        db.gCnn.Close();
    }
};

TEST_F(LoteQueSigue, AStatementTheServerEndsAloneKeepsTheOthers)
{
    const Caso casos[] = {
        {"una clave repetida a mitad de la tanda",
         "UPDATE T8 SET nom = 'z' WHERE id = 1; INSERT INTO T8 (id, nom, n) VALUES (2, 'dup', 0); INSERT INTO T8 (id, "
         "nom, n) VALUES (3, 'c', 0)",
         2627, "1|z,2|b,3|c", kDuplicada},
        {"separada por líneas, como el lote del programa",
         "UPDATE T8 SET nom = 'z' WHERE id = 1\rINSERT INTO T8 (id, nom, n) VALUES (2, 'dup', 0)\rINSERT INTO T8 (id, "
         "nom, n) VALUES (3, 'c', 0)",
         2627, "1|z,2|b,3|c"},
        {"un INSERT de varias filas se deshace entero",
         "INSERT INTO T8 (id, nom, n) VALUES (3, 'c', 0), (4, 'd', 0), (1, 'dup', 0); INSERT INTO T8 (id, nom, n) "
         "VALUES (5, 'e', 0)",
         2627, "1|a,2|b,5|e"},
        {"un INSERT ... SELECT también",
         "INSERT INTO T8 (id, nom, n) SELECT id + 1, nom, n FROM T8; INSERT INTO T8 (id, nom, n) VALUES (5, 'e', 0)",
         2627, "1|a,2|b,5|e"},
        {"un UPDATE de varias filas", "UPDATE T8 SET id = 7; UPDATE T8 SET nom = 'y' WHERE id = 2", 2627, "1|a,2|y"},
        {"NULL en una columna que no lo admite",
         "INSERT INTO T8 (id, nom, n) VALUES (3, 'c', 0), (4, NULL, 0); INSERT INTO T8 (id, nom, n) VALUES (5, 'e', 0)",
         515, "1|a,2|b,5|e"},
        {"una restricción CHECK",
         "UPDATE T8 SET nom = 'z', n = n + 1 WHERE id = 1; UPDATE T8 SET n = n - 1; INSERT INTO T8 (id, nom, n) VALUES "
         "(3, 'c', 0)",
         547, "1|z,2|b,3|c"},
        {"un texto más largo que su columna",
         "INSERT INTO T8 (id, nom, n) VALUES (3, 'c', 0), (4, 'demasiado largo', 0); UPDATE T8 SET nom = 'z' WHERE id "
         "= 1",
         8152, "1|z,2|b", kTruncados},
        {"un UPDATE que trunca en la segunda fila",
         "UPDATE T8 SET nom = CASE WHEN id = 2 THEN 'demasiado largo' ELSE 'x' END; INSERT INTO T8 (id, nom, n) VALUES "
         "(3, 'c', 0)",
         8152, "1|a,2|b,3|c", kTruncados},
        {"dos errores: el primero se informa",
         "INSERT INTO T8 (id, nom, n) VALUES (1, 'dup', 0); INSERT INTO T8 (id, nom, n) VALUES (3, NULL, 0); INSERT "
         "INTO T8 (id, nom, n) VALUES (4, 'd', 0)",
         2627, "1|a,2|b,4|d", kDuplicada},
        {"en la parte de un IF",
         "IF 1 = 1 BEGIN INSERT INTO T8 (id, nom, n) VALUES (1, 'dup', 0); INSERT INTO T8 (id, nom, n) VALUES (3, 'c', "
         "0) END; INSERT INTO T8 (id, nom, n) VALUES (4, 'd', 0)",
         2627, "1|a,2|b,3|c,4|d"},
        {"una tabla que la tanda hace",
         "SELECT id, nom INTO T9 FROM T8; INSERT INTO T9 (id, nom) VALUES (3, 'demasiado largo'); INSERT INTO T8 (id, "
         "nom, n) SELECT id + 10, nom, 0 FROM T9",
         8152, "1|a,2|b,11|a,12|b"},
    };
    for (const Caso &c : casos)
        correr(c);
}

TEST_F(LoteQueSigue, WhatEndsTheBatchStillEndsIt)
{
    const Caso casos[] = {
        {"una conversión termina la tanda",
         "UPDATE T8 SET nom = 'z' WHERE id = 1; UPDATE T8 SET n = 'x' WHERE id = 2; INSERT INTO T8 (id, nom, n) VALUES "
         "(3, 'c', 0)",
         245, "1|z,2|b"},
        {"después de una clave repetida, se informa la primera",
         "INSERT INTO T8 (id, nom, n) VALUES (1, 'dup', 0); UPDATE T8 SET n = 'x' WHERE id = 2; INSERT INTO T8 (id, "
         "nom, n) VALUES (3, 'c', 0)",
         2627, "1|a,2|b"},
        {"un RAISERROR",
         "INSERT INTO T8 (id, nom, n) VALUES (3, 'c', 0); RAISERROR('alto', 16, 1); INSERT INTO T8 "
         "(id, nom, n) VALUES (4, 'd', 0)",
         50000, "1|a,2|b,3|c"},
        {"una tabla que nadie hace",
         "INSERT INTO T8 (id, nom, n) VALUES (3, 'c', 0); SELECT * FROM T99; INSERT INTO T8 (id, nom, n) VALUES (4, "
         "'d', 0)",
         208, "1|a,2|b,3|c"},
    };
    for (const Caso &c : casos)
        correr(c);
}

// The server's own example: in a transaction the batch begins, the
// statement that fails is undone, the others run and COMMIT keeps them; a
// conversion ends the batch and its transaction is rolled back whole.
TEST_F(LoteQueSigue, InTheBatchsOwnTransaction)
{
    const Caso casos[] = {
        {"la transacción sigue y se confirma",
         "BEGIN TRANSACTION; UPDATE T8 SET nom = 'z' WHERE id = 1; INSERT INTO T8 (id, nom, n) VALUES (3, 'c', 0), "
         "(2, 'dup', 0); INSERT INTO T8 (id, nom, n) VALUES (4, 'd', 0); COMMIT TRANSACTION",
         2627, "1|z,2|b,4|d"},
        {"la tanda la revierte ella misma",
         "BEGIN TRANSACTION; UPDATE T8 SET nom = 'z' WHERE id = 1; INSERT INTO T8 (id, nom, n) VALUES (2, 'dup', 0); "
         "IF @@ERROR <> 0 ROLLBACK TRANSACTION ELSE COMMIT TRANSACTION",
         2627, "1|a,2|b"},
        {"una conversión la revierte entera",
         "BEGIN TRANSACTION; UPDATE T8 SET nom = 'z' WHERE id = 1; INSERT INTO T8 (id, nom, n) VALUES (2, 'dup', 0); "
         "UPDATE T8 SET n = 'x'; COMMIT TRANSACTION",
         2627, "1|a,2|b"},
    };
    for (const Caso &c : casos)
        correr(c);
}

// @@ERROR is the number of the last statement's error, 0 after one that ran.
TEST_F(LoteQueSigue, AtAtErrorTellsTheStatementThatFailed)
{
    const Caso casos[] = {
        {"tras el error",
         "INSERT INTO T8 (id, nom, n) VALUES (1, 'dup', 0); IF @@ERROR = 2627 INSERT INTO T8 (id, nom, n) VALUES (9, "
         "'era 2627', 0)",
         2627, "1|a,2|b,9|era 2627"},
        {"leído en una variable",
         "DECLARE @e int; INSERT INTO T8 (id, nom, n) VALUES (3, NULL, 0); SET @e = @@ERROR; INSERT INTO T8 (id, nom, "
         "n) VALUES (9, CONVERT(varchar(10), @e), 0)",
         515, "1|a,2|b,9|515"},
        {"cero tras una que corre",
         "INSERT INTO T8 (id, nom, n) VALUES (1, 'dup', 0); SELECT 1; IF @@ERROR <> 0 INSERT INTO T8 (id, nom, n) "
         "VALUES (9, 'no', 0)",
         2627, "1|a,2|b"},
        {"cero sin errores",
         "INSERT INTO T8 (id, nom, n) VALUES (3, 'c', 0); IF @@ERROR = 0 INSERT INTO T8 (id, nom, n) VALUES (4, 'd', "
         "0)",
         0, "1|a,2|b,3|c,4|d"},
    };
    for (const Caso &c : casos)
        correr(c);
}

// A procedure's body is the provider's own SQL, run as one unit in its own
// transaction: a statement of it that fails undoes all of it (the first
// INSERT of SP_DOS too), and the batch that called it goes on.
TEST_F(LoteQueSigue, AProcedureFailsWholeAndTheBatchGoesOn)
{
    const Caso casos[] = {
        {"EXEC con una clave repetida",
         "UPDATE T8 SET nom = 'z' WHERE id = 1; EXEC SP_DOS 2; INSERT INTO T8 (id, nom, n) VALUES (3, 'c', 0)", 2627,
         "1|z,2|b,3|c"},
        {"EXEC que corre", "EXEC SP_DOS 5; INSERT INTO T8 (id, nom, n) VALUES (3, 'c', 0)", 0, "1|a,2|b,3|c,5|p,105|p"},
    };
    for (const Caso &c : casos)
        correr(c);
}

// In a transaction the caller holds, a batch with a duplicate key mid-way
// keeps its other statements in the transaction, which stays open for the
// caller's COMMIT or ROLLBACK; the caller is told of the error.
TEST_F(LoteQueSigue, InTheCallersTransaction)
{
    for (const bool confirma : {true, false}) {
        TempDatabase tdb(QString::fromUtf8(kEsquema));
        DB_Dll &db = tdb.openMain();
        ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION; DELETE FROM T8 WHERE id = 2")));
        EXPECT_FALSE(db.EjecutaConsultaSQL(QStringLiteral(
            "UPDATE T8 SET nom = 'z' WHERE id = 1; INSERT INTO T8 (id, nom, n) VALUES (3, 'c', 0), (1, 'dup', 0); "
            "INSERT INTO T8 (id, nom, n) VALUES (4, 'd', 0)")));
        ASSERT_EQ(db.gCnn.Errors().Count(), 1);
        EXPECT_EQ(db.gCnn.Errors()[0].NativeError, 2627);
        EXPECT_EQ(db.gCnn.Errors()[0].Description, QString::fromUtf8(kDuplicada));
        EXPECT_TRUE(db.EjecutaConsultaSQL(confirma ? QStringLiteral("COMMIT TRANSACTION")
                                                   : QStringLiteral("ROLLBACK TRANSACTION")));
        EXPECT_EQ(filas(tdb), confirma ? QStringLiteral("1|z,4|d") : QStringLiteral("1|a,2|b")) << confirma;
        db.gCnn.Close();
    }
}

} // namespace
