#pragma once
// The embedded database's provider (server "LOCAL"): one SQLite connection
// that runs the program's SQL Server SQL. The class is declared here; its
// members are defined in SqliteProvider.cpp, the batch runner's in
// SqliteBatch.cpp. Only those files include it: the rest of the program asks
// for the provider through createSqliteProvider (DbProvider.h).
#include "DbProvider.h"

#include "DbProviderInternal.h"
#include "SqlDialect.h"
#include "SqliteGlobalTables.h"
#include "SqliteGrouping.h"
#include "SqliteSchema.h"
#include "SqliteStatementRules.h"

#include <QHash>
#include <QMultiHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <vector>

namespace ado {

// What the batch runner uses of SqliteProvider.cpp.
Error refusedText(const QString &message);
Error secondStatement();
bool nothingMoreToRun(sqlite3 *db, const char *tail, const char *end);

class SqliteProvider : public DbProvider {
public:
    ~SqliteProvider() override;
    QString name() const override;
    Capabilities capabilities() const override;

    // The file a connection text names, refused before anything opens it:
    // true, *err set, for a name of no file of the databases' folder, a file
    // that is not there or cannot be read, or one of a later version.
    static bool refusedFile(const QString &connString, const QString &file, bool byPath, Error *err);

    bool open(const QString &connString, int, Error *err) override;

    // The provider's own functions and callbacks on the connection: the
    // functions that read or change this connection's own state (the batch's
    // variables, @@IDENTITY, SET ROWCOUNT, @@ROWCOUNT), the rows written, the
    // wait for another user's lock (the opening's own statements wait so too).
    void ownCallbacks();

    void close() override;

    bool isOpen() const override;
    QSqlDatabase database() const override;

    bool execute(const QString &sql, const QVariantList &params, ExecResult *out, Error *err) override;

    QSqlQuery openQuery(const QString &sql, const QVariantList &params, Error *err) override;

    // Qt's driver binds one value per placeholder, in order; the rewritten
    // statement numbers its placeholders (?1...?n) and may read one twice (a
    // stored day compared with a bound date). Each becomes a plain "?" with
    // its value in `values`; a null text when a number has no value.
    static QString plainPlaceholders(const QString &text, const QVariantList &params, QVariantList *values);

    // The engine's own text when it gave one, else the driver's (a binding
    // refused before the statement reached the engine).
    static Error errorFromQuery(const QSqlError &e);

    // The threads a grouping reads with.
    static size_t readerThreads();

    // SQLite groups by sorting every row; a report's first stage groups
    // hundreds of thousands of statistics rows into far fewer groups, which a
    // hash table does in one pass.
    // The grouping's statement prepared, when the request is sound and the
    // connection may run it; nullptr with *err set otherwise.
    sqlite3_stmt *groupingStatement(const GroupRequest &req, Error *err);

    GroupResult groupRows(const GroupRequest &req, Error *err) override;

    bool beginTrans(Error *err) override;
    bool commitTrans(Error *err) override;
    bool rollbackTrans(Error *err) override;

    QStringList tableNames() override;

    QStringList columnNames(const QString &table) override;

    QStringList primaryKey(const QString &table) override;

    // A caller's one statement (SQL Server SQL) as this connection runs it:
    // rewritten, refused as every road refuses it (the door, the server's
    // names only, what the server refuses when it compiles it), with the
    // provider's rules (forSqlite). A null text, *err set, when refused. The
    // one road of every statement run alone: openQuery, the row readers, the
    // groupings and their parts.
    QString statementText(const QString &sql, const QVariantList &params, Error *err);
    // That statement prepared on this connection (as a caller's: see
    // authorize), its "?" bound to `params`; the caller finalizes it.
    // nullptr, *err set, when it is refused or does not prepare.
    sqlite3_stmt *prepareStatement(const QString &sql, const QVariantList &params, Error *err);
    // The provider whose open connection `db` is; nullptr for none.
    static SqliteProvider *owning(sqlite3 *db);
    // The files of the connection's databases ("main" first, as schema and
    // file): false when one is in memory or a temporary one, or in WAL mode,
    // where other connections could read a later state than this one holds.
    bool readableFiles(std::vector<std::pair<QByteArray, QByteArray>> *files);
    // Whether statements to be read on other connections (`texts`) name a
    // temporary table or view of this connection's but `besides` (it may
    // hide a table of the same name, and exists only here); true too when
    // that cannot be read.
    bool namesTemporaryObject(const QString &texts, const QString &besides = QString());

private:
    // SQLite's authorizer on the connection: while a caller's statement is
    // being prepared (m_callerPrepare), what it may do (sqliterules::callerMay);
    // the program's own statements are not asked.
    static int authorize(void *p, int action, const char *object, const char *detail, const char *database,
                         const char *trigger);
    // A caller's statement being prepared (`caller`), for the authorizer.
    class CallerPrepare {
    public:
        explicit CallerPrepare(SqliteProvider *p, bool caller = true);
        ~CallerPrepare();
        CallerPrepare(const CallerPrepare &) = delete;
        CallerPrepare &operator=(const CallerPrepare &) = delete;

