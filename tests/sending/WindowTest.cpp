// The sending window: register rows, results, settings, default message,
// contacts, mode switch, toolbar dispatch, keys, WhatsApp, the mail send's
// refusals and messages, the Outlook companion road, and the window under
// another station's lock.
#include "Configuracion.h"
#include "DB_Dll.h"
#include "DbProvider.h"
#include "DialogoConsulta.h"
#include "DialogoConsultaQt.h"
#include "TestSupport.h"
#include "UtilVex.h"
#include "FrmEnviar.h"
#include "FrmMsgBox.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "PasswordCodec.h"
#include "ProgramFolder.h"
#include "RegistroPendiente.h"
#include "SendingTestSupport.h"
#include "SysInfo.h"
#include "eMailAux.h"

#include <QLabel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

using namespace sendingtest;

namespace {

const QString kFalla = QStringLiteral("No se pudo enviar el correo, verifique la configuracion de la cuenta");

struct Ventana {
    Entorno e;
    platform::ScriptedMessages msgs;
    int avisos = 0;
    testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, [this](QDialog *d) {
                                                          if (qobject_cast<FrmMsgBox *>(d))
                                                              ++avisos;
                                                          return 1;
                                                      }};
    FrmEnviar frm;
    Ventana() { frm.Load(); }
    QList<QVariantMap> registro() { return e.filas(QStringLiteral("SELECT * FROM v_ma_emailmov ORDER BY ID")); }
    // "Para" holds the address of a known contact (named, with a position).
    void contactoConocido()
    {
        e.ejecutar(QStringLiteral("INSERT INTO MA_CONTACTOS (Nombre_y_Apellido, Cargo, email) VALUES ('Cliente', "
                                  "'Compras', ?)"),
                   {QStringLiteral("cliente@ejemplo.test")});
        frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
    }
    void cuentaSmtp(int puerto, const QString &ca = QString())
    {
        e.cuentaSmtp(puerto);
        if (!ca.isEmpty())
            e.ajuste(QStringLiteral("Correo"), QStringLiteral("CertificadoCA"), ca);
        frm.Unload();
        frm.Load();
        frm.setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
        frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
        frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Prueba"));
    }
};

} // namespace

TEST(Registro, FilasYEstados)
{
    Ventana v;
    ASSERT_TRUE(v.e.abierta);
    v.frm.setTexto(QStringLiteral("De"), QStringLiteral("a@x.test"));
    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("b@x.test"));
    v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Asunto"));
    v.frm.setTexto(QStringLiteral("Mensaje"), QStringLiteral("L1\r\nL2"));
    v.frm.txtAttach->setText(QStringLiteral("/t/a.pdf;/t/b.pdf"));
    v.frm.UsuarioCorreo = QStringLiteral("smtp@x.test");
    v.frm.TC = QStringLiteral("FC");
    v.frm.RegistrarEnvio(false, QString(), QString(), false);
    v.frm.RegistrarEnvio(true, QStringLiteral("falla"), QString(), false);
    v.frm.RegistrarEnvio(true, QStringLiteral("falla"), QStringLiteral("COD-9"), false);
    v.frm.txtParaWhatsapp->setText(QStringLiteral(" 11 4444-5555/ "));
    v.frm.txtMensajeWhatsapp->setPlainText(QStringLiteral("hola"));
    v.frm.RegistrarEnvio(true, QStringLiteral("x"), QString(), true);
    const auto r = v.registro();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0].value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
    EXPECT_EQ(r[0].value(QStringLiteral("Mensaje")).toString(), QStringLiteral("L1\r\nL2"));
    EXPECT_EQ(r[0].value(QStringLiteral("Adjunto")).toString(), QStringLiteral("/t/a.pdf;/t/b.pdf"));
    EXPECT_EQ(r[0].value(QStringLiteral("CuentaEmail")).toString(), QStringLiteral("smtp@x.test"));
    EXPECT_EQ(r[0].value(QStringLiteral("TC")).toString(), QStringLiteral("FC"));
    EXPECT_EQ(r[1].value(QStringLiteral("Status")).toString(), QStringLiteral("ERROR AL ENVIAR: falla"));
    EXPECT_EQ(r[2].value(QStringLiteral("Status")).toString(), QStringLiteral("COD-9"));
    EXPECT_EQ(r[2].value(QStringLiteral("CodigoActivador")).toString(), QStringLiteral("COD-9"));
    EXPECT_EQ(r[3].value(QStringLiteral("Para")).toString(), QStringLiteral("1144445555"));
    EXPECT_EQ(r[3].value(QStringLiteral("Status")).toString(), QStringLiteral("ERROR AL ENVIAR: x"));
    EXPECT_EQ(r[3].value(QStringLiteral("Adjunto")).toString(), QString());
    EXPECT_EQ(r[3].value(QStringLiteral("De")).toString(), QStringLiteral("ADMIN"));
    for (const auto &f : r)
        EXPECT_EQ(f.value(QStringLiteral("Tipo")).toString(), QStringLiteral("E"));
}

TEST(Resultados, FallidoCorrectoEventoYVariosDestinatarios)
{
    Ventana v;
    v.frm.MostrarAntes = true;
    v.frm.EnvioFallido();
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("El envío del Email falló por las posibles razones:: \r\n") + kFalla);
    EXPECT_EQ(v.msgs.last().title, platform::appTitle());
    EXPECT_EQ(v.registro().last().value(QStringLiteral("Status")).toString(),
              QStringLiteral("ERROR AL ENVIAR: ") + kFalla);
    v.frm.pSilencioso = true;
    v.frm.EnvioFallido();
    EXPECT_EQ(v.msgs.count(), 1);
    v.frm.pSilencioso = false;
    v.frm.EnvioCorrecto();
    EXPECT_EQ(v.avisos, 1);
    DestinatariosElegidos = QStringList{QString(), "a", "b", "c"};
    v.frm.EnvioCorrecto();
    EXPECT_EQ(v.avisos, 1);
    DestinatariosElegidos = QStringList{QString()};
    v.frm.IdEvento = QStringLiteral("7");
    v.frm.show();
    v.frm.EnvioCorrecto();
    EXPECT_EQ(v.avisos, 1);
    EXPECT_FALSE(v.frm.isVisible());
    EXPECT_EQ(v.registro().size(), 5);
}

TEST(Configuracion, CuentaMensajePorDefectoYRemitente)
{
    Ventana v;
    v.e.ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'email%'"));
    v.e.configuracion(QStringLiteral("email_server"), QStringLiteral("Gmail"));
    v.e.configuracion(QStringLiteral("email_password"), platform::passwordEncode(QStringLiteral("secreta")));
    v.e.configuracion(QStringLiteral("email_usuario"), QStringLiteral("   "));
    v.e.configuracion(QStringLiteral("eMail_De"), QStringLiteral(" remite@x.test "));
    v.e.configuracion(QStringLiteral("UM_ADMIN") + FrmEnviar::nombrePrograma(), QString(),
                      QStringLiteral("ver http://x"));
    v.frm.Unload();
    v.frm.Load();
    // No user and no configured account: the fallback account of the
    // settings file, empty as shipped.
    EXPECT_EQ(v.frm.ServidorCorreo, QStringLiteral("Otro"));
    EXPECT_EQ(v.frm.UsuarioCorreo, QString());
    EXPECT_EQ(v.frm.ClaveCorreo, QString());
    EXPECT_EQ(v.frm.texto(QStringLiteral("De")), QStringLiteral("remite@x.test"));
    EXPECT_EQ(v.frm.texto(QStringLiteral("Mensaje")),
              QStringLiteral("\r\n\r\n") + Cfg(QStringLiteral("Nombre")).trimmed());

    v.e.configuracion(QStringLiteral("email_usuario"), QStringLiteral("cuenta@x.test"));
    v.e.configuracion(QStringLiteral("UM_ADMIN") + FrmEnviar::nombrePrograma(), QString(),
                      QStringLiteral("Saludos cordiales"));
    v.frm.Unload();
    qobject_cast<QPlainTextEdit *>(v.frm.txtfields[3])->setPlainText(QStringLiteral("   "));
    v.frm.Load();
    EXPECT_EQ(v.frm.UsuarioCorreo, QStringLiteral("cuenta@x.test"));
    EXPECT_EQ(v.frm.ServidorCorreo, QStringLiteral("Gmail"));
    EXPECT_EQ(v.frm.ClaveCorreo, QStringLiteral("secreta"));
    EXPECT_EQ(v.frm.texto(QStringLiteral("Mensaje")), QStringLiteral("Saludos cordiales"));

    testsupport::Gancho programa(&FrmEnviar::setNombrePrograma, QStringLiteral("v_Lotemisor"));
    v.frm.Unload();
    qobject_cast<QPlainTextEdit *>(v.frm.txtfields[3])->clear();
    v.frm.Load();
    EXPECT_EQ(v.frm.texto(QStringLiteral("Mensaje")),
              QStringLiteral("\r\n\r\n") + Cfg(QStringLiteral("Nombre")).trimmed());
}

TEST(Configuracion, SinCuentaNoSeEnviaNada)
{
    Ventana v;
    v.e.ejecutar(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE LIKE 'email%'"));
    v.frm.Unload();
    v.frm.Load();
    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("b@x.test"));
    v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Hola"));
    v.frm.cmdSend_Click();
    ASSERT_EQ(v.msgs.count(), 1);
    // The message names the setting that is missing.
    EXPECT_EQ(v.msgs.last().text,
              QStringLiteral("Faltan Datos. Verifique su Configuracion\r\nFalta la cuenta de correo (email_usuario)."));
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Error al enviar correo"));
    EXPECT_TRUE(v.frm.cargada());
    EXPECT_TRUE(v.registro().isEmpty());
}

TEST(Configuracion, CargaSinOutlookConAvisoYEstiloPorDefecto)
{
    Ventana v;
    EXPECT_TRUE(v.frm.lblinfo2->isHidden());
    EXPECT_EQ(v.frm.UtilVex1->property("Estilo").toInt(), 5);
    v.e.configuracion(QStringLiteral("eMail_Outlook"), QStringLiteral("si"));
    v.frm.Unload();
    v.frm.Load();
    EXPECT_FALSE(v.frm.lblinfo2->isHidden());
    testsupport::Gancho programa(&FrmEnviar::setNombrePrograma, QStringLiteral("v_trx"));
    v.frm.Unload();
    v.frm.Load();
    EXPECT_FALSE(v.frm.optMetodoEnvio[1]->isEnabled());
}

TEST(CorreoVentana, MensajesDeFallaDelServidor)
{
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo());
    const Autoridad &a = prueba.a, otra = prueba.otra();
    const ServidorSmtp &smtp = *prueba.smtp;
    struct Caso {
        const char *nombre;
        int puerto;
        QString ca, clave, texto, titulo, motivo; // motivo: the register's reason
    };
    const QList<Caso> casos{
        {"clave_incorrecta", smtp.puerto, a.ca, QStringLiteral("mala"),
         QStringLiteral(
             "No se ha podido autenticar en el server SMTP con los parametros indicados\r\nVerifique los puertos "
             "habituales son: 587 465 25 verifique tambien usuario y contraseña\r\ny vuelva a intentarlo"),
         QStringLiteral("Aviso al operador"), QStringLiteral("El servidor rechazó la cuenta o la contraseña. (535")},
        {"servidor_inalcanzable", testsupport::freePort(), a.ca, QStringLiteral("clave-prueba"),
         QStringLiteral("Falló la conexión con el servidor SMTP: No se pudo conectar con el servidor."),
         QStringLiteral("Error al enviar correo"),
         QStringLiteral("Falló la conexión con el servidor SMTP: No se pudo conectar con el servidor.")},
        {"certificado_no_confiable", smtp.puerto, otra.ca, QStringLiteral("clave-prueba"),
         QStringLiteral("No se pudo establecer una conexión segura con el servidor SMTP: "),
         QStringLiteral(" No se envió el correo. "),
         QStringLiteral("No se pudo establecer una conexión segura con el servidor SMTP: ")},
    };
    for (const Caso &c : casos) {
        Ventana v;
        v.cuentaSmtp(c.puerto, c.ca);
        v.e.configuracion(QStringLiteral("email_password"), platform::passwordEncode(c.clave));
        v.frm.Unload();
        v.frm.Load();
        v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
        v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Prueba"));
        v.frm.cmdSend_Click();
        ASSERT_EQ(v.msgs.count(), 1) << c.nombre;
        EXPECT_TRUE(v.msgs.last().text.startsWith(c.texto)) << c.nombre << ": " << v.msgs.last().text.toStdString();
        EXPECT_FALSE(v.msgs.last().text.contains(c.clave)) << c.nombre;
        EXPECT_EQ(v.msgs.last().title, c.titulo) << c.nombre;
        EXPECT_TRUE(v.frm.cargada()) << c.nombre;
        EXPECT_TRUE(v.frm.cmdSend->isEnabled());
        // the send could not even connect: a failed row keeps why (never the password)
        const auto filas = v.registro();
        ASSERT_EQ(filas.size(), 1) << c.nombre;
        const QString estado = filas.first().value(QStringLiteral("Status")).toString();
        EXPECT_TRUE(estado.startsWith(QStringLiteral("ERROR AL ENVIAR: ") + c.motivo)) << estado.toStdString();
        EXPECT_FALSE(estado.contains(c.clave)) << c.nombre;
    }
    EXPECT_FALSE(QFile::exists(smtp.eml()));
}

