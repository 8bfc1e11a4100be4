/*
 * Adapts the data layer's connection to the engine's ReportConnection and ReportRows interfaces. A
 * statement's rows come straight from the embedded database's reader when the open connection can
 * read rows directly, and otherwise through a forward-only QSqlQuery. The amount functions are
 * named only when the connection is open and groups rows itself. reportDataProvider() returns the
 * installed provider, falling back to one built on the data layer.
 */
#include "ReportData.h"

#include "DB_Dll.h"
#include "SqlDialect.h"
#include "SqliteRowReader.h"

#include <QSqlError>

namespace reportengine {

namespace {

// Rows of a QSqlQuery; keys, blobs and numbers use ReportRows' defaults, built from value().
class QueryRows : public ReportRows {
public:
    explicit QueryRows(QSqlQuery q) : m_q(std::move(q)) {}
    bool next() override { return m_q.next(); }
    // Empty unless the query holds a valid error, so next() returning false with an empty error()
    // means the rows simply ended.
    QString error() const override { return m_q.lastError().isValid() ? m_q.lastError().text() : QString(); }
    QVariant value(int c) const override { return m_q.value(c); }

private:
    QSqlQuery m_q;
};

// The rows of the embedded database read from its connection directly.
class SqliteRows : public ReportRows {
public:
    // Overrides number, isBlob, bytes and the keys so that each reads the reader's cell itself
    // rather than going through value().
    explicit SqliteRows(std::unique_ptr<ado::SqliteRowReader> r) : m_r(std::move(r)) {}
    bool next() override { return m_r->next(); }
    QString error() const override { return m_r->failed() ? m_r->error().Description : QString(); }
    QVariant value(int c) const override { return m_r->value(c); }
    double number(int c) const override { return m_r->number(c); }
    bool isBlob(int c) const override { return m_r->type(c) == ado::SqliteRowReader::Type::Blob; }
    QByteArray bytes(int c) const override { return isBlob(c) ? m_r->bytes(c).toByteArray() : QByteArray(); }
    void appendKey(int c, QByteArray *key) const override { m_r->appendKey(c, key); }
    // A cell's key holds its type and its whole value.
    bool appendValue(int c, QByteArray *to) const override
    {
        // The key bytes already hold the type and whole value, so valueOfKey can rebuild the value
        // from them; this form is always available.
        m_r->appendKey(c, to);
        return true;
    }
    QVariant valueAt(QByteArrayView bytes, qsizetype *at) const override
    {
        return ado::SqliteRowReader::valueOfKey(bytes, at);
    }

private:
    std::unique_ptr<ado::SqliteRowReader> m_r;
};

class DataLayerConnection : public ReportConnection {
public:
    explicit DataLayerConnection(std::unique_ptr<DB_Dll> db) : m_db(std::move(db)) {}
    // The engine's statements may read an amount with the provider's own
    // function (amountUnitsFunction): it writes them itself.
    QSqlQuery openQuery(const QString &sql, const QVariantList &params, QString *error) override
    {
        // Kept in scope for the whole call, so it is alive while OpenQuery runs.
        const sqldialect::ProgramValueFunctions own;
        return m_db->OpenQuery(sql, params, error);
    }
    std::unique_ptr<ReportRows> openRows(const QString &sql, const QVariantList &params, QString *error) override
    {
        return rows(sql, params, QString(), error);
    }
    std::unique_ptr<ReportRows> openGroupedRows(const QString &table, const QString &sql, const QVariantList &params,
                                                QString *error) override
    {
        return rows(sql, params, table, error);
    }
    QString confidentialSql(const QString &sql) const override { return m_db->SS_TSinonimos(sql); }
    ado::GroupResult groupRows(const ado::GroupRequest &req, QString *error) override
    {
        const sqldialect::ProgramValueFunctions own;
        return m_db->GroupRows(req, error);
    }
    // The embedded database's, which groups rows itself (SqliteFunctions.h).
    QString amountUnitsFunction() const override
    {
        // Empty when the connection is closed or does not group rows; amountSignFunction follows
        // it.
        return m_db->gCnn.State() == ado::adStateOpen && m_db->gCnn.can(ado::Capability::GroupsRows)
            ? QStringLiteral("rp_diezmilesimos")
            : QString();
    }
    QString amountSignFunction() const override
    {
        // A sign function is only offered alongside the units function.
        return amountUnitsFunction().isEmpty() ? QString() : QStringLiteral("rp_signo_suma");
    }

private:
    // The rows read straight from the embedded database where it is one
    // (over the held groups `table` when named), else through a query.
    std::unique_ptr<ReportRows> rows(const QString &sql, const QVariantList &params, const QString &table,
                                     QString *error)
    {
        const sqldialect::ProgramValueFunctions own;
        if (m_db->gCnn.State() == ado::adStateOpen && m_db->gCnn.can(ado::Capability::ReadsRowsDirectly)) {
            ado::Error e;
            // An empty `table` reads the statement plainly; a named one reads over the groups held
            // under that name.
            auto r = table.isEmpty()
                ? ado::SqliteRowReader::open(m_db->gCnn.database(), sql, params, &e)
                : ado::SqliteRowReader::openOverHeldGroups(m_db->gCnn.database(), sql, params, table, &e);
            if (r) {
                // The engine groups the rows it has while the next ones are
                // stepped; it runs nothing else on the connection meanwhile.
                r->readAhead();
                return std::make_unique<SqliteRows>(std::move(r));
            }
            // A null reader with a message is a failure, reported without retrying; a null reader
            // without one falls through to the query path.
            if (!e.Description.isEmpty()) {
                *error = e.Description;
                return nullptr;
            }
        }
        // Called qualified so the base version runs, opening a query through openQuery; a virtual
        // call would return here to the override and loop.
        return ReportConnection::openRows(sql, params, error);
    }

