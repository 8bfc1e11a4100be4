#include "StatisticsBuild.h"

#include "SqliteGroups.h"
#include "YearTotals.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace statsbuild {

namespace {

using sqlitegroups::GroupingSums;
using sqlitegroups::KeyIndex;

enum class Outcome {
    Built,    // every daily and monthly row of the kind written
    Declined, // nothing written: the statements must build them
    Failed,   // a statement failed (error set)
};

// The key columns of a daily row, in the order of the daily grouping (the
// order of the daily index): FECHA, IDARTICULO, ArtMoneda, ArtCotizacion,
// UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR; then the three values.
constexpr int kKeys = 8;
constexpr int kValues = 3;
constexpr int kFecha = 0, kArticulo = 1, kMoneda = 2, kCotizacion = 3, kUnegocio = 4, kDeposito = 5, kCuenta = 6,
              kVendedor = 7;
// The codes, compared by their NOCASE collation in the daily grouping.
constexpr int kCodes[] = {kArticulo, kMoneda, kUnegocio, kDeposito, kCuenta, kVendedor};
// The monthly grouping's order (the monthly index): IDARTICULO, CUENTA,
// ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, IDVENDEDOR.
constexpr int kMonthKeys[] = {kArticulo, kCuenta, kMoneda, kCotizacion, kUnegocio, kDeposito, kVendedor};

// The lines of QM_LINEAS_ESTADISTICA without its article and currency: the
// view's joins and values but those of MA_ARTICULOS and TA_MONEDAS, whose
// look-up of the article by its collated code for every line costs most of
// the view's reading. ArtMoneda comes from the articles read once (kArticles)
// and ArtCotizacion, when it is not 1, from the view once per rate (kRate):
// the rows are those of the view. Then the document, its currency and rate.
enum LineColumn {
    LineFecha,
    LineArticulo,
    LineUnegocio,
    LineDeposito,
    LineCuenta,
    LineVendedor,
    LineValues,
    LineCpte = LineValues + kValues,
    LineMoneda,
    LineCotizacion,
    LineColumns
};
const char kLines[] =
    "SELECT c.FECHA, i.IDARTICULO, c.UNEGOCIO, i.IDDEPOSITO, c.CUENTA, c.IDVENDEDOR, "
    "-t.SIGNO * i.CANTIDAD, -t.SIGNO * i.CANTIDAD * i.COSTO, "
    "-t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION, c.ID, c.IdMoneda, c.COTIZACION "
    "FROM MV_CPTE c JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
    "WHERE c.ANULADO = 0 AND t.ESTADISTICA = ?1 AND c.FECHA >= ?2 AND c.FECHA < ?3";
// Every article with its currency as the view joins them, and whether its
// ArtCotizacion is 1 on every line (no currency, or the local one). A line
// names the article whose code the connection's NOCASE collation finds
// equal to its own, none when there is none; an article listed twice (two
// codes the collation finds equal, or its currency twice) would make two
// lines of one.
const char kArticles[] =
    "SELECT a.IdArticulo, a.IdMoneda, CASE WHEN m.IdMoneda IS NULL OR m.LOCAL = 1 THEN 1 ELSE 0 END "
    "FROM MA_ARTICULOS a LEFT JOIN TA_MONEDAS m ON m.IdMoneda = a.IdMoneda";
// Any other ArtCotizacion as the view gives it for a line of the document
// and the article; the same for every line of the article's currency and
// the document's date, currency and rate (all the view's rate reads).
const char kRate[] = "SELECT ArtMoneda, ArtCotizacion FROM QM_LINEAS_ESTADISTICA WHERE IdCpte = ?1 AND IDARTICULO = ?2 "
                     "LIMIT 1";
// The rows a month's grouping hands to the inserts below, one statement
// each: the virtual table rp_filas_estadistica (its columns those of
// kOutputTable) reads them from the builder.
const char kInsertDay[] = "INSERT OR FAIL INTO QM_CORVAX_DIA (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, "
                          "IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta) "
                          "SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, "
                          "ArtCotizacion, Consumo, ValorCosto, ValorVenta FROM rp_filas_estadistica";
const char kInsertMonth[] = "INSERT OR FAIL INTO QM_CORVAX_MES (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, "
                            "IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, ESCALA, "
                            "UConsumo, UValorCosto, UValorVenta) "
                            "SELECT FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, "
                            "ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, ESCALA, UConsumo, UValorCosto, "
                            "UValorVenta FROM rp_filas_estadistica";
// The yearly totals of the monthly rows (per year, article, currency and
// rate), in integer units of 1/10,000: see YearTotals.
const char kInsertYear[] = "INSERT INTO QM_CORVAX_ANIO (FECHA, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, "
                           "ValorCosto, ValorVenta, Filas, Inexactos) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)";
const char kOutputTable[] = "CREATE TABLE x (FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, "
                            "ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, ESCALA, UConsumo, "
                            "UValorCosto, UValorVenta)";
constexpr int kOutputColumns = 16;
// The output column of each key column (kFecha ... kVendedor), and of the
// values and the count.
constexpr int kOutputOfKey[kKeys] = {0, 5, 6, 7, 1, 2, 3, 4};
constexpr int kOutputOfMonthKey[std::size(kMonthKeys)] = {5, 3, 6, 7, 1, 2, 4};
constexpr int kOutputSums = 8, kOutputFilas = 11, kOutputEscala = 12, kOutputUnits = 13;

// Key bytes of a value that compare (memcmp, the shorter first) as SQLite
// compares the values with the BINARY collation: NULL, then numbers by value
// (an integer and a real of one value are one key), then texts by their
// bytes, then blobs; a zero byte of a text or blob is escaped (0 0xFF) and
// two zero bytes end it, so a key can be cut back into its values.
enum Tag : char { TagNull = 1, TagNumber = 2, TagText = 3, TagBlob = 4 };

void appendNumber(double d, std::string *key)
{
    if (d == 0)
        d = 0; // -0.0 and 0.0 are one value
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    bits = (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t(1) << 63);
    key->push_back(TagNumber);
    for (int shift = 56; shift >= 0; shift -= 8)
        key->push_back(char((bits >> shift) & 0xFF));
}

double numberOf(std::string_view value)
{
    std::uint64_t bits = 0;
    for (int i = 1; i <= 8; ++i)
        bits = bits << 8 | std::uint8_t(value[size_t(i)]);
    bits = (bits >> 63) != 0 ? bits & ~(std::uint64_t(1) << 63) : ~bits;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

void appendBytes(Tag tag, const char *p, size_t n, std::string *key)
{
    key->push_back(tag);
    const char *zero;
    while (n > 0 && (zero = static_cast<const char *>(std::memchr(p, 0, n))) != nullptr) {
        key->append(p, size_t(zero - p));
        key->append({'\0', char(0xFF)});
        n -= size_t(zero - p) + 1;
        p = zero + 1;
    }
    key->append(p, n);
    key->append(2, '\0');
}

// Appends a value of a row (a column of a statement whose connection's lock
// its caller holds, or whose connection no other thread uses); false for an
// integer a real cannot hold (its grouping with reals is left to SQLite).
bool appendValue(sqlite3_value *v, std::string *key)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: key->push_back(TagNull); return true;
    case SQLITE_INTEGER: {
        const sqlite3_int64 i = sqlite3_value_int64(v);
        if (i > (sqlite3_int64(1) << 53) || i < -(sqlite3_int64(1) << 53))
            return false;
        appendNumber(double(i), key);
        return true;
    }
    case SQLITE_FLOAT: appendNumber(sqlite3_value_double(v), key); return true;
    case SQLITE_TEXT: {
        const auto *t = reinterpret_cast<const char *>(sqlite3_value_text(v));
        appendBytes(TagText, t, size_t(sqlite3_value_bytes(v)), key);
        return true;
    }
    default: {
        const auto *b = static_cast<const char *>(sqlite3_value_blob(v));
        appendBytes(TagBlob, b, size_t(sqlite3_value_bytes(v)), key);
        return true;
    }
    }
}
bool appendColumn(sqlite3_stmt *st, int c, std::string *key)
{
    return appendValue(sqlite3_column_value(st, c), key);
}

