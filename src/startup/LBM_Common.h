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
// A line of the file that is no connection (not five fields).
struct LineaDescartada {
    int linea;  // counted from 1
    int campos; // how many fields it has
};
// Every record of the file, in order (blank names included); empty when the
// file is missing. A line without exactly five fields is skipped (and put in
// `descartadas` when given).
QList<RegistroBase> leerBases(const QString &ruta, QList<LineaDescartada> *descartadas = nullptr);
// The operator's text naming the skipped lines of the file.
QString textoLineasDescartadas(const QString &ruta, const QList<LineaDescartada> &descartadas);
// Appends one line; the password is given in clear and stored encoded.
// False when the file cannot be written.
bool AgregarBaseTXT(const QString &nombre, const QString &db, const QString &usuario, const QString &clave,
                    const QString &servidor, bool oracle);

} // namespace LBM_Common
