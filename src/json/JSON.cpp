/*
 * Parses JSON text into Value trees with a lenient recursive reader. Parse clears this thread's
 * error text and runs a Parser over the string's UTF-16 data. The Parser requires an object or
 * array at the top and moves one shared index through the text; parseValue hands each value to the
 * reader chosen by its first character. Failures set m_failed so every enclosing reader stops.
 * Error lines accumulate, CRLF-terminated, for GetParseErrors to return.
 */
#include "JSON.h"

#include <array>
#include <new>
#include <string>

namespace JSON {

namespace {

// Each thread keeps its own error text. Parse clears it first, so it always describes the latest
// call made on that thread.
thread_local QString t_parseErrors;

const QString kCrLf = QStringLiteral("\r\n");
// Number of characters quoted in an error line: taken from the current position, or the last ones
// of the text.
constexpr int kExcerpt = 20;

// Only collects a candidate; Decimal::parse judges its order. "1-2" is collected whole, then fails
// because "-" is neither a digit nor an exponent.
inline bool isNumberChar(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E';
}

inline int hexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

class Parser {
public:
    // m_s points into the buffer of text, and m_text refers to it, so the string must outlive the
    // Parser.
    Parser(const QString &text, QString &errors)
        : m_s(reinterpret_cast<const char16_t *>(text.utf16())), m_n(text.size()), m_text(text), m_errors(errors)
    {}

    // Text after the top container is not read. Anything else at the top replaces the error text
    // with "Invalid JSON" and gives an empty Value.
    Value parseTop()
    {
        skipBlanks();
        if (m_i < m_n && m_s[m_i] == u'{')
            return parseObject();
        if (m_i < m_n && m_s[m_i] == u'[')
            return parseArray();
        m_errors = QStringLiteral("Invalid JSON");
        return Value();
    }

private:
    // Blanks, parentheses, lone "/" and "*", and comments.
    void skipBlanks()
    {
        while (m_i < m_n) {
            const char16_t c = m_s[m_i];
            // A "*" counts as blank, so a lone comment end outside a comment is passed over too.
            if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'(' || c == u')' || c == u'*') {
                ++m_i;
            } else if (c == u'/') {
                // At the end of the text next is 0, so a final "/" falls to the last branch and is
                // skipped by itself.
                const char16_t next = m_i + 1 < m_n ? m_s[m_i + 1] : 0;
                if (next == u'/') {
                    m_i += 2;
                    while (m_i < m_n && m_s[m_i] != u'\r' && m_s[m_i] != u'\n')
                        ++m_i;
                } else if (next == u'*') {
                    m_i += 2;
                    while (m_i < m_n && !(m_s[m_i] == u'*' && m_i + 1 < m_n && m_s[m_i + 1] == u'/'))
                        ++m_i;
                    m_i = m_i < m_n ? m_i + 2 : m_n;
                } else {
                    ++m_i;
                }
            } else {
                return;
            }
        }
    }

    // Positions are 1-based: m_i 0 is reported as position 1.
    QString position() const { return QString::number(m_i + 1); }
    QString excerpt() const { return m_text.mid(m_i, kExcerpt); }
    QString lastChars() const { return m_text.right(kExcerpt); }

    void fault(const QString &line) { m_errors += line + kCrLf; }

    // Reads one value. False when no value could be read: either the fault
    // is already written (truth value, null, nesting) or m_failure holds the
    // description for the enclosing reader to write. Either way m_failed is
    // set and every enclosing reader ends.
    bool parseValue(Value &out)
    {
        skipBlanks();
        const char16_t c = m_i < m_n ? m_s[m_i] : 0;
        switch (c) {
        // A container that stopped part-way still counts as read, and its caller sees m_failed
        // instead. Only a container refused at the depth limit returns false here.
        case u'{': out = parseObject(); return !m_rejected;
        case u'[': out = parseArray(); return !m_rejected;
        case u'"':
        // A string is always read, even when its closing quote is missing.
        case u'\'': out = parseString(); return true;
        case u't':
        case u'f': return parseBoolean(out);
        case u'n': return parseNull(out);
        // Everything else goes to the number reader, including the end of the text (c is 0).
        default: return parseNumber(out);
        }
    }

    bool enterContainer()
    {
        // The refusal comes before m_depth and m_i change, so callers must not decrement the
        // depth. m_rejected makes parseValue return false.
        if (m_depth >= MaxDepth) {
            fault(QStringLiteral("Nesting too deep at position ") + position() + QStringLiteral(" : ") + excerpt());
            m_failed = true;
            m_rejected = true;
            return false;
        }
        ++m_depth;
        ++m_i; // past the opening bracket
        return true;
    }