    private:
        SqliteProvider *m_p;
        bool m_was;
    };
    // runOne of a caller's statement (its prepare held to callerMay).
    bool runCaller(const QString &sql, const QVariantList &params, ExecResult *out, Error *err);

    // The first column of a catalogue query's rows. A failure (a busy or
    // damaged database) is raised: an unread catalogue is no empty one.
    QStringList firstColumn(const QString &sql, const QVariantList &params);

    // Reads req.parts, whose rows together are the rows of req.sql, in
    // parallel: this connection and read-only connections of their own to the
    // same files, each in a thread of its own, take the next part not yet
    // taken until none is left; then their groups are merged. False, *table
    // untouched, where that cannot give the groups req.sql gives or a part
    // fails: the caller then reads req.sql on this connection.
    bool readParts(const GroupRequest &req, GroupTable *table);

    // The readers of a grouping that finished their parts.
    struct ReadersDone;

    // Waits until `others` readers finished, holding them to the command
    // time-out as the progress callback holds this connection (theirs have
    // none): past it, each reader's statement is interrupted and its part
    // fails, whichever connection reads the part that stands still.
    void waitForReaders(ReadersDone &done, size_t others, std::vector<std::atomic<sqlite3 *>> &reading);

    bool fail(Error *err);

    void rollbackAll();

    // SAVE TRANSACTION name: a savepoint of the open transaction (none open is
    // the server's error 628). ROLLBACK TRANSACTION name: the outermost
    // transaction's own name rolls the whole transaction back; a savepoint's
    // goes back to the latest savepoint of that name, the transaction still
    // open; any other name undoes nothing (6401). A transaction the time-out
    // cancelled stays cancelled whatever savepoint is named: only its end (its
    // name, ROLLBACK, or its COMMITs) ends it. Without a transaction the
    // statement is passed over, as ROLLBACK is.
    bool runSavepoint(sqldialect::SqliteStatement::Kind kind, const QString &name, Error *err);

    // The time-out interrupted a statement inside a transaction the caller
    // holds beyond the call (`levels` deep): the whole transaction is rolled
    // back, and until the caller ends it (COMMIT, which then fails, or
    // ROLLBACK) every statement on the connection is refused, so that what
    // the caller sends next is not kept as the rest of a transaction of which
    // nothing was kept.
    void cancelTransaction(int levels);

    static QString cancelledText();

    // True, *err set, while a cancelled transaction waits for its end.
    bool cancelledTransaction(Error *err) const;

