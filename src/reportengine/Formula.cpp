/*
 * Turns formula text into values and into SQL. Text goes through a two-pass lexer, then a
 * recursive-descent parser that builds a Node tree. The tree is either compiled into a flat list
 * of operations that a Run walks for each row, or translated by SqlTranslator into WHERE text with
 * "?" marks and bound values. Subtrees that read no field are worked out at translation time and
 * bound as values. One static function table serves the parser (functionNames), the compiler and
 * registerFunction, so a function must be in it before a formula that calls it is parsed.
 */
#include "Formula.h"

#include "Wildcard.h"

#include <QDate>
#include <QHash>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <optional>

namespace reportengine {

// Joins the 1-based position, the token as written and the message into one text for display.
QString FormulaError::text() const
{
    return QStringLiteral("Error en la fórmula, posición %1 ('%2'): %3").arg(position).arg(token, message);
}

// ====================================================================
// Lexer
// ====================================================================
namespace {

// One token of the formula. For a field, `table` and `field` hold the two halves of the reference.
// For a string, `text` holds the unquoted value.
struct Token {
    enum Type { End, Field, FormulaRef, Parameter, String, Number, Ident, Op };
    Type type = End;
    QString text;  // identifier (lower case), operator, or string value
    QString table; // Field
    QString field; // Field
    double number = 0;
    // 1-based index of the token's first character, used for error positions.
    int position = 1;
    // Kept so that error messages show the token as the user wrote it, including quotes and
    // braces.
    QString raw; // as written
};

// Keeps a reference to the formula text, so the text must outlive the lexer. Tokens are read one
// at a time from the cursor m_index.
class Lexer {
public:
    explicit Lexer(const QString &text) : m_text(text) {}

    // Reads the next token into *out (End at the end of the text, again on
    // every later call); false with *error on text that is no token. The
    // parser asks for tokens as it goes, so a formula of many thousand terms
    // (a period's month list) never holds all its tokens at once; names and
    // operators repeated along it share one copy of their text.
    bool next(Token *out, FormulaError *error)
    {
        // Leading white space of any kind is skipped, so the position recorded below is that of
        // the token itself.
        const int n = m_text.size();
        int &i = m_index;
        while (i < n && m_text.at(i).isSpace())
            ++i;
        Token t;
        t.position = i + 1;
        // The cursor stays at the end, so every later call returns End again without reading past
        // the text.
        if (i >= n) {
            t.type = Token::End;
            *out = t;
            return true;
        }
        const QChar c = m_text.at(i);
        bool ok = true;
        // The first character selects the reader: a brace starts a reference, a quote starts a
        // text, and a digit or ".digit" starts a number. A letter or underscore starts a name, and
        // anything else must be an operator.
        if (c == QLatin1Char('{')) {
            ok = reference(&t, error);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            ok = quoted(&t, error);
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && m_text.at(i + 1).isDigit())) {
            // Digits, then at most one dot with more digits. There is no exponent, so "1e5" reads
            // as the number 1 followed by the name e5. "1.2.3" reads as 1.2 followed by the number
            // .3.
            int j = i;
            while (j < n && m_text.at(j).isDigit())
                ++j;
            if (j < n && m_text.at(j) == QLatin1Char('.')) {
                ++j;
                while (j < n && m_text.at(j).isDigit())
                    ++j;
            }
            t.type = Token::Number;
            t.raw = m_text.mid(i, j - i);
            // QString::toDouble always reads "." as the decimal point.
            t.number = t.raw.toDouble();
            i = j;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && (m_text.at(j).isLetterOrNumber() || m_text.at(j) == QLatin1Char('_')))
                ++j;
            t.type = Token::Ident;
            t.raw = m_text.mid(i, j - i);
            t.text = t.raw.toLower();
            i = j;
        } else {
            ok = symbol(&t, error);
        }
        if (!ok)
            return false;
        // Only names, operators and field parts are interned. Number and string tokens keep their
        // own copies.
        if (t.type != Token::String && t.type != Token::Number) {
            t.text = shared(t.text);
            t.table = shared(t.table);
            t.field = shared(t.field);
            t.raw = shared(t.raw);
        }
        *out = t;
        return true;
    }

    // Every token of the text is one; false with *error at the first that
    // is not. The parser then reads the text again from its start.
    bool check(FormulaError *error)
    {
        // A validation pass over the whole text, so the parser can later read tokens without
        // handling lexer errors. m_shared is not cleared on reset, so the names interned here are
        // reused on the second pass.
        Token t;
        do {
            if (!next(&t, error))
                return false;
        } while (t.type != Token::End);
        // Rewinding lets the parser start again from the first token.
        m_index = 0;
        return true;
    }

private:
    // {Table.Field}, {@Formula} or {?Parameter} at m_index.
    bool reference(Token *t, FormulaError *error)
    {
        // The first '}' after the brace closes the reference, so a name can never contain '}'. The
        // error token shows at most 12 characters from the brace.
        int &i = m_index;
        const int close = m_text.indexOf(QLatin1Char('}'), i + 1);
        if (close < 0)
            return fail(error, i, m_text.mid(i, 12), QStringLiteral("falta '}'"));
        const QString inner = m_text.mid(i + 1, close - i - 1).trimmed();
        t->raw = m_text.mid(i, close - i + 1);
        if (inner.startsWith(QLatin1Char('@'))) {
            t->type = Token::FormulaRef;
            t->text = inner.mid(1).trimmed();
        } else if (inner.startsWith(QLatin1Char('?'))) {
            t->type = Token::Parameter;
            t->text = inner.mid(1).trimmed();
        } else {
            // The last dot splits table from field, so "{a.b.c}" gives table "a.b" and field "c".
            // No dot, a leading dot or a trailing dot is rejected.
            const int dot = inner.lastIndexOf(QLatin1Char('.'));
            if (dot <= 0 || dot == inner.size() - 1)
                return fail(error, i, t->raw, QStringLiteral("referencia de campo no válida"));
            t->type = Token::Field;
            t->table = inner.left(dot).trimmed();
            t->field = inner.mid(dot + 1).trimmed();
        }
        // "{@}" or "{?}" has no name and is rejected like a malformed field.
        if ((t->type != Token::Field && t->text.isEmpty()))
            return fail(error, i, t->raw, QStringLiteral("referencia de campo no válida"));
        i = close + 1;
        return true;
    }

    // A text in single or double quotes at m_index (a doubled quote is one).
    bool quoted(Token *t, FormulaError *error)
    {
        // Only the opening quote character closes the text, so the other quote kind inside is
        // ordinary. For example, 'it''s' yields it's.
        int &i = m_index;
        const int n = m_text.size();
        const QChar c = m_text.at(i);
        QString value;
        int j = i + 1;
        bool closed = false;
        while (j < n) {
            if (m_text.at(j) == c) {
                if (j + 1 < n && m_text.at(j + 1) == c) {
                    value += c;
                    j += 2;
                    continue;
                }
                closed = true;
                break;
            }
            value += m_text.at(j++);
        }
        if (!closed)
            return fail(error, i, m_text.mid(i, 12), QStringLiteral("falta el cierre del texto"));
        t->type = Token::String;
        t->text = value;
        // j stands on the closing quote, so raw spans both quotes and the cursor moves past it.
        t->raw = m_text.mid(i, j - i + 1);
        i = j + 1;
        return true;
    }

    // An operator or punctuation at m_index.
    bool symbol(Token *t, FormulaError *error)
    {
        int &i = m_index;
        // Two-character operators are tried first, so "<=" is not read as "<" followed by "=".
        // Characters outside the list below, such as "!" or a lone ".", are errors.
        static const char *const twoChar[] = {"<=", ">=", "<>"};
        t->type = Token::Op;
        for (const char *op : twoChar) {
            if (m_text.mid(i, 2) == QLatin1String(op)) {
                t->text = QLatin1String(op);
                t->raw = t->text;
                i += 2;
                return true;
            }
        }
        const QChar c = m_text.at(i);
        if (!QStringLiteral("=<>+-*/&()[],").contains(c))
            return fail(error, i, QString(c), QStringLiteral("carácter no válido"));
        t->text = QString(c);
        t->raw = t->text;
        ++i;
        return true;
    }

    // One copy of each name, operator and field text (strings written in the
    // formula stay as they are: a month list's are all different).
    QString shared(const QString &text)
    {
        // Returning the stored copy makes equal texts share one implicitly shared buffer for the
        // rest of the parse.
        if (text.isEmpty())
            return text;
        const auto it = m_shared.constFind(text);
        if (it != m_shared.cend())
            return *it;
        m_shared.insert(text, text);
        return text;
    }

    // Converts the 0-based index to the 1-based position used everywhere else. A null error
    // pointer is allowed; the parser passes null while re-reading.
    static bool fail(FormulaError *error, int index, const QString &token, const QString &message)
    {
        if (error) {
            error->position = index + 1;
            error->token = token;
            error->message = message;
        }
        return false;
    }
    const QString &m_text;
    int m_index = 0;
    QHash<QString, QString> m_shared;
};

// ====================================================================
// Parser
// ====================================================================
class Parser {
public:
    // Precedence from loosest to tightest is: or; and; not; one comparison, like or in; + - &; *
    // /; unary sign; primary. Every rule returns nullptr on failure, and only the first message is
    // kept.
    Parser(Lexer *lexer, FormulaError *error) : m_lexer(lexer), m_error(error) {}

    NodePtr parseAll()
    {
        NodePtr n = expression();
        if (!n)
            return nullptr;
        // Anything left after a complete expression is an error. For example, "a = b = c" stops at
        // the second "=", because a comparison takes only one operator.
        if (peek().type != Token::End)
            return fail(QStringLiteral("sobra texto al final de la fórmula"));
        return n;
    }

private:
    // The token `k` places ahead, read from the lexer when first asked for
    // (the text was checked whole before parsing, so reading cannot fail).
    const Token &ahead(size_t k)
    {
        // Fills the deque up to k tokens. Once End is reached it is copied instead of asking the
        // lexer again. No error pointer is passed because check() already succeeded.
        while (m_ahead.size() <= k) {
            Token t;
            if (!m_ahead.empty() && m_ahead.back().type == Token::End)
                t = m_ahead.back();
            else
                m_lexer->next(&t, nullptr);
            m_ahead.push_back(std::move(t));
        }
        return m_ahead[k];
    }
    const Token &peek() { return ahead(0); }
    // End is never popped, so peeking past the end of the text keeps seeing End.
    Token next()
    {
        Token t = ahead(0);
        if (t.type != Token::End)
            m_ahead.pop_front();
        return t;
    }
    bool isKeyword(const char *kw) { return peek().type == Token::Ident && peek().text == QLatin1String(kw); }
    bool isOp(const char *op) { return peek().type == Token::Op && peek().text == QLatin1String(op); }

