// The filter boxes of the ranking window with their search as you type, the
// calendar and the F5 lookup, driven by real keys and clicks (QTest) into the
// real window on the demo database, with the program's own lookup dialog.
#include "DbProvider.h"
#include "BusquedaCodigo.h"
#include "DB_Dll.h"
#include "DateText.h"
#include "DatosEmpresa.h"
#include "LineEditLimit.h"
#include "LineaComando.h"
#include "MsgBox.h"
#include "Rp_Corvix.h"
#include "VentanaDePrueba.h"
#include "ServiciosInicio.h"
#include "TestSupport.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QDate>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// What the operator does in the lookup dialog: the row clicked (-1: none, or
// several rows with Ctrl held), then "Aceptar"; what the dialog showed.
struct Operador {
    QList<int> filas;
    QStringList codigos; // rows chosen by their code, after `filas`
    QStringList cabeceras;
    QStringList elegidos; // the "Código" column of the rows clicked
    int filasVistas = -1;
    int corridas = 0;
    testsupport::Gancho<platform::ModalHandler> modal{
        &platform::setModalHandler, [this](QDialog *d) {
            ++corridas;
            d->show();
            auto *g = d->findChild<QTableWidget *>(QStringLiteral("Grilla"));
            filasVistas = g->rowCount();
            cabeceras.clear();
            for (int c = 0; c < g->columnCount(); ++c)
                cabeceras << g->horizontalHeaderItem(c)->text();
            g->setFocus(); // the grid's current cell becomes its first row
            const int colCodigo = int(cabeceras.indexOf(QStringLiteral("Código")));
            QList<int> clic = filas;
            // the rows of the codes asked for, by the "Código" column (the first one where none is so called)
            const int colBuscar = qMax(colCodigo, 0);
            for (const QString &c : codigos)
                for (int f = 0; f < g->rowCount(); ++f)
                    if (g->item(f, colBuscar)->text().trimmed() == c)
                        clic << f;
            elegidos.clear();
            for (int i = 0; i < clic.size(); ++i) {
                QTableWidgetItem *it = g->item(clic[i], 0);
                g->scrollToItem(it);
                QTest::mouseClick(g->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier,
                                  g->visualItemRect(it).center());
                if (colCodigo >= 0)
                    elegidos << g->item(clic[i], colCodigo)->text().trimmed();
            }
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cmdAceptar")), Qt::LeftButton);
            return d->result();
        }};
};

using Ventana = reporttest::VentanaConBusqueda;

} // namespace

// ---------------------------------------------------------------- dates

TEST(BusquedaFiltros, FechaTecleadaPegadaYEditada)
{
    struct Caso {
        const char *nombre;
        const char *antes;  // what FECHA_DESDE holds first
        const char *pegado; // the clipboard for a "^V" in the keys
        const char *teclas; // typed; "<" Backspace, "H" Home, "D" Delete, "^A" select all, "^V" paste
        const char *queda;  // the box after Enter
    };
    const Caso casos[] = {
        {"typed without slashes", "", "", "15062024", "15/06/2024"},
        {"typed with slashes", "", "", "01/01/2024", "01/01/2024"},
        {"typed with one-digit day and month", "", "", "1/6/2024", "01/06/2024"},
        {"letters refused", "", "", "x15a06b2024", "15/06/2024"},
        {"impossible day kept for correction", "", "", "31022024", "31/02/2024"},
        {"pasted without slashes", "", "15062024", "^V", "15/06/2024"},
        {"pasted with slashes", "", "01/01/2024", "^V", "01/01/2024"},
        {"pasted over the whole date", "01/01/2024", "31122024", "^A^V", "31/12/2024"},
        {"edited: last digit of the year", "01/01/2024", "", "<5", "01/01/2025"},
        {"edited: the whole date typed over", "01/01/2024", "", "^A31122024", "31/12/2024"},
        {"edited: month and year typed again", "15/06/2024", "", "<<<<<<7/2024", "15/07/2024"},
        {"edited: the day typed over from the start", "15/06/2024", "", "H04", "04/06/2024"},
        {"edited: a digit past the year refused", "15/06/2024", "", "7", "15/06/2024"},
        {"edited: Home, the day deleted and typed again", "15/06/2024", "", "HDD25", "25/06/2024"},
        {"edited: Home, Delete, a one-digit day", "15/06/2024", "", "HD", "05/06/2024"},
        {"typed year first", "", "", "2024-06-15", "15/06/2024"},
        {"typed year first without separators", "", "", "20240615", "15/06/2024"},
        {"pasted year first", "", "2024-06-15", "^V", "15/06/2024"},
        {"typed year first, one-digit month and day", "", "", "2025/6/5", "05/06/2025"},
        {"typed year first with dashes", "", "", "2025-6-15", "15/06/2025"},
        {"typed year first, two-digit month", "", "", "2025/06/5", "05/06/2025"},
        {"typed year first without the last slash", "", "", "2025/0605", "05/06/2025"},
        {"typed year first, a digit past the day refused", "", "", "2025/6/157", "15/06/2025"},
        {"typed year first over the whole date", "01/01/2024", "", "^A2025/6/5", "05/06/2025"},
        {"pasted year first, one-digit month and day", "", "2025/6/5", "^V", "05/06/2025"},
    };
    for (const Caso &c : casos) {
        Ventana v;
        QLineEdit *fecha = v.caja("FECHA_DESDE");
        fecha->setText(QString::fromLatin1(c.antes));
        QApplication::clipboard()->setText(QString::fromLatin1(c.pegado));
        v.entrar("FECHA_DESDE");
        const QString teclas = QString::fromLatin1(c.teclas);
        for (int i = 0; i < teclas.size(); ++i) {
            if (teclas.at(i) == QLatin1Char('^')) {
                v.atajo(teclas.at(++i) == QLatin1Char('A') ? Qt::Key_A : Qt::Key_V);
            } else if (teclas.at(i) == QLatin1Char('<')) {
                v.tecla(Qt::Key_Backspace);
            } else if (teclas.at(i) == QLatin1Char('H')) {
                v.tecla(Qt::Key_Home);
            } else if (teclas.at(i) == QLatin1Char('D')) {
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Delete, QString(QChar(0x7f)),
                                    Qt::NoModifier);
            } else {
                v.teclear(teclas.mid(i, 1));
            }
        }
        v.tecla(Qt::Key_Return);
        EXPECT_EQ(fecha->text(), QString::fromLatin1(c.queda)) << c.nombre;
        EXPECT_FALSE(v.busqueda()->isVisible()) << c.nombre;
        EXPECT_EQ(v.fines(), 0) << c.nombre;
    }
}

