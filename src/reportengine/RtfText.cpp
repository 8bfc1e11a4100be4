#include "RtfText.h"

#include "TextCodec1252.h"

#include <QHash>

namespace reportengine {

namespace {

struct Estado {
    bool bold = false, italic = false, underline = false;
    bool skip = false; // inside a destination that is not printed
    int uc = 1;        // fallback characters after \uN
};

bool isSkippedDestination(const QString &w)
{
    static const QStringList destinations{QStringLiteral("fonttbl"),
                                          QStringLiteral("colortbl"),
                                          QStringLiteral("stylesheet"),
                                          QStringLiteral("info"),
                                          QStringLiteral("pict"),
                                          QStringLiteral("header"),
                                          QStringLiteral("footer"),
                                          QStringLiteral("headerl"),
                                          QStringLiteral("headerr"),
                                          QStringLiteral("headerf"),
                                          QStringLiteral("footerl"),
                                          QStringLiteral("footerr"),
                                          QStringLiteral("footerf"),
                                          QStringLiteral("listtable"),
                                          QStringLiteral("listoverridetable"),
                                          QStringLiteral("rsidtbl"),
                                          QStringLiteral("generator"),
                                          QStringLiteral("themedata"),
                                          QStringLiteral("latentstyles"),
                                          QStringLiteral("datastore"),
                                          QStringLiteral("xmlnstbl"),
                                          QStringLiteral("filetbl"),
                                          QStringLiteral("revtbl"),
                                          QStringLiteral("object"),
                                          QStringLiteral("footnote"),
                                          QStringLiteral("field"),
                                          QStringLiteral("fldinst"),
                                          QStringLiteral("nonshppict"),
                                          QStringLiteral("colorschememapping"),
                                          QStringLiteral("mmathPr")};
    return destinations.contains(w);
}

class Lector {
public:
    explicit Lector(const QString &t) : m_t(t) {}

    QVector<RtfRun> leer()
    {
        QVector<Estado> pila;
        Estado e;
        int pendientes = 0; // fallback characters still to skip
        const qsizetype n = m_t.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = m_t.at(i);
            if (c == QLatin1Char('{')) {
                pila.append(e);
                pendientes = 0;
                ++i;
                // "{\*\name ...}": a destination this reader does not know.
                if (m_t.mid(i, 2) == QLatin1String("\\*"))
                    e.skip = true;
                continue;
            }
            if (c == QLatin1Char('}')) {
                if (!pila.isEmpty())
                    e = pila.takeLast();
                pendientes = 0;
                ++i;
                continue;
            }
            if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                ++i; // line breaks of the file are not text
                continue;
            }
            if (c != QLatin1Char('\\')) {
                texto(e, QString(c), pendientes);
                ++i;
                continue;
            }
            // A control word or symbol.
            ++i;
            if (i >= n)
                break;
            const QChar s = m_t.at(i);
            if (s.isLetter() && s.unicode() < 128) {
                const qsizetype inicio = i;
                while (i < n && m_t.at(i).unicode() < 128 && m_t.at(i).isLetter())
                    ++i;
                const QString palabra = m_t.mid(inicio, i - inicio);
                bool conParametro = false;
                int parametro = 0;
                const qsizetype inicioNumero = i;
                if (i < n && (m_t.at(i) == QLatin1Char('-') || m_t.at(i).isDigit())) {
                    ++i;
                    while (i < n && m_t.at(i).isDigit())
                        ++i;
                    parametro = m_t.mid(inicioNumero, i - inicioNumero).toInt(&conParametro);
                }
                if (i < n && m_t.at(i) == QLatin1Char(' '))
                    ++i; // the delimiting blank belongs to the word
                palabraDeControl(e, palabra, conParametro, parametro, pendientes);
                continue;
            }
            ++i;
            if (s == QLatin1Char('\'')) {
                const bool ok = i + 1 < n;
                const uint byte = ok ? m_t.mid(i, 2).toUInt(nullptr, 16) : 0;
                i += 2;
                if (ok && byte > 0)
                    texto(e, platform::fromWindows1252(QByteArray(1, char(byte))), pendientes);
            } else if (s == QLatin1Char('\\') || s == QLatin1Char('{') || s == QLatin1Char('}')) {
                texto(e, QString(s), pendientes);
            } else if (s == QLatin1Char('~')) {
                texto(e, QStringLiteral(" "), pendientes);
            } else if (s == QLatin1Char('_')) {
                texto(e, QStringLiteral("-"), pendientes);
            } else if (s == QLatin1Char('\r') || s == QLatin1Char('\n')) {
                texto(e, QStringLiteral("\n"), pendientes);
            }
            // "\-" (optional hyphen), "\*" and other symbols print nothing.
        }
        return terminar();
    }

private:
    void texto(const Estado &e, const QString &s, int &pendientes)
    {
        if (pendientes > 0) {
            --pendientes;
            return;
        }
        if (e.skip)
            return;
        if (!m_runs.isEmpty()) {
            RtfRun &u = m_runs.last();
            if (u.bold == e.bold && u.italic == e.italic && u.underline == e.underline) {
                u.text += s;
                return;
            }
        }
        m_runs.append(RtfRun{s, e.bold, e.italic, e.underline});
    }

