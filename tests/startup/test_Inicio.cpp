// The start-up sequence on the demo database: logged-in state, the login
// attempts with scripted answers, the reconnect to another database, the
// statistics time-out and the settings file.
#include "BaseDePrueba.h"
#include "DB_Dll.h"
#include "Dll_Display.h"
#include "IniFile.h"
#include "Inicio.h"
#include "LineaComando.h"
#include "ModErrores.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "PasswordCodec.h"
#include "ServiciosInicio.h"
#include "frmAcceso.h"
#include "DialogoConsulta.h"
#include "DbProvider.h"
#include "FixtureDb.h"
#include "PrintObject.h"
#include "SqlDialect.h"
#include "SqliteUpgrade.h"

#include "ProgramFolder.h"
#include "RevisionBase.h"
#include "TestSupport.h"
#include "TextCodec1252.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace ModGlobal;

namespace {

const QString kComando = QStringLiteral("@Server=LOCAL; @DbName=CORVIX_DEMO; @Usuario=CORVIX_DEMO; ");

struct Arranque : BaseDePrueba {
    Arranque() : BaseDePrueba(false) { estacion("PC1", "ana"); }
    bool iniciar(const QString &comando)
    {
        QString linea = comando;
        QString cadena;
        return IniciarAplicacion(false, linea, cadena, 3);
    }
    // Answers each login window with (user, password, database), or cancels
    // when the user is null.
    void respuestas(QList<std::tuple<QString, QString, QString>> r)
    {
        modal.cambiar([this, r](QDialog *d) mutable {
            auto *w = qobject_cast<frmAcceso *>(d);
            if (!w)
                return 0;
            vistas.append({w->TxtUserId->text(), w->TxtUserPassword->text(), w->TxtDbName->text()});
            if (r.isEmpty() || std::get<0>(r.first()).isNull()) {
                w->bcCancelar_Click();
                return int(QDialog::Rejected);
            }
            const auto [u, p, db] = r.takeFirst();
            w->TxtUserId->setText(u);
            w->TxtUserPassword->setText(p);
            if (!db.isEmpty())
                w->TxtDbName->setText(db);
            w->bcAceptar_Click();
            return int(QDialog::Accepted);
        });
    }
    int filasAudit() { return contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEACCIONES")); }
    QList<int> fin;
    QList<QStringList> vistas;
    testsupport::Gancho<std::function<void(int)>> finDelPrograma{&ServiciosInicio::setFinPrograma,
                                                                 [this](int c) { fin.append(c); }};
    testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, {}}; // windows run unless answered
};

TEST(InicioSesion, ArrancaHastaUsuarioValidado)
{
    Arranque a;
    a.ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut'"), {},
               QStringLiteral("QM_ESTADISTICAS"));
    platform::ScriptedMessages msgs;
    ASSERT_TRUE(a.iniciar(
        kComando + QStringLiteral("@UsuarioLogeado=admin; @Password=ADMIN; @Caja=4; @ParametroAdicional=X1;")));
    EXPECT_TRUE(a.fin.isEmpty());
    EXPECT_EQ(msgs.count(), 0);
    DB_Dll &db = DB_Dll::Main();
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_TRUE(db.gEsAdmin);
    EXPECT_EQ(UsuarioLogeado, QStringLiteral("admin"));
    EXPECT_EQ(ClaveUsuario, QStringLiteral("ADMIN"));
    EXPECT_EQ(Caja, QStringLiteral("4"));
    EXPECT_EQ(ParametroAdicional, QStringLiteral("X1"));
    EXPECT_EQ(CadenaDSN, QStringLiteral("DSN=CORVIX_DEMO; UID=CORVIX_DEMO; PWD=CORVIX_DEMO"));
    EXPECT_EQ(ClaveEstacion, QStringLiteral("PC1|ANA"));
    EXPECT_EQ(FlatToolbars, 1.0);
    EXPECT_EQ(TablaConfiguracion, QStringLiteral("ta_configuracion"));
    EXPECT_TRUE(ConfiguracionLeida);
    EXPECT_EQ(TiempoEsperaSQL, 45);
    EXPECT_EQ(db.gCnn.CommandTimeout(), 45);
    EXPECT_EQ(db.gCnn.IsolationLevel(), 256);
    EXPECT_EQ(a.valor(QStringLiteral("SELECT VALOR || '|' || GRUPO FROM TA_CONFIGURACION WHERE CLAVE = 'TIMEOUT'"), {},
                      QStringLiteral("QM_ESTADISTICAS"))
                  .toString(),
              QStringLiteral("0|BaseDeDatos"));
    EXPECT_EQ(
        a.valor(QStringLiteral("SELECT Usuario || '|' || Formulario FROM Control_Acceso ORDER BY ID DESC")).toString(),
        QStringLiteral("ADMIN|TEST_STARTUP"));
    EXPECT_FALSE(Dll_Display::compartido().tieneVentana());
    EXPECT_TRUE(DB_Dll::Estadisticas().gOpenFlag);
}

TEST(InicioSesion, TiempoDeEsperaGuardado)
{
    Arranque a;
    a.ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut'"), {},
               QStringLiteral("QM_ESTADISTICAS"));
    a.ejecutar(
        QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('BaseDeDatos','TimeOut','120')"), {},
        QStringLiteral("QM_ESTADISTICAS"));
    ASSERT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
    EXPECT_EQ(TiempoEsperaSQL, 120);
    EXPECT_EQ(DB_Dll::Main().gCnn.CommandTimeout(), 120);
}

TEST(InicioSesion, TraspasoDeClaveYSuInterruptor)
{
    {
        Arranque a;
        platform::ScriptedMessages msgs;
        ASSERT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=VENDEDOR; @Password=corvix_demo;")));
        EXPECT_EQ(ClaveUsuario, QStringLiteral("vendedor"));
        EXPECT_FALSE(DB_Dll::Main().gEsAdmin);
        EXPECT_EQ(msgs.count(), 0);
    }
    {
        Arranque a;
        platform::iniWrite(a.archivo(QStringLiteral("Rp_Corvix.settings")), QStringLiteral("Seguridad"),
                           QStringLiteral("TraspasoClave"), QStringLiteral("NO"));
        platform::ScriptedMessages msgs;
        a.respuestas({{QString(), QString(), QString()}});
        EXPECT_FALSE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=VENDEDOR; @Password=corvix_demo;")));
        EXPECT_EQ(a.fin, QList<int>{1});
        ASSERT_EQ(a.vistas.size(), 1);
        EXPECT_EQ(a.vistas[0][0], QStringLiteral("VENDEDOR"));
        EXPECT_EQ(a.vistas[0][1], QStringLiteral("corvix_demo"));
    }
}

