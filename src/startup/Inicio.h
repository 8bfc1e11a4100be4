#pragma once
// The start-up sequence: from the command line to a connected, logged-in
// program with its shared state filled.
#include <QString>

// Brings the program to a logged-in state. When it cannot, it shows and logs
// the reason, ends the program (ServiciosInicio::FinPrograma) and returns
// false (a test's end handler returns).
bool IniciarAplicacion(bool UsarINI, QString &LineaComando, QString &CadenaConexion, long UbicacionCursor);

// True when the user may work: a row of TA_USUARIOS for the user (of this
// suite's systems) whose password, decoded, equals `Clave` without regard to
// case. Sets UsuarioLogeado when the user has a row, and the administrator
// flag only when the password matches. Throws std::runtime_error when the
// user table cannot be read.
bool ValidarUsuario(const QString &Usuario, const QString &Clave);

// Opens the statistics connection and sets TiempoEsperaSQL from its
// "TimeOut" key (45 when missing or zero, writing 0 on a first start).
void LeerTimeOut();

// The station key: COMPUTER|USER upper-cased, at most 50 characters.
QString ClaveDeEstacion();

// Settings shipped with the program ("Rp_Corvix.settings" in the program
// folder).
namespace Ajustes {
QString leer(const QString &seccion, const QString &clave, const QString &porDefecto = QString());
// The "* *" hand-off ([Seguridad] TraspasoClave, on unless "NO").
bool traspasoClave();
} // namespace Ajustes