    // The batch runner (SqliteBatch.cpp).
    // The transaction depth a batch leaves when it runs whole, from `depth`.
    int depthAfter(const QVector<sqldialect::SqliteStatement> &stmts, int depth) const;
    // EXEC name args: the body of RP_PROCEDURES' row, in a transaction.
    bool runProcedure(const QString &text, const QVariantList &params, ExecResult *out, Error *err);
    // A caller's batch: rewritten, checked whole, then run statement after
    // statement; *heldAfter: the transaction depth the batch would leave had
    // it run whole.
    bool runBatch(const QString &sql, const QVariantList &params, ExecResult *out, Error *err,
                  sqldialect::BatchVariables *vars, int *heldAfter);
    // The part an IF chose, rewritten and run when the IF runs (the batch's
    // check has checked it).
    bool runPart(const QString &part, const QVariantList &params, ExecResult *out, Error *err,
                 sqldialect::BatchVariables *vars);
    // The statements of a batch or a part, one after another; `texts`: the
    // SQLite text of each the check prepared (a null text: made when it runs).
    bool runStatements(const QVector<sqldialect::SqliteStatement> &stmts, const QStringList &texts,
                       const QVariantList &params, ExecResult *out, Error *err, sqldialect::BatchVariables *vars);
    bool runStatement(const sqldialect::SqliteStatement &st, const QString &text, const QVariantList &params,
                      ExecResult *out, Error *err, sqldialect::BatchVariables *vars);
    // A statement that may write run whole or not at all, within a savepoint
    // of its own: one the server ends alone leaves nothing of itself while
    // the batch goes on.
    bool runWhole(const sqldialect::SqliteStatement &st, const QString &text, const QVariantList &params,
                  ExecResult *out, Error *err, sqldialect::BatchVariables *vars);
    // Whether the server ends only the statement that failed so, and runs
    // the rest of its batch (a duplicate key, a NULL into NOT NULL, a
    // constraint, a text too long), rather than ending the batch.
    bool endsStatementOnly(const Error &e) const;
    static void fnLastError(sqlite3_context *ctx, int, sqlite3_value **);
    bool runAssign(const sqldialect::SqliteStatement &st, const QString &text, const QVariantList &bound, Error *err,
                   sqldialect::BatchVariables *vars);
    // The SQLite text a statement runs as (a null text for a statement run
    // otherwise: a transaction's, EXEC, a refusal).
    QString runText(const sqldialect::SqliteStatement &st, const sqldialect::BatchVariables *vars);
    static bool resetsRowCount(sqldialect::SqliteStatement::Kind kind);
    static bool declaredOnly(const sqldialect::SqliteStatement &st);
    bool runCounted(const sqldialect::SqliteStatement &st, const QString &text, const QVariantList &bound,
                    ExecResult *out, Error *err);
    static void fnLastRows(sqlite3_context *ctx, int, sqlite3_value **);
    bool runSetOption(const sqldialect::SqliteStatement &st, const QString &text, const QVariantList &bound,
                      Error *err);

    // The check of a whole batch before any of it runs (SqliteBatch.cpp).
    struct BatchCheck;
    bool checkBatch(const QVector<sqldialect::SqliteStatement> &stmts, const QVariantList &params,
                    const sqldialect::BatchVariables &vars, QStringList *texts, Error *err);
    void checkStatements(const QVector<sqldialect::SqliteStatement> &stmts, const QVariantList &params,
                         const sqldialect::BatchVariables &vars, BatchCheck *check);
    void checkPart(const QString &part, const QVariantList &params, sqldialect::BatchVariables vars, BatchCheck *check);
    QString checkText(const QString &text, bool keep, BatchCheck *check);
    void compileError(const QString &text, BatchCheck *check);
    void checkCalls(const QString &text, BatchCheck *check);
    // The statements the check prepared, by their text, each taken by the
    // run of that text (runOne; isOneStatement knows it is one statement);
    // what the run did not take is finalized when the batch ends.
    QMultiHash<QByteArray, sqlite3_stmt *> m_checked;
    void dropChecked();

    // BEGIN, COMMIT and ROLLBACK TRANSACTION; `name`: BEGIN TRANSACTION's
    // (the outermost one's is the transaction's own).
    bool runControl(sqldialect::SqliteStatement::Kind kind, Error *err, const QString &name = QString());

    static QVariant columnValue(sqlite3_stmt *st, int c, int adoType);

    // Whether the engine reads a statement's text as one statement: a second
    // one (a ";" the rewriting took for part of a name or a comment) is
    // refused before anything runs. A text the engine cannot prepare is left
    // to the run, which reports it.
    bool isOneStatement(const QString &text, Error *err);

    // Runs SQLite text (one or more statements separated by ";").
    bool runOne(const QString &sql, const QVariantList &params, ExecResult *out, Error *err);

    // The rows a statement that may write changed itself, as the server
    // counts them. The engine's count of the last INSERT, UPDATE or DELETE
    // (sqlite3_changes) stays as it was after a statement that is none
    // (CREATE, DROP, a PRAGMA), so it is read only when the statement wrote a
    // row (the connection's total moved: only INSERT, UPDATE and DELETE move
    // it, their triggers' rows included); it counts no row of a trigger. A
    // write through a view is done by the view's INSTEAD OF trigger, which
    // the engine does not count: the server counts the view's rows, that is,
    // the times the first trigger that ran (the view's own: a table's write
    // runs its table's triggers first) ran.
    struct TriggerRuns;
    static int triggerStarted(unsigned, void *p, void *, void *x);
    qint64 rowsChanged(sqlite3_int64 totalBefore, const TriggerRuns &triggers);
    // Whether the trigger `name` is a view's (INSTEAD OF: a view has no other).
    bool viewTrigger(const QByteArray &name);

