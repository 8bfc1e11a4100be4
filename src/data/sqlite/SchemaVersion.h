#pragma once
// The embedded database's schema version: the one this program knows, and
// the one a file records, read before anything opens the file. A file of a
// later version is refused by every opener (the provider, the generator): the
// program that wrote it may keep invariants this one does not know, which a
// write of this one could break. See docs/data.md, "Databases of earlier
// versions".
#include <string>

namespace ado {

// The version of the schema this program knows: the number of the last step
// of the upgrade road (SqliteUpgrade.h), which a file records in its header
// (PRAGMA user_version) once it went through it.
// 1: every text column compares with the database's collation.
// 2: the yearly totals of the statistics (QM_CORVAX_ANIO) and today's
//    procedures.
// 3: the yearly totals built again where a monthly value is no decimal of
//    four places as they read it now.
// 4: each monthly value the exact sum of its daily values, with its units
//    and scale (QM_CORVAX_MES.ESCALA, UConsumo, UValorCosto, UValorVenta).
// 5: the profitability's monthly rows with those exact sums per deposit
//    group (QM_CORVAX_MES_GRUPOS.ESCALA, UConsumo1 ... UValorVenta4).
// 6: each daily value the exact sum of its lines
//    (QM_ESTADISTICAS_ESTADO.DIAS_EXACTOS): today's procedures, and the
//    statistics built again by the next step.
inline constexpr int kSqliteSchemaVersion = 6;

// The version a database file records (PRAGMA user_version, bytes 60 to 63
// of its header), read from the file as bytes: the engine does not open it,
// so nothing is written (no journal rolled back, no WAL or lock file made).
// -1 when the file cannot be read or is no SQLite database. A file in WAL
// mode may keep a later version in its WAL file until its program closes it:
// the provider reads the version again once the file is open.
int sqliteFileVersion(const std::string &path);
// Whether the file begins with SQLite's header, read as sqliteFileVersion
// reads it; *version: the version it records (a version below 0 is none a
// program of this line writes).
bool sqliteFileHeader(const std::string &path, int *version);

// Why a file of a later version than kSqliteSchemaVersion is refused, in the
// operator's words: "es de la versión 99 y este programa conoce hasta la
// versión 3".
std::string newerVersionReason(int version);

} // namespace ado
