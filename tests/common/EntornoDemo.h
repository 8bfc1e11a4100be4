#pragma once
// The one test environment on the demo database: a temporary program folder
// holding the fixture database, the program's shared state reset when the
// environment starts and again when it ends (see reiniciar()), the shared
// main connection opened on it as start-up opens it (server LOCAL), and
// direct access to the rows through a connection of the test's own. Every
// test binary therefore passes run whole (all its cases in one process, in
// any order) as well as case by case.
//
// A test that sets a hook of the program does it for its scope only, with
// testsupport::Gancho or testsupport::AlSalir (TestSupport.h); the
// environment's reset is the safety net, not the way to undo a hook.
#include "ProgramFolder.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <string>

namespace platform {
class ScriptedMessages;
}

namespace testsupport {

// The station (computer and user names) of a test, set through the
// environment variables the station key is read from; the environment as it
// was comes back when it goes out of scope.
class EstacionDePrueba {
public:
    EstacionDePrueba() : m_computadora(qgetenv("COMPUTERNAME")), m_usuario(qgetenv("USERNAME")) {}
    ~EstacionDePrueba()
    {
        qputenv("COMPUTERNAME", m_computadora);
        qputenv("USERNAME", m_usuario);
    }
    EstacionDePrueba(const EstacionDePrueba &) = delete;
    EstacionDePrueba &operator=(const EstacionDePrueba &) = delete;
    static void fijar(const char *computadora, const char *usuario)
    {
        qputenv("COMPUTERNAME", computadora);
        qputenv("USERNAME", usuario);
    }

private:
    QByteArray m_computadora, m_usuario;
};

class EntornoDemo {
public:
    // `prefijoConexion` names the test's own connections (prefix + database
    // name); `abrirPrincipal` opens DB_Dll::Main() on the demo database;
    // `archivosDelPrograma` copies the shipped files (report definitions,
    // icons) into the program folder.
    explicit EntornoDemo(bool abrirPrincipal = true, const QString &prefijoConexion = QStringLiteral("entorno_"),
                         bool archivosDelPrograma = true);
    virtual ~EntornoDemo();
    EntornoDemo(const EntornoDemo &) = delete;
    EntornoDemo &operator=(const EntornoDemo &) = delete;

    QString carpeta() const { return m_carpeta.path(); }
    QString archivo(const QString &nombre) const { return m_carpeta.file(nombre); }
    static QString nombreBase() { return QStringLiteral("CORVIX_DEMO"); }
    // The fixture is in place (and the main connection open when asked).
    bool preparado() const { return m_preparado; }
    // The demo database installed again as shipped, for each case of a table
    // to start from it: the shared data-access instances and start-up
    // globals reset and the test's own connections closed first (hooks and
    // settings are left as the test set them). The caller opens the main
    // connection again.
    bool reponerBase();
    // Opens the shared main instance on the demo database (server LOCAL).
    static bool abrirPrincipal();
    // abrirPrincipal() and the globals start-up leaves after a log-in (user
    // ADMIN, configuration table, money decimals, report logon).
    static bool abrirComoInicio();
    // The program's shared state as a new process has it: the shared
    // data-access instances, the start-up globals and command line, the data
    // layer's services, the lookups' services and dialog, the modal and
    // shell handlers, the end-of-program handler and the operator's saved
    // settings (window states, last choices).
    static void reiniciar();
    // The station of the test (restored when the environment ends).
    static void estacion(const char *computadora, const char *usuario)
    {
        EstacionDePrueba::fijar(computadora, usuario);
    }

    QVariant valor(const QString &sql, const QVariantList &valores = {}, const QString &base = nombreBase());
    int contar(const QString &sql, const QVariantList &valores = {}, const QString &base = nombreBase());
    bool ejecutar(const QString &sql, const QVariantList &valores = {}, const QString &base = nombreBase());
    QList<QVariantMap> filas(const QString &sql, const QVariantList &valores = {}, const QString &base = nombreBase());

    // The test's own connection to `base` of the program folder (removed
    // when the environment ends).
    QSqlDatabase conexion(const QString &base = nombreBase());
    // How another station holds a database: an exclusive transaction (no
    // one reads), a writer's reserved lock (others read, no one writes), a
    // plain read transaction (others read and write, no one commits).
    enum class Tenencia { Exclusiva, Reservada, Lectura };
    static constexpr Tenencia kTenencias[] = {Tenencia::Exclusiva, Tenencia::Reservada, Tenencia::Lectura};
    static const char *nombre(Tenencia t);
    // A case's trace: how the other station holds the database and the
    // answer to the busy question ("reserved lock, Cancelar").
    static std::string caso(Tenencia t, int respuesta);
    // Another station holding the demo database (or `base`): the test's own
    // connection begins a transaction of that kind. `msgs` answers the data
    // layer's busy question `respuesta`; before Reintentar the other station
    // is done (its COMMIT). soltarBase() lets go of what is still held.
    bool tomarBase(platform::ScriptedMessages &msgs, int respuesta, Tenencia t = Tenencia::Exclusiva,
                   const QString &base = nombreBase());
    void soltarBase(const QString &base = nombreBase());
    // Whether yet another station locks `base` exclusively at once (no wait):
    // nothing the program did is left holding a transaction or a lock on it.
    bool otraEstacionEscribeAlInstante(const QString &base = nombreBase());

protected:
    void cerrarConexionesPropias();
    EstacionDePrueba m_estacion; // restored after the folder and connections are gone
    TempProgramFolder m_carpeta;
    QString m_prefijo;
    bool m_preparado = false;
};

// A child process's environment in the program folder its parent prepared
// (a test that runs this binary again as a second station): the shared
// state reset on entry and again on exit.
class EntornoHijo {
public:
    explicit EntornoHijo(const QString &carpeta)
    {
        platform::setProgramFolder(carpeta);
        EntornoDemo::reiniciar();
    }
    ~EntornoHijo()
    {
        EntornoDemo::reiniciar();
        platform::setProgramFolder(QString());
    }
    EntornoHijo(const EntornoHijo &) = delete;
    EntornoHijo &operator=(const EntornoHijo &) = delete;
};

} // namespace testsupport