TEST(CorreoVentana, AdjuntoFaltanteSeRechazaAntesDeEnviar)
{
    Ventana v;
    v.cuentaSmtp(testsupport::freePort());
    v.frm.txtAttach->setText(QStringLiteral("/no/existe/informe.pdf"));
    const sending::ResultadoEnvio envio = v.frm.cmdSend_Click();
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text,
              QStringLiteral("No se ha podido Adjuntar al correo con los parametros indicados, verifiquelo y vuelva a "
                             "intentarlo\r\n/no/existe/informe.pdf"));
    EXPECT_TRUE(v.frm.cargada());
    EXPECT_TRUE(v.registro().isEmpty());
    // refused before anything went out: the send says so and why, with no row of its own
    EXPECT_FALSE(envio.ok);
    EXPECT_FALSE(envio.registrado);
    EXPECT_EQ(envio.text, v.msgs.last().text);
}

TEST(CorreoVentana, AsuntoVacioYDestinatarioRechazado)
{
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo());
    Ventana v;
    v.cuentaSmtp(prueba.smtp->puerto, prueba.a.ca);
    v.frm.ChkAutomatico->setChecked(true);
    v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("  "));
    const sending::ResultadoEnvio sinAsunto = v.frm.cmdSend_Click();
    EXPECT_EQ(EstadoEnvioAutomatico, 1);
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Debe informar el asunto del mensaje"));
    EXPECT_FALSE(sinAsunto.ok);
    EXPECT_FALSE(sinAsunto.registrado);
    EXPECT_EQ(sinAsunto.text, QStringLiteral("Debe informar el asunto del mensaje"));
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al operador!"));
    // A refused address: the send fails, is registered as failed and named.
    v.frm.MostrarAntes = true;
    v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Hola"));
    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("rechazado@ejemplo.test;;"));
    const sending::ResultadoEnvio rechazado = v.frm.cmdSend_Click();
    EXPECT_FALSE(rechazado.ok);
    EXPECT_TRUE(rechazado.registrado); // the server refused it: the send wrote its own failed row
    EXPECT_TRUE(rechazado.text.contains(QStringLiteral("rechazado@ejemplo.test"))) << rechazado.text.toStdString();
    ASSERT_EQ(v.msgs.count(), 2);
    EXPECT_TRUE(v.msgs.last().text.contains(QStringLiteral("rechazado@ejemplo.test")))
        << v.msgs.last().text.toStdString();
    const auto r = v.registro();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value(QStringLiteral("Status")).toString(),
              QStringLiteral("ERROR AL ENVIAR: Dirección rechazada por el servidor: rechazado@ejemplo.test (550 5.1.1 "
                             "mailbox unavailable)"));
    EXPECT_FALSE(v.frm.cargada());
}

TEST(CorreoVentana, ConversionFallidaSeInformaYRegistra)
{
    Ventana v;
    QTemporaryDir dir;
    const QString rpt = dir.path() + QStringLiteral("/roto.RPT");
    testsupport::writeAll(rpt, "no es un reporte");
    v.frm.Unload();
    v.frm.archAdjunto = rpt;
    v.frm.Load();
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_TRUE(v.msgs.last().text.startsWith(QStringLiteral("No se pudo convertir el reporte a PDF: ")));
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_FALSE(QFileInfo::exists(v.frm.archAdjunto));
    const auto r = v.registro();
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r.first()
                    .value(QStringLiteral("Status"))
                    .toString()
                    .startsWith(QStringLiteral("ERROR AL ENVIAR: No se pudo convertir")));
    // A missing report shows the system's own message.
    v.frm.Unload();
    v.frm.archAdjunto = dir.path() + QStringLiteral("/falta.rpt");
    v.frm.Load();
    EXPECT_EQ(v.msgs.last().text,
              QStringLiteral("No se encontró el Reporte: \r\n") + dir.path() + QStringLiteral("/falta.rpt"));
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador!!!"));
}

TEST(Contactos, GrabarObtenerYContestado)
{
    Ventana v;
    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral(" seleccion multiple "));
    const int antes = v.e.valor(QStringLiteral("SELECT COUNT(*) FROM MA_CONTACTOS")).toInt();
    const int enlacesAntes = v.e.valor(QStringLiteral("SELECT COUNT(*) FROM MA_CONTACTOS_CUENTAS")).toInt();
    v.frm.GrabarContacto(QString(), QString(), QString());
    EXPECT_EQ(v.e.valor(QStringLiteral("SELECT COUNT(*) FROM MA_CONTACTOS")).toInt(), antes);

    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("nuevo@ejemplo.test"));
    v.frm.VerificarContacto();
    EXPECT_EQ(v.frm.TxtCargo->text(), QStringLiteral("Ingrese el Cargo"));
    EXPECT_EQ(v.frm.ObtenerIdContacto(QString()), 0);
    v.frm.GrabarContacto(QString(), QString(), QString());
    auto f = v.e.filas(QStringLiteral("SELECT * FROM MA_CONTACTOS WHERE email = 'nuevo@ejemplo.test'"));
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f.first().value(QStringLiteral("Nombre_y_Apellido")).toString(), QString());
    EXPECT_EQ(f.first().value(QStringLiteral("CELULAR")).toString(), QString());
    EXPECT_EQ(v.e.valor(QStringLiteral("SELECT COUNT(*) FROM MA_CONTACTOS_CUENTAS")).toInt(), enlacesAntes);
    EXPECT_GT(v.frm.ObtenerIdContacto(QString()), 0);
    // A known address with no account name is left unchanged.
    v.frm.TxtNombre->setText(QStringLiteral("Otro"));
    v.frm.GrabarContacto(QString(), QString(), QString());
    EXPECT_EQ(v.e.valor(QStringLiteral("SELECT Nombre_y_Apellido FROM MA_CONTACTOS WHERE email = 'nuevo@ejemplo.test'"))
                  .toString(),
              QString());

    // Apostrophes kept (values are bound), "null" stored as NULL, account name and link once.
    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("obrien@ejemplo.test"));
    v.frm.TxtNombre->setText(QStringLiteral("O'Brien"));
    v.frm.TxtCargo->setText(QStringLiteral("Null"));
    v.frm.TxtTelefono->setText(QStringLiteral("ingrese el celular"));
    v.frm.GrabarContacto(QString(), QStringLiteral(" C001 "), QStringLiteral("Cuenta Uno"));
    v.frm.GrabarContacto(QString(), QStringLiteral("C001"), QStringLiteral("Cuenta Uno"));
    f = v.e.filas(QStringLiteral("SELECT * FROM MA_CONTACTOS WHERE email = 'obrien@ejemplo.test'"));
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f.first().value(QStringLiteral("Nombre_y_Apellido")).toString(), QStringLiteral("O'Brien"));
    EXPECT_TRUE(f.first().value(QStringLiteral("Cargo")).isNull());
    EXPECT_EQ(f.first().value(QStringLiteral("CELULAR")).toString(), QString());
    EXPECT_EQ(v.e.valor(QStringLiteral("SELECT COUNT(*) FROM MA_CONTACTOS_CUENTAS WHERE CUENTA = 'C001'")).toInt(), 1);
    // The found contact fills the boxes; a missing position shows its prompt.
    v.frm.VerificarContacto();
    EXPECT_EQ(v.frm.TxtNombre->text(), QStringLiteral("O'Brien"));
    EXPECT_EQ(v.frm.TxtCargo->text(), QStringLiteral("Ingrese el Cargo"));
    EXPECT_TRUE(v.frm.TxtCargo->property("ConPrompt").toBool());
    EXPECT_FALSE(v.frm.TxtNombre->property("ConPrompt").toBool());

    v.e.ejecutar(QStringLiteral("INSERT INTO v_ma_emailmov (Status, uidl) VALUES ('OK', 'U1')"));
    v.frm.ActualizaContestado(QStringLiteral(" PEPE "), QStringLiteral("  "), QString());
    v.frm.ActualizaContestado(QStringLiteral(" PEPE "), QStringLiteral("U1"), QString());
    f = v.e.filas(QStringLiteral("SELECT * FROM v_ma_emailmov WHERE uidl = 'U1'"));
    EXPECT_EQ(f.first().value(QStringLiteral("Status")).toString(), QStringLiteral("HTML"));
    EXPECT_EQ(f.first().value(QStringLiteral("contestadopor")).toString(), QStringLiteral("PEPE"));
}

// A contact's lookup that cannot be read (here its view is gone) writes
// nothing after a send: no second copy of a known address, no link of the
// account to a contact 0, and the boxes keep what they show.
TEST(Contactos, LoQueNoSePudoLeerNoGrabaNada)
{
    Ventana v;
    v.contactoConocido();
    v.frm.VerificarContacto();
    ASSERT_EQ(v.frm.TxtNombre->text(), QStringLiteral("Cliente"));
    const QString contactos = QStringLiteral("SELECT COUNT(*) FROM MA_CONTACTOS");
    const QString enlaces = QStringLiteral("SELECT COUNT(*) FROM MA_CONTACTOS_CUENTAS");
    const int antes = v.e.valor(contactos).toInt(), enlacesAntes = v.e.valor(enlaces).toInt();
    ASSERT_TRUE(v.e.ejecutar(QStringLiteral("DROP VIEW vt_e_mail")));
    v.frm.VerificarContacto();
    EXPECT_EQ(v.frm.TxtNombre->text(), QStringLiteral("Cliente"));
    EXPECT_EQ(v.frm.TxtCargo->text(), QStringLiteral("Compras"));
    v.frm.GrabarContacto(QString(), QString(), QString());
    v.frm.GrabarContacto(QString(), QStringLiteral("C001"), QStringLiteral("Cuenta Uno"));
    EXPECT_EQ(v.e.valor(contactos).toInt(), antes);
    EXPECT_EQ(v.e.valor(enlaces).toInt(), enlacesAntes);
    EXPECT_GT(v.msgs.count(), 0) << "the failed reads are told";
}

TEST(CajasDeContacto, PromptsAlEntrarYSalir)
{
    Ventana v;
    v.frm.VerificarContacto();
    QFocusEvent entra(QEvent::FocusIn), sale(QEvent::FocusOut);
    QCoreApplication::sendEvent(v.frm.TxtCargo, &entra);
    EXPECT_EQ(v.frm.TxtCargo->text(), QString());
    EXPECT_FALSE(v.frm.TxtCargo->property("ConPrompt").toBool());
    QCoreApplication::sendEvent(v.frm.TxtCargo, &sale);
    EXPECT_EQ(v.frm.TxtCargo->text(), QStringLiteral("Ingrese el Cargo"));
    EXPECT_TRUE(v.frm.TxtCargo->property("ConPrompt").toBool());
    v.frm.TxtNombre->setText(QStringLiteral("INGRESE EL NOMBRE"));
    QCoreApplication::sendEvent(v.frm.TxtNombre, &entra);
    EXPECT_EQ(v.frm.TxtNombre->text(), QString());
    v.frm.TxtTelefono->setText(QStringLiteral("  "));
    QCoreApplication::sendEvent(v.frm.TxtTelefono, &sale);
    EXPECT_EQ(v.frm.TxtTelefono->text(), QStringLiteral("  "));
}

