// What the operator reads, and what the send register keeps, when the mail
// server misbehaves at one step of the dialogue: it drops the connection or
// falls silent right after the whole message, answers its greeting line by
// line, never answers the goodbye, refuses the session at the greeting, drops
// the connection while the end of the message still waits on this machine.
// The servers are local scripted peers (tests/peers/smtp_guion.py, plain
// SMTP; tests/peers/smtp_ventana_cerrada.py, which closes its receive window
// and drops at a moment it reads from this machine's own socket); the window
// sends through its own road with the limit of its settings file.
#include "FrmEnviar.h"
#include "FrmMsgBox.h"
#include "MsgBox.h"
#include "PyEmail.h"
#include "ReglasEnvio.h"
#include "SendingTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sending;
using namespace sendingtest;

namespace {

// The scripted server (mode of smtp_guion.py) writing into a folder of its own.
struct ServidorGuion {
    explicit ServidorGuion(const QString &modo, const QString &pausa = QStringLiteral("1"))
    {
        puerto = testsupport::freePort();
        par = std::make_unique<Par>(scriptPar(QStringLiteral("smtp_guion.py")),
                                    QStringList{QString::number(puerto), dir.path(), modo, pausa});
    }
    QString archivo(const QString &nombre) const { return dir.filePath(nombre); }
    int despedidas() const { return int(testsupport::readAll(archivo(QStringLiteral("_quit.txt"))).count("QUIT")); }
    QTemporaryDir dir;
    int puerto = 0;
    std::unique_ptr<Par> par;
};

// The sending window on the demo database with a plain SMTP account at
// `puerto` and the mail limit of the settings file.
struct VentanaCorreo {
    VentanaCorreo(int puerto, int tiempoEspera)
    {
        e.cuentaSmtp(puerto);
        e.configuracion(QStringLiteral("eMail_SSL"), QStringLiteral("NO"));
        e.ajuste(QStringLiteral("Correo"), QStringLiteral("TiempoEspera"), QString::number(tiempoEspera));
        frm.Load();
        frm.MostrarAntes = true;
        frm.setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
        frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
        frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Ranking de ventas"));
    }
    QList<QVariantMap> registro() { return e.filas(QStringLiteral("SELECT * FROM v_ma_emailmov ORDER BY ID")); }
    Entorno e;
    platform::ScriptedMessages msgs;
    int avisos = 0; // the timed notice "Mensaje Enviado correctamente"
    testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, [this](QDialog *d) {
                                                          if (qobject_cast<FrmMsgBox *>(d))
                                                              ++avisos;
                                                          return 1;
                                                      }};
    FrmEnviar frm;
};

// The peer that closes its receive window (smtp_ventana_cerrada.py) in
// `modo`, plain or under TLS ("starttls", "tls") with the authority's
// certificate.
struct ServidorVentanaCerrada {
    explicit ServidorVentanaCerrada(const QString &modo, const QString &tls = QStringLiteral("plain"))
    {
        puerto = testsupport::freePort();
        QStringList args{QString::number(puerto), dir.path(), modo, tls};
        if (tls != QStringLiteral("plain")) {
            a = Autoridad::crear(dir.path() + QStringLiteral("/ca"), QStringLiteral("v"));
            args << a.certificado << a.clave;
        }
        par = std::make_unique<Par>(scriptPar(QStringLiteral("smtp_ventana_cerrada.py")), args);
    }
    QString archivo(const QString &nombre) const { return dir.filePath(nombre); }
    // What the client's socket held when the peer dropped the connection
    // ("escrito", "mensaje", "sin_acuse", "no_enviado"); empty when it did not.
    QMap<QString, qint64> corte() const
    {
        QMap<QString, qint64> r;
        for (const QByteArray &par : testsupport::readAll(archivo(QStringLiteral("_corte.txt"))).split(' ')) {
            const qsizetype igual = par.indexOf('=');
            if (igual > 0)
                r.insert(QString::fromLatin1(par.left(igual)), par.mid(igual + 1).toLongLong());
        }
        return r;
    }
    QTemporaryDir dir;
    Autoridad a;
    int puerto = 0;
    std::unique_ptr<Par> par;
};

