// Article resolution and the article multi-selection window, on the demo database.
#include "ConsultasQmf.h"
#include "DB_Dll.h"
#include "DbProvider.h"
#include "DialogoConsulta.h"
#include "DialogoConsultaQt.h"
#include "ExisteArticulo.h"
#include "LookupTestSupport.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "frmCOnsultaGrid.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QLineEdit>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace lookup;

TEST(ExisteArticulo, ResolutionCases)
{
    // One resolution case: the typed text, whether automatic batch assignment is on, the supplier
    // account, and what ExisteArticulo should return, leave in the code argument, and put in
    // quantity, batch and base unit.
    struct Fila {
        const char *nombre;
        const char *texto;
        bool lotes;
        const char *cuentaProv;
        bool resultado;
        const char *codigo;
        double cantidad;
        const char *lote;
        const char *unidad;
    };
    // Units are compared as text, so their leading spaces count, as in "   4" for the DUN code. A
    // failing row expects the code unchanged. The "lote" and "sin tocar" expectations are the
    // values seeded before the call, so they prove those fields were left alone.
    const Fila filas[] = {
        {"id", "100001", false, "", true, "100001", 0, "", "   1"},
        {"bar code", "7790001000026", false, "", true, "100002", 0, "", "   1"},
        {"DUN code", "1790001000039", false, "", true, "100003", 0, "", "   4"},
        {"alternative bar code 2", "ALT-2-100004", false, "", true, "100004", 0, "", "   1"},
        {"quantity before the bar code", "3*7790001000026", false, "", true, "100002", 3, "", "   1"},
        {"quantity 0 keeps the star", "0*100001", false, "", false, "0*100001", 0, "", ""},
        {"batch before A", "12a100001", true, "", true, "100001", 0, "12", "   1"},
        {"short batch form", "A100001", true, "", true, "100001", 0, "", "   1"},
        {"no separator", "12B100001", true, "", false, "12B100001", 0, "lote", ""},
        {"supplier code", "PR-1000007", false, "P00003", true, "100002", 0, "", "   1"},
        {"supplier code of another supplier", "PR-1000007", false, "P00002", false, "PR-1000007", 0, "", ""},
        {"quote and percent stay literal", "1000%' OR '1'='1", false, "", false, "1000%' OR '1'='1", 0, "", ""},
        {"blank", "   ", false, "", false, "   ", 0, "", "sin tocar"},
    };
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    // Gives article 100004 a second alternative bar code with its own unit "  12". Both the
    // "alternative bar code 2" row and the last-column check at the end of the test rely on it.
    ASSERT_TRUE(entorno.ejecutar(QStringLiteral("UPDATE MA_ARTICULOS SET CODIGOBARRA2 = 'ALT-2-100004', UMCB2 = '  12' "
                                                "WHERE IdArticulo = '100004'")));
    for (const Fila &f : filas) {
        // The batch forms "12a…" and "A…" depend on this global, so each row sets it before its
        // call.
        ModGlobal::AsignacionAutomaticaDeLoteING = f.lotes;
        QString codigo = QString::fromLatin1(f.texto);
        ado::Recordset rs;
        ArticuloBuscado a;
        // Seeds both fields so a lookup that does not write them can be told apart. For example,
        // "no separator" keeps "lote" and the blank row keeps "sin tocar".
        a.Lote = QStringLiteral("lote");
        a.UnidadBase = QStringLiteral("sin tocar");
        a.CuentaProv = QString::fromLatin1(f.cuentaProv);
        EXPECT_EQ(ExisteArticulo(codigo, rs, a), f.resultado) << f.nombre;
        EXPECT_EQ(codigo, QString::fromLatin1(f.codigo)) << f.nombre;
        EXPECT_EQ(a.Cantidad, f.cantidad) << f.nombre;
        // The batch is checked only when batch mode is on or the row names a batch; the other rows
        // leave it unchecked.
        if (f.lotes || std::string(f.lote).empty() == false) {
            EXPECT_EQ(a.Lote, QString::fromLatin1(f.lote)) << f.nombre;
        }
        // An empty unit is turned into a null string, so it equals the row's "".
        EXPECT_EQ(a.UnidadBase.isEmpty() ? QString() : a.UnidadBase, QString::fromLatin1(f.unidad)) << f.nombre;
        // On success the recordset sits on the found row. Its IdArticulo must equal the code
        // written back, e.g. "100002" for bar code 7790001000026 or supplier code PR-1000007.
        if (f.resultado) {
            EXPECT_EQ(rs.Fields(QStringLiteral("IdArticulo")).Value().toString(), QString::fromLatin1(f.codigo))
                << f.nombre;
            EXPECT_FALSE(a.DescripcionArticulo.isEmpty()) << f.nombre;
        }
    }
    // The table still holds 300 rows, so no row, including the one with a quote and a percent
    // sign, changed MA_ARTICULOS.
    EXPECT_EQ(entorno.contar(QStringLiteral("SELECT COUNT(*) FROM MA_ARTICULOS")), 300);
    // the unit of the alternative bar code is the row's last column
    QString codigo = QStringLiteral("ALT-2-100004");
    ado::Recordset rs;
    ArticuloBuscado a;
    ASSERT_TRUE(ExisteArticulo(codigo, rs, a));
    // FieldCount() - 1 is the last column, whose value must be the UMCB2 set by the UPDATE at the
    // top of the test.
    EXPECT_EQ(rs.Fields(rs.FieldCount() - 1).Value().toString(), QStringLiteral("  12"));
}