TEST(CajasDeContacto, FlechaArribaSubeDeCajaEnCaja)
{
    Ventana v;
    v.frm.VerificarContacto();
    v.frm.show();
    v.frm.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v.frm));
    QLineEdit *nombre = v.frm.TxtNombre, *cargo = v.frm.TxtCargo, *telefono = v.frm.TxtTelefono;
    telefono->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), telefono);
    EXPECT_EQ(telefono->text(), QString());

    // Up from the mobile number goes to the position, whose prompt is cleared;
    // the number box left empty gets its prompt back.
    QTest::keyClick(telefono, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), cargo);
    EXPECT_EQ(cargo->text(), QString());
    EXPECT_EQ(telefono->text(), QStringLiteral("Ingrese el Celular"));
    QTest::keyClicks(cargo, QStringLiteral("Gerente"));
    // Down moves nowhere.
    QTest::keyClick(cargo, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), cargo);

    // Up from the position goes to the name; the typed position stays.
    QTest::keyClick(cargo, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), nombre);
    EXPECT_EQ(cargo->text(), QStringLiteral("Gerente"));
    // The name is the first box: Up and Down leave the focus there.
    QTest::keyClick(nombre, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), nombre);
    QTest::keyClick(nombre, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), nombre);

    // A box that is not a contact box does not move on Up.
    QWidget *asunto = v.frm.campo(QStringLiteral("Asunto"));
    asunto->setFocus();
    QTest::keyClick(asunto, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), asunto);
    EXPECT_EQ(v.msgs.count(), 0);
    v.frm.hide();
}

TEST(BarraYTeclas, TeclasDeLaVentanaDesdeUnaCaja)
{
    Ventana v;
    v.frm.show();
    v.frm.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v.frm));
    QWidget *asunto = v.frm.campo(QStringLiteral("Asunto"));
    v.frm.setTexto(QStringLiteral("Asunto"), QString());
    asunto->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), asunto);
    // F2 in e-mail mode is the send command: without a subject it asks for one.
    QTest::keyClick(asunto, Qt::Key_F2);
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Debe informar el asunto del mensaje"));
    // F2 in WhatsApp mode is the WhatsApp send; Esc does nothing there.
    v.frm.optMetodoEnvio_Click(1);
    v.frm.txtParaWhatsapp->setFocus();
    QTest::keyClick(v.frm.txtParaWhatsapp, Qt::Key_F2);
    ASSERT_EQ(v.msgs.count(), 2);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Debe informar el número de contacto"));
    QTest::keyClick(v.frm.txtParaWhatsapp, Qt::Key_Escape);
    EXPECT_TRUE(v.frm.cargada());
    // Esc in e-mail mode closes the window.
    v.frm.optMetodoEnvio_Click(0);
    v.frm.TxtNombre->setFocus();
    QTest::keyClick(v.frm.TxtNombre, Qt::Key_Escape);
    EXPECT_FALSE(v.frm.cargada());
    EXPECT_EQ(EstadoEnvioAutomatico, 2);
    EXPECT_TRUE(v.registro().isEmpty());
    v.frm.hide();
}

TEST(CambioDeModo, TextoDeWhatsapp)
{
    struct Caso {
        const char *nombre;
        QString mensaje, asunto, esperado;
    };
    const QList<Caso> casos{
        {"vacio_sin_adjuntos", QString(), QStringLiteral("Ranking"), QStringLiteral("\nRanking\n")},
        {"saldo_de_caja", QStringLiteral("el saldo consolidado de caja de hoy"), QStringLiteral("Caja"),
         QStringLiteral("\nCaja\n")},
        {"enlace_html",
         QStringLiteral(
             "Ver <a href='https://x.test/p'> 'LINK PARA VISUALIZAR Y FIRMAR NUESTRA PROPUESTA, AQUI' </a>."),
         QStringLiteral("P"),
         QStringLiteral("Ver https://x.test/p\nLINK PARA VISUALIZAR Y FIRMAR NUESTRA PROPUESTA, AQUI\n \n\nP\n")},
    };
    for (const Caso &c : casos) {
        Ventana v;
        v.frm.setTexto(QStringLiteral("Mensaje"), c.mensaje);
        v.frm.setTexto(QStringLiteral("Asunto"), c.asunto);
        v.frm.optMetodoEnvio_Click(1);
        EXPECT_EQ(v.frm.txtMensajeWhatsapp->toPlainText(), c.esperado) << c.nombre;
        EXPECT_FALSE(v.frm.frameWhatsapp->isHidden());
        EXPECT_TRUE(v.frm.Frame3->isHidden());
        EXPECT_EQ(v.msgs.count(), 0) << c.nombre;
        v.frm.optMetodoEnvio_Click(0);
        EXPECT_EQ(v.frm.windowTitle(), QStringLiteral("Formulario Envio de eMail"));
        EXPECT_TRUE(v.frm.frameWhatsapp->isHidden());
        EXPECT_EQ(v.frm.txtMensajeWhatsapp->toPlainText(), c.esperado);
    }
}

TEST(CambioDeModo, SinCodigoDeClienteNoSePublica)
{
    Ventana v;
    ASSERT_TRUE(v.e.abrirEstadisticas());
    v.frm.txtAttach->setText(QStringLiteral("/tmp/a.pdf"));
    v.frm.LinkPublicado = QStringLiteral("https://viejo");
    v.frm.optMetodoEnvio_Click(1);
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Debe configurar el codigo de cliente!\r\nComuniquese con Zentaro."));
    // The link of an earlier upload is never reused.
    EXPECT_FALSE(v.frm.txtMensajeWhatsapp->toPlainText().contains(QStringLiteral("https://viejo")));
}

TEST(BarraYTeclas, DespachoPorModo)
{
    Ventana v;
    v.frm.setTexto(QStringLiteral("Asunto"), QString());
    v.frm.UtilVex1_click(QStringLiteral("ENVIAR"));
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Debe informar el asunto del mensaje"));
    v.frm.UtilVex1_click(QStringLiteral("nada"));
    EXPECT_EQ(v.msgs.count(), 1);
    v.frm.UtilVex1_click(QStringLiteral("Whatsapp"));
    EXPECT_TRUE(v.frm.modoWhatsapp());
    EXPECT_TRUE(v.frm.UtilVex1->ItemChecked(QStringLiteral("Whatsapp")));
    EXPECT_FALSE(v.frm.UtilVex1->ItemChecked(QStringLiteral("Email")));
    v.frm.UtilVex1_click(QStringLiteral("enviar"));
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Debe informar el número de contacto"));
    v.frm.txtParaWhatsapp->setText(QStringLiteral("1"));
    v.frm.txtMensajeWhatsapp->setPlainText(QStringLiteral("   "));
    v.frm.Form_KeyDown(113);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Debe informar el mensaje a enviar"));
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso"));
    v.frm.Form_KeyDown(27); // Esc does nothing in WhatsApp mode
    EXPECT_TRUE(v.frm.cargada());
    v.frm.UtilVex1_click(QStringLiteral("Email"));
    EXPECT_FALSE(v.frm.modoWhatsapp());
    EXPECT_FALSE(v.frm.UtilVex1->ItemChecked(QStringLiteral("Whatsapp")));
    v.frm.UtilVex1_click(QStringLiteral("Cerrar"));
    EXPECT_FALSE(v.frm.cargada());
    EXPECT_EQ(EstadoEnvioAutomatico, 2);
    EXPECT_TRUE(v.frm.pSalir);
    EXPECT_FALSE(v.frm.EnvioManual);
    EXPECT_TRUE(v.registro().isEmpty());
}

TEST(Whatsapp, EnlaceQueNoSeAbreQuedaRegistradoComoFallido)
{
    Ventana v;
    v.e.ajuste(QStringLiteral("WhatsApp"), QStringLiteral("DireccionEnvio"), QStringLiteral("https://wa.test/"));
    v.frm.Unload();
    v.frm.Load();
    platform::ScriptedMessages msgs;
    auto apertura = testsupport::aperturas([](const QString &, int) {}, false);
    v.frm.optMetodoEnvio_Click(1);
    v.frm.txtParaWhatsapp->setText(QStringLiteral("11 4444-5555"));
    v.frm.txtMensajeWhatsapp->setPlainText(QStringLiteral("Hola"));
    v.frm.pSalir = false;
    v.frm.cmdEnviarWhatsapp_Click();
    const auto r = v.registro();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value(QStringLiteral("Status")).toString(),
              QStringLiteral("ERROR AL ENVIAR: No se pudo abrir el enlace de envío: https://wa.test"));
    ASSERT_FALSE(msgs.messages.isEmpty());
    EXPECT_EQ(msgs.last().text, QStringLiteral("No se pudo abrir el enlace de envío: https://wa.test"));
    EXPECT_EQ(msgs.last().style, vb::vbCritical);
    EXPECT_FALSE(v.frm.pSalir);
}

TEST(Whatsapp, NumerosYMensaje)
{
    struct Caso {
        QString escrito, telefono;
    };
    const QList<Caso> casos{{"11 4444-5555", "%2B5491144445555"},
                            {"+54 9 11 4444-5555", "%2B5491144445555"},
                            {"+54 11 4444-5555", "%2B5491144445555"},
                            {"549/351 555 1234", "%2B5493515551234"}};
    Ventana v;
    v.e.ajuste(QStringLiteral("WhatsApp"), QStringLiteral("DireccionEnvio"), QStringLiteral("https://wa.test/"));
    v.frm.Unload();
    v.frm.Load();
    QStringList abiertos;
    auto apertura = testsupport::aperturas([&](const QString &d, int) { abiertos << d; });
    v.frm.optMetodoEnvio_Click(1);
    for (const Caso &c : casos) {
        v.frm.txtParaWhatsapp->setText(c.escrito);
        v.frm.txtMensajeWhatsapp->setPlainText(QStringLiteral("Hola mundo\nA&B"));
        v.frm.cmdEnviarWhatsapp_Click();
        ASSERT_FALSE(abiertos.isEmpty());
        EXPECT_EQ(abiertos.last(),
                  QStringLiteral("https://wa.test/send?phone=") + c.telefono
                      + QStringLiteral("&text=Hola%20mundo%0AA%26B"))
            << c.escrito.toStdString();
    }
    // A number holding letters is no phone number: the operator is told, no
    // link is opened, nothing is registered and the box keeps what was typed.
    const qsizetype enviados = abiertos.size();
    for (const char *escrito :
         {"11 4444-5555 int 23", "11 4444-555O", "ABCDEF", "+54 9 11 4444 5555 (casa)", "351 555 1234 Juan"}) {
        platform::ScriptedMessages msgs;
        v.frm.txtParaWhatsapp->setText(QString::fromLatin1(escrito));
        v.frm.pSalir = false;
        v.frm.cmdEnviarWhatsapp_Click();
        ASSERT_EQ(msgs.count(), 1) << escrito;
        EXPECT_EQ(msgs.last().text,
                  QStringLiteral("El número de contacto %1 tiene letras y no es un número de "
                                 "teléfono: corríjalo antes de enviar.")
                      .arg(QString::fromLatin1(escrito)));
        EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso al Operador"));
        EXPECT_EQ(msgs.last().style, vb::vbCritical);
        EXPECT_FALSE(v.frm.pSalir) << escrito;
        EXPECT_EQ(v.frm.txtParaWhatsapp->text(), QString::fromLatin1(escrito));
    }
    EXPECT_EQ(abiertos.size(), enviados);
    apertura.restaurar();
    EXPECT_EQ(v.registro().size(), casos.size());
    v.frm.cmdSalir_Click();
    EXPECT_FALSE(v.frm.cargada());
}

