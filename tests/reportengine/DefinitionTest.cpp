/*
 * Checks report definitions from the committed list of names through to their SQL. A name is first
 * resolved to a file with findReportFile, ignoring letter case and accepting "\" separators. The
 * file is then read with loadReportDefinition or loadDefinitionObject, which also merge in any
 * file named by "include" as long as it stays inside the reports folder. A ReportBuilder made from
 * the definition receives formulas, selection and parameters, and only then does prepareQuery
 * write the statement and its bound values. Error texts are compared word for word, and the
 * committed files are compared byte for byte with a fresh run of their generator.
 */
#include "EngineTestSupport.h"
#include "ProgramFolder.h"
#include "ReportBuilder.h"
#include "ReportDefinition.h"
#include "TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QSet>
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

// A file of the source tree.
QString sourceFile(const QString &relative)
{
    // RP_SOURCE_DIR is a string literal joined to "/" at compile time. cleanPath then collapses
    // repeated separators, so "src/x" becomes "<source dir>/src/x" with a single slash between the
    // parts.
    return QDir::cleanPath(QStringLiteral(RP_SOURCE_DIR "/") + relative);
}

// Returns one entry per non-blank line with surrounding whitespace trimmed, so a line ending in
// "\r\n" still gives a clean name. The open check uses EXPECT because the function returns a
// value. When the file cannot be read the list comes back empty, and the callers' size assertions
// then fail.
QStringList listedNames()
{
    QFile f(sourceFile(QStringLiteral("src/reportengine/definitions/report_file_names.txt")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList out;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            out << QString::fromUtf8(line.trimmed());
    return out;
}

// Flips the case of every other letter: the names are matched without regard to case.
QString otherCase(const QString &s)
{
    QString out = s;
    // Flips the characters at indexes 0, 2, 4 and so on, while characters that are not letters
    // stay as they are. For example, "CorvaxG.RPT" becomes "coRvAxg.rPt", which the
    // case-insensitive lookup must still resolve.
    for (int i = 0; i < out.size(); i += 2)
        out[i] = out[i].isUpper() ? out[i].toLower() : out[i].toUpper();
    return out;
}

// Every listed name must resolve from a mangled request, load, and plan a grouped SELECT with only
// the two date parameters set.
TEST(Definitions, EveryListedNameResolvesLoadsAndPlansItsQuery)
{
    testsupport::TempProgramFolder folder;
    const QStringList names = listedNames();
    // Without this floor, an empty or cut-short list would let the loop below pass without
    // checking anything.
    ASSERT_GT(names.size(), 100);
    for (const QString &name : names) {
        // Puts the listed name into every failure message from this iteration, so a failing
        // definition is identified by name.
        SCOPED_TRACE(name.toStdString());
        // As the request builds it: the program folder, "\" separators.
        const QString asRequested =
            folder.path() + QLatin1Char('/') + otherCase(name).replace(QLatin1Char('/'), QLatin1Char('\\'));
        // An empty result means the file was not found, as the missing-file test below also shows.
        const QString file = findReportFile(asRequested);
        ASSERT_FALSE(file.isEmpty());
        ReportDefinition def;
        QString error;
        ASSERT_TRUE(loadReportDefinition(file, &def, &error)) << error.toStdString();
        bool hasPrices = false;
        // The prices view must be joined exactly when the listed name contains "Pre" (a
        // case-sensitive match). For example, "CorvaxGPre.RPT" has the join and "CorvaxG.RPT" does
        // not.
        for (const JoinDef &j : def.joins)
            hasPrices = hasPrices || j.alias.compare(QLatin1String("V_MA_PRECIOS"), Qt::CaseInsensitive) == 0;
        EXPECT_EQ(hasPrices, name.contains(QLatin1String("Pre")));
        ReportBuilder builder(def);
        BuildError be;
        // The parameters follow the "@Name;value;TRUE" form with dd/mm/yyyy dates, and the same
        // pair is given to every definition so that each one can build its period.
        ASSERT_TRUE(builder.setParameters(
            {QStringLiteral("@FHD;01/03/2024;TRUE"), QStringLiteral("@FHH;31/03/2024;TRUE")}, &be));
        QString sql;
        QVariantList params;
        ASSERT_TRUE(builder.prepareQuery(&sql, &params, &be)) << be.text.toStdString();
        // Each definition must produce a single grouped SELECT, whatever the report groups by.
        EXPECT_TRUE(sql.startsWith(QLatin1String("SELECT "))) << sql.toStdString();
        EXPECT_TRUE(sql.contains(QLatin1String(" GROUP BY "))) << sql.toStdString();
    }
}

// The lookup ignores letter case, so two committed files whose names differ only in case could not
// be told apart by any request.
TEST(Definitions, NoTwoFilesDifferOnlyByCase)
{
    const QDir dir(sourceFile(QStringLiteral("resources/RPTS_CORVAXIS")));
    QSet<QString> seen;
    for (const QString &f : dir.entryList(QDir::Files)) {
        // Compares the lower-cased names: "A.RPT" followed by "a.rpt" fails on the second name.
        EXPECT_FALSE(seen.contains(f.toLower())) << f.toStdString();
        seen.insert(f.toLower());
    }
}

TEST(Definitions, MissingFileAndBrokenFileAreErrors)
{
    QTemporaryDir dir;
    // A path that does not exist resolves to an empty string rather than to an error text.
    EXPECT_TRUE(findReportFile(dir.filePath(QStringLiteral("NoExiste.RPT"))).isEmpty());
    // Truncated JSON must fail with the fixed "not a valid definition" prefix.
    testsupport::writeAll(dir.filePath(QStringLiteral("Roto.RPT")), "{ \"source\": ");
    ReportDefinition def;
    QString error;
    EXPECT_FALSE(loadReportDefinition(dir.filePath(QStringLiteral("Roto.RPT")), &def, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Definición de reporte no válida: ")));
    // A definition that includes itself must end in failure. Only the result is checked here, not
    // the error text.
    testsupport::writeAll(dir.filePath(QStringLiteral("Ciclo.RPT")), "{ \"include\": \"Ciclo.RPT\" }");
    EXPECT_FALSE(loadReportDefinition(dir.filePath(QStringLiteral("Ciclo.RPT")), &def, &error));
}

// A definition includes another by its name in the reports' folder (a
// subfolder of it too); a ".." step or a whole path, which would read a file
// outside it, is refused in words and nothing of that file is read; so is a
// link in the folder (to a file or to a folder) that leads out of it, while a
// link to a file of the folder itself is read.
TEST(Definitions, IncludeOutsideTheReportsFolderIsRefused)
{
    // Layout: reportes/ is the reports folder and plantillas/ is its subfolder, while afuera/ and
    // Fuera.RPT sit beside it, outside. The files inside and outside carry different titles, so a
    // read result shows which file was merged.
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("reportes/plantillas"));
    QDir(dir.path()).mkpath(QStringLiteral("afuera"));
    const QString fuera = dir.filePath(QStringLiteral("Fuera.RPT"));
    testsupport::writeAll(fuera, "{ \"title\": \"de afuera\", \"source\": \"VT_CORVAX\" }");
    testsupport::writeAll(dir.filePath(QStringLiteral("afuera/Base.RPT")),
                          "{ \"title\": \"de afuera\", \"source\": \"VT_CORVAX\" }");
    testsupport::writeAll(dir.filePath(QStringLiteral("reportes/plantillas/Base.RPT")),
                          "{ \"title\": \"de adentro\", \"source\": \"VT_CORVAX\" }");
    // A file link inside reportes whose target lies outside it.
    ASSERT_TRUE(QFile::link(fuera, dir.filePath(QStringLiteral("reportes/Enlace.RPT"))));
    // A folder link inside reportes that leads to afuera/. Through it, "otras/Base.RPT" names the
    // outside Base.RPT.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("afuera")), dir.filePath(QStringLiteral("reportes/otras"))));
    // A link that stays inside the folder. Including it must read plantillas/Base.RPT.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("reportes/plantillas/Base.RPT")),
                            dir.filePath(QStringLiteral("reportes/Propio.RPT"))));
    // A dangling link whose target "nada.RPT" does not exist. The table expects it to be refused
    // as a link leading out, not reported as a missing file.
    ASSERT_TRUE(
        QFile::link(dir.filePath(QStringLiteral("nada.RPT")), dir.filePath(QStringLiteral("reportes/Roto.RPT"))));
    // The expected outcome of each include. Only Lee loads successfully, and each of the others
    // has its own error text.
    enum Resultado { Lee, RutaAfuera, EnlaceAfuera, NoExiste, Larga };
    struct Caso {
        QString include;
        Resultado resultado;
    };
    // "..\\" shows that "\" counts as a separator, and "enlace.rpt" shows the case-insensitive
    // match still reaching the outward link. The last include repeats "a/" 500000 times, which
    // makes 1,000,000 characters plus "Base.RPT", so it is refused for length before any lookup.
    const Caso casos[] = {
        {QStringLiteral("plantillas/Base.RPT"), Lee},
        {QStringLiteral("Propio.RPT"), Lee},
        {QStringLiteral("../Fuera.RPT"), RutaAfuera},
        {QStringLiteral("plantillas/../../Fuera.RPT"), RutaAfuera},
        {QStringLiteral("..\\Fuera.RPT"), RutaAfuera},
        {fuera, RutaAfuera},
        {QStringLiteral("Enlace.RPT"), EnlaceAfuera},
        {QStringLiteral("enlace.rpt"), EnlaceAfuera},
        {QStringLiteral("otras/Base.RPT"), EnlaceAfuera},
        {QStringLiteral("Roto.RPT"), EnlaceAfuera},
        {QStringLiteral("NoEsta.RPT"), NoExiste},
        {QStringLiteral("falta/NoEsta.RPT"), NoExiste},
        {QStringLiteral("a/").repeated(500000) + QStringLiteral("Base.RPT"), Larga},
    };
    for (const Caso &c : casos) {
        // Only the first 40 characters go into the trace, so the million-character case does not
        // flood the failure output.
        SCOPED_TRACE(c.include.left(40).toStdString());
        // The same file is rewritten for every case and sits directly in reportes, so each include
        // is resolved relative to that folder.
        const QString archivo = dir.filePath(QStringLiteral("reportes/Pide.RPT"));
        QJsonObject o;
        o.insert(QStringLiteral("include"), c.include);
        // The include is written through QJsonDocument, so backslashes and the absolute path reach
        // the loader properly escaped.
        testsupport::writeAll(archivo, QJsonDocument(o).toJson());
        QJsonObject leido;
        QString error;
        // A successful load is expected only for Lee. The error text is printed to help diagnose a
        // failure.
        EXPECT_EQ(loadDefinitionObject(archivo, &leido, &error), c.resultado == Lee) << error.toStdString();
        if (c.resultado == Lee) {
            // Both readable cases end at plantillas/Base.RPT: one names it directly and the other
            // goes through the inner link.
            EXPECT_EQ(leido.value(QStringLiteral("title")).toString(), QStringLiteral("de adentro"));
            continue;
        }
        if (c.resultado == NoExiste || c.resultado == Larga) {
            // A missing include is reported with the reports folder joined to the include text. An
            // over-long include is reported with the including file's path, not with the include
            // itself.
            EXPECT_EQ(error,
                      c.resultado == NoExiste
                          ? QStringLiteral("No se encontró el Reporte: \r\n%1")
                                .arg(dir.filePath(QStringLiteral("reportes/") + c.include))
                          : QStringLiteral("Definición de reporte no válida: %1 (el nombre de la inclusión es "
                                           "demasiado largo)")
                                .arg(archivo));
            continue;
        }
        // A path escape, whether through ".." or a whole path, and a link escape have different
        // texts. Both name the including file and quote the include exactly as it was written.
        EXPECT_EQ(error,
                  c.resultado == RutaAfuera
                      ? QStringLiteral("Definición de reporte no válida: %1 (la inclusión \"%2\" debe ser sólo un "
                                       "nombre de la carpeta de reportes, sin \"..\" ni una ruta completa)")
                            .arg(archivo, c.include)
                      : QStringLiteral("Definición de reporte no válida: %1 (la inclusión \"%2\" lleva fuera de "
                                       "la carpeta de reportes por un enlace)")
                            .arg(archivo, c.include));
        // A refused include leaves the output object empty, so no title or source from the outside
        // file gets through.
        EXPECT_TRUE(leido.isEmpty());
    }
}

// One planned statement per row: the definition file, the formula and selection texts typed by the
// user, and the fragments the SQL must and must not contain.
struct QueryRow {
    const char *name;
    QString file;
    QStringList formulas;
    QString selection;
    QStringList sqlParts;        // expected inside the statement
    QStringList sqlAbsent;       // must not appear
    // Empty by default, so most rows plan without date parameters. Each entry follows
    // "@Name;value;TRUE".
    QStringList parameters = {}; // "@Name;value;TRUE"
};

// A parameterised fixture. Each QueryRow from kQueries becomes its own test case.
class DefinitionQueries : public ::testing::TestWithParam<QueryRow> {};

TEST_P(DefinitionQueries, StatementHasJoinsGroupsAndBoundValues)
{
    const QueryRow &row = GetParam();
    ReportDefinition def;
    QString error;
    // Reads the committed definition, the same file the program loads, rather than a copy made for
    // the test.
    ASSERT_TRUE(loadReportDefinition(sourceFile(QStringLiteral("resources/RPTS_CORVAXIS/") + row.file), &def, &error))
        << error.toStdString();
    ReportBuilder b(def);
    BuildError be;
    // The setters run in this order, all before prepareQuery. Each one can fail with a text in be
    // that names the problem.
    ASSERT_TRUE(b.setFormulas(row.formulas, &be)) << be.text.toStdString();
    ASSERT_TRUE(b.setSelection(row.selection, &be)) << be.text.toStdString();
    ASSERT_TRUE(b.setParameters(row.parameters, &be)) << be.text.toStdString();
    QString sql;
    QVariantList params;
    ASSERT_TRUE(b.prepareQuery(&sql, &params, &be)) << be.text.toStdString();
    for (const QString &part : row.sqlParts)
        EXPECT_TRUE(sql.contains(part)) << part.toStdString() << "\n" << sql.toStdString();
    for (const QString &part : row.sqlAbsent)
        EXPECT_FALSE(sql.contains(part)) << part.toStdString() << "\n" << sql.toStdString();
    // A single quote in the statement would mean a literal was pasted into the SQL. Every value,
    // such as 'O''Brien' in the first row, must instead be bound to a "?" placeholder.
    EXPECT_FALSE(sql.contains(QLatin1Char('\''))) << "no literal may be spliced: " << sql.toStdString();
}

// In the first row, the selection on VT_Corvax is rewritten against the daily table under alias
// t0. The doubled quote in O''Brien becomes one bound value, and the view name must not survive
// into the SQL.
const QueryRow kQueries[] = {
    {"customerSummary",
     "CorvaxG.RPT",
     {"Grupo={VT_Corvax.Cuenta} & \" \" & {Ma_Cuentas_1.Descripcion}"},
     "{VT_Corvax.CUENTA}='O''Brien'",
     {"FROM QM_CORVAX_DIA t0", "LEFT JOIN MA_CUENTAS", "LEFT JOIN TA_MONEDAS", "SUM(", "WHERE (t0.[CUENTA] = ?)",
      "GROUP BY"},
     {"V_MA_PRECIOS", "TOP ", "VT_Corvax"}},
    // The statistics are grouped and summed first; the masters are joined
    // to the grouped rows, and the ranking's first stage keeps its TOP.
    {"rankingGroupsFirst",
     "CorvaxReal_desc_.RPT",
     {"TOP=50"},
     "{VT_Corvax.FECHA} >= Date(2024,01,01) and {VT_Corvax.FECHA} <= Date(2024,12,31)",
     {"SELECT j1.[IdArticulo] AS k0, j1.[DESCRIPCION] AS k1, s.v0 AS v0",
      "FROM (SELECT TOP 50 t0.[IDARTICULO] AS g0, SUM(",
      "FROM QM_CORVAX_DIA t0 WHERE t0.[FECHA] BETWEEN ? AND ? GROUP BY t0.[IDARTICULO] ORDER BY v",
      ") s LEFT JOIN V_MA_ARTICULOS j1 ON j1.[IdArticulo] = s.g0"},
     {"CAST(", "VT_Corvax", "TIPOREG", "MA_CUENTAS", "SELECT TOP 50 j1"}},
    // A key that does not tell the first-stage groups apart (one description
    // for several articles) keeps the TOP for the second stage only.
    {"rankingByDescription",
     "CorvaxReal_desc_.RPT",
     {"TOP=50", "Grupo={V_MA_ARTICULOS.DESCRIPCION}"},
     "",
     {"SELECT TOP 50 ", "SUM(s.v0) AS v0", "FROM (SELECT t0.[IDARTICULO] AS g0", "GROUP BY j1.[DESCRIPCION]"},
     {"(SELECT TOP"}},
    // Monthly rows: a month list and a period of whole months read the
    // monthly table (its exact sums over their scale); part of a month reads those
    // days from the daily table (over a scale of 1).
    {"monthList",
     "CorvaxGMes.RPT",
     {},
     "({VT_Corvax.Fecha} = '1/2024' or {VT_Corvax.Fecha} = '2/2024' or {VT_Corvax.Fecha} = '3/2024')",
     {"coalesce(UValorVenta, ValorVenta) AS ValorVenta, Filas, ESCALA FROM QM_CORVAX_MES) t0 WHERE t0.[FECHA] "
      "BETWEEN ? AND ?"},
     {"QM_CORVAX_DIA", " OR "}},
    {"monthlyPartialPeriod",
     "CorvaxGMes.RPT",
     {},
     "{VT_Corvax.FECHA} >= Date(2024,01,15) and {VT_Corvax.FECHA} <= Date(2024,03,10)",
     {"ValorVenta, Filas, ESCALA FROM QM_CORVAX_MES WHERE FECHA BETWEEN ? AND ? UNION ALL SELECT FECHA, "
      "UNEGOCIO, IDDEPOSITO, CUENTA, IDVENDEDOR, IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, "
      "ValorVenta, Filas, 1.0 AS ESCALA FROM QM_CORVAX_DIA WHERE (FECHA BETWEEN ? AND ? OR FECHA BETWEEN ? AND ?)) "
      "t0"},
     {}},
    {"comparativePeriods",
     "CorvaxComparativo.RPT",
     {},
     "",
     // March and the month before merge into one range; March a year before.
     {"FROM QM_CORVAX_DIA t0 WHERE (t0.[FECHA] BETWEEN ? AND ? OR t0.[FECHA] BETWEEN ? AND ?)", "(t0.[FECHA] >= (?))"},
     {"CAST("},
     {"@FHD;01/03/2025;TRUE", "@FHH;31/03/2025;TRUE"}},
    {"rankingTop", "CorvaxRealVentas.RPT", {"TOP=25"}, "", {"SELECT TOP 25 ", "ORDER BY v", "DESC"}, {"TA_MONEDAS"}},
    {"rankingAscending", "CorvaxRealAsc.RPT", {"TOP=10"}, "", {"SELECT TOP 10 ", " ASC"}, {}},
    {"priceList",
     "CorvaxGPre.RPT",
     {"Col2=if {@MonedaOrigen} = 1 then  tonumber(abs({v_ma_precios.PRECIO2})) *  ({VT_Corvax.Consumo}*-1)  Else  "
      "tonumber(abs({v_ma_precios.PRECIO2}) * tonumber({VT_Corvax.ArtCotizacion})) *  ({VT_Corvax.Consumo}*-1) "},
     " {V_MA_PRECIOS.NOMBRE}= 'LISTA MAYORISTA' AND {V_MA_PRECIOS.TIPOLISTA}='V'",
     {"LEFT JOIN V_MA_PRECIOS", "ABS("},
     {}},
    {"profitabilityGroups",
     "CorvaxAnalisisRentabilidad.RPT",
     {},
     "{VT_Corvax_grupos.CUENTA} = 'C00001'",
     {"FROM QM_CORVAX_DIA_GRUPOS t0", "[ValorVenta4]"},
     {}},
    {"familyLevel",
     "CorvaxFamiliaNIVELTotalizado.RPT",
     {"QueNivel =2"},
     "",
     {"LEFT JOIN VT_FAMILIAS_NIVELES j12", "j12.[Id2]"},
     {"t0.[Id2]"}},
    // The unit-equivalence table is read only when named, never joined to the rows.
    {"unitTableNotNamed",
     "CorvaxGRD.RPT",
     {"MUESTRACANTIDADES=1"},
     "{VT_Corvax.CUENTA} = 'C00001'",
     {"SUM((t0.[Consumo] * ?))"},
     {"S_TA_EQUIV", "EXISTS"}},
    {"unitPlainClause",
     "CorvaxGRD.RPT",
     {"MUESTRACANTIDADES=1"},
     "{VT_Corvax.CUENTA} = 'C00001' AND ({S_TA_EQUIV.IDUNIDAD}= {V_MA_ARTICULOS.IDUNIDAD} AND "
     "{S_TA_EQUIV.IDUNIDAD_EQUIV}= {V_MA_ARTICULOS.IDUNIDAD})",
     // The clause reads only the article: it applies to the grouped rows.
     {"WHERE (t0.[CUENTA] = ?) GROUP BY", ") s LEFT JOIN V_MA_ARTICULOS j1 ON j1.[IdArticulo] = s.g",
      " WHERE EXISTS (SELECT 1 FROM S_TA_EQUIV q"},
     {"CROSS JOIN", "JOIN S_TA_EQUIV", "SELECT TOP 1"}},
    {"unitConversion",
     "CorvaxGRD.RPT",
     {"MUESTRACANTIDADES=1", "UnidadStock = '1'"},
     "(({S_TA_EQUIV.IDUNIDAD}= '   1' AND {S_TA_EQUIV.IDUNIDAD_EQUIV} = {V_MA_ARTICULOS.IDUNIDAD}) OR "
     "({S_TA_EQUIV.IDUNIDAD_EQUIV}= '   1' AND {S_TA_EQUIV.IDUNIDAD} = {V_MA_ARTICULOS.IDUNIDAD}))",
     {"EXISTS (SELECT 1 FROM S_TA_EQUIV q", "(SELECT TOP 1 q", ".[FACTOR] FROM S_TA_EQUIV q", "ORDER BY q"},
     {"CROSS JOIN", "JOIN S_TA_EQUIV"}},
};

// GoogleTest calls this to print a parameter in failure messages. It prints the row's name instead
// of the struct's raw bytes.
void PrintTo(const QueryRow &row, std::ostream *os)
{
    *os << row.name;
}

// The lambda turns each row's name into the test name, so every name in kQueries must be unique
// and usable as an identifier.
INSTANTIATE_TEST_SUITE_P(Table, DefinitionQueries, ::testing::ValuesIn(kQueries),
                         [](const auto &info) { return std::string(info.param.name); });

// Every month of a list reaches the period: however many terms the "or"
// chain has, and as an IN list, the monthly rows read run from the first
// month's first day to the last month's last day.
TEST(DefinitionQueries, MonthListsBindTheWholeSpanOfTheirMonths)
{
    ReportDefinition def;
    QString error;
    ASSERT_TRUE(
        loadReportDefinition(sourceFile(QStringLiteral("resources/RPTS_CORVAXIS/CorvaxGMes.RPT")), &def, &error))
        << error.toStdString();
    // The same four months are written two ways, as an "or" chain and as an IN list, and both must
    // bind the same span.
    for (const QString &selection :
         {QStringLiteral(
              "{VT_Corvax.Fecha} = '11/2023' or {VT_Corvax.Fecha} = '12/2023' or {VT_Corvax.Fecha} = '1/2024' "
              "or {VT_Corvax.Fecha} = '2/2024'"),
          QStringLiteral("{VT_Corvax.Fecha} in ['11/2023', '12/2023', '1/2024', '2/2024']")}) {
        ReportBuilder b(def);
        BuildError be;
        ASSERT_TRUE(b.setSelection(selection, &be)) << be.text.toStdString();
        QString sql;
        QVariantList params;
        // Only the statement and its bound values are produced; nothing is run against a database.
        ASSERT_TRUE(b.prepareQuery(&sql, &params, &be)) << be.text.toStdString();
        // the monthly rows with their exact sums over their scale
        EXPECT_TRUE(sql.contains(QStringLiteral("ESCALA FROM QM_CORVAX_MES) t0 WHERE t0.[FECHA] BETWEEN ? AND ?")))
            << selection.toStdString() << "\n"
            << sql.toStdString();
        QStringList bound;
        for (const QVariant &v : params)
            bound << v.toString();
        // The first bound date is the first day of the first month in the list, November 2023.
        EXPECT_TRUE(bound.contains(QStringLiteral("2023-11-01"))) << bound.join(QLatin1Char(' ')).toStdString();
        // The last month is February 2024. 2024 is a leap year, so its last day is the 29th.
        EXPECT_TRUE(bound.contains(QStringLiteral("2024-02-29"))) << bound.join(QLatin1Char(' ')).toStdString();
    }
}

// Formula errors must name the formula, the 1-based position, and the token found there.
TEST(DefinitionQueries, FormulaErrorNamesFormulaPositionAndToken)
{
    ReportDefinition def;
    QString error;
    ASSERT_TRUE(loadReportDefinition(sourceFile(QStringLiteral("resources/RPTS_CORVAXIS/CorvaxG.RPT")), &def, &error));
    ReportBuilder b(def);
    BuildError be;
    // After "Col1=", the formula text "if {VT_Corvax.X} = 1 then" is 25 characters long. Position
    // 26 is therefore one past the end, which the message reports as the end of the formula.
    EXPECT_FALSE(b.setFormulas({QStringLiteral("Col1=if {VT_Corvax.X} = 1 then")}, &be));
    EXPECT_EQ(be.text,
              QStringLiteral(
                  "Fórmula Col1: Error en la fórmula, posición 26 ('fin de la fórmula'): se esperaba una expresión"));
    // "{VT_Corvax.CUENTA}" takes 18 characters and " = " ends at 21. The unclosed quote therefore
    // starts at position 22.
    EXPECT_FALSE(b.setSelection(QStringLiteral("{VT_Corvax.CUENTA} = 'a"), &be));
    EXPECT_TRUE(be.text.contains(QStringLiteral("posición 22")));
}

// The committed definitions are what their generator writes from the list of
// names: a template or generator change without regenerating fails here.
TEST(Definitions, CommittedDefinitionsAreWhatTheGeneratorWrites)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QProcess p;
    // Runs the generator script with the list of names and an empty output folder, so nothing
    // committed is touched.
    p.start(testsupport::systemPython(),
            {sourceFile(QStringLiteral("src/reportengine/definitions/generate_definitions.py")),
             sourceFile(QStringLiteral("src/reportengine/definitions/report_file_names.txt")), out.path()});
    // Waits at most 60 seconds for the script. The exit code and standard error are checked next.
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QDir committed(sourceFile(QStringLiteral("resources/RPTS_CORVAXIS")));
    const QStringList written = QDir(out.path()).entryList(QDir::Files, QDir::Name);
    ASSERT_GT(written.size(), 100);
    for (const QString &name : written) {
        SCOPED_TRACE(name.toStdString());
        // Compares the files byte for byte. A difference means a template or the generator changed
        // without the committed files being regenerated.
        EXPECT_EQ(testsupport::readAll(committed.filePath(name)), testsupport::readAll(out.filePath(name)))
            << "regenerate with: /usr/bin/python3 src/reportengine/definitions/generate_definitions.py";
    }
    // Nor is there a ranking definition (one that names a template) the
    // generator no longer writes; documents' definitions are written by hand.
    for (const QString &name : committed.entryList({QStringLiteral("*.RPT")}, QDir::Files, QDir::Name))
        if (testsupport::readAll(committed.filePath(name)).contains("\"include\": \"plantillas/")) {
            EXPECT_TRUE(written.contains(name)) << name.toStdString() << " is not in the list of names";
        }
}

} // namespace
