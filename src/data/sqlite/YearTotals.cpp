#include "YearTotals.h"

#include "SqliteGroups.h"

#include <sqlite3.h>

#include <cmath>
#include <new>
#include <type_traits>

namespace statsbuild {

bool unitsOf(double v, std::int64_t *units)
{
    if (!(std::abs(v) < 1e12)) {
        *units = 0;
        return false;
    }
    if (sqlitegroups::GroupingSums::decimalUnits(v, units))
        return true;
    *units = static_cast<std::int64_t>(v * 1e4 + (v < 0 ? -0.5 : 0.5));
    return false;
}

double nearestOfUnits(std::int64_t units)
{
    // the units exactly in the 64 bits of a long double's mantissa, one
    // division rounded to them, then to a double
    return double(static_cast<long double>(units) / 10000.0L);
}

bool heldByDouble(std::int64_t units)
{
    const sqlitegroups::AmountReading back = sqlitegroups::GroupingSums::read(nearestOfUnits(units));
    return back.kind == sqlitegroups::AmountReading::Units && back.units == units;
}

// Whether a row's sums (n of them) are kept as units over a scale of
// 10,000: every one held in units, and not every one given back by its
// double.
bool monthScaled(const std::int64_t *units, const bool *held, int n = 3)
{
    bool all = true, doubles = true;
    for (int j = 0; j < n; ++j) {
        all = all && held[j];
        doubles = doubles && heldByDouble(units[j]);
    }
    return all && !doubles;
}

double storedSum(const sqlitegroups::GroupingSums &sums, size_t at)
{
    std::int64_t u = 0;
    return sums.units(at, &u) ? nearestOfUnits(u) : sums.value(at);
}

MonthValues monthValues(const sqlitegroups::GroupingSums &sums, size_t at)
{
    MonthValues m;
    bool held[3];
    for (int j = 0; j < 3; ++j) {
        m.any[j] = sums.any(at + size_t(j));
        std::int64_t u = 0;
        held[j] = m.any[j] && sums.units(at + size_t(j), &u);
        m.units[j] = u;
        m.value[j] = m.any[j] ? storedSum(sums, at + size_t(j)) : 0.0;
    }
    m.exact = monthScaled(m.units, held);
    if (!m.exact)
        m.units[0] = m.units[1] = m.units[2] = 0;
    return m;
}

namespace {

// The state of rp_suma_exacta and rp_unidades_suma, in the memory SQLite
// keeps for the group (zeroed at its first value): the sum in units of
// 10^-4 while every value is a decimal of four places and the sum fits 64
// bits, which is nearly every group; past that, a sum of the grouping's own
// (`spilled`), given the units so far, which then adds each value as it
// would have from the first.
struct ExactAggregate {
    std::int64_t units;
    sqlitegroups::GroupingSums *spilled;
};
static_assert(std::is_trivially_copyable_v<ExactAggregate>, "SQLite zeroes and frees the state itself");

// One value added; with a second argument, the value is given over that
// scale (a monthly row's units over 10,000, another value over 1).
void exactStep(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL))
        return;
    auto *a = static_cast<ExactAggregate *>(sqlite3_aggregate_context(context, sizeof(ExactAggregate)));
    if (!a) {
        sqlite3_result_error_nomem(context);
        return;
    }
    const double scale = argc > 1 ? sqlite3_value_double(argv[1]) : 1.0;
    // a monthly row's units over their scale: those units exactly
    const bool givenUnits = scale == kMonthUnitsScale && sqlite3_value_type(argv[0]) == SQLITE_INTEGER;
    const double r = givenUnits ? 0.0 : sqlite3_value_double(argv[0]) / scale;
    if (!a->spilled) {
        std::int64_t units = givenUnits ? sqlite3_value_int64(argv[0]) : 0, sum = 0;
        bool held = givenUnits;
        if (!givenUnits) {
            const sqlitegroups::AmountReading x = sqlitegroups::GroupingSums::read(r);
            held = x.kind == sqlitegroups::AmountReading::Units;
            units = x.units;
        }
        if (held && !__builtin_add_overflow(a->units, units, &sum)) {
            a->units = sum;
            return;
        }
        auto *sums = new (std::nothrow) sqlitegroups::GroupingSums;
        if (!sums) {
            sqlite3_result_error_nomem(context);
            return;
        }
        sums->grow(1);
        sums->add(0, sqlitegroups::ExactSum{a->units, 0, 0});
        a->spilled = sums;
    }
    if (givenUnits)
        a->spilled->add(0, sqlitegroups::ExactSum{sqlite3_value_int64(argv[0]), 0, 0});
    else
        a->spilled->add(0, r);
}

