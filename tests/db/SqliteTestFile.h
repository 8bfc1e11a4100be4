#pragma once
// A database file opened with the plain sqlite3 library (no function or
// collation of the program registered), for independent checks.
#include <sqlite3.h>

#include <QString>

#include <string>
#include <vector>

class SqliteTestFile {
public:
    explicit SqliteTestFile(const QString &path, bool readOnly = false);
    ~SqliteTestFile();
    SqliteTestFile(const SqliteTestFile &) = delete;
    SqliteTestFile &operator=(const SqliteTestFile &) = delete;

    bool isOpen() const { return m_db != nullptr; }
    sqlite3 *handle() const { return m_db; }
    // All rows as texts (NULL as "<null>"); empty and lastError() set on failure.
    std::vector<std::vector<std::string>> rows(const std::string &sql);
    // First column of the first row.
    std::string text(const std::string &sql);
    double number(const std::string &sql);
    long long integer(const std::string &sql);
    bool exec(const std::string &sql);
    const std::string &lastError() const { return m_error; }

private:
    sqlite3 *m_db = nullptr;
    std::string m_error;
};
