#pragma once
// SQL Server statements as cases with the server's answer, and the runner
// that checks one through the data layer (DB_Dll, as the program's callers
// run them): the rows it returns, the rows it changes and what a query reads
// afterwards, or the error number and text. Each case runs in a transaction
// of its own that is rolled back.
#include "DB_Dll.h"
#include "DataTestSupport.h"
#include "SqlDialect.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>

namespace datatest {

struct Caso {
    const char *nombre;
    const char *sql;
    QStringList filas;             // rows of the result, columns joined by "|"
    long cambiadas = -1;           // rows the statement reports changed (-1: not looked at)
    const char *despues = nullptr; // a query run afterwards in the same transaction
    QStringList filasDespues = {}; // its rows
    long error = 0;                // the server's error number instead of rows
    const char *mensaje = nullptr; // and its text
};

// "%HOY%" stands for today's date (yyyy-MM-dd).
inline QStringList conHoy(QStringList filas)
{
    for (QString &f : filas)
        f.replace(QStringLiteral("%HOY%"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    return filas;
}

// Runs one case. `origen`: the error's source must be the embedded
// provider's ("Base de datos local").
inline void correr(DB_Dll &db, const Caso &c, bool origen = true)
{
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION")));
    ado::Recordset rs;
    long n = 0;
    const bool ran = db.EjecutaConsultaSQL(QString::fromUtf8(c.sql), &n, &rs);
    const QString error = db.gCnn.Errors().Count() ? db.gCnn.Errors()[0].Description : QString();
    if (c.error) {
        EXPECT_FALSE(ran) << c.nombre;
        if (db.gCnn.Errors().Count()) {
            EXPECT_EQ(db.gCnn.Errors()[0].NativeError, c.error) << c.nombre << ": " << error.toStdString();
            if (origen) {
                EXPECT_EQ(db.gCnn.Errors()[0].Source, QStringLiteral("Base de datos local")) << c.nombre;
            }
            if (c.mensaje) {
                EXPECT_EQ(error, QString::fromUtf8(c.mensaje)) << c.nombre;
            }
        } else {
            ADD_FAILURE() << c.nombre << ": no error in the collection";
        }
    } else {
        EXPECT_TRUE(ran) << c.nombre << ": " << error.toStdString();
        EXPECT_EQ(datatest::rowsOf(rs), conHoy(c.filas)) << c.nombre;
        if (c.cambiadas >= 0) {
            EXPECT_EQ(n, c.cambiadas) << c.nombre;
        }
    }
    if (c.despues) {
        // the read-back may ask SQLite how a value is stored (typeof): the program's own statement
        const sqldialect::ProgramValueFunctions own;
        ado::Recordset d;
        EXPECT_TRUE(db.EjecutaConsultaSQL(QString::fromUtf8(c.despues), nullptr, &d)) << c.nombre;
        EXPECT_EQ(datatest::rowsOf(d), c.filasDespues) << c.nombre << " (afterwards)";
    }
    db.EjecutaConsultaSQL(QStringLiteral("ROLLBACK TRANSACTION"));
}

} // namespace datatest
