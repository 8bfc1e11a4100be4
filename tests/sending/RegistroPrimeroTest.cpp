// What left is recorded the moment the peer's answer is known: the register
// row (and the new contacts of a mail that went) are kept on the station
// before any question, notice or failure box, so the program ending at any of
// them (killed) leaves the row for the next start. The questions after a mail
// left say it left and what Cancelar leaves for later; an act asks one
// question (a contact check queued by leaving "Para" never runs inside
// another question's box).
//
// The other station is a real one: the mail peer itself takes the database
// (tests/peers/bloqueo.py) the moment the message is complete, before it
// answers; or a connection of the window's process of its own.
#include "DB_Dll.h"
#include "DialogoConsulta.h"
#include "DialogoConsultaQt.h"
#include "FrmEnviar.h"
#include "FrmMsgBox.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "ProgramFolder.h"
#include "RegistroPendiente.h"
#include "SendingTestSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <algorithm>
#include <optional>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

using namespace sendingtest;
using T = testsupport::EntornoDemo::Tenencia;

namespace {

const QString kPreguntaOcupada = QStringLiteral("La base de datos está en uso por otro usuario o proceso.");
const QString kNuevo = QStringLiteral("nuevo@ejemplo.test");

const char *tenenciaPar(T t)
{
    switch (t) {
    case T::Exclusiva: return "exclusiva";
    case T::Reservada: return "reservada";
    case T::Lectura: return "lectura";
    }
    return "";
}

// A mail peer (smtp_server.py plain, or smtp_guion.py in `modoGuion`) that
// takes the program's database as `tenencia` says when the message is
// complete, before its answer; none: it takes nothing.
struct ParQueBloquea {
    ParQueBloquea(const QString &carpetaPrograma, std::optional<T> tenencia, const QString &modoGuion = QString())
    {
        puerto = testsupport::freePort();
        if (tenencia) {
            qputenv("SMTP_BLOQUEO", (carpetaPrograma + QStringLiteral("/db/CORVIX_DEMO.sqlite")).toUtf8());
            qputenv("SMTP_BLOQUEO_TENENCIA", tenenciaPar(*tenencia));
        }
        if (modoGuion.isEmpty())
            par = std::make_unique<Par>(scriptPar(QStringLiteral("smtp_server.py")),
                                        QStringList{QString::number(puerto), dir.path(), QStringLiteral("plain"),
                                                    QStringLiteral("ventas@corvix.test"),
                                                    QStringLiteral("clave-prueba")});
        else
            par = std::make_unique<Par>(scriptPar(QStringLiteral("smtp_guion.py")),
                                        QStringList{QString::number(puerto), dir.path(), modoGuion});
        qunsetenv("SMTP_BLOQUEO");
        qunsetenv("SMTP_BLOQUEO_TENENCIA");
    }
    bool bloqueo() const { return QFile::exists(dir.filePath(QStringLiteral("_bloqueo.txt"))); }
    int correos() const { return int(QDir(dir.path()).entryList({QStringLiteral("*.eml")}, QDir::Files).size()); }
    // The peer ends, and its lock with it.
    void soltar() { par.reset(); }
    QTemporaryDir dir;
    int puerto = 0;
    std::unique_ptr<Par> par;
};

struct Ventana {
    Entorno e;
    platform::ScriptedMessages msgs;
    QStringList avisos; // the timed notices
    testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, [this](QDialog *d) {
                                                          if (auto *m = qobject_cast<FrmMsgBox *>(d))
                                                              avisos << m->windowTitle();
                                                          return 1;
                                                      }};
    FrmEnviar frm;
    // The window shown and active, the new recipient typed into "Para",
    // which keeps the focus; the box.
    QLineEdit *tecleaParaNuevo()
    {
        frm.show();
        QApplication::setActiveWindow(&frm);
        if (!QTest::qWaitForWindowActive(&frm))
            return nullptr;
        auto *para = qobject_cast<QLineEdit *>(frm.campo(QStringLiteral("Para")));
        para->setFocus();
        QTest::keyClicks(para, kNuevo);
        return para;
    }
    // A plain SMTP account at `puerto`; a new recipient whose contact boxes
    // were filled in.
    void preparar(int puerto)
    {
        e.cuentaSmtp(puerto);
        e.configuracion(QStringLiteral("eMail_SSL"), QStringLiteral("NO"));
        frm.Unload();
        frm.Load();
        frm.setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
        frm.setTexto(QStringLiteral("Para"), kNuevo);
        frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Ranking"));
        frm.setTexto(QStringLiteral("Mensaje"), QString()); // no default message is saved before the mail
        frm.TxtNombre->setText(QStringLiteral("Juana Nueva"));
        frm.TxtCargo->setText(QStringLiteral("Compras"));
    }
    QList<QVariantMap> registro() { return e.filas(QStringLiteral("SELECT * FROM v_ma_emailmov ORDER BY ID")); }
    QList<QVariantMap> contacto()
    {
        return e.filas(QStringLiteral("SELECT * FROM MA_CONTACTOS WHERE email = ?"), {kNuevo});
    }
};

} // namespace