TEST(Consultas, DireccionesYContactos)
{
    Ventana v;
    platform::ScriptedDialogoConsulta d;
    d.pick({QStringLiteral("a@x.test")});
    d.pick({QStringLiteral("a@x.test"), QStringLiteral("b@x.test"), QStringLiteral("c@x.test")});
    d.pick({});
    v.frm.CmdConsultar_Click();
    EXPECT_EQ(v.frm.texto(QStringLiteral("Para")), QStringLiteral("a@x.test"));
    v.frm.Form_KeyDown(116);
    // Several picked addresses are all written into "Para", where the send reads them.
    EXPECT_EQ(v.frm.texto(QStringLiteral("Para")), QStringLiteral("a@x.test; b@x.test; c@x.test"));
    EXPECT_EQ(DestinatariosElegidos, (QStringList{QString(), "a@x.test", "b@x.test", "c@x.test"}));
    // A lookup that picks nothing (cancelled, or not read) leaves "Para" as it was.
    v.frm.CmdConsultar_Click();
    EXPECT_EQ(v.frm.texto(QStringLiteral("Para")), QStringLiteral("a@x.test; b@x.test; c@x.test"));
    EXPECT_EQ(DestinatariosElegidos.size(), 4);
    ASSERT_EQ(d.runs.size(), 3);
    EXPECT_EQ(d.runs.first().consulta, QStringLiteral("Select * from vt_e_mail order by razonsocial"));
    EXPECT_TRUE(d.runs.first().multiSeleccion);

    v.frm.Cuenta = QStringLiteral("O'K");
    d.pick({QStringLiteral("351")}, {QStringLiteral(" "), QStringLiteral("4222")});
    v.frm.cmdConsultarContacto_Click();
    EXPECT_EQ(v.frm.txtParaWhatsapp->text(), QStringLiteral("4222"));
    EXPECT_EQ(d.runs.last().consulta,
              QStringLiteral("select nombre_y_apellido,celular,telefono From vt_ma_cuentas_contactos where "
                             "cuenta='O''K' order by nombre_y_apellido "));
    // the same columns each time, and a lookup that picks nothing keeps the number typed
    v.frm.txtParaWhatsapp->setText(QStringLiteral("11 4444-5555"));
    v.frm.cmdConsultarContacto_Click();
    EXPECT_EQ(d.runs.last().camposRetorno, (QStringList{QStringLiteral("celular"), QStringLiteral("telefono")}));
    EXPECT_EQ(v.frm.txtParaWhatsapp->text(), QStringLiteral("11 4444-5555"));
}

TEST(Outlook, CompanionRecibeArgumentosYRegistraUnaFila)
{
    Ventana v;
    QTemporaryDir dir;
    const QString companion = v.e.carpeta() + QStringLiteral("/enviar_pdf_outlook.exe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(RP_TEST_DATA_DIR "/outlook_companion_recorder.sh"), companion));
    QFile::setPermissions(companion, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString registro = dir.path() + QStringLiteral("/args.txt");
    qputenv("RP_COMPANION_RECORD", registro.toUtf8());
    qputenv("RP_COMPANION_EXIT", "0");
    v.e.configuracion(QStringLiteral("eMail_Outlook"), QStringLiteral("SI"));
    v.e.configuracion(QStringLiteral("email_usuario"), QStringLiteral("ventas@corvix.test"));
    v.frm.Unload();
    v.frm.Load();
    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("a@x.test;b@x.test"));
    v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral(" INFORME \"ÁGIL\""));
    v.frm.setTexto(QStringLiteral("Mensaje"), QStringLiteral("Hola\r\nchau"));
    v.frm.txtAttach->setText(QStringLiteral("/t/a.pdf;/t/b.pdf"));
    const sending::ResultadoEnvio envio = v.frm.cmdSend_Click();
    EXPECT_TRUE(envio.ok);
    EXPECT_TRUE(envio.registrado);
    EXPECT_TRUE(envio.text.isEmpty());
    const QStringList args = QString::fromUtf8(testsupport::readAll(registro)).split(QLatin1Char('\n'));
    ASSERT_GE(args.size(), 11);
    EXPECT_EQ(args[0], QStringLiteral("--to"));
    EXPECT_EQ(args[1], QStringLiteral("a@x.test;b@x.test"));
    EXPECT_EQ(args[2], QStringLiteral("--subject"));
    EXPECT_EQ(args[3], QStringLiteral("informe \"ágil\"")); // the first character was a blank
    EXPECT_EQ(args[4], QStringLiteral("--body-file"));
    EXPECT_EQ(args[6], QStringLiteral("--log-file"));
    EXPECT_EQ(args[8], QStringLiteral("--html"));
    EXPECT_EQ(args[9], QStringLiteral("--attach"));
    EXPECT_EQ(args[10], QStringLiteral("/t/a.pdf;/t/b.pdf"));
    EXPECT_FALSE(args.contains(QStringLiteral("--display")));
    EXPECT_FALSE(QFileInfo::exists(args[5])); // the body file is removed
    const QString log = QString::fromUtf8(testsupport::readAll(args[7]));
    const QStringList lineas = log.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lineas.size(), 5);
    EXPECT_TRUE(lineas[0].contains(QStringLiteral(" | INICIO - bodyFile=") + args[5]));
    EXPECT_TRUE(
        lineas[1].contains(QStringLiteral(" | CMD=\"") + companion
                           + QStringLiteral("\"  --to \"a@x.test;b@x.test\" --subject \"informe \"\"ágil\"\"\"")));
    EXPECT_TRUE(lineas[2].endsWith(QStringLiteral(" | ExitCode=0")));
    EXPECT_TRUE(log.contains(QStringLiteral("STDOUT:\r\ncompanion output")));
    EXPECT_TRUE(lineas.last().endsWith(QStringLiteral(" | OK - enviado.")));
    const auto r = v.registro();
    ASSERT_EQ(r.size(), 1); // one row for a successful send
    EXPECT_EQ(r.first().value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
    EXPECT_EQ(r.first().value(QStringLiteral("CuentaEmail")).toString(), QStringLiteral("ventas@corvix.test"));
    EXPECT_FALSE(v.frm.cargada());
}

// The Outlook road's message body goes to the program's own private folder:
// the private data folder's when the shared temporary folder's name is
// someone else's; with no private folder at all the send is refused in words
// saying why, the companion is never started, and nothing is written to the
// current folder. A page mailed to an account is refused the same way (its
// style sheet has nowhere to go).
TEST(Outlook, CuerpoEnLaCarpetaPropiaOEnvioRechazado)
{
    Ventana v;
    const QString companion = v.e.carpeta() + QStringLiteral("/enviar_pdf_outlook.exe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(RP_TEST_DATA_DIR "/outlook_companion_recorder.sh"), companion));
    QFile::setPermissions(companion, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QTemporaryDir dir;
    const QString registro = dir.path() + QStringLiteral("/args.txt");
    testsupport::VariableDeEntorno grabar("RP_COMPANION_RECORD", registro.toUtf8());
    testsupport::VariableDeEntorno salida("RP_COMPANION_EXIT", "0");
    v.e.configuracion(QStringLiteral("eMail_Outlook"), QStringLiteral("SI"));
    testsupport::CarpetasTemporalesDePrueba t;
    testsupport::CarpetaActualDePrueba actual;
    ASSERT_TRUE(QFile::link(t.afuera(), t.primera()));
    auto enviar = [&] {
        v.frm.Unload();
        v.frm.Load();
        v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("a@x.test"));
        v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Hola"));
        v.frm.cmdSend_Click();
    };
    enviar();
    const QStringList args = QString::fromUtf8(testsupport::readAll(registro)).split(QLatin1Char('\n'));
    ASSERT_GE(args.size(), 6);
    EXPECT_TRUE(args[5].startsWith(t.propia() + QStringLiteral("/run-"))) << args[5].toStdString();

    // no private folder at all
    QFile::remove(registro);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(t.propia()).path()));
    ASSERT_TRUE(platform::removeTree(t.propia()));
    ASSERT_TRUE(testsupport::writeAll(t.propia(), "x"));
    v.msgs.clear();
    enviar();
    EXPECT_FALSE(QFileInfo::exists(registro)); // the companion was not started
    ASSERT_GE(v.msgs.count(), 1);
    const QString porQue = QStringLiteral("No se puede usar la carpeta temporal privada %1: es un enlace a otra "
                                          "ubicación.\r\nTampoco se puede usar la carpeta %2: no es una carpeta.")
                               .arg(t.primera(), t.propia());
    EXPECT_EQ(v.msgs.last().text, porQue + QStringLiteral("\r\nNo se envió el correo."));
    EXPECT_EQ(v.msgs.last().style, vb::vbCritical);
    const QString pagina = dir.path() + QStringLiteral("/p.htm");
    ASSERT_TRUE(testsupport::writeAll(pagina, "<p>uno</p>"));
    v.frm.EnviarMail_Especial(QStringLiteral("C001"), pagina);
    EXPECT_EQ(v.msgs.last().text, porQue);
    EXPECT_EQ(actual.contenido(), QStringList());
    EXPECT_EQ(QDir(t.afuera()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST(Outlook, CodigoDeSalidaFaltanteYVencido)
{
    Ventana v;
    QTemporaryDir dir;
    v.e.configuracion(QStringLiteral("eMail_Outlook"), QStringLiteral("SI"));
    v.frm.Unload();
    v.frm.Load();
    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("a@x.test"));
    v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Hola"));
    // Missing companion.
    v.frm.cmdSend_Click();
    auto r = v.registro();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value(QStringLiteral("Status")).toString(),
              QStringLiteral("ERROR AL ENVIAR: NO SE ENCUENTRA EL ARCHIVO:") + v.e.carpeta()
                  + QStringLiteral("/enviar_pdf_outlook.exe"));
    EXPECT_EQ(v.avisos, 1);

    const QString companion = v.e.carpeta() + QStringLiteral("/enviar_pdf_outlook");
    ASSERT_TRUE(QFile::copy(QStringLiteral(RP_TEST_DATA_DIR "/outlook_companion_recorder.sh"), companion));
    QFile::setPermissions(companion, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("RP_COMPANION_EXIT", "3");
    v.frm.Load();
    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("a@x.test"));
    v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Hola"));
    v.msgs.answers({vb::vbOK, vb::vbIgnore});
    v.frm.MostrarAntes = true;
    v.frm.cmdSend_Click();
    r = v.registro();
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[1].value(QStringLiteral("Status")).toString(), QStringLiteral("ERROR AL ENVIAR: ") + kFalla);
    EXPECT_EQ(r[2].value(QStringLiteral("Status")).toString(), QStringLiteral("EXE devolvió código 3"));
    EXPECT_TRUE(v.msgs.last().text.contains(QStringLiteral("EXE devolvió código 3\r\nLog: ")));
    EXPECT_TRUE(v.msgs.last().text.contains(QStringLiteral("companion failed")));

    // Empty recipient: Ignore never starts the companion with an empty "--to".
    const QString registro = dir.path() + QStringLiteral("/args.txt");
    qputenv("RP_COMPANION_RECORD", registro.toUtf8());
    v.frm.Load();
    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral(" "));
    v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Hola"));
    v.msgs.answers({vb::vbIgnore});
    v.frm.cmdSend_Click();
    EXPECT_TRUE(v.msgs.last().text.contains(QStringLiteral("Destinatario vacío (--to).")));
    EXPECT_FALSE(QFileInfo::exists(registro));

    // A companion that never ends is stopped (only the child started here).
    qputenv("RP_COMPANION_HANG", "1");
    testsupport::Gancho espera(&FrmEnviar::setTiempoEsperaOutlook, 300); // at rest (0): the standard wait
    v.frm.Load();
    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("a@x.test"));
    v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Hola"));
    v.frm.cmdSend_Click();
    qunsetenv("RP_COMPANION_HANG");
    EXPECT_TRUE(v.msgs.last().text.startsWith(
        QStringLiteral("Timeout esperando envío por Outlook. Revisá Outlook (alertas / modal). Log: ")));
    EXPECT_EQ(v.msgs.last().title, QStringLiteral(" No se envió el correo. "));
    EXPECT_TRUE(v.frm.cargada());
    EXPECT_EQ(v.registro().size(), 3);
}

