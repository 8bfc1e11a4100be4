/*
 * Tests the formula language, mostly through run, which parses and evaluates a formula against one
 * small fixed context and reduces failures to marker texts. Table-driven suites check values as
 * valueToText writes them, and parse errors with their position and token. Further tests show that
 * number reading and writing ignore the default locale, and that a number literal keeps the digits
 * typed. Other tests cover registered functions and the document functions (ImporteTexto,
 * NumeroTexto, ReceptorTexto), the last also in a child process of this same binary. The final
 * part translates selection formulas into a SQL WHERE text with bound parameters and leftover
 * residual terms, and a column formula into one SQL expression. The function registry and
 * QLocale's default are process-wide, so tests that change the locale restore it at the end.
 */
#include "DocumentReport.h"
#include "EngineTestSupport.h"
#include "Formula.h"
#include "PrintObject.h"
#include "ReportEngine.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProcess>
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

// When error is given, the caller gets the details of any failure. Otherwise a local object takes
// them.
QVariant run(const QString &text, FormulaError *error = nullptr)
{
    FormulaError local;
    FormulaError *err = error ? error : &local;
    const NodePtr n = parseFormula(text, err);
    // A parse failure returns the marker text without evaluating, so a table row can expect "PARSE
    // ERROR" or "EVAL ERROR" as its text.
    if (!n)
        return QStringLiteral("PARSE ERROR");
    EvalContext ctx;
    // Lookup is by lower-case "table.field", so {VT_Corvax.FECHA} and {VT_CORVAX.FECHA} are the
    // same field. vt_corvax.nada is found but null, which is different from an unknown field.
    ctx.field = [](const QString &table, const QString &field, bool *found) -> QVariant {
        *found = true;
        const QString key = (table + QLatin1Char('.') + field).toLower();
        if (key == QLatin1String("vt_corvax.consumo"))
            return -12.5;
        if (key == QLatin1String("vt_corvax.cuenta"))
            return QStringLiteral("C001  ");
        if (key == QLatin1String("vt_corvax.fecha"))
            return QDate(2024, 3, 15);
        if (key == QLatin1String("vt_corvax.nada"))
            return QVariant();
        if (key == QLatin1String("vt_corvax.artcotizacion"))
            return 2.0;
        *found = false;
        return QVariant();
    };
    ctx.formula = [](const QString &name, bool *found, FormulaError *) -> QVariant {
        *found = name.compare(QLatin1String("MonedaOrigen"), Qt::CaseInsensitive) == 0;
        return *found ? QVariant(1.0) : QVariant();
    };
    // The date comes back for any name. Only found marks FHD as the one known parameter.
    ctx.parameter = [](const QString &name, bool *found) -> QVariant {
        *found = name == QLatin1String("FHD");
        return QDate(2024, 3, 1);
    };
    const QVariant v = evaluate(n, ctx, err);
    // Any evaluation error is reduced to this marker. The position and token stay in *err.
    if (err->isSet())
        return QStringLiteral("EVAL ERROR");
    return v;
}

// expected is the text valueToText gives for the result. Dates come out as dd/MM/yyyy, booleans as
// True or False, and null as an empty text (see ifWithoutElse and divisionByZeroIsNull).
struct ValueRow {
    const char *name;
    QString formula;
    QString expected; // valueToText of the result
};

class FormulaValues : public ::testing::TestWithParam<ValueRow> {};

TEST_P(FormulaValues, EvaluatesToExpectedText)
{
    const ValueRow &row = GetParam();
    EXPECT_EQ(valueToText(run(row.formula)), row.expected) << row.formula.toStdString();
}

