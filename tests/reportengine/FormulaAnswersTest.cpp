// The formula language's answers, table by table: every function and
// operator the definitions and the window's formulas use (and the rest of
// the language's), on no values, texts, numbers, days and booleans of a
// row, and its failures with their position and token. Each answer is the
// one the language gave when formulas were still walked node by node,
// before they were compiled: a formula is worked out the same whether its
// fields are read by name through a context or by position from a row.
#include "Formula.h"

#include <QDate>
#include <QDateTime>
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

// The row every formula of the table reads (as the database gives its
// values: a NULL as a null text, whole numbers as qlonglong).
QVariant tableField(const QString &table, const QString &field, bool *found)
{
    // Keys are "table.field" in lower case, and tableField lowercases its lookup the same way. Two
    // kinds of null are kept apart here. t.nulo is a variant with no type, which describe shows as
    // "null". t.nulotexto is a typed but empty QString variant, shown as "null QString".
    static const QHash<QString, QVariant> row{
        {QStringLiteral("t.nulo"), QVariant()},
        {QStringLiteral("t.nulotexto"), QVariant(QMetaType::fromType<QString>())},
        {QStringLiteral("t.texto"), QStringLiteral("  Aceite de Girasol  ")},
        {QStringLiteral("t.codigo"), QStringLiteral("100001")},
        {QStringLiteral("t.vacio"), QString(QLatin1String(""))},
        {QStringLiteral("t.numero"), 12.5},
        {QStringLiteral("t.negativo"), -3.75},
        {QStringLiteral("t.entero"), qlonglong(42)},
        {QStringLiteral("t.grande"), qlonglong(12345678901234567LL)},
        {QStringLiteral("t.cero"), 0.0},
        {QStringLiteral("t.fecha"), QDate(2024, 3, 15)},
        {QStringLiteral("t.fechahora"), QDateTime(QDate(2024, 3, 15), QTime(10, 30))},
        {QStringLiteral("t.fechatexto"), QStringLiteral("2024-03-15")},
        {QStringLiteral("t.mes"), QStringLiteral("3/2024")},
        {QStringLiteral("t.verdad"), true},
        {QStringLiteral("t.numtexto"), QStringLiteral(" 7.25 ")},
        {QStringLiteral("t.blob"), QByteArray("ab")},
        {QStringLiteral("v_ma_articulos.idarticulo"), QStringLiteral("100001  ")},
        {QStringLiteral("v_ma_articulos.descripcion"), QStringLiteral(" ACEITE DE GIRASOL 1,5 L")},
    };
    // Built in lower case, so {T.Texto} and {V_MA_ARTICULOS.DESCRIPCION} reach the same entries
    // whatever case the formula uses.
    const auto it = row.constFind((table + QLatin1Char('.') + field).toLower());
    *found = it != row.constEnd();
    // An unknown name returns an invalid variant with found false. The table expects "campo
    // desconocido" for such fields, by name and by position alike.
    return *found ? *it : QVariant();
}