// A limit no send on this machine comes near, however busy: a wait for it
// would show at once.
constexpr int kLimiteHolgado = 30;
constexpr int kLimiteCorto = 2; // seconds of silence allowed where the server is slow or silent
// A limit for a server that takes the message into a closed window: the
// client waits on it in silence until the peer drops, which the peer does as
// soon as the client's socket shows the moment it waits for.
constexpr int kLimiteVentana = 120;
constexpr qint64 k64K = 64 * 1024;

// An attachment whose message (base64: four thirds of it) is larger than the
// largest send buffer this machine gives a connection: its final dot cannot
// be handed over while the server reads nothing.
int kbMasQueElMayorBufferDeEnvio()
{
    const QList<QByteArray> tcpWmem = testsupport::readAll(QStringLiteral("/proc/sys/net/ipv4/tcp_wmem")).split('\t');
    return qMax(5000, int(tcpWmem.value(2).trimmed().toLongLong() / 1024));
}

// The program sees only the mail server it is configured with: the message
// reached it whole and may have arrived, not "the server has it".
QString textoSinConfirmar(const QString &causa)
{
    return QStringLiteral("El correo llegó completo al servidor de correo configurado, pero este no confirmó haberlo "
                          "aceptado: ")
        + causa + QStringLiteral(" Puede haber llegado: verifique con el destinatario antes de reenviarlo.");
}

} // namespace

// The whole message, final dot included, reached the server, which then
// dropped the connection or fell silent instead of answering: the server has
// the mail (it stored it), so the operator is not told the send failed but
// that it was handed over unconfirmed and may have arrived; the row has a
// state of its own, neither "OK" nor "ERROR AL ENVIAR".
TEST(RespuestasDelServidor, MensajeEntregadoSinConfirmacion)
{
    struct Caso {
        const char *modo;
        int limite;
        QString causa;
    };
    const QList<Caso> casos{
        {"corte_tras_punto", kLimiteHolgado,
         QStringLiteral("Se cortó la conexión mientras se esperaba la respuesta del servidor.")},
        {"callado_tras_punto", kLimiteCorto,
         QStringLiteral("El servidor estuvo %1 segundos sin responder ni recibir datos.").arg(kLimiteCorto)},
    };
    for (const Caso &c : casos) {
        ServidorGuion servidor(QString::fromLatin1(c.modo));
        ASSERT_TRUE(servidor.par->listo()) << c.modo << servidor.par->salida().toStdString();
        VentanaCorreo v(servidor.puerto, c.limite);
        ASSERT_TRUE(v.e.abierta);
        v.frm.setTexto(QStringLiteral("Mensaje"), QStringLiteral("Adjunto el ranking del mes."));

        const ResultadoEnvio envio = v.frm.cmdSend_Click();

        const QString texto = textoSinConfirmar(c.causa);
        EXPECT_FALSE(envio.ok) << c.modo;
        EXPECT_TRUE(envio.sinConfirmar) << c.modo;
        EXPECT_TRUE(envio.registrado) << c.modo;
        EXPECT_EQ(envio.text, texto) << c.modo;
        EXPECT_EQ(v.avisos, 0) << c.modo;
        ASSERT_EQ(v.msgs.count(), 1) << c.modo;
        EXPECT_EQ(v.msgs.last().text, texto) << c.modo;
        EXPECT_EQ(v.msgs.last().title, QStringLiteral("Correo sin confirmar")) << c.modo;
        const auto filas = v.registro();
        ASSERT_EQ(filas.size(), 1) << c.modo;
        EXPECT_EQ(filas.first().value(QStringLiteral("Status")).toString(), QStringLiteral("SIN CONFIRMAR: ") + texto)
            << c.modo;
        EXPECT_EQ(filas.first().value(QStringLiteral("Para")).toString(), QStringLiteral("cliente@ejemplo.test"));
        // the server has it, once
        const Correo recibido = leerCorreo(servidor.archivo(QStringLiteral("1.eml")));
        ASSERT_TRUE(recibido.ok) << c.modo;
        EXPECT_EQ(recibido.asunto, QStringLiteral("Ranking de ventas")) << c.modo;
        EXPECT_FALSE(QFile::exists(servidor.archivo(QStringLiteral("2.eml")))) << c.modo;
    }
}