TEST(Varios, AbrirAdjuntosCopiarYEnlace)
{
    Ventana v;
    QStringList abiertos;
    auto apertura = testsupport::aperturas([&](const QString &d, int) { abiertos << d; });
    v.frm.txtAttach->setText(QStringLiteral("/t/mi informe.pdf;/t/b.pdf;"));
    v.frm.CmdAbrir_Click();
    apertura.restaurar();
    EXPECT_EQ(abiertos, (QStringList{"/t/mi informe.pdf", "/t/b.pdf"}));

    testsupport::Gancho pausa(&FrmEnviar::setPausaCopiadoMs, 0, -1); // at rest (-1): the standard pause
    v.frm.txtMensajeWhatsapp->setPlainText(QStringLiteral("copiame"));
    v.frm.CmdCopiar_Click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("copiame"));
    EXPECT_TRUE(v.frm.lblAviso->isHidden());

    v.e.ajuste(QStringLiteral("Web"), QStringLiteral("SitioDocumentos"), QStringLiteral("https://web.test"));
    v.frm.TC = QStringLiteral("pr");
    v.frm.GeneralinkPrespuesto = QStringLiteral("si");
    v.frm.setTexto(QStringLiteral("Mensaje"), QStringLiteral("Hola\r\n<a href='viejo'> 'x' </a>."));
    v.frm.txtfields_LostFocus(1);
    const QString m = v.frm.texto(QStringLiteral("Mensaje"));
    EXPECT_TRUE(m.startsWith(QStringLiteral("Hola\r\n\r\n\r\n<a href='https://web.test/ac/budget_file?id=")));
    EXPECT_TRUE(
        m.endsWith(QStringLiteral("&ib=106&idc=0'> 'LINK PARA VISUALIZAR Y FIRMAR NUESTRA PROPUESTA, AQUI' </a>.")));
    v.frm.TC = QStringLiteral("FC");
    v.frm.txtfields_LostFocus(1);
    EXPECT_EQ(v.frm.texto(QStringLiteral("Mensaje")), m);
}

TEST(Varios, ModoDePruebaAdjuntosYCorreoEspecial)
{
    Ventana v;
    ModGlobal::ParametroAdicional = QStringLiteral("email_prueba");
    v.frm.Unload();
    v.frm.Load();
    ModGlobal::ParametroAdicional.clear();
    EXPECT_EQ(v.frm.texto(QStringLiteral("Asunto")), QStringLiteral("MENSAJE DE PRUEBA ORBE VEX"));
    EXPECT_TRUE(v.frm.texto(QStringLiteral("Mensaje"))
                    .startsWith(QStringLiteral("Este es un mensaje de prueba para ajustar el envio de e-mail, si lo "
                                               "recibe le agradecira responder. \r\nMuchas gracias\r\n\r\n")));

    // Attachment chooser: two files of one folder, then a cancelled dialog.
    QTemporaryDir dir;
    testsupport::writeAll(dir.path() + QStringLiteral("/a.txt"), "a");
    testsupport::writeAll(dir.path() + QStringLiteral("/b.txt"), "b");
    v.modal.cambiar([&](QDialog *d) {
        if (auto *f = qobject_cast<QFileDialog *>(d)) {
            f->selectFile(QStringLiteral("\"a.txt\" \"b.txt\""));
            f->setDirectory(dir.path());
            return int(QDialog::Accepted);
        }
        return 0;
    });
    v.frm.txtAttach->clear();
    v.frm.cmdBrowse_Click();
    EXPECT_EQ(v.frm.txtAttach->text(), dir.path() + QStringLiteral("/a.txt;") + dir.path() + QStringLiteral("/b.txt"));
    v.modal.cambiar([](QDialog *) { return int(QDialog::Rejected); });
    v.frm.cmdBrowse_Click();
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Se canceló la selección de archivos."));
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Error"));
    EXPECT_EQ(v.frm.txtAttach->text(), dir.path() + QStringLiteral("/a.txt;") + dir.path() + QStringLiteral("/b.txt"));

    // An HTML page mailed to an account: lines joined, style sheet written.
    const QString html = dir.path() + QStringLiteral("/p.htm");
    testsupport::writeAll(html, "<p>uno</p>\r\n<p>dos</p>\r\n");
    v.frm.EnviarMail_Especial(QStringLiteral("C001"), html);
    EXPECT_TRUE(v.frm.MostrarAntes);
    EXPECT_EQ(v.frm.ArchivoWeb, html);
    EXPECT_EQ(v.frm.texto(QStringLiteral("Mensaje")), QStringLiteral("<p>uno</p><p>dos</p>"));
    EXPECT_EQ(v.frm.txtAttach->text(), html);
    EXPECT_TRUE(QFileInfo::exists(platform::workFolder().value_or(QString()) + QStringLiteral("Style_ZadeVARI.css")));
}

TEST(CambioDeModo, SubidaFallidaNoSeEnviaComoEnlace)
{
    Ventana v;
    ASSERT_TRUE(v.e.codigoCliente(QStringLiteral("fallo")));
    PruebaWeb web;
    ASSERT_TRUE(web.par->listo());
    web.ajustar(v.e, QStringLiteral("https://archivos.test"));
    v.frm.Unload();
    v.frm.Load();
    const QString pdf = web.dir.path() + QStringLiteral("/informe.pdf");
    testsupport::writeAll(pdf, "%PDF-1.4 prueba");
    v.frm.txtAttach->setText(pdf);
    v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Ranking"));
    v.frm.optMetodoEnvio_Click(1);
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Error en la subida: 500 - fallo"));
    EXPECT_TRUE(v.frm.LinkPublicado.isEmpty());
    EXPECT_FALSE(v.frm.txtMensajeWhatsapp->toPlainText().contains(QStringLiteral("Link del documento")));
    const auto r = v.registro();
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(
        r.first().value(QStringLiteral("Status")).toString().startsWith(QStringLiteral("ERROR AL SUBIR: informe.pdf")));
    EXPECT_EQ(r.first().value(QStringLiteral("CuentaEmail")).toString(), QStringLiteral("Whatsapp"));
}

TEST(CorreoVentana, MensajeOcultoEnviaElEnlaceDeLosAdjuntosPublicados)
{
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo());
    PruebaWeb web;
    ASSERT_TRUE(web.par->listo());
    Ventana v;
    ASSERT_TRUE(v.e.codigoCliente(QStringLiteral("00012")));
    web.ajustar(v.e, QStringLiteral("https://archivos.test"));
    v.cuentaSmtp(prueba.smtp->puerto, prueba.a.ca);
    const QString a = web.dir.path() + QStringLiteral("/uno.pdf"), b = web.dir.path() + QStringLiteral("/dos.txt");
    testsupport::writeAll(a, "%PDF uno");
    testsupport::writeAll(b, "dos");
    v.frm.txtAttach->setText(a + QLatin1Char(';') + b);
    v.frm.txtfields[3]->hide();
    v.frm.cmdSend_Click();
    const QStringList subidos = web.subidos();
    ASSERT_EQ(subidos.size(), 2);
    QString primero;
    for (const QString &s : subidos)
        if (!s.endsWith(QStringLiteral("/dos.txt")))
            primero = s;
    ASSERT_FALSE(primero.isEmpty());
    EXPECT_EQ(testsupport::readAll(primero), QByteArray("%PDF uno"));
    const Correo r = leerCorreo(prueba.smtp->eml());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.texto,
              QStringLiteral("Adjunto link con la informacion: https://archivos.test") + primero.mid(web.raiz.size()));
    EXPECT_EQ(r.adjuntos.size(), 2);
}

TEST(Tablas, ReglasDeEnvioAutomatico)
{
    Entorno e;
    ASSERT_TRUE(e.abierta);
    ASSERT_TRUE(e.ejecutar(QStringLiteral("DELETE FROM v_ma_email"))); // without the demo rules
    ASSERT_TRUE(e.ejecutar(
        QStringLiteral(
            "INSERT INTO v_ma_email (Evento, CodigoActivador, Baja, SinConfirmacion, De, Para, Asunto, Mensaje) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {QStringLiteral("Alta de factura"), QStringLiteral("FC;NC"), 0, QVariant(),
         QStringLiteral("ventas@corvix.test"), QStringLiteral("cobranzas@cliente.test"),
         QStringLiteral("Su comprobante "), QVariant()}));
    ASSERT_TRUE(e.ejecutar(
        QStringLiteral("INSERT INTO v_ma_email (Evento, CodigoActivador, Baja, SinConfirmacion) VALUES (?, ?, ?, ?)"),
        {QStringLiteral("Remitos dados de baja"), QStringLiteral("RM"), 1, 1}));
    // The automatic mailing's own query: rules in force for a document type.
    auto r = e.filas(QStringLiteral("select * from v_ma_email where codigoactivador like '%FC%' and baja = 0"));
    ASSERT_EQ(r.size(), 1);
    const QVariantMap &regla = r.first();
    EXPECT_EQ(regla.value(QStringLiteral("Evento")).toString(), QStringLiteral("Alta de factura"));
    EXPECT_TRUE(regla.contains(QStringLiteral("SinConfirmacion")));
    EXPECT_TRUE(regla.value(QStringLiteral("SinConfirmacion")).isNull());
    EXPECT_EQ(regla.value(QStringLiteral("De")).toString(), QStringLiteral("ventas@corvix.test"));
    EXPECT_EQ(regla.value(QStringLiteral("Para")).toString(), QStringLiteral("cobranzas@cliente.test"));
    EXPECT_EQ(regla.value(QStringLiteral("Asunto")).toString(), QStringLiteral("Su comprobante "));
    EXPECT_TRUE(regla.contains(QStringLiteral("Mensaje")));
    EXPECT_TRUE(
        e.filas(QStringLiteral("select * from v_ma_email where codigoactivador like '%RM%' and baja = 0")).isEmpty());
    // The e-mail lookup lists and searches the event.
    r = e.filas(QStringLiteral("SELECT Evento FROM V_MA_EMAIL WHERE Evento LIKE '%factura%'"));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.first().value(QStringLiteral("Evento")).toString(), QStringLiteral("Alta de factura"));
}

TEST(CorreoVentana, CadaDireccionEscritaRecibeONadaSeEnvia)
{
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo());
    struct Caso {
        const char *nombre;
        QString para;
        QString llegan; // recipients of the envelope, one a line ("" when nothing went)
        QString aviso;  // the operator's message ("" when none)
    };
    const QList<Caso> casos{
        {"tres_con_separadores_mezclados", QStringLiteral("a@x.test;b@y.test,c@z.test"),
         QStringLiteral("a@x.test\nb@y.test\nc@z.test\n"), QString()},
        {"con_nombre_y_blancos", QStringLiteral(" Ana <ana@x.test> ; b@y.test ;"),
         QStringLiteral("ana@x.test\nb@y.test\n"), QString()},
        {"una_mal_escrita", QStringLiteral("a@x.test; cliente@@ejemplo"), QString(),
         QStringLiteral("Dirección de correo no válida: cliente@@ejemplo\r\nNo se envió el correo.")},
        {"lista_con_blanco", QStringLiteral("a@x.test, b @y.test"), QString(),
         QStringLiteral("Dirección de correo no válida: b @y.test\r\nNo se envió el correo.")},
        {"una_rechazada_por_el_servidor", QStringLiteral("a@x.test; rechazado@ejemplo.test"), QString(),
         QStringLiteral("El envío del Email falló por las posibles razones:: \r\n"
                        "Dirección rechazada por el servidor: rechazado@ejemplo.test (550 5.1.1 mailbox unavailable)")},
        {"coma_en_nombre_entre_comillas", QStringLiteral("\"Perez, Juan\" <juan@x.test>; b@y.test"),
         QStringLiteral("juan@x.test\nb@y.test\n"), QString()},
    };
    int enviados = 0;
    for (const Caso &c : casos) {
        Ventana v;
        v.cuentaSmtp(prueba.smtp->puerto, prueba.a.ca);
        v.frm.MostrarAntes = true;
        v.frm.setTexto(QStringLiteral("Para"), c.para);
        v.frm.cmdSend_Click();
        if (c.llegan.isEmpty()) {
            EXPECT_FALSE(QFile::exists(prueba.smtp->eml(enviados + 1))) << c.nombre;
            ASSERT_EQ(v.msgs.count(), 1) << c.nombre;
            EXPECT_EQ(v.msgs.last().text, c.aviso) << c.nombre;
            for (const auto &fila : v.registro())
                EXPECT_NE(fila.value(QStringLiteral("Status")).toString(), QStringLiteral("OK")) << c.nombre;
            // A refusal of the server keeps its reason in the register.
            if (c.aviso.startsWith(QStringLiteral("El envío"))) {
                EXPECT_EQ(v.registro().value(0).value(QStringLiteral("Status")).toString(),
                          QStringLiteral("ERROR AL ENVIAR: ") + c.aviso.section(QStringLiteral("\r\n"), 1))
                    << c.nombre;
            }
            continue;
        }
        ++enviados;
        EXPECT_EQ(testsupport::readAll(prueba.smtp->carpeta + QStringLiteral("/%1.env").arg(enviados)),
                  QByteArray("ventas@corvix.test\n") + c.llegan.toUtf8())
            << c.nombre;
        const auto r = v.registro();
        ASSERT_EQ(r.size(), 1) << c.nombre;
        EXPECT_EQ(r.first().value(QStringLiteral("Status")).toString(), QStringLiteral("OK")) << c.nombre;
    }
}

