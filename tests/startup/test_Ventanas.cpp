// The connection window and its list file, the desktop shortcut, the
// progress notice, the timed message box and window styling.
#include "DB_Dll.h"
#include "Dll_Display.h"
#include "Estilo.h"
#include "FrmMsgBox.h"
#include "IniFile.h"
#include "LBM_Common.h"
#include "LineaComando.h"
#include "ModErrores.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "PasswordCodec.h"
#include "SysInfo.h"
#include "TestSupport.h"
#include "TextCodec1252.h"
#include "frmAcceso.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// ---------- BASES.TXT ----------

TEST(BasesTxt, EscribeYLeeWindows1252ConClavesCodificadas)
{
    // BASES.TXT lives in the temporary program folder. The exact byte comparison below requires
    // that folder to start without one.
    testsupport::TempProgramFolder pf(false);
    // nombreConexion upper-cases the base and keeps the server only up to ':', which gives
    // "GESTIÓN / SRV01". The server field itself keeps the port.
    ASSERT_TRUE(LBM_Common::AgregarBaseTXT(
        LBM_Common::nombreConexion(QStringLiteral("gestión"), QStringLiteral("srv01:1450")), QStringLiteral("gestión"),
        QStringLiteral("gestión"), QStringLiteral("clave1"), QStringLiteral("srv01:1450"), false));
    // With the last argument true the server is stored with '#' appended, and it reads back that
    // way as part of the server field.
    ASSERT_TRUE(LBM_Common::AgregarBaseTXT(QStringLiteral("VENTAS / ORA1"), QStringLiteral("VENTAS"),
                                           QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("ORA1"), true));
    // Each entry becomes one CRLF-ended line with five comma-separated fields: name, base, user,
    // encoded password and server. The whole file is encoded as Windows-1252, not UTF-8.
    const QByteArray esperado = platform::toWindows1252(
        QStringLiteral("GESTIÓN / SRV01,gestión,gestión,") + platform::passwordEncode(QStringLiteral("clave1"))
        + QStringLiteral(",srv01:1450\r\nVENTAS / ORA1,VENTAS,u,") + platform::passwordEncode(QStringLiteral("p"))
        + QStringLiteral(",ORA1#\r\n"));
    const QByteArray bytes = testsupport::readAll(pf.file(QStringLiteral("BASES.TXT")));
    EXPECT_EQ(bytes, esperado);
    EXPECT_TRUE(bytes.contains(char(0xD3))); // "Ó" in Windows-1252
    // leerBases returns the entries in file order. The password stays encoded until passwordDecode
    // is applied.
    const QList<RegistroBase> r = LBM_Common::leerBases(pf.file(QStringLiteral("BASES.TXT")));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].nombre, QStringLiteral("GESTIÓN / SRV01"));
    EXPECT_EQ(r[0].servidor, QStringLiteral("srv01:1450"));
    EXPECT_EQ(platform::passwordDecode(r[0].clave), QStringLiteral("clave1"));
    EXPECT_EQ(r[1].servidor, QStringLiteral("ORA1#"));
}

TEST(BasesTxt, UltimaLineaSinFinRecibeUnCR)
{
    testsupport::TempProgramFolder pf(false);
    // This existing file has no line end after its last entry.
    testsupport::writeAll(pf.file(QStringLiteral("BASES.TXT")), "A / S,A,A,00,S");
    ASSERT_TRUE(LBM_Common::AgregarBaseTXT(QStringLiteral("B / S"), QStringLiteral("B"), QStringLiteral("B"),
                                           QStringLiteral("x"), QStringLiteral("S"), false));
    const QByteArray bytes = testsupport::readAll(pf.file(QStringLiteral("BASES.TXT")));
    // Before appending, AgregarBaseTXT closes the unfinished line with a lone CR, and leerBases
    // still splits the file into two entries.
    EXPECT_TRUE(bytes.startsWith("A / S,A,A,00,S\rB / S,B,B,"));
    const QList<RegistroBase> r = LBM_Common::leerBases(pf.file(QStringLiteral("BASES.TXT")));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[1].nombre, QStringLiteral("B / S"));
}

TEST(BasesTxt, CamposEntreComillasYNombreEnBlanco)
{
    testsupport::TempProgramFolder pf(false);
    // A quoted field may contain commas, and blanks around fields are dropped.
    testsupport::writeAll(pf.file(QStringLiteral("BASES.TXT")), "\"X, Y / S\" , db , u , 00 , S\r\n ,D2,U2,00,S2\r\n");
    const QList<RegistroBase> r = LBM_Common::leerBases(pf.file(QStringLiteral("BASES.TXT")));
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].nombre, QStringLiteral("X, Y / S"));
    EXPECT_EQ(r[0].base, QStringLiteral("db"));
    // A blank name reads as an empty string, yet the line still counts as an entry.
    EXPECT_EQ(r[1].nombre, QString());
    EXPECT_EQ(r[1].base, QStringLiteral("D2"));
}