TEST(BusquedaFiltros, EscCierraLaBusquedaSinTocarLaCaja)
{
    struct Caso {
        const char *df, *antes, *teclas;
    };
    const Caso casos[] = {
        {"FECHA_DESDE", "", "15"},
        {"FECHA_DESDE", "01/01/2024", "<5"},
        {"RUBRO_DESDE", "", "BEB"},
        {"RUBRO_DESDE", "   3", "<x"},
    };
    for (const Caso &c : casos) {
        Ventana v;
        v.caja(c.df)->setText(QString::fromLatin1(c.antes));
        v.entrar(c.df);
        const QString teclas = QString::fromLatin1(c.teclas);
        for (const QChar k : teclas) {
            if (k == QLatin1Char('<'))
                v.tecla(Qt::Key_Backspace);
            else
                v.teclear(QString(k));
        }
        ASSERT_TRUE(v.busqueda()->isVisible()) << c.df << " " << c.teclas;
        v.tecla(Qt::Key_Escape);
        EXPECT_FALSE(v.busqueda()->isVisible()) << c.df << " " << c.teclas;
        EXPECT_EQ(v.caja(c.df)->text(), QString::fromLatin1(c.antes)) << c.df << " " << c.teclas;
        EXPECT_TRUE(v.caja(c.df)->hasFocus()) << c.df;
        EXPECT_EQ(v.fines(), 0) << "Esc in the search never closes the window";
    }
}

TEST(BusquedaFiltros, OtraCajaCierraLaBusquedaYUnEnterNoEscribeEnElla)
{
    Ventana v;
    v.entrar("FECHA_DESDE");
    v.teclear(QStringLiteral("31/0"));
    ASSERT_TRUE(v.busqueda()->isVisible());
    // the operator clicks another box: the calendar closes, the date box keeps
    // what was typed (the request checks it)
    QTest::mouseClick(v.caja("RUBRO_DESDE"), Qt::LeftButton);
    EXPECT_FALSE(v.busqueda()->isVisible());
    EXPECT_EQ(v.caja("FECHA_DESDE")->text(), QStringLiteral("31/0"));
    EXPECT_TRUE(v.caja("RUBRO_DESDE")->hasFocus());
    v.tecla(Qt::Key_Return);
    EXPECT_EQ(v.caja("RUBRO_DESDE")->text(), QString());
    EXPECT_EQ(v.caja("FECHA_DESDE")->text(), QStringLiteral("31/0"));
}

// ---------------------------------------------------------------- clearing a box

TEST(BusquedaFiltros, SeleccionarTodoYBorrarVaciaLaCaja)
{
    struct Caso {
        const char *df, *antes;
        Qt::Key borrar;
    };
    const Caso casos[] = {
        {"RUBRO_DESDE", "   3", Qt::Key_Backspace},
        {"RUBRO_DESDE", "   3", Qt::Key_Delete},
        {"CLIENTE_DESDE", "C00001, C00002", Qt::Key_Backspace},
        {"FECHA_DESDE", "01/01/2024", Qt::Key_Backspace},
        {"FECHA_Hasta", "31/12/2024", Qt::Key_Delete},
    };
    for (const Caso &c : casos) {
        Ventana v;
        v.caja(c.df)->setText(QString::fromLatin1(c.antes));
        v.entrar(c.df);
        v.atajo(Qt::Key_A);
        EXPECT_FALSE(v.busqueda()->isVisible()) << c.df << ": select-all opens no search";
        v.tecla(c.borrar);
        EXPECT_EQ(v.caja(c.df)->text(), QString()) << c.df;
        EXPECT_FALSE(v.busqueda()->isVisible()) << c.df;
        EXPECT_TRUE(v.caja(c.df)->hasFocus()) << c.df;
    }
}

// ---------------------------------------------------------------- F5 lookups

TEST(BusquedaFiltros, F5AbreLaConsultaEnCadaCajaConConsulta)
{
    struct Caso {
        const char *df;
        QList<int> filas;
        const char *tabla; // where the codes shown come from
        const char *clave;
    };
    const Caso casos[] = {
        {"RUBRO_DESDE", {1}, "TA_RUBROS", "IDRubro"},
        {"MARCA_DESDE", {2}, "TA_TIPOARTICULO", "IDTIPO"},
        {"CATEGORIA_DESDE", {0, 2}, "TA_CATEGORIA", "IDCATEGORIA"},
        {"UnidadEquiv", {0}, "TA_UNIDAD", "IDUnidad"},
    };
    for (const Caso &c : casos) {
        Ventana v;
        Operador op;
        op.filas = c.filas;
        const int filas = v.valor(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(c.tabla))).toInt();
        QLineEdit *t = v.caja(c.df);
        t->setEnabled(true);
        v.entrar(c.df);
        v.tecla(Qt::Key_F5);
        ASSERT_EQ(op.corridas, 1) << c.df;
        EXPECT_EQ(op.filasVistas, filas) << c.df;
        EXPECT_TRUE(op.cabeceras.contains(QStringLiteral("Código"))) << c.df;
        EXPECT_TRUE(op.cabeceras.contains(QStringLiteral("Descripción"))) << c.df;
        ASSERT_EQ(op.elegidos.size(), c.filas.size()) << c.df;
        EXPECT_EQ(t->text(), op.elegidos.join(QStringLiteral(", "))) << c.df;
        EXPECT_FALSE(t->text().isEmpty()) << c.df;
    }
}

TEST(BusquedaFiltros, AceptarSinElegirNoDevuelveNada)
{
    struct Caso {
        const char *df, *antes;
    };
    const Caso casos[] = {
        {"RUBRO_DESDE", "   3"}, {"MARCA_DESDE", "   5"}, {"CLIENTE_DESDE", "C00004"}, {"VDOR_DESDE", ""}};
    for (const Caso &c : casos) {
        Ventana v;
        Operador op; // accepts without clicking a row
        v.caja(c.df)->setText(QString::fromLatin1(c.antes));
        v.entrar(c.df);
        v.tecla(Qt::Key_F5);
        ASSERT_EQ(op.corridas, 1) << c.df;
        ASSERT_GT(op.filasVistas, 0) << c.df;
        EXPECT_EQ(v.caja(c.df)->text(), QString::fromLatin1(c.antes)) << c.df;
    }
}

