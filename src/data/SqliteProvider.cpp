// The embedded database's provider: what its members share at file level
// (the busy wait's settings and counts, the binding of values, the reading of
// declared types), its members (the batch runner's are in SqliteBatch.cpp)
// and its creation. The class is declared in SqliteProvider.h.
#include "SqliteProvider.h"

#include "ProgramFolder.h"
#include "SqliteFunctions.h"
#include "SqliteUpgrade.h"
#include "SqliteWaitPump.h"
#include "StatisticsBuild.h"
#include "ThreadBudget.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QThread>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

namespace ado {

// The process-wide busy wait in milliseconds: open passes it to the Qt driver and to
// sqlite3_busy_timeout, and busyWait reads it on each call for any provider whose own limit
// (m_busyLimitMs) is negative, so a change here reaches those open connections too.
static int g_busyTimeoutMs = 5000;
// The name of a temporary table of a grouping (a plain identifier).
static const QRegularExpression kTempName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,63}$"));
// Page cache of an embedded connection, in KiB.
static constexpr int kCacheKiB = 16384;

// The providers of the open connections, by their handles (the row readers
// are given a connection's handle and reach its provider through it).
static std::mutex g_ownersLock;
// Filled by open only after every other step has succeeded, and emptied by close before anything
// is torn down, so owning() finds only fully opened connections; each access holds g_ownersLock.
static std::unordered_map<sqlite3 *, SqliteProvider *> g_owners;

// Negative values become 0. For example, -5 is stored as 0, and busyWait then gives up at its
// first call (limit <= 0) on every connection that follows this setting.
void setSqliteBusyTimeoutMs(int ms)
{
    g_busyTimeoutMs = qMax(0, ms);
}
int sqliteBusyTimeoutMs()
{
    return g_busyTimeoutMs;
}
// g_busyWaits counts the waits that busyWait actually begins, on all connections. g_lastBusyWaitMs
// keeps the limit of the latest wait that began, which is not the time that wait lasted.
static std::atomic<size_t> g_busyWaits{0};
static std::atomic<int> g_lastBusyWaitMs{0};
size_t sqliteBusyWaits()
{
    return g_busyWaits.load();
}
int sqliteLastBusyWaitMs()
{
    return g_lastBusyWaitMs.load();
}

// The ADO type of a column from its declared type, or from the storage class
// of its first value when it has none.
static int adoTypeForDecl(const QString &declIn, int storage)
{
    const QString decl = declIn.toUpper();
    if (!decl.isEmpty()) {
        if (decl.contains(QLatin1String("DATE")) || decl.contains(QLatin1String("TIME")))
            return adDBTimeStamp;
        if (decl.contains(QLatin1String("BIGINT")))
            return adBigInt;
        if (decl.contains(QLatin1String("BIT")) || decl.contains(QLatin1String("BOOL")))
            return adBoolean;
        if (decl.contains(QLatin1String("INT")))
            return adInteger;
        if (decl.contains(QLatin1String("MONEY")) || decl.contains(QLatin1String("CURRENCY")))
            return adCurrency;
        if (decl.contains(QLatin1String("DEC")) || decl.contains(QLatin1String("NUMERIC")))
            return adNumeric;
        if (decl.contains(QLatin1String("REAL")) || decl.contains(QLatin1String("FLOA"))
            || decl.contains(QLatin1String("DOUB")))
            return adDouble;
        if (decl.contains(QLatin1String("BLOB")) || decl.contains(QLatin1String("BINARY"))
            || decl.contains(QLatin1String("IMAGE")))
            return adLongVarBinary;
        return adVarWChar;
    }
    // runOne passes SQLITE_TEXT here for a column without a declared type, so such a column starts
    // as adVarWChar until its first non-null value retypes it.
    switch (storage) {
    case SQLITE_INTEGER: return adInteger;
    case SQLITE_FLOAT: return adDouble;
    case SQLITE_BLOB: return adLongVarBinary;
    default: return adVarWChar;
    }
}

// SQLite counts the memory it takes under one lock of the whole process,
// which the readers of a grouping in parts (threads of their own) queue on
// for every allocation. Nothing here reads those counts; the setting holds
// only when made before the library's first use (later it is refused, and
// nothing changes).
static void withoutMemoryStatistics()
{
    // A function-local static is initialised once per process, even when several threads reach it
    // at the same time, so sqlite3_config is asked only once.
    static const bool once = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        return true;
    }();
    Q_UNUSED(once);
}

// A value as the provider binds it: dates as "yyyy-MM-dd" texts, date-times
// as "yyyy-MM-dd HH:mm:ss", true 1.
static QVariant bindable(const QVariant &v)
{
    // Null stays null. A QDate becomes a "yyyy-MM-dd" text, a QDateTime takes sqlitefn::dateText's
    // form, and a bool becomes the integer 1 or 0. Any other value is returned unchanged, so
    // bindParameters and resultOf decide its storage class.
    if (v.isNull())
        return v;
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return sqlitefn::dateText(v.toDateTime());
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: return v;
    }
}

// A text the rewriting cannot read, refused as a batch refuses it.
Error refusedText(const QString &message)
{
    // A batch refuses the same text with the same error, so both roads report it alike.
    return providerError(DB_E_ERRORSINCOMMAND, kNativeOther, QStringLiteral("42000"), message);
}

// A statement text in which the engine finds a second statement: none of it runs.
Error secondStatement()
{
    return providerError(DB_E_ERRORSINCOMMAND, kNativeSyntax, QStringLiteral("42000"),
                         QStringLiteral("Sintaxis incorrecta cerca de ';'."));
}

// Whether the engine finds nothing more to run from `tail` to `end`: spaces
// and comments only, or nothing it reads (it stops at a NUL). What the engine
// reads decides, not what the rewriting made of the text.
bool nothingMoreToRun(sqlite3 *db, const char *tail, const char *end)
{
    // A missing or exhausted tail means there is nothing left to run. Otherwise the engine itself
    // prepares the rest of the text. A statement prepared this way is finalised at once and never
    // stepped. A tail the engine cannot parse counts as more to run. For example, for "SELECT 1;
    // -- note" the tail " -- note" prepares to no statement with SQLITE_OK, so the result is true.
    if (!tail || tail >= end)
        return true;
    sqlite3_stmt *st = nullptr;
    const int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &st, nullptr);
    // sqlite3_finalize accepts a null statement, so a tail that produced nothing needs no separate
    // branch.
    sqlite3_finalize(st);
    return rc == SQLITE_OK && !st;
}

// With double-quoted string literals off for DML, "x" is always read as an identifier: an unknown
// "x" fails to prepare instead of quietly becoming the text 'x'.
void quotedNamesOnly(sqlite3 *db)
{
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
}

static Error missingParameters()
{
    return providerError(DB_E_ERRORSINCOMMAND, 8144, QStringLiteral("07002"),
                         QStringLiteral("Faltan valores para los parámetros de la instrucción."));
}

// Binds the "?" / "?n" of a statement to `params`; a number without a value
// fails as missing parameters.
bool bindParameters(sqlite3_stmt *st, const QVariantList &params, Error *err)
{
    const int n = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= n; ++i) {
        const char *nm = sqlite3_bind_parameter_name(st, i);
        int index = i;
        // nm[1] excludes a bare "?", whose position alone decides its value.
        if (nm && nm[0] == '?' && nm[1])
            index = QByteArray(nm + 1).toInt();
        if (index < 1 || index > params.size()) {
            *err = missingParameters();
            return false;
        }
        const QVariant v = bindable(params[index - 1]);
        int rc = SQLITE_OK;
        // Both an invalid QVariant and a null one bind SQL NULL.
        if (v.isNull() || !v.isValid())
            rc = sqlite3_bind_null(st, i);
        else {
            switch (v.typeId()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Short:
            case QMetaType::Char:
            // Every integer kind binds as a 64-bit integer. Bools never arrive here, because
            // bindable has already made them 1 or 0.
            case QMetaType::UChar: rc = sqlite3_bind_int64(st, i, v.toLongLong()); break;
            case QMetaType::Double:
            case QMetaType::Float: rc = sqlite3_bind_double(st, i, v.toDouble()); break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT makes the engine copy the bytes, so the local QByteArray can go
                // when this scope ends.
                rc = sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                break;
            }
            // Every other type, including the texts that bindable made from dates, is bound as
            // UTF-8 text with its exact byte length.
            default: {
                const QByteArray b = v.toString().toUtf8();
                rc = sqlite3_bind_text(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            }
            }
        }
        // The first slot that fails stops the loop. The slots bound before it keep their values,
        // and the error comes from the statement's connection.
        if (rc != SQLITE_OK) {
            *err = errorFromSqlite(sqlite3_db_handle(st));
            return false;
        }
    }
    return true;
}

// Only a handle registered in g_owners is served, and it goes through the provider's
// prepareStatement, so rewriting, the one-statement check and binding all apply. Any other handle
// gets a "no connection" error and a null statement. A statement that is returned belongs to the
// caller, who must finalise it.
sqlite3_stmt *prepareSqliteStatement(sqlite3 *db, const QString &sql, const QVariantList &params, Error *err)
{
    // a connection of the provider's only, through its one road of a statement run alone
    if (SqliteProvider *provider = SqliteProvider::owning(db))
        return provider->prepareStatement(sql, params, err);
    *err = providerError(E_FAIL, 0, QStringLiteral("HY000"), QStringLiteral("No hay conexión con la base de datos."));
    return nullptr;
}

// The raw handle is read from Qt's QSQLITE driver. The result is null for a closed database, for
// any other driver, or when the driver's handle is not of the type "sqlite3*".
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver() || db.driverName() != QLatin1String("QSQLITE"))
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The QVariant holds the sqlite3 pointer by value, so its data is read as a pointer to that
    // pointer.
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// A database is a name of the databases' folder: no folder of its own, no
// link that leads out of that folder.
static bool refusedDatabaseName(const QString &connString, const QString &file, Error *err)
{
    const QString name = databaseOf(connString);
    if (platform::isSingleName(name)
        && platform::staysInsideOnDisk(platform::findNoCase(platform::programFolder(), QStringLiteral("db")), file))
        return false;
    *err = providerError(E_FAIL, 4060, QStringLiteral("42000"),
                         QStringLiteral("No se puede abrir la base de datos \"") + name
                             + QStringLiteral("\": debe ser sólo un archivo de la carpeta de bases de datos, sin "
                                              "carpetas ni enlaces que lleven fuera de ella."));
    return true;
}

