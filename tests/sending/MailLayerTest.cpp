// The mail library layer against a real SMTP server on 127.0.0.1.
#include "PyEmail.h"
#include "SendingTestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sending;
using namespace sendingtest;

namespace {
struct Caso {
    const char *nombre;
    const char *modo;
    int puertoFijo; // 465 makes the client use implicit TLS
    bool ssl;
};
} // namespace

class MailLayer : public ::testing::TestWithParam<Caso> {};

TEST_P(MailLayer, EnviaYElServidorRecibeTodo)
{
    const Caso c = GetParam();
    PruebaSmtp prueba(QString::fromLatin1(c.modo));
    const Autoridad &a = prueba.a;
    ServidorSmtp &smtp = *prueba.smtp;
    ASSERT_TRUE(smtp.par->listo()) << smtp.par->salida().toStdString();
    const QTemporaryDir &dir = prueba.dir;
    QFile adj(dir.path() + QStringLiteral("/informe ñ.pdf"));
    ASSERT_TRUE(adj.open(QIODevice::WriteOnly));
    QByteArray bytes("%PDF-1.4\n");
    for (int i = 0; i < 3000; ++i)
        bytes.append(char(i % 256));
    adj.write(bytes);
    adj.close();

    PyEmail m;
    m.usarSSL = c.ssl;
    m.certificadoCA = a.ca;
    m.tiempoEspera = 20;
    int puerto = smtp.puerto;
    // Implicit TLS belongs to port 465; the test server listens on a free
    // port, which the layer is told to treat the same way.
    if (c.puertoFijo == 465)
        m.puertoTlsImplicito = puerto;
    ASSERT_TRUE(m.Conectar(QStringLiteral("127.0.0.1"), QStringLiteral("ventas@corvix.test"), QStringLiteral("clave-prueba"), puerto))
        << m.lastError().toStdString();
    ASSERT_TRUE(m.Crear());
    m.Remitente = QStringLiteral("ventas@corvix.test");
    m.ResponderA = QStringLiteral("jefe@corvix.test");
    m.Motivo = QStringLiteral("Ranking de ventas de diciembre");
    m.MensajeTexto = QStringLiteral("Hola,\r\nadjunto el informe. Año bueno.");
    m.MensajeHTML = QStringLiteral("<HTML><BODY>Hola</BODY></HTML>");
    EXPECT_TRUE(m.AgregarDestinatario(QStringLiteral("cliente@ejemplo.test")));
    EXPECT_FALSE(m.AgregarDestinatario(QString()));
    EXPECT_TRUE(m.AgregarDestinatario(QStringLiteral(" otro@ejemplo.test ")));
    EXPECT_TRUE(m.Adjuntar(adj.fileName()));
    EXPECT_FALSE(m.Adjuntar(dir.path() + QStringLiteral("/no-existe.pdf")));
    ASSERT_TRUE(m.Enviar()) << m.lastError().toStdString();

    const Correo r = leerCorreo(smtp.eml());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.de, QStringLiteral("ventas@corvix.test"));
    EXPECT_EQ(r.responderA, QStringLiteral("jefe@corvix.test"));
    EXPECT_EQ(r.para, QStringLiteral("cliente@ejemplo.test, otro@ejemplo.test"));
    EXPECT_EQ(r.asunto, QStringLiteral("Ranking de ventas de diciembre"));
    EXPECT_EQ(r.texto.toStdString(), "Hola,\r\nadjunto el informe. Año bueno.");
    EXPECT_TRUE(r.html.contains(QStringLiteral("<HTML><BODY>Hola</BODY></HTML>")));
    ASSERT_EQ(r.adjuntos.size(), 1);
    EXPECT_EQ(r.adjuntos.first().first, QStringLiteral("informe ñ.pdf"));
    EXPECT_EQ(r.adjuntos.first().second, bytes);
    QFile env(smtp.carpeta + QStringLiteral("/1.env"));
    ASSERT_TRUE(env.open(QIODevice::ReadOnly));
    EXPECT_EQ(env.readAll(), QByteArray("ventas@corvix.test\ncliente@ejemplo.test\notro@ejemplo.test\n"));
}

