/*
 * Module helpers for the UtilVex toolbar: finding the login user and the database name, reading
 * named parameters from the command line through a replaceable key=value parser, locating and
 * reading INI files, and choosing a colour style. Three file-local globals hold shared state: a
 * registered parser, an override command line and an override module folder. Each is set by its
 * setter and read by every later call, so tests can swap them in and out. ObtenerEstiloBarra ties
 * the rest together: it fills in the user and database, searches candidate INI sections, falls
 * back through several entries, then parses the value and maps it with MapearEstilo.
 */
#include "ModUtilVexBar.h"

#include "IniFile.h"
#include "ProgramFolder.h"
#include "SysInfo.h"
#include "ToolbarCalc.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <optional>

namespace ModUtilVexBar {

namespace {
// nullptr means ObtenerParametroComando uses parserParesPorDefecto.
ParserPares g_parser = nullptr;
// Empty optional means the real process arguments are used; an override set to an empty string
// makes every parameter lookup return empty.
std::optional<QString> g_linea;
QString g_carpetaModulo;

// Unset and blank variables both give an empty string.
QString entorno(const char *name)
{
    return qEnvironmentVariable(name).trimmed();
}
} // namespace

// Trims first, then adds "/" only when no separator ends the path: "C:\dir" becomes "C:\dir/". An
// empty path stays empty rather than becoming "/".
QString AgregarBarra(const QString &path)
{
    const QString p = path.trimmed();
    if (p.isEmpty() || p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))
        return p;
    return p + QLatin1Char('/');
}

QString AgregarBarraFinal(const QString &path)
{
    return AgregarBarra(path);
}

QString ObtenerUsuarioWindows()
{
    // The login user, as the windows name their per-user sections:
    // USERNAME, else USER / LOGNAME, else the system's user of the process.
    const QString u = platform::windowsUserName().trimmed();
    // Falls back to "DEFAULT" when the platform reports no user name.
    return u.isEmpty() ? QStringLiteral("DEFAULT") : u;
}

QString ObtenerNombreBase()
{
    // An @DbName command-line parameter takes priority over the environment variables, which are
    // then tried in order.
    const QString v = ObtenerParametroComando(QStringLiteral("@DbName"));
    if (!v.isEmpty())
        return v;
    for (const char *name : {"KVD_DBNAME", "GDBNAME", "DBNAME"}) {
        const QString e = entorno(name);
        if (!e.isEmpty())
            return e;
    }
    return QStringLiteral("DEFAULT");
}

void registrarParserPares(ParserPares parser)
{
    g_parser = parser;
}

