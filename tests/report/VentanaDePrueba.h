#pragma once
// The ranking window's test environment, shared by the window's tests: the
// one demo-database environment of the tests (the window opens the main
// connection itself, from its command line) and the window's hooks set for
// the test: the command line, both ends of the program (recorded), the
// recording report control, the sending of the report (recorded), no search
// as you type unless a test asks for it. The helpers drive the window as an
// operator does: keys, clicks, ticks, tabs and the toolbar.
#include "BusquedaCodigo.h"
#include "DatosEmpresa.h"
#include "EntornoDemo.h"
#include "LineaComando.h"
#include "MsgBox.h"
#include "PrintObject.h"
#include "RecordingReportControl.h"
#include "Rp_Corvix.h"
#include "ServiciosInicio.h"
#include "TBarRep.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace reporttest {

// The recording control that also writes the export file, as the engine does.
class ControlQueExporta : public platform::RecordingReportControl {
protected:
    bool execute(const platform::ReportRequest &r, int *n, QString *t) override
    {
        if (!RecordingReportControl::execute(r, n, t))
            return false;
        if (r.destination == platform::printdest::File)
            testsupport::writeAll(r.printFileName, QByteArrayLiteral("RPT"));
        return true;
    }
};

struct Envio {
    QString archivo, asunto;
};

class Ventana : public testsupport::EntornoDemo {
public:
    explicit Ventana(const QString &prefijo = QStringLiteral("ranking_")) : EntornoDemo(false, prefijo)
    {
        EXPECT_TRUE(preparado());
    }
    Rp_Corvix &abrir()
    {
        w = std::make_unique<Rp_Corvix>();
        EXPECT_TRUE(w->Form_Load());
        w->show();
        return *w;
    }
    platform::RecordingReportControl *control() const
    {
        return dynamic_cast<platform::RecordingReportControl *>(w->CrystalReport1());
    }
    QLineEdit *caja(const char *df) const { return w->caja(QLatin1String(df)); }
    QWidget *busqueda() const { return w->BusquedaCodigo1; }
    // Types a text into a box as the operator does (focus, keys).
    void escribir(const char *df, const QString &texto, bool enter = false)
    {
        QLineEdit *t = caja(df);
        t->setFocus();
        QApplication::processEvents();
        t->clear();
        QTest::keyClicks(t, texto);
        if (enter)
            QTest::keyClick(t, Qt::Key_Return);
    }
    // Clicks into a box (the caret at its end) and types there.
    void entrar(const char *df)
    {
        QTest::mouseClick(caja(df), Qt::LeftButton);
        QTest::keyClick(caja(df), Qt::Key_End);
    }
    // Each key goes where the focus is, as on a keyboard.
    void tecla(Qt::Key k) { QTest::keyClick(QApplication::focusWidget(), k); }
    void teclear(const QString &texto)
    {
        for (const QChar c : texto)
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    // Ctrl and a letter as a keyboard sends it (a control character, no letter).
    void atajo(Qt::Key letra)
    {
        const QString control(QChar(letra - Qt::Key_A + 1));
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), letra, control, Qt::ControlModifier);
    }
    void tildar(QAbstractButton *b, bool on = true)
    {
        if (b->isChecked() != on)
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
    }
    void pestana(int i)
    {
        QTabBar *bar = w->SSTab1->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }
    // Clicks the toolbar item of `clave` at its place on the bar.
    void clicBarra(const QString &clave)
    {
        TBarRep *tb = w->TBarRep1;
        const int item = tb->BuscarItem(clave);
        ASSERT_GE(item, 0);
        for (int y = 1; y < tb->height(); y += 3)
            for (int x = 1; x < tb->width(); x += 3)
                if (tb->itemEn(QPointF(x, y)) == item) {
                    QTest::mouseClick(tb, Qt::LeftButton, {}, QPoint(x, y));
                    return;
                }
        FAIL() << "item not on the bar";
    }
    // The recording control (failing with "Sin datos" while fallaControl).
    std::unique_ptr<platform::ReportControl> controlDePrueba() const
    {
        auto c = std::make_unique<ControlQueExporta>();
        if (fallaControl) {
            c->failNumber = 20599;
            c->failText = QStringLiteral("Sin datos");
        }
        return c;
    }
    // How many times the program was ended, from start-up or from the window.
    int fines() const { return int(finInicio.size()) + finPrograma; }

    QList<int> finInicio;
    int finPrograma = 0;
    bool fallaControl = false;
    QList<Envio> envios;
    testsupport::Gancho<QString> linea{
        &LineaComando::setLineaDelPrograma,
        QStringLiteral("@Server=LOCAL;@DbName=CORVIX_DEMO;@Usuario=ADMIN;@Password=admin;")};
    testsupport::Gancho<std::function<void(int)>> finDelInicio{&ServiciosInicio::setFinPrograma,
                                                               [this](int c) { finInicio.append(c); }};
    testsupport::Gancho<Rp_Corvix::FabricaControl> fabrica{&Rp_Corvix::setFabricaControl,
                                                           [this] { return controlDePrueba(); }};
    testsupport::Gancho<std::function<void()>> finDeLaVentana{&Rp_Corvix::setFinPrograma, [this] { ++finPrograma; }};
    // Typing opens the search as you type only where a test asks for it.
    testsupport::Gancho<bool> busquedaAlEscribir{&Rp_Corvix::setBusquedaAlEscribir, false, true};
    testsupport::Gancho<Rp_Corvix::EnvioReporte> envio{&Rp_Corvix::setEnvioReporte,
                                                       [this](QWidget *, const QString &a, const QString &s) {
                                                           envios.append({a, s});
                                                       }};
    platform::ScriptedMessages msgs;
    std::unique_ptr<Rp_Corvix> w; // closed first, while the hooks are still set
};

// The window open and active, the lookups registered as the program's main
// does, the search as you type on, as shipped.
class VentanaConBusqueda : public Ventana {
public:
    VentanaConBusqueda() : Ventana(QStringLiteral("busqueda_"))
    {
        busquedaAlEscribir.cambiar(true);
        lookup::registrar(); // as the program's main does
        abrir();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w.get()));
    }
};

} // namespace reporttest