// A file that is no database of this program's: empty (an empty file opens
// as an empty database, which the upgrade would then write), or recording a
// version below 0. Refused before anything opens it, with the file
// opening's state for a file that cannot be used (3051) when it is opened by
// its path.
static bool refusedForeignFile(const QString &file, bool byPath, bool empty, int version, Error *err)
{
    *err = providerError(E_FAIL, 4060, byPath ? QStringLiteral("3051") : QStringLiteral("42000"),
                         QStringLiteral("No se puede abrir la base de datos ") + QDir::toNativeSeparators(file)
                             + (empty ? QStringLiteral(": el archivo está vacío; no es una base de datos de este "
                                                       "programa.")
                                      : QStringLiteral(": el archivo no es una base de datos de este programa (su "
                                                       "versión es %1).")
                                            .arg(version)));
    return true;
}

// A file of a later version than this program knows (kSqliteSchemaVersion):
// true, *err set, naming its version and the one this program knows.
static bool refusedNewerFile(const QString &file, int version, Error *err)
{
    if (version <= kSqliteSchemaVersion)
        return false;
    // not a state of the file opening's (3024, 3044, 3051): the local opening
    // shows it instead of offering another file without a word
    *err = providerError(E_FAIL, 4060, QStringLiteral("42000"),
                         QStringLiteral("No se puede abrir la base de datos ") + QDir::toNativeSeparators(file)
                             + QStringLiteral(": ") + QString::fromStdString(newerVersionReason(version))
                             + QStringLiteral(". Ábrala con una versión más nueva del programa."));
    return true;
}

// While an instance lives, it sets m_callerPrepare, which decides whether the authorizer restricts
// what is prepared, and it restores the previous value on destruction, so nested uses return each
// level to its own state. With one argument the header's default for `caller` applies.
SqliteProvider::CallerPrepare::CallerPrepare(SqliteProvider *p, bool caller)
    : m_p(p), m_was(std::exchange(p->m_callerPrepare, caller))
{}

SqliteProvider::CallerPrepare::~CallerPrepare()
{
    m_p->m_callerPrepare = m_was;
}

// Counts nested provider calls in m_calls. At the start and at the end of the outermost call it
// clears m_busyRanOut, unless the busy wait is shared. A busy wait that ran out therefore makes
// later waits in the same call give up at once, but not the waits of the next call.
class SqliteProvider::ProviderCall {
public:
    explicit ProviderCall(SqliteProvider *p) : m_p(p)
    {
        if (m_p->m_calls++ == 0 && !m_p->m_busyShared)
            m_p->m_busyRanOut = false;
    }
    ~ProviderCall()
    {
        if (--m_p->m_calls == 0 && !m_p->m_busyShared)
            m_p->m_busyRanOut = false;
    }
    ProviderCall(const ProviderCall &) = delete;
    ProviderCall &operator=(const ProviderCall &) = delete;

private:
    SqliteProvider *m_p;
};

// While parts are read, it publishes their counter of parts begun to pastDeadline, which uses it
// to move the deadline. The destructor unpublishes the counter before that counter goes out of
// scope.
class SqliteProvider::PartsProgress {
public:
    PartsProgress(SqliteProvider *p, const std::atomic<qint64> *begun) : m_p(p) { m_p->m_partsBegun = begun; }
    ~PartsProgress() { m_p->m_partsBegun = nullptr; }
    PartsProgress(const PartsProgress &) = delete;
    PartsProgress &operator=(const PartsProgress &) = delete;

private:
    SqliteProvider *m_p;
};

// Only the outermost timed call owns the deadline: a nested one finds m_deadline already set and
// leaves it alone. A command time-out of 0 sets no deadline at all. The member m_call is built
// before the constructor's body and destroyed after the destructor's body, so the ProviderCall
// count spans the rollback below.
class SqliteProvider::CallDeadline {
public:
    explicit CallDeadline(SqliteProvider *p) : m_p(p), m_call(p)
    {
        m_own = m_p->m_deadline == Clock::time_point{} && m_p->m_timeout.count() > 0;
        if (m_own) {
            m_p->m_deadline = Clock::now() + m_p->m_timeout;
            m_p->m_interrupted = false;
        }
    }
    ~CallDeadline()
    {
        if (!m_own)
            return;
        m_p->m_deadline = Clock::time_point{};
        // An interrupted statement inside a transaction rolls it back
        // whole. The engine does so itself for a statement that wrote; a
        // query (a SELECT) leaves the transaction open, so it is rolled
        // back here: the caller's COMMIT must not keep what came before.
        if (m_p->m_db && m_p->m_depth > 0) {
            // A timed-out statement cancels every open level, so each COMMIT the caller still
            // sends fails until a ROLLBACK ends the transaction. Autocommit reported while m_depth
            // is above 0 means the engine ended the transaction itself, so only the provider's own
            // bookkeeping is reset.
            if (m_p->m_interrupted)
                m_p->cancelTransaction(m_p->m_depth);
            else if (sqlite3_get_autocommit(m_p->m_db))
                m_p->rollbackAll(); // the engine ended it: nothing of it is left to name
        }
        m_p->m_interrupted = false;
    }
    CallDeadline(const CallDeadline &) = delete;
    CallDeadline &operator=(const CallDeadline &) = delete;

private:
    SqliteProvider *m_p;
    const ProviderCall m_call;
    bool m_own = false;
};

// The worker readers of a grouping in parts each call finished() once. The count is raised under
// the mutex, and the notification wakes waitForReaders, which compares the count with the number
// of workers.
struct SqliteProvider::ReadersDone {
    std::mutex mutex;
    std::condition_variable changed;
    size_t count = 0;
    void finished()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++count;
        }
        changed.notify_all();
    }
};

// Filled by triggerStarted while one writing statement runs in runOne, and read by rowsChanged
// afterwards.
struct SqliteProvider::TriggerRuns {
    bool any = false;
    QByteArray first; // the first trigger that ran
    qint64 times = 0; // the times it ran
};

// Destruction runs the same teardown as an explicit close(); close() also copes with a provider
// that was never opened.
SqliteProvider::~SqliteProvider()
{
    close();
}

QString SqliteProvider::name() const
{
    return QStringLiteral("SQLite");
}

Capabilities SqliteProvider::capabilities() const
{
    return Capability::GroupsRows | Capability::ReadsRowsDirectly | Capability::StoresDatesAsText;
}

// The checks run from cheapest to most specific: the name rule (for names only), existence,
// readability, then the file's header. By name, every refusal carries state 42000. By path, a
// missing folder gives 3044, a missing file 3024, and an unreadable or foreign file 3051. For
// example, the path "x/y.db" whose folder "x" does not exist gives 3044. Nothing here opens the
// file through the engine.
bool SqliteProvider::refusedFile(const QString &connString, const QString &file, bool byPath, Error *err)
{
    const QFileInfo info(file);
    if (!byPath && refusedDatabaseName(connString, file, err))
        return true;
    if (!info.isFile()) {
        const QString name = byPath ? info.completeBaseName() : databaseOf(connString);
        const bool noFolder = byPath && !info.absoluteDir().exists();
        *err = providerError(E_FAIL, 4060,
                             !byPath        ? QStringLiteral("42000")
                                 : noFolder ? QStringLiteral("3044")
                                            : QStringLiteral("3024"),
                             noFolder ? QStringLiteral("No se puede abrir la base de datos \"") + name
                                     + QStringLiteral("\": no existe la carpeta ")
                                     + QDir::toNativeSeparators(info.absolutePath())
                                      : QStringLiteral("No se puede abrir la base de datos \"") + name
                                     + QStringLiteral("\": no existe el archivo ") + QDir::toNativeSeparators(file));
        return true;
    }
    if (!info.isReadable()) {
        *err = providerError(E_FAIL, 4060, byPath ? QStringLiteral("3051") : QStringLiteral("42000"),
                             QStringLiteral("No se puede abrir el archivo ") + QDir::toNativeSeparators(file)
                                 + QStringLiteral(": no hay permiso para leerlo."));
        return true;
    }
    // an empty file, one whose version no program of this line writes, and
    // one of a later version than this program knows are refused before
    // anything opens them: nothing is written to them
    int version = -1;
    const bool header = sqliteFileHeader(QFile::encodeName(file).toStdString(), &version);
    // An empty file is refused whatever its header says. A readable header with a negative version
    // marks a file of some other program.
    if (info.size() == 0 || (header && version < 0))
        return refusedForeignFile(file, byPath, info.size() == 0, version, err);
    return refusedNewerFile(file, version, err);
}