    Value parseObject()
    {
        // Commas between entries are optional: a single "," before an entry is skipped, so "{a:1
        // b:2}" gives two keys.
        auto dict = newDictionary();
        if (!enterContainer())
            return Value();
        for (;;) {
            skipBlanks();
            if (m_i < m_n && m_s[m_i] == u'}') {
                ++m_i;
                break;
            }
            if (m_i < m_n && m_s[m_i] == u',') {
                ++m_i;
                skipBlanks();
            }
            // Each unclosed level writes its own line. "{a:{b:1" writes "Missing '}'" twice: once
            // for the inner object and once for the outer one.
            if (m_i >= m_n) {
                fault(QStringLiteral("Missing '}': ") + lastChars());
                break;
            }
            const QString key = parseKey();
            Value v;
            if (!parseValue(v)) {
                // m_rejected is reset so the depth refusal is not reported again by the levels
                // above. failed then adds the key as context to any pending description.
                m_rejected = false;
                failed(key);
                break;
            }
            // A false from add is reported as a duplicate key.
            if (!dict->add(key, std::move(v))) {
                m_failure = err::description(err::DuplicateKey);
                failed(key);
                break;
            }
            // A nested container may return normally with m_failed set; stopping here lets the
            // failure unwind through every level.
            if (m_failed)
                break;
        }
        --m_depth;
        return Value(std::move(dict));
    }

    Value parseArray()
    {
        auto list = newCollection();
        if (!enterContainer())
            return Value();
        for (;;) {
            skipBlanks();
            if (m_i < m_n && m_s[m_i] == u']') {
                ++m_i;
                break;
            }
            if (m_i < m_n && m_s[m_i] == u',') {
                ++m_i;
                skipBlanks();
            }
            if (m_i >= m_n) {
                fault(QStringLiteral("Missing ']': ") + lastChars());
                break;
            }
            Value v;
            if (!parseValue(v)) {
                m_rejected = false;
                // Arrays have no key, so the context is the text at the position where reading
                // stopped.
                failed(excerpt());
                break;
            }
            list->add(std::move(v));
            if (m_failed)
                break;
        }
        --m_depth;
        return Value(std::move(list));
    }

    // Writes the pending failure description (if any) with its context.
    void failed(const QString &context)
    {
        // The description is empty when a reader already wrote its own line (truth value, null,
        // depth); then only the flag is set. Clearing it keeps outer levels from writing it again.
        if (!m_failure.isEmpty()) {
            fault(m_failure + QStringLiteral(": ") + context);
            m_failure.clear();
        }
        m_failed = true;
    }

    Value parseString()
    {
        const char16_t quote = m_s[m_i++];
        const qsizetype start = m_i;
        // Fast path: without a backslash the string is copied straight from the text in one step.
        while (m_i < m_n && m_s[m_i] != quote && m_s[m_i] != u'\\')
            ++m_i;
        if (m_i < m_n && m_s[m_i] == quote) {
            ++m_i;
            return Value(QString(reinterpret_cast<const QChar *>(m_s + start), m_i - 1 - start));
        }
        m_buf.assign(m_s + start, m_s + m_i);
        while (m_i < m_n) {
            const char16_t c = m_s[m_i];
            if (c == quote) {
                ++m_i;
                break;
            }
            if (c != u'\\') {
                m_buf.push_back(c);
                ++m_i;
                continue;
            }
            const char16_t e = m_i + 1 < m_n ? m_s[m_i + 1] : 0;
            // A backslash at the very end puts m_i one past m_n; case 0 then adds nothing, and the
            // clamp below restores the index.
            m_i += 2;
            switch (e) {
            case u'b': m_buf.push_back(u'\b'); break;
            case u'f': m_buf.push_back(u'\f'); break;
            case u'n': m_buf.push_back(u'\n'); break;
            case u'r': m_buf.push_back(u'\r'); break;
            case u't': m_buf.push_back(u'\t'); break;
            case u'u': {
                // Hex digits of the next four characters up to the first
                // other one; the four are passed over whatever they are.
                unsigned code = 0;
                for (qsizetype k = 0; k < 4 && m_i + k < m_n; ++k) {
                    const int h = hexValue(m_s[m_i + k]);
                    if (h < 0)
                        break;
                    code = code * 16 + unsigned(h);
                }
                m_buf.push_back(char16_t(code));
                m_i += 4;
                break;
            }
            case 0:
                if (m_i > m_n) // a backslash at the very end
                    break;
                m_buf.push_back(e);
                break;
            default: m_buf.push_back(e); break; // '"', '\\', '/', '\'' and any other
            }
        }
        if (m_i > m_n)
            m_i = m_n;
        return Value(QString(reinterpret_cast<const QChar *>(m_buf.data()), qsizetype(m_buf.size())));
    }

    bool parseNumber(Value &out)
    {
        const qsizetype start = m_i;
        while (m_i < m_n && isNumberChar(m_s[m_i]))
            ++m_i;
        // No error line is written here. "[1" adds an empty Value, and the array reader then
        // writes "Missing ']'".
        if (m_i >= m_n) {
            out = Value(); // the text ended while collecting
            return true;
        }
        Decimal d;
        switch (Decimal::parse(m_s + start, m_s + m_i, d)) {
        case Decimal::ParseResult::Ok: out = Value(d); return true;
        // The number reader does not know the key, so the description waits in m_failure.
        // "{a:1.2.3}" ends as the type-mismatch description followed by ": a".
        case Decimal::ParseResult::Invalid: m_failure = err::description(err::TypeMismatch); break;
        case Decimal::ParseResult::Overflow: m_failure = err::description(err::Overflow); break;
        }
        m_failed = true;
        return false;
    }

