// The time limits of the mail and the web upload count silence: a slow but
// steady line never fails, however long the transfer takes, and a server that
// stops answering is given up after the limit set, not later. The line is a
// local pacing relay (tests/peers/linea_lenta.py); the servers are the local
// peers. Nothing here depends on how fast the machine is: the relay sets the
// pace, and a wait is measured from the moment the server itself fell silent
// (it writes that moment on the system's monotonic clock).
#include "FrmEnviar.h"
#include "MsgBox.h"
#include "ProgramEnd.h"
#include "PyEmail.h"
#include "SendingTestSupport.h"
#include "SubidaHttps.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ctime>

using namespace sending;
using namespace sendingtest;

namespace {

// Seconds on the system's monotonic clock, the one the peers write with
// Python's time.monotonic().
double relojMonotono()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// How long the client waited since the server fell silent (the moment the
// peer wrote into `archivo`); negative when the server never fell silent.
double esperaDesde(const QString &archivo)
{
    const QByteArray inicio = testsupport::readAll(archivo).trimmed();
    return inicio.isEmpty() ? -1 : relojMonotono() - inicio.toDouble();
}

QByteArray bytesAlAzar(int cuantos)
{
    QByteArray b(cuantos, Qt::Uninitialized);
    QRandomGenerator azar(20261213);
    for (char &c : b)
        c = char(azar.bounded(256));
    return b;
}

// The sending window on the demo database with an SMTP account at `puerto`
// and the mail time limit of the settings file.
struct VentanaCorreo {
    VentanaCorreo(int puerto, const QString &ca, int tiempoEspera)
    {
        e.cuentaSmtp(puerto);
        e.ajuste(QStringLiteral("Correo"), QStringLiteral("CertificadoCA"), ca);
        e.ajuste(QStringLiteral("Correo"), QStringLiteral("TiempoEspera"), QString::number(tiempoEspera));
        frm.Load();
        frm.setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
        frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
        frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Ranking de ventas"));
    }
    QList<QVariantMap> registro() { return e.filas(QStringLiteral("SELECT * FROM v_ma_emailmov ORDER BY ID")); }
    Entorno e;
    platform::ScriptedMessages msgs;
    FrmEnviar frm;
};

// The limit on the slow line is far above the servers' own silences (storing
// what they received, on a machine busy writing much else).
constexpr int kLimite = 4;         // seconds of silence allowed on the slow line
constexpr int kRitmo = 100 * 1024; // bytes a second on the slow line
constexpr int kLimiteCallado = 3;  // seconds of silence allowed with a silent server

} // namespace

// A mail several times larger than what the line carries within the limit:
// for most of the send its bytes wait in the machine's buffers, and the
// server's answer to the message comes only when they have all drained. It
// arrives once and its row says OK.
TEST(LimitesDeTiempo, CorreoPorUnaLineaLentaLlegaUnaVezYQuedaRegistrado)
{
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo()) << prueba.smtp->par->salida().toStdString();
    LineaLenta linea(prueba.smtp->puerto, kRitmo);
    ASSERT_TRUE(linea.par->listo()) << linea.par->salida().toStdString();
    VentanaCorreo v(linea.puerto, prueba.a.ca, kLimite);
    ASSERT_TRUE(v.e.abierta);
    // About 1.3 MB once encoded: over three times limit × rate.
    const QByteArray bytes = bytesAlAzar(3 * kLimite * kRitmo * 3 / 4 + 64 * 1024);
    const QString adjunto = prueba.dir.path() + QStringLiteral("/ranking.pdf");
    testsupport::writeAll(adjunto, bytes);
    v.frm.txtAttach->setText(adjunto);

    QElapsedTimer reloj;
    reloj.start();
    const ResultadoEnvio envio = v.frm.cmdSend_Click();
    const qint64 duracion = reloj.elapsed();

    for (const auto &m : v.msgs.messages)
        ADD_FAILURE() << m.text.toStdString();
    EXPECT_TRUE(envio.ok) << envio.text.toStdString();
    const auto filas = v.registro();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas.first().value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
    const Correo r = leerCorreo(prueba.smtp->eml());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.adjuntos.size(), 1);
    EXPECT_TRUE(r.adjuntos.first().second == bytes);
    EXPECT_FALSE(QFile::exists(prueba.smtp->eml(2))); // once
    // The line cannot carry it faster than its pace: the send outlasted the
    // limit many times over.
    EXPECT_GT(testsupport::readAll(prueba.smtp->eml()).size(), 3 * kLimite * kRitmo);
    EXPECT_GT(duracion, 3 * kLimite * 1000);
}

