// Pictures of the ranking window: its three tabs, the wait window and the
// preview of a "Por Artículo" request on the real report engine.
//   report_capturas OUTDIR   (RP_CORVIX_HOME names a program folder with db/CORVIX_DEMO.sqlite)
#include "FrmEsperaRpts.h"
#include "LineaComando.h"
#include "MsgBox.h"
#include "ReportEngine.h"
#include "Rp_Corvix.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

namespace {
void esperar(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("RpCorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Rp_Corvix"));
    const QString salida = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    reportengine::registerReportEngine();
    LineaComando::setLineaDelPrograma(QStringLiteral("@Server=LOCAL;@DbName=CORVIX_DEMO;@Usuario=ADMIN;@Password=admin;"));
    Rp_Corvix w;
    if (!w.Form_Load())
        return 1;
    w.resize(1180, 720);
    w.move(0, 0);
    w.show();
    for (int tab = 0; tab < 3; ++tab) {
        w.SSTab1->setCurrentIndex(tab);
        esperar(300);
        w.grab().save(salida + QStringLiteral("/ventana_tab%1.png").arg(tab));
    }
    w.SSTab1->setCurrentIndex(0);
    {
        FrmEsperaRpts espera(&w);
        espera.show();
        esperar(1300);
        espera.grab().save(salida + QStringLiteral("/espera.png"));
    }
    w.OptTipoRep[0]->setChecked(true);
    w.caja(QStringLiteral("FECHA_DESDE"))->setText(QStringLiteral("01/01/2024"));
    w.caja(QStringLiteral("FECHA_Hasta"))->setText(QStringLiteral("31/12/2024"));
    platform::setModalHandler([&](QDialog *d) {
        d->resize(900, 700);
        d->show();
        esperar(500);
        d->grab().save(salida + QStringLiteral("/vista_previa.png"));
        return int(QDialog::Accepted);
    });
    w.TBarRep1_click(QStringLiteral("PANTALLA"));
    platform::setModalHandler({});
    return 0;
}
