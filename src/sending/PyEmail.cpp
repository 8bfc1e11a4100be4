#include "PyEmail.h"

#include "ReglasEnvio.h"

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

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

QByteArray palabraCodificada(const QString &texto)
{
    bool ascii = true;
    for (const QChar c : texto)
        if (c.unicode() > 126 || (c.unicode() < 32 && c != QLatin1Char('\t')))
            ascii = false;
    if (ascii)
        return texto.toLatin1();
    return "=?UTF-8?B?" + texto.toUtf8().toBase64() + "?=";
}

QByteArray base64Lineas(const QByteArray &datos)
{
    const QByteArray b = datos.toBase64();
    QByteArray r;
    for (int i = 0; i < b.size(); i += 76)
        r += b.mid(i, 76) + "\r\n";
    return r;
}

QByteArray direccionBytes(const QString &d)
{
    return direccionSola(d).toUtf8();
}

QByteArray cabeceraLimpia(const QString &t)
{
    QString s = t;
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return palabraCodificada(s);
}

struct Lector {
    QByteArray datos;
    qsizetype pos = 0;
};

size_t leer(char *buf, size_t size, size_t n, void *userp)
{
    auto *l = static_cast<Lector *>(userp);
    const qsizetype quedan = l->datos.size() - l->pos;
    const qsizetype k = qMin<qsizetype>(quedan, qsizetype(size * n));
    memcpy(buf, l->datos.constData() + l->pos, size_t(k));
    l->pos += k;
    return size_t(k);
}

// Keeps the last RCPT TO the client sent, so a refused recipient can be
// named. Nothing else of the exchange is kept (the login never).
struct Rastro {
    QString ultimoRcpt;
    QString respuestaRcpt; // the server's answer to that RCPT TO
    bool esperaRespuesta = false;
};

int depurar(CURL *, curl_infotype tipo, char *data, size_t size, void *userp)
{
    auto *r = static_cast<Rastro *>(userp);
    const QByteArray linea = QByteArray(data, qsizetype(size)).trimmed();
    if (tipo == CURLINFO_HEADER_OUT && linea.startsWith("RCPT TO:")) {
        r->ultimoRcpt = QString::fromUtf8(linea.mid(8)).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
        r->respuestaRcpt.clear();
        r->esperaRespuesta = true;
    } else if (tipo == CURLINFO_HEADER_IN && r->esperaRespuesta) {
        // A multi-line answer ("550-...", "550 ...") is kept whole.
        r->respuestaRcpt += (r->respuestaRcpt.isEmpty() ? QString() : QStringLiteral(" ")) + QString::fromUtf8(linea);
        if (linea.size() < 4 || linea.at(3) != '-')
            r->esperaRespuesta = false;
    }
    return 0;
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
    // Time limits count silence, never the length of the exchange: each
    // server answer must come within tiempoEspera seconds and the upload must
    // not stall that long, so a large attachment on a slow line still goes.
    const long espera = long(qMax(tiempoEspera, 1));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, qMin(espera, 30L));
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, espera);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, espera);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    return c;
}

bool PyEmail::Conectar(const QString &servidor, const QString &usuario, const QString &clave, int &puerto)
{
    m_conectado = false;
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
    char buf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, buf);
    curl_easy_setopt(c, CURLOPT_CONNECT_ONLY, 1L);
    const CURLcode r = curl_easy_perform(c);
    curl_easy_cleanup(c);
    m_curlCode = int(r);
    if (r == CURLE_OK) {
        m_conectado = true;
        return true;
    }
    m_error = QString::fromUtf8(buf[0] ? buf : curl_easy_strerror(r));
    const long numero = numeroErrorConexion(int(r));
    if (numero == 0)
        return false;
    if (numero == kErrSinConexion)
        throw MailError(numero, QStringLiteral(" No hay conexión a internet. Proceso cancelado."));
    if (r == CURLE_PEER_FAILED_VERIFICATION || r == CURLE_SSL_CACERT_BADFILE || r == CURLE_SSL_CONNECT_ERROR
        || r == CURLE_SSL_CERTPROBLEM || r == CURLE_USE_SSL_FAILED)
        throw MailError(numero,
                        QStringLiteral("No se pudo establecer una conexión segura con el servidor SMTP: ") + m_error);
    throw MailError(numero, m_error);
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
    m_adjuntos.clear();
    return m_creado;
}

bool PyEmail::AgregarDestinatario(const QString &direccion)
{
    if (!direccionValida(direccion))
        return false; // empty pieces of a list and malformed addresses are skipped
    m_destinatarios << direccionSola(direccion);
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
    m += "From: " + direccionBytes(Remitente) + "\r\n";
    if (!ResponderA.trimmed().isEmpty())
        m += "Reply-To: " + direccionBytes(ResponderA) + "\r\n";
    QByteArray para;
    for (const QString &d : m_destinatarios)
        para += (para.isEmpty() ? "" : ", ") + d.toUtf8();
    m += "To: " + para + "\r\n";
    m += "Subject: " + cabeceraLimpia(Motivo) + "\r\n";
    m += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@rp-corvix>\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + limite + "\"\r\n\r\n";
    m += "--" + limite + "\r\n";
    m += "Content-Type: multipart/alternative; boundary=\"" + alternativa + "\"\r\n\r\n";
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
        const QByteArray nombre = QUrl::toPercentEncoding(a.nombre);
        m += "--" + limite + "\r\n";
        m += "Content-Type: application/octet-stream; name*=UTF-8''" + nombre + "\r\n";
        m += "Content-Disposition: attachment; filename*=UTF-8''" + nombre + "\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += base64Lineas(a.datos);
    }
    m += "--" + limite + "--\r\n";
    return m;
}

bool PyEmail::Enviar()
{
    m_error.clear();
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
    CURL *c = static_cast<CURL *>(nuevaSesion());
    if (!c) {
        m_error = QStringLiteral("No se pudo iniciar la conexión SMTP");
        return false;
    }
    char buf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, buf);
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
    const CURLcode r = curl_easy_perform(c);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    m_curlCode = int(r);
    if (r == CURLE_OK)
        return true;
    m_error = QString::fromUtf8(buf[0] ? buf : curl_easy_strerror(r));
    if (m_error.startsWith(QStringLiteral("RCPT failed")) && !rastro.ultimoRcpt.isEmpty())
        m_error = QStringLiteral("Dirección rechazada por el servidor: ") + rastro.ultimoRcpt + QStringLiteral(" (")
            + rastro.respuestaRcpt + QLatin1Char(')');
    return false;
}

} // namespace sending