// A value as the table writes it: its kind and what it holds.
QString describe(const QVariant &v)
{
    // This test comes before isNull, because a variant with no type is also null. It must read
    // "null", not "null " with an empty type name.
    if (!v.isValid())
        return QStringLiteral("null");
    if (v.isNull())
        return QStringLiteral("null ") + QLatin1String(v.typeName());
    switch (v.typeId()) {
    // Seventeen significant digits show the exact double the language produced, e.g. 0.1 + 0.2 as
    // 0.30000000000000004 and Round(2.675, 2) as 2.6800000000000002.
    case QMetaType::Double: return QStringLiteral("number ") + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::QString:
        // A text variant that passed the isNull test can still hold a null QString. That is what
        // Left or Mid give on a null field or past the end, so it gets a kind of its own.
        return v.toString().isNull() ? QStringLiteral("text (null)") : QStringLiteral("text '%1'").arg(v.toString());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("bool true") : QStringLiteral("bool false");
    case QMetaType::QDate:
        // An invalid date is named rather than printed empty, so date arithmetic that overflows
        // shows as "date (invalid)".
        return v.toDate().isValid() ? QStringLiteral("date ") + v.toDate().toString(Qt::ISODate)
                                    : QStringLiteral("date (invalid)");
    case QMetaType::QDateTime: return QStringLiteral("datetime ") + v.toDateTime().toString(Qt::ISODate);
    case QMetaType::LongLong: return QStringLiteral("longlong ") + QString::number(v.toLongLong());
    // Bytes are read as Latin-1, so {T.Blob} prints as 'ab'.
    case QMetaType::QByteArray: return QStringLiteral("bytes '%1'").arg(QString::fromLatin1(v.toByteArray()));
    // A list is described item by item, recursively, e.g. "[1, 'a', {T.Fecha}]" gives "list
    // [number 1, text 'a', date 2024-03-15]".
    case QMetaType::QVariantList: {
        QStringList items;
        for (const QVariant &i : v.toList())
            items << describe(i);
        return QStringLiteral("list [%1]").arg(items.join(QStringLiteral(", ")));
    }
    // Any other type shows by its type name, so an unexpected kind fails the comparison with its
    // name visible.
    default: return QStringLiteral("other ") + QLatin1String(v.typeName());
    }
}

// A set error replaces the value. The result is "error <position> '<token>': <message>", with the
// position counted from 1. For "'a' * 2" the '*' is the fifth character, which gives "error 5 '*':
// se esperaba un número".
QString answer(const QVariant &v, const FormulaError &e)
{
    if (e.isSet())
        return QStringLiteral("error %1 '%2': %3").arg(e.position).arg(e.token, e.message);
    return describe(v);
}

// Functions registered on variants: the kinds of the arguments as they reach
// one, and a failure one reports.
QVariant tipoDe(const QVariantList &a, QString *)
{
    QStringList out;
    for (const QVariant &v : a)
        out << describe(v);
    return out.join(QStringLiteral("; "));
}

// Sets the error message and still returns 5.0. The table expects the error to win over that
// value, e.g. "error 1 'falla': falla pedida con number 1".
QVariant falla(const QVariantList &a, QString *error)
{
    *error = QStringLiteral("falla pedida con ") + describe(a.value(0));
    return 5.0;
}