TEST(BusquedaFiltros, ConsultaDeClientesConTitulosLegibles)
{
    Ventana v;
    Operador op;
    op.filas = {0};
    v.entrar("CLIENTE_DESDE");
    v.tecla(Qt::Key_F5);
    ASSERT_EQ(op.corridas, 1);
    EXPECT_EQ(op.cabeceras,
              (QStringList{QStringLiteral("Razón Social"), QStringLiteral("Código"), QStringLiteral("Contacto")}));
    EXPECT_EQ(v.caja("CLIENTE_DESDE")->text(), op.elegidos.value(0));
}

// F5 while another station holds the database (a connection of the test's
// own with BEGIN EXCLUSIVE): the lookup waits once for the window's short
// limit and asks once; Cancelar leaves the box as it was with nothing more
// shown, Reintentar once the other station is done shows the lookup.
TEST(BusquedaFiltros, F5ConLaBaseOcupadaUnaEsperaCortaYUnaPregunta)
{
    Ventana v;
    Operador op;
    op.filas = {0};
    v.caja("CLIENTE_DESDE")->setText(QStringLiteral("C00004"));
    for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
        SCOPED_TRACE(respuesta == vb::vbCancel ? "Cancelar" : "Reintentar");
        op.corridas = 0;
        v.entrar("CLIENTE_DESDE");
        ASSERT_TRUE(v.tomarBase(v.msgs, respuesta));
        const size_t esperas = ado::sqliteBusyWaits();
        // F5 goes down: the lookup (the key's release goes to the search as
        // you type, with its own short wait: see BusquedaBloqueadaTest)
        QWidget *caja = QApplication::focusWidget();
        QTest::keyPress(caja, Qt::Key_F5);
        EXPECT_EQ(ado::sqliteBusyWaits() - esperas, 1u);
        EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
        v.soltarBase();
        QTest::keyRelease(caja, Qt::Key_F5);
        ASSERT_EQ(v.msgs.count(), 1); // the question, and no «Ha ocurrido el Siguiente Error» after it
        EXPECT_TRUE(v.msgs.last().text.startsWith(QStringLiteral("La base de datos está en uso")));
        if (respuesta == vb::vbCancel) {
            EXPECT_EQ(op.corridas, 0);
            EXPECT_EQ(v.caja("CLIENTE_DESDE")->text(), QStringLiteral("C00004"));
        } else {
            ASSERT_EQ(op.corridas, 1);
            EXPECT_EQ(v.caja("CLIENTE_DESDE")->text(), op.elegidos.value(0));
        }
    }
}

// ---------------------------------------------------------------- a pick fills the range

// A province picked from the list shown while typing fills "Pcia." and its
// "Hasta", as the same pick through F5 does: that province only, never
// "from that province on".
TEST(BusquedaFiltros, ProvinciaElegidaLlenaDesdeYHasta)
{
    for (const bool conF5 : {false, true}) {
        Ventana v;
        // province filters apply with a summary
        QTest::mouseClick(v.w->chkRMensual, Qt::LeftButton, {}, QPoint(6, v.w->chkRMensual->height() / 2));
        ASSERT_TRUE(v.caja("PCIA_DESDE")->isEnabled());
        v.entrar("PCIA_DESDE");
        if (conF5) {
            Operador op;
            op.filas = {1}; // the provinces by code: "   2" second
            v.tecla(Qt::Key_F5);
            ASSERT_EQ(op.corridas, 1);
        } else {
            v.teclear(QStringLiteral("2"));
            ASSERT_TRUE(v.busqueda()->isVisible());
            auto *lista = v.busqueda()->findChild<QListWidget *>();
            ASSERT_NE(lista, nullptr);
            v.tecla(Qt::Key_Down);
            for (int i = 0; i < lista->count() && lista->currentItem()
                 && lista->currentItem()->data(Qt::UserRole).toString().trimmed() != QStringLiteral("2");
                 ++i)
                v.tecla(Qt::Key_Down);
            ASSERT_TRUE(lista->currentItem());
            ASSERT_EQ(lista->currentItem()->data(Qt::UserRole).toString().trimmed(), QStringLiteral("2"));
            v.tecla(Qt::Key_Return);
            EXPECT_FALSE(v.busqueda()->isVisible());
        }
        EXPECT_EQ(v.caja("PCIA_DESDE")->text().trimmed(), QStringLiteral("2")) << (conF5 ? "F5" : "list");
        EXPECT_EQ(v.caja("PCIA_HASTA")->text().trimmed(), QStringLiteral("2")) << (conF5 ? "F5" : "list");
    }
}

// ---------------------------------------------------------------- overwriting, Tab, right click, Esc

