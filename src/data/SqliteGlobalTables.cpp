// The shared database of the global temporary tables: where it lies, what is
// attached (never through a link), who owns each table and what an ended
// process left.
#include "SqliteGlobalTables.h"

#include "ProcessInfo.h"
#include "ProgramEnd.h"
#include "ProgramFolder.h"
#include "SqliteSchema.h"
#include "SqliteStatementRules.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ado {

namespace {

const QString &schema()
{
    static const QString s = QLatin1String(sqliterules::kGlobalSchema);
    return s;
}

// The owners of the tables, a table of the shared database.
const QString &owners()
{
    static const QString o = schema() + QStringLiteral(".rp_duenos");
    return o;
}

int exec(sqlite3 *db, const QString &sql)
{
    return sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
}

// This process, the owner of the tables it makes.
qint64 ownStart()
{
    return platform::ownProcessStart();
}

bool globalTableExists(sqlite3 *db, const QString &name)
{
    return !sqliteRows(
                db, QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?1").arg(schema()),
                {name})
                .isEmpty();
}

bool hasOwners(sqlite3 *db)
{
    return globalTableExists(db, QStringLiteral("rp_duenos"));
}

// Nothing, or a regular file of this user with one name: what may be
// attached or made at `path`. A link found there is removed (never followed):
// in the program's private folder it is no file of the program's.
bool usablePath(const QString &path)
{
    const QByteArray p = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0)
        return errno == ENOENT;
    if (S_ISLNK(st.st_mode))
        return ::unlink(p.constData()) == 0;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

const char *const kCompanions[] = {"", "-journal", "-wal", "-shm"};

// Removes the shared file of `base` ("<folder>/rp_global_<key>") and its
// companions when no connection holds its lock: what processes that ended
// without closing left. The lock is taken without waiting, and its name must
// still be the file locked.
void removeUnused(const QString &base)
{
    const QByteArray lock = QFile::encodeName(base + QStringLiteral(".lock"));
    const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat held {
    }, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 && ::lstat(lock.constData(), &named) == 0
        && named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
        for (const char *companion : kCompanions)
            ::unlink(QFile::encodeName(base + QStringLiteral(".sqlite") + QLatin1String(companion)).constData());
        ::unlink(lock.constData());
    }
    ::close(fd);
}

// The leases this process holds: each holder and the name of its lock
// (never destroyed: a holder may be released as the process's statics go).
std::mutex g_leasesLock;
std::map<GlobalTables *, QString> &leases()
{
    static auto *held = new std::map<GlobalTables *, QString>;
    return *held;
}

// Every shared file of the private folder that no connection uses.
void removeAllUnused(const QString &folder)
{
    static const QRegularExpression name(QStringLiteral("^(rp_global_[0-9a-f]{16})\\.(lock|sqlite.*)$"));
    QSet<QString> bases;
    for (const QString &entry : QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        const QRegularExpressionMatch m = name.match(entry);
        if (m.hasMatch())
            bases.insert(folder + QLatin1Char('/') + m.captured(1));
    }
    for (const QString &base : std::as_const(bases))
        removeUnused(base);
}

} // namespace

std::optional<QString> globalTablesFile(const QString &databasesFolder, QString *why)
{
    const std::optional<QString> folder = platform::privateTempFolder(why);
    if (!folder)
        return std::nullopt;
    const QByteArray key =
        QCryptographicHash::hash(QDir::cleanPath(databasesFolder).toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return *folder + QStringLiteral("/rp_global_%1.sqlite").arg(QString::fromLatin1(key));
}

// A shared lock of the file beside the database, held while attached; the
// name must still be the file locked (the last user may have removed it).
bool GlobalTables::takeLease(const QByteArray &lock)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        struct stat held {
        }, named{};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_uid != ::geteuid()
            || ::flock(fd, LOCK_SH) != 0) {
            ::close(fd);
            return false;
        }
        if (::lstat(lock.constData(), &named) == 0 && named.st_ino == held.st_ino && named.st_dev == held.st_dev) {
            const std::lock_guard<std::mutex> guard(g_leasesLock);
            m_lock = fd;
            leases()[this] = QFile::decodeName(lock);
            platform::addEndRoutine(&GlobalTables::giveUpAll);
            return true;
        }
        ::close(fd);
    }
    return false;
}

