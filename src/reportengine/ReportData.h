#pragma once
// Where the engine gets its rows: a connection opened for the report's logon
// text by the data layer. The engine never opens a database itself; tests
// and tools may install another provider (setReportDataProvider).
#include "Ado.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <memory>

namespace reportengine {

// A statement's rows, read forward once.
class ReportRows {
public:
    virtual ~ReportRows() = default;
    // The next row; false after the last one or on a failure (error() then
    // holds the database's message).
    virtual bool next() = 0;
    virtual QString error() const = 0;
    // Column c of the current row, as the Qt SQL drivers give it.
    virtual QVariant value(int c) const = 0;
    // Column c as a number: value(c).toDouble().
    virtual double number(int c) const { return value(c).toDouble(); }
    // Whether column c holds a blob, and its bytes (none for another value).
    virtual bool isBlob(int c) const { return value(c).typeId() == QMetaType::QByteArray; }
    virtual QByteArray bytes(int c) const { return isBlob(c) ? value(c).toByteArray() : QByteArray(); }
    // Appends column c to `key`: the same bytes for values of the same type
    // and text, never for two values that differ in either.
    virtual void appendKey(int c, QByteArray *key) const;
    // Appends column c to *to in a form valueAt() turns back into value(c),
    // for a value made on another thread than the one reading the rows;
    // false, with nothing appended, for rows without such a form.
    virtual bool appendValue(int, QByteArray *) const { return false; }
    // The value appendValue() appended at *at in `bytes`, *at moved past it.
    // Reads nothing but `bytes`: safe on any thread while the rows are read.
    virtual QVariant valueAt(QByteArrayView, qsizetype *) const { return QVariant(); }
};

class ReportConnection {
public:
    virtual ~ReportConnection() = default;
    // Runs a SELECT written in SQL Server SQL with "?" placeholders; the
    // query is forward only. On failure the query is not active and *error
    // holds the database's message.
    virtual QSqlQuery openQuery(const QString &sql, const QVariantList &params, QString *error) = 0;
    // The rows of the same SELECT, for reading many of them; nullptr with
    // *error on failure. The rows of openQuery unless the connection reads
    // them more directly.
    virtual std::unique_ptr<ReportRows> openRows(const QString &sql, const QVariantList &params, QString *error);
    // The rows of a SELECT that reads the groups groupRows() left as
    // `table` from the first to the last, each joined row by row (no
    // grouping or order of its own), its last column the groups' rowid:
    // openRows' rows, which the connection may step on several
    // connections at once.
    virtual std::unique_ptr<ReportRows> openGroupedRows(const QString &table, const QString &sql,
                                                        const QVariantList &params, QString *error)
    {
        Q_UNUSED(table);
        return openRows(sql, params, error);
    }
    // The statement as the logged user may read it (the confidential views
    // for a user who is not an administrator).
    virtual QString confidentialSql(const QString &sql) const { return sql; }
    // The first stage of a report grouped by the connection itself
    // (ado::Connection::GroupRows); Unsupported leaves the grouping to the
    // statement's own GROUP BY.
    virtual ado::GroupResult groupRows(const ado::GroupRequest &, QString *) { return ado::GroupResult::Unsupported; }
    // The SQL function that gives an amount in ten-thousandths as the
    // connection's grouping reads it (a whole number for a decimal of four
    // places: 7.700000000000001 is 77000), so that a condition compares the
    // decimals the report prints; empty when the database has none.
    virtual QString amountUnitsFunction() const { return QString(); }
    // The SQL function that gives the sign of k1 * x1 + ... + kn * xn + c
    // (its arguments in that order) exactly for whole numbers of 64 bits,
    // where the connection's own arithmetic could leave them; empty when the
    // database has none (an amount condition is then compared in doubles).
    virtual QString amountSignFunction() const { return QString(); }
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