// Selecting and typing replaces, as in any box; the first digit is never
// lost, whatever an earlier search left in the control.
TEST(BusquedaFiltros, SeleccionarYEscribirReemplaza)
{
    struct Caso {
        const char *nombre;
        const char *df, *antes;
        const char *previa;    // typed first into RUBRO_DESDE, then Esc ("" none)
        const char *seleccion; // "todo" Ctrl+A, "anio" a double click on the year, "" none
        const char *teclas;
        const char *queda; // the box after Enter
    };
    const Caso casos[] = {
        {"Ctrl+A then a date", "FECHA_DESDE", "31/01/2025", "", "todo", "15062024", "15/06/2024"},
        {"Ctrl+A then a date with slashes", "FECHA_Hasta", "31/01/2025", "", "todo", "15/06/2024", "15/06/2024"},
        {"Ctrl+A, Ctrl up before the A", "FECHA_DESDE", "31/01/2025", "", "ctrl-antes", "15062024", "15/06/2024"},
        {"double click on the year", "FECHA_DESDE", "31/01/2025", "", "anio", "2024", "31/01/2024"},
        {"after a long search: digits", "FECHA_DESDE", "", "BEBIDAS GASEOSAS", "", "15062024", "15/06/2024"},
        {"after a long search: slashes", "FECHA_DESDE", "", "BEBIDAS GASEOSAS", "", "15/06/2024", "15/06/2024"},
        {"after a long search, Ctrl+A", "FECHA_DESDE", "01/01/2024", "BEBIDAS GASEOSAS", "todo", "15062024",
         "15/06/2024"},
    };
    for (const Caso &c : casos) {
        Ventana v;
        QLineEdit *t = v.caja(c.df);
        t->setText(QString::fromLatin1(c.antes));
        if (*c.previa) {
            v.entrar("RUBRO_DESDE");
            v.teclear(QString::fromLatin1(c.previa));
            ASSERT_TRUE(v.busqueda()->isVisible()) << c.nombre;
            v.tecla(Qt::Key_Escape);
        }
        v.entrar(c.df);
        if (QByteArray(c.seleccion) == "todo") {
            v.atajo(Qt::Key_A);
        } else if (QByteArray(c.seleccion) == "ctrl-antes") {
            // as some keyboards and input tools send it: the letter's release comes without Ctrl
            QWidget *f = QApplication::focusWidget();
            QTest::sendKeyEvent(QTest::Press, f, Qt::Key_Control, QString(), Qt::ControlModifier);
            QTest::sendKeyEvent(QTest::Press, f, Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
            QTest::sendKeyEvent(QTest::Release, f, Qt::Key_Control, QString(), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, f, Qt::Key_A, QStringLiteral("a"), Qt::NoModifier);
            ASSERT_FALSE(v.busqueda()->isVisible()) << c.nombre;
            ASSERT_EQ(t->selectedText(), t->text()) << c.nombre;
        } else if (QByteArray(c.seleccion) == "anio") {
            t->setCursorPosition(8);
            QTest::mouseDClick(t, Qt::LeftButton, {}, t->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
            ASSERT_EQ(t->selectedText(), QStringLiteral("2025")) << c.nombre;
        }
        v.teclear(QString::fromLatin1(c.teclas));
        v.tecla(Qt::Key_Return);
        EXPECT_EQ(t->text(), QString::fromLatin1(c.queda)) << c.nombre;
        EXPECT_FALSE(v.busqueda()->isVisible()) << c.nombre;
    }
    // a box with a lookup: Ctrl+A and typing replaces its code with the search
    Ventana v;
    v.caja("RUBRO_DESDE")->setText(QStringLiteral("   3"));
    v.entrar("RUBRO_DESDE");
    v.atajo(Qt::Key_A);
    v.teclear(QStringLiteral("BEB"));
    ASSERT_TRUE(v.busqueda()->isVisible());
    auto *b = static_cast<lookup::BusquedaCodigo *>(v.busqueda());
    EXPECT_EQ(b->TxtBusqueda()->text(), QStringLiteral("BEB"));
}

// Tab with the calendar open keeps the typed date in its own box, closes
// the calendar and moves on; Shift+Tab moves back.
TEST(BusquedaFiltros, TabEnLaFechaLaGuardaYSigue)
{
    struct Caso {
        const char *df;
        const char *teclas;
        bool atras;
        const char *queda;
    };
    const Caso casos[] = {
        {"FECHA_DESDE", "25112024", false, "25/11/2024"},
        {"FECHA_DESDE", "1/6/2024", false, "01/06/2024"},
        {"FECHA_Hasta", "31/12/2024", true, "31/12/2024"},
    };
    for (const Caso &c : casos) {
        Ventana v;
        const QString articulo = v.caja("ARTICULO_DESDE")->text();
        v.entrar(c.df);
        v.teclear(QString::fromLatin1(c.teclas));
        auto *b = static_cast<lookup::BusquedaCodigo *>(v.busqueda());
        ASSERT_TRUE(b->isVisible() && b->calendarioVisible()) << c.df;
        if (c.atras)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        else
            v.tecla(Qt::Key_Tab);
        EXPECT_FALSE(b->isVisible()) << c.df;
        EXPECT_EQ(v.caja(c.df)->text(), QString::fromLatin1(c.queda)) << c.df;
        EXPECT_EQ(v.caja("ARTICULO_DESDE")->text(), articulo) << c.df;
        QWidget *foco = QApplication::focusWidget();
        ASSERT_NE(foco, nullptr);
        EXPECT_NE(foco, v.caja(c.df)) << c.df << ": the focus moved on";
        EXPECT_FALSE(b->isAncestorOf(foco)) << c.df;
        EXPECT_EQ(v.fines(), 0);
    }
}

// A right click on a box with a lookup opens the lookup and nothing else (no
// edit menu after it); the next typing goes to the box's own search.
TEST(BusquedaFiltros, ClicDerechoAbreSoloLaConsulta)
{
    Ventana v;
    Operador op;
    op.filas = {1};
    QLineEdit *t = v.caja("RUBRO_DESDE");
    QTest::mouseClick(t, Qt::RightButton, {}, t->rect().center());
    // the context menu comes as its own event after the press, as on a desktop
    QContextMenuEvent menu(QContextMenuEvent::Mouse, t->rect().center(), t->mapToGlobal(t->rect().center()));
    QApplication::sendEvent(t, &menu);
    QApplication::processEvents();
    EXPECT_EQ(op.corridas, 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_EQ(op.elegidos.size(), 1);
    EXPECT_EQ(t->text(), op.elegidos.value(0));
    EXPECT_FALSE(v.busqueda()->isVisible());
    EXPECT_EQ(v.msgs.count(), 0);
}

// Esc in a filter box (no search open) asks before the program ends.
TEST(BusquedaFiltros, EscEnUnaCajaPreguntaAntesDeSalir)
{
    struct Caso {
        const char *df, *antes;
        int respuesta;
        int fin;
    };
    const Caso casos[] = {
        {"RUBRO_DESDE", "", vb::vbNo, 0},
        {"FECHA_DESDE", "01/01/2024", vb::vbNo, 0},
        {"Titulo", "", vb::vbYes, 1},
    };
    for (const Caso &c : casos) {
        Ventana v;
        v.caja(c.df)->setText(QString::fromLatin1(c.antes));
        v.entrar(c.df);
        v.msgs.answer(c.respuesta);
        v.tecla(Qt::Key_Escape);
        ASSERT_EQ(v.msgs.count(), 1) << c.df;
        EXPECT_EQ(v.msgs.last().text, QStringLiteral("¿Desea salir del programa?"));
        EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));
        EXPECT_EQ(v.msgs.last().style, vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2);
        EXPECT_EQ(v.fines(), c.fin) << c.df;
        EXPECT_EQ(v.w->isVisible(), c.fin == 0) << c.df;
        EXPECT_EQ(v.caja(c.df)->text(), QString::fromLatin1(c.antes)) << c.df;
    }
}

// ---------------------------------------------------------------- F5 with the typed search open

namespace {

// The operator in whatever list F5 opens: what list it was (its kind, title
// and column titles), then the first row taken (the date as it comes in a
// calendar).
struct Lista {
    QString firma;
    int corridas = 0;
    testsupport::Gancho<platform::ModalHandler> modal{
        &platform::setModalHandler, [this](QDialog *d) {
            ++corridas;
            d->show();
            QStringList partes{QLatin1String(d->metaObject()->className()), d->windowTitle()};
            auto *g = d->findChild<QTableWidget *>(QStringLiteral("Grilla"));
            if (!g) {
                firma = partes.join(QLatin1Char('|'));
                return int(QDialog::Accepted);
            }
            for (int c = 0; c < g->columnCount(); ++c)
                partes << g->horizontalHeaderItem(c)->text();
            firma = partes.join(QLatin1Char('|'));
            g->setFocus();
            if (g->rowCount() > 0)
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(0, 0)).center());
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("cmdAceptar")), Qt::LeftButton);
            return d->result();
        }};
};

