// The main road: a report exported by the engine is handed to the sending
// window as the ranking request does it, converted to PDF, and sent by
// e-mail (local SMTP server) or published and sent by WhatsApp (local HTTPS
// upload page, captured send link).
#include "Configuracion.h"
#include "FrmEnviar.h"
#include "FrmMsgBox.h"
#include "MsgBox.h"
#include "ProgramFolder.h"
#include "RenderedReport.h"
#include "SendingTestSupport.h"
#include "SysInfo.h"
#include "eMailAux.h"
#include "TestSupport.h"

#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sendingtest;

namespace {

QString exportarRanking(const QString &carpeta)
{
    reportengine::RenderedReport r;
    r.title = QStringLiteral("Ranking de Ventas");
    r.heading = {QStringLiteral("CORVIX DEMO S.A."), QStringLiteral("Ranking de Ventas")};
    r.labelTitle = QStringLiteral("Articulo");
    r.columnTitles = {QStringLiteral("Cantidad")};
    r.lines.append(reportengine::ReportLine{
        reportengine::ReportLine::Row, 0, {QStringLiteral("Tornillo 8mm"), QStringLiteral("1.250")}});
    r.lines.append(reportengine::ReportLine{
        reportengine::ReportLine::Total, 0, {QStringLiteral("Total"), QStringLiteral("1.250")}});
    r.printedAt = QStringLiteral("12/12/2026 10:00");
    const QString rpt = carpeta + QStringLiteral("/143005.RPT");
    QString err;
    reportengine::writeExportFile(r, rpt, &err);
    return rpt;
}

QString textoPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The ranking request's hand-off: attachment, subject box (which loads the
// window and converts the report), MostrarAntes, then shown modally.
void entregarComoElRanking(FrmEnviar &frm, const QString &rpt)
{
    frm.archAdjunto = rpt;
    auto *asunto = qobject_cast<QLineEdit *>(frm.campo(QStringLiteral("Asunto")));
    ASSERT_NE(asunto, nullptr);
    asunto->setText(QStringLiteral("Ranking de Ventas"));
    frm.MostrarAntes = true;
}

// The demo database with the mail account of a local SMTP server (STARTTLS,
// trusted through a test authority).
struct CorreoDePrueba {
    Entorno e;
    QTemporaryDir dir;
    Autoridad a = Autoridad::crear(dir.path() + QStringLiteral("/ca"), QStringLiteral("a"));
    std::unique_ptr<ServidorSmtp> smtp;
    CorreoDePrueba()
    {
        if (!a.ok)
            return;
        smtp = std::make_unique<ServidorSmtp>(dir.path() + QStringLiteral("/buzon"), QStringLiteral("starttls"), a);
        e.cuentaSmtp(smtp->puerto);
    }
    bool listo() const { return e.abierta && a.ok && smtp && smtp->par->listo(); }
};

} // namespace

