#include "PyEmail.h"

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

QByteArray direccionSola(const QString &d)
{
    QString t = d.trimmed();
    const int a = t.indexOf(QLatin1Char('<')), b = t.lastIndexOf(QLatin1Char('>'));
    if (a >= 0 && b > a)
        t = t.mid(a + 1, b - a - 1).trimmed();
    return t.toUtf8();
}

bool direccionValida(const QString &d)
{
    const QByteArray a = direccionSola(d);
    if (a.isEmpty() || a.contains(' ') || a.contains('\r') || a.contains('\n') || a.contains(','))
        return false;
    const int at = a.indexOf('@');
    return at > 0 && at == a.lastIndexOf('@') && at < a.size() - 1;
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
    QString ultimaRespuesta;
};

int depurar(CURL *, curl_infotype tipo, char *data, size_t size, void *userp)
{
    auto *r = static_cast<Rastro *>(userp);
    const QByteArray linea = QByteArray(data, qsizetype(size)).trimmed();
    if (tipo == CURLINFO_HEADER_OUT && linea.startsWith("RCPT TO:"))
        r->ultimoRcpt = QString::fromUtf8(linea.mid(8)).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    else if (tipo == CURLINFO_HEADER_IN)
        r->ultimaRespuesta = QString::fromUtf8(linea);
    return 0;
}

} // namespace

long numeroErrorConexion(int c)
{
    switch (c) {
    case CURLE_LOGIN_DENIED:
        return 0;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return kErrSinConexion;
    case CURLE_URL_MALFORMAT:
        return kErrFaltanDatos;
    default:
        return kErrBaseCurl + c;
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
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(qMin(tiempoEspera, 30)));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(tiempoEspera));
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
        throw MailError(kErrFaltanDatos, QStringLiteral("Faltan Datos. Verifique su Configuracion"));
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
        throw MailError(numero, QStringLiteral("No se pudo establecer una conexión segura con el servidor SMTP: ") + m_error);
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
    m_destinatarios << QString::fromUtf8(direccionSola(direccion));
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
    m += "From: " + direccionSola(Remitente) + "\r\n";
    if (!ResponderA.trimmed().isEmpty())
        m += "Reply-To: " + direccionSola(ResponderA) + "\r\n";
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
    m += "--" + alternativa + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lineas(MensajeTexto.toUtf8());
    if (!MensajeHTML.isEmpty()) {
        m += "--" + alternativa + "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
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
    CURL *c = static_cast<CURL *>(nuevaSesion());
    if (!c) {
        m_error = QStringLiteral("No se pudo iniciar la conexión SMTP");
        return false;
    }
    char buf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, buf);
    const QByteArray de = "<" + direccionSola(Remitente) + ">";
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
                  + rastro.ultimaRespuesta + QLatin1Char(')');
    return false;
}

} // namespace sending