    bool matches(const char16_t *word, qsizetype len) const
    {
        // Checking the length first keeps a truncated "tru" at the end of the text from being read
        // past the end.
        if (m_n - m_i < len)
            return false;
        for (qsizetype k = 0; k < len; ++k)
            if (m_s[m_i + k] != word[k])
                return false;
        return true;
    }

    bool parseBoolean(Value &out)
    {
        if (matches(u"true", 4)) {
            m_i += 4;
            out = Value(true);
            return true;
        }
        if (matches(u"false", 5)) {
            m_i += 5;
            out = Value(false);
            return true;
        }
        fault(QStringLiteral("Invalid Boolean at position ") + position() + QStringLiteral(" : ") + excerpt());
        m_failed = true;
        return false;
    }

    bool parseNull(Value &out)
    {
        if (matches(u"null", 4)) {
            m_i += 4;
            out = Value::null();
            return true;
        }
        fault(QStringLiteral("Invalid null value at position ") + position() + QStringLiteral(" : ") + excerpt());
        m_failed = true;
        return false;
    }

    // Keys: quotes (either kind) are not part of the key, a quote of the other
    // kind inside quotes is; blanks, tabs and line ends are dropped wherever
    // they stand; ":" outside quotes ends the key.
    QString parseKey()
    {
        skipBlanks();
        m_buf.clear();
        char16_t open = 0; // the quote in force, 0 outside quotes
        while (m_i < m_n) {
            const char16_t c = m_s[m_i];
            // A quote of the other kind, or any quote outside quotes when it is the opening one,
            // starts or ends quoting. In 'it"s' the double quote stays part of the key.
            if ((c == u'"' || c == u'\'') && (open == 0 || open == c)) {
                ++m_i;
                if (open == 0) {
                    open = c;
                    continue;
                }
                open = 0;
                skipBlanks();
                // The key read so far is still returned after this fault, and parseValue reads on
                // from the same position.
                if (m_i >= m_n || m_s[m_i] != u':') {
                    fault(QStringLiteral("Invalid Key at position ") + position() + QStringLiteral(" : ") + bufText());
                    break;
                }
            } else if (c == u':') {
                ++m_i;
                if (open == 0)
                    break;
                // A colon inside quotes belongs to the key: "a:b":1 gives the key a:b.
                m_buf.push_back(c);
            } else {
                // Spaces are dropped even inside quotes: "my key" becomes mykey.
                if (c != u'\r' && c != u'\n' && c != u'\t' && c != u' ')
                    m_buf.push_back(c);
                ++m_i;
            }
        }
        return internKey();
    }

    QString bufText() const { return QString(reinterpret_cast<const QChar *>(m_buf.data()), qsizetype(m_buf.size())); }

    // Objects of one document mostly repeat the same keys: short keys are
    // shared through a small cache instead of being allocated each time.
    QString internKey()
    {
        const size_t len = m_buf.size();
        if (len > 32)
            return bufText();
        // The key is hashed with multiply-and-xor. The high half is folded into the low bits, and
        // the mask selects one of the 512 slots, which works because the size is a power of two.
        quint32 h = 2166136261u;
        for (char16_t c : m_buf)
            h = (h ^ c) * 16777619u;
        QString &slot = m_keyCache[(h ^ (h >> 16)) & (m_keyCache.size() - 1)];
        // Each slot holds one key; a different key with the same slot overwrites it. A matching
        // slot is returned as a shared QString, with no new allocation.
        if (slot.size() != qsizetype(len)
            || std::char_traits<char16_t>::compare(reinterpret_cast<const char16_t *>(slot.utf16()), m_buf.data(), len)
                != 0)
            slot = bufText();
        return slot;
    }

    const char16_t *m_s;
    qsizetype m_n;
    qsizetype m_i = 0;
    const QString &m_text;
    QString &m_errors;
    int m_depth = 0;
    bool m_failed = false;   // a value could not be read: every reader ends
    bool m_rejected = false; // a container could not even be opened
    QString m_failure;       // description waiting for its context line
    // Reused by parseString (assign) and parseKey (clear), so its old contents never leak between
    // values.
    std::u16string m_buf;
    // Belongs to one Parser, so the cache lasts one Parse call.
    std::array<QString, 512> m_keyCache;
};

} // namespace

Value Parse(const QString &text)
{
    t_parseErrors.clear();
    try {
        Parser p(text, t_parseErrors);
        return p.parseTop();
    } catch (const std::bad_alloc &) {
        // The error text is appended to, so lines written before the allocation failure are kept.
        t_parseErrors += QStringLiteral("Out of memory") + kCrLf;
        return Value();
    }
}

Value ParseUtf8(QByteArrayView utf8)
{
    // The bytes are converted to UTF-16 with QString::fromUtf8 before parsing.
    return Parse(QString::fromUtf8(utf8));
}

QString GetParseErrors()
{
    // Returns a copy of this thread's lines. It is empty when the last Parse wrote none.
    return t_parseErrors;
}

} // namespace JSON