TEST(CaminoPrincipal, ReporteExportadoSeConvierteAPdfYSeEnviaPorCorreo)
{
    CorreoDePrueba c;
    ASSERT_TRUE(c.listo());
    Entorno &e = c.e;
    QTemporaryDir &dir = c.dir;
    const Autoridad &a = c.a;
    ServidorSmtp &smtp = *c.smtp;
    e.ajuste(QStringLiteral("Correo"), QStringLiteral("CertificadoCA"), a.ca);

    platform::ScriptedMessages msgs;
    int avisos = 0;
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *d) {
        if (auto *f = qobject_cast<FrmEnviar *>(d)) {
            f->setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
            f->setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
            f->cmdSend->click();
            return 0;
        }
        if (qobject_cast<FrmMsgBox *>(d))
            ++avisos;
        return 1;
    });
    FrmEnviar frm;
    entregarComoElRanking(frm, exportarRanking(dir.path()));
    const QString pdf = frm.archAdjunto;
    // The attachment carries the report's name, not the time of day.
    EXPECT_EQ(QFileInfo(pdf).fileName(), QStringLiteral("Ranking de Ventas.PDF"));
    EXPECT_EQ(frm.txtAttach->text(), pdf);
    EXPECT_TRUE(testsupport::readAll(pdf).startsWith("%PDF"));
    EXPECT_TRUE(textoPdf(pdf).contains(QStringLiteral("Tornillo 8mm")));
    frm.Show();

    for (const auto &m : msgs.messages)
        ADD_FAILURE() << m.text.toStdString();
    const Correo r = leerCorreo(smtp.eml());
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.de, QStringLiteral("ventas@corvix.test"));
    EXPECT_EQ(r.responderA, QStringLiteral("jefe@corvix.test"));
    EXPECT_EQ(r.para, QStringLiteral("cliente@ejemplo.test"));
    EXPECT_EQ(r.asunto, QStringLiteral("Ranking de ventas"));
    ASSERT_EQ(r.adjuntos.size(), 1);
    EXPECT_EQ(r.adjuntos.first().first, QFileInfo(pdf).fileName());
    EXPECT_EQ(r.adjuntos.first().second, testsupport::readAll(pdf));
    EXPECT_EQ(avisos, 1); // "Mensaje Enviado correctamente"

    const auto filas = e.filas(QStringLiteral("SELECT * FROM v_ma_emailmov"));
    ASSERT_EQ(filas.size(), 1);
    const QVariantMap f = filas.first();
    EXPECT_EQ(f.value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
    EXPECT_EQ(f.value(QStringLiteral("Tipo")).toString(), QStringLiteral("E"));
    EXPECT_EQ(f.value(QStringLiteral("CuentaEmail")).toString(), QStringLiteral("ventas@corvix.test"));
    EXPECT_EQ(f.value(QStringLiteral("De")).toString(), QStringLiteral("jefe@corvix.test"));
    EXPECT_EQ(f.value(QStringLiteral("Para")).toString(), QStringLiteral("cliente@ejemplo.test"));
    EXPECT_EQ(f.value(QStringLiteral("Asunto")).toString(), QStringLiteral("Ranking de Ventas"));
    EXPECT_EQ(f.value(QStringLiteral("Adjunto")).toString(), pdf);
    // The attachment the register names is kept where the documents' sends
    // are, after the run's temporary folder is gone.
    EXPECT_TRUE(
        pdf.startsWith(platform::withTrailingSlash(platform::privateDataFolder()) + QStringLiteral("E-MAILS/ENVIOS/")))
        << pdf.toStdString();
    {
        const QByteArray enviado = r.adjuntos.first().second;
        platform::removeRunTempFolder();
        EXPECT_EQ(testsupport::readAll(pdf), enviado);
    }
    EXPECT_EQ(f.value(QStringLiteral("Usuario")).toString(), QStringLiteral("ADMIN"));
    EXPECT_EQ(f.value(QStringLiteral("CodigoActivador")).toString(), QString());
    EXPECT_EQ(f.value(QStringLiteral("TC")).toString(), QString());
    EXPECT_FALSE(f.value(QStringLiteral("FechaHora")).toString().isEmpty());
    EXPECT_FALSE(frm.cargada());
    EXPECT_TRUE(frm.pSalir);
    // The typed sender becomes the company default; the message the user's default.
    EXPECT_EQ(Cfg(QStringLiteral("email_de")).trimmed(), QStringLiteral("jefe@corvix.test"));
    QString aux;
    Cfg(QStringLiteral("UM_ADMIN") + FrmEnviar::nombrePrograma(), &aux);
    EXPECT_EQ(aux, Cfg(QStringLiteral("Nombre")).trimmed());
}

TEST(CaminoPrincipal, DosPedidosSeguidosADistintosDestinatarios)
{
    CorreoDePrueba c;
    ASSERT_TRUE(c.listo());
    Entorno &e = c.e;
    QTemporaryDir &dir = c.dir;
    const Autoridad &a = c.a;
    ServidorSmtp &smtp = *c.smtp;
    e.configuracion(QStringLiteral("eMail_De"), QStringLiteral("ventas@corvix.test"));
    e.ajuste(QStringLiteral("Correo"), QStringLiteral("CertificadoCA"), a.ca);

    platform::ScriptedMessages msgs;
    struct Vista {
        QString de, para, adjunto, nombre;
    };
    QList<Vista> vistas;
    QString destinatario;
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *d) {
        if (auto *f = qobject_cast<FrmEnviar *>(d)) {
            vistas.append({f->texto(QStringLiteral("De")), f->texto(QStringLiteral("Para")), f->txtAttach->text(),
                           f->TxtNombre->text()});
            if (vistas.size() == 1) {
                f->setTexto(QStringLiteral("De"), QStringLiteral("jefe@corvix.test"));
                f->TxtNombre->setText(QStringLiteral("Juan Primero"));
            }
            f->setTexto(QStringLiteral("Para"), destinatario);
            f->cmdSend->click();
        }
        return 1;
    });
    FrmEnviar frm;
    destinatario = QStringLiteral("primero@ejemplo.test");
    entregarComoElRanking(frm, exportarRanking(dir.path()));
    frm.Show();
    QTemporaryDir dir2;
    destinatario = QStringLiteral("segundo@ejemplo.test");
    entregarComoElRanking(frm, exportarRanking(dir2.path()));
    frm.Show();

    ASSERT_EQ(vistas.size(), 2);
    // The second showing starts from the new request: no recipient, sender,
    // contact or attachment of the first one.
    EXPECT_EQ(vistas[1].para, QString());
    EXPECT_EQ(vistas[1].de, QStringLiteral("ventas@corvix.test"));
    EXPECT_NE(vistas[1].nombre, QStringLiteral("Juan Primero"));
    EXPECT_NE(vistas[1].adjunto, vistas[0].adjunto);
    EXPECT_TRUE(QFileInfo(vistas[1].adjunto).isFile());
    const Correo r1 = leerCorreo(smtp.eml(1)), r2 = leerCorreo(smtp.eml(2));
    ASSERT_TRUE(r1.ok && r2.ok);
    EXPECT_EQ(r1.para, QStringLiteral("primero@ejemplo.test"));
    EXPECT_EQ(r1.responderA, QStringLiteral("jefe@corvix.test"));
    EXPECT_EQ(r2.para, QStringLiteral("segundo@ejemplo.test"));
    EXPECT_EQ(r2.responderA, QStringLiteral("ventas@corvix.test"));
    ASSERT_EQ(r2.adjuntos.size(), 1);
    EXPECT_EQ(r2.adjuntos.first().first, QStringLiteral("Ranking de Ventas.PDF"));
    EXPECT_EQ(e.valor(QStringLiteral("SELECT COUNT(*) FROM v_ma_emailmov WHERE Status = 'OK'")).toInt(), 2);
}

