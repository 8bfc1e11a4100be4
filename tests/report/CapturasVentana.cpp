// Pictures of the ranking window as an operator sees it, on the whole screen
// (window manager frames included): the window, the refusal of an invalid
// date, a refusal naming a box, a report failure, the preview of customers,
// the print dialog, the bar and pie charts of a ranking by "Utilidad", the
// calendar and an empty period. Also writes the PDFs of two previews.
//   report_capturas OUTDIR   (RP_CORVIX_HOME names a program folder with db/CORVIX_DEMO.sqlite)
// Runs through the program's own start-up settings (regional settings and
// Qt's Spanish texts), so LANG may be anything.
#include "FrmEsperaRpts.h"
#include "LineaComando.h"
#include "MsgBox.h"
#include "RecordingReportControl.h"
#include "Regional.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "Rp_Corvix.h"
#include "TBarRep.h"
#include "Utility.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

namespace {

QString g_salida;

void esperar(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void pantalla(const QString &nombre)
{
    esperar(600);
    QGuiApplication::primaryScreen()->grabWindow(0).save(g_salida + QLatin1Char('/') + nombre);
}

// Runs `accion`; the message box it shows is photographed and answered
// with its last button ("Aceptar", "Omitir"...) or "Anular".
void conMensaje(const QString &nombre, const std::function<void()> &accion)
{
    auto *reloj = new QTimer;
    reloj->setInterval(300);
    QObject::connect(reloj, &QTimer::timeout, [reloj, nombre] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        reloj->stop();
        reloj->deleteLater();
        pantalla(nombre);
        const auto botones = box->buttons();
        for (QAbstractButton *b : botones)
            if (b->text() == QLatin1String("Anular")) {
                b->click();
                return;
            }
        if (!botones.isEmpty())
            botones.last()->click();
    });
    reloj->start();
    accion();
}

// The next preview is photographed as NOMBRE.png, written as NOMBRE.pdf and
// handed to `luego`; a print dialog it opens is photographed and cancelled.
void vistaPrevia(const QString &nombre, const std::function<void(reportengine::ReportPreview *)> &luego)
{
    platform::setModalHandler([nombre, luego](QDialog *d) {
        if (auto *vista = qobject_cast<reportengine::ReportPreview *>(d)) {
            vista->show();
            pantalla(nombre + QStringLiteral(".png"));
            QString error;
            vista->exportPdf(g_salida + QLatin1Char('/') + nombre + QStringLiteral(".pdf"), &error);
            luego(vista);
        } else if (qobject_cast<QPrintDialog *>(d)) {
            d->show();
            pantalla(QStringLiteral("impresion.png"));
            d->hide();
            return int(QDialog::Rejected);
        }
        return int(QDialog::Accepted);
    });
}

void texto(Rp_Corvix &w, const char *caja, const QString &t)
{
    w.caja(QLatin1String(caja))->setText(t);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    platform::fijarConfiguracionRegional(app);
    QCoreApplication::setOrganizationName(QStringLiteral("RpCorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Rp_Corvix"));
    g_salida = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(g_salida);
    reportengine::registerReportEngine();
    LineaComando::setLineaDelPrograma(
        QStringLiteral("@Server=LOCAL;@DbName=CORVIX_DEMO;@Usuario=ADMIN;@Password=admin;"));
    Rp_Corvix::setBusquedaAlEscribir(false);
    Rp_Corvix w;
    if (!w.Form_Load())
        return 1;
    w.show();
    pantalla(QStringLiteral("ventana.png"));

    // An invalid date is named and stays in its box.
    texto(w, "FECHA_DESDE", QStringLiteral("31/02/2024"));
    texto(w, "FECHA_Hasta", QStringLiteral("31/03/2024"));
    conMensaje(QStringLiteral("fecha_invalida.png"), [&] { w.TBarRep1_click(QStringLiteral("PANTALLA")); });

    // A refusal names the box by its caption.
    texto(w, "FECHA_DESDE", QStringLiteral("01/01/2024"));
    texto(w, "FECHA_Hasta", QStringLiteral("31/12/2024"));
    texto(w, "RUBRO_DESDE", QStringLiteral("9"));
    texto(w, "RUBRO_Hasta", QStringLiteral("1"));
    conMensaje(QStringLiteral("mensaje_campo.png"), [&] { w.TBarRep1_click(QStringLiteral("PANTALLA")); });
    texto(w, "RUBRO_DESDE", QString());
    texto(w, "RUBRO_Hasta", QString());

    // A failure of the report engine, in plain words.
    Rp_Corvix::setFabricaControl([] {
        auto c = std::make_unique<platform::RecordingReportControl>();
        c->failNumber = 20515;
        c->failText = QStringLiteral(
            "Fórmula Grupo: Error en la fórmula, posición 2 ('VT_Corvax_grupos'): no forma parte del reporte");
        return std::unique_ptr<platform::ReportControl>(std::move(c));
    });
    conMensaje(QStringLiteral("mensaje_motor.png"), [&] { w.TBarRep1_click(QStringLiteral("PANTALLA")); });
    Rp_Corvix::setFabricaControl({});

    // The preview of a year by customer (one row each), its PDF and the
    // print dialog.
    w.OptTipoRep[2]->setChecked(true);
    w.chkResumido->setChecked(true);
    vistaPrevia(QStringLiteral("clientes"), [](reportengine::ReportPreview *vista) {
        vista->setPage(1);
        pantalla(QStringLiteral("vista_clientes_p2.png"));
        vista->findChild<QAbstractButton *>(QStringLiteral("print"))->click();
    });
    w.TBarRep1_click(QStringLiteral("PANTALLA"));

    w.chkResumido->setChecked(false);

    // A ranking by "Utilidad" with bars and pie.
    w.SSTab1->setCurrentIndex(2);
    w.optTipoRanking[3]->setChecked(true);
    w.chkGBarras->setChecked(true);
    w.chkGTorta->setChecked(true);
    texto(w, "TOP", QString());
    vistaPrevia(QStringLiteral("ranking_utilidad"), [](reportengine::ReportPreview *vista) {
        vista->setZoom(75);
        vista->setPage(vista->pageCount() - 1);
        pantalla(QStringLiteral("grafico_barras.png"));
        vista->setPage(vista->pageCount() - 2);
        pantalla(QStringLiteral("grafico_torta.png"));
    });
    w.TBarRep1_click(QStringLiteral("PANTALLA"));
    w.chkGBarras->setChecked(false);
    w.chkGTorta->setChecked(false);

    // A period without sales.
    w.SSTab1->setCurrentIndex(0);
    texto(w, "FECHA_DESDE", QStringLiteral("01/01/1990"));
    texto(w, "FECHA_Hasta", QStringLiteral("31/01/1990"));
    platform::setModalHandler([&](QDialog *d) {
        d->show();
        pantalla(QStringLiteral("periodo_vacio.png"));
        return int(QDialog::Accepted);
    });
    w.TBarRep1_click(QStringLiteral("PANTALLA"));
    platform::setModalHandler({});

    // The calendar of a date box.
    std::unique_ptr<QDialog> calendario(platform::createDateChoiceDialog(QDate(2024, 1, 15), &w));
    calendario->show();
    pantalla(QStringLiteral("calendario.png"));
    return 0;
}