    // The error is placed at the current token, not at the start of the construct being parsed. At
    // the end of the text the token is reported by a fixed phrase.
    NodePtr fail(const QString &message)
    {
        if (m_error && !m_error->isSet()) {
            m_error->position = peek().position;
            m_error->token = peek().type == Token::End ? QStringLiteral("fin de la fórmula") : peek().raw;
            m_error->message = message;
        }
        return nullptr;
    }

    static NodePtr make(Node::Kind kind, const QString &name, int pos, QVector<NodePtr> args = {})
    {
        auto n = std::make_shared<Node>();
        n->kind = kind;
        n->name = name;
        n->position = pos;
        n->args = std::move(args);
        return n;
    }

    // Holds a literal value. `typed` keeps a number as it was written.
    static NodePtr literal(QVariant value, int pos, const QString &typed = QString())
    {
        auto n = std::make_shared<Node>();
        n->value = std::move(value);
        n->typed = typed;
        n->position = pos;
        return n;
    }

    // Each nested expression() counts one level: parentheses, list items, call arguments and if
    // parts. Past 200 levels parsing fails instead of growing the stack.
    NodePtr expression()
    {
        if (++m_depth > 200)
            return fail(QStringLiteral("fórmula demasiado anidada"));
        NodePtr n = orExpr();
        --m_depth;
        return n;
    }

    // A left-associative chain: operand (op operand)*, where `op` tells
    // whether the next token is one of the level's operators.
    template <typename Operand, typename IsOperator>
    NodePtr chain(Operand operand, IsOperator isOperator, bool keywordOperator)
    {
        // `operand` is a pointer to the next tighter rule. A missing operand on either side ends
        // the chain with nullptr.
        NodePtr left = (this->*operand)();
        while (left && isOperator()) {
            const Token op = next();
            NodePtr right = (this->*operand)();
            if (!right)
                return nullptr;
            // Each new operator wraps the tree built so far. For example, "10 - 4 - 3" becomes (10
            // - 4) - 3, which is 3.
            left = make(Node::Binary, keywordOperator ? op.text.toLower() : op.text, op.position, {left, right});
        }
        return left;
    }

    // "a or b or c" is one node with every operand: however many terms a
    // selection lists, walking it never nests deeper.
    NodePtr orExpr()
    {
        // A single operand with no "or" is returned as it is. The flat node's position is that of
        // the first "or".
        NodePtr first = andExpr();
        if (!first || !isKeyword("or"))
            return first;
        QVector<NodePtr> terms{first};
        const int pos = peek().position;
        while (isKeyword("or")) {
            next();
            NodePtr term = andExpr();
            if (!term)
                return nullptr;
            terms.append(term);
        }
        return make(Node::Binary, QStringLiteral("or"), pos, terms);
    }

    // Unlike or, each "and" nests one Binary node on the left. splitAnd later flattens these
    // chains without recursion.
    NodePtr andExpr()
    {
        return chain(
            &Parser::notExpr, [this] { return isKeyword("and"); }, true);
    }

    // "not" binds looser than comparisons, so "not a = b" means not (a = b). Repeated "not" nests
    // one Unary node per keyword.
    NodePtr notExpr()
    {
        if (isKeyword("not")) {
            const int pos = next().position;
            NodePtr operand = notExpr();
            if (!operand)
                return nullptr;
            return make(Node::Unary, QStringLiteral("not"), pos, {operand});
        }
        return comparison();
    }

    // At most one comparison operator, like or in follows the left operand. With none, the operand
    // is returned unchanged.
    NodePtr comparison()
    {
        NodePtr left = additive();
        if (!left)
            return nullptr;
        if (peek().type == Token::Op
            && (isOp("=") || isOp("<>") || isOp("<") || isOp(">") || isOp("<=") || isOp(">="))) {
            const Token op = next();
            NodePtr right = additive();
            if (!right)
                return nullptr;
            return make(Node::Binary, op.text, op.position, {left, right});
        }
        bool negate = false;
        int notPos = 0;
        // "not" is taken here only when the next token is like or in. This is why the parser needs
        // two tokens of look-ahead. "a not like 'x*'" becomes not (a like 'x*').
        if (isKeyword("not") && ahead(1).type == Token::Ident
            && (ahead(1).text == QLatin1String("like") || ahead(1).text == QLatin1String("in"))) {
            notPos = next().position;
            negate = true;
        }
        NodePtr result;
        if (isKeyword("like")) {
            const int pos = next().position;
            NodePtr right = additive();
            if (!right)
                return nullptr;
            result = make(Node::Binary, QStringLiteral("like"), pos, {left, right});
        } else if (isKeyword("in")) {
            const int pos = next().position;
            // "in" takes a primary: a bracket list, a parenthesized expression or a single value.
            // When it is not a list, the evaluator compares against that single value.
            NodePtr list = primary();
            if (!list)
                return nullptr;
            result = make(Node::Binary, QStringLiteral("in"), pos, {left, list});
        } else {
            return left;
        }
        return negate ? make(Node::Unary, QStringLiteral("not"), notPos, {result}) : result;
    }

    NodePtr additive()
    {
        return chain(
            &Parser::multiplicative, [this] { return isOp("+") || isOp("-") || isOp("&"); }, false);
    }

    NodePtr multiplicative()
    {
        return chain(
            &Parser::unary, [this] { return isOp("*") || isOp("/"); }, false);
    }

    // A leading "+" is dropped and its operand returned. Each "-" adds one Unary node, so "--3"
    // negates twice.
    NodePtr unary()
    {
        if (isOp("-") || isOp("+")) {
            const Token op = next();
            NodePtr operand = unary();
            if (!operand)
                return nullptr;
            return op.text == QLatin1String("-") ? make(Node::Unary, QStringLiteral("-"), op.position, {operand})
                                                 : operand;
        }
        return primary();
    }

    // Expressions separated by "," up to `close` (consumed).
    bool itemList(QVector<NodePtr> *items, const char *close)
    {
        // An empty list "[]" or "f()" is allowed. A trailing comma fails because no expression
        // follows it.
        if (!isOp(close)) {
            while (true) {
                NodePtr item = expression();
                if (!item)
                    return false;
                items->append(item);
                if (!isOp(","))
                    break;
                next();
            }
        }
        if (!isOp(close)) {
            fail(QStringLiteral("se esperaba '%1'").arg(QLatin1String(close)));
            return false;
        }
        next();
        return true;
    }

    NodePtr primary()
    {
        const Token t = peek();
        switch (t.type) {
        case Token::End: return fail(QStringLiteral("se esperaba una expresión"));
        // Number literals keep their written text; string literals keep only the unquoted value.
        case Token::Number: next(); return literal(t.number, t.position, t.raw);
        case Token::String: next(); return literal(t.text, t.position);
        // Field nodes carry the table in `name` and the field in `field`. nodeToken and the SQL
        // field callback read them this way.
        case Token::Field: {
            next();
            auto n = std::make_shared<Node>();
            n->kind = Node::Field;
            n->name = t.table;
            n->field = t.field;
            n->position = t.position;
            return n;
        }
        case Token::FormulaRef: next(); return make(Node::FormulaRef, t.text, t.position);
        case Token::Parameter: next(); return make(Node::Parameter, t.text, t.position);
        case Token::Op:
            // Parentheses give back the inner node itself; grouping leaves no node in the tree.
            if (t.text == QLatin1String("(")) {
                next();
                NodePtr inner = expression();
                if (!inner)
                    return nullptr;
                if (!isOp(")"))
                    return fail(QStringLiteral("se esperaba ')'"));
                next();
                return inner;
            }
            if (t.text == QLatin1String("[")) {
                next();
                QVector<NodePtr> items;
                if (!itemList(&items, "]"))
                    return nullptr;
                return make(Node::List, QString(), t.position, items);
            }
            return fail(QStringLiteral("se esperaba una expresión"));
        case Token::Ident: break;
        }
        // Identifiers: keywords, booleans, functions.
        if (t.text == QLatin1String("true") || t.text == QLatin1String("false")) {
            next();
            return literal(t.text == QLatin1String("true"), t.position);
        }
        // The else part is optional, giving two or three arguments. The inner expression consumes
        // an else greedily, so a nested else belongs to the nearest if.
        if (t.text == QLatin1String("if")) {
            next();
            NodePtr cond = expression();
            if (!cond)
                return nullptr;
            if (!isKeyword("then"))
                return fail(QStringLiteral("se esperaba 'then'"));
            next();
            NodePtr whenTrue = expression();
            if (!whenTrue)
                return nullptr;
            QVector<NodePtr> args{cond, whenTrue};
            if (isKeyword("else")) {
                next();
                NodePtr whenFalse = expression();
                if (!whenFalse)
                    return nullptr;
                args.append(whenFalse);
            }
            return make(Node::If, QStringLiteral("if"), t.position, args);
        }
        // A keyword where an operand is expected is reported as a missing expression, not as an
        // unknown function.
        static const QStringList reserved{QStringLiteral("then"), QStringLiteral("else"), QStringLiteral("and"),
                                          QStringLiteral("or"),   QStringLiteral("not"),  QStringLiteral("like"),
                                          QStringLiteral("in")};
        if (reserved.contains(t.text))
            return fail(QStringLiteral("se esperaba una expresión"));
        // Any other name must already be in the function table. Parsing a call to a function
        // registered later fails here.
        if (!functionNames().contains(t.text))
            return fail(QStringLiteral("función desconocida"));
        next();
        QVector<NodePtr> args;
        // Parentheses are optional, so "currentdate" alone is a call with no arguments. The
        // argument count is checked only when the tree is compiled.
        if (isOp("(")) {
            next();
            if (!itemList(&args, ")"))
                return nullptr;
        }
        return make(Node::Call, t.text, t.position, args);
    }

    Lexer *m_lexer;
    std::deque<Token> m_ahead;
    FormulaError *m_error;
    int m_depth = 0;
};

} // namespace

