#include "PyEmail.h"

#include "CabeceraCorreo.h"
#include "ReglasEnvio.h"
#include "VigiaSilencio.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QUrl>
#include <QUuid>
#include <curl/curl.h>

namespace sending {

namespace {

// libcurl's own limit on each answer of the server: only a backstop, the
// limit the operator set is kept by the silence watch.
constexpr long kRespaldoRespuesta = 24L * 3600;

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

QByteArray base64Lineas(const QByteArray &datos)
{
    const QByteArray b = datos.toBase64();
    QByteArray r;
    for (int i = 0; i < b.size(); i += 76)
        r += b.mid(i, 76) + "\r\n";
    return r;
}

constexpr int kLineaCabecera = 78; // recommended length of a header line

// A file-name parameter (RFC 2231) on continuation lines: UTF-8, percent
// encoded, in numbered pieces when one line would be too long; a piece never
// cuts a "%XX".
QByteArray parametroNombre(const QByteArray &parametro, const QString &nombre)
{
    const QByteArray codificado = QUrl::toPercentEncoding(nombre);
    const QByteArray entero = ' ' + parametro + "*=UTF-8''" + codificado;
    if (entero.size() <= kLineaCabecera)
        return entero;
    QList<QByteArray> piezas{QByteArray()};
    for (qsizetype i = 0; i < codificado.size();) {
        const qsizetype largo = codificado.at(i) == '%' ? 3 : 1;
        if (piezas.last().size() + largo > 48)
            piezas << QByteArray();
        piezas.last() += codificado.mid(i, largo);
        i += largo;
    }
    QByteArray r;
    for (int n = 0; n < piezas.size(); ++n)
        r +=
            (n ? ";\r\n " : " ") + parametro + '*' + QByteArray::number(n) + "*=" + (n ? "" : "UTF-8''") + piezas.at(n);
    return r;
}

QByteArray direccionBytes(const QString &d)
{
    return direccionSola(d).toUtf8();
}

struct Lector {
    QByteArray datos;
    qsizetype pos = 0;
    bool terminado = false; // libcurl took the whole message (the final dot comes after it)
};

size_t leer(char *buf, size_t size, size_t n, void *userp)
{
    auto *l = static_cast<Lector *>(userp);
    const qsizetype quedan = l->datos.size() - l->pos;
    const qsizetype k = qMin<qsizetype>(quedan, qsizetype(size * n));
    memcpy(buf, l->datos.constData() + l->pos, size_t(k));
    l->pos += k;
    l->terminado = l->pos >= l->datos.size();
    return size_t(k);
}

// What the exchange said, so a failure can be told in the operator's words:
// the verb of the last command (never its arguments but a recipient's
// address: the login is not kept) and the server's last complete answer.
struct Rastro {
    QByteArray comando; // "MAIL", "RCPT", "DATA", ...; "DATOS" once the server asked for the message
    QString ultimoRcpt;
    QString respuestaRcpt;    // the server's answer to that RCPT TO
    QString respuesta;        // the last complete answer
    QString enCurso;          // lines of an answer still coming ("550-...")
    QString respuestaMensaje; // the server's answer to the whole message (after the final dot)
    bool cerrando = false;    // QUIT sent: the goodbye is not the reason
    bool smtputf8 = false;    // the last EHLO answer offered SMTPUTF8
    // The session's watch: once QUIT is sent nothing the server says matters,
    // so the connection is ended then instead of waiting for the goodbye.
    VigiaSilencio *vigia = nullptr;
};

int depurar(CURL *, curl_infotype tipo, char *data, size_t size, void *userp)
{
    auto *r = static_cast<Rastro *>(userp);
    if ((tipo != CURLINFO_HEADER_OUT && tipo != CURLINFO_HEADER_IN) || r->cerrando)
        return 0;
    for (const QByteArray &crudo : QByteArray(data, qsizetype(size)).split('\n')) {
        const QByteArray linea = crudo.trimmed();
        if (linea.isEmpty())
            continue;
        if (tipo == CURLINFO_HEADER_OUT) {
            const QByteArray verbo = linea.left(linea.indexOf(' ') < 0 ? linea.size() : linea.indexOf(' ')).toUpper();
            if (verbo == "QUIT") {
                r->cerrando = true;
                if (r->vigia)
                    r->vigia->cortar();
                return 0;
            }
            r->comando = verbo;
            if (verbo == "EHLO")
                r->smtputf8 = false; // a new greeting (after STARTTLS) says it again
            if (r->comando == "RCPT") {
                r->ultimoRcpt = QString::fromUtf8(linea.mid(8)).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
                r->respuestaRcpt.clear();
            }
            r->enCurso.clear();
            continue;
        }
        if (r->comando == "EHLO" && linea.size() >= 12 && linea.startsWith("250")
            && linea.mid(4).trimmed().toUpper() == "SMTPUTF8")
            r->smtputf8 = true;
        // A multi-line answer ("550-...", "550 ...") is kept whole.
        r->enCurso += (r->enCurso.isEmpty() ? QString() : QStringLiteral(" ")) + QString::fromUtf8(linea);
        if (linea.size() >= 4 && linea.at(3) == '-')
            continue;
        r->respuesta = r->enCurso;
        r->enCurso.clear();
        if (r->comando == "RCPT")
            r->respuestaRcpt = r->respuesta;
        else if (r->comando == "DATA" && r->respuesta.startsWith(QLatin1String("354")))
            r->comando = "DATOS";
        else if (r->comando == "DATOS")
            r->respuestaMensaje = r->respuesta;
    }
    return 0;
}

// A refusal of the server (4xx, 5xx) in parentheses, to follow the text.
QString motivoDelServidor(const Rastro &r)
{
    const QString t = r.respuesta.trimmed();
    return t.startsWith(QLatin1Char('4')) || t.startsWith(QLatin1Char('5'))
        ? QStringLiteral(" (") + t + QLatin1Char(')')
        : QString();
}

// 421: the server gives up the session (shutting down, too many
// connections), whatever it answers (the greeting, a command); no address
// was refused.
QString textoCierreDelServidor(const QString &respuesta)
{
    return QStringLiteral("El servidor de correo cerró la conexión sin aceptar el correo (") + respuesta
        + QLatin1Char(')');
}

// The failure of a send in the operator's words: the refused recipient,
// sender or message with the server's own answer, else what the network
// layer could not do.
QString textoFallaEnvio(CURLcode r, const Rastro &t, int segundos, const QString &remitente)
{
    const QString ultima = t.comando == "RCPT" && !t.respuestaRcpt.isEmpty() ? t.respuestaRcpt : t.respuesta.trimmed();
    if (ultima.startsWith(QLatin1String("421")))
        return textoCierreDelServidor(ultima);
    if (t.comando == "RCPT" && !t.ultimoRcpt.isEmpty() && !t.respuestaRcpt.isEmpty()
        && !t.respuestaRcpt.startsWith(QLatin1Char('2')))
        return QStringLiteral("Dirección rechazada por el servidor: ") + t.ultimoRcpt + QStringLiteral(" (")
            + t.respuestaRcpt + QLatin1Char(')');
    const QString motivo = motivoDelServidor(t);
    if (!motivo.isEmpty()) {
        if (t.comando == "MAIL")
            return QStringLiteral("El servidor rechazó el remitente ") + remitente + motivo;
        if (t.comando == "DATA" || t.comando == "DATOS")
            return QStringLiteral("El servidor rechazó el mensaje") + motivo;
        if (r != CURLE_OPERATION_TIMEDOUT)
            return QStringLiteral("El servidor de correo rechazó el envío") + motivo;
    }
    return textoFallaRed(int(r), segundos);
}

// libcurl waits for the server's answer to the message only once it has
// written the final dot: a connection cut while it was still writing fails
// the write instead. A failure in that wait (the connection dropped, or
// silent for the limit) came after the whole message was handed to this
// machine's socket, which is not yet the server having it.
bool esperabaLaRespuestaAlMensaje(CURLcode r, bool mensajeEntero, const Rastro &t)
{
    return mensajeEntero && t.comando == "DATOS" && t.respuestaMensaje.isEmpty()
        && (r == CURLE_OPERATION_TIMEDOUT || r == CURLE_RECV_ERROR || r == CURLE_GOT_NOTHING
            || r == CURLE_ABORTED_BY_CALLBACK);
}

// The program sees only the mail server it is configured with (which may
// be a relay that hands the message on, or not): the message reached that
// server whole, and may have arrived. The register keeps the text after
// "SIN CONFIRMAR: " in its 255 characters.
QString textoSinConfirmar(CURLcode r, int segundos)
{
    return QStringLiteral("El correo llegó completo al servidor de correo configurado, pero este no confirmó haberlo "
                          "aceptado: ")
        + textoFallaRed(int(r), segundos)
        + QStringLiteral(" Puede haber llegado: verifique con el destinatario antes de reenviarlo.");
}

} // namespace

long numeroErrorConexion(int c)
{
    switch (c) {
    case CURLE_LOGIN_DENIED: return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_COULDNT_RESOLVE_PROXY: return kErrSinConexion;
    case CURLE_URL_MALFORMAT: return kErrFaltanDatos;
    default: return kErrBaseCurl + c;
    }
}

PyEmail::PyEmail()
{
    static CurlGlobal global;
    (void)global;
}

PyEmail::~PyEmail() = default;

QString PyEmail::url() const
{
    const bool implicito = m_puerto == puertoTlsImplicito;
    QString host = m_servidor.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    QString u = (implicito ? QStringLiteral("smtps://") : QStringLiteral("smtp://")) + host;
    if (m_puerto > 0)
        u += QLatin1Char(':') + QString::number(m_puerto);
    return u;
}

void *PyEmail::nuevaSesion() const
{
    CURL *c = curl_easy_init();
    if (!c)
        return nullptr;
    const QByteArray u = url().toUtf8();
    curl_easy_setopt(c, CURLOPT_URL, u.constData());
    if (usarSSL && m_puerto != puertoTlsImplicito)
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!certificadoCA.isEmpty()) {
        const QByteArray ca = QFile::encodeName(certificadoCA);
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    }
    if (!m_usuario.isEmpty()) {
        const QByteArray us = m_usuario.toUtf8(), cl = m_clave.toUtf8();
        curl_easy_setopt(c, CURLOPT_USERNAME, us.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, cl.constData());
    }
    // The limit counts silence, never the length of the exchange: the
    // silence watch of each transfer (VigiaSilencio) gives up after
    // tiempoEspera seconds without a byte moving either way, counted from
    // the last byte, in every wait (the greeting, each answer line by line,
    // the answer to the message). libcurl's own limit on each answer counts
    // from the command, so it stays far beyond: the answer to a large message
    // comes only after the machine's buffers have drained toward the server.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, kRespaldoRespuesta);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    return c;
}