// A line with a field too many or too few is skipped whole and named; the
// entries after it keep their own fields (they used to run on from the bad
// line, every later entry shifted). A file saved with a byte-order mark
// keeps its first name whole.
TEST(BasesTxt, LineaQueNoEsUnaConexionSeSaltaYSeNombra)
{
    testsupport::TempProgramFolder pf(false);
    const QString ruta = pf.file(QStringLiteral("BASES.TXT"));
    testsupport::writeAll(ruta,
                          "\xEF\xBB\xBF"
                          "A / S,A,ua,00,S\r\n"
                          "B / S,B,ub,00,S,extra\r\n"
                          "\r\n"
                          "C / S,C,uc,00,S\r\n"
                          "D / S,D,ud\n"
                          "E / S,E,ue,00,S:1450\r\n");
    // When given a list, leerBases records each rejected line's number and field count in it.
    QList<LBM_Common::LineaDescartada> descartadas;
    const QList<RegistroBase> r = LBM_Common::leerBases(ruta, &descartadas);
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].nombre, QStringLiteral("A / S"));
    EXPECT_EQ(r[1].nombre, QStringLiteral("C / S"));
    EXPECT_EQ(r[1].usuario, QStringLiteral("uc"));
    EXPECT_EQ(r[2].nombre, QStringLiteral("E / S"));
    EXPECT_EQ(r[2].servidor, QStringLiteral("S:1450"));
    ASSERT_EQ(descartadas.size(), 2);
    // Line numbers start at 1 and include the empty third line, which is skipped silently and not
    // listed.
    EXPECT_EQ(descartadas[0].linea, 2);
    EXPECT_EQ(descartadas[0].campos, 6);
    EXPECT_EQ(descartadas[1].linea, 5);
    EXPECT_EQ(descartadas[1].campos, 3);
    // The notice names the file and lists each rejected line as "number (count datos)", in file
    // order.
    const QString texto = QStringLiteral("Estas líneas del archivo \"") + ruta
        + QStringLiteral("\" no tienen los cinco datos de una conexión y no se usan: 2 (6 datos), 5 (3 datos).");
    EXPECT_EQ(LBM_Common::textoLineasDescartadas(ruta, descartadas), texto);

    // The connection window offers the good ones and names the others, once.
    platform::ScriptedMessages msgs;
    {
        // Building frmAcceso reads BASES.TXT from the program folder, and the list shows the three
        // good entries in file order.
        frmAcceso w;
        ASSERT_EQ(w.lstBases->count(), 3);
        EXPECT_EQ(w.lstBases->item(1)->text(), QStringLiteral("C / S"));
    }
    // The notice count is checked only after a second window has been built, so that second window
    // must not add a notice.
    frmAcceso otra;
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text, texto);
    EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso al Operador"));
}

// ---------- frmAcceso ----------

TEST(FrmAcceso, SinListaMuestraTextosGuiaQueNoCuentan)
{
    // Without a BASES.TXT the text fields hold only placeholder text. The port defaults to 1433,
    // the password is masked, and the window starts frameless and not accepted.
    testsupport::TempProgramFolder pf(false);
    frmAcceso w;
    EXPECT_EQ(w.lstBases->count(), 0);
    EXPECT_EQ(w.TxtUserId->placeholderText(), QStringLiteral("Ingrese el usuario"));
    EXPECT_EQ(w.TxtDbName->placeholderText(), QStringLiteral("ingrese el nombre de la base de datos"));
    EXPECT_EQ(w.TxtServidor->placeholderText(), QStringLiteral("ingrese el nombre del servidor e instancia"));
    EXPECT_TRUE(w.TxtUserId->text().isEmpty());
    EXPECT_EQ(w.TxtUserPassword->echoMode(), QLineEdit::Password);
    EXPECT_EQ(w.TxtPuerto->text(), QStringLiteral("1433"));
    EXPECT_EQ(w.CboPlataformaDB->itemText(1), QStringLiteral("ORACLE"));
    EXPECT_FALSE(w.Aceptar);
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
}

TEST(FrmAcceso, ListaSeleccionaPrimeraYSeparaElPuerto)
{
    testsupport::TempProgramFolder pf(false);
    // The server "srv01:1450" is stored whole. The window splits it into an upper-cased server
    // name and a port.
    LBM_Common::AgregarBaseTXT(QStringLiteral("GESTION / SRV01"), QStringLiteral("gestion"), QStringLiteral("gestion"),
                               QStringLiteral("gestion"), QStringLiteral("srv01:1450"), false);
    LBM_Common::AgregarBaseTXT(QStringLiteral("DEMO / LOCAL"), QStringLiteral("DEMO"), QStringLiteral("DEMO"),
                               QStringLiteral("DEMO"), QStringLiteral("LOCAL"), false);
    frmAcceso w;
    ASSERT_EQ(w.lstBases->count(), 2);
    EXPECT_EQ(w.TxtServidor->text(), QStringLiteral("SRV01"));
    EXPECT_EQ(w.TxtDbName->text(), QStringLiteral("gestion"));
    EXPECT_EQ(w.TxtPuerto->text(), QStringLiteral("1450"));
    EXPECT_TRUE(w.TxtUserId->text().isEmpty());
    EXPECT_TRUE(w.TxtUserPassword->text().isEmpty());
    // The first entry is selected on opening. The user and password boxes stay empty, while
    // claveHallada holds the stored password, decoded.
    EXPECT_EQ(w.claveHallada(), QStringLiteral("gestion"));
    // Changing the selected row reloads the server, base and port fields from that entry.
    w.lstBases->setCurrentRow(1);
    EXPECT_EQ(w.TxtServidor->text(), QStringLiteral("LOCAL"));
    EXPECT_EQ(w.TxtPuerto->text(), QStringLiteral("1450")); // an entry without a port keeps the last one
}

