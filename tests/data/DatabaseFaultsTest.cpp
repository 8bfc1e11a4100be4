// Faults of the database itself, on real SQLite files: another process
// holding a lock (the operator is asked, nothing reconnects), a full disk,
// a damaged file, a file of a later version, and the file states of the local
// opening.
#include "DataTestSupport.h"
#include "DbProvider.h"
#include "FixtureDb.h"
#include "SqliteUpgrade.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <cstdio>

using datatest::FakeServices;
using datatest::TempDatabase;

namespace {

const QString kOcupada = QStringLiteral("La base de datos está en uso por otro usuario o proceso.");
const char *const kMovida = "El archivo de la base de datos fue movido o reemplazado mientras el programa lo usaba: la "
                            "operación no se grabó.\r\nCierre el programa y vuelva a iniciarlo.";

// A short busy time-out for the fixture's scope (the program's 5000 ms at rest).
using ShortBusyTimeout = testsupport::Gancho<int>;

// Another process's connection to the same file.
struct OtherProcess {
    sqlite3 *db = nullptr;
    explicit OtherProcess(const QString &file) { sqlite3_open(file.toUtf8().constData(), &db); }
    ~OtherProcess() { sqlite3_close(db); }
    bool run(const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

struct Fixture {
    FakeServices services;
    platform::ScriptedMessages msgs;
    ShortBusyTimeout shortWait{&ado::setSqliteBusyTimeoutMs, 50, 5000};
    TempDatabase tdb;
    DB_Dll *db = nullptr;
    QString log;
    Fixture()
    {
        db = &tdb.openMain();
        log = tdb.folder() + QStringLiteral("/faults.log");
        db->setArchivoErrores(log);
    }
    long count(const QString &sql)
    {
        ado::Recordset rs;
        if (!db->AbrirRecordset(sql, rs))
            return -1;
        return rs.Fields(0).Value().toLongLong();
    }
};

// A query on a table of 1,000 rows (made by another process) that reads
// 10^12 rows, so it cannot finish whatever the machine's load; the command
// time-out at 1 s, answered "Cancelar".
void consultaSinFin(Fixture &f, QString *sql)
{
    {
        OtherProcess otro(f.tdb.file());
        ASSERT_TRUE(otro.run("CREATE TABLE N (x INTEGER); WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 "
                             "FROM c WHERE x < 1000) INSERT INTO N SELECT x FROM c"));
    }
    *sql = QStringLiteral("SELECT COUNT(*) FROM N a, N b, N c, N d");
    f.db->gCnn.setCommandTimeout(1);
    f.msgs.onShow = [](const platform::RecordedMessage &) { return vb::vbCancel; };
}

TEST(DatabaseFaults, LockedDatabaseAsksAndRunsOnceTheLockGoes)
{
    Fixture f;
    OtherProcess other(f.tdb.file());
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE"));
    // the operator waits until the other process is done, then answers Retry
    f.msgs.onShow = [&](const platform::RecordedMessage &) {
        other.run("COMMIT");
        return vb::vbRetry;
    };
    ado::Recordset rs;
    ASSERT_TRUE(f.db->AbrirRecordset(QStringLiteral("SELECT IdCliente FROM MA_CLIENTES ORDER BY IdCliente"), rs));
    EXPECT_EQ(rs.RecordCount(), 3);
    ASSERT_EQ(f.msgs.count(), 1);
    EXPECT_EQ(f.msgs.last().text,
              kOcupada
                  + QStringLiteral("\r\n\r\nElija Reintentar para volver a intentarlo, o Cancelar para dejar "
                                   "la operación sin hacer."));
    EXPECT_EQ(f.msgs.last().style, vb::vbRetryCancel + vb::vbCritical);
    EXPECT_EQ(f.msgs.last().title, QStringLiteral("Aviso al Operador"));
    // never taken for a lost connection: no reconnect window, no ending
    EXPECT_EQ(f.services.ended, 0);
    EXPECT_TRUE(f.db->gOpenFlag);
    // the log keeps the provider's own text beside the Spanish one
    const QString log = readAll(f.log);
    EXPECT_TRUE(log.contains(QStringLiteral("Rutina: - AbrirRecordset"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("(database is locked) Respondió : Reintentar"))) << log.toStdString();

    // the catalogue under a lock is asked about too, never read as "no such table"
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE"));
    f.msgs.onShow = {};
    f.msgs.setDefaultAnswer(vb::vbCancel);
    EXPECT_FALSE(f.db->ExisteTablaDB(QStringLiteral("MA_CLIENTES")));
    EXPECT_EQ(f.msgs.count(), 2);
    EXPECT_EQ(f.db->gCnn.Errors()[0].NativeError, ado::kNativeBusy);
    f.msgs.onShow = [&](const platform::RecordedMessage &) {
        other.run("COMMIT");
        return vb::vbRetry;
    };
    EXPECT_TRUE(f.db->ExisteTablaDB(QStringLiteral("MA_CLIENTES")));
    EXPECT_EQ(f.msgs.count(), 3);
}

TEST(DatabaseFaults, BusyDatabaseCancelledLeavesTheCauseAndRunsLater)
{
    Fixture f;
    OtherProcess other(f.tdb.file());
    ASSERT_TRUE(other.run("BEGIN IMMEDIATE; INSERT INTO T_LOG (Texto) VALUES ('del otro')"));
    f.msgs.setDefaultAnswer(vb::vbCancel);
    // reading still works while the other process writes
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), 0);
    // a statement: asked once, cancelled, the cause in the collection
    EXPECT_FALSE(f.db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('mio')")));
    EXPECT_EQ(f.msgs.count(), 1);
    ASSERT_EQ(f.db->gCnn.Errors().Count(), 1);
    EXPECT_EQ(f.db->gCnn.Errors()[0].NativeError, ado::kNativeBusy);
    EXPECT_EQ(f.db->gCnn.Errors()[0].Description, kOcupada);
    EXPECT_EQ(f.db->gCnn.Errors()[0].NativeText, QStringLiteral("database is locked"));
    // a procedure while the other process writes: the real cause, not a missing procedure
    EXPECT_FALSE(f.db->EjecutaConsultaSQL(QStringLiteral("EXEC SP_ALTA 'x', 1")));
    ASSERT_EQ(f.db->gCnn.Errors().Count(), 1);
    EXPECT_EQ(f.db->gCnn.Errors()[0].NativeError, ado::kNativeBusy);
    EXPECT_EQ(f.msgs.count(), 2);
    EXPECT_EQ(f.services.ended, 0);
    // the other process finishes: the same statements run
    ASSERT_TRUE(other.run("COMMIT"));
    EXPECT_TRUE(f.db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('mio')")));
    EXPECT_TRUE(f.db->EjecutaConsultaSQL(QStringLiteral("EXEC SP_ALTA 'x', 1")));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), 3);
    EXPECT_EQ(f.msgs.count(), 2);
    EXPECT_TRUE(readAll(f.log).contains(QStringLiteral("Rutina: - EjecutaConsultaSQL Mensaje ") + kOcupada
                                        + QStringLiteral(" (database is locked) Respondió : Cancelar")));
}

TEST(DatabaseFaults, CommitOfABusyTransactionCanBeRetried)
{
    Fixture f;
    OtherProcess other(f.tdb.file());
    ASSERT_TRUE(f.db->EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION")));
    ASSERT_TRUE(f.db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('uno')")));
    ASSERT_TRUE(other.run("BEGIN; SELECT COUNT(*) FROM T_LOG")); // a reader keeps its shared lock
    // the commit waits for the reader: asked; the reader ends, Retry commits
    f.msgs.onShow = [&](const platform::RecordedMessage &) {
        other.run("COMMIT");
        return vb::vbRetry;
    };
    EXPECT_TRUE(f.db->EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION")));
    EXPECT_EQ(f.msgs.count(), 1);
    EXPECT_EQ(datatest::sqliteValue(f.tdb.file(), QStringLiteral("SELECT COUNT(*) FROM T_LOG")), QStringLiteral("1"));
}

TEST(DatabaseFaults, FullDiskWritesNothingAndSaysSo)
{
    Fixture f;
    // a database that may not grow beyond a few pages (set on the connection
    // itself: the data layer refuses SQLite's PRAGMA)
    const long pages = datatest::sqliteValue(f.tdb.file(), QStringLiteral("PRAGMA page_count")).toLong();
    ASSERT_GT(pages, 0);
    ASSERT_EQ(sqlite3_exec(ado::sqliteHandle(f.db->gCnn.database()),
                           ("PRAGMA max_page_count = " + QByteArray::number(qlonglong(pages) + 2)).constData(), nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    EXPECT_FALSE(f.db->EjecutaConsultaSQL(
        QStringLiteral("BEGIN TRANSACTION\rINSERT INTO T_LOG (Texto) VALUES ('chico')\r"
                       "INSERT INTO MA_CLIENTES (IdCliente, Foto) VALUES ('GRANDE', REPLICATE(CAST('x' AS "
                       "varchar(max)), 200000))\r"
                       "COMMIT TRANSACTION")));
    ASSERT_EQ(f.db->gCnn.Errors().Count(), 1);
    const ado::Error e = f.db->gCnn.Errors()[0];
    EXPECT_EQ(e.NativeError, ado::kNativeDiskFull);
    EXPECT_EQ(e.Description,
              QStringLiteral("No hay espacio en el disco para la base de datos: la operación no se grabó."));
    EXPECT_EQ(e.NativeText, QStringLiteral("database or disk is full"));
    // nothing half-written: neither row, and the file is sound
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), 0);
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM MA_CLIENTES")), 3);
    EXPECT_EQ(datatest::sqliteValue(f.tdb.file(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_TRUE(readAll(f.log).contains(QStringLiteral("(database or disk is full)")));
    // the same through a recordset: the Spanish text on the error dialog
    f.msgs.setDefaultAnswer(vb::vbAbort);
    ado::Recordset rs;
    EXPECT_FALSE(f.db->AbrirRecordset(QStringLiteral("INSERT INTO MA_CLIENTES (IdCliente, Foto) VALUES ('GRANDE', "
                                                     "REPLICATE(CAST('x' AS varchar(max)), 200000)); "
                                                     "SELECT * FROM MA_CLIENTES"),
                                      rs));
    ASSERT_GE(f.msgs.count(), 1);
    EXPECT_TRUE(f.msgs.last().text.contains(QStringLiteral("No hay espacio en el disco")))
        << f.msgs.last().text.toStdString();
    EXPECT_FALSE(f.msgs.last().text.contains(QStringLiteral("full")));
    EXPECT_EQ(f.services.ended, 0);
}

// A query that outlasts the command time-out inside a transaction rolls the
// whole transaction back, as a statement that writes does: what the
// transaction wrote is gone, its locks are let go (another process writes at
// once) and the caller's COMMIT has nothing left to keep.
TEST(DatabaseFaults, RunawayQueryRollsItsTransactionBack)
{
    Fixture f;
    QString sinFin;
    ASSERT_NO_FATAL_FAILURE(consultaSinFin(f, &sinFin));
    struct Caso {
        const char *nombre;
        std::function<void()> empezar;
        std::function<bool()> correr;
        std::function<void()> terminar;
    };
    const auto insertar = [&] {
        ASSERT_TRUE(f.db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('a medias')")));
    };
    const QList<Caso> casos{
        {"BeginTrans, a statement",
         [&] {
             f.db->gCnn.BeginTrans();
             insertar();
         },
         [&] { return f.db->EjecutaConsultaSQL(sinFin); },
         [&] {
             try {
                 f.db->gCnn.CommitTrans();
             } catch (const ado::Exception &) {
             }
         }},
        {"BEGIN TRANSACTION as text, a recordset",
         [&] {
             ASSERT_TRUE(f.db->EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION")));
             insertar();
         },
         [&] {
             ado::Recordset rs;
             return f.db->AbrirRecordset(sinFin, rs);
         },
         [&] { f.db->EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION")); }},
        {"a runaway INSERT ... SELECT",
         [&] {
             ASSERT_TRUE(f.db->EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION")));
             insertar();
         },
         [&] {
             return f.db->EjecutaConsultaSQL(
                 QStringLiteral("INSERT INTO T_LOG (Importe) SELECT COUNT(*) FROM N a, N b, N c, N d"));
         },
         [&] { f.db->EjecutaConsultaSQL(QStringLiteral("COMMIT TRANSACTION")); }},
    };
    for (const Caso &c : casos) {
        c.empezar();
        EXPECT_FALSE(c.correr()) << c.nombre;
        ASSERT_GT(f.db->gCnn.Errors().Count(), 0) << c.nombre;
        EXPECT_EQ(f.db->gCnn.Errors()[0].NativeError, ado::kNativeTimeout) << c.nombre;
        // another process writes at once: no lock is left behind
        {
            OtherProcess otro(f.tdb.file());
            EXPECT_TRUE(otro.run("INSERT INTO T_LOG (Texto) VALUES ('otro'); DELETE FROM T_LOG WHERE Texto = 'otro'"))
                << c.nombre;
        }
        c.terminar();
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), 0) << c.nombre;
    }
}

// A transaction the time-out cancelled is not continued in pieces: it was
// rolled back whole, so every statement the caller sends before ending it is
// refused, its COMMIT says that nothing was kept and its ROLLBACK ends it
// quietly. Another process then finds none of its rows.
TEST(DatabaseFaults, TransactionCancelledByTheTimeoutIsNotContinuedInPieces)
{
    Fixture f;
    QString sinFin;
    ASSERT_NO_FATAL_FAILURE(consultaSinFin(f, &sinFin));
    const QString cancelada = QStringLiteral("La transacción se canceló al vencer el tiempo de espera y se revirtió: "
                                             "no se guardó ninguno de sus cambios.");
    const auto insertar = [&](const char *texto) {
        return f.db->EjecutaConsultaSQL(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('%1')").arg(texto));
    };
    const auto primerError = [&] { return f.db->gCnn.Errors().Count() ? f.db->gCnn.Errors()[0] : ado::Error(); };
    struct Caso {
        const char *nombre;
        std::function<bool()> empezar;  // begins the transaction and writes A
        std::function<bool()> vencer;   // what the time-out stops
        std::function<void()> terminar; // the caller ends its transaction
    };
    const auto ejecutar = [&](const QString &sql) { return f.db->EjecutaConsultaSQL(sql); };
    const auto abrir = [&](const QString &sql) {
        ado::Recordset rs;
        return f.db->AbrirRecordset(sql, rs);
    };
    const auto comprometer = [&] {
        try {
            f.db->gCnn.CommitTrans();
            ADD_FAILURE() << "the commit of a cancelled transaction reported success";
        } catch (const ado::Exception &e) {
            EXPECT_EQ(e.error().NativeError, ado::kNativeCancelledTransaction);
            EXPECT_EQ(e.error().Description, cancelada);
        }
    };
    const QList<Caso> casos{
        {"BeginTrans, CommitTrans",
         [&] {
             f.db->gCnn.BeginTrans();
             return insertar("A");
         },
         [&] { return ejecutar(sinFin); }, comprometer},
        {"BeginTrans, a recordset, RollbackTrans",
         [&] {
             f.db->gCnn.BeginTrans();
             return insertar("A");
         },
         [&] { return abrir(sinFin); }, [&] { EXPECT_NO_THROW(f.db->gCnn.RollbackTrans()); }},
        {"BEGIN TRANSACTION as text, COMMIT TRANSACTION",
         [&] { return ejecutar(QStringLiteral("BEGIN TRANSACTION")) && insertar("A"); }, [&] { return abrir(sinFin); },
         [&] {
             EXPECT_FALSE(ejecutar(QStringLiteral("COMMIT TRANSACTION")));
             EXPECT_EQ(primerError().Description, cancelada);
         }},
        {"a batch that begins the transaction and leaves it open, ROLLBACK TRANSACTION", [] { return true; },
         [&] {
             return ejecutar(QStringLiteral("BEGIN TRANSACTION \r\r\rINSERT INTO T_LOG (Texto) VALUES ('A')\r") + sinFin
                             + QStringLiteral("\r"));
         },
         [&] { EXPECT_TRUE(ejecutar(QStringLiteral("ROLLBACK TRANSACTION"))); }},
    };
    for (const Caso &c : casos) {
        ASSERT_TRUE(c.empezar()) << c.nombre;
        EXPECT_FALSE(c.vencer()) << c.nombre;
        EXPECT_EQ(primerError().NativeError, ado::kNativeTimeout) << c.nombre;
        // B, a read and a new transaction are refused until the caller ends it
        EXPECT_FALSE(insertar("B")) << c.nombre;
        EXPECT_EQ(primerError().NativeError, ado::kNativeCancelledTransaction) << c.nombre;
        EXPECT_TRUE(primerError().Description.startsWith(cancelada)) << c.nombre;
        QString texto;
        EXPECT_FALSE(f.db->gCnn.OpenQuery(QStringLiteral("SELECT COUNT(*) FROM T_LOG"), {}, &texto).isActive())
            << c.nombre;
        EXPECT_TRUE(texto.startsWith(cancelada)) << c.nombre;
        EXPECT_THROW(f.db->gCnn.BeginTrans(), ado::Exception) << c.nombre;
        c.terminar();
        // another process finds neither row, and can write at once
        {
            OtherProcess otro(f.tdb.file());
            EXPECT_TRUE(otro.run("INSERT INTO T_LOG (Texto) VALUES ('otro'); DELETE FROM T_LOG WHERE Texto = 'otro'"))
                << c.nombre;
        }
        EXPECT_EQ(datatest::sqliteValue(f.tdb.file(), QStringLiteral("SELECT COUNT(*) FROM T_LOG")).toInt(), 0)
            << c.nombre;
        // once ended, the connection works on
        ASSERT_TRUE(insertar("C")) << c.nombre;
        EXPECT_EQ(datatest::sqliteValue(f.tdb.file(), QStringLiteral("SELECT Texto FROM T_LOG")), QStringLiteral("C"))
            << c.nombre;
        ASSERT_TRUE(ejecutar(QStringLiteral("DELETE FROM T_LOG"))) << c.nombre;
    }
}

// A procedure body whose text holds a NUL after a whole statement: the
// engine reads no further, and the run ends there.
TEST(DatabaseFaults, TextAfterANulIsNeverRun)
{
    Fixture f;
    {
        OtherProcess otro(f.tdb.file());
        ASSERT_TRUE(otro.run("INSERT INTO RP_PROCEDURES VALUES ('SP_NUL', '@Texto', 'INSERT INTO T_LOG (Texto) "
                             "VALUES (@Texto); ' || char(0) || ' DELETE FROM T_LOG')"));
    }
    EXPECT_TRUE(f.db->EjecutaConsultaSQL(QStringLiteral("EXEC SP_NUL 'x'")));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), 1);
}

// A statement that never ends is stopped at the command time-out and asked
// about as a failed statement: Reintentar runs it again, Cancelar gives up;
// a transaction it was in is rolled back whole and the connection goes on.
TEST(DatabaseFaults, RunawayStatementStopsAtTheCommandTimeout)
{
    Fixture f;
    f.db->gCnn.setCommandTimeout(1);
    const QString sinFin = QStringLiteral("WITH n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
                                          "SELECT COUNT(*) FROM n OPTION (MAXRECURSION 0)");
    const QString pregunta =
        QStringLiteral("La sentencia superó el tiempo de espera y se interrumpió: la operación no se hizo.\r\n\r\n"
                       "Elija Reintentar para volver a intentarlo, o Cancelar para dejar la operación sin hacer.");
    struct Caso {
        const char *nombre;
        std::function<bool()> ejecutar;
    };
    const QList<Caso> casos{
        {"statement", [&] { return f.db->EjecutaConsultaSQL(sinFin); }},
        {"recordset",
         [&] {
             ado::Recordset rs;
             return f.db->AbrirRecordset(sinFin, rs);
         }},
        {"script in a transaction",
         [&] {
             return f.db->EjecutaConsultaSQL(QStringLiteral("BEGIN TRANSACTION\rINSERT INTO T_LOG (Texto) VALUES "
                                                            "('a medias')\r")
                                             + sinFin + QStringLiteral("\rCOMMIT TRANSACTION"));
         }},
    };
    for (const Caso &c : casos) {
        const int antes = f.msgs.count();
        int preguntas = 0;
        f.msgs.onShow = [&](const platform::RecordedMessage &) {
            return ++preguntas == 1 ? vb::vbRetry : vb::vbCancel;
        };
        EXPECT_FALSE(c.ejecutar()) << c.nombre;
        ASSERT_EQ(f.msgs.count(), antes + 2) << c.nombre;
        EXPECT_EQ(f.msgs.last().text, pregunta) << c.nombre;
        EXPECT_EQ(f.msgs.last().title, QStringLiteral("Aviso al Operador")) << c.nombre;
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), 0) << c.nombre;
    }
    // the connection works on, inside a transaction too
    f.msgs.onShow = nullptr;
    EXPECT_TRUE(f.db->EjecutaConsultaSQL(
        QStringLiteral("BEGIN TRANSACTION\rINSERT INTO T_LOG (Texto) VALUES ('entera')\rCOMMIT TRANSACTION")));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM T_LOG")), 1);
    // no limit with 0
    f.db->gCnn.setCommandTimeout(0);
    EXPECT_TRUE(f.db->EjecutaConsultaSQL(
        QStringLiteral("WITH n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 100000) "
                       "SELECT COUNT(*) FROM n OPTION (MAXRECURSION 0)")));
}

TEST(DatabaseFaults, DamagedFileIsReportedInSpanish)
{
    FakeServices services;
    platform::ScriptedMessages msgs;
    TempDatabase tdb;
    // many rows, then the table's pages overwritten with rubbish
    ASSERT_TRUE(datatest::sqliteExec(
        tdb.file(),
        QStringLiteral("CREATE TABLE GRANDE (ID INTEGER PRIMARY KEY, T TEXT);"
                       "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 2000) "
                       "INSERT INTO GRANDE SELECT x, printf('%0100d', x) FROM n;")));
    const int root =
        datatest::sqliteValue(tdb.file(), QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'GRANDE'"))
            .toInt();
    const int pageSize = datatest::sqliteValue(tdb.file(), QStringLiteral("PRAGMA page_size")).toInt();
    {
        QFile file(tdb.file());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(qint64(root - 1) * pageSize);
        file.write(QByteArray(pageSize, '\x7f'));
    }
    DB_Dll &db = tdb.openMain();
    ASSERT_TRUE(db.gOpenFlag);
    EXPECT_FALSE(db.EjecutaConsultaSQL(QStringLiteral("SELECT COUNT(*) FROM GRANDE WHERE T LIKE '%7%'")));
    ASSERT_EQ(db.gCnn.Errors().Count(), 1);
    EXPECT_EQ(db.gCnn.Errors()[0].NativeError, ado::kNativeCorrupt);
    EXPECT_EQ(db.gCnn.Errors()[0].Description, QStringLiteral("El archivo de la base de datos está dañado."));
    EXPECT_TRUE(db.gCnn.Errors()[0].NativeText.contains(QStringLiteral("malformed")));
    // a file that is no database at all does not open, with the same words
    QFile junk(tdb.folder() + QStringLiteral("/db/ROTA.sqlite"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    DB_Dll rota;
    rota.gServidor = QStringLiteral("LOCAL");
    rota.gDBName = QStringLiteral("ROTA");
    rota.OpenServerADODB(false, 3, QString(), false, false);
    EXPECT_FALSE(rota.gOpenFlag);
    ASSERT_EQ(rota.gCnn.Errors().Count(), 1);
    EXPECT_TRUE(
        rota.gCnn.Errors()[0].Description.endsWith(QStringLiteral("El archivo de la base de datos está dañado.")))
        << rota.gCnn.Errors()[0].Description.toStdString();
}

// The file of an open connection moved away (its folder renamed) or
// replaced (another file renamed over it) while the program runs: a write is
// told as that, with what to do, never as a read-only file.
TEST(DatabaseFaults, MovedOrReplacedFileIsToldAsSuch)
{
    for (const bool reemplazada : {false, true}) {
        SCOPED_TRACE(reemplazada ? "replaced" : "moved");
        FakeServices services;
        platform::ScriptedMessages msgs;
        TempDatabase tdb;
        ASSERT_TRUE(datatest::sqliteExec(tdb.file(), QStringLiteral("CREATE TABLE T (X INTEGER)")));
        DB_Dll &db = tdb.openMain();
        ASSERT_TRUE(db.gOpenFlag);
        ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO T VALUES (1)")));
        const QString carpeta = QFileInfo(tdb.file()).absolutePath();
        if (reemplazada) {
            const QString otra = carpeta + QStringLiteral("/otra.sqlite");
            ASSERT_TRUE(QFile::copy(tdb.file(), otra));
            ASSERT_EQ(::rename(QFile::encodeName(otra).constData(), QFile::encodeName(tdb.file()).constData()), 0);
        } else {
            ASSERT_TRUE(QDir().rename(carpeta, carpeta + QStringLiteral("-aparte")));
        }
        EXPECT_FALSE(db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO T VALUES (2)")));
        ASSERT_GE(db.gCnn.Errors().Count(), 1);
        EXPECT_EQ(db.gCnn.Errors()[0].NativeError, ado::kNativeMoved);
        EXPECT_EQ(db.gCnn.Errors()[0].Description, QString::fromUtf8(kMovida));
        db.gCnn.Close();
        if (!reemplazada)
            QDir().rename(carpeta + QStringLiteral("-aparte"), carpeta);
    }
}

// A file of a later version than the program knows is refused at the
// opening, in the operator's words naming both versions, by name (the box of
// a connection that failed) and by path (the local opening shows it instead of
// offering another file), and nothing is written to it: not a byte, no
// journal, no WAL. A file whose later version is still in the WAL file of the
// program using it (its header not yet written back) is refused once open.
TEST(DatabaseFaults, FileOfALaterVersionIsRefusedAndLeftAsItWas)
{
    FakeServices services;
    platform::ScriptedMessages msgs;
    msgs.setDefaultAnswer(vb::vbNo); // "Desea Intentarlo Nuevamente???"
    testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, [](QDialog *d) {
                                                          ADD_FAILURE()
                                                              << "a window: " << d->windowTitle().toStdString();
                                                          return int(QDialog::Rejected);
                                                      }};
    TempDatabase tdb;
    const auto refusal = [&](int version) {
        return testsupport::laterVersionRefusal(tdb.file(), version, ado::kSqliteSchemaVersion);
    };
    const auto byName = [&](int version) {
        DB_Dll db;
        db.gServidor = QStringLiteral("LOCAL");
        db.gDBName = QStringLiteral("PRUEBA");
        const int boxes = msgs.count();
        db.OpenServerADODB(false, 3, QString(), false, true);
        EXPECT_FALSE(db.gOpenFlag);
        ASSERT_EQ(db.gCnn.Errors().Count(), 1);
        EXPECT_EQ(db.gCnn.Errors()[0].NativeError, 4060);
        EXPECT_EQ(db.gCnn.Errors()[0].SQLState, QStringLiteral("42000"));
        EXPECT_EQ(db.gCnn.Errors()[0].Description, refusal(version));
        ASSERT_EQ(msgs.count(), boxes + 1);
        EXPECT_EQ(msgs.last().title, QStringLiteral(" Error de Conexion a Base de Datos"));
        EXPECT_TRUE(msgs.last().text.contains(QStringLiteral("Descripcion: ") + refusal(version)))
            << msgs.last().text.toStdString();
    };
    for (const int version : {ado::kSqliteSchemaVersion + 1, 99}) {
        SCOPED_TRACE(version);
        ASSERT_TRUE(testsupport::setFileVersion(tdb.file(), version));
        const std::string before = testsupport::fileFingerprint(tdb.file());
        byName(version);
        DB_Dll local;
        local.gProveedor = DB_Dll::pJETOLEDB40();
        local.gDBName = tdb.file();
        local.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
        EXPECT_NE(local.gCnn.State(), ado::adStateOpen);
        EXPECT_TRUE(msgs.last().text.endsWith(refusal(version))) << msgs.last().text.toStdString();
        EXPECT_EQ(msgs.last().style, vb::vbCritical);
        EXPECT_EQ(testsupport::fileFingerprint(tdb.file()), before);
    }
    // the later version in the WAL of the program that wrote it
    ASSERT_TRUE(testsupport::setFileVersion(tdb.file(), ado::kSqliteSchemaVersion));
    OtherProcess newer(tdb.file());
    ASSERT_TRUE(newer.run("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0; PRAGMA user_version = 77"));
    ASSERT_EQ(ado::sqliteFileVersion(QFile::encodeName(tdb.file()).toStdString()), ado::kSqliteSchemaVersion);
    const std::string before = testsupport::fileFingerprint(tdb.file());
    ASSERT_NE(before.find(" -wal:"), std::string::npos);
    byName(77);
    EXPECT_EQ(testsupport::fileFingerprint(tdb.file()), before);
}

TEST(DatabaseFaults, ProviderTextsMapToSpanish)
{
    struct Row {
        int code;
        long native;
        const char *description;
    };
    const Row rows[] = {
        {SQLITE_BUSY, ado::kNativeBusy, "La base de datos está en uso por otro usuario o proceso."},
        {SQLITE_LOCKED, ado::kNativeBusy, "La base de datos está en uso por otro usuario o proceso."},
        {SQLITE_FULL, ado::kNativeDiskFull,
         "No hay espacio en el disco para la base de datos: la operación no se grabó."},
        {SQLITE_CORRUPT, ado::kNativeCorrupt, "El archivo de la base de datos está dañado."},
        {SQLITE_NOTADB, ado::kNativeCorrupt, "El archivo de la base de datos está dañado."},
        {SQLITE_IOERR_WRITE, ado::kNativeIoError, "No se pudo leer o escribir el archivo de la base de datos."},
        {SQLITE_READONLY, ado::kNativeReadOnly, "La base de datos es de sólo lectura: la operación no se grabó."},
        {SQLITE_READONLY_DBMOVED, ado::kNativeMoved, kMovida},
        {SQLITE_INTERRUPT, ado::kNativeTimeout,
         "La sentencia superó el tiempo de espera y se interrumpió: la operación no se hizo."},
    };
    for (const Row &r : rows) {
        const ado::Error e = ado::errorFromSqlite(r.code, QString::fromUtf8(sqlite3_errstr(r.code)));
        EXPECT_EQ(e.NativeError, r.native) << r.code;
        EXPECT_EQ(e.Description, QString::fromUtf8(r.description)) << r.code;
        // the engine's own text for the log, but its English word for a time-out
        EXPECT_EQ(e.NativeText,
                  r.code == SQLITE_INTERRUPT ? QStringLiteral("interrumpida al vencer el tiempo de espera")
                                             : QString::fromUtf8(sqlite3_errstr(r.code)))
            << r.code;
        EXPECT_NE(e.Number, ado::E_FAIL) << "never a lost link: " << r.code;
    }
    // a message read back without its code (a streaming query) maps the same way
    EXPECT_EQ(ado::errorFromSqliteMessage(QStringLiteral("database is locked")).NativeError, ado::kNativeBusy);
}

// ---- the local opening: file states

// A provider that stands for a file database with a password (SQLite files
// have none): it refuses, with state 3031, a text without the password.
class PasswordProvider : public datatest::DelegatingProvider {
public:
    explicit PasswordProvider(QStringList &seen) : m_seen(seen) {}
    bool open(const QString &s, int t, ado::Error *err) override
    {
        m_seen << s;
        if (!s.contains(QStringLiteral("Jet OLEDB:Database Password=secreto;"))) {
            *err =
                ado::Error(ado::E_FAIL, 0, QStringLiteral("3031"), QStringLiteral("Contraseña no válida."), QString());
            return false;
        }
        return m_real->open(s, t, err);
    }

private:
    QStringList &m_seen;
};

// The provider factory and the modal handler a test sets, for its scope only.
struct ProviderGuard {
    testsupport::Gancho<ado::ProviderFactory> fabrica{&ado::setProviderFactory, {}};
    testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, {}};
};

TEST(OpenLocalFileStates, MissingFolderAndUnopenableFileBrowseAgain)
{
    FakeServices services;
    platform::ScriptedMessages msgs;
    ProviderGuard guard;
    TempDatabase tdb;
    QFile junk(tdb.folder() + QStringLiteral("/junk.sqlite"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    struct Round {
        QString file;
        QString state;
    };
    const Round rounds[] = {
        {tdb.folder() + QStringLiteral("/no/existe/base.sqlite"), QStringLiteral("3044")},
        {tdb.folder() + QStringLiteral("/junk.sqlite"), QStringLiteral("3051")},
        {tdb.folder() + QStringLiteral("/no.sqlite"), QStringLiteral("3024")},
    };
    for (const Round &r : rounds) {
        DB_Dll db;
        db.gProveedor = DB_Dll::pJETOLEDB40();
        db.gDBName = r.file;
        // the browse dialog offers another file: the good one
        int dialogs = 0;
        guard.modal.cambiar([&](QDialog *dlg) {
            ++dialogs;
            EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Buscar Base de Datos"));
            auto *fd = qobject_cast<QFileDialog *>(dlg);
            EXPECT_NE(fd, nullptr);
            if (fd)
                fd->selectFile(tdb.file());
            dlg->accept();
            return int(QDialog::Accepted);
        });
        db.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
        EXPECT_EQ(dialogs, 1) << r.state.toStdString();
        EXPECT_EQ(db.gCnn.State(), ado::adStateOpen) << r.state.toStdString();
        EXPECT_EQ(db.gDBName, tdb.file());
        EXPECT_EQ(msgs.count(), 0);
        // the state the provider gave for the first file
        ado::Connection probe;
        EXPECT_THROW(
            probe.Open(QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + r.file + QLatin1Char(';')),
            ado::Exception);
        ASSERT_EQ(probe.Errors().Count(), 1);
        EXPECT_EQ(probe.Errors()[0].SQLState, r.state);
    }
}

TEST(OpenLocalFileStates, WrongPasswordAsksAndReopensWithIt)
{
    FakeServices services;
    platform::ScriptedMessages msgs;
    ProviderGuard guard;
    TempDatabase tdb;
    QStringList seen;
    guard.fabrica.cambiar([&](const QString &) { return std::make_unique<PasswordProvider>(seen); });
    // asked: a wrong answer first, then the right one
    QStringList answers = {QStringLiteral("mal"), QStringLiteral("secreto")};
    QStringList prompts;
    guard.modal.cambiar([&](QDialog *dlg) {
        auto *box = qobject_cast<QInputDialog *>(dlg);
        EXPECT_NE(box, nullptr);
        if (!box)
            return int(QDialog::Rejected);
        prompts << box->windowTitle() + QLatin1Char('|') + box->labelText();
        EXPECT_EQ(box->textEchoMode(), QLineEdit::Password);
        box->setTextValue(answers.takeFirst());
        box->accept();
        return int(QDialog::Accepted);
    });
    DB_Dll db;
    db.gProveedor = DB_Dll::pJETOLEDB40();
    db.gDBName = tdb.file();
    db.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
    EXPECT_EQ(prompts,
              QStringList({QStringLiteral("Password Access|ingrese el password:"),
                           QStringLiteral("Password Access|ingrese el password:")}));
    ASSERT_EQ(db.gCnn.State(), ado::adStateOpen);
    EXPECT_TRUE(db.gConnString.endsWith(QStringLiteral("; Jet OLEDB:Database Password=secreto;")));
    EXPECT_EQ(seen.size(), 3);
    EXPECT_EQ(msgs.count(), 0);

    // the password taken from gUserPassWord: one try, then the error is shown
    seen.clear();
    DB_Dll other;
    other.gProveedor = DB_Dll::pJETOLEDB40();
    other.gDBName = tdb.file();
    other.gIgnoraPassWord = true;
    other.gUserPassWord = QStringLiteral("otra");
    other.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
    EXPECT_EQ(other.gCnn.State(), ado::adStateClosed);
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[1].endsWith(QStringLiteral(";Jet OLEDB:Database Password=otra;")));
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text, QString::number(ado::E_FAIL) + QStringLiteral("  Contraseña no válida."));
    EXPECT_EQ(msgs.last().style, vb::vbCritical);

    // a cancelled password box ends the opening without a message
    seen.clear();
    guard.modal.cambiar([](QDialog *) { return int(QDialog::Rejected); });
    DB_Dll third;
    third.gProveedor = DB_Dll::pJETOLEDB40();
    third.gDBName = tdb.file();
    third.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
    EXPECT_EQ(third.gCnn.State(), ado::adStateClosed);
    EXPECT_EQ(seen.size(), 1);
    EXPECT_EQ(msgs.count(), 1);
}

} // namespace
