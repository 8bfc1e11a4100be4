// The end of the program as a process: every road by which the start-up
// ends with the database open, a lost connection given up, and the close
// after a log-in. Each runs in a child process of this program with the end
// the program has (no test's end handler), its boxes and windows answered by
// a script; the parent reads the process's status and what the child left.
#include "BaseDePrueba.h"
#include "DB_Dll.h"
#include "DatosEmpresa.h"
#include "Inicio.h"
#include "ModErrores.h"
#include "MsgBox.h"
#include "ServiciosInicio.h"
#include "TestSupport.h"
#include "frmAcceso.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QString kComando = QStringLiteral("@Server=LOCAL; @DbName=CORVIX_DEMO; @Usuario=CORVIX_DEMO; ");
const char *const kCamino = "RP_PRUEBA_CAMINO";

// What the child does on one road.
struct Guion {
    QString comando;
    // Each login window: (user, password); a null user presses "Cancelar".
    QList<QPair<QString, QString>> ventanas;
    QList<int> respuestas; // the boxes' answers, in order (then Aceptar)
};

Guion guionDe(const QString &camino)
{
    const QString cancelar;
    const QString admin = QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;");
    if (camino == QLatin1String("clave_mala_y_cancelar"))
        return {kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=mala;"), {{cancelar, QString()}}, {}};
    if (camino == QLatin1String("tres_intentos"))
        return {kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=mala;"),
                {{QStringLiteral("ADMIN"), QStringLiteral("x1")},
                 {QStringLiteral("ADMIN"), QStringLiteral("x2")},
                 {QStringLiteral("ADMIN"), QStringLiteral("x3")}},
                {}};
    if (camino == QLatin1String("usuario_desconocido_y_cancelar"))
        return {kComando + QStringLiteral("@UsuarioLogeado=NADIE; @Password=x;"), {{cancelar, QString()}}, {}};
    if (camino == QLatin1String("conexion_perdida"))
        return {kComando + admin, {}, {vb::vbNo}};
    return {kComando + admin, {}, {}};
}

// The login windows answered as the script says.
int responderVentana(QDialog *d, QList<QPair<QString, QString>> &ventanas)
{
    auto *w = qobject_cast<frmAcceso *>(d);
    if (!w)
        return 0;
    if (ventanas.isEmpty() || ventanas.first().first.isNull()) {
        w->bcCancelar_Click();
        return int(QDialog::Rejected);
    }
    const auto [usuario, clave] = ventanas.takeFirst();
    w->TxtUserId->setText(usuario);
    w->TxtUserPassword->setText(clave);
    w->bcAceptar_Click();
    return int(QDialog::Accepted);
}

// What the program folder's start left behind a process that ended.
struct Restos {
    QStringList diarios; // journals and WAL files beside the databases
};
Restos restosDe(const QString &carpeta)
{
    Restos r;
    for (const QString &f : QDir(carpeta + QStringLiteral("/db")).entryList(QDir::Files))
        if (f.endsWith(QLatin1String("-journal")) || f.endsWith(QLatin1String("-wal")))
            r.diarios << f;
    return r;
}

} // namespace