TEST(CorreoVentana, SaltosDeLineaEnCabecerasSeRechazan)
{
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo());
    struct Caso {
        const char *nombre;
        QString de, deConfigurado, cuenta, aviso;
    };
    const QString cuenta = QStringLiteral("ventas@corvix.test");
    const QList<Caso> casos{
        {"de", QStringLiteral("jefe@corvix.test\r\nBcc: espia@x.test"), QString(), cuenta,
         QStringLiteral("No se envió el correo: \"De\" contiene un salto de línea.")},
        {"responder_a_configurado", QStringLiteral("Jefe"), QStringLiteral("jefe@corvix.test\nBcc: espia@x.test"),
         cuenta, QStringLiteral("No se envió el correo: \"Responder a\" contiene un salto de línea.")},
        {"nombre_de_cuenta", QStringLiteral("jefe@corvix.test"), QString(),
         QStringLiteral("ventas@corvix.test\r\nRCPT TO:<espia@x.test>"),
         QStringLiteral("No se envió el correo: \"Cuenta de correo\" contiene un salto de línea.")},
    };
    for (const Caso &c : casos) {
        Ventana v;
        v.cuentaSmtp(prueba.smtp->puerto, prueba.a.ca);
        v.e.configuracion(QStringLiteral("email_de"), c.deConfigurado);
        v.e.configuracion(QStringLiteral("email_usuario"), c.cuenta);
        v.frm.Unload();
        v.frm.Load();
        qobject_cast<QLineEdit *>(v.frm.campo(QStringLiteral("De")))->setText(c.de);
        v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
        v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Prueba"));
        v.frm.cmdSend_Click();
        ASSERT_EQ(v.msgs.count(), 1) << c.nombre;
        EXPECT_EQ(v.msgs.last().text, c.aviso) << c.nombre;
        EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador")) << c.nombre;
        EXPECT_TRUE(v.frm.cargada()) << c.nombre;
    }
    EXPECT_FALSE(QFile::exists(prueba.smtp->eml()));
}

TEST(Contactos, SoloDireccionesValidasYTrasUnEnvioCorrecto)
{
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo());
    const QStringList intentos{
        QStringLiteral("rechazado@ejemplo.test"), QStringLiteral("cliente@@ejemplo"), QStringLiteral("NULL"), QString(),
        QStringLiteral("a@x.test, b@y.test"),     QStringLiteral("solo@ejemplo.test")};
    Ventana v;
    Entorno *entorno = &v.e;
    const int antes = entorno->valor(QStringLiteral("SELECT COUNT(*) FROM MA_CONTACTOS")).toInt();
    for (const QString &para : intentos) {
        v.cuentaSmtp(prueba.smtp->puerto, prueba.a.ca);
        v.frm.setTexto(QStringLiteral("Para"), para);
        if (para == QStringLiteral("solo@ejemplo.test"))
            v.frm.TxtNombre->setText(QStringLiteral("Sola Contacto"));
        v.frm.cmdSend_Click();
    }
    const auto filas = entorno->filas(QStringLiteral("SELECT Email FROM MA_CONTACTOS ORDER BY Email"));
    QStringList guardadas;
    for (const auto &f : filas)
        guardadas << f.value(QStringLiteral("Email")).toString();
    EXPECT_EQ(filas.size() - antes, 3) << guardadas.join(QLatin1Char(' ')).toStdString();
    for (const QString &mala : {QStringLiteral("rechazado@ejemplo.test"), QStringLiteral("cliente@@ejemplo"),
                                QStringLiteral("NULL"), QStringLiteral("a@x.test, b@y.test")})
        EXPECT_FALSE(guardadas.contains(mala)) << mala.toStdString();
    EXPECT_TRUE(guardadas.contains(QStringLiteral("a@x.test")));
    EXPECT_TRUE(guardadas.contains(QStringLiteral("b@y.test")));
    EXPECT_EQ(
        entorno->valor(QStringLiteral("SELECT Nombre_y_Apellido FROM MA_CONTACTOS WHERE email = 'solo@ejemplo.test'"))
            .toString(),
        QStringLiteral("Sola Contacto"));
}

TEST(CorreoVentana, PrimerClicEnEnviarTrasEscribirParaNoSePierde)
{
    Ventana v;
    v.frm.show();
    QApplication::setActiveWindow(&v.frm);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v.frm));
    auto *para = qobject_cast<QLineEdit *>(v.frm.campo(QStringLiteral("Para")));
    para->setFocus();
    QTest::keyClicks(para, QStringLiteral("desconocido@ejemplo.test"));
    // A press on the button takes the focus from "Para" before the press is
    // handled; the release is still waiting in the queue. Nothing queued may
    // run inside that focus change, or the release would come before the press.
    bool corrioDentro = false;
    QTimer::singleShot(0, [&] { corrioDentro = true; });
    v.frm.cmdSend->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(corrioDentro);
    QTest::mouseClick(v.frm.cmdSend, Qt::LeftButton);
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Debe informar el asunto del mensaje"));
    // The contact boxes are still prepared for the address, once the click is done.
    QCoreApplication::processEvents();
    EXPECT_EQ(v.frm.TxtCargo->text(), QStringLiteral("Ingrese el Cargo"));
    v.frm.hide();
}

// The server refuses the recipient of a send without confirmation (the
// window not shown): the operator still reads why, in Spanish, and the
// register keeps the server's answer; silent mode only registers it.
TEST(CorreoVentana, RechazoDelServidorSeMuestraAunqueLaVentanaNoSeMostro)
{
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo());
    const QString motivo =
        QStringLiteral("Dirección rechazada por el servidor: rechazado@ejemplo.test (550 5.1.1 mailbox unavailable)");
    for (const bool silencioso : {false, true}) {
        Ventana v;
        v.cuentaSmtp(prueba.smtp->puerto, prueba.a.ca);
        v.frm.MostrarAntes = false;
        v.frm.pSilencioso = silencioso;
        v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("rechazado@ejemplo.test"));
        const sending::ResultadoEnvio envio = v.frm.cmdSend_Click();
        ASSERT_EQ(v.msgs.count(), silencioso ? 0 : 1);
        if (!silencioso) {
            EXPECT_EQ(v.msgs.last().text,
                      QStringLiteral("El envío del Email falló por las posibles razones:: \r\n") + motivo);
        }
        const auto r = v.registro();
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.first().value(QStringLiteral("Status")).toString(), QStringLiteral("ERROR AL ENVIAR: ") + motivo);
        EXPECT_FALSE(envio.ok);
        EXPECT_TRUE(envio.registrado);
        EXPECT_EQ(envio.text, motivo);
    }
    EXPECT_FALSE(QFile::exists(prueba.smtp->eml()));
}

// Leaving "Para" for the message does not move the typing into the
// contact's name: the name box asks by its prompt, the message typed goes
// out as the mail's body, and the new contact has no name.
// Tab goes through the window as it reads, row by row: "De", "Para" and its
// lookup, "Asunto", the attachments and their buttons, "Mensaje", the
// contact, then the buttons; the WhatsApp box likewise.
TEST(CorreoVentana, TabSigueLaPantalla)
{
    Ventana v;
    FrmEnviar &f = v.frm;
    struct Caso {
        const char *nombre;
        QList<QWidget *> enOrden;
    };
    const Caso casos[] = {
        {"correo",
         {f.campo(QStringLiteral("De")), f.campo(QStringLiteral("Para")), f.CmdConsultar,
          f.campo(QStringLiteral("Asunto")), f.txtAttach, f.cmdBrowse, f.CmdAbrir, f.campo(QStringLiteral("Mensaje")),
          f.TxtNombre, f.TxtCargo, f.TxtTelefono, f.cmdSend, f.cmdExit, f.ChkAutomatico}},
        {"whatsapp",
         {f.txtParaWhatsapp, f.txtMensajeWhatsapp, f.CmdCopiar, f.CmdBuscar, f.cmdPegar, f.cmdAbrirImg,
          f.campo(QStringLiteral("RutaImagen")), f.cmdEnviarWhatsapp, f.cmdSalir}},
    };
    for (const Caso &caso : casos) {
        // The widgets of the list in the order the focus chain reaches them
        // from the first one.
        QList<QWidget *> vistos;
        QWidget *w = caso.enOrden.first();
        for (int guard = 0; guard < 1000 && vistos.size() < caso.enOrden.size(); ++guard) {
            if (caso.enOrden.contains(w) && !vistos.contains(w))
                vistos << w;
            w = w->nextInFocusChain();
        }
        ASSERT_EQ(vistos.size(), caso.enOrden.size()) << caso.nombre;
        for (int i = 0; i < vistos.size(); ++i)
            EXPECT_EQ(vistos[i], caso.enOrden[i])
                << caso.nombre << " " << i << ": " << vistos[i]->objectName().toStdString() << " / "
                << caso.enOrden[i]->objectName().toStdString();
    }
}

TEST(CorreoVentana, LoEscritoTrasParaQuedaEnElMensaje)
{
    PruebaSmtp prueba(QStringLiteral("plain"));
    ASSERT_TRUE(prueba.smtp->par->listo());
    Ventana v;
    v.e.configuracion(QStringLiteral("eMail_SSL"), QStringLiteral("NO"));
    v.cuentaSmtp(prueba.smtp->puerto);
    v.frm.setTexto(QStringLiteral("Para"), QString());
    v.frm.setTexto(QStringLiteral("Mensaje"), QString());
    v.frm.show();
    v.frm.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&v.frm));
    QWidget *para = v.frm.campo(QStringLiteral("Para"));
    auto *mensaje = qobject_cast<QPlainTextEdit *>(v.frm.campo(QStringLiteral("Mensaje")));
    para->setFocus();
    QTest::keyClicks(para, QStringLiteral("nuevo.contacto@ejemplo.test"));
    QTest::mouseClick(mensaje->viewport(), Qt::LeftButton);
    QCoreApplication::processEvents(); // the contact lookup after leaving "Para"
    QTest::qWait(0);
    ASSERT_EQ(QApplication::focusWidget(), mensaje);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Hola Juan, va la factura."));
    EXPECT_EQ(v.frm.texto(QStringLiteral("Mensaje")), QStringLiteral("Hola Juan, va la factura."));
    EXPECT_EQ(v.frm.TxtNombre->text(), QStringLiteral("Ingrese el Nombre"));
    EXPECT_TRUE(v.frm.TxtNombre->property("ConPrompt").toBool());
    // Tab from "Para" does not land in the name either.
    para->setFocus();
    QTest::keyClick(para, Qt::Key_Tab);
    QTest::qWait(0);
    EXPECT_NE(QApplication::focusWidget(), v.frm.TxtNombre);
    v.frm.cmdSend_Click();
    EXPECT_EQ(v.msgs.count(), 0);
    const Correo r = leerCorreo(prueba.smtp->eml());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.texto.trimmed(), QStringLiteral("Hola Juan, va la factura."));
    const auto f = v.e.filas(QStringLiteral("SELECT * FROM MA_CONTACTOS WHERE email = 'nuevo.contacto@ejemplo.test'"));
    ASSERT_EQ(f.size(), 1);
    EXPECT_EQ(f.first().value(QStringLiteral("Nombre_y_Apellido")).toString(), QString());
}