// ---------------------------------------------------------------------------
// The question after a mail the server took, under each way another station
// holds the database from the moment the message was complete: it says the
// mail went, names the new contact still to write and what Cancelar does;
// the mail's own notice follows. Cancelar keeps the row and the contact on
// the station, and both go in, read back as typed, once the database frees;
// Reintentar after the release writes both at once. One question either way.
TEST(RegistroPrimero, PreguntaTrasUnCorreoAceptadoYElContactoQueFalta)
{
    for (const T tenencia : testsupport::EntornoDemo::kTenencias) {
        for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
            SCOPED_TRACE(testsupport::EntornoDemo::caso(tenencia, respuesta));
            Ventana v;
            ParQueBloquea par(v.e.carpeta(), tenencia);
            ASSERT_TRUE(par.par->listo()) << par.par->salida().toStdString();
            v.preparar(par.puerto);
            v.msgs.onShow = [&](const platform::RecordedMessage &) {
                EXPECT_TRUE(par.bloqueo());
                if (respuesta == vb::vbRetry)
                    par.soltar(); // the other station is done
                return respuesta;
            };
            const sending::ResultadoEnvio r = v.frm.cmdSend_Click();
            EXPECT_TRUE(r.ok);
            ASSERT_EQ(v.msgs.count(), 1);
            const QString pregunta = v.msgs.last().text;
            EXPECT_TRUE(pregunta.startsWith(kPreguntaOcupada));
            EXPECT_TRUE(pregunta.contains(
                QStringLiteral("El correo ya se envió; falta grabar su registro y el contacto nuevo ") + kNuevo + "."))
                << pregunta.toStdString();
            EXPECT_TRUE(pregunta.contains(QStringLiteral(
                "Elija Reintentar para grabarlos ahora, o Cancelar para grabarlos cuando la base de datos quede libre "
                "(a más tardar, al volver a iniciar el programa).")));
            EXPECT_FALSE(pregunta.contains(QStringLiteral("dejar la operación sin hacer")));
            EXPECT_EQ(v.avisos.size(), 1); // «Mensaje Enviado correctamente»
            DB_Dll &db = DB_Dll::Main();
            if (respuesta == vb::vbCancel) {
                EXPECT_TRUE(v.registro().isEmpty());
                EXPECT_TRUE(v.contacto().isEmpty());
                EXPECT_EQ(sending::filasRegistroPendientes(db).size(), 1);
                EXPECT_EQ(sending::contactosPendientes(db).size(), 1);
                par.soltar();
                EXPECT_EQ(sending::escribirRegistrosPendientes(db), 2);
            }
            EXPECT_FALSE(sending::hayRegistrosPendientes(db));
            const auto filas = v.registro();
            ASSERT_EQ(filas.size(), 1);
            EXPECT_EQ(filas.first().value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
            const auto contacto = v.contacto();
            ASSERT_EQ(contacto.size(), 1);
            EXPECT_EQ(contacto.first().value(QStringLiteral("Nombre_y_Apellido")).toString(),
                      QStringLiteral("Juana Nueva"));
            EXPECT_EQ(contacto.first().value(QStringLiteral("Cargo")).toString(), QStringLiteral("Compras"));
            EXPECT_EQ(par.correos(), 1);
            EXPECT_TRUE(v.e.otraEstacionEscribeAlInstante());
        }
    }
}

