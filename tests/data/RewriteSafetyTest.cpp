// Statements of the server the rewriting once refused in the wrong words,
// and crafted statements whose literals the rewriting once let out of their
// quotes, run through the data layer (DB_Dll::Main()) on the demo database:
// the first give the server's answers or a Spanish refusal naming the
// construct; the second never run a second statement and change nothing.
// Every case runs in a transaction of its own that is rolled back.
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "EntornoDemo.h"
#include "ModErrores.h"
#include "MsgBox.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

class Reescritura : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(entorno.preparado());
        ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION")));
    }
    void TearDown() override { db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION")); }
    QString error() const { return db.gCnn.Errors().Count() ? db.gCnn.Errors()[0].Description : QString(); }
    QStringList filas(const QString &sql)
    {
        ado::Recordset rs;
        EXPECT_TRUE(db.EjecutaConsultaSQL(sql, nullptr, &rs)) << sql.toStdString() << ": " << error().toStdString();
        return datatest::rowsOf(rs);
    }
    // What the statement reports: the rows changed, or -1 and the error's text.
    long correr(const QString &sql, QString *texto = nullptr)
    {
        long n = 0;
        ado::Recordset rs;
        const bool ok = db.EjecutaConsultaSQL(sql, &n, &rs);
        if (texto)
            *texto = ok ? QString() : error();
        return ok ? n : -1;
    }

    testsupport::EntornoDemo entorno;
    platform::ScriptedMessages msgs;
    DB_Dll &db = DB_Dll::Main();
};

TEST_F(Reescritura, TopOnWritesChangesThatManyRows)
{
    struct Caso {
        const char *sql;
        long cambiadas;
        const char *despues;
        const char *filaDespues;
    };
    const Caso casos[] = {
        {"UPDATE TOP (3) MA_ARTICULOS SET PRESENTACION = 'T' WHERE IdArticulo LIKE '1000%'", 3,
         "SELECT COUNT(*) FROM MA_ARTICULOS WHERE PRESENTACION = 'T'", "3"},
        {"UPDATE TOP (2) MA_ARTICULOS SET PRESENTACION = 'T'", 2,
         "SELECT COUNT(*) FROM MA_ARTICULOS WHERE PRESENTACION = 'T'", "2"},
        {"DELETE TOP (2) FROM MA_STOCK WHERE Stock > 300", 2, "SELECT COUNT(*) FROM MA_STOCK WHERE Stock > 300", "118"},
        {"DELETE TOP (2) MA_STOCK WHERE Stock > 300", 2, "SELECT COUNT(*) FROM MA_STOCK", "598"},
        {"DELETE TOP (10) PERCENT FROM MA_STOCK WHERE Stock > 300", 12, "SELECT COUNT(*) FROM MA_STOCK", "588"},
    };
    for (const Caso &c : casos) {
        QString texto;
        EXPECT_EQ(correr(QString::fromUtf8(c.sql), &texto), c.cambiadas) << c.sql << ": " << texto.toStdString();
        EXPECT_EQ(filas(QString::fromUtf8(c.despues)), QStringList{QString::fromUtf8(c.filaDespues)}) << c.sql;
        // the next case starts from the database as shipped
        ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION")));
        ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION")));
    }
}