// A server that stops answering (at the sender, or after the whole message)
// is given up after the limit set, once: the operator reads why and the row
// keeps it (silent after the whole message, the server may have the mail:
// neither failed nor sent). The wait is counted from the moment the server fell silent; the
// bound leaves a whole limit of room over the expected wait, far below twice
// the limit plus the time to say goodbye, which a second wait would take.
TEST(LimitesDeTiempo, ServidorCalladoSeDejaTrasElLimite)
{
    struct Caso {
        const char *nombre, *retardo, *retardoDatos;
        QString aviso, estado;
    };
    const QString motivo =
        QStringLiteral("El servidor estuvo %1 segundos sin responder ni recibir datos.").arg(kLimiteCallado);
    const QString sinConfirmar =
        QStringLiteral("El correo llegó completo al servidor de correo configurado, pero este no confirmó haberlo "
                       "aceptado: ")
        + motivo + QStringLiteral(" Puede haber llegado: verifique con el destinatario antes de reenviarlo.");
    const QList<Caso> casos{
        {"callado_ante_el_remitente", "60", "0",
         QStringLiteral("El envío del Email falló por las posibles razones:: \r\n") + motivo,
         QStringLiteral("ERROR AL ENVIAR: ") + motivo},
        {"callado_tras_el_mensaje", "0", "60", sinConfirmar, QStringLiteral("SIN CONFIRMAR: ") + sinConfirmar}};
    for (const Caso &c : casos) {
        qputenv("SMTP_RETARDO", c.retardo);
        qputenv("SMTP_RETARDO_DATOS", c.retardoDatos);
        PruebaSmtp prueba;
        qunsetenv("SMTP_RETARDO");
        qunsetenv("SMTP_RETARDO_DATOS");
        ASSERT_TRUE(prueba.smtp->par->listo()) << c.nombre;
        VentanaCorreo v(prueba.smtp->puerto, prueba.a.ca, kLimiteCallado);
        ASSERT_TRUE(v.e.abierta);

        const ResultadoEnvio envio = v.frm.cmdSend_Click();
        const double espera = esperaDesde(prueba.smtp->carpeta + QStringLiteral("/_espera.txt"));
        RecordProperty(c.nombre, QByteArray::number(espera, 'f', 2).constData());

        EXPECT_FALSE(envio.ok) << c.nombre;
        EXPECT_GE(espera, kLimiteCallado - 1.0) << c.nombre;
        EXPECT_LT(espera, 2.0 * kLimiteCallado) << c.nombre;
        ASSERT_EQ(v.msgs.count(), 1) << c.nombre;
        EXPECT_EQ(v.msgs.last().text, c.aviso) << c.nombre;
        const auto filas = v.registro();
        ASSERT_EQ(filas.size(), 1) << c.nombre;
        EXPECT_EQ(filas.first().value(QStringLiteral("Status")).toString(), c.estado) << c.nombre;
        EXPECT_FALSE(QFile::exists(prueba.smtp->eml())) << c.nombre;
    }
}

// The program asked to end (SIGTERM at a shutdown or a kill) while a send
// waits on a server that fell silent after the whole message ends within
// moments, not when the mail's limit (60 s here) runs out: the watch cuts
// the connection, the send is registered as it stands (the message reached
// the server whole: not confirmed) and the event loop ends the program with
// 143. The child process runs the sending window with the program's own end.
TEST(LimitesDeTiempo, UnaSenalDeFinDuranteUnEnvioCalladoTerminaEnSeguida)
{
    qputenv("SMTP_RETARDO_DATOS", "600");
    PruebaSmtp prueba;
    qunsetenv("SMTP_RETARDO_DATOS");
    ASSERT_TRUE(prueba.smtp->par->listo()) << prueba.smtp->par->salida().toStdString();
    QTemporaryDir datos; // the child's private data folder, where the register's rows are kept first
    QProcess hijo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RP_CORVIX_DATA"), datos.path());
    env.insert(QStringLiteral("RP_PRUEBA_SMTP_PUERTO"), QString::number(prueba.smtp->puerto));
    env.insert(QStringLiteral("RP_PRUEBA_SMTP_CA"), prueba.a.ca);
    hijo.setProcessEnvironment(env);
    hijo.setProcessChannelMode(QProcess::MergedChannels);
    hijo.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=LimitesDeTiempo.DISABLED_HijoQueEnvia"),
                QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(hijo.waitForStarted(30000));
    const QString callado = prueba.smtp->carpeta + QStringLiteral("/_espera.txt");
    ASSERT_TRUE(esperar([&] { return QFile::exists(callado) || hijo.state() != QProcess::Running; }, 120000));
    ASSERT_EQ(hijo.state(), QProcess::Running) << hijo.readAll().constData();
    ASSERT_EQ(::kill(pid_t(hijo.processId()), SIGTERM), 0);
    QElapsedTimer reloj;
    reloj.start();
    // far below the mail's limit of 60 s, which the send waited for before
    const bool termino = hijo.waitForFinished(30000);
    RecordProperty("segundos_tras_la_senal", QByteArray::number(reloj.elapsed() / 1000.0, 'f', 2).constData());
    if (!termino)
        hijo.kill();
    ASSERT_TRUE(termino) << "the send kept the program from ending";
    const QString salida = QString::fromUtf8(hijo.readAll());
    EXPECT_EQ(hijo.exitStatus(), QProcess::NormalExit) << salida.toStdString();
    EXPECT_EQ(hijo.exitCode(), 128 + SIGTERM) << salida.toStdString();
    // The send's row was kept on the station before anything could end the
    // program (it goes into the register at the next start): the message
    // reached the server whole, so it is not confirmed, and why.
    const QString sinConfirmar =
        QStringLiteral("SIN CONFIRMAR: El correo llegó completo al servidor de correo configurado, pero este no "
                       "confirmó haberlo aceptado: El envío fue cancelado.");
    QStringList filas;
    for (const QFileInfo &f : QDir(datos.filePath(QStringLiteral("RegistroEnvios"))).entryInfoList(QDir::Files))
        filas << QString::fromUtf8(testsupport::readAll(f.filePath()));
    ASSERT_EQ(filas.size(), 1) << salida.toStdString();
    EXPECT_TRUE(filas.first().contains(sinConfirmar)) << filas.first().toStdString();
    EXPECT_FALSE(salida.contains(QStringLiteral("volvio"))) << salida.toStdString();
}