// The context serves three things. Fields come from tableField. Formulas are MonedaOrigen (1.0)
// and Titulo ('Ventas'), matched without case. Parameters are FHD and Nombre, matched with case.
// Each callback sets found true first and resets it to false only for names it does not know.
EvalContext tableContext()
{
    EvalContext c;
    c.field = tableField;
    c.formula = [](const QString &name, bool *found, FormulaError *) -> QVariant {
        *found = true;
        if (name.compare(QLatin1String("MonedaOrigen"), Qt::CaseInsensitive) == 0)
            return 1.0;
        if (name.compare(QLatin1String("Titulo"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("Ventas");
        *found = false;
        return QVariant();
    };
    c.parameter = [](const QString &name, bool *found) -> QVariant {
        *found = true;
        if (name == QLatin1String("FHD"))
            return QDate(2024, 3, 1);
        if (name == QLatin1String("Nombre"))
            return QStringLiteral("Ana");
        *found = false;
        return QVariant();
    };
    return c;
}

// The table's fields read by position, as the grouping reads a row's keys.
class TableRow : public FormulaRow {
public:
    // Returns the value stored for a slot that fieldSlots handed out. The slot is an index into
    // m_values.
    const QVariant &value(int slot) override { return m_values[size_t(slot)]; }
    // The returned callback is given a field node. It looks the field up once in the same table
    // row, appends the value, and returns its index as the slot. For an unknown field it returns
    // kUnknownField and stores nothing. It captures this, so the TableRow must outlive every use
    // of the callback and of the formula compiled with it.
    CompiledFormula::FieldSlot fieldSlots()
    {
        return [this](const Node &field, QVariant *) {
            bool found = false;
            const QVariant v = tableField(field.name, field.field, &found);
            if (!found)
                return CompiledFormula::kUnknownField;
            m_values.push_back(v);
            return int(m_values.size()) - 1;
        };
    }

private:
    // Values in the order their slots were handed out: the first field found gets slot 0, the next
    // slot 1.
    std::vector<QVariant> m_values;
};

// One table row: a formula and the answer text it must give. Both are UTF-8, since some formulas
// and messages hold accented letters.
struct AnswerRow {
    const char *formula;
    const char *answer;
};

class FormulaAnswers : public ::testing::TestWithParam<AnswerRow> {
protected:
    // Registers the two extra functions once before any row runs. TipoDe takes 0 to 3 arguments
    // and Falla exactly 1. Their names must be known when formulas are parsed, and calls outside
    // those counts are argument-count errors.
    static void SetUpTestSuite()
    {
        registerFunction(QStringLiteral("TipoDe"), 0, 3, tipoDe);
        registerFunction(QStringLiteral("Falla"), 1, 1, falla);
    }
};

// Each row is parsed once and then answered twice. The first answer evaluates by name through the
// context. The second compiles the tree with TableRow slots and evaluates by position. Both answer
// texts must equal the row's expected text.
TEST_P(FormulaAnswers, ByNameAndByPosition)
{
    const QString formula = QString::fromUtf8(GetParam().formula);
    const QString expected = QString::fromUtf8(GetParam().answer);
    FormulaError error;
    const NodePtr tree = parseFormula(formula, &error);
    // A row whose formula fails to parse stops here. Every row in kAnswers therefore parses, and
    // its "error" answers are evaluation failures.
    ASSERT_TRUE(tree) << error.text().toStdString();
    const EvalContext context = tableContext();
    const QVariant byName = evaluate(tree, context, &error);
    EXPECT_EQ(answer(byName, error), expected) << formula.toStdString();
    // A fresh row per test, so slot numbers start at 0 for each formula.
    TableRow row;
    const CompiledFormula compiled(tree, row.fieldSlots());
    // A separate error object, so an error left by the evaluation by name cannot show up in the
    // answer by position.
    FormulaError positionError;
    // The context is still passed, since {@...} formulas and {?...} parameters are read through it
    // and not from slots.
    const QVariant byPosition = compiled.evaluate(context, &positionError, &row);
    EXPECT_EQ(answer(byPosition, positionError), expected) << formula.toStdString();
}

// Some of the rules the expected answers pin down. Text comparison ignores case and trailing
// spaces ('a' <= 'a  ' is true). Any comparison with a null is false. '+' with a text joins texts,
// while '-' converts to numbers. '&' treats null as empty. Worked days: {T.Fecha} - Date(2024, 1,
// 1) is 31 + 29 + 14 = 74, and March 15 + 42 days is April 26.
const AnswerRow kAnswers[] = {
    {"trim({T.Texto})", "text 'Aceite de Girasol'"},
    {"trim({T.Nulo})", "null"},
    {"trim({T.NuloTexto})", "null"},
    {"trim({T.Numero})", "text '12.5'"},
    {"trim({T.Entero})", "text '42'"},
    {"trim({T.Fecha})", "text '15/03/2024'"},
    {"trim({T.Vacio})", "text ''"},
    {"trim('   ')", "text ''"},
    {"TrimLeft({T.Texto}) & '|'", "text 'Aceite de Girasol  |'"},
    {"TrimRight({T.Texto}) & '|'", "text '  Aceite de Girasol|'"},
    {"LTrim('  a b  ') & '|' & RTrim('  a b  ') & '|'", "text 'a b  |  a b|'"},
    {"LTrim({T.Nulo})", "null"},
    {"UpperCase({T.Texto})", "text '  ACEITE DE GIRASOL  '"},
    {"UCase('año ñandú')", "text 'AÑO ÑANDÚ'"},
    {"LowerCase('ÁRBOL Ñ')", "text 'árbol ñ'"},
    {"LCase({T.Codigo})", "text '100001'"},
    {"UpperCase({T.Nulo})", "null"},
    {"UpperCase({T.Verdad})", "text 'TRUE'"},
    {"IsNull({T.Nulo})", "bool true"},
    {"IsNull({T.NuloTexto})", "bool true"},
    {"IsNull({T.Vacio})", "bool false"},
    {"IsNull({T.Cero})", "bool false"},
    {"ISNULL({T.Texto}) or trim({T.Texto}) = ''", "bool false"},
    {"Length({T.Texto})", "number 21"},
    {"Len({T.Nulo})", "null"},
    {"Len({T.Numero})", "number 4"},
    {"Len({T.Fecha})", "number 10"},
    {"Left({T.Texto}, 5)", "text '  Ace'"},
    {"Left({T.Codigo}, 2.9)", "text '10'"},
    {"Left({T.Codigo}, -1)", "text ''"},
    {"Left({T.Nulo}, 2)", "text (null)"},
    {"Left({T.Codigo}, '3')", "text '100'"},
    {"Left({T.Codigo})", "error 1 'left': número de argumentos incorrecto"},
    {"Right({T.Codigo}, 3)", "text '001'"},
    {"Right({T.Numero}, 2)", "text '.5'"},
    {"Right('0' & Month({T.Fecha}), 2)", "text '03'"},
    {"Mid({T.Codigo}, 2)", "text '00001'"},
    {"Mid({T.Codigo}, 2, 3)", "text '000'"},
    {"Mid({T.Codigo}, 0, 2)", "text '10'"},
    {"Mid({T.Codigo}, 10)", "text (null)"},
    {"Mid({T.Nulo}, 1, 1)", "text (null)"},
    {"ToNumber({T.NumTexto})", "number 7.25"},
    {"ToNumber({T.Codigo}) + 1", "number 100002"},
    {"ToNumber({T.Nulo})", "null"},
    {"ToNumber({T.Verdad})", "number 1"},
    {"ToNumber({T.Entero}) / 8", "number 5.25"},
    {"ToNumber({T.Texto})", "error 1 'tonumber': el texto no es un número: '  Aceite de Girasol  '"},
    {"ToNumber({T.Fecha})", "error 1 'tonumber': el texto no es un número: '15/03/2024'"},
    {"CDbl('1e3')", "number 1000"},
    {"ToNumber('1e400')", "error 1 'tonumber': el texto no es un número: '1e400'"},
    {"Val('12abc')", "number 0"},
    {"Val({T.NumTexto})", "number 7.25"},
    {"Val({T.Nulo})", "number 0"},
    {"Val({T.Verdad})", "number 1"},
    {"ToText({T.Numero})", "text '12.5'"},
    {"ToText({T.Numero}, 3)", "text '12.500'"},
    {"ToText({T.Entero}, 1)", "text '42.0'"},
    {"ToText({T.Texto}, 2)", "text '  Aceite de Girasol  '"},
    {"ToText({T.Fecha})", "text '15/03/2024'"},
    {"ToText({T.Nulo})", "null"},
    {"CStr({T.Verdad})", "text 'True'"},
    {"ToText({T.Grande})", "text '1.23456789012346e+16'"},
    {"ToText(1/3)", "text '0.333333333333333'"},
    {"ToText(1000000000000000)", "text '1e+15'"},
    {"ToText(-0.5)", "text '-0.5'"},
    {"Abs({T.Negativo})", "number 3.75"},
    {"Abs({T.Nulo})", "null"},
    {"Abs('x')", "error 1 'abs': se esperaba un número"},
    {"Abs({T.NumTexto})", "number 7.25"},
    {"Int({T.Negativo})", "number -4"},
    {"Int(2.5)", "number 2"},
    {"Truncate({T.Negativo})", "number -3"},
    {"Round({T.Numero})", "number 12"},
    {"Round(2.675, 2)", "number 2.6800000000000002"},
    {"Round({T.Negativo}, 1)", "number -3.7999999999999998"},
    {"Round({T.Nulo}, 2)", "null"},
    {"Round({T.Codigo}, -3)", "number 100000"},
    {"Round('x', 1)", "number 0"},
    {"Year({T.Fecha})", "number 2024"},
    {"Month({T.FechaHora})", "number 3"},
    {"Day({T.FechaTexto})", "number 15"},
    {"Year({T.Mes})", "number 2024"},
    {"Month({T.Mes})", "number 3"},
    {"Month(' 12/2025 ')", "number 12"},
    {"Year({T.Nulo})", "null"},
    {"Year({T.Texto})", "error 1 'year': se esperaba una fecha"},
    {"Year({T.Numero})", "error 1 'year': se esperaba una fecha"},
    {"Date(Year({T.Fecha}), Month({T.Fecha}), 1)", "date 2024-03-01"},
    {"Date(2024, 2, 29)", "date 2024-02-29"},
    {"Date(2023, 2, 29)", "error 1 'date': fecha no válida"},
    {"Date({T.FechaTexto})", "date 2024-03-15"},
    {"Date({T.Mes})", "error 1 'date': fecha no válida"},
    {"Date('15/03/2024')", "date 2024-03-15"},
    {"Date({T.FechaHora})", "date 2024-03-15"},
    {"Date(2024, 3)", "error 1 'date': fecha no válida"},
    {"CDate(2024.9, 3.9, 1.2)", "date 2024-03-01"},
    {"IsNull(CurrentDate)", "bool false"},
    {"CurrentDate > Date(2024, 1, 1)", "bool true"},
    {"{T.Fecha} + 1", "date 2024-03-16"},
    {"{T.Fecha} - 1", "date 2024-03-14"},
    {"{T.Fecha} - Date(2024, 1, 1)", "number 74"},
    {"{T.FechaHora} - {T.Fecha}", "number 0"},
    {"{T.Fecha} + {T.Entero}", "date 2024-04-26"},
    {"{T.Fecha} - 'x'", "error 11 '-': se esperaba un número"},
    {"{T.Fecha} * 2", "error 11 '*': se esperaba un número"},
    {"{T.Fecha} + 1000000000000000 * 1000000000000000", "date (invalid)"},
    {"{T.Fecha} = {T.FechaTexto}", "bool true"},
    {"{T.Fecha} >= Date(2024,03,01) and {T.Fecha} <= Date(2024,03,31)", "bool true"},
    {"{T.Fecha} < '2024-03-16'", "bool true"},
    {"{T.Fecha} > {?FHD}", "bool true"},
    {"{T.FechaHora} = {T.Fecha}", "bool true"},
    {"{T.Fecha} & ' ' & {T.Texto}", "text '15/03/2024   Aceite de Girasol  '"},
    {"{T.Mes} = '3/2024'", "bool true"},
    {"{T.Numero} = 12.5", "bool true"},
    {"{T.Numero} = '12.5'", "bool true"},
    {"{T.NumTexto} = 7.25", "bool true"},
    {"{T.Entero} = 42", "bool true"},
    {"{T.Entero} < {T.Grande}", "bool true"},
    {"{T.Codigo} < 2", "bool false"},
    {"{T.Codigo} = '100001 '", "bool true"},
    {"{T.Texto} = '  aceite de girasol'", "bool true"},
    {"{T.Texto} <> '  ACEITE DE GIRASOL'", "bool false"},
    {"'abc' < 'ABD'", "bool true"},
    {"'b' > 'A'", "bool true"},
    {"'a' <= 'a  '", "bool true"},
    {"{T.Nulo} = {T.Nulo}", "bool false"},
    {"{T.Nulo} <> 1", "bool false"},
    {"{T.NuloTexto} = ''", "bool false"},
    {"{T.Vacio} = ''", "bool true"},
    {"{T.Verdad} = true", "bool true"},
    {"{T.Verdad} = 'x'", "bool false"},
    {"{T.Verdad} > 0", "bool true"},
    {"true = 'true'", "bool true"},
    {"false < true", "bool true"},
    {"{T.Cero} = false", "bool true"},
    {"{T.Blob} = 'ab'", "bool true"},
    {"{T.Numero} + {T.Negativo}", "number 8.75"},
    {"{T.Numero} - {T.Entero}", "number -29.5"},
    {"{T.Numero} * -1", "number -12.5"},
    {"{T.Numero} / {T.Cero}", "null"},
    {"{T.Numero} / 4", "number 3.125"},
    {"0.1 + 0.2", "number 0.30000000000000004"},
    {"{T.Entero} * {T.Entero}", "number 1764"},
    {"{T.Grande} + 1", "number 12345678901234568"},
    {"{T.Numero} + {T.Nulo}", "null"},
    {"{T.Nulo} * 2", "null"},
    {"{T.Codigo} + 1", "text '1000011'"},
    {"{T.Codigo} - 1", "number 100000"},
    {"{T.NumTexto} * 2", "number 14.5"},
    {"'a' * 2", "error 5 '*': se esperaba un número"},
    {"'a' + 'b'", "text 'ab'"},
    {"'a' + 1", "text 'a1'"},
    {"1 + 'a'", "text '1a'"},
    {"{T.Verdad} + 1", "text 'True1'"},
    {"{T.Verdad} + {T.Verdad}", "text 'TrueTrue'"},
    {"{T.Texto} + {T.Nulo}", "null"},
    {"-{T.Numero}", "number -12.5"},
    {"-{T.Nulo}", "null"},
    {"-{T.NumTexto}", "number -7.25"},
    {"-'x'", "error 1 '-': se esperaba un número"},
    {"- -{T.Entero}", "number 42"},
    {"not {T.Verdad}", "bool false"},
    {"not {T.Nulo}", "bool true"},
    {"not 'true'", "bool false"},
    {"not ' TRUE '", "bool false"},
    {"not 'si'", "bool true"},
    {"not 0", "bool true"},
    {"not '0'", "bool true"},
    {"not {T.Fecha}", "bool true"},
    {"{T.Texto} & {T.Nulo} & '|'", "text '  Aceite de Girasol  |'"},
    {"{T.Nulo} & {T.Nulo}", "text (null)"},
    {"IsNull({T.Nulo} & {T.Nulo})", "bool false"},
    {"{T.Numero} & {T.Entero} & {T.Verdad}", "text '12.542True'"},
    {"1 & 2", "text '12'"},
    {"{T.Cero} & '-' & -0.0", "text '0-0'"},
    {"'x' & 1000000000000000", "text 'x1e+15'"},
    {"'x' & 999999999999999.5", "text 'x1e+15'"},
    {"'x' & 1/3", "text 'x0.333333333333333'"},
    {"trim({V_MA_ARTICULOS.IdArticulo}) & '-' & trim({V_MA_ARTICULOS.DESCRIPCION})",
     "text '100001-ACEITE DE GIRASOL 1,5 L'"},
    {"{T.Texto} like '*girasol*'", "bool true"},
    {"{T.Texto} like '*GIRASOL'", "bool false"},
    {"{T.Texto} like '  A?eite*'", "bool true"},
    {"UpperCase({T.Texto}) like ('*' & UpperCase(trim('de')) & '*')", "bool true"},
    {"{T.Texto} not like '*maiz*'", "bool true"},
    {"{T.Nulo} like '*'", "bool false"},
    {"'x' like {T.Nulo}", "bool false"},
    {"{T.Numero} like '12*'", "bool true"},
    {"{T.Fecha} like '15/*'", "bool true"},
    {"{T.Codigo} in ['100001', '2']", "bool true"},
    {"{T.Codigo} in ['100001 ', 2]", "bool true"},
    {"{T.Entero} in [1, 42.0]", "bool true"},
    {"{T.Nulo} in [{T.Nulo}]", "bool false"},
    {"'z' not in ['a', 'b']", "bool true"},
    {"{T.Fecha} in [Date(2024,3,15)]", "bool true"},
    {"1 in 1", "bool true"},
    {"1 in [1, ToNumber('x')]", "error 10 'tonumber': el texto no es un número: 'x'"},
    {"1 in [ToNumber('x'), 1]", "error 7 'tonumber': el texto no es un número: 'x'"},
    {"{T.Codigo} in []", "bool false"},
    {"[1, 'a', {T.Fecha}]", "list [number 1, text 'a', date 2024-03-15]"},
    {"[1, ToNumber('x')]", "error 5 'tonumber': el texto no es un número: 'x'"},
    {"if {T.Verdad} then 'si' else 'no'", "text 'si'"},
    {"if {T.Nulo} then 'si' else 'no'", "text 'no'"},
    {"if {T.Cero} then 'si'", "null"},
    {"if 'TRUE' then 1 else 2", "number 1"},
    {"if {@MonedaOrigen} = 1 then tonumber(({T.Numero} * -1) / tonumber({T.Entero})) else 0",
     "number -0.29761904761904762"},
    {"if false then ToNumber('x') else 3", "number 3"},
    {"if ToNumber('x') = 1 then 1 else 2", "error 4 'tonumber': el texto no es un número: 'x'"},
    {"if true then {T.NoExiste} else 1", "error 14 '{T.NoExiste}': campo desconocido"},
    {"if false then {T.NoExiste} else 1", "number 1"},
    {"{T.Verdad} and {T.Cero}", "bool false"},
    {"{T.Cero} and ToNumber('x')", "bool false"},
    {"{T.Verdad} or ToNumber('x')", "bool true"},
    {"{T.Cero} or {T.Nulo} or 'true'", "bool true"},
    {"{T.Nulo} or 0 or ''", "bool false"},
    {"1 and 2 and 'a'", "bool false"},
    {"{T.Texto} = 'x' or {T.Codigo} = '100001' or {T.Entero} = 1", "bool true"},
    {"not ({T.Numero} > 1 and {T.Numero} < 2) or {T.Codigo} like '10*'", "bool true"},
    {"{@MonedaOrigen}", "number 1"},
    {"{@MonedaOrigen} * 3", "number 3"},
    {"{@Titulo} & '!'", "text 'Ventas!'"},
    {"{@NoExiste}", "error 1 '{@NoExiste}': fórmula desconocida"},
    {"{?FHD}", "date 2024-03-01"},
    {"{?Nombre} & '.'", "text 'Ana.'"},
    {"Year({?FHD}) * 100 + Month({?FHD})", "number 202403"},
    {"{?NoExiste}", "error 1 '{?NoExiste}': parámetro desconocido"},
    {"{T.NoExiste}", "error 1 '{T.NoExiste}': campo desconocido"},
    {"{T.NoExiste} = 1", "error 1 '{T.NoExiste}': campo desconocido"},
    {"1 + {T.NoExiste}", "error 5 '{T.NoExiste}': campo desconocido"},
    {"Left('abc')", "error 1 'left': número de argumentos incorrecto"},
    {"Mid('abc', 1, 2, 3)", "error 1 'mid': número de argumentos incorrecto"},
    {"ToNumber('abc') + 1", "error 1 'tonumber': el texto no es un número: 'abc'"},
    {"Year('xx')", "error 1 'year': se esperaba una fecha"},
    {"Date(2024, 2, 30)", "error 1 'date': fecha no válida"},
    {"Date('xx')", "error 1 'date': fecha no válida"},
    {"1 / ({T.Numero} - 12.5)", "null"},
    {"TipoDe({T.Entero})", "text 'longlong 42'"},
    {"TipoDe({T.Grande}, {T.Numero})", "text 'longlong 12345678901234567; number 12.5'"},
    {"TipoDe({T.Nulo}, {T.NuloTexto}, {T.Fecha})", "text 'null; null QString; date 2024-03-15'"},
    {"TipoDe({T.FechaHora}, {T.Verdad}, {T.Blob})", "text 'datetime 2024-03-15T10:30:00; bool true; bytes 'ab''"},
    {"TipoDe([1, 'a'], 1/3)", "text 'list [number 1, text 'a']; number 0.33333333333333331'"},
    {"TipoDe(TipoDe({T.Codigo}))", "text 'text 'text '100001'''"},
    {"Falla(1)", "error 1 'falla': falla pedida con number 1"},
    {"Falla({T.Nulo}) & 'x'", "error 1 'falla': falla pedida con null"},
    {"ToNumber(TipoDe({T.Numero}))", "error 1 'tonumber': el texto no es un número: 'number 12.5'"},
    {"Len(TipoDe())", "number 0"},
};

// Rows get numbered names, so a failing row is identified by the formula streamed with each
// EXPECT_EQ.
INSTANTIATE_TEST_SUITE_P(Table, FormulaAnswers, ::testing::ValuesIn(kAnswers));

} // namespace