// Worked rows. unaryMinus is -(-12.5) * 2 = 25. ifThenElse takes the then branch because
// MonedaOrigen is 1, giving (-12.5 * -1) / 2.0 = 6.25. comparisonTrue holds because 'C001  '
// equals 'c001' once case and trailing spaces are ignored.
const ValueRow kValues[] = {
    {"number", "1.5", "1.5"},
    {"arithmetic", "1 + 2 * 3 - 4 / 2", "5"},
    {"parens", "(1 + 2) * 3", "9"},
    {"unaryMinus", "-{VT_Corvax.Consumo} * 2", "25"},
    {"singleQuotes", "'O''Brien'", "O'Brien"},
    {"doubleQuotes", "\"dice \"\"hola\"\"\"", "dice \"hola\""},
    {"ampersand", "'a' & 1 & \"b\"", "a1b"},
    {"plusText", "'a' + 'b'", "ab"},
    {"dateFunction", "Date(2024,03,01)", "01/03/2024"},
    {"monthYear", "Month({VT_Corvax.FECHA}) & '/' & Year({VT_Corvax.FECHA})", "3/2024"},
    {"comparisonTrue", "{VT_Corvax.CUENTA} = 'c001'", "True"},
    {"comparisonDates", "{VT_Corvax.FECHA} >= Date(2024,3,1) AND {VT_Corvax.FECHA} <= Date(2024,3,31)", "True"},
    {"notEqual", "1 <> 2", "True"},
    {"orNot", "not (1 = 1) or 2 > 1", "True"},
    {"inList", "'b' in ['a', 'B', 'c']", "True"},
    {"notIn", "'z' not in ['a']", "True"},
    {"likeStar", "'0105ABC' like '01*'", "True"},
    {"likeNoMatch", "'0205' LIKE '01*'", "False"},
    {"ifThenElse",
     "if {@MonedaOrigen} =1 then tonumber(({VT_Corvax.Consumo}*-1) / tonumber({VT_Corvax.ArtCotizacion}))  Else  0",
     "6.25"},
    {"ifWithoutElse", "if 1 = 2 then 5", ""},
    {"keywordsAnyCase", "IF TRUE THEN 'x' ELSE 'y'", "x"},
    {"isNull", "IsNull({VT_Corvax.NADA})", "True"},
    {"nullCompareFalse", "{VT_Corvax.NADA} = 0", "False"},
    {"trims", "TrimLeft(TrimRight('  ab  ')) & '|' & ltrim('  c') & '|' & Trim(' d ')", "ab|c|d"},
    {"toNumberText", "ToNumber('1.5') * 2", "3"},
    {"toText", "ToText(2.5, 1)", "2.5"},
    {"abs", "Abs(-3)", "3"},
    {"divisionByZeroIsNull", "1 / 0", ""},
    {"parameter", "{?FHD}", "01/03/2024"},
    {"fieldToField", "{VT_Corvax.Consumo} < {VT_Corvax.ArtCotizacion}", "True"},
    // counts, positions, digits and days beyond what an int holds (10^30) are
    // taken at their nearest bound, never converted as they are
    {"leftBeyondInt", "Left('abc', 1000000000000000 * 1000000000000000)", "abc"},
    {"leftBelowInt", "Left('abc', -1000000000000000 * 1000000000000000)", ""},
    {"rightBeyondInt", "Right('abc', 1000000000000000 * 1000000000000000)", "abc"},
    {"midStartBeyondInt", "Mid('abcdef', 1000000000000000 * 1000000000000000)", ""},
    {"midStartBelowInt", "Mid('abcdef', -1000000000000000 * 1000000000000000, 2)", "ab"},
    {"midLengthBeyondInt", "Mid('abcdef', 2, 1000000000000000 * 1000000000000000)", "bcdef"},
    {"toTextDecimalsBeyondInt", "ToText(2.5, 1000000000000000 * 1000000000000000)", "2.5000000000"},
    {"roundOneDigit", "Round(2.26, 1)", "2.3"},
    {"roundDigitsBeyondInt", "Round(2.25, 1000000000000000 * 1000000000000000)", "2.25"},
    {"roundDigitsBelowInt", "Round(1234.5, -1000000000000000 * 1000000000000000)", "0"},
    {"dateYearBeyondInt", "Date(2024 * 1000000000000000 * 1000000000000000, 1, 1)", "EVAL ERROR"},
    {"dateDayBelowInt", "Date(2024, 1, -1000000000000000 * 1000000000000000)", "EVAL ERROR"},
    {"datePlusDaysBeyondAnyDate", "Date(2024,3,1) + 1000000000000000 * 1000000000000000", ""},
    {"dateMinusDays", "Date(2024,3,1) - 1", "29/02/2024"},
};

// Used by gtest to print a failing parameter as its row name.
void PrintTo(const ValueRow &row, std::ostream *os)
{
    *os << row.name;
}

// Each row's name becomes its test name, so names must be unique and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(Table, FormulaValues, ::testing::ValuesIn(kValues),
                         [](const auto &info) { return std::string(info.param.name); });

// position is the 1-based column where the offending token starts. token is its text, or "fin de
// la fórmula" when the formula ends too early.
struct ErrorRow {
    const char *name;
    QString formula;
    int position;
    QString token;
};

class FormulaErrors : public ::testing::TestWithParam<ErrorRow> {};

