#pragma once
// Where the engine gets its rows: a connection opened for the report's logon
// text by the data layer. The engine never opens a database itself; tests
// and tools may install another provider (setReportDataProvider).
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>

namespace reportengine {

class ReportConnection {
public:
    virtual ~ReportConnection() = default;
    // Runs a SELECT written in SQL Server SQL with "?" placeholders; the
    // query is forward only. On failure the query is not active and *error
    // holds the database's message.
    virtual QSqlQuery openQuery(const QString &sql, const QVariantList &params, QString *error) = 0;
    // The statement as the logged user may read it (the confidential views
    // for a user who is not an administrator).
    virtual QString confidentialSql(const QString &sql) const { return sql; }
    // The first stage of a report grouped by the connection itself: the rows
    // of `sql` (keys first, then the values summed) into the temporary table
    // `table` (g0.., v0..), only the first `top` groups by value `sortSum`
    // when top > 0. 1 done, 0 when the connection leaves the grouping to the
    // SQL's own GROUP BY, -1 on failure (*error set).
    struct Grouping {
        QString sql;
        QVariantList params;
        int keys = 0;
        int sums = 0;
        int top = 0;
        int sortSum = -1;
        bool descending = true;
        QString table;
    };
    virtual int groupRows(const Grouping &, QString *) { return 0; }
};

class ReportDataProvider {
public:
    virtual ~ReportDataProvider() = default;
    // A connection for "DSN=...; UID=...; PWD=..."; nullptr with *error.
    virtual std::unique_ptr<ReportConnection> open(const QString &logon, QString *error) = 0;
};

// The provider in use: the one set, else the data layer's.
ReportDataProvider *reportDataProvider();
// Not owned; nullptr restores the data layer's provider.
void setReportDataProvider(ReportDataProvider *provider);

} // namespace reportengine
