/*
 * Plain routines behind the sending window's checks: reading addresses and recipient lists,
 * refusing control characters in header values, choosing the reply address, subject case and body,
 * choosing the SMTP account, and the operator's texts for failures. separarDestinatarios builds on
 * piezasDeLista, direccionValida and direccionSola, and direccionValida in turn relies on
 * tieneSaltoDeLinea. elegirCuentaSmtp reports a missing setting in CuentaSmtp::faltante, and
 * textoFaltanDatos turns that into the operator's message. avisoErrorCorreo falls back to
 * textoServidorInalcanzable, which uses textoFallaRed. No routine keeps state between calls beyond
 * one compiled regular expression.
 */
#include "ReglasEnvio.h"

#include "PyEmail.h"

#include <QPair>
#include <QRegularExpression>
#include <curl/curl.h>
#include <cmath>

namespace sending {

QString direccionSola(const QString &texto)
{
    QString t = texto.trimmed();
    // The '<' is looked for before the last '>', so "Juan <j@x>" gives a=5, b=9 and "j@x". Without
    // a '>' (b=-1), the search runs from the end, but the check below then fails and the trimmed
    // text is returned whole.
    const qsizetype b = t.lastIndexOf(QLatin1Char('>')), a = t.lastIndexOf(QLatin1Char('<'), b < 0 ? -1 : b);
    if (a >= 0 && b > a)
        t = t.mid(a + 1, b - a - 1).trimmed();
    return t;
}

QStringList caracteresEnteros(const QString &texto)
{
    QStringList r;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        // A high surrogate followed by a low one is taken as one piece, and the loop skips its
        // second half. A lone surrogate stays a piece of its own.
        const bool par = texto.at(i).isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate();
        r << texto.mid(i, par ? 2 : 1);
        i += par ? 1 : 0;
    }
    return r;
}

bool tieneSaltoDeLinea(const QString &texto)
{
    // Besides CR and LF, this counts every C0 control except tab, DEL (127), NEL (U+0085) and the
    // Unicode line and paragraph separators.
    for (const QChar c : texto)
        if ((c.unicode() < 32 && c != QLatin1Char('\t')) || c.unicode() == 127 || c == QChar(0x2028)
            || c == QChar(0x2029) || c == QChar(0x85))
            return true;
    return false;
}

QString textoSaltoDeLinea(const QString &campo)
{
    return QStringLiteral("No se envió el correo: \"") + campo + QStringLiteral("\" contiene un salto de línea.");
}

QString campoConSaltoDeLinea(const QString &de, const QString &responderA, const QString &cuenta)
{
    // The order here is the order of the check, so when several values have a break, only the
    // first is named.
    const QPair<QString, QString> cabeceras[] = {{QStringLiteral("De"), de},
                                                 {QStringLiteral("Responder a"), responderA},
                                                 {QStringLiteral("Cuenta de correo"), cuenta}};
    for (const auto &c : cabeceras)
        if (tieneSaltoDeLinea(c.second))
            return c.first;
    return QString();
}

// The "@" is the only test made on "De". A configured sender that is blank after trimming gives an
// empty result.
QString elegirResponderA(const QString &de, const QString &deConfigurado)
{
    if (de.contains(QLatin1Char('@')))
        return de;
    return deConfigurado.trimmed();
}

QStringList piezasAdjuntos(const QString &texto)
{
    QStringList piezas;
    // Only ";" separates attachments. A comma stays inside the piece, unlike in recipient lists.
    for (const QString &p : texto.split(QLatin1Char(';')))
        if (!p.trimmed().isEmpty())
            piezas << p.trimmed();
    return piezas;
}

QString asuntoConMayusculaInicial(const QString &asunto)
{
    // The whole subject is lowered first, and then only its first QChar is raised: "PEDIDO
    // URGENTE" becomes "Pedido urgente". A subject starting with a blank keeps no visible capital.
    QString s = asunto.toLower();
    if (!s.isEmpty())
        s[0] = s.at(0).toUpper();
    return s;
}

QString sinAcentos(QString texto)
{
    // Only the ten acute vowels are replaced, each by the letter at the same position. Letters
    // such as ñ or ü are left alone.
    const QString acentos = QStringLiteral("áéíóúÁÉÍÓÚ"), planas = QStringLiteral("aeiouAEIOU");
    for (int i = 0; i < acentos.size(); ++i)
        texto.replace(acentos.at(i), planas.at(i));
    return texto;
}

CuerpoCorreo elegirCuerpo(bool mensajeVisible, const QString &servidorCorreo)
{
    if (mensajeVisible)
        return CuerpoCorreo::Limpio;
    // The server name is not trimmed here. Any name other than "Otro", including an empty one,
    // gives Escrito.
    return servidorCorreo.compare(QStringLiteral("Otro"), Qt::CaseInsensitive) == 0 ? CuerpoCorreo::EnlaceAdjuntos
                                                                                    : CuerpoCorreo::Escrito;
}

bool configuradoSi(const QString &valor)
{
    return valor.trimmed().compare(QStringLiteral("SI"), Qt::CaseInsensitive) == 0;
}