bool PyEmail::Conectar(const QString &servidor, const QString &usuario, const QString &clave, int &puerto)
{
    m_conectado = false;
    m_smtputf8 = false;
    m_servidor = servidor;
    m_usuario = usuario;
    m_clave = clave;
    m_puerto = puerto;
    if (servidor.trimmed().isEmpty())
        throw MailError(kErrFaltanDatos, textoFaltanDatos(QStringLiteral("el servidor SMTP")));
    if (tieneSaltoDeLinea(servidor) || tieneSaltoDeLinea(usuario))
        throw MailError(kErrFaltanDatos, textoSaltoDeLinea(QStringLiteral("la cuenta de correo")));
    CURL *c = static_cast<CURL *>(nuevaSesion());
    if (!c)
        throw MailError(kErrBaseCurl + CURLE_FAILED_INIT, QStringLiteral("No se pudo iniciar la conexión SMTP"));
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    // Every answer is waited for under the silence watch (set in
    // nuevaSesion): a server still sending its greeting or a long EHLO
    // answer line by line is never cut; the goodbye is not waited for.
    Rastro rastro;
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, depurar);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &rastro);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    VigiaSilencio vigia(tiempoEspera);
    vigia.vigilar(c);
    rastro.vigia = &vigia;
    CURLcode r = curl_easy_perform(c);
    curl_easy_cleanup(c);
    if (r != CURLE_OK && vigia.vencido())
        r = CURLE_OPERATION_TIMEDOUT;
    else if (r != CURLE_OK && vigia.interrumpido())
        r = CURLE_ABORTED_BY_CALLBACK; // the program is asked to end
    m_curlCode = int(r);
    if (r == CURLE_OK) {
        m_conectado = true;
        m_smtputf8 = rastro.smtputf8;
        return true;
    }
    const int segundos = qMax(tiempoEspera, 1);
    m_error = rastro.respuesta.trimmed().startsWith(QLatin1String("421"))
        ? textoCierreDelServidor(rastro.respuesta.trimmed())
        : textoFallaRed(int(r), segundos) + motivoDelServidor(rastro);
    long numero = numeroErrorConexion(int(r));
    if (numero == 0)
        return false;
    // A server that answered and then fell silent is not a missing connection.
    if (r == CURLE_OPERATION_TIMEDOUT && !rastro.respuesta.isEmpty())
        numero = kErrBaseCurl + r;
    // The server could not be reached: the operator reads which server and
    // what failed, never a verdict on the whole internet.
    if (numero == kErrSinConexion)
        throw MailError(numero, textoServidorInalcanzable(m_error));
    if (r == CURLE_PEER_FAILED_VERIFICATION || r == CURLE_SSL_CACERT_BADFILE || r == CURLE_SSL_CONNECT_ERROR
        || r == CURLE_SSL_CERTPROBLEM || r == CURLE_USE_SSL_FAILED)
        throw MailError(numero,
                        QStringLiteral("No se pudo establecer una conexión segura con el servidor SMTP: ") + m_error);
    throw MailError(numero, QStringLiteral("Falló la conexión con el servidor SMTP: ") + m_error);
}