TEST(FrmAcceso, ConectarYCancelar)
{
    testsupport::TempProgramFolder pf(false);
    LBM_Common::AgregarBaseTXT(QStringLiteral("DEMO / LOCAL"), QStringLiteral("DEMO"), QStringLiteral("DEMO"),
                               QStringLiteral("DEMO"), QStringLiteral("LOCAL"), false);
    // reiniciarEstado resets the ModGlobal state, so the login values checked below come only from
    // this click.
    ModGlobal::reiniciarEstado();
    frmAcceso w;
    w.TxtUserId->setText(QStringLiteral("ANA "));
    w.TxtUserPassword->setText(QStringLiteral("cl'ave"));
    // Accepting copies user and password into ModGlobal exactly as typed, keeping the trailing
    // blank and the apostrophe. It also sets Aceptar and accepts the dialog.
    w.bcAceptar_Click();
    EXPECT_TRUE(w.Aceptar);
    EXPECT_EQ(ModGlobal::UsuarioLogeado, QStringLiteral("ANA "));
    EXPECT_EQ(ModGlobal::ClaveUsuario, QStringLiteral("cl'ave"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    // Cancelling clears Aceptar but leaves the values already copied into ModGlobal.
    w.bcCancelar_Click();
    EXPECT_FALSE(w.Aceptar);
    EXPECT_EQ(ModGlobal::UsuarioLogeado, QStringLiteral("ANA "));
}

TEST(FrmAcceso, RegistrarExistenteYSinConexion)
{
    testsupport::TempProgramFolder pf(false);
    LBM_Common::AgregarBaseTXT(QStringLiteral("DEMO / LOCAL"), QStringLiteral("DEMO"), QStringLiteral("DEMO"),
                               QStringLiteral("DEMO"), QStringLiteral("LOCAL"), false);
    platform::ScriptedMessages msgs;
    frmAcceso w;
    w.TxtDbName->setText(QStringLiteral("demo"));
    w.TxtServidor->setText(QStringLiteral("local"));
    // The base and server are compared with the saved entries regardless of case. "demo" on
    // "local" matches the saved entry, so nothing is tried or written.
    w.CmdRegistrar_Click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text, QStringLiteral("La conexion que intenta registrar ya existe "));
    EXPECT_EQ(msgs.last().title, QStringLiteral("Atencion"));
    EXPECT_EQ(msgs.last().style, vb::vbInformation);

    // No database file for NOEXISTE on LOCAL: both tests fail.
    const QByteArray antes = testsupport::readAll(pf.file(QStringLiteral("BASES.TXT")));
    // The blanks around the name are trimmed back into the field before connecting.
    w.TxtDbName->setText(QStringLiteral(" noexiste "));
    w.CmdRegistrar_Click();
    ASSERT_EQ(msgs.count(), 2);
    EXPECT_EQ(
        msgs.last().text,
        QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR local VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO"));
    EXPECT_EQ(msgs.last().title, QStringLiteral("AVISO AL OPERADOR"));
    EXPECT_EQ(w.TxtDbName->text(), QStringLiteral("noexiste"));
    // A failed connection leaves BASES.TXT byte for byte as it was, and DB_Dll ends closed.
    EXPECT_EQ(testsupport::readAll(pf.file(QStringLiteral("BASES.TXT"))), antes);
    EXPECT_FALSE(DB_Dll::Main().gOpenFlag);

    // A comma in the server is refused with a critical notice, because commas separate the fields
    // of a BASES.TXT line.
    w.TxtServidor->setText(QStringLiteral("srv,2"));
    w.CmdRegistrar_Click();
    EXPECT_EQ(msgs.last().text, QStringLiteral("Los datos de la conexion no pueden contener comas"));
    EXPECT_EQ(msgs.last().style, vb::vbCritical);
}

TEST(FrmAcceso, AccesoDirectoXdg)
{
    testsupport::TempProgramFolder pf(false);
    platform::ScriptedMessages msgs;
    frmAcceso w;
    w.TxtServidor->setText(QStringLiteral("LOCAL"));
    w.TxtDbName->setText(QStringLiteral("CORVIX_DEMO"));
    w.TxtUserId->setText(QStringLiteral("ana $x"));
    // The shortcut is a desktop entry whose Exec line runs the program from the program folder.
    // The whole connection goes as one quoted argument of "@key=value;" pairs, with the password
    // left empty.
    w.CmdLineaComando_Click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text, QStringLiteral("Acceso directo creado correctamente en el escritorio."));
    EXPECT_EQ(msgs.last().title, QStringLiteral("Acceso Directo"));
    // archivoAccesoDirecto is a fixed file name under the writable desktop location from
    // QStandardPaths.
    const QString archivo = frmAcceso::archivoAccesoDirecto();
    EXPECT_TRUE(archivo.endsWith(QStringLiteral("/Rp_Corvix.desktop")));
    EXPECT_TRUE(archivo.startsWith(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
    const QString texto = QString::fromUtf8(testsupport::readAll(archivo));
    // The '$' in the user name reaches the file preceded by two backslashes.
    const QString exec = QStringLiteral("Exec=\"") + pf.path()
        + QStringLiteral("/Rp_Corvix\" \" ; @server=LOCAL; @dbname=CORVIX_DEMO; @usuario=ana \\\\$x; @Password=; "
                         "@ParametroAdicional=; orbe@ ; @UsuarioLogeado = ; @Caja=;\"");
    EXPECT_TRUE(texto.split(QLatin1Char('\n')).contains(exec)) << texto.toStdString();
    EXPECT_TRUE(texto.startsWith(QStringLiteral("[Desktop Entry]\nType=Application\nName=Rp_Corvix\n")));

    // Never overwritten.
    w.CmdLineaComando_Click();
    EXPECT_EQ(msgs.last().text, QStringLiteral("El acceso directo ya existe."));
    QFile::remove(archivo);

    // Values that would add pairs to the command line are refused.
    w.TxtDbName->setText(QStringLiteral("X; @Password=y"));
    // The value contains ';' and '=', which would add a @Password pair to the argument. It is
    // refused before any file is written.
    w.CmdLineaComando_Click();
    EXPECT_EQ(msgs.last().text, QStringLiteral("El servidor, la base de datos y el usuario no pueden contener ; ni ="));
    EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_FALSE(QFile::exists(archivo));
}

TEST(FrmAcceso, ArgumentosDelAccesoDirectoSeLeenComoLaLineaDeComandos)
{
    // paraAccesoDirecto builds the same argument the shortcut carries, and interpretar must read
    // it back field for field.
    const ParametrosComando p = LineaComando::interpretar(
        LineaComando::paraAccesoDirecto(QStringLiteral("SRV"), QStringLiteral("DB"), QStringLiteral("ANA")));
    EXPECT_EQ(p.Servidor, QStringLiteral("SRV"));
    EXPECT_EQ(p.DbName, QStringLiteral("DB"));
    EXPECT_EQ(p.UsuarioLogeado, QStringLiteral("ANA"));
    // The fields the shortcut does not carry come back empty.
    EXPECT_TRUE(p.Password.isEmpty());
    EXPECT_TRUE(p.Caja.isEmpty());
}

TEST(FrmAcceso, EjecutarComandoEsperaSuFinConLaVentanaViva)
{
    // The command ends only after the window's timer has written to its
    // pipe: it returns with the command's file written, so the timer kept
    // firing while the window waited.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tubo = dir.filePath(QStringLiteral("tubo"));
    const QString salida = dir.filePath(QStringLiteral("salida.txt"));
    // mkfifo makes a named pipe. The shell command blocks reading it until something writes a
    // line.
    ASSERT_EQ(mkfifo(QFile::encodeName(tubo).constData(), 0600), 0);
    frmAcceso w;
    int disparos = 0;
    bool avisado = false;
    // This QTimer fires only if events keep being processed while EjecutarCmdRegDB waits. A wait
    // that blocked the event loop would leave the command stuck on the pipe.
    QTimer reloj;
    QObject::connect(&reloj, &QTimer::timeout, [&] {
        ++disparos;
        if (avisado)
            return;
        // no reader yet: open fails until the command waits on the pipe
        const int fd = ::open(QFile::encodeName(tubo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            // `avisado` turns true only after a whole line has been written, so every later tick
            // returns at once.
            avisado = ::write(fd, "x\n", 2) == 2;
            ::close(fd);
        }
    });
    // The timer fires every 5 ms.
    reloj.start(5);
    QString error;
    // The shell script goes in double quotes as one argument, with the paths in single quotes
    // inside it. It reads the pipe and then writes "hecho" to the output file.
    EXPECT_TRUE(w.EjecutarCmdRegDB(QStringLiteral("/bin/sh -c \"read x < '") + tubo
                                       + QStringLiteral("'; echo hecho > '") + salida + QStringLiteral("'\""),
                                   error));
    EXPECT_TRUE(avisado);
    EXPECT_GT(disparos, 0);
    EXPECT_EQ(testsupport::readAll(salida), QByteArray("hecho\n"));
    EXPECT_TRUE(error.isEmpty());

    // A program that does not exist and an empty command both fail with the same fixed error text.
    for (const QString &comando : {dir.filePath(QStringLiteral("no-existe")) + QStringLiteral(" a b"), QString()}) {
        QString e;
        EXPECT_FALSE(w.EjecutarCmdRegDB(comando, e)) << comando.toStdString();
        EXPECT_EQ(e, QStringLiteral("Error al ejecutar el comando"));
    }
}

TEST(FrmAcceso, EtiquetaWebAbreLaDireccionMinimizada)
{
    testsupport::TempProgramFolder pf(false);
    QString abierto;
    int estilo = 0;
    auto apertura = testsupport::aperturas([&](const QString &d, int s) {
        abierto = d;
        estilo = s;
    });
    frmAcceso w;
    // A left-button release is delivered straight to Label8 with sendEvent. The label then opens
    // direccionWeb with the minimized style.
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w.Label8, &e);
    EXPECT_EQ(abierto, frmAcceso::direccionWeb());
    EXPECT_EQ(estilo, platform::kShowMinimized);
}

// ---------- Dll_Display ----------

TEST(CartelProgreso, TextosLineasYCancelacion)
{
    Dll_Display d;
    // CartelInicio creates the progress window with the given title. The boolean decides whether
    // the Cancel button is shown.
    d.CartelInicio(QStringLiteral("Conectando Base de Datos"), true);
    Lbf_CtrlDisplay *v = d.ventana();
    EXPECT_TRUE(v->isVisible());
    EXPECT_EQ(v->windowTitle(), QStringLiteral("Conectando Base de Datos"));
    EXPECT_TRUE(v->windowFlags() & Qt::FramelessWindowHint);
    // The expected opacity is 200 out of 255, with a tolerance of 0.01.
    EXPECT_NEAR(v->windowOpacity(), 200.0 / 255.0, 0.01);
    EXPECT_EQ(v->CmdDisplayCancelar->text(), QStringLiteral("&Cancelar"));
    bool cancelado = true;
    // CartelMostrar sets the labels by position. Each call also sets `cancelado`, which stays
    // false until Cancel is clicked.
    d.CartelMostrar(cancelado, QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres"));
    EXPECT_FALSE(cancelado);
    // std::nullopt leaves the first label untouched, a number is shown as its text, and an omitted
    // argument keeps the third label.
    d.CartelMostrar(cancelado, std::nullopt, 42);
    EXPECT_EQ(v->LblCtrol[0]->text(), QStringLiteral("uno"));
    EXPECT_EQ(v->LblCtrol[1]->text(), QStringLiteral("42"));
    EXPECT_EQ(v->LblCtrol[2]->text(), QStringLiteral("tres"));
    // A null QVariant clears its label.
    d.CartelMostrar(cancelado, QVariant());
    EXPECT_EQ(v->LblCtrol[0]->text(), QString());
    // Once Cancel is clicked, every later CartelMostrar reports cancelled, even after CartelInicio
    // reuses the open window.
    v->CmdDisplayCancelar->click();
    d.CartelMostrar(cancelado);
    EXPECT_TRUE(cancelado);
    d.CartelInicio(QStringLiteral("otra"), true);
    d.CartelMostrar(cancelado);
    EXPECT_TRUE(cancelado);
    // Cancellation ends with CartelCerrar: the window is gone, and a new CartelInicio starts
    // uncancelled.
    d.CartelCerrar();
    EXPECT_FALSE(d.tieneVentana());
    // A second close with no window open is expected to do nothing.
    d.CartelCerrar();
    // Without Cancel the button still exists and keeps its text, but it is hidden.
    d.CartelInicio(QStringLiteral("nueva"), false);
    EXPECT_EQ(d.ventana()->CmdDisplayCancelar->text(), QStringLiteral("&Cancelar"));
    EXPECT_FALSE(d.ventana()->CmdDisplayCancelar->isVisible());
    d.CartelMostrar(cancelado);
    EXPECT_FALSE(cancelado);
    d.CartelCerrar();
}

TEST(CartelProgreso, AnimacionRecorreDoceCuadros)
{
    Dll_Display d;
    d.CartelInicio(QStringLiteral("x"), false);
    Lbf_CtrlDisplay *v = d.ventana();
    // Timer1 runs every 100 ms from the start and steps through the twelve frames in ImageList1.
    EXPECT_EQ(v->Timer1->interval(), 100);
    EXPECT_TRUE(v->Timer1->isActive());
    ASSERT_EQ(v->ImageList1.size(), 12);
    // Each tick shows the frame for the current counter and then advances it. After tick i the
    // counter is i and frame i-1 is shown.
    for (int i = 1; i <= 11; ++i) {
        v->Timer1_Timer();
        EXPECT_EQ(v->contadorCuadros(), i);
        EXPECT_EQ(v->Image1->pixmap().cacheKey(), v->ImageList1[i - 1].cacheKey());
    }
    // The twelfth tick shows the last frame, 11, and wraps the counter to 0, so the next tick
    // starts again at frame 0.
    v->Timer1_Timer();
    EXPECT_EQ(v->contadorCuadros(), 0);
    EXPECT_EQ(v->Image1->pixmap().cacheKey(), v->ImageList1[11].cacheKey());
    v->Timer1_Timer();
    EXPECT_EQ(v->Image1->pixmap().cacheKey(), v->ImageList1[0].cacheKey());
    // setSiempre_Visible adds or removes the stays-on-top flag on the window that is already open.
    d.setSiempre_Visible(true);
    EXPECT_TRUE(v->windowFlags() & Qt::WindowStaysOnTopHint);
    d.setSiempre_Visible(false);
    EXPECT_FALSE(v->windowFlags() & Qt::WindowStaysOnTopHint);
    d.CartelCerrar();
}

// ---------- FrmMsgBox ----------

// The process's processor time in milliseconds.
double cpuMs()
{
    // CLOCK_PROCESS_CPUTIME_ID counts the processor time of the whole process rather than wall
    // time. Comparing it with the elapsed time shows whether a wait spun.
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// One timed box shown through the program's routine: the box answered after
// `respuestaMs` (never when negative), what the caller saw and what it cost.
struct Medida {
    // Stays -1 unless the box's exec returns.
    int resultado = -1;
    qint64 restanteAlMostrar = -2; // the time-out left once shown (-1: none)
    qint64 llamadaMs = 0;          // the caller's wait
    double cpuMs = 0;              // the processor time it used
    QString titulo, mensaje;
    int imagen = -1;
};
// Installs a modal hook for the call and runs exec on the box inside it. It records the box's
// state once shown and optionally clicks Aceptar after respuestaMs. It also times one
// MostrarMensajeTemporal call by wall clock and by processor time.
Medida mostrarMedida(int espera, int respuestaMs, int estilo = 64)
{
    Medida m;
    testsupport::Gancho<platform::ModalHandler> modal(&platform::setModalHandler, [&](QDialog *d) {
        auto *b = static_cast<FrmMsgBox *>(d);
        // A zero-delay single shot runs only when exec's event loop is running, so it reads the
        // box as shown: the time left, title, text and picture.
        QTimer::singleShot(0, b, [&m, b] {
            m.restanteAlMostrar = b->restanteMs();
            m.titulo = b->windowTitle();
            m.mensaje = b->lblMensaje->text();
            m.imagen = b->imagenVisible();
        });
        // A negative respuestaMs schedules no click, which leaves the box to its own time-out.
        if (respuestaMs >= 0)
            QTimer::singleShot(respuestaMs, b->CmdAceptar, &QPushButton::click);
        // The box's exec runs here, inside the hook, so its result is what MostrarMensajeTemporal
        // receives.
        m.resultado = d->exec();
        return m.resultado;
    });
    QElapsedTimer reloj;
    const double cpu = cpuMs();
    reloj.start();
    MsgBoxTemporal::MostrarMensajeTemporal(QStringLiteral("Falta el programa"), estilo,
                                           QStringLiteral("AVISO AL OPERADOR"), espera);
    m.llamadaMs = reloj.elapsed();
    m.cpuMs = cpuMs() - cpu;
    return m;
}

// A box shown once, so the first showing's own work (fonts, style) is not
// measured as the wait's.
void primeraCaja()
{
    // A wait of 0 with the click at once is enough to get the box shown one time.
    mostrarMedida(0, 0);
}

// Answered before its time-out, the box gives the caller back the answer at
// once, whatever wait it was given (a wait of 40000 or 100000 seconds is a
// wait, not "no time-out"), and waits without using the processor.
TEST(MensajeTemporal, RespondidaVuelveEnseguidaSinGastarProcesador)
{
    primeraCaja();
    // A wait of 0 means no time-out. The others are seconds armed as milliseconds, so 100000 arms
    // 100000000 ms.
    for (const int espera : {0, 1, 32767, 40000, 100000}) {
        SCOPED_TRACE(espera);
        const Medida m = mostrarMedida(espera, 500);
        EXPECT_EQ(m.resultado, int(QDialog::Accepted));
        if (espera == 0) {
            EXPECT_EQ(m.restanteAlMostrar, -1);
        } else {
            // the whole wait armed (a minute's slack for a busy machine)
            EXPECT_LE(m.restanteAlMostrar, qint64(espera) * 1000);
            EXPECT_GT(m.restanteAlMostrar, qint64(espera) * 1000 - 60000);
        }
        // The click comes after 500 ms, so a return much sooner than that would mean the box did
        // not wait for its answer.
        EXPECT_GE(m.llamadaMs, 400);
        if (espera > 1) {
            EXPECT_LT(m.llamadaMs, 60000); // back on the answer, long before the time-out
        }
        // Processor time under half the elapsed time shows that the box waited in the event loop
        // rather than polling.
        EXPECT_LT(m.cpuMs, m.llamadaMs / 2.0) << "cpu " << m.cpuMs << " ms in " << m.llamadaMs << " ms";
    }
}

// Left alone, the box hides itself after its wait and the caller goes on,
// the processor idle meanwhile; its title, text and picture are the caller's.
TEST(MensajeTemporal, SinRespuestaSeOcultaTrasLaEspera)
{
    primeraCaja();
    // A one-second wait with no click: the box must close itself as Rejected.
    const Medida m = mostrarMedida(1, -1, 16);
    EXPECT_EQ(m.resultado, int(QDialog::Rejected));
    EXPECT_GE(m.llamadaMs, 1000);
    EXPECT_LT(m.llamadaMs, 60000);
    EXPECT_LT(m.cpuMs, m.llamadaMs / 2.0) << "cpu " << m.cpuMs << " ms in " << m.llamadaMs << " ms";
    EXPECT_EQ(m.titulo, QStringLiteral("AVISO AL OPERADOR"));
    EXPECT_EQ(m.mensaje, QStringLiteral("Falta el programa"));
    // The style passed here, 16, gives picture 0.
    EXPECT_EQ(m.imagen, 0);
    // After the call no FrmMsgBox may still be visible among the top-level widgets.
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<FrmMsgBox *>(w) && w->isVisible());
}

TEST(MensajeTemporal, ImagenesPorEstiloYSinEspera)
{
    // Each of the five style values picks a different picture, from 0 to 4.
    EXPECT_EQ(MsgBoxTemporal::imagenDeEstilo(16), 0);
    EXPECT_EQ(MsgBoxTemporal::imagenDeEstilo(64), 1);
    EXPECT_EQ(MsgBoxTemporal::imagenDeEstilo(32), 2);
    EXPECT_EQ(MsgBoxTemporal::imagenDeEstilo(48), 3);
    EXPECT_EQ(MsgBoxTemporal::imagenDeEstilo(36), 4);
    // Espera 0: the box waits for its button.
    bool seguiaVisible = false;
    int imagen = -1;
    // This hook shows the box itself and pumps events twenty times. With a wait of 0 no timer may
    // hide it meanwhile, and then the click closes it.
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *d) {
        auto *b = static_cast<FrmMsgBox *>(d);
        b->show();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        seguiaVisible = b->isVisible();
        imagen = b->imagenVisible();
        b->CmdAceptar->click();
        return int(b->result());
    });
    MsgBoxTemporal::MostrarMensajeTemporal(QStringLiteral("m"), 36, QString(), 0);
    // restaurar removes the hook here rather than at the end of the scope.
    modal.restaurar();
    EXPECT_TRUE(seguiaVisible);
    EXPECT_EQ(imagen, 4);
    // A box built directly, without MostrarMensajeTemporal, keeps its built-in title, text and
    // picture 4.
    FrmMsgBox directo;
    EXPECT_EQ(directo.imagenVisible(), 4);
    EXPECT_EQ(directo.windowTitle(), QStringLiteral("Aviso al operador"));
    EXPECT_EQ(directo.lblMensaje->text(), QStringLiteral("Atencion!"));
}

// ---------- styling ----------

class UtilVex : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Theme MEMBER tema)
public:
    using QWidget::QWidget;
    // Exposed as the Theme property, so styling code can set it by name through the meta-object
    // system.
    int tema = 0;
    int estiloAplicado = 0;
    // Invokable by name. It records the last style it was given so the tests can read it back.
    Q_INVOKABLE void ApplyColorStyle(int nStyle) { estiloAplicado = nStyle; }
};

