// The upgrade road of the embedded database: the file's version read from its
// header, each later step run in one transaction of its own with the version
// it reaches, what a step left undone kept in the file and written to the
// data layer's log once.
#include "SqliteUpgrade.h"

#include "DbScripts.h"
#include "ModErrores.h"
#include "ProgramFolder.h"
#include "SqliteSchema.h"
#include "SqliteTextCollation.h"
#include "YearTotals.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

namespace ado {

namespace {

std::atomic<int> g_begun{0};

// The last upgrade's result of each file this process opened.
QMutex g_outcomesMutex;
QHash<QString, SqliteUpgradeResult> &outcomes()
{
    static QHash<QString, SqliteUpgradeResult> map;
    return map;
}

SqliteUpgradePoint &pointHook()
{
    static SqliteUpgradePoint point;
    return point;
}

void reach(int version, const QString &where)
{
    if (pointHook())
        pointHook()(version, where);
}

// One statement (or several); the engine's result code, *error its text.
int exec(sqlite3 *db, const QString &sql, QString *error = nullptr)
{
    char *message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK && error)
        *error = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return rc;
}

int pragmaNumber(sqlite3 *db, const char *pragma)
{
    const QVector<QStringList> r = sqliteRows(db, QString::fromLatin1(pragma));
    return r.isEmpty() ? 0 : r[0].value(0).toInt();
}

int fileVersion(sqlite3 *db)
{
    return pragmaNumber(db, "PRAGMA main.user_version");
}

// A table of main, from the schema the connection has loaded.
bool hasTable(sqlite3 *db, const char *name)
{
    return sqlite3_table_column_metadata(db, "main", name, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

// The file's notes: what a step left undone, with whether QMERR.LOG has it.
constexpr char kNotes[] = "RP_ACTUALIZACIONES";

bool recordNotes(sqlite3 *db, int version, const QStringList &undone, QString *error)
{
    if (undone.isEmpty())
        return true;
    if (exec(db,
             QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ID INTEGER PRIMARY KEY, VERSION INTEGER NOT NULL, FECHA "
                            "TEXT NOT NULL, NOTA TEXT COLLATE NOCASE NOT NULL, REGISTRADA INTEGER NOT NULL DEFAULT 0)")
                 .arg(QLatin1String(kNotes)),
             error)
        != SQLITE_OK)
        return false;
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (VERSION, FECHA, NOTA) VALUES (?1, datetime('now', "
                                          "'localtime'), ?2)")
                               .arg(QLatin1String(kNotes))
                               .toUtf8();
    bool ok = sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) == SQLITE_OK;
    for (const QString &note : undone) {
        if (!ok)
            break;
        const QByteArray text = note.toUtf8();
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, version);
        sqlite3_bind_text(st, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(st) == SQLITE_DONE;
    }
    if (!ok && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(st);
    return ok;
}

// ---------------------------------------------------------------- the steps

bool textCollationStep(sqlite3 *db, QStringList *undone, QString *error)
{
    return collateTextColumns(db, undone, error, [](const QString &where) { reach(1, where); });
}

// The program's procedures (RP_PROCEDURES) as today's texts: each row of the
// same name updated in place (its row id kept), a missing one added.
bool writeProcedures(sqlite3 *db, const std::vector<demodb::ProcedureRow> &rows, QString *error)
{
    sqlite3_stmt *update = nullptr, *insert = nullptr;
    bool ok =
        sqlite3_prepare_v2(db, "UPDATE RP_PROCEDURES SET PARAMS = ?2, BODY = ?3 WHERE NAME = ?1", -1, &update, nullptr)
            == SQLITE_OK
        && sqlite3_prepare_v2(db, "INSERT INTO RP_PROCEDURES (NAME, PARAMS, BODY) VALUES (?1, ?2, ?3)", -1, &insert,
                              nullptr)
            == SQLITE_OK;
    for (const demodb::ProcedureRow &r : rows) {
        for (sqlite3_stmt *st : {update, insert}) {
            if (!ok)
                break;
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, r.name.c_str(), int(r.name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, r.params.c_str(), int(r.params.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, r.body.c_str(), int(r.body.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(st) == SQLITE_DONE;
            if (st == update && sqlite3_changes(db) > 0)
                break;
        }
    }
    if (!ok && error)
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(update);
    sqlite3_finalize(insert);
    return ok;
}

// Today's procedures, and among them the one that builds empty yearly
// totals from the monthly rows; nullptr with *error when it is missing.
const demodb::ProcedureRow *yearTotalsBuild(std::vector<demodb::ProcedureRow> *procedures, QString *error)
{
    std::string why;
    if (!demodb::procedureRows(procedures, &why)) {
        *error = QString::fromStdString(why);
        return nullptr;
    }
    const auto build = std::find_if(procedures->begin(), procedures->end(), [](const demodb::ProcedureRow &r) {
        return r.name == "QM_RECONS_ESTADISTICAS_ANIO";
    });
    if (build == procedures->end()) {
        *error = QStringLiteral("falta el procedimiento QM_RECONS_ESTADISTICAS_ANIO");
        return nullptr;
    }
    return &*build;
}

// A step's schema text (`name` of db/sql/schema), today's procedures with
// the one that builds empty yearly totals (*build), and the units' functions
// the procedures read registered on the connection; false with *error when
// one is missing.
bool stepTexts(sqlite3 *db, const char *name, const demodb::SqlFile **creation,
               std::vector<demodb::ProcedureRow> *procedures, const demodb::ProcedureRow **build, QString *error)
{
    *creation = demodb::mainSchemaFile(name);
    if (!*creation) {
        *error = QStringLiteral("falta el texto %1").arg(QLatin1String(name));
        return false;
    }
    *build = yearTotalsBuild(procedures, error);
    if (!*build)
        return false;
    // the procedures read the monthly values through the functions that
    // define the totals' units (the statistics' own connection has them too)
    if (!statsbuild::registerUnitFunctions(db)) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    return true;
}

// A statistics database made before the yearly totals, or before a part of
// them: what is missing of their tables and indexes made by the schema's own
// text (db/sql/schema/051_totales_anuales.sql, which makes only what is missing),
// the procedures brought to today's (the step keeps the totals from then
// on), and the totals built from the monthly rows by the procedure that
// builds them when the table was not there.
bool yearlyTotalsStep(sqlite3 *db, QStringList *, QString *error)
{
    if (!hasTable(db, "QM_CORVAX_MES"))
        return true; // no statistics here
    const bool made = !hasTable(db, "QM_CORVAX_ANIO");
    const demodb::SqlFile *creation = nullptr;
    std::vector<demodb::ProcedureRow> procedures;
    const demodb::ProcedureRow *build = nullptr;
    if (!stepTexts(db, "051_totales_anuales", &creation, &procedures, &build, error))
        return false;
    if (exec(db, QString::fromStdString(creation->text), error) != SQLITE_OK)
        return false;
    reach(2, QStringLiteral("tablas creadas"));
    if (hasTable(db, "RP_PROCEDURES") && !writeProcedures(db, procedures, error))
        return false;
    reach(2, QStringLiteral("procedimientos"));
    if (made && exec(db, QString::fromStdString(build->body), error) != SQLITE_OK)
        return false;
    reach(2, QStringLiteral("totales construidos"));
    return true;
}

// The yearly totals of a file made when a monthly value within
// (|x| + 2^24) * 2^-44 units of a decimal of four places counted as one at
// any size (a value of 10^9 with a fifth decimal among them): built again
// from the monthly rows, each value read as the totals read it now, when any
// total counts an inexact monthly row or any monthly row holds a value that
// is no decimal of four places now; else (amounts of four places, every
// total exact) left as they are. One pass over the monthly rows.
bool yearlyTotalsExactnessStep(sqlite3 *db, QStringList *, QString *error)
{
    if (!hasTable(db, "QM_CORVAX_MES") || !hasTable(db, "QM_CORVAX_ANIO"))
        return true; // no totals here (the step before makes them from today's rule)
    if (!statsbuild::registerUnitFunctions(db)) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    bool read = false;
    const QVector<QStringList> any =
        sqliteRows(db,
                   QStringLiteral("SELECT EXISTS (SELECT 1 FROM QM_CORVAX_ANIO WHERE Inexactos > 0) "
                                  "OR EXISTS (SELECT 1 FROM QM_CORVAX_MES "
                                  "WHERE rp_inexactos(Consumo, ValorCosto, ValorVenta) = 1)"),
                   {}, &read);
    if (!read) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    if (any.isEmpty() || any[0].value(0) != QLatin1String("1"))
        return true;
    std::vector<demodb::ProcedureRow> procedures;
    const demodb::ProcedureRow *build = yearTotalsBuild(&procedures, error);
    return build && exec(db, QStringLiteral("DELETE FROM QM_CORVAX_ANIO"), error) == SQLITE_OK
        && exec(db, QString::fromStdString(build->body), error) == SQLITE_OK;
}

// The months' values of a file made when a monthly value was a running sum
// of doubles: the columns of their units and scale and the monthly index
// made by the schema's own text (db/sql/schema/052_sumas_mensuales.sql),
// every monthly row worked out again from its daily rows as the statistics
// step works it out (one pass over the daily rows, grouped by month and key,
// each monthly row found through its index), today's procedures, and the
// yearly totals built again from the monthly values.
bool monthSumsStep(sqlite3 *db, QStringList *, QString *error)
{
    if (!hasTable(db, "QM_CORVAX_MES") || !hasTable(db, "QM_CORVAX_DIA"))
        return true; // no statistics here
    if (sqlite3_table_column_metadata(db, "main", "QM_CORVAX_MES", "ESCALA", nullptr, nullptr, nullptr, nullptr,
                                      nullptr)
        == SQLITE_OK)
        return true; // made with them: its months are kept so already
    const demodb::SqlFile *creation = nullptr;
    std::vector<demodb::ProcedureRow> procedures;
    const demodb::ProcedureRow *build = nullptr;
    if (!stepTexts(db, "052_sumas_mensuales", &creation, &procedures, &build, error))
        return false;
    if (exec(db, QString::fromStdString(creation->text), error) != SQLITE_OK)
        return false;
    reach(4, QStringLiteral("columnas"));
    static const QString months = QStringLiteral(
        "UPDATE QM_CORVAX_MES AS m "
        "SET Consumo = s.Consumo, ValorCosto = s.ValorCosto, ValorVenta = s.ValorVenta, "
        "ESCALA = rp_escala(s.uc, s.uk, s.uv), "
        "UConsumo = CASE WHEN rp_escala(s.uc, s.uk, s.uv) > 1 THEN s.uc END, "
        "UValorCosto = CASE WHEN rp_escala(s.uc, s.uk, s.uv) > 1 THEN s.uk END, "
        "UValorVenta = CASE WHEN rp_escala(s.uc, s.uk, s.uv) > 1 THEN s.uv END "
        "FROM (SELECT substr(FECHA, 1, 7) || '-01' AS MES, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, "
        "ArtMoneda, ArtCotizacion, rp_suma_exacta(Consumo) AS Consumo, rp_suma_exacta(ValorCosto) AS ValorCosto, "
        "rp_suma_exacta(ValorVenta) AS ValorVenta, rp_unidades_suma(Consumo) AS uc, "
        "rp_unidades_suma(ValorCosto) AS uk, rp_unidades_suma(ValorVenta) AS uv FROM QM_CORVAX_DIA "
        "GROUP BY substr(FECHA, 1, 7), IDARTICULO, CUENTA, ArtMoneda, ArtCotizacion, UNEGOCIO, IDDEPOSITO, "
        "IDVENDEDOR) s "
        "WHERE m.FECHA = s.MES AND m.IDARTICULO IS s.IDARTICULO AND m.CUENTA IS s.CUENTA "
        "AND m.ArtMoneda IS s.ArtMoneda AND m.ArtCotizacion = s.ArtCotizacion AND m.UNEGOCIO IS s.UNEGOCIO "
        "AND m.IDDEPOSITO IS s.IDDEPOSITO AND m.IDVENDEDOR IS s.IDVENDEDOR");
    if (exec(db, months, error) != SQLITE_OK)
        return false;
    // the planner's figures of the index made again, where the file keeps them
    if (hasTable(db, "sqlite_stat1")
        && exec(db, QStringLiteral("ANALYZE main.IX_QM_CORVAX_MES_FECHA"), error) != SQLITE_OK)
        return false;
    reach(4, QStringLiteral("meses"));
    if (hasTable(db, "RP_PROCEDURES") && !writeProcedures(db, procedures, error))
        return false;
    reach(4, QStringLiteral("procedimientos"));
    return !hasTable(db, "QM_CORVAX_ANIO")
        || (exec(db, QStringLiteral("DELETE FROM QM_CORVAX_ANIO"), error) == SQLITE_OK
            && exec(db, QString::fromStdString(build->body), error) == SQLITE_OK);
}

// The profitability's monthly rows of a file made before they gave each
// amount's exact sum beside its double (QM_CORVAX_MES_GRUPOS without
// ESCALA): the view dropped and made again by the schema's own text
// (db/sql/schema/053_grupos_exactos.sql), every column it had kept.
bool groupSumsStep(sqlite3 *db, QStringList *, QString *error)
{
    bool read = false;
    const QVector<QStringList> view = sqliteRows(
        db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'view' AND name = 'QM_CORVAX_MES_GRUPOS'"), {},
        &read);
    if (!read) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return false;
    }
    if (view.isEmpty() || !hasTable(db, "QM_CORVAX_MES"))
        return true; // no profitability here
    if (view[0].value(0).contains(QLatin1String("ESCALA"), Qt::CaseInsensitive))
        return true; // made with them
    const demodb::SqlFile *creation = demodb::mainSchemaFile("053_grupos_exactos");
    if (!creation) {
        *error = QStringLiteral("falta el texto 053_grupos_exactos");
        return false;
    }
    if (exec(db, QString::fromStdString(creation->text), error) != SQLITE_OK)
        return false;
    reach(5, QStringLiteral("vista"));
    return true;
}

// The days of a file made when a daily value was a running sum of its lines'
// doubles (QM_ESTADISTICAS_ESTADO without DIAS_EXACTOS): today's procedures
// (each daily value the exact sum of its lines), the column added, and the
// statistics marked as not built, so that the next statistics step builds
// every daily, monthly and yearly row again from the lines, as after a
// change that touches every day. Until then the reports read the rows as
// they were.
bool daySumsStep(sqlite3 *db, QStringList *, QString *error)
{
    if (!hasTable(db, "QM_ESTADISTICAS_ESTADO") || !hasTable(db, "QM_CORVAX_DIA"))
        return true; // no statistics here
    if (sqlite3_table_column_metadata(db, "main", "QM_ESTADISTICAS_ESTADO", "DIAS_EXACTOS", nullptr, nullptr, nullptr,
                                      nullptr, nullptr)
        == SQLITE_OK)
        return true; // made with it: its days are kept so already
    std::string why;
    std::vector<demodb::ProcedureRow> procedures;
    if (!demodb::procedureRows(&procedures, &why)) {
        *error = QString::fromStdString(why);
        return false;
    }
    if (hasTable(db, "RP_PROCEDURES") && !writeProcedures(db, procedures, error))
        return false;
    reach(6, QStringLiteral("procedimientos"));
    return exec(db,
                QStringLiteral("ALTER TABLE QM_ESTADISTICAS_ESTADO ADD COLUMN DIAS_EXACTOS INTEGER NOT NULL DEFAULT 1; "
                               "DELETE FROM QM_ESTADISTICAS_ESTADO"),
                error)
        == SQLITE_OK;
}

struct Step {
    int version;
    const char *what;
    bool (*run)(sqlite3 *db, QStringList *undone, QString *error);
};

const Step kSteps[] = {
    {1, "colación de los textos", textCollationStep},
    {2, "totales anuales", yearlyTotalsStep},
    {3, "exactitud de los totales anuales", yearlyTotalsExactnessStep},
    {4, "sumas exactas de los meses", monthSumsStep},
    {5, "sumas exactas de los grupos de depósitos", groupSumsStep},
    {6, "sumas exactas de los días", daySumsStep},
};
static_assert(std::size(kSteps) == kSqliteSchemaVersion, "one step a version");

SqliteUpgradeResult::State stateOf(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return SqliteUpgradeResult::State::Busy;
    case SQLITE_READONLY: return SqliteUpgradeResult::State::ReadOnly;
    default: return SqliteUpgradeResult::State::Failed;
    }
}

// One step in one transaction with the version it reaches; false when the
// file stays before it (*r says why).
bool runStep(sqlite3 *db, const Step &step, int busyMs, SqliteUpgradeResult *r)
{
    QString error;
    sqlite3_busy_timeout(db, 0); // a writer of another connection is not waited for
    int rc = exec(db, QStringLiteral("BEGIN IMMEDIATE"), &error);
    sqlite3_busy_timeout(db, busyMs);
    if (rc == SQLITE_OK && fileVersion(db) >= step.version) { // another connection went through it meanwhile
        r->to = fileVersion(db);
        return exec(db, QStringLiteral("COMMIT")) == SQLITE_OK;
    }
    QStringList undone;
    if (rc == SQLITE_OK) {
        g_begun.fetch_add(1);
        reach(step.version, QStringLiteral("inicio"));
        const bool done = step.run(db, &undone, &error) && recordNotes(db, step.version, undone, &error)
            && exec(db, QStringLiteral("PRAGMA main.user_version = %1").arg(step.version), &error) == SQLITE_OK;
        if (done)
            reach(step.version, QStringLiteral("antes de confirmar"));
        rc = done ? exec(db, QStringLiteral("COMMIT"), &error) : SQLITE_ERROR;
    }
    if (rc != SQLITE_OK) {
        const int code = rc == SQLITE_ERROR ? sqlite3_errcode(db) : rc;
        if (!sqlite3_get_autocommit(db))
            exec(db, QStringLiteral("ROLLBACK"));
        r->state = stateOf(code);
        r->code = code;
        r->error = QStringLiteral("%1: %2").arg(QString::fromUtf8(step.what), error);
        return false;
    }
    reach(step.version, QStringLiteral("confirmado"));
    r->to = step.version;
    r->undone += undone;
    r->state = SqliteUpgradeResult::State::Upgraded;
    return true;
}

// ---------------------------------------------------------------- the log

const QString &logRoutine()
{
    static const QString r = QStringLiteral("Actualización de la base de datos");
    return r;
}

// Once per process and key.
bool firstTime(const QString &key)
{
    static QMutex mutex;
    static QSet<QString> said;
    QMutexLocker lock(&mutex);
    if (said.contains(key))
        return false;
    said.insert(key);
    return true;
}

// The notes of the file's steps not yet in the log: written, then marked.
void logNotes(sqlite3 *db, const QString &file)
{
    if (!hasTable(db, kNotes))
        return;
    const QVector<QStringList> notes = sqliteRows(
        db,
        QStringLiteral("SELECT ID, VERSION, NOTA FROM %1 WHERE REGISTRADA = 0 ORDER BY ID").arg(QLatin1String(kNotes)));
    for (const QStringList &n : notes) {
        if (!firstTime(file + QStringLiteral("\nnota ") + n.value(0)))
            continue;
        const QString line = QStringLiteral("Base de datos %1, actualización a la versión %2: %3")
                                 .arg(QDir::toNativeSeparators(file), n.value(1), n.value(2));
        if (AgregarLineaLog(QStringLiteral(" - ") + logRoutine(), line, 0, sqliteLogFile()))
            exec(db,
                 QStringLiteral("UPDATE %1 SET REGISTRADA = 1 WHERE ID = %2")
                     .arg(QLatin1String(kNotes), QString::number(n.value(0).toLongLong())));
    }
}

// A file left as it was, once per process.
void logLeftAsItWas(const SqliteUpgradeResult &r, const QString &file)
{
    using State = SqliteUpgradeResult::State;
    const QString name = QDir::toNativeSeparators(file);
    const QString to = QString::number(kSqliteSchemaVersion), from = QString::number(r.to);
    QString line;
    switch (r.state) {
    case State::ReadOnly:
        line = QStringLiteral("La base de datos %1 es de sólo lectura: se abrió sin actualizarla de la versión %2 a la "
                              "%3.")
                   .arg(name, from, to);
        break;
    case State::Busy:
        line = QStringLiteral("La base de datos %1 está en uso por otro usuario o proceso: se abrió sin actualizarla "
                              "de la versión %2 a la %3; se actualizará al abrirla de nuevo.")
                   .arg(name, from, to);
        break;
    case State::Failed:
        line = QStringLiteral("No se pudo actualizar la base de datos %1 de la versión %2 a la %3 (%4); se abrió sin "
                              "actualizar y se intentará al abrirla de nuevo.")
                   .arg(name, from, to, r.error);
        break;
    case State::UpToDate:
    case State::Upgraded:
    case State::Newer:
    case State::Foreign: return; // refused by the provider, which says so
    }
    sqliteLogOnce(file + QStringLiteral("\nestado ") + QString::number(int(r.state)), logRoutine(), line);
}

} // namespace

SqliteUpgradeResult upgradeSqliteSchema(sqlite3 *db, int busyMs)
{
    using State = SqliteUpgradeResult::State;
    SqliteUpgradeResult r;
    r.from = r.to = fileVersion(db);
    if (r.from == kSqliteSchemaVersion)
        return r;
    if (r.from > kSqliteSchemaVersion || r.from < 0) {
        r.state = r.from < 0 ? State::Foreign : State::Newer;
        return r;
    }
    if (sqlite3_db_readonly(db, "main") == 1) {
        r.state = State::ReadOnly;
        r.code = SQLITE_READONLY;
        return r;
    }
    // a table is dropped and made again: no cascade, no check meanwhile
    const bool foreignKeys = pragmaNumber(db, "PRAGMA foreign_keys") == 1;
    exec(db, QStringLiteral("PRAGMA foreign_keys = OFF"));
    for (const Step &step : kSteps)
        if (step.version > r.to && !runStep(db, step, busyMs, &r))
            break;
    if (foreignKeys)
        exec(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    sqlite3_busy_timeout(db, 0);
    return r;
}

SqliteUpgradeResult upgradeAtOpen(sqlite3 *db, int busyMs)
{
    const SqliteUpgradeResult r = upgradeSqliteSchema(db, busyMs);
    const char *name = sqlite3_db_filename(db, "main");
    const QString file = QString::fromUtf8(name ? name : "");
    {
        QMutexLocker lock(&g_outcomesMutex);
        outcomes().insert(QFileInfo(file).canonicalFilePath(), r);
    }
    if (r.state == SqliteUpgradeResult::State::Newer || r.state == SqliteUpgradeResult::State::Foreign)
        return r; // not even its notes are marked as written
    logNotes(db, file);
    logLeftAsItWas(r, file);
    return r;
}

std::optional<SqliteUpgradeResult> sqliteUpgradeAtOpenOf(const QString &file)
{
    QMutexLocker lock(&g_outcomesMutex);
    const auto it = outcomes().constFind(QFileInfo(file).canonicalFilePath());
    if (it == outcomes().constEnd())
        return std::nullopt;
    return *it;
}

QString sqliteLogFile()
{
    return platform::programFolder() + QStringLiteral("/QMERR.LOG");
}

void sqliteLogOnce(const QString &key, const QString &rutina, const QString &line)
{
    if (firstTime(key))
        AgregarLineaLog(QStringLiteral(" - ") + rutina, line, 0, sqliteLogFile());
}

int sqliteUpgradeStepsBegun()
{
    return g_begun.load();
}

void setSqliteUpgradePoint(SqliteUpgradePoint point)
{
    pointHook() = std::move(point);
}

} // namespace ado
