#pragma once
// Settings the two toolbars share and keep outside themselves: who the user
// is, which database is in use, the program's command line, the INI file
// "tq300xm.ini" of the program folder and the colour style chosen for a user
// and a database. Nothing is cached: every answer is worked out afresh.
#include <QString>

namespace ModUtilVexBar {

// The INI file of the toolbars (found in the program folder without regard to case).
inline const QString kArchivoIni = QStringLiteral("tq300xm.ini");

// The trimmed path with one "/" appended unless it is empty or already ends
// in "/" or "\" (never a second separator).
QString AgregarBarra(const QString &path);
// The icon-folder normalisation: the same rule.
QString AgregarBarraFinal(const QString &path);

// USERNAME trimmed, "DEFAULT" when empty.
QString ObtenerUsuarioWindows();
// "@DbName" of the command line, else KVD_DBNAME, GDBNAME, DBNAME (first not
// blank), else "DEFAULT"; as written.
QString ObtenerNombreBase();

// The command line's pair parser: the value of `clave` in `texto` (pairs
// written key "=" value ";", keys matched whole and without regard to case,
// the first pair wins), and whether the key was there. Start-up registers its
// own parser; until then a parser of this module with the same rules serves.
using ParserPares = QString (*)(const QString &texto, const QString &clave, bool *found);
void registrarParserPares(ParserPares parser);
QString parserParesPorDefecto(const QString &texto, const QString &clave, bool *found);
// The program's command line: the arguments after the program name joined by
// one blank, unless set here (start-up or tests).
void setLineaComando(const QString &linea);
void restaurarLineaComando();
QString lineaComando();
// The value of one key of the command line (a pair of surrounding double
// quotes removed), or empty.
QString ObtenerParametroComando(const QString &name);

// Full path of an INI file: a bare name lies in the program folder; a name
// with "/" or "\" is used unchanged; a blank name answers empty.
QString RutaIni(const QString &name);
// One INI value; the default when the file, section or key is missing or the
// value is empty.
QString LeerIni(const QString &file, const QString &section, const QString &key, const QString &defaultValue);
// The accepted skin number (0..99) of a section's "Styles", or -1. A number
// beyond 16 bits raises the overflow error.
int LeerEstiloSeccion(const QString &file, const QString &section);
// First section of the file whose name ends in "STYLES" (any case), or empty.
QString BuscarSeccionStyles(const QString &file);
// The style section for a user and database, or empty.
QString ResolverSeccionEstilo(const QString &file, const QString &user, const QString &database);
// The colour style 1..5 for a user and database; never fails.
int ObtenerEstiloBarra(const QString &user, const QString &database);
int MapearEstilo(int skin);

// The folder of the program module that holds the toolbars, with its
// trailing "/" (the executable's folder); tests may set another one.
QString CarpetaDelEjecutable();
void setCarpetaModulo(const QString &folder);

// The number read from the start of a text ("12abc" 12, "abc" 0, "2.5" 2),
// rounded half to even; the overflow error beyond 16 bits.
int valorNumerico16(const QString &text);

} // namespace ModUtilVexBar