QStringList textos(const Rp_Corvix &w)
{
    QStringList t;
    for (const QLineEdit *c : w.txtfields)
        t << c->text();
    return t;
}

} // namespace

// F5 opens the list of the box the operator is in, whether the search typed
// in it is open or not: the same list as F5 in that box alone, the focus and
// the pick in that box, no other box touched.
TEST(BusquedaFiltros, F5ConLaBusquedaAbiertaAbreLaListaDeSuCaja)
{
    struct Caso {
        const char *df, *teclas;
        bool busqueda; // the typed search opens for this box
    };
    const Caso casos[] = {
        {"ARTICULO_DESDE", "a", true},  {"ARTICULO_Hasta", "a", true},    {"FECHA_DESDE", "1", true},
        {"FECHA_Hasta", "1", true},     {"RUBRO_DESDE", "b", true},       {"RUBRO_Hasta", "b", true},
        {"CLIENTE_DESDE", "dis", true}, {"PROVEEDOR_DESDE", "dis", true}, {"FLIA_DESDE", "0", true},
        {"FLIA_HASTA", "0", true},      {"VDOR_DESDE", "a", true},        {"PCIA_DESDE", "b", true},
        {"PCIA_HASTA", "b", true},      {"ZONA_DESDE", "a", false},       {"ZONA_HASTA", "a", false},
        {"MARCA_DESDE", "a", true},     {"CATEGORIA_DESDE", "a", true},   {"UnidadEquiv", "u", true},
    };
    // (the sale condition's boxes are disabled: no report reads them)
    for (const Caso &c : casos) {
        Ventana v;
        v.tildar(v.w->chkRMensual); // the province, zone and unit boxes apply with a summary
        QLineEdit *t = v.caja(c.df);
        ASSERT_TRUE(t->isEnabled() && t->isVisible()) << c.df;
        const int idx = int(v.w->txtfields.indexOf(t));
        // the box's own list, F5 with nothing typed
        QString propia;
        {
            Lista ref;
            v.entrar(c.df);
            v.tecla(Qt::Key_F5);
            ASSERT_EQ(ref.corridas, 1) << c.df;
            propia = ref.firma;
        }
        // back in the window after the list, as when the list closes on a desktop
        v.w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(v.w.get()));
        for (QLineEdit *b : v.w->txtfields)
            if (b != v.caja("Titulo"))
                b->clear();
        const QStringList antes = textos(*v.w);
        v.entrar(c.df);
        v.teclear(QString::fromLatin1(c.teclas));
        EXPECT_EQ(v.busqueda()->isVisible(), c.busqueda) << c.df;
        Lista op;
        v.tecla(Qt::Key_F5);
        ASSERT_EQ(op.corridas, 1) << c.df;
        EXPECT_EQ(op.firma, propia) << c.df;
        EXPECT_FALSE(v.busqueda()->isVisible()) << c.df;
        // back in the window after the list, as on a desktop (a check of the
        // code picked may let the list's closing events through first)
        v.w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(v.w.get()));
        EXPECT_EQ(QApplication::focusWidget(), t) << c.df;
        EXPECT_EQ(v.w->CampoActual(), idx) << c.df;
        const QStringList despues = textos(*v.w);
        for (int i = 0; i < despues.size(); ++i) {
            // the box itself, and the "Hasta" that Enter fills from its "Desde"
            const QString hasta =
                QString::fromLatin1(c.df).toUpper().replace(QStringLiteral("_DESDE"), QStringLiteral("_HASTA"));
            if (i == idx
                || (hasta != QString::fromLatin1(c.df).toUpper()
                    && v.w->txtfields[i]->property("DataField").toString().toUpper() == hasta))
                continue;
            EXPECT_EQ(despues[i], antes[i]) << c.df << ": box " << i << " touched";
        }
        EXPECT_EQ(v.fines(), 0);
    }
}

// F5 in a date box opens the calendar on the box's date (today when the box
// holds none), typed or already there, with the typed calendar open or not;
// Enter in the calendar keeps that date: the operator's date is never
// replaced by today's.
TEST(BusquedaFiltros, F5EnLaFechaAbreElCalendarioEnSuFecha)
{
    struct Caso {
        const char *df, *texto, *teclas, *queda;
        QDate abre;
    };
    const QDate hoy = QDate::currentDate();
    const Caso casos[] = {
        {"FECHA_Hasta", "31/12/2025", "", "31/12/2025", QDate(2025, 12, 31)},
        {"FECHA_DESDE", "", "31122025", "31/12/2025", QDate(2025, 12, 31)},
        {"FECHA_DESDE", "", "1/3/2025", "01/03/2025", QDate(2025, 3, 1)},
        {"FECHA_Hasta", "", "", nullptr, hoy},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.df) + " \"" + c.texto + "\" " + c.teclas);
        Ventana v;
        v.caja(c.df)->setText(QString::fromLatin1(c.texto));
        v.entrar(c.df);
        v.teclear(QString::fromLatin1(c.teclas));
        EXPECT_EQ(v.busqueda()->isVisible(), *c.teclas != 0);
        QDate vista;
        int corridas = 0;
        testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, [&](QDialog *d) {
                                                              ++corridas;
                                                              d->show();
                                                              auto *cal = d->findChild<QCalendarWidget *>(
                                                                  QStringLiteral("Calendario"));
                                                              vista = cal->selectedDate();
                                                              auto *dias = cal->findChild<QAbstractItemView *>();
                                                              dias->setFocus();
                                                              QTest::keyClick(dias, Qt::Key_Return);
                                                              return d->result();
                                                          }};
        v.tecla(Qt::Key_F5);
        ASSERT_EQ(corridas, 1);
        EXPECT_EQ(vista, c.abre);
        EXPECT_EQ(v.caja(c.df)->text(), c.queda ? QString::fromLatin1(c.queda) : platform::formatDate(hoy));
        EXPECT_EQ(v.msgs.count(), 0);
    }
}

// ---------------------------------------------------------------- date boxes: Delete, a whole date, keys in order