// An EHLO answer that comes one line at a time, each line well within the
// limit but the whole answer longer than it, is waited for: the limit counts
// the silence since the server's last byte, not the time since the command.
TEST(RespuestasDelServidor, SaludoLineaALineaMasLargoQueElLimiteNoSeCorta)
{
    ServidorGuion servidor(QStringLiteral("ehlo_lento"), QStringLiteral("0.5"));
    ASSERT_TRUE(servidor.par->listo()) << servidor.par->salida().toStdString();
    VentanaCorreo v(servidor.puerto, kLimiteCorto);
    ASSERT_TRUE(v.e.abierta);

    const ResultadoEnvio envio = v.frm.cmdSend_Click();

    for (const auto &m : v.msgs.messages)
        ADD_FAILURE() << m.text.toStdString();
    EXPECT_TRUE(envio.ok) << envio.text.toStdString();
    EXPECT_EQ(v.avisos, 1);
    const auto filas = v.registro();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas.first().value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
    EXPECT_TRUE(QFile::exists(servidor.archivo(QStringLiteral("1.eml"))));
    // the server's last EHLO answer really outlasted the limit
    EXPECT_GT(testsupport::readAll(servidor.archivo(QStringLiteral("_ehlo.txt"))).toDouble(), double(kLimiteCorto));
}