// The values of a key, each with its tag.
void splitKey(std::string_view key, std::string_view *values, int n)
{
    size_t at = 0;
    for (int v = 0; v < n; ++v) {
        size_t end = at + 1;
        if (key[at] == TagNumber) {
            end += 8;
        } else if (key[at] != TagNull) {
            while (!(key[end] == '\0' && key[end + 1] == '\0'))
                end += key[end] == '\0' ? 2 : 1;
            end += 2;
        }
        values[v] = key.substr(at, end - at);
        at = end;
    }
}

// The bytes of a text or blob value, unescaped into `buffer` when needed.
std::string_view bytesOf(std::string_view value, std::string *buffer)
{
    const std::string_view body = value.substr(1, value.size() - 3);
    if (body.find('\0') == std::string_view::npos)
        return body;
    buffer->clear();
    for (size_t i = 0; i < body.size(); ++i) {
        buffer->push_back(body[i]);
        if (body[i] == '\0')
            ++i;
    }
    return *buffer;
}

// A value of an output row: a key's value as its key bytes hold it, a sum
// or a count.
struct OutputValue {
    enum Kind { Key, Number, Null, Count } kind = Null;
    std::string_view key;
    double number = 0;
    sqlite3_int64 count = 0;
};

// The rows an insert reads from rp_filas_estadistica: a grouping's rows in
// their order, each group's key values in their output columns, its sums,
// and for a monthly row its first day, the number of daily rows it sums and
// its values as the monthly rows keep them (MonthValues: the exact sums of
// its days, their scale and units).
struct GroupOutput {
    const KeyIndex &groups;
    const std::vector<std::uint32_t> &order;
    const GroupingSums &sums;          // exact sums, kValues a group
    const std::vector<double> *stored; // a daily row's values as stored, or none: a monthly row's
    const int *outputOfKey;            // the output column of each value of a key
    int keys;
    const std::string *firstDayKey = nullptr;
    const std::vector<sqlite3_int64> *rows = nullptr;

    GroupOutput(const KeyIndex &g, const std::vector<std::uint32_t> &o, const GroupingSums &s,
                const std::vector<double> *v, const int *columns, int n)
        : groups(g), order(o), sums(s), stored(v), outputOfKey(columns), keys(n)
    {}
    size_t count() const { return order.size(); }
    void load(size_t n, OutputValue *values) const
    {
        const std::uint32_t group = order[n];
        std::string_view key[kKeys];
        splitKey(groups.key(group), key, keys);
        for (int c = 0; c < keys; ++c)
            values[outputOfKey[c]] = OutputValue{OutputValue::Key, key[c], 0, 0};
        if (!stored) {
            const MonthValues m = monthValues(sums, group * kValues);
            for (int j = 0; j < kValues; ++j) {
                values[kOutputSums + j] = m.any[j] ? OutputValue{OutputValue::Number, {}, m.value[j], 0}
                                                   : OutputValue{OutputValue::Null, {}, 0, 0};
                values[kOutputUnits + j] = m.exact ? OutputValue{OutputValue::Count, {}, 0, m.units[j]}
                                                   : OutputValue{OutputValue::Null, {}, 0, 0};
            }
            values[kOutputEscala] = OutputValue{OutputValue::Number, {}, m.exact ? kMonthUnitsScale : 1.0, 0};
        } else {
            for (int j = 0; j < kValues; ++j) {
                const size_t at = group * kValues + size_t(j);
                values[kOutputSums + j] = sums.any(at) ? OutputValue{OutputValue::Number, {}, (*stored)[at], 0}
                                                       : OutputValue{OutputValue::Null, {}, 0, 0};
            }
        }
        if (firstDayKey)
            values[0] = OutputValue{OutputValue::Key, *firstDayKey, 0, 0};
        if (rows)
            values[kOutputFilas] = OutputValue{OutputValue::Count, {}, 0, (*rows)[group]};
    }
};

// What the SQL function and the virtual table share on one connection.
struct ConnectionState {
    CollationKey nocase;
    std::atomic<size_t> *progress = nullptr; // counted on as the build moves, or none
    const GroupOutput *rows = nullptr;       // the rows being inserted, or none
    int failure = SQLITE_OK;                 // the code of the last build's failure
};

