#pragma once
// The demo database of a program folder opened as the main connection the
// way start-up leaves it (user ADMIN, configuration table, money decimals,
// report logon), and a station set for a test through the environment
// variables the station key is read from (restored when it ends). Shared by
// the tests of document printing and receipts.
#include "DB_Dll.h"
#include "ModGlobal.h"

#include <QByteArray>

namespace testsupport {

inline bool abrirBaseDemoComoInicio()
{
    DB_Dll &db = DB_Dll::Main();
    db.gServidor = QStringLiteral("LOCAL");
    db.gDBName = QStringLiteral("CORVIX_DEMO");
    db.gUsuario = QStringLiteral("CORVIX_DEMO");
    db.gUserPassWord = QStringLiteral("CORVIX_DEMO");
    db.OpenServerADODB(false, 3, QString(), true, false);
    ModGlobal::UsuarioLogeado = QStringLiteral("ADMIN");
    ModGlobal::TablaConfiguracion = QStringLiteral("ta_configuracion");
    ModGlobal::CantidadDecimales = QStringLiteral("2");
    ModGlobal::CadenaDSN = QStringLiteral("DSN=CORVIX_DEMO; UID=CORVIX_DEMO; PWD=CORVIX_DEMO");
    return db.gOpenFlag;
}

// The station (computer and user names) of a test; the environment as it was
// comes back when it goes out of scope.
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

} // namespace testsupport