    void palabraDeControl(Estado &e, const QString &w, bool conParametro, int p, int &pendientes)
    {
        const bool activa = !conParametro || p != 0;
        if (isSkippedDestination(w)) {
            e.skip = true;
        } else if (w == QLatin1String("par") || w == QLatin1String("line") || w == QLatin1String("sect")
                   || w == QLatin1String("page")) {
            pendientes = 0;
            texto(e, QStringLiteral("\n"), pendientes);
        } else if (w == QLatin1String("tab")) {
            texto(e, QStringLiteral(" "), pendientes);
        } else if (w == QLatin1String("b")) {
            e.bold = activa;
        } else if (w == QLatin1String("i")) {
            e.italic = activa;
        } else if (w == QLatin1String("ul") || w == QLatin1String("uld") || w == QLatin1String("uldb")
                   || w == QLatin1String("ulw")) {
            e.underline = activa;
        } else if (w == QLatin1String("ulnone")) {
            e.underline = false;
        } else if (w == QLatin1String("plain")) {
            e.bold = e.italic = e.underline = false;
        } else if (w == QLatin1String("uc")) {
            e.uc = qMax(0, p);
        } else if (w == QLatin1String("u") && conParametro) {
            const char16_t u = char16_t(p < 0 ? p + 65536 : p);
            pendientes = 0;
            texto(e, QString(QChar(u)), pendientes);
            pendientes = e.uc;
        } else {
            static const QHash<QString, QString> simbolos{{QStringLiteral("emdash"), QString(QChar(0x2014))},
                                                          {QStringLiteral("endash"), QString(QChar(0x2013))},
                                                          {QStringLiteral("bullet"), QString(QChar(0x2022))},
                                                          {QStringLiteral("lquote"), QString(QChar(0x2018))},
                                                          {QStringLiteral("rquote"), QString(QChar(0x2019))},
                                                          {QStringLiteral("ldblquote"), QString(QChar(0x201C))},
                                                          {QStringLiteral("rdblquote"), QString(QChar(0x201D))},
                                                          {QStringLiteral("emspace"), QStringLiteral(" ")},
                                                          {QStringLiteral("enspace"), QStringLiteral(" ")}};
            const auto it = simbolos.constFind(w);
            if (it != simbolos.cend())
                texto(e, it.value(), pendientes);
        }
    }

    QVector<RtfRun> terminar()
    {
        // No blank lines or blanks at the end; blanks at the start of a
        // paragraph come from the words' delimiters of the source.
        while (!m_runs.isEmpty()) {
            QString &t = m_runs.last().text;
            while (!t.isEmpty() && t.back().isSpace())
                t.chop(1);
            if (!t.isEmpty())
                break;
            m_runs.removeLast();
        }
        while (!m_runs.isEmpty()) {
            QString &t = m_runs.first().text;
            while (!t.isEmpty() && t.front().isSpace())
                t.remove(0, 1);
            if (!t.isEmpty())
                break;
            m_runs.removeFirst();
        }
        return m_runs;
    }

    const QString &m_t;
    QVector<RtfRun> m_runs;
};

} // namespace

bool isRtfText(const QString &text)
{
    const QString t = text.trimmed();
    return t.startsWith(QLatin1String("{\\rtf"), Qt::CaseInsensitive);
}

QVector<RtfRun> rtfRuns(const QString &text)
{
    if (!isRtfText(text))
        return text.isEmpty() ? QVector<RtfRun>{} : QVector<RtfRun>{RtfRun{text}};
    return Lector(text).leer();
}

QString rtfPlainText(const QString &text)
{
    QString r;
    for (const RtfRun &run : rtfRuns(text))
        r += run.text;
    return r;
}

} // namespace reportengine
