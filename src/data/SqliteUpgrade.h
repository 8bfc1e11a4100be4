#pragma once
// The embedded database's schema versions and the one road that brings a file
// made by an earlier version to today's schema, when the provider opens it.
//
// The version is the file's own (PRAGMA user_version): 0 for every file made
// before the numbering, then the number of the last step the file went
// through. Each step runs once, in one transaction that also writes its
// number, so a process killed during a step leaves the file as it was before
// it (the engine's journal undoes the rest at the next opening) and a file
// at today's version costs one look at its header. What a step leaves
// undone is written in the file (RP_ACTUALIZACIONES) and to the data layer's
// QMERR.LOG once, never tried again. A file of a later version than this
// program knows is never written: the provider refuses to open it. See
// docs/data.md, "Databases of earlier versions".
#include "SchemaVersion.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct sqlite3;

namespace ado {

struct SqliteUpgradeResult {
    enum class State {
        UpToDate, // nothing to do
        Upgraded, // the steps ran
        ReadOnly, // a file that cannot be written: opened as it is
        Busy,     // another connection held the file: opened as it is, tried at the next opening
        Newer,    // a file of a later version: never changed (the provider refuses it)
        Foreign,  // a file of a version below 0, which no program of this line writes: never changed (refused too)
        Failed,   // a step failed and was rolled back: opened as it is, tried at the next opening
    };
    State state = State::UpToDate;
    int from = 0;       // the file's version before
    int to = 0;         // and after
    QStringList undone; // what the steps that ran now left undone
    QString error;      // the engine's text (Busy, Failed)
    int code = 0;       // the engine's result code that left the file as it was (SQLITE_CORRUPT: damaged)
};

// Brings the main database of `db` to kSqliteSchemaVersion. `db` has the
// provider's functions and collation registered and no transaction open.
// `busyMs` is how long the last step's commit may wait for readers to
// finish; a write lock held by another connection is never waited for.
SqliteUpgradeResult upgradeSqliteSchema(sqlite3 *db, int busyMs);

// The provider's opening: upgradeSqliteSchema, then the lines it owes to the
// data layer's log (sqliteLogFile): each note of RP_ACTUALIZACIONES not yet
// written (written once, then marked), and once per file and process a file
// left as it was (read-only, busy, failed). A file of a later version is left
// alone, nothing written to it nor logged: the provider refuses it.
SqliteUpgradeResult upgradeAtOpen(sqlite3 *db, int busyMs);

// What the opening's upgrade did with `file` the last time this process
// opened it (none when it has not opened it), so the start-up can tell the
// operator what the log keeps.
std::optional<SqliteUpgradeResult> sqliteUpgradeAtOpenOf(const QString &file);

// The embedded provider's lines in the data layer's log: the file
// (<program folder>/QMERR.LOG, as DB_Dll's log when ArchivoErrores names
// none), and one line (the routine as the log names it, the message) written
// once per process for `key`.
QString sqliteLogFile();
void sqliteLogOnce(const QString &key, const QString &rutina, const QString &line);

// Tests: how many steps began in this process (a transaction of upgrade
// work), and a function called at each point of a step's work with the
// step's version and the point's name (a child process ends there).
int sqliteUpgradeStepsBegun();
using SqliteUpgradePoint = std::function<void(int version, const QString &where)>;
void setSqliteUpgradePoint(SqliteUpgradePoint point);

} // namespace ado
