#include "IniFile.h"

#include "ProgramFolder.h"
#include "TextCodec1252.h"

#include <QFileInfo>

namespace platform {

namespace {

// A line as the reader takes it: what the eye does not see is no part of it.
// Format characters (byte-order marks, zero-width spaces and joiners, word
// joiners, soft hyphens, direction marks: what a joined or pasted file
// carries) are left out, and every kind of blank (no-break and typographic
// spaces, tabs) is a space. Section and key names are read this way, so an
// invisible character never hides a section or a key.
QString visibleText(const QString &line)
{
    QString t;
    t.reserve(line.size());
    for (const QChar c : line) {
        if (c.category() == QChar::Other_Format)
            continue;
        t.append(c.isSpace() ? QChar(QLatin1Char(' ')) : c);
    }
    return t;
}

// A value without the invisible characters and blanks around it (those
// inside it are kept).
QString trimInvisible(const QString &value)
{
    const auto outer = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Format; };
    qsizetype from = 0, to = value.size();
    while (from < to && outer(value.at(from)))
        ++from;
    while (to > from && outer(value.at(to - 1)))
        --to;
    return value.mid(from, to - from);
}

bool sameName(const QString &a, const QString &b)
{
    return visibleText(a).trimmed().compare(visibleText(b).trimmed(), Qt::CaseInsensitive) == 0;
}

// Section name of a header line ("[name]" after optional blanks), or a null
// string when the line is no header.
QString headerName(const QString &line)
{
    const QString t = visibleText(line).trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    const QString name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
    return name.trimmed().isNull() ? QStringLiteral("") : name.trimmed();
}

// Key of a "key=value" line, or a null string (comments and lines without "=").
QString keyName(const QString &line)
{
    const QString t = visibleText(line).trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QString();
    const QString key = t.left(eq).trimmed();
    return key.isNull() ? QStringLiteral("") : key;
}

QString valueOf(const QString &line)
{
    QString v = trimInvisible(line.mid(line.indexOf(QLatin1Char('=')) + 1));
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.left(kIniMaxValue);
}

QString cleanDefault(const QString &d)
{
    QString v = d;
    while (!v.isEmpty() && v.back() == QLatin1Char(' '))
        v.chop(1);
    return v.left(kIniMaxValue);
}

// A value is one line: line breaks become blanks.
QString oneLine(const QString &value)
{
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

} // namespace

QString iniPath(const QString &file)
{
    if (file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\')))
        return QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return programFile(file);
}

bool IniFile::load(const QString &path)
{
    m_path = path;
    bool ok = false;
    m_lines = readLines1252(path, &ok);
    return ok;
}

bool IniFile::save(const QString &path) const
{
    // Windows-1252 has no place for a mark or a zero-width character: they
    // are left out rather than written as "?", which would become part of a
    // name.
    QStringList lines = m_lines;
    for (QString &line : lines)
        line.removeIf([](QChar c) { return c.category() == QChar::Other_Format && c.unicode() > 0xFF; });
    return writeLines1252(path, lines, true);
}

int IniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString name = headerName(m_lines.at(i));
        if (!name.isNull() && sameName(name, section))
            return i;
    }
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < m_lines.size() && headerName(m_lines.at(i)).isNull())
        ++i;
    return i;
}

int IniFile::findKey(int sectionLine, const QString &key) const
{
    const int end = sectionEnd(sectionLine);
    for (int i = sectionLine + 1; i < end; ++i) {
        const QString k = keyName(m_lines.at(i));
        if (!k.isNull() && sameName(k, key))
            return i;
    }
    return -1;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QString IniFile::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int s = findSection(section);
    const int k = s < 0 ? -1 : findKey(s, key);
    if (k < 0)
        return cleanDefault(defaultValue);
    return valueOf(m_lines.at(k));
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString line = key.trimmed() + QLatin1Char('=') + oneLine(value);
    const int s = findSection(section);
    if (s < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section.trimmed() + QLatin1Char(']'));
        m_lines.append(line);
        return;
    }
    const int k = findKey(s, key);
    if (k >= 0) {
        m_lines[k] = line;
        return;
    }
    int at = sectionEnd(s);
    while (at > s + 1 && m_lines.at(at - 1).trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
}

QStringList IniFile::values(const QString &section, const QString &key) const
{
    QStringList out;
    for (int s = 0; s < m_lines.size(); ++s) {
        const QString name = headerName(m_lines.at(s));
        if (name.isNull() || !sameName(name, section))
            continue;
        const int end = sectionEnd(s);
        for (int i = s + 1; i < end; ++i) {
            const QString k = keyName(m_lines.at(i));
            if (!k.isNull() && sameName(k, key))
                out.append(valueOf(m_lines.at(i)));
        }
        s = end - 1;
    }
    return out;
}

int IniFile::sectionCount(const QString &section) const
{
    int n = 0;
    for (const QString &line : m_lines) {
        const QString name = headerName(line);
        if (!name.isNull() && sameName(name, section))
            ++n;
    }
    return n;
}

QStringList IniFile::strayMentions(const QString &section, const QString &key) const
{
    // The key is looked for with every blank left out too: "Traspaso Clave"
    // names it as much as the key itself does.
    const auto unblanked = [](QString t) {
        t.remove(QLatin1Char(' '));
        return t;
    };
    QStringList out;
    const QString word = unblanked(visibleText(key));
    bool inSection = false;
    for (const QString &line : m_lines) {
        const QString seen = visibleText(line).trimmed();
        if (seen.startsWith(QLatin1Char(';')))
            continue;
        const QString name = headerName(line);
        if (!name.isNull())
            inSection = sameName(name, section);
        if (!unblanked(seen).contains(word, Qt::CaseInsensitive))
            continue;
        const QString k = keyName(line);
        if (name.isNull() && inSection && !k.isNull() && sameName(k, key))
            continue;
        out.append(seen);
    }
    return out;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const QString &line : m_lines) {
        const QString name = headerName(line);
        if (!name.isNull() && !out.contains(name, Qt::CaseInsensitive))
            out.append(name);
    }
    return out;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList out;
    const int s = findSection(section);
    if (s < 0)
        return out;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        const QString k = keyName(m_lines.at(i));
        if (!k.isNull() && !out.contains(k, Qt::CaseInsensitive))
            out.append(k);
    }
    return out;
}

QString iniRead(const QString &file, const QString &section, const QString &key, const QString &defaultValue)
{
    return IniFile(iniPath(file)).value(section, key, defaultValue);
}

bool iniWrite(const QString &file, const QString &section, const QString &key, const QString &value)
{
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty())
        return false;
    const QString path = iniPath(file);
    IniFile ini(path);
    ini.setValue(section, key, value);
    return ini.save(path);
}

} // namespace platform