// The hand-off switch however the settings file was written or edited: the
// shipped file as it is, with a byte-order mark, in Windows-1252 or UTF-8
// (with a comment beyond ASCII), with the key written twice in its section or
// a second [Seguridad] appended, in both orders. The start-up is the judge:
// the hand-off logs in, or the login window asks for the password. A
// section or key written twice leaves a line in the error log.
TEST(InicioSesion, InterruptorDelTraspasoSeLeeComoSeaQueEsteEscrito)
{
    const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray comentario1252("; contrase\xF1"
                                    "a del traspaso\r\n");
    const QByteArray comentarioUtf8("; contrase\xC3\xB1"
                                    "a del traspaso\r\n");
    struct Caso {
        const char *nombre;
        std::function<QByteArray(const QByteArray &entregado)> archivo;
        bool entra;     // the hand-off logs in
        bool duplicado; // the log names a section or key written twice
    };
    const auto seguridad = [](const char *valor) {
        return QByteArray("[Seguridad]\r\nTraspasoClave=") + valor + "\r\n";
    };
    const QList<Caso> casos{
        {"entregado", [](const QByteArray &e) { return e; }, true, false},
        {"entregado_en_no",
         [](const QByteArray &e) { return QByteArray(e).replace("TraspasoClave=SI", "TraspasoClave=NO"); }, false,
         false},
        {"marca_y_no", [&](const QByteArray &) { return bom + seguridad("NO"); }, false, false},
        {"marca_y_si", [&](const QByteArray &) { return bom + seguridad("SI"); }, true, false},
        {"marca_sobre_el_entregado_en_no",
         [&](const QByteArray &e) { return bom + QByteArray(e).replace("TraspasoClave=SI", "TraspasoClave=NO"); },
         false, false},
        {"windows1252_y_no", [&](const QByteArray &) { return comentario1252 + seguridad("NO"); }, false, false},
        {"utf8_y_no", [&](const QByteArray &) { return comentarioUtf8 + seguridad("NO"); }, false, false},
        {"utf8_con_marca_y_no", [&](const QByteArray &) { return bom + comentarioUtf8 + seguridad("NO"); }, false,
         false},
        {"utf8_y_si", [&](const QByteArray &) { return comentarioUtf8 + seguridad("SI"); }, true, false},
        {"seccion_agregada_no", [&](const QByteArray &e) { return e + seguridad("NO"); }, false, true},
        {"seccion_agregada_si_sobre_no",
         [&](const QByteArray &e) {
             return QByteArray(e).replace("TraspasoClave=SI", "TraspasoClave=NO") + seguridad("SI");
         },
         false, true},
        {"clave_doble_si_no",
         [](const QByteArray &) { return QByteArray("[Seguridad]\r\nTraspasoClave=SI\r\nTraspasoClave=NO\r\n"); },
         false, true},
        {"clave_doble_no_si",
         [](const QByteArray &) { return QByteArray("[Seguridad]\r\nTraspasoClave=NO\r\nTraspasoClave=SI\r\n"); },
         false, true},
        {"marca_y_seccion_agregada_no", [&](const QByteArray &e) { return bom + e + seguridad("NO"); }, false, true},
        {"seccion_doble_si", [&](const QByteArray &) { return seguridad("SI") + seguridad("SI"); }, true, true},
        // a marked snippet joined to the shipped file ("cat", "copy /b")
        {"marca_al_unir_no", [&](const QByteArray &e) { return e + bom + seguridad("NO"); }, false, true},
        {"espacio_cero_al_unir_no", [&](const QByteArray &e) { return e + "\xE2\x80\x8B" + seguridad("NO"); }, false,
         true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Arranque a;
        const QString ajustes = a.archivo(QStringLiteral("Rp_Corvix.settings"));
        testsupport::writeAll(ajustes, c.archivo(testsupport::readAll(ajustes)));
        QFile::remove(ModuleErrorLogPath());
        platform::ScriptedMessages msgs;
        msgs.setDefaultAnswer(vb::vbOK);
        a.respuestas({});
        EXPECT_EQ(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=VENDEDOR; @Password=corvix_demo;")), c.entra);
        EXPECT_EQ(a.vistas.isEmpty(), c.entra);
        EXPECT_EQ(a.fin, c.entra ? QList<int>{} : QList<int>{1});
        const QByteArray log = testsupport::readAll(ModuleErrorLogPath());
        EXPECT_EQ(log.contains("aparece"), c.duplicado) << log.constData();
        EXPECT_FALSE(log.contains("vendedor")) << log.constData();
    }
}

TEST(InicioSesion, TresIntentosFallidos)
{
    Arranque a;
    platform::ScriptedMessages msgs;
    a.respuestas({{QStringLiteral("ADMIN"), QStringLiteral("mal1"), QString()},
                  {QStringLiteral("ADMIN"), QStringLiteral("mal2"), QString()},
                  {QStringLiteral("NADIE"), QStringLiteral("x"), QString()}});
    EXPECT_FALSE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=incorrecta;")));
    EXPECT_EQ(a.fin, QList<int>{1});
    ASSERT_EQ(msgs.count(), 5);
    EXPECT_EQ(msgs.messages[0].text,
              QStringLiteral("El usuario o clave en la base de datos es incorrecto!\r\nIntentelo nuevamente"));
    EXPECT_EQ(msgs.messages[0].title, QStringLiteral("Atencion!"));
    EXPECT_EQ(msgs.messages[0].style, vb::vbCritical);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(msgs.messages[i].text, QStringLiteral("Usuario o Clave incorrecta"));
        EXPECT_EQ(msgs.messages[i].title, QStringLiteral("Atencion"));
        EXPECT_EQ(msgs.messages[i].style, vb::vbInformation);
    }
    EXPECT_EQ(
        msgs.messages[4].text,
        QStringLiteral("Demasiados intentos para iniciar sesión!\r\nComuniquese con el administrador de sistemas"));
    EXPECT_EQ(a.filasAudit(), 3);
    EXPECT_EQ(a.contar(QStringLiteral("SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE Tipo_accion = 'A' AND "
                                      "SYSTEMUSER = 'Intento de inicio de sesion fallido'")),
              3);
    EXPECT_EQ(a.contar(QStringLiteral(
                  "SELECT COUNT(*) FROM V_MV_CPTEACCIONES WHERE SYSTEMUSER LIKE '%mal%' OR Usuario LIKE '%mal%'")),
              0);
    // The password typed by the operator is offered again, the user name as typed.
    ASSERT_EQ(a.vistas.size(), 3);
    EXPECT_EQ(a.vistas[0][0], QStringLiteral("ADMIN"));
    EXPECT_EQ(a.vistas[0][1], QStringLiteral("incorrecta"));
    EXPECT_EQ(a.vistas[1][1], QStringLiteral("mal1"));
    EXPECT_EQ(a.contar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")), 0);
}

TEST(InicioSesion, CancelarTerminaSinFilaDeAuditoria)
{
    Arranque a;
    platform::ScriptedMessages msgs;
    a.respuestas({});
    EXPECT_FALSE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=mala;")));
    EXPECT_EQ(a.fin, QList<int>{1});
    EXPECT_EQ(msgs.count(), 1);
    EXPECT_EQ(a.filasAudit(), 0);
}

// The login window closed from outside (Alt+F4, the window manager) after a
// failed attempt is a cancel, not the earlier "Conectar" again: no further
// attempt is counted or written.
TEST(InicioSesion, VentanaCerradaTrasUnIntentoFallidoEsCancelar)
{
    Arranque a;
    platform::ScriptedMessages msgs;
    int vistas = 0;
    a.modal.cambiar([&vistas](QDialog *d) {
        auto *w = qobject_cast<frmAcceso *>(d);
        if (!w)
            return 0;
        if (++vistas == 1) {
            w->TxtUserId->setText(QStringLiteral("ADMIN"));
            w->TxtUserPassword->setText(QStringLiteral("mal1"));
            w->bcAceptar_Click();
            return int(QDialog::Accepted);
        }
        w->reject(); // what a close request from outside does
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=mala;")));
    EXPECT_EQ(a.fin, QList<int>{1});
    EXPECT_EQ(vistas, 2);
    ASSERT_EQ(msgs.count(), 2);
    EXPECT_EQ(msgs.messages[1].text, QStringLiteral("Usuario o Clave incorrecta"));
    EXPECT_EQ(a.filasAudit(), 1);
}

TEST(InicioSesion, UsuarioIgualALaBaseSeValidaComoCualquiera)
{
    Arranque a;
    platform::ScriptedMessages msgs;
    a.respuestas({{QStringLiteral("ADMIN"), QStringLiteral("admin"), QString()}});
    ASSERT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=corvix_demo; @Password=cualquiera;")));
    EXPECT_EQ(msgs.count(), 1);
    ASSERT_EQ(a.vistas.size(), 1);
    EXPECT_EQ(UsuarioLogeado, QStringLiteral("ADMIN"));
}

TEST(InicioSesion, ClaveTomadaDeLaBaseNoSeOfreceEnLaVentana)
{
    Arranque a;
    platform::ScriptedMessages msgs;
    a.ejecutar(QStringLiteral("UPDATE TA_USUARIOS SET Administrador = 7 WHERE Nombre = 'VENDEDOR'"));
    a.ejecutar(QStringLiteral("UPDATE TA_USUARIOS SET SISTEMA = 'OTRO' WHERE Nombre = 'VENDEDOR'"));
    a.respuestas({});
    EXPECT_FALSE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=VENDEDOR; @Password=CORVIX_DEMO;")));
    ASSERT_EQ(a.vistas.size(), 1);
    EXPECT_EQ(ClaveUsuario, QStringLiteral("vendedor"));
    EXPECT_TRUE(a.vistas[0][1].isEmpty());
}

TEST(InicioSesion, ClaveFallidaNoCambiaElIndicadorDeAdministrador)
{
    Arranque a;
    ASSERT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
    ASSERT_TRUE(DB_Dll::Main().gEsAdmin);
    EXPECT_FALSE(ValidarUsuario(QStringLiteral("VENDEDOR"), QStringLiteral("mala")));
    EXPECT_TRUE(DB_Dll::Main().gEsAdmin);
    EXPECT_EQ(UsuarioLogeado, QStringLiteral("VENDEDOR"));
    EXPECT_TRUE(ValidarUsuario(QStringLiteral(" vendedor "), QStringLiteral("VENDEDOR")));
    EXPECT_FALSE(DB_Dll::Main().gEsAdmin);
    EXPECT_FALSE(ValidarUsuario(QStringLiteral("x' OR '1'='1"), QStringLiteral("")));
}

TEST(InicioSesion, OtraBaseEnLaVentanaReconectaYRecargaLaConfiguracion)
{
    Arranque a;
    a.ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'Top_Default'"));
    ASSERT_TRUE(
        QFile::copy(a.archivo(QStringLiteral("db/CORVIX_DEMO.sqlite")), a.archivo(QStringLiteral("db/OTRA.sqlite"))));
    a.ejecutar(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS','Top_Default','77')"),
               {}, QStringLiteral("OTRA"));
    platform::ScriptedMessages msgs;
    a.respuestas({{QStringLiteral("ADMIN"), QStringLiteral("admin"), QStringLiteral("OTRA")}});
    ASSERT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=mala;")));
    EXPECT_EQ(DB_Dll::Main().gDBName, QStringLiteral("OTRA"));
    EXPECT_EQ(Top_Default, QStringLiteral("77"));
    EXPECT_EQ(CadenaDSN, QStringLiteral("DSN=OTRA; UID=OTRA; PWD=OTRA"));
    EXPECT_EQ(a.contar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso"), {}, QStringLiteral("OTRA")), 1);
    EXPECT_EQ(a.contar(QStringLiteral("SELECT COUNT(*) FROM Control_Acceso")), 0);
}

TEST(InicioSesion, SinUsuarioAbreLaVentanaDeConexion)
{
    Arranque a;
    platform::ScriptedMessages msgs;
    a.respuestas({{QStringLiteral("ADMIN"), QStringLiteral("admin"), QString()}});
    ASSERT_TRUE(a.iniciar(QStringLiteral("@Server=LOCAL; @DbName=CORVIX_DEMO;")));
    ASSERT_GE(a.vistas.size(), 1);
    EXPECT_EQ(UsuarioLogeado, QStringLiteral("ADMIN"));
    EXPECT_TRUE(DB_Dll::Main().gOpenFlag);
    // With no list file the window registered the connection it used.
    const QByteArray lista = testsupport::readAll(a.archivo(QStringLiteral("BASES.TXT")));
    EXPECT_TRUE(lista.startsWith("CORVIX_DEMO / LOCAL,CORVIX_DEMO,CORVIX_DEMO,")) << lista.constData();
}

TEST(InicioSesion, ErrorQueTerminaSeMuestraYSeRegistra)
{
    Arranque a;
    a.ejecutar(QStringLiteral("DROP TABLE TA_USUARIOS"));
    platform::ScriptedMessages msgs;
    msgs.setDefaultAnswer(vb::vbOK);
    EXPECT_FALSE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
    EXPECT_EQ(a.fin, QList<int>{1});
    ASSERT_GE(msgs.count(), 1);
    EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("No se pudo leer la tabla de usuarios")));
    const QByteArray log = testsupport::readAll(ModuleErrorLogPath());
    EXPECT_TRUE(log.contains("IniciarAplicacion"));
    EXPECT_FALSE(log.contains("admin"));
    // The routine's label once: "Rutina: - IniciarAplicacion".
    EXPECT_TRUE(log.contains(" Rutina: - IniciarAplicacion Mensaje ")) << log.constData();
    EXPECT_FALSE(log.contains("Rutina: Rutina:"));
}

struct ConsultasRegistradas : ServiciosConsultas {
    int creadas = 0;
    void CrearConsultasPredeterminadas() override { ++creadas; }
    void DatosEmpresaUnidadNegocio(QString &, QString &, QString &, QString &, QString &, QString &, QString &,
                                   QString &) override
    {}
};

TEST(InicioSesion, DialogoDeConsultasYArchivoDeDefiniciones)
{
    Arranque a;
    platform::ScriptedDialogoConsulta dialogo;
    ConsultasRegistradas consultas;
    testsupport::Gancho conConsultas(&ServiciosInicio::setServiciosConsultas, &consultas);
    ASSERT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
    EXPECT_EQ(dialogo.CadenaConexion, DB_Dll::Main().gConnString);
    EXPECT_TRUE(dialogo.UsarConexion);
    EXPECT_EQ(dialogo.ArchivoConsultas, a.carpeta() + QStringLiteral("/consultas.qmf"));
    EXPECT_EQ(consultas.creadas, 1);
    EXPECT_EQ(platform::printObject().programFolder(), a.carpeta() + QStringLiteral("/"));
    // An existing file is not written again.
    testsupport::writeAll(a.archivo(QStringLiteral("consultas.qmf")), "x");
    DB_Dll::resetShared();
    ASSERT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
    EXPECT_EQ(consultas.creadas, 1);
}

TEST(InicioSesion, ServidorOracleArmaLaCadenaDeConexion)
{
    Arranque a;
    platform::ScriptedMessages msgs;
    msgs.setDefaultAnswer(vb::vbNo);
    a.respuestas({});
    QString linea = QStringLiteral("@Server=#ORA1; @DbName=VENTAS; @Usuario=u1; @Password=p1;");
    QString cadena;
    EXPECT_FALSE(IniciarAplicacion(false, linea, cadena, 3));
    EXPECT_EQ(cadena, QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u1;Password=p1;"));
    EXPECT_EQ(DB_Dll::Main().gServidor, QStringLiteral("ORA1"));
    EXPECT_EQ(DB_Dll::Main().gUsuario, QStringLiteral("VENTAS"));
    EXPECT_EQ(a.fin, QList<int>{1});
    // A connection string given by the caller is used as it is.
    QString propia = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=OTRA;");
    a.fin.clear();
    DB_Dll::resetShared();
    IniciarAplicacion(false, linea, propia, 3);
    EXPECT_EQ(propia, QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=OTRA;"));
}

TEST(AjustesEntregados, CredencialesCodificadasEnElArchivoEntregado)
{
    testsupport::TempProgramFolder pf;
    const QString usuario = Ajustes::leer(QStringLiteral("Estadisticas"), QStringLiteral("Usuario"));
    const QString clave = Ajustes::leer(QStringLiteral("Estadisticas"), QStringLiteral("Clave"));
    EXPECT_EQ(platform::passwordDecode(usuario), QStringLiteral("QM_ESTADISTICAS"));
    const QString claro = platform::passwordDecode(clave);
    EXPECT_EQ(claro.size(), 15);
    EXPECT_FALSE(testsupport::readAll(pf.file(QStringLiteral("Rp_Corvix.settings"))).contains(claro.toLatin1()));
    EXPECT_FALSE(
        platform::passwordDecode(Ajustes::leer(QStringLiteral("BaseDeDatos"), QStringLiteral("Usuario"))).isEmpty());
    EXPECT_TRUE(Ajustes::traspasoClave());
}

TEST(InicioSesion, ComandoDesdeIniConValoresPorDefecto)
{
    Arranque a;
    platform::iniWrite(a.archivo(QStringLiteral("TQ300xm.INI")), QStringLiteral("PC1|ANABaseDeDatos"),
                       QStringLiteral("Servidor"), QStringLiteral("LO|CAL"));
    platform::iniWrite(a.archivo(QStringLiteral("TQ300xm.INI")), QStringLiteral("PC1|ANABaseDeDatos"),
                       QStringLiteral("DbName"), QStringLiteral("CORVIX_DEMO"));
    platform::iniWrite(a.archivo(QStringLiteral("TQ300xm.INI")), QStringLiteral("PC1|ANABaseDeDatos"),
                       QStringLiteral("Usuario"), platform::passwordEncode(QStringLiteral("ADMIN")));
    platform::iniWrite(a.archivo(QStringLiteral("TQ300xm.INI")), QStringLiteral("PC1|ANABaseDeDatos"),
                       QStringLiteral("UserPassWord"), platform::passwordEncode(QStringLiteral("admin")));
    QString linea, cadena;
    {
        testsupport::Gancho sinArgumentos(&LineaComando::setLineaDelPrograma, QStringLiteral(""));
        ASSERT_TRUE(IniciarAplicacion(true, linea, cadena, 3));
    }
    EXPECT_EQ(UsuarioLogeado, QStringLiteral("ADMIN"));
    EXPECT_EQ(Caja, QStringLiteral("1"));
}

} // namespace

// ---------- damaged databases, "Anular", the private folder, the hand-off ----------

namespace {

QString archivoBase(const BaseDePrueba &b, const QString &nombre = QStringLiteral("CORVIX_DEMO"))
{
    return platform::findNoCase(b.carpeta(), QStringLiteral("db/") + nombre + QStringLiteral(".sqlite"));
}

// Overwrites one page of the file with garbage (pages count from 1).
void ensuciarPagina(const QString &archivo, int pagina, int tamanoPagina)
{
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(qint64(pagina - 1) * tamanoPagina);
    QByteArray basura(tamanoPagina, '\0');
    for (int i = 0; i < basura.size(); ++i)
        basura[i] = char((i * 7919 + 13) % 251);
    f.write(basura);
}

} // namespace

TEST(BaseDanada, UnSoloMensajeQueNombraElArchivoYElArranqueTermina)
{
    struct Caso {
        const char *nombre;
        std::function<void(BaseDePrueba &, const QString &)> danar;
    };
    const QList<Caso> casos{
        {"truncada",
         [](BaseDePrueba &, const QString &archivo) {
             QFile f(archivo);
             ASSERT_TRUE(f.resize(f.size() / 2 + 100));
         }},
        {"vaciada",
         [](BaseDePrueba &, const QString &archivo) {
             QFile f(archivo);
             ASSERT_TRUE(f.resize(0));
         }},
        {"cabecera_con_basura", [](BaseDePrueba &, const QString &archivo) { ensuciarPagina(archivo, 1, 100); }},
        {"basura_en_medio",
         [](BaseDePrueba &b, const QString &archivo) {
             // The configuration table's own page: the header and the
             // catalogue are sound, so only a statement meets the damage.
             const int raiz =
                 b.valor(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'TA_CONFIGURACION'")).toInt();
             const int pagina = b.valor(QStringLiteral("PRAGMA page_size")).toInt();
             ASSERT_GT(raiz, 1);
             QSqlDatabase::removeDatabase(QStringLiteral("prueba_CORVIX_DEMO"));
             ensuciarPagina(archivo, raiz, pagina);
         }},
    };
    for (const Caso &c : casos) {
        Arranque a;
        const QString archivo = archivoBase(a);
        c.danar(a, archivo);
        QSqlDatabase::removeDatabase(QStringLiteral("prueba_CORVIX_DEMO"));
        platform::ScriptedMessages msgs;
        msgs.setDefaultAnswer(vb::vbIgnore);
        EXPECT_FALSE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;"))) << c.nombre;
        EXPECT_EQ(a.fin, QList<int>{1}) << c.nombre;
        ASSERT_EQ(msgs.count(), 1) << c.nombre << ": " << (msgs.count() ? msgs.last().text.toStdString() : "");
        EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("La base de datos \"") + archivo
                                                + QStringLiteral("\" está dañada")))
            << c.nombre << ": " << msgs.last().text.toStdString();
        EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso al Operador")) << c.nombre;
        EXPECT_TRUE(a.vistas.isEmpty()) << c.nombre;
    }
}

// Damage deep inside a file that the cheap check cannot see, met by a step of
// the start-up: the upgrade of an earlier-version file (which before only
// logged it, and the window opened), the user's validation, the access row.
// Each time the operator is told, naming the file, before any window opens,
// and the start ends.
TEST(BaseDanada, DanioQueEncuentraUnPasoDelInicioSeNombraAntesDeLaVentana)
{
    struct Caso {
        const char *nombre;
        const char *tabla; // whose root pages are damaged
        int version;       // the file's version
    };
    const Caso casos[] = {
        // (of version 2: the step after it reads every monthly row)
        {"la_actualizacion", "QM_CORVAX_MES", 2},
        {"la_validacion_del_usuario", "TA_USUARIOS", ado::kSqliteSchemaVersion},
        {"la_fila_de_acceso", "Control_Acceso", ado::kSqliteSchemaVersion},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Arranque a;
        const QString archivo = archivoBase(a);
        // the table's pages and those of its indexes (a read may take either)
        QList<int> raices;
        for (const QVariantMap &f : a.filas(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE tbl_name = ? AND "
                                                           "rootpage > 1"),
                                            {QString::fromLatin1(c.tabla)}))
            raices << f.value(QStringLiteral("rootpage")).toInt();
        const int pagina = a.valor(QStringLiteral("PRAGMA page_size")).toInt();
        ASSERT_FALSE(raices.isEmpty());
        QSqlDatabase::removeDatabase(QStringLiteral("prueba_CORVIX_DEMO"));
        ASSERT_TRUE(testsupport::setFileVersion(archivo, c.version));
        for (int raiz : raices)
            ensuciarPagina(archivo, raiz, pagina);
        ASSERT_EQ(revision::revisionRapida(archivo), QString()); // the cheap check sees nothing
        platform::ScriptedMessages msgs;
        msgs.setDefaultAnswer(vb::vbIgnore);
        EXPECT_FALSE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
        EXPECT_EQ(a.fin, QList<int>{1});
        // the data layer's own box for a failed read may come first; the one
        // naming the file is the last, once
        ASSERT_GE(msgs.count(), 1);
        int nombran = 0;
        for (const auto &m : msgs.messages)
            nombran += m.text.contains(archivo) ? 1 : 0;
        EXPECT_EQ(nombran, 1);
        EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("La base de datos \"") + archivo
                                                + QStringLiteral("\" está dañada")))
            << msgs.last().text.toStdString();
        EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso al Operador"));
    }
}