// Delete as the keyboard sends it (with its character 0x7F) edits a date box
// as Backspace does: after Ctrl+A it empties the box, at the caret it takes
// the character after it.
TEST(BusquedaFiltros, SuprimirBorraEnLaFecha)
{
    struct Caso {
        const char *df, *antes;
        bool todo; // Ctrl+A first; else the caret at the start
        const char *queda;
    };
    const Caso casos[] = {
        {"FECHA_DESDE", "01/01/2024", true, ""},
        {"FECHA_Hasta", "31/12/2024", true, ""},
        {"FECHA_DESDE", "01/01/2024", false, "1/01/2024"},
    };
    for (const bool conBusqueda : {true, false}) {
        for (const Caso &c : casos) {
            Ventana v;
            v.busquedaAlEscribir.cambiar(conBusqueda);
            QLineEdit *t = v.caja(c.df);
            t->setText(QString::fromLatin1(c.antes));
            v.entrar(c.df);
            if (c.todo)
                v.atajo(Qt::Key_A);
            else
                v.tecla(Qt::Key_Home);
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_Delete, QString(QChar(0x7f)),
                                Qt::NoModifier);
            EXPECT_EQ(t->text(), QString::fromLatin1(c.queda)) << c.df << " " << c.antes;
            // the box, or its calendar opened over it
            EXPECT_TRUE(t->hasFocus() || v.busqueda()->isAncestorOf(QApplication::focusWidget())) << c.df;
            EXPECT_FALSE(v.busqueda()->isVisible() && c.todo) << c.df << ": an emptied box opens no search";
        }
    }
}

// A whole date typed over a filled date box replaces it, wherever the caret
// stood: no digit is dropped. Editing a part in place keeps working.
TEST(BusquedaFiltros, FechaEnteraEscritaSobreUnaCajaLlenaLaReemplaza)
{
    struct Caso {
        int caret;
        const char *teclas, *queda;
    };
    const Caso casos[] = {
        {8, "01012025", "01/01/2025"}, {3, "01012025", "01/01/2025"},  {9, "01/01/2025", "01/01/2025"},
        {0, "01012025", "01/01/2025"}, {5, "15/6/2024", "15/06/2024"}, {4, "31122024", "31/12/2024"},
        {0, "04", "04/12/2010"},       {6, "2024", "31/12/2024"},
    };
    for (const bool conBusqueda : {true, false}) {
        for (const Caso &c : casos) {
            Ventana v;
            v.busquedaAlEscribir.cambiar(conBusqueda);
            QLineEdit *t = v.caja("FECHA_DESDE");
            t->setText(QStringLiteral("31/12/2010"));
            v.entrar("FECHA_DESDE");
            t->setCursorPosition(c.caret);
            v.teclear(QString::fromLatin1(c.teclas));
            v.tecla(Qt::Key_Return);
            EXPECT_EQ(t->text(), QString::fromLatin1(c.queda))
                << c.teclas << " at " << c.caret << (conBusqueda ? " with the calendar" : "");
        }
    }
}

namespace {

// A search slow to open, as the first one on a busy machine: while it shows,
// the keys the operator typed meanwhile arrive, each to the widget with the
// focus at that moment, as the window system hands them over.
struct Lento : QObject {
    Lento(lookup::BusquedaCodigo *busqueda, const QString &pendientes)
        : caja(busqueda->TxtBusqueda()), pendientes(pendientes)
    {
        caja->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == caja && e->type() == QEvent::DynamicPropertyChange && !abierto) {
            abierto = true;
            for (const QChar ch : pendientes)
                for (QEvent::Type tipo : {QEvent::KeyPress, QEvent::KeyRelease}) {
                    QKeyEvent k(tipo, ch.unicode(), Qt::NoModifier, QString(ch));
                    if (QWidget *foco = QApplication::focusWidget())
                        QApplication::sendEvent(foco, &k);
                }
        }
        return false;
    }
    QWidget *caja;
    QString pendientes;
    bool abierto = false;
};

} // namespace

// The first calendar after the window opens (the search's connection opens
// then, and lets waiting events through): keys typed meanwhile are taken in
// their order, none lost.
TEST(BusquedaFiltros, TeclasQueLleganMientrasAbreElCalendarioVanEnOrden)
{
    struct Caso {
        const char *antes, *teclas, *queda;
    };
    const Caso casos[] = {
        {"", "01012025", "01/01/2025"},
        {"", "1/10/2025", "01/10/2025"},
        {"", "31122024", "31/12/2024"},
    };
    for (const Caso &c : casos) {
        Ventana v;
        QLineEdit *t = v.caja("FECHA_DESDE");
        t->setText(QString::fromLatin1(c.antes));
        v.entrar("FECHA_DESDE");
        // the first key typed; the others arrive while the calendar opens
        const QString teclas = QString::fromLatin1(c.teclas);
        Lento lento(static_cast<lookup::BusquedaCodigo *>(v.busqueda()), teclas.mid(1));
        v.teclear(teclas.left(1));
        EXPECT_TRUE(lento.abierto);
        auto *b = static_cast<lookup::BusquedaCodigo *>(v.busqueda());
        ASSERT_TRUE(b->isVisible() && b->calendarioVisible()) << c.teclas;
        v.tecla(Qt::Key_Return);
        EXPECT_EQ(t->text(), QString::fromLatin1(c.queda)) << c.teclas;
    }
}

// ---------------------------------------------------------------- what was typed is what runs

namespace {

// Selects what the box holds and types over it, the search opening over the box.
void teclearSobre(reporttest::VentanaConBusqueda &v, const char *df, const QString &teclas)
{
    v.entrar(df);
    v.atajo(Qt::Key_A);
    v.teclear(teclas);
}

} // namespace