// The error is cleared first, so a successful parse leaves it unset. The text is lexed twice: once
// whole by check(), then token by token by the parser.
NodePtr parseFormula(const QString &text, FormulaError *error)
{
    FormulaError local;
    FormulaError *err = error ? error : &local;
    *err = FormulaError();
    Lexer lexer(text);
    if (!lexer.check(err))
        return nullptr;
    Parser parser(&lexer, err);
    return parser.parseAll();
}

// Lists each distinct "Table.Field" once, compared without case. Formula references are followed
// through `formula`, and only they raise the depth, so a circular reference stops after 50 levels.
void collectFields(const NodePtr &node, QStringList *out, const std::function<NodePtr(const QString &)> &formula,
                   int depth)
{
    if (!node || depth > 50)
        return;
    if (node->kind == Node::FormulaRef && formula) {
        collectFields(formula(node->name), out, formula, depth + 1);
        return;
    }
    if (node->kind == Node::Field) {
        const QString ref = node->name + QLatin1Char('.') + node->field;
        if (!out->contains(ref, Qt::CaseInsensitive))
            out->append(ref);
    }
    for (const NodePtr &a : node->args)
        collectFields(a, out, formula, depth);
}

// Only references written directly in this tree are listed; referenced formulas are not opened.
void collectFormulaRefs(const NodePtr &node, QStringList *out)
{
    if (!node)
        return;
    if (node->kind == Node::FormulaRef && !out->contains(node->name, Qt::CaseInsensitive))
        out->append(node->name);
    for (const NodePtr &a : node->args)
        collectFormulaRefs(a, out);
}

// ====================================================================
// Values and functions
// ====================================================================
namespace {

// A value is missing when the variant is invalid or holds a typed null.
bool isNull(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

// Only these six types count as numbers. Bools, texts and other numeric types are read through
// toNumber instead.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return true;
    default: return false;
    }
}

bool isDate(const QVariant &v)
{
    return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime;
}

// A day written "yyyy-mm-dd" (a time may follow) or "d/m/yyyy".
QDate dateOfText(const QString &text)
{
    // The first ten characters are tried as an ISO day, so a trailing time is ignored. Otherwise
    // day/month/year is tried, with one or two digits for day and month.
    const QString s = text.trimmed();
    QDate d = QDate::fromString(s.left(10), Qt::ISODate);
    if (!d.isValid())
        d = QDate::fromString(s, QStringLiteral("d/M/yyyy"));
    return d;
}

QDate toDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return dateOfText(v.toString());
}

// Number from a value: numbers as they are, text read with "." decimals.
bool toNumber(const QVariant &v, double *out)
{
    // On failure *out is left untouched. Callers start it at 0 and check the return.
    if (isNumber(v)) {
        *out = v.toDouble();
        return true;
    }
    if (v.typeId() == QMetaType::Bool) {
        *out = v.toBool() ? 1 : 0;
        return true;
    }
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
        *out = d;
    return ok;
}

