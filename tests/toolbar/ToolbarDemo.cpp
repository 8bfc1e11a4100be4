// Shows both toolbars in every colour style and in the dark look, and writes
// one picture of each row. Used for screenshots under a virtual display:
//   xvfb-run -a -s "-screen 0 1280x800x24" toolbar_demo [OUTPUT_FOLDER]
#include "ModUtilVexBar.h"
#include "ProgramFolder.h"
#include "TBarRep.h"
#include "UtilVex.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // An empty output folder means no pictures are saved and the window only stays open.
    const QString salida = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    platform::setProgramFolder(QStringLiteral(RP_PROGRAM_DIR));
    ModUtilVexBar::setCarpetaModulo(QStringLiteral(RP_PROGRAM_DIR));
    ModUtilVexBar::setLineaComando(QString());

    QWidget ventana;
    ventana.setWindowTitle(QStringLiteral("Barras"));
    auto *grilla = new QGridLayout(&ventana);
    QVector<QWidget *> filas;
    // Rows 1 to 5 each get the colour style of that number, and row 6 gets the dark look; the grid
    // row is estilo - 1, so rows 0 to 5.
    for (int estilo = 1; estilo <= 6; ++estilo) {
        // Created without a parent; addWidget below reparents both bars to the window, which then
        // owns them.
        auto *rep = new TBarRep(nullptr, false);
        rep->setObjectName(QStringLiteral("TBarRep1"));
        rep->UserControl_ReadProperties(toolbar::almacenTBarRep1Ranking());
        rep->setTopOffset(-50);
        auto *vex = new UtilVex(nullptr, false);
        vex->setObjectName(QStringLiteral("UtilVex1"));
        vex->UserControl_ReadProperties(toolbar::almacenUtilVex1Enviar());
        // The items read from the stored properties are cleared, so the bar shows just the five
        // added below.
        vex->ClearItems();
        vex->LoadIconsFromFolder(platform::programFolder() + QStringLiteral("/img_menu/"));
        vex->AddItem(QStringLiteral("ENVIAR"), QStringLiteral("Enviar"), QStringLiteral("Enviar"));
        vex->AddItem(QStringLiteral("CONSULTAR_50"), QStringLiteral("Consultar"), QStringLiteral("Consultar"));
        vex->AddItem(QStringLiteral("SALIR_50"), QStringLiteral("Cerrar"), QStringLiteral("Cerrar"));
        vex->AddItem(QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("Email"), true);
        vex->AddItem(QStringLiteral("Whatsapp"), QStringLiteral("Whatsapp"), QStringLiteral("Whatsapp"), true);
        vex->SetItemChecked(QStringLiteral("Email"), true);
        vex->SetItemBadge(QStringLiteral("ENVIAR"), 3);
        vex->SetItemAttention(QStringLiteral("CONSULTAR_50"), true, -1);
        vex->setTopOffset(90);
        if (estilo <= 5) {
            rep->ApplyColorStyle(estilo);
            vex->ApplyColorStyle(estilo);
        } else {
            rep->AplicarEstiloVSCode(true, 42);
            vex->AplicarEstiloVSCode(true, 42);
        }
        rep->SetActive(QStringLiteral("IMPRESORA"));
        rep->SetItemEnabled(QStringLiteral("CONSULTAR"), false);
        rep->setMinimumSize(480, 72);
        vex->setMinimumSize(480, 80);
        // For example, estilo 3 gives "Estilo 3" and estilo 6 gives "Oscuro".
        const QString nombre = estilo <= 5 ? QStringLiteral("Estilo %1").arg(estilo) : QStringLiteral("Oscuro");
        grilla->addWidget(new QLabel(nombre), estilo - 1, 0);
        grilla->addWidget(rep, estilo - 1, 1);
        grilla->addWidget(vex, estilo - 1, 2);
        // Each row appends its two bars in order, so i / 2 + 1 at save time is the row number: i =
        // 4 is row 3's TBarRep1, saved as TBarRep1_3.png. The column lands at i = 12 and is saved
        // as UtilVexVertical_7.png.
        filas << rep << vex;
    }
    // A new general toolbar standing upright: its full default set, laid out in a column.
    auto *columna = new UtilVex();
    columna->setObjectName(QStringLiteral("UtilVexVertical"));
    columna->RefreshIcons(); // the default set takes up its icon files only on a refresh
    columna->SetItemBadge(QStringLiteral("NUEVO"), 120);
    columna->SetItemAttention(QStringLiteral("GRABAR"), true, -1);
    columna->SetActive(QStringLiteral("CONSULTAR"));
    columna->setMinimumSize(90, 560);
    // The column spans all six rows in grid column 3.
    grilla->addWidget(columna, 0, 3, 6, 1);
    filas << columna;
    ventana.show();
    if (!salida.isEmpty()) {
        // The delay lets the window show and paint before grabbing. The lambda captures filas and
        // salida by reference, and both live until app.exec returns.
        QTimer::singleShot(800, [&]() {
            for (int i = 0; i < filas.size(); ++i)
                filas[i]->grab().save(salida + QStringLiteral("/%1_%2.png").arg(filas[i]->objectName()).arg(i / 2 + 1));
        });
    }
    // The timer does not quit the app, so the window runs until it is closed.
    return app.exec();
}
