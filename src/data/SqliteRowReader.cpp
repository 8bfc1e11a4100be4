#include "SqliteRowReader.h"

#include "DbProvider.h"

#include <sqlite3.h>

#include <cstring>

namespace ado {

std::unique_ptr<SqliteRowReader> SqliteRowReader::open(const QSqlDatabase &db, const QString &sql,
                                                       const QVariantList &params, Error *err)
{
    sqlite3 *h = sqliteHandle(db);
    if (!h)
        return nullptr;
    sqlite3_stmt *st = prepareSqliteStatement(h, sql, params, err);
    if (!st)
        return nullptr;
    std::unique_ptr<SqliteRowReader> r(new SqliteRowReader);
    r->m_db = h;
    r->m_st = st;
    r->m_columns = sqlite3_column_count(st);
    r->m_cells.resize(size_t(r->m_columns));
    return r;
}

SqliteRowReader::~SqliteRowReader()
{
    sqlite3_finalize(m_st);
}

bool SqliteRowReader::next()
{
    if (m_done)
        return false;
    const int rc = sqlite3_step(m_st);
    if (rc != SQLITE_ROW) {
        m_done = true;
        if (rc != SQLITE_DONE) {
            m_failed = true;
            m_error = errorFromSqlite(m_db);
        }
        // The statement's locks go with its last row.
        sqlite3_reset(m_st);
        return false;
    }
    m_bytes.clear();
    for (int c = 0; c < m_columns; ++c) {
        Cell &cell = m_cells[size_t(c)];
        const int type = sqlite3_column_type(m_st, c);
        switch (type) {
        case SQLITE_INTEGER:
            cell.type = Type::Integer;
            cell.integer = sqlite3_column_int64(m_st, c);
            break;
        case SQLITE_FLOAT:
            cell.type = Type::Real;
            cell.real = sqlite3_column_double(m_st, c);
            break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            const bool text = type == SQLITE_TEXT;
            const void *p =
                text ? static_cast<const void *>(sqlite3_column_text(m_st, c)) : sqlite3_column_blob(m_st, c);
            cell.type = text ? Type::Text : Type::Blob;
            cell.at = m_bytes.size();
            cell.size = size_t(sqlite3_column_bytes(m_st, c));
            if (cell.size)
                m_bytes.append(static_cast<const char *>(p), cell.size);
            break;
        }
        default: cell.type = Type::Null;
        }
    }
    return true;
}

QByteArrayView SqliteRowReader::bytes(int c) const
{
    const Cell &cell = m_cells[size_t(c)];
    if (cell.type != Type::Text && cell.type != Type::Blob)
        return {};
    return QByteArrayView(m_bytes.data() + cell.at, qsizetype(cell.size));
}

double SqliteRowReader::number(int c) const
{
    const Cell &cell = m_cells[size_t(c)];
    switch (cell.type) {
    case Type::Integer: return double(cell.integer);
    case Type::Real: return cell.real;
    case Type::Text: return QString::fromUtf8(bytes(c)).toDouble();
    default: return 0;
    }
}

QVariant SqliteRowReader::value(int c) const
{
    const Cell &cell = m_cells[size_t(c)];
    switch (cell.type) {
    case Type::Integer: return QVariant(qlonglong(cell.integer));
    case Type::Real: return QVariant(cell.real);
    case Type::Text: return QVariant(QString::fromUtf8(bytes(c)));
    case Type::Blob: return QVariant(bytes(c).toByteArray());
    default: return QVariant(QMetaType::fromType<QString>());
    }
}

void SqliteRowReader::appendKey(int c, QByteArray *key) const
{
    // The cell's kind and its value or its size, then a text's bytes: one
    // copy each into the key's room, made once for both.
    const Cell &cell = m_cells[size_t(c)];
    char head[1 + sizeof(qint64)];
    qsizetype headSize = 1;
    QByteArrayView text;
    switch (cell.type) {
    case Type::Integer:
        head[0] = 'I';
        std::memcpy(head + 1, &cell.integer, sizeof cell.integer);
        headSize += sizeof cell.integer;
        break;
    case Type::Real:
        head[0] = 'R';
        std::memcpy(head + 1, &cell.real, sizeof cell.real);
        headSize += sizeof cell.real;
        break;
    case Type::Text:
    case Type::Blob: {
        head[0] = cell.type == Type::Text ? 'T' : 'B';
        const quint32 n = quint32(cell.size);
        std::memcpy(head + 1, &n, sizeof n);
        headSize += sizeof n;
        text = bytes(c);
        break;
    }
    default: head[0] = 'N';
    }
    const qsizetype at = key->size();
    key->resize(at + headSize + text.size());
    char *out = key->data() + at;
    std::memcpy(out, head, size_t(headSize));
    if (!text.isEmpty())
        std::memcpy(out + headSize, text.data(), size_t(text.size()));
}

} // namespace ado