// Whole numbers below 1e15 in magnitude print without decimals, so 3.0 gives "3". Others use 15
// significant digits, so 2.5 gives "2.5". NaN and infinities take the second path.
QString numberText(double d)
{
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

// A text compared as the database compares it: trailing blanks ignored.
QStringView withoutTrailingBlanks(const QString &s)
{
    // Only the space character is dropped, not tabs or line breaks.
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
        --n;
    return QStringView(s).left(n);
}

// QStringView::compare may return any sign-carrying int, so it is reduced to -1, 0 or 1. For
// example, "abc  " and "ABC" compare equal.
int textOrder(const QString &s, const QString &t)
{
    const int c = withoutTrailingBlanks(s).compare(withoutTrailingBlanks(t), Qt::CaseInsensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A formula's value while it is worked out: what the language makes (no
// value, a number, a text, true or false, a day) held as it is, without a
// variant per step; anything else a row or a function may give (whole
// numbers of the database, a day with its time, a list, a typed null) kept
// in its variant and read by the variant's rules. Every rule gives what it
// gives the same value as a variant.
struct Value {
    // Only the member matching `kind` is meaningful. of() and variant() convert both ways, so
    // every rule below agrees with the variant functions further on.
    enum Kind : quint8 { Null, Number, Text, Bool, Date, Other };
    Kind kind = Null;
    bool boolean = false;
    double number = 0;
    QDate date;
    QString text;
    // Anything else, kept only when there is one (no variant to make and
    // destroy for every step of the language's own kinds).
    std::optional<QVariant> other;

    static Value number_(double d)
    {
        Value v;
        v.kind = Number;
        v.number = d;
        return v;
    }
    static Value text_(QString s)
    {
        Value v;
        v.kind = Text;
        v.text = std::move(s);
        return v;
    }
    static Value bool_(bool b)
    {
        Value v;
        v.kind = Bool;
        v.boolean = b;
        return v;
    }
    static Value date_(const QDate &d)
    {
        Value v;
        v.kind = Date;
        v.date = d;
        return v;
    }
    static Value of(const QVariant &q)
    {
        Value v;
        if (!q.isValid())
            return v;
        // A typed null is kept as Other, not as Null, so null() also checks the variant inside
        // Other.
        if (!q.isNull()) {
            switch (q.typeId()) {
            // The stored value is read straight from the variant's data, since the type id was
            // just checked.
            case QMetaType::Double: return number_(*static_cast<const double *>(q.constData()));
            case QMetaType::QString: return text_(*static_cast<const QString *>(q.constData()));
            case QMetaType::Bool: return bool_(*static_cast<const bool *>(q.constData()));
            case QMetaType::QDate: return date_(*static_cast<const QDate *>(q.constData()));
            default: break;
            }
        }
        // Ints, long longs, date-times, lists and typed nulls stay variants and are read by the
        // variant rules.
        v.kind = Other;
        v.other.emplace(q);
        return v;
    }
    QVariant variant() const
    {
        switch (kind) {
        case Null: return QVariant();
        case Number: return number;
        case Text: return text;
        case Bool: return boolean;
        case Date: return date;
        case Other: break;
        }
        return *other;
    }

    bool null() const { return kind == Null || (kind == Other && isNull(*other)); }
    bool numeric() const { return kind == Number || (kind == Other && isNumber(*other)); }
    bool day() const { return kind == Date || (kind == Other && isDate(*other)); }
    bool truth() const { return kind == Bool || (kind == Other && other->typeId() == QMetaType::Bool); }
    QDate toDate() const
    {
        switch (kind) {
        case Date: return date;
        case Text: return dateOfText(text);
        default: return reportengine::toDate(variant());
        }
    }
    // As the language reads a number of it (toNumber()).
    bool toNumber(double *out) const
    {
        switch (kind) {
        case Number: *out = number; return true;
        case Bool: *out = boolean ? 1 : 0; return true;
        case Text: {
            bool ok = false;
            const double d = text.trimmed().toDouble(&ok);
            if (ok)
                *out = d;
            return ok;
        }
        case Null:
        case Date: return false; // no text of a day or of no value reads as a number
        case Other: break;
        }
        return reportengine::toNumber(*other, out);
    }
    // As a variant converts it to a double (QVariant::toDouble()).
    double toDouble() const
    {
        switch (kind) {
        case Number: return number;
        case Text: return text.toDouble();
        case Bool: return boolean ? 1 : 0;
        case Null:
        case Date: return 0;
        case Other: break;
        }
        return other->toDouble();
    }
    // As valueToText() writes it.
    QString toText() const &
    {
        switch (kind) {
        case Null: return QString();
        case Number: return numberText(number);
        case Text: return text;
        case Bool: return boolean ? QStringLiteral("True") : QStringLiteral("False");
        case Date: return date.toString(QStringLiteral("dd/MM/yyyy"));
        case Other: break;
        }
        return valueToText(*other);
    }
    // On an rvalue the text is moved out, leaving this Value's text empty. Callers use it only on
    // arguments they no longer need.
    QString toText() &&
    {
        if (kind == Text)
            return std::move(text);
        return static_cast<const Value &>(*this).toText();
    }
    // A day falls to the number test, fails it, and is false. Text that reads as a nonzero number,
    // or says "true" in any case, is true. "0", "false" and "" are false.
    bool isTrue() const
    {
        switch (kind) {
        case Null: return false;
        case Bool: return boolean;
        case Number: return number != 0;
        case Other: return truthValue(*other);
        default: break;
        }
        double d = 0;
        if (toNumber(&d))
            return d != 0;
        return kind == Text && text.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
};

// compareValues() of two values.
int compare(const Value &a, const Value &b, bool *comparable)
{
    // If either side is a variant kind, the variant comparison decides. Otherwise the same rule
    // order is applied directly: numbers, then days, then booleans, then text.
    if (a.kind == Value::Other || b.kind == Value::Other)
        return compareValues(a.variant(), b.variant(), comparable);
    *comparable = !(a.null() || b.null());
    if (!*comparable)
        return 0;
    double x = 0, y = 0;
    // Numbers win only if both sides read as numbers. For example, 10 against "9" gives 1 because
    // "9" reads as 9, while the texts "10" and "9" compare as text and give -1.
    if ((a.numeric() || b.numeric()) && a.toNumber(&x) && b.toNumber(&y))
        return x < y ? -1 : x > y ? 1 : 0;
    // A day against text that is no date falls through to comparing the written texts.
    if (a.day() || b.day()) {
        const QDate d1 = a.toDate(), d2 = b.toDate();
        if (d1.isValid() && d2.isValid())
            return d1 < d2 ? -1 : d1 > d2 ? 1 : 0;
    }
    // A boolean against anything compares truth values. True against "yes" gives 1, since "yes" is
    // false.
    if (a.truth() || b.truth()) {
        const bool p = a.isTrue(), q = b.isTrue();
        return p == q ? 0 : (p ? 1 : -1);
    }
    if (a.kind == Value::Text && b.kind == Value::Text)
        return textOrder(a.text, b.text);
    return textOrder(a.toText(), b.toText());
}

constexpr int kMaxInt = std::numeric_limits<int>::max();

// A count or a position given as a number, truncated toward zero and kept
// within [lo, hi]: a number beyond them (however far) is the nearest bound,
// not a conversion the language leaves undefined; NaN is `lo`.
int boundedInt(const Value &v, int lo, int hi)
{
    // For example, 2.9 gives 2, and -0.5 with lo 0 gives 0. 1e20 gives hi without an out-of-range
    // conversion.
    const double d = v.toDouble();
    if (std::isnan(d) || d <= lo)
        return lo;
    return d >= hi ? hi : int(d);
}

// A year, month or day given as a number: one no int holds is 0, which
// makes no date.
int datePartOf(const Value &v)
{
    // Fractions are truncated, so 3.7 gives 3.
    const double d = v.toDouble();
    return std::isnan(d) || d <= double(std::numeric_limits<int>::min()) || d >= double(std::numeric_limits<int>::max())
        ? 0
        : int(d);
}

// Days added to a date: a number beyond what any date spans (or NaN) is kept
// at a bound that takes every date out of range, so the result is no date.
qint64 daysOf(const Value &v)
{
    // Clamping to ±1e12 keeps the conversion to qint64 defined. NaN takes the positive bound.
    constexpr double kBeyond = 1e12;
    const double d = v.toDouble();
    return std::isnan(d) ? qint64(kBeyond) : qint64(qBound(-kBeyond, d, kBeyond));
}

// A function of the language on its arguments' values (as many as the
// call gives, within its bounds); *error set when it fails.
using NativeFunction = Value (*)(Value *args, int count, QString *error);

// Builtins fill `native`; registered functions fill `fn` with `native` left null. The compiler
// uses `native` to tell them apart.
struct FunctionEntry {
    int minArgs;
    int maxArgs;
    NativeFunction native = nullptr; // the language's own
    FormulaFunction fn;              // one registered (on variants)
};

// A text function: no value for no value, else the function of its text.
template <QString (*op)(QString &&)>
Value textFunction(Value *a, int, QString *)
{
    // The argument is moved from, since it is a temporary of the call.
    if (a[0].null())
        return Value();
    return Value::text_(op(std::move(a[0]).toText()));
}

QString trimBoth(QString &&s)
{
    return std::move(s).trimmed();
}

// Unlike the comparison rule, any white space counts here, including tabs and line breaks.
QString trimLeft(QString &&s)
{
    int i = 0;
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return s.mid(i);
}

QString trimRight(QString &&s)
{
    int i = s.size();
    while (i > 0 && s.at(i - 1).isSpace())
        --i;
    return s.left(i);
}

// A text's case changed as QString changes it; a text of ASCII characters
// (codes and names, nearly always) by their one mapping, without looking
// each character up: returned as it is when nothing changes.
template <char16_t from, char16_t to>
QString asciiCase(QString &&s, QString (QString::*general)() &&)
{
    // The ASCII path flips bit 0x20, which maps a–z to A–Z and back. For example, "abc1" gives
    // "ABC1". Any code of 0x80 or above hands the whole text to the general member instead.
    const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
    const qsizetype n = s.size();
    qsizetype first = -1;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80)
            return (std::move(s).*general)();
        if (first < 0 && p[i] >= from && p[i] <= to)
            first = i;
    }
    // `first` serves only as a flag: with no letter to change, the same string is returned without
    // copying.
    if (first < 0)
        return std::move(s);
    QString out(n, Qt::Uninitialized);
    char16_t *q = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n; ++i)
        q[i] = p[i] >= from && p[i] <= to ? char16_t(p[i] ^ 0x20) : p[i];
    return out;
}

QString upper(QString &&s)
{
    return asciiCase<u'a', u'z'>(std::move(s), &QString::toUpper);
}

QString lower(QString &&s)
{
    return asciiCase<u'A', u'Z'>(std::move(s), &QString::toLower);
}

// No value gives no value, and text that reads as a number is accepted, so abs("-2") gives 2.
template <double (*op)(double)>
Value numberFunction(Value *a, int, QString *error)
{
    if (a[0].null())
        return Value();
    double d = 0;
    if (!a[0].toNumber(&d)) {
        *error = QStringLiteral("se esperaba un número");
        return Value();
    }
    return Value::number_(op(d));
}

double absolute(double d)
{
    return std::fabs(d);
}

// "int" rounds down while "truncate" rounds toward zero. For example, int(-2.5) gives -3 and
// truncate(-2.5) gives -2.
double floorOf(double d)
{
    return std::floor(d);
}

double truncated(double d)
{
    return std::trunc(d);
}

Value isNullFunction(Value *a, int, QString *)
{
    return Value::bool_(a[0].null());
}

// Counts the characters of the written text, so the number 2.50 has length 3 ("2.5").
Value lengthFunction(Value *a, int, QString *)
{
    return a[0].null() ? Value() : Value::number_(double(a[0].toText().size()));
}

// The count is bounded to [0, int max], so a negative count gives an empty text. No value reads as
// an empty text here.
Value leftFunction(Value *a, int, QString *)
{
    return Value::text_(std::move(a[0]).toText().left(boundedInt(a[1], 0, kMaxInt)));
}

Value rightFunction(Value *a, int, QString *)
{
    return Value::text_(std::move(a[0]).toText().right(boundedInt(a[1], 0, kMaxInt)));
}

// The start is 1-based and at least 1, so mid("hello", 2, 3) gives "ell". Without a third argument
// the rest of the text is returned.
Value midFunction(Value *a, int count, QString *)
{
    const QString s = std::move(a[0]).toText();
    const int start = boundedInt(a[1], 1, kMaxInt);
    return Value::text_(count > 2 ? s.mid(start - 1, boundedInt(a[2], 0, kMaxInt)) : s.mid(start - 1));
}

// Unreadable text is an error here, while val() turns it into 0.
Value toNumberFunction(Value *a, int, QString *error)
{
    if (a[0].null())
        return Value();
    double d = 0;
    if (!a[0].toNumber(&d)) {
        *error = QStringLiteral("el texto no es un número: '%1'").arg(a[0].toText());
        return Value();
    }
    return Value::number_(d);
}

Value valFunction(Value *a, int, QString *)
{
    double d = 0;
    return Value::number_(a[0].toNumber(&d) ? d : 0.0);
}

// The decimals argument applies only to numbers and is bounded to 0–10, so totext(3.14159, 2)
// gives "3.14". For any other value the second argument is ignored.
Value toTextFunction(Value *a, int count, QString *)
{
    if (a[0].null())
        return Value();
    if (count > 1 && a[0].numeric())
        return Value::text_(QString::number(a[0].toDouble(), 'f', boundedInt(a[1], 0, 10)));
    return Value::text_(std::move(a[0]).toText());
}

// nearbyint uses the current rounding mode, to nearest with ties to even by default, so round(2.5)
// gives 2. Negative digits round to tens, hundreds and so on: round(1234, -2) gives 1200.
Value roundFunction(Value *a, int count, QString *)
{
    if (a[0].null())
        return Value();
    // beyond 300 digits either way the scale is no number
    const double x = a[0].toDouble();
    const double scale = std::pow(10.0, count > 1 ? boundedInt(a[1], -300, 300) : 0);
    const double r = std::nearbyint(x * scale) / scale;
    // When scaling overflows, for example 1e300 with 300 digits, the input is returned unchanged.
    // An infinite input stays infinite.
    return Value::number_(std::isfinite(r) || !std::isfinite(x) ? r : x);
}

// Template argument 0 selects the year, 1 the month and 2 the day.
template <int part>
Value datePartFunction(Value *a, int, QString *error)
{
    if (a[0].null())
        return Value();
    QDate d = a[0].toDate();
    // A monthly statistics row holds its month as the text "m/yyyy".
    if (!d.isValid() && a[0].kind == Value::Text)
        d = QDate::fromString(QStringLiteral("1/") + a[0].text.trimmed(), QStringLiteral("d/M/yyyy"));
    if (!d.isValid()) {
        *error = QStringLiteral("se esperaba una fecha");
        return Value();
    }
    return Value::number_(double(part == 0 ? d.year() : part == 1 ? d.month() : d.day()));
}

// With one argument the value is converted to a day. With three, the numbers are read as year,
// month and day. An impossible day such as month 13 is an error.
Value dateFunction(Value *a, int count, QString *error)
{
    const QDate d =
        count == 1 ? a[0].toDate() : QDate(datePartOf(a[0]), datePartOf(a[1]), count > 2 ? datePartOf(a[2]) : 0);
    if (!d.isValid()) {
        *error = QStringLiteral("fecha no válida");
        return Value();
    }
    return Value::date_(d);
}

// Gives the local date at the moment of evaluation.
Value currentDateFunction(Value *, int, QString *)
{
    return Value::date_(QDate::currentDate());
}

// Several names share one implementation, such as ucase and uppercase. All names are lower case
// because the lexer lower-cases the identifiers it looks up.
void addBuiltins(QHash<QString, FunctionEntry> &f)
{
    const struct {
        const char *name;
        int minArgs, maxArgs;
        NativeFunction fn;
    } builtins[] = {
        {"trim", 1, 1, textFunction<trimBoth>},
        {"trimleft", 1, 1, textFunction<trimLeft>},
        {"ltrim", 1, 1, textFunction<trimLeft>},
        {"trimright", 1, 1, textFunction<trimRight>},
        {"rtrim", 1, 1, textFunction<trimRight>},
        {"uppercase", 1, 1, textFunction<upper>},
        {"ucase", 1, 1, textFunction<upper>},
        {"lowercase", 1, 1, textFunction<lower>},
        {"lcase", 1, 1, textFunction<lower>},
        {"isnull", 1, 1, isNullFunction},
        {"length", 1, 1, lengthFunction},
        {"len", 1, 1, lengthFunction},
        {"left", 2, 2, leftFunction},
        {"right", 2, 2, rightFunction},
        {"mid", 2, 3, midFunction},
        {"tonumber", 1, 1, toNumberFunction},
        {"cdbl", 1, 1, toNumberFunction},
        {"val", 1, 1, valFunction},
        {"totext", 1, 2, toTextFunction},
        {"cstr", 1, 2, toTextFunction},
        {"abs", 1, 1, numberFunction<absolute>},
        {"int", 1, 1, numberFunction<floorOf>},
        {"truncate", 1, 1, numberFunction<truncated>},
        {"round", 1, 2, roundFunction},
        {"year", 1, 1, datePartFunction<0>},
        {"month", 1, 1, datePartFunction<1>},
        {"day", 1, 1, datePartFunction<2>},
        {"date", 1, 3, dateFunction},
        {"cdate", 1, 3, dateFunction},
        {"currentdate", 0, 0, currentDateFunction},
    };
    for (const auto &b : builtins)
        f.insert(QString::fromLatin1(b.name), FunctionEntry{b.minArgs, b.maxArgs, b.fn, {}});
}

// A function-local static is built once, on first use. The parser, the compiler and
// registerFunction all read and write this one table.
QHash<QString, FunctionEntry> &functions()
{
    static QHash<QString, FunctionEntry> table = [] {
        QHash<QString, FunctionEntry> f;
        addBuiltins(f);
        return f;
    }();
    return table;
}

} // namespace

