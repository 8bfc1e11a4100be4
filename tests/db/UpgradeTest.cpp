// A database made by the previous version of the program reaches today's
// schema whole when the program opens it: the previous version's schema and
// procedures (its files, kept in data/version_anterior) with the demo's rows
// copied from the fixture, row ids, counters and the planner's statistics
// included, as its generator left them (nine views with INSTEAD OF
// triggers). Afterwards every row, row id, counter, index, view and trigger
// is as it was, every text column compares as in a file made today, the
// yearly totals are the monthly rows summed and the statistics step keeps
// them so; the next opening does no upgrade work. A process killed at any
// point of a step leaves the file as it was before that step, and the next
// opening finishes the road. A file at today's version, busy or read-only is
// opened as it is, the last two said once in the log; one of a later version
// is left alone.
#include "DB_Dll.h"
#include "DbScripts.h"
#include "EntornoDemo.h"
#include "FixtureDb.h"
#include "ProcRunner.h"
#include "ProcedureCall.h"
#include "SqliteFunctions.h"
#include "SqliteTestFile.h"
#include "SqliteTextCollation.h"
#include "SqliteUpgrade.h"
#include "StatisticsBuild.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

QString carpetaAnterior()
{
    return QStringLiteral(RP_TEST_DATA_DIR "/version_anterior");
}

std::vector<demodb::SqlFile> archivosSql(const QString &carpeta)
{
    std::vector<demodb::SqlFile> out;
    const QDir d(carpeta);
    for (const QString &n : d.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
        out.push_back(
            {QFileInfo(n).completeBaseName().toStdString(), testsupport::readAll(d.filePath(n)).toStdString()});
    return out;
}

std::vector<std::vector<std::string>> filas(sqlite3 *db, const std::string &sql)
{
    std::vector<std::vector<std::string>> out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> fila;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto *t = sqlite3_column_text(st, c);
                fila.emplace_back(t ? reinterpret_cast<const char *>(t) : "<null>");
            }
            out.push_back(std::move(fila));
        }
    sqlite3_finalize(st);
    return out;
}

std::string nombre(const std::string &n)
{
    return '"' + QString::fromStdString(n).replace(QLatin1Char('"'), QLatin1String("\"\"")).toStdString() + '"';
}

bool tieneRowid(sqlite3 *db, const std::string &tabla)
{
    sqlite3_stmt *st = nullptr;
    const bool si =
        sqlite3_prepare_v2(db, ("SELECT _rowid_ FROM " + nombre(tabla)).c_str(), -1, &st, nullptr) == SQLITE_OK;
    sqlite3_finalize(st);
    return si;
}

// The previous version's procedures as it wrote them: a file's body followed
// by the body its THEN line names.
bool procedimientosAnteriores(sqlite3 *db, std::string *error)
{
    const std::vector<demodb::SqlFile> archivos = archivosSql(carpetaAnterior() + QStringLiteral("/procedures"));
    for (const demodb::SqlFile &f : archivos) {
        const demodb::ProcedureSource p = demodb::parseProcedureFile(f.text);
        std::string cuerpo = p.body;
        for (const demodb::SqlFile &otro : archivos)
            if (!p.then.empty() && otro.name == p.then)
                cuerpo += ";\n" + demodb::parseProcedureFile(otro.text).body;
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO RP_PROCEDURES (NAME, PARAMS, BODY) VALUES (?1, ?2, ?3)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, f.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, p.params.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, cuerpo.c_str(), -1, SQLITE_TRANSIENT);
        const bool ok = sqlite3_step(st) == SQLITE_DONE;
        sqlite3_finalize(st);
        if (!ok) {
            *error = sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}

QString archivoDeHoy()
{
    return testsupport::fixtureDbFolder() + QStringLiteral("/CORVIX_DEMO.sqlite");
}

// The demo's rows (all, or the first `cuantas` of each table) copied from
// today's fixture (attached as hoy) with their row ids, into the tables of
// the previous schema (their triggers out meanwhile); the counters a few
// numbers past the last row, as after rows deleted; a few names that show
// the collation.
bool copiarFilas(sqlite3 *db, int cuantas, std::string *error)
{
    const auto triggers = filas(db, "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY rowid");
    std::string guion;
    for (const auto &t : triggers)
        guion += "DROP TRIGGER " + nombre(t[0]) + ";\n";
    for (const auto &t : filas(db,
                               "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE "
                               "'sqlite%' AND name <> 'RP_PROCEDURES' AND name IN (SELECT name FROM "
                               "hoy.sqlite_master WHERE type = 'table') ORDER BY name")) {
        const std::string rowid = tieneRowid(db, t[0]) ? "_rowid_, " : "";
        std::string columnas;
        for (const auto &c : filas(db,
                                   "SELECT name FROM pragma_table_xinfo('" + t[0]
                                       + "', 'main') WHERE hidden = 0 AND name IN (SELECT name FROM "
                                         "pragma_table_xinfo('"
                                       + t[0] + "', 'hoy') WHERE hidden = 0)"))
            columnas += (columnas.empty() ? "" : ", ") + nombre(c[0]);
        guion += "INSERT OR REPLACE INTO main." + nombre(t[0]) + " (" + rowid + columnas + ") SELECT " + rowid
            + columnas + " FROM hoy." + nombre(t[0])
            + (cuantas < 0 || rowid.empty() ? std::string()
                                            : " WHERE _rowid_ IN (SELECT _rowid_ FROM hoy." + nombre(t[0])
                       + " ORDER BY _rowid_ LIMIT " + std::to_string(cuantas) + ")")
            + ";\n";
    }
    guion += "UPDATE main.sqlite_sequence SET seq = 7 + coalesce((SELECT h.seq FROM hoy.sqlite_sequence h WHERE "
             "h.name = sqlite_sequence.name), seq);\n"
             "INSERT INTO TA_RUBROS (IDRubro, DESCRIPCION) VALUES ('Z1', 'Estadística'), ('Z2', 'Oso'), ('Z3', "
             "'nube'), ('Z4', 'zapato'), ('Z5', 'ÁRBOL'), ('Z6', 'ñandu'), ('Z7', 'Nube'), ('Z8', 'NUBE'), ('Z9', "
             "'núbe');\n";
    for (const auto &t : triggers)
        guion += t[1] + ";\n";
    return demodb::execScript(db, guion, error);
}

// Makes at `destino` the file the previous version's generator made.
bool crearBaseAnterior(const QString &destino, int cuantas, std::string *error)
{
    QFile::remove(destino);
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(destino).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        *error = "no se pudo crear " + destino.toStdString();
        sqlite3_close(db);
        return false;
    }
    bool ok = demodb::execScript(db, "ATTACH '" + archivoDeHoy().toStdString() + "' AS hoy; BEGIN;", error);
    for (const demodb::SqlFile &f : archivosSql(carpetaAnterior() + QStringLiteral("/schema")))
        ok = ok && demodb::execScript(db, f.text, error);
    // what its generator made in its own code: the receipts' tables as it
    // made them, the views of the other parts as today's
    ok = ok
        && demodb::execScript(
             db, testsupport::readAll(carpetaAnterior() + QStringLiteral("/recibos.sql")).toStdString(), error);
    for (const auto &o : filas(db,
                               "SELECT sql FROM hoy.sqlite_master WHERE type IN ('view', 'index') AND sql IS NOT "
                               "NULL AND name NOT IN (SELECT name FROM main.sqlite_master) AND tbl_name IN "
                               "(SELECT name FROM main.sqlite_master) ORDER BY rowid"))
        ok = ok && demodb::execScript(db, o[0], error);
    ok = ok && procedimientosAnteriores(db, error) && copiarFilas(db, cuantas, error)
        && demodb::execScript(db, "COMMIT; DETACH hoy; ANALYZE;", error);
    sqlite3_close(db);
    return ok;
}

