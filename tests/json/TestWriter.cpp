/*
 * Turns a JSON::Value tree back into compact JSON text by recursion. write starts an empty buffer;
 * writeValue switches on the value's kind and walks array items and object entries in their stored
 * order, adding commas between them with no spaces. Texts and dates go through writeString, which
 * double-quotes and escapes them, while object keys go through writeKey, which writes them
 * unescaped inside a quote they do not contain.
 */
#include "TestWriter.h"

namespace jsontest {

namespace {

void writeString(QString &out, const QString &s, QChar quote)
{
    out += quote;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        // Only the quote in use and the backslash get a backslash in front; the other kind of
        // quote passes through as it stands.
        if (c == quote || u == u'\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == u'\n') {
            out += QLatin1String("\\n");
        } else if (u == u'\r') {
            out += QLatin1String("\\r");
        } else if (u == u'\t') {
            out += QLatin1String("\\t");
        } else if (u == u'\b') {
            out += QLatin1String("\\b");
        } else if (u == u'\f') {
            out += QLatin1String("\\f");
        } else if (u < 0x20 || (u >= 0xD800 && u <= 0xDFFF)) {
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += quote;
}

// Keys are read without escapes: the reader keeps a quote of the other kind
// and a backslash as they stand, so a key is quoted with the quote it lacks.
void writeKey(QString &out, const QString &key)
{
    // A key containing a double quote is wrapped in single quotes, so a"b is written as 'a"b'; any
    // other key gets double quotes.
    const QChar quote = key.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
    out += quote + key + quote;
}

void writeValue(QString &out, const JSON::Value &v)
{
    using JSON::Kind;
    switch (v.kind()) {
    // The empty value has no JSON form, so it is written as the marker <empty>, which is not JSON
    // text.
    case Kind::Empty: out += QLatin1String("<empty>"); break;
    case Kind::Null: out += QLatin1String("null"); break;
    case Kind::Boolean: out += v.toBool() ? QLatin1String("true") : QLatin1String("false"); break;
    case Kind::Number: out += v.number().toString(); break;
    case Kind::Text: writeString(out, v.text(), QLatin1Char('"')); break;
    // Dates have no JSON kind of their own, so they are written as their dateText inside double
    // quotes.
    case Kind::Date: writeString(out, JSON::dateText(v.date()), QLatin1Char('"')); break;
    case Kind::Array: {
        out += QLatin1Char('[');
        const auto &items = v.array().items();
        for (size_t i = 0; i < items.size(); ++i) {
            if (i)
                out += QLatin1Char(',');
            writeValue(out, items[i]);
        }
        out += QLatin1Char(']');
        break;
    }
    case Kind::Object: {
        out += QLatin1Char('{');
        const JSON::Dictionary &d = v.object();
        for (int i = 0; i < d.count(); ++i) {
            if (i)
                out += QLatin1Char(',');
            writeKey(out, d.keyAt(i));
            out += QLatin1Char(':');
            writeValue(out, d.valueAt(i));
        }
        out += QLatin1Char('}');
        break;
    }
    }
}

} // namespace

QString write(const JSON::Value &v)
{
    QString out;
    writeValue(out, v);
    return out;
}

} // namespace jsontest
