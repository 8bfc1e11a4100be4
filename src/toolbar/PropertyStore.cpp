/*
 * Keeps a host window's saved toolbar values as an ordered list of name and value pairs, looked up
 * by a linear scan that ignores case. Typed reads pass a present value through the shared
 * conversions of ToolbarCalc, so a bad value raises ToolbarError rather than falling back to the
 * default. The text form written by aTexto is read back by desdeTexto, and desdeArchivo reads that
 * form from a file or from the library's compiled-in resources. The two shipped stores are read
 * from those resources.
 */
#include "PropertyStore.h"

#include "FileWrite.h"
#include "ToolbarCalc.h"

#include <QFile>
#include <cmath>

// Registers the resource collection named toolbar, so the ":/toolbar/..." paths below can be
// opened. It runs before every file read.
static void iniciarRecursosToolbar()
{
    Q_INIT_RESOURCE(toolbar);
}

namespace toolbar {

// Returns the first position whose stored name equals the trimmed argument, ignoring case, or -1.
// The stored names themselves are compared as they were written.
int PropertyStore::indice(const QString &name) const
{
    for (int i = 0; i < m_entradas.size(); ++i)
        if (m_entradas.at(i).first.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant PropertyStore::valor(const QString &name) const
{
    const int i = indice(name);
    return i < 0 ? QVariant() : m_entradas.at(i).second;
}

namespace {
// A stored truth value counts as -1 for True and 0 for False. Anything else goes through its text
// form, so " 2.5 " gives 2.5 and "abc" raises the type-mismatch error (13).
double aNumero(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? -1 : 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        errorTipos();
    return d;
}
} // namespace

bool PropertyStore::leerBool(const QString &name, bool def) const
{
    const int i = indice(name);
    return i < 0 ? def : aBooleano(m_entradas.at(i).second);
}

// The number is rounded half to even: 2.5 gives 2 and 3.5 gives 4. A number such as 40000 raises
// the overflow error (6) instead of wrapping.
qint16 PropertyStore::leerEntero16(const QString &name, qint16 def) const
{
    const int i = indice(name);
    return i < 0 ? def : aEntero16(aNumero(m_entradas.at(i).second));
}

float PropertyStore::leerReal(const QString &name, float def) const
{
    const int i = indice(name);
    return i < 0 ? def : static_cast<float>(aNumero(m_entradas.at(i).second));
}

// Truth values come back as "True" or "False", the same spelling aTexto writes, so a value read as
// text matches the file.
QString PropertyStore::leerTexto(const QString &name, const QString &def) const
{
    const int i = indice(name);
    if (i < 0)
        return def;
    const QVariant &v = m_entradas.at(i).second;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return v.toString();
}

// An existing entry keeps its position and only its value changes. New names are appended, so
// aTexto lists entries in the order they were first written.
void PropertyStore::escribir(const QString &name, const QVariant &value)
{
    const int i = indice(name);
    if (i >= 0)
        m_entradas[i].second = value;
    else
        m_entradas.append({name, value});
}

void PropertyStore::escribir(const QString &name, const QVariant &value, const QVariant &def)
{
    // When neither side is text or a truth value, both are compared as doubles, so an int 5 and a
    // double 5.0 count as equal.
    const bool numericos = value.typeId() != QMetaType::QString && value.typeId() != QMetaType::Bool
        && def.typeId() != QMetaType::QString && def.typeId() != QMetaType::Bool;
    const bool igual = numericos ? value.toDouble() == def.toDouble() : value == def;
    const int i = indice(name);
    // A value equal to its default removes any stored entry. The saved form then omits it, and a
    // later read returns the default.
    if (igual) {
        if (i >= 0)
            m_entradas.removeAt(i);
        return;
    }
    escribir(name, value);
}

QStringList PropertyStore::nombres() const
{
    QStringList r;
    for (const auto &e : m_entradas)
        r << e.first;
    return r;
}

// Text is quoted with inner quotes doubled, so a"b is written as "a""b". Numbers are written with
// 9 significant digits.
QString PropertyStore::aTexto() const
{
    QString out;
    for (const auto &e : m_entradas) {
        const QVariant &v = e.second;
        QString t;
        if (v.typeId() == QMetaType::Bool)
            t = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        else if (v.typeId() == QMetaType::QString)
            t = QLatin1Char('"') + v.toString().replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        else
            t = QString::number(v.toDouble(), 'g', 9);
        out += e.first + QStringLiteral(" = ") + t + QLatin1Char('\n');
    }
    return out;
}

// Blank lines and lines starting with ";" are skipped, and so are lines with no "=" or with "=" as
// the first character. A repeated name overwrites the earlier value in the earlier position.
PropertyStore PropertyStore::desdeTexto(const QString &text)
{
    PropertyStore s;
    const QStringList lineas = text.split(QLatin1Char('\n'));
    for (const QString &bruta : lineas) {
        const QString linea = bruta.trimmed();
        if (linea.isEmpty() || linea.startsWith(QLatin1Char(';')))
            continue;
        // The split is at the first "=", so a value may itself contain "=".
        const qsizetype igual = linea.indexOf(QLatin1Char('='));
        if (igual <= 0)
            continue;
        const QString nombre = linea.left(igual).trimmed();
        const QString t = linea.mid(igual + 1).trimmed();
        QVariant v;
        // Only a value with a quote at both ends is text, with doubled quotes undone: "Say ""hi"""
        // gives Say "hi". An unquoted word that is not True, False or a number is kept as raw
        // text.
        if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
            v = t.mid(1, t.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        else if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            v = true;
        else if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            v = false;
        else {
            bool ok = false;
            const double d = t.toDouble(&ok);
            v = ok ? QVariant(d) : QVariant(t);
        }
        s.escribir(nombre, v);
    }
    return s;
}

PropertyStore PropertyStore::desdeArchivo(const QString &path)
{
    // Resources must be registered before QFile can open a ":/" path.
    iniciarRecursosToolbar();
    QFile f(path);
    // An unreadable path gives an empty store, not an error, so every read then returns its
    // default.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return desdeTexto(QString::fromUtf8(f.readAll()));
}

bool PropertyStore::guardar(const QString &path) const
{
    return platform::writeFile(path, aTexto().toUtf8());
}

PropertyStore almacenTBarRep1Ranking()
{
    return PropertyStore::desdeArchivo(QStringLiteral(":/toolbar/Rp_Corvix.TBarRep1.props"));
}
PropertyStore almacenUtilVex1Enviar()
{
    return PropertyStore::desdeArchivo(QStringLiteral(":/toolbar/FrmEnviar.UtilVex1.props"));
}

} // namespace toolbar