// Lower-casing matches the lexer. A name already present, builtins included, is replaced by this
// entry.
void registerFunction(const QString &name, int minArgs, int maxArgs, FormulaFunction fn)
{
    functions().insert(name.toLower(), {minArgs, maxArgs, nullptr, std::move(fn)});
}

QStringList functionNames()
{
    return functions().keys();
}

// Follows the same rules as Value::isTrue. A text that reads as a number counts by its value; any
// other text must say "true" in any case.
bool truthValue(const QVariant &v)
{
    if (isNull(v))
        return false;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    double d = 0;
    if (isNumber(v))
        return v.toDouble() != 0;
    if (toNumber(v, &d))
        return d != 0;
    const QString s = v.toString().trimmed();
    return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Booleans are written "True"/"False" and days as dd/MM/yyyy. Everything else uses
// QVariant::toString.
QString valueToText(const QVariant &v)
{
    if (isNull(v))
        return QString();
    if (isNumber(v))
        return numberText(v.toDouble());
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (isDate(v))
        return toDate(v).toString(QStringLiteral("dd/MM/yyyy"));
    return v.toString();
}

// Falls back to text when no earlier rule applies. For example, 5 against "abc" compares "5" with
// "abc", because "abc" reads as no number.
int compareValues(const QVariant &a, const QVariant &b, bool *comparable)
{
    *comparable = !(isNull(a) || isNull(b));
    if (!*comparable)
        return 0;
    double x = 0, y = 0;
    if ((isNumber(a) || isNumber(b)) && toNumber(a, &x) && toNumber(b, &y))
        return x < y ? -1 : x > y ? 1 : 0;
    if (isDate(a) || isDate(b)) {
        const QDate d1 = toDate(a), d2 = toDate(b);
        if (d1.isValid() && d2.isValid())
            return d1 < d2 ? -1 : d1 > d2 ? 1 : 0;
    }
    if (a.typeId() == QMetaType::Bool || b.typeId() == QMetaType::Bool) {
        const bool p = truthValue(a), q = truthValue(b);
        return p == q ? 0 : (p ? 1 : -1);
    }
    // Text: without regard to case, trailing blanks ignored (as the database compares).
    return textOrder(valueToText(a), valueToText(b));
}

// ====================================================================
// Evaluation
// ====================================================================
namespace {

// Only the first error is recorded; later failures leave it as it is. Returns false so that
// callers can return the result directly.
bool setError(FormulaError *error, const Node &node, const QString &token, const QString &message)
{
    if (error && !error->isSet()) {
        error->position = node.position;
        error->token = token;
        error->message = message;
    }
    return false;
}

// Rebuilds a reference in the notation it was written in, for error messages.
QString nodeToken(const Node &n)
{
    switch (n.kind) {
    case Node::Field: return QStringLiteral("{%1.%2}").arg(n.name, n.field);
    case Node::FormulaRef: return QStringLiteral("{@%1}").arg(n.name);
    case Node::Parameter: return QStringLiteral("{?%1}").arg(n.name);
    case Node::Literal: return valueToText(n.value);
    default: return n.name;
    }
}

} // namespace

// A tree as operations: each node's operator, function or reference
// resolved once, its operands listed by index.
struct CompiledFormula::Program {
    // One step of the program. Which members are read depends on `code`; `node` always points into
    // Program::tree.
    struct Op {
        enum Code : quint8 {
            Constant,
            Slot,         // a field read by its position in the row
            UnknownField, // a field the row does not hold
            Field,        // a field read through the context
            Formula,      // a named formula worked out by the context
            Parameter,
            Not,
            Negate,
            And,
            Or,
            In,
            Like,
            Equal,
            NotEqual,
            Less,
            Greater,
            LessEqual,
            GreaterEqual,
            Join, // &
            Plus,
            Minus,
            Times,
            Divide,
            Native,     // a function of the language
            Registered, // a function registered on variants
            BadCall,    // no such function, or a wrong number of arguments
            If,
            List,
        };
        Code code = Constant;
        int slot = 0;
        int first = 0, count = 0; // operands: Program::operands[first .. first + count)
        // Kept for error positions, names and function lookup at run time. The tree member below
        // keeps it alive.
        const Node *node = nullptr;
        Value constant;
        NativeFunction native = nullptr;
        const FunctionEntry *entry = nullptr;
        QString message; // BadCall
    };
    NodePtr tree; // keeps the nodes the operations name
    // Children are compiled before their parent is appended, so every operand index is smaller
    // than its parent's. The root is the last op.
    std::vector<Op> ops;
    // Each op's operand indices occupy one contiguous slice, starting at `first` and `count` long.
    std::vector<int> operands;
    int root = -1;

    int compile(const NodePtr &n, const FieldSlot &slot);
    int add(Op op, const QVector<NodePtr> &args, const FieldSlot &slot);
};

namespace {

using Op = CompiledFormula::Program::Op;

Op::Code binaryCode(const QString &op)
{
    static const QHash<QString, Op::Code> codes{
        {QStringLiteral("and"), Op::And},      {QStringLiteral("or"), Op::Or},
        {QStringLiteral("in"), Op::In},        {QStringLiteral("like"), Op::Like},
        {QStringLiteral("="), Op::Equal},      {QStringLiteral("<>"), Op::NotEqual},
        {QStringLiteral("<"), Op::Less},       {QStringLiteral(">"), Op::Greater},
        {QStringLiteral("<="), Op::LessEqual}, {QStringLiteral(">="), Op::GreaterEqual},
        {QStringLiteral("&"), Op::Join},       {QStringLiteral("+"), Op::Plus},
        {QStringLiteral("-"), Op::Minus},      {QStringLiteral("*"), Op::Times},
    };
    // Any other operator divides, as the interpreter always did.
    return codes.value(op, Op::Divide);
}

} // namespace

// The children are compiled first, and their own slices are appended during that. The slice for
// this op is added only after all of them, so it stays contiguous. For example, "1 + 2" gives ops
// [1, 2, Plus] and operands [0, 1], with Plus.first = 0 and count = 2.
int CompiledFormula::Program::add(Op op, const QVector<NodePtr> &args, const FieldSlot &slot)
{
    std::vector<int> own;
    own.reserve(size_t(args.size()));
    for (const NodePtr &a : args)
        own.push_back(compile(a, slot));
    op.first = int(operands.size());
    op.count = int(own.size());
    operands.insert(operands.end(), own.begin(), own.end());
    ops.push_back(std::move(op));
    return int(ops.size()) - 1;
}

int CompiledFormula::Program::compile(const NodePtr &np, const FieldSlot &slot)
{
    const Node &n = *np;
    Op op;
    op.node = &n;
    switch (n.kind) {
    // A literal stays Constant, the default code, with its value converted once.
    case Node::Literal: op.constant = Value::of(n.value); break;
    case Node::Field:
        op.code = Op::Field;
        // The slot callback gives a row position (0 or more), kConstantField with the value filled
        // in, or any other negative number for a field the row lacks. Without a callback, the
        // field is read through the context at run time.
        if (slot) {
            QVariant constant;
            op.slot = slot(n, &constant);
            op.code = op.slot >= 0 ? Op::Slot : op.slot == kConstantField ? Op::Constant : Op::UnknownField;
            op.constant = Value::of(constant);
        }
        break;
    case Node::FormulaRef: op.code = Op::Formula; break;
    case Node::Parameter: op.code = Op::Parameter; break;
    // Unary nodes are either "not" or "-", because the parser drops a unary "+".
    case Node::Unary: op.code = n.name == QLatin1String("not") ? Op::Not : Op::Negate; break;
    case Node::Binary: op.code = binaryCode(n.name); break;
    case Node::If: op.code = Op::If; break;
    case Node::List: op.code = Op::List; break;
    case Node::Call: {
        // The function is resolved now, and its entry is kept as a pointer into the table.
        const auto it = functions().constFind(n.name);
        op.code = Op::BadCall;
        if (it == functions().constEnd()) {
            op.message = QStringLiteral("función desconocida");
        } else if (n.args.size() < it->minArgs || n.args.size() > it->maxArgs) {
            op.message = QStringLiteral("número de argumentos incorrecto");
        } else {
            op.code = it->native ? Op::Native : Op::Registered;
            op.native = it->native;
            op.entry = &*it;
        }
        // A call that cannot be made evaluates none of its arguments.
        if (op.code == Op::BadCall) {
            ops.push_back(std::move(op));
            return int(ops.size()) - 1;
        }
        break;
    }
    }
    return add(std::move(op), n.args, slot);
}

namespace {

// Works out a program on one row: operations one after the other from the
// root, the first failure ending the evaluation (as every step of the
// language stops at it).
class Run {
public:
    // The row is needed only for Slot operations. A program compiled with slots dereferences it,
    // so it must then be given.
    Run(const CompiledFormula::Program &p, const EvalContext &ctx, FormulaRow *row, FormulaError *error)
        : m_p(p), m_ctx(ctx), m_row(row), m_error(error)
    {}

    // Recurses through operand indices. After evaluating its operands, each step checks failed();
    // once an error is set, the values that follow are discarded by evaluate().
    Value value(int i)
    {
        const Op &op = m_p.ops[size_t(i)];
        switch (op.code) {
        case Op::Constant: return op.constant;
        case Op::Slot: return Value::of(m_row->value(op.slot));
        case Op::UnknownField: return fail(op, nodeToken(*op.node), QStringLiteral("campo desconocido"));
        case Op::Field: return field(op);
        case Op::Formula: return formula(op);
        case Op::Parameter: return parameter(op);
        case Op::Not: {
            const Value a = value(operand(op, 0));
            // No value is false, so "not" of no value gives true.
            return failed() ? Value() : Value::bool_(!a.isTrue());
        }
        case Op::Negate: return negate(op);
        case Op::And:
        case Op::Or: return logical(op);
        case Op::In: return in(op);
        // Only the chosen branch is evaluated. A false condition with no else gives no value.
        case Op::If: {
            const Value c = value(operand(op, 0));
            if (failed())
                return Value();
            if (c.isTrue())
                return value(operand(op, 1));
            return op.count > 2 ? value(operand(op, 2)) : Value();
        }
        // The items become one variant list, held as Other.
        case Op::List: {
            QVariantList items;
            for (int k = 0; k < op.count; ++k) {
                items.append(value(operand(op, k)).variant());
                if (failed())
                    return Value();
            }
            return Value::of(items);
        }
        case Op::Native:
        case Op::Registered: return call(op);
        case Op::BadCall: return fail(op, op.node->name, op.message);
        default: break;
        }
        return binary(op);
    }

    // m_error is never null, because evaluate() substitutes a local error.
    bool failed() const { return m_error->isSet(); }

private:
    int operand(const Op &op, int k) const { return m_p.operands[size_t(op.first + k)]; }

    Value fail(const Op &op, const QString &token, const QString &message)
    {
        setError(m_error, *op.node, token, message);
        return Value();
    }

    // A missing callback counts as a field not found. The value is still returned, but evaluate()
    // drops it once the error is set.
    Value field(const Op &op)
    {
        bool found = false;
        const Node &n = *op.node;
        const QVariant v = m_ctx.field ? m_ctx.field(n.name, n.field, &found) : QVariant();
        if (!found)
            setError(m_error, n, nodeToken(n), QStringLiteral("campo desconocido"));
        return Value::of(v);
    }

    Value formula(const Op &op)
    {
        bool found = false;
        // The callback receives the same error, so an error inside the referenced formula comes
        // first. Because only the first error is kept, it is not overwritten by "fórmula
        // desconocida".
        const QVariant v = m_ctx.formula ? m_ctx.formula(op.node->name, &found, m_error) : QVariant();
        if (!found)
            setError(m_error, *op.node, nodeToken(*op.node), QStringLiteral("fórmula desconocida"));
        return Value::of(v);
    }

    Value parameter(const Op &op)
    {
        bool found = false;
        const QVariant v = m_ctx.parameter ? m_ctx.parameter(op.node->name, &found) : QVariant();
        if (!found)
            setError(m_error, *op.node, nodeToken(*op.node), QStringLiteral("parámetro desconocido"));
        return Value::of(v);
    }

    // No value stays no value. Text that reads as a number is negated, so -"3" gives -3.
    Value negate(const Op &op)
    {
        const Value a = value(operand(op, 0));
        if (failed() || a.null())
            return Value();
        double d = 0;
        if (!a.toNumber(&d))
            return fail(op, op.node->name, QStringLiteral("se esperaba un número"));
        return Value::number_(-d);
    }

    // Any number of operands, left to right, stopping at the first that
    // decides the result.
    Value logical(const Op &op)
    {
        // The result is always a boolean. An "or" stops at the first true operand and an "and" at
        // the first false one, and no value counts as false.
        const bool isOr = op.code == Op::Or;
        for (int k = 0; k < op.count; ++k) {
            const Value v = value(operand(op, k));
            if (failed())
                return Value();
            if (v.isTrue() == isOr)
                return Value::bool_(isOr);
        }
        return Value::bool_(!isOr);
    }

    // Every item of the list worked out, then compared.
    Value in(const Op &op)
    {
        // The left side is evaluated first. With a bracket list, each item is evaluated in order;
        // any other right side is one value to compare against.
        const Value a = value(operand(op, 0));
        if (failed())
            return Value();
        const Op &list = m_p.ops[size_t(operand(op, 1))];
        std::vector<Value> items;
        if (list.code == Op::List && list.node->kind == Node::List) {
            items.reserve(size_t(list.count));
            for (int k = 0; k < list.count; ++k) {
                items.push_back(value(operand(list, k)));
                if (failed())
                    return Value();
            }
        } else {
            items.push_back(value(operand(op, 1)));
            if (failed())
                return Value();
        }
        for (const Value &item : items) {
            bool comparable = false;
            // No value is never comparable, so it is in no list, not even one that holds no value.
            if (compare(a, item, &comparable) == 0 && comparable)
                return Value::bool_(true);
        }
        return Value::bool_(false);
    }

    // Arguments are evaluated left to right, stopping at the first failure. Builtins receive the
    // Value array and registered functions a variant list. A non-empty message from either becomes
    // an error at the call.
    Value call(const Op &op)
    {
        // Up to four arguments without a list on the heap.
        QVarLengthArray<Value, 4> args(op.count);
        for (int k = 0; k < op.count; ++k) {
            args[k] = value(operand(op, k));
            if (failed())
                return Value();
        }
        QString message;
        Value v;
        if (op.native) {
            v = op.native(args.data(), op.count, &message);
        } else {
            QVariantList list;
            list.reserve(op.count);
            for (const Value &a : args)
                list.append(a.variant());
            v = Value::of(op.entry->fn(list, &message));
        }
        if (!message.isEmpty())
            setError(m_error, *op.node, op.node->name, message);
        return v;
    }

    // Both operands are always evaluated, the left first. Only and, or and if skip operands.
    Value binary(const Op &op)
    {
        Value a = value(operand(op, 0));
        if (failed())
            return Value();
        const Value b = value(operand(op, 1));
        if (failed())
            return Value();
        switch (op.code) {
        case Op::Like:
            // No value on either side never matches.
            if (a.null() || b.null())
                return Value::bool_(false);
            return Value::bool_(platform::wildcardMatch(a.toText(), b.toText()));
        case Op::Equal:
        case Op::NotEqual:
        case Op::Less:
        case Op::Greater:
        case Op::LessEqual:
        case Op::GreaterEqual: return comparison(op.code, a, b);
        case Op::Join: {
            // No value joins as empty text, so "a" & no value gives "a".
            QString text = std::move(a).toText();
            text += b.toText();
            return Value::text_(std::move(text));
        }
        default: break;
        }
        return arithmetic(op, std::move(a), b);
    }

    // If either side has no value, every operator gives false, "<>" included. So "{x} <> 1" is
    // false when x has no value.
    static Value comparison(Op::Code code, const Value &a, const Value &b)
    {
        bool comparable = false;
        const int c = compare(a, b, &comparable);
        if (!comparable)
            return Value::bool_(false);
        switch (code) {
        case Op::Equal: return Value::bool_(c == 0);
        case Op::NotEqual: return Value::bool_(c != 0);
        case Op::Less: return Value::bool_(c < 0);
        case Op::Greater: return Value::bool_(c > 0);
        case Op::LessEqual: return Value::bool_(c <= 0);
        default: return Value::bool_(c >= 0);
        }
    }

    // "+" joins text as soon as either side is not numeric, so "3" + 2 gives "32". "-", "*" and
    // "/" read text as numbers, so "3" * 2 gives 6. Any side with no value gives no value.
    Value arithmetic(const Op &op, Value &&a, const Value &b)
    {
        if (a.null() || b.null())
            return Value();
        if (op.code == Op::Plus) {
            // A day plus a number moves the day, which is why this check comes before the text
            // join.
            if (a.day() && b.numeric())
                return Value::date_(a.toDate().addDays(daysOf(b)));
            if (!a.numeric() || !b.numeric()) {
                QString text = std::move(a).toText();
                text += b.toText();
                return Value::text_(std::move(text));
            }
        }
        if (op.code == Op::Minus && a.day()) {
            if (b.day())
                return Value::number_(double(b.toDate().daysTo(a.toDate())));
            if (b.numeric())
                return Value::date_(a.toDate().addDays(-daysOf(b)));
        }
        double x = 0, y = 0;
        if (!a.toNumber(&x) || !b.toNumber(&y))
            return fail(op, op.node->name, QStringLiteral("se esperaba un número"));
        switch (op.code) {
        case Op::Plus: return Value::number_(x + y);
        case Op::Minus: return Value::number_(x - y);
        case Op::Times: return Value::number_(x * y);
        default: break;
        }
        // Division by zero gives no value (the database's NULLIF gives the same).
        return y == 0 ? Value() : Value::number_(x / y);
    }

    const CompiledFormula::Program &m_p;
    const EvalContext &m_ctx;
    FormulaRow *m_row;
    FormulaError *m_error;
};

} // namespace

// A null tree leaves no program. evaluate() then gives an invalid variant without an error.
CompiledFormula::CompiledFormula(const NodePtr &tree, const FieldSlot &slot)
{
    if (!tree)
        return;
    auto p = std::make_shared<Program>();
    p->tree = tree;
    p->root = p->compile(tree, slot);
    m_program = std::move(p);
}

// True when no step needs the context: a field read through it, a formula, a parameter, or a
// registered function. Slots, constants and builtins qualify. An empty program counts as true.
bool CompiledFormula::readsOnlyItsRow() const
{
    if (!m_program)
        return true;
    return std::none_of(m_program->ops.begin(), m_program->ops.end(), [](const Program::Op &op) {
        return op.code == Program::Op::Field || op.code == Program::Op::Formula || op.code == Program::Op::Parameter
            || op.code == Program::Op::Registered;
    });
}

// The error is reset before every run. A failed run returns an invalid variant, never a partial
// result.
QVariant CompiledFormula::evaluate(const EvalContext &ctx, FormulaError *error, FormulaRow *row) const
{
    FormulaError local;
    FormulaError *err = error ? error : &local;
    *err = FormulaError();
    if (!m_program)
        return QVariant();
    Run run(*m_program, ctx, row, err);
    Value v = run.value(m_program->root);
    return run.failed() ? QVariant() : std::move(v).variant();
}

// Compiles without a slot callback each time, so every field is read through ctx.field.
QVariant evaluate(const NodePtr &node, const EvalContext &ctx, FormulaError *error)
{
    return CompiledFormula(node).evaluate(ctx, error);
}

// ====================================================================
// SQL translation
// ====================================================================
QString likePatternToSql(const QString &pattern)
{
    // "*" becomes "%" and "?" becomes "_". The SQL wildcards "%", "_" and "[", and the backslash
    // itself, are escaped with a backslash to stay literal under ESCAPE '\'. For example, "A*_1"
    // gives "A%\_1".
    QString out;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('*'))
            out += QLatin1Char('%');
        else if (c == QLatin1Char('?'))
            out += QLatin1Char('_');
        else if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\') || c == QLatin1Char('['))
            out += QLatin1Char('\\') + QString(c);
        else
            out += c;
    }
    return out;
}