// What the upgrade must keep, read with the plain library.
struct Foto {
    std::map<std::string, QByteArray> filas; // each table's rows with their row ids (a digest)
    std::set<std::string> objetos;           // indexes, views and triggers: type, name, table, text
    std::set<std::string> contadores;        // sqlite_sequence
    std::set<std::string> estadisticas;      // sqlite_stat1
    int version = -1;
};

QByteArray digestoDe(sqlite3 *db, const std::string &tabla)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    const std::string rowid = tieneRowid(db, tabla) ? "_rowid_, " : "";
    std::string orden = "1";
    for (size_t c = 2; c <= filas(db, "SELECT name FROM pragma_table_info('" + tabla + "')").size(); ++c)
        orden += ", " + std::to_string(c);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, ("SELECT " + rowid + "* FROM " + nombre(tabla) + " ORDER BY " + orden).c_str(), -1, &st,
                       nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const char tipo = char('0' + sqlite3_column_type(st, c));
            h.addData(QByteArrayView(&tipo, 1));
            h.addData(
                QByteArrayView(static_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
            h.addData("|");
        }
    sqlite3_finalize(st);
    return h.result();
}

Foto fotoDe(const QString &archivo)
{
    Foto f;
    SqliteTestFile base(archivo);
    sqlite3 *db = base.handle();
    if (!db)
        return f;
    for (const auto &t : filas(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"))
        f.filas[t[0]] = digestoDe(db, t[0]);
    const auto juntar = [](const std::vector<std::string> &fila) {
        std::string s;
        for (const std::string &v : fila)
            s += v + '|';
        return s;
    };
    for (const auto &o : filas(db,
                               "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('index', "
                               "'view', 'trigger') AND sql IS NOT NULL"))
        f.objetos.insert(juntar(o));
    for (const auto &c : filas(db, "SELECT name, seq FROM sqlite_sequence"))
        f.contadores.insert(juntar(c));
    for (const auto &e : filas(db, "SELECT tbl, idx, stat FROM sqlite_stat1"))
        f.estadisticas.insert(juntar(e));
    f.version = int(base.integer("PRAGMA user_version"));
    return f;
}

void esperarLaMisma(const Foto &a, const Foto &b, const std::string &que)
{
    EXPECT_EQ(a.version, b.version) << que;
    EXPECT_EQ(a.filas, b.filas) << que;
    EXPECT_EQ(a.objetos, b.objetos) << que;
    EXPECT_EQ(a.contadores, b.contadores) << que;
    EXPECT_EQ(a.estadisticas, b.estadisticas) << que;
}

// The file upgraded in this process by the road the provider takes.
ado::SqliteUpgradeResult actualizar(const QString &archivo, int flags = SQLITE_OPEN_READWRITE)
{
    sqlite3 *db = nullptr;
    ado::SqliteUpgradeResult r;
    if (sqlite3_open_v2(QFile::encodeName(archivo).constData(), &db, flags, nullptr) == SQLITE_OK
        && sqlitefn::registerAll(db))
        r = ado::upgradeAtOpen(db, 5000);
    else
        r.state = ado::SqliteUpgradeResult::State::Failed;
    sqlite3_close(db);
    return r;
}

QStringList lineasDelLog(const QString &carpeta)
{
    QStringList out;
    for (const QByteArray &l : testsupport::readAll(carpeta + QStringLiteral("/QMERR.LOG")).split('\n'))
        if (l.contains("Actualizaci"))
            out << QString::fromLatin1(l).trimmed();
    return out;
}

// The yearly totals against the monthly rows summed (units of 1/10,000 per
// year, article, currency and rate): how many rows differ either way.
long long totalesQueNoCuadran(SqliteTestFile &db)
{
    const std::string units = "CAST(round(%1 * 10000) AS INTEGER)";
    const auto u = [&units](const char *c) {
        return QString::fromStdString(units).arg(QLatin1String(c)).toStdString();
    };
    const std::string anios = "SELECT FECHA, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, "
                              "Filas FROM QM_CORVAX_ANIO";
    const std::string meses = "SELECT substr(FECHA, 1, 4) || '-01-01', IDARTICULO, ArtMoneda, ArtCotizacion, SUM("
        + u("Consumo") + "), SUM(" + u("ValorCosto") + "), SUM(" + u("ValorVenta")
        + "), COUNT(*) FROM QM_CORVAX_MES GROUP BY 1, 2, 3, 4";
    return db.integer("SELECT (SELECT COUNT(*) FROM (" + anios + " EXCEPT " + meses + ")) + (SELECT COUNT(*) FROM ("
                      + meses + " EXCEPT " + anios + "))");
}

// The collation of every column of the file's tables: table|column|collation.
std::set<std::string> colaciones(const QString &archivo)
{
    std::set<std::string> out;
    SqliteTestFile base(archivo, true);
    for (const auto &t : filas(base.handle(),
                               "SELECT m.name, p.name FROM sqlite_master m JOIN pragma_table_info(m.name) "
                               "p WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite%'")) {
        const char *colacion = nullptr;
        sqlite3_table_column_metadata(base.handle(), "main", t[0].c_str(), t[1].c_str(), nullptr, &colacion, nullptr,
                                      nullptr, nullptr);
        out.insert(t[0] + '|' + t[1] + '|' + (colacion ? colacion : ""));
    }
    return out;
}

} // namespace

TEST(ActualizacionDeLaBase, UnaBaseDeLaVersionAnteriorLlegaEnteraALaDeHoy)
{
    testsupport::EntornoDemo entorno{false, QStringLiteral("anterior_"), false};
    ASSERT_TRUE(entorno.preparado()) << "fixture database missing";
    const QString archivo = entorno.archivo(QStringLiteral("db/CORVIX_DEMO.sqlite"));
    std::string error;
    ASSERT_TRUE(crearBaseAnterior(archivo, -1, &error)) << error;
    const Foto antes = fotoDe(archivo);
    ASSERT_EQ(antes.version, 0);
    ASSERT_EQ(std::count_if(antes.objetos.begin(), antes.objetos.end(),
                            [](const std::string &o) { return o.find(" INSTEAD OF ") != std::string::npos; }),
              9);
    ASSERT_EQ(antes.filas.count("QM_CORVAX_ANIO"), 0u);
    std::vector<std::vector<std::string>> procedimientos;
    long long mesesCuantos = 0;
    {
        SqliteTestFile db(archivo, true);
        procedimientos = db.rows("SELECT rowid, NAME FROM RP_PROCEDURES ORDER BY rowid");
        ASSERT_EQ(procedimientos.size(), 4u);
        mesesCuantos = db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES");
        ASSERT_GT(mesesCuantos, 1000);
    }

    const int pasos = ado::sqliteUpgradeStepsBegun();
    ASSERT_TRUE(testsupport::EntornoDemo::abrirPrincipal());
    DB_Dll::resetShared();
    EXPECT_EQ(ado::sqliteUpgradeStepsBegun(), pasos + ado::kSqliteSchemaVersion);
    const Foto despues = fotoDe(archivo);
    EXPECT_EQ(despues.version, ado::kSqliteSchemaVersion);
    // every row and row id, counter, statistic, index, view and trigger kept;
    // the yearly totals' tables and indexes added; the procedures today's;
    // the monthly rows with their exact sums and the index that reads them
    // (below)
    for (const auto &[tabla, digesto] : antes.filas) {
        if (tabla != "RP_PROCEDURES" && tabla != "QM_CORVAX_MES" && tabla != "QM_ESTADISTICAS_ESTADO") {
            EXPECT_EQ(despues.filas.at(tabla), digesto) << tabla;
        }
    }
    std::set<std::string> tablas;
    for (const auto &[tabla, digesto] : despues.filas)
        if (!antes.filas.count(tabla))
            tablas.insert(tabla);
    EXPECT_EQ(tablas, (std::set<std::string>{"QM_CORVAX_ANIO", "QM_ESTADISTICAS_ANIOS"}));
    std::set<std::string> objetos = despues.objetos;
    EXPECT_EQ(objetos.erase("index|IX_QM_CORVAX_ANIO_FECHA|QM_CORVAX_ANIO|CREATE INDEX IX_QM_CORVAX_ANIO_FECHA ON "
                            "QM_CORVAX_ANIO (FECHA, IDARTICULO, ArtMoneda, ArtCotizacion)|"),
              1u);
    EXPECT_EQ(objetos.erase("index|IX_QM_CORVAX_ANIO_INEXACTO|QM_CORVAX_ANIO|CREATE INDEX IX_QM_CORVAX_ANIO_INEXACTO "
                            "ON QM_CORVAX_ANIO (FECHA) WHERE Inexactos > 0|"),
              1u);
    EXPECT_EQ(objetos.erase("index|IX_QM_CORVAX_ANIO_ANIO|QM_CORVAX_ANIO|CREATE INDEX IX_QM_CORVAX_ANIO_ANIO ON "
                            "QM_CORVAX_ANIO (FECHA)|"),
              1u);
    // the monthly index as a file made today has it, analysed again, and the
    // view of the monthly rows by deposit group as today's
    const Foto hoy = fotoDe(archivoDeHoy());
    const auto delIndiceMensual = [](const std::set<std::string> &todos) {
        std::set<std::string> out;
        for (const std::string &o : todos)
            if (o.find("IX_QM_CORVAX_MES_FECHA|") != std::string::npos || o.rfind("view|QM_CORVAX_MES_GRUPOS|", 0) == 0)
                out.insert(o);
        return out;
    };
    EXPECT_EQ(delIndiceMensual(objetos), delIndiceMensual(hoy.objetos));
    auto sinElIndice = [&](std::set<std::string> todos) {
        for (const std::string &o : delIndiceMensual(todos))
            todos.erase(o);
        return todos;
    };
    EXPECT_EQ(sinElIndice(objetos), sinElIndice(antes.objetos));
    EXPECT_EQ(despues.contadores, antes.contadores);
    EXPECT_EQ(sinElIndice(despues.estadisticas), sinElIndice(antes.estadisticas));
    EXPECT_EQ(delIndiceMensual(despues.estadisticas).size(), 1u);
    {
        SqliteTestFile db(archivo, true);
        EXPECT_EQ(db.text("PRAGMA integrity_check"), "ok");
        // the statistics marked as not built: the next step builds them again
        // from the lines, each day the exact sum of its lines
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_ESTADISTICAS_ESTADO"), 0);
        std::vector<demodb::ProcedureRow> hoy;
        ASSERT_TRUE(demodb::procedureRows(&hoy, &error)) << error;
        for (const demodb::ProcedureRow &p : hoy)
            EXPECT_EQ(db.rows("SELECT PARAMS, BODY FROM RP_PROCEDURES WHERE NAME = '" + p.name + "'"),
                      (std::vector<std::vector<std::string>>{{p.params, p.body}}))
                << p.name;
        // the previous version's rows keep their row ids; today's new one is added
        auto conElNuevo = procedimientos;
        conElNuevo.push_back({"5", "QM_RECONS_ESTADISTICAS_ANIO"});
        EXPECT_EQ(db.rows("SELECT rowid, NAME FROM RP_PROCEDURES ORDER BY rowid"), conElNuevo);
        // the yearly totals are the monthly rows summed, as today's full build writes them
        EXPECT_EQ(totalesQueNoCuadran(db), 0);
        ASSERT_TRUE(db.exec("ATTACH '" + archivoDeHoy().toStdString() + "' AS hoy")) << db.lastError();
        const std::string columnas =
            "FECHA, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, Inexactos";
        EXPECT_GT(db.integer("SELECT COUNT(*) FROM QM_CORVAX_ANIO"), 100);
        // each monthly row (its row id, key and count kept) the exact sum of
        // its days, as today's full build writes it
        const std::string meses = "rowid, FECHA, UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, "
                                  "ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, ESCALA, UConsumo, "
                                  "UValorCosto, UValorVenta";
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES"), mesesCuantos);
        // (the demo's months all read back from their doubles: no units kept)
        EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES WHERE ESCALA = 1 AND UValorVenta IS NULL"),
                  mesesCuantos);
        EXPECT_EQ(db.integer("SELECT (SELECT COUNT(*) FROM (SELECT " + meses + " FROM main.QM_CORVAX_MES EXCEPT SELECT "
                             + meses + " FROM hoy.QM_CORVAX_MES)) + (SELECT COUNT(*) FROM (SELECT " + meses
                             + " FROM hoy.QM_CORVAX_MES EXCEPT SELECT " + meses + " FROM main.QM_CORVAX_MES))"),
                  0);
        EXPECT_EQ(db.integer("SELECT (SELECT COUNT(*) FROM (SELECT " + columnas
                             + " FROM main.QM_CORVAX_ANIO EXCEPT "
                               "SELECT "
                             + columnas + " FROM hoy.QM_CORVAX_ANIO)) + (SELECT COUNT(*) FROM (SELECT " + columnas
                             + " FROM hoy.QM_CORVAX_ANIO EXCEPT SELECT " + columnas + " FROM main.QM_CORVAX_ANIO))"),
                  0);
    }
    // every text column compares as in a file made today
    const std::set<std::string> deHoy = colaciones(archivoDeHoy());
    {
        const std::set<std::string> actualizada = colaciones(archivo);
        std::vector<std::string> distintas;
        std::set_symmetric_difference(actualizada.begin(), actualizada.end(), deHoy.begin(), deHoy.end(),
                                      std::back_inserter(distintas));
        EXPECT_EQ(distintas, std::vector<std::string>());
    }
    EXPECT_TRUE(deHoy.count("TA_RUBROS|DESCRIPCION|NOCASE"));
    {
        SqliteTestFile db(archivo, true);
        ASSERT_TRUE(sqlitefn::registerAll(db.handle()));
        EXPECT_EQ(ado::binaryTextColumns(db.handle()), QStringList());
    }

    // the program reads the texts as the server does
    std::vector<std::vector<std::string>> leidas;
    ASSERT_TRUE(runThroughProgram(QStringLiteral("SELECT DESCRIPCION FROM TA_RUBROS WHERE IDRubro IN ('Z1', 'Z2', "
                                                 "'Z3', 'Z4', 'Z5', 'Z6') ORDER BY DESCRIPCION"),
                                  &error, &leidas))
        << error;
    EXPECT_EQ(
        leidas,
        (std::vector<std::vector<std::string>>{{"ÁRBOL"}, {"Estadística"}, {"nube"}, {"ñandu"}, {"Oso"}, {"zapato"}}));
    leidas.clear();
    ASSERT_TRUE(runThroughProgram(QStringLiteral("SELECT COUNT(*) FROM TA_RUBROS WHERE IDRubro IN ('Z3', 'Z7', 'Z8', "
                                                 "'Z9') GROUP BY DESCRIPCION"),
                                  &error, &leidas))
        << error;
    EXPECT_EQ(leidas, (std::vector<std::vector<std::string>>{{"4"}}));

    // the next openings do no upgrade work and change nothing
    const int despuesDeLaPrimera = ado::sqliteUpgradeStepsBegun();
    const Foto segunda = fotoDe(archivo);
    ASSERT_TRUE(testsupport::EntornoDemo::abrirPrincipal());
    DB_Dll::resetShared();
    EXPECT_EQ(ado::sqliteUpgradeStepsBegun(), despuesDeLaPrimera);
    esperarLaMisma(fotoDe(archivo), segunda, "second opening");
    EXPECT_EQ(lineasDelLog(entorno.carpeta()), QStringList());

    // the statistics step keeps the yearly totals from then on
    {
        SqliteTestFile db(archivo);
        const std::string primera = "(SELECT MIN(ID) FROM MV_CPTE WHERE FECHA = '2025-11-05' AND TC = 'FC' AND ANULADO "
                                    "= 0)";
        ASSERT_TRUE(
            db.exec("INSERT INTO MV_CPTE (ID, TC, IdComprobante, FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, IdMoneda, "
                    "COTIZACION) SELECT 900001, TC, '0009X900001', FECHA, CUENTA, IDVENDEDOR, UNEGOCIO, "
                    "IdMoneda, COTIZACION FROM MV_CPTE WHERE ID = "
                    + primera
                    + "; INSERT INTO MV_CPTE_ITEMS (IdCpte, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD, "
                      "PRECIO, COSTO) SELECT 900001, RENGLON, IDARTICULO, IDDEPOSITO, CANTIDAD + 1, PRECIO, "
                      "COSTO FROM MV_CPTE_ITEMS WHERE IdCpte = "
                    + primera + ";"))
            << db.lastError();
    }
    const QByteArray mesesAntes = fotoDe(archivo).filas.at("QM_CORVAX_MES");
    ASSERT_TRUE(execProcedure("QM_RECONS_ESTADISTICAS_PASO1", {"V"}, &error)) << error;
    SqliteTestFile db(archivo, true);
    EXPECT_NE(digestoDe(db.handle(), "QM_CORVAX_MES"), mesesAntes);
    EXPECT_EQ(totalesQueNoCuadran(db), 0);
}