// The formula must fail to parse, and the message must start with the fixed prefix that
// error.text() puts before the position.
TEST_P(FormulaErrors, NamePositionAndToken)
{
    const ErrorRow &row = GetParam();
    FormulaError error;
    const NodePtr n = parseFormula(row.formula, &error);
    EXPECT_FALSE(n);
    EXPECT_EQ(error.position, row.position) << error.text().toStdString();
    EXPECT_EQ(error.token, row.token) << error.text().toStdString();
    EXPECT_TRUE(error.text().startsWith(QStringLiteral("Error en la fórmula, posición ")));
}

// For "1 +" the error sits one past the last character, at 4, because the formula ended. For
// missingThen the unexpected "2" is at column 10, where "then" was needed.
const ErrorRow kErrors[] = {
    {"unterminatedText", "{T.A} = 'abc", 9, "'abc"},
    {"missingBrace", "1 + {T.A", 5, "{T.A"},
    {"missingThen", "if 1 = 1 2 else 3", 10, "2"},
    {"danglingOperator", "1 +", 4, "fin de la fórmula"},
    {"unknownFunction", "Foo(1)", 1, "Foo"},
    {"badCharacter", "1 # 2", 3, "#"},
    {"trailingText", "1 2", 3, "2"},
    {"missingParen", "(1 + 2", 7, "fin de la fórmula"},
    {"fieldWithoutTable", "{Campo} = 1", 1, "{Campo}"},
    // a text that is no token is named before a misplaced token ahead of it
    {"badTextAfterBadSyntax", "1 2 + 'abc", 7, "'abc"},
    {"notLikeAtTheEnd", "{T.A} not", 7, "not"},
};

void PrintTo(const ErrorRow &row, std::ostream *os)
{
    *os << row.name;
}

INSTANTIATE_TEST_SUITE_P(Table, FormulaErrors, ::testing::ValuesIn(kErrors),
                         [](const auto &info) { return std::string(info.param.name); });

// The same error object is used for both calls. Only the token of the second call is checked, and
// the field's token keeps its braces.
TEST(FormulaEval, RuntimeErrorNamesToken)
{
    FormulaError error;
    EXPECT_EQ(run("ToNumber('abc') + 1", &error).toString(), QStringLiteral("EVAL ERROR"));
    EXPECT_EQ(error.position, 1);
    EXPECT_EQ(error.token, QStringLiteral("tonumber"));
    EXPECT_EQ(run("{VT_Corvax.NoExiste} = 1", &error).toString(), QStringLiteral("EVAL ERROR"));
    EXPECT_EQ(error.token, QStringLiteral("{VT_Corvax.NoExiste}"));
}

// Five hundred nested parentheses must be rejected with an error set. The test can pass only if
// parsing returns at all.
TEST(FormulaEval, DeeplyNestedFormulaIsAnErrorNotACrash)
{
    FormulaError error;
    const QString text = QString(500, QLatin1Char('(')) + QStringLiteral("1") + QString(500, QLatin1Char(')'));
    EXPECT_FALSE(parseFormula(text, &error));
    EXPECT_TRUE(error.isSet());
}

// German uses a decimal comma. Literals, ToNumber and valueToText must still use the point. The
// tests use EXPECT, not ASSERT, so the default locale is restored even when one of them fails.
TEST(FormulaEval, GermanLocaleDoesNotChangeDecimalPoint)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(run("1.5 * 2").toDouble(), 3.0);
    EXPECT_EQ(run("ToNumber('1.5')").toDouble(), 1.5);
    EXPECT_EQ(valueToText(run("1.5")), QStringLiteral("1.5"));
    QLocale::setDefault(saved);
}

