#pragma once
// The small demo database that the build generates once (target
// rp_fixture_db, folder db/) for the tests.
#include <QString>

namespace testsupport {

// Folder holding the generated fixture files (CORVIX_DEMO.sqlite,
// QM_ESTADISTICAS.sqlite).
QString fixtureDbFolder();
// Copies the fixture databases into <programFolder>/db/; false when the
// fixture was not generated.
bool installFixtureDatabase(const QString &programFolder);

} // namespace testsupport