namespace {

// The kill points of the road, in order: a process ends there (SIGKILL).
struct Punto {
    int version;
    const char *donde; // the point's name, or its start
    int vez;           // the how-many-th point of that name
};
const Punto kPuntos[] = {
    {1, "inicio", 1},
    {1, "definiciones", 1},
    {1, "tabla ", 1},
    {1, "tabla ", 40},
    {1, "antes de confirmar", 1},
    {1, "confirmado", 1},
    {2, "inicio", 1},
    {2, "tablas creadas", 1},
    {2, "procedimientos", 1},
    {2, "totales construidos", 1},
    {2, "antes de confirmar", 1},
    {2, "confirmado", 1},
    {3, "inicio", 1},
    {3, "antes de confirmar", 1},
    {3, "confirmado", 1},
    {4, "inicio", 1},
    {4, "columnas", 1},
    {4, "meses", 1},
    {4, "procedimientos", 1},
    {4, "antes de confirmar", 1},
    {4, "confirmado", 1},
    {5, "inicio", 1},
    {5, "vista", 1},
    {5, "antes de confirmar", 1},
    {5, "confirmado", 1},
    {6, "inicio", 1},
    {6, "procedimientos", 1},
    {6, "antes de confirmar", 1},
    {6, "confirmado", 1},
};

// Runs the road on `archivo` in a child process (this program, the case
// below) that is killed at `p`; whether it was.
bool matarEn(const QString &archivo, const Punto &p, QString *salida)
{
    QProcess hija;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RP_ACTUALIZACION_ARCHIVO"), archivo);
    env.insert(QStringLiteral("RP_ACTUALIZACION_PUNTO"),
               QStringLiteral("%1|%2|%3").arg(p.version).arg(QString::fromUtf8(p.donde)).arg(p.vez));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    hija.setProcessEnvironment(env);
    hija.setProcessChannelMode(QProcess::MergedChannels);
    hija.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ActualizacionHija.*")});
    const bool termino = hija.waitForFinished(120000);
    *salida = QString::fromLocal8Bit(hija.readAll());
    return termino && hija.exitStatus() == QProcess::CrashExit;
}

// A copy of `original` at `archivo` killed at each point of step `version`,
// its journal rolled back and the file checked whole; then `comprobar` with
// the point's name.
void matarEnCadaPunto(int version, const QString &original, const QString &archivo,
                      const std::function<void(const std::string &que)> &comprobar)
{
    for (const Punto &p : kPuntos) {
        if (p.version != version)
            continue;
        const std::string que = std::string(p.donde);
        SCOPED_TRACE(que);
        QFile::remove(archivo);
        ASSERT_TRUE(QFile::copy(original, archivo));
        QString salida;
        ASSERT_TRUE(matarEn(archivo, p, &salida)) << salida.toStdString();
        {
            SqliteTestFile db(archivo); // its journal rolled back
            EXPECT_EQ(db.text("PRAGMA integrity_check"), "ok");
        }
        comprobar(que);
    }
}

} // namespace