namespace {

// Keeps the shared state the business-unit check reads and puts it back.
struct UnidadNegocioGuardada {
    // These default initialisers read the globals when the guard is built, so it must be declared
    // before a test changes them.
    bool razonSocial = ModGlobal::RazonSocialPorUneg;
    QString unidad = ModGlobal::UnidadNegocioActual;
    ~UnidadNegocioGuardada()
    {
        ModGlobal::RazonSocialPorUneg = razonSocial;
        ModGlobal::UnidadNegocioActual = unidad;
        // The running program is reset to an empty name, whatever it was when the guard was built.
        fijarProgramaEnEjecucion(QString());
    }
};

// The outcome of one call: ExisteArticulo's return and the business-unit control value as the call
// left it.
struct Resolucion {
    bool resultado = false;
    int control = 0;
};

// Works on a copy of texto, so the caller's string is never rewritten; the recordset and the
// article are thrown away after the call.
Resolucion resolver(const QString &texto, int control, const QString &tc = QString())
{
    QString codigo = texto;
    ado::Recordset rs;
    ArticuloBuscado a;
    a.ControlUnidadNegocio = control;
    a.TC = tc;
    Resolucion r;
    r.resultado = ExisteArticulo(codigo, rs, a);
    // The control field is read and written by ExisteArticulo. The tests show 1 coming back as 2
    // for another unit's article, and 3 staying 3.
    r.control = a.ControlUnidadNegocio;
    return r;
}

} // namespace

// IDTIPO is the value the check compares with UnidadNegocioActual: 100001 gets '2', another unit,
// and 100002 gets '1', the operator's own.
TEST(ExisteArticulo, BusinessUnitCheckInASalesProgram)
{
    UnidadNegocioGuardada guardada;
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    ASSERT_TRUE(entorno.ejecutar(QStringLiteral("UPDATE MA_ARTICULOS SET IDTIPO = '2' WHERE IdArticulo = '100001'")));
    ASSERT_TRUE(entorno.ejecutar(QStringLiteral("UPDATE MA_ARTICULOS SET IDTIPO = '1' WHERE IdArticulo = '100002'")));
    platform::ScriptedMessages mensajes;
    ModGlobal::RazonSocialPorUneg = true;
    ModGlobal::UnidadNegocioActual = QStringLiteral("1");
    // The check only runs in a sales-document program; the guard resets the program name
    // afterwards.
    fijarProgramaEnEjecucion(programasDocumentosVenta().first());

    // With control 0, another unit's article is refused with exactly one OK-only notice under the
    // application title.
    Resolucion r = resolver(QStringLiteral("100001"), 0);
    EXPECT_FALSE(r.resultado);
    ASSERT_EQ(mensajes.count(), 1);
    EXPECT_EQ(mensajes.last().text,
              QStringLiteral("Este articulo pertenece a una unidad de negocio distinta a la seleccionada"));
    EXPECT_EQ(mensajes.last().style, vb::vbOKOnly);
    EXPECT_EQ(mensajes.last().title, platform::appTitle());

    // Controls 1 and 3 accept the article. Neither adds a message, as the count of 2 after the FC
    // case shows.
    r = resolver(QStringLiteral("100001"), 1);
    EXPECT_TRUE(r.resultado);
    EXPECT_EQ(r.control, 2);
    r = resolver(QStringLiteral("100001"), 3);
    EXPECT_TRUE(r.resultado);
    EXPECT_EQ(r.control, 3);
    // the operator's own unit, and the documents without a unit of their own, pass
    EXPECT_TRUE(resolver(QStringLiteral("100002"), 0).resultado);
    // These document types skip the check. FC, just below, does not, and it adds the second
    // message.
    for (const char *tc : {"FP", "NCFP", "np"})
        EXPECT_TRUE(resolver(QStringLiteral("100001"), 0, QLatin1String(tc)).resultado) << tc;
    EXPECT_FALSE(resolver(QStringLiteral("100001"), 0, QStringLiteral("FC")).resultado);
    EXPECT_EQ(mensajes.count(), 2);
    // a code of no article gets no business-unit message
    EXPECT_FALSE(resolver(QStringLiteral("999999"), 0).resultado);
    EXPECT_EQ(mensajes.count(), 2);
}

