#pragma once
// The list of registered connections, "BASES.TXT" in the program folder:
// one connection per line, five comma-separated fields (name, database,
// user, encoded password, server with an optional ":port" and a trailing "#"
// for Oracle), Windows-1252, lines ended by CR LF.
#include <QList>
#include <QString>

struct RegistroBase {
    QString nombre;
    QString base;
    QString usuario;
    QString clave; // as stored (encoded)
    QString servidor;
};

namespace LBM_Common {

// Path of the list file (found in the program folder without regard to case).
QString rutaBasesTxt();
// "GESTION / SRV01": upper-cased trimmed database, " / ", upper-cased trimmed
// server cut before its first ":".
QString nombreConexion(const QString &db, const QString &servidor);
// Every record of the file, in order (blank names included); empty when the
// file is missing.
QList<RegistroBase> leerBases(const QString &ruta);
// Appends one line; the password is given in clear and stored encoded.
// False when the file cannot be written.
bool AgregarBaseTXT(const QString &nombre, const QString &db, const QString &usuario, const QString &clave,
                    const QString &servidor, bool oracle);

} // namespace LBM_Common