// The order is: refuse the file, open a uniquely named Qt connection, take its raw handle,
// register the functions and callbacks, tune the connection, probe and upgrade, install the busy
// handler, attach the global schema, and register the handle as owned. Every failure after the Qt
// connection exists goes through close(), which removes that connection again. The unnamed int
// argument is not used.
bool SqliteProvider::open(const QString &connString, int, Error *err)
{
    const ProviderCall call(this);
    const QString file = sqliteFileFor(connString);
    // a file opened by its path (no database name) answers with the file
    // states the file opening reacts to: 3024 not found, 3044 no such
    // folder, 3051 cannot be opened
    const bool byPath = databaseOf(connString).isEmpty();
    const QFileInfo info(file);
    if (refusedFile(connString, file, byPath, err))
        return false;
    m_name = uniqueConnectionName("rp_sqlite_");
    // This must run before the engine is first used, which db.open() below would do for the first
    // connection of the process.
    withoutMemoryStatistics();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        // This is the Qt driver's own busy time-out. The busy time-outs and the handler set below
        // replace it on the raw handle.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=") + QString::number(g_busyTimeoutMs));
        if (!db.open()) {
            *err = providerError(E_FAIL, 4060, QStringLiteral("42000"), db.lastError().text());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            m_name.clear();
            return false;
        }
        m_db = sqliteHandle(db);
        m_schema.setDatabase(m_db);
    }
    if (!m_db || !sqlitefn::registerAll(m_db)
        || !statsbuild::registerFunction(m_db, sqlitefn::appendCollationKey, &m_buildMoves)) {
        *err = providerError(E_FAIL, 0, QStringLiteral("HY000"),
                             QStringLiteral("No se pudieron registrar las funciones del proveedor."));
        close();
        return false;
    }
    // This also installs busyWait, but the sqlite3_busy_timeout calls further down replace any
    // busy handler, which is why busyWait is installed again near the end.
    ownCallbacks();
    quotedNamesOnly(m_db);
    sqlite3_exec(m_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    // one progress callback: the command time-out and the wait pump
    sqlite3_progress_handler(m_db, 4000, &SqliteProvider::onProgress, this);
    // The statistics and the reports group hundreds of thousands of rows:
    // let the sorter use helper threads, and keep the pages a statistics
    // step and its report read in memory between statements.
    const QByteArray tuning =
        "PRAGMA threads = " + QByteArray::number(platform::threadsFor(platform::ThreadPool::SqliteSorter))
        + "; PRAGMA cache_size = -" + QByteArray::number(kCacheKiB);
    sqlite3_exec(m_db, tuning.constData(), nullptr, nullptr, nullptr);
    m_depth = 0;
    // a file that is no database (or is damaged at its start) fails here,
    // not at the first statement; a busy file is no reason to refuse it
    // (nor to wait: its first statement waits and asks)
    sqlite3_busy_timeout(m_db, 0);
    const int rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(m_db, g_busyTimeoutMs);
    // rc & 0xFF reduces an extended result code to its primary one, so every variant of busy or
    // locked counts.
    if (rc != SQLITE_OK && (rc & 0xFF) != SQLITE_BUSY && (rc & 0xFF) != SQLITE_LOCKED) {
        const Error cause = errorFromSqlite(m_db);
        *err = providerError(E_FAIL, 4060, byPath ? QStringLiteral("3051") : QStringLiteral("42000"),
                             QStringLiteral("No se puede abrir la base de datos ") + QDir::toNativeSeparators(file)
                                 + QStringLiteral(": ") + cause.Description);
        // When the engine's error carries no native text of its own, the connection's current
        // message is used instead.
        err->NativeText = cause.NativeText.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(m_db)) : cause.NativeText;
        close();
        return false;
    }
    // Only a probe that succeeded goes on to the upgrade and to readSteps. A busy file skips both,
    // so m_stepped stays as close() left it, empty.
    if (rc == SQLITE_OK) { // the numbered tables with a step, without waiting for a busy file
        sqlite3_busy_timeout(m_db, 0);
        // a file of an earlier version brought to today's schema, once
        // (docs/data.md: a busy or read-only file is opened as it is); one
        // of a later version that its header did not tell (the version in
        // the WAL file of a program still using it) is refused now
        const SqliteUpgradeResult upgrade = upgradeAtOpen(m_db, g_busyTimeoutMs);
        if ((upgrade.state == SqliteUpgradeResult::State::Newer && refusedNewerFile(file, upgrade.from, err))
            || (upgrade.state == SqliteUpgradeResult::State::Foreign
                && refusedForeignFile(file, byPath, false, upgrade.from, err))) {
            close();
            return false;
        }
        // m_stepped is rebuilt from the stepping triggers found in the file, so fnLastInsert
        // numbers rows the way earlier sessions set them up.
        readSteps();
        sqlite3_busy_timeout(m_db, g_busyTimeoutMs);
    }
    sqlite3_busy_handler(m_db, &SqliteProvider::busyWait, this); // in place of the busy time-outs above
    attachGlobal(info.absolutePath());
    // An in-memory or temporary database has an empty main filename and is not registered with the
    // reader pool.
    if (const char *main = sqlite3_db_filename(m_db, "main"); main && *main) {
        m_mainFile = QByteArray(main);
        ReaderPool::instance().opened(m_mainFile);
    }
    // The handle is registered last, so owning() never returns a provider whose opening can still
    // fail.
    const std::lock_guard<std::mutex> lock(g_ownersLock);
    g_owners[m_db] = this;
    return true;
}

// Every registration passes `this` as its user data, which is how the static callbacks reach the
// provider. rp_rowcount is registered twice, with 0 and with 1 argument. The built-in
// last_insert_rowid is overridden by the step-aware fnLastInsert. The return codes are not
// checked.
void SqliteProvider::ownCallbacks()
{
    sqlite3_create_function_v2(m_db, "rp_var", 1, SQLITE_UTF8, this, &SqliteProvider::fnVar, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "rp_set", 2, SQLITE_UTF8, this, &SqliteProvider::fnSet, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "last_insert_rowid", 0, SQLITE_UTF8, this, &SqliteProvider::fnLastInsert, nullptr,
                               nullptr, nullptr);
    for (int args = 0; args <= 1; ++args)
        sqlite3_create_function_v2(m_db, "rp_rowcount", args, SQLITE_UTF8, this, &SqliteProvider::fnRowCount, nullptr,
                                   nullptr, nullptr);
    sqlite3_create_function_v2(m_db, "rp_lastrows", 0, SQLITE_UTF8, this, &SqliteProvider::fnLastRows, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(m_db, "rp_lasterror", 0, SQLITE_UTF8, this, &SqliteProvider::fnLastError, nullptr,
                               nullptr, nullptr);
    sqlite3_update_hook(m_db, &SqliteProvider::rowWritten, this);
    sqlite3_busy_handler(m_db, &SqliteProvider::busyWait, this);
    sqlite3_set_authorizer(m_db, &SqliteProvider::authorize, this);
}

// close() can run more than once and on a provider that never opened. The owner entry goes first,
// so no lookup finds a provider that is half closed. An open transaction is rolled back before the
// global temporary tables this connection made are dropped, so the drops do not join it.
void SqliteProvider::close()
{
    if (m_db) {
        const std::lock_guard<std::mutex> lock(g_ownersLock);
        g_owners.erase(m_db);
    }
    if (!m_mainFile.isEmpty()) // the last connection of the file closes its readers
        ReaderPool::instance().closed(std::exchange(m_mainFile, QByteArray()));
    // the shared database of global temporary tables goes once the
    // connection is closed (its file with the last connection that uses it)
    const auto releaseGlobal = qScopeGuard([this] { m_global.release(); });
    if (m_db) { // the global temporary tables it made go with the connection
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_global.dropMade(m_db, m_globalTables);
    }
    m_globalTables.clear();
    m_db = nullptr;
    m_schema.setDatabase(nullptr);
    m_depth = 0;
    m_cancelledLevels = 0;
    m_tranName.clear();
    m_rowCount = 0;
    m_lastRows = 0;
    m_stepped.clear();
    // The QSqlDatabase copy is closed inside its own block so that none is alive when
    // removeDatabase runs; Qt warns about connections still in use otherwise.
    if (!m_name.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
    }
}

bool SqliteProvider::isOpen() const
{
    return m_db != nullptr;
}

QSqlDatabase SqliteProvider::database() const
{
    return m_name.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_name, false);
}

// The batch variables are numbered after the parameters (vars.base is the count of parameters),
// which is the layout variablesOf expects. A failure inside a transaction is cleaned up in one of
// two ways: a time-out cancels the levels the caller still holds (so the caller's COMMIT fails),
// or rolls back when the batch itself would have closed them. A plain failure rolls back only when
// the batch left more levels open than it found. For example, starting at depth 0, "BEGIN; INSERT
// ..." where the INSERT fails leaves depth 1, which is above 0, so everything is rolled back.
bool SqliteProvider::execute(const QString &sql, const QVariantList &params, ExecResult *out, Error *err)
{
    const CallDeadline deadline(this);
    const int startDepth = m_depth;
    out->rowsAffected = 0;
    sqldialect::BatchVariables vars;
    vars.base = int(params.size());
    int held = startDepth; // the depth the batch would have left had it run whole
    // m_endedStatement is cleared first, so only an error recorded during this batch can turn its
    // result into a failure.
    m_endedStatement.reset();
    const bool ok = runBatch(sql, params, out, err, &vars, &held);
    if (!ok && m_interrupted && m_depth > 0) {
        if (held > 0) // the caller holds the transaction beyond this call
            cancelTransaction(held);
        else
            rollbackAll();
    } else if (!ok && m_depth > startDepth) {
        rollbackAll();
    }
    // a statement the server ends alone is told once the batch has ended
    // (the first one, as the caller's collection lists it first); a batch
    // that went on past it leaves its transaction as its statements left it
    if (!m_endedStatement)
        return ok;
    *err = *std::exchange(m_endedStatement, std::nullopt);
    return false;
}

// The query is forward-only and comes back already executed. Every failure returns an empty
// QSqlQuery with *err set. The text goes through the same rewriting and one-statement check as the
// other roads, and it is prepared under CallerPrepare so that the authorizer limits what it may
// touch.
QSqlQuery SqliteProvider::openQuery(const QString &sql, const QVariantList &params, Error *err)
{
    const CallDeadline deadline(this);
    QSqlQuery q(database());
    q.setForwardOnly(true);
    QVariantList values;
    if (cancelledTransaction(err))
        return QSqlQuery();
    const QString statement = statementText(sql, params, err);
    if (statement.isNull())
        return QSqlQuery();
    // Qt binds values by position, so each "?n" is turned into a plain "?" and given its value in
    // the order the placeholders appear.
    const QString text = plainPlaceholders(statement, params, &values);
    if (text.isNull()) {
        *err = missingParameters();
        return QSqlQuery();
    }
    if (!isOneStatement(text, err))
        return QSqlQuery();
    bool prepared = false;
    {
        const CallerPrepare caller(this);
        prepared = q.prepare(text);
    }
    if (!prepared) {
        *err = errorFromQuery(q.lastError());
        return QSqlQuery();
    }
    for (const QVariant &v : values)
        q.addBindValue(bindable(v));
    if (!q.exec()) {
        *err = errorFromQuery(q.lastError());
        return QSqlQuery();
    }
    return q;
}