// A number keeps its digits as written beside its double (a condition on
// amounts compares the decimal typed: 900000000000000.82 as a double is
// 900000000000000.875); a text of digits and the other values keep none,
// and the language has no exponent form.
TEST(FormulaParse, ANumberKeepsItsDigitsAsWritten)
{
    // typed is the digit text a literal must keep, and value is the double it must carry. The
    // cases with an empty typed ('12.5' and true) must keep no digits.
    const struct {
        const char *text, *typed;
        double value;
    } numbers[] = {
        {"900000000000000.82", "900000000000000.82", 900000000000000.875},
        {"-900000000000000.82", "900000000000000.82", 900000000000000.875}, // under its sign
        {"(0.00001)", "0.00001", 0.00001},
        {".5", ".5", 0.5},
        {"007", "007", 7},
        {"123456789012345678901234567890.1", "123456789012345678901234567890.1", 1.2345678901234568e29},
        {"'12.5'", "", 0},
        {"true", "", 1},
    };
    for (const auto &c : numbers) {
        FormulaError error;
        NodePtr n = parseFormula(QLatin1String(c.text), &error);
        ASSERT_TRUE(n) << c.text << ": " << error.text().toStdString();
        // A sign parses as a unary node around the literal. The literal inside keeps the digits
        // without the sign.
        if (n->kind == Node::Unary)
            n = n->args.value(0);
        ASSERT_EQ(n->kind, Node::Literal) << c.text;
        EXPECT_EQ(n->typed, QLatin1String(c.typed)) << c.text;
        // The double is checked only for literals with typed digits. For text and boolean literals
        // only the empty typed text is checked.
        if (*c.typed) {
            EXPECT_EQ(n->value.toDouble(), c.value) << c.text;
        }
    }
    FormulaError error;
    // There is no exponent form: the number ends at "9", and "e14" at column 20 is left over as
    // text after the formula.
    EXPECT_FALSE(parseFormula(QStringLiteral("{Tabla.Importe} = 9e14"), &error));
    EXPECT_EQ(error.text(),
              QStringLiteral("Error en la fórmula, posición 20 ('e14'): sobra texto al final de la fórmula"));
}

TEST(FormulaEval, RegisteredFunctionIsCallable)
{
    // The registry is process-wide, so Doble stays callable for every later test. The call
    // "doble(4)" shows that function names match without regard to case.
    registerFunction(QStringLiteral("Doble"), 1, 1,
                     [](const QVariantList &a, QString *) { return a.value(0).toDouble() * 2; });
    EXPECT_EQ(run("doble(4)").toDouble(), 8.0);
}

// A formula may use the documents' functions from the program's start (main
// registers the engine), not only once a first document was printed. Checked
// in a process of its own, where nothing has been printed before.
TEST(DocumentFunctions, UsableBeforeAnyDocumentIsPrinted)
{
    // Reruns this same test binary with RP_FUNCIONES_HIJO set and only the child test selected.
    // Output is merged so a failure shows everything. A skipped child prints no "1 test." passed
    // line, so the check proves the child actually ran and passed.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RP_FUNCIONES_HIJO"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DocumentFunctionsChild.*")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAll());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test."))) << out.toStdString();
}

TEST(DocumentFunctionsChild, FormulasUseThemAfterTheProgramsStart)
{
    // In an ordinary run, without the variable, the child test skips itself.
    if (!qEnvironmentVariableIsSet("RP_FUNCIONES_HIJO"))
        GTEST_SKIP() << "run by DocumentFunctions.UsableBeforeAnyDocumentIsPrinted in a process of its own";
    // sinMotor is given a lambda that sets the platform's report file printer back to null.
    testsupport::AlSalir sinMotor([] { platform::setReportFilePrinter(nullptr); });
    // registerDocumentFunctions is not called here. The functions must be usable through
    // registerReportEngine alone.
    registerReportEngine(); // as the program's main does
    FormulaError error;
    // The text uses '.' for thousands and ',' for decimals, so '1.234,50' reads as 1234.5.
    EXPECT_EQ(run(QStringLiteral("ImporteTexto('1.234,50')"), &error).toDouble(), 1234.5)
        << error.message.toStdString();
    EXPECT_EQ(run(QStringLiteral("NumeroTexto(1234.5)")).toString(), QStringLiteral("1.234,50"));
    EXPECT_EQ(run(QStringLiteral("FechaTexto({VT_CORVAX.FECHA})")).toString(), QStringLiteral("15/03/2024"));
}

