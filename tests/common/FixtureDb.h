#pragma once
// The small demo database that the build generates once (target
// rp_fixture_db, folder db/) for the tests.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

namespace testsupport {

// Folder holding the generated fixture files (CORVIX_DEMO.sqlite,
// QM_ESTADISTICAS.sqlite).
QString fixtureDbFolder();
// Copies the fixture databases into <programFolder>/db/; false when the
// fixture was not generated.
bool installFixtureDatabase(const QString &programFolder);
// The test's own connection `connectionName` to <programFolder>/db/<base>.sqlite
// (opened on first use, the same one afterwards).
QSqlDatabase fixtureConnection(const QString &connectionName, const QString &programFolder, const QString &base);
// Prepares `sql` on q, binds `values` in order and runs it.
bool execBound(QSqlQuery &q, const QString &sql, const QVariantList &values);

} // namespace testsupport