void setResult(sqlite3_context *context, const OutputValue &v, std::string *buffer)
{
    switch (v.kind) {
    case OutputValue::Null: sqlite3_result_null(context); return;
    case OutputValue::Number: sqlite3_result_double(context, v.number); return;
    case OutputValue::Count: sqlite3_result_int64(context, v.count); return;
    case OutputValue::Key: break;
    }
    switch (v.key[0]) {
    case TagNull: sqlite3_result_null(context); return;
    case TagNumber: sqlite3_result_double(context, numberOf(v.key)); return;
    default: {
        // The key bytes stay as they are until the insert ends; a value with
        // an escaped zero byte is copied out.
        const std::string_view bytes = bytesOf(v.key, buffer);
        const auto destructor = bytes.data() == buffer->data() ? SQLITE_TRANSIENT : SQLITE_STATIC;
        if (v.key[0] == TagText)
            sqlite3_result_text(context, bytes.data(), int(bytes.size()), destructor);
        else
            sqlite3_result_blob(context, bytes.data(), int(bytes.size()), destructor);
    }
    }
}

// The virtual table rp_filas_estadistica: the rows the builder is inserting,
// none otherwise; only statements run directly may read it.
struct OutputTable : sqlite3_vtab {
    ConnectionState *state = nullptr;
};
struct OutputCursor : sqlite3_vtab_cursor {
    const GroupOutput *rows = nullptr;
    size_t n = 0;
    OutputValue values[kOutputColumns];
    std::string buffer;
};

int outputConnect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **vtab, char **)
{
    const int rc = sqlite3_declare_vtab(db, kOutputTable);
    if (rc != SQLITE_OK)
        return rc;
    sqlite3_vtab_config(db, SQLITE_VTAB_DIRECTONLY);
    auto *t = new OutputTable();
    t->state = static_cast<ConnectionState *>(aux);
    *vtab = t;
    return SQLITE_OK;
}
int outputDisconnect(sqlite3_vtab *vtab)
{
    delete static_cast<OutputTable *>(vtab);
    return SQLITE_OK;
}
int outputBestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    info->estimatedCost = 1e6;
    return SQLITE_OK;
}
int outputOpen(sqlite3_vtab *, sqlite3_vtab_cursor **cursor)
{
    *cursor = new OutputCursor();
    return SQLITE_OK;
}
int outputClose(sqlite3_vtab_cursor *cursor)
{
    delete static_cast<OutputCursor *>(cursor);
    return SQLITE_OK;
}
void loadRow(OutputCursor *c)
{
    if (c->rows && c->n < c->rows->count())
        c->rows->load(c->n, c->values);
}
int outputFilter(sqlite3_vtab_cursor *cursor, int, const char *, int, sqlite3_value **)
{
    auto *c = static_cast<OutputCursor *>(cursor);
    c->rows = static_cast<OutputTable *>(cursor->pVtab)->state->rows;
    c->n = 0;
    loadRow(c);
    return SQLITE_OK;
}
int outputNext(sqlite3_vtab_cursor *cursor)
{
    auto *c = static_cast<OutputCursor *>(cursor);
    ++c->n;
    loadRow(c);
    return SQLITE_OK;
}
int outputEof(sqlite3_vtab_cursor *cursor)
{
    const auto *c = static_cast<OutputCursor *>(cursor);
    return !c->rows || c->n >= c->rows->count();
}
int outputColumn(sqlite3_vtab_cursor *cursor, sqlite3_context *context, int column)
{
    auto *c = static_cast<OutputCursor *>(cursor);
    setResult(context, c->values[column], &c->buffer);
    return SQLITE_OK;
}
int outputRowid(sqlite3_vtab_cursor *cursor, sqlite3_int64 *rowid)
{
    *rowid = sqlite3_int64(static_cast<OutputCursor *>(cursor)->n);
    return SQLITE_OK;
}

sqlite3_module outputModule()
{
    sqlite3_module m{};
    m.xConnect = outputConnect; // no xCreate: the table exists by its name alone
    m.xBestIndex = outputBestIndex;
    m.xDisconnect = outputDisconnect;
    m.xOpen = outputOpen;
    m.xClose = outputClose;
    m.xFilter = outputFilter;
    m.xNext = outputNext;
    m.xEof = outputEof;
    m.xColumn = outputColumn;
    m.xRowid = outputRowid;
    return m;
}
const sqlite3_module kOutputModule = outputModule();

// The numbers of the keys in the order of their bytes.
void keyOrder(const KeyIndex &keys, std::vector<std::uint32_t> *order)
{
    order->resize(keys.size());
    for (size_t n = 0; n < order->size(); ++n)
        (*order)[n] = std::uint32_t(n);
    std::sort(order->begin(), order->end(),
              [&keys](std::uint32_t a, std::uint32_t b) { return keys.key(a) < keys.key(b); });
}

struct Statement {
    sqlite3_stmt *st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

// One month's groupings: its lines grouped into daily rows, those sorted into
// the daily index's order and grouped again into monthly rows, sorted into
// the monthly index's order.
struct MonthGroups {
    KeyIndex days, months;
    GroupingSums daySums;          // exact: a day is the exact sum of its lines
    std::vector<double> dayValues; // and is stored as the double of that sum (statsbuild::storedSum)
    GroupingSums monthSums;        // and a month the exact sum of its days as they are stored
    std::vector<sqlite3_int64> monthRows;
    std::vector<std::uint32_t> dayOrder, monthOrder;
    KeyIndex codes[std::size(kCodes)];       // the month's texts of each code column
    KeyIndex codeKeys[std::size(kCodes)];    // their collation keys
    std::string lastCode[std::size(kCodes)]; // the last new one of each
    std::string key, collationKey, buffer;
    std::string firstDayKey; // the monthly rows' FECHA, as key bytes
    GroupOutput dailyRows{days, dayOrder, daySums, &dayValues, kOutputOfKey, kKeys};
    GroupOutput monthlyRows{months, monthOrder, monthSums, nullptr, kOutputOfMonthKey, int(std::size(kMonthKeys))};
    std::atomic<bool> declined{false}; // by its codes, or out of memory
    bool daysSorted = false;           // the daily rows may be written
    bool finished = false;             // and the monthly rows

    MonthGroups()
    {
        monthlyRows.firstDayKey = &firstDayKey;
        monthlyRows.rows = &monthRows;
    }
    MonthGroups(const MonthGroups &) = delete;
    MonthGroups &operator=(const MonthGroups &) = delete;