TEST_F(Reescritura, ServerClausesRun)
{
    struct Caso {
        const char *sql;
        QStringList filas;
    };
    const Caso casos[] = {
        {"SELECT IdArticulo FROM MA_ARTICULOS ORDER BY IdArticulo OFFSET 297 ROWS", {"100298", "100299", "100300"}},
        {"SELECT IdArticulo FROM MA_ARTICULOS ORDER BY IdArticulo OFFSET 2 ROWS FETCH NEXT 2 ROWS ONLY",
         {"100003", "100004"}},
        {"SELECT IdArticulo FROM MA_ARTICULOS ORDER BY IdArticulo OFFSET 0 ROW FETCH FIRST 1 ROW ONLY", {"100001"}},
        {"WITH x AS (SELECT 1 AS n UNION ALL SELECT n + 1 FROM x WHERE n < 4) SELECT n FROM x OPTION (MAXRECURSION 10)",
         {"1", "2", "3", "4"}},
        {"SELECT COUNT(*) FROM MA_ARTICULOS OPTION (RECOMPILE)", {"300"}},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(filas(QString::fromUtf8(c.sql)), c.filas) << c.sql;
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("SELECT IDENTITY(int, 1, 1) AS n, IdArticulo INTO #NUMERADOS FROM "
                                                     "MA_ARTICULOS WHERE IdArticulo IN ('100001', '100002')")))
        << error().toStdString();
    EXPECT_EQ(filas(QStringLiteral("SELECT n FROM #NUMERADOS ORDER BY n")), (QStringList{"1", "2"}));
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral(
        "SELECT IDENTITY(int, 100, 10) AS n INTO #DECENAS FROM MA_ARTICULOS WHERE IdArticulo < '100004'")))
        << error().toStdString();
    EXPECT_EQ(filas(QStringLiteral("SELECT n FROM #DECENAS ORDER BY n")), (QStringList{"100", "110", "120"}));
}

TEST_F(Reescritura, WhatCannotRunIsRefusedInSpanishAndChangesNothing)
{
    struct Caso {
        const char *sql;
        const char *texto;
    };
    const Caso casos[] = {
        {"WITH c AS (SELECT TOP 3 * FROM MA_ARTICULOS ORDER BY IdArticulo) UPDATE c SET PRESENTACION = 'Q'",
         "La base de datos local no admite UPDATE a través de una expresión de tabla común (WITH)."},
        {"WITH c AS (SELECT * FROM MA_ARTICULOS) DELETE FROM c",
         "La base de datos local no admite DELETE a través de una expresión de tabla común (WITH)."},
        {"UPDATE TOP (1) a SET PRESENTACION = 'Q' FROM MA_ARTICULOS a JOIN MA_STOCK s ON s.IdArticulo = a.IdArticulo",
         "La base de datos local no admite UPDATE TOP con una cláusula FROM."},
        {"UPDATE MA_ARTICULOS SET PRESENTACION = 'Q' WHERE (IdArticulo = '100001'",
         "Sintaxis incorrecta al final de la instrucción."},
        {"UPDATE MA_ARTICULOS SET PRESENTACION = 'Q'; UPDATE MA_ARTICULOS SET PRESENTACION = 'R",
         "Falta la comilla de cierre después de la cadena de caracteres 'R'."},
        {"DECLARE c CURSOR FOR SELECT IdArticulo FROM MA_ARTICULOS",
         "La base de datos local no admite los cursores "
         "(DECLARE ... CURSOR)."},
    };
    for (const Caso &c : casos) {
        QString texto;
        EXPECT_EQ(correr(QString::fromUtf8(c.sql), &texto), -1) << c.sql;
        EXPECT_EQ(texto, QString::fromUtf8(c.texto)) << c.sql;
        EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS WHERE PRESENTACION IN ('Q', 'R')")),
                  QStringList{QStringLiteral("0")})
            << c.sql;
    }
}