// The check stays off outside a sales program, or in one without a business name per unit. The
// same foreign article then passes and no message appears.
TEST(ExisteArticulo, BusinessUnitCheckInactive)
{
    UnidadNegocioGuardada guardada;
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    ASSERT_TRUE(entorno.ejecutar(QStringLiteral("UPDATE MA_ARTICULOS SET IDTIPO = '2' WHERE IdArticulo = '100001'")));
    platform::ScriptedMessages mensajes;
    ModGlobal::UnidadNegocioActual = QStringLiteral("1");
    // this program is not a sales-document program
    ModGlobal::RazonSocialPorUneg = true;
    // Precondition: the current program is not in the sales list, so the check is off for the
    // first calls.
    EXPECT_FALSE(programasDocumentosVenta().contains(programaEnEjecucion(), Qt::CaseInsensitive));
    Resolucion r = resolver(QStringLiteral("100001"), 1);
    EXPECT_TRUE(r.resultado);
    // Control 1 comes back unchanged, unlike in a sales program where it becomes 2.
    EXPECT_EQ(r.control, 1);
    EXPECT_TRUE(resolver(QStringLiteral("100001"), 0).resultado);
    // a sales program without a business name per unit
    fijarProgramaEnEjecucion(programasDocumentosVenta().last());
    ModGlobal::RazonSocialPorUneg = false;
    EXPECT_TRUE(resolver(QStringLiteral("100001"), 0).resultado);
    EXPECT_EQ(mensajes.count(), 0);
}

// In an article-master program the quantity and batch forms are not parsed even with batch mode
// on. Each text fails, and the code, quantity and batch stay as given.
TEST(ExisteArticulo, NoQuantityOrBatchSyntaxInAnArticleMaster)
{
    UnidadNegocioGuardada guardada;
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    // The batch flag is saved here and put back at the end of the test.
    const bool lotes = ModGlobal::AsignacionAutomaticaDeLoteING;
    ModGlobal::AsignacionAutomaticaDeLoteING = true;
    fijarProgramaEnEjecucion(programasMaestroArticulos().first());
    for (const char *texto : {"3*7790001000026", "12A100001", "A100001"}) {
        QString codigo = QLatin1String(texto);
        ado::Recordset rs;
        ArticuloBuscado a;
        a.Lote = QStringLiteral("lote");
        EXPECT_FALSE(ExisteArticulo(codigo, rs, a)) << texto;
        EXPECT_EQ(codigo, QLatin1String(texto));
        EXPECT_EQ(a.Cantidad, 0) << texto;
        EXPECT_EQ(a.Lote, QStringLiteral("lote")) << texto;
    }
    ModGlobal::AsignacionAutomaticaDeLoteING = lotes;
}