// Run by the test above in a child process.
TEST(LimitesDeTiempo, DISABLED_HijoQueEnvia)
{
    platform::endOnTerminationSignals();
    VentanaCorreo v(qEnvironmentVariableIntValue("RP_PRUEBA_SMTP_PUERTO"), qEnvironmentVariable("RP_PRUEBA_SMTP_CA"),
                    60);
    ASSERT_TRUE(v.e.abierta);
    v.frm.cmdSend_Click();
    for (const QVariantMap &fila : v.registro())
        std::printf("Status=%s\n", fila.value(QStringLiteral("Status")).toString().toUtf8().constData());
    for (const auto &m : v.msgs.messages)
        std::printf("Aviso=%s\n", m.text.toUtf8().constData());
    std::fflush(stdout);
    // the event loop takes the signal and ends the program
    QCoreApplication::exec();
    std::printf("volvio\n");
}

// The web upload of a file several times larger than what the line carries
// within the limit goes through whole. The machine's buffers take all of it
// at once, so for most of the upload nothing is handed to the socket: only
// the buffers draining toward the page move (for far longer than the few
// seconds over which libcurl's own speed counts average).
TEST(LimitesDeTiempo, SubidaPorUnaLineaLentaLlegaEntera)
{
    PruebaWeb w;
    ASSERT_TRUE(w.par->listo()) << w.par->salida().toStdString();
    LineaLenta linea(w.puerto, kRitmo);
    ASSERT_TRUE(linea.par->listo()) << linea.par->salida().toStdString();
    const QByteArray bytes = bytesAlAzar(3 * kLimite * kRitmo + 64 * 1024);
    const QString local = w.dir.path() + QStringLiteral("/contrato.pdf");
    testsupport::writeAll(local, bytes);
    OpcionesSubida o;
    o.certificadoCA = w.a.ca;
    o.tiempoEspera = kLimite;
    platform::ScriptedMessages msgs;
    QString error;

    QElapsedTimer reloj;
    reloj.start();
    const bool ok = SubirArchivoHTTPS(QStringLiteral("https://127.0.0.1:%1/subir").arg(linea.puerto), local,
                                      QStringLiteral("Clientes/00012/CONTRATOS/contrato.pdf"), o, &error);
    const qint64 duracion = reloj.elapsed();

    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(msgs.count(), 0);
    EXPECT_TRUE(testsupport::readAll(w.raiz + QStringLiteral("/Clientes/00012/CONTRATOS/contrato.pdf")) == bytes);
    EXPECT_GT(duracion, 3 * kLimite * 1000);
}

// A page that neither reads the upload nor answers is given up after the
// limit, with the Spanish text.
TEST(LimitesDeTiempo, PaginaCalladaSeDejaTrasElLimite)
{
    PruebaWeb w;
    ASSERT_TRUE(w.par->listo()) << w.par->salida().toStdString();
    const QString local = w.dir.path() + QStringLiteral("/contrato.pdf");
    testsupport::writeAll(local, bytesAlAzar(256 * 1024));
    OpcionesSubida o;
    o.certificadoCA = w.a.ca;
    o.tiempoEspera = kLimiteCallado;
    platform::ScriptedMessages msgs;

    EXPECT_FALSE(SubirArchivoHTTPS(w.url(), local, QStringLiteral("Clientes/00012/mudo/contrato.pdf"), o));
    const double espera = esperaDesde(w.raiz + QStringLiteral("/_espera.txt"));
    RecordProperty("espera", QByteArray::number(espera, 'f', 2).constData());

    EXPECT_GE(espera, kLimiteCallado - 1.0);
    EXPECT_LT(espera, 2.0 * kLimiteCallado);
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text,
              QStringLiteral("Se produjo un error: El servidor estuvo %1 segundos sin responder ni "
                             "recibir datos.")
                  .arg(kLimiteCallado));
    EXPECT_FALSE(QFile::exists(w.raiz + QStringLiteral("/Clientes/00012/mudo/contrato.pdf")));
}