INSTANTIATE_TEST_SUITE_P(Modos, MailLayer,
                         ::testing::Values(Caso{"starttls_con_login", "starttls", 0, true},
                                           Caso{"tls_implicito_con_login", "tls", 465, true},
                                           Caso{"texto_plano_configurado", "plain", 0, false}),
                         [](const auto &i) { return std::string(i.param.nombre); });

namespace {
// A server of the given mode and a client that trusts `ca` (the server's own
// authority unless another is given).
struct Cliente {
    explicit Cliente(const QString &modo, bool confiaEnElServidor = true)
        : prueba(modo)
    {
        m.certificadoCA = confiaEnElServidor ? prueba.a.ca : prueba.otra().ca;
        m.tiempoEspera = 5;
        puerto = prueba.smtp->puerto;
    }
    bool conectar(const QString &clave)
    {
        return m.Conectar(QStringLiteral("127.0.0.1"), QStringLiteral("ventas@corvix.test"), clave, puerto);
    }
    PruebaSmtp prueba;
    PyEmail m;
    int puerto = 0;
};
} // namespace

TEST(MailLayerErrores, StarttlsContraTlsImplicitoEsFallaDeTransporte)
{
    Cliente c(QStringLiteral("tls"));
    ASSERT_TRUE(c.prueba.smtp->par->listo());
    EXPECT_THROW(c.conectar(QStringLiteral("clave-prueba")), MailError);
}

TEST(MailLayerErrores, ClaveIncorrectaAnswersFalse)
{
    Cliente c(QStringLiteral("starttls"));
    ASSERT_TRUE(c.prueba.smtp->par->listo());
    EXPECT_FALSE(c.conectar(QStringLiteral("mala")));
    EXPECT_FALSE(c.m.lastError().contains(QStringLiteral("mala")));
}

TEST(MailLayerErrores, ServidorInalcanzableRaisesNoConnection)
{
    PyEmail m;
    m.tiempoEspera = 5;
    int puerto = testsupport::freePort();
    try {
        m.Conectar(QStringLiteral("127.0.0.1"), QStringLiteral("u@x.test"), QStringLiteral("c"), puerto);
        FAIL() << "no error raised";
    } catch (const MailError &e) {
        EXPECT_EQ(e.numero, kErrSinConexion);
        EXPECT_EQ(e.descripcion, QStringLiteral(" No hay conexión a internet. Proceso cancelado."));
    }
}

TEST(MailLayerErrores, CertificadoNoConfiableRaisesSecureConnectionError)
{
    Cliente c(QStringLiteral("starttls"), false);
    ASSERT_TRUE(c.prueba.smtp->par->listo());
    try {
        c.conectar(QStringLiteral("clave-prueba"));
        FAIL() << "no error raised";
    } catch (const MailError &e) {
        EXPECT_TRUE(e.descripcion.startsWith(QStringLiteral("No se pudo establecer una conexión segura con el servidor SMTP: ")))
            << e.descripcion.toStdString();
    }
}

TEST(MailLayerErrores, DestinatarioRechazadoSeNombra)
{
    Cliente c(QStringLiteral("starttls"));
    ASSERT_TRUE(c.prueba.smtp->par->listo());
    ASSERT_TRUE(c.conectar(QStringLiteral("clave-prueba")));
    ASSERT_TRUE(c.m.Crear());
    c.m.Remitente = QStringLiteral("ventas@corvix.test");
    c.m.AgregarDestinatario(QStringLiteral("rechazado@ejemplo.test"));
    EXPECT_FALSE(c.m.Enviar());
    EXPECT_TRUE(c.m.lastError().contains(QStringLiteral("rechazado@ejemplo.test"))) << c.m.lastError().toStdString();
    EXPECT_FALSE(QFile::exists(c.prueba.smtp->eml()));
}