// A plain "?" takes the value after the last placeholder it saw, and a "?n" takes params[n-1]. For
// example, "?2, ?, ?1" with three values yields the values p2, p3, p1 and the text "?, ?, ?". A
// number out of range, or a suffix that is not a number, returns a null string. Parameter tokens
// that do not start with '?' are left as they are.
QString SqliteProvider::plainPlaceholders(const QString &text, const QVariantList &params, QVariantList *values)
{
    QVector<sqldialect::Token> tokens = sqldialect::tokenize(text);
    int last = 0;
    for (sqldialect::Token &k : tokens) {
        if (k.kind != sqldialect::TokKind::Param || !k.text.startsWith(u'?'))
            continue;
        bool numbered = false;
        const int n = k.text.size() > 1 ? k.text.mid(1).toInt(&numbered) : last + 1;
        if ((k.text.size() > 1 && !numbered) || n < 1 || n > params.size())
            return QString();
        last = n;
        values->append(params.at(n - 1));
        k.text = QStringLiteral("?");
    }
    return sqldialect::join(tokens);
}

// The native code is read from Qt's text form. The database's text is preferred, and the driver's
// text is used when the database gave none.
Error SqliteProvider::errorFromQuery(const QSqlError &e)
{
    return errorFromSqlite(e.nativeErrorCode().toInt(), e.databaseText().isEmpty() ? e.driverText() : e.databaseText());
}

// The result is never below 1, even when the platform grants no threads to the grouping readers.
size_t SqliteProvider::readerThreads()
{
    return size_t(std::max(1, platform::threadsFor(platform::ThreadPool::GroupingReaders)));
}

// The columns of a grouping's rows: its keys, its values, and their scale.
static int rowColumns(const GroupRequest &req)
{
    return req.keys + req.sums + (req.scaled ? 1 : 0);
}

// Before preparing, this refuses a cancelled transaction, a ROWCOUNT in force, negative or zero
// key and sum counts, and a target table name that fails kTempName. The statement goes through
// prepareStatement, so it is rewritten and bound. A statement whose column count differs from
// rowColumns is finalised and refused. The caller owns and finalises what is returned.
sqlite3_stmt *SqliteProvider::groupingStatement(const GroupRequest &req, Error *err)
{
    if (cancelledTransaction(err))
        return nullptr;
    if (m_rowCount != 0) { // the server would limit the groups, not the rows grouped
        *err = constructRefused(QStringLiteral("el agrupamiento de las filas de un informe con SET ROWCOUNT en "
                                               "vigor"));
        return nullptr;
    }
    const auto invalid = [err] {
        *err =
            providerError(DB_E_ERRORSINCOMMAND, 0, QStringLiteral("HY000"), QStringLiteral("Agrupamiento no válido."));
        return nullptr;
    };
    if (!m_db || req.keys < 0 || req.sums < 0 || req.keys + req.sums == 0 || !kTempName.match(req.table).hasMatch())
        return invalid();
    sqlite3_stmt *st = prepareStatement(req.sql, req.params, err);
    if (st && sqlite3_column_count(st) != rowColumns(req)) {
        sqlite3_finalize(st);
        return invalid();
    }
    return st;
}

// Reading in parts is tried first. When it is not possible, or any part fails, the whole statement
// is read by a single reader into the same table instead. The finaliser guard covers every return,
// and the mapped files are released before storeGroups writes the groups.
GroupResult SqliteProvider::groupRows(const GroupRequest &req, Error *err)
{
    const CallDeadline deadline(this);
    sqlite3_stmt *st = groupingStatement(req, err);
    if (!st)
        return GroupResult::Failed;
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> guard(st, sqlite3_finalize);
    const size_t nk = size_t(req.keys), ns = size_t(req.sums);
    GroupTable table(nk, ns, req.scaled);
    {
        const MappedFiles mapped(m_db, req.plannedRows);
        RowKeys keys;
        // One reader: the room of the planned groups made at once.
        const auto oneReader = [&] {
            plannedReaders(req, 1, &table);
            return table.read(st, keys);
        };
        // The && stops short, so the single reader runs only when readParts returned false, and
        // only its result decides whether the call fails.
        if (!readParts(req, &table) && oneReader() != SQLITE_DONE) {
            fail(err);
            return GroupResult::Failed;
        }
    }
    return storeGroups(m_db, req, table, err);
}

// The three transaction calls share runControl's rules for nesting and for cancelled transactions.
bool SqliteProvider::beginTrans(Error *err)
{
    return runControl(sqldialect::SqliteStatement::Begin, err);
}

bool SqliteProvider::commitTrans(Error *err)
{
    return runControl(sqldialect::SqliteStatement::Commit, err);
}

bool SqliteProvider::rollbackTrans(Error *err)
{
    return runControl(sqldialect::SqliteStatement::Rollback, err);
}

// Views are listed with the tables. The engine's own objects, whose names begin with "sqlite_",
// are left out.
QStringList SqliteProvider::tableNames()
{
    return firstColumn(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite_%'"),
        {});
}

// The table name is trimmed and bound as ?1, so it is never spliced into the statement text.
QStringList SqliteProvider::columnNames(const QString &table)
{
    return firstColumn(QStringLiteral("SELECT name FROM pragma_table_info(?1)"), {table.trimmed()});
}

QStringList SqliteProvider::primaryKey(const QString &table)
{
    return firstColumn(QStringLiteral("SELECT name FROM pragma_table_info(?1) WHERE pk > 0 ORDER BY pk"),
                       {table.trimmed()});
}

// Failures throw Exception instead of returning false. Only the first column of each row is kept,
// converted to text.
QStringList SqliteProvider::firstColumn(const QString &sql, const QVariantList &params)
{
    QStringList out;
    ExecResult r;
    Error e;
    if (!runOne(sql, params, &r, &e))
        throw Exception(e);
    for (const auto &row : r.rows)
        out.append(row.value(0).toString());
    return out;
}

// Parts are read in parallel only when there are at least two parts, at least two reader threads
// and no open transaction. Every part must also rewrite without refusal, every attached file must
// qualify, and no part may name a temporary object, because the other connections cannot see
// those. Otherwise this returns false and the caller reads the whole statement. The read lease
// holds this connection's read lock until every reader has finished, so all parts see one state of
// the files.
bool SqliteProvider::readParts(const GroupRequest &req, GroupTable *table)
{
    const size_t threads = readerThreads();
    // Inside a transaction the rows it wrote are seen only here.
    if (req.parts.size() < 2 || threads < 2 || sqlite3_get_autocommit(m_db) == 0)
        return false;
    std::vector<PartStatement> parts;
    QString texts; // the parts' statements, one a line
    for (const GroupPart &p : req.parts) {
        Error refused;
        const QString text = statementText(p.sql, p.params, &refused);
        if (text.isNull())
            return false; // told when the whole statement is read
        texts += text + QLatin1Char('\n');
        parts.push_back(PartStatement{text.toUtf8(), p.params});
    }
    std::vector<std::pair<QByteArray, QByteArray>> files; // schema, file
    if (!readableFiles(&files) || namesTemporaryObject(texts))
        return false;
    // This connection's read lock on every file, held until every part has
    // been read: no other process commits in between, so every part reads
    // the same state.
    ReadLease reading = ReadLease::borrow(m_db, files);
    if (!reading.begin(false))
        return false;
    const int columns = rowColumns(req);
    GroupTable groups(size_t(req.keys), size_t(req.sums), req.scaled);
    const size_t readers = plannedReaders(req, std::min(threads, parts.size()), &groups);
    // A single planned reader reads every part in turn on this connection, taking them from the
    // same counter that the parallel path uses.
    if (readers == 1) {
        RowKeys keys;
        PartsTaken taken;
        const PartsProgress progress(this, &taken.begun);
        const CallerPrepare caller(this);
        for (size_t n; (n = taken.take()) < parts.size();)
            if (readPart(m_db, parts[n], columns, n, groups, keys, nullptr, nullptr) != SQLITE_DONE)
                return false;
        *table = std::move(groups);
        return true;
    }
    // Each worker reads on a connection lent by the reader pool, while this thread reads on m_db.
    // The parts are handed out through `next`, which is shared by every reader. Rows go either to
    // the shared table, under the lock of their partition, or to the reader's own table when that
    // partition is held by another reader.
    std::array<std::mutex, GroupTable::kPartitions> locks;
    std::vector<GroupTable> own(readers, GroupTable(size_t(req.keys), size_t(req.sums), req.scaled));
    std::vector<RowKeys> ownKeys(readers);
    std::vector<int> results(readers, SQLITE_DONE);
    PartsTaken next;
    const PartsProgress progress(this, &next.begun);
    std::vector<std::thread> workers;
    const auto sharedBy = [&](size_t w) {
        return SharedGroups{&groups, locks.data(), &own[w], &ownKeys[w], req.partsApart};
    };
    std::vector<ReadLease> connections = lendReaders(files, readers - 1);
    std::vector<std::atomic<sqlite3 *>> readerDbs(readers - 1); // each reader's connection once open
    ReadersDone done;
    for (size_t w = 1; w < readers; ++w)
        workers.emplace_back([&, w] {
            ReadLease &lease = connections[w - 1];
            const bool open = lease.connect();
            // Each worker publishes its connection as soon as it has one, even a failed one, so
            // waitForReaders can interrupt it when the deadline passes.
            readerDbs[w - 1].store(lease.db());
            results[w] = open ? readPartsOn(lease.db(), parts, &next, columns, sharedBy(w)) : SQLITE_CANTOPEN;
            // A reader that failed is closed, not kept: its state is not known.
            if (results[w] != SQLITE_DONE)
                lease.spoil();
            done.finished();
        });
    {
        const CallerPrepare caller(this);
        results[0] = readPartsOn(m_db, parts, &next, columns, sharedBy(0));
    }
    // The wait comes before the joins so that a deadline can still interrupt the workers'
    // connections. Joining afterwards only collects threads that have already finished.
    waitForReaders(done, readers - 1, readerDbs);
    for (std::thread &w : workers)
        w.join();
    // This runs only after every worker has joined, so no worker is still using a lease when the
    // leases go back.
    connections.clear(); // handed back: kept, or closed when they failed
    for (int rc : results)
        if (rc != SQLITE_DONE)
            return false;
    // The rows a reader kept apart while another held their partition.
    forEachPartition(readers, [&](size_t p) {
        for (GroupTable &mine : own)
            groups.mergePartition(p, mine);
    });
    *table = std::move(groups);
    return true;
}