QString claveMensajePorDefecto(const QString &usuario, const QString &programa)
{
    // The key joins user and program with no separator, so "ana" and "Ventas" give "UM_anaVentas".
    if (programa.trimmed().compare(QStringLiteral("v_Lotemisor"), Qt::CaseInsensitive) == 0)
        return QString();
    return QStringLiteral("UM_") + usuario.trimmed() + programa.trimmed();
}

bool direccionValida(const QString &texto)
{
    // This runs on the whole text before the bare address is taken, so a break inside the display
    // name makes the address invalid too.
    if (tieneSaltoDeLinea(texto))
        return false;
    const QString a = direccionSola(texto);
    if (a.isEmpty())
        return false;
    for (const QChar c : a)
        if (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('"'))
            return false;
    const qsizetype at = a.indexOf(QLatin1Char('@'));
    // Exactly one "@", neither first nor last: "a@" and "@b" fail, and so does "a@b@c". The domain
    // is not checked further.
    return at > 0 && at == a.lastIndexOf(QLatin1Char('@')) && at < a.size() - 1;
}

namespace {
// The list split at ";" and "," outside a quoted display name and outside
// "<...>": "\"Perez, Juan\" <juan@x>" is one recipient.
QStringList piezasDeLista(const QString &texto)
{
    // Starts with one empty piece so the first character has a piece to go into. Adjacent
    // separators leave empty pieces, which the caller skips.
    QStringList piezas{QString()};
    bool comillas = false, angulo = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // Inside quotes, a backslash and the character after it are copied together, so an escaped
        // quote does not end the display name.
        if (comillas && c == QLatin1Char('\\') && i + 1 < texto.size()) {
            piezas.last() += c;
            piezas.last() += texto.at(++i);
            continue;
        }
        // Quotes and angle brackets change the state and are still kept in the piece (the branches
        // fall through to the append). An unclosed quote or '<' keeps the rest of the text in one
        // piece.
        if (c == QLatin1Char('"') && !angulo)
            comillas = !comillas;
        else if (c == QLatin1Char('<') && !comillas)
            angulo = true;
        else if (c == QLatin1Char('>') && !comillas)
            angulo = false;
        else if ((c == QLatin1Char(';') || c == QLatin1Char(',')) && !comillas && !angulo) {
            piezas << QString();
            continue;
        }
        piezas.last() += c;
    }
    return piezas;
}
} // namespace

Destinatarios separarDestinatarios(const QString &texto)
{
    Destinatarios r;
    for (const QString &pieza : piezasDeLista(texto)) {
        const QString p = pieza.trimmed();
        if (p.isEmpty())
            continue;
        if (!direccionValida(p)) {
            r.invalidas << p;
            continue;
        }
        const QString d = direccionSola(p);
        bool repetida = false;
        // Repeats are matched on the bare address, ignoring case. The first written form is kept,
        // and invalid pieces are never merged.
        for (const QString &v : r.validas)
            repetida = repetida || v.compare(d, Qt::CaseInsensitive) == 0;
        if (!repetida) {
            r.validas << d;
            r.escritas << p;
        }
    }
    return r;
}

CuentaSmtp elegirCuentaSmtp(const DatosCuenta &datos, const SendSettings &ajustes)
{
    CuentaSmtp c;
    // Only the leading number is taken: "587 (TLS)" gives 587 and "465.6" rounds to 466. No
    // digits, zero or more than 65535 leave 0, and so does a leading '-', which the pattern does
    // not match.
    static const QRegularExpression numeroInicial(QStringLiteral("^\\s*[0-9]+(\\.[0-9]+)?"));
    const auto m = numeroInicial.match(datos.puerto);
    const double n = m.hasMatch() ? std::nearbyint(m.captured(0).trimmed().toDouble()) : 0;
    c.puerto = n > 0 && n <= 65535 ? int(n) : 0;
    const QString proveedor = datos.servidorCorreo.trimmed();
    // The two providers: host from the settings file, their usual port.
    struct Proveedor {
        const char *nombre;
        QString servidor;
        int puerto;
    };
    // A configured port overrides these defaults, and TLS keeps its default (on) for both
    // providers.
    const Proveedor proveedores[] = {{"Hotmail", ajustes.servidorHotmail, 25}, {"Gmail", ajustes.servidorGmail, 465}};
    const Proveedor *elegido = nullptr;
    for (const Proveedor &p : proveedores)
        if (proveedor.compare(QLatin1String(p.nombre), Qt::CaseInsensitive) == 0)
            elegido = &p;
    if (elegido) {
        c.servidor = elegido->servidor.trimmed();
        if (c.puerto == 0)
            c.puerto = elegido->puerto;
        const QString nombre = QLatin1String(elegido->nombre);
        if (c.servidor.isEmpty())
            c.faltante = QStringLiteral("el servidor de ") + nombre + QStringLiteral(" ([Correo] Servidor") + nombre
                + QStringLiteral(" de ") + settingsFileName() + QLatin1Char(')');
    } else {
        // Any name that is not one of the two providers, empty included, uses the configured other
        // host.
        c.servidor = datos.otroServidor.trimmed();
        bool propia = false;
        for (const QString &d : ajustes.direccionesPropias)
            propia = propia || datos.usuario.trimmed().compare(d, Qt::CaseInsensitive) == 0;
        // One of the suite's own addresses forces port 465 even over a configured port, and TLS
        // stays on. For other accounts TLS is turned off only by "NO".
        if (propia)
            c.puerto = 465;
        else
            c.ssl = datos.ssl.trimmed().compare(QStringLiteral("NO"), Qt::CaseInsensitive) != 0;
        if (c.servidor.isEmpty())
            c.faltante = QStringLiteral("el servidor SMTP (eMail_OtroServer)");
    }
    // The account is named first: without it there is nothing to log in with.
    if (datos.usuario.trimmed().isEmpty())
        c.faltante = QStringLiteral("la cuenta de correo (email_usuario)");
    return c;
}

