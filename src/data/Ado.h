#pragma once
// A small ADO-like object model over Qt SQL: connection, recordset, fields and
// the error collection, with the numbers the rest of the program keys on.
//
// Connection::Open picks the provider from the connection text (see
// DbProvider.h): server "LOCAL" (any case) is the embedded SQLite database
// <program folder>/db/<Database>.sqlite, a text naming Oracle goes to an ODBC
// data source, anything else to SQL Server through FreeTDS. Every provider
// runs the SQL Server SQL the program writes (the SQLite provider rewrites it,
// see SqlDialect.h).
//
// Recordsets are shared handles (copying one refers to the same cursor, as an
// ADO object reference does). Their rows are read completely when opened, so
// they move in every direction and know their RecordCount; use
// Connection::OpenQuery for forward-only streaming of large results.
//
// Failures raise ado::Exception and leave their entries in the connection's
// error collection (Connection::Errors()).
#include "ErrInfo.h"

#include <QFlags>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <exception>
#include <memory>
#include <optional>

namespace ado {

// ---- error numbers (ADO / OLE DB values as signed 32-bit numbers) ----
constexpr long adErrItemNotFound = 3265;              // field name or ordinal not in the collection
constexpr long adErrNoCurrentRecord = 3021;           // BOF or EOF, or the row was deleted
constexpr long adErrIllegalOperation = 3219;          // not allowed in the recordset's present state
constexpr long adErrObjectClosed = 3704;              // operation not allowed on a closed object
constexpr long adErrObjectOpen = 3705;                // operation not allowed on an open object
constexpr long adErrInvalidConnection = 3709;         // the connection cannot be used
constexpr long E_FAIL = -2147467259;                  // &H80004005 unspecified provider failure (lost link)
constexpr long E_NOCONNECTION = -2147221503;          // &H80040001 "No hay conexión con la base de datos."
constexpr long DB_E_ERRORSINCOMMAND = -2147217900;    // &H80040E14 the statement was rejected
constexpr long DB_E_INTEGRITYVIOLATION = -2147217873; // &H80040E2F duplicate key, reference, not null
constexpr long DB_E_NOTABLE = -2147217865;            // &H80040E37 table or view does not exist
constexpr long DB_E_ABORTLIMITREACHED = -2147217871;  // &H80040E31 the command time-out ran out

// Native (SQL Server) numbers the program keys on.
constexpr long kNativeLostLink = 11; // general network error: the link broke
constexpr long kNativeDuplicateKey = 2627;
constexpr long kNativeReference = 547;
constexpr long kNativeNotNull = 515;
constexpr long kNativeTruncation = 8152;
constexpr long kNativeNoTable = 208;
constexpr long kNativeNoColumn = 207;
constexpr long kNativeSyntax = 102;
constexpr long kNativeOther = 50000;
// Faults of the database itself (the file, its disk, other users): each entry
// carries a Spanish description for the operator; the provider's own text is
// kept in Error::NativeText for the log.
constexpr long kNativeBusy = 1222;     // another user or process holds a lock (lock time-out)
constexpr long kNativeDiskFull = 1105; // no room left for the database
constexpr long kNativeCorrupt = 824;   // the file is damaged or is no database
constexpr long kNativeIoError = 823;   // the file could not be read or written
constexpr long kNativeReadOnly = 3906; // the file is read-only
constexpr long kNativeMoved = 5120;    // the open file was moved or replaced on disk (start the program again)
constexpr long kNativeTimeout = -2;    // the statement outlasted the command time-out and was stopped
// A transaction the time-out cancelled (rolled back whole): its COMMIT, and
// every statement until the caller ends it, fail with this number.
constexpr long kNativeCancelledTransaction = 3930;

// ---- cursor, lock, state, cursor location ----
constexpr int adOpenForwardOnly = 0;
constexpr int adOpenKeyset = 1;
constexpr int adOpenDynamic = 2;
constexpr int adOpenStatic = 3;
constexpr int adLockReadOnly = 1;
constexpr int adLockPessimistic = 2;
constexpr int adLockOptimistic = 3;
constexpr int adLockBatchOptimistic = 4;
constexpr int adStateClosed = 0;
constexpr int adStateOpen = 1;
constexpr int adUseServer = 2;
constexpr int adUseClient = 3;
constexpr int adEditNone = 0;
constexpr int adEditInProgress = 1;
constexpr int adEditAdd = 2;

// ---- ADO data type numbers given by Field::Type() ----
constexpr int adSmallInt = 2, adInteger = 3, adSingle = 4, adDouble = 5, adCurrency = 6, adDate = 7, adBSTR = 8,
              adBoolean = 11, adDecimal = 14, adTinyInt = 16, adBigInt = 20, adBinary = 128, adChar = 129,
              adWChar = 130, adNumeric = 131, adDBDate = 133, adDBTime = 134, adDBTimeStamp = 135, adVarChar = 200,
              adLongVarChar = 201, adVarWChar = 202, adLongVarWChar = 203, adVarBinary = 204, adLongVarBinary = 205;

// One entry of the error collection.
struct Error {
    Error() = default;
    Error(long number, long nativeError, QString sqlState, QString description, QString source,
          QString nativeText = QString())
        : Number(number), NativeError(nativeError), SQLState(std::move(sqlState)), Description(std::move(description)),
          Source(std::move(source)), NativeText(std::move(nativeText))
    {}
    long Number = 0;      // ADO/OLE DB number (E_FAIL, DB_E_ERRORSINCOMMAND, ...)
    long NativeError = 0; // the server's own number (SQL Server numbering; 11 = lost link)
    QString SQLState;     // five characters ("23000", "08S01", ...)
    QString Description;
    QString Source;
    QString NativeText; // the provider's own text when Description is a translation of it
};

// Whether an entry says that another user or process is using the database
// (a lock that the busy time-out did not see released) or that a statement
// outlasted the command time-out: the operator is asked to retry or cancel,
// never a lost link.
inline bool isBusy(const Error &e)
{
    return e.NativeError == kNativeBusy || e.NativeError == kNativeTimeout;
}

// The error collection of a connection: filled after every failed statement,
// emptied when a statement succeeds or Clear() is called.
class Errors {
public:
    int Count() const { return int(m_items.size()); }
    const Error &Item(int i) const { return m_items.at(i); }
    const Error &operator[](int i) const { return m_items.at(i); }
    void Clear() { m_items.clear(); }
    void Add(const Error &e) { m_items.append(e); }
    bool isEmpty() const { return m_items.isEmpty(); }

private:
    QVector<Error> m_items;
};

// Raised by the objects of this header; its dialog shows the entry's
// number, description and source.
// What a recordset raises for a field it does not have (3265).
Error itemNotFoundError();

class Exception : public std::exception, public platform::NumberedError {
public:
    explicit Exception(Error e);
    const Error &error() const { return m_error; }
    long number() const { return m_error.Number; }
    const char *what() const noexcept override { return m_what.constData(); }
    platform::ErrInfo errInfo() const override { return {m_error.Number, m_error.Description, m_error.Source}; }

private:
    Error m_error;
    QByteArray m_what;
};

class Connection;
class Recordset;
struct RecordsetData;

// A field of the current row of a recordset (a light handle).
class Field {
public:
    Field() = default;
    QString Name() const;
    int Type() const;                 // ADO type number
    QVariant Value() const;           // raises adErrNoCurrentRecord at BOF/EOF
    void setValue(const QVariant &v); // starts an edit on an updatable recordset
    Field &operator=(const QVariant &v)
    {
        setValue(v);
        return *this;
    }
    operator QVariant() const { return Value(); }
    bool isNull() const { return Value().isNull(); }
    // Chunk operations of byte fields.
    void AppendChunk(const QByteArray &bytes);
    QByteArray GetChunk(long length); // next `length` bytes since the last GetChunk of this field
    long ActualSize() const;

private:
    friend class Recordset;
    Field(std::shared_ptr<RecordsetData> d, int index) : m_d(std::move(d)), m_index(index) {}
    std::shared_ptr<RecordsetData> m_d;
    int m_index = -1;
};

class Recordset {
public:
    Recordset();
    // Opens on a query (SQL Server SQL), like ADO's Recordset.Open. Raises on failure.
    void Open(const QString &sql, Connection &cnn, int cursorType = adOpenForwardOnly, int lockType = adLockReadOnly,
              int options = -1);
    void Open(const QString &sql, const QVariantList &params, Connection &cnn, int cursorType = adOpenForwardOnly,
              int lockType = adLockReadOnly);
    void Close();      // raises adErrIllegalOperation during an edit
    int State() const; // adStateClosed / adStateOpen

