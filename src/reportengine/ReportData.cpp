#include "ReportData.h"

#include "DB_Dll.h"

namespace reportengine {

namespace {

class DataLayerConnection : public ReportConnection {
public:
    explicit DataLayerConnection(std::unique_ptr<DB_Dll> db) : m_db(std::move(db)) {}
    QSqlQuery openQuery(const QString &sql, const QVariantList &params, QString *error) override
    {
        return m_db->OpenQuery(sql, params, error);
    }
    QString confidentialSql(const QString &sql) const override { return m_db->SS_TSinonimos(sql); }
    ado::GroupResult groupRows(const ado::GroupRequest &req, QString *error) override
    {
        return m_db->GroupRows(req, error);
    }

private:
    std::unique_ptr<DB_Dll> m_db;
};

class DataLayerProvider : public ReportDataProvider {
public:
    std::unique_ptr<ReportConnection> open(const QString &logon, QString *error) override
    {
        std::unique_ptr<DB_Dll> db = DB_Dll::OpenReportConnection(logon, error);
        if (!db)
            return nullptr;
        return std::make_unique<DataLayerConnection>(std::move(db));
    }
};

ReportDataProvider *g_provider = nullptr;

} // namespace

ReportDataProvider *reportDataProvider()
{
    static DataLayerProvider dataLayer;
    return g_provider ? g_provider : &dataLayer;
}

void setReportDataProvider(ReportDataProvider *provider)
{
    g_provider = provider;
}

} // namespace reportengine