// Example: for texto "run @DbName=Ventas;@Modo=1" and clave "@DbName", the first piece's text
// before "=" is "run @DbName"; its last word matches, so the result is "Ventas". Pieces without
// "=" are skipped, the first match wins, and when nothing matches the result is empty with *found
// false.
QString parserParesPorDefecto(const QString &texto, const QString &clave, bool *found)
{
    if (found)
        *found = false;
    const QString buscada = clave.trimmed();
    const QStringList piezas = texto.split(QLatin1Char(';'));
    for (const QString &pieza : piezas) {
        const qsizetype igual = pieza.indexOf(QLatin1Char('='));
        if (igual < 0)
            continue;
        // The key is the last blank-separated word before the "=".
        const QString antes = pieza.left(igual).trimmed();
        // With no blank, lastIndexOf gives -1, so the whole of antes is the name.
        const QString nombre = antes.mid(antes.lastIndexOf(QLatin1Char(' ')) + 1);
        if (nombre.compare(buscada, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            *found = true;
        return pieza.mid(igual + 1).trimmed();
    }
    return QString();
}

void setLineaComando(const QString &linea)
{
    g_linea = linea;
}
void restaurarLineaComando()
{
    g_linea.reset();
}

QString lineaComando()
{
    if (g_linea)
        return *g_linea;
    // Without an override, this uses the process arguments after the program name, joined by
    // single spaces.
    return QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
}

QString ObtenerParametroComando(const QString &name)
{
    const QString c = lineaComando().trimmed();
    const QString n = name.trimmed();
    if (c.isEmpty() || n.isEmpty())
        return QString();
    const ParserPares parser = g_parser ? g_parser : &parserParesPorDefecto;
    QString v = parser(c, n, nullptr).trimmed();
    // Removes one pair of enclosing quotes: "\"Ventas Norte\"" becomes Ventas Norte. A lone quote
    // is kept because of the size check.
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v.trimmed();
}

QString RutaIni(const QString &name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QString();
    // A name containing a separator is used as given; a bare name is looked up with
    // platform::findNoCase in the program folder.
    if (n.contains(QLatin1Char('/')) || n.contains(QLatin1Char('\\')))
        return n;
    return platform::findNoCase(platform::programFolder(), n);
}

QString LeerIni(const QString &file, const QString &section, const QString &key, const QString &defaultValue)
{
    const QString p = RutaIni(file);
    if (p.isEmpty())
        return defaultValue;
    const QString v = platform::iniRead(p, section, key, defaultValue);
    // An entry that exists but is empty also yields the default.
    return v.isEmpty() ? defaultValue : v;
}

int valorNumerico16(const QString &text)
{
    // Uses only the number at the start of the text: "12abc" gives 12 and " -3.5e1x" gives -35,
    // which then goes through toolbar::aEntero16. Text with no leading number gives 0.
    static const QRegularExpression numero(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch m = numero.match(text);
    if (!m.hasMatch())
        return 0;
    return toolbar::aEntero16(m.captured(1).toDouble());
}

int LeerEstiloSeccion(const QString &file, const QString &section)
{
    if (section.trimmed().isEmpty())
        return -1;
    const QString v = LeerIni(file, section, QStringLiteral("Styles"), QString()).trimmed();
    if (v.isEmpty())
        return -1;
    const int n = valorNumerico16(v);
    // Only 0 to 99 counts as a style; anything else, including an unparsable value that becomes 0
    // only if it matched, returns -1.
    return n < 0 || n >= 100 ? -1 : n;
}

// Returns the first section whose name ends in STYLES, in any case. Lines are read as Latin-1, and
// lines shorter than three characters, such as "[]", are skipped.
QString BuscarSeccionStyles(const QString &file)
{
    const QString p = RutaIni(file);
    if (p.isEmpty())
        return QString();
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    while (!f.atEnd()) {
        const QString linea = QString::fromLatin1(f.readLine()).trimmed();
        if (linea.size() < 3 || !linea.startsWith(QLatin1Char('[')) || !linea.endsWith(QLatin1Char(']')))
            continue;
        const QString nombre = linea.mid(1, linea.size() - 2);
        if (nombre.right(6).compare(QLatin1String("STYLES"), Qt::CaseInsensitive) == 0)
            return nombre;
    }
    return QString();
}

QString ResolverSeccionEstilo(const QString &file, const QString &user, const QString &database)
{
    const QString u = user.trimmed().toUpper();
    const QString d = database.trimmed().toUpper();
    const QString p = entorno("COMPUTERNAME").toUpper();
    const QString st = QStringLiteral("Styles");
    // Candidate order for user ADM, database VENTAS and computer PC1: ADMStyles, PC1|ADMStyles,
    // ADM_VENTASStyles, PC1|ADM_VENTASStyles, VENTAS_VENTASStyles. The first with a Styles value
    // from 0 to 99 wins; otherwise any *STYLES section is used.
    QStringList candidatos;
    if (!u.isEmpty())
        candidatos << u + st;
    if (!p.isEmpty() && !u.isEmpty())
        candidatos << p + QLatin1Char('|') + u + st;
    if (!u.isEmpty() && !d.isEmpty())
        candidatos << u + QLatin1Char('_') + d + st;
    if (!p.isEmpty() && !u.isEmpty() && !d.isEmpty())
        candidatos << p + QLatin1Char('|') + u + QLatin1Char('_') + d + st;
    if (!d.isEmpty())
        candidatos << d + QLatin1Char('_') + d + st;
    for (const QString &c : candidatos)
        if (LeerEstiloSeccion(file, c) >= 0)
            return c;
    return BuscarSeccionStyles(file);
}

int ObtenerEstiloBarra(const QString &user, const QString &database)
{
    const QString &file = kArchivoIni;
    QString u = user.trimmed().toUpper();
    if (u.isEmpty())
        u = ObtenerUsuarioWindows().toUpper();
    QString d = database.trimmed().toUpper();
    if (d.isEmpty())
        d = ObtenerNombreBase().toUpper();
    QString s;
    try {
        s = ResolverSeccionEstilo(file, u, d);
    } catch (const toolbar::ToolbarError &) {
        s.clear(); // a value beyond 16 bits ends the section search
    }
    QString v;
    if (!s.isEmpty())
        v = LeerIni(file, s, QStringLiteral("Styles"), QString()).trimmed();
    if (v.isEmpty()) {
        // The INI reader of the system-information user: found by bare name,
        // default "0". Only an empty "Styles" entry there goes on.
        const QString w = platform::windowsUserName().toUpper();
        // Reads kArchivoIni directly rather than through RutaIni, with "0" as its default.
        v = platform::iniRead(kArchivoIni, w + QStringLiteral("Styles"), QStringLiteral("Styles"), QStringLiteral("0"));
    }
    if (v.isEmpty())
        v = LeerIni(file, QStringLiteral("UtilVexBar_") + d, QStringLiteral("Estilo"), QString()).trimmed();
    // Last fallback when every source above gave an empty value.
    if (v.isEmpty())
        v = QStringLiteral("4");
    int n = 0;
    try {
        n = valorNumerico16(v);
    } catch (const toolbar::ToolbarError &) {
        n = 0;
    }
    return MapearEstilo(n);
}

int MapearEstilo(int skin)
{
    return toolbar::MapearEstilo(skin);
}

QString CarpetaDelEjecutable()
{
    // A folder set through setCarpetaModulo takes priority over the application's own folder; both
    // come back ending in a separator.
    if (!g_carpetaModulo.isEmpty())
        return AgregarBarra(g_carpetaModulo);
    return AgregarBarra(QCoreApplication::applicationDirPath());
}

void setCarpetaModulo(const QString &folder)
{
    g_carpetaModulo = folder;
}

} // namespace ModUtilVexBar