// The window fits a 1366 x 768 screen in both modes, with every button of
// the mode inside it and the toolbar's captions whole.
TEST(CambioDeModo, LaVentanaCabeEnLaPantallaEnAmbosModos)
{
    Ventana v;
    v.frm.show();
    for (const int modo : {1, 0, 1}) {
        v.frm.optMetodoEnvio_Click(modo);
        QCoreApplication::processEvents();
        const int alto = v.frm.height();
        EXPECT_LE(alto, 728) << "modo " << modo; // 768 less the title bar and a margin
        EXPECT_LE(v.frm.minimumSizeHint().height(), 728) << "modo " << modo;
        EXPECT_LE(v.frm.width(), 1366);
        const QList<QPushButton *> botones = modo == 1
            ? QList<QPushButton *>{v.frm.cmdEnviarWhatsapp, v.frm.cmdSalir, v.frm.CmdCopiar, v.frm.CmdBuscar}
            : QList<QPushButton *>{v.frm.cmdSend, v.frm.cmdExit, v.frm.CmdConsultar, v.frm.cmdBrowse};
        for (QPushButton *b : botones) {
            ASSERT_TRUE(b->isVisible()) << b->objectName().toStdString();
            const QRect r(b->mapTo(&v.frm, QPoint(0, 0)), b->size());
            EXPECT_TRUE(v.frm.rect().contains(r)) << b->objectName().toStdString() << " modo " << modo;
        }
        for (int i = 0; i < v.frm.UtilVex1->Count(); ++i) {
            if (v.frm.UtilVex1->item(i).visible) {
                EXPECT_EQ(v.frm.UtilVex1->item(i).textoMostrado.simplified(),
                          v.frm.UtilVex1->item(i).caption.simplified())
                    << v.frm.UtilVex1->item(i).caption.toStdString();
            }
        }
    }
    v.frm.hide();
}

// An emoji in the WhatsApp message reaches the send link whole, as UTF-8.
TEST(Whatsapp, EmojiEnElEnlaceDeEnvio)
{
    Ventana v;
    v.e.ajuste(QStringLiteral("WhatsApp"), QStringLiteral("DireccionEnvio"), QStringLiteral("https://wa.test"));
    v.frm.Unload();
    v.frm.Load();
    QStringList abiertos;
    auto apertura = testsupport::aperturas([&](const QString &d, int) { abiertos << d; });
    v.frm.optMetodoEnvio_Click(1);
    v.frm.txtParaWhatsapp->setText(QStringLiteral("11 4444-5555"));
    v.frm.txtMensajeWhatsapp->setPlainText(QStringLiteral("Gracias 😀👍"));
    v.frm.cmdEnviarWhatsapp_Click();
    ASSERT_EQ(abiertos.size(), 1);
    EXPECT_EQ(abiertos.last(),
              QStringLiteral("https://wa.test/send?phone=%2B5491144445555&text=Gracias%20%F0%9F%98%80%F0%9F%91%8D"));
    const QString texto = abiertos.last().section(QStringLiteral("&text="), 1);
    EXPECT_EQ(QUrl::fromPercentEncoding(texto.toLatin1()), QStringLiteral("Gracias 😀👍"));
    EXPECT_EQ(v.registro().value(0).value(QStringLiteral("Mensaje")).toString(), QStringLiteral("Gracias 😀👍"));
}

// ---------------------------------------------------------------------------
// Another station holding the database (a connection of the test's own with
// BEGIN EXCLUSIVE): each of the window's tasks waits once for the window's
// short limit and asks once; Cancelar ends it with nothing more written or
// shown. The waits are counted by the data layer, never timed.

namespace {

const QString kPreguntaOcupada = QStringLiteral("La base de datos está en uso por otro usuario o proceso.");

// Runs `tarea` with the database held, answering the busy question
// `respuesta` (Reintentar after the other station is done); the waits it
// began.
size_t conLaBaseOcupada(Ventana &v, int respuesta, const std::function<void()> &tarea)
{
    EXPECT_TRUE(v.e.tomarBase(v.msgs, respuesta));
    const size_t antes = ado::sqliteBusyWaits();
    tarea();
    const size_t esperas = ado::sqliteBusyWaits() - antes;
    v.e.soltarBase();
    v.msgs.onShow = {};
    EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
    return esperas;
}

} // namespace

// The register row of a WhatsApp send under the lock: the question says what
// Cancelar does there; Cancelar keeps the row on the station (nothing more
// shown) and it goes in once the database is free; Reintentar after the
// release writes it at once.
TEST(BaseOcupada, FilaDelRegistroUnaEsperaCortaYCancelarLaDejaPendiente)
{
    Ventana v;
    auto apertura = testsupport::aperturas([](const QString &, int) {}, true);
    v.frm.optMetodoEnvio_Click(1);
    v.frm.txtParaWhatsapp->setText(QStringLiteral("11 4444-5555"));
    v.frm.txtMensajeWhatsapp->setPlainText(QStringLiteral("Hola"));
    DB_Dll &db = DB_Dll::Main();
    for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
        SCOPED_TRACE(respuesta == vb::vbCancel ? "Cancelar" : "Reintentar");
        const int antes = int(v.registro().size());
        EXPECT_EQ(conLaBaseOcupada(v, respuesta, [&] { v.frm.cmdEnviarWhatsapp_Click(); }), 1u);
        ASSERT_EQ(v.msgs.count(), 1); // the question, and no «RegistrarEnvio» box after it
        EXPECT_TRUE(v.msgs.last().text.startsWith(kPreguntaOcupada));
        EXPECT_TRUE(v.msgs.last().text.contains(QStringLiteral("Falta grabar el registro del envío.")));
        EXPECT_TRUE(v.e.otraEstacionEscribeAlInstante());
        if (respuesta == vb::vbCancel) {
            EXPECT_EQ(v.registro().size(), antes);
            ASSERT_EQ(sending::filasRegistroPendientes(db).size(), 1);
            // the database free: the row kept goes in, as the next try does
            EXPECT_EQ(sending::escribirRegistrosPendientes(db), 1);
        }
        EXPECT_TRUE(sending::filasRegistroPendientes(db).isEmpty());
        const auto r = v.registro();
        ASSERT_EQ(r.size(), antes + 1);
        EXPECT_EQ(r.last().value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
        EXPECT_EQ(r.last().value(QStringLiteral("Para")).toString(), QStringLiteral("1144445555"));
    }
}

// Leaving "Para" reads whether the address is a known contact. Under the
// lock: one wait for the window's short limit and one question; Cancelar
// leaves the contact's boxes as they were (an address that could not be read
// is no new contact) and shows nothing more; Reintentar after the release
// reads it.
TEST(BaseOcupada, SalirDeParaUnaEsperaYUnaPregunta)
{
    Ventana v;
    v.contactoConocido();
    v.frm.txtfields_LostFocus(1);
    ASSERT_EQ(v.frm.TxtNombre->text(), QStringLiteral("Cliente"));
    for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
        SCOPED_TRACE(respuesta == vb::vbCancel ? "Cancelar" : "Reintentar");
        v.frm.TxtCargo->setText(QStringLiteral("Ventas"));
        EXPECT_EQ(conLaBaseOcupada(v, respuesta, [&] { v.frm.txtfields_LostFocus(1); }), 1u);
        ASSERT_EQ(v.msgs.count(), 1);
        EXPECT_TRUE(v.msgs.last().text.startsWith(kPreguntaOcupada));
        EXPECT_EQ(v.frm.TxtNombre->text(), QStringLiteral("Cliente"));
        EXPECT_EQ(v.frm.TxtCargo->text(),
                  respuesta == vb::vbCancel ? QStringLiteral("Ventas") : QStringLiteral("Compras"));
        EXPECT_TRUE(v.e.otraEstacionEscribeAlInstante());
        EXPECT_FALSE(DB_Dll::enTareaDeVentana());
    }
}

// The addresses' lookup ("[F5] Consultar") under the lock: one wait for the
// window's short limit and one question; Cancelar shows nothing more and
// "Para" keeps what the operator wrote.
TEST(BaseOcupada, ConsultaDeDireccionesCanceladaDejaElPara)
{
    Ventana v;
    lookup::DialogoConsultaQt dialogo;
    platform::setDialogoConsulta(&dialogo);
    const testsupport::AlSalir quitar([] { platform::setDialogoConsulta(nullptr); });
    v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
    EXPECT_EQ(conLaBaseOcupada(v, vb::vbCancel, [&] { v.frm.CmdConsultar_Click(); }), 1u);
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_TRUE(v.msgs.last().text.startsWith(kPreguntaOcupada));
    EXPECT_EQ(v.frm.texto(QStringLiteral("Para")), QStringLiteral("cliente@ejemplo.test"));
    EXPECT_TRUE(v.e.otraEstacionEscribeAlInstante());
}

// A mail send whose settings are read under the lock: Cancelar sends nothing,
// writes no row and shows nothing more; the window's load cancelled the same
// way does not open the window.
TEST(BaseOcupada, EnvioYCargaCanceladosNoEnvianNiAbrenNada)
{
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo());
    Ventana v;
    v.cuentaSmtp(prueba.smtp->puerto, prueba.a.ca);
    sending::ResultadoEnvio r;
    EXPECT_EQ(conLaBaseOcupada(v, vb::vbCancel, [&] { r = v.frm.cmdSend_Click(); }), 1u);
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_TRUE(v.msgs.last().text.startsWith(kPreguntaOcupada));
    EXPECT_TRUE(r.cancelado);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(QFile::exists(prueba.smtp->eml()));
    EXPECT_TRUE(v.registro().isEmpty());
    EXPECT_TRUE(v.frm.cmdSend->isEnabled());
    EXPECT_EQ(v.avisos, 0);

    v.frm.Unload();
    int resultado = -1;
    EXPECT_EQ(conLaBaseOcupada(v, vb::vbCancel, [&] { resultado = v.frm.Show(); }), 1u);
    EXPECT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(resultado, int(QDialog::Rejected));
    EXPECT_TRUE(v.frm.cargaCancelada());
    EXPECT_FALSE(v.frm.cargada());
    // the database free again, the window loads as ever
    v.frm.Load();
    EXPECT_FALSE(v.frm.cargaCancelada());
    EXPECT_EQ(v.frm.UsuarioCorreo, QStringLiteral("ventas@corvix.test"));
}

// ---------------------------------------------------------------------------
// The register of a mail the server took, while another station holds the
// database in a way that lets the send read (a writer's reserved lock, a
// plain read transaction): the mail goes, its row meets the lock. The
// question says the mail went and its row is pending; Cancelar keeps the
// row on the station with nothing more than the mail's own notice, no lock
// is left behind, and the row goes in once the database is free;
// Reintentar after the release writes it at once.

namespace {

// A known contact (the send writes none) and no default message (none is
// saved): the send's only write after the mail is its register row.
void soloElRegistroEscribe(Ventana &v)
{
    v.e.ejecutar(QStringLiteral("INSERT INTO MA_CONTACTOS (Nombre_y_Apellido, email) VALUES ('Cliente', ?)"),
                 {QStringLiteral("cliente@ejemplo.test")});
    v.frm.setTexto(QStringLiteral("Mensaje"), QString());
}

} // namespace

TEST(RegistroPendiente, CorreoEnviadoConLaBaseOcupadaQuedaPendienteYSeGrabaAlLiberarse)
{
    using T = testsupport::EntornoDemo::Tenencia;
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo());
    int correos = 0;
    for (const T tenencia : {T::Reservada, T::Lectura}) {
        for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
            SCOPED_TRACE(testsupport::EntornoDemo::caso(tenencia, respuesta));
            Ventana v;
            v.cuentaSmtp(prueba.smtp->puerto, prueba.a.ca);
            soloElRegistroEscribe(v);
            DB_Dll &db = DB_Dll::Main();
            ASSERT_TRUE(v.e.tomarBase(v.msgs, respuesta, tenencia));
            const size_t antes = ado::sqliteBusyWaits();
            const sending::ResultadoEnvio r = v.frm.cmdSend_Click();
            EXPECT_EQ(ado::sqliteBusyWaits() - antes, 1u);
            EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
            v.e.soltarBase();
            // the server took the mail
            ++correos;
            EXPECT_TRUE(QFile::exists(prueba.smtp->eml(correos)));
            EXPECT_TRUE(r.ok);
            ASSERT_EQ(v.msgs.count(), 1);
            EXPECT_TRUE(v.msgs.last().text.startsWith(kPreguntaOcupada));
            EXPECT_TRUE(
                v.msgs.last().text.contains(QStringLiteral("El correo ya se envió; falta grabar su registro.")));
            EXPECT_TRUE(v.msgs.last().text.contains(QStringLiteral("Cancelar para grabarlo cuando la base de datos")));
            EXPECT_FALSE(v.msgs.last().text.contains(QStringLiteral("dejar la operación sin hacer")));
            EXPECT_TRUE(v.e.otraEstacionEscribeAlInstante());
            if (respuesta == vb::vbCancel) {
                EXPECT_TRUE(v.registro().isEmpty());
                ASSERT_EQ(sending::filasRegistroPendientes(db).size(), 1);
                auto *tmr = QCoreApplication::instance()->findChild<QTimer *>(QStringLiteral("TmrRegistroPendiente"));
                ASSERT_NE(tmr, nullptr);
                EXPECT_TRUE(tmr->isActive()); // tried again while the program runs
                EXPECT_EQ(sending::escribirRegistrosPendientes(db), 1);
            }
            EXPECT_TRUE(sending::filasRegistroPendientes(db).isEmpty());
            const auto filas = v.registro();
            ASSERT_EQ(filas.size(), 1);
            EXPECT_EQ(filas.first().value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
            EXPECT_EQ(filas.first().value(QStringLiteral("Para")).toString(), QStringLiteral("cliente@ejemplo.test"));
            EXPECT_EQ(filas.first().value(QStringLiteral("Asunto")).toString(), QStringLiteral("Prueba"));
        }
    }
}