// The list is kept, and true returned, only when every database except temp has a file on disk
// that is not in WAL journal mode, and the first one listed is main. An attached in-memory
// database (which has an empty filename) or a file in WAL mode makes the whole grouping fall back
// to a single reader.
bool SqliteProvider::readableFiles(std::vector<std::pair<QByteArray, QByteArray>> *files)
{
    ExecResult r;
    Error e;
    if (!runOne(QStringLiteral("PRAGMA database_list"), {}, &r, &e))
        return false;
    for (const auto &row : r.rows) {
        const QByteArray schema = row.value(1).toString().toUtf8();
        if (schema == "temp")
            continue;
        const char *file = sqlite3_db_filename(m_db, schema.constData());
        if (!file || !*file)
            return false;
        ExecResult mode;
        if (!runOne(QStringLiteral("PRAGMA \"%1\".journal_mode").arg(QString::fromUtf8(schema)), {}, &mode, &e)
            || mode.rows.isEmpty()
            || mode.rows.first().value(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0)
            return false;
        files->emplace_back(schema, QByteArray(file));
    }
    return !files->empty() && files->front().first == "main";
}

// Each temporary object's name is matched as a whole word, ignoring case, anywhere in the texts,
// except the name given as `besides`. If the temporary objects cannot be listed, the answer is
// true, so the caller falls back to a single reader.
bool SqliteProvider::namesTemporaryObject(const QString &texts, const QString &besides)
{
    ExecResult r;
    Error e;
    if (!runOne(QStringLiteral("SELECT name FROM temp.sqlite_master"), {}, &r, &e))
        return true;
    for (const auto &row : r.rows) {
        const QString name = row.value(0).toString();
        const QRegularExpression named(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(name)),
                                       QRegularExpression::CaseInsensitiveOption);
        if (name.compare(besides, Qt::CaseInsensitive) != 0 && texts.contains(named))
            return true;
    }
    return false;
}

// The wait runs in 50 ms slices. Once the deadline has passed, every slice sets m_interrupted and
// interrupts each worker connection published so far. It repeats on every slice because a reader
// may open its connection after the first interrupt. The loop ends only when every worker has
// finished.
void SqliteProvider::waitForReaders(ReadersDone &done, size_t others, std::vector<std::atomic<sqlite3 *>> &reading)
{
    std::unique_lock<std::mutex> lock(done.mutex);
    while (done.count < others) {
        done.changed.wait_for(lock, std::chrono::milliseconds(50));
        if (done.count >= others || !pastDeadline())
            continue;
        m_interrupted = true;
        for (std::atomic<sqlite3 *> &db : reading) // again at each wake: a reader may open later
            if (sqlite3 *open = db.load())
                sqlite3_interrupt(open);
    }
}

// This returns false so that callers can write `return fail(err)`. The error is the connection's
// latest one.
bool SqliteProvider::fail(Error *err)
{
    *err = errorFromSqlite(m_db);
    return false;
}

// ROLLBACK is sent only when the engine still has a transaction open. The depth and the savepoints
// are always reset.
void SqliteProvider::rollbackAll()
{
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_depth = 0;
    m_savepoints.clear();
    if (m_cancelledLevels == 0) // a cancelled transaction keeps its name until the caller ends it
        m_tranName.clear();
}

// SAVE requires an open transaction. The savepoint name is quoted with its inner quotes doubled
// and recorded in lower case. A named ROLLBACK rolls back everything when the name is the
// transaction's own name or when no transaction is open. Otherwise it rolls back to the latest
// savepoint of that name and forgets every savepoint after it. For example, with the list [a, b,
// a, c], ROLLBACK TO a keeps [a, b, a].
bool SqliteProvider::runSavepoint(sqldialect::SqliteStatement::Kind kind, const QString &name, Error *err)
{
    const QByteArray quoted = '"' + name.toUtf8().replace('"', "\"\"") + '"';
    if (kind == sqldialect::SqliteStatement::Save) {
        if (m_depth == 0) {
            *err = providerError(DB_E_ERRORSINCOMMAND, 628, QStringLiteral("25000"),
                                 QStringLiteral("No se puede emitir SAVE TRANSACTION si no hay ninguna "
                                                "transacción activa."));
            return false;
        }
        if (sqlite3_exec(m_db, ("SAVEPOINT " + quoted).constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(err);
        m_savepoints.append(name.toLower());
        return true;
    }
    const bool whole = !m_tranName.isEmpty() && name.toLower() == m_tranName;
    // With cancelled levels, cancelledTransaction always sets the error and returns true, so every
    // rollback to a savepoint fails until the whole transaction is rolled back.
    if (m_cancelledLevels > 0 && !whole)
        return !cancelledTransaction(err);
    if (whole || m_depth == 0) {
        m_cancelledLevels = 0;
        rollbackAll();
        return true;
    }
    if (!m_savepoints.contains(name.toLower())) {
        *err = noSuchSavepoint(name);
        return false;
    }
    if (sqlite3_exec(m_db, ("ROLLBACK TO " + quoted).constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(err);
    // the savepoints made after it are gone, as on the server
    m_savepoints.resize(m_savepoints.lastIndexOf(name.toLower()) + 1);
    return true;
}

// The larger of the two counts is kept. For example, a cancellation of 1 level followed by one of
// 2 leaves 2.
void SqliteProvider::cancelTransaction(int levels)
{
    m_cancelledLevels = qMax(m_cancelledLevels, levels);
    rollbackAll();
}

QString SqliteProvider::cancelledText()
{
    return QStringLiteral("La transacción se canceló al vencer el tiempo de espera y se revirtió: no se guardó "
                          "ninguno de sus cambios.");
}

// While any level is cancelled, every new statement fails with this error. A ROLLBACK, or one
// COMMIT for each cancelled level, clears it.
bool SqliteProvider::cancelledTransaction(Error *err) const
{
    if (m_cancelledLevels == 0)
        return false;
    *err = providerError(DB_E_ERRORSINCOMMAND, kNativeCancelledTransaction, QStringLiteral("25000"),
                         cancelledText()
                             + QStringLiteral(" Termine la transacción (ROLLBACK TRANSACTION) antes de ejecutar "
                                              "otra instrucción."));
    return true;
}

// Only the outermost BEGIN starts an engine transaction and takes the name; a nested BEGIN only
// adds a level. Each COMMIT removes one level, and only the last one commits. While levels are
// cancelled, each COMMIT fails and removes one of them: with 2 cancelled levels, two COMMITs fail
// and the second clears the name. Every other kind acts as a full ROLLBACK.
bool SqliteProvider::runControl(sqldialect::SqliteStatement::Kind kind, Error *err, const QString &name)
{
    using K = sqldialect::SqliteStatement;
    if (kind == K::Begin) {
        if (cancelledTransaction(err))
            return false;
        if (m_depth == 0 && sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            return fail(err);
        if (m_depth == 0) {
            m_savepoints.clear();
            m_tranName = name.toLower();
        }
        ++m_depth;
        return true;
    }
    if (kind == K::Commit) {
        if (m_cancelledLevels > 0) { // nothing of it was kept: one level of the cancelled transaction ends
            if (--m_cancelledLevels == 0)
                m_tranName.clear();
            *err = providerError(DB_E_ERRORSINCOMMAND, kNativeCancelledTransaction, QStringLiteral("25000"),
                                 cancelledText());
            return false;
        }
        if (m_depth == 0) {
            *err = providerError(
                DB_E_ERRORSINCOMMAND, 3902, QStringLiteral("25000"),
                QStringLiteral("La solicitud COMMIT TRANSACTION no tiene la correspondiente BEGIN TRANSACTION."));
            return false;
        }
        // The name is cleared before COMMIT runs, so it is kept aside to be restored if the commit
        // is busy.
        const QString kept = m_tranName;
        if (m_depth == 1) {
            m_savepoints.clear();
            m_tranName.clear();
        }
        // A busy COMMIT leaves the engine's transaction open, so depth 1 and the name come back
        // and the caller can send COMMIT again. Any other failure rolls everything back.
        if (--m_depth == 0 && sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const bool r = fail(err);
            if (isBusy(*err)) { // the transaction stays open: the commit may be asked again
                m_depth = 1;
                m_tranName = kept;
                return r;
            }
            rollbackAll();
            return r;
        }
        return true;
    }
    // ROLLBACK without a transaction is passed over; it ends a cancelled one
    m_cancelledLevels = 0;
    rollbackAll();
    return true;
}

// The value follows its storage class. An integer becomes a bool only for adBoolean columns. A
// text in an adDBTimeStamp column becomes a date, or a date-time when it carries a time, only when
// sqlitefn::parseDateParts accepts it; otherwise the text is returned as it is.
QVariant SqliteProvider::columnValue(sqlite3_stmt *st, int c, int adoType)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER: {
        const qlonglong v = sqlite3_column_int64(st, c);
        if (adoType == adBoolean)
            return QVariant(v != 0);
        return v;
    }
    case SQLITE_FLOAT: return sqlite3_column_double(st, c);
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(st, c);
        return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(st, c));
    }
    case SQLITE_NULL: return QVariant();
    default: {
        const QString s =
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
        if (adoType == adDBTimeStamp) {
            QDate d;
            QTime t;
            bool withTime = false;
            if (sqlitefn::parseDateParts(s, &d, &t, &withTime))
                return withTime ? QVariant(QDateTime(d, t)) : QVariant(d);
        }
        return s;
    }
    }
}

// A text that the batch's check has already prepared is accepted without being prepared again. A
// text that does not prepare at all is accepted here as well, so that the real prepare reports its
// own error. Only a first statement followed by something the engine would run is refused.
bool SqliteProvider::isOneStatement(const QString &text, Error *err)
{
    const QByteArray utf8 = text.toUtf8();
    if (!m_checked.isEmpty() && m_checked.contains(utf8))
        return true; // the batch's check found it one
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    const CallerPrepare caller(this);
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st, &tail);
    sqlite3_finalize(st);
    if (rc != SQLITE_OK || !st || nothingMoreToRun(m_db, tail, utf8.constData() + utf8.size()))
        return true;
    *err = secondStatement();
    return false;
}

