// Shows the sending window in e-mail or WhatsApp mode for a screenshot, or
// as the automatic mailing of the demo payment order opens it, or ready to
// send to a local test SMTP server (the recipient left for the operator to
// type; what the server received is printed when the window closes), or
// sending to a server that takes the whole message and drops the
// connection instead of answering (the "sin confirmar" box, closed after
// the wait): sending_capturas email|whatsapp|orden|smtp|sinconfirmar [ms]
// (smtp [ms] [exclusiva|reservada|lectura]: the server takes the database
// that way once the message is complete; the register, the contact of "Para"
// and what is kept on the station are printed at the close and after the
// next start's write)
#include "FrmEnviar.h"
#include "DB_Dll.h"
#include "ModGlobal.h"
#include "RegistroPendiente.h"
#include "ReportEngine.h"
#include "SendingTestSupport.h"
#include "VerificaeMail.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    sendingtest::Entorno entorno;
    const int espera = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 4000;
    if (argc > 1 && QString::fromLatin1(argv[1]) == QStringLiteral("orden")) {
        ModGlobal::CadenaDSN = QStringLiteral("DSN=CORVIX_DEMO; UID=CORVIX_DEMO; PWD=CORVIX_DEMO");
        reportengine::registerReportEngine();
        FrmEnviar frm;
        QTimer::singleShot(espera, &frm, [&frm] { frm.cmdExit_Click(); });
        QString cuenta = QStringLiteral("P00001"), tc = QStringLiteral("OPG"), id = QStringLiteral("000900000004X");
        bool pantalla = false, forzar = false;
        sending::VerificaeMail(frm, cuenta, tc, id, pantalla, forzar, QString());
        return 0;
    }
    if (argc > 1 && QString::fromLatin1(argv[1]) == QStringLiteral("sinconfirmar")) {
        QTemporaryDir dir;
        const int puerto = testsupport::freePort();
        sendingtest::Par servidor(
            sendingtest::scriptPar(QStringLiteral("smtp_guion.py")),
            {QString::number(puerto), dir.path(), QStringLiteral("corte_tras_punto"), QStringLiteral("1")});
        if (!servidor.listo())
            return 2;
        entorno.cuentaSmtp(puerto);
        entorno.configuracion(QStringLiteral("eMail_SSL"), QStringLiteral("NO"));
        QTimer cierre;
        QObject::connect(&cierre, &QTimer::timeout, &app, [] {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
        });
        cierre.start(espera);
        FrmEnviar frm;
        frm.Load();
        frm.MostrarAntes = true;
        frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Ranking de Ventas"));
        frm.setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
        frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
        frm.cmdSend_Click();
        return 0;
    }
    if (argc > 1 && QString::fromLatin1(argv[1]) == QStringLiteral("smtp")) {
        // a third argument: the server takes the database that way (exclusiva,
        // reservada, lectura) when the message is complete, before it answers
        const QString base = entorno.carpeta() + QStringLiteral("/db/CORVIX_DEMO.sqlite");
        if (argc > 3) {
            qputenv("SMTP_BLOQUEO", base.toUtf8());
            qputenv("SMTP_BLOQUEO_TENENCIA", argv[3]);
        }
        std::printf("BASE=%s\n", qPrintable(base));
        std::fflush(stdout);
        sendingtest::PruebaSmtp prueba;
        if (!prueba.smtp->par->listo())
            return 2;
        entorno.cuentaSmtp(prueba.smtp->puerto);
        entorno.ajuste(QStringLiteral("Correo"), QStringLiteral("CertificadoCA"), prueba.a.ca);
        const QString pdf = prueba.dir.path() + QStringLiteral("/Ranking de Ventas.PDF");
        QFile f(pdf);
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4\n%%EOF\n");
        f.close();
        FrmEnviar frm;
        QTimer::singleShot(argc > 2 ? espera : 120000, &frm, [&frm] { frm.cmdExit_Click(); });
        frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Ranking de Ventas"));
        frm.setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
        frm.txtAttach->setText(pdf);
        frm.MostrarAntes = true;
        const int contactosAntes = entorno.contar(QStringLiteral("SELECT COUNT(*) FROM MA_CONTACTOS"));
        frm.Show();
        const QString eml = prueba.smtp->eml();
        const sendingtest::Correo c = sendingtest::leerCorreo(eml);
        std::printf("recibido=%d para=%s asunto=%s responder_a=%s adjuntos=%d\n", QFileInfo::exists(eml) ? 1 : 0,
                    qPrintable(c.para), qPrintable(c.asunto), qPrintable(c.responderA), int(c.adjuntos.size()));
        int correos = 0;
        while (QFileInfo::exists(prueba.smtp->eml(correos + 1)))
            ++correos;
        prueba.smtp->par.reset(); // the server ends, and its lock with it
        DB_Dll &db = DB_Dll::Main();
        auto registro = [&](const char *cuando) {
            std::printf("%s: correos=%d filas=%d contactos nuevos=%d pendientes=%d+%d\n", cuando, correos,
                        entorno.contar(QStringLiteral("SELECT COUNT(*) FROM v_ma_emailmov")),
                        entorno.contar(QStringLiteral("SELECT COUNT(*) FROM MA_CONTACTOS")) - contactosAntes,
                        int(sending::filasRegistroPendientes(db).size()), int(sending::contactosPendientes(db).size()));
            for (const QVariantMap &f : entorno.filas(QStringLiteral("SELECT Para, Status FROM v_ma_emailmov")))
                std::printf("  %s %s\n", qPrintable(f.value(QStringLiteral("Para")).toString()),
                            qPrintable(f.value(QStringLiteral("Status")).toString()));
        };
        registro("al cerrar");
        sending::escribirRegistrosPendientes(db);
        registro("al iniciar");
        return 0;
    }
    FrmEnviar frm;
    frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Ranking de Ventas"));
    frm.setTexto(QStringLiteral("De"), QStringLiteral("ventas@corvix.test"));
    frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
    frm.txtAttach->setText(QStringLiteral("/tmp/143005.PDF"));
    if (argc > 1 && QString::fromLatin1(argv[1]) == QStringLiteral("whatsapp")) {
        frm.txtAttach->clear();
        frm.archAdjunto.clear();
        frm.UtilVex1_click(QStringLiteral("Whatsapp"));
        frm.txtParaWhatsapp->setText(QStringLiteral("11 4444-5555"));
    }
    frm.show();
    QTimer::singleShot(espera, &app, &QApplication::quit);
    return app.exec();
}
