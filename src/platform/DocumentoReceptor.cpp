#include "DocumentoReceptor.h"

#include <QHash>

namespace platform {
namespace {

constexpr int kCuit = 80, kCuil = 86, kCdi = 87, kDni = 96, kSinIdentificar = 99;
// The agency's field of the receiver's number holds up to 20 digits.
constexpr int kDigitosDelCampo = 20;

QString digitosDe(const QString &texto)
{
    QString r;
    for (const QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            r += c;
    return r;
}

// No number at all: none, or only zeros (a DNI "0" names no one).
bool sinNumero(const QString &digitos)
{
    for (const QChar c : digitos)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

bool esDni(const QString &digitos)
{
    return digitos.size() == 7 || digitos.size() == 8;
}

// Whether the digits read as a number of the kind `codigo`, and the rule
// they broke when not.
bool leeComo(int codigo, const QString &digitos, QString *regla)
{
    switch (codigo) {
    case kCuit:
    case kCuil:
    case kCdi: *regla = QStringLiteral("11 dígitos con su dígito verificador"); return esCuitValida(digitos);
    case kDni: *regla = QStringLiteral("7 u 8 dígitos"); return esDni(digitos);
    default:
        *regla = QStringLiteral("hasta %1 dígitos").arg(kDigitosDelCampo);
        return digitos.size() <= kDigitosDelCampo;
    }
}

// What a stored number holds beside the ASCII digits and the usual
// separators (blank, "-", ".", "/"): letters, or other signs (digits of
// other scripts, as the full-width "２８" or the Arabic-Indic "٢٨", dashes
// such as "—", symbols). Such a number is not a number of digits and the
// agency's numeric field cannot carry it: keeping only its ASCII digits would
// name another document, or none.
enum class Ajeno { Nada, Letras, Signos };

Ajeno ajenoDe(const QString &numero)
{
    Ajeno r = Ajeno::Nada;
    for (const QChar c : numero) {
        if (c.isLetter())
            return Ajeno::Letras;
        const bool digito = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        if (!digito && c != QLatin1Char(' ') && c != QLatin1Char('-') && c != QLatin1Char('.') && c != QLatin1Char('/'))
            r = Ajeno::Signos;
    }
    return r;
}

bool conLetras(const QString &numero)
{
    return ajenoDe(numero) != Ajeno::Nada;
}

// The words that say why such a number is none ("lleva letras y ").
QString lleva(const QString &numero)
{
    switch (ajenoDe(numero)) {
    case Ajeno::Letras: return QStringLiteral("lleva letras y ");
    case Ajeno::Signos: return QStringLiteral("lleva signos que no son los dígitos 0 a 9 y ");
    case Ajeno::Nada: break;
    }
    return QString();
}

// The receiver of an A or M document is a registered taxpayer, named by its
// CUIT.
bool deResponsableInscripto(const QString &letra)
{
    const QString l = letra.trimmed().toUpper();
    return l == QLatin1String("A") || l == QLatin1String("M");
}

// A number without a kind, by its shape: a CUIT or a CUIL (11 digits with
// their check digit; the prefixes of persons are CUILs), or a DNI; on an A
// or M document a CUIT only. -1 when it is none of them.
int codigoPorForma(const QString &digitos, bool soloCuit)
{
    if (esCuitValida(digitos)) {
        static const QStringList personas{QStringLiteral("20"), QStringLiteral("23"), QStringLiteral("24"),
                                          QStringLiteral("27")};
        return !soloCuit && personas.contains(digitos.left(2)) ? kCuil : kCuit;
    }
    return !soloCuit && esDni(digitos) ? kDni : -1;
}

ReceptorDocumento legible(int codigo, const QString &digitos, const QString &comoSeGuardo)
{
    ReceptorDocumento r;
    r.codigo = codigo;
    r.numero = digitos;
    r.impreso = etiquetaTipoDocumento(codigo) + QStringLiteral(": ") + comoSeGuardo;
    return r;
}

// Printed as stored, never in the QR.
ReceptorDocumento ilegible(const QString &impreso, const QString &problema)
{
    ReceptorDocumento r;
    r.impreso = impreso;
    r.problema = problema;
    return r;
}

ReceptorDocumento deLaCuenta(const QString &cuit)
{
    const QString digitos = digitosDe(cuit);
    if (!conLetras(cuit) && sinNumero(digitos))
        return {};
    if (!conLetras(cuit) && esCuitValida(digitos))
        return legible(kCuit, digitos, cuit);
    return ilegible(QStringLiteral("CUIT: ") + cuit,
                    QStringLiteral("no guarda su receptor y la CUIT de su cuenta, %1, no es un número de CUIT "
                                   "(11 dígitos con su dígito verificador)")
                        .arg(cuit));
}

ReceptorDocumento sinTipo(const QString &numero, const QString &letra)
{
    const bool soloCuit = deResponsableInscripto(letra);
    const int codigo = conLetras(numero) ? -1 : codigoPorForma(digitosDe(numero), soloCuit);
    if (codigo > 0)
        return legible(codigo, digitosDe(numero), numero);
    const QString problema = soloCuit
        ? QStringLiteral("tiene como receptor el número %1 sin tipo de documento, que %2no se lee como la CUIT (11 "
                         "dígitos con su dígito verificador) que identifica al receptor de un comprobante %3")
              .arg(numero, lleva(numero), letra.trimmed().toUpper())
        : QStringLiteral("tiene como receptor el número %1 sin tipo de documento, que %2no se lee como CUIT, CUIL (11 "
                         "dígitos con su dígito verificador) ni DNI (7 u 8 dígitos)")
              .arg(numero, lleva(numero));
    return ilegible(etiquetaTipoDocumento(-1) + QStringLiteral(": ") + numero, problema);
}

} // namespace

int codigoTipoDocumento(const QString &tipo)
{
    static const QHash<QString, int> porNombre{
        {QStringLiteral("CUIT"), kCuit},
        {QStringLiteral("CUIL"), kCuil},
        {QStringLiteral("CDI"), kCdi},
        {QStringLiteral("LE"), 89},
        {QStringLiteral("LC"), 90},
        {QStringLiteral("CI EXTRANJERA"), 91},
        {QStringLiteral("PASAPORTE"), 94},
        {QStringLiteral("DNI"), kDni},
        {QStringLiteral("CONSUMIDOR FINAL"), kSinIdentificar},
        {QStringLiteral("SIN IDENTIFICAR"), kSinIdentificar},
    };
    const QString t = tipo.trimmed().toUpper();
    bool esCodigo = false;
    const int codigo = t.toInt(&esCodigo);
    if (esCodigo)
        return codigo >= 0 && codigo <= 99 ? codigo : -1;
    return porNombre.value(t, -1);
}

QString etiquetaTipoDocumento(int codigo)
{
    switch (codigo) {
    case kCuit: return QStringLiteral("CUIT");
    case kCuil: return QStringLiteral("CUIL");
    case kCdi: return QStringLiteral("CDI");
    case 89: return QStringLiteral("LE");
    case 90: return QStringLiteral("LC");
    case 91: return QStringLiteral("CI Extranjera");
    case 94: return QStringLiteral("Pasaporte");
    case kDni: return QStringLiteral("DNI");
    default: return QStringLiteral("Documento");
    }
}

bool esCuitValida(const QString &digitos)
{
    static const int pesos[10] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
    if (digitos.size() != 11)
        return false;
    int suma = 0;
    for (int i = 0; i < 11; ++i)
        if (digitos.at(i) < QLatin1Char('0') || digitos.at(i) > QLatin1Char('9'))
            return false;
    for (int i = 0; i < 10; ++i)
        suma += (digitos.at(i).unicode() - '0') * pesos[i];
    const int verificador = (11 - suma % 11) % 11; // 10 has no digit: no number ends so
    return verificador < 10 && verificador == digitos.at(10).unicode() - '0';
}

namespace {

ReceptorDocumento leer(const QString &tipo, const QString &numero, const QString &cuitCuenta, const QString &letra)
{
    const QString t = tipo.trimmed(), n = numero.trimmed();
    const QString digitos = digitosDe(n);
    const bool letras = conLetras(n);
    if (t.isEmpty())
        return !letras && sinNumero(digitos) ? deLaCuenta(cuitCuenta.trimmed()) : sinTipo(n, letra);
    const int codigo = codigoTipoDocumento(t);
    // The unidentified receiver, by its kind or by a number of none.
    if (codigo == kSinIdentificar || (!letras && sinNumero(digitos)))
        return {};
    if (codigo < 0)
        return ilegible(t + QStringLiteral(": ") + n,
                        QStringLiteral("tiene como receptor el documento %1 %2, un tipo de documento que la AFIP no "
                                       "tiene")
                            .arg(t, n));
    QString regla;
    const bool leido = leeComo(codigo, digitos, &regla);
    if (leido && !letras)
        return legible(codigo, digitos, n);
    const QString etiqueta = etiquetaTipoDocumento(codigo);
    return ilegible(etiqueta + QStringLiteral(": ") + n,
                    QStringLiteral("tiene como receptor %1 %2, que %3no es un número de %1 (%4)")
                        .arg(etiqueta, n, lleva(n), regla));
}

} // namespace

ReceptorDocumento leerReceptor(const QString &tipo, const QString &numero, const QString &cuitCuenta,
                               const QString &letra)
{
    ReceptorDocumento r = leer(tipo, numero, cuitCuenta, letra);
    // An A or M document names its receiver by its CUIT: one that names no
    // one (a kind without a number, the unidentified kind, neither and an
    // account without a CUIT) is told like a number that does not read.
    if (!deResponsableInscripto(letra) || !r.legible() || !r.impreso.isEmpty())
        return r;
    const QString t = tipo.trimmed(), n = numero.trimmed();
    QString guardado;
    if (t.isEmpty())
        guardado = n.isEmpty() ? QStringLiteral("ni el comprobante ni su cuenta la guardan")
                               : QStringLiteral("número %1 sin tipo de documento y su cuenta sin CUIT").arg(n);
    else
        guardado = n.isEmpty() ? QStringLiteral("tipo de documento %1 sin número").arg(t)
                               : QStringLiteral("tipo de documento %1 y número %2").arg(t, n);
    r.problema = QStringLiteral("no tiene la CUIT de su receptor (%1), que identifica al receptor de un comprobante %2")
                     .arg(guardado, letra.trimmed().toUpper());
    return r;
}

} // namespace platform