    // Empty, for the month whose dates begin with `month`; the memory kept.
    void reset(const std::string &month)
    {
        days.clear();
        daySums.clear();
        for (KeyIndex &k : codes)
            k.clear();
        for (KeyIndex &k : codeKeys)
            k.clear();
        for (std::string &code : lastCode)
            code.clear();
        const std::string firstDay = month + "-01";
        firstDayKey.clear();
        appendBytes(TagText, firstDay.data(), firstDay.size(), &firstDayKey);
        declined = false;
        daysSorted = finished = false;
    }

    // A line: its key's daily row found or added, its values summed (SUM
    // skips NULLs). False when its codes decline the month.
    bool add(std::string_view lineKey, const double *values, const unsigned char *present, CollationKey nocase)
    {
        const auto [day, added] = days.add(lineKey, KeyIndex::hash(lineKey));
        if (added) {
            daySums.grow(kValues);
            if (!codesKeepTheirGroups(day, nocase))
                return false;
        }
        for (int j = 0; j < kValues; ++j)
            if (present[j])
                daySums.add(day * kValues + size_t(j), values[j]);
        return true;
    }

    // A new daily row's codes: texts the NOCASE collation finds equal to
    // another of the month's texts of the same column would be one group of
    // the statements' grouping (which then shows one of them), not two.
    bool codesKeepTheirGroups(size_t day, CollationKey nocase)
    {
        std::string_view values[kKeys];
        splitKey(days.key(day), values, kKeys);
        for (size_t i = 0; i < std::size(kCodes); ++i) {
            const std::string_view v = values[kCodes[i]];
            // The lines of a document mostly repeat its codes: a code equal
            // to the last new one of its column is known.
            if (v[0] != TagText || v == lastCode[i])
                continue;
            lastCode[i].assign(v);
            if (!codes[i].add(v, KeyIndex::hash(v)).second)
                continue;
            const std::string_view text = bytesOf(v, &buffer);
            collationKey.clear();
            nocase(reinterpret_cast<const unsigned char *>(text.data()), int(text.size()), &collationKey);
            if (!codeKeys[i].add(collationKey, KeyIndex::hash(collationKey)).second)
                return false;
        }
        return true;
    }

    // The daily rows in key order (their index's order), and their values
    // as they are stored, each sum read once.
    void sortDays()
    {
        keyOrder(days, &dayOrder);
        dayValues.resize(daySums.size());
        for (size_t at = 0; at < dayValues.size(); ++at)
            dayValues[at] = daySums.any(at) ? storedSum(daySums, at) : 0.0;
    }

    // The monthly rows: the daily rows grouped again without the day, each
    // daily value as its row stores it added exactly, in key order.
    void groupMonths()
    {
        months.clear();
        monthSums.clear();
        monthRows.clear();
        std::string_view values[kKeys];
        for (const std::uint32_t day : dayOrder) {
            splitKey(days.key(day), values, kKeys);
            key.clear();
            for (const int c : kMonthKeys)
                key.append(values[c]);
            const auto [month, added] = months.add(key, KeyIndex::hash(key));
            if (added) {
                monthSums.grow(kValues);
                monthRows.push_back(0);
            }
            ++monthRows[month];
            // A daily row stores its sum (NULL when it had none).
            for (int j = 0; j < kValues; ++j)
                if (daySums.any(day * kValues + size_t(j)))
                    monthSums.add(month * kValues + size_t(j), dayValues[day * kValues + size_t(j)]);
        }
        keyOrder(months, &monthOrder);
    }
};

// Lines read from the connection, handed to the grouping thread: their key
// bytes one after another, and their values.
struct LineChunk {
    MonthGroups *month = nullptr;
    bool endOfMonth = false; // no lines: the month is read, to be finished
    std::string keys;
    std::vector<std::uint32_t> ends; // line n: keys[ends[n - 1], ends[n])
    std::vector<double> values;      // kValues a line
    std::vector<unsigned char> present;

    void clear()
    {
        keys.clear();
        ends.clear();
        values.clear();
        present.clear();
    }
};

// The thread that groups a month's lines while the connection reads them,
// and groups its monthly rows while the connection writes its daily rows. It
// never touches the connection; while the connection writes the daily rows
// both only read them.
class GroupingThread {
public:
    explicit GroupingThread(CollationKey nocase) : m_nocase(nocase), m_thread([this] { work(); }) {}
    ~GroupingThread()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    GroupingThread(const GroupingThread &) = delete;
    GroupingThread &operator=(const GroupingThread &) = delete;

    // An empty chunk for a month's lines: one the thread has grouped, its
    // memory kept, or a new one.
    LineChunk take(MonthGroups *month)
    {
        LineChunk chunk;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_spare.empty()) {
                chunk = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        chunk.month = month;
        chunk.endOfMonth = false;
        return chunk;
    }
    // Queues a chunk; waits while many are queued (the reading is ahead).
    void push(LineChunk chunk)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < kQueuedChunks; });
        m_queue.push_back(std::move(chunk));
        lock.unlock();
        m_changed.notify_all();
    }
    // Waits until the month's daily rows are sorted, or until its monthly
    // rows are grouped too; false when its codes declined it.
    bool wait(const MonthGroups &month, bool monthly)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return monthly ? month.finished : month.daysSorted; });
        return !month.declined;
    }

private:
    static constexpr size_t kQueuedChunks = 16;

    void work()
    {
        for (;;) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            // Stopped: every month written, or the build given up.
            if (m_stop)
                return;
            LineChunk chunk = std::move(m_queue.front());
            m_queue.pop_front();
            lock.unlock();
            m_changed.notify_all();
            MonthGroups &month = *chunk.month;
            if (chunk.endOfMonth) {
                guarded(month, [&month] { month.sortDays(); });
                mark(&month.daysSorted);
                guarded(month, [&month] { month.groupMonths(); });
                mark(&month.finished);
                continue;
            }
            guarded(month, [&] {
                std::uint32_t from = 0;
                for (size_t n = 0; n < chunk.ends.size() && !month.declined; ++n) {
                    const std::string_view key(chunk.keys.data() + from, chunk.ends[n] - from);
                    from = chunk.ends[n];
                    if (!month.add(key, &chunk.values[n * kValues], &chunk.present[n * kValues], m_nocase))
                        month.declined = true;
                }
            });
            chunk.clear();
            const std::lock_guard<std::mutex> spare(m_mutex);
            m_spare.push_back(std::move(chunk));
        }
    }

    // A step of a month not declined; out of memory here, the month is
    // declined (the statements then build the rows).
    template <class Step>
    static void guarded(MonthGroups &month, Step step)
    {
        if (month.declined)
            return;
        try {
            step();
        } catch (const std::exception &) {
            // a month the one-pass grouping cannot hold: its statements build it instead
            month.declined = true;
        }
    }

    void mark(bool *flag)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            *flag = true;
        }
        m_changed.notify_all();
    }

    CollationKey m_nocase;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<LineChunk> m_queue;
    std::vector<LineChunk> m_spare;
    bool m_stop = false;
    std::thread m_thread; // last: started once the rest is set up
};