namespace {

// Members are built in declaration order: the demo environment first, then the window, then the
// message capture. They are destroyed in the reverse order.
struct Grilla {
    lookuptest::Entorno entorno;
    frmCOnsultaGrid w;
    platform::ScriptedMessages mensajes;
    // Types a code into the current row's code cell and confirms it with Enter.
    void confirmar(const QString &codigo)
    {
        // Column 1 is the code column. MsflexGridEdt opens the editor on it, and the text it
        // starts with is replaced right after.
        w.MSFlexGrid1()->setCurrentCell(w.MSFlexGrid1()->currentRow(), 1);
        w.MsflexGridEdt(32);
        w.txtEdit()->setText(codigo);
        // Enter is sent only when CampoValida accepts the text. A refused code leaves the editor
        // open with its text, as RefusedCodes checks.
        if (w.CampoValida(w.txtEdit()))
            w.EditKeyCode(Qt::Key_Return);
    }
    QString celda(int f, int c) const
    {
        // A cell never written has no item, and it reads as an empty string.
        const QTableWidgetItem *it = w.MSFlexGrid1()->item(f, c);
        return it ? it->text() : QString();
    }
};

} // namespace

// An accepted code puts "1" in column 0 and the description in column 2, then moves to the next
// row. Aceptar joins the codes with ", " into idArts; Salir clears lAcepto but keeps idArts.
TEST(frmCOnsultaGrid, AcceptedCodesAndIdArts)
{
    Grilla g;
    ASSERT_TRUE(g.entorno.listo);
    g.confirmar(QStringLiteral("100001"));
    EXPECT_EQ(g.celda(0, 0), QStringLiteral("1"));
    EXPECT_EQ(g.celda(0, 2), QStringLiteral("PAN LACTAL DELTA X 250 G"));
    EXPECT_EQ(g.w.MSFlexGrid1()->currentRow(), 1);
    // The empty confirm still moves down a row, so the bar code lands on row 2. That empty row is
    // left out of idArts.
    g.confirmar(QString());                       // an empty editor passes without a check
    g.confirmar(QStringLiteral("7790001000026")); // a bar code is written as the article's id
    EXPECT_EQ(g.celda(2, 1), QStringLiteral("100002"));
    g.w.CmdAceptar_Click();
    EXPECT_TRUE(g.w.lAcepto);
    EXPECT_EQ(g.w.idArts, QStringLiteral("100001, 100002"));
    g.w.cmdSalir_Click();
    EXPECT_FALSE(g.w.lAcepto);
    EXPECT_EQ(g.w.idArts, QStringLiteral("100001, 100002"));
    EXPECT_EQ(g.mensajes.count(), 0);
}

TEST(frmCOnsultaGrid, RefusedCodes)
{
    Grilla g;
    ASSERT_TRUE(g.entorno.listo);
    // The suspended article's id is read from the demo data instead of being fixed in the test.
    const QString suspendido =
        g.entorno.valor(QStringLiteral("SELECT IdArticulo FROM MA_ARTICULOS WHERE SUSPENDIDO = 1")).toString();
    g.confirmar(QStringLiteral("999999"));
    ASSERT_EQ(g.mensajes.count(), 1);
    EXPECT_EQ(g.mensajes.last().text, QStringLiteral("El artículo ingresado es inexistente!!!"));
    EXPECT_EQ(g.mensajes.last().title, QStringLiteral("Aviso al operador"));
    EXPECT_EQ(g.mensajes.last().style, vb::vbCritical);
    EXPECT_TRUE(g.w.txtEdit()->isVisibleTo(&g.w));
    EXPECT_EQ(g.w.txtEdit()->text(), QStringLiteral("999999"));
    // The suspended code gives a second notice and still adds no row.
    g.confirmar(suspendido);
    EXPECT_EQ(g.mensajes.last().text,
              QStringLiteral("El Código Informado se encuentra suspendido, para utilizarlo debe habilitarlo "
                             "desde Maestro de Articulos"));
    EXPECT_EQ(g.w.MSFlexGrid1()->rowCount(), 1);
    g.w.CmdAceptar_Click();
    EXPECT_TRUE(g.w.idArts.isEmpty()); // a code still open in the editor is not taken
}