// The users table's page zeroed past its header: the engine reads no row
// and reports no error, so the user and password would be refused as wrong
// (three times, then the end). The table is checked before that is said: the
// operator reads the one message naming the damaged file, the engine's lines
// go to the error log, and the start ends with status 1, for the password
// typed and for the hand-off alike.
TEST(BaseDanada, TablaDeUsuariosQueNoDaFilasSeNombraComoDanada)
{
    for (const QString &clave : {QStringLiteral("admin"), QStringLiteral("CORVIX_DEMO")}) {
        SCOPED_TRACE(clave.toStdString());
        Arranque a;
        const QString archivo = archivoBase(a);
        const int raiz =
            a.valor(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'TA_USUARIOS'")).toInt();
        const int pagina = a.valor(QStringLiteral("PRAGMA page_size")).toInt();
        ASSERT_GT(raiz, 1);
        QSqlDatabase::removeDatabase(QStringLiteral("prueba_CORVIX_DEMO"));
        {
            QFile f(archivo);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(qint64(raiz - 1) * pagina + 8); // the page's header kept
            f.write(QByteArray(pagina - 8, '\0'));
        }
        ASSERT_EQ(revision::revisionRapida(archivo), QString()); // the cheap check sees nothing
        QFile::remove(ModuleErrorLogPath());
        platform::ScriptedMessages msgs;
        msgs.setDefaultAnswer(vb::vbOK);
        EXPECT_FALSE(
            a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=") + clave + QLatin1Char(';')));
        EXPECT_EQ(a.fin, QList<int>{1});
        ASSERT_EQ(msgs.count(), 1) << msgs.last().text.toStdString();
        EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("La base de datos \"") + archivo
                                                + QStringLiteral("\" está dañada y no se puede usar: ")))
            << msgs.last().text.toStdString();
        EXPECT_TRUE(msgs.last().text.endsWith(
            QStringLiteral("Restaure una copia de seguridad o comuníquese con el administrador de sistemas.")));
        EXPECT_TRUE(a.vistas.isEmpty());
        const QByteArray log = testsupport::readAll(ModuleErrorLogPath());
        EXPECT_TRUE(log.contains("TA_USUARIOS")) << log.constData();
        EXPECT_TRUE(log.contains("On tree page")) << log.constData();
    }
}