// A contact a second send already wrote is not written twice when the first
// send's kept contact goes in later.
TEST(RegistroPrimero, ContactoGuardadoNoSeDuplica)
{
    Ventana v;
    DB_Dll &db = DB_Dll::Main();
    ASSERT_FALSE(sending::guardarContacto(db, {QStringLiteral("Juana"), QVariant(), QVariant(), kNuevo}).isEmpty());
    ASSERT_FALSE(sending::guardarContacto(db, {QStringLiteral("Otra"), QVariant(), QVariant(), kNuevo}).isEmpty());
    EXPECT_EQ(sending::escribirRegistrosPendientes(db), 2);
    const auto contacto = v.contacto();
    ASSERT_EQ(contacto.size(), 1);
    EXPECT_EQ(contacto.first().value(QStringLiteral("Nombre_y_Apellido")).toString(), QStringLiteral("Juana"));
    EXPECT_FALSE(sending::hayRegistrosPendientes(db));
}

// ---------------------------------------------------------------------------
// One act, one question. The cursor in "Para" (a new address typed), the
// database held by another station: F2, a click on "[F2] Enviar Email" (the
// focus left "Para" for the button first) and F5 each show one question,
// however the question's box takes the focus from "Para" and runs the events
// meanwhile (as a real box does). Cancelar sends nothing, writes nothing and
// the window says the mail was not sent; Reintentar after the release sends
// the mail once and registers it once.
TEST(UnActoUnaPregunta, F2ClicYF5EnParaBajoElBloqueo)
{
    enum class Acto { F2, Clic, F5 };
    struct Caso {
        const char *nombre;
        Acto acto;
    };
    const Caso casos[] = {{"F2", Acto::F2}, {"clic en Enviar", Acto::Clic}, {"F5", Acto::F5}};
    PruebaSmtp prueba;
    ASSERT_TRUE(prueba.smtp->par->listo());
    int correos = 0;
    for (const Caso &c : casos) {
        for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
            SCOPED_TRACE(std::string(c.nombre) + (respuesta == vb::vbCancel ? ", Cancelar" : ", Reintentar"));
            Ventana v;
            lookup::DialogoConsultaQt dialogo;
            platform::setDialogoConsulta(&dialogo);
            const testsupport::AlSalir quitar([] { platform::setDialogoConsulta(nullptr); });
            v.e.cuentaSmtp(prueba.smtp->puerto);
            v.e.ajuste(QStringLiteral("Correo"), QStringLiteral("CertificadoCA"), prueba.a.ca);
            v.frm.Unload();
            v.frm.Load();
            v.frm.setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
            v.frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Prueba"));
            v.frm.setTexto(QStringLiteral("Mensaje"), QStringLiteral("Adjunto el ranking."));
            QLineEdit *para = v.tecleaParaNuevo();
            ASSERT_NE(para, nullptr);
            ASSERT_TRUE(v.e.tomarBase(v.msgs, respuesta));
            // the question's box: it takes the focus from the window's box and runs the events
            const auto respondeLaBase = v.msgs.onShow;
            v.msgs.onShow = [&](const platform::RecordedMessage &m) {
                QFocusEvent sale(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QCoreApplication::sendEvent(para, &sale);
                QCoreApplication::processEvents();
                return respondeLaBase(m);
            };
            const auto filasAntes = v.registro().size();
            switch (c.acto) {
            case Acto::F2: QTest::keyClick(para, Qt::Key_F2); break;
            case Acto::F5: QTest::keyClick(para, Qt::Key_F5); break;
            case Acto::Clic:
                v.frm.cmdSend->setFocus(Qt::MouseFocusReason); // the press takes the focus from "Para"
                QTest::mouseClick(v.frm.cmdSend, Qt::LeftButton);
                break;
            }
            // whatever was queued has run
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            v.e.soltarBase();
            ASSERT_EQ(v.msgs.count(), 1);
            const QString pregunta = v.msgs.last().text;
            EXPECT_TRUE(pregunta.startsWith(kPreguntaOcupada));
            EXPECT_FALSE(DB_Dll::enTareaDeVentana());
            EXPECT_TRUE(v.e.otraEstacionEscribeAlInstante());
            if (c.acto == Acto::F5) {
                EXPECT_EQ(v.frm.texto(QStringLiteral("Para")), kNuevo);
                EXPECT_FALSE(QFile::exists(prueba.smtp->eml(correos + 1)));
                v.frm.hide();
                continue;
            }
            EXPECT_TRUE(pregunta.contains(QStringLiteral(
                "El correo todavía no se envió.\r\nElija Reintentar para enviarlo ahora, o Cancelar para dejarlo sin "
                "enviar.")))
                << pregunta.toStdString();
            if (respuesta == vb::vbCancel) {
                EXPECT_FALSE(QFile::exists(prueba.smtp->eml(correos + 1)));
                EXPECT_EQ(v.registro().size(), filasAntes);
                EXPECT_FALSE(sending::hayRegistrosPendientes(DB_Dll::Main()));
                EXPECT_TRUE(v.frm.cargada());
                ASSERT_GT(v.frm.lstStatus->count(), 0);
                EXPECT_EQ(v.frm.lstStatus->item(v.frm.lstStatus->count() - 1)->text(),
                          QStringLiteral("No se envió el correo."));
                EXPECT_TRUE(v.avisos.isEmpty());
            } else {
                ++correos;
                EXPECT_TRUE(QFile::exists(prueba.smtp->eml(correos)));
                EXPECT_FALSE(QFile::exists(prueba.smtp->eml(correos + 1)));
                const auto filas = v.registro();
                ASSERT_EQ(filas.size(), filasAntes + 1);
                EXPECT_EQ(filas.last().value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
                EXPECT_EQ(v.avisos.size(), 1);
            }
            v.frm.hide();
        }
    }
}

// A click from "Para" straight into the contact's name: the check of the
// address runs after the click, and the box the operator is in gets no
// prompt (what they type is the name alone); the others get theirs.
TEST(UnActoUnaPregunta, ElNombreTecleadoTrasParaNoLlevaElPrompt)
{
    Ventana v;
    QLineEdit *para = v.tecleaParaNuevo();
    ASSERT_NE(para, nullptr);
    v.frm.TxtNombre->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents(); // the check queued by leaving "Para"
    QTest::keyClicks(v.frm.TxtNombre, QStringLiteral("Juana Nueva"));
    EXPECT_EQ(v.frm.TxtNombre->text(), QStringLiteral("Juana Nueva"));
    EXPECT_EQ(v.frm.TxtCargo->text(), QStringLiteral("Ingrese el Cargo"));
    EXPECT_EQ(v.msgs.count(), 0);
    v.frm.hide();
}

// ---------------------------------------------------------------------------
// The program ends (killed: no handler, no clean-up) at each question and
// notice of every send outcome, with the database free and held by another
// station each way: the row is in the register at the next start, saying
// what happened.

namespace {

// The outcomes: the mail server's answers (accepted; refused after the dot,
// for good and for now; the whole message and no answer), a WhatsApp link
// opened or refused by the desktop, a publication whose upload failed.
struct Resultado {
    const char *nombre;
    QString mensaje;    // what a mail's subject (the peer answers by it) or a WhatsApp message holds
    QString modoGuion;  // smtp_guion.py's mode; empty: smtp_server.py
    QString estado;     // how the row's status starts
    QString contiene;   // and what else it says
    bool correo = true; // a mail; else a WhatsApp send
    bool enlaceAbre = true;
    bool publicacion = false;
};

const QList<Resultado> &resultados()
{
    static const QList<Resultado> r{
        {"aceptado", QStringLiteral("mensual"), {}, QStringLiteral("OK"), {}},
        {"rechazado_554",
         QStringLiteral("rechazar-mensaje"),
         {},
         QStringLiteral("ERROR AL ENVIAR: "),
         QStringLiteral("554 5.6.0")},
        {"rechazado_451",
         QStringLiteral("rechazo-temporal"),
         {},
         QStringLiteral("ERROR AL ENVIAR: "),
         QStringLiteral("451 4.3.0")},
        {"sin_confirmar", QStringLiteral("mensual"), QStringLiteral("corte_tras_punto"),
         QStringLiteral("SIN CONFIRMAR: "), QStringLiteral("no confirmó")},
        {"whatsapp", QStringLiteral("Hola"), {}, QStringLiteral("OK"), {}, false},
        {"whatsapp_sin_enlace",
         QStringLiteral("Hola"),
         {},
         QStringLiteral("ERROR AL ENVIAR: "),
         QStringLiteral("No se pudo abrir el enlace de envío"),
         false,
         false},
        {"publicacion", QStringLiteral("Hola"), {}, QStringLiteral("ERROR AL SUBIR: "), {}, false, true, true},
    };
    return r;
}

// The boxes a child process met, one text a box (a notice as its title).
QStringList cajasVistas(const QString &carpeta)
{
    const QByteArray b = testsupport::readAll(carpeta + QStringLiteral("/cajas.txt"));
    return b.isEmpty() ? QStringList() : QString::fromUtf8(b).split(QStringLiteral("\n---\n"));
}

} // namespace

// Run only as a child process of FinForzado.CadaResultadoEnCadaCaja: the
// window of the program folder RP_FIN_CARPETA sends (RP_FIN_CASO, one of
// resultados()) and stops at its box number RP_FIN_PARADA, where the parent
// kills it; the questions before are answered Cancelar, the rest OK. With
// RP_FIN_TENENCIA a connection of this process's own holds the database
// before a WhatsApp send (a mail's peer takes it itself).
TEST(FinForzadoHijo, HastaLaCaja)
{
    const QString carpeta = qEnvironmentVariable("RP_FIN_CARPETA");
    if (carpeta.isEmpty())
        GTEST_SKIP() << "solo como proceso hijo";
    const QString nombre = qEnvironmentVariable("RP_FIN_CASO");
    const int parada = qEnvironmentVariableIntValue("RP_FIN_PARADA");
    const QString tenencia = qEnvironmentVariable("RP_FIN_TENENCIA");
    const auto caso = std::find_if(resultados().begin(), resultados().end(),
                                   [&](const Resultado &r) { return nombre == QLatin1String(r.nombre); });
    ASSERT_NE(caso, resultados().end());
    const testsupport::EntornoHijo entorno(carpeta);
    ASSERT_TRUE(testsupport::EntornoDemo::abrirPrincipal());
    ModGlobal::UsuarioLogeado = QStringLiteral("ADMIN");
    ModGlobal::TablaConfiguracion = QStringLiteral("ta_configuracion");
    QStringList vistas;
    auto enCaja = [&](const QString &texto) {
        vistas << texto;
        testsupport::writeAll(carpeta + QStringLiteral("/cajas.txt"), vistas.join(QStringLiteral("\n---\n")).toUtf8());
        if (vistas.size() == parada) {
            testsupport::writeAll(carpeta + QStringLiteral("/en_la_caja"), QByteArrayLiteral("1"));
            QEventLoop().exec(); // until the parent kills the process
        }
    };
    platform::ScriptedMessages msgs;
    msgs.onShow = [&](const platform::RecordedMessage &m) {
        enCaja(m.text);
        return (m.style & 0xF) == vb::vbRetryCancel ? vb::vbCancel : vb::vbOK;
    };
    const testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, [&](QDialog *d) {
                                                                enCaja(d->windowTitle());
                                                                return 1;
                                                            }};
    auto apertura = testsupport::aperturas([](const QString &, int) {}, caso->enlaceAbre);
    if (caso->publicacion) {
        ASSERT_TRUE(Entorno::abrirEstadisticas());
    }
    FrmEnviar frm;
    frm.Load();
    QSqlDatabase otra = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fin_hijo_otra"));
    otra.setDatabaseName(carpeta + QStringLiteral("/db/CORVIX_DEMO.sqlite"));
    ASSERT_TRUE(otra.open());
    auto tomar = [&] {
        if (tenencia == QLatin1String("exclusiva"))
            return QSqlQuery(otra).exec(QStringLiteral("BEGIN EXCLUSIVE"));
        if (tenencia == QLatin1String("reservada"))
            return QSqlQuery(otra).exec(QStringLiteral("BEGIN IMMEDIATE"));
        if (tenencia == QLatin1String("lectura"))
            return QSqlQuery(otra).exec(QStringLiteral("BEGIN"))
                && QSqlQuery(otra).exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"));
        return true;
    };
    if (caso->correo) {
        frm.setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
        frm.setTexto(QStringLiteral("Para"), kNuevo);
        // the subject travels as written: the peer answers by it
        frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Ranking ") + caso->mensaje);
        frm.setTexto(QStringLiteral("Mensaje"), QStringLiteral("Adjunto el ranking."));
        frm.TxtNombre->setText(QStringLiteral("Juana Nueva"));
        frm.cmdSend_Click();
    } else {
        if (caso->publicacion)
            frm.txtAttach->setText(carpeta + QStringLiteral("/ranking.pdf"));
        ASSERT_TRUE(tomar());
        frm.optMetodoEnvio_Click(1);
        if (!caso->publicacion) {
            frm.txtParaWhatsapp->setText(QStringLiteral("11 4444-5555"));
            frm.txtMensajeWhatsapp->setPlainText(caso->mensaje);
            frm.cmdEnviarWhatsapp_Click();
        }
    }
    // done: the parent ends the process here too (its clean-up would take
    // the station's folder with it, which a real end leaves)
    testsupport::writeAll(carpeta + QStringLiteral("/fin"), QByteArrayLiteral("1"));
    QEventLoop().exec();
}