namespace {

// run() returns Ok with SQL text and values for its "?" marks in text order, Untranslatable when
// the tree cannot be expressed, or Error with m_error set. With `condition` set, the text must be
// a predicate, so numeric expressions are wrapped as "(x <> 0)".
class SqlTranslator {
public:
    SqlTranslator(const SqlContext &ctx, FormulaError *error) : m_ctx(ctx), m_error(error) {}

    // Whether a tree (formulas inlined) reads any field of the row.
    bool readsFields(const NodePtr &n, int depth = 0)
    {
        // A formula the context does not know counts as reading no field. Evaluating it in
        // constant() then reports it as unknown.
        if (!n || depth > 50)
            return false;
        if (n->kind == Node::Field)
            return true;
        if (n->kind == Node::FormulaRef) {
            const NodePtr f = m_ctx.formula ? m_ctx.formula(n->name) : nullptr;
            return f && readsFields(f, depth + 1);
        }
        for (const NodePtr &a : n->args)
            if (readsFields(a, depth))
                return true;
        return false;
    }

    // Evaluates a tree that reads no field.
    bool constant(const NodePtr &n, QVariant *value)
    {
        // The evaluation context has no field callback, so this must only be used on trees that
        // read no field. Formula references are evaluated recursively from the context's trees and
        // share m_depth with run().
        EvalContext ec;
        ec.formula = [this, &ec](const QString &name, bool *found, FormulaError *err) -> QVariant {
            const NodePtr f = m_ctx.formula ? m_ctx.formula(name) : nullptr;
            *found = bool(f);
            if (!f)
                return QVariant();
            // Stops after 50 nested references, treating deeper nesting as a circular reference
            // between formulas.
            if (++m_depth > 50) {
                --m_depth;
                err->message = QStringLiteral("referencia circular entre fórmulas");
                return QVariant();
            }
            const QVariant v = evaluate(f, ec, err);
            --m_depth;
            return v;
        };
        ec.parameter = m_ctx.parameter;
        FormulaError err;
        *value = evaluate(n, ec, &err);
        // The first error is copied out, so a failed constant turns the whole translation into
        // Error.
        if (err.isSet()) {
            if (m_error && !m_error->isSet())
                *m_error = err;
            return false;
        }
        return true;
    }