TEST(ActualizacionHija, SeDetieneEnElPuntoDado)
{
    const QString archivo = qEnvironmentVariable("RP_ACTUALIZACION_ARCHIVO");
    if (archivo.isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    const QStringList punto = qEnvironmentVariable("RP_ACTUALIZACION_PUNTO").split(QLatin1Char('|'));
    ASSERT_EQ(punto.size(), 3);
    int vistas = 0;
    ado::setSqliteUpgradePoint([&](int version, const QString &donde) {
        if (version == punto[0].toInt() && donde.startsWith(punto[1]) && ++vistas == punto[2].toInt())
            ::kill(::getpid(), SIGKILL);
    });
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(archivo).constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_TRUE(sqlitefn::registerAll(db));
    ado::upgradeSqliteSchema(db, 5000);
    sqlite3_close(db);
    ADD_FAILURE() << "the point was never reached";
}

// A process killed at any point of a step leaves the file as it was before
// that step (the point right after a step's commit: after it); the next
// opening brings it to the same file as a road never interrupted.
TEST(ActualizacionDeLaBase, UnProcesoMuertoEnCualquierPuntoNoDejaNadaAMedias)
{
    testsupport::TempProgramFolder carpeta(false);
    const QString original = carpeta.file(QStringLiteral("anterior.sqlite"));
    std::string error;
    ASSERT_TRUE(crearBaseAnterior(original, 30, &error)) << error;
    const Foto antes = fotoDe(original);
    const QString entera = carpeta.file(QStringLiteral("entera.sqlite"));
    ASSERT_TRUE(QFile::copy(original, entera));
    ASSERT_EQ(actualizar(entera).state, ado::SqliteUpgradeResult::State::Upgraded);
    const Foto final = fotoDe(entera);
    ASSERT_EQ(final.version, ado::kSqliteSchemaVersion);
    std::vector<Foto> trasElPaso{antes}; // the file once each step is in (0: none)
    for (const Punto &p : kPuntos) {
        const std::string que = std::to_string(p.version) + " " + p.donde + " " + std::to_string(p.vez);
        SCOPED_TRACE(que);
        const QString archivo = carpeta.file(QStringLiteral("interrumpida.sqlite"));
        QFile::remove(archivo);
        ASSERT_TRUE(QFile::copy(original, archivo));
        QString salida;
        ASSERT_TRUE(matarEn(archivo, p, &salida)) << salida.toStdString();
        const Foto queda = fotoDe(archivo);
        {
            SqliteTestFile db(archivo, true);
            EXPECT_EQ(db.text("PRAGMA integrity_check"), "ok");
        }
        // the steps before the point's are in, and its own once confirmed
        const int dentro = p.version - (std::string(p.donde) == "confirmado" ? 0 : 1);
        if (dentro == int(trasElPaso.size()))
            trasElPaso.push_back(queda);
        esperarLaMisma(queda, dentro == ado::kSqliteSchemaVersion ? final : trasElPaso.at(size_t(dentro)), que);
        EXPECT_EQ(queda.version, dentro);
        actualizar(archivo);
        esperarLaMisma(fotoDe(archivo), final, que + ", opened again");
    }
}

// The view of the monthly rows by deposit group of the versions before
// their exact sums, as the schema of then makes it.
std::string vistaDeGruposDeAntes()
{
    const std::string estadisticas =
        testsupport::readAll(carpetaAnterior() + QStringLiteral("/schema/050_estadisticas.sql")).toStdString();
    const size_t desde = estadisticas.find("CREATE VIEW QM_CORVAX_MES_GRUPOS");
    EXPECT_NE(desde, std::string::npos);
    return desde == std::string::npos ? std::string()
                                      : estadisticas.substr(desde, estadisticas.find(';', desde) - desde);
}

// A file of the version before the months' exact sums, made as its generator
// made it (today's file with the monthly table's layout of then: no units
// nor scale, the index without them, each monthly value the running sum of
// its days' doubles; the statistics' state without the rule of its days)
// and with days that are no exact sum of their lines (a
// cent moved from one day of a month's key to another, which the month's
// exact sum does not see): killed at each point of the months' and the
// days' steps, it is left as it was before the step; then brought whole,
// its monthly rows, yearly totals and index are those of a file made today,
// its statistics marked as not built, and the next statistics step builds
// every daily row again from the lines: the file is then today's.
TEST(ActualizacionDeLaBase, LosMesesDeLaVersionAnteriorLleganASusSumasExactas)
{
    testsupport::TempProgramFolder carpeta(false);
    const QString original = carpeta.file(QStringLiteral("version3.sqlite"));
    ASSERT_TRUE(QFile::copy(archivoDeHoy(), original));
    QFile::setPermissions(original, QFile::ReadOwner | QFile::WriteOwner);
    {
        SqliteTestFile db(original);
        ASSERT_TRUE(db.exec("DROP VIEW QM_CORVAX_MES_GRUPOS; " + vistaDeGruposDeAntes() + ";")) << db.lastError();
        const std::string unCentavo =
            "UPDATE QM_CORVAX_DIA SET ValorVenta = ValorVenta + %1 WHERE rowid IN (SELECT %2(rowid) FROM "
            "QM_CORVAX_DIA GROUP BY substr(FECHA, 1, 7), IDARTICULO, CUENTA, ArtMoneda, ArtCotizacion, UNEGOCIO, "
            "IDDEPOSITO, IDVENDEDOR HAVING COUNT(*) > 1); ";
        const auto moverUnCentavo = [&unCentavo](const char *cuanto, const char *cual) {
            return QString::fromStdString(unCentavo).arg(QLatin1String(cuanto), QLatin1String(cual)).toStdString();
        };
        ASSERT_TRUE(db.exec(moverUnCentavo("0.01", "MIN") + moverUnCentavo("-0.01", "MAX"))) << db.lastError();
        ASSERT_GT(sqlite3_changes(db.handle()), 100);
        ASSERT_TRUE(db.exec("ALTER TABLE QM_ESTADISTICAS_ESTADO DROP COLUMN DIAS_EXACTOS")) << db.lastError();
        ASSERT_TRUE(db.exec("DROP INDEX IX_QM_CORVAX_MES_FECHA; ALTER TABLE QM_CORVAX_MES DROP COLUMN UValorVenta; "
                            "ALTER TABLE QM_CORVAX_MES DROP COLUMN UValorCosto; "
                            "ALTER TABLE QM_CORVAX_MES DROP COLUMN UConsumo; "
                            "ALTER TABLE QM_CORVAX_MES DROP COLUMN ESCALA; "
                            "CREATE INDEX IX_QM_CORVAX_MES_FECHA ON QM_CORVAX_MES (FECHA, IDARTICULO, CUENTA, "
                            "ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta); "
                            "UPDATE QM_CORVAX_MES AS m SET Consumo = s.c + 0.5, ValorCosto = s.k, ValorVenta = s.v "
                            "FROM (SELECT substr(FECHA, 1, 7) || '-01' AS MES, IDARTICULO, CUENTA, ArtMoneda, "
                            "ArtCotizacion, UNEGOCIO, IDDEPOSITO, IDVENDEDOR, SUM(Consumo) AS c, SUM(ValorCosto) AS "
                            "k, SUM(ValorVenta) AS v FROM QM_CORVAX_DIA GROUP BY 1, 2, 3, 4, 5, 6, 7, 8) s "
                            "WHERE m.FECHA = s.MES AND m.IDARTICULO IS s.IDARTICULO AND m.CUENTA IS s.CUENTA "
                            "AND m.ArtMoneda IS s.ArtMoneda AND m.ArtCotizacion = s.ArtCotizacion "
                            "AND m.UNEGOCIO IS s.UNEGOCIO AND m.IDDEPOSITO IS s.IDDEPOSITO "
                            "AND m.IDVENDEDOR IS s.IDVENDEDOR; "
                            "UPDATE RP_PROCEDURES SET BODY = '-- el paso de antes' "
                            "WHERE NAME = 'QM_RECONS_ESTADISTICAS_PASO1'; PRAGMA user_version = 3"))
            << db.lastError();
    }
    // the yearly totals built again hold today's figures in the order the
    // statement writes them: compared without their row ids (below); the
    // daily rows as they were until the statistics step
    const auto foto = [](const QString &archivo, bool conLosDias) {
        Foto f = fotoDe(archivo);
        f.filas.erase("QM_CORVAX_ANIO");
        if (!conLosDias)
            f.filas.erase("QM_CORVAX_DIA");
        return f;
    };
    const auto totalesDeHoy = [](const QString &archivo) {
        SqliteTestFile db(archivo, true);
        EXPECT_TRUE(db.exec("ATTACH '" + archivoDeHoy().toStdString() + "' AS hoy")) << db.lastError();
        const std::string c =
            "FECHA, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta, Filas, Inexactos";
        return db.integer("SELECT (SELECT COUNT(*) FROM (SELECT " + c + " FROM main.QM_CORVAX_ANIO EXCEPT SELECT " + c
                          + " FROM hoy.QM_CORVAX_ANIO)) + (SELECT COUNT(*) FROM (SELECT " + c
                          + " FROM hoy.QM_CORVAX_ANIO EXCEPT SELECT " + c + " FROM main.QM_CORVAX_ANIO))");
    };
    const Foto antes = fotoDe(original);
    // today's file once the road went through step `version` (the fixture
    // records none): the statistics' state as it was before the days' step,
    // not built after it
    const auto hoyTras = [&foto, &antes](int version) {
        Foto f = foto(archivoDeHoy(), false);
        f.version = version;
        f.filas["QM_ESTADISTICAS_ESTADO"] = version >= 6 ? QCryptographicHash::hash({}, QCryptographicHash::Sha1)
                                                         : antes.filas.at("QM_ESTADISTICAS_ESTADO");
        return f;
    };
    const Foto hoy = hoyTras(ado::kSqliteSchemaVersion);
    const QString archivo = carpeta.file(QStringLiteral("interrumpida.sqlite"));
    for (int version = 4; version <= ado::kSqliteSchemaVersion; ++version)
        matarEnCadaPunto(version, original, archivo, [&](const std::string &donde) {
            const std::string que = std::to_string(version) + " " + donde;
            const int dentro = version - (donde == "confirmado" ? 0 : 1);
            if (dentro < 4) {
                esperarLaMisma(fotoDe(archivo), antes, que);
            } else if (dentro == 4) {
                // the rows of today's file; the groups' view still to come
                const Foto f = foto(archivo, false);
                EXPECT_EQ(f.version, 4);
                EXPECT_EQ(f.filas, hoyTras(4).filas);
            } else {
                esperarLaMisma(foto(archivo, false), hoyTras(dentro), que);
            }
            actualizar(archivo);
            esperarLaMisma(foto(archivo, false), hoy, que + ", opened again");
            EXPECT_EQ(totalesDeHoy(archivo), 0);
        });
    EXPECT_EQ(actualizar(original).state, ado::SqliteUpgradeResult::State::Upgraded);
    esperarLaMisma(foto(original, false), hoy, "whole");
    EXPECT_EQ(totalesDeHoy(original), 0);
    // the next statistics step builds every row again from the lines
    {
        SqliteTestFile db(original);
        statsbuild::registerFunction(db.handle(), statsbuild::asciiNocaseKey);
        std::string error;
        ASSERT_TRUE(demodb::runProcedure(db.handle(), "QM_RECONS_ESTADISTICAS_PASO1", {"V"}, &error)) << error;
    }
    Foto construida = foto(archivoDeHoy(), true);
    construida.version = ado::kSqliteSchemaVersion;
    esperarLaMisma(foto(original, true), construida, "built by the step");
}

// A file of the version before the profitability's exact sums (its view of
// the monthly rows by deposit group as 050_estadisticas.sql makes it, no
// ESCALA nor units): killed at each point of the step, it is left as it
// was; then brought whole, it is a file made today (the view's text and
// every row), the view's columns of then are all there and the exact sums
// of a group read back as its monthly rows' units.
TEST(ActualizacionDeLaBase, LosGruposDeLaVersionAnteriorLleganASusSumasExactas)
{
    testsupport::TempProgramFolder carpeta(false);
    const QString original = carpeta.file(QStringLiteral("version4.sqlite"));
    ASSERT_TRUE(QFile::copy(archivoDeHoy(), original));
    QFile::setPermissions(original, QFile::ReadOwner | QFile::WriteOwner);
    std::vector<std::string> columnasDeAntes;
    {
        SqliteTestFile db(original);
        ASSERT_TRUE(db.exec("DROP VIEW QM_CORVAX_MES_GRUPOS; " + vistaDeGruposDeAntes() + "; PRAGMA user_version = 4"))
            << db.lastError();
        for (const auto &c : db.rows("SELECT name FROM pragma_table_info('QM_CORVAX_MES_GRUPOS')"))
            columnasDeAntes.push_back(c.at(0));
        ASSERT_EQ(columnasDeAntes.size(), 20u);
    }
    const Foto antes = fotoDe(original);
    Foto hoy = fotoDe(archivoDeHoy());
    hoy.version = ado::kSqliteSchemaVersion; // the fixture records none
    ASSERT_NE(antes.objetos, hoy.objetos);
    const QString archivo = carpeta.file(QStringLiteral("interrumpida.sqlite"));
    Foto hoyTrasElPaso = hoy; // the step after it (the days') finds nothing to do but its number
    hoyTrasElPaso.version = 5;
    matarEnCadaPunto(5, original, archivo, [&](const std::string &que) {
        esperarLaMisma(fotoDe(archivo), que == "confirmado" ? hoyTrasElPaso : antes, que);
        actualizar(archivo);
        esperarLaMisma(fotoDe(archivo), hoy, que + ", opened again");
    });
    EXPECT_EQ(actualizar(original).state, ado::SqliteUpgradeResult::State::Upgraded);
    esperarLaMisma(fotoDe(original), hoy, "whole");
    SqliteTestFile db(original, true);
    std::vector<std::string> columnas;
    for (const auto &c : db.rows("SELECT name FROM pragma_table_info('QM_CORVAX_MES_GRUPOS')"))
        columnas.push_back(c.at(0));
    EXPECT_EQ(std::vector<std::string>(columnas.begin(), columnas.begin() + 20), columnasDeAntes);
    // group 1's units over the scale are its deposits' monthly units, row by row
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES_GRUPOS g JOIN QM_CORVAX_MES m ON m.rowid = "
                         "(SELECT rowid FROM QM_CORVAX_MES x WHERE x.FECHA = g.FECHA AND x.IDARTICULO IS g.IDARTICULO "
                         "AND x.CUENTA IS g.CUENTA AND x.IDDEPOSITO IS g.IDDEPOSITO AND x.UNEGOCIO IS g.UNEGOCIO "
                         "AND x.IDVENDEDOR IS g.IDVENDEDOR AND x.ArtMoneda IS g.ArtMoneda "
                         "AND x.ArtCotizacion IS g.ArtCotizacion) "
                         "WHERE g.ESCALA IS NOT m.ESCALA OR (g.UValorVenta1 <> 0 "
                         "AND g.UValorVenta1 IS NOT coalesce(m.UValorVenta, m.ValorVenta))"),
              0);
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES_GRUPOS"),
              db.integer("SELECT COUNT(*) FROM QM_CORVAX_MES"));
}