TEST(FinForzado, CadaResultadoEnCadaCaja)
{
    Entorno e;
    ASSERT_TRUE(e.abierta);
    ASSERT_TRUE(e.codigoCliente(QStringLiteral("C00049")));
    const QString carpeta = e.carpeta();
    testsupport::writeAll(carpeta + QStringLiteral("/ranking.pdf"), "%PDF ranking");
    // an upload page where nothing listens: the publication fails
    e.ajuste(QStringLiteral("Publicacion"), QStringLiteral("PaginaSubida"),
             QStringLiteral("https://127.0.0.1:%1/subir").arg(testsupport::freePort()));
    e.configuracion(QStringLiteral("eMail_SSL"), QStringLiteral("NO"));
    DB_Dll &db = DB_Dll::Main();
    const std::optional<T> libre;
    QList<std::optional<T>> tenencias{libre};
    for (const T t : testsupport::EntornoDemo::kTenencias)
        tenencias << t;
    for (const Resultado &caso : resultados()) {
        for (const std::optional<T> &tenencia : tenencias) {
            for (int parada = 1;; ++parada) {
                SCOPED_TRACE(std::string(caso.nombre) + ", " + (tenencia ? tenenciaPar(*tenencia) : "libre") + ", caja "
                             + std::to_string(parada));
                for (const char *marca : {"/en_la_caja", "/fin", "/cajas.txt"})
                    QFile::remove(carpeta + QLatin1String(marca));
                std::unique_ptr<ParQueBloquea> par;
                if (caso.correo) {
                    par = std::make_unique<ParQueBloquea>(carpeta, tenencia, caso.modoGuion);
                    ASSERT_TRUE(par->par->listo()) << par->par->salida().toStdString();
                    e.cuentaSmtp(par->puerto);
                }
                QProcess hija;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(QStringLiteral("RP_FIN_CARPETA"), carpeta);
                env.insert(QStringLiteral("RP_FIN_CASO"), QString::fromLatin1(caso.nombre));
                env.insert(QStringLiteral("RP_FIN_PARADA"), QString::number(parada));
                env.insert(QStringLiteral("RP_FIN_TENENCIA"),
                           tenencia && !caso.correo ? QString::fromLatin1(tenenciaPar(*tenencia)) : QString());
                env.insert(QStringLiteral("RP_CORVIX_DATA"), platform::privateDataFolder());
                env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
                hija.setProcessEnvironment(env);
                hija.setProcessChannelMode(QProcess::MergedChannels);
                hija.start(QCoreApplication::applicationFilePath(),
                           {QStringLiteral("--gtest_filter=FinForzadoHijo.*")});
                const QString enLaCaja = carpeta + QStringLiteral("/en_la_caja");
                const QString fin = carpeta + QStringLiteral("/fin");
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return QFile::exists(enLaCaja) || QFile::exists(fin) || hija.state() == QProcess::NotRunning;
                    },
                    240000));
                const bool detenida = QFile::exists(enLaCaja);
                ASSERT_TRUE(detenida || QFile::exists(fin)) << hija.readAll().toStdString();
                hija.kill(); // SIGKILL: no handler, no clean-up
                ASSERT_TRUE(hija.waitForFinished(60000));
                EXPECT_EQ(hija.exitStatus(), QProcess::CrashExit);
                const QStringList cajas = cajasVistas(carpeta);
                if (par) {
                    // every lock was taken after the peer's answer was known
                    EXPECT_EQ(par->bloqueo(), tenencia.has_value());
                    par->soltar();
                }
                // a question about the row of a mail that went says it went
                if (tenencia && caso.correo && QLatin1String(caso.nombre) == QLatin1String("aceptado")) {
                    ASSERT_FALSE(cajas.isEmpty());
                    EXPECT_TRUE(cajas.first().contains(QStringLiteral("El correo ya se envió;")));
                }
                // the next start (the ranking window's load step)
                sending::escribirRegistrosPendientes(db);
                EXPECT_FALSE(sending::hayRegistrosPendientes(db));
                const auto filas = e.filas(QStringLiteral("SELECT * FROM v_ma_emailmov"));
                ASSERT_EQ(filas.size(), 1) << cajas.join(QStringLiteral(" | ")).toStdString();
                const QString estado = filas.first().value(QStringLiteral("Status")).toString();
                EXPECT_TRUE(estado.startsWith(caso.estado)) << estado.toStdString();
                EXPECT_TRUE(estado.contains(caso.contiene)) << estado.toStdString();
                if (QLatin1String(caso.nombre) == QLatin1String("aceptado")) {
                    EXPECT_EQ(e.contar(QStringLiteral("SELECT COUNT(*) FROM MA_CONTACTOS WHERE email = ? AND "
                                                      "Nombre_y_Apellido = 'Juana Nueva'"),
                                       {kNuevo}),
                              1);
                }
                e.ejecutar(QStringLiteral("DELETE FROM v_ma_emailmov"));
                e.ejecutar(QStringLiteral("DELETE FROM MA_CONTACTOS WHERE email = ?"), {kNuevo});
                EXPECT_TRUE(e.otraEstacionEscribeAlInstante());
                if (!detenida)
                    break; // no box after the last
            }
        }
    }
}
