#pragma once
// Bound statements of the demo-data generators on the SQLite handle: the
// first failure is kept with its message and later statements do nothing.
#include <sqlite3.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

namespace demodb {

using Valor = std::variant<std::monostate, int64_t, double, std::string>;

inline Valor S(const std::string &s)
{
    return s;
}
inline Valor I(int64_t n)
{
    return n;
}
inline Valor R(double d)
{
    return d;
}
inline const Valor N{};

class Escritor {
public:
    Escritor(sqlite3 *db, std::string *error) : m_db(db), m_error(error) {}

    // One bound statement; false (with the message) on the first failure.
    bool ejecutar(const std::string &sql, std::initializer_list<Valor> valores = {})
    {
        if (!m_error->empty())
            return false;
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            *m_error = sql + ": " + sqlite3_errmsg(m_db);
            return false;
        }
        int i = 1;
        for (const Valor &v : valores) {
            if (const auto *n = std::get_if<int64_t>(&v))
                sqlite3_bind_int64(st, i, *n);
            else if (const auto *d = std::get_if<double>(&v))
                sqlite3_bind_double(st, i, *d);
            else if (const auto *s = std::get_if<std::string>(&v))
                sqlite3_bind_text(st, i, s->c_str(), int(s->size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(st, i);
            ++i;
        }
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW)
            *m_error = sql + ": " + sqlite3_errmsg(m_db);
        sqlite3_finalize(st);
        return m_error->empty();
    }

    // The first column of the first row as text ("" when none).
    std::string texto(const std::string &sql)
    {
        sqlite3_stmt *st = nullptr;
        std::string r;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW
            && sqlite3_column_text(st, 0))
            r = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return r;
    }

    bool tieneColumna(const std::string &tabla, const std::string &columna)
    {
        sqlite3_stmt *st = nullptr;
        bool r = false;
        const std::string q = "SELECT 1 FROM pragma_table_xinfo('" + tabla + "') WHERE name = ? COLLATE NOCASE";
        if (sqlite3_prepare_v2(m_db, q.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, columna.c_str(), -1, SQLITE_TRANSIENT);
            r = sqlite3_step(st) == SQLITE_ROW;
        }
        sqlite3_finalize(st);
        return r;
    }

    // Adds a column unless the table has it already (another part of the
    // database may add the same one).
    bool columna(const std::string &tabla, const std::string &nombre, const std::string &definicion)
    {
        if (tieneColumna(tabla, nombre))
            return m_error->empty();
        return ejecutar("ALTER TABLE " + tabla + " ADD COLUMN [" + nombre + "] " + definicion);
    }

private:
    sqlite3 *m_db;
    std::string *m_error;
};

} // namespace demodb
