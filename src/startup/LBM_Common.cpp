/*
 * Reads and appends the BASES.TXT connection list in the program folder. leerBases decodes the
 * file as legacy text and splits it on CRLF, CR or LF. It parses each non-blank line with
 * camposDeLinea and keeps only lines with five fields. Each rejected line is reported with its
 * 1-based number and its field count, and textoLineasDescartadas turns that report into a message.
 * AgregarBaseTXT appends one line in Windows-1252 with the password encoded. nombreConexion builds
 * a display name.
 */
#include "LBM_Common.h"

#include "FileWrite.h"
#include "PasswordCodec.h"
#include "ProgramFolder.h"
#include "TextCodec1252.h"

#include <QFile>
#include <QRegularExpression>

namespace LBM_Common {

QString rutaBasesTxt()
{
    return platform::programFile(QStringLiteral("BASES.TXT"));
}

QString nombreConexion(const QString &db, const QString &servidor)
{
    // Anything from the first colon on is dropped: "ventas" on " srv1:1433" gives "VENTAS / SRV1".
    QString s = servidor.trimmed().toUpper();
    const qsizetype dosPuntos = s.indexOf(QLatin1Char(':'));
    if (dosPuntos >= 0)
        s = s.left(dosPuntos);
    return db.trimmed().toUpper() + QStringLiteral(" / ") + s;
}

namespace {

// Fields of one line in the sequential comma-separated format: a field may be
// enclosed in double quotes (and then hold commas); blanks around an unquoted
// field are dropped.
QStringList camposDeLinea(const QString &linea)
{
    QStringList campos;
    qsizetype i = 0;
    const qsizetype n = linea.size();
    // The loop runs while i <= n, so a trailing comma still yields a final empty field: "a,b,"
    // gives "a", "b" and "". After the last field, i becomes n+1 and the loop ends.
    while (i <= n) {
        while (i < n && linea.at(i) == QLatin1Char(' '))
            ++i;
        QString campo;
        if (i < n && linea.at(i) == QLatin1Char('"')) {
            // An unclosed quote takes the rest of the line. Text between a closing quote and the
            // next comma is dropped, and quoted text keeps its inner blanks.
            const qsizetype cierre = linea.indexOf(QLatin1Char('"'), i + 1);
            campo = linea.mid(i + 1, (cierre < 0 ? n : cierre) - i - 1);
            i = cierre < 0 ? n : cierre + 1;
            const qsizetype coma = linea.indexOf(QLatin1Char(','), i);
            i = coma < 0 ? n + 1 : coma + 1;
        } else {
            const qsizetype coma = linea.indexOf(QLatin1Char(','), i);
            campo = linea.mid(i, (coma < 0 ? n : coma) - i).trimmed();
            i = coma < 0 ? n + 1 : coma + 1;
        }
        campos.append(campo);
    }
    return campos;
}

} // namespace

QList<RegistroBase> leerBases(const QString &ruta, QList<LineaDescartada> *descartadas)
{
    QList<RegistroBase> registros;
    QFile f(ruta);
    // A missing or unreadable file gives an empty list and reports no discarded lines.
    if (!f.open(QIODevice::ReadOnly))
        return registros;
    const QString texto = platform::fromLegacyText(f.readAll());
    // One connection a line: a line with a field too many or too few is
    // skipped whole, so it never shifts the entries after it.
    static const QRegularExpression finDeLinea(QStringLiteral("\r\n|\r|\n"));
    const QStringList lineas = texto.split(finDeLinea);
    for (int n = 0; n < lineas.size(); ++n) {
        if (lineas[n].trimmed().isEmpty())
            continue;
        const QStringList campos = camposDeLinea(lineas[n]);
        if (campos.size() != 5) {
            if (descartadas)
                descartadas->append({n + 1, int(campos.size())});
            continue;
        }
        registros.append({campos[0], campos[1], campos[2], campos[3], campos[4]});
    }
    return registros;
}

QString textoLineasDescartadas(const QString &ruta, const QList<LineaDescartada> &descartadas)
{
    QStringList cuales;
    for (const LineaDescartada &d : descartadas)
        cuales << QStringLiteral("%1 (%2 datos)").arg(d.linea).arg(d.campos);
    // For instance, {3,4} and {7,6} list as "3 (4 datos), 7 (6 datos)".
    return QStringLiteral("Estas líneas del archivo \"%1\" no tienen los cinco datos de una conexión y no se "
                          "usan: %2.")
        .arg(ruta, cuales.join(QStringLiteral(", ")));
}

bool AgregarBaseTXT(const QString &nombre, const QString &db, const QString &usuario, const QString &clave,
                    const QString &servidor, bool oracle)
{
    const QString ruta = rutaBasesTxt();
    QFile f(ruta);
    QByteArray separador;
    if (f.exists()) {
        // An existing file that cannot be read gets nothing appended, and the function returns
        // false.
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray todo = f.readAll();
        f.close();
        const qsizetype ultimo = todo.lastIndexOf("\r\n");
        const QByteArray resto = ultimo < 0 ? todo : todo.mid(ultimo + 2);
        // If the last line lacks a line break, a lone CR is written before the new line. That is
        // enough, because leerBases also splits on CR.
        if (!resto.trimmed().isEmpty())
            separador = "\r";
    }
    // Every field is trimmed. Oracle connections carry a "#" right after the server name.
    const QString linea = nombre.trimmed() + QLatin1Char(',') + db.trimmed() + QLatin1Char(',') + usuario.trimmed()
        + QLatin1Char(',') + platform::passwordEncode(clave).trimmed() + QLatin1Char(',') + servidor.trimmed()
        + (oracle ? QStringLiteral("#") : QString()) + QStringLiteral("\r\n");
    return platform::appendFile(ruta, separador + platform::toWindows1252(linea));
}

} // namespace LBM_Common
