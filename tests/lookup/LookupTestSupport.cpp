#include "LookupTestSupport.h"

#include "DB_Dll.h"
#include "DialogoConsulta.h"
#include "FixtureDb.h"
#include "ModGlobal.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace lookuptest {

Entorno::Entorno(bool abrir) : m_carpeta(false)
{
    ModGlobal::reiniciarEstado();
    DB_Dll::resetShared();
    listo = testsupport::installFixtureDatabase(m_carpeta.path());
    if (abrir && listo) {
        DB_Dll &db = DB_Dll::Main();
        db.gServidor = QStringLiteral("LOCAL");
        db.gDBName = QStringLiteral("CORVIX_DEMO");
        db.gUsuario = QStringLiteral("CORVIX_DEMO");
        db.gUserPassWord = QStringLiteral("CORVIX_DEMO");
        db.OpenServerADODB(false, 3, QString(), true, false);
        listo = db.gOpenFlag;
    }
}

Entorno::~Entorno()
{
    DB_Dll::resetShared();
    if (QSqlDatabase::contains(QStringLiteral("prueba_lookup")))
        QSqlDatabase::removeDatabase(QStringLiteral("prueba_lookup"));
}

QString Entorno::cadena()
{
    return QStringLiteral("PROVIDER=SQLOLEDB;Server=LOCAL;Database =CORVIX_DEMO;UId=CORVIX_DEMO;Pwd=CORVIX_DEMO;Connect Timeout=5;");
}

QSqlDatabase Entorno::conexion()
{
    return testsupport::fixtureConnection(QStringLiteral("prueba_lookup"), m_carpeta.path(), QStringLiteral("CORVIX_DEMO"));
}

QVariant Entorno::valor(const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(conexion());
    if (!testsupport::execBound(q, sql, valores) || !q.next())
        return {};
    return q.value(0);
}

bool Entorno::ejecutar(const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(conexion());
    return testsupport::execBound(q, sql, valores);
}

QString plano(const QString &sql)
{
    static const QRegularExpression blancos(QStringLiteral("\\s+"));
    return QString(sql).replace(blancos, QStringLiteral(" ")).trimmed();
}

} // namespace lookuptest
