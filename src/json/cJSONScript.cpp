/*
 * Runs JSON command scripts to text, keeping a running count of the characters held so that memory
 * stays bounded. Eval parses the script and hands each command to execute. execute turns plain
 * values into text, joins arrays and objects through Output, and sends each object entry to
 * runEntry, which either runs a built-in or writes a marker. Every argument a built-in keeps while
 * it evaluates the next one is wrapped in Held, and each Held adds its length to m_held through
 * hold() and subtracts it again on destruction. guarded converts std::bad_alloc into error 7, and
 * DepthGuard restores m_depth even when an error is thrown.
 */
#include "cJSONScript.h"

#include "InputBox.h"
#include "JSON.h"
#include "MsgBox.h"
#include "cStringBuilder.h"

using JSON::Kind;
using JSON::Value;
namespace err = JSON::err;

namespace {

struct DepthGuard {
    explicit DepthGuard(int &d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    int &depth;
};

// Plain values become text here, while null, objects and arrays are left for the caller to handle.
QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// Text of a plain value: a text as it is, a number with "." as its decimal
// point, a truth value as "true"/"false", the empty value as "". False for
// null, objects and arrays.
bool plainText(const Value &v, QString &out)
{
    switch (v.kind()) {
    case Kind::Empty: out.clear(); return true;
    case Kind::Text: out = v.text(); return true;
    case Kind::Number: out = v.number().toString(); return true;
    case Kind::Boolean: out = boolText(v.toBool()); return true;
    case Kind::Date: out = JSON::dateText(v.date()); return true;
    default: return false;
    }
}

} // namespace

// The comparison is written as a subtraction so that m_held + n is never computed and so cannot
// overflow. For example, with 10 held, hold(MaxTotalLength - 10) succeeds and any larger request
// raises error 7.
void cJSONScript::hold(qsizetype n)
{
    if (n > MaxTotalLength - m_held)
        err::raise(err::OutOfMemory);
    m_held += n;
}

// A text a call keeps while it runs (an argument), counted as held.
class cJSONScript::Held {
public:
    // m_length is initialised from m_text, which is valid because m_text is declared before it.
    Held(cJSONScript &script, QString text) : m_script(script), m_text(std::move(text)), m_length(m_text.size())
    {
        m_script.hold(m_length);
    }
    // Room for a text about to be made (a copy), counted before it is made.
    Held(cJSONScript &script, qsizetype room) : m_script(script), m_length(room) { m_script.hold(m_length); }
    ~Held() { m_script.release(m_length); }
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    const QString &text() const { return m_text; }

private:
    cJSONScript &m_script;
    const QString m_text;
    const qsizetype m_length;
};

// The joined output of one call: a single piece is passed on as it is; more
// pieces are kept as they came and joined once, at the end, in a string
// builder of exactly their length. Longer than MaxTextLength raises error 6;
// the pieces count towards the script's total, and so does the joined text,
// before it is made.
class cJSONScript::Output {
public:
    explicit Output(cJSONScript &script) : m_script(script) {}
    ~Output() { m_script.release(m_counted); }
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;
    void add(const QString &piece)
    {
        if (piece.isEmpty())
            return;
        // Empty pieces are skipped, so one non-empty piece among empty ones still passes through
        // unjoined. The length limit is checked before anything is counted.
        if (m_length + piece.size() > MaxTextLength)
            err::raise(err::Overflow);
        m_script.hold(piece.size());
        m_counted += piece.size();
        m_length += piece.size();
        m_pieces.append(piece);
    }
    QString text()
    {
        // Joining pieces "ab" and "cde" (5 counted) first holds 5 more for the joined copy, giving
        // 10 held. It then releases those 5 once the pieces are cleared, and the destructor
        // releases the remaining 5.
        if (m_pieces.size() <= 1)
            return m_pieces.value(0);
        m_script.hold(m_length);
        m_counted += m_length;
        cStringBuilder joined;
        joined.setChunkSize(int(m_length));
        for (const QString &piece : std::as_const(m_pieces))
            joined.Append(piece);
        m_pieces.clear();
        m_script.release(m_length);
        m_counted -= m_length;
        return joined.toString();
    }

private:
    cJSONScript &m_script;
    QStringList m_pieces;
    qsizetype m_length = 0;  // characters of the pieces
    qsizetype m_counted = 0; // what this output holds now
};

namespace {
// A failed allocation ends the run with the evaluator's own error.
template <typename F>
QString guarded(F &&run)
{
    try {
        return run();
    } catch (const std::bad_alloc &) {
        // Only std::bad_alloc is converted; a RuntimeError from inside the call passes through
        // unchanged.
        err::raise(err::OutOfMemory);
    }
}
} // namespace

QString cJSONScript::Eval(const QString &sJSON)
{
    return guarded([&] {
        const Value root = JSON::Parse(sJSON);
        // The error text belongs to the last parse on this thread, so it must be read directly
        // after Parse.
        const QString errors = JSON::GetParseErrors();
        if (!errors.isEmpty() || root.isEmpty()) {
            platform::MsgBox(errors, vb::vbExclamation, QStringLiteral("Parser Error"));
            return QString();
        }
        const JSON::Collection *items = root.asArray();
        if (!items) // an object as the whole script: one command
            return execute(root);
        Output out(*this);
        // Null items write "null" and texts are copied directly; every other item is executed.
        for (const Value &item : items->items()) {
            if (item.isNull())
                out.add(QStringLiteral("null"));
            else if (item.isText())
                out.add(item.text());
            else
                out.add(execute(item));
        }
        return out.text();
    });
}

QString cJSONScript::ExecCommand(const Value &obj)
{
    return guarded([&] { return execute(obj); });
}

QString cJSONScript::execute(const Value &obj)
{
    // The guard is made only after this test. A top-level call sees depth 0, so 41 nested calls
    // run and the 42nd answers the nesting text instead of raising.
    if (m_depth > MaxNesting)
        return nestingError();
    DepthGuard guard(m_depth);
    QString text;
    if (plainText(obj, text))
        return text;
    switch (obj.kind()) {
    case Kind::Null: return QStringLiteral("null");
    case Kind::Array: {
        Output out(*this);
        for (const Value &item : obj.array().items())
            out.add(execute(item));
        return out.text();
    }
    case Kind::Object: {
        // Hold the object: a command may not outlive it, but the caller's
        // value could be replaced while its entries run.
        const auto dict = obj.objectRef();
        Output out(*this);
        for (int i = 0; i < dict->count(); ++i)
            out.add(runEntry(dict->keyAt(i), dict->valueAt(i)));
        return out.text();
    }
    default: return QString();
    }
}

// A missing argument is executed as the empty value and so gives "".
QString cJSONScript::argument(const JSON::Dictionary &args, const QString &name)
{
    const Value *v = args.find(name);
    return execute(v ? *v : Value());
}

QString cJSONScript::runEntry(const QString &key, const Value &value)
{
    // Bare numbers, truth values, dates and null as a command's value raise error 13. Command
    // names are matched case-insensitively.
    if (!value.isText() && !value.isObject() && !value.isArray())
        err::raise(err::TypeMismatch);
    const QString command = key.toLower();
    if (command == QLatin1String("return")) {
        if (!value.isText())
            err::raise(err::TypeMismatch);
        return value.text();
    }
    static const QStringList builtIn = {QStringLiteral("alert"), QStringLiteral("input"), QStringLiteral("switch"),
                                        QStringLiteral("set"),   QStringLiteral("get"),   QStringLiteral("if")};
    // Example: key "Date" with value {"a":"x","b":"y"} gives "<%DATE(x,y)%>".
    if (!builtIn.contains(command))
        return QStringLiteral("<%") + key.toUpper() + QLatin1Char('(') + markerArguments(value) + QStringLiteral(")%>");

    // A built-in whose value is a text or an array raises error 424.
    const JSON::Dictionary *argsPtr = value.asObject();
    if (!argsPtr)
        err::raise(err::ObjectRequired);
    const JSON::Dictionary &args = *argsPtr;
    if (command == QLatin1String("alert")) {
        const Held message(*this, argument(args, QStringLiteral("message")));
        const Held title(*this, argument(args, QStringLiteral("title")));
        platform::MsgBox(message.text(), vb::vbOKOnly | vb::vbInformation, title.text());
        return QString();
    }
    if (command == QLatin1String("input")) {
        const Held prompt(*this, argument(args, QStringLiteral("prompt")));
        const Held title(*this, argument(args, QStringLiteral("title")));
        const Held preset(*this, argument(args, QStringLiteral("default")));
        return JSON::InputBox(prompt.text(), title.text(), preset.text());
    }
    if (command == QLatin1String("switch"))
        return runSwitch(args);
    if (command == QLatin1String("set"))
        return runSet(args);
    if (command == QLatin1String("get")) {
        const Held name(*this, argument(args, QStringLiteral("name")));
        const Value *stored = m_store.find(name.text());
        // A stored value is always a text, so executing it returns that text. "default" is
        // evaluated only when the name is missing or its value is "".
        QString out = stored ? execute(*stored) : QString();
        if (out.isEmpty())
            out = argument(args, QStringLiteral("default"));
        return out;
    }
    return runIf(args);
}

QString cJSONScript::runSet(const JSON::Dictionary &args)
{
    QString name;
    QString stored;
    {
        const Held heldName(*this, argument(args, QStringLiteral("name")));
        stored = argument(args, QStringLiteral("value"));
        name = heldName.text();
    }
    if (stored.size() > MaxTextLength)
        err::raise(err::Overflow);
    // The named value replaces the one held under its name.
    const Value *old = m_store.find(name);
    const qsizetype oldLength = old && old->isText() ? old->text().size() : 0;
    // The name and the value are counted together. Example: name "x" with 5 characters and no old
    // entry holds 6. Replacing an old 3-character value holds 1 + 5 - (1 + 3) = 2, and storing 2
    // characters over an old 5 releases 3.
    const qsizetype newLength = name.size() + stored.size() - (old ? name.size() + oldLength : 0);
    if (newLength > 0)
        hold(newLength);
    else
        release(-newLength);
    m_store.set(name, Value(std::move(stored)));
    return QString();
}

QString cJSONScript::loweredArgument(const JSON::Dictionary &args, const QString &name)
{
    // Both holds end on return, and callers count the lowered text again through their own Held.
    const Held text(*this, argument(args, name));
    const Held copy(*this, text.text().size());
    return text.text().toLower();
}

QString cJSONScript::runSwitch(const JSON::Dictionary &args)
{
    // The fallback is evaluated first, even when a case matches.
    const Held fallback(*this, argument(args, QStringLiteral("default")));
    const Held wanted(*this, loweredArgument(args, QStringLiteral("case")));
    const Value items = args.value(QStringLiteral("items"));
    if (!items.isArray())
        err::raise(err::ObjectRequired);
    for (const Value &item : items.array().items()) {
        const JSON::Dictionary *entry = item.asObject();
        QString itemCase;
        // An item's "case" is read as it stands, without being executed. Items that are not
        // objects, or whose case is null, an object or an array, are skipped. Only the matching
        // item's "return" is evaluated.
        if (!entry || !plainText(entry->value(QStringLiteral("case")), itemCase))
            continue;
        if (itemCase.toLower() == wanted.text())
            return argument(*entry, QStringLiteral("return"));
    }
    return fallback.text();
}

QString cJSONScript::runIf(const JSON::Dictionary &args)
{
    const Held h1(*this, argument(args, QStringLiteral("value1")));
    const Held h2(*this, argument(args, QStringLiteral("value2")));
    const QString &v1 = h1.text();
    const QString &v2 = h2.text();
    const Held heldType(*this, loweredArgument(args, QStringLiteral("type")));
    const QString &type = heldType.text();
    bool holds = false;
    // Only "eq" ignores case. The ordering types compare texts by character code, so "10" gt "9"
    // is false because '1' sorts before '9'. An unknown type leaves holds false.
    if (type == QLatin1String("eq"))
        holds = v1.compare(v2, Qt::CaseInsensitive) == 0;
    else if (type == QLatin1String("gt"))
        holds = v1 > v2;
    else if (type == QLatin1String("lt"))
        holds = v1 < v2;
    else if (type == QLatin1String("gte"))
        holds = v1 >= v2;
    else if (type == QLatin1String("lte"))
        holds = v1 <= v2;
    // Only the chosen branch is evaluated; a missing branch gives "".
    return argument(args, holds ? QStringLiteral("true") : QStringLiteral("false"));
}

QString cJSONScript::markerArguments(const Value &value)
{
    if (value.isText())
        return value.text();
    // Keys are dropped and values are not executed. A null, object or array value raises error 13.
    const JSON::Dictionary *args = value.asObject();
    if (!args) // an array
        return QString();
    QStringList parts;
    parts.reserve(args->count());
    for (int i = 0; i < args->count(); ++i) {
        QString text;
        if (!plainText(args->valueAt(i), text))
            err::raise(err::TypeMismatch);
        parts.append(text);
    }
    return parts.join(QLatin1Char(','));
}
