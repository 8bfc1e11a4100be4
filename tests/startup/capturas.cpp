// Shows the connection window and the progress notice and saves a picture of
// each: capturas OUTDIR [--esperar SECONDS]
#include "DB_Dll.h"
#include "Dll_Display.h"
#include "LBM_Common.h"
#include "ProgramFolder.h"
#include "frmAcceso.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    // The application name is set before any window below is built.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Rp_Corvix"));
    // The output folder is the first argument, or else the working directory. The wait counts only
    // when argv[2] is exactly "--esperar" and argv[3] exists: "capturas out --esperar 3" waits
    // three seconds. Seconds that are not a number give toInt() 0, so there is no wait.
    const QString salida = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const int espera = (argc > 3 && QByteArray(argv[2]) == "--esperar") ? QByteArray(argv[3]).toInt() : 0;
    QTemporaryDir carpeta;
    // The program folder points at a temporary folder that is deleted when carpeta leaves scope at
    // the end of main. This happens before the two database entries are added for the connection
    // window's list.
    platform::setProgramFolder(carpeta.path());
    LBM_Common::AgregarBaseTXT(QStringLiteral("CORVIX_DEMO / LOCAL"), QStringLiteral("CORVIX_DEMO"),
                               QStringLiteral("CORVIX_DEMO"), QStringLiteral("CORVIX_DEMO"), QStringLiteral("LOCAL"),
                               false);
    LBM_Common::AgregarBaseTXT(QStringLiteral("GESTION / SRV01"), QStringLiteral("gestion"), QStringLiteral("gestion"),
                               QStringLiteral("gestion"), QStringLiteral("srv01:1450"), false);

    frmAcceso acceso;
    // The first database is chosen and the user field is emptied, so the picture shows a selected
    // entry with a blank user.
    acceso.lstBases->setCurrentRow(0);
    acceso.TxtUserId->clear();
    acceso.move(40, 40);
    acceso.show();

    Dll_Display cartel;
    cartel.CartelInicio(QStringLiteral("Conectando Base de Datos"), true);
    bool cancelado = false;
    cartel.CartelMostrar(cancelado, QStringLiteral("Iniciando Aplicacion"), QStringLiteral("Rp_Corvix"),
                         QStringLiteral("Espere por favor"));
    cartel.ventana()->move(700, 500);
    // Five timer ticks are run by hand instead of waiting for the notice's own timer.
    for (int i = 0; i < 5; ++i)
        cartel.ventana()->Timer1_Timer();

    // Twenty rounds of event processing let both windows lay out and paint before grab() renders
    // them.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    acceso.grab().save(salida + QStringLiteral("/frmAcceso.png"));
    cartel.ventana()->grab().save(salida + QStringLiteral("/Lbf_CtrlDisplay.png"));

    QElapsedTimer t;
    t.start();
    // With --esperar the windows stay up for that many seconds, and events are served in 50 ms
    // slices. With a wait of 0 the loop never runs.
    while (t.elapsed() < espera * 1000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    cartel.CartelCerrar();
    return 0;
}