// Ends the aggregate: what it spilled freed, the result set by `result` from
// the sum in units when it is held so (`held`), else from the sum's value.
template <typename Result>
void exactFinal(sqlite3_context *context, Result result)
{
    auto *a = static_cast<ExactAggregate *>(sqlite3_aggregate_context(context, 0));
    if (!a) { // no value but NULL
        sqlite3_result_null(context);
        return;
    }
    if (!a->spilled) {
        result(context, nullptr, true, a->units);
        return;
    }
    std::int64_t units = 0;
    const bool held = a->spilled->units(0, &units);
    result(context, a->spilled, held, units);
    delete a->spilled;
    a->spilled = nullptr;
}

void exactSumFinal(sqlite3_context *context)
{
    exactFinal(context, [](sqlite3_context *c, const sqlitegroups::GroupingSums *sums, bool held, std::int64_t u) {
        sqlite3_result_double(c, held ? nearestOfUnits(u) : sums->value(0));
    });
}

void unitsSumFinal(sqlite3_context *context)
{
    exactFinal(context, [](sqlite3_context *c, const sqlitegroups::GroupingSums *, bool held, std::int64_t u) {
        if (held)
            sqlite3_result_int64(c, u);
        else
            sqlite3_result_null(c);
    });
}

// rp_escala(u, ...): a row's scale from the units of its sums (NULL: none),
// as monthValues gives a monthly row's from its three.
void scaleFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    constexpr int kMost = 32;
    if (argc < 1 || argc > kMost) {
        sqlite3_result_error(context, "rp_escala: de 1 a 32 valores", -1);
        return;
    }
    std::int64_t units[kMost];
    bool held[kMost];
    for (int j = 0; j < argc; ++j) {
        held[j] = sqlite3_value_type(argv[j]) == SQLITE_INTEGER;
        units[j] = held[j] ? sqlite3_value_int64(argv[j]) : 0;
    }
    sqlite3_result_double(context, monthScaled(units, held, argc) ? kMonthUnitsScale : 1.0);
}

void unitsFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    std::int64_t units = 0;
    unitsOf(sqlite3_value_double(argv[0]), &units);
    sqlite3_result_int64(context, units);
}

void inexactFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    int inexact = 0;
    for (int i = 0; i < argc && inexact == 0; ++i) {
        std::int64_t units = 0;
        inexact = unitsOf(sqlite3_value_double(argv[i]), &units) ? 0 : 1;
    }
    sqlite3_result_int(context, inexact);
}

} // namespace

bool registerUnitFunctions(sqlite3 *db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    return sqlite3_create_function_v2(db, "rp_unidades", 1, flags, nullptr, unitsFunction, nullptr, nullptr, nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(db, "rp_inexactos", -1, flags, nullptr, inexactFunction, nullptr, nullptr,
                                      nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(db, "rp_suma_exacta", 1, flags, nullptr, nullptr, exactStep, exactSumFinal,
                                      nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(db, "rp_suma_exacta", 2, flags, nullptr, nullptr, exactStep, exactSumFinal,
                                      nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(db, "rp_unidades_suma", 1, flags, nullptr, nullptr, exactStep, unitsSumFinal,
                                      nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(db, "rp_unidades_suma", 2, flags, nullptr, nullptr, exactStep, unitsSumFinal,
                                      nullptr)
        == SQLITE_OK
        && sqlite3_create_function_v2(db, "rp_escala", -1, flags, nullptr, scaleFunction, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

} // namespace statsbuild
