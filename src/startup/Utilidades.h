#pragma once
// Small shared routines: files, paths, numbers, texts, dates.
// (The ones that read the database or the configuration live in
// UtilidadesDatos.h.)
#include "Currency.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <stdexcept>

namespace ModGlobal {

// The file opens for reading.
bool ExisteArchivo(const QString &ruta);
// The same, with every double quote removed from the path first.
bool ExisteArchivoSinComillas(const QString &ruta);
// Byte-for-byte copy of any size; a partial destination is removed on failure.
bool CopiarArchivo(const QString &origen, const QString &destino);
// A file or folder name resolved against the program folder ("" for names of
// two characters or fewer; folders get one trailing "/").
QString RutaCompleta(const QString &nombre);
// The operator's text for a database name that reaches outside the databases'
// folder (a ".." step or a whole path); empty when the name is a plain name.
QString NombreDeBaseNoValido(const QString &nombre);
// Opens a document or address with the desktop; blanks get it quoted.
void AbrirDocumento(QString documento, bool minimizado);
// "SI"/"NO" style texts as truth values; an empty text becomes "0" in the
// caller's variable.
bool ValorLogico(QString &texto, bool porDefecto);
bool ValorLogico(const QString &texto, bool porDefecto);
// Money text: decimals -3 text unchanged, -1 CantidadDecimales, 0 the
// currency digits of the regional settings, -2 none; width 1..25 pads. The
// amount is rounded to the decimals with ties to even (a document's figure
// comes already rounded, ties away from zero: impresion::moneda).
QString FmtMoneda(const QString &importe, int decimales, bool miles, int ancho);
// The same for an amount already read (written from its digits, never
// through a double); decimals -3 gives its shortest text.
QString FmtMoneda(platform::Currency importe, int decimales, bool miles, int ancho);
// The decimals FmtMoneda writes for its `decimales` argument (-1, 0, -2 or a
// number of places; -3 is not a number of places).
int DecimalesDeMoneda(int decimales);
// The system's decimal separator, "," or ".".
QString SeparadorDecimal();
// Splits at `separador` (found without regard to case) into `piezas`, which
// always ends with one empty element; `texto` is consumed.
void SepararCadena(QString &texto, const QString &separador, QStringList &piezas);
// Fixed-width number without separator: whole part zero-padded, decimals
// padded or cut.
QString FormatoNroAS400(const QString &numero, int enteros, int decimales);
QString FormatoFechaHora(); // "dd/MM/yy hh:mm" (a QDateTime pattern)
QString FormatoFecha();     // "dd/MM/yy"
QString FormatoHora();      // "hh:mm"
// Minutes as hours and minutes with a separator (":" or "." for decimal
// hours); the outputs are written unless the separator is ".".
QString FormatoHorasMinutosCon(double minutos, qint32 &horas, qint32 &resto, const QString &separador);
// Days of a month (month and year as texts; months outside 1..12 roll over).
// A text that is no whole number throws std::invalid_argument.
qint16 DiasDelMes(const QString &mes, const QString &anio);

// Numeric value of a text the way the suite reads numbers: blanks skipped,
// optional sign, digits and "." as decimal point, stops at anything else.
double ValorNumerico(const QString &texto);

} // namespace ModGlobal