// Texts that once left their quotes: the type of a CONVERT and the part of a
// DATEADD or DATEDIFF were written back between quotes without doubling the
// quotes inside them, so the literal became statements of its own.
TEST_F(Reescritura, LiteralsStayLiterals)
{
    const char *casos[] = {
        "SELECT CONVERT(int',1);DELETE/**/FROM/**/MA_STOCK;SELECT/**/rp_convert(', 1)",
        "SELECT CONVERT(varchar',1);DELETE/**/FROM/**/MA_STOCK;SELECT/**/rp_convert(', IdArticulo) FROM MA_ARTICULOS",
        "SELECT DATEADD('day'', 1, ''2025-01-01''); DELETE FROM MA_STOCK; SELECT DATEADD(''day', 1, FECHA) FROM "
        "MV_CPTE",
        "SELECT DATEDIFF('day'', ''2025-01-01'', ''2025-01-02''); DELETE FROM MA_STOCK; SELECT DATEDIFF(''day', "
        "FECHA, FECHA) FROM MV_CPTE",
        "SELECT DATEPART('day'', ''2025-01-01''); DELETE FROM MA_STOCK; SELECT DATEPART(''day', FECHA) FROM MV_CPTE",
        "SELECT CAST(1 AS date', 1); DELETE FROM MA_STOCK; SELECT rp_convert(')",
        "SELECT TRY_CONVERT(int',1);DELETE/**/FROM/**/MA_STOCK;SELECT/**/TRY_CONVERT(', 1)",
        "SELECT * FROM MV_CPTE WHERE GETDATE()=FECHA=FECHA=FECHA=FECHA=FECHA=FECHA=FECHA=FECHA=FECHA=FECHA=FECHA="
        "FECHA=FECHA=FECHA=FECHA=FECHA=FECHA=FECHA=FECHA=FECHA=FECHA",
    };
    for (const char *sql : casos) {
        correr(QString::fromUtf8(sql));
        EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK")), QStringList{QStringLiteral("600")}) << sql;
    }
}

// A "--" comment ends at a carriage return, a line feed or both, as on the
// server (the batch runner joins its entries with a bare carriage return);
// block comments nest. What follows a comment runs, and only that.
TEST_F(Reescritura, CommentsEndWhereTheServerEndsThem)
{
    const long total = filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK")).value(0).toLong();
    const long deposito3 =
        filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK WHERE IdDeposito = '   3'")).value(0).toLong();
    ASSERT_GT(deposito3, 0);
    ASSERT_LT(deposito3, total);
    for (const char *fin : {"\r", "\n", "\r\n"}) {
        const QString sql = QStringLiteral("DELETE FROM MA_STOCK -- solo el depósito 3") + QLatin1String(fin)
            + QStringLiteral("WHERE IdDeposito = '   3'");
        QString texto;
        EXPECT_EQ(correr(sql, &texto), deposito3) << texto.toStdString();
        EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK")),
                  QStringList{QString::number(total - deposito3)});
        ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION")));
        ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION")));
    }

    const QStringList rubros = filas(QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS"));
    ASSERT_NE(rubros, QStringList{QStringLiteral("1")});
    const QString anidado =
        QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS /* a /* b */ DELETE FROM MA_STOCK; DELETE FROM MA_STOCK --*/");
    for (const QString &sql : {QStringLiteral("SELECT COUNT(*) -- x\rFROM TA_RUBROS"), anidado}) {
        ado::Recordset rs;
        ASSERT_TRUE(db.AbrirRecordset(sql, rs)) << sql.toStdString();
        EXPECT_EQ(datatest::rowsOf(rs), rubros) << sql.toStdString();
        EXPECT_EQ(filas(sql), rubros) << sql.toStdString();
    }
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK")), QStringList{QString::number(total)});

    // a block comment left open hides the rest on the server, which refuses the text
    const QString abierto = QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS /* a /* b */ DELETE FROM MA_STOCK");
    QString texto;
    EXPECT_EQ(correr(abierto, &texto), -1);
    EXPECT_EQ(texto, QStringLiteral("Falta la marca de fin de comentario '*/'."));
    msgs.setDefaultAnswer(vb::vbCancel);
    ado::Recordset rs;
    EXPECT_FALSE(db.AbrirRecordset(abierto, rs));
    EXPECT_TRUE(msgs.last().text.contains(QStringLiteral("Falta la marca de fin de comentario")))
        << msgs.last().text.toStdString();
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK")), QStringList{QString::number(total)});
}