// A file of an earlier version whose upgrade cannot be written (here a disk
// that takes no more than 4 KiB of any file: the step's journal does not fit)
// opens as it is: the operator is told, naming the file, that its upgrade
// could not run, and the start goes on. The next start with room upgrades it
// and says nothing.
TEST(BaseSinActualizar, ActualizacionQueNoSePudoEscribirSeDiceYElInicioSigue)
{
    Arranque a;
    const QString archivo = archivoBase(a);
    ASSERT_TRUE(testsupport::setFileVersion(archivo, ado::kSqliteSchemaVersion - 1));
    const QString aviso = QStringLiteral("No se pudo actualizar la base de datos \"%1\" de la versión %2 a la %3: ")
                              .arg(archivo)
                              .arg(ado::kSqliteSchemaVersion - 1)
                              .arg(ado::kSqliteSchemaVersion);
    {
        const testsupport::DiscoLleno lleno(4096);
        ASSERT_TRUE(lleno.puesto());
        platform::ScriptedMessages msgs;
        msgs.setDefaultAnswer(vb::vbOK);
        ASSERT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
        QStringList avisos;
        for (const auto &m : msgs.messages)
            if (m.text.startsWith(aviso))
                avisos << m.text;
        ASSERT_EQ(avisos.size(), 1) << (msgs.count() ? msgs.last().text.toStdString() : "");
        EXPECT_TRUE(avisos[0].endsWith(QStringLiteral(".\r\nEl programa sigue con la base sin actualizar; "
                                                      "comuníquese con el administrador de sistemas.")))
            << avisos[0].toStdString();
    }
    EXPECT_EQ(a.valor(QStringLiteral("PRAGMA user_version")).toInt(), ado::kSqliteSchemaVersion - 1);
    QSqlDatabase::removeDatabase(QStringLiteral("prueba_CORVIX_DEMO"));
    DB_Dll::resetShared();
    platform::ScriptedMessages msgs;
    ASSERT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
    EXPECT_EQ(msgs.count(), 0) << (msgs.count() ? msgs.last().text.toStdString() : "");
    EXPECT_EQ(a.valor(QStringLiteral("PRAGMA user_version")).toInt(), ado::kSqliteSchemaVersion);
}