bool GlobalTables::attach(sqlite3 *db, const QString &databasesFolder, QString *why)
{
    release();
    m_unavailable.clear();
    QString reason;
    const std::optional<QString> shared = globalTablesFile(databasesFolder, &reason);
    const QString file = shared.value_or(QString());
    if (shared) {
        // The file's name ends in ".sqlite" (globalTablesFile): its lease is
        // the same name ending in ".lock".
        const QString lock = file.chopped(7) + QStringLiteral(".lock");
        removeAllUnused(QFileInfo(file).absolutePath());
        bool usable = usablePath(lock) && takeLease(QFile::encodeName(lock));
        for (const char *companion : kCompanions)
            usable = usable && usablePath(file + QLatin1String(companion));
        if (!usable)
            reason = QStringLiteral("no se puede usar el archivo %1").arg(QDir::toNativeSeparators(file));
    }
    if (!reason.isEmpty()) {
        release();
        return refuse(databasesFolder, reason, why);
    }
    m_file = file;
    const QByteArray path = QFile::encodeName(file);
    sqlite3_stmt *st = nullptr;
    const bool attached = sqlite3_prepare_v2(db, "ATTACH ?1 AS rp_global", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_bind_text(st, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!attached) {
        const QString engine = QString::fromUtf8(sqlite3_errmsg(db));
        release();
        return refuse(databasesFolder, engine, why);
    }
    dropLeftovers(db);
    return true;
}

bool GlobalTables::refuse(const QString &databasesFolder, const QString &reason, QString *why)
{
    m_unavailable =
        QStringLiteral("No se pueden usar las tablas temporales globales (##) de las bases de datos de %1: %2")
            .arg(QDir::toNativeSeparators(databasesFolder), reason);
    if (!reason.endsWith(QLatin1Char('.')))
        m_unavailable += QLatin1Char('.');
    if (why)
        *why = reason;
    return false;
}

int GlobalTables::dropLeftovers(sqlite3 *db)
{
    // read and dropped in one transaction: no other connection makes a table
    // of the same name in between
    if (exec(db, QStringLiteral("SAVEPOINT rp_global_restos")) != SQLITE_OK)
        return 0;
    const QString tables =
        QStringLiteral("SELECT m.name, %1 FROM %2.sqlite_master m %3 WHERE m.type = 'table' "
                       "AND substr(m.name, 1, 2) = '##'")
            .arg(hasOwners(db) ? QStringLiteral("d.pid, d.inicio") : QStringLiteral("0, 0"), schema(),
                 hasOwners(db) ? QStringLiteral("LEFT JOIN %1 d ON d.tabla = m.name").arg(owners()) : QString());
    int dropped = 0;
    bool ok = true;
    for (const QStringList &t : sqliteRows(db, tables)) {
        if (platform::processRuns(t.value(1).toLongLong(), t.value(2).toLongLong()))
            continue;
        ok = ok && exec(db, QStringLiteral("DROP TABLE %1.%2").arg(schema(), sqliteQuoted(t.value(0)))) == SQLITE_OK;
        ++dropped;
    }
    // owners of tables no longer there (dropped by a statement)
    const QString orphans =
        QStringLiteral("FROM %1 WHERE tabla NOT IN (SELECT name FROM %2.sqlite_master)").arg(owners(), schema());
    if (ok && hasOwners(db) && !sqliteRows(db, QStringLiteral("SELECT 1 ") + orphans).isEmpty())
        ok = exec(db, QStringLiteral("DELETE ") + orphans) == SQLITE_OK;
    exec(db,
         ok ? QStringLiteral("RELEASE rp_global_restos")
            : QStringLiteral("ROLLBACK TO rp_global_restos; RELEASE rp_global_restos"));
    return ok ? dropped : 0;
}

bool GlobalTables::create(sqlite3 *db, const QString &name, const std::function<bool()> &statement)
{
    if (exec(db, QStringLiteral("SAVEPOINT rp_global_tabla")) != SQLITE_OK)
        return statement();
    const bool existed = globalTableExists(db, name);
    bool ok = statement();
    if (!ok && existed && dropLeftovers(db) > 0 && !globalTableExists(db, name))
        ok = statement(); // an ended process's table was in the way
    if (ok && !existed) { // made now: this process owns it
        sqlite3_stmt *st = nullptr;
        const QByteArray sql =
            QStringLiteral("INSERT OR REPLACE INTO %1 (tabla, pid, inicio) VALUES (?1, ?2, ?3)").arg(owners()).toUtf8();
        const QByteArray table = name.toUtf8();
        ok = exec(db,
                  QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (tabla TEXT PRIMARY KEY, pid INTEGER NOT NULL, "
                                 "inicio INTEGER NOT NULL)")
                      .arg(owners()))
                == SQLITE_OK
            && sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK
            && sqlite3_bind_text(st, 1, table.constData(), int(table.size()), SQLITE_TRANSIENT) == SQLITE_OK
            && sqlite3_bind_int64(st, 2, QCoreApplication::applicationPid()) == SQLITE_OK
            && sqlite3_bind_int64(st, 3, ownStart()) == SQLITE_OK && sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
    }
    exec(db,
         ok ? QStringLiteral("RELEASE rp_global_tabla")
            : QStringLiteral("ROLLBACK TO rp_global_tabla; RELEASE rp_global_tabla"));
    return ok;
}

void GlobalTables::dropMade(sqlite3 *db, const QStringList &made)
{
    if (made.isEmpty() || m_file.isEmpty() || !hasOwners(db))
        return;
    for (const QString &t : made) {
        const QVector<QStringList> owner =
            sqliteRows(db, QStringLiteral("SELECT pid, inicio FROM %1 WHERE tabla = ?1").arg(owners()), {t});
        if (owner.isEmpty() || owner[0].value(0).toLongLong() != QCoreApplication::applicationPid()
            || owner[0].value(1).toLongLong() != ownStart())
            continue; // gone already, or made again by another process
        exec(db,
             QStringLiteral("SAVEPOINT rp_global_fin; DROP TABLE IF EXISTS %1.%2; DELETE FROM %3 WHERE tabla = %4; "
                            "RELEASE rp_global_fin")
                 .arg(schema(), sqliteQuoted(t), owners(),
                      QLatin1Char('\'') + QString(t).replace(QLatin1Char('\''), QLatin1String("''"))
                          + QLatin1Char('\'')));
    }
}

void GlobalTables::release()
{
    const std::lock_guard<std::mutex> guard(g_leasesLock);
    leases().erase(this);
    if (m_lock < 0)
        return;
    // no other connection holds the lock: nobody has the file attached
    if (!m_file.isEmpty() && ::flock(m_lock, LOCK_EX | LOCK_NB) == 0) {
        for (const char *companion : kCompanions)
            ::unlink(QFile::encodeName(m_file + QLatin1String(companion)).constData());
        ::unlink(QFile::encodeName(m_file.chopped(7) + QStringLiteral(".lock")).constData());
    }
    ::close(m_lock);
    m_lock = -1;
    m_file.clear();
}

// The process ends (a termination signal, an end at once, the application
// object gone) and a connection may never close: the one a running report
// opened holds its lease to the last. Every lease of this process is given
// up here, and each shared file no other process holds goes with its lock,
// as the last connection's release would remove it. A holder released later
// finds nothing to let go.
void GlobalTables::giveUpAll()
{
    QSet<QString> bases;
    {
        const std::lock_guard<std::mutex> guard(g_leasesLock);
        for (auto &[holder, lock] : leases()) {
            ::close(holder->m_lock);
            holder->m_lock = -1;
            holder->m_file.clear();
            bases.insert(lock.chopped(5)); // without ".lock"
        }
        leases().clear();
    }
    for (const QString &base : std::as_const(bases))
        removeUnused(base);
}

} // namespace ado