// The batch runner joins its entries with a bare carriage return: an entry
// that ends in a comment leaves the next ones to run.
TEST_F(Reescritura, BatchOfCommentedEntriesRunsEveryEntry)
{
    const long total = filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK")).value(0).toLong();
    const long deposito3 =
        filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK WHERE IdDeposito = '   3'")).value(0).toLong();
    ASSERT_GT(deposito3, 0);
    const QStringList sentencias{
        QStringLiteral("UPDATE MA_STOCK SET Stock = 1 WHERE IdDeposito = '   3' -- el depósito 3"),
        QString(),
        QStringLiteral("-- un comentario solo"),
        QStringLiteral("UPDATE MA_STOCK SET Stock = 2 WHERE IdDeposito <> '   3' /* los demás /* todos */ */"),
        QStringLiteral("UPDATE MA_STOCK SET Stock = Stock + 10 WHERE IdDeposito = '   3' -- otra vez el 3"),
    };
    bool hayError = true;
    long numero = -1;
    QString script, textoError;
    GActualizarDatoScript(sentencias, hayError, numero, false, false, script, textoError, true);
    EXPECT_FALSE(hayError) << textoError.toStdString();
    EXPECT_EQ(numero, 0);
    EXPECT_FALSE(script.contains(QLatin1Char('\n')));
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK WHERE Stock = 11")),
              QStringList{QString::number(deposito3)});
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK WHERE Stock = 2")),
              QStringList{QString::number(total - deposito3)});
}

// The engine decides what one statement is: a text in which it would find a
// second statement (a backtick, which it takes for a name's quote, a NUL,
// where it stops reading) is refused and changes nothing.
TEST_F(Reescritura, OnlyOneStatementRuns)
{
    const QStringList stock = filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK"));
    const QChar nul(0);
    struct Caso {
        QString sql;
        const char *texto;
    };
    const Caso casos[] = {
        {QStringLiteral("SELECT 1 AS `a', ''; DELETE FROM MA_STOCK; SELECT '`"), "Sintaxis incorrecta cerca de '`'."},
        {QStringLiteral("DELETE FROM MA_STOCK") + nul + QStringLiteral(" WHERE IdDeposito = 'ninguno'"),
         "Sintaxis incorrecta cerca de un carácter nulo."},
        {QStringLiteral("SELECT COUNT(*) FROM MA_STOCK;") + nul + QStringLiteral("DELETE FROM MA_STOCK"),
         "Sintaxis incorrecta cerca de un carácter nulo."},
    };
    msgs.setDefaultAnswer(vb::vbCancel);
    for (const Caso &c : casos) {
        QString texto;
        EXPECT_EQ(correr(c.sql, &texto), -1);
        EXPECT_EQ(texto, QString::fromUtf8(c.texto));
        ado::Recordset rs;
        EXPECT_FALSE(db.AbrirRecordset(c.sql, rs));
        EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK")), stock);
    }
    // a streamed read is one statement, as the engine reads it, and an
    // unclosed literal is refused there as in a batch
    const Caso lecturas[] = {
        {QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS; DELETE FROM MA_STOCK"), "Sintaxis incorrecta cerca de ';'."},
        {QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS /* a; /* b */ ; DELETE FROM MA_STOCK --*/"), nullptr},
        {QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS /* a /* b */ DELETE FROM MA_STOCK"),
         "Falta la marca de fin de comentario '*/'."},
        {QStringLiteral("SELECT COUNT(*) FROM MA_STOCK WHERE IdDeposito = '   3"),
         "Falta la comilla de cierre después de la cadena de caracteres '   3'."},
        {QStringLiteral("SELECT COUNT(*) FROM MA_STOCK") + nul + QStringLiteral("; DELETE FROM MA_STOCK"),
         "Sintaxis incorrecta cerca de un carácter nulo."},
    };
    for (const Caso &c : lecturas) {
        QString texto;
        QSqlQuery q = db.gCnn.OpenQuery(c.sql, {}, &texto);
        EXPECT_EQ(q.isActive(), c.texto == nullptr) << c.sql.toStdString();
        EXPECT_EQ(texto, c.texto ? QString::fromUtf8(c.texto) : QString()) << c.sql.toStdString();
        while (q.next()) {
        }
    }
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM MA_STOCK")), stock);
}

} // namespace
