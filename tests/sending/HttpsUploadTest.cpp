// The HTTPS multipart upload against a local HTTPS server with a test
// certificate authority, alone and as the sending window publishes.
#include "FrmEnviar.h"
#include "MsgBox.h"
#include "SendingTestSupport.h"
#include "SubidaHttps.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sending;
using namespace sendingtest;

namespace {
struct Web : PruebaWeb {
    OpcionesSubida opciones() const
    {
        OpcionesSubida o;
        o.certificadoCA = a.ca;
        o.tiempoEspera = 20;
        return o;
    }
};
} // namespace

TEST(SubidaHttps, ElServidorRecibeElArchivoEntero)
{
    Web w;
    ASSERT_TRUE(w.par->listo()) << w.par->salida().toStdString();
    platform::ScriptedMessages msgs;
    QByteArray bytes;
    for (int i = 0; i < 70000; ++i)
        bytes.append(char(i * 7 % 256));
    const QString local = w.dir.path() + QStringLiteral("/presupuesto 15.pdf");
    testsupport::writeAll(local, bytes);
    ASSERT_TRUE(SubirArchivoHTTPS(w.url(), local, QStringLiteral("Clientes/00012/PRESUPUESTOS/presupuesto 15.pdf"),
                                  w.opciones()));
    EXPECT_EQ(msgs.count(), 0);
    EXPECT_EQ(testsupport::readAll(w.raiz + QStringLiteral("/_query.txt")),
              QByteArray("ruta_destino=Clientes%2F00012%2FPRESUPUESTOS%2Fpresupuesto+15.pdf"));
    EXPECT_EQ(testsupport::readAll(w.raiz + QStringLiteral("/Clientes/00012/PRESUPUESTOS/presupuesto 15.pdf")), bytes);
}

TEST(SubidaHttps, Fallas)
{
    Web w;
    ASSERT_TRUE(w.par->listo());
    const QString vacio = w.dir.path() + QStringLiteral("/vacio.pdf");
    testsupport::writeAll(vacio, QByteArray());
    const QString lleno = w.dir.path() + QStringLiteral("/a.pdf");
    testsupport::writeAll(lleno, "datos");
    const QString falta = w.dir.path() + QStringLiteral("/no-existe.pdf");
    struct Caso {
        const char *nombre;
        QString url, local, destino, certificado, mensaje;
    };
    const Autoridad otra = Autoridad::crear(w.dir.path() + QStringLiteral("/otra"), QStringLiteral("o"));
    const QList<Caso> casos{
        {"archivo_inexistente", w.url(), falta, QStringLiteral("x/a.pdf"), w.a.ca,
         QStringLiteral("Error: El archivo especificado no existe: ") + falta},
        {"archivo_vacio", w.url(), vacio, QStringLiteral("x/a.pdf"), w.a.ca,
         QStringLiteral("Se produjo un error: El archivo está vacío: ") + vacio},
        {"servidor_responde_500", w.url(), lleno, QStringLiteral("x/fallo.pdf"), w.a.ca,
         QStringLiteral("Error en la subida: 500 - fallo")},
        {"ruta_fuera_de_la_carpeta", w.url(), lleno, QStringLiteral("../../etc/a.pdf"), w.a.ca,
         QStringLiteral("Error en la subida: 403 - ruta fuera de la carpeta")},
        {"certificado_no_confiable", w.url(), lleno, QStringLiteral("x/a.pdf"), otra.ca,
         QStringLiteral("Se produjo un error: ")},
        {"sin_https", QStringLiteral("http://127.0.0.1:1/subir"), lleno, QStringLiteral("x/a.pdf"), w.a.ca,
         QStringLiteral("Se produjo un error: La dirección de subida debe empezar con https://")},
    };
    for (const Caso &c : casos) {
        platform::ScriptedMessages msgs;
        OpcionesSubida o = w.opciones();
        o.certificadoCA = c.certificado;
        EXPECT_FALSE(SubirArchivoHTTPS(c.url, c.local, c.destino, o)) << c.nombre;
        ASSERT_EQ(msgs.count(), 1) << c.nombre;
        EXPECT_TRUE(msgs.last().text.startsWith(c.mensaje)) << c.nombre << ": " << msgs.last().text.toStdString();
        EXPECT_EQ(msgs.last().title, QStringLiteral("Error"));
        EXPECT_EQ(msgs.last().style & 0x70, vb::vbCritical);
    }
    EXPECT_FALSE(QFileInfo::exists(w.raiz + QStringLiteral("/x/a.pdf")));
}