// Children with different fonts, sizes and kinds, used to see which of them the styling changes:
// the 12-point label is replaced, the 14-point label and the third label keep their families.
struct FormularioDePrueba {
    QWidget form;
    QLabel *chica, *grande, *marlett;
    QLineEdit *texto;
    QPushButton *boton;
    UtilVex *barra;
    FormularioDePrueba(const QString &nombre)
    {
        form.setObjectName(nombre);
        chica = new QLabel(QStringLiteral("a"), &form);
        chica->setFont(QFont(QStringLiteral("Arial"), 12));
        grande = new QLabel(QStringLiteral("b"), &form);
        grande->setFont(QFont(QStringLiteral("Arial"), 14));
        marlett = new QLabel(QStringLiteral("c"), &form);
        marlett->setFont(QFont(QStringLiteral("Marlett"), 8));
        texto = new QLineEdit(&form);
        texto->setFont(QFont(QStringLiteral("Arial"), 8));
        boton = new QPushButton(&form);
        barra = new UtilVex(&form);
    }
};

struct EntornoEstilo {
    testsupport::TempProgramFolder pf{false};
    // USERNAME "ana" and the base "Demo" make the INI section prefix "ANA_DEMO".
    testsupport::VariableDeEntorno usuario{"USERNAME", "ana"};
    EntornoEstilo() { DB_Dll::Main().gDBName = QStringLiteral("Demo"); }
    ~EntornoEstilo() { DB_Dll::Main().gDBName.clear(); }
    // Writes key `clave` under the section "ANA_DEMO" followed by the same key name, in
    // TQ300xm.INI in the program folder.
    void ini(const QString &clave, const QString &valor)
    {
        platform::iniWrite(pf.file(QStringLiteral("TQ300xm.INI")), QStringLiteral("ANA_DEMO") + clave, clave, valor);
    }
};