// A file of the version that already kept the yearly totals, before their
// index by year and today's procedures: the index added and the procedures
// brought to today's, the totals it keeps left as they are (not built again).
TEST(ActualizacionDeLaBase, UnaBaseConLosTotalesAnualesDeAntesLlegaALosDeHoy)
{
    testsupport::TempProgramFolder carpeta(false);
    const QString archivo = carpeta.file(QStringLiteral("con_totales.sqlite"));
    ASSERT_TRUE(QFile::copy(archivoDeHoy(), archivo));
    QFile::setPermissions(archivo, QFile::ReadOwner | QFile::WriteOwner);
    const std::string totales = "SELECT rowid, FECHA, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, "
                                "ValorVenta, Filas, Inexactos FROM QM_CORVAX_ANIO ORDER BY rowid";
    std::vector<std::vector<std::string>> antes;
    {
        SqliteTestFile db(archivo);
        ASSERT_TRUE(db.exec("PRAGMA user_version = 0; DROP INDEX IX_QM_CORVAX_ANIO_ANIO; "
                            "UPDATE RP_PROCEDURES SET BODY = '-- el paso de antes' "
                            "WHERE NAME = 'QM_RECONS_ESTADISTICAS_PASO1'; "
                            "DELETE FROM RP_PROCEDURES WHERE NAME = 'QM_RECONS_ESTADISTICAS_ANIO'"))
            << db.lastError();
        // a mark the totals would lose if they were built again
        ASSERT_TRUE(db.exec("UPDATE QM_CORVAX_ANIO SET Filas = Filas + 1000 WHERE rowid = 1")) << db.lastError();
        antes = db.rows(totales);
        ASSERT_GT(antes.size(), 100u);
    }
    EXPECT_EQ(actualizar(archivo).state, ado::SqliteUpgradeResult::State::Upgraded);
    SqliteTestFile db(archivo, true);
    EXPECT_EQ(db.integer("PRAGMA user_version"), ado::kSqliteSchemaVersion);
    EXPECT_EQ(db.text("PRAGMA integrity_check"), "ok");
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sqlite_master WHERE name = 'IX_QM_CORVAX_ANIO_ANIO'"), 1);
    std::vector<demodb::ProcedureRow> hoy;
    std::string error;
    ASSERT_TRUE(demodb::procedureRows(&hoy, &error)) << error;
    for (const demodb::ProcedureRow &p : hoy)
        EXPECT_EQ(db.rows("SELECT PARAMS, BODY FROM RP_PROCEDURES WHERE NAME = '" + p.name + "'"),
                  (std::vector<std::vector<std::string>>{{p.params, p.body}}))
            << p.name;
    EXPECT_EQ(db.rows(totales), antes);
}