TEST(SubidaHttps, CuerpoMultiparte)
{
    EXPECT_EQ(
        cuerpoMultiparte(QStringLiteral("---------------------------1A2B"), QStringLiteral("año.pdf"),
                         QByteArray("PDF")),
        QByteArray("-----------------------------1A2B\r\nContent-Disposition: form-data; name=\"archivo\"; "
                   "filename=\"a\xF1o.pdf\"\r\n"
                   "Content-Type: application/octet-stream\r\n\r\nPDF\r\n-----------------------------1A2B--\r\n"));
    const QString l = limiteMultiparte();
    EXPECT_TRUE(l.startsWith(QString(27, QLatin1Char('-'))));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-{27}[0-9A-F]{1,7}$")).match(l).hasMatch());
}

// The publishing time-out counts silence, as set in the program's settings
// ([Publicacion] TiempoEspera, here 10 s): a slow but steady upload that lasts
// longer than that goes through; a server that neither reads nor answers is
// cut, and the operator is told in Spanish what happened. The limit is far
// above the page's own silences (storing 8 MB once read, on a machine busy
// writing much else).
TEST(SubidaHttps, ElLimiteCuentaElSilencioNoLaDuracion)
{
    Entorno e;
    ASSERT_TRUE(e.abierta);
    ASSERT_TRUE(e.codigoCliente(QStringLiteral("00012")));
    Web w;
    ASSERT_TRUE(w.par->listo()) << w.par->salida().toStdString();
    w.ajustar(e, QStringLiteral("https://archivos.corvix.test"));
    e.ajuste(QStringLiteral("Publicacion"), QStringLiteral("TiempoEspera"), QStringLiteral("10"));
    platform::ScriptedMessages msgs;
    FrmEnviar frm;
    frm.Load();
    const QString local = w.dir.path() + QStringLiteral("/grande.pdf");
    // Larger than what the sockets can hold, so the upload moves only as the
    // slow page reads it (12 s at a slow pace).
    QByteArray bytes(8 * 1024 * 1024, 'p');
    testsupport::writeAll(local, bytes);

    frm.uploadAdjuntoWeb(local, QStringLiteral("lento"), QStringLiteral("PDF"), true, false, false);
    const QString carpeta =
        QStringLiteral("/Clientes/00012/") + QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    EXPECT_EQ(frm.LinkPublicado,
              QStringLiteral("https://archivos.corvix.test") + carpeta + QStringLiteral("/lento.PDF"));
    for (const auto &m : msgs.messages)
        ADD_FAILURE() << m.text.toStdString();
    EXPECT_TRUE(testsupport::readAll(w.raiz + carpeta + QStringLiteral("/lento.PDF")) == bytes);
    // The server took longer to read it than the silence allowed.
    EXPECT_GT(testsupport::readAll(w.raiz + QStringLiteral("/_duracion.txt")).toDouble(), 10.5);

    msgs.messages.clear();
    frm.uploadAdjuntoWeb(local, QStringLiteral("mudo"), QStringLiteral("PDF"), true, false, false);
    EXPECT_EQ(frm.LinkPublicado, QStringLiteral("** Error al subir el archivo mudo.PDF"));
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text,
              QStringLiteral("Se produjo un error: El servidor estuvo 10 segundos sin responder ni recibir datos."));
    EXPECT_FALSE(QFileInfo::exists(w.raiz + carpeta + QStringLiteral("/mudo.PDF")));
}