// Each road run as a process: its status, and the database closed whole
// (no journal left beside it); the failed attempts keep their audit rows.
TEST(FinDelPrograma, CadaCaminoTerminaElProcesoConSuEstado)
{
    struct Caso {
        const char *camino;
        int estado;
        const char *caja; // a box the child showed on the way
    };
    const Caso casos[] = {
        {"clave_mala_y_cancelar", 1, "El usuario o clave en la base de datos es incorrecto!"},
        {"tres_intentos", 1, "Demasiados intentos para iniciar sesión!"},
        {"usuario_desconocido_y_cancelar", 1, "El usuario o clave en la base de datos es incorrecto!"},
        {"administrador_quizas", 1, "El valor de Administrador no es un valor logico"},
        {"consultas_en_disco_lleno", 1, "No se pudo escribir"},
        {"conexion_perdida", 1, "SE PERDIÓ LA CONEXION CON EL SERVIDOR."},
        {"usuarios_danados", 1, "La base de datos \""},
        {"cierre", 0, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.camino);
        BaseDePrueba b;
        const QString camino = QString::fromLatin1(c.camino);
        if (camino == QLatin1String("administrador_quizas")) {
            ASSERT_TRUE(b.ejecutar(QStringLiteral("UPDATE TA_USUARIOS SET Administrador = 'quizas' WHERE Nombre = ?"),
                                   {QStringLiteral("ADMIN")}));
        }
        const int intentosAntes =
            b.contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE SYSTEMUSER = ?"),
                     {QStringLiteral("Intento de inicio de sesion fallido")});
        const int raizUsuarios =
            b.valor(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'TA_USUARIOS'")).toInt();
        const int tamanoPagina = b.valor(QStringLiteral("PRAGMA page_size")).toInt();
        QFile::remove(b.archivo(QStringLiteral("consultas.qmf")));
        DB_Dll::resetShared();
        QSqlDatabase::removeDatabase(QStringLiteral("prueba_CORVIX_DEMO"));
        if (camino == QLatin1String("usuarios_danados")) {
            // the users table's page zeroed past its header: no row, no error
            QFile f(b.carpeta() + QStringLiteral("/db/CORVIX_DEMO.sqlite"));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(qint64(raizUsuarios - 1) * tamanoPagina + 8);
            f.write(QByteArray(tamanoPagina - 8, '\0'));
        }
        QFile::remove(ModuleErrorLogPath());

        QTemporaryDir temporal; // the child's temporary files, gone with the parent's
        QProcess hijo;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("RP_CORVIX_HOME"), b.carpeta());
        entorno.insert(QString::fromLatin1(kCamino), camino);
        entorno.insert(QStringLiteral("TMPDIR"), temporal.path());
        hijo.setProcessEnvironment(entorno);
        hijo.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=FinDelPrograma.DISABLED_Hijo"),
                    QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(hijo.waitForFinished(120000));
        const QString salida = QString::fromUtf8(hijo.readAllStandardOutput());
        const QString errores = QString::fromUtf8(hijo.readAllStandardError());
        ASSERT_EQ(hijo.exitStatus(), QProcess::NormalExit) << salida.toStdString() << errores.toStdString();
        EXPECT_EQ(hijo.exitCode(), c.estado) << salida.toStdString() << errores.toStdString();
        // an end never returns to the test; the close comes back from the log-in
        EXPECT_EQ(salida.contains(QStringLiteral("[  PASSED  ] 1 test")), c.estado == 0) << salida.toStdString();
        EXPECT_FALSE(salida.contains(QStringLiteral("[  FAILED  ]"))) << salida.toStdString();
        if (c.caja) {
            EXPECT_TRUE(salida.contains(QStringLiteral("caja: ") + QString::fromUtf8(c.caja))) << salida.toStdString();
        }
        EXPECT_TRUE(restosDe(b.carpeta()).diarios.isEmpty()) << restosDe(b.carpeta()).diarios.join(' ').toStdString();
        if (camino == QLatin1String("tres_intentos")) {
            EXPECT_EQ(b.contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE SYSTEMUSER = ?"),
                               {QStringLiteral("Intento de inicio de sesion fallido")}),
                      intentosAntes + 3);
        }
        if (camino == QLatin1String("consultas_en_disco_lleno")) {
            EXPECT_FALSE(QFileInfo::exists(b.archivo(QStringLiteral("consultas.qmf"))));
        }
        if (camino == QLatin1String("usuarios_danados")) {
            EXPECT_TRUE(salida.contains(QStringLiteral("\" está dañada y no se puede usar: "))) << salida.toStdString();
            EXPECT_FALSE(salida.contains(QStringLiteral("incorrect"))) << salida.toStdString();
            const QByteArray log = testsupport::readAll(ModuleErrorLogPath());
            EXPECT_TRUE(log.contains("TA_USUARIOS")) << log.constData();
        }
    }
}