namespace {

// Another process killed (SIGKILL) in the middle of a write on `archivo`: its
// page cache is kept small so the changed pages reach the file before the
// kill, and its rollback journal stays beside it.
void escrituraInterrumpida(const QString &archivo, const QString &sentencias)
{
    QProcess p;
    p.start(testsupport::systemPython(),
            {QStringLiteral("-c"),
             QStringLiteral("import os, sqlite3, sys\n"
                            "c = sqlite3.connect(sys.argv[1], isolation_level=None)\n"
                            "c.execute('PRAGMA cache_size = 2')\n"
                            "c.execute('BEGIN')\n"
                            "for s in sys.argv[2].split(';'):\n"
                            "    c.execute(s)\n"
                            "os.kill(os.getpid(), 9)\n"),
             archivo, sentencias});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitStatus(), QProcess::CrashExit) << p.readAllStandardError().toStdString();
    ASSERT_GT(QFileInfo(archivo + QStringLiteral("-journal")).size(), 0);
}

// What the statistics hold, as one text.
QString huellaEstadisticas(const std::function<QVariant(const QString &)> &valor)
{
    // SQLite's printf and TOTAL read the stored doubles as they are: the test's
    // own statements, read as the program's
    const sqldialect::ProgramValueFunctions own;
    QString h;
    for (const char *tabla : {"QM_CORVAX_DIA", "QM_CORVAX_MES"})
        h += valor(QStringLiteral(
                       "SELECT COUNT(*) || '/' || printf('%.4f', TOTAL(Consumo)) || '/' || "
                       "printf('%.4f', TOTAL(ValorVenta)) || '/' || printf('%.4f', TOTAL(ValorCosto)) || '/' || "
                       "COUNT(DISTINCT IDARTICULO || FECHA) FROM ")
                   + QLatin1String(tabla))
                 .toString()
            + QLatin1Char(' ');
    return h;
}

} // namespace

// A write cut by a crash (a statistics rebuild killed with -9) leaves a
// journal: the start rolls it back as any opening does and goes on with no
// box, and the statistics are those a full rebuild gives. The same for the
// statistics database.
TEST(BaseDanada, DiarioDeUnaCaidaSeDeshaceAlArrancar)
{
    Arranque a;
    const QString archivo = archivoBase(a);
    const QString qm = archivoBase(a, QStringLiteral("QM_ESTADISTICAS"));
    const QString antes = huellaEstadisticas([&](const QString &q) { return a.valor(q); });
    ASSERT_FALSE(antes.startsWith(QStringLiteral("0/")));
    a.ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = 'TimeOut'"), {},
               QStringLiteral("QM_ESTADISTICAS"));
    a.ejecutar(
        QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('BaseDeDatos','TimeOut','120')"), {},
        QStringLiteral("QM_ESTADISTICAS"));
    QSqlDatabase::removeDatabase(QStringLiteral("prueba_CORVIX_DEMO"));
    QSqlDatabase::removeDatabase(QStringLiteral("prueba_QM_ESTADISTICAS"));
    // the rebuild's first steps: both tables emptied, new rows begun
    escrituraInterrumpida(archivo,
                          QStringLiteral("DELETE FROM QM_CORVAX_DIA; DELETE FROM QM_CORVAX_MES; "
                                         "INSERT INTO QM_CORVAX_DIA (FECHA, Consumo) VALUES ('2099-01-01', 1)"));
    escrituraInterrumpida(qm,
                          QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '7'; "
                                         "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n "
                                         "WHERE x < 2000) INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) "
                                         "SELECT 'X', 'K' || x, printf('%0500d', x) FROM n"));
    platform::ScriptedMessages msgs;
    ASSERT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
    EXPECT_EQ(msgs.count(), 0) << (msgs.count() ? msgs.last().text.toStdString() : "");
    EXPECT_TRUE(a.fin.isEmpty());
    EXPECT_EQ(TiempoEsperaSQL, 120);
    EXPECT_EQ(a.contar(QStringLiteral("SELECT COUNT(*) FROM TA_CONFIGURACION WHERE GRUPO = 'X'"), {},
                       QStringLiteral("QM_ESTADISTICAS")),
              0);
    for (const QString &f : {archivo, qm}) {
        EXPECT_FALSE(QFileInfo::exists(f + QStringLiteral("-journal"))) << f.toStdString();
        EXPECT_EQ(revision::revisionCompleta(f), QString()) << f.toStdString();
    }
    DB_Dll &db = DB_Dll::Main();
    auto delPrograma = [&](const QString &q) {
        ado::Recordset rs;
        return db.AbrirRecordset(q, rs) ? rs.Fields(0).Value() : QVariant();
    };
    EXPECT_EQ(huellaEstadisticas(delPrograma), antes);
    ASSERT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("EXEC QM_RECONS_ESTADISTICAS_TOTAL 'V'")));
    EXPECT_EQ(huellaEstadisticas(delPrograma), antes);
}

