// Range builder, month list and family filter of the selection formula.
#include "FormulaSeleccion.h"

#include <gtest/gtest.h>

using namespace ranking;

namespace {

// Builds one selection item with the fields in declaration order. The defaults are a text bound on
// the account field, no connector, and -1 for the trim flag. With -1 the field stays bare in the
// formula, and with 0 it is wrapped in TrimLeft(TrimRight(...)), as the texto_sin_recortar and
// texto_recortado rows show.
FiltroSeleccion item(const QString &d, const QString &h, const QString &campo = QStringLiteral("{VT_Corvax.Cuenta}"),
                     int t = tipo::Texto, int noRecortar = -1, const QString &conector = QString())
{
    return {d, h, campo, t, noRecortar, conector};
}

// One table-driven case for ArmarFormulaSeleccion: its items, and either the formula it must
// produce or the message it must fail with.
struct FilaRango {
    const char *nombre;
    QVector<FiltroSeleccion> items;
    QString formula; // expected formula when error is empty
    // Expected error text. Empty means the call must succeed, and only then is `formula` compared.
    QString error;
};

// Prints only the row name, so a failing case is reported by its name rather than by a byte dump
// of the struct.
void PrintTo(const FilaRango &f, std::ostream *os)
{
    *os << f.nombre;
}

class ArmarFormulaSeleccionTest : public ::testing::TestWithParam<FilaRango> {};

TEST_P(ArmarFormulaSeleccionTest, Builds)
{
    const FilaRango &f = GetParam();
    // Preloaded with a sentinel so a failing call can be shown to leave the caller's formula
    // untouched.
    QString formula = QStringLiteral("previo");
    QString error;
    const bool ok = ArmarFormulaSeleccion(f.items, formula, error);
    EXPECT_EQ(error, f.error);
    EXPECT_EQ(ok, f.error.isEmpty());
    // On failure the sentinel must survive. On success the whole formula is replaced, not appended
    // to.
    EXPECT_EQ(formula, f.error.isEmpty() ? f.formula : QStringLiteral("previo"));
}

// Field names shared by the rows below; each row concatenates them with the exact spacing the
// builder emits.
const QString C = QStringLiteral("{VT_Corvax.Cuenta}");
const QString F = QStringLiteral("{VT_Corvax.FECHA}");
const QString R = QStringLiteral("{V_MA_ARTICULOS.IdRUBRO}");

// Each bound becomes "field >= 'x' " or "field <= 'y' ". Two bounds are joined by " AND ", which
// gives two spaces before AND and one trailing space. A bound with '*' becomes a LIKE term, and
// two such terms are put in parentheses and joined by OR. The first item's connector is ignored,
// and connectors are matched without regard to case or spaces. Text bounds compare
// case-insensitively: "B" over "a" is inverted, while "a" to "A" passes. Dates become
// Date(yyyy,mm,dd), and anything after a NUL is dropped. The first failing item stops the build.
INSTANTIATE_TEST_SUITE_P(
    Filas, ArmarFormulaSeleccionTest,
    ::testing::Values(
        FilaRango{"sin_cotas", {item("", ""), item("", "")}, "", ""},
        FilaRango{"texto_sin_recortar", {item("100", "200")}, C + " >= '100'  AND " + C + " <= '200' ", ""},
        FilaRango{"texto_recortado",
                  {item("100", "200", C, tipo::Texto, 0)},
                  "TrimLeft(TrimRight(" + C + ")) >= '100'  AND TrimLeft(TrimRight(" + C + ")) <= '200' ",
                  ""},
        FilaRango{"rubros_ajustados", {item("0001", "0005", R)}, R + " >= '0001'  AND " + R + " <= '0005' ", ""},
        FilaRango{"conectores_and_or",
                  {item("1", "", "{A.X}", tipo::Texto, -1, "AND"), item("2", "", "{B.Y}", tipo::Texto, -1, " or ")},
                  "{A.X} >= '1'  or {B.Y} >= '2' ",
                  ""},
        FilaRango{"primer_conector_sin_efecto",
                  {item("", ""), item("1", "", "{A.X}", tipo::Texto, -1, "OR")},
                  "{A.X} >= '1' ",
                  ""},
        FilaRango{"conector_incorrecto", {item("", "", C, tipo::Texto, -1, "Y")}, "", "Operador logico incorrecto"},
        FilaRango{"texto_invertido", {item("B", "a")}, "", "Desde Mayor que Hasta, Campo : " + C},
        FilaRango{"texto_iguales", {item("a", "A")}, C + " >= 'a'  AND " + C + " <= 'A' ", ""},
        FilaRango{"patron_desde", {item("A*", "")}, " (" + C + " LIKE 'A*' )", ""},
        FilaRango{"patron_ambos", {item("A*", "C*")}, " (" + C + " LIKE 'A*'  OR " + C + " LIKE 'C*' )", ""},
        FilaRango{"patron_y_hasta", {item("A*", "C")}, " (" + C + " LIKE 'A*'  AND " + C + " <= 'C' )", ""},
        FilaRango{"desde_y_patron", {item("A", "C*")}, C + " >= 'A'  AND " + C + " LIKE 'C*' ", ""},
        FilaRango{
            "codigos_alineados_con_blancos", {item("   9", "  10", R)}, R + " >= '   9'  AND " + R + " <= '  10' ", ""},
        FilaRango{"cota_tal_como_viene", {item(" a ", "")}, C + " >= ' a ' ", ""},
        FilaRango{"texto_con_apostrofe", {item("O'Brien", "")}, C + " >= 'O''Brien' ", ""},
        FilaRango{"fechas",
                  {item("01/03/2024", "15/03/2024", F, tipo::Fecha)},
                  F + " >= Date(2024,03,01)  AND " + F + " <= Date(2024,03,15) ",
                  ""},
        FilaRango{"fecha_solo_hasta", {item("", "1/3/2024", F, tipo::Fecha)}, F + " <= Date(2024,03,01) ", ""},
        FilaRango{"fechas_invertidas",
                  {item("31/01/2024", "01/01/2024", F, tipo::Fecha)},
                  "",
                  "Fecha Desde Mayor que Hasta , Campo : " + F},
        FilaRango{"fecha_desde_sola_invalida",
                  {item("32/01/2024", "", F, tipo::Fecha)},
                  "",
                  "Fecha Desde Incorrecta , Campo : " + F},
        FilaRango{"fecha_hasta_sola_invalida",
                  {item("", "ayer", F, tipo::Fecha)},
                  "",
                  "Fecha Desde Incorrecta , Campo : " + F},
        FilaRango{"fecha_con_nul",
                  {item(QStringLiteral("01/03/2024") + QChar(0), "", F, tipo::Fecha)},
                  F + " >= Date(2024,03,01) ",
                  ""},
        FilaRango{"doble",
                  {item("10", "20", "{VT_Corvax.Consumo}", tipo::Doble)},
                  "tonumber({VT_Corvax.Consumo}) >= 10  AND tonumber({VT_Corvax.Consumo}) <= 20 ",
                  ""},
        FilaRango{
            "numero_no_numerico", {item("abc", "", "{T.N}", tipo::Entero2)}, "", "Valor Incorrecto , Campo : {T.N}"},
        FilaRango{"numero_fuera_de_rango",
                  {item("1", "40000", "{T.N}", tipo::Entero2)},
                  "",
                  "Valor Incorrecto , Campo : {T.N}"},
        FilaRango{"numero_decimal_en_entero",
                  {item("1.5", "", "{T.N}", tipo::Entero8)},
                  "",
                  "Valor Incorrecto , Campo : {T.N}"},
        FilaRango{
            "numero_invertido", {item("20", "10", "{T.N}", tipo::Entero2)}, "", "Desde Mayor que Hasta, Campo : {T.N}"},
        FilaRango{"numero_solo_hasta", {item("", "5", "{T.N}", tipo::Entero2)}, "{T.N} <= 5 ", ""},
        FilaRango{"moneda_decimal", {item("1.25", "", "{T.M}", tipo::Moneda)}, "{T.M} >= 1.25 ", ""},
        FilaRango{"primer_error_detiene",
                  {item("B", "a", "{A.X}"), item("", "", C, tipo::Texto, -1, "Y")},
                  "",
                  "Desde Mayor que Hasta, Campo : {A.X}"}),
    [](const ::testing::TestParamInfo<FilaRango> &i) { return std::string(i.param.nombre); });

// ---- month list ----

struct FilaMeses {
    // Month-list case: the dates as typed, the expected text or count, and the expected error.
    const char *nombre;
    QString desde, hasta;
    // Full expected text. When empty, only the month count and the parentheses are checked, as for
    // long spans.
    QString esperado; // full text, or empty to check `meses` and the ends
    // Number of "= 'M/YYYY'" terms, one per calendar month touched by the period.
    int meses;
    QString error;
};

void PrintTo(const FilaMeses &f, std::ostream *os)
{
    *os << f.nombre;
}

class RangosPeriodosTest : public ::testing::TestWithParam<FilaMeses> {};

// One month term as the builder writes it: month without a leading zero, slash, four-digit year.
QString mes(const char *m)
{
    return QStringLiteral("{VT_Corvax.Fecha} = '") + QLatin1String(m) + QLatin1Char('\'');
}

TEST_P(RangosPeriodosTest, Builds)
{
    const FilaMeses &f = GetParam();
    QString d = f.desde, h = f.hasta, r, error;
    // The dates are passed by reference because RangosPeriodos rewrites them. The first QDate is
    // the fiscal period end and the second is today, as the test at the bottom of this group
    // shows.
    const bool ok = RangosPeriodos(d, h, QStringLiteral("VT_Corvax"), QDate(2024, 12, 31), QDate(2025, 6, 1), r, error);
    EXPECT_EQ(error, f.error);
    EXPECT_EQ(ok, f.error.isEmpty());
    if (!ok)
        return;
    if (!f.esperado.isEmpty()) {
        EXPECT_EQ(r, f.esperado);
    }
    // Counting the term prefix checks the month count even for rows whose full text is not spelled
    // out.
    EXPECT_EQ(r.count(QStringLiteral(".Fecha} = ")), f.meses);
    // Every successful list is one parenthesised OR chain ending in "' )".
    EXPECT_TRUE(r.startsWith(QLatin1Char('('))) << r.toStdString();
    EXPECT_TRUE(r.endsWith(QStringLiteral("' )"))) << r.toStdString();
}

// Any month the period reaches counts, even by one day. So 15/11/2024 to 14/11/2025 spans November
// 2024 through November 2025, which is 13 months. With both dates empty the list runs from 1/1980
// to the fiscal end 12/2024, which is 45 years × 12 = 540 months. The errors name the field as
// ".FECHA", while the terms use ".Fecha".
INSTANTIATE_TEST_SUITE_P(
    Filas, RangosPeriodosTest,
    ::testing::Values(FilaMeses{"enero_a_marzo", "1/1/2024", "31/03/2024",
                                "(" + mes("1/2024") + " or " + mes("2/2024") + " or " + mes("3/2024") + " )", 3, ""},
                      // a period that ends in a month holds that month, however few its days
                      FilaMeses{"hasta_primero_de_mes", "01/01/2024", "01/03/2024",
                                "(" + mes("1/2024") + " or " + mes("2/2024") + " or " + mes("3/2024") + " )", 3, ""},
                      FilaMeses{"mitad_de_mes", "15/01/2024", "10/03/2024",
                                "(" + mes("1/2024") + " or " + mes("2/2024") + " or " + mes("3/2024") + " )", 3, ""},
                      FilaMeses{"fin_de_anio_a_mitad_de_mes", "15/11/2024", "14/11/2025", "", 13, ""},
                      FilaMeses{"dia_31", "31/01/2024", "31/03/2024",
                                "(" + mes("1/2024") + " or " + mes("2/2024") + " or " + mes("3/2024") + " )", 3, ""},
                      FilaMeses{"misma_fecha", "15/05/2024", "15/05/2024", "(" + mes("5/2024") + " )", 1, ""},
                      FilaMeses{"fechas_vacias", "", "", "", 45 * 12, ""},
                      FilaMeses{"desde_invalida", "xx", "31/03/2024", "", 0,
                                "Fecha Desde Incorrecta , Campo : {VT_Corvax.FECHA}"},
                      FilaMeses{"invertidas", "01/04/2024", "01/03/2024", "", 0,
                                "Fecha Desde Mayor que Hasta , Campo : {VT_Corvax.FECHA}"}),
    [](const ::testing::TestParamInfo<FilaMeses> &i) { return std::string(i.param.nombre); });

TEST(RangosPeriodos, RewritesTheDatesAndStartsIn1980)
{
    QString d, h, r, e;
    // Both dates empty, with a fiscal end before today. The start defaults to 1980, and the end
    // defaults to the fiscal end, not to today.
    ASSERT_TRUE(RangosPeriodos(d, h, QStringLiteral("VT_Corvax_grupos"), QDate(2024, 12, 31), QDate(2025, 1, 1), r, e));
    EXPECT_EQ(d, QStringLiteral("01/01/1980"));
    EXPECT_EQ(h, QStringLiteral("31/12/2024"));
    EXPECT_TRUE(r.startsWith(QStringLiteral("({VT_Corvax_grupos.Fecha} = '1/1980' or ")));
    EXPECT_TRUE(r.endsWith(QStringLiteral("{VT_Corvax_grupos.Fecha} = '12/2024' )")));

    // A short day and month are rewritten with zero padding. An empty end with a null fiscal date
    // falls back to today.
    QString d2 = QStringLiteral("1/3/2024"), h2;
    ASSERT_TRUE(RangosPeriodos(d2, h2, QStringLiteral("VT_Corvax"), QDate(), QDate(2024, 5, 20), r, e));
    EXPECT_EQ(d2, QStringLiteral("01/03/2024"));
    EXPECT_EQ(h2, QStringLiteral("20/05/2024")) << "without a fiscal period the list runs to today";
}

// ---- family ----

struct FilaFamilia {
    // Family filter case: the two codes as typed, and the expected filter or error.
    const char *nombre;
    QString desde, hasta;
    QString esperado;
    QString error;
};

void PrintTo(const FilaFamilia &f, std::ostream *os)
{
    *os << f.nombre;
}

class FiltroFliaTest : public ::testing::TestWithParam<FilaFamilia> {};

TEST_P(FiltroFliaTest, Builds)
{
    const FilaFamilia &f = GetParam();
    // Sentinel again: a rejected pair must leave `r` as it was.
    QString r = QStringLiteral("previo"), error;
    const bool ok = FiltroFlia(f.desde, f.hasta, r, error);
    EXPECT_EQ(error, f.error);
    EXPECT_EQ(ok, f.error.isEmpty());
    EXPECT_EQ(r, ok ? f.esperado : QStringLiteral("previo"));
}

// Family field in the lower-case spelling the filter emits.
const QString FAM = QStringLiteral("{v_ma_articulos.IDFAMILIA}");

// Equal codes give one LIKE on the code as typed. A range is split by code length: for 7* to 12*,
// one-digit codes run 7..9 and two-digit codes run 10..12. Each piece pairs Left(field, n) bounds
// with a LIKE of n '?' and '*' so that shorter codes never match a wider prefix. Codes above
// 32767, letters, an empty start or a bare '*' are rejected.
INSTANTIATE_TEST_SUITE_P(
    Filas, FiltroFliaTest,
    ::testing::Values(
        FilaFamilia{"iguales", "0102*", "0102*", "( " + FAM + " LIKE '0102*')", ""},
        // A range is one test of the code's prefix per code length.
        FilaFamilia{"rango_01_03", "01*", "03*",
                    "((Left(" + FAM + ", 2) >= '01' and Left(" + FAM + ", 2) <= '03' and " + FAM + " LIKE '??*'))", ""},
        FilaFamilia{"rango_7_12", "7*", "12*",
                    "((Left(" + FAM + ", 1) >= '7' and Left(" + FAM + ", 1) <= '9' and " + FAM + " LIKE '?*') or (Left("
                        + FAM + ", 2) >= '10' and Left(" + FAM + ", 2) <= '12' and " + FAM + " LIKE '??*'))",
                    ""},
        FilaFamilia{"rango_9_10", "9", "10", "(" + FAM + " LIKE '9*' or " + FAM + " LIKE '10*')", ""},
        FilaFamilia{"rango_1_32767", "1*", "32767*",
                    "((Left(" + FAM + ", 1) >= '1' and Left(" + FAM + ", 1) <= '9' and " + FAM + " LIKE '?*') or (Left("
                        + FAM + ", 2) >= '10' and Left(" + FAM + ", 2) <= '99' and " + FAM + " LIKE '??*') or (Left("
                        + FAM + ", 3) >= '100' and Left(" + FAM + ", 3) <= '999' and " + FAM + " LIKE '???*') or (Left("
                        + FAM + ", 4) >= '1000' and Left(" + FAM + ", 4) <= '9999' and " + FAM
                        + " LIKE '????*') or (Left(" + FAM + ", 5) >= '10000' and Left(" + FAM + ", 5) <= '32767' and "
                        + FAM + " LIKE '?????*'))",
                    ""},
        FilaFamilia{"hasta_vacio", "05*", "", "(" + FAM + " LIKE '05*')", ""},
        FilaFamilia{"iguales_con_apostrofe", "0'1", "0'1", "( " + FAM + " LIKE '0''1')", ""},
        FilaFamilia{"invertido", "03*", "01*", "", "Desde Mayor que Hasta, Campo : " + FAM},
        FilaFamilia{"letras", "0A*", "03*", "", "Codigo de Familia Incorrecto, Campo : " + FAM},
        FilaFamilia{"mayor_que_32767", "40000", "40001", "", "Codigo de Familia Incorrecto, Campo : " + FAM},
        FilaFamilia{"desde_vacio", "", "03*", "", "Codigo de Familia Incorrecto, Campo : " + FAM},
        FilaFamilia{"solo_asterisco", "*", "03*", "", "Codigo de Familia Incorrecto, Campo : " + FAM}),
    [](const ::testing::TestParamInfo<FilaFamilia> &i) { return std::string(i.param.nombre); });

// ---- comma lists and literals ----

TEST(PiezasLista, SplitsAsTheSystemDoes)
{
    // A trailing comma adds no empty piece, but an empty piece between commas is kept. Spaces are
    // kept, and a null string yields no pieces.
    EXPECT_EQ(piezasLista(QStringLiteral("c1,")), QStringList{QStringLiteral("c1")});
    EXPECT_EQ(piezasLista(QStringLiteral("c1,,c3")), (QStringList{"c1", "", "c3"}));
    EXPECT_EQ(piezasLista(QStringLiteral("a, b")), (QStringList{"a", " b"}));
    EXPECT_TRUE(piezasLista(QString()).isEmpty());
}

TEST(Literal, DoublesApostrophesAndJoinsLines)
{
    // Quotes the text for the formula: apostrophes are doubled, a CR LF pair becomes one space,
    // and a null string becomes ''.
    EXPECT_EQ(literal(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    EXPECT_EQ(literal(QStringLiteral("a\r\nb")), QStringLiteral("'a b'"));
    EXPECT_EQ(literal(QString()), QStringLiteral("''"));
}

} // namespace