    SqlResult run(const NodePtr &n, SqlText *out, bool condition)
    {
        // A subtree that reads no field becomes one value. As a condition it is (1=1) or (1=0) by
        // its truth. As a value it is NULL or a bound "?". Booleans are bound as 1/0.
        if (!readsFields(n)) {
            QVariant v;
            if (!constant(n, &v))
                return SqlResult::Error;
            if (condition) {
                out->sql = truthValue(v) ? QStringLiteral("(1=1)") : QStringLiteral("(1=0)");
            } else if (!v.isValid() || v.isNull()) {
                out->sql = QStringLiteral("NULL");
            } else {
                out->sql = QStringLiteral("?");
                out->params.append(v.typeId() == QMetaType::Bool ? QVariant(v.toBool() ? 1 : 0) : v);
            }
            return SqlResult::Ok;
        }
        switch (n->kind) {
        case Node::Field: {
            QString sql, message;
            if (!m_ctx.field || !m_ctx.field(n->name, n->field, &sql, &message)) {
                setError(m_error, *n, nodeToken(*n), message.isEmpty() ? QStringLiteral("campo desconocido") : message);
                return SqlResult::Error;
            }
            // Field values are appended after the field's SQL, so they line up with any marks it
            // contains.
            out->sql = condition ? QStringLiteral("(%1 <> 0)").arg(sql) : sql;
            if (m_ctx.fieldParams)
                out->params += m_ctx.fieldParams(n->name, n->field);
            return SqlResult::Ok;
        }
        case Node::FormulaRef: {
            const NodePtr f = m_ctx.formula ? m_ctx.formula(n->name) : nullptr;
            if (!f) {
                setError(m_error, *n, nodeToken(*n), QStringLiteral("fórmula desconocida"));
                return SqlResult::Error;
            }
            // References deeper than 50 are reported as circular.
            if (++m_depth > 50) {
                setError(m_error, *n, nodeToken(*n), QStringLiteral("referencia circular entre fórmulas"));
                return SqlResult::Error;
            }
            const SqlResult r = run(f, out, condition);
            --m_depth;
            return r;
        }
        case Node::Unary: {
            SqlText a;
            // The operand of "not" is translated as a predicate; the operand of "-" is translated
            // as a value.
            const SqlResult r = run(n->args[0], &a, n->name == QLatin1String("not"));
            if (r != SqlResult::Ok)
                return r;
            out->sql = n->name == QLatin1String("not") ? QStringLiteral("(NOT %1)").arg(a.sql)
                                                       : QStringLiteral("(-%1)").arg(a.sql);
            out->params = a.params;
            return SqlResult::Ok;
        }
        case Node::If: {
            QVariant c;
            // A condition that reads no field picks its branch now, so no CASE is written. A false
            // condition with no else gives (1=0) or NULL.
            if (!readsFields(n->args[0])) {
                if (!constant(n->args[0], &c))
                    return SqlResult::Error;
                if (truthValue(c))
                    return run(n->args[1], out, condition);
                if (n->args.size() > 2)
                    return run(n->args[2], out, condition);
                out->sql = condition ? QStringLiteral("(1=0)") : QStringLiteral("NULL");
                return SqlResult::Ok;
            }
            SqlText cs, ts, es;
            SqlResult r = run(n->args[0], &cs, true);
            if (r == SqlResult::Ok)
                r = run(n->args[1], &ts, false);
            if (r == SqlResult::Ok && n->args.size() > 2)
                r = run(n->args[2], &es, false);
            if (r != SqlResult::Ok)
                return r;
            const QString elseSql = n->args.size() > 2 ? es.sql : QStringLiteral("NULL");
            QString sql = QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(cs.sql, ts.sql, elseSql);
            // Values are joined in the order condition, then, else, matching the order of the
            // marks in the CASE text.
            out->params = cs.params + ts.params + es.params;
            out->sql = condition ? QStringLiteral("(%1 <> 0)").arg(sql) : sql;
            return SqlResult::Ok;
        }
        case Node::Binary: return binary(n, out, condition);
        case Node::Call: return call(n, out, condition);
        // Lists and any other kind that reads fields have no SQL form.
        default: return SqlResult::Untranslatable;
        }
    }

private:
    SqlResult binary(const NodePtr &n, SqlText *out, bool condition)
    {
        const QString &op = n->name;
        if (op == QLatin1String("and") || op == QLatin1String("or"))
            return logical(n, out);
        if (op == QLatin1String("&"))
            return SqlResult::Untranslatable; // text joins differ between databases
        // The list must be a bracket list of constants. Its items are bound after the left side's
        // values, and an empty list gives (1=0). The IN text is already a predicate, so it is not
        // wrapped.
        if (op == QLatin1String("in")) {
            SqlText a;
            SqlResult r = run(n->args[0], &a, false);
            if (r != SqlResult::Ok)
                return r;
            const NodePtr &list = n->args[1];
            if (list->kind != Node::List || readsFields(list))
                return SqlResult::Untranslatable;
            QStringList marks;
            QVariantList params = a.params;
            for (const NodePtr &item : list->args) {
                QVariant v;
                if (!constant(item, &v))
                    return SqlResult::Error;
                marks << QStringLiteral("?");
                params << v;
            }
            out->sql = marks.isEmpty() ? QStringLiteral("(1=0)")
                                       : QStringLiteral("(%1 IN (%2))").arg(a.sql, marks.join(QStringLiteral(", ")));
            out->params = params;
            return SqlResult::Ok;
        }
        // The pattern must be a constant. It is converted by likePatternToSql and bound after the
        // left side's values.
        if (op == QLatin1String("like")) {
            SqlText a;
            SqlResult r = run(n->args[0], &a, false);
            if (r != SqlResult::Ok)
                return r;
            if (readsFields(n->args[1]))
                return SqlResult::Untranslatable;
            QVariant p;
            if (!constant(n->args[1], &p))
                return SqlResult::Error;
            out->sql = QStringLiteral("(%1 LIKE ? ESCAPE '\\')").arg(a.sql);
            out->params = a.params;
            out->params << likePatternToSql(valueToText(p));
            return SqlResult::Ok;
        }
        const bool isComparison = op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<")
            || op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=");
        // The context may translate a comparison itself, filling out entirely. Nothing else is
        // then done here.
        if (isComparison && m_ctx.comparison && m_ctx.comparison(n, out))
            return SqlResult::Ok;
        // A text literal next to "+" means a text join: left to the row.
        if (op == QLatin1String("+")) {
            for (const NodePtr &side : n->args)
                if (side->kind == Node::Literal && side->value.typeId() == QMetaType::QString)
                    return SqlResult::Untranslatable;
        }
        // Both sides are translated as values, left first, so their bound values join in the same
        // order.
        SqlText a, b;
        SqlResult r = run(n->args[0], &a, false);
        if (r == SqlResult::Ok)
            r = run(n->args[1], &b, false);
        if (r != SqlResult::Ok)
            return r;
        if (isComparison) {
            // A field compared with a date compares as a date (time of day and
            // texts that are no date left out).
            for (int side = 0; side < 2; ++side) {
                QVariant v;
                // The constant side is worked out again to learn its type. The value bound by
                // run() stays in place.
                if (!readsFields(n->args[side]) && constant(n->args[side], &v) && v.typeId() == QMetaType::QDate) {
                    SqlText &other = side == 0 ? b : a;
                    if (readsFields(n->args[1 - side]))
                        other.sql = QStringLiteral("CAST(%1 AS DATE)").arg(other.sql);
                }
            }
        }
        out->params = a.params + b.params;
        QString sql;
        // NULLIF turns division by zero into NULL, as the evaluator gives no value. The cast keeps
        // whole numbers from dividing as integers.
        if (op == QLatin1String("/"))
            sql = QStringLiteral("(CAST(%1 AS FLOAT) / NULLIF(%2, 0))").arg(a.sql, b.sql);
        else
            sql = QStringLiteral("(%1 %2 %3)").arg(a.sql, op, b.sql);
        // Comparisons are already predicates; arithmetic used as a condition is compared with
        // zero.
        out->sql = (condition && !isComparison) ? QStringLiteral("(%1 <> 0)").arg(sql) : sql;
        return SqlResult::Ok;
    }