// A database of a later version than the program knows is not written,
// whatever the start does: the main one is refused, the operator told which
// version it is and which the program knows, and the start ends; the
// statistics one is left aside as any statistics database that does not open
// (the default time-out). A journal a crash of that program left beside the
// file stays as it is, not rolled back by this one.
TEST(BaseDanada, BaseDeUnaVersionPosteriorNoSeAbreNiSeEscribe)
{
    struct Caso {
        const char *base;
        bool conDiario;
    };
    for (const Caso &c : {Caso{"CORVIX_DEMO", false}, Caso{"CORVIX_DEMO", true}, Caso{"QM_ESTADISTICAS", false},
                          Caso{"QM_ESTADISTICAS", true}}) {
        SCOPED_TRACE(std::string(c.base) + (c.conDiario ? " con diario" : ""));
        Arranque a;
        const bool principal = QLatin1String(c.base) == QLatin1String("CORVIX_DEMO");
        const QString archivo = archivoBase(a, QString::fromLatin1(c.base));
        ASSERT_TRUE(testsupport::setFileVersion(archivo, 99));
        if (c.conDiario)
            escrituraInterrumpida(archivo,
                                  principal ? QStringLiteral("DELETE FROM QM_CORVAX_DIA")
                                            : QStringLiteral("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL "
                                                             "SELECT x + 1 FROM n WHERE x < 2000) INSERT INTO "
                                                             "TA_CONFIGURACION (GRUPO, CLAVE, VALOR) SELECT "
                                                             "'X', 'K' || x, printf('%0500d', x) FROM n"));
        const std::string antes = testsupport::fileFingerprint(archivo);
        ASSERT_EQ(antes.find(" -journal:") != std::string::npos, c.conDiario);
        platform::ScriptedMessages msgs;
        msgs.setDefaultAnswer(vb::vbNo); // "Desea Intentarlo Nuevamente???"
        EXPECT_EQ(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")), !principal);
        EXPECT_EQ(testsupport::fileFingerprint(archivo), antes);
        if (principal) {
            EXPECT_EQ(a.fin, QList<int>{1});
            ASSERT_EQ(msgs.count(), 1);
            EXPECT_EQ(msgs.last().title, QStringLiteral(" Error de Conexion a Base de Datos"));
            EXPECT_TRUE(
                msgs.last().text.contains(QStringLiteral("Descripcion: ")
                                          + testsupport::laterVersionRefusal(archivo, 99, ado::kSqliteSchemaVersion)))
                << msgs.last().text.toStdString();
        } else {
            EXPECT_TRUE(a.fin.isEmpty());
            EXPECT_EQ(msgs.count(), 0) << (msgs.count() ? msgs.last().text.toStdString() : "");
            EXPECT_TRUE(DB_Dll::Main().gOpenFlag);
            EXPECT_FALSE(DB_Dll::Estadisticas().gOpenFlag);
            EXPECT_EQ(TiempoEsperaSQL, 45);
        }
    }
}

// Another process holding the database (a backup tool, another station's
// rebuild) is busy, not damaged: the start asks the data layer's busy
// question, goes on once the lock is gone (Reintentar), or ends (Cancelar);
// never «dañada», never the engine's words.
TEST(BaseDanada, BaseOcupadaAlArrancarPreguntaYNoEsDanada)
{
    const QString pregunta =
        QStringLiteral("La base de datos está en uso por otro usuario o proceso.\r\n\r\n"
                       "Elija Reintentar para volver a intentarlo, o Cancelar para dejar la operación sin hacer.");
    for (const QString &base : {QStringLiteral("CORVIX_DEMO"), QStringLiteral("QM_ESTADISTICAS")}) {
        for (const int respuesta : {vb::vbRetry, vb::vbCancel}) {
            const std::string caso = base.toStdString() + (respuesta == vb::vbRetry ? " retry" : " cancel");
            Arranque a;
            testsupport::Gancho espera(&ado::setSqliteBusyTimeoutMs, 50, 5000);
            QSqlDatabase::removeDatabase(QStringLiteral("prueba_") + base);
            sqlite3 *otro = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(archivoBase(a, base)).constData(), &otro), SQLITE_OK);
            testsupport::AlSalir cerrar([&] { sqlite3_close(otro); });
            ASSERT_EQ(sqlite3_exec(otro, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
            platform::ScriptedMessages msgs;
            msgs.onShow = [&](const platform::RecordedMessage &) {
                if (respuesta == vb::vbRetry)
                    sqlite3_exec(otro, "COMMIT", nullptr, nullptr, nullptr);
                return respuesta;
            };
            const bool inicio = a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;"));
            ASSERT_GE(msgs.count(), 1) << caso;
            EXPECT_EQ(msgs.messages.first().text, pregunta) << caso;
            EXPECT_EQ(msgs.messages.first().title, QStringLiteral("Aviso al Operador")) << caso;
            for (const platform::RecordedMessage &m : msgs.messages) {
                EXPECT_FALSE(m.text.contains(QStringLiteral("dañada"))) << caso << ": " << m.text.toStdString();
                EXPECT_FALSE(m.text.contains(QStringLiteral("locked"))) << caso << ": " << m.text.toStdString();
            }
            if (respuesta == vb::vbRetry || base == QStringLiteral("QM_ESTADISTICAS")) {
                // the statistics database is optional: Cancelar there goes on with the default time-out
                EXPECT_TRUE(inicio) << caso;
                EXPECT_TRUE(a.fin.isEmpty()) << caso;
                EXPECT_EQ(msgs.count(), 1) << caso;
                EXPECT_TRUE(DB_Dll::Main().gOpenFlag) << caso;
            } else {
                EXPECT_FALSE(inicio) << caso;
                EXPECT_EQ(a.fin, QList<int>{1}) << caso;
                EXPECT_EQ(msgs.count(), 1) << caso;
            }
        }
    }
}

TEST(BaseDanada, RevisionRapidaYCompletaDeUnaBaseSana)
{
    BaseDePrueba b;
    EXPECT_EQ(revision::revisionRapida(archivoBase(b)), QString());
    EXPECT_EQ(revision::revisionCompleta(archivoBase(b)), QString());
    EXPECT_EQ(revision::revisionRapida(archivoBase(b, QStringLiteral("QM_ESTADISTICAS"))), QString());
    EXPECT_FALSE(revision::revisionRapida(b.archivo(QStringLiteral("no-existe.sqlite"))).isEmpty());
}

TEST(InicioSesion, AnularEnUnaLecturaFallidaTerminaElArranque)
{
    Arranque a;
    a.ejecutar(QStringLiteral("DROP TABLE TA_CONFIGURACION"));
    platform::ScriptedMessages msgs;
    msgs.setDefaultAnswer(vb::vbAbort);
    EXPECT_FALSE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
    EXPECT_FALSE(a.fin.isEmpty());
    // One box, answered "Anular": no box per configuration key after it.
    EXPECT_EQ(msgs.count(), 1);
    EXPECT_TRUE(a.vistas.isEmpty());
}

TEST(InicioSesion, SoloUsuarioLogeadoNoAbreLaVentanaDeConexionPorFaltaDeUsuario)
{
    Arranque a;
    platform::ScriptedMessages msgs;
    a.respuestas({});
    ASSERT_TRUE(
        a.iniciar(QStringLiteral("@Server=LOCAL; @DbName=CORVIX_DEMO; @UsuarioLogeado=ADMIN; @Password=admin;")));
    EXPECT_TRUE(a.vistas.isEmpty());
    EXPECT_EQ(UsuarioLogeado, QStringLiteral("ADMIN"));
    EXPECT_EQ(msgs.count(), 0);
}

TEST(InicioSesion, FilaDeAccesoFallidaDaMensajeYFilaAuxErr)
{
    Arranque a;
    a.ejecutar(QStringLiteral("DROP TABLE Control_Acceso"));
    platform::ScriptedMessages msgs;
    msgs.setDefaultAnswer(vb::vbOK);
    ASSERT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.last().text.contains(QStringLiteral("Control_Acceso"), Qt::CaseInsensitive))
        << msgs.last().text.toStdString();
    EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso al Operador!"));
    EXPECT_EQ(a.contar(QStringLiteral("SELECT COUNT(*) FROM AUX_ERR WHERE sql LIKE '%Control_Acceso%'")), 1);
}

// Something that is not our folder where the private temporary folder goes
// (a link elsewhere): the program starts on its own folder in the private
// data folder, the link's target untouched. When that cannot be had either,
// it does not start, saying why.
TEST(InicioSesion, CarpetaTemporalAjenaUsaLaPropiaOImpideArrancar)
{
    {
        Arranque a;
        testsupport::CarpetasTemporalesDePrueba t;
        ASSERT_TRUE(QFile::link(t.afuera(), t.primera()));
        platform::ScriptedMessages msgs;
        msgs.setDefaultAnswer(vb::vbOK);
        EXPECT_TRUE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
        EXPECT_EQ(msgs.count(), 0);
        EXPECT_TRUE(QFileInfo(t.propia()).isDir());
        EXPECT_EQ(QDir(t.afuera()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
    Arranque a;
    testsupport::CarpetasTemporalesDePrueba t;
    ASSERT_TRUE(QFile::link(t.afuera(), t.primera()));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(t.propia()).path()));
    ASSERT_TRUE(testsupport::writeAll(t.propia(), "x"));
    platform::ScriptedMessages msgs;
    msgs.setDefaultAnswer(vb::vbOK);
    EXPECT_FALSE(a.iniciar(kComando + QStringLiteral("@UsuarioLogeado=ADMIN; @Password=admin;")));
    EXPECT_EQ(a.fin, QList<int>{1});
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text,
              QStringLiteral("No se puede usar la carpeta temporal privada %1: es un enlace a otra ubicación.\r\n"
                             "Tampoco se puede usar la carpeta %2: no es una carpeta.\r\nEl programa no puede "
                             "continuar.")
                  .arg(t.primera(), t.propia()));
    EXPECT_FALSE(DB_Dll::Main().gOpenFlag);
}