    // EOF is a C library macro, so the members are Eof()/Bof().
    bool Eof() const;
    bool Bof() const;
    void MoveNext();
    void MovePrevious();
    void MoveFirst();
    void MoveLast();
    void Move(long rows);
    long RecordCount() const;      // -1 when closed
    long AbsolutePosition() const; // 1-based, -1 at BOF/EOF

    int FieldCount() const;
    QStringList FieldNames() const;
    bool HasField(const QString &name) const;
    Field Fields(const QString &name) const; // raises adErrItemNotFound
    Field Fields(int index) const;
    Field operator[](const QString &name) const { return Fields(name); }

    // Changing rows (cursor type 2 / lock type 3 recordsets on one table).
    void AddNew();
    void Update(); // writes the added or edited row
    void CancelUpdate();
    void Delete();        // deletes the current row at once
    int EditMode() const; // adEditNone / adEditInProgress / adEditAdd

    int CursorType() const;
    int LockType() const;
    QString Source() const; // the text as opened (after the provider's rewriting)

    // Filled by the providers (one result set of rows).
    void setRows(const QStringList &names, const QVector<int> &types, QVector<QVector<QVariant>> rows);
    bool sameAs(const Recordset &o) const { return m_d == o.m_d; }

private:
    friend class Connection;
    std::shared_ptr<RecordsetData> m_d;
};

class DbProvider;

// A grouping a provider may do itself (Connection::GroupRows): the rows of
// `sql` (SQL Server SQL, "?" bound to `params`), their first `keys` columns
// the keys and the next `sums` columns the values summed, written to the
// temporary table `table` with the columns g0..g<keys-1> and v0..v<sums-1>
// (with `exactSums`, then x0..x<sums-1>: NULL where the double in v is the
// sum as the grouping's sums read it again, else the sum held exactly,
// sqlitegroups::ExactSum's bytes). With top > 0 only the first `top` groups
// by value `sortSum` are kept.
// `parts`, when given, are statements whose rows together are exactly the
// rows of `sql`, in the same order (the months of its period, say): a
// provider may read them in parallel, each on a connection of its own.
struct GroupPart {
    QString sql;
    QVariantList params;
};
struct GroupRequest {
    QString sql;
    QVariantList params;
    int keys = 0;
    int sums = 0;
    int top = 0;
    int sortSum = -1;
    bool descending = true;
    QString table;
    QVector<GroupPart> parts;
    // Every group's rows lie in one part (a key tells the parts apart): its
    // sums are added in the order its part's rows come, whoever reads it, so
    // they need not be kept exactly.
    bool partsApart = false;
    // The rows the caller's plan expects over all the parts (its estimate:
    // no row is read for it), -1 when it has none: a provider reading the
    // parts in parallel decides its readers and the room of its groups from
    // it before any row is read.
    qint64 plannedRows = -1;
    bool exactSums = false;
    // The rows carry, after their values, one more column: the scale of the
    // row's values, each summed divided by it (the yearly totals' rows hold
    // ten-thousandths, 10000; other rows amounts, 1). A whole number over
    // 10000 is added as that many ten-thousandths exactly, whatever its
    // size (a double holds whole numbers only below 2^53).
    bool scaled = false;
    // The groups' table is read once, from its first row to its last: a
    // provider may let go of its rows as they are read (a second read of
    // it fails).
    bool readOnce = false;
};
enum class GroupResult { Unsupported, Done, Failed };

// What a provider does beyond running statements; callers ask these instead
// of testing the provider's name.
enum class Capability : unsigned {
    // groupRows groups in one pass itself (Connection::GroupRows).
    GroupsRows = 1u << 0,
    // database() is an SQLite connection whose rows SqliteRowReader reads
    // straight from its statements, without a QSqlQuery.
    ReadsRowsDirectly = 1u << 1,
    // date-times are stored as texts: a lookup of a day compares date(column).
    StoresDatesAsText = 1u << 2,
    // statements go through the Oracle dictionary (DB_Dll::ORACLE_Dicc)
    // before they are run.
    NeedsOracleDictionary = 1u << 3,
};
Q_DECLARE_FLAGS(Capabilities, Capability)
Q_DECLARE_OPERATORS_FOR_FLAGS(Capabilities)

// The connection ("gCnn"): opened from a connection text.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString ConnectionString() const { return m_connString; }
    void setConnectionString(const QString &s) { m_connString = s; }
    int ConnectionTimeout() const { return m_connectionTimeout; }
    void setConnectionTimeout(int seconds) { m_connectionTimeout = seconds; }
    int CommandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds);
    // The waits for another user's lock (the embedded database; a server
    // waits as it does): each lasts at most `ms` (-1: the program's busy
    // time-out, sqliteBusyTimeoutMs; 0: none). A call (a statement or script,
    // with the reads of the catalogue its rewriting makes) waits once: after
    // a wait ran out its other statements do not wait again. With `shared`
    // the calls made until the setting changes count as one call in that
    // (BusyWaitScope). Kept when the connection is opened again.
    void setBusyWait(int ms, bool shared = false);
    int busyWaitMs() const { return m_busyWaitMs; }
    bool busyWaitShared() const { return m_busyWaitShared; }
    // Under a shared setting, the one wait starts again: the next call that
    // finds a lock waits once more (an operator's Reintentar). Nothing
    // changes otherwise.
    void renewBusyWait();
    // Refuses every call from now on (statements and scripts, queries,
    // groupings, catalogue reads, BeginTrans) at once with `e`, as a failure
    // of the database, without reaching it, until allowCalls(): a window's
    // task its operator cancelled (DB_Dll::TareaDeVentana). Ending a
    // transaction is never refused.
    void refuseCalls(const Error &e);
    void allowCalls();
    bool refusesCalls() const { return m_refusal.has_value(); }
    int CursorLocation() const { return m_cursorLocation; }
    void setCursorLocation(int v) { m_cursorLocation = v; }
    QString DefaultDatabase() const { return m_defaultDatabase; }
    void setDefaultDatabase(const QString &db) { m_defaultDatabase = db; }
    int IsolationLevel() const { return m_isolation; }
    void setIsolationLevel(int level) { m_isolation = level; }

    int State() const; // adStateOpen while the provider holds an open link
    // Opens with the given text (or ConnectionString when empty). Raises
    // adErrObjectOpen when already open; provider failures fill Errors() and raise.
    void Open(const QString &connString = QString());
    void Close();

    // Runs a statement or script (SQL Server SQL). The result of the last
    // statement that returns rows comes back (a closed recordset when none).
    // A rejected statement fills Errors() and raises.
    Recordset Execute(const QString &sql, long *recordsAffected = nullptr, int options = -1);
    Recordset Execute(const QString &sql, const QVariantList &params, long *recordsAffected = nullptr);

    // Forward-only query for large results (rewritten for the provider, "?"
    // placeholders bound to `params`). On failure: an inactive query, *error set.
    QSqlQuery OpenQuery(const QString &sql, const QVariantList &params, QString *error);
    // The rows of req.sql grouped as "SELECT keys, SUM(values) ... GROUP BY
    // keys" groups them (texts compared by the NOCASE collation, a sum of no
    // value NULL, one row of NULL sums without keys and rows), in one pass
    // with a hash table instead of sorting every row. Unsupported: the
    // provider leaves grouping to the server's own GROUP BY. Failed: *error set.
    GroupResult GroupRows(const GroupRequest &req, QString *error);

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();

    ado::Errors &Errors() { return m_errors; }
    const ado::Errors &Errors() const { return m_errors; }

    // Provider facts.
    QString providerName() const; // "SQLite", "SQLServer", "Oracle", or a test double's name
    // Whether the provider does `c` (false when there is none).
    bool can(Capability c) const;
    DbProvider *provider() const { return m_provider.get(); }
    QSqlDatabase database() const; // the underlying Qt connection (invalid when closed)
    // Tables and views of the catalogue; columns of one table.
    QStringList tableNames();
    QStringList columnNames(const QString &table);

    // Provider-level raising helper (used by Recordset).
    [[noreturn]] void raise(const Error &e);

