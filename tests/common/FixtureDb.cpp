#include "FixtureDb.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace testsupport {

QString fixtureDbFolder()
{
#ifdef RP_BINARY_DIR
    return QStringLiteral(RP_BINARY_DIR) + QStringLiteral("/fixture/db");
#else
    return QString();
#endif
}

bool installFixtureDatabase(const QString &programFolder)
{
    const QString from = fixtureDbFolder();
    if (!QFile::exists(from + QStringLiteral("/CORVIX_DEMO.sqlite")))
        return false;
    return copyTree(from, programFolder + QStringLiteral("/db"));
}

QSqlDatabase fixtureConnection(const QString &connectionName, const QString &programFolder, const QString &base)
{
    if (QSqlDatabase::contains(connectionName))
        return QSqlDatabase::database(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.setDatabaseName(programFolder + QStringLiteral("/db/") + base + QStringLiteral(".sqlite"));
    db.open();
    return db;
}

bool execBound(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    return q.exec();
}

} // namespace testsupport
