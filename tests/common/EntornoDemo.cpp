#include "EntornoDemo.h"

#include "DB_Dll.h"
#include "DataServices.h"
#include "DialogoConsulta.h"
#include "FixtureDb.h"
#include "LineaComando.h"
#include "ModGlobal.h"
#include "ProgramFolder.h"
#include "MsgBox.h"
#include "ServiciosInicio.h"
#include "SysInfo.h"

#include <QDir>
#include <QSettings>
#include <QSqlQuery>
#include <QSqlRecord>

namespace testsupport {

EntornoDemo::EntornoDemo(bool abrir, const QString &prefijoConexion, bool archivosDelPrograma)
    : m_carpeta(archivosDelPrograma), m_prefijo(prefijoConexion)
{
    reiniciar();
    m_preparado = installFixtureDatabase(m_carpeta.path());
    if (m_preparado && abrir)
        m_preparado = abrirPrincipal();
}

EntornoDemo::~EntornoDemo()
{
    reiniciar();
    cerrarConexionesPropias();
}

void EntornoDemo::cerrarConexionesPropias()
{
    for (const QString &n : QSqlDatabase::connectionNames())
        if (n.startsWith(m_prefijo))
            QSqlDatabase::removeDatabase(n);
}

bool EntornoDemo::reponerBase()
{
    DB_Dll::resetShared();
    ModGlobal::reiniciarEstado();
    cerrarConexionesPropias();
    m_preparado = installFixtureDatabase(m_carpeta.path());
    return m_preparado;
}

void EntornoDemo::reiniciar()
{
    DB_Dll::resetShared();
    ModGlobal::reiniciarEstado();
    LineaComando::setLineaDelPrograma(QString());
    data::setDataServices(nullptr);
    ServiciosInicio::setServiciosConsultas(nullptr);
    ServiciosInicio::setFinPrograma({});
    platform::setDialogoConsulta(nullptr);
    platform::setModalHandler({});
    platform::setShellOpenHandler({});
    QSettings().clear();
    // the send register's rows a test left kept on the station (sending's RegistroPendiente)
    QDir(platform::privateDataFolder() + QStringLiteral("/RegistroEnvios")).removeRecursively();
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

bool EntornoDemo::abrirComoInicio()
{
    const bool abierta = abrirPrincipal();
    ModGlobal::UsuarioLogeado = QStringLiteral("ADMIN");
    ModGlobal::TablaConfiguracion = QStringLiteral("ta_configuracion");
    ModGlobal::CantidadDecimales = QStringLiteral("2");
    ModGlobal::CadenaDSN = QStringLiteral("DSN=CORVIX_DEMO; UID=CORVIX_DEMO; PWD=CORVIX_DEMO");
    return abierta;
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

const char *EntornoDemo::nombre(Tenencia t)
{
    switch (t) {
    case Tenencia::Exclusiva: return "exclusive lock";
    case Tenencia::Reservada: return "reserved lock";
    case Tenencia::Lectura: return "read transaction";
    }
    return "";
}

std::string EntornoDemo::caso(Tenencia t, int respuesta)
{
    return std::string(nombre(t)) + (respuesta == vb::vbCancel ? ", Cancelar" : ", Reintentar");
}

bool EntornoDemo::tomarBase(platform::ScriptedMessages &msgs, int respuesta, Tenencia t, const QString &base)
{
    msgs.clear();
    msgs.onShow = [this, respuesta, base](const platform::RecordedMessage &) {
        if (respuesta == vb::vbRetry)
            ejecutar(QStringLiteral("COMMIT"), {}, base);
        return respuesta;
    };
    switch (t) {
    case Tenencia::Exclusiva: return ejecutar(QStringLiteral("BEGIN EXCLUSIVE"), {}, base);
    case Tenencia::Reservada: return ejecutar(QStringLiteral("BEGIN IMMEDIATE"), {}, base);
    case Tenencia::Lectura:
        // the read takes the shared lock, held until the transaction ends
        return ejecutar(QStringLiteral("BEGIN"), {}, base)
            && ejecutar(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), {}, base);
    }
    return false;
}

void EntornoDemo::soltarBase(const QString &base)
{
    ejecutar(QStringLiteral("ROLLBACK"), {}, base); // none left after Reintentar: nothing to undo
}

bool EntornoDemo::otraEstacionEscribeAlInstante(const QString &base)
{
    const QString nombreConexion = m_prefijo + QStringLiteral("al_instante_") + base;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nombreConexion);
        db.setDatabaseName(m_carpeta.path() + QStringLiteral("/db/") + base + QStringLiteral(".sqlite"));
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
        if (db.open()) {
            QSqlQuery q(db);
            ok = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            if (ok)
                ok = q.exec(QStringLiteral("COMMIT"));
            else
                q.exec(QStringLiteral("ROLLBACK"));
        }
    }
    QSqlDatabase::removeDatabase(nombreConexion);
    return ok;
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