QString textoFaltanDatos(const QString &faltante)
{
    // With an empty faltante, only the first line is returned.
    QString t = QStringLiteral("Faltan Datos. Verifique su Configuracion");
    if (!faltante.isEmpty())
        t += QStringLiteral("\r\nFalta ") + faltante + QLatin1Char('.');
    return t;
}

AvisoCorreo avisoErrorCorreo(long numero, const QString &descripcion)
{
    switch (numero) {
    // This number and the hexadecimal one below get fixed texts, whatever description comes with
    // them.
    case 3749:
        return {
            QStringLiteral("Los datos de cuenta no son correctos. Por favor verifique la configuración de su Cuenta"),
            QStringLiteral("Aviso al Operador")};
    // For no connection and missing data, a description given wins over the standard text.
    case kErrSinConexion:
        return {descripcion.isEmpty() ? textoServidorInalcanzable(QString()) : descripcion,
                QStringLiteral("Error al enviar correo")};
    case kErrFaltanDatos:
        return {descripcion.isEmpty() ? textoFaltanDatos(QString()) : descripcion,
                QStringLiteral("Error al enviar correo")};
    case 0x80040211L:
        return {QStringLiteral("La dirección de correo y/o la contraseña\r\nno son correctas."),
                QStringLiteral(" No se envió el correo ")};
    // Any other number shows its description as it came, even when it is empty.
    default: return {descripcion, QStringLiteral(" No se envió el correo. ")};
    }
}

QString textoServidorInalcanzable(const QString &motivo)
{
    // An empty reason falls back to the text for CURLE_COULDNT_CONNECT.
    return QStringLiteral("Falló la conexión con el servidor SMTP: ")
        + (motivo.isEmpty() ? textoFallaRed(CURLE_COULDNT_CONNECT, 0) : motivo);
}

QString textoFallaRed(int codigoCurl, int segundos)
{
    switch (codigoCurl) {
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("No se encontró el servidor (el nombre no existe).");
    case CURLE_COULDNT_RESOLVE_PROXY: return QStringLiteral("No se encontró el servidor proxy.");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("No se pudo conectar con el servidor.");
    case CURLE_OPERATION_TIMEDOUT:
        // `segundos` is used only here. The default case below shows the raw libcurl code instead.
        return QStringLiteral("El servidor estuvo %1 segundos sin responder ni recibir datos.").arg(segundos);
    case CURLE_RECV_ERROR:
        return QStringLiteral("Se cortó la conexión mientras se esperaba la respuesta del servidor.");
    case CURLE_SEND_ERROR: return QStringLiteral("Se cortó la conexión mientras se enviaban los datos al servidor.");
    case CURLE_GOT_NOTHING: return QStringLiteral("El servidor cerró la conexión sin responder.");
    case CURLE_WEIRD_SERVER_REPLY: return QStringLiteral("El servidor dio una respuesta que no corresponde.");
    case CURLE_LOGIN_DENIED: return QStringLiteral("El servidor rechazó la cuenta o la contraseña.");
    case CURLE_USE_SSL_FAILED: return QStringLiteral("El servidor no ofrece conexión segura.");
    case CURLE_SSL_CONNECT_ERROR: return QStringLiteral("No se pudo negociar la conexión segura con el servidor.");
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("El certificado del servidor no es de confianza o no corresponde a su nombre.");
    case CURLE_SSL_CACERT_BADFILE:
        return QStringLiteral("No se pudo leer el archivo de autoridades de certificación (CertificadoCA).");
    case CURLE_SSL_CERTPROBLEM: return QStringLiteral("No se pudo usar el certificado local.");
    case CURLE_URL_MALFORMAT: return QStringLiteral("La dirección del servidor no es válida.");
    case CURLE_UNSUPPORTED_PROTOCOL: return QStringLiteral("La dirección del servidor usa un protocolo no admitido.");
    case CURLE_READ_ERROR: return QStringLiteral("No se pudo leer el archivo a enviar.");
    case CURLE_OUT_OF_MEMORY: return QStringLiteral("No hay memoria suficiente para el envío.");
    case CURLE_ABORTED_BY_CALLBACK: return QStringLiteral("El envío fue cancelado.");
    default: return QStringLiteral("Falló la comunicación con el servidor (error de red %1).").arg(codigoCurl);
    }
}

} // namespace sending
