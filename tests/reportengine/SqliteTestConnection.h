#pragma once
// Test stand-in for the data layer's report connections while it cannot be
// linked: opens the demo database's SQLite file and makes the few SQL Server
// forms the engine writes run on SQLite (TOP, CAST AS DATE). Dates are bound
// as ISO text, as the data layer binds them.
#include "ReportData.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace enginetest {

inline QString sqliteFromSqlServer(QString sql)
{
    static const QRegularExpression top(QStringLiteral("^SELECT TOP (\\d+) "));
    const auto m = top.match(sql);
    if (m.hasMatch()) {
        sql = QStringLiteral("SELECT ") + sql.mid(m.capturedLength());
        sql += QStringLiteral(" LIMIT ") + m.captured(1);
    }
    static const QRegularExpression castDate(QStringLiteral("CAST\\(([A-Za-z0-9_]+\\.\\[[A-Za-z0-9_]+\\]) AS DATE\\)"));
    sql.replace(castDate, QStringLiteral("date(\\1)"));
    return sql;
}

class SqliteConnection : public reportengine::ReportConnection {
public:
    explicit SqliteConnection(const QString &file) : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(file);
        db.open();
    }
    ~SqliteConnection() override { QSqlDatabase::removeDatabase(m_name); }
    QSqlQuery openQuery(const QString &sql, const QVariantList &params, QString *error) override
    {
        lastSql = sql;
        lastParams = params;
        QSqlQuery q(QSqlDatabase::database(m_name));
        q.setForwardOnly(true);
        if (!q.prepare(sqliteFromSqlServer(sql))) {
            *error = q.lastError().text();
            return QSqlQuery();
        }
        for (const QVariant &p : params)
            q.addBindValue(p.typeId() == QMetaType::QDate ? QVariant(p.toDate().toString(Qt::ISODate)) : p);
        if (!q.exec()) {
            *error = q.lastError().text();
            return QSqlQuery();
        }
        return q;
    }
    QString lastSql;
    QVariantList lastParams;

private:
    QString m_name;
};

// Installed while it lives: every report connection opens `file`; logons
// are recorded.
class SqliteProvider : public reportengine::ReportDataProvider {
public:
    explicit SqliteProvider(const QString &file) : m_file(file) { reportengine::setReportDataProvider(this); }
    ~SqliteProvider() override { reportengine::setReportDataProvider(nullptr); }
    std::unique_ptr<reportengine::ReportConnection> open(const QString &logon, QString *error) override
    {
        logons << logon;
        if (!failWith.isEmpty()) {
            *error = failWith;
            return nullptr;
        }
        return std::make_unique<SqliteConnection>(m_file);
    }
    QStringList logons;
    QString failWith;

private:
    QString m_file;
};

} // namespace enginetest
