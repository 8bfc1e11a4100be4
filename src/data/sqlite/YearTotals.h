#pragma once
// The yearly totals of the sales statistics (QM_CORVAX_ANIO): per year,
// article, currency and rate, the sums of the year's monthly values, each
// taken as the decimal of four places it stands for, in integer units of
// 1/10,000. What every writer of them shares: the creation of their tables
// (the demo database's generator runs it with the schema; an older file
// gets the same tables from it), and the one definition of a monthly
// value's units and of whether it is such a decimal, which the full build
// calls and the statistics procedure reads through the SQL functions
// rp_unidades and rp_inexactos.
#include "SqliteGroups.h"

#include <cstdint>

struct sqlite3;

namespace statsbuild {

// A monthly row's values as the statistics keep them (QM_CORVAX_MES): each
// the exact sum of its daily values, every daily value read as the amount it
// stands for (sqlitegroups::GroupingSums, as a report adds the daily rows).
// Consumo, ValorCosto and ValorVenta hold the double nearest that sum, for
// every reader of the table; when the three sums are decimals of four places
// held in 64-bit units of 1/10,000 (below about 9.2 * 10^14), ESCALA is
// 10,000 and UConsumo, UValorCosto and UValorVenta hold those units, so a
// reader that divides them by ESCALA reads each sum to the last unit, which
// a double no longer holds from about 7 * 10^13 on (to the cent) or
// 5.5 * 10^11 (to the fourth decimal), unless each double already reads
// back as its sum (most rows: the units then cost the row nothing).
// Otherwise ESCALA is 1 and the units are NULL.
struct MonthValues {
    double value[3] = {0, 0, 0};
    bool any[3] = {false, false, false}; // a sum of no value is NULL
    bool exact = false;                  // ESCALA 10,000, units[] set (see above)
    std::int64_t units[3] = {0, 0, 0};
};
inline constexpr double kMonthUnitsScale = sqlitegroups::GroupingSums::kUnitsPerOne;

// The double nearest to `units` ten-thousandths (one rounding where units
// pass 2^53, which a double does not hold).
double nearestOfUnits(std::int64_t units);

// The double a row stores for exact sum `at` of `sums` (a daily value, the
// sum of its lines; a monthly value, of its days): the double nearest the
// sum, from its units when it is a decimal of four places held in 64 bits,
// else the sums' own value. A daily row keeps no units: a day past about
// 7 * 10^13 with cents is beyond what its double holds.
double storedSum(const sqlitegroups::GroupingSums &sums, size_t at);

// The stored values of sums at .. at + 2 of `sums` (Consumo, ValorCosto,
// ValorVenta).
MonthValues monthValues(const sqlitegroups::GroupingSums &sums, size_t at);

// The units of 1/10,000 a monthly value stands for; false when it is no
// decimal of four places below a trillion (its units then those of the value
// rounded half away from zero, none from a trillion on).
bool unitsOf(double v, std::int64_t *units);

// rp_unidades(x): unitsOf(x)'s units (NULL reads as 0). rp_inexactos(x, ...):
// 1 when any of the values is no decimal of four places below a trillion,
// else 0. The monthly values' aggregates, over daily values (MonthValues):
// rp_suma_exacta(x) the double nearest the exact sum (NULL over no value),
// rp_unidades_suma(x) its units of 1/10,000 when it is a decimal of four
// places held in 64 bits, else NULL; both with a second argument, the
// scale each value is given over (a monthly row's units over its ESCALA);
// rp_escala(u, ...) a row's scale from the units of its sums, as
// MonthValues gives it from three. Deterministic; false when the connection
// refused them.
bool registerUnitFunctions(sqlite3 *db);

} // namespace statsbuild