bool PyEmail::Crear()
{
    m_creado = m_conectado;
    Remitente.clear();
    ResponderA.clear();
    Motivo.clear();
    MensajeTexto.clear();
    MensajeHTML.clear();
    m_destinatarios.clear();
    m_paraCabecera.clear();
    m_adjuntos.clear();
    return m_creado;
}

bool PyEmail::AgregarDestinatario(const QString &direccion)
{
    if (!direccionValida(direccion))
        return false; // empty pieces of a list and malformed addresses are skipped
    m_destinatarios << direccionSola(direccion);
    m_paraCabecera << direccion.trimmed();
    return true;
}

bool PyEmail::Adjuntar(const QString &ruta)
{
    QFile f(ruta.trimmed());
    if (ruta.trimmed().isEmpty() || !QFileInfo(f).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    m_adjuntos.append({QFileInfo(f).fileName(), f.readAll()});
    return true;
}

QByteArray PyEmail::armarMensaje() const
{
    const QByteArray limite = "=_rp_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    const QByteArray alternativa = "=_alt_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray m;
    m += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    // Every header with text of the operator goes through the same folding
    // (CabeceraCorreo): display names as written, encoded words whole.
    m += cabeceraDeDirecciones("From", {Remitente.trimmed()});
    if (!ResponderA.trimmed().isEmpty())
        m += cabeceraDeDirecciones("Reply-To", {ResponderA.trimmed()});
    m += cabeceraDeDirecciones("To", m_paraCabecera);
    m += cabeceraPlegada("Subject", Motivo);
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@rp-corvix>\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed;\r\n boundary=\"" + limite + "\"\r\n\r\n";
    m += "--" + limite + "\r\n";
    m += "Content-Type: multipart/alternative;\r\n boundary=\"" + alternativa + "\"\r\n\r\n";
    m +=
        "--" + alternativa + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lineas(MensajeTexto.toUtf8());
    if (!MensajeHTML.isEmpty()) {
        m += "--" + alternativa
            + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        m += base64Lineas(MensajeHTML.toUtf8());
    }
    m += "--" + alternativa + "--\r\n";
    for (const Adjunto &a : m_adjuntos) {
        m += "--" + limite + "\r\n";
        m += "Content-Type: application/octet-stream;\r\n" + parametroNombre("name", a.nombre) + "\r\n";
        m += "Content-Disposition: attachment;\r\n" + parametroNombre("filename", a.nombre) + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += base64Lineas(a.datos);
    }
    m += "--" + limite + "--\r\n";
    return m;
}

bool PyEmail::Enviar()
{
    m_error.clear();
    m_sinConfirmar = false;
    if (!m_creado) {
        m_error = QStringLiteral("El correo no fue creado");
        return false;
    }
    if (m_destinatarios.isEmpty()) {
        m_error = QStringLiteral("El correo no tiene destinatarios válidos");
        return false;
    }
    // Header values go into the message and the SMTP commands as they are:
    // a line break there would add headers or commands of its own.
    const QList<QPair<QString, QString>> cabeceras{{QStringLiteral("De"), Remitente},
                                                   {QStringLiteral("Responder a"), ResponderA}};
    for (const auto &c : cabeceras)
        if (tieneSaltoDeLinea(c.second)) {
            m_error = textoSaltoDeLinea(c.first);
            return false;
        }
    if (!direccionValida(Remitente) || (!ResponderA.trimmed().isEmpty() && !direccionValida(ResponderA))) {
        m_error = QStringLiteral("Dirección de correo no válida: ")
            + (direccionValida(Remitente) ? ResponderA.trimmed() : Remitente.trimmed());
        return false;
    }
    // An address with letters beyond ASCII (núñez@...) travels as it is
    // only to a server that said it takes them (SMTPUTF8); to any other it
    // would arrive as bytes the server reads its own way.
    if (!m_smtputf8) {
        QStringList direcciones{direccionSola(Remitente)};
        if (!ResponderA.trimmed().isEmpty())
            direcciones << direccionSola(ResponderA);
        direcciones << m_destinatarios;
        for (const QString &d : direcciones)
            if (!asciiImprimible(d)) {
                m_error = QStringLiteral("El servidor de correo no admite direcciones con acentos, eñes u otros "
                                         "caracteres especiales: ")
                    + d;
                return false;
            }
    }
    CURL *c = static_cast<CURL *>(nuevaSesion());
    if (!c) {
        m_error = QStringLiteral("No se pudo iniciar la conexión SMTP");
        return false;
    }
    const QByteArray de = "<" + direccionBytes(Remitente) + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, de.constData());
    curl_slist *rcpt = nullptr;
    QList<QByteArray> guardadas;
    for (const QString &d : m_destinatarios) {
        guardadas << ("<" + d.toUtf8() + ">");
        rcpt = curl_slist_append(rcpt, guardadas.last().constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    Lector lector{armarMensaje(), 0};
    curl_easy_setopt(c, CURLOPT_READFUNCTION, leer);
    curl_easy_setopt(c, CURLOPT_READDATA, &lector);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(lector.datos.size()));
    Rastro rastro;
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, depurar);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &rastro);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L);
    // The session ends inside the transfer; once QUIT is sent the connection
    // is ended (the watch's cut): a server silent at the goodbye delays
    // nothing.
    curl_easy_setopt(c, CURLOPT_FORBID_REUSE, 1L);
    VigiaSilencio vigia(tiempoEspera);
    vigia.vigilar(c);
    rastro.vigia = &vigia;
    CURLcode r = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    if (r != CURLE_OK && vigia.vencido())
        r = CURLE_OPERATION_TIMEDOUT;
    else if (r != CURLE_OK && vigia.interrumpido())
        r = CURLE_ABORTED_BY_CALLBACK; // the program is asked to end
    m_curlCode = int(r);
    if (r == CURLE_OK)
        return true;
    const int segundos = qMax(tiempoEspera, 1);
    // The server may have stored the mail only when its machine had
    // acknowledged every byte, final dot included, before the connection
    // ended (the watch asks each socket as it ends). Bytes still in this
    // machine's buffers, or on their way, make it a plain failure: no server
    // stores a message whose end it never received. A drop then is a drop
    // while the message was being sent.
    const bool esperaba = esperabaLaRespuestaAlMensaje(r, lector.terminado, rastro);
    m_sinConfirmar = esperaba && vigia.todoAcusado() && (r != CURLE_OPERATION_TIMEDOUT || vigia.vencido());
    const CURLcode falla =
        esperaba && !m_sinConfirmar && r != CURLE_OPERATION_TIMEDOUT && r != CURLE_ABORTED_BY_CALLBACK
        ? CURLE_SEND_ERROR
        : r;
    m_error = m_sinConfirmar ? textoSinConfirmar(r, segundos)
                             : textoFallaEnvio(falla, rastro, segundos, direccionSola(Remitente));
    return false;
}

} // namespace sending