TEST(AjustesEntregados, TraspasoDeClaveLeePalabrasDeVerdad)
{
    struct Caso {
        const char *contenido; // the settings file ("" = the key left out)
        bool activo;
        bool registra; // a line in the error log
    };
    const QList<Caso> casos{
        {"[Seguridad]\r\nTraspasoClave=SI\r\n", true, false},
        {"[Seguridad]\r\nTraspasoClave=si\r\n", true, false},
        {"[Seguridad]\r\nTraspasoClave=TRUE\r\n", true, false},
        {"[Seguridad]\r\nTraspasoClave=1\r\n", true, false},
        {"[Seguridad]\r\nTraspasoClave=NO\r\n", false, false},
        {"[Seguridad]\r\nTraspasoClave=No\r\n", false, false},
        {"[Seguridad]\r\nTraspasoClave=FALSE\r\n", false, false},
        {"[Seguridad]\r\nTraspasoClave=0\r\n", false, false},
        {"[Seguridad]\r\nTraspasoClave=Falso\r\n", false, false},
        {"[Seguridad]\r\nTraspasoClave=quizas\r\n", false, true},
        {"[Seguridad]\r\nTraspasoClave=\r\n", false, true},
        {"[Seguridad]\r\nOtra=1\r\n", true, false},
        {"\x01\x02garbled\0\xff\xfe", false, true},
    };
    testsupport::TempProgramFolder pf;
    for (const Caso &c : casos) {
        const QString archivo = pf.file(QStringLiteral("Rp_Corvix.settings"));
        const QByteArray bytes =
            c.contenido[0] == '\x01' ? QByteArray("\x01\x02garbled\0\xff\xfe", 13) : QByteArray(c.contenido);
        testsupport::writeAll(archivo, bytes);
        QFile::remove(ModuleErrorLogPath());
        EXPECT_EQ(Ajustes::traspasoClave(), c.activo) << c.contenido;
        const QByteArray log = testsupport::readAll(ModuleErrorLogPath());
        EXPECT_EQ(log.contains("traspasoClave"), c.registra) << c.contenido << " log: " << log.constData();
    }
}

