#include "EntornoDemo.h"

#include "DB_Dll.h"
#include "FixtureDb.h"
#include "ModGlobal.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace testsupport {

EntornoDemo::EntornoDemo(bool abrir, const QString &prefijoConexion, bool archivosDelPrograma)
    : m_carpeta(archivosDelPrograma), m_prefijo(prefijoConexion)
{
    ModGlobal::reiniciarEstado();
    DB_Dll::resetShared();
    m_preparado = installFixtureDatabase(m_carpeta.path());
    if (m_preparado && abrir)
        m_preparado = abrirPrincipal();
}

EntornoDemo::~EntornoDemo()
{
    DB_Dll::resetShared();
    ModGlobal::reiniciarEstado();
    for (const QString &n : QSqlDatabase::connectionNames())
        if (n.startsWith(m_prefijo))
            QSqlDatabase::removeDatabase(n);
}

bool EntornoDemo::abrirPrincipal()
{
    DB_Dll &db = DB_Dll::Main();
    db.gServidor = QStringLiteral("LOCAL");
    db.gDBName = nombreBase();
    db.gUsuario = nombreBase();
    db.gUserPassWord = nombreBase();
    db.OpenServerADODB(false, 3, QString(), true, false);
    return db.gOpenFlag;
}

QSqlDatabase EntornoDemo::conexion(const QString &base)
{
    return fixtureConnection(m_prefijo + base, m_carpeta.path(), base);
}

bool EntornoDemo::ejecutar(const QString &sql, const QVariantList &valores, const QString &base)
{
    QSqlQuery q(conexion(base));
    return execBound(q, sql, valores);
}

QVariant EntornoDemo::valor(const QString &sql, const QVariantList &valores, const QString &base)
{
    QSqlQuery q(conexion(base));
    if (!execBound(q, sql, valores) || !q.next())
        return {};
    return q.value(0);
}

int EntornoDemo::contar(const QString &sql, const QVariantList &valores, const QString &base)
{
    return valor(sql, valores, base).toInt();
}

QList<QVariantMap> EntornoDemo::filas(const QString &sql, const QVariantList &valores, const QString &base)
{
    QList<QVariantMap> r;
    QSqlQuery q(conexion(base));
    if (!execBound(q, sql, valores))
        return r;
    while (q.next()) {
        QVariantMap m;
        for (int i = 0; i < q.record().count(); ++i)
            m.insert(q.record().fieldName(i), q.value(i));
        r << m;
    }
    return r;
}

} // namespace testsupport
