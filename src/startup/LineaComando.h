#pragma once
// The program's command text: pairs written as key "=" value ";".
//
// Keys are matched whole and without regard to case ("@Usuario" never matches
// "@UsuarioLogeado"); the first pair of a key wins; a last value without its
// closing ";" runs to the end of the text; every "=" inside a value is dropped
// and the value is trimmed. Text outside the pairs ("orbe@") is ignored.
#include <QString>
#include <QStringList>

struct ParametrosComando {
    QString ParametroAdicional;
    QString Menu;
    QString Servidor;
    QString DbName;
    QString Usuario;
    QString UsuarioLogeado; // "@UsuarioLogeado", else the user value
    QString Password;
    bool tienePassword = false; // "@Password" present
    bool tieneCaja = false;
    QString Caja;          // meaningful when tieneCaja
    bool esOracle = false; // the server was written with a leading "#" (removed)
};

namespace LineaComando {

// Value of one key; `found` tells whether the key was present.
QString valorClave(const QString &texto, const QString &clave, bool *found = nullptr);

// All the start-up keys of a command text. The Oracle "#" is removed from the
// server value and reported in esOracle.
ParametrosComando interpretar(const QString &texto);

// The program's own command line: the arguments after the program name,
// joined by one blank.
QString lineaDelPrograma(const QStringList &argumentos);
// The running program's command line (tests may set the text it gives;
// a null text restores the real one).
QString lineaDelProgramaActual();
void setLineaDelPrograma(const QString &texto);

// Host part of a server text: after the first "/", before the first ":".
QString NombreHostServidor(const QString &servidor);

// "Provider=OraOLEDB.Oracle.1;Data Source=db;User Id=user;Password=pw;"
QString cadenaOracle(const QString &db, const QString &usuario, const QString &password);

// Command text built from the INI fallback values.
QString desdeIni(const QString &servidor, const QString &db, const QString &usuario, const QString &password);

// Arguments of the desktop shortcut for a connection.
QString paraAccesoDirecto(const QString &servidor, const QString &db, const QString &usuario);

} // namespace LineaComando