// Each statement in the text runs in turn, with the same parameter list bound to every one of
// them. Each writing statement adds its rows to rowsAffected, and each statement with columns
// replaces out's rows while keeping the count. For example, "UPDATE ... (3 rows); SELECT ..."
// returns the SELECT's rows with rowsAffected 3. The first failure returns through fail;
// statements before it have already run.
bool SqliteProvider::runOne(const QString &sql, const QVariantList &params, ExecResult *out, Error *err)
{
    const QByteArray utf8 = sql.toUtf8();
    const char *tail = utf8.constData();
    const char *end = tail + utf8.size();
    while (tail < end) {
        sqlite3_stmt *st = nullptr;
        const char *next = nullptr;
        // take() removes the statement from m_checked, so this loop now owns it and finalises it
        // below like any other.
        if (tail == utf8.constData() && !m_checked.isEmpty() && (st = m_checked.take(utf8)) != nullptr) {
            next = end; // prepared by the batch's check: one statement, the whole text
        } else {
            // The authorizer restricts this prepare only when the text comes through runCaller.
            const CallerPrepare caller(this, m_callerRun);
            if (sqlite3_prepare_v2(m_db, tail, int(end - tail), &st, &next) != SQLITE_OK)
                return fail(err);
        }
        // When the engine gives no statement and its tail has not advanced, it reads no further
        // (for example, at a NUL), so the rest of the text never runs.
        if (!st && (!next || next <= tail))
            break; // the engine reads no further (a NUL): nothing more runs
        tail = next;
        if (!st)
            continue; // blank or comment
        if (!bindParameters(st, params, err)) {
            sqlite3_finalize(st);
            return false;
        }
        // a statement that may write counts the rows it changes itself
        const bool writes = !sqlite3_stmt_readonly(st);
        const sqlite3_int64 totalBefore = sqlite3_total_changes64(m_db);
        TriggerRuns triggers;
        // The trace is installed only around writing statements, so triggerStarted sees just the
        // triggers they fire. It is removed before the statement is finalised, on success and on
        // failure alike.
        if (writes)
            sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &SqliteProvider::triggerStarted, &triggers);
        int rc = sqlite3_step(st);
        // the columns read once the statement has run its first step: one
        // the batch's check prepared is made again there when the schema
        // changed since (a column an earlier statement added)
        const int cols = sqlite3_column_count(st);
        ExecResult r;
        QVector<bool> typed(cols, false);
        if (cols > 0) {
            r.hasRows = true;
            for (int c = 0; c < cols; ++c) {
                r.names.append(QString::fromUtf8(sqlite3_column_name(st, c)));
                const char *decl = sqlite3_column_decltype(st, c);
                r.types.append(adoTypeForDecl(decl ? QString::fromUtf8(decl) : QString(), SQLITE_TEXT));
                typed[c] = decl != nullptr;
            }
        }
        // A column without a declared type takes its type from its first non-null value, and keeps
        // it for the rows that follow. For example, "SELECT 1+1" starts as adVarWChar and becomes
        // adInteger at its first row.
        for (; rc == SQLITE_ROW; rc = sqlite3_step(st)) {
            QVector<QVariant> row(cols);
            for (int c = 0; c < cols; ++c) {
                if (!typed[c] && sqlite3_column_type(st, c) != SQLITE_NULL) {
                    r.types[c] = adoTypeForDecl(QString(), sqlite3_column_type(st, c));
                    typed[c] = true;
                }
                row[c] = columnValue(st, c, r.types[c]);
            }
            r.rows.append(row);
        }
        if (writes)
            sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return fail(err);
        if (cols > 0) {
            const long affected = out->rowsAffected;
            *out = std::move(r);
            out->rowsAffected = affected;
        } else if (writes) {
            out->rowsAffected += long(rowsChanged(totalBefore, triggers));
        }
    }
    return true;
}

// For the statements that a trigger runs, the engine passes trace text that begins with "--
// TRIGGER " followed by the trigger's name. Only the first trigger seen is remembered, and `times`
// counts how often that same trigger starts. Every other statement is ignored. The callback always
// returns 0.
int SqliteProvider::triggerStarted(unsigned, void *p, void *, void *x)
{
    static constexpr std::string_view kTrigger = "-- TRIGGER ";
    const char *text = static_cast<const char *>(x);
    if (!text || std::strncmp(text, kTrigger.data(), kTrigger.size()) != 0)
        return 0;
    auto *d = static_cast<TriggerRuns *>(p);
    const char *name = text + kTrigger.size();
    if (!d->any) {
        d->any = true;
        d->first = QByteArray(name);
    }
    if (d->first == name)
        ++d->times;
    return 0;
}

// sqlite3_changes64 keeps the count of an earlier statement when this one changed nothing
// directly, so it is trusted only when the total changed. When there is no direct change and a
// trigger ran, the runs of the first trigger are counted when it belongs to a view. For example,
// an UPDATE of a view that reaches 4 rows fires that view's trigger 4 times and reports 4.
qint64 SqliteProvider::rowsChanged(sqlite3_int64 totalBefore, const TriggerRuns &triggers)
{
    const qint64 direct = sqlite3_total_changes64(m_db) != totalBefore ? sqlite3_changes64(m_db) : 0;
    if (direct > 0 || !triggers.any)
        return direct;
    return viewTrigger(triggers.first) ? triggers.times : 0;
}

// The trigger is looked up in both temp and main, and its table is compared with the view names of
// both, ignoring case. A prepare that fails answers false.
bool SqliteProvider::viewTrigger(const QByteArray &name)
{
    static constexpr char kSql[] =
        "SELECT 1 FROM (SELECT tbl_name FROM sqlite_temp_master WHERE type = 'trigger' AND name = ?1 UNION ALL "
        "SELECT tbl_name FROM sqlite_master WHERE type = 'trigger' AND name = ?1) t WHERE EXISTS (SELECT 1 FROM "
        "sqlite_temp_master v WHERE v.type = 'view' AND lower(v.name) = lower(t.tbl_name) UNION ALL SELECT 1 "
        "FROM sqlite_master v WHERE v.type = 'view' AND lower(v.name) = lower(t.tbl_name))";
    sqlite3_stmt *st = nullptr;
    bool view = false;
    if (sqlite3_prepare_v2(m_db, kSql, -1, &st, nullptr) == SQLITE_OK && st) {
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        view = sqlite3_step(st) == SQLITE_ROW;
    }
    sqlite3_finalize(st);
    return view;
}

// Without an argument, the result is the ROWCOUNT in force, or -1 when there is none. With an
// argument and no ROWCOUNT, the argument is returned unchanged. With a ROWCOUNT of 10, an argument
// of 25 gives 10, 5 gives 5, and -1 gives 10.
void SqliteProvider::fnRowCount(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const qint64 rows = static_cast<SqliteProvider *>(sqlite3_user_data(ctx))->m_rowCount;
    if (argc == 0) {
        sqlite3_result_int64(ctx, rows > 0 ? rows : -1);
        return;
    }
    if (rows <= 0) {
        sqlite3_result_value(ctx, argv[0]);
        return;
    }
    const qint64 own = sqlite3_value_int64(argv[0]);
    sqlite3_result_int64(ctx, own < 0 ? rows : qMin(own, rows));
}

// The engine evaluates the expression and quote() returns it as an SQL literal. For example, 1+1
// gives "2" and 'a'||'b' gives "'ab'". Anything that fails to prepare or does not yield a row
// returns false and leaves *literal unchanged.
bool SqliteProvider::constantLiteral(const QString &expression, QString *literal)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = (QStringLiteral("SELECT quote(") + expression + QLatin1Char(')')).toUtf8();
    int rc = SQLITE_OK;
    {
        const CallerPrepare caller(this); // the caller's default
        rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr);
    }
    const bool ok = rc == SQLITE_OK && st && sqlite3_step(st) == SQLITE_ROW;
    if (ok)
        *literal = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return ok;
}

// The passes run in a fixed order, each on the output of the one before. A maxRecursion given by
// the caller (0 or more) overrides the one written in an OPTION clause of the text. The column
// names a bounded recursion needs come from preparing its SELECT on this connection. Defaults are
// folded into literals through constantLiteral.
QString SqliteProvider::forSqlite(QString sql, const sqldialect::BatchVariables *vars, int maxRecursion)
{
    sql = sqliterules::globalTempTables(sql);
    const int written = sqliterules::takeMaxRecursion(&sql); // an OPTION clause left in the text
    const int levels = maxRecursion >= 0 ? maxRecursion : written;
    sql = sqliterules::boundRecursion(sql, levels, [this](const QString &select) {
        QStringList names;
        sqlite3_stmt *st = nullptr;
        const QByteArray utf8 = select.toUtf8();
        const CallerPrepare caller(this);
        if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st, nullptr) == SQLITE_OK && st)
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                names << QString::fromUtf8(sqlite3_column_name(st, c));
        sqlite3_finalize(st);
        return names;
    });
    sql = sqliterules::cutIsNullToFirstType(sql, vars ? vars->base : 0, vars ? vars->types : QStringList());
    sql = sqliterules::foldDefaults(
        sql, [this](const QString &expression, QString *literal) { return constantLiteral(expression, literal); });
    return sqliterules::collateTextColumns(sql);
}

// A global schema that cannot be attached does not stop the open. Its reason is logged once for
// this folder, and m_global keeps it so that later creations can report it.
void SqliteProvider::attachGlobal(const QString &folder)
{
    if (!m_global.attach(m_db, folder))
        sqliteLogOnce(QStringLiteral("rp_global\n") + folder, QStringLiteral("Tablas temporales globales"),
                      m_global.unavailable());
}

// For counted numbering, the first row after kCountedBase takes the seed and each later row adds
// one step. Otherwise, with step 10 and seed 1, rowid 1 gives 1 and rowid 2 gives 11. With step 10
// and seed 100, the sequence starts at 90, so the first rowid, 91, gives 91 + 9 = 100.
qint64 SqliteProvider::Numbering::numberOf(qint64 rowid) const
{
    if (counted())
        return seed + (rowid - kCountedBase - 1) * step;
    return seed < step && rowid == 1 ? seed : rowid + step - 1;
}

