/*
 * Reads and builds the program's ";"-separated command text. interpretar pulls each start-up key
 * through valorClave, which splits the text on ";" and asks claveDePieza for each segment's key,
 * then applies the defaults for absent keys. The command line comes from the process arguments
 * unless setLineaDelPrograma has fixed a text in g_lineaFijada. desdeIni and paraAccesoDirecto
 * write texts in the same key=value form, so interpretar can read them back.
 */
#include "LineaComando.h"

#include <QCoreApplication>

namespace LineaComando {

namespace {

// Key of one ";"-separated segment: the last blank-separated word before its
// first "=", so stray text in front of a pair does not hide it.
QString claveDePieza(const QString &pieza, qsizetype *igual)
{
    *igual = pieza.indexOf(QLatin1Char('='));
    // A segment with no "=" yields an empty key, and valorClave passes over it.
    if (*igual < 0)
        return {};
    const QString antes = pieza.left(*igual).trimmed();
    // Only a space separates words here. For " orbe@ @Usuario= x" the text before "=" is "orbe@
    // @Usuario", so the key is "@Usuario".
    const qsizetype blanco = antes.lastIndexOf(QLatin1Char(' '));
    return blanco < 0 ? antes : antes.mid(blanco + 1);
}

} // namespace

QString valorClave(const QString &texto, const QString &clave, bool *found)
{
    if (found)
        *found = false;
    const QStringList piezas = texto.split(QLatin1Char(';'));
    for (const QString &pieza : piezas) {
        qsizetype igual = -1;
        if (claveDePieza(pieza, &igual).compare(clave, Qt::CaseInsensitive) != 0)
            continue;
        if (found)
            *found = true;
        // The value starts after the first "=" and loses every later one: "@Password= a=b " gives
        // "ab".
        QString valor = pieza.mid(igual + 1);
        valor.remove(QLatin1Char('='));
        return valor.trimmed();
    }
    return {};
}

ParametrosComando interpretar(const QString &texto)
{
    ParametrosComando p;
    p.ParametroAdicional = valorClave(texto, QStringLiteral("@ParametroAdicional"));
    p.Menu = valorClave(texto, QStringLiteral("@Menu"));
    p.Servidor = valorClave(texto, QStringLiteral("@Server"));
    p.DbName = valorClave(texto, QStringLiteral("@DbName"));
    p.Usuario = valorClave(texto, QStringLiteral("@Usuario"));
    p.UsuarioLogeado = valorClave(texto, QStringLiteral("@UsuarioLogeado"));
    // A blank "@UsuarioLogeado" counts as absent, so the "@UsuarioLogeado = ;" written by
    // paraAccesoDirecto falls back to the user.
    if (p.UsuarioLogeado.trimmed().isEmpty())
        p.UsuarioLogeado = p.Usuario;
    p.Password = valorClave(texto, QStringLiteral("@Password"), &p.tienePassword);
    p.Caja = valorClave(texto, QStringLiteral("@Caja"), &p.tieneCaja);
    // Only an absent key gives "1". An empty "@Caja=", as paraAccesoDirecto writes it, leaves Caja
    // empty with tieneCaja true.
    if (!p.tieneCaja)
        p.Caja = QStringLiteral("1");
    if (!p.Servidor.trimmed().isEmpty() && p.Servidor.startsWith(QLatin1Char('#'))) {
        // Every "#" in the server text is removed, not only the leading one.
        p.Servidor.remove(QLatin1Char('#'));
        p.esOracle = true;
    }
    return p;
}

QString lineaDelPrograma(const QStringList &argumentos)
{
    return argumentos.mid(1).join(QLatin1Char(' '));
}

namespace {
QString g_lineaFijada;
}

QString lineaDelProgramaActual()
{
    // A null text means none was fixed. An empty but non-null text is returned as it is, in place
    // of the real arguments.
    return g_lineaFijada.isNull() ? lineaDelPrograma(QCoreApplication::arguments()) : g_lineaFijada;
}

void setLineaDelPrograma(const QString &texto)
{
    g_lineaFijada = texto;
}

QString NombreHostServidor(const QString &servidor)
{
    QString s = servidor;
    const qsizetype barra = s.indexOf(QLatin1Char('/'));
    // For "red/SRV01:1433" the result is "SRV01"; a text with neither "/" nor ":" comes back
    // unchanged.
    if (barra >= 0)
        s = s.mid(barra + 1);
    const qsizetype dosPuntos = s.indexOf(QLatin1Char(':'));
    if (dosPuntos >= 0)
        s = s.left(dosPuntos);
    return s;
}

QString cadenaOracle(const QString &db, const QString &usuario, const QString &password)
{
    return QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + db + QStringLiteral(";User Id=") + usuario
        + QStringLiteral(";Password=") + password + QStringLiteral(";");
}

QString desdeIni(const QString &servidor, const QString &db, const QString &usuario, const QString &password)
{
    return QStringLiteral("@server=") + servidor + QStringLiteral("; @dbname= ") + db + QStringLiteral("; @usuario= ")
        + usuario + QStringLiteral("; @Password= ") + password
        + QStringLiteral("; @ParametroAdicional=; @Caja=1;orbe@");
}

QString paraAccesoDirecto(const QString &servidor, const QString &db, const QString &usuario)
{
    return QStringLiteral(" ; @server=") + servidor + QStringLiteral("; @dbname=") + db + QStringLiteral("; @usuario=")
        + usuario + QStringLiteral("; @Password=; @ParametroAdicional=; orbe@ ; @UsuarioLogeado = ; @Caja=;");
}

} // namespace LineaComando
