#pragma once
// The shared database of the global temporary tables (##T) of the embedded
// provider: one file for the databases of one folder, attached as rp_global
// to every connection of the provider to them, in this process or another,
// so that a ##T one connection makes the others see, as on the server.
//
// The file lies in the program's private temporary folder (created 0700,
// never a link, see platform::privateTempFolder), named by the databases'
// folder: rp_global_<key>.sqlite. Nothing but a regular file of this user is
// ever attached there (a link is never followed). Each ##T carries its
// owner, the process that made it (its id and its start); the connection
// that made it drops it when it closes, and a table whose process has ended
// (killed, or ended without closing) is dropped by the next connection that
// attaches the file or that finds it in the way of a CREATE TABLE of the same
// name. Every connection that has the file attached holds a shared lock of
// rp_global_<key>.lock; the last one to close (no other lock held) removes
// both files, and a connection that attaches one removes first the files of
// the private folder whose lock nobody holds (what processes that ended
// without closing left).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct sqlite3;

namespace ado {

// The shared database's file for the databases of `databasesFolder`; none
// when the program has no private temporary folder (the reason in *why).
std::optional<QString> globalTablesFile(const QString &databasesFolder, QString *why = nullptr);

class GlobalTables {
public:
    GlobalTables() = default;
    ~GlobalTables() { release(); }
    GlobalTables(const GlobalTables &) = delete;
    GlobalTables &operator=(const GlobalTables &) = delete;

    // Attaches the shared database of `databasesFolder` to `db` as rp_global
    // and drops what ended processes left in it. False, nothing attached
    // (a ##T is then an unknown object), when the private folder cannot be
    // used or something other than a file of this user stands where the
    // file goes; the reason in *why, and the operator's whole message in
    // unavailable().
    bool attach(sqlite3 *db, const QString &databasesFolder, QString *why = nullptr);
    // Why the last attach() failed, in the operator's words ("No se pueden
    // usar las tablas temporales globales (##) de las bases de datos de
    // <carpeta>: <motivo>."); empty once attached. A global temporary table
    // that is then made is refused with it.
    QString unavailable() const { return m_unavailable; }
    // Runs `statement`, which makes the global temporary table `name`, with
    // this process recorded as its owner (both or neither, in one savepoint
    // of the connection). A table of that name an ended process left is
    // dropped and the statement run again.
    bool create(sqlite3 *db, const QString &name, const std::function<bool()> &statement);
    // Before the connection closes: drops the tables it made (`made`) that
    // this process still owns.
    void dropMade(sqlite3 *db, const QStringList &made);
    // After the connection closed: lets the shared file go, removing it when
    // no other connection of any process has it attached.
    void release();

    // Drops the global temporary tables whose owner has ended (or that carry
    // none); how many.
    static int dropLeftovers(sqlite3 *db);

private:
    bool takeLease(const QByteArray &lock);
    // Run at the end of the process: every lease given up, the files no
    // other process holds removed.
    static void giveUpAll();
    bool refuse(const QString &databasesFolder, const QString &reason, QString *why);
    int m_lock = -1;
    QString m_file;
    QString m_unavailable;
};

} // namespace ado