// The sequence row makes the first rowid land where numberOf and the trigger expect it. A step of
// 1 that is not counted needs no trigger. Otherwise an AFTER INSERT trigger rewrites each new key
// with the same formula that numberOf applies, and the trigger's name encodes the step, the seed
// and the table so that readSteps can rebuild m_stepped from it.
bool SqliteProvider::number(const sqliterules::IdentityNumbering &n, Error *err)
{
    const Numbering written{n.step, n.seed};
    // Counted numbering keeps the written step and seed as they are. Any other numbering uses at
    // least 1 for each.
    const Numbering how = written.counted() ? written : Numbering{qMax<qint64>(1, n.step), qMax<qint64>(1, n.seed)};
    const QString &schema = n.schema;
    ExecResult r;
    if (!runOne(QStringLiteral("INSERT INTO %1.sqlite_sequence (name, seq) VALUES (?1, ?2)").arg(schema),
                {n.name, how.counted() ? kCountedBase : qMax<qint64>(0, how.seed - how.step)}, &r, err))
        return false;
    if (how.step == 1 && !how.counted())
        return true;
    const QString trigger = QStringLiteral("\"rp_identidad_%1_%2_%3\"")
                                .arg(how.step)
                                .arg(how.seed)
                                .arg(QString(n.name).replace(QLatin1Char('"'), QLatin1String("\"\"")));
    const QString moved = how.counted()
        ? QStringLiteral("%1 + (NEW.%2 - %3 - 1) * %4").arg(how.seed).arg(n.column).arg(kCountedBase).arg(how.step)
        : how.seed < how.step ? QStringLiteral("CASE WHEN NEW.%1 = 1 THEN %2 ELSE NEW.%1 + %3 END")
                                    .arg(n.column)
                                    .arg(how.seed)
                                    .arg(how.step - 1)
                              : QStringLiteral("NEW.%1 + %2").arg(n.column).arg(how.step - 1);
    // a table of the file keeps its trigger; a temporary or global
    // temporary one's goes with the connection (a trigger's body names
    // its table without the schema)
    const bool ownTrigger = n.temporary || schema != QLatin1String("main");
    if (!runOne(QStringLiteral("CREATE %1 TRIGGER %2 AFTER INSERT ON %3 BEGIN UPDATE %6 SET %4 = %5 WHERE %4 = "
                               "NEW.%4; END")
                    .arg(ownTrigger ? QStringLiteral("TEMP") : QString(), trigger, n.table, n.column, moved, n.bare),
                {}, &r, err))
        return false;
    m_stepped.insert(n.name.toLower(), how);
    return true;
}

// This applies only when IDENTITY_INSERT is on for a table with a stepping trigger. The INSERT's
// target may carry a schema prefix and may be quoted with "" or [] or bare, and it is compared in
// lower case. For example, INSERT INTO main."Pedidos" matches "pedidos".
bool SqliteProvider::explicitKeys(const QString &sql) const
{
    if (m_identityInsert.isEmpty() || !m_stepped.contains(m_identityInsert))
        return false;
    static const QRegularExpression insert(
        QStringLiteral("^\\s*INSERT\\s+(?:OR\\s+\\w+\\s+)?INTO\\s+(?:\\w+\\.)?(?:\"([^\"]+)\"|\\[([^\\]]+)\\]|(\\w+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = insert.match(sql);
    const QString table = m.captured(1) + m.captured(2) + m.captured(3);
    return m.hasMatch() && table.toLower() == m_identityInsert;
}

// Inside a savepoint, the table's stepping triggers in temp and main are dropped, the INSERT runs
// as written, and each trigger is recreated from its stored SQL. A failure at any step rolls back
// to the savepoint, so the triggers return with the rows undone.
bool SqliteProvider::runExplicitKeys(const QString &sql, const QVariantList &params, ExecResult *out, Error *err)
{
    ExecResult triggers;
    if (!runOne(QStringLiteral("SELECT 'temp', name, sql FROM sqlite_temp_master WHERE type = 'trigger' AND name "
                               "LIKE 'rp_identidad_%' AND lower(tbl_name) = ?1 UNION ALL SELECT 'main', name, sql "
                               "FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'rp_identidad_%' AND "
                               "lower(tbl_name) = ?1"),
                {m_identityInsert}, &triggers, err))
        return false;
    if (sqlite3_exec(m_db, "SAVEPOINT rp_explicitas", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(err);
    bool ok = true;
    for (const auto &row : std::as_const(triggers.rows)) {
        ExecResult r;
        ok = ok
            && runOne(QStringLiteral("DROP TRIGGER %1.\"%2\"")
                          .arg(row.value(0).toString(),
                               row.value(1).toString().replace(QLatin1Char('"'), QLatin1String("\"\""))),
                      {}, &r, err);
    }
    ok = ok && runPlain(sql, params, out, err);
    for (const auto &row : std::as_const(triggers.rows)) {
        ExecResult r;
        ok = ok && runOne(row.value(2).toString(), {}, &r, err);
    }
    // The result of the release or the rollback is not checked.
    sqlite3_exec(m_db, ok ? "RELEASE rp_explicitas" : "ROLLBACK TO rp_explicitas; RELEASE rp_explicitas", nullptr,
                 nullptr, nullptr);
    m_lastRow = -1; // @@IDENTITY: the key given, not moved by a step
    return ok;
}

// The update hook records the table (in lower case) and the rowid of each inserted row, but only
// while some table has a stepping trigger.
void SqliteProvider::rowWritten(void *p, int op, const char *, const char *table, sqlite3_int64 rowid)
{
    auto *self = static_cast<SqliteProvider *>(p);
    if (op != SQLITE_INSERT || self->m_stepped.isEmpty())
        return;
    self->m_lastTable = QString::fromUtf8(table).toLower();
    self->m_lastRow = rowid;
}

// The stepping is applied only when the engine's last rowid is the row the update hook recorded.
// Any other row uses a default Numbering, as does a table that is not in m_stepped.
void SqliteProvider::fnLastInsert(sqlite3_context *ctx, int, sqlite3_value **)
{
    auto *self = static_cast<SqliteProvider *>(sqlite3_user_data(ctx));
    const sqlite3_int64 last = sqlite3_last_insert_rowid(sqlite3_context_db_handle(ctx));
    const Numbering how = last == self->m_lastRow ? self->m_stepped.value(self->m_lastTable) : Numbering{};
    sqlite3_result_int64(ctx, how.numberOf(last));
}

// A trigger named "rp_identidad_10_100_orden_linea" loses its 13-character prefix and splits on
// '_' into 10, 100 and "orden", "linea". The parts from the third on are joined again, so the
// table "orden_linea" gets step 10 and seed 100. Names with fewer than three parts are skipped.
// Only triggers kept in the file's own schema are read.
void SqliteProvider::readSteps()
{
    m_stepped.clear();
    ExecResult r;
    Error e;
    if (!runOne(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE "
                               "'rp_identidad_%'"),
                {}, &r, &e))
        return;
    for (const auto &row : std::as_const(r.rows)) {
        const QStringList parts = row.value(0).toString().mid(13).split(QLatin1Char('_'));
        if (parts.size() >= 3)
            m_stepped.insert(parts.mid(2).join(QLatin1Char('_')).toLower(),
                             Numbering{parts[0].toLongLong(), parts[1].toLongLong()});
    }
}

// A variable's number counts after the parameters. For example, with two parameters (base 2),
// rp_var(3) reads values[0]. A number outside the list, or no batch in progress, sets an SQL error
// on the call and returns null.
sqldialect::BatchVariables *SqliteProvider::variablesOf(sqlite3_context *ctx, sqlite3_value *number, int *idx)
{
    auto *self = static_cast<SqliteProvider *>(sqlite3_user_data(ctx));
    sqldialect::BatchVariables *vars = self ? self->m_vars : nullptr;
    *idx = vars ? int(sqlite3_value_int64(number)) - vars->base - 1 : -1;
    if (!vars || *idx < 0 || *idx >= vars->values.size()) {
        sqlite3_result_error(ctx, "rp_var: no such variable", -1);
        return nullptr;
    }
    return vars;
}

// Null and invalid values give SQL NULL. The integer kinds and bools give integers, and byte
// arrays give blobs. Everything else becomes UTF-8 text copied by the engine.
void SqliteProvider::resultOf(sqlite3_context *ctx, const QVariant &value)
{
    const QVariant v = bindable(value);
    if (v.isNull() || !v.isValid()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Bool: sqlite3_result_int64(ctx, v.toLongLong()); return;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_result_double(ctx, v.toDouble()); return;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_result_blob(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    default: {
        const QByteArray b = v.toString().toUtf8();
        sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        return;
    }
    }
}

void SqliteProvider::fnVar(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    int idx = -1;
    if (sqldialect::BatchVariables *vars = variablesOf(ctx, argv[0], &idx))
        resultOf(ctx, vars->values.at(idx));
}

// The SQL value is converted to the variable's declared type before it is stored. The stored value
// is then returned, so rp_set can sit inside an expression and yield what was assigned.
void SqliteProvider::fnSet(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    int idx = -1;
    sqldialect::BatchVariables *vars = variablesOf(ctx, argv[0], &idx);
    if (!vars)
        return;
    QVariant v;
    switch (sqlite3_value_type(argv[1])) {
    case SQLITE_INTEGER: v = qlonglong(sqlite3_value_int64(argv[1])); break;
    case SQLITE_FLOAT: v = sqlite3_value_double(argv[1]); break;
    case SQLITE_BLOB:
        v = QByteArray(static_cast<const char *>(sqlite3_value_blob(argv[1])), sqlite3_value_bytes(argv[1]));
        break;
    case SQLITE_NULL: break;
    default:
        v = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[1])),
                              sqlite3_value_bytes(argv[1]));
    }
    vars->values[idx] = sqldialect::BatchVariables::converted(v, vars->types.value(idx));
    resultOf(ctx, vars->values.at(idx));
}

// Only a CREATE TABLE whose target is a "##" name in the global schema goes through
// m_global.create, which runs the statement itself. Doubled quotes in the name are undone. Each
// name is recorded once, so close() drops it whatever the number of times it was created.
bool SqliteProvider::runPlain(const QString &text, const QVariantList &params, ExecResult *out, Error *err)
{
    // a global temporary table this connection makes carries this
    // process as its owner, and goes when the connection closes
    static const QRegularExpression made(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(?:IF\\s+NOT\\s+EXISTS\\s+)?%1\\.\"(##(?:[^\"]|\"\")*)\"")
            .arg(QLatin1String(sqliterules::kGlobalSchema)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = made.match(text);
    if (!m.hasMatch())
        return runPlainStatement(text, params, out, err);
    const QString name = m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\""));
    if (!m_global.create(m_db, name, [&] { return runPlainStatement(text, params, out, err); })) {
        if (err && !m_global.unavailable().isEmpty())
            err->Description = m_global.unavailable(); // why, rather than the engine's unknown database
        return false;
    }
    if (!m_globalTables.contains(name))
        m_globalTables.append(name);
    return true;
}