// A bound key value (its tag and bytes).
int bindKey(sqlite3_stmt *st, int i, std::string_view value, std::string *buffer)
{
    switch (value[0]) {
    case TagNull: return sqlite3_bind_null(st, i);
    case TagNumber: return sqlite3_bind_double(st, i, numberOf(value));
    default: {
        const std::string_view bytes = bytesOf(value, buffer);
        return value[0] == TagText ? sqlite3_bind_text(st, i, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT)
                                   : sqlite3_bind_blob(st, i, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    }
}

// One year's totals of its monthly rows, as the statistics step keeps them
// (QM_CORVAX_ANIO): per article, currency and rate (the codes as the NOCASE
// collation groups them, the first spelling kept), each monthly value taken
// as the decimal of four places it stands for and added in integer units of
// 1/10,000 (unitsOf, which the step's statements read too: a value of a
// trillion or more counts as none); the monthly rows counted, and those with
// a value that is no such decimal.
struct YearTotals {
    std::string year; // "yyyy", empty before the first month
    KeyIndex keys;
    std::vector<std::string> firstKey; // the first month key of each total
    std::vector<std::int64_t> units;   // kValues a total
    std::vector<std::int64_t> rows, inexact;
    std::string key;

    void clear()
    {
        keys.clear();
        firstKey.clear();
        units.clear();
        rows.clear();
        inexact.clear();
    }
    // A month's monthly rows added.
    void add(const KeyIndex &months, const sqlitegroups::GroupingSums &sums, CollationKey nocase)
    {
        for (size_t g = 0; g < months.size(); ++g) {
            std::string_view values[std::size(kMonthKeys)];
            splitKey(months.key(g), values, int(std::size(kMonthKeys)));
            key.clear();
            for (const size_t v : {size_t(0), size_t(2)}) { // IDARTICULO, ArtMoneda
                key.push_back(values[v][0]);
                if (values[v][0] == TagText) {
                    std::string buffer;
                    const std::string_view bytes = bytesOf(values[v], &buffer);
                    nocase(reinterpret_cast<const unsigned char *>(bytes.data()), int(bytes.size()), &key);
                    key.append(2, '\0');
                } else {
                    key.append(values[v].substr(1));
                }
            }
            key.append(values[3]); // ArtCotizacion
            const auto [total, added] = keys.add(key, KeyIndex::hash(key));
            if (added) {
                firstKey.emplace_back(months.key(g));
                units.resize(units.size() + kValues, 0);
                rows.push_back(0);
                inexact.push_back(0);
            }
            ++rows[total];
            bool exact = true;
            const MonthValues stored = monthValues(sums, g * kValues);
            for (int j = 0; j < kValues; ++j) {
                std::int64_t u = 0;
                exact = unitsOf(stored.value[j], &u) && exact;
                units[total * kValues + size_t(j)] += u;
            }
            inexact[total] += exact ? 0 : 1;
        }
    }
};

class Builder {
public:
    Builder(sqlite3 *db, ConnectionState *state) : m_db(db), m_state(state) {}

    Outcome run(const std::string &kind, std::string *error)
    {
        m_error = error;
        if (!emptyTables())
            return Outcome::Failed;
        std::vector<std::string> months;
        const Outcome found = monthPrefixes(&months);
        if (found != Outcome::Built)
            return found;
        if (!prepare(kLines, &m_lines) || !prepare(kRate, &m_rate) || !prepare(kInsertDay, &m_insertDay)
            || !prepare(kInsertMonth, &m_insertMonth) || !prepare(kInsertYear, &m_insertYear))
            return Outcome::Failed;
        appendNumber(1.0, &m_one);
        // (Declined here, the tables are as empty as it leaves them.)
        const Outcome articles = readArticles();
        if (articles != Outcome::Built)
            return articles;
        if (sqlite3_bind_text(m_lines.st, 1, kind.data(), int(kind.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            return fail();
        const Outcome o = buildMonths(months);
        if (o == Outcome::Declined)
            return emptyTables() ? o : Outcome::Failed;
        return o;
    }

private:
    // The success of a call, the connection's message kept when it failed.
    bool succeeded(bool success)
    {
        if (!success && m_error)
            *m_error = sqlite3_errmsg(m_db);
        if (!success)
            m_state->failure = sqlite3_errcode(m_db);
        return success;
    }
    // The build moved: a chunk of lines read, a month's rows written.
    void moved()
    {
        if (m_state->progress)
            m_state->progress->fetch_add(1, std::memory_order_relaxed);
    }
    Outcome fail()
    {
        succeeded(false);
        return Outcome::Failed;
    }
    bool prepare(const char *sql, Statement *s)
    {
        return succeeded(sqlite3_prepare_v2(m_db, sql, -1, &s->st, nullptr) == SQLITE_OK);
    }

    // Both tables emptied a slice of rows at a time: a DELETE of a whole
    // table whose delete triggers watch each row would first gather all its
    // row numbers in memory (hundreds of megabytes at ten million rows).
    bool emptyTables()
    {
        for (const char *sql : {"DELETE FROM QM_CORVAX_DIA WHERE rowid IN "
                                "(SELECT rowid FROM QM_CORVAX_DIA ORDER BY rowid LIMIT 65536)",
                                "DELETE FROM QM_CORVAX_MES WHERE rowid IN "
                                "(SELECT rowid FROM QM_CORVAX_MES ORDER BY rowid LIMIT 65536)",
                                "DELETE FROM QM_CORVAX_ANIO WHERE rowid IN "
                                "(SELECT rowid FROM QM_CORVAX_ANIO ORDER BY rowid LIMIT 65536)"}) {
            Statement slice;
            if (!prepare(sql, &slice))
                return false;
            do {
                sqlite3_reset(slice.st);
                if (sqlite3_step(slice.st) != SQLITE_DONE)
                    return succeeded(false);
            } while (sqlite3_changes(m_db) > 0);
        }
        return true;
    }

    // The months of the documents' dates, each the first seven characters
    // its dates share: every date lies in [prefix, prefix with its last
    // character the next one). Declines for a date that is not a text of
    // seven or more ASCII characters.
    Outcome monthPrefixes(std::vector<std::string> *months)
    {
        Statement odd, next;
        if (!prepare("SELECT 1 FROM MV_CPTE WHERE FECHA < '' OR FECHA >= x'' LIMIT 1", &odd)
            || !prepare("SELECT FECHA FROM MV_CPTE WHERE FECHA >= ?1 ORDER BY FECHA LIMIT 1", &next))
            return Outcome::Failed;
        int rc = sqlite3_step(odd.st);
        if (rc == SQLITE_ROW)
            return Outcome::Declined;
        if (rc != SQLITE_DONE)
            return fail();
        std::string from;
        for (;;) {
            sqlite3_reset(next.st);
            sqlite3_bind_text(next.st, 1, from.data(), int(from.size()), SQLITE_TRANSIENT);
            rc = sqlite3_step(next.st);
            if (rc == SQLITE_DONE)
                return Outcome::Built;
            if (rc != SQLITE_ROW)
                return fail();
            const auto *t = reinterpret_cast<const char *>(sqlite3_column_text(next.st, 0));
            const int n = sqlite3_column_bytes(next.st, 0);
            if (n < 7 || std::any_of(t, t + 7, [](char ch) { return (ch & 0x80) != 0 || ch == 0x7F || ch == 0; }))
                return Outcome::Declined;
            months->emplace_back(t, 7);
            from = months->back();
            ++from.back();
        }
    }

    // Month by month: the connection reads the month's lines while the
    // grouping thread groups them, then writes them once grouped.
    Outcome buildMonths(const std::vector<std::string> &months)
    {
        MonthGroups month;
        GroupingThread grouping(m_state->nocase);
        YearTotals year;
        for (const std::string &prefix : months) {
            if (prefix.compare(0, 4, year.year) != 0 && !writeYear(&year))
                return Outcome::Failed;
            year.year = prefix.substr(0, 4);
            month.reset(prefix);
            const Outcome read = readLines(prefix, &month, &grouping);
            if (read != Outcome::Built)
                return read;
            grouping.push(LineChunk{&month, true, {}, {}, {}, {}});
            const Outcome written = write(month, &grouping);
            if (written != Outcome::Built)
                return written;
            year.add(month.months, month.monthSums, m_state->nocase);
        }
        return writeYear(&year) ? Outcome::Built : Outcome::Failed;
    }

    // A year's totals written in the order of their keys (near the order of
    // the table's index, whose pages then fill one after the other), then
    // emptied for the next year.
    bool writeYear(YearTotals *year)
    {
        const std::string firstDay = year->year + "-01-01";
        std::string buffer;
        std::vector<std::uint32_t> order;
        keyOrder(year->keys, &order);
        for (const std::uint32_t t : order) {
            std::string_view values[std::size(kMonthKeys)];
            splitKey(year->firstKey[t], values, int(std::size(kMonthKeys)));
            sqlite3_stmt *st = m_insertYear.st;
            bool ok = sqlite3_bind_text(st, 1, firstDay.data(), int(firstDay.size()), SQLITE_TRANSIENT) == SQLITE_OK
                && bindKey(st, 2, values[0], &buffer) == SQLITE_OK && bindKey(st, 3, values[2], &buffer) == SQLITE_OK
                && bindKey(st, 4, values[3], &buffer) == SQLITE_OK
                && sqlite3_bind_int64(st, 8, year->rows[t]) == SQLITE_OK
                && sqlite3_bind_int64(st, 9, year->inexact[t]) == SQLITE_OK;
            for (int j = 0; j < kValues && ok; ++j)
                ok = sqlite3_bind_int64(st, 5 + j, year->units[t * kValues + size_t(j)]) == SQLITE_OK;
            ok = ok && sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
            if (!succeeded(ok))
                return false;
        }
        year->clear();
        moved();
        return true;
    }

    // The month's lines read, handed to the grouping thread in chunks.
    Outcome readLines(const std::string &month, MonthGroups *groups, GroupingThread *grouping)
    {
        constexpr size_t kChunkLines = 4096, kChunkBytes = size_t(1) << 24; // whichever comes first
        std::string to = month;
        ++to.back();
        sqlite3_stmt *st = m_lines.st;
        sqlite3_reset(st);
        if (sqlite3_bind_text(st, 2, month.data(), int(month.size()), SQLITE_TRANSIENT) != SQLITE_OK
            || sqlite3_bind_text(st, 3, to.data(), int(to.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            return fail();
        LineChunk chunk = grouping->take(groups);
        // The connection's lock held for the whole pass: each column read
        // below costs no locking.
        sqlite3_mutex *mutex = sqlite3_db_mutex(m_db);
        sqlite3_mutex_enter(mutex);
        const std::unique_ptr<sqlite3_mutex, void (*)(sqlite3_mutex *)> unlock(mutex, sqlite3_mutex_leave);
        m_rates.clear();
        m_rateValues.clear();
        int rc;
        sqlite3_value *line[LineColumns];
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            for (int c = 0; c < LineColumns; ++c)
                line[c] = sqlite3_column_value(st, c);
            // The key in the daily grouping's order (kFecha ... kVendedor).
            if (!appendValue(line[LineFecha], &chunk.keys))
                return Outcome::Declined;
            const size_t articleAt = chunk.keys.size();
            if (!appendValue(line[LineArticulo], &chunk.keys))
                return Outcome::Declined;
            size_t currency;
            const Outcome found =
                currencyOf(std::string_view(chunk.keys).substr(articleAt), line[LineArticulo], &currency);
            if (found != Outcome::Built)
                return found;
            chunk.keys.append(m_currencies.key(currency));
            if (m_localCurrency[currency]) {
                chunk.keys.append(m_one);
            } else {
                std::string_view rate;
                const Outcome given = rateOf(currency, line, &rate);
                if (given != Outcome::Built)
                    return given;
                chunk.keys.append(rate);
            }
            for (const int c : {LineUnegocio, LineDeposito, LineCuenta, LineVendedor})
                if (!appendValue(line[c], &chunk.keys))
                    return Outcome::Declined;
            chunk.ends.push_back(std::uint32_t(chunk.keys.size()));
            for (int j = 0; j < kValues; ++j) {
                sqlite3_value *v = line[LineValues + j];
                const bool present = sqlite3_value_type(v) != SQLITE_NULL;
                // SUM reads a text as the number it begins with.
                chunk.values.push_back(present ? sqlite3_value_double(v) : 0.0);
                chunk.present.push_back(present ? 1 : 0);
            }
            if (chunk.ends.size() == kChunkLines || chunk.keys.size() >= kChunkBytes) {
                grouping->push(std::move(chunk));
                chunk = grouping->take(groups);
                moved();
            }
        }
        const Outcome o = rc == SQLITE_DONE ? Outcome::Built : fail();
        sqlite3_reset(st);
        if (o == Outcome::Built && !chunk.ends.empty())
            grouping->push(std::move(chunk));
        return o;
    }

    // The articles' codes and currencies, each code by the bytes of its
    // collation key.
    Outcome readArticles()
    {
        Statement articles;
        if (!prepare(kArticles, &articles))
            return Outcome::Failed;
        // A line without its article: no currency.
        m_key.assign(1, TagNull);
        m_currencies.add(m_key, KeyIndex::hash(m_key));
        m_localCurrency.push_back(true);
        int rc;
        while ((rc = sqlite3_step(articles.st)) == SQLITE_ROW) {
            // No line's code (a text) is equal to another kind of value.
            if (sqlite3_column_type(articles.st, 0) != SQLITE_TEXT)
                continue;
            m_key.clear();
            if (!appendColumn(articles.st, 1, &m_key))
                return Outcome::Declined;
            const bool local = sqlite3_column_int(articles.st, 2) != 0;
            const auto [currency, added] = m_currencies.add(m_key, KeyIndex::hash(m_key));
            if (added)
                m_localCurrency.push_back(local);
            else if (m_localCurrency[currency] != local) // one code, two currency rows found
                return Outcome::Declined;
            m_key.clear();
            m_state->nocase(sqlite3_column_text(articles.st, 0), sqlite3_column_bytes(articles.st, 0), &m_key);
            const auto [code, first] = m_codes.add(m_key, KeyIndex::hash(m_key));
            if (first)
                m_codeCurrency.push_back(std::uint32_t(currency));
            else
                m_codeCurrency[code] = kTwoArticles;
        }
        return rc == SQLITE_DONE ? Outcome::Built : fail();
    }

    // The currency of the line's article (`code`, `article` its key bytes),
    // its number in m_currencies: found by the code's bytes the first time
    // they come.
    Outcome currencyOf(std::string_view article, sqlite3_value *code, size_t *currency)
    {
        const size_t h = KeyIndex::hash(article);
        size_t n = m_articles.find(article, h);
        if (n == KeyIndex::npos) {
            if (sqlite3_value_type(code) != SQLITE_TEXT)
                return Outcome::Declined;
            m_key.clear();
            m_state->nocase(sqlite3_value_text(code), sqlite3_value_bytes(code), &m_key);
            const size_t master = m_codes.find(m_key, KeyIndex::hash(m_key));
            const std::uint32_t c = master == KeyIndex::npos ? 0 : m_codeCurrency[master];
            if (c == kTwoArticles)
                return Outcome::Declined;
            n = m_articles.add(article, h).first;
            m_articleCurrency.push_back(c);
        }
        *currency = m_articleCurrency[n];
        return Outcome::Built;
    }

    // The line's ArtCotizacion for an article of a currency that is not the
    // local one, as key bytes: looked up once per currency and document's
    // currency, rate and date in the month, through the view.
    Outcome rateOf(size_t currency, sqlite3_value *const *line, std::string_view *rate)
    {
        m_key.assign(reinterpret_cast<const char *>(&currency), sizeof currency);
        for (const int c : {LineMoneda, LineCotizacion, LineFecha})
            if (!appendValue(line[c], &m_key))
                return Outcome::Declined;
        const size_t h = KeyIndex::hash(m_key);
        size_t n = m_rates.find(m_key, h);
        if (n == KeyIndex::npos) {
            sqlite3_stmt *r = m_rate.st;
            sqlite3_reset(r);
            if (sqlite3_bind_value(r, 1, line[LineCpte]) != SQLITE_OK
                || sqlite3_bind_value(r, 2, line[LineArticulo]) != SQLITE_OK)
                return fail();
            const int rc = sqlite3_step(r);
            if (rc != SQLITE_ROW)
                return rc == SQLITE_DONE ? Outcome::Declined : fail();
            // The view's article currency is the one looked up.
            m_value.clear();
            if (!appendColumn(r, 0, &m_value) || m_value != m_currencies.key(currency))
                return Outcome::Declined;
            m_value.clear();
            if (!appendColumn(r, 1, &m_value))
                return Outcome::Declined;
            sqlite3_reset(r);
            n = m_rates.add(m_key, h).first;
            m_rateValues.push_back(m_value);
        }
        *rate = m_rateValues[n];
        return Outcome::Built;
    }

    // A month's daily rows, written once sorted (while the grouping thread
    // groups the monthly rows), then its monthly rows; then its pages written
    // out (the transaction stays open): clean pages leave the cache room for
    // the next month's lines, where dirty ones would be written one at a time
    // as each page read needs room.
    Outcome write(const MonthGroups &month, GroupingThread *grouping)
    {
        if (!grouping->wait(month, false))
            return Outcome::Declined;
        if (!insert(m_insertDay.st, &month.dailyRows))
            return Outcome::Failed;
        if (!grouping->wait(month, true))
            return Outcome::Declined;
        if (!insert(m_insertMonth.st, &month.monthlyRows))
            return Outcome::Failed;
        const int rc = sqlite3_db_cacheflush(m_db);
        return rc == SQLITE_OK || rc == SQLITE_BUSY ? Outcome::Built : fail();
    }

    // One insert of the rows, through the virtual table.
    bool insert(sqlite3_stmt *st, const GroupOutput *rows)
    {
        m_state->rows = rows;
        const bool ok = succeeded(sqlite3_step(st) == SQLITE_DONE);
        m_state->rows = nullptr;
        sqlite3_reset(st);
        moved();
        return ok;
    }

    sqlite3 *m_db;
    ConnectionState *m_state;
    std::string *m_error = nullptr;
    Statement m_lines, m_rate, m_insertDay, m_insertMonth, m_insertYear;
    // The currencies (ArtMoneda's key bytes; the first NULL), each local or
    // not; the articles' codes (their collation keys), each with its
    // currency's number; the lines' codes met so far (their key bytes), each
    // with its article's currency.
    static constexpr std::uint32_t kTwoArticles = ~std::uint32_t(0);
    KeyIndex m_currencies, m_codes, m_articles;
    std::vector<bool> m_localCurrency;
    std::vector<std::uint32_t> m_codeCurrency, m_articleCurrency;
    // The month's rates of other currencies (by currency, the document's
    // currency, rate and date), each ArtCotizacion's key bytes.
    KeyIndex m_rates;
    std::vector<std::string> m_rateValues;
    std::string m_one, m_key, m_value; // m_one: the key bytes of 1.0
};

// The connection's page cache made at least kPassCacheKiB for the pass and
// put back as it was afterwards: each month's lines name articles all over
// their table, whose pages a small cache would read again month after month.
constexpr sqlite3_int64 kPassCacheKiB = 65536;

class PassCache {
public:
    explicit PassCache(sqlite3 *db) : m_db(db)
    {
        sqlite3_int64 size = 0, pageSize = 0;
        if (!pragmaValue("PRAGMA main.cache_size", &size) || !pragmaValue("PRAGMA main.page_size", &pageSize))
            return;
        const sqlite3_int64 kib = size < 0 ? -size : size * pageSize / 1024;
        if (kib >= kPassCacheKiB)
            return;
        m_restore = "PRAGMA main.cache_size = " + std::to_string(size);
        const std::string enlarge = "PRAGMA main.cache_size = -" + std::to_string(kPassCacheKiB);
        if (sqlite3_exec(db, enlarge.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            m_restore.clear();
    }
    ~PassCache()
    {
        if (!m_restore.empty())
            sqlite3_exec(m_db, m_restore.c_str(), nullptr, nullptr, nullptr);
    }
    PassCache(const PassCache &) = delete;
    PassCache &operator=(const PassCache &) = delete;

private:
    bool pragmaValue(const char *sql, sqlite3_int64 *value)
    {
        sqlite3_stmt *st = nullptr;
        const bool ok = sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW;
        if (ok)
            *value = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return ok;
    }
    sqlite3 *m_db;
    std::string m_restore;
};

// Empties both tables and builds them (see Outcome), all or nothing: in the
// caller's transaction (which the caller rolls back on a failure) or, outside
// one, in a transaction of its own.
Outcome buildAll(sqlite3 *db, const std::string &kind, ConnectionState *state, std::string *error)
{
    const bool own = sqlite3_get_autocommit(db) != 0;
    if (own && sqlite3_exec(db, "SAVEPOINT rp_estadisticas_completas", nullptr, nullptr, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        state->failure = sqlite3_errcode(db);
        return Outcome::Failed;
    }
    const Outcome o = [&] {
        const PassCache cache(db);
        try {
            return Builder(db, state).run(kind, error);
        } catch (const std::exception &e) { // no memory or no thread left
            *error = std::string("No se pudieron reconstruir las estadísticas: ") + e.what();
            return Outcome::Failed;
        }
    }();
    if (!own)
        return o;
    if (o == Outcome::Failed)
        sqlite3_exec(db, "ROLLBACK TO rp_estadisticas_completas", nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "RELEASE rp_estadisticas_completas", nullptr, nullptr, nullptr) != SQLITE_OK
        && o != Outcome::Failed) {
        *error = sqlite3_errmsg(db);
        sqlite3_exec(db, "ROLLBACK TO rp_estadisticas_completas; RELEASE rp_estadisticas_completas", nullptr, nullptr,
                     nullptr);
        return Outcome::Failed;
    }
    return o;
}

void buildFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    const auto *kind = reinterpret_cast<const char *>(sqlite3_value_text(argv[0]));
    std::string error;
    auto *state = static_cast<ConnectionState *>(sqlite3_user_data(context));
    state->failure = SQLITE_OK;
    const Outcome o = buildAll(sqlite3_context_db_handle(context), kind ? kind : "", state, &error);
    // Stopped by the connection's time-out: the statement fails as
    // interrupted, which the caller tells in its own words (the engine's
    // text is English).
    if (o == Outcome::Failed && (state->failure & 0xFF) == SQLITE_INTERRUPT)
        sqlite3_result_error_code(context, SQLITE_INTERRUPT);
    else if (o == Outcome::Failed)
        sqlite3_result_error(context, error.c_str(), int(error.size()));
    else
        sqlite3_result_int(context, o == Outcome::Built ? 1 : 0);
}

} // namespace

void asciiNocaseKey(const unsigned char *text, int bytes, std::string *key)
{
    for (int i = 0; i < bytes; ++i)
        key->push_back(char(text[i] >= 'A' && text[i] <= 'Z' ? text[i] + ('a' - 'A') : text[i]));
}

bool registerFunction(sqlite3 *db, CollationKey nocase, std::atomic<size_t> *progress)
{
    // One state per connection, owned by the virtual table's module (freed
    // when the connection closes or the module is registered again).
    auto *state = new ConnectionState{nocase ? nocase : asciiNocaseKey, progress};
    if (sqlite3_create_module_v2(db, "rp_filas_estadistica", &kOutputModule, state,
                                 [](void *p) { delete static_cast<ConnectionState *>(p); })
        != SQLITE_OK)
        return false;
    // Written into the tables: never from a view, trigger or schema.
    return sqlite3_create_function_v2(db, "rp_estadisticas_completas", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY, state,
                                      buildFunction, nullptr, nullptr, nullptr)
        == SQLITE_OK
        && registerUnitFunctions(db);
}

} // namespace statsbuild