TEST(CaminoPrincipal, ModoWhatsappPublicaElPdfYAbreElEnlaceDeEnvio)
{
    Entorno e;
    ASSERT_TRUE(e.abierta);
    ASSERT_TRUE(e.codigoCliente(QStringLiteral("00012")));
    PruebaWeb web;
    ASSERT_TRUE(web.par->listo()) << web.par->salida().toStdString();
    QTemporaryDir &dir = web.dir;
    const QString raiz = web.raiz;
    web.ajustar(e, QStringLiteral("https://archivos.corvix.test"));
    e.ajuste(QStringLiteral("WhatsApp"), QStringLiteral("DireccionEnvio"), QStringLiteral("https://wa.corvix.test"));

    platform::ScriptedMessages msgs;
    QStringList abiertos;
    auto apertura = testsupport::aperturas([&](const QString &d, int) { abiertos << d; });
    FrmEnviar frm;
    entregarComoElRanking(frm, exportarRanking(dir.path()));
    const QString pdf = frm.archAdjunto;
    frm.UtilVex1_click(QStringLiteral("Whatsapp"));
    EXPECT_TRUE(frm.modoWhatsapp());
    EXPECT_EQ(frm.windowTitle(), QStringLiteral("Formulario Envio de Whatsapp"));
    for (const auto &m : msgs.messages)
        ADD_FAILURE() << m.text.toStdString();

    const QString mes = QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    const QStringList subidos = web.subidos();
    ASSERT_EQ(subidos.size(), 1);
    const QString subido = subidos.first();
    EXPECT_TRUE(subido.startsWith(raiz + QStringLiteral("/Clientes/00012/") + mes + QLatin1Char('/')
                                  + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_')));
    EXPECT_TRUE(subido.endsWith(QStringLiteral(".PDF")));
    EXPECT_EQ(testsupport::readAll(subido), testsupport::readAll(pdf));
    const QString link = QStringLiteral("https://archivos.corvix.test") + subido.mid(raiz.size());
    EXPECT_EQ(frm.LinkPublicado, link);
    EXPECT_TRUE(frm.txtMensajeWhatsapp->toPlainText().contains(
        QStringLiteral("Ranking de Ventas\n\nLink del documento : ") + link));

    frm.txtParaWhatsapp->setText(QStringLiteral("11 4444-5555"));
    frm.UtilVex1_click(QStringLiteral("ENVIAR"));
    ASSERT_EQ(abiertos.size(), 1);
    EXPECT_TRUE(
        abiertos.first().startsWith(QStringLiteral("https://wa.corvix.test/send?phone=%2B5491144445555&text=")));
    EXPECT_TRUE(abiertos.first().contains(sending::codificarTextoWhatsapp(link)));
    const auto filas = e.filas(QStringLiteral("SELECT * FROM v_ma_emailmov"));
    ASSERT_EQ(filas.size(), 1);
    EXPECT_EQ(filas.first().value(QStringLiteral("CuentaEmail")).toString(), QStringLiteral("Whatsapp"));
    EXPECT_EQ(filas.first().value(QStringLiteral("Status")).toString(), QStringLiteral("OK"));
    EXPECT_EQ(filas.first().value(QStringLiteral("Para")).toString(), QStringLiteral("1144445555"));
    EXPECT_EQ(filas.first().value(QStringLiteral("Asunto")).toString(), QStringLiteral("Enviado Via Whatsapp"));
    EXPECT_EQ(filas.first().value(QStringLiteral("De")).toString(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(frm.pSalir);
    EXPECT_TRUE(frm.cargada()); // the window stays open after a WhatsApp send
}