    // rp_rowcount(): the session's SET ROWCOUNT, -1 (no limit) when it is 0;
    // rp_rowcount(n): the statement's own limit n, or the session's when that
    // is smaller (a negative n is none).
    static void fnRowCount(sqlite3_context *ctx, int argc, sqlite3_value **argv);

    // The SQLite literal of a constant expression, computed on the connection
    // (false when it fails: a conversion the server refuses).
    bool constantLiteral(const QString &expression, QString *literal);

    // The rules the server's answers need beyond the statement's rewriting:
    // its recursion limit (OPTION (MAXRECURSION n), which the rewriting takes
    // out of the statement and hands over as `maxRecursion`; -1 when the
    // statement had none: 100 levels), the defaults a CREATE TABLE gives its
    // columns computed once, and the database's comparison for the text
    // columns it makes.
    QString forSqlite(QString sql, const sqldialect::BatchVariables *vars = nullptr, int maxRecursion = -1);

    // The database of global temporary tables (##T), shared by every
    // connection to the databases of one folder, in this process or another
    // (SqliteGlobalTables.h). Without it a global temporary table is an
    // unknown object; the data layer's log says why, once. Attached after the
    // upgrade, whose transaction would otherwise hold it too.
    void attachGlobal(const QString &folder);

    // A numbered column's own seed and step (IDENTITY(100, 10)): the table's
    // counter starts so that its first row takes the seed; with a step, a
    // trigger moves each new row's number up by step - 1 (a first row below
    // the step to the seed), so the next row's number (one past the highest)
    // is the step further on; @@IDENTITY (last_insert_rowid) gives the number
    // the row ended with. A seed below 1 or a step below 1 (IDENTITY(0, 1),
    // IDENTITY(10, -1)) is counted: the counter starts far above any number
    // the rows take (kCountedBase), and the trigger gives the n-th row
    // seed + (n - 1) * step.
    struct Numbering {
        qint64 step = 1, seed = 1;
        bool counted() const { return seed < 1 || step < 1; }
        // The number a row the engine numbered `rowid` ends with.
        qint64 numberOf(qint64 rowid) const;
    };
    static constexpr qint64 kCountedBase = qint64(1) << 40;
    bool number(const sqliterules::IdentityNumbering &n, Error *err);

    // An INSERT into the table SET IDENTITY_INSERT ... ON named, which numbers
    // with a step: its keys are given and stored as given.
    bool explicitKeys(const QString &sql) const;

    // The INSERT runs without the table's step trigger (taken out and put back
    // in one savepoint, so no other connection sees it missing): the rows keep
    // the keys the statement gives, and @@IDENTITY is the last of them.
    bool runExplicitKeys(const QString &sql, const QVariantList &params, ExecResult *out, Error *err);

    // The insert hook's note of the last row inserted and the replacement of
    // last_insert_rowid() that tells a stepped row's final number.
    static void rowWritten(void *p, int op, const char *, const char *table, sqlite3_int64 rowid);
    static void fnLastInsert(sqlite3_context *ctx, int, sqlite3_value **);

    // The steps of the numbered tables of the file (their triggers' names:
    // rp_identidad_<step>_<seed>_<table>).
    void readSteps();

    // rp_var(n) and rp_set(n, value): the batch variable bound as parameter n
    // read, and set (converted to its declared type), while a SELECT @s = @s
    // + col reads its rows.
    static sqldialect::BatchVariables *variablesOf(sqlite3_context *ctx, sqlite3_value *number, int *idx);
    static void resultOf(sqlite3_context *ctx, const QVariant &value);
    static void fnVar(sqlite3_context *ctx, int, sqlite3_value **argv);
    static void fnSet(sqlite3_context *ctx, int, sqlite3_value **argv);

    // One statement of a batch. "CREATE TABLE t AS SELECT ..." (SELECT ...
    // INTO) makes the table SQLite's way, then gives each column the
    // database's comparison (SQLite's own leaves them binary) and fills it;
    // the rows it fills are the rows changed, as the server counts them.
    bool runPlain(const QString &text, const QVariantList &params, ExecResult *out, Error *err);

