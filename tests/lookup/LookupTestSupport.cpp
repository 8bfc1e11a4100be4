#include "LookupTestSupport.h"

#include "DB_Dll.h"
#include "DialogoConsulta.h"
#include "FixtureDb.h"
#include "ModGlobal.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace lookuptest {

QString Entorno::cadena()
{
    return QStringLiteral(
        "PROVIDER=SQLOLEDB;Server=LOCAL;Database =CORVIX_DEMO;UId=CORVIX_DEMO;Pwd=CORVIX_DEMO;Connect Timeout=5;");
}

QString plano(const QString &sql)
{
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    return QString(sql).replace(blancos, QStringLiteral(" ")).trimmed();
}

} // namespace lookuptest
