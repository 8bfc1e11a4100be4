#include "DataTestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace datatest {

bool sqliteExec(const QString &file, const QString &sql, QString *error)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    char *msg = nullptr;
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &msg) == SQLITE_OK;
    if (!ok && error)
        *error = QString::fromUtf8(msg);
    sqlite3_free(msg);
    sqlite3_close(db);
    return ok;
}

QString sqliteValue(const QString &file, const QString &sql)
{
    sqlite3 *db = nullptr;
    QString out;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        return out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char *t = sqlite3_column_text(st, 0);
        out = t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QString();
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

QString TempDatabase::defaultSchema()
{
    return QStringLiteral(
        "CREATE TABLE TA_USUARIOS (Nombre TEXT COLLATE NOCASE NOT NULL PRIMARY KEY, PassWord TEXT, Administrador "
        "INTEGER NOT NULL DEFAULT 0);"
        "INSERT INTO TA_USUARIOS VALUES ('ADMIN','x',1),('VENDEDOR','y',0),('RARO','z',' 1.00 ');"
        "CREATE TABLE MA_CLIENTES (IdCliente TEXT COLLATE NOCASE PRIMARY KEY, RazonSocial TEXT COLLATE NOCASE, Saldo "
        "REAL, Alta DATETIME, Foto BLOB);"
        "INSERT INTO MA_CLIENTES VALUES ('C1','PEÑA HNOS',100.5,'2024-01-05',NULL),('C2','ana ',20,'2024-02-10 "
        "10:30:00',NULL),"
        "('C3','O''Brien',0,NULL,NULL);"
        "CREATE TABLE AUX_ERR (ID INTEGER PRIMARY KEY AUTOINCREMENT, Proceso TEXT, fecha TEXT, Error INTEGER, "
        "Descripcion TEXT, sql TEXT);"
        "CREATE TABLE T_LOG (ID INTEGER PRIMARY KEY AUTOINCREMENT, Texto TEXT COLLATE NOCASE UNIQUE, Importe REAL);"
        "CREATE TABLE MV_EJERCICIOS (PERIODO INTEGER PRIMARY KEY, \"Fecha DESDE\" TEXT, \"Fecha Hasta\" TEXT);"
        "INSERT INTO MV_EJERCICIOS VALUES (2024,'2024-01-01','2024-12-31');"
        "CREATE VIEW V_CLIENTES AS SELECT IdCliente, RazonSocial FROM MA_CLIENTES;"
        "CREATE TABLE RP_PROCEDURES (NAME TEXT PRIMARY KEY COLLATE NOCASE, PARAMS TEXT, BODY TEXT);"
        "INSERT INTO RP_PROCEDURES VALUES ('SP_ALTA','@Texto,@Importe',"
        "'INSERT INTO T_LOG (Texto, Importe) VALUES (@Texto, @Importe); SELECT Texto, Importe FROM T_LOG WHERE Texto = "
        "@Texto');"
        "INSERT INTO RP_PROCEDURES VALUES ('SP_FALLA','@Texto',"
        "'INSERT INTO T_LOG (Texto) VALUES (@Texto); INSERT INTO T_LOG (Texto) VALUES (@Texto)');");
}

TempDatabase::TempDatabase(const QString &schema, const QString &name) : m_name(name)
{
    QDir(m_folder.path()).mkpath(QStringLiteral("db"));
    m_file = m_folder.path() + QStringLiteral("/db/") + name + QStringLiteral(".sqlite");
    QString err;
    if (!sqliteExec(m_file, schema, &err))
        qFatal("schema: %s", qPrintable(err));
}

DB_Dll &TempDatabase::openMain(bool validaAdmin)
{
    DB_Dll::resetShared();
    DB_Dll &db = DB_Dll::Main();
    db.gServidor = QStringLiteral("LOCAL");
    db.gDBName = m_name;
    db.gUsuario = m_name;
    db.gUserPassWord = m_name;
    db.OpenServerADODB(false, 3, QString(), validaAdmin, false);
    return db;
}

Entrada entradaDe(bool corrio, const DB_Dll &db)
{
    Entrada r{corrio, 0, QString()};
    if (!corrio && db.gCnn.Errors().Count()) {
        r.numero = db.gCnn.Errors()[0].NativeError;
        r.texto = db.gCnn.Errors()[0].Description;
    }
    return r;
}

void esperarRespuesta(DB_Dll &db, const Respuesta &r, const char *caso)
{
    const bool corrio = db.EjecutaConsultaSQL(QString::fromUtf8(r.sql));
    const ado::Error e = db.gCnn.Errors().Count() ? db.gCnn.Errors()[0] : ado::Error();
    if (r.error == 0) {
        EXPECT_TRUE(corrio) << caso << ": " << r.sql << ": " << e.Description.toStdString();
        return;
    }
    EXPECT_FALSE(corrio) << caso << ": " << r.sql;
    EXPECT_EQ(e.NativeError, r.error) << caso << ": " << r.sql << ": " << e.Description.toStdString();
    if (r.mensaje) {
        EXPECT_EQ(e.Description, QString::fromUtf8(r.mensaje)) << caso << ": " << r.sql;
    }
}

QStringList rowsOf(ado::Recordset &rs)
{
    QStringList out;
    if (rs.State() != ado::adStateOpen)
        return out;
    while (!rs.Eof()) {
        QStringList cols;
        for (int c = 0; c < rs.FieldCount(); ++c) {
            const QVariant v = rs.Fields(c).Value();
            if (v.typeId() == QMetaType::QDate)
                cols << v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
            else if (v.typeId() == QMetaType::QDateTime)
                cols << v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            else
                cols << v.toString();
        }
        out << cols.join(QLatin1Char('|'));
        rs.MoveNext();
    }
    return out;
}

} // namespace datatest