// A file of the version before, whose yearly totals counted a monthly value
// of 10^9 with a fifth decimal as one of four places (Inexactos 0): the
// totals are built again, that year's total of the article marked, each
// the units of its monthly rows; the same file with amounts of four
// places only keeps its totals (above).
TEST(ActualizacionDeLaBase, UnosTotalesConUnQuintoDecimalSeConstruyenDeNuevo)
{
    testsupport::TempProgramFolder carpeta(false);
    const QString archivo = carpeta.file(QStringLiteral("quinto_decimal.sqlite"));
    ASSERT_TRUE(QFile::copy(archivoDeHoy(), archivo));
    QFile::setPermissions(archivo, QFile::ReadOwner | QFile::WriteOwner);
    std::string clave;
    {
        SqliteTestFile db(archivo);
        ASSERT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_ANIO WHERE Inexactos > 0"), 0);
        clave = db.text("SELECT substr(FECHA, 1, 4) || '-01-01|' || IDARTICULO FROM QM_CORVAX_MES WHERE rowid = 7");
        // the monthly value and its total as the earlier rule kept them:
        // 10000000001250 units, no inexact row
        ASSERT_TRUE(
            db.exec("PRAGMA user_version = 2; "
                    "UPDATE QM_CORVAX_ANIO SET ValorVenta = ValorVenta - (SELECT CAST(round(ValorVenta * 10000) "
                    "AS INTEGER) FROM QM_CORVAX_MES WHERE rowid = 7) - 10000000001250 "
                    "WHERE FECHA = (SELECT substr(FECHA, 1, 4) || '-01-01' FROM QM_CORVAX_MES WHERE rowid = 7) "
                    "AND IDARTICULO = (SELECT IDARTICULO FROM QM_CORVAX_MES WHERE rowid = 7) "
                    "AND ArtMoneda = (SELECT ArtMoneda FROM QM_CORVAX_MES WHERE rowid = 7) "
                    "AND ArtCotizacion = (SELECT ArtCotizacion FROM QM_CORVAX_MES WHERE rowid = 7); "
                    "UPDATE QM_CORVAX_MES SET ValorVenta = -1000000000.12505 WHERE rowid = 7"))
            << db.lastError();
    }
    EXPECT_EQ(actualizar(archivo).state, ado::SqliteUpgradeResult::State::Upgraded);
    SqliteTestFile db(archivo, true);
    EXPECT_EQ(db.integer("PRAGMA user_version"), ado::kSqliteSchemaVersion);
    EXPECT_EQ(db.rows("SELECT FECHA || '|' || IDARTICULO, Inexactos FROM QM_CORVAX_ANIO WHERE Inexactos > 0"),
              (std::vector<std::vector<std::string>>{{clave, "1"}}));
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM QM_CORVAX_ANIO"),
              db.integer("SELECT COUNT(*) FROM (SELECT DISTINCT substr(FECHA, 1, 4), IDARTICULO, ArtMoneda, "
                         "ArtCotizacion FROM QM_CORVAX_MES)"));
    // every total is its monthly rows' units (the marked one's value rounded
    // half away from zero)
    EXPECT_EQ(totalesQueNoCuadran(db), 0);
}