// A date or a code typed with the calendar or the search still open, and a
// click on "Pantalla" (or on another box): the report runs on what was typed,
// as Enter would have taken it, never on what the box held before.
TEST(BusquedaFiltros, LoEscritoEsLoQueCorre)
{
    for (const bool otraCaja : {false, true}) {
        SCOPED_TRACE(otraCaja ? "a click on another box first" : "a click on Pantalla");
        Ventana v;
        v.caja("FECHA_DESDE")->setText(QStringLiteral("01/03/2024"));
        v.caja("FECHA_Hasta")->setText(QString());
        teclearSobre(v, "FECHA_DESDE", QStringLiteral("01022024"));
        auto *b = static_cast<lookup::BusquedaCodigo *>(v.busqueda());
        ASSERT_TRUE(b->isVisible() && b->calendarioVisible());
        EXPECT_EQ(b->Calendar()->selectedDate(), QDate(2024, 2, 1));
        if (otraCaja) {
            QTest::mouseClick(v.caja("RUBRO_DESDE"), Qt::LeftButton);
            EXPECT_EQ(v.caja("FECHA_DESDE")->text(), QStringLiteral("01/02/2024"));
            EXPECT_TRUE(v.caja("RUBRO_DESDE")->hasFocus()) << "the focus stays where the operator clicked";
        }
        // the salesman "3" typed, the search listing him
        v.entrar("VDOR_DESDE");
        v.teclear(QStringLiteral("3"));
        ASSERT_TRUE(b->isVisible());
        ASSERT_GT(b->LstBusqueda()->count(), 0);
        v.clicBarra(QStringLiteral("PANTALLA"));
        EXPECT_FALSE(b->isVisible());
        EXPECT_EQ(v.msgs.count(), 0) << v.msgs.last().text.toStdString();
        ASSERT_NE(v.control(), nullptr);
        ASSERT_EQ(v.control()->runs.size(), 1);
        const platform::ReportRequest r = v.control()->runs.first();
        // February, as typed (the month's end from the Enter rule), and salesman 3 alone
        EXPECT_TRUE(r.selectionFormula.contains(QLatin1String("Date(2024,02,01)"))) << r.selectionFormula.toStdString();
        EXPECT_TRUE(r.selectionFormula.contains(QLatin1String("Date(2024,02,29)"))) << r.selectionFormula.toStdString();
        EXPECT_TRUE(r.selectionFormula.contains(QLatin1String("IDVENDEDOR"), Qt::CaseInsensitive))
            << r.selectionFormula.toStdString();
        EXPECT_TRUE(r.selectionFormula.contains(QLatin1String("'   3'"))) << r.selectionFormula.toStdString();
        EXPECT_TRUE(r.formulas.value(4).contains(QLatin1String("Vendedor"))) << r.formulas.value(4).toStdString();
        EXPECT_EQ(v.caja("FECHA_DESDE")->text(), QStringLiteral("01/02/2024"));
        EXPECT_EQ(v.caja("VDOR_DESDE")->text(), QStringLiteral("3"));
    }
}

// A list of codes longer than the search's own box, typed with the search
// open, reaches the host's box whole when the focus moves on.
TEST(BusquedaFiltros, ListaLargaDeCodigosTecleadaQuedaEntera)
{
    QStringList codigos;
    for (int i = 1; i <= 40; ++i)
        codigos << QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0'));
    const QString lista = codigos.join(QLatin1Char(','));
    Ventana v;
    v.entrar("CLIENTE_DESDE");
    v.teclear(lista);
    ASSERT_TRUE(v.busqueda()->isVisible());
    QTest::mouseClick(v.caja("RUBRO_DESDE"), Qt::LeftButton);
    EXPECT_FALSE(v.busqueda()->isVisible());
    EXPECT_EQ(v.caja("CLIENTE_DESDE")->text(), lista);
    // a date box keeps its own length
    teclearSobre(v, "FECHA_DESDE", QStringLiteral("01022024"));
    auto *b = static_cast<lookup::BusquedaCodigo *>(v.busqueda());
    ASSERT_TRUE(b->calendarioVisible());
    EXPECT_EQ(platform::lengthLimit(b->TxtBusqueda()), 10);
}

// A code typed that the table does not hold stays in its box and the report
// is refused with the box's message; corrected, it runs.
TEST(BusquedaFiltros, CodigoInexistenteQuedaYSeRechaza)
{
    Ventana v;
    v.entrar("VDOR_DESDE");
    v.teclear(QStringLiteral("FERNX"));
    ASSERT_TRUE(v.busqueda()->isVisible());
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_FALSE(v.busqueda()->isVisible());
    EXPECT_EQ(v.caja("VDOR_DESDE")->text(), QStringLiteral("FERNX"));
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text,
              QStringLiteral("Vendedor: el código \"FERNX\" no existe.\r\nElija uno de la lista o corrija el texto."));
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_TRUE(v.control() == nullptr || v.control()->runs.isEmpty()) << "nothing ran";
    EXPECT_TRUE(v.caja("VDOR_DESDE")->hasFocus());
    // refused again while the box holds it
    v.msgs.clear();
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_EQ(v.msgs.count(), 1);
    EXPECT_TRUE(v.control() == nullptr || v.control()->runs.isEmpty());
    // corrected to a code that exists: the report runs on it
    v.msgs.clear();
    v.atajo(Qt::Key_A);
    v.teclear(QStringLiteral("3"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_EQ(v.msgs.count(), 0) << v.msgs.last().text.toStdString();
    ASSERT_NE(v.control(), nullptr);
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_TRUE(v.control()->runs.first().selectionFormula.contains(QLatin1String("'   3'")));
}

// One code as the window hands it: a family with "*", blanks around; a comma
// is part of the code (the window hands each code of a list box alone).
TEST(BusquedaFiltros, CodigosQueExisten)
{
    Ventana v;
    auto *b = static_cast<lookup::BusquedaCodigo *>(v.busqueda());
    struct Caso {
        const char *tabla, *texto;
        bool existe;
    };
    const Caso casos[] = {
        {"V_TA_VENDEDORES", "3", true},     {"V_TA_VENDEDORES", " 3 ", true}, {"V_TA_VENDEDORES", "FERN", false},
        {"V_TA_VENDEDORES", "1, 3", false}, {"V_TA_VENDEDORES", "1,", false}, {"V_TA_FAMILIAS", "01*", true},
        {"V_TA_FAMILIAS", "99999*", false}, {"V_TA_VENDEDORES", "", true},
    };
    for (const Caso &c : casos) {
        QString tabla = QString::fromLatin1(c.tabla);
        b->setgConnString(DB_Dll::Main().gConnString);
        ASSERT_TRUE(b->BusquedaDisponible(tabla)) << c.tabla;
        EXPECT_EQ(b->existeCodigo(QString::fromLatin1(c.texto)).existe(), c.existe) << c.tabla << " " << c.texto;
    }
}

// The table a host box names, whatever table the control shows: the same
// answer as with the control set up for it, the control's set-up untouched.
TEST(BusquedaFiltros, CodigosQueExistenEnLaTablaDeCadaCaja)
{
    Ventana v;
    auto *b = static_cast<lookup::BusquedaCodigo *>(v.busqueda());
    b->setgConnString(DB_Dll::Main().gConnString);
    QString articulos = QStringLiteral("V_MA_ARTICULOS");
    ASSERT_TRUE(b->BusquedaDisponible(articulos));
    const QString tabla = b->Tabla(), campo = b->campo(0), filtro = b->Filtro();
    struct Caso {
        const char *tabla, *texto;
        bool existe;
    };
    const Caso casos[] = {
        {"V_TA_VENDEDORES", "3", true},
        {"V_TA_VENDEDORES", "FERNX", false},
        {"V_TA_RUBROS", "2", true},
        {"V_TA_RUBROS", "01/0", false},
        {"V_TA_UNIDAD", "4", true},
        {"V_TA_UNIDAD", "04", false},
        {"V_TA_FAMILIAS", "01*", true},
        {"V_TA_FAMILIAS", "98*", false},
        {"VT_CLIENTES", "C00002", true},
        {"VT_CLIENTES", "00002", false},
        {"V_MA_ARTICULOS", "100001", true},
        {"V_MA_ARTICULOS", "A1", false},
        {"FECHA", "31/02/2024", true},
        {"ZONA", "1", true},
        {"ZONA", "7", false},
        {"ZONA", "NINGUNA", false},
        {"", "X", true},
        {"V_TA_VENDEDORES", "", true},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(b->existeCodigoEn(QString::fromLatin1(c.tabla), QString::fromLatin1(c.texto)).existe(), c.existe)
            << c.tabla << " " << c.texto;
        EXPECT_EQ(b->Tabla(), tabla) << c.tabla;
        EXPECT_EQ(b->campo(0), campo) << c.tabla;
        EXPECT_EQ(b->Filtro(), filtro) << c.tabla;
    }
}

// ---------------------------------------------------------------- a pick read as the report reads it

namespace {

// What ran for a pick: its selection and its "Parámetros" line.
struct Pedido {
    QString seleccion, parametros;
};

std::optional<Pedido> pantalla(Ventana &v)
{
    v.msgs.clear();
    if (!QApplication::focusWidget())
        return std::nullopt;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F7);
    for (const auto &m : v.msgs.messages)
        ADD_FAILURE() << m.text.toStdString();
    if (!v.control() || v.control()->runs.size() != 1)
        return std::nullopt;
    return Pedido{v.control()->runs.first().selectionFormula, v.control()->runs.first().formulas.value(4)};
}

} // namespace