TEST(frmCOnsultaGrid, CheckThatFailsIsToldAndTheWindowGoesOn)
{
    Grilla g;
    ASSERT_TRUE(g.entorno.listo);
    // the articles without their description: the check of a found code cannot read it (SQLite's own
    // statement, which the program's road refuses, run on the connection's handle)
    ASSERT_EQ(sqlite3_exec(ado::sqliteHandle(DB_Dll::Main().gCnn.database()),
                           "ALTER TABLE MA_ARTICULOS RENAME COLUMN Descripcion TO DescripcionAnterior", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    // These steps follow the real key path: a Return key event sent to the editor. The error
    // therefore goes through the editor's key handler, whose name appears in the message title.
    g.w.MSFlexGrid1()->setCurrentCell(0, 1);
    g.w.MsflexGridEdt(32);
    g.w.txtEdit()->setText(QStringLiteral("100001"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(g.w.txtEdit(), &enter);
    ASSERT_EQ(g.mensajes.count(), 1);
    EXPECT_EQ(g.mensajes.last().title, QStringLiteral("frmCOnsultaGrid - txtEdit_KeyDown Aviso al operador!!! - 2 "));
    EXPECT_TRUE(g.mensajes.last().text.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error (3265) ")))
        << g.mensajes.last().text.toStdString();
    EXPECT_EQ(g.mensajes.last().style, vb::vbOKOnly + vb::vbCritical);
    // nothing was taken, and the window goes on: an emptied editor is confirmed with Enter
    EXPECT_EQ(g.celda(0, 2), QString());
    EXPECT_EQ(g.w.MSFlexGrid1()->rowCount(), 1);
    // With an empty editor, Enter passes without a check and hides the editor. The message count
    // stays at one.
    g.w.txtEdit()->clear();
    QCoreApplication::sendEvent(g.w.txtEdit(), &enter);
    EXPECT_FALSE(g.w.txtEdit()->isVisibleTo(&g.w));
    EXPECT_EQ(g.mensajes.count(), 1);
}

TEST(frmCOnsultaGrid, DeleteInsertAndF5)
{
    Grilla g;
    ASSERT_TRUE(g.entorno.listo);
    platform::ScriptedDialogoConsulta dialogo;
    dialogo.ArchivoConsultas = g.entorno.archivo(QStringLiteral("CONSULTAS.QMF"));
    g.confirmar(QStringLiteral("100001"));
    g.w.MSFlexGrid1()->setCurrentCell(0, 1);
    // Delete removes the current row while there are two or more, and empties it when it is the
    // only one.
    g.w.MsflexKey(Qt::Key_Delete); // two rows: the row goes
    EXPECT_EQ(g.w.MSFlexGrid1()->rowCount(), 1);
    g.w.MsflexKey(Qt::Key_Insert);
    EXPECT_EQ(g.w.MSFlexGrid1()->rowCount(), 2);
    g.w.MsflexKey(Qt::Key_Delete);
    g.w.MsflexKey(Qt::Key_Delete); // one row left: it is emptied
    EXPECT_EQ(g.w.MSFlexGrid1()->rowCount(), 1);
    // F5: the article lookup with the suspension condition; a blank price list does not count
    g.entorno.ejecutar(
        QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', 'SAVR_LISTAPR', '  ')"));
    g.w.MSFlexGrid1()->setCurrentCell(0, 1);
    // The typed 'P' becomes the LIKE '%P%' term of the query sent to the dialog.
    g.w.MsflexGridEdt('P');
    // The scripted dialog returns 100002 as the operator's pick.
    dialogo.pick({QStringLiteral("100002")});
    g.w.CmdConsultar();
    ASSERT_EQ(dialogo.runs.size(), 1);
    EXPECT_TRUE(
        dialogo.runs[0].consulta.contains(QStringLiteral("LIKE '%P%'  AND  (SUSPENDIDO=0 OR SUSPENDIDO IS NULL) AND "
                                                         "(SUSPENDIDOV=0 OR SUSPENDIDOV IS NULL)")))
        << dialogo.runs[0].consulta.toStdString();
    EXPECT_EQ(g.celda(0, 1), QStringLiteral("100002"));
    EXPECT_EQ(g.celda(0, 0), QStringLiteral("1"));
    // With price list '3', the filter gains a price-list condition whose id is padded to four
    // characters ("   3"), placed before the suspension conditions.
    g.entorno.ejecutar(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = '3' WHERE CLAVE = 'SAVR_LISTAPR'"));
    EXPECT_EQ(frmCOnsultaGrid::filtroArticulos(),
              QStringLiteral(" (v_ma_precios.Idlista = '   3' and v_ma_precios.TipoLista = 'V')  AND (SUSPENDIDO=0 OR "
                             "SUSPENDIDO IS NULL) "
                             "AND (SUSPENDIDOV=0 OR SUSPENDIDOV IS NULL)"));
}

// The same F5 path with the real dialog. The hooks install it, plus a modal handler that records
// column 1 of every listed row, selects row 0 and accepts.
TEST(frmCOnsultaGrid, F5WithTheRealDialog)
{
    Grilla g;
    ASSERT_TRUE(g.entorno.listo);
    DialogoConsultaQt d;
    d.ArchivoConsultas = g.entorno.archivo(QStringLiteral("consultas.qmf"));
    testsupport::Gancho instancia(&platform::setDialogoConsulta, &d);
    CrearConsultasPredeterminadas();
    QStringList mostrados;
    testsupport::Gancho modal(&platform::setModalHandler, [&mostrados](QDialog *dlg) {
        auto *t = dlg->findChild<QTableWidget *>(QStringLiteral("Grilla"));
        for (int f = 0; f < t->rowCount(); ++f)
            mostrados << t->item(f, 1)->text();
        t->selectRow(0);
        return int(QDialog::Accepted);
    });
    g.w.MSFlexGrid1()->setCurrentCell(0, 1);
    g.w.MsflexGridEdt('L');
    g.w.txtEdit()->setText(QStringLiteral("lactal delta"));
    g.w.CmdConsultar();
    ASSERT_FALSE(mostrados.isEmpty());
    EXPECT_EQ(g.mensajes.count(), 0);
    // The first row listed is the one taken, and the count of 2 shows an empty row added after it.
    EXPECT_EQ(g.celda(0, 1), mostrados.first());
    EXPECT_EQ(g.celda(0, 0), QStringLiteral("1"));
    EXPECT_EQ(g.w.MSFlexGrid1()->rowCount(), 2);
}

TEST(frmCOnsultaGrid, EditorTakesTheSharedColoursOnFocus)
{
    Grilla g;
    ASSERT_TRUE(g.entorno.listo);
    // The shared colours are saved here and put back at the end, because other tests read the same
    // globals.
    const qint32 fondo = ModGlobal::ColorFondo, letra = ModGlobal::ColorLetra;
    ModGlobal::ColorFondo = 0x00E6F0FF; // blue E6, green F0, red FF
    ModGlobal::ColorLetra = 0x00800000; // dark blue
    QFocusEvent foco(QEvent::FocusIn);
    QCoreApplication::sendEvent(g.w.txtEdit(), &foco);
    EXPECT_EQ(g.w.txtEdit()->palette().color(QPalette::Base), QColor(0xFF, 0xF0, 0xE6));
    EXPECT_EQ(g.w.txtEdit()->palette().color(QPalette::Text), QColor(0, 0, 0x80));
    // each focus takes the colours as they are then
    ModGlobal::ColorFondo = 0x00FFFFFF;
    ModGlobal::ColorLetra = 0;
    QCoreApplication::sendEvent(g.w.txtEdit(), &foco);
    EXPECT_EQ(g.w.txtEdit()->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(g.w.txtEdit()->palette().color(QPalette::Text), QColor(Qt::black));
    ModGlobal::ColorFondo = fondo;
    ModGlobal::ColorLetra = letra;
}

TEST(frmCOnsultaGrid, ScrollsOneRowAtATime)
{
    Grilla g;
    ASSERT_TRUE(g.entorno.listo);
    QTableWidget *grilla = g.w.MSFlexGrid1();
    // Forty extra rows, and showing the window, give the grid a real scroll range to test against.
    for (int i = 0; i < 40; ++i)
        grilla->insertRow(grilla->rowCount());
    g.w.show();
    QCoreApplication::processEvents();
    ASSERT_GT(grilla->verticalScrollBar()->maximum(), 2);
    EXPECT_EQ(grilla->verticalScrollBar()->value(), 0);
    // the first row whose bottom lies below the grid, made current without the view following it
    int fila = 0;
    while (
        fila < grilla->rowCount()
        && grilla->viewport()->mapTo(grilla, QPoint(0, grilla->rowViewportPosition(fila) + grilla->rowHeight(fila))).y()
            <= grilla->height())
        ++fila;
    // The first hidden row must be near the top, or the one-row step would not be tested.
    ASSERT_LT(fila, 20);
    // With auto-scroll off, setCurrentCell does not scroll the view, so any scroll comes from
    // MsflexGridEdt.
    grilla->setAutoScroll(false);
    grilla->setCurrentCell(fila, 1);
    EXPECT_EQ(grilla->verticalScrollBar()->value(), 0);
    g.w.MsflexGridEdt('A');
    EXPECT_EQ(g.w.txtEdit()->text(), QStringLiteral("A"));
    // Opening the editor there scrolls by exactly one row, from 0 to 1.
    EXPECT_EQ(grilla->verticalScrollBar()->value(), 1);
    // a cell already above the grid's bottom does not scroll
    grilla->setCurrentCell(1, 1);
    // desplazarUnaFila returns false and leaves the view alone when the cell is already visible.
    EXPECT_FALSE(g.w.desplazarUnaFila());
    EXPECT_EQ(grilla->verticalScrollBar()->value(), 1);
    // Esc on a cell far below scrolls by one row, not to the cell
    grilla->setCurrentCell(30, 1);
    // Row 30 lies far below the view, yet Escape moves it only one step, from 1 to 2.
    g.w.EditKeyCode(Qt::Key_Escape);
    EXPECT_EQ(grilla->verticalScrollBar()->value(), 2);
    g.w.hide();
}

// The grid's code check while another station holds the database, each way
// it can hold it: the check (however many searches it makes) waits once, for
// the window's short limit, and asks once; Cancelar keeps the code in the
// editor for another try, never calls it missing, asks nothing more and
// leaves no lock; Reintentar after the release takes the article.
TEST(frmCOnsultaGrid, CheckUnderAnotherStationsLock)
{
    using T = testsupport::EntornoDemo::Tenencia;
    // Every holding kind is paired with both answers to the busy question, each pair on a fresh
    // grid.
    for (const T tenencia : testsupport::EntornoDemo::kTenencias) {
        for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
            SCOPED_TRACE(testsupport::EntornoDemo::caso(tenencia, respuesta));
            Grilla g;
            ASSERT_TRUE(g.entorno.listo);
            ASSERT_TRUE(g.entorno.tomarBase(g.mensajes, respuesta, tenencia));
            // Busy waits are counted only around the confirm, so the setup's own waits are left
            // out.
            const size_t antes = ado::sqliteBusyWaits();
            g.confirmar(QStringLiteral("100001"));
            const size_t esperas = ado::sqliteBusyWaits() - antes;
            g.entorno.soltarBase();
            // After the release, another station can write at once, so the check left no lock
            // behind.
            EXPECT_TRUE(g.entorno.otraEstacionEscribeAlInstante());
            // only the exclusive lock holds a reader back
            const bool retenida = tenencia == T::Exclusiva;
            EXPECT_EQ(esperas, retenida ? 1u : 0u);
            ASSERT_EQ(g.mensajes.count(), retenida ? 1 : 0);
            if (retenida) {
                // The single wait lasted the window's limit, not the lookup's.
                EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
                EXPECT_TRUE(g.mensajes.last().text.startsWith(
                    QStringLiteral("La base de datos está en uso por otro usuario o proceso.")));
            }
            // After Cancelar the code stays in the editor and nothing is taken. A second confirm,
            // with the database now free, takes it without a message.
            if (retenida && respuesta == vb::vbCancel) {
                EXPECT_TRUE(g.w.txtEdit()->isVisibleTo(&g.w));
                EXPECT_EQ(g.w.txtEdit()->text(), QStringLiteral("100001"));
                EXPECT_EQ(g.celda(0, 2), QString());
                // the database free: the same code is taken
                g.mensajes.clear();
                if (g.w.CampoValida(g.w.txtEdit()))
                    g.w.EditKeyCode(Qt::Key_Return);
                EXPECT_EQ(g.mensajes.count(), 0);
            }
            // In every case the article ends up taken: at once, after Reintentar, or at the second
            // confirm after Cancelar.
            EXPECT_EQ(g.celda(0, 2), QStringLiteral("PAN LACTAL DELTA X 250 G"));
        }
    }
}