// A server that never answers the goodbye: once the message is accepted
// nothing it could say matters, so the success notice comes at once instead
// of after the limit (here far longer than the whole send).
TEST(RespuestasDelServidor, DespedidaSinRespuestaNoDemoraElAviso)
{
    ServidorGuion servidor(QStringLiteral("quit_callado"));
    ASSERT_TRUE(servidor.par->listo()) << servidor.par->salida().toStdString();
    VentanaCorreo v(servidor.puerto, kLimiteHolgado);
    ASSERT_TRUE(v.e.abierta);

    QElapsedTimer reloj;
    reloj.start();
    const ResultadoEnvio envio = v.frm.cmdSend_Click();
    const qint64 duracion = reloj.elapsed();

    for (const auto &m : v.msgs.messages)
        ADD_FAILURE() << m.text.toStdString();
    EXPECT_TRUE(envio.ok) << envio.text.toStdString();
    EXPECT_EQ(v.avisos, 1);
    ASSERT_EQ(v.registro().size(), 1);
    EXPECT_EQ(v.registro().first().value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
    EXPECT_TRUE(QFile::exists(servidor.archivo(QStringLiteral("1.eml"))));
    // the send said goodbye and did not wait for the answer (libcurl closes
    // the connection check's session without one)
    EXPECT_TRUE(esperar([&] { return servidor.despedidas() >= 1; }))
        << testsupport::readAll(servidor.archivo(QStringLiteral("_ordenes.txt"))).toStdString();
    EXPECT_LT(duracion, kLimiteHolgado * 1000 / 2);
}

// A mail that cannot get a session (no server listening, a server that
// refuses the session at its greeting with 421) is a failed send: the
// operator reads why, in the server's own words when it gave any, and the
// register keeps the same reason. The window stays open for another try.
TEST(RespuestasDelServidor, ConexionFallidaQuedaRegistradaConSuMotivo)
{
    ServidorGuion saludo(QStringLiteral("cierre_saludo"));
    ASSERT_TRUE(saludo.par->listo()) << saludo.par->salida().toStdString();
    struct Caso {
        const char *nombre;
        int puerto;
        QString motivo;
    };
    const QList<Caso> casos{
        {"sin_servidor", testsupport::freePort(),
         QStringLiteral("Falló la conexión con el servidor SMTP: No se pudo conectar con el servidor.")},
        {"cierre_en_el_saludo", saludo.puerto,
         QStringLiteral("Falló la conexión con el servidor SMTP: El servidor de correo cerró la conexión sin aceptar "
                        "el correo (421 4.3.2 service not available, closing transmission channel)")},
    };
    for (const Caso &c : casos) {
        VentanaCorreo v(c.puerto, kLimiteHolgado);
        ASSERT_TRUE(v.e.abierta);

        const ResultadoEnvio envio = v.frm.cmdSend_Click();

        EXPECT_FALSE(envio.ok) << c.nombre;
        EXPECT_FALSE(envio.sinConfirmar) << c.nombre;
        EXPECT_TRUE(envio.registrado) << c.nombre;
        ASSERT_EQ(v.msgs.count(), 1) << c.nombre;
        EXPECT_EQ(v.msgs.last().text, c.motivo) << c.nombre;
        const auto filas = v.registro();
        ASSERT_EQ(filas.size(), 1) << c.nombre;
        EXPECT_EQ(filas.first().value(QStringLiteral("Status")).toString(),
                  QStringLiteral("ERROR AL ENVIAR: ") + c.motivo)
            << c.nombre;
        EXPECT_TRUE(v.frm.cargada()) << c.nombre;
        EXPECT_TRUE(v.frm.cmdSend->isEnabled()) << c.nombre;
    }
}

// Display names typed in "Para" travel in the mail's "To" header as the
// register keeps them: a quoted name with a comma, a name with accents
// (encoded for the header), a bare address. The envelope has the bare
// addresses.
TEST(RespuestasDelServidor, NombresDeParaLleganEnLaCabecera)
{
    ServidorGuion servidor(QStringLiteral("normal"));
    ASSERT_TRUE(servidor.par->listo()) << servidor.par->salida().toStdString();
    VentanaCorreo v(servidor.puerto, kLimiteHolgado);
    ASSERT_TRUE(v.e.abierta);
    const QString para = QStringLiteral(
        "\"Peña, José\" <jose@ejemplo.test>; Juan Pérez <juan@ejemplo.test>; \"Ana Gómez Ruiz de la Peña y "
        "Fernández de Córdoba, Gerencia Comercial\" <ana@ejemplo.test>; luis@ejemplo.test");
    v.frm.setTexto(QStringLiteral("Para"), para);

    const ResultadoEnvio envio = v.frm.cmdSend_Click();

    EXPECT_TRUE(envio.ok) << envio.text.toStdString();
    ASSERT_EQ(v.registro().size(), 1);
    EXPECT_EQ(v.registro().first().value(QStringLiteral("Para")).toString(), para);
    const Correo recibido = leerCorreo(servidor.archivo(QStringLiteral("1.eml")));
    ASSERT_TRUE(recibido.ok);
    EXPECT_EQ(recibido.para,
              QStringLiteral("\"Peña, José\" <jose@ejemplo.test>, Juan Pérez <juan@ejemplo.test>, \"Ana Gómez Ruiz de "
                             "la Peña y Fernández de Córdoba, Gerencia Comercial\" <ana@ejemplo.test>, "
                             "luis@ejemplo.test"));
    // no header line longer than the standard allows
    for (const QByteArray &linea : testsupport::readAll(servidor.archivo(QStringLiteral("1.eml"))).split('\n'))
        EXPECT_LE(linea.size(), 1000);
}

// A connection that drops after libcurl wrote the whole message, final dot
// included, is "sin confirmar" only when the server's machine had
// acknowledged every byte of it; while the end of the message still waited
// on this machine (the server's receive window closed) nothing can have
// arrived, and the operator reads the plain failure, the row says so. The
// peer drops (a reset) at a moment it reads from this machine's socket, and
// writes what that socket held then: the whole message handed over and the
// last 64 KB not even sent; the message larger than any send buffer, its
// dot never handed over; every byte acknowledged, whether the server then
// resets or closes (libcurl still says goodbye after a close: that is not
// part of the message). Silent instead of dropping, with the end of the
// message unacknowledged, it is the plain silence.
TEST(RespuestasDelServidor, CorteConElFinalDelMensajeSinAcusarEsUnaFalla)
{
    struct Caso {
        const char *modo;
        int kb; // attachment
        int limite;
        bool sinConfirmar;
        QString causa;
    };
    const QString envio = QStringLiteral("Se cortó la conexión mientras se enviaban los datos al servidor.");
    const QString espera = QStringLiteral("Se cortó la conexión mientras se esperaba la respuesta del servidor.");
    const QList<Caso> casos{
        {"sin_leer", 96, kLimiteVentana, false, envio},
        {"sin_leer", 12, kLimiteVentana, false, envio},
        {"antes_del_punto", kbMasQueElMayorBufferDeEnvio(), kLimiteVentana, false, envio},
        {"callado_sin_leer", 96, kLimiteCorto, false,
         QStringLiteral("El servidor estuvo %1 segundos sin responder ni recibir datos.").arg(kLimiteCorto)},
        {"tras_acuse", 96, kLimiteVentana, true, espera},
        {"tras_acuse", 0, kLimiteVentana, true, espera},
        {"cierre_tras_acuse", 96, kLimiteVentana, true, espera},
    };
    for (const Caso &c : casos) {
        std::string nombre = std::string(c.modo) + " " + std::to_string(c.kb) + " KB";
        ServidorVentanaCerrada servidor(QString::fromLatin1(c.modo));
        ASSERT_TRUE(servidor.par->listo()) << nombre << servidor.par->salida().toStdString();
        VentanaCorreo v(servidor.puerto, c.limite);
        ASSERT_TRUE(v.e.abierta);
        if (c.kb > 0) {
            const QString adjunto = servidor.archivo(QStringLiteral("ranking.pdf"));
            ASSERT_TRUE(testsupport::writeAll(adjunto, QByteArray(c.kb * 1024, 'x')));
            v.frm.txtAttach->setText(adjunto);
        }

        const ResultadoEnvio r = v.frm.cmdSend_Click();

        EXPECT_FALSE(r.ok) << nombre;
        EXPECT_EQ(r.sinConfirmar, c.sinConfirmar) << nombre;
        EXPECT_TRUE(r.registrado) << nombre;
        EXPECT_EQ(v.avisos, 0) << nombre;
        const QString texto = c.sinConfirmar ? textoSinConfirmar(c.causa) : c.causa;
        ASSERT_EQ(v.msgs.count(), 1) << nombre;
        if (c.sinConfirmar) {
            EXPECT_EQ(v.msgs.last().text, texto) << nombre;
            EXPECT_EQ(v.msgs.last().title, QStringLiteral("Correo sin confirmar")) << nombre;
        } else {
            EXPECT_EQ(v.msgs.last().text,
                      QStringLiteral("El envío del Email falló por las posibles razones:: \r\n") + texto)
                << nombre;
        }
        const auto filas = v.registro();
        ASSERT_EQ(filas.size(), 1) << nombre;
        EXPECT_EQ(filas.first().value(QStringLiteral("Status")).toString(),
                  (c.sinConfirmar ? QStringLiteral("SIN CONFIRMAR: ") : QStringLiteral("ERROR AL ENVIAR: ")) + texto)
            << nombre;
        // What this machine's socket held when the server dropped.
        const auto corte = servidor.corte();
        nombre += " [" + testsupport::readAll(servidor.archivo(QStringLiteral("_corte.txt"))).toStdString() + "]";
        const QString modo = QString::fromLatin1(c.modo);
        if (modo == QStringLiteral("callado_sin_leer")) {
            EXPECT_TRUE(corte.isEmpty()) << nombre;
        } else if (modo == QStringLiteral("sin_leer")) {
            EXPECT_EQ(corte.value(QStringLiteral("escrito")), corte.value(QStringLiteral("mensaje"))) << nombre;
            EXPECT_GT(corte.value(QStringLiteral("sin_acuse")), 0) << nombre;
            if (c.kb >= 96) {
                EXPECT_GE(corte.value(QStringLiteral("no_enviado")), k64K) << nombre;
            }
        } else if (modo == QStringLiteral("antes_del_punto")) {
            EXPECT_LT(corte.value(QStringLiteral("escrito")), corte.value(QStringLiteral("mensaje"), -1)) << nombre;
        } else {
            ASSERT_TRUE(corte.contains(QStringLiteral("sin_acuse"))) << nombre;
            EXPECT_EQ(corte.value(QStringLiteral("sin_acuse")), 0) << nombre;
        }
        // The server kept the message only where it read it whole, once.
        EXPECT_EQ(QFile::exists(servidor.archivo(QStringLiteral("1.eml"))), c.sinConfirmar) << nombre;
        EXPECT_FALSE(QFile::exists(servidor.archivo(QStringLiteral("2.eml")))) << nombre;
    }
}

// Under STARTTLS and implicit TLS the mail layer judges the same way: the
// kernel's figures are those of the socket below the encryption.
TEST(RespuestasDelServidor, ConexionSeguraCortadaSeJuzgaIgual)
{
    struct Caso {
        const char *tls, *modo;
        int limite;
        bool sinConfirmar;
        QString error;
    };
    const QString espera =
        textoSinConfirmar(QStringLiteral("Se cortó la conexión mientras se esperaba la respuesta del servidor."));
    const QList<Caso> casos{
        {"starttls", "tras_acuse", kLimiteVentana, true, espera},
        {"tls", "cierre_tras_acuse", kLimiteVentana, true, espera},
        {"starttls", "callado_sin_leer", kLimiteCorto, false,
         QStringLiteral("El servidor estuvo %1 segundos sin responder ni recibir datos.").arg(kLimiteCorto)},
    };
    for (const Caso &c : casos) {
        const std::string nombre = std::string(c.tls) + " " + c.modo;
        ServidorVentanaCerrada servidor(QString::fromLatin1(c.modo), QString::fromLatin1(c.tls));
        ASSERT_TRUE(servidor.a.ok) << nombre;
        ASSERT_TRUE(servidor.par->listo()) << nombre << servidor.par->salida().toStdString();
        PyEmail m;
        m.certificadoCA = servidor.a.ca;
        m.tiempoEspera = c.limite;
        int puerto = servidor.puerto;
        if (QByteArray(c.tls) == "tls")
            m.puertoTlsImplicito = puerto;
        ASSERT_TRUE(m.Conectar(QStringLiteral("127.0.0.1"), QString(), QString(), puerto))
            << nombre << m.lastError().toStdString();
        ASSERT_TRUE(m.Crear());
        m.Remitente = QStringLiteral("ventas@corvix.test");
        ASSERT_TRUE(m.AgregarDestinatario(QStringLiteral("cliente@ejemplo.test")));
        const QString adjunto = servidor.archivo(QStringLiteral("ranking.pdf"));
        ASSERT_TRUE(testsupport::writeAll(adjunto, QByteArray(96 * 1024, 'x')));
        ASSERT_TRUE(m.Adjuntar(adjunto));

        EXPECT_FALSE(m.Enviar()) << nombre;
        EXPECT_EQ(m.sinConfirmar(), c.sinConfirmar) << nombre;
        EXPECT_EQ(m.lastError(), c.error) << nombre;
        EXPECT_EQ(QFile::exists(servidor.archivo(QStringLiteral("1.eml"))), c.sinConfirmar) << nombre;
    }
}

namespace {
// `texto` repeated and cut to `largo` characters, never ending in a blank.
QString aLargo(const QString &texto, int largo)
{
    QString r = texto.repeated(largo / int(texto.size()) + 1).left(largo);
    if (r.endsWith(QLatin1Char(' ')))
        r[r.size() - 1] = QLatin1Char('z');
    return r;
}
} // namespace

// Long display names (200 characters: accents and eñes with some plain
// words, with none, a quoted one with a comma; one with an emoji) in "Para",
// a display name in "De" and a long subject travel folded as the mail
// standard says: no line over 78 characters, none holding encoded words over
// 76, encoded words of at most 75 holding whole characters and whole words;
// the server's mail, read with Python's e-mail package (display names as RFC
// 2047 decodes them), gives back exactly what was typed.
TEST(RespuestasDelServidor, NombresLargosLleganPlegadosYSeLeenIguales)
{
    ServidorGuion servidor(QStringLiteral("normal"));
    ASSERT_TRUE(servidor.par->listo()) << servidor.par->salida().toStdString();
    VentanaCorreo v(servidor.puerto, kLimiteHolgado);
    ASSERT_TRUE(v.e.abierta);
    const QString acentos = aLargo(QStringLiteral("Ñandú Peña Núñez de la Cañada Ibáñez "), 200);
    const QString conComa = aLargo(QStringLiteral("Distribuidora del Sur, Sucursal Norte y Oeste "), 200);
    const QString sinPlanas = aLargo(QStringLiteral("Peña Núñez Ibáñez Muñoz Cañas Ñandú Güemes "), 200);
    const QString emoji = QStringLiteral("Luis 😀 Pérez");
    const Correo::Direcciones para{{acentos, QStringLiteral("nandu@ejemplo.test")},
                                   {sinPlanas, QStringLiteral("pena@ejemplo.test")},
                                   {conComa, QStringLiteral("dist@ejemplo.test")},
                                   {emoji, QStringLiteral("luis@ejemplo.test")},
                                   {QString(), QStringLiteral("maria@ejemplo.test")}};
    ASSERT_EQ(acentos.size(), 200);
    ASSERT_EQ(conComa.size(), 200);
    v.frm.setTexto(QStringLiteral("Para"),
                   acentos + QStringLiteral(" <nandu@ejemplo.test>; ") + sinPlanas
                       + QStringLiteral(" <pena@ejemplo.test>; \"") + conComa
                       + QStringLiteral("\" <dist@ejemplo.test>; ") + emoji
                       + QStringLiteral(" <luis@ejemplo.test>; maria@ejemplo.test"));
    v.frm.setTexto(QStringLiteral("De"), QStringLiteral("Jefa de Ventas Ñuñoa <jefe@corvix.test>"));
    const QString asunto = aLargo(QStringLiteral("Ranking de facturación de órdenes pendientes del año, ñandú "), 300);
    v.frm.setTexto(QStringLiteral("Asunto"), asunto);

    const ResultadoEnvio envio = v.frm.cmdSend_Click();

    EXPECT_TRUE(envio.ok) << envio.text.toStdString();
    const QString eml = servidor.archivo(QStringLiteral("1.eml"));
    const Correo recibido = leerCorreo(eml);
    ASSERT_TRUE(recibido.ok);
    EXPECT_EQ(recibido.listaPara, para);
    EXPECT_EQ(recibido.listaResponderA,
              (Correo::Direcciones{{QStringLiteral("Jefa de Ventas Ñuñoa"), QStringLiteral("jefe@corvix.test")}}));
    EXPECT_EQ(recibido.asunto, asuntoConMayusculaInicial(asunto));
    for (const QString &falta : faltasDeLasCabeceras(eml, true))
        ADD_FAILURE() << falta.toStdString();
}