// Without a screen the program says so in one line and ends with status 1
// (Qt's platform plugin aborted it, 134): no display named, a display named
// that nobody serves (the default platform, and the one named explicitly).
TEST(FinDelPrograma, SinPantallaTerminaConUnaLineaYEstado1)
{
    struct Caso {
        const char *nombre;
        QList<QPair<QString, QString>> entorno;
        QString pantalla;
    };
    const QString muerta = QStringLiteral(":4711");
    const QList<Caso> casos{
        {"ninguna", {}, QStringLiteral("(no hay ninguna indicada en DISPLAY ni en WAYLAND_DISPLAY)")},
        {"x_sin_servidor", {{QStringLiteral("DISPLAY"), muerta}}, QLatin1Char('"') + muerta + QLatin1Char('"')},
        {"xcb_sin_servidor",
         {{QStringLiteral("DISPLAY"), muerta}, {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")}},
         QLatin1Char('"') + muerta + QLatin1Char('"')},
    };
    ASSERT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X4711")));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QProcess programa;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            entorno.remove(QString::fromLatin1(v));
        for (const auto &[clave, valor] : c.entorno)
            entorno.insert(clave, valor);
        programa.setProcessEnvironment(entorno);
        programa.start(QStringLiteral(RP_PROGRAM_FILE), {});
        ASSERT_TRUE(programa.waitForFinished(120000));
        const QString errores = QString::fromLocal8Bit(programa.readAllStandardError());
        EXPECT_EQ(programa.exitStatus(), QProcess::NormalExit) << errores.toStdString();
        EXPECT_EQ(programa.exitCode(), 1) << errores.toStdString();
        EXPECT_TRUE(errores.contains(QStringLiteral("Rp_Corvix: no se puede abrir la pantalla ") + c.pantalla
                                     + QStringLiteral(": el programa necesita una sesión gráfica para mostrar sus "
                                                      "ventanas.")))
            << errores.toStdString();
    }
}

// Run by the test above in a child process, one road each time.
TEST(FinDelPrograma, DISABLED_Hijo)
{
    const QString camino = qEnvironmentVariable(kCamino);
    ASSERT_FALSE(camino.isEmpty());
    testsupport::EntornoHijo entorno(qEnvironmentVariable("RP_CORVIX_HOME"));
    lookup::registrar(); // as the program's main does
    Guion guion = guionDe(camino);
    platform::ScriptedMessages cajas;
    for (int r : guion.respuestas)
        cajas.answer(r);
    cajas.setDefaultAnswer(vb::vbOK);
    cajas.onShow = [](const platform::RecordedMessage &m) {
        std::printf("caja: %s\n", m.text.toUtf8().constData());
        std::fflush(stdout);
        return 0;
    };
    platform::setModalHandler([&guion](QDialog *d) { return responderVentana(d, guion.ventanas); });
    std::optional<testsupport::DiscoLleno> lleno; // a disk that takes no more than 8 KiB of any file
    if (camino == QLatin1String("consultas_en_disco_lleno")) {
        lleno.emplace(8192);
        ASSERT_TRUE(lleno->puesto());
    }
    QString linea = guion.comando;
    QString cadena;
    const bool entro = IniciarAplicacion(false, linea, cadena, 3);
    ASSERT_TRUE(entro) << "the start-up came back without logging in";
    if (camino == QLatin1String("conexion_perdida")) {
        // the database goes away under the open connection
        const QString carpeta = qEnvironmentVariable("RP_CORVIX_HOME") + QStringLiteral("/db/");
        ASSERT_TRUE(
            QFile::rename(carpeta + QStringLiteral("CORVIX_DEMO.sqlite"), carpeta + QStringLiteral("aparte.sqlite")));
        DB_Dll::setReconnectPauseMs(0);
        DB_Dll::Main().gCnn.Close();
        ado::Recordset rs;
        DB_Dll::Main().AbrirRecordset(QStringLiteral("SELECT * FROM TA_USUARIOS"), rs);
        FAIL() << "the program went on after the operator gave up";
    }
    EXPECT_EQ(camino, QStringLiteral("cierre"));
}