    std::unique_ptr<DB_Dll> m_db;
};

class DataLayerProvider : public ReportDataProvider {
public:
    std::unique_ptr<ReportConnection> open(const QString &logon, QString *error) override
    {
        // On failure *error is whatever OpenReportConnection left.
        std::unique_ptr<DB_Dll> db = DB_Dll::OpenReportConnection(logon, error);
        if (!db)
            return nullptr;
        return std::make_unique<DataLayerConnection>(std::move(db));
    }
};

ReportDataProvider *g_provider = nullptr;

} // namespace

// The head is two qint32: the type id and the text's length, or -1 for null. Example: the string
// "ab" appends its type id, 2, then 'a' and 'b'. The length keeps a null apart from an empty
// string and keeps joined keys apart, such as "a" followed by "bc" versus "ab" followed by "c".
void ReportRows::appendKey(int c, QByteArray *key) const
{
    const QVariant v = value(c);
    // Date-times keep their milliseconds, so two times that differ only there give different keys.
    const QByteArray text = v.isNull()        ? QByteArray()
        : v.typeId() == QMetaType::QByteArray ? v.toByteArray()
        : v.typeId() == QMetaType::QDateTime  ? v.toDateTime().toString(Qt::ISODateWithMs).toUtf8()
                                              : v.toString().toUtf8();
    const qint32 head[2] = {v.typeId(), v.isNull() ? -1 : qint32(text.size())};
    key->append(reinterpret_cast<const char *>(head), sizeof head);
    key->append(text);
}

std::unique_ptr<ReportRows> ReportConnection::openRows(const QString &sql, const QVariantList &params, QString *error)
{
    QSqlQuery q = openQuery(sql, params, error);
    if (!q.isActive()) {
        // openQuery may already have set the message; the query's own error fills it only when
        // openQuery left it empty.
        if (error->isEmpty())
            *error = q.lastError().text();
        return nullptr;
    }
    return std::make_unique<QueryRows>(std::move(q));
}

ReportDataProvider *reportDataProvider()
{
    // Built on first use and used whenever no provider is installed.
    static DataLayerProvider dataLayer;
    return g_provider ? g_provider : &dataLayer;
}

void setReportDataProvider(ReportDataProvider *provider)
{
    g_provider = provider;
}

} // namespace reportengine