// A text that is not CREATE ... AS runs as the caller's statement, and when it declares identity
// numbering the numbering is set up after it. A CREATE ... AS first learns the SELECT's columns
// through an empty temporary copy, then creates the table with those columns, each with COLLATE
// NOCASE and, where the rewriting noted one, the server's exact type. Only then are the rows
// inserted. For example, "AS SELECT id, nombre FROM c" creates "id" and "nombre" and reports the
// rows copied into them.
bool SqliteProvider::runPlainStatement(const QString &text, const QVariantList &params, ExecResult *out, Error *err)
{
    if (!isOneStatement(text, err))
        return false;
    QString head, name, select;
    if (!sqliterules::splitCreateAs(text, &head, &name, &select)) {
        sqliterules::IdentityNumbering numbering;
        if (!sqliterules::identityNumbering(text, &numbering))
            return runCaller(text, params, out, err);
        return runCaller(text, params, out, err) && number(numbering, err);
    }
    ExecResult shape;
    if (!runCaller(QStringLiteral("DROP TABLE IF EXISTS temp.rp_forma; CREATE TEMP TABLE rp_forma AS SELECT * FROM "
                                  "(%1) LIMIT 0")
                       .arg(select),
                   params, &shape, err))
        return false;
    ExecResult columns;
    const bool read =
        runOne(QStringLiteral("SELECT name, type FROM pragma_table_info('rp_forma', 'temp')"), {}, &columns, err);
    // The temporary copy is dropped whether the read succeeded or not; the drop's own result is
    // not checked.
    runOne(QStringLiteral("DROP TABLE temp.rp_forma"), {}, &shape, err);
    if (!read)
        return false;
    // SQLite's kind of each column, or the server's exact type the rewriting noted
    const QStringList exact = sqliterules::createdTypes(select);
    QStringList defs;
    for (qsizetype c = 0; c < columns.rows.size(); ++c)
        defs << QStringLiteral("\"%1\" %2 COLLATE NOCASE")
                    .arg(columns.rows[c].value(0).toString().replace(QLatin1Char('"'), QLatin1String("\"\"")),
                         exact.value(c).isEmpty() ? columns.rows[c].value(1).toString() : exact.value(c));
    ExecResult made;
    if (!runCaller(head + QStringLiteral(" (") + defs.join(QStringLiteral(", ")) + QLatin1Char(')'), {}, &made, err))
        return false;
    ExecResult filled;
    if (!runCaller(QStringLiteral("INSERT INTO %1 SELECT * FROM (%2)").arg(name, select), params, &filled, err))
        return false;
    out->rowsAffected += filled.rowsAffected;
    return true;
}

// 0 means no deadline, because CallDeadline sets one only for a positive time-out.
void SqliteProvider::setCommandTimeout(int seconds)
{
    m_timeout = std::chrono::seconds(qMax(0, seconds));
}

// A negative limit makes busyWait use the process-wide one. Changing whether the wait is shared
// clears a wait that has already run out.
void SqliteProvider::setBusyWait(int ms, bool shared)
{
    m_busyLimitMs = ms;
    if (shared != m_busyShared)
        m_busyRanOut = false;
    m_busyShared = shared;
}

// The engine calls this with count 0 at the start of each wait, and gives up on SQLITE_BUSY when
// it returns 0. A wait that already ran out, or a limit of 0 or less, gives up at once. The sleeps
// grow along the table and are cut to the time left. For example, with a 30 ms limit the sleeps
// are about 1, 2, 5, 10 and 12 ms, and the next call gives up.
int SqliteProvider::busyWait(void *p, int count)
{
    auto *self = static_cast<SqliteProvider *>(p);
    const int limit = self->m_busyLimitMs < 0 ? g_busyTimeoutMs : self->m_busyLimitMs;
    if (count == 0) {
        if (self->m_busyRanOut || limit <= 0)
            return 0;
        self->m_busyBegun = Clock::now();
        g_busyWaits.fetch_add(1);
        g_lastBusyWaitMs.store(limit);
    }
    const auto left = std::chrono::milliseconds(limit) - (Clock::now() - self->m_busyBegun);
    if (left <= Clock::duration::zero()) {
        // The wait is remembered as run out only inside a provider call or when shared, so later
        // waits in that call (or, when shared, everywhere) give up at once.
        self->m_busyRanOut = self->m_calls > 0 || self->m_busyShared;
        return 0;
    }
    static constexpr int kSleepMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    const qint64 step = kSleepMs[std::min(size_t(count), std::size(kSleepMs) - 1)];
    sqlite3_sleep(int(std::min(step, qint64(std::chrono::ceil<std::chrono::milliseconds>(left).count()))));
    return 1;
}

// With no deadline set, the answer is always no. While parts are read, the deadline is never
// earlier than one time-out after the latest part began, so the time-out applies to each part.
// Each change in the statistics build's move counter starts a whole new time-out from now.
bool SqliteProvider::pastDeadline()
{
    if (m_deadline == Clock::time_point{})
        return false;
    if (m_partsBegun) {
        const Clock::time_point begun{Clock::duration(m_partsBegun->load(std::memory_order_relaxed))};
        m_deadline = std::max(m_deadline, begun + m_timeout);
    }
    const size_t built = m_buildMoves.load(std::memory_order_relaxed);
    if (built != m_buildSeen) {
        m_buildSeen = built;
        m_deadline = Clock::now() + m_timeout;
    }
    return Clock::now() >= m_deadline;
}

// The wait pump runs on every progress call, deadline or not. Returning 1 makes the engine
// interrupt the running statement, and m_interrupted lets the calling code tell a time-out apart
// from other failures.
int SqliteProvider::onProgress(void *p)
{
    auto *self = static_cast<SqliteProvider *>(p);
    sqlitefn::progressPump(nullptr);
    if (!self->pastDeadline())
        return 0;
    self->m_interrupted = true;
    return 1;
}

SqliteProvider *SqliteProvider::owning(sqlite3 *db)
{
    const std::lock_guard<std::mutex> lock(g_ownersLock);
    const auto found = g_owners.find(db);
    return found == g_owners.end() ? nullptr : found->second;
}

// The schema view is refreshed before each rewrite. The rewriting knows whether a ROWCOUNT is in
// force. A refusal yields a null string with *err set, and a text that is accepted is then adapted
// without batch variables.
QString SqliteProvider::statementText(const QString &sql, const QVariantList &params, Error *err)
{
    m_schema.refresh();
    int maxRecursion = -1;
    QString refusal;
    const QString rewritten =
        sqldialect::rewriteStatement(sql, &params, &m_schema, &maxRecursion, &refusal, m_rowCount != 0);
    if (rewritten.isNull()) {
        *err = refusedText(refusal);
        return QString();
    }
    return forSqlite(rewritten, nullptr, maxRecursion);
}

// When nothing outer holds a deadline, this call's deadline ends as it returns, so the caller's
// later steps run without one. A text that opens with an rp_error call is stepped once here, and a
// step without a row returns its error instead of the statement. The caller owns and finalises
// what is returned.
sqlite3_stmt *SqliteProvider::prepareStatement(const QString &sql, const QVariantList &params, Error *err)
{
    const CallDeadline deadline(this);
    if (!m_db || cancelledTransaction(err))
        return nullptr;
    const QString text = statementText(sql, params, err);
    if (text.isNull())
        return nullptr;
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    const CallerPrepare caller(this);
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st, &tail) != SQLITE_OK || !st) {
        *err = errorFromSqlite(m_db);
        sqlite3_finalize(st);
        return nullptr;
    }
    if (!nothingMoreToRun(m_db, tail, utf8.constData() + utf8.size())) {
        *err = secondStatement();
        sqlite3_finalize(st);
        return nullptr;
    }
    // a statement the server refuses when it compiles it, whatever its rows: refused now
    if (text.startsWith(QLatin1String("SELECT rp_error(")) && sqlite3_step(st) != SQLITE_ROW) {
        *err = errorFromSqlite(m_db);
        sqlite3_finalize(st);
        return nullptr;
    }
    if (!bindParameters(st, params, err)) {
        sqlite3_finalize(st);
        return nullptr;
    }
    return st;
}

// While m_callerPrepare is false, every action is allowed. While it is true,
// sqliterules::callerMay decides, and the functions the rewriting writes, together with the
// provider's own, count as allowed calls. SQLITE_DENY makes the engine refuse to prepare the
// statement.
int SqliteProvider::authorize(void *p, int action, const char *object, const char *detail, const char *database,
                              const char *)
{
    auto *self = static_cast<SqliteProvider *>(p);
    if (!self->m_callerPrepare)
        return SQLITE_OK;
    static const auto rewriting = [](const QString &function) {
        // what the rewriting writes: the functions registered for it, and the provider's own
        static const QStringList own = {"rp_var",      "rp_set",       "rp_rowcount",
                                        "rp_lastrows", "rp_lasterror", "last_insert_rowid"};
        return sqlitefn::rewritingFunction(function) || own.contains(function, Qt::CaseInsensitive);
    };
    return sqliterules::callerMay(action, object, detail, database, rewriting) ? SQLITE_OK : SQLITE_DENY;
}

// The previous flag is restored afterwards, so a nested call leaves the outer one's setting as it
// was.
bool SqliteProvider::runCaller(const QString &sql, const QVariantList &params, ExecResult *out, Error *err)
{
    const bool was = std::exchange(m_callerRun, true);
    const bool ran = runOne(sql, params, out, err);
    m_callerRun = was;
    return ran;
}

// The provider comes back closed; open() must succeed before any other call uses the connection.
std::unique_ptr<DbProvider> createSqliteProvider()
{
    return std::make_unique<SqliteProvider>();
}

} // namespace ado
