#pragma once
// The report files of a document and the printer row of its type: the
// report table TA_REPORTES (per-station name first, then the key), the
// delivery-note and electronic-document rules, the fallback files of the
// program folder, and TA_CONFIG_IMP_CPTE.
#include <QString>
#include <QStringList>

namespace impresion {

// The main report file of `tipo` ("FC-A", "STK5", ...). `claveEstacion`
// blank: the per-station name (computer, "|", user, "|", key) is tried
// first. `archivos`, when given, receives the four report files. `tipo` is
// working storage (callers pass a copy).
QString NombreReporte(QString &tipo, const QString &claveEstacion, QStringList *archivos, const QString &idComprobante);

// The report file to use for `archivo` of `tipo`: a bare name is taken from
// the program folder, a missing file is reported and replaced by the default
// file (program folder, tipo, ".rpt"). `archivo` gets the result too.
QString VerificarArchivoReporte(QString &archivo, const QString &tipo);

// The file of a report path as the program finds it: relative paths from
// the program folder, "\" as "/", names without regard to case.
QString RutaArchivoReporte(const QString &ruta);
bool ExisteArchivoReporte(const QString &ruta);

// The printer row of a type, letter and station (TA_CONFIG_IMP_CPTE), else
// the row of every station (USUARIO NULL). Without a row: empty printer and
// 0 copies, lineas and destino unchanged. A blank station is filled with the
// computer name, "|" and the user name.
void ObtieneImpresoraComprobante(const QString &tc, const QString &letra, QString &impresora, int &cantCopias,
                                 int &cantLineas, QString &destinoDefault, QString &claveEstacion);

// The program folder with one trailing "/".
QString CarpetaPrograma();

} // namespace impresion