// A file at today's version costs nothing; a busy one and a read-only one are
// opened as they are, each said once in the data layer's log, and the busy
// one is upgraded once it is free; one of a later version is left alone,
// nothing written to it nor to the log (the provider refuses to open it and
// says so, DatabaseFaults.FileOfALaterVersionIsRefusedAndLeftAsItWas).
TEST(ActualizacionDeLaBase, LosArchivosQueNoSeActualizanSeAbrenComoEstan)
{
    using State = ado::SqliteUpgradeResult::State;
    testsupport::TempProgramFolder carpeta(false);
    const QString anterior = carpeta.file(QStringLiteral("anterior.sqlite"));
    std::string error;
    ASSERT_TRUE(crearBaseAnterior(anterior, 5, &error)) << error;
    struct Caso {
        const char *que;
        int version; // the file's before, -1: the previous version's file
        bool ocupada, soloLectura;
        State estado;
        bool diceAlgo; // a line in the log (once)
    };
    const Caso casos[] = {
        {"today's version", ado::kSqliteSchemaVersion, false, false, State::UpToDate, false},
        {"a later version", ado::kSqliteSchemaVersion + 1, false, false, State::Newer, false},
        {"busy", -1, true, false, State::Busy, true},
        {"read-only", -1, false, true, State::ReadOnly, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.que);
        const QString archivo =
            carpeta.file(QStringLiteral("%1.sqlite").arg(QString::fromUtf8(c.que).replace(' ', '_')));
        ASSERT_TRUE(QFile::copy(anterior, archivo));
        if (c.version >= 0) { // brought to today's first
            ASSERT_EQ(actualizar(archivo).state, State::Upgraded);
            SqliteTestFile db(archivo);
            ASSERT_TRUE(db.exec("PRAGMA user_version = " + std::to_string(c.version))) << db.lastError();
        }
        const Foto antes = fotoDe(archivo);
        const int pasos = ado::sqliteUpgradeStepsBegun();
        const QStringList log = lineasDelLog(carpeta.path());
        auto otra = std::make_unique<SqliteTestFile>(archivo);
        if (c.ocupada) {
            ASSERT_TRUE(otra->exec("BEGIN IMMEDIATE")) << otra->lastError();
        }
        const int flags = c.soloLectura ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        for (int vez = 0; vez < 2; ++vez) {
            const ado::SqliteUpgradeResult r = actualizar(archivo, flags);
            EXPECT_EQ(r.state, c.estado);
            EXPECT_EQ(r.to, antes.version);
            esperarLaMisma(fotoDe(archivo), antes, "left as it was");
            EXPECT_EQ(lineasDelLog(carpeta.path()).size(), log.size() + (c.diceAlgo ? 1 : 0));
        }
        EXPECT_EQ(ado::sqliteUpgradeStepsBegun(), pasos);
        otra.reset();
        if (c.estado == State::Busy || c.estado == State::ReadOnly) {
            EXPECT_EQ(actualizar(archivo).state, State::Upgraded);
            EXPECT_EQ(fotoDe(archivo).version, ado::kSqliteSchemaVersion);
        }
    }
    const QStringList log = lineasDelLog(carpeta.path());
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains(QStringLiteral("está en uso por otro usuario o proceso: se abrió sin actualizarla de "
                                               "la versión 0 a la %1; se actualizará al abrirla de nuevo.")
                                    .arg(ado::kSqliteSchemaVersion)))
        << log[0].toStdString();
    EXPECT_TRUE(log[1].contains(QStringLiteral("es de sólo lectura: se abrió sin actualizarla de la versión 0 a la %1.")
                                    .arg(ado::kSqliteSchemaVersion)))
        << log[1].toStdString();
}
