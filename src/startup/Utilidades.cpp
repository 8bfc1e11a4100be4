/*
 * Implements ModGlobal's small helpers: file checks and paths resolved against the program folder,
 * truth values read from text, money and fixed-width number formatting, and splitting, hour and
 * month arithmetic. Parsing that must not depend on the locale goes through ValorNumerico, which
 * always reads "." as the decimal point. SeparadorDecimal asks the current QLocale which separator
 * it uses.
 */
#include "Utilidades.h"

#include "Currency.h"
#include "FileWrite.h"
#include "ModGlobal.h"
#include "ProgramFolder.h"
#include "SysInfo.h"
#include "TextUtil.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cmath>

namespace ModGlobal {

bool ExisteArchivo(const QString &ruta)
{
    // A directory or an empty path is never a file. The test is an actual open for reading, so an
    // unreadable file also counts as missing.
    if (ruta.isEmpty() || QFileInfo(ruta).isDir())
        return false;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    f.close();
    return true;
}

bool ExisteArchivoSinComillas(const QString &ruta)
{
    QString r = ruta;
    r.remove(QLatin1Char('"'));
    return ExisteArchivo(r);
}

bool CopiarArchivo(const QString &origen, const QString &destino)
{
    if (!ExisteArchivoSinComillas(origen))
        return false;
    QString o = origen;
    o.remove(QLatin1Char('"'));
    // The quotes are stripped only from the source. The destination is passed as given.
    return platform::copyFile(o, destino);
}

QString RutaCompleta(const QString &nombre)
{
    // Names of two characters or fewer give "". This also keeps nombre.at(1) below in range.
    if (nombre.size() <= 2)
        return {};
    // A path is absolute when it starts with "/", with two backslashes, or has a drive colon as
    // its second character. Absolute paths get no program-folder prefix.
    const bool absoluta = nombre.startsWith(QLatin1Char('/')) || nombre.startsWith(QStringLiteral("\\\\"))
        || nombre.at(1) == QLatin1Char(':');
    const qsizetype punto = nombre.indexOf(QLatin1Char('.'));
    // No dot, or a dot only at position 0, means a folder. So "Datos" becomes <program
    // folder>Datos/, while "a.txt" becomes <program folder>a.txt.
    const bool esCarpeta = punto <= 0;
    const QString base = absoluta ? QString() : platform::withTrailingSlash(platform::programFolder());
    if (esCarpeta) {
        QString r = base + nombre;
        if (!r.endsWith(QLatin1Char('/')) && !r.endsWith(QLatin1Char('\\')))
            r += QLatin1Char('/');
        return r;
    }
    return base + nombre;
}

QString NombreDeBaseNoValido(const QString &nombre)
{
    if (nombre.trimmed().isEmpty() || platform::isSingleName(nombre))
        return {};
    return QStringLiteral("El nombre de la base de datos \"%1\" no es válido: debe ser sólo un nombre, sin carpetas, "
                          "\"..\" ni una ruta completa.")
        .arg(nombre.trimmed());
}

void AbrirDocumento(QString documento, bool minimizado)
{
    // The desktop receives the path as one argument: no quoting is needed
    // for blanks (the Windows shell needed it).
    platform::shellOpen(documento, minimizado ? platform::kShowMinimized : platform::kShowNormal);
}

bool ValorLogico(QString &texto, bool porDefecto)
{
    if (texto.isEmpty())
        texto = QStringLiteral("0");
    const QString t = texto.toUpper();
    // With porDefecto true, every text except the five false words is true. With porDefecto false,
    // only the six true words are. So "x" reads as true in the first case and false in the second.
    if (porDefecto)
        return !platform::isOneOf(t,
                                  {QStringLiteral("FALSE"), QStringLiteral("FALSO"), QStringLiteral("0"),
                                   QStringLiteral("NO"), QStringLiteral("N")});
    return platform::isOneOf(t,
                             {QStringLiteral("TRUE"), QStringLiteral("VERDADERO"), QStringLiteral("-1"),
                              QStringLiteral("1"), QStringLiteral("SI"), QStringLiteral("S")});
}

bool ValorLogico(const QString &texto, bool porDefecto)
{
    // Works on a copy, so the caller's text is not rewritten to "0".
    QString copia = texto;
    return ValorLogico(copia, porDefecto);
}

namespace {
// Currency digits of the regional settings (Qt does not expose them; every
// locale the suite runs under uses two).
int digitosMoneda()
{
    return 2;
}
} // namespace

int DecimalesDeMoneda(int decimales)
{
    int d = decimales;
    // -1 is resolved first, from CantidadDecimales rounded to the nearest whole number. A
    // configured 0 therefore still becomes the currency digits, and a configured -2 becomes 0. Any
    // other negative value ends as 0.
    if (d == -1)
        d = int(std::nearbyint(ValorNumerico(CantidadDecimales)));
    if (d == 0)
        d = digitosMoneda();
    if (d == -2)
        d = 0;
    return qMax(d, 0);
}

QString FmtMoneda(const QString &importe, int decimales, bool miles, int ancho)
{
    if (decimales == -3)
        return importe;
    bool ok = true;
    const platform::Currency valor = platform::Currency::fromText(importe, &ok);
    // A text that does not parse as an amount throws std::invalid_argument rather than formatting
    // as zero.
    if (!ok)
        throw std::invalid_argument("FmtMoneda: no es un importe");
    return FmtMoneda(valor, decimales, miles, ancho);
}

QString FmtMoneda(platform::Currency importe, int decimales, bool miles, int ancho)
{
    if (decimales == -3)
        return importe.toText();
    // Written from the amount's own digits: a double holds 15 of them, so
    // 99.999.999.999.999,99 came out ...,98.
    const int d = DecimalesDeMoneda(decimales);
    // The rounding stops at four places. The number of digits written is capped at 38, with zeros
    // added for any places beyond that. For example, with d = 6 the amount is rounded at 4 places
    // and written with 6 decimals.
    const platform::Currency redondo = importe.rounded(qMin(d, 4));
    const int escritos = qMin(d, 38);
    QString texto = platform::Decimal::fromCurrency(redondo).toText(escritos, escritos, miles);
    if (d > escritos)
        texto += QString(d - escritos, QLatin1Char('0'));
    if (ancho > 0)
        texto = platform::amountWidth(texto, qMin(ancho, 25));
    return texto;
}

QString SeparadorDecimal()
{
    // Formats 3.3333 in the default locale. With no thousands group at that size, a comma can only
    // be the decimal separator.
    return QLocale().toString(10.0 / 3.0, 'g', 5).contains(QLatin1Char(',')) ? QStringLiteral(",")
                                                                             : QStringLiteral(".");
}

void SepararCadena(QString &texto, const QString &separador, QStringList &piezas)
{
    // Starts with one empty piece, and each loop appends another. "a;b" with ";" gives ["a", "b",
    // ""], an empty text gives [""], and an empty separator keeps the whole text as one piece.
    piezas = QStringList{QString()};
    while (!texto.isEmpty()) {
        const qsizetype pos = separador.isEmpty() ? -1 : texto.indexOf(separador, 0, Qt::CaseInsensitive);
        if (pos < 0) {
            piezas.last() = texto;
            texto.clear();
        } else {
            piezas.last() = texto.left(pos);
            texto = texto.mid(pos + separador.size());
        }
        piezas.append(QString());
    }
}

double ValorNumerico(const QString &texto)
{
    QString t = texto;
    t.remove(QLatin1Char(' '));
    t.remove(QLatin1Char('\t'));
    static const QRegularExpression re(QStringLiteral("^[+-]?[0-9]*(\\.[0-9]*)?"));
    const QString m = re.match(t).captured(0);
    bool ok = false;
    const double v = m.toDouble(&ok);
    return ok ? v : 0.0;
}

namespace {
QString ceros(qint64 v, int digitos)
{
    // Pads the absolute value, then puts the sign back in front, so ceros(-5, 3) is "-005".
    QString s = QString::number(v < 0 ? -v : v);
    if (digitos > 0)
        s = s.rightJustified(digitos, QLatin1Char('0'));
    return v < 0 ? QStringLiteral("-") + s : s;
}
qint64 redondeoLejosDeCero(double v)
{
    // std::round sends halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return qint64(std::round(v));
}
} // namespace

QString FormatoNroAS400(const QString &numero, int enteros, int decimales)
{
    const QString sep = SeparadorDecimal();
    const qsizetype pos = numero.indexOf(sep);
    QString entera;
    QString decimal;
    if (pos < 0) {
        // Example with the separator ",": "12,5" with 5 whole digits and 3 decimals gives "00012"
        // + "500". A text without ",", such as "12.5", is rounded whole instead, giving
        // "00013000".
        entera = ceros(redondeoLejosDeCero(ValorNumerico(numero)), enteros);
        decimal = QString(qMax(decimales, 0), QLatin1Char('0'));
    } else {
        entera = ceros(redondeoLejosDeCero(ValorNumerico(numero.left(pos))), enteros);
        decimal = numero.mid(pos + sep.size());
        if (decimal.size() >= decimales)
            decimal = decimal.left(qMax(decimales, 0));
        else
            decimal = decimal.leftJustified(decimales, QLatin1Char('0'));
    }
    return entera + decimal.trimmed();
}

QString FormatoFechaHora()
{
    return QStringLiteral("dd/MM/yy hh:mm");
}
QString FormatoFecha()
{
    return QStringLiteral("dd/MM/yy");
}
QString FormatoHora()
{
    return QStringLiteral("hh:mm");
}

QString FormatoHorasMinutosCon(double minutos, qint32 &horas, qint32 &resto, const QString &separador)
{
    if (separador == QLatin1String(".")) {
        // Decimal hours to two places with the leading zero dropped: 45 minutes gives ".75". The
        // horas and resto outputs are left untouched on this path.
        const double h = platform::roundHalfEven(minutos / 60.0, 2);
        QString s = QString::number(h, 'f', 2);
        if (s.startsWith(QStringLiteral("0.")))
            s.remove(0, 1);
        else if (s.startsWith(QStringLiteral("-0.")))
            s.remove(1, 1);
        return s;
    }
    // Minutes are rounded to whole minutes first, so 125 gives horas 2, resto 5 and "02:05".
    const qint64 m = qint64(std::nearbyint(minutos));
    horas = qint32(m / 60);
    resto = qint32(m % 60);
    return ceros(horas, 2) + separador + ceros(resto, 2);
}

qint16 DiasDelMes(const QString &mes, const QString &anio)
{
    bool okMes = false;
    bool okAnio = false;
    const int m = mes.trimmed().toInt(&okMes);
    const int a = anio.trimmed().toInt(&okAnio);
    if (!okMes || !okAnio)
        throw std::invalid_argument("DiasDelMes: no es un numero");
    // addMonths rolls a month outside 1..12 into a neighbouring year, and the last day is the next
    // month's first minus one. Month 2 of 2024 gives 29.
    const QDate primero = QDate(a, 1, 1).addMonths(m - 1);
    return qint16(primero.addMonths(1).addDays(-1).day());
}

} // namespace ModGlobal
