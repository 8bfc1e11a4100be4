/*
 * Wraps a plain sqlite3 connection for tests. The constructor opens the file, and rows() steps a
 * prepared statement into rows of text, which text(), number() and integer() reduce to the first
 * cell. SQLite failures leave a message in m_error and an empty result or false.
 */
#include "SqliteTestFile.h"

SqliteTestFile::SqliteTestFile(const QString &path, bool readOnly)
{
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        m_error = m_db ? sqlite3_errmsg(m_db) : "cannot open";
        // sqlite3_open_v2 can hand back a handle even when opening fails, so it is closed here and
        // cleared so isOpen() reports false.
        sqlite3_close(m_db);
        m_db = nullptr;
    }
}

SqliteTestFile::~SqliteTestFile()
{
    if (m_db)
        sqlite3_close(m_db);
}

std::vector<std::vector<std::string>> SqliteTestFile::rows(const std::string &sql)
{
    std::vector<std::vector<std::string>> result;
    sqlite3_stmt *stmt = nullptr;
    if (!m_db || sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        m_error = m_db ? sqlite3_errmsg(m_db) : "not open";
        return result;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto *t = sqlite3_column_text(stmt, c);
            row.emplace_back(t ? reinterpret_cast<const char *>(t) : "<null>");
        }
        result.push_back(std::move(row));
    }
    // Rows read before a mid-step error are still returned, with m_error set.
    if (rc != SQLITE_DONE)
        m_error = sqlite3_errmsg(m_db);
    sqlite3_finalize(stmt);
    return result;
}

std::string SqliteTestFile::text(const std::string &sql)
{
    const auto r = rows(sql);
    return r.empty() || r.front().empty() ? std::string() : r.front().front();
}

double SqliteTestFile::number(const std::string &sql)
{
    const std::string t = text(sql);
    // Both no row and a NULL cell give 0, e.g. SUM over an empty table.
    return t.empty() || t == "<null>" ? 0.0 : std::stod(t);
}

long long SqliteTestFile::integer(const std::string &sql)
{
    const std::string t = text(sql);
    return t.empty() || t == "<null>" ? 0 : std::stoll(t);
}

bool SqliteTestFile::exec(const std::string &sql)
{
    char *msg = nullptr;
    const bool ok = m_db && sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &msg) == SQLITE_OK;
    if (!ok)
        m_error = msg ? msg : "not open";
    // The message is allocated by sqlite3_exec; freeing null is a no-op.
    sqlite3_free(msg);
    return ok;
}