TEST(EstiloVentanas, SinIniUsaLosValoresPorDefecto)
{
    EntornoEstilo e;
    FormularioDePrueba f(QStringLiteral("frmX"));
    AplicarEstiloFormulario(&f.form, true);
    // With no INI, the skin number defaults to 4. That gives theme 5 on the UtilVex child and the
    // skin name shown.
    EXPECT_EQ(ModGlobal::NumeroSkin, 4);
    EXPECT_EQ(f.form.property("Skin").toString(), QStringLiteral("iTunes"));
    EXPECT_EQ(f.barra->tema, 5);
    EXPECT_EQ(f.barra->estiloAplicado, 5);
    EXPECT_EQ(f.chica->font().family(), QStringLiteral("Segoe UI"));
    EXPECT_EQ(f.chica->font().pointSizeF(), 9.0);
    // A label larger than the replaced 12-point one keeps its own family.
    EXPECT_EQ(f.grande->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(f.marlett->font().family(), QStringLiteral("Marlett"));
    // With the second argument true, the line edit and the button also get their border,
    // appearance and style properties. With false, as in the next test, these stay unset.
    EXPECT_EQ(f.texto->property("BorderStyle").toInt(), 1);
    EXPECT_EQ(f.texto->property("Appearance").toInt(), 0);
    EXPECT_EQ(f.boton->property("Style").toInt(), 1);
}

TEST(EstiloVentanas, NumeroDeSkinFuenteYFormularioMdi)
{
    EntornoEstilo e;
    e.ini(QStringLiteral("Font"), QStringLiteral("DejaVu Sans"));
    e.ini(QStringLiteral("FontSize"), QStringLiteral("11"));
    struct Caso {
        const char *skin;
        int numero;
        int estilo;
        const char *nombre;
    };
    for (const Caso &c :
         {Caso{"0", 0, 1, "Office2007"}, Caso{"7", 7, 2, "Office2007"}, Caso{"2", 2, 3, "WinXP.Luna"}}) {
        e.ini(QStringLiteral("Styles"), QString::fromLatin1(c.skin));
        FormularioDePrueba f(QStringLiteral("frmX"));
        AplicarEstiloFormulario(&f.form, false);
        EXPECT_EQ(ModGlobal::NumeroSkin, c.numero);
        EXPECT_EQ(f.barra->tema, c.estilo);
        EXPECT_EQ(f.form.property("Skin").toString(), QString::fromLatin1(c.nombre));
        EXPECT_EQ(f.chica->font().family(), QStringLiteral("DejaVu Sans"));
        EXPECT_EQ(f.chica->font().pointSizeF(), 11.0);
        EXPECT_FALSE(f.texto->property("BorderStyle").isValid());
    }
    // A form named FRMMdi keeps its fonts, and the colour style applied to its UtilVex is 3.
    FormularioDePrueba mdi(QStringLiteral("FRMMdi"));
    AplicarEstiloFormulario(&mdi.form, true);
    EXPECT_EQ(mdi.chica->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(mdi.barra->estiloAplicado, 3);
    // IndiceEstiloColor maps 4 to 5, and -1 falls back to 2.
    EXPECT_EQ(IndiceEstiloColor(4), 5);
    EXPECT_EQ(IndiceEstiloColor(-1), 2);
}

// The INI's font size is kept within what a window shows, each size out of
// bounds logged once; a file saved with a byte-order mark is read from its
// first section on.
TEST(EstiloVentanas, TamanoDeFuenteDentroDeLoQueMuestraUnaVentana)
{
    EntornoEstilo e;
    struct Caso {
        const char *valor;
        double puntos; // the labels' size
        bool registra; // a line in the error log
    };
    // Sizes from 6 to 16 are used as given, with fractions kept. Above 16 becomes 16 and below 6
    // becomes 6, each logged. Zero, negatives and non-numbers, including "0,5", leave the label's
    // 9 points without a log line.
    const Caso casos[] = {
        {"9", 9, false},          {"16", 16, false}, {"6", 6, false},   {"400", 16, true},
        {"1000000000", 16, true}, {"2", 6, true},    {"0,5", 9, false}, {"0.5", 6, true},
        {"0", 9, false},          {"-20", 9, false}, {"abc", 9, false}, {"10.5", 10.5, false},
    };
    for (const Caso &c : casos) {
        e.ini(QStringLiteral("FontSize"), QString::fromLatin1(c.valor));
        // The log is removed before each case, so a "FontSize" line in it comes from this call
        // alone.
        QFile::remove(ModuleErrorLogPath());
        FormularioDePrueba f(QStringLiteral("frmX"));
        f.chica->setFont(QFont(QStringLiteral("Arial"), 9));
        AplicarEstiloFormulario(&f.form, false);
        EXPECT_EQ(f.chica->font().pointSizeF(), c.puntos) << c.valor;
        const QByteArray log = testsupport::readAll(ModuleErrorLogPath());
        EXPECT_EQ(log.contains("FontSize"), c.registra) << c.valor << ": " << log.constData();
        // the same size again is not logged again
        QFile::remove(ModuleErrorLogPath());
        FormularioDePrueba otra(QStringLiteral("frmY"));
        AplicarEstiloFormulario(&otra.form, false);
        EXPECT_FALSE(QFileInfo::exists(ModuleErrorLogPath())) << c.valor;
    }
    // the first section of a file saved with the mark
    const QString ini = e.pf.file(QStringLiteral("TQ300xm.INI"));
    // The file is rewritten with the byte-order mark just before the first section header. Its
    // 12-point size must still be found.
    ASSERT_TRUE(testsupport::writeAll(ini, "\xEF\xBB\xBF[ANA_DEMOFontSize]\r\nFontSize=12\r\n"));
    FormularioDePrueba f(QStringLiteral("frmX"));
    AplicarEstiloFormulario(&f.form, false);
    EXPECT_EQ(f.chica->font().pointSizeF(), 12.0);
}

TEST(EstiloVentanas, IconoYEstiloPlanoDeBarras)
{
    EntornoEstilo e;
    QWidget form;
    auto *barra = new QWidget(&form);
    barra->setObjectName(QStringLiteral("TBarRep1"));
    // Only this child carries a StyleBar property before the call.
    barra->setProperty("StyleBar", 0.0);
    auto *otra = new QWidget(&form);
    otra->setObjectName(QStringLiteral("UtilVex1"));
    ModGlobal::FlatToolbars = 3;
    // AsignarIconoFormulario sets StyleBar to FlatToolbars on `barra`, while `otra` gains no such
    // property.
    AsignarIconoFormulario(&form);
    EXPECT_EQ(barra->property("StyleBar").toDouble(), 3.0);
    EXPECT_FALSE(otra->property("StyleBar").isValid());
    // Resets the global to 1, because FlatToolbars outlives the test.
    ModGlobal::FlatToolbars = 1;
}

} // namespace

#include "test_Ventanas.moc"