// A code picked with F5 in each box with a "desde" and "Hasta" (a family at
// each of its levels, a heading, an article, a province, a zone) runs as the
// same code typed does: the family and those under it, the range of that one
// code; the "Parámetros" line says what ran. The family also with the list
// shown while typing open over its box (the focus in the search's box, or in
// its list): the pick goes into the box the operator was in, never into its
// "Hasta".
TEST(BusquedaFiltros, ElegidoConF5SeLeeComoElReporte)
{
    struct Caso {
        const char *df, *hasta, *codigo;
        const char *tecleadoAntes; // typed before F5, the list open over the box ("" none)
        bool aLaLista;             // the focus moved into that list
        const char *enSeleccion, *enParametros;
    };
    const Caso casos[] = {
        {"FLIA_DESDE", "FLIA_HASTA", "01", "", false, "{v_ma_articulos.IDFAMILIA} LIKE '01*'", "Familia 01*"},
        {"FLIA_DESDE", "FLIA_HASTA", "0101", "", false, "{v_ma_articulos.IDFAMILIA} LIKE '0101*'", "Familia 0101*"},
        {"FLIA_DESDE", "FLIA_HASTA", "010101", "", false, "{v_ma_articulos.IDFAMILIA} LIKE '010101*'",
         "Familia 010101*"},
        {"FLIA_DESDE", "FLIA_HASTA", "0101", "01", false, "{v_ma_articulos.IDFAMILIA} LIKE '0101*'", "Familia 0101*"},
        {"FLIA_DESDE", "FLIA_HASTA", "01", "01", true, "{v_ma_articulos.IDFAMILIA} LIKE '01*'", "Familia 01*"},
        {"RUBRO_DESDE", "RUBRO_Hasta", "2", "", false,
         "{V_MA_ARTICULOS.IdRUBRO} >= '   2'  AND {V_MA_ARTICULOS.IdRUBRO} <= '   2'", "Rubro desde 2 hasta 2"},
        {"PCIA_DESDE", "PCIA_HASTA", "1", "", false,
         "{ma_cuentasadic.PROVINCIA} >= '   1'  AND {ma_cuentasadic.PROVINCIA} <= '   1'", "Pcia. desde 1 hasta 1"},
        {"ZONA_DESDE", "ZONA_HASTA", "1", "", false,
         "{ma_cuentasadic_1.ZONA} >= '   1'  AND {ma_cuentasadic_1.ZONA} <= '   1'", "Zona desde 1 hasta 1"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.df) + " " + c.codigo + (*c.tecleadoAntes ? " over the list" : "")
                     + (c.aLaLista ? ", focus in the list" : ""));
        Ventana v;
        v.tildar(v.w->chkRMensual); // the province and the zone apply with a summary
        Operador op;
        op.codigos = {QString::fromLatin1(c.codigo)};
        v.entrar(c.df);
        if (*c.tecleadoAntes) {
            v.teclear(QString::fromLatin1(c.tecleadoAntes));
            ASSERT_TRUE(v.busqueda()->isVisible());
            if (c.aLaLista)
                v.tecla(Qt::Key_Down);
        }
        // F5 goes down; the dialog takes the rest of the keyboard (its release too)
        QTest::keyPress(QApplication::focusWidget(), Qt::Key_F5);
        ASSERT_EQ(op.corridas, 1);
        EXPECT_FALSE(v.busqueda()->isVisible());
        const QString codigo = QString::fromLatin1(c.codigo), desde = v.caja(c.df)->text().trimmed();
        EXPECT_TRUE(desde == codigo || desde == codigo + QLatin1Char('*')) << desde.toStdString();
        EXPECT_TRUE(v.caja(c.hasta)->text().trimmed().startsWith(codigo)) << v.caja(c.hasta)->text().toStdString();
        // the window system gives the window back its activation once the dialog closes
        v.w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(v.w.get()));
        EXPECT_TRUE(v.caja(c.df)->hasFocus());
        const std::optional<Pedido> p = pantalla(v);
        ASSERT_TRUE(p);
        EXPECT_TRUE(p->seleccion.contains(QLatin1String(c.enSeleccion), Qt::CaseInsensitive))
            << p->seleccion.toStdString();
        EXPECT_TRUE(p->parametros.contains(QLatin1String(c.enParametros))) << p->parametros.toStdString();
    }
}
