#pragma once
// The providers behind ado::Connection. Each one opens from the connection
// text the data layer writes and runs SQL Server SQL.
//
//  - SQLite (server "LOCAL"): <program folder>/db/<Database>.sqlite, opened
//    only when the file exists; the SQL is rewritten (SqlDialect.h), the SQL
//    Server functions, a Unicode-aware LIKE/UPPER/LOWER and a SQL-Server-like
//    NOCASE collation (case and trailing blanks ignored) are registered on
//    the connection; "EXEC name args" runs a body of RP_PROCEDURES.
//  - SQL Server: QODBC with FreeTDS, from the same text.
//  - Oracle (a text naming Oracle, "Provider=OraOLEDB..."): QODBC on the data
//    source named by "Data Source".
//
// Tests replace the choice with setProviderFactory (a double that drops the
// link at a chosen statement, for example).
#include "Ado.h"

#include <functional>

struct sqlite3;
struct sqlite3_stmt;

namespace ado {

// One statement's outcome.
struct ExecResult {
    bool hasRows = false;
    QStringList names;
    QVector<int> types; // ADO type numbers
    QVector<QVector<QVariant>> rows;
    long rowsAffected = 0;
};

class DbProvider {
public:
    virtual ~DbProvider() = default;
    // "SQLite", "SQLServer", "Oracle", or a test double's name: for the
    // operator and the log; behaviour follows capabilities().
    virtual QString name() const = 0;
    virtual Capabilities capabilities() const { return {}; }
    // Opens from the connection text; on failure fills *err and returns false.
    virtual bool open(const QString &connString, int connectionTimeout, Error *err) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Runs SQL Server SQL (one statement or a script). The rows of the last
    // statement that returned rows go to *out. On failure fills *err, returns false.
    virtual bool execute(const QString &sql, const QVariantList &params, ExecResult *out, Error *err) = 0;
    // Forward-only streaming query.
    virtual QSqlQuery openQuery(const QString &sql, const QVariantList &params, Error *err) = 0;
    // See Connection::GroupRows; a provider whose server groups well itself
    // leaves it Unsupported and does not claim GroupsRows.
    virtual GroupResult groupRows(const GroupRequest &, Error *) { return GroupResult::Unsupported; }
    virtual bool beginTrans(Error *err) = 0;
    virtual bool commitTrans(Error *err) = 0;
    virtual bool rollbackTrans(Error *err) = 0;
    virtual void setCommandTimeout(int /*seconds*/) {}
    // The waits for another user's lock (Connection::setBusyWait); a server
    // waits as it does.
    virtual void setBusyWait(int /*ms*/, bool /*shared*/) {}
    virtual QStringList tableNames() = 0;
    virtual QStringList columnNames(const QString &table) = 0;
    // Primary-key columns of a table (empty when unknown).
    virtual QStringList primaryKey(const QString &table) = 0;
    virtual QSqlDatabase database() const = 0;
};

// Which provider a connection text selects.
enum class ProviderKind { SQLite, SQLServer, Oracle };
ProviderKind providerKindFor(const QString &connString);

// The standard providers.
std::unique_ptr<DbProvider> createSqliteProvider();
std::unique_ptr<DbProvider> createSqlServerProvider();
std::unique_ptr<DbProvider> createOracleProvider();
// The provider the connection text selects (through the factory when set).
std::unique_ptr<DbProvider> createProvider(const QString &connString);

// Tests: every new connection asks this factory (empty restores the standard choice).
using ProviderFactory = std::function<std::unique_ptr<DbProvider>(const QString &connString)>;
void setProviderFactory(ProviderFactory factory);

// The SQLite file a connection text names: <program folder>/db/<Database>.sqlite
// (found without regard to case).
QString sqliteFileFor(const QString &connString);
// The database file on this machine that a connection text opens: the
// embedded provider's file, empty for a server.
QString localDatabaseFile(const QString &connString);
// The ODBC text the SQL Server provider opens with:
// "DRIVER={FreeTDS};Server=H;Port=P;Database=D;UID=U;PWD=P;TDS_Version=7.4;"
// (port 1433 unless the server is written "H:P" or "H,P"; an instance
// "H\NAME" is passed as given).
QString sqlServerOdbcText(const QString &connString);
// The ODBC text of the Oracle provider: "DSN=<Data Source>;UID=<User Id>;PWD=<Password>;".
QString oracleOdbcText(const QString &connString);

// Builds an ado::Error from a provider message (maps SQLite texts onto the
// SQL Server native numbers: duplicate key 2627, reference 547, ...).
Error errorFromSqliteMessage(const QString &message);
// The same from SQLite's result code and message: a busy or locked database
// (native 1222), a full disk (1105), a damaged file (824), a read or write
// failure (823) and a read-only file (3906) get a Spanish description, the
// SQLite text going to NativeText.
Error errorFromSqlite(int resultCode, const QString &message);

// The same from the last failure of an SQLite connection.
Error errorFromSqlite(sqlite3 *db);

// The SQLite connection under an open connection of Qt's SQLite driver;
// nullptr for any other.
sqlite3 *sqliteHandle(const QSqlDatabase &db);
// `sql` (SQL Server SQL) prepared on `db`, an open connection of the SQLite
// provider, by the provider that owns it, on its one road of a statement run
// alone (rewritten, refused and ruled as every road), with its "?" bound to
// `params` as the provider binds them (dates as "yyyy-MM-dd" texts,
// date-times as "yyyy-MM-dd HH:mm:ss", true 1); the caller finalizes it.
// nullptr with *err set when it fails (a number without a value: missing
// parameters, 8144; a handle of no provider's connection).
sqlite3_stmt *prepareSqliteStatement(sqlite3 *db, const QString &sql, const QVariantList &params, Error *err);

// How long a statement of the SQLite provider waits for another user's lock
// before it fails as busy (5000 ms unless set; tests shorten it).
void setSqliteBusyTimeoutMs(int ms);
int sqliteBusyTimeoutMs();
// The waits for another user's lock the SQLite provider's connections began
// in this process (a statement refused at once, its call's wait having run
// out or its limit being 0, began none) and the limit the last one was
// given, in ms.
size_t sqliteBusyWaits();
int sqliteLastBusyWaitMs();

// Whether the readers of a grouping read in parallel find every partition of
// the groups they share held by another reader (false unless set; tests set
// it to have each reader keep every row in groups of its own, merged into the
// shared ones when every part is read, as it does with the rows of a
// partition another reader holds at that moment).
void setSqliteGroupsAlwaysHeld(bool held);

// The rows planned for a grouping in parts (GroupRequest::plannedRows, the
// caller's estimate) that make each more reader worth its cost
// (kSqliteGroupRowsPerReader unless set; tests set 1 to have the parts read
// by as many readers as there are processors, up to one per part).
constexpr size_t kSqliteGroupRowsPerReader = 131072;
void setSqliteGroupRowsPerReader(size_t rows);

// The statements that read a long table of held groups at once
// (SqliteRowReader::openOverHeldGroups): 0, unless set, for as many as the
// thread budget gives (platform::ThreadPool::StretchReaders); tests set 3 to
// have them whatever the machine.
void setSqliteStretchReaders(size_t readers);

// Whether a statement over held groups is stepped on several connections
// only where SQLite's plan of it reads them as its outermost loop, once, in
// their order (true unless set; tests set false to have the rows' own check
// of their order fail the reading).
void setSqliteStretchPlansChecked(bool checked);

// The next `count` ends of the read transaction of a reader's connection
// (ReadLease) fail, COMMIT and ROLLBACK not run, as on a connection whose
// transaction cannot be ended: tests of what follows (the connection
// closed, never kept, and its lock gone with it).
void failSqliteReadEnds(int count);

// The read-only connections the groupings read in parallel have opened in
// this process, and those kept open now for the next grouping (while a
// connection of their database is open: the program's own keeps them for
// every report's connection).
size_t sqliteReadersOpened();
size_t sqliteReadersKept();

} // namespace ado
