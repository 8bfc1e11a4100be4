#include "SubidaHttps.h"

#include "MsgBox.h"
#include "ReglasEnvio.h"
#include "TextCodec1252.h"
#include "VigiaSilencio.h"
#include "eMailAux.h"

#include <QFile>
#include <QFileInfo>
#include <QTime>
#include <curl/curl.h>

namespace sending {

namespace {
size_t guardarRespuesta(char *data, size_t size, size_t n, void *userp)
{
    static_cast<QByteArray *>(userp)->append(data, qsizetype(size * n));
    return size * n;
}

bool fallar(const QString &texto, const OpcionesSubida &o, QString *error)
{
    if (error)
        *error = texto;
    if (!o.silencioso)
        platform::MsgBox(texto, vb::vbCritical, QStringLiteral("Error"));
    return false;
}
} // namespace

QString limiteMultiparte()
{
    const int ms = QTime(0, 0).msecsTo(QTime::currentTime());
    return QString(27, QLatin1Char('-')) + QString::number(ms, 16).toUpper();
}

QByteArray cuerpoMultiparte(const QString &limite, const QString &nombreArchivo, const QByteArray &datos)
{
    const QString cabeza = QStringLiteral("--") + limite + QStringLiteral("\r\n")
        + QStringLiteral("Content-Disposition: form-data; name=\"archivo\"; filename=\"") + nombreArchivo
        + QStringLiteral("\"\r\n") + QStringLiteral("Content-Type: application/octet-stream\r\n\r\n");
    const QString cierre = QStringLiteral("\r\n--") + limite + QStringLiteral("--\r\n");
    return platform::toWindows1252(cabeza) + datos + platform::toWindows1252(cierre);
}

bool SubirArchivoHTTPS(const QString &sURL, const QString &sRutaArchivo, const QString &sRutaDestino,
                       const OpcionesSubida &o, QString *error)
{
    QFile f(sRutaArchivo);
    if (!QFileInfo(sRutaArchivo).isFile())
        return fallar(QStringLiteral("Error: El archivo especificado no existe: ") + sRutaArchivo, o, error);
    if (!f.open(QIODevice::ReadOnly))
        return fallar(QStringLiteral("Se produjo un error: ") + f.errorString(), o, error);
    const QByteArray datos = f.readAll();
    f.close();
    if (datos.isEmpty())
        return fallar(QStringLiteral("Se produjo un error: El archivo está vacío: ") + sRutaArchivo, o, error);
    if (!sURL.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return fallar(QStringLiteral("Se produjo un error: La dirección de subida debe empezar con https://"), o,
                      error);

    const QString limite = limiteMultiparte();
    const QByteArray cuerpo = cuerpoMultiparte(limite, nombreArchivoSeguro(QFileInfo(sRutaArchivo).fileName()), datos);
    const QByteArray url =
        (sURL + QStringLiteral("?ruta_destino=") + URLEncode(sRutaDestino, o.codificacionRuta)).toUtf8();

    CURL *c = curl_easy_init();
    if (!c)
        return fallar(QStringLiteral("Se produjo un error: no se pudo iniciar la conexión"), o, error);
    QByteArray respuesta;
    curl_slist *cab = nullptr;
    const QByteArray tipo = "Content-Type: multipart/form-data; boundary=" + limite.toLatin1();
    cab = curl_slist_append(cab, tipo.constData());
    cab = curl_slist_append(cab, "Cache-Control: no-cache");
    cab = curl_slist_append(cab, "Expect:");
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, cuerpo.constData());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(cuerpo.size()));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cab);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, guardarRespuesta);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &respuesta);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "https");
    const QByteArray ca = QFile::encodeName(o.certificadoCA);
    if (!o.certificadoCA.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    // The limit counts silence, never the length of the upload: a large file
    // on a slow line goes as long as bytes keep moving (or the answer comes)
    // within tiempoEspera seconds; bytes still draining from the machine's
    // buffers toward the server are movement (VigiaSilencio).
    const int espera = qMax(o.tiempoEspera, 1);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    VigiaSilencio vigia(espera);
    vigia.vigilar(c);
    CURLcode r = curl_easy_perform(c);
    if (r != CURLE_OK && vigia.vencido())
        r = CURLE_OPERATION_TIMEDOUT;
    long estado = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &estado);
    curl_slist_free_all(cab);
    curl_easy_cleanup(c);
    if (r != CURLE_OK)
        return fallar(QStringLiteral("Se produjo un error: ") + textoFallaRed(int(r), espera), o, error);
    if (estado != 200)
        return fallar(QStringLiteral("Error en la subida: ") + QString::number(estado) + QStringLiteral(" - ")
                          + QString::fromUtf8(respuesta),
                      o, error);
    if (error)
        error->clear();
    return true;
}

} // namespace sending