    // The operand of an "or" term "expression = constant" that can join an
    // IN list: the expression's SQL (binding nothing) and the constant.
    bool inListTerm(const NodePtr &t, QString *sql, QVariant *value)
    {
        // Terms the context translates itself keep that translation, and its output here is
        // discarded. Exactly one side may read fields. The error pointer is swapped for a probe,
        // so a failed attempt leaves no error and the term is translated normally. The expression
        // must bind no values, since its text is the grouping key.
        SqlText own;
        if (t->kind != Node::Binary || t->name != QLatin1String("=") || t->args.size() != 2
            || (m_ctx.comparison && m_ctx.comparison(t, &own)))
            return false;
        const bool leftReads = readsFields(t->args[0]);
        if (leftReads == readsFields(t->args[1]))
            return false;
        const NodePtr &expr = leftReads ? t->args[0] : t->args[1];
        const NodePtr &cons = leftReads ? t->args[1] : t->args[0];
        FormulaError probe;
        FormulaError *saved = m_error;
        m_error = &probe;
        QVariant v;
        SqlText e;
        const bool ok = constant(cons, &v) && run(expr, &e, false) == SqlResult::Ok;
        m_error = saved;
        // Dates compare through a cast, and nothing equals no value.
        if (!ok || probe.isSet() || !e.params.isEmpty() || !v.isValid() || v.isNull() || v.typeId() == QMetaType::QDate
            || v.typeId() == QMetaType::QDateTime)
            return false;
        *sql = e.sql;
        *value = v.typeId() == QMetaType::Bool ? QVariant(v.toBool() ? 1 : 0) : v;
        return true;
    }

    // "and" / "or" with any number of operands. In an "or", the tests of one
    // expression against constants become one IN list (a month list, a list
    // of codes); the remaining operands are grouped in balanced parentheses,
    // so the statement never nests deeper than a few levels, however many
    // terms the selection has.
    SqlResult logical(const NodePtr &n, SqlText *out)
    {
        // Pieces keep the order in which their first term appeared. An IN piece gathers the
        // constants of later terms on the same expression. Because its expression binds nothing,
        // the values still line up with the marks. Only "or" groups terms this way.
        const bool isOr = n->name == QLatin1String("or");
        struct Piece {
            QString sql;         // a translated operand, or the tested expression of an IN list
            QVariantList params; // its bound values, or the list's constants
            bool inList = false;
        };
        QVector<Piece> pieces;
        QHash<QString, int> lists; // tested expression -> piece
        for (const NodePtr &term : n->args) {
            QString expr;
            QVariant value;
            if (isOr && inListTerm(term, &expr, &value)) {
                const auto it = lists.constFind(expr);
                if (it != lists.constEnd()) {
                    pieces[*it].params << value;
                } else {
                    lists.insert(expr, int(pieces.size()));
                    pieces.append({expr, {value}, true});
                }
                continue;
            }
            SqlText t;
            const SqlResult r = run(term, &t, true);
            if (r != SqlResult::Ok)
                return r;
            pieces.append({t.sql, t.params, false});
        }
        QStringList sqls;
        // For example, "{t.m} = 1 or {t.m} = 2 or {t.x} > 3" gives an IN piece for the m field
        // with two values, and a piece for "> ?". These are written as ((m IN (?, ?)) OR (x > ?)).
        for (Piece &p : pieces) {
            if (p.inList)
                p.sql = p.params.size() == 1
                    ? QStringLiteral("(%1 = ?)").arg(p.sql)
                    : QStringLiteral("(%1 IN (%2))")
                          .arg(p.sql, QStringList(p.params.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
            sqls << p.sql;
            out->params += p.params;
        }
        // A single piece, such as an "or" whose terms all joined one IN list, is used without
        // added parentheses.
        if (sqls.size() == 1) {
            out->sql = sqls.first();
            return SqlResult::Ok;
        }
        const QString joint = isOr ? QStringLiteral(" OR ") : QStringLiteral(" AND ");
        // Groups of at most 16 operands, halved until they fit: the depth
        // grows with the logarithm of the count.
        std::function<QString(qsizetype, qsizetype)> group = [&](qsizetype from, qsizetype to) -> QString {
            // For example, 40 operands split into 20 and 20, and each of those into 10 and 10,
            // giving three levels of parentheses.
            if (to - from <= 16)
                return QLatin1Char('(') + sqls.mid(from, to - from).join(joint) + QLatin1Char(')');
            const qsizetype mid = from + (to - from) / 2;
            return QLatin1Char('(') + group(from, mid) + joint + group(mid, to) + QLatin1Char(')');
        };
        out->sql = group(0, sqls.size());
        return SqlResult::Ok;
    }

    SqlResult call(const NodePtr &n, SqlText *out, bool condition)
    {
        // "left" with a constant count becomes LEFT(x, ?), with the count bound as given. A count
        // that reads fields falls through to the table below and is left untranslated.
        if (n->name == QLatin1String("left") && n->args.size() == 2 && !readsFields(n->args[1])) {
            SqlText a;
            const SqlResult r = run(n->args[0], &a, false);
            if (r != SqlResult::Ok)
                return r;
            QVariant count;
            if (!constant(n->args[1], &count))
                return SqlResult::Error;
            out->params = a.params;
            out->params << count;
            out->sql = QStringLiteral("LEFT(%1, ?)").arg(a.sql);
            if (condition)
                out->sql = QStringLiteral("(%1 <> 0)").arg(out->sql);
            return SqlResult::Ok;
        }
        static const QHash<QString, QString> forms{
            {QStringLiteral("tonumber"), QStringLiteral("CAST(%1 AS FLOAT)")},
            {QStringLiteral("cdbl"), QStringLiteral("CAST(%1 AS FLOAT)")},
            {QStringLiteral("abs"), QStringLiteral("ABS(%1)")},
            {QStringLiteral("trim"), QStringLiteral("LTRIM(RTRIM(%1))")},
            {QStringLiteral("trimleft"), QStringLiteral("LTRIM(%1)")},
            {QStringLiteral("ltrim"), QStringLiteral("LTRIM(%1)")},
            {QStringLiteral("trimright"), QStringLiteral("RTRIM(%1)")},
            {QStringLiteral("rtrim"), QStringLiteral("RTRIM(%1)")},
            {QStringLiteral("uppercase"), QStringLiteral("UPPER(%1)")},
            {QStringLiteral("ucase"), QStringLiteral("UPPER(%1)")},
            {QStringLiteral("lowercase"), QStringLiteral("LOWER(%1)")},
            {QStringLiteral("lcase"), QStringLiteral("LOWER(%1)")},
            {QStringLiteral("isnull"), QStringLiteral("(%1 IS NULL)")},
            {QStringLiteral("month"), QStringLiteral("MONTH(%1)")},
            {QStringLiteral("year"), QStringLiteral("YEAR(%1)")},
            {QStringLiteral("day"), QStringLiteral("DAY(%1)")},
        };
        const auto it = forms.constFind(n->name);
        // Only the mapped functions, each with exactly one argument, are translated. Every other
        // call is left to the row.
        if (it == forms.constEnd() || n->args.size() != 1)
            return SqlResult::Untranslatable;
        SqlText a;
        const SqlResult r = run(n->args[0], &a, false);
        if (r != SqlResult::Ok)
            return r;
        out->params = a.params;
        const QString sql = it->arg(a.sql);
        // Only "isnull" is already a predicate. Used as a value it becomes 1/0 through CASE; the
        // others are compared with zero when used as conditions.
        const bool boolean = n->name == QLatin1String("isnull");
        out->sql = (condition && !boolean) ? QStringLiteral("(%1 <> 0)").arg(sql)
            : (!condition && boolean)      ? QStringLiteral("(CASE WHEN %1 THEN 1 ELSE 0 END)").arg(sql)
                                           : sql;
        return SqlResult::Ok;
    }

    const SqlContext &m_ctx;
    FormulaError *m_error;
    int m_depth = 0;
};

// The operands of the top-level "and"s, in order (walked without recursion:
// a long chain of terms needs no stack).
void splitAnd(const NodePtr &root, QVector<NodePtr> *terms)
{
    // Pushing the arguments in reverse keeps the terms in left-to-right order. For example, "a and
    // b and c" parses as ((a and b) and c) and yields a, b, c. Operands of "or" are not split.
    QVector<NodePtr> pending{root};
    while (!pending.isEmpty()) {
        const NodePtr n = pending.takeLast();
        if (n->kind == Node::Binary && n->name == QLatin1String("and")) {
            for (auto it = n->args.crbegin(); it != n->args.crend(); ++it)
                pending.append(*it);
        } else {
            terms->append(n);
        }
    }
}

} // namespace

// The tree is translated as a value, not a predicate. out is written only on Ok, and an error set
// anywhere gives Error.
SqlResult toSql(const NodePtr &node, const SqlContext &ctx, SqlText *out, FormulaError *error)
{
    FormulaError local;
    FormulaError *err = error ? error : &local;
    *err = FormulaError();
    SqlTranslator t(ctx, err);
    SqlText text;
    const SqlResult r = t.run(node, &text, false);
    if (err->isSet())
        return SqlResult::Error;
    if (r == SqlResult::Ok)
        *out = text;
    return r;
}

// Each top-level "and" term gets its own translator with a fresh depth. Terms that cannot be
// expressed go to residual for row evaluation, and the rest are joined with AND. A null root
// succeeds with an empty WHERE.
bool translateSelection(const NodePtr &root, const SqlContext &ctx, SelectionSql *out, FormulaError *error)
{
    FormulaError local;
    FormulaError *err = error ? error : &local;
    *err = FormulaError();
    *out = SelectionSql();
    if (!root)
        return true;
    QVector<NodePtr> terms;
    splitAnd(root, &terms);
    QStringList parts;
    for (const NodePtr &term : terms) {
        SqlTranslator t(ctx, err);
        SqlText text;
        const SqlResult r = t.run(term, &text, true);
        if (r == SqlResult::Error || err->isSet())
            return false;
        if (r == SqlResult::Untranslatable) {
            out->residual.append(term);
            continue;
        }
        parts << text.sql;
        // Values are appended term by term, matching the order of the marks in the joined text.
        out->params += text.params;
    }
    out->where = parts.join(QStringLiteral(" AND "));
    return true;
}

} // namespace reportengine