// A row kept for another installation's database stays where it is: it is
// written only into the database it was kept for.
TEST(RegistroPendiente, SoloEnLaBaseParaLaQueSeGuardo)
{
    Ventana v;
    DB_Dll &db = DB_Dll::Main();
    const QString otra = db.gDBName;
    db.gDBName = QStringLiteral("OTRA_BASE");
    const QString archivo = sending::guardarFilaRegistro(
        db,
        {QStringLiteral("de@x.test"), QStringLiteral("para@x.test"), QStringLiteral("Asunto"), QString(), QString(),
         QString(), QStringLiteral("2026-01-02 03:04:05"), QStringLiteral("ADMIN"), QString(), QString(),
         QStringLiteral("OK"), QString(), QString(), QStringLiteral("E")});
    db.gDBName = otra;
    ASSERT_FALSE(archivo.isEmpty());
    EXPECT_TRUE(sending::filasRegistroPendientes(db).isEmpty());
    EXPECT_EQ(sending::escribirRegistrosPendientes(db), 0);
    EXPECT_TRUE(QFile::exists(archivo));
    EXPECT_TRUE(v.registro().isEmpty());
}

// Run only as a child process of RegistroPendiente.SobreviveAUnFinForzado:
// another station (a connection of its own) holds the demo database of the
// program folder RP_REGISTRO_CARPETA; the mail's register row is written
// (what the send runs once the server took the mail) and the child stops at
// the busy question, where the parent kills it.
TEST(RegistroHijo, FilaDeUnCorreoEnviadoHastaLaPregunta)
{
    const QString carpeta = qEnvironmentVariable("RP_REGISTRO_CARPETA");
    if (carpeta.isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    const testsupport::EntornoHijo entorno(carpeta);
    ASSERT_TRUE(testsupport::EntornoDemo::abrirPrincipal());
    ModGlobal::UsuarioLogeado = QStringLiteral("ADMIN");
    ModGlobal::TablaConfiguracion = QStringLiteral("ta_configuracion");
    FrmEnviar frm;
    frm.Load();
    frm.setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
    frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
    frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Enviado antes del fin"));
    QSqlDatabase otra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("registro_hijo_otra"));
    otra.setDatabaseName(carpeta + QStringLiteral("/db/CORVIX_DEMO.sqlite"));
    ASSERT_TRUE(otra.open());
    ASSERT_TRUE(QSqlQuery(otra).exec(QStringLiteral("BEGIN EXCLUSIVE")));
    platform::ScriptedMessages msgs;
    msgs.onShow = [&](const platform::RecordedMessage &) {
        // the row is kept on the station: the parent may kill now
        testsupport::writeAll(carpeta + QStringLiteral("/en_la_pregunta"), QByteArrayLiteral("1"));
        QEventLoop().exec(); // until the parent kills the process
        return vb::vbCancel;
    };
    frm.EnvioCorrecto();
    ADD_FAILURE() << "the parent did not end the process";
}

TEST(RegistroPendiente, SobreviveAUnFinForzadoYSeGrabaAlIniciar)
{
    Ventana v;
    const QString carpeta = v.e.carpeta();
    QProcess hija;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RP_REGISTRO_CARPETA"), carpeta);
    env.insert(QStringLiteral("RP_CORVIX_DATA"), platform::privateDataFolder());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    hija.setProcessEnvironment(env);
    hija.setProcessChannelMode(QProcess::MergedChannels);
    hija.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=RegistroHijo.*")});
    // the child stops at the question, its row kept; then it is killed (SIGKILL: no handler, no clean-up)
    const QString marca = carpeta + QStringLiteral("/en_la_pregunta");
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marca) || hija.state() == QProcess::NotRunning; }, 240000))
        << hija.readAll().toStdString();
    ASSERT_TRUE(QFile::exists(marca)) << hija.readAll().toStdString();
    hija.kill();
    ASSERT_TRUE(hija.waitForFinished(60000));
    EXPECT_EQ(hija.exitStatus(), QProcess::CrashExit);
    // the killed station's lock is gone with it; its row is on the station, not in the database
    EXPECT_TRUE(v.e.otraEstacionEscribeAlInstante());
    DB_Dll &db = DB_Dll::Main();
    EXPECT_TRUE(v.registro().isEmpty());
    ASSERT_EQ(sending::filasRegistroPendientes(db).size(), 1);
    // the next start writes it (the window's load step; here its call)
    EXPECT_EQ(sending::escribirRegistrosPendientes(db), 1);
    const auto filas = v.registro();
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas.first().value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
    EXPECT_EQ(filas.first().value(QStringLiteral("Asunto")).toString(), QStringLiteral("Enviado antes del fin"));
    EXPECT_TRUE(sending::filasRegistroPendientes(db).isEmpty());
}

// Publishing the attachment for WhatsApp while another station holds the
// statistics database, where the customer code is kept (each way it can be
// held): one short wait and one question, which says what Cancelar leaves.
// Cancelar publishes nothing, never says the code is missing, asks nothing
// more, leaves the message without a link and the failed upload in the
// register (kept until the database takes it); Reintentar after the release
// publishes and the link goes into the message.
TEST(BaseOcupada, PublicacionUnaEsperaUnaPreguntaYElMotivoCierto)
{
    using T = testsupport::EntornoDemo::Tenencia;
    PruebaWeb web;
    ASSERT_TRUE(web.par->listo());
    for (const T tenencia : testsupport::EntornoDemo::kTenencias) {
        for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
            SCOPED_TRACE(testsupport::EntornoDemo::caso(tenencia, respuesta));
            Ventana v;
            ASSERT_TRUE(v.e.codigoCliente(QStringLiteral("C00049")));
            web.ajustar(v.e, QStringLiteral("https://archivos.test"));
            v.frm.Unload();
            v.frm.Load(); // with the publishing settings
            const QString adjunto = web.dir.path() + QStringLiteral("/ranking.pdf");
            testsupport::writeAll(adjunto, "%PDF ranking");
            v.frm.txtAttach->setText(adjunto);
            // the published name carries the second it was published in: start from no file
            QDir(web.raiz + QStringLiteral("/Clientes")).removeRecursively();
            const int subidosAntes = 0;
            const QString qm = QStringLiteral("QM_ESTADISTICAS");
            ASSERT_TRUE(v.e.tomarBase(v.msgs, respuesta, tenencia, qm));
            const size_t antes = ado::sqliteBusyWaits();
            v.frm.optMetodoEnvio_Click(1);
            const size_t esperas = ado::sqliteBusyWaits() - antes;
            v.e.soltarBase(qm);
            EXPECT_TRUE(v.e.otraEstacionEscribeAlInstante(qm));
            EXPECT_TRUE(v.e.otraEstacionEscribeAlInstante());
            const QString mensaje = v.frm.txtMensajeWhatsapp->toPlainText();
            if (tenencia != T::Exclusiva) {
                // a reader of the code is not held back by a writer's lock nor by a reader
                EXPECT_EQ(esperas, 0u);
                EXPECT_EQ(v.msgs.count(), 0);
                EXPECT_EQ(int(web.subidos().size()), subidosAntes + 1);
                EXPECT_TRUE(mensaje.contains(QStringLiteral("Link del documento : https://archivos.test")));
                continue;
            }
            EXPECT_EQ(esperas, 1u);
            EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
            ASSERT_EQ(v.msgs.count(), 1); // no «Debe configurar el codigo de cliente!», no second question
            EXPECT_TRUE(v.msgs.last().text.startsWith(kPreguntaOcupada));
            EXPECT_TRUE(v.msgs.last().text.contains(QStringLiteral("El documento todavía no se publicó.")));
            if (respuesta == vb::vbCancel) {
                EXPECT_EQ(int(web.subidos().size()), subidosAntes);
                EXPECT_FALSE(mensaje.contains(QStringLiteral("Link del documento")));
                // the failed upload is in the register, kept until the database takes it
                EXPECT_EQ(sending::escribirRegistrosPendientes(DB_Dll::Main()), 1);
                const auto r = v.registro();
                ASSERT_EQ(r.size(), 1);
                EXPECT_TRUE(r.first()
                                .value(QStringLiteral("Status"))
                                .toString()
                                .startsWith(QStringLiteral("ERROR AL SUBIR: ")));
            } else {
                EXPECT_EQ(int(web.subidos().size()), subidosAntes + 1);
                EXPECT_TRUE(mensaje.contains(QStringLiteral("Link del documento : https://archivos.test")));
                EXPECT_TRUE(v.registro().isEmpty());
            }
        }
    }
}

// The window's load and a mail send (with a message, which is kept as the
// default one before the mail goes) under each way another station holds the
// database: the load only reads, so only an exclusive lock holds it back; the
// send is held back by any lock once it writes. Held back: one wait for the
// window's short limit and one question; Cancelar sends nothing, writes
// nothing, shows nothing more and leaves no lock; Reintentar after the
// release sends the mail and writes its row.
TEST(BaseOcupada, CargaYEnvioBajoCadaTenencia)
{
    using T = testsupport::EntornoDemo::Tenencia;
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo());
    int correos = 0;
    for (const T tenencia : testsupport::EntornoDemo::kTenencias) {
        for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
            SCOPED_TRACE(testsupport::EntornoDemo::caso(tenencia, respuesta));
            Ventana v;
            v.cuentaSmtp(prueba.smtp->puerto, prueba.a.ca);
            v.frm.Unload();
            // the load
            ASSERT_TRUE(v.e.tomarBase(v.msgs, respuesta, tenencia));
            size_t antes = ado::sqliteBusyWaits();
            v.frm.Load();
            v.e.soltarBase();
            const bool cargaRetenida = tenencia == T::Exclusiva;
            EXPECT_EQ(ado::sqliteBusyWaits() - antes, cargaRetenida ? 1u : 0u);
            EXPECT_EQ(v.msgs.count(), cargaRetenida ? 1 : 0);
            EXPECT_EQ(v.frm.cargaCancelada(), cargaRetenida && respuesta == vb::vbCancel);
            EXPECT_TRUE(v.e.otraEstacionEscribeAlInstante());
            v.frm.Unload();
            v.frm.Load();
            v.frm.setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
            v.frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
            v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Prueba"));
            v.frm.setTexto(QStringLiteral("Mensaje"), QStringLiteral("Adjunto el ranking."));
            // the send
            const auto filasAntes = v.registro().size();
            ASSERT_TRUE(v.e.tomarBase(v.msgs, respuesta, tenencia));
            antes = ado::sqliteBusyWaits();
            const sending::ResultadoEnvio r = v.frm.cmdSend_Click();
            const size_t esperas = ado::sqliteBusyWaits() - antes;
            v.e.soltarBase();
            EXPECT_LE(esperas, 1u);
            if (esperas > 0) {
                EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
            }
            ASSERT_EQ(v.msgs.count(), 1);
            EXPECT_TRUE(v.msgs.last().text.startsWith(kPreguntaOcupada));
            EXPECT_TRUE(v.e.otraEstacionEscribeAlInstante());
            if (respuesta == vb::vbCancel) {
                EXPECT_TRUE(r.cancelado);
                EXPECT_FALSE(QFile::exists(prueba.smtp->eml(correos + 1)));
                EXPECT_EQ(v.registro().size(), filasAntes);
                EXPECT_TRUE(sending::filasRegistroPendientes(DB_Dll::Main()).isEmpty());
            } else {
                ++correos;
                EXPECT_TRUE(r.ok);
                EXPECT_TRUE(QFile::exists(prueba.smtp->eml(correos)));
                EXPECT_EQ(v.registro().size(), filasAntes + 1);
            }
        }
    }
}