// Every number a document layout prints goes through the one rounding of the
// documents' figures: the value as the decimal it writes (a double on its
// fifteen significant digits, a text with all its decimals), rounded once,
// ties away from zero. 0,995 stored as a double is 0,99499..., which printed
// 0,99 under a subtotal of 1,00 and a QR of 1.
TEST(DocumentFunctions, NumbersThroughTheOneRounding)
{
    // Called in each test that needs the functions, since the order in which tests run is not
    // fixed. The second argument is the number of decimals, and a third argument allows more
    // decimals when the value has them. For example, 0.755 with 2 and 4 prints "0,755", while 2
    // with 2 and 4 prints "2,00". An empty or non-numeric text prints as zero.
    registerDocumentFunctions();
    const struct {
        const char *formula, *texto;
    } casos[] = {
        {"NumeroTexto(0.995)", "1,00"},
        {"NumeroTexto(-2.675, 2)", "-2,68"},
        {"NumeroTexto(Abs(-2.675), 2)", "2,68"},
        {"NumeroTexto(121.005, 2)", "121,01"},
        {"NumeroTexto('121,005', 2)", "121,01"},
        {"NumeroTexto('1.234.567,125')", "1.234.567,13"},
        {"NumeroTexto('0,004999')", "0,00"},
        {"NumeroTexto(1.005 + 0.0000000000001, 2)", "1,01"},
        {"NumeroTexto(2.5, 0)", "3"},
        {"NumeroTexto(0.755, 2, 4)", "0,755"},
        {"NumeroTexto(2, 2, 4)", "2,00"},
        {"NumeroTexto(0.33335, 2, 4)", "0,3334"},
        {"NumeroTexto(1234.56789, 2, 6)", "1.234,56789"},
        {"NumeroTexto(1234.5678905, 2, 6)", "1.234,567891"},
        {"NumeroTexto('', 2)", "0,00"},
        {"NumeroTexto('no es un número', 2)", "0,00"},
        {"ImporteTexto('1.234,565') = 1234.565", "True"},
        {"ImporteTexto(0.1 + 0.2) = 0.3", "True"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(valueToText(run(QString::fromUtf8(c.formula))), QString::fromUtf8(c.texto)) << c.formula;
}

// The receiver a document page prints, by the rule of its QR: the stored
// kind and number (a number read by its kind, printed as stored), the
// account's CUIT only when the document stores neither, nothing for an
// unidentified receiver; a number with letters as stored, and on an A or M
// document a number without a kind as a CUIT.
TEST(DocumentFunctions, ReceiverAsTheDocumentStoredIt)
{
    // Arguments are the stored kind, the stored number, the account's CUIT and an optional
    // document letter. Kinds 99 and 96, or DNI without a number, print nothing. With no kind and
    // no number, the account's CUIT is printed. A number shaped like '20-12345678-6' with no kind
    // prints as a CUIL, but as a CUIT on an A document.
    registerDocumentFunctions();
    const struct {
        const char *formula, *texto;
    } casos[] = {
        {"ReceptorTexto('80', '30-60888155-3', '30-57019038-1')", "CUIT: 30-60888155-3"},
        {"ReceptorTexto('99', '0', '30-57019038-1')", ""},
        {"ReceptorTexto('96', '0', '30-57019038-1')", ""},
        {"ReceptorTexto('DNI', '', '30-57019038-1')", ""},
        {"ReceptorTexto('', '', '30-57019038-1')", "CUIT: 30-57019038-1"},
        {"ReceptorTexto({VT_CORVAX.NADA}, {VT_CORVAX.NADA}, '30-57019038-1')", "CUIT: 30-57019038-1"},
        {"ReceptorTexto('', '', '30-57019038-4')", "CUIT: 30-57019038-4"},
        {"ReceptorTexto('', '20-12345678-6', '')", "CUIL: 20-12345678-6"},
        {"ReceptorTexto('', '28.456.789', '')", "DNI: 28.456.789"},
        {"ReceptorTexto('DNI', '284.567.891', '')", "DNI: 284.567.891"},
        {"ReceptorTexto('Pasaporte', 'AAB123456', '')", "Pasaporte: AAB123456"},
        // the text stored, letters and all
        {"ReceptorTexto('', 'ABCDEF', '30-57019038-1')", "Documento: ABCDEF"},
        {"ReceptorTexto('94', 'ABCDEF', '30-57019038-1')", "Pasaporte: ABCDEF"},
        {"ReceptorTexto('', 'AB1234567', '30-57019038-1')", "Documento: AB1234567"},
        // the document's letter: on A and M a number without a kind is a CUIT
        {"ReceptorTexto('', '20-12345678-6', '', 'A')", "CUIT: 20-12345678-6"},
        {"ReceptorTexto('', '20-12345678-6', '', 'B')", "CUIL: 20-12345678-6"},
        {"ReceptorTexto('', '28.456.789', '', 'M')", "Documento: 28.456.789"},
    };
    for (const auto &c : casos)
        EXPECT_EQ(valueToText(run(QString::fromUtf8(c.formula))), QString::fromUtf8(c.texto)) << c.formula;
}

// ---- selection formulas to SQL ----

SqlContext sqlContext()
{
    // Each known table becomes the alias "t" plus its index in this list: vt_corvax t0,
    // v_ma_articulos t1, ma_cuentasadic_1 t2. The field name goes in brackets as written. Any
    // other table fails with an error message.
    SqlContext ctx;
    ctx.field = [](const QString &table, const QString &field, QString *sql, QString *error) {
        static const QStringList known{QStringLiteral("vt_corvax"), QStringLiteral("v_ma_articulos"),
                                       QStringLiteral("ma_cuentasadic_1")};
        const int i = known.indexOf(table.toLower());
        if (i < 0) {
            *error = QStringLiteral("la tabla no forma parte del reporte");
            return false;
        }
        *sql = QStringLiteral("t%1.[%2]").arg(i).arg(field);
        return true;
    };
    // Only MonedaOrigen has a tree, the literal 1, so it can be folded into SQL. Any other name
    // returns null.
    ctx.formula = [](const QString &name) -> NodePtr {
        if (name.compare(QLatin1String("MonedaOrigen"), Qt::CaseInsensitive) == 0)
            return parseFormula(QStringLiteral("1"), nullptr);
        return nullptr;
    };
    return ctx;
}

// where is the expected SQL text. params are the bound values in the order of their '?'. residual
// is the number of terms left to be evaluated on each row.
struct SqlRow {
    const char *name;
    QString formula;
    QString where;
    QVariantList params;
    int residual;
};

class SelectionToSql : public ::testing::TestWithParam<SqlRow> {};

TEST_P(SelectionToSql, WhereAndBoundValues)
{
    const SqlRow &row = GetParam();
    FormulaError error;
    const NodePtr n = parseFormula(row.formula, &error);
    ASSERT_TRUE(n) << error.text().toStdString();
    SelectionSql sel;
    ASSERT_TRUE(translateSelection(n, sqlContext(), &sel, &error)) << error.text().toStdString();
    EXPECT_EQ(sel.where, row.where);
    EXPECT_EQ(sel.params, row.params);
    EXPECT_EQ(sel.residual.size(), row.residual);
}

// What the rows expect. Equalities on one field joined by "or" become a single IN list. Every
// literal is bound as a parameter, never written into the SQL, even one holding quotes and "--".
// In LIKE, '*' and '?' become '%' and '_', while a literal '_' or '%' is escaped with a backslash.
// A formula that is a constant folds to (1=1). A term using '&' cannot be translated and stays as
// one residual term.
const SqlRow kSql[] = {
    {"dateRange",
     "{VT_Corvax.FECHA} >= Date(2024,03,01)  AND {VT_Corvax.FECHA} <= Date(2024,03,15) ",
     "(CAST(t0.[FECHA] AS DATE) >= ?) AND (CAST(t0.[FECHA] AS DATE) <= ?)",
     {QDate(2024, 3, 1), QDate(2024, 3, 15)},
     0},
    {"customerList",
     " ({VT_Corvax.CUENTA}='c1' or {VT_Corvax.CUENTA}='c2')",
     "(t0.[CUENTA] IN (?, ?))",
     {QStringLiteral("c1"), QStringLiteral("c2")},
     0},
    {"listWithOtherTests",
     "{VT_Corvax.CUENTA}='c1' or {VT_Corvax.IDVENDEDOR}='v' or {VT_Corvax.CUENTA}='c2'",
     "((t0.[CUENTA] IN (?, ?)) OR (t0.[IDVENDEDOR] = ?))",
     {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("v")},
     0},
    {"familyRange",
     "(Left({v_ma_articulos.IDFAMILIA}, 2) >= '10' and {v_ma_articulos.IDFAMILIA} LIKE '??*')",
     "(LEFT(t1.[IDFAMILIA], ?) >= ?) AND (t1.[IDFAMILIA] LIKE ? ESCAPE '\\')",
     {2.0, QStringLiteral("10"), QStringLiteral("__%")},
     0},
    {"quoteInsideLiteral",
     "{VT_Corvax.CUENTA} = 'O''Brien'' OR 1=1 --'",
     "(t0.[CUENTA] = ?)",
     {QStringLiteral("O'Brien' OR 1=1 --")},
     0},
    {"doubleQuotedLiteral", "{VT_Corvax.CUENTA} = \"a'b\"", "(t0.[CUENTA] = ?)", {QStringLiteral("a'b")}, 0},
    {"likeFamily",
     "({v_ma_articulos.IDFAMILIA} LIKE '01*' or {v_ma_articulos.IDFAMILIA} LIKE '0_2%*')",
     "((t1.[IDFAMILIA] LIKE ? ESCAPE '\\') OR (t1.[IDFAMILIA] LIKE ? ESCAPE '\\'))",
     {QStringLiteral("01%"), QStringLiteral("0\\_2\\%%")},
     0},
    {"monthList", "({VT_Corvax.Fecha} = '3/2024' )", "(t0.[Fecha] = ?)", {QStringLiteral("3/2024")}, 0},
    {"inList",
     "{VT_Corvax.UNEGOCIO} in ['0001', '0003']",
     "(t0.[UNEGOCIO] IN (?, ?))",
     {QStringLiteral("0001"), QStringLiteral("0003")},
     0},
    {"notAndTrim",
     "not (TrimLeft(TrimRight({VT_Corvax.CUENTA})) >= 'a')",
     "(NOT (LTRIM(RTRIM(t0.[CUENTA])) >= ?))",
     {QStringLiteral("a")},
     0},
    {"fieldToField", "{MA_CUENTASADIC_1.ZONA} = {VT_Corvax.ZONA}", "(t2.[ZONA] = t0.[ZONA])", {}, 0},
    {"isNull", "not isnull({V_MA_ARTICULOS.CUENTAPROVEEDOR})", "(NOT (t1.[CUENTAPROVEEDOR] IS NULL))", {}, 0},
    {"germanDecimal", "{VT_Corvax.Consumo} > 1.5", "(t0.[Consumo] > ?)", {1.5}, 0},
    {"formulaConstantFolded",
     "{@MonedaOrigen} = 1 and {VT_Corvax.CUENTA} = 'x'",
     "(1=1) AND (t0.[CUENTA] = ?)",
     {QStringLiteral("x")},
     0},
    {"monthYear",
     "Month({VT_Corvax.FECHA}) = 3 and Year({VT_Corvax.FECHA}) = 2024",
     "(MONTH(t0.[FECHA]) = ?) AND (YEAR(t0.[FECHA]) = ?)",
     {3.0, 2024.0},
     0},
    {"untranslatableStaysForRows",
     "{VT_Corvax.CUENTA} = 'x' and {VT_Corvax.CUENTA} & 'a' = 'xa'",
     "(t0.[CUENTA] = ?)",
     {QStringLiteral("x")},
     1},
};

void PrintTo(const SqlRow &row, std::ostream *os)
{
    *os << row.name;
}

INSTANTIATE_TEST_SUITE_P(Table, SelectionToSql, ::testing::ValuesIn(kSql),
                         [](const auto &info) { return std::string(info.param.name); });

// The bound value must stay the double 1.5 under a locale with a decimal comma.
TEST(SelectionSql, GermanLocaleKeepsBoundNumber)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    SelectionSql sel;
    FormulaError error;
    ASSERT_TRUE(translateSelection(parseFormula(QStringLiteral("{VT_Corvax.Consumo} = 1.5"), &error), sqlContext(),
                                   &sel, &error));
    ASSERT_EQ(sel.params.size(), 1);
    EXPECT_EQ(sel.params.first().toDouble(), 1.5);
    QLocale::setDefault(saved);
}

// The token is the unknown field with its braces, and it starts at column 30. {VT_Corvax.CUENTA}
// takes columns 1 to 18, and " = 'a' and " takes 19 to 29.
TEST(SelectionSql, UnknownTableIsAnErrorWithPosition)
{
    FormulaError error;
    SelectionSql sel;
    const NodePtr n = parseFormula(QStringLiteral("{VT_Corvax.CUENTA} = 'a' and {OTRA.X} = 1"), &error);
    EXPECT_FALSE(translateSelection(n, sqlContext(), &sel, &error));
    EXPECT_EQ(error.position, 30);
    EXPECT_EQ(error.token, QStringLiteral("{OTRA.X}"));
}

// Deepest nesting of parentheses in a text.
int nesting(const QString &sql)
{
    int depth = 0, deepest = 0;
    for (const QChar c : sql) {
        if (c == QLatin1Char('('))
            deepest = std::max(deepest, ++depth);
        else if (c == QLatin1Char(')'))
            --depth;
    }
    return deepest;
}

// Selections with thousands of "or" terms (one per month of 120 years, one
// per code of a wide range) parse, evaluate and become SQL without nesting
// one level per term.
TEST(SelectionSql, ThousandsOfTermsNestOnlyAFewLevels)
{
    // 1900 to 2025 is 126 years, giving 126 × 12 = 1512 month terms. There are also 5000 patterns,
    // '0001*' through '5000*'.
    QStringList months, patterns;
    for (int y = 1900; y <= 2025; ++y)
        for (int m = 1; m <= 12; ++m)
            months << QStringLiteral("{VT_Corvax.Fecha} = '%1/%2'").arg(m).arg(y);
    for (int k = 1; k <= 5000; ++k)
        patterns << QStringLiteral("{v_ma_articulos.IDFAMILIA} LIKE '%1*'").arg(k, 4, 10, QLatin1Char('0'));
    const QString formula = QStringLiteral("{VT_Corvax.CUENTA} = 'c' and (") + months.join(QStringLiteral(" or "))
        + QStringLiteral(") and (") + patterns.join(QStringLiteral(" or ")) + QLatin1Char(')');
    FormulaError error;
    const NodePtr n = parseFormula(formula, &error);
    ASSERT_TRUE(n) << error.text().toStdString();

    SelectionSql sel;
    ASSERT_TRUE(translateSelection(n, sqlContext(), &sel, &error)) << error.text().toStdString();
    EXPECT_TRUE(sel.residual.isEmpty());
    // The months are one IN list; the patterns are grouped by halves.
    EXPECT_TRUE(sel.where.contains(QStringLiteral("(t0.[Fecha] IN (?, ?")));
    EXPECT_EQ(sel.where.count(QStringLiteral("t0.[Fecha]")), 1);
    // 1 for 'c', plus 1512 months, plus 5000 patterns, gives 6513 bound values.
    EXPECT_EQ(sel.params.size(), 1 + months.size() + patterns.size());
    EXPECT_LE(nesting(sel.where), 14);

    // '7/2025' matches one month term, '499901' matches the pattern '4999*', and CUENTA reads 'c',
    // so the whole selection is true.
    EvalContext ctx;
    ctx.field = [](const QString &, const QString &field, bool *found) -> QVariant {
        *found = true;
        if (field.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("7/2025");
        if (field.compare(QLatin1String("IDFAMILIA"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("499901");
        return QStringLiteral("c");
    };
    EXPECT_EQ(evaluate(n, ctx, &error), QVariant(true)) << error.text().toStdString();
    // '1/2026' is past every month term, so the month group is false and the selection is false.
    ctx.field = [](const QString &, const QString &field, bool *found) -> QVariant {
        *found = true;
        return field.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0 ? QStringLiteral("1/2026")
                                                                               : QStringLiteral("c");
    };
    EXPECT_EQ(evaluate(n, ctx, &error), QVariant(false));
}

// Month and year read the "m/yyyy" period of a monthly statistics row.
TEST(FormulaValues, MonthAndYearOfAMonthlyPeriod)
{
    FormulaError error;
    const NodePtr n = parseFormula(QStringLiteral("month({VT_CORVAX.FECHA}) & '/' & year({VT_CORVAX.FECHA})"), &error);
    ASSERT_TRUE(n);
    // The same period "3/2024" must come from an "m/yyyy" text, an ISO date text and a QDate.
    for (const QVariant &v :
         {QVariant(QStringLiteral("3/2024")), QVariant(QStringLiteral("2024-03-15")), QVariant(QDate(2024, 3, 1))}) {
        EvalContext ctx;
        ctx.field = [v](const QString &, const QString &, bool *found) {
            *found = true;
            return v;
        };
        EXPECT_EQ(evaluate(n, ctx, &error).toString(), QStringLiteral("3/2024")) << error.text().toStdString();
    }
    EvalContext bad;
    // Month 13 is not a valid period, so the formula must fail rather than answer.
    bad.field = [](const QString &, const QString &, bool *found) {
        *found = true;
        return QVariant(QStringLiteral("13/2024"));
    };
    evaluate(n, bad, &error);
    EXPECT_TRUE(error.isSet());
}

TEST(ValueSql, ColumnFormulaBecomesSqlExpression)
{
    FormulaError error;
    // MonedaOrigen folds to 1, so only the then branch becomes SQL. The divisor goes through
    // NULLIF(..., 0), so a zero quotation gives SQL NULL, just as 1 / 0 gives null in the
    // evaluator. The literal -1 is bound as the one parameter.
    const NodePtr n =
        parseFormula(QStringLiteral("if {@MonedaOrigen} =1 then tonumber(({VT_Corvax.Consumo}*-1) / "
                                    "tonumber({VT_Corvax.ArtCotizacion}))  Else  tonumber({VT_Corvax.Consumo}*-1)"),
                     &error);
    ASSERT_TRUE(n);
    SqlText sql;
    ASSERT_EQ(toSql(n, sqlContext(), &sql, &error), SqlResult::Ok);
    EXPECT_EQ(sql.sql.toStdString(),
              "CAST((CAST((t0.[Consumo] * ?) AS FLOAT) / NULLIF(CAST(t0.[ArtCotizacion] AS FLOAT), 0)) AS FLOAT)");
    EXPECT_EQ(sql.params, QVariantList{-1.0});
}

} // namespace