    bool runPlainStatement(const QString &text, const QVariantList &params, ExecResult *out, Error *err);

    // The command time-out: a statement that outlasts it is interrupted
    // (SQLITE_INTERRUPT, told as the time-out) by the engine's progress
    // callback. 0: no limit.
    void setCommandTimeout(int seconds) override;

    void setBusyWait(int ms, bool shared) override;

    // The connection's busy handler, in place of SQLite's busy time-out: a
    // statement that finds another user's lock waits for it up to the
    // connection's limit, sleeping as SQLite's own handler does. Once a wait
    // of a call ran out (of the calls of a shared setting), the call's other
    // statements (the rewriting's catalogue reads, the statement itself) fail
    // as busy at once: the call waits once.
    static int busyWait(void *p, int count);

    // One call of the provider (the outermost one) for the busy handler: a
    // wait that ran out in an earlier call does not keep this one from waiting.
    class ProviderCall;

    // Sets the deadline of one call of the provider (the outermost one).
    // While a grouping reads its parts: the command time-out then counts from
    // the last part begun (see onProgress), so a long report whose readers are
    // moving finishes however busy the machine is, and one that stops moving
    // is still interrupted after the time-out.
    class PartsProgress;

    class CallDeadline;

    // Whether the deadline of this call passed (none: never). A grouping
    // read in parts is no runaway while parts are being taken: the limit
    // counts from the last one begun, by any reader; nor is the statistics'
    // full build while it moves (lines read, a month's rows written): the
    // limit counts from its last step.
    bool pastDeadline();

    static int onProgress(void *p);

    using Clock = std::chrono::steady_clock;
    QString m_name;
    sqlite3 *m_db = nullptr;
    SqliteSchema m_schema; // what the rewriting asks of this connection
    // The main file, while open: the readers of its groupings are kept for
    // it (ReaderPool).
    QByteArray m_mainFile;
    int m_depth = 0;           // BEGIN TRANSACTION nesting (SQL Server's @@TRANCOUNT)
    int m_cancelledLevels = 0; // levels of a transaction the time-out cancelled that the caller has still to end
    QStringList m_savepoints;  // SAVE TRANSACTION names of the open transaction, in order (lower case)
    QString m_tranName;        // the outermost BEGIN TRANSACTION's name (lower case), while it or its cancel lasts
    qint64 m_rowCount = 0;     // the session's SET ROWCOUNT (0: none)
    qint64 m_lastRows = 0;     // @@ROWCOUNT: the rows of the last statement of a batch (resetsRowCount)
    long m_lastError = 0;      // @@ERROR: the number of the last statement's error (0: it ran)
    std::optional<Error> m_endedStatement; // the first statement of the call the server ends alone
    QString m_identityInsert;              // the table SET IDENTITY_INSERT ... ON named (lower case), else empty
    std::chrono::seconds m_timeout{30};
    Clock::time_point m_deadline{};
    bool m_interrupted = false;                        // the deadline interrupted a statement of this call
    const std::atomic<qint64> *m_partsBegun = nullptr; // while a grouping reads its parts: when the last one began
    std::atomic<size_t> m_buildMoves{0};               // the statistics' full build's steps on this connection
    size_t m_buildSeen = 0;                            // what the progress callback last saw of them
    sqldialect::BatchVariables *m_vars = nullptr;      // while a SELECT assigns variables row by row
    QHash<QString, Numbering> m_stepped;               // numbered tables with a step (by lower-case name)
    QString m_lastTable;                               // the table of the last row inserted (lower case)
    sqlite3_int64 m_lastRow = 0;                       // and its row number as inserted
    QStringList m_globalTables;                        // global temporary tables this connection made (##T)
    GlobalTables m_global;                             // the shared database they are in
    bool m_callerPrepare = false;                      // a caller's statement is being prepared (authorize)
    bool m_callerRun = false;                          // runOne runs a caller's statement

    // The wait for another user's lock (busyWait).
    int m_busyLimitMs = -1;          // the longest wait for another user's lock (-1: sqliteBusyTimeoutMs)
    bool m_busyShared = false;       // the calls share one wait until the setting changes
    bool m_busyRanOut = false;       // a wait of the present call (or shared calls) ran out
    int m_calls = 0;                 // the provider's calls under way (nested ones included)
    Clock::time_point m_busyBegun{}; // when the present wait began
};

} // namespace ado
