#pragma once
// The rows of an independent query on a named test connection, each as a list
// of values; a failed query fails the test with its text and error.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>
#include <QVector>
#include <gtest/gtest.h>

namespace enginetest {

inline QVector<QVariantList> queryRows(const QString &connection, const QString &sql)
{
    QSqlQuery q(QSqlDatabase::database(connection));
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << "\n" << q.lastError().text().toStdString();
    QVector<QVariantList> out;
    while (q.next()) {
        QVariantList r;
        for (int i = 0; i < q.record().count(); ++i)
            r << q.value(i);
        out << r;
    }
    return out;
}

} // namespace enginetest
