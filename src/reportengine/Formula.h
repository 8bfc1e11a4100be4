#pragma once
// The report formula language: lexer, parser, interpreter and the
// translation of expressions into parameterised SQL.
//
// Supported: field references {Table.Field}, formula references {@Name},
// parameter references {?Name}, text literals in single or double quotes (a
// doubled quote inside stands for one), numbers with "." as the decimal
// separator (never the locale's), true/false, = <> < > <= >=, and/or/not,
// in [..], like (with * and ?), & and +, - * /, if ... then ... else, and the
// functions of functionNames(); keywords and functions in any case.
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>
#include <functional>
#include <memory>

namespace reportengine {

// An error with its position (1-based character) and the token found there.
struct FormulaError {
    int position = 0;
    QString token;
    QString message;
    bool isSet() const { return !message.isEmpty(); }
    // "Error en la fórmula, posición 7 ('then'): se esperaba una expresión"
    QString text() const;
};

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Node {
    enum Kind { Literal, Field, FormulaRef, Parameter, Unary, Binary, Call, If, List };
    Kind kind = Literal;
    QVariant value;   // Literal
    QString typed;    // Literal number: its digits as written ("900000000000000.82": `value` is ...000.875)
    QString name;     // Field: table; FormulaRef/Parameter: name; Unary/Binary: operator; Call: function
    QString field;    // Field: field name
    int position = 0; // 1-based
    QVector<NodePtr> args;
};

// Parses a whole formula; nullptr with *error on failure (never throws).
NodePtr parseFormula(const QString &text, FormulaError *error);

// Field references of a tree, as "Table.Field" (tables as written); with
// `formula`, also those of the named formulas it refers to.
void collectFields(const NodePtr &node, QStringList *out, const std::function<NodePtr(const QString &)> &formula = {},
                   int depth = 0);
void collectFormulaRefs(const NodePtr &node, QStringList *out);

// Values: double, QString, QDate, bool, or an invalid QVariant for null.
struct EvalContext {
    std::function<QVariant(const QString &table, const QString &field, bool *found)> field;
    std::function<QVariant(const QString &name, bool *found, FormulaError *error)> formula;
    std::function<QVariant(const QString &name, bool *found)> parameter;
};
// Evaluates a tree; an invalid QVariant with *error set on failure.
QVariant evaluate(const NodePtr &node, const EvalContext &ctx, FormulaError *error);

// The values of a row that a compiled formula reads by position.
class FormulaRow {
public:
    virtual ~FormulaRow() = default;
    // The value at `slot` (CompiledFormula's FieldSlot), kept by the row
    // until the evaluation ends.
    virtual const QVariant &value(int slot) = 0;
};

// A tree made ready to be worked out on many rows: each operator, function
// and field reference resolved once, values carried as what they are (a
// number, a text, a day) rather than a variant per step. Its value is the
// one evaluate() gives of the tree, error included.
class CompiledFormula {
public:
    // Where a field reference is read: at its slot among the row's values
    // (>= 0), or kConstantField with *constant set, or kUnknownField (an
    // error when it is read).
    static constexpr int kUnknownField = -1, kConstantField = -2;
    using FieldSlot = std::function<int(const Node &field, QVariant *constant)>;

    CompiledFormula() = default;
    // Without `slot`, fields are read through the context's `field` when
    // evaluated; named formulas and parameters always are.
    explicit CompiledFormula(const NodePtr &tree, const FieldSlot &slot = {});
    // The value on `row` (the fields at their slots); an invalid QVariant
    // with *error set on failure.
    QVariant evaluate(const EvalContext &ctx, FormulaError *error, FormulaRow *row = nullptr) const;
    // Whether its value depends on nothing but the row's values and
    // constants: no field, named formula or parameter read through the
    // context, no function registered from outside. Such a formula may be
    // worked out on several threads at once (each with a row of its own):
    // its operations are only read, and the language's own functions keep
    // nothing between calls.
    bool readsOnlyItsRow() const;

    struct Program;

private:
    std::shared_ptr<const Program> m_program;
};

// Formula-language truth and comparison rules (shared with the renderer).
bool truthValue(const QVariant &v);
QString valueToText(const QVariant &v);
// -1, 0, 1; text compared without regard to case or trailing blanks.
int compareValues(const QVariant &a, const QVariant &b, bool *comparable);

// Functions of the interpreter. More can be registered (document formulas).
using FormulaFunction = std::function<QVariant(const QVariantList &args, QString *error)>;
void registerFunction(const QString &name, int minArgs, int maxArgs, FormulaFunction fn);
QStringList functionNames();

// ---- SQL translation ----
struct SqlText {
    QString sql;
    QVariantList params;
};

struct SqlContext {
    // The SQL text of a field reference ("a2.[IdRubro]"); false with *error
    // when the table is not part of the report or the name is not valid.
    std::function<bool(const QString &table, const QString &field, QString *sql, QString *error)> field;
    // Optional: the values bound by the text `field` gives (a field read
    // through a sub-query); called after `field` succeeded.
    std::function<QVariantList(const QString &table, const QString &field)> fieldParams;
    // The tree of a named formula (inlined), nullptr when the report has none.
    std::function<NodePtr(const QString &name)> formula;
    std::function<QVariant(const QString &name, bool *found)> parameter;
    // Optional: a comparison the caller writes itself (true, *out its SQL
    // condition); false leaves it to the translation.
    std::function<bool(const NodePtr &comparison, SqlText *out)> comparison;
};

enum class SqlResult { Ok, Untranslatable, Error };

// One expression as SQL (constant parts folded into bound values).
SqlResult toSql(const NodePtr &node, const SqlContext &ctx, SqlText *out, FormulaError *error);

// A selection formula: the top-level "and" terms that the database can run
// become `where`; the others stay in `residual`, evaluated per row.
struct SelectionSql {
    QString where; // empty: no condition
    QVariantList params;
    QVector<NodePtr> residual;
};
bool translateSelection(const NodePtr &root, const SqlContext &ctx, SelectionSql *out, FormulaError *error);

// "*" and "?" wildcards to a SQL LIKE pattern with "\" as escape character.
QString likePatternToSql(const QString &pattern);

} // namespace reportengine
