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

} // namespace testsupport