private:
    friend class Recordset;
    Recordset run(const QString &sql, const QVariantList &params, long *recordsAffected, bool wantRows,
                  const QString &forTable);
    QString m_connString;
    int m_connectionTimeout = 15;
    int m_commandTimeout = 30;
    int m_busyWaitMs = -1;
    bool m_busyWaitShared = false;
    std::optional<Error> m_refusal; // refuseCalls
    int m_cursorLocation = adUseServer;
    int m_isolation = 0;
    QString m_defaultDatabase;
    ado::Errors m_errors;
    std::unique_ptr<DbProvider> m_provider;
};

// The calls made on a connection while it lives wait for another user's lock
// at most `ms` in all, one wait (Connection::setBusyWait with `shared`): a
// task of several calls that must not keep the window waiting (a lookup's
// key: its rights check and its search). The setting before it comes back
// when it ends; one inside another keeps the outer one's wait.
class BusyWaitScope {
public:
    BusyWaitScope(Connection &cnn, int ms) : m_cnn(cnn), m_ms(cnn.busyWaitMs()), m_shared(cnn.busyWaitShared())
    {
        cnn.setBusyWait(ms, true);
    }
    ~BusyWaitScope() { m_cnn.setBusyWait(m_ms, m_shared); }
    BusyWaitScope(const BusyWaitScope &) = delete;
    BusyWaitScope &operator=(const BusyWaitScope &) = delete;

private:
    Connection &m_cnn;
    int m_ms;
    bool m_shared;
};

// Value of one key of a connection text ("Server=...;Database =...;"): keys
// found without regard to case and blanks around them; empty when missing.
QString connectionStringValue(const QString &connString, const QString &key);

} // namespace ado