// The switch is never read weaker than it is written. Each way of writing it
// off (the shipped file's value turned to NO, a snippet appended, the key
// twice) in each way the file can be saved (Windows-1252, UTF-8 with and
// without its mark, UTF-16 both ways with and without its mark, every line
// end) and behind each invisible character (a mark or a zero-width space where
// a marked snippet was joined, at line starts, inside the section's name and
// the key's) reads off; the shipped file written the same ways reads on. A
// line naming the key that the reader cannot place in [Seguridad] reads off
// and leaves a line in the error log.
TEST(AjustesEntregados, InterruptorNuncaSeLeeMasDebilQueEscrito)
{
    testsupport::TempProgramFolder pf;
    const QString archivo = pf.file(QStringLiteral("Rp_Corvix.settings"));
    const QString entregado = QString::fromUtf8(testsupport::readAll(archivo));
    ASSERT_TRUE(entregado.contains("TraspasoClave=SI"));
    const auto codificar = [](const QString &texto, const QByteArray &forma) -> QByteArray {
        if (forma == "1252")
            return platform::toWindows1252(texto);
        if (forma == "utf8")
            return texto.toUtf8();
        if (forma == "utf8-marca")
            return "\xEF\xBB\xBF" + texto.toUtf8();
        QStringEncoder e(forma.contains("le") ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                         forma.contains("marca") ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
        return e.encode(texto);
    };
    const auto seguridad = [](const QString &antes, const QString &seccion, const QString &clave,
                              const QString &valor) {
        return antes + "[" + seccion + "]\r\n" + clave + "=" + valor + "\r\n";
    };
    struct Escrito {
        QString nombre;
        QString texto;
        bool activo;
        bool registra;
    };
    QList<Escrito> escritos{
        {"entregado", entregado, true, false},
        {"entregado_en_no", QString(entregado).replace("TraspasoClave=SI", "TraspasoClave=NO"), false, false},
        {"clave_doble", QString(entregado).replace("TraspasoClave=SI", "TraspasoClave=SI\r\nTraspasoClave=NO"), false,
         false},
        {"clave_antes_de_toda_seccion", "TraspasoClave=NO\r\n" + entregado, false, true},
        {"clave_en_otra_seccion", entregado + "[Otra]\r\nTraspasoClave=NO\r\n", false, true},
        {"clave_sin_igual", entregado + "[Seguridad]\r\nTraspasoClave NO\r\n", false, true},
        {"seccion_y_clave_en_una_linea", entregado + "[Seguridad] TraspasoClave=NO\r\n", false, true},
    };
    for (const QChar c : {QChar(0xFEFF), QChar(0x200B), QChar(0x200C), QChar(0x200D), QChar(0x2060), QChar(0x00A0),
                          QChar(0x00AD), QChar(0x3000)}) {
        const QString x(c), hex = QString::number(c.unicode(), 16);
        escritos << Escrito{"agregado_tras_" + hex, seguridad(entregado + x, "Seguridad", "TraspasoClave", "NO"), false,
                            false};
        escritos << Escrito{"agregado_con_" + hex + "_en_cada_linea",
                            entregado + x + "[Seguridad]\r\n" + x + "TraspasoClave=NO\r\n", false, false};
        // a blank inside a name makes another name: the key is then one the
        // reader cannot place, and turns the hand-off off all the same
        escritos << Escrito{"nombres_con_" + hex,
                            seguridad(entregado, "Segu" + x + "ridad" + x, "Traspaso" + x + "Clave" + x, "NO"), false,
                            c.isSpace()};
        escritos << Escrito{"valor_con_" + hex, seguridad(entregado, "Seguridad", "TraspasoClave", x + "NO" + x), false,
                            false};
        escritos << Escrito{"entregado_con_" + hex,
                            QString(entregado).replace("[Seguridad]", "[" + x + "Seguridad" + x + "]"), true, false};
    }
    for (const Escrito &e : escritos)
        for (const QByteArray forma : {"1252", "utf8", "utf8-marca", "utf16le-marca", "utf16be-marca", "utf16le"})
            for (const char *fin : {"\r\n", "\n", "\r"}) {
                const QString texto = QString(e.texto).replace("\r\n", fin);
                if (forma == "1252" && platform::toWindows1252(texto).contains('?'))
                    continue; // a character Windows-1252 cannot hold
                SCOPED_TRACE((e.nombre + " " + forma + " " + QByteArray(fin).toPercentEncoding()).toStdString());
                ASSERT_TRUE(testsupport::writeAll(archivo, codificar(texto, forma)));
                QFile::remove(ModuleErrorLogPath());
                EXPECT_EQ(Ajustes::traspasoClave(), e.activo);
                const QByteArray log = testsupport::readAll(ModuleErrorLogPath());
                EXPECT_EQ(log.contains("fuera de la secci"), e.registra) << log.constData();
            }
}

TEST(VentanaDeConexion, OfreceLaBaseLocalYSoloRegistraLaConexionQueAbrio)
{
    {
        frmAcceso w;
        QStringList opciones;
        for (int i = 0; i < w.CboPlataformaDB->count(); ++i)
            opciones << w.CboPlataformaDB->itemText(i);
        EXPECT_EQ(opciones, (QStringList{"SQL Server", "ORACLE", "Base de datos local"}));
        EXPECT_EQ(frmAcceso::plataformaDe(QStringLiteral(" local ")), frmAcceso::kPlataformaLocal);
        EXPECT_EQ(frmAcceso::plataformaDe(QStringLiteral("SRV01#")), 1);
        EXPECT_EQ(frmAcceso::plataformaDe(QStringLiteral("SRV01")), 0);
    }
    struct Caso {
        const char *nombre;
        int plataforma;
        QString servidor, base;
        bool abre;
    };
    const QList<Caso> casos{
        // The embedded database chosen with the server box left empty.
        {"base_local", frmAcceso::kPlataformaLocal, QString(), QStringLiteral("CORVIX_DEMO"), true},
        // The probe of the typed names passes, the opening (Oracle) fails.
        {"oracle_que_no_abre", 1, QStringLiteral("LOCAL"), QStringLiteral("CORVIX_DEMO"), false},
        {"base_inexistente", frmAcceso::kPlataformaLocal, QString(), QStringLiteral("NO_EXISTE"), false},
    };
    for (const Caso &c : casos) {
        Arranque a;
        platform::ScriptedMessages msgs;
        msgs.setDefaultAnswer(vb::vbOK);
        int ventanas = 0;
        a.modal.cambiar([&](QDialog *d) {
            auto *w = qobject_cast<frmAcceso *>(d);
            if (!w)
                return 0;
            ++ventanas;
            w->TxtUserId->setText(QStringLiteral("ADMIN"));
            w->TxtUserPassword->setText(QStringLiteral("admin"));
            w->TxtDbName->setText(c.base);
            w->TxtServidor->setText(c.servidor);
            w->CboPlataformaDB->setCurrentIndex(c.plataforma);
            emit w->CboPlataformaDB->activated(c.plataforma);
            w->bcAceptar_Click();
            return int(QDialog::Accepted);
        });
        const bool ok = a.iniciar(QString());
        EXPECT_EQ(ok, c.abre) << c.nombre;
        EXPECT_GE(ventanas, 1) << c.nombre;
        const QByteArray lista = testsupport::readAll(a.archivo(QStringLiteral("BASES.TXT")));
        if (c.abre) {
            EXPECT_EQ(DB_Dll::Main().gServidor, QStringLiteral("LOCAL")) << c.nombre;
            EXPECT_TRUE(lista.startsWith("CORVIX_DEMO / LOCAL,CORVIX_DEMO,CORVIX_DEMO,"))
                << c.nombre << lista.constData();
        } else {
            EXPECT_FALSE(QFile::exists(a.archivo(QStringLiteral("BASES.TXT")))) << c.nombre << lista.constData();
        }
    }
}

namespace {

QString textoNombreNoValido(const QString &nombre)
{
    return QStringLiteral("El nombre de la base de datos \"%1\" no es válido: debe ser sólo un nombre, sin carpetas, "
                          "\"..\" ni una ruta completa.")
        .arg(nombre);
}

} // namespace

// A database is named, never reached by a path: a name with a folder step, a
// ".." step or a whole path is refused before anything opens, even where a
// database file sits at the place it points to (a folder of the databases'
// folder that is a link out of the program's folder included).
TEST(InicioSesion, NombreDeBaseQueSaleDeSuCarpetaSeRechaza)
{
    const QStringList nombres{QStringLiteral("../FUERA"),       QStringLiteral("db/../../FUERA"),
                              QStringLiteral("..\\FUERA"),      QStringLiteral("/tmp/FUERA"),
                              QStringLiteral("C:\\FUERA"),      QStringLiteral("LINKDIR/FUERA"),
                              QStringLiteral("LINKDIR\\FUERA"), QStringLiteral("sub/CORVIX_DEMO")};
    QTemporaryDir afuera;
    for (const QString &nombre : nombres) {
        SCOPED_TRACE(nombre.toStdString());
        Arranque a;
        ASSERT_TRUE(
            QFile::copy(a.archivo(QStringLiteral("db/CORVIX_DEMO.sqlite")), a.archivo(QStringLiteral("FUERA.sqlite"))));
        ASSERT_TRUE(QFile::link(afuera.path(), a.archivo(QStringLiteral("db/LINKDIR"))));
        ASSERT_TRUE(QDir().mkpath(a.archivo(QStringLiteral("db/sub"))));
        ASSERT_TRUE(QFile::copy(a.archivo(QStringLiteral("db/CORVIX_DEMO.sqlite")),
                                a.archivo(QStringLiteral("db/sub/CORVIX_DEMO.sqlite"))));
        if (!QFileInfo::exists(afuera.filePath(QStringLiteral("FUERA.sqlite")))) {
            ASSERT_TRUE(QFile::copy(a.archivo(QStringLiteral("db/CORVIX_DEMO.sqlite")),
                                    afuera.filePath(QStringLiteral("FUERA.sqlite"))));
        }
        platform::ScriptedMessages msgs;
        msgs.setDefaultAnswer(vb::vbOK);
        EXPECT_FALSE(a.iniciar(QStringLiteral("@Server=LOCAL; @DbName=") + nombre
                               + QStringLiteral("; @UsuarioLogeado=ADMIN; @Password=admin;")));
        EXPECT_EQ(a.fin, QList<int>{1});
        ASSERT_EQ(msgs.count(), 1);
        EXPECT_EQ(msgs.last().text, textoNombreNoValido(nombre));
        EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso al Operador"));
        EXPECT_FALSE(DB_Dll::Main().gOpenFlag);
    }
}

// A database of the databases' folder that is a link to a file out of the
// program's folder is not opened: the start-up says so in Spanish and ends.
TEST(InicioSesion, BaseQueEsUnEnlaceFueraDeSuCarpetaSeRechaza)
{
    QTemporaryDir afuera;
    Arranque a;
    const QString fuera = afuera.filePath(QStringLiteral("FUERA.sqlite"));
    ASSERT_TRUE(QFile::copy(a.archivo(QStringLiteral("db/CORVIX_DEMO.sqlite")), fuera));
    ASSERT_TRUE(QFile::link(fuera, a.archivo(QStringLiteral("db/ENLACE.sqlite"))));
    platform::ScriptedMessages msgs;
    msgs.setDefaultAnswer(vb::vbOK);
    EXPECT_FALSE(a.iniciar(QStringLiteral("@Server=LOCAL; @DbName=ENLACE; @UsuarioLogeado=ADMIN; @Password=admin;")));
    ASSERT_GE(msgs.count(), 1);
    EXPECT_EQ(msgs.messages.first().title.trimmed(), QStringLiteral("Error de Conexion a Base de Datos"));
    EXPECT_TRUE(msgs.messages.first().text.contains(
        QStringLiteral("No se puede abrir la base de datos \"ENLACE\": debe ser sólo un archivo de la carpeta de "
                       "bases de datos, sin carpetas ni enlaces que lleven fuera de ella.")))
        << msgs.messages.first().text.toStdString();
    EXPECT_EQ(a.fin, QList<int>{1});
    EXPECT_FALSE(DB_Dll::Main().gOpenFlag);
}

// The same name typed in the connection window is refused there: the window
// stays with what was typed, to correct it.
TEST(VentanaDeConexion, NombreDeBaseQueSaleDeSuCarpetaQuedaParaCorregir)
{
    Arranque a;
    ASSERT_TRUE(
        QFile::copy(a.archivo(QStringLiteral("db/CORVIX_DEMO.sqlite")), a.archivo(QStringLiteral("FUERA.sqlite"))));
    platform::ScriptedMessages msgs;
    msgs.setDefaultAnswer(vb::vbOK);
    QStringList quedo;
    a.modal.cambiar([&](QDialog *d) {
        auto *w = qobject_cast<frmAcceso *>(d);
        if (!w)
            return 0;
        w->TxtUserId->setText(QStringLiteral("ADMIN"));
        w->TxtUserPassword->setText(QStringLiteral("admin"));
        w->TxtServidor->setText(QStringLiteral("LOCAL"));
        w->TxtDbName->setText(QStringLiteral("../FUERA"));
        w->bcAceptar_Click();
        quedo << w->TxtDbName->text() << QString::number(w->result());
        w->TxtDbName->setText(QStringLiteral("CORVIX_DEMO"));
        w->bcAceptar_Click();
        return w->result();
    });
    ASSERT_TRUE(a.iniciar(QStringLiteral("@Server=LOCAL; @DbName=CORVIX_DEMO;")));
    ASSERT_GE(msgs.count(), 1);
    EXPECT_EQ(msgs.messages.at(0).text, textoNombreNoValido(QStringLiteral("../FUERA")));
    EXPECT_EQ(quedo, (QStringList{QStringLiteral("../FUERA"), QString::number(QDialog::Rejected)}));
    EXPECT_EQ(DB_Dll::Main().gDBName, QStringLiteral("CORVIX_DEMO"));
}
