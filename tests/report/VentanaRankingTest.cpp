// The ranking window on the demo database, driven as an operator drives it:
// typing, ticking, tabs, toolbar clicks and keys; report requests reach the
// recording report control.
#include "DB_Dll.h"
#include "FormState.h"
#include "FrmEsperaRpts.h"
#include "LineEditLimit.h"
#include "LineaComando.h"
#include "ModErrores.h"
#include "MsgBox.h"
#include "DialogoConsulta.h"
#include "PrintObject.h"
#include "ProgramFolder.h"
#include "RecordingReportControl.h"
#include "Rp_Corvix.h"
#include "VentanaDePrueba.h"
#include "ServiciosInicio.h"
#include "TBarRep.h"
#include "TestSupport.h"
#include "ReportEngine.h"
#include "BusquedaCodigo.h"

#include <QTimer>
#include <cstdio>
#include <functional>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlError>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using reporttest::Envio;
using reporttest::Ventana;

} // namespace

TEST(VentanaRanking, TieneTodosLosControlesConSusNombres)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    const char *nombres[] = {"SSTab1",
                             "TBarRep1",
                             "BusquedaCodigo1",
                             "FrmParam",
                             "Label3",
                             "cmdSelArt",
                             "cmdSelFam",
                             "cmdSelZona",
                             "Frame12",
                             "chkResumido",
                             "chkDescendente",
                             "ChkMonedaOrigen",
                             "ChkIncluyeGrafico",
                             "ChkUnidadNegocio",
                             "ChkMuestraImportes",
                             "CHKMuestraCantidades",
                             "chkMuestraUtlPorc",
                             "chkMuestraUtlPesos",
                             "chkDetalleMensual",
                             "chkRMensual",
                             "chkFamilias",
                             "ChkComparativo",
                             "chkGTorta",
                             "chkGBarras",
                             "chkGLineas",
                             "FrmCantidad",
                             "frmUD",
                             "LblUnidad",
                             "Label1",
                             "Label2",
                             "lblNivelFamilia",
                             "LstCampos",
                             "txtotro",
                             "LstUNeg",
                             "cmdTodo",
                             "cmdNada",
                             "CboCol1",
                             "cboCol2",
                             "cboLista2",
                             "CboPlantilla",
                             "TbarPlantilla",
                             "FrmPlantilla"};
    for (const char *n : nombres)
        EXPECT_NE(w.findChild<QWidget *>(QLatin1String(n)), nullptr) << n;
    for (int i = 0; i < 24; ++i)
        EXPECT_NE(w.findChild<QLineEdit *>(QStringLiteral("txtfields(%1)").arg(i)), nullptr) << i;
    for (int i = 0; i < 14; ++i)
        EXPECT_NE(w.findChild<QRadioButton *>(QStringLiteral("OptTipoRep(%1)").arg(i)), nullptr) << i;
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(w.findChild<QRadioButton *>(QStringLiteral("optTipoRanking(%1)").arg(i)), nullptr) << i;
    EXPECT_EQ(w.txtfields[15]->property("DataField").toString(), QStringLiteral("ZONA_DESDE"));
    EXPECT_EQ(w.txtfields[15]->property("Tag").toString(), QStringLiteral("ZONA"));
    EXPECT_EQ(platform::lengthLimit(w.txtfields[1]), 25);
    EXPECT_EQ(w.OptTipoRep[0]->text(), QStringLiteral("Por Artículo"));
    EXPECT_EQ(w.SSTab1->tabText(2), QStringLiteral("Corvexo"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Ranking de Ventas"));
}

TEST(VentanaRanking, PasoDeCargaLlenaLasListas)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    EXPECT_TRUE(v.finInicio.isEmpty());
    const int unidades = v.valor(QStringLiteral("SELECT COUNT(*) FROM TA_UNIDADNEGOCIO")).toInt();
    ASSERT_GT(unidades, 0);
    ASSERT_EQ(w.LstUNeg->count(), unidades);
    const QString primera =
        v.valor(QStringLiteral("SELECT Descripcion FROM TA_UNIDADNEGOCIO ORDER BY CODIGO")).toString();
    EXPECT_EQ(w.LstUNeg->item(0)->text(), QStringLiteral("   1     -   ") + primera);
    EXPECT_TRUE(w.SSTab1->isTabEnabled(1));
    EXPECT_EQ(w.SSTab1->currentIndex(), 0);
    ASSERT_EQ(w.CboCol1->count(), 9);
    EXPECT_EQ(w.CboCol1->itemText(0), QStringLiteral("Valor Costo"));
    EXPECT_EQ(w.cboCol2->itemText(0), QStringLiteral("Valor Venta"));
    const int listas = v.valor(QStringLiteral("SELECT COUNT(*) FROM MA_PRECIOSCAB WHERE TIPOLISTA='V'")).toInt();
    EXPECT_EQ(w.cboLista2->count(), 1 + listas);
    EXPECT_EQ(w.cboLista2->itemText(0), QStringLiteral("LISTA BASE"));
    EXPECT_FALSE(w.cboLista2->isEnabled());
    ASSERT_EQ(w.LstCampos->count(), 20);
    EXPECT_EQ(w.LstCampos->item(1)->text(), QStringLiteral("Fecha            "));
    EXPECT_FALSE(w.LstCampos->isEnabled());
    EXPECT_FALSE(w.txtotro->isEnabled());
    EXPECT_TRUE(w.OptTipoRep[0]->isChecked());
    EXPECT_FALSE(w.chkFamilias->isEnabled());
    EXPECT_EQ(v.caja("Titulo")->text(), QStringLiteral("Estadística de Ventas"));
    for (const char *df : {"PCIA_DESDE", "PCIA_HASTA", "ZONA_DESDE", "ZONA_HASTA"})
        EXPECT_FALSE(v.caja(df)->isEnabled()) << df;
    for (int i : {16, 17, 18, 19})
        EXPECT_FALSE(w.lblTitulos[i]->isEnabled()) << i;
    EXPECT_FALSE(v.caja("NivelFamilia")->isVisibleTo(&w));
    EXPECT_FALSE(w.BusquedaCodigo1->isVisible());
    EXPECT_EQ(w.TBarRep1->TopOffset(), -50.0f);
    EXPECT_FALSE(w.TBarRep1->ConsultaEnabled().toBool());
    EXPECT_EQ(w.TablaReporte(), QStringLiteral("VT_Corvax"));
}

TEST(VentanaRanking, PasoDeCargaQueFallaSeMuestraYLaCargaSigue)
{
    Ventana v;
    // the business units' view without its description: the list cannot be read
    v.valor(QStringLiteral("DROP VIEW V_TA_UNIDADNEGOCIO"));
    v.valor(QStringLiteral("CREATE VIEW V_TA_UNIDADNEGOCIO AS SELECT CODIGO, razon_social, Cuit, PDV "
                           "FROM TA_UNIDADNEGOCIO"));
    v.msgs.answers({vb::vbIgnore});
    Rp_Corvix &w = v.abrir();
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_TRUE(v.msgs.last().text.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error (3265) ")))
        << v.msgs.last().text.toStdString();
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Rp_Corvix - Form_Load Aviso al operador!!! - 2 "));
    EXPECT_EQ(v.msgs.last().style, 18);
    EXPECT_TRUE(QString::fromLatin1(testsupport::readAll(ModuleErrorLogPath()))
                    .contains(QLatin1String("Rutina: - Form_Load Mensaje Ha ocurrido el Siguiente Error (3265)")));
    // the tab follows what was read, and the steps after it ran
    EXPECT_EQ(w.LstUNeg->count(), 0);
    EXPECT_FALSE(w.SSTab1->isTabEnabled(1));
    EXPECT_EQ(w.SSTab1->currentIndex(), 0);
    EXPECT_EQ(v.caja("Titulo")->text(), QStringLiteral("Estadística de Ventas"));
}

// The window's state that cannot be written on closing (a disk that takes no
// more than 64 bytes of any file) is said; the window closes all the same and
// the state saved before stays in its file.
TEST(VentanaRanking, EstadoQueNoSePuedeGrabarAlCerrarSeDice)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    const QString archivo = platform::formStateFile();
    v.escribir("RUBRO_DESDE", QStringLiteral("   7"));
    const testsupport::DiscoLleno lleno(64);
    ASSERT_TRUE(lleno.puesto());
    w.TBarRep1_click(QStringLiteral("Cerrar"));
    EXPECT_EQ(v.finPrograma, 1);
    ASSERT_GE(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text,
              QStringLiteral("No se pudo grabar el estado de la ventana en \"") + archivo
                  + QStringLiteral("\": el disco está lleno o no se puede escribir en él.\r\nLa próxima vez la ventana "
                                   "se abrirá con el estado grabado antes."));
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));
    QFile f(archivo);
    EXPECT_FALSE(f.open(QIODevice::ReadOnly) && f.readAll().contains("   7"));
}

TEST(VentanaRanking, EstadoGuardadoAlCerrarYRestauradoAlAbrir)
{
    Ventana v;
    {
        Rp_Corvix &w = v.abrir();
        v.escribir("RUBRO_DESDE", QStringLiteral("   3"));
        v.tildar(w.OptTipoRep[1]);
        v.tildar(w.chkDetalleMensual);
        v.msgs.answer(vb::vbYes);
        QTest::keyClick(&w, Qt::Key_Escape); // "CERRAR" through the toolbar, after the question
        EXPECT_EQ(v.msgs.last().text, QStringLiteral("¿Desea salir del programa?"));
        EXPECT_EQ(v.finPrograma, 1);
        EXPECT_FALSE(w.isVisible());
    }
    {
        Rp_Corvix &w = v.abrir();
        EXPECT_EQ(v.caja("RUBRO_DESDE")->text(), QStringLiteral("   3"));
        EXPECT_TRUE(w.OptTipoRep[1]->isChecked());
        EXPECT_TRUE(w.chkDetalleMensual->isChecked());
        EXPECT_FALSE(w.LstCampos->isEnabled());
        // a summary box is ticked: the province and zone filters stay usable
        EXPECT_TRUE(v.caja("ZONA_DESDE")->isEnabled());
        EXPECT_EQ(v.caja("Titulo")->text(), QStringLiteral("Estadística de Ventas"));
        v.tildar(w.OptTipoRep[11]);
        w.LstCampos->item(1)->setCheckState(Qt::Checked);
        EXPECT_EQ(w.txtotro->text(), QStringLiteral(" Fecha"));
        w.TBarRep1_click(QStringLiteral("Cerrar"));
        EXPECT_EQ(v.finPrograma, 2);
    }
    Rp_Corvix &w = v.abrir();
    EXPECT_TRUE(w.OptTipoRep[11]->isChecked());
    EXPECT_TRUE(w.LstCampos->isEnabled());
    EXPECT_TRUE(w.txtotro->isEnabled());
    EXPECT_EQ(w.txtotro->text(), QString());
    EXPECT_EQ(w.GrupoOtros(), QString());
    EXPECT_FALSE(v.caja("ZONA_DESDE")->isEnabled());
}

// The unit list keeps plain rows from one start to the next (no check box
// comes with the saved state); the unit the operator marks is the one the
// request covers, and its parameters line names it.
TEST(VentanaRanking, UnidadDeNegocioMarcadaEsLaDelReporte)
{
    Ventana v;
    {
        Rp_Corvix &w = v.abrir();
        ASSERT_GE(w.LstUNeg->count(), 2);
        w.TBarRep1_click(QStringLiteral("Cerrar"));
    }
    Rp_Corvix &w = v.abrir(); // the second start: the saved state restored
    for (int i = 0; i < w.LstUNeg->count(); ++i)
        EXPECT_FALSE(w.LstUNeg->item(i)->data(Qt::CheckStateRole).isValid()) << "row " << i << " shows a check box";
    QListWidgetItem *rosario = w.LstUNeg->item(1);
    ASSERT_TRUE(rosario->text().startsWith(QStringLiteral("   2")));
    QTest::mouseClick(w.LstUNeg->viewport(), Qt::LeftButton, {}, w.LstUNeg->visualItemRect(rosario).center());
    EXPECT_TRUE(rosario->isSelected());
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.control()->runs.size(), 1);
    const platform::ReportRequest &r = v.control()->runs[0];
    EXPECT_TRUE(r.selectionFormula.contains(QStringLiteral("UNEGOCIO} = '   2'"))) << r.selectionFormula.toStdString();
    EXPECT_FALSE(r.selectionFormula.contains(QStringLiteral("'   1'"))) << r.selectionFormula.toStdString();
    EXPECT_TRUE(r.formulas.value(4).contains(QStringLiteral("Unidad de negocio 2 SUCURSAL ROSARIO")))
        << r.formulas.value(4).toStdString();
}

TEST(VentanaRanking, PestanasAjustanLasCasillas)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    v.tildar(w.chkDetalleMensual);
    v.tildar(w.ChkMonedaOrigen);
    v.pestana(1);
    EXPECT_EQ(w.SSTab1->currentIndex(), 1);
    for (QCheckBox *c : {w.chkRMensual, w.chkDetalleMensual, w.chkFamilias, w.ChkMonedaOrigen, w.chkDescendente}) {
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    }
    EXPECT_TRUE(w.chkResumido->isEnabled());
    EXPECT_TRUE(w.ChkIncluyeGrafico->isEnabled());
    EXPECT_EQ(v.caja("titulo")->text(), QStringLiteral("Análisis de Rentabilidad"));

    v.pestana(2);
    EXPECT_FALSE(w.chkResumido->isEnabled());
    EXPECT_TRUE(w.chkDescendente->isEnabled());
    v.tildar(w.chkDescendente);
    EXPECT_EQ(w.chkDescendente->property("Tag").toString(), QStringLiteral("Asc"));
    v.tildar(w.chkDescendente, false);
    EXPECT_EQ(w.chkDescendente->property("Tag").toString(), QString());

    v.pestana(0);
    v.tildar(w.OptTipoRep[9]);
    EXPECT_TRUE(w.chkRMensual->isEnabled());
    v.pestana(1);
    v.pestana(0);
    // option 9 selected: the summaries stay disabled on tab 0
    EXPECT_FALSE(w.chkRMensual->isEnabled());
    EXPECT_FALSE(w.chkDetalleMensual->isEnabled());
    EXPECT_TRUE(w.chkFamilias->isEnabled());
}

// "Orden Ascendente" orders the ranking tab only: the window opens with it
// cleared and disabled on the first tab, also over a saved state that held it
// ticked there, so no report of that tab is ordered behind the operator's back.
TEST(VentanaRanking, OrdenAscendenteSoloEnLaPestanaDelRanking)
{
    Ventana v;
    {
        Rp_Corvix &w = v.abrir();
        EXPECT_EQ(w.SSTab1->currentIndex(), 0);
        EXPECT_FALSE(w.chkDescendente->isEnabled());
        EXPECT_FALSE(w.chkDescendente->isChecked());
        w.chkDescendente->setChecked(true); // a state saved by an earlier version
        w.TBarRep1_click(QStringLiteral("Cerrar"));
    }
    Rp_Corvix &w = v.abrir();
    EXPECT_EQ(w.SSTab1->currentIndex(), 0);
    EXPECT_FALSE(w.chkDescendente->isEnabled());
    EXPECT_FALSE(w.chkDescendente->isChecked());
    EXPECT_EQ(w.chkDescendente->property("Tag").toString(), QString());
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_NE(v.control(), nullptr);
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_FALSE(v.control()->runs.first().reportFileName.contains(QLatin1String("_desc_")))
        << v.control()->runs.first().reportFileName.toStdString();
    v.pestana(2);
    EXPECT_TRUE(w.chkDescendente->isEnabled());
}

TEST(VentanaRanking, ResumenesYCantidades)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    v.tildar(w.OptTipoRep[1]);
    v.tildar(w.CHKMuestraCantidades); // inside the hidden frame: ticked by code
    w.CHKMuestraCantidades->setChecked(true);
    v.tildar(w.chkRMensual);
    EXPECT_TRUE(w.FrmCantidad->isVisibleTo(&w));
    EXPECT_TRUE(w.frmUD->isVisibleTo(&w));
    EXPECT_FALSE(w.chkResumido->isEnabled());
    EXPECT_FALSE(w.chkFamilias->isEnabled());
    v.tildar(w.chkDetalleMensual);
    EXPECT_FALSE(w.chkRMensual->isChecked());
    EXPECT_FALSE(w.chkResumido->isChecked());
    EXPECT_FALSE(w.chkResumido->isEnabled());
    EXPECT_TRUE(v.caja("PCIA_DESDE")->isEnabled());
    v.tildar(w.chkDetalleMensual, false);
    EXPECT_FALSE(w.FrmCantidad->isVisibleTo(&w));
    EXPECT_FALSE(w.frmUD->isVisibleTo(&w));
    EXPECT_FALSE(v.caja("ZONA_HASTA")->isEnabled());
    EXPECT_FALSE(w.lblTitulos[16]->isEnabled());
}

TEST(VentanaRanking, CamposDeAgrupamientoPropio)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    v.tildar(w.OptTipoRep[11]);
    EXPECT_TRUE(w.LstCampos->isEnabled());
    EXPECT_FALSE(w.chkRMensual->isEnabled());
    auto tildarItem = [&](int i) {
        const QRect r = w.LstCampos->visualItemRect(w.LstCampos->item(i));
        w.LstCampos->scrollToItem(w.LstCampos->item(i));
        QTest::mouseClick(w.LstCampos->viewport(), Qt::LeftButton, {},
                          QPoint(w.LstCampos->visualItemRect(w.LstCampos->item(i)).left() + 8,
                                 w.LstCampos->visualItemRect(w.LstCampos->item(i)).center().y()));
        Q_UNUSED(r);
    };
    tildarItem(1);
    tildarItem(2);
    EXPECT_EQ(w.txtotro->text(), QStringLiteral(" Fecha Articulo"));
    EXPECT_EQ(w.GrupoOtros(), QStringLiteral("{VT_CORVAX.FECHA} & ' ' & {VT_CORVAX.IDARTICULO}"));
    tildarItem(1);
    EXPECT_EQ(w.GrupoOtros(), QStringLiteral("{VT_CORVAX.IDARTICULO}"));
    tildarItem(2);
    EXPECT_EQ(w.txtotro->text().trimmed(), QString());
    EXPECT_EQ(w.GrupoOtros(), QString());
}

TEST(VentanaRanking, EnterLlenaElHastaYFamiliaLlevaAsterisco)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    v.escribir("FECHA_DESDE", QStringLiteral("15/2/2024"), true);
    EXPECT_EQ(v.caja("FECHA_DESDE")->text(), QStringLiteral("15/2/2024"));
    EXPECT_EQ(v.caja("FECHA_Hasta")->text(), QStringLiteral("29/02/2024"));
    v.escribir("FECHA_DESDE", QStringLiteral("10/04/2025"), true);
    EXPECT_EQ(v.caja("FECHA_Hasta")->text(), QStringLiteral("29/02/2024")); // already filled
    v.escribir("ARTICULO_DESDE", QStringLiteral("100001"), true);
    EXPECT_EQ(v.caja("ARTICULO_Hasta")->text(), QStringLiteral("100001"));
    EXPECT_EQ(v.caja("ARTICULO_DESDE")->text(), QStringLiteral("100001"));
    // an article that does not exist is no range: its "Hasta" stays empty
    v.caja("ARTICULO_Hasta")->clear();
    v.escribir("ARTICULO_DESDE", QStringLiteral("A1"), true);
    EXPECT_EQ(v.caja("ARTICULO_Hasta")->text(), QString());
    EXPECT_EQ(v.caja("ARTICULO_DESDE")->text(), QStringLiteral("A1"));
    v.escribir("CLIENTE_DESDE", QStringLiteral("C1"), true);
    EXPECT_EQ(v.caja("PROVEEDOR_DESDE")->text(), QString());
    v.escribir("FLIA_DESDE", QStringLiteral("01"));
    v.caja("Titulo")->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(v.caja("FLIA_DESDE")->text(), QStringLiteral("01*"));
    // a box with a lookup enables the toolbar's lookup item; the title has none
    v.caja("RUBRO_DESDE")->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(w.TBarRep1->ConsultaEnabled().toBool());
    v.caja("Titulo")->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(w.TBarRep1->ConsultaEnabled().toBool());
}

TEST(VentanaRanking, MultiSeleccionYConsultaConF5)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    platform::ScriptedDialogoConsulta dlg;
    v.caja("FLIA_HASTA")->setText(QStringLiteral("09*"));
    dlg.pick({QStringLiteral(" 01 "), QStringLiteral("02"), QStringLiteral("03")});
    QTest::mouseClick(w.cmdSelFam, Qt::LeftButton);
    EXPECT_EQ(v.caja("FLIA_DESDE")->text(), QStringLiteral("01, 02, 03"));
    EXPECT_EQ(v.caja("FLIA_HASTA")->text(), QString());
    ASSERT_EQ(dlg.runs.size(), 1);
    EXPECT_EQ(dlg.runs[0].consulta, QStringLiteral("SELECT IDFAMILIA,DESCRIPCION FROM V_TA_FAMILIAS"));
    EXPECT_TRUE(dlg.runs[0].multiSeleccion);
    // cancelled: both boxes stay (the zone's pick with a summary, as its boxes)
    v.tildar(w.chkRMensual);
    v.caja("ZONA_DESDE")->setText(QStringLiteral("NORTE"));
    v.caja("ZONA_HASTA")->setText(QStringLiteral("SUR"));
    dlg.pick({});
    QTest::mouseClick(w.cmdSelZona, Qt::LeftButton);
    EXPECT_EQ(v.caja("ZONA_DESDE")->text(), QStringLiteral("NORTE"));
    EXPECT_EQ(v.caja("ZONA_HASTA")->text(), QStringLiteral("SUR"));

    // F5 in the customer box: one multi-pick lookup
    dlg.pick({QStringLiteral("C00001 "), QStringLiteral(" C00002")});
    v.escribir("CLIENTE_DESDE", QStringLiteral("x"));
    QTest::keyClick(v.caja("CLIENTE_DESDE"), Qt::Key_F5);
    ASSERT_EQ(dlg.runs.size(), 3);
    EXPECT_EQ(dlg.runs[2].campoClave, QStringLiteral("CODIGO"));
    EXPECT_EQ(v.caja("CLIENTE_DESDE")->text(), QStringLiteral("C00001, C00002"));
    // a single pick after a multi-pick gets one value
    dlg.pick({QStringLiteral(" 12 ")});
    v.escribir("RUBRO_DESDE", QString());
    QTest::keyClick(v.caja("RUBRO_DESDE"), Qt::Key_F5);
    ASSERT_EQ(dlg.runs.size(), 4);
    EXPECT_FALSE(dlg.runs[3].multiSeleccion);
    EXPECT_EQ(v.caja("RUBRO_DESDE")->text(), QStringLiteral("12"));
    EXPECT_EQ(v.caja("RUBRO_Hasta")->text(), QStringLiteral("12")); // the Enter rule ran
    // a box without a lookup: F5 does nothing
    v.escribir("Titulo", QStringLiteral("t"));
    QTest::keyClick(v.caja("Titulo"), Qt::Key_F5);
    EXPECT_EQ(dlg.runs.size(), 4);
}

TEST(VentanaRanking, PlantillasGrabadasListadasAplicadasYBorradas)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    w.CboPlantilla->setEditText(QString());
    w.TbarPlantilla_ButtonMenuClick(QStringLiteral("Grabar"));
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Debe seleccionar una plantilla"));
    EXPECT_EQ(v.msgs.last().style, vb::vbInformation);
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));

    v.escribir("RUBRO_DESDE", QStringLiteral("5"));
    w.CboPlantilla->setEditText(QStringLiteral("Mensual"));
    w.TbarPlantilla_ButtonMenuClick(QStringLiteral("Grabar"));
    v.escribir("RUBRO_DESDE", QStringLiteral("9"));
    w.CboPlantilla->setEditText(QStringLiteral("Mensual"));
    w.TbarPlantilla_ButtonClick();
    EXPECT_EQ(v.caja("RUBRO_DESDE")->text(), QStringLiteral("5"));
    EXPECT_GE(w.CboPlantilla->findText(QStringLiteral("Mensual")), 0);

    v.msgs.answers({vb::vbNo});
    w.CboPlantilla->setEditText(QStringLiteral("Mensual"));
    w.TbarPlantilla_ButtonMenuClick(QStringLiteral("Eliminar"));
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Seguro desea borrar la plantilla Mensual"));
    EXPECT_EQ(v.msgs.last().style, vb::vbYesNo + vb::vbDefaultButton2);
    EXPECT_GE(w.CboPlantilla->findText(QStringLiteral("Mensual")), 0);
    v.msgs.answers({vb::vbYes});
    w.CboPlantilla->setEditText(QStringLiteral("Mensual"));
    w.TbarPlantilla_ButtonMenuClick(QStringLiteral("Eliminar"));
    EXPECT_LT(w.CboPlantilla->findText(QStringLiteral("Mensual")), 0);
}

TEST(VentanaRanking, BusquedaAlEscribirSobreLaCaja)
{
    Ventana v;
    v.busquedaAlEscribir.cambiar(true);
    Rp_Corvix &w = v.abrir();
    QLineEdit *rubro = v.caja("RUBRO_DESDE");
    rubro->setFocus();
    QApplication::processEvents();
    QTest::keyClick(rubro, Qt::Key_A);
    EXPECT_TRUE(w.BusquedaCodigo1->isVisible());
    EXPECT_EQ(w.CampoActual(), 4);
    // a code chosen in the search arrives trimmed in the box and closes it
    auto *b = qobject_cast<lookup::BusquedaCodigo *>(w.BusquedaCodigo1);
    ASSERT_NE(b, nullptr);
    b->Codigo = QStringLiteral("  7 ");
    emit b->CodigoSeleccionado();
    EXPECT_EQ(rubro->text(), QStringLiteral("7"));
    EXPECT_FALSE(w.BusquedaCodigo1->isVisible());
    // the zone boxes never open it
    w.txtfields[15]->setEnabled(true);
    w.txtfields[15]->setFocus();
    QApplication::processEvents();
    QTest::keyClick(w.txtfields[15], Qt::Key_N);
    EXPECT_FALSE(w.BusquedaCodigo1->isVisible());
}

// ---------------------------------------------------------------- requests

struct CasoPedido {
    const char *nombre;
    int pestana;
    int opcion;
    const char *archivo; // report file under the program folder
    const char *grupo;   // expected start of formula position 28 (slot 23), "" for none
};

TEST(VentanaRanking, PedidoPorPestanaYAgrupamientoLlegaAlMotor)
{
    const std::vector<CasoPedido> casos = {
        {"por articulo", 0, 0, "RPTS_CORVAXIS/CorvaxGMes.RPT", "Grupo="},
        {"por rubro", 0, 1, "RPTS_CORVAXIS/CorvaxGMes.RPT", "Grupo="},
        {"por cliente", 0, 2, "RPTS_CORVAXIS/CorvaxGMes.RPT", "Grupo="},
        {"por vendedor", 0, 6, "RPTS_CORVAXIS/CorvaxGMes.RPT", "Grupo="},
        {"por familia", 0, 7, "RPTS_CORVAXIS/CorvaxFamiliaNIVEL.RPT", "Grupo=trim({VT_FAMILIAS_NIVELES.IdFAMILIA})"},
        {"por categoria", 0, 12, "RPTS_CORVAXIS/CorvaxCategoria.RPT", ""},
        {"rentabilidad", 1, 4, "RPTS_CORVAXIS/CorvaxAnalisisRentabilidadMes.RPT", ""},
        {"corvexo", 2, 8, "RPTS_CORVAXIS/CorvaxRealMes.RPT", ""},
    };
    // One window for every case, as the operator changes tab and grouping.
    Ventana v;
    Rp_Corvix &w = v.abrir();
    for (const CasoPedido &c : casos) {
        SCOPED_TRACE(c.nombre);
        v.msgs.clear();
        v.pestana(c.pestana);
        v.tildar(w.OptTipoRep[c.opcion]);
        v.escribir("FECHA_DESDE", QStringLiteral("1/3/2024"));
        v.escribir("FECHA_Hasta", QStringLiteral("31/3/2024"));
        const ranking::ResultadoReporte esperado = [&] {
            ranking::RankingState s = w.EstadoActual();
            ranking::NormalizarFechas(s);
            return ranking::ArmarReporte(s);
        }();
        v.clicBarra(QStringLiteral("PANTALLA"));
        EXPECT_EQ(v.caja("FECHA_DESDE")->text(), QStringLiteral("01/03/2024"));
        auto *rc = v.control();
        ASSERT_NE(rc, nullptr);
        ASSERT_EQ(rc->runs.size(), 1);
        const platform::ReportRequest &r = rc->runs.first();
        EXPECT_EQ(r.reportFileName.toStdString(),
                  (v.carpeta() + QStringLiteral("/") + QLatin1String(c.archivo)).toStdString());
        EXPECT_EQ(r.reportFileName.toStdString(),
                  (v.carpeta() + QStringLiteral("/") + esperado.archivoReporte).toStdString());
        EXPECT_EQ(r.destination, 0);
        EXPECT_EQ(r.selectionFormula, esperado.seleccion);
        EXPECT_TRUE(r.selectionFormula.contains(QStringLiteral("Date(2024,03,01)"))
                    || r.selectionFormula.contains(QStringLiteral("'3/2024'")))
            << r.selectionFormula.toStdString();
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(r.formulas.value(k), esperado.titulos.value(k)) << k;
        for (int k = 0; k < 29; ++k)
            EXPECT_EQ(r.formulas.value(5 + k), esperado.formulas.value(k)) << k;
        if (*c.grupo) {
            EXPECT_TRUE(r.formulas.value(28).startsWith(QLatin1String(c.grupo))) << r.formulas.value(28).toStdString();
        } else {
            EXPECT_TRUE(r.formulas.value(28).isEmpty()) << r.formulas.value(28).toStdString();
        }
        EXPECT_TRUE(r.formulas.value(0).startsWith(QLatin1String("NombreEmpresa = '")));
        EXPECT_EQ(r.sortFields.value(0), QString());
        EXPECT_EQ(r.sortFields.value(1), QString());
        const platform::ReportLogon logon = r.logons.value(QString());
        EXPECT_EQ(logon.dataSource, QStringLiteral("CORVIX_DEMO"));
        EXPECT_FALSE(logon.userName.isEmpty());
        EXPECT_TRUE(r.logons.size() == 1);
        EXPECT_EQ(rc->recordedProperties().value(67).toInt(), 2);
        EXPECT_TRUE(rc->recordedProperties().value(124).toBool());
        EXPECT_TRUE(rc->recordedProperties().value(125).toBool());
        EXPECT_EQ(rc->methodCalls(112), 1);
        EXPECT_EQ(platform::printObject().lastFinishCode(), 30);
        EXPECT_EQ(w.TablaReporte(), c.pestana == 1 ? QStringLiteral("VT_Corvax_grupos") : QStringLiteral("VT_Corvax"));
        for (const auto &m : v.msgs.messages)
            ADD_FAILURE() << m.text.toStdString() << " / " << m.title.toStdString();
        EXPECT_TRUE(v.envios.isEmpty());
        EXPECT_EQ(w.esperaActual(), nullptr);
        EXPECT_FALSE(w.solicitudEnCurso());
    }
}

TEST(VentanaRanking, EstadisticasSeReconstruyenSalvoConEstHorario)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    DB_Dll &db = DB_Dll::Main();
    db.EjecutaConsultaSQL(QStringLiteral("DELETE FROM QM_CORVAX_DIA"));
    db.EjecutaConsultaSQL(QStringLiteral("DELETE FROM QM_CORVAX_MES"));
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_GT(v.valor(QStringLiteral("SELECT COUNT(*) FROM QM_CORVAX_DIA")).toInt(), 0);
    EXPECT_GT(v.valor(QStringLiteral("SELECT COUNT(*) FROM QM_CORVAX_MES")).toInt(), 0);

    db.EjecutaConsultaSQL(QStringLiteral("DELETE FROM QM_CORVAX_DIA"));
    db.EjecutaConsultaSQL(QStringLiteral("DELETE FROM QM_CORVAX_MES"));
    db.EjecutaConsultaSQL(
        QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS','EstHorario','02:00')"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_EQ(v.valor(QStringLiteral("SELECT COUNT(*) FROM QM_CORVAX_DIA")).toInt(), 0);
    EXPECT_EQ(v.valor(QStringLiteral("SELECT COUNT(*) FROM QM_CORVAX_MES")).toInt(), 0);
    ASSERT_NE(v.control(), nullptr);
    ASSERT_EQ(v.control()->runs.size(), 1);
    // still monthly statistics: the monthly report file
    EXPECT_TRUE(v.control()->runs.first().reportFileName.endsWith(QLatin1String("Mes.RPT")));
    Q_UNUSED(w);
}

TEST(VentanaRanking, UnaEstadisticaQueFallaDetieneElPedido)
{
    Ventana v;
    v.abrir();
    // The daily rebuild's body fails in the database: the request stops,
    // the operator is told, and no report runs on the old statistics. (The
    // body is the database's own: written on the test's connection, as the
    // program's statements may not write it.)
    ASSERT_TRUE(
        v.ejecutar(QStringLiteral("UPDATE RP_PROCEDURES SET BODY = 'INSERT INTO TABLA_QUE_NO_EXISTE VALUES (1)' "
                                  "WHERE NAME = 'QM_RECONS_ESTADISTICAS_PASO1'")));
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    v.msgs.clear();
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_NE(v.control(), nullptr);
    EXPECT_TRUE(v.control()->runs.isEmpty());
    bool dicho = false;
    for (const platform::RecordedMessage &m : v.msgs.messages)
        dicho = dicho || m.text.startsWith(QStringLiteral("No se pudieron actualizar las estadísticas"));
    EXPECT_TRUE(dicho);
    // The window keeps working: with the body restored the next request runs.
    EXPECT_TRUE(v.ejecutar(QStringLiteral("DELETE FROM RP_PROCEDURES WHERE NAME = 'QM_RECONS_ESTADISTICAS_PASO1'")));
}

namespace {

// Pages `raices` of `archivo` overwritten past their header with bytes no
// page holds: the file opens and its header and catalogue read, only a
// statement that reaches those pages meets the damage.
void ensuciarPaginas(const QString &archivo, const QList<int> &raices, int tamanoPagina)
{
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray basura(tamanoPagina - 8, '\0');
    for (int i = 0; i < basura.size(); ++i)
        basura[i] = char((i * 7919 + 13) % 251);
    for (int raiz : raices) {
        f.seek(qint64(raiz - 1) * tamanoPagina + 8);
        f.write(basura);
    }
}

} // namespace

// A report whose data lies on damaged pages deep inside the file (the window
// opened, nothing else read them) is refused naming the file as damaged and
// what to do, once, with no offer to try again; the engine's lines go to the
// error log. The real report engine reads the data.
TEST(VentanaRanking, ReporteSobreUnaTablaDanadaNombraElArchivo)
{
    // (the statistics' tables are read as the window opens, which names the
    // file then and stays closed)
    const char *const tablas[] = {"MA_ARTICULOS"};
    for (const char *tabla : tablas) {
        SCOPED_TRACE(tabla);
        Ventana v;
        v.fabrica.cambiar({}); // the report engine and its preview
        reportengine::registerReportEngine();
        int vistas = 0;
        testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, [&vistas](QDialog *) {
                                                              ++vistas;
                                                              return int(QDialog::Rejected);
                                                          }};
        const QString archivo = v.archivo(QStringLiteral("db/CORVIX_DEMO.sqlite"));
        QList<int> raices;
        for (const QVariantMap &f :
             v.filas(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE tbl_name = ? AND rootpage > 1"),
                     {QString::fromLatin1(tabla)}))
            raices << f.value(QStringLiteral("rootpage")).toInt();
        ASSERT_FALSE(raices.isEmpty());
        const int pagina = v.valor(QStringLiteral("PRAGMA page_size")).toInt();
        ensuciarPaginas(archivo, raices, pagina);
        QFile::remove(ModuleErrorLogPath());
        v.abrir();
        v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
        v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
        v.msgs.clear();
        v.msgs.setDefaultAnswer(vb::vbRetry); // a retry offered would be taken (and counted)
        v.clicBarra(QStringLiteral("PANTALLA"));
        EXPECT_EQ(vistas, 0);
        ASSERT_EQ(v.msgs.count(), 1) << (v.msgs.count() ? v.msgs.last().text.toStdString() : "");
        EXPECT_TRUE(v.msgs.last().text.startsWith(QStringLiteral("La base de datos \"") + archivo
                                                  + QStringLiteral("\" está dañada y no se puede usar: ")))
            << v.msgs.last().text.toStdString();
        EXPECT_TRUE(v.msgs.last().text.endsWith(
            QStringLiteral("Restaure una copia de seguridad o comuníquese con el administrador de sistemas.")));
        EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));
        const QByteArray log = testsupport::readAll(ModuleErrorLogPath());
        EXPECT_TRUE(log.contains("Reporte Mensaje Ha ocurrido el siguiente error: 20599")) << log.constData();
        EXPECT_TRUE(log.contains("On tree page")) << log.constData();
    }
}

// The database file moved away (its folder renamed) or replaced (another
// file renamed over it) while the window is open: a report says so and that
// the program must be started again, never that the file is read-only.
TEST(VentanaRanking, ReporteConLaBaseMovidaOReemplazadaLoDice)
{
    for (const bool reemplazada : {false, true}) {
        SCOPED_TRACE(reemplazada ? "replaced" : "moved");
        Ventana v;
        v.abrir();
        v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
        v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
        const QString archivo = v.archivo(QStringLiteral("db/CORVIX_DEMO.sqlite"));
        const QString carpeta = v.archivo(QStringLiteral("db"));
        if (reemplazada) {
            const QString otra = v.archivo(QStringLiteral("db/otra.sqlite"));
            ASSERT_TRUE(QFile::copy(archivo, otra));
            ASSERT_EQ(::rename(QFile::encodeName(otra).constData(), QFile::encodeName(archivo).constData()), 0);
        } else {
            ASSERT_TRUE(QDir().rename(carpeta, carpeta + QStringLiteral("-aparte")));
        }
        v.msgs.clear();
        v.msgs.setDefaultAnswer(vb::vbAbort);
        v.clicBarra(QStringLiteral("PANTALLA"));
        EXPECT_TRUE(v.control()->runs.isEmpty());
        bool dicho = false;
        for (const platform::RecordedMessage &m : v.msgs.messages) {
            EXPECT_FALSE(m.text.contains(QStringLiteral("sólo lectura"))) << m.text.toStdString();
            dicho = dicho
                || m.text.contains(QStringLiteral("El archivo de la base de datos fue movido o reemplazado mientras el "
                                                  "programa lo usaba"));
        }
        EXPECT_TRUE(dicho) << (v.msgs.count() ? v.msgs.last().text.toStdString() : "no message");
        v.w.reset();
        if (!reemplazada) {
            ASSERT_TRUE(QDir().rename(carpeta + QStringLiteral("-aparte"), carpeta));
        }
    }
}

namespace {

// The first group of deposits set to `lista`; the keys the request writes of it, in order.
std::function<QString()> grupoDeDepositos(Ventana &v, const QString &lista)
{
    DB_Dll::Main().EjecutaConsultaSQL(
        QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = ? WHERE CLAVE = 'STOCK_GRUPO1_DEPOSITOS'"), {lista});
    return [&v] {
        return v
            .valor(QStringLiteral("SELECT group_concat(CLAVE || '=' || VALOR, ' ') FROM (SELECT CLAVE, VALOR FROM "
                                  "TA_CONFIGURACION WHERE CLAVE LIKE 'STOCK!_GRUPO1!_DEPOSITOS!_%' ESCAPE '!' "
                                  "ORDER BY CLAVE)"))
            .toString();
    };
}

} // namespace

TEST(VentanaRanking, RentabilidadReescribeLosGruposDeDepositos)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    const auto claves = grupoDeDepositos(v, QStringLiteral("   5,  6,7"));
    // tabs 0 and 2 leave the keys alone
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_EQ(claves(), QStringLiteral("STOCK_GRUPO1_DEPOSITOS_0=1 STOCK_GRUPO1_DEPOSITOS_1=2"));
    v.pestana(1);
    v.tildar(w.OptTipoRep[4]);
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_EQ(claves(),
              QStringLiteral("STOCK_GRUPO1_DEPOSITOS_0=5 STOCK_GRUPO1_DEPOSITOS_1=6 STOCK_GRUPO1_DEPOSITOS_2=7"));
    EXPECT_EQ(
        v.valor(QStringLiteral(
                    "SELECT COUNT(*) FROM TA_CONFIGURACION WHERE CLAVE LIKE 'STOCK!_GRUPO_!_DEPOSITOS!_%' ESCAPE '!'"))
            .toInt(),
        9);
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_TRUE(v.control()->runs[0].reportFileName.contains(QLatin1String("CorvaxAnalisisRentabilidad")));
    // the title names each group's deposits
    EXPECT_TRUE(v.control()->runs[0].formulas.value(5).startsWith(QStringLiteral("GruposDepositos='G1: 5 ")))
        << v.control()->runs[0].formulas.value(5).toStdString();
    EXPECT_EQ(v.msgs.count(), 0);
}

// Groups of deposits the database refuses to rewrite (here a rule of its
// own): the operator reads why and no report runs on the groups of an
// earlier request; the keys stay as they were.
TEST(VentanaRanking, RentabilidadSinGruposReescritosNoSeGenera)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    const auto claves = grupoDeDepositos(v, QStringLiteral("5,6"));
    const QString antes = claves();
    ASSERT_TRUE(v.ejecutar(QStringLiteral("CREATE TRIGGER ZZ_GRUPOS_FIJOS BEFORE DELETE ON TA_CONFIGURACION "
                                          "BEGIN SELECT RAISE(ABORT, 'claves protegidas'); END")));
    v.pestana(1);
    v.tildar(w.OptTipoRep[4]);
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_TRUE(v.msgs.last().text.contains(QStringLiteral("claves protegidas"))) << v.msgs.last().text.toStdString();
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_TRUE(v.control() == nullptr || v.control()->runs.isEmpty());
    EXPECT_EQ(claves(), antes);
    EXPECT_TRUE(w.TBarRep1->ItemEnabled(QStringLiteral("PANTALLA")));
}

TEST(VentanaRanking, MensajesDelPedido)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    // a selection error: no wait window, no report
    v.escribir("RUBRO_DESDE", QStringLiteral("   9"));
    v.escribir("RUBRO_Hasta", QStringLiteral("   1"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_GE(v.msgs.count(), 1);
    // the refusal names the box by its caption, never the report field
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Desde Mayor que Hasta, Campo: Rubro"));
    EXPECT_EQ(v.msgs.last().style, vb::vbCritical);
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_TRUE(v.control()->runs.isEmpty());
    EXPECT_EQ(v.control()->methodCalls(112), 0);
    v.caja("RUBRO_DESDE")->clear();
    v.caja("RUBRO_Hasta")->clear();

    // comparative without a from date
    v.msgs.clear();
    v.tildar(w.ChkComparativo);
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Debe informar la fecha desde"));
    EXPECT_EQ(v.msgs.last().style, vb::vbOKOnly);
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Rp_Corvix"));
    EXPECT_TRUE(v.control()->runs.isEmpty());
    EXPECT_EQ(w.esperaActual(), nullptr);

    // comparative over 31 days: message, no report, the end step runs
    v.msgs.clear();
    v.escribir("FECHA_DESDE", QStringLiteral("01/01/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("02/02/2024"));
    v.clicBarra(QStringLiteral("COMPARTIR"));
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text,
              QStringLiteral("Con la opcion Comparativo con Mes y Año Anterior\r\n"
                             "El periodo de consulta no puede superar 1 mes"));
    EXPECT_EQ(v.msgs.last().style, vb::vbInformation);
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Atencion"));
    EXPECT_TRUE(v.control()->runs.isEmpty());
    EXPECT_EQ(v.control()->methodCalls(112), 1);
    EXPECT_TRUE(v.envios.isEmpty()); // nothing was exported

    // 31 days: the comparative report runs with its parameters
    v.msgs.clear();
    v.escribir("FECHA_Hasta", QStringLiteral("01/02/2024"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.control()->runs.size(), 1);
    const platform::ReportRequest &r = v.control()->runs.first();
    EXPECT_TRUE(r.reportFileName.endsWith(QLatin1String("RPTS_CORVAXIS/CorvaxComparativo.RPT")));
    EXPECT_FALSE(r.selectionFormula.contains(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive));
    EXPECT_EQ(r.parameterFields.size(), 2);
}

TEST(VentanaRanking, MensajeExportaYAbreElEnvio)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    v.clicBarra(QStringLiteral("COMPARTIR")); // the item captioned "Mensaje"
    ASSERT_EQ(v.control()->runs.size(), 1);
    const platform::ReportRequest &r = v.control()->runs.first();
    EXPECT_EQ(r.destination, platform::printObject().exportDestination());
    EXPECT_EQ(r.printFileType, 7);
    EXPECT_EQ(r.printFileName, w.ArchivoExportado());
    EXPECT_TRUE(r.printFileName.endsWith(QLatin1String(".RPT")));
    EXPECT_TRUE(QFile::exists(r.printFileName));
    ASSERT_EQ(v.envios.size(), 1);
    EXPECT_EQ(v.envios[0].archivo, r.printFileName);
    EXPECT_EQ(v.envios[0].asunto, QStringLiteral("Ranking de Ventas"));
    const QString primero = r.printFileName;

    // a second export in the same second gets its own file
    v.clicBarra(QStringLiteral("COMPARTIR"));
    EXPECT_NE(w.ArchivoExportado(), QString());
    EXPECT_TRUE(QFile::exists(primero));

    // a failed export never opens the sending window
    v.envios.clear();
    v.fallaControl = true;
    v.msgs.answers({vb::vbAbort});
    v.clicBarra(QStringLiteral("COMPARTIR"));
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text,
              QStringLiteral("No se pudo generar el reporte.\r\nLa base de datos no pudo entregar "
                             "los datos del reporte.\r\nEl detalle quedó en el registro de errores."));
    // the engine's number, text and counter stay in the error log
    const QString log = QString::fromLatin1(testsupport::readAll(ModuleErrorLogPath()));
    EXPECT_TRUE(log.contains(QLatin1String("20599 Sin datos ContErr% = 0"))) << log.toStdString();
    EXPECT_EQ(v.msgs.last().style, vb::vbAbortRetryIgnore + vb::vbCritical);
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al operador"));
    EXPECT_TRUE(v.envios.isEmpty());
    // a screen request never opens it either
    v.fallaControl = false;
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_TRUE(v.envios.isEmpty());
}

// "Mensaje" exports to the program's own private folder: the private data
// folder's when the shared temporary folder's name is someone else's (a link
// planted there). With no private folder at all the request is refused in
// words saying why: nothing runs, the sending window does not open, and
// nothing is written to the current folder.
TEST(VentanaRanking, MensajeConLaCarpetaTemporalAjena)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    testsupport::CarpetasTemporalesDePrueba t;
    testsupport::CarpetaActualDePrueba actual;
    ASSERT_TRUE(QFile::link(t.afuera(), t.primera()));
    v.clicBarra(QStringLiteral("COMPARTIR"));
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_TRUE(w.ArchivoExportado().startsWith(t.propia() + QStringLiteral("/run-")))
        << w.ArchivoExportado().toStdString();
    EXPECT_TRUE(QFile::exists(w.ArchivoExportado()));
    ASSERT_EQ(v.envios.size(), 1);

    // no private folder at all
    platform::removeRunTempFolder();
    ASSERT_TRUE(platform::removeTree(t.propia()));
    ASSERT_TRUE(testsupport::writeAll(t.propia(), "x"));
    v.envios.clear();
    v.msgs.clear();
    platform::ReportControl *anterior = w.CrystalReport1();
    v.clicBarra(QStringLiteral("COMPARTIR"));
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text,
              QStringLiteral("No se puede usar la carpeta temporal privada %1: es un enlace a otra ubicación.\r\n"
                             "Tampoco se puede usar la carpeta %2: no es una carpeta.")
                  .arg(t.primera(), t.propia()));
    EXPECT_EQ(v.msgs.last().style, vb::vbCritical);
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(w.CrystalReport1(), anterior); // no report was started
    EXPECT_TRUE(v.envios.isEmpty());
    EXPECT_EQ(actual.contenido(), QStringList());
    EXPECT_EQ(QDir(t.afuera()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

TEST(VentanaRanking, CadaPedidoEmpiezaConUnMotorNuevo)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    v.tildar(w.chkGBarras);
    v.tildar(w.chkGLineas);
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_EQ(v.control()->runs[0].formulas.value(23), QStringLiteral("Graficos='BL'"));
    EXPECT_TRUE(w.ChkIncluyeGrafico->isChecked());
    platform::ReportControl *anterior = w.CrystalReport1();
    v.clicBarra(QStringLiteral("IMPRESORA"));
    EXPECT_NE(w.CrystalReport1(), anterior);
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_EQ(v.control()->runs[0].destination, 1);
}

TEST(VentanaRanking, ReporteYFormulasPorSuCuenta)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    w.TBarRep1_click(QStringLiteral("pantalla"));
    auto *rc = v.control();
    ASSERT_EQ(rc->runs.size(), 1);
    rc->runs.clear();
    // a bare name goes under the program folder with ".rpt"; sub-report logons by key
    EXPECT_TRUE(w.Reporte(QStringLiteral("CorvaxG"), {QString()}, QStringLiteral("x"),
                          QStringLiteral("dsn=BASE;  uid=U1;pwd=P;W"), {QStringLiteral("A=1")}, QString(),
                          QStringLiteral("Sub2")));
    ASSERT_EQ(rc->runs.size(), 1);
    const platform::ReportRequest r = rc->runs.first();
    EXPECT_EQ(r.reportFileName, v.carpeta() + QStringLiteral("/CorvaxG.rpt"));
    EXPECT_EQ(r.logons.value(QString()).dataSource, QStringLiteral("BASE"));
    EXPECT_EQ(r.logons.value(QString()).userName, QStringLiteral("U1"));
    EXPECT_EQ(r.logons.value(QString()).password, QStringLiteral("P"));
    EXPECT_EQ(r.logons.value(QStringLiteral("Sub2")).userName, QStringLiteral("U1"));
    EXPECT_EQ(rc->subreportToChange(), QString());
    EXPECT_TRUE(w.PrnOtrasFormulas({QStringLiteral("A=1"), QString(), QStringLiteral("C=3")}, 5));
    EXPECT_EQ(rc->request().formulas.value(5), QStringLiteral("A=1"));
    EXPECT_EQ(rc->request().formulas.value(7), QStringLiteral("C=3"));
    w.CrystalAsignarValores(QStringLiteral("NoExiste"), 1);
    ASSERT_GE(v.msgs.count(), 1);
    EXPECT_TRUE(v.msgs.last().text.startsWith(QLatin1String("Se ha producido el siguiente Error: ")));
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al operador!!!"));
    w.CrystalAsignarValores(QStringLiteral("PrintFileType"), 7);
    EXPECT_EQ(w.CrysLeerValores(QStringLiteral("printfiletype")).toInt(), 7);
    // an unknown command does nothing
    w.TBarRep1_click(QStringLiteral("OTRA"));
    EXPECT_EQ(rc, v.control());
}

// ---------------------------------------------------------------- wait window

TEST(VentanaRanking, VentanaDeEsperaYSuIndicador)
{
    FrmEsperaRpts f;
    FSS_Status *s = f.FSS_Status1();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Cargando Reporte"));
    // never above the preview or a message box
    EXPECT_FALSE(f.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(s->lblMsn()->text(), QStringLiteral("Cargando Reporte, espere por favor"));
    EXPECT_EQ(s->cuadroVisible(1), 0);
    EXPECT_EQ(s->Timer1()->interval(), 1000);
    s->Timer1_Timer();
    EXPECT_EQ(s->cuadroVisible(1), 1);
    s->Timer1_Timer();
    EXPECT_EQ(s->cuadroVisible(1), 2);
    s->Timer1_Timer();
    EXPECT_EQ(s->cuadroVisible(1), 0);
    s->gStop = true;
    s->Mensaje = QStringLiteral("Otro");
    s->Timer1_Timer();
    EXPECT_EQ(s->cuadroVisible(1), 0);
    EXPECT_EQ(s->lblMsn()->text(), QStringLiteral("Otro"));
    // the timer itself advances the frames
    s->gStop = false;
    f.show();
    QElapsedTimer t;
    t.start();
    while (s->cuadroVisible(1) == 0 && t.elapsed() < 60000) // a ceiling only: it ends at the first tick
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(s->cuadroVisible(1), 1);

    FSS_Status otro;
    otro.Opcion = 15;
    otro.Inicializar();
    otro.Timer1_Timer();
    EXPECT_EQ(otro.cuadroVisible(1), -1);
    EXPECT_EQ(otro.cuadroActual(), 1);

    // "_" takes it out of the way
    ASSERT_TRUE(f.isVisible());
    QTest::mouseClick(f.lblMinimizar(), Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
}

// ---------------------------------------------------------------- real engine

namespace {

QString textoPdf(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The numbers of a report line ("1,234.50" or "1.234,50"), in order.
QList<double> numerosDe(const QString &linea)
{
    QList<double> r;
    static const QRegularExpression num(QStringLiteral("(?<![\\w-])-?[\\d.,]*\\d[.,]\\d\\d(?!\\d)"));
    auto it = num.globalMatch(linea);
    while (it.hasNext()) {
        QString t = it.next().captured(0);
        const QChar dec = t.at(t.size() - 3);
        t.remove(dec == QLatin1Char('.') ? QLatin1Char(',') : QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        r << t.toDouble();
    }
    return r;
}

} // namespace

TEST(VentanaRanking, PorArticuloEnElMotorRealCoincideConLaBase)
{
    Ventana v;
    v.fabrica.cambiar({}); // the report engine itself
    reportengine::registerReportEngine();
    Rp_Corvix &w = v.abrir();
    for (QLineEdit *t : w.txtfields.mid(0, 19))
        t->clear(); // whatever an earlier window left
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    v.clicBarra(QStringLiteral("COMPARTIR"));
    ASSERT_EQ(v.envios.size(), 1) << (v.msgs.count() ? v.msgs.last().text.toStdString() : std::string());
    const QString pdf = v.archivo(QStringLiteral("ranking.pdf"));
    QString error;
    ASSERT_TRUE(reportengine::exportReportToPdf(v.envios[0].archivo, pdf, &error)) << error.toStdString();
    const QString texto = textoPdf(pdf);
    ASSERT_FALSE(texto.isEmpty());
    if (qEnvironmentVariableIsSet("RP_VOLCAR_PDF"))
        testsupport::writeAll(QString::fromLocal8Bit(qgetenv("RP_VOLCAR_PDF")), texto.toUtf8());

    // The same figures straight from the documents of March 2024.
    QSqlDatabase db = v.conexion();
    ASSERT_TRUE(db.isOpen());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT i.IDARTICULO, SUM(t.SIGNO * i.CANTIDAD), SUM(t.SIGNO * i.CANTIDAD * i.COSTO), "
        "       SUM(t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION) "
        "FROM MV_CPTE c JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
        "WHERE c.ANULADO = 0 AND t.ESTADISTICA = 'V' AND c.FECHA >= '2024-03-01' AND c.FECHA <= '2024-03-31 23:59:59' "
        "GROUP BY i.IDARTICULO ORDER BY i.IDARTICULO LIMIT 3")))
        << q.lastError().text().toStdString();
    int filas = 0;
    const QStringList lineas = texto.split(QLatin1Char('\n'));
    while (q.next()) {
        ++filas;
        const QString articulo = q.value(0).toString().trimmed();
        const QString *linea = nullptr;
        // The article's line, printed with its group's caption ("Por
        // Artículo: ") when the group holds that one row.
        for (const QString &l : lineas)
            if (l.trimmed().section(QStringLiteral(": "), -1).startsWith(articulo + QLatin1Char('-'))) {
                linea = &l;
                break;
            }
        ASSERT_NE(linea, nullptr) << articulo.toStdString();
        const QList<double> n = numerosDe(*linea);
        ASSERT_GE(n.size(), 3) << linea->toStdString();
        EXPECT_NEAR(n[0], q.value(1).toDouble(), 0.005) << linea->toStdString();
        EXPECT_NEAR(n[1], q.value(2).toDouble(), 0.005) << linea->toStdString();
        EXPECT_NEAR(n[2], q.value(3).toDouble(), 0.005) << linea->toStdString();
    }
    EXPECT_EQ(filas, 3);

    // the grand total against the sum of every sale of the month
    ASSERT_TRUE(q.exec(QStringLiteral(
        "SELECT SUM(t.SIGNO * i.CANTIDAD), SUM(t.SIGNO * i.CANTIDAD * i.COSTO), "
        "       SUM(t.SIGNO * i.CANTIDAD * i.PRECIO * c.COTIZACION) "
        "FROM MV_CPTE c JOIN TA_COMPROBANTES t ON t.CODIGO = c.TC JOIN MV_CPTE_ITEMS i ON i.IdCpte = c.ID "
        "WHERE c.ANULADO = 0 AND t.ESTADISTICA = 'V' AND c.FECHA >= '2024-03-01' AND c.FECHA <= '2024-03-31 "
        "23:59:59'")));
    ASSERT_TRUE(q.next());
    const auto total = std::find_if(lineas.begin(), lineas.end(), [](const QString &l) {
        return l.trimmed().startsWith(QLatin1String("Total General"));
    });
    ASSERT_NE(total, lineas.end());
    const QList<double> n = numerosDe(*total);
    ASSERT_GE(n.size(), 3) << total->toStdString();
    EXPECT_NEAR(n[0], q.value(0).toDouble(), 0.005);
    EXPECT_NEAR(n[1], q.value(1).toDouble(), 0.01);
    EXPECT_NEAR(n[2], q.value(2).toDouble(), 0.01);
    Q_UNUSED(w);
}

// ---------------------------------------------------------------- as a sales manager uses it

TEST(VentanaUso, FechaInvalidaSeNombraYQuedaParaCorregir)
{
    struct Caso {
        const char *nombre, *desde, *hasta, *mensaje, *foco;
    };
    const Caso casos[] = {
        {"dia que no existe", "31/02/2024", "31/03/2024",
         "Fecha desde: \"31/02/2024\" no es una fecha válida.\r\nEscríbala como dd/mm/aaaa, por ejemplo 31/01/2024.",
         "FECHA_DESDE"},
        {"mes que no existe", "01/01/2024", "10/13/2024",
         "Fecha hasta: \"10/13/2024\" no es una fecha válida.\r\nEscríbala como dd/mm/aaaa, por ejemplo 31/01/2024.",
         "FECHA_Hasta"},
        {"dia cero", "00/01/2024", "",
         "Fecha desde: \"00/01/2024\" no es una fecha válida.\r\nEscríbala como dd/mm/aaaa, "
         "por ejemplo 31/01/2024.",
         "FECHA_DESDE"},
        {"desde posterior", "10/03/2024", "01/03/2024",
         "La fecha desde (10/03/2024) es posterior a la fecha hasta (01/03/2024).", "FECHA_DESDE"},
        {"anterior a lo que guarda la base", "01/01/0500", "31/12/2024",
         "Fecha desde: \"01/01/0500\" es anterior al 01/01/1753.\r\nLa base de datos guarda fechas "
         "desde el 01/01/1753 hasta el 31/12/9999.",
         "FECHA_DESDE"},
        {"hasta anterior a 1753", "", "31/12/1752",
         "Fecha hasta: \"31/12/1752\" es anterior al 01/01/1753.\r\nLa base de datos guarda fechas "
         "desde el 01/01/1753 hasta el 31/12/9999.",
         "FECHA_Hasta"},
    };
    Ventana v;
    Rp_Corvix &w = v.abrir();
    DB_Dll &db = DB_Dll::Main();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        db.EjecutaConsultaSQL(QStringLiteral("DELETE FROM QM_CORVAX_DIA"));
        v.msgs.clear();
        v.escribir("FECHA_DESDE", QString::fromUtf8(c.desde));
        v.escribir("FECHA_Hasta", QString::fromUtf8(c.hasta));
        v.clicBarra(QStringLiteral("PANTALLA"));
        ASSERT_EQ(v.msgs.count(), 1);
        EXPECT_EQ(v.msgs.last().text, QString::fromUtf8(c.mensaje));
        EXPECT_EQ(v.msgs.last().style, vb::vbCritical);
        EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));
        // the texts stay for correction, nothing ran
        EXPECT_EQ(v.caja("FECHA_DESDE")->text(), QString::fromUtf8(c.desde));
        EXPECT_EQ(v.caja("FECHA_Hasta")->text(), QString::fromUtf8(c.hasta));
        EXPECT_EQ(QApplication::focusWidget(), v.caja(c.foco));
        EXPECT_EQ(v.valor(QStringLiteral("SELECT COUNT(*) FROM QM_CORVAX_DIA")).toInt(), 0);
        EXPECT_TRUE(v.control() == nullptr || v.control()->runs.isEmpty());
        EXPECT_FALSE(w.solicitudEnCurso());
    }
    // eight digits without slashes are a date too
    v.msgs.clear();
    v.escribir("FECHA_DESDE", QStringLiteral("01032024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31032024"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_EQ(v.msgs.count(), 0) << v.msgs.last().text.toStdString();
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_TRUE(v.control()->runs.first().selectionFormula.contains(QLatin1String("'3/2024'")))
        << v.control()->runs.first().selectionFormula.toStdString();
    EXPECT_EQ(v.caja("FECHA_DESDE")->text(), QStringLiteral("01/03/2024"));
}

TEST(VentanaUso, ElPeriodoSeLeeUnaVezYViajaConElPedido)
{
    struct Caso {
        const char *nombre, *desde, *hasta;
        QDate dia1, dia2;                  // the period the engine gets
        const char *cajaDesde, *cajaHasta; // the boxes afterwards
    };
    const Caso casos[] = {
        {"escritas de dos formas", " 1/3/2024", "31032024", QDate(2024, 3, 1), QDate(2024, 3, 31), "01/03/2024",
         "31/03/2024"},
        {"solo hasta", "", "15/3/24", QDate(), QDate(2024, 3, 15), "", "15/03/2024"},
        {"sin fechas", "", "", QDate(), QDate(), "", ""},
    };
    Ventana v;
    v.abrir();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        v.msgs.clear();
        v.escribir("FECHA_DESDE", QString::fromUtf8(c.desde));
        v.escribir("FECHA_Hasta", QString::fromUtf8(c.hasta));
        v.clicBarra(QStringLiteral("PANTALLA"));
        EXPECT_EQ(v.msgs.count(), 0) << v.msgs.last().text.toStdString();
        ASSERT_NE(v.control(), nullptr);
        ASSERT_EQ(v.control()->runs.size(), 1);
        const platform::ReportRequest r = v.control()->runs.takeFirst();
        // The selection is the period's one carrier to the engine.
        const auto termino = [](const char *op, const QDate &d) {
            return QStringLiteral("{VT_Corvax.FECHA} %1 Date(%2)")
                .arg(QLatin1String(op), d.toString(QStringLiteral("yyyy,MM,dd")));
        };
        EXPECT_EQ(r.selectionFormula.contains(QLatin1String("{VT_Corvax.FECHA} >= ")), c.dia1.isValid())
            << r.selectionFormula.toStdString();
        EXPECT_EQ(r.selectionFormula.contains(QLatin1String("{VT_Corvax.FECHA} <= ")), c.dia2.isValid())
            << r.selectionFormula.toStdString();
        if (c.dia1.isValid()) {
            EXPECT_TRUE(r.selectionFormula.contains(termino(">=", c.dia1))) << r.selectionFormula.toStdString();
        }
        if (c.dia2.isValid()) {
            EXPECT_TRUE(r.selectionFormula.contains(termino("<=", c.dia2))) << r.selectionFormula.toStdString();
        }
        EXPECT_EQ(v.caja("FECHA_DESDE")->text(), QString::fromUtf8(c.cajaDesde));
        EXPECT_EQ(v.caja("FECHA_Hasta")->text(), QString::fromUtf8(c.cajaHasta));
    }
}

// The TOP as the operator types it: "1.000" is a thousand, for the request
// and for the page's heading; what is no whole number is refused before
// anything runs, and stays in its box.
TEST(VentanaUso, TopConPuntoDeMiles)
{
    Ventana v;
    v.abrir();
    v.escribir("FECHA_DESDE", QStringLiteral("01/01/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/12/2025"));
    v.pestana(2);
    v.escribir("TOP", QStringLiteral("1,5"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("TOP incorrecto: ingrese un número entero"));
    EXPECT_EQ(v.msgs.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(v.msgs.last().style, vb::vbCritical);
    EXPECT_TRUE(v.control()->runs.isEmpty());
    EXPECT_EQ(v.caja("TOP")->text(), QStringLiteral("1,5"));
    v.msgs.clear();
    for (const char *top : {"1.000", "2"}) {
        SCOPED_TRACE(top);
        v.escribir("TOP", QString::fromLatin1(top));
        v.clicBarra(QStringLiteral("PANTALLA"));
        for (const auto &m : v.msgs.messages)
            ADD_FAILURE() << m.text.toStdString();
        ASSERT_EQ(v.control()->runs.size(), 1);
        const qint64 n = QString::fromLatin1(top).remove(QLatin1Char('.')).toLongLong();
        EXPECT_TRUE(v.control()->runs[0].formulas.values().contains(QStringLiteral("TOP=%1").arg(n)));
        // the page the engine makes of that request
        reportengine::RenderedReport pagina;
        int numero = 0;
        QString texto;
        ASSERT_TRUE(reportengine::produceReport(v.control()->runs[0], &pagina, &numero, &texto)) << texto.toStdString();
        int filas = 0;
        for (const reportengine::ReportLine &l : pagina.lines)
            filas += l.kind == reportengine::ReportLine::Row ? 1 : 0;
        EXPECT_GT(filas, 0);
        EXPECT_LE(filas, n);
        const QString encabezado = pagina.heading.join(QLatin1Char('|'));
        EXPECT_TRUE(encabezado.contains(QStringLiteral("|Los primeros %1 por Cantidad, de mayor a menor|").arg(n)))
            << encabezado.toStdString();
    }
}

// A refusal of the request about one box (the builder's, as the code and date
// refusals of the window) puts the focus in that box with its text selected,
// wherever the operator asked from (here the title box and F7).
TEST(VentanaUso, ElRechazoDelPedidoLlevaElFocoASuCaja)
{
    struct Caso {
        const char *nombre;
        int pestana;
        QList<QPair<const char *, const char *>> cajas; // DataField and the text typed there
        const char *tilde;                              // a button ticked for the case (objectName), or ""
        const char *mensaje;
        const char *foco;
    };
    const Caso casos[] = {
        {"TOP que no es entero", 2, {{"TOP", "1,5"}}, "", "TOP incorrecto: ingrese un número entero", "TOP"},
        {"nivel de familia que no es un número",
         0,
         {{"NivelDeFamilia", "x"}},
         "OptTipoRep(9)",
         "Nivel de agrupamiento incorrecto",
         "NivelDeFamilia"},
        {"rubro desde mayor que hasta",
         0,
         {{"RUBRO_DESDE", "   9"}, {"RUBRO_Hasta", "   1"}},
         "",
         "Desde Mayor que Hasta, Campo: Rubro",
         "RUBRO_DESDE"},
        {"familia desde mayor que hasta",
         0,
         {{"FLIA_DESDE", "0102"}, {"FLIA_HASTA", "0101"}},
         "",
         "Desde Mayor que Hasta, Campo: Familia",
         "FLIA_DESDE"},
        {"meses de un desde posterior al fin del ejercicio",
         0,
         {{"FECHA_DESDE", "01/01/2099"}},
         "chkDetalleMensual",
         "Fecha Desde Mayor que Hasta, Campo: Fecha",
         "FECHA_DESDE"},
        {"comparativo sin fecha desde", 0, {}, "ChkComparativo", "Debe informar la fecha desde", "FECHA_DESDE"},
        {"comparativo sin fecha hasta",
         0,
         {{"FECHA_DESDE", "01/01/2024"}},
         "ChkComparativo",
         "Debe informar la fecha hasta",
         "FECHA_Hasta"},
        {"comparativo de más de un mes",
         0,
         {{"FECHA_DESDE", "01/01/2024"}, {"FECHA_Hasta", "02/02/2024"}},
         "ChkComparativo",
         "Con la opcion Comparativo con Mes y Año Anterior\r\nEl periodo de consulta no puede superar 1 mes",
         "FECHA_DESDE"},
    };
    Ventana v;
    Rp_Corvix &w = v.abrir();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        v.pestana(c.pestana);
        auto *tilde = *c.tilde ? w.findChild<QAbstractButton *>(QLatin1String(c.tilde)) : nullptr;
        if (*c.tilde) {
            ASSERT_NE(tilde, nullptr);
            v.tildar(tilde);
        }
        for (const auto &[df, texto] : c.cajas)
            v.escribir(df, QString::fromUtf8(texto));
        v.escribir("Titulo", QStringLiteral("Ventas"));
        v.msgs.clear();
        v.tecla(Qt::Key_F7);
        // The progress notice of the statistics took the activation; the
        // window system gives it back to the window once the notice and the
        // box close, and the window's focus goes where the request put it.
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_EQ(v.msgs.count(), 1);
        EXPECT_EQ(v.msgs.last().text, QString::fromUtf8(c.mensaje));
        EXPECT_TRUE(v.control() == nullptr || v.control()->runs.isEmpty());
        QLineEdit *caja = v.caja(c.foco);
        EXPECT_EQ(QApplication::focusWidget(), caja)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                            : std::string("none"));
        EXPECT_EQ(caja->selectedText(), caja->text()); // ready to be typed over
        // back as the window opened for the next case
        for (const auto &[df, texto] : c.cajas)
            v.caja(df)->clear();
        if (tilde && tilde->isCheckable() && tilde != w.OptTipoRep[9])
            v.tildar(tilde, false);
        v.pestana(0);
        v.tildar(w.OptTipoRep[0]);
    }
}

TEST(VentanaUso, VentanaDeEsperaSeCierraAlMostrarElReporte)
{
    Ventana v;
    v.fabrica.cambiar({}); // the report engine and its preview
    reportengine::registerReportEngine();
    Rp_Corvix &w = v.abrir();
    bool esperaVisible = true, vistaMostrada = false;
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *d) {
        d->show();
        QApplication::processEvents();
        vistaMostrada = d->objectName() == QLatin1String("ReportPreview");
        esperaVisible = w.esperaActual() && w.esperaActual()->isVisible();
        return int(QDialog::Accepted);
    });
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    modal.restaurar(); // the dialogs below are shown, not run
    EXPECT_TRUE(vistaMostrada) << (v.msgs.count() ? v.msgs.last().text.toStdString() : std::string());
    EXPECT_FALSE(esperaVisible);
    EXPECT_EQ(w.esperaActual(), nullptr);

    // a message box of the request also puts it aside
    FrmEsperaRpts espera(&w);
    espera.show();
    QDialog aviso(&w);
    aviso.show();
    QApplication::processEvents();
    EXPECT_FALSE(espera.isVisible());
}

TEST(VentanaUso, CadaPestanaTieneSuAgrupamiento)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    v.tildar(w.OptTipoRep[2]); // Por Cliente
    v.pestana(1);
    EXPECT_TRUE(w.OptTipoRep[4]->isChecked());
    v.clicBarra(QStringLiteral("PANTALLA"));
    for (const auto &m : v.msgs.messages)
        ADD_FAILURE() << m.text.toStdString();
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_TRUE(v.control()->runs[0].reportFileName.contains(QLatin1String("CorvaxAnalisisRentabilidad")));

    v.pestana(2);
    EXPECT_TRUE(w.OptTipoRep[8]->isChecked());
    v.escribir("TOP", QStringLiteral("5"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_TRUE(v.control()->runs[0].reportFileName.contains(QLatin1String("CorvaxReal")));
    EXPECT_TRUE(v.control()->runs[0].formulas.values().contains(QStringLiteral("TOP=5"))); // the TOP holds

    // back on the first tab: the grouping chosen there, not "Por Artículo"
    v.pestana(0);
    EXPECT_TRUE(w.OptTipoRep[2]->isChecked());
    EXPECT_FALSE(w.OptTipoRep[0]->isChecked());
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_TRUE(v.control()->runs[0].formulas.value(28).startsWith(QLatin1String("Grupo={VT_Corvax.Cuenta}"),
                                                                   Qt::CaseInsensitive))
        << v.control()->runs[0].formulas.value(28).toStdString();
    EXPECT_TRUE(v.msgs.messages.isEmpty());
}

TEST(VentanaUso, NivelDeFamiliaJuntoASuOpcion)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    QLineEdit *nivel = v.caja("NivelDeFamilia");
    ASSERT_TRUE(nivel->isVisible());
    ASSERT_TRUE(w.lblNivelFamilia->isVisible());
    EXPECT_EQ(w.lblNivelFamilia->buddy(), nivel);
    // on the option's row, right of its caption, with the label after it
    const QRect opcion(w.OptTipoRep[9]->mapTo(&w, QPoint(0, 0)), w.OptTipoRep[9]->size());
    const QRect caja(nivel->mapTo(&w, QPoint(0, 0)), nivel->size());
    const QRect etiqueta(w.lblNivelFamilia->mapTo(&w, QPoint(0, 0)), w.lblNivelFamilia->size());
    EXPECT_LT(std::abs(opcion.center().y() - caja.center().y()), 6);
    EXPECT_GE(caja.left(), opcion.right());
    EXPECT_GE(etiqueta.left(), caja.right());
    EXPECT_FALSE(nivel->geometry().isEmpty());

    v.tildar(w.OptTipoRep[9]);
    QTest::mouseClick(nivel, Qt::LeftButton);
    QTest::keyClicks(nivel, QStringLiteral("2"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_TRUE(v.control()->runs[0].formulas.values().contains(QStringLiteral("QueNivel =2")));
}

TEST(VentanaUso, CabeEnUnaPantallaDe1366x768)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    // the frame and a task bar take about 60 pixels
    EXPECT_LE(w.minimumSizeHint().width(), 1366);
    EXPECT_LE(w.minimumSizeHint().height(), 700);
    w.resize(1366, 700);
    for (QCheckBox *c : {w.chkDetalleMensual, w.CHKMuestraCantidades})
        v.tildar(c); // the quantity and unit boxes show
    QApplication::processEvents();
    EXPECT_LE(w.height(), 700);
    const QRect ventana = w.rect();
    const QList<QWidget *> controles = w.findChildren<QWidget *>();
    int vistos = 0;
    for (QWidget *c : controles) {
        if (!c->isVisible() || c->isWindow() || !c->parentWidget() || c->parentWidget()->inherits("QTabWidget")
            || c->parentWidget()->inherits("QStackedWidget") || c->objectName().isEmpty()
            || c->objectName().startsWith(QLatin1String("qt_")))
            continue;
        ++vistos;
        const QRect r(c->mapTo(&w, QPoint(0, 0)), c->size());
        EXPECT_TRUE(ventana.contains(r)) << c->objectName().toStdString();
        EXPECT_GT(r.height(), 8) << c->objectName().toStdString();
    }
    EXPECT_GT(vistos, 60);
    EXPECT_TRUE(w.frmUD->isVisible());
    EXPECT_TRUE(w.FrmPlantilla->isVisible());
    EXPECT_TRUE(w.LstUNeg->isVisible());
}

TEST(VentanaUso, ResumenNuevoMuestraCantidadesEImportes)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    EXPECT_TRUE(w.ChkMuestraImportes->isChecked());
    EXPECT_TRUE(w.CHKMuestraCantidades->isChecked());
    v.tildar(w.chkDetalleMensual);
    EXPECT_TRUE(w.FrmCantidad->isVisible());
    EXPECT_TRUE(w.frmUD->isVisible());
    const ranking::RankingState s = w.EstadoActual();
    EXPECT_EQ(s.ChkMuestraImportes, 1);
    EXPECT_EQ(s.CHKMuestraCantidades, 1);
}

TEST(VentanaUso, ParametrosConLosTitulosDeLaVentana)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    v.escribir("FECHA_DESDE", QStringLiteral("01/01/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/12/2024"));
    v.escribir("CLIENTE_DESDE", QStringLiteral("C00002"));
    v.escribir("RUBRO_DESDE", QStringLiteral("3"));
    w.cmdTodo_Click();
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.control()->runs.size(), 1);
    const QString parametros = v.control()->runs[0].formulas.value(4);
    EXPECT_EQ(
        parametros,
        QStringLiteral("Parametros = 'Fecha desde 01/01/2024 hasta 31/12/2024, Rubro desde 3, "
                       "Cliente C00002, Unidades de negocio 1 CASA CENTRAL, 2 SUCURSAL ROSARIO, En moneda local'"));
    for (const char *interno : {"FECHA_DESDE", "CLIENTE_DESDE", "U.Neg", "RUBRO_DESDE"})
        EXPECT_FALSE(parametros.contains(QLatin1String(interno))) << interno;
}

TEST(VentanaUso, FallaDentroDeUnPedidoSeMuestraYLaVentanaSigue)
{
    // A report control that fails inside the run with an exception.
    class ControlQueFalla : public platform::RecordingReportControl {
    protected:
        bool execute(const platform::ReportRequest &, int *, QString *) override
        {
            throw std::runtime_error("sin memoria para el reporte");
        }
    };
    Ventana v;
    bool falla = true;
    v.fabrica.cambiar([&]() -> std::unique_ptr<platform::ReportControl> {
        if (falla)
            return std::make_unique<ControlQueFalla>();
        return std::make_unique<platform::RecordingReportControl>();
    });
    Rp_Corvix &w = v.abrir();
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_TRUE(v.msgs.last().text.contains(QLatin1String("sin memoria para el reporte")))
        << v.msgs.last().text.toStdString();
    EXPECT_EQ(v.msgs.last().style, vb::vbOKOnly + vb::vbCritical);
    EXPECT_EQ(w.esperaActual(), nullptr);
    EXPECT_FALSE(w.solicitudEnCurso());
    EXPECT_TRUE(QString::fromLatin1(testsupport::readAll(ModuleErrorLogPath())).contains(QLatin1String("sin memoria")));
    // the window goes on: the next request runs
    falla = false;
    v.msgs.clear();
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_EQ(v.msgs.count(), 0);
    ASSERT_NE(v.control(), nullptr);
    EXPECT_EQ(v.control()->runs.size(), 1);
}

TEST(VentanaUso, DetallesDeLaVentana)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    // the toolbar's captions show whole in the font shown
    for (const char *clave : {"PANTALLA", "IMPRESORA", "CONSULTAR", "COMPARTIR", "CERRAR"}) {
        const int i = w.TBarRep1->BuscarItem(QLatin1String(clave));
        ASSERT_GE(i, 0) << clave;
        QString mostrado = w.TBarRep1->item(i).textoMostrado;
        mostrado.replace(QChar(0xA0), QLatin1Char(' '));
        EXPECT_EQ(mostrado, w.TBarRep1->item(i).caption) << clave;
    }

    // "Incluye Gráfico" alone asks for bars; clearing it clears the kinds
    v.tildar(w.ChkIncluyeGrafico);
    EXPECT_TRUE(w.chkGBarras->isChecked());
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_EQ(v.control()->runs[0].formulas.value(23), QStringLiteral("Graficos='B'"));
    EXPECT_TRUE(w.ChkIncluyeGrafico->isChecked());
    v.tildar(w.ChkIncluyeGrafico, false);
    EXPECT_FALSE(w.chkGBarras->isChecked());
    v.tildar(w.chkGTorta);
    EXPECT_TRUE(w.ChkIncluyeGrafico->isChecked());

    // the article button's question is spelled right
    v.msgs.answers({vb::vbNo});
    QTest::mouseClick(w.cmdSelArt, Qt::LeftButton);
    ASSERT_GE(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.messages.first().text, QStringLiteral("¿Desea hacer una consulta selectiva?"));

    // "Grabar" says the template was saved
    v.msgs.clear();
    w.CboPlantilla->setEditText(QStringLiteral("Anual"));
    w.TbarPlantilla_ButtonMenuClick(QStringLiteral("Grabar"));
    ASSERT_EQ(v.msgs.count(), 1);
    EXPECT_EQ(v.msgs.last().text, QStringLiteral("Plantilla \"Anual\" grabada."));
    EXPECT_EQ(v.msgs.last().style, vb::vbInformation);
}

// ---------------------------------------------------------------- layout, title, the wait window

// Ticking a summary shows the quantity frame in the place kept for it: the
// window keeps its size and every control its place.
TEST(VentanaRanking, ResumenNoMueveNiAgrandaLaVentana)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QList<QWidget *> controles{w.OptTipoRep[0],       w.OptTipoRep[11], w.chkDetalleMensual, w.chkRMensual,
                               w.chkResumido,         w.ChkComparativo, w.LstUNeg,           w.CboCol1,
                               v.caja("FECHA_DESDE"), v.caja("Titulo"), w.CboPlantilla,      w.FrmCantidad};
    auto lugares = [&] {
        QList<QRect> r;
        for (QWidget *c : controles)
            r << QRect(c->mapTo(&w, QPoint(0, 0)), c->size());
        return r;
    };
    QApplication::processEvents();
    const QSize tamano = w.size();
    const QList<QRect> antes = lugares();
    EXPECT_LE(w.height(), 700);
    for (QCheckBox *resumen : {w.chkDetalleMensual, w.chkRMensual}) {
        v.tildar(resumen);
        QApplication::processEvents();
        EXPECT_TRUE(w.FrmCantidad->isVisible()) << resumen->objectName().toStdString();
        EXPECT_EQ(w.size(), tamano) << resumen->objectName().toStdString();
        const QList<QRect> ahora = lugares();
        for (int i = 0; i < controles.size(); ++i)
            EXPECT_EQ(ahora[i], antes[i])
                << resumen->objectName().toStdString() << " moved " << controles[i]->objectName().toStdString();
        v.tildar(resumen, false);
        QApplication::processEvents();
        EXPECT_FALSE(w.FrmCantidad->isVisible());
        EXPECT_EQ(lugares(), antes);
    }
}

// The title box reads the title of the tab the window opens on.
TEST(VentanaRanking, TituloDeLaPestanaAlReabrir)
{
    const char *titulos[] = {"Estadística de Ventas", "Análisis de Rentabilidad", "Corvexo"};
    for (int tab : {2, 1, 0}) {
        Ventana v;
        {
            Rp_Corvix &w = v.abrir();
            v.pestana(tab);
            EXPECT_EQ(v.caja("Titulo")->text(), QString::fromUtf8(titulos[tab]));
            w.TBarRep1_click(QStringLiteral("Cerrar"));
        }
        Rp_Corvix &w = v.abrir();
        EXPECT_EQ(w.SSTab1->currentIndex(), tab);
        EXPECT_EQ(v.caja("Titulo")->text(), QString::fromUtf8(titulos[tab])) << tab;
    }
}

namespace {

// A report run that waits for a slow statement on the main connection (as the
// engine's data query does) until the wait window has been painted and its
// "_" clicked, or 40 statements have run.
class ControlLento : public platform::RecordingReportControl {
public:
    std::function<bool()> listo;
    int sentencias = 0;

protected:
    bool execute(const platform::ReportRequest &r, int *n, QString *t) override
    {
        for (sentencias = 0; sentencias < 40 && !(listo && listo()); ++sentencias) {
            QSqlQuery q(DB_Dll::Main().gCnn.database());
            EXPECT_TRUE(q.exec(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                              "WHERE x < 400000) SELECT SUM(x) FROM c")))
                << q.lastError().text().toStdString();
        }
        return RecordingReportControl::execute(r, n, t);
    }
};

// Counts the paint events of the wait window and its controls.
struct Pintadas : QObject {
    int n = 0;
    Pintadas() { qApp->installEventFilter(this); }
    ~Pintadas() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType()
            && qobject_cast<FrmEsperaRpts *>(static_cast<QWidget *>(o)->window()))
            ++n;
        return false;
    }
};

} // namespace

// While the request waits for the database, the wait window is painted and
// animated, its "_" answers, and the rest of the window takes no input.
TEST(VentanaRanking, VentanaDeEsperaPintadaDuranteUnaSolicitudLenta)
{
    Ventana v;
    ControlLento *control = nullptr;
    Pintadas pintadas;
    bool minimizada = false, tecleado = false;
    QPointer<FrmEsperaRpts> vista;
    v.fabrica.cambiar([&] {
        auto c = std::make_unique<ControlLento>();
        control = c.get();
        c->listo = [&] {
            FrmEsperaRpts *e = v.w ? v.w->esperaActual() : nullptr;
            if (e && !vista) {
                vista = e;
                // the operator clicks "_" and types into a box while the request runs
                QTimer::singleShot(0, [&] {
                    // through the window system's windows, as a desktop delivers them
                    if (vista && vista->isVisible()) {
                        QLabel *l = vista->lblMinimizar();
                        QTest::mouseClick(vista->windowHandle(), Qt::LeftButton, {},
                                          l->mapTo(vista.data(), l->rect().center()));
                        minimizada = !vista->isVisible();
                    }
                    QLineEdit *rubro = v.caja("RUBRO_DESDE");
                    QTest::mouseClick(v.w->windowHandle(), Qt::LeftButton, {}, rubro->mapTo(v.w.get(), QPoint(5, 5)));
                    QTest::keyClick(v.w->windowHandle(), Qt::Key_9, {});
                    tecleado = true;
                });
            }
            return minimizada && tecleado;
        };
        return std::unique_ptr<platform::ReportControl>(std::move(c));
    });
    Rp_Corvix &w = v.abrir();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    v.escribir("FECHA_DESDE", QStringLiteral("01/01/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/01/2024"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_NE(control, nullptr);
    EXPECT_LT(control->sentencias, 40) << "the events were not processed during the statements";
    EXPECT_TRUE(vista.isNull() || !vista->isVisible());
    EXPECT_GT(pintadas.n, 0);
    EXPECT_TRUE(minimizada);
    EXPECT_TRUE(tecleado);
    EXPECT_EQ(v.caja("RUBRO_DESDE")->text(), QString()) << "input during the request reached the window";
    EXPECT_FALSE(w.solicitudEnCurso());
}

// ---------------------------------------------------------------- keyboard, focus and small screens

// Esc in a list, a menu or a calendar opened over the window closes it and
// only that: no question, the window stays; the next Esc in the window asks.
TEST(VentanaUso, EscQueCierraUnaListaSoloLaCierra)
{
    enum Que { Plantillas, ListaDePrecios, MenuDePlantillas, Calendario };
    for (const Que que : {Plantillas, ListaDePrecios, MenuDePlantillas, Calendario}) {
        Ventana v;
        v.busquedaAlEscribir.cambiar(que == Calendario);
        Rp_Corvix &w = v.abrir();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        // a saved template, so the template list has a row
        w.CboPlantilla->setEditText(QStringLiteral("Mensual"));
        w.TbarPlantilla_ButtonMenuClick(QStringLiteral("Grabar"));
        const int avisos = v.msgs.count();
        QWidget *volver = nullptr; // where the next Esc is typed
        bool cerrada = false;
        auto esc = [&] {
            QWidget *popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr) << que;
            QWidget *foco = popup->focusWidget() ? popup->focusWidget() : popup;
            QTest::keyClick(foco, Qt::Key_Escape);
            cerrada = QApplication::activePopupWidget() == nullptr;
        };
        switch (que) {
        case Plantillas:
        case ListaDePrecios: {
            QComboBox *combo = que == Plantillas ? w.CboPlantilla : w.cboLista2;
            if (que == ListaDePrecios) {
                w.cboCol2->setCurrentIndex(1); // a price list applies to a price column
                ASSERT_TRUE(combo->isEnabled());
            }
            ASSERT_GT(combo->count(), 0);
            QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 8, combo->height() / 2));
            ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }));
            esc();
            volver = combo;
            break;
        }
        case MenuDePlantillas:
            QTimer::singleShot(0, &w, esc);
            w.TbarPlantilla->showMenu(); // returns when the menu closes
            volver = w.TbarPlantilla;
            break;
        case Calendario:
            v.entrar("FECHA_DESDE");
            v.teclear(QStringLiteral("1"));
            ASSERT_TRUE(v.busqueda()->isVisible());
            v.tecla(Qt::Key_Escape);
            cerrada = !v.busqueda()->isVisible();
            volver = v.caja("FECHA_DESDE");
            break;
        }
        EXPECT_TRUE(cerrada) << que;
        EXPECT_EQ(v.msgs.count(), avisos) << que << ": no question after closing a list";
        EXPECT_EQ(v.fines(), 0) << que;
        EXPECT_TRUE(w.isVisible()) << que;
        // the next Esc, in the window, asks as always
        v.msgs.answer(vb::vbNo);
        volver->setFocus();
        QTest::keyClick(volver, Qt::Key_Escape);
        ASSERT_EQ(v.msgs.count(), avisos + 1) << que;
        EXPECT_EQ(v.msgs.last().text, QStringLiteral("¿Desea salir del programa?"));
        EXPECT_EQ(v.fines(), 0) << que;
    }
}

namespace {

// The colour a box shows in the middle of its empty part.
QColor colorDeFondo(QLineEdit *t)
{
    const QImage img = t->grab().toImage();
    return img.pixelColor(img.width() - 6, img.height() / 2);
}

} // namespace

// A box that is disabled looks disabled, also after it had the focus; a
// click on it and the keys typed next never change it nor another box, and
// F5 opens no list from outside a box.
TEST(VentanaUso, CajaDeshabilitadaSeVeYSeComportaComoTal)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    platform::ScriptedDialogoConsulta dlg;
    v.tildar(w.chkRMensual); // the province and zone boxes apply
    QLineEdit *pcia = v.caja("PCIA_DESDE");
    QLineEdit *categoria = v.caja("CATEGORIA_DESDE");
    ASSERT_TRUE(pcia->isEnabled());
    const QColor habilitada = colorDeFondo(v.caja("PCIA_HASTA"));
    v.entrar("PCIA_DESDE"); // the box had the focus once
    v.escribir("CATEGORIA_DESDE", QStringLiteral("1, 3"));
    EXPECT_EQ(colorDeFondo(pcia), habilitada);
    v.tildar(w.chkRMensual, false);
    ASSERT_FALSE(pcia->isEnabled());
    // it looks as the boxes that never had the focus
    const QColor deshabilitada = colorDeFondo(v.caja("PCIA_HASTA"));
    EXPECT_NE(deshabilitada, habilitada);
    EXPECT_EQ(colorDeFondo(pcia), deshabilitada);
    EXPECT_EQ(colorDeFondo(v.caja("ZONA_DESDE")), deshabilitada);

    const int campo = w.CampoActual();
    QTest::mouseClick(pcia, Qt::LeftButton);
    EXPECT_EQ(w.CampoActual(), campo) << "a click on a disabled box does not make it the box in use";
    EXPECT_FALSE(pcia->hasFocus());
    v.teclear(QStringLiteral("2"));
    v.tecla(Qt::Key_F5);
    EXPECT_EQ(dlg.runs.size(), 0) << "F5 outside a box opens no list";
    EXPECT_EQ(pcia->text(), QString());
    EXPECT_EQ(categoria->text(), QStringLiteral("1, 3"));
    // the toolbar's lookup skips a box disabled since it was used
    v.entrar("PCIA_HASTA");
    v.tildar(w.chkRMensual, true);
    v.entrar("PCIA_HASTA");
    v.tildar(w.chkRMensual, false);
    w.ConsultarCampo();
    EXPECT_EQ(dlg.runs.size(), 0);
    EXPECT_EQ(v.caja("PCIA_HASTA")->text(), QString());
}

// On a 1024 x 768 screen the window fits and every control can be reached:
// the columns scroll, Tab brings each control into view; at 1366 x 768
// nothing scrolls.
TEST(VentanaUso, CabeEnUnaPantallaDe1024x768)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    EXPECT_LE(w.minimumSizeHint().width(), 1000);
    EXPECT_LE(w.minimumSizeHint().height(), 700);
    auto *area = w.findChild<QScrollArea *>();
    ASSERT_NE(area, nullptr);
    w.resize(1366, 700);
    QApplication::processEvents();
    EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << "nothing scrolls at 1366 x 768";
    EXPECT_FALSE(area->verticalScrollBar()->isVisible());

    w.resize(1008, 700);
    for (QCheckBox *c : {w.chkDetalleMensual, w.CHKMuestraCantidades})
        v.tildar(c);
    QApplication::processEvents();
    EXPECT_LE(w.width(), 1008);
    EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    v.caja("ARTICULO_DESDE")->setFocus();
    QSet<QWidget *> vistos;
    for (int i = 0; i < 200; ++i) {
        QWidget *f = QApplication::focusWidget();
        ASSERT_NE(f, nullptr);
        if (f->window() == &w && area->widget()->isAncestorOf(f)) {
            vistos.insert(f);
            const QRect enVentana(f->mapTo(&w, QPoint(0, 0)), f->size());
            const QRect visible(area->viewport()->mapTo(&w, QPoint(0, 0)), area->viewport()->size());
            EXPECT_TRUE(visible.intersects(enVentana) && visible.contains(enVentana.center()))
                << f->objectName().toStdString() << " out of view";
        }
        QTest::keyClick(f, Qt::Key_Tab);
    }
    for (QWidget *c : {static_cast<QWidget *>(w.CboPlantilla), static_cast<QWidget *>(w.LstUNeg),
                       static_cast<QWidget *>(w.txtfields[19]), static_cast<QWidget *>(w.ChkComparativo)})
        EXPECT_TRUE(vistos.contains(c) || vistos.contains(c->focusProxy())) << c->objectName().toStdString();
}

// ---------------------------------------------------------------- picks and disabled boxes

// One code picked in the multiple pick is that code alone: the range from it
// to itself, in the boxes and in the report's selection; two codes a list.
TEST(VentanaRanking, UnCodigoElegidoEsEseCodigo)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    platform::ScriptedDialogoConsulta dlg;
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    v.msgs.answers({vb::vbYes}); // "¿Desea hacer una consulta selectiva?"
    dlg.pick({QStringLiteral(" 100002 ")});
    QTest::mouseClick(w.cmdSelArt, Qt::LeftButton);
    ASSERT_EQ(dlg.runs.size(), 1);
    EXPECT_TRUE(dlg.runs[0].multiSeleccion);
    EXPECT_EQ(v.caja("ARTICULO_DESDE")->text(), QStringLiteral("100002"));
    EXPECT_EQ(v.caja("ARTICULO_Hasta")->text(), QStringLiteral("100002"));
    v.msgs.clear();
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_EQ(v.msgs.count(), 0) << v.msgs.last().text.toStdString();
    ASSERT_EQ(v.control()->runs.size(), 1);
    const QString sel = v.control()->runs.first().selectionFormula;
    EXPECT_TRUE(sel.contains(QLatin1String(">= '100002'")) && sel.contains(QLatin1String("<= '100002'")))
        << sel.toStdString();

    // two codes: the list, the to box empty
    v.msgs.answers({vb::vbYes});
    dlg.pick({QStringLiteral("100002"), QStringLiteral("100003")});
    QTest::mouseClick(w.cmdSelArt, Qt::LeftButton);
    EXPECT_EQ(v.caja("ARTICULO_DESDE")->text(), QStringLiteral("100002, 100003"));
    EXPECT_EQ(v.caja("ARTICULO_Hasta")->text(), QString());

    // one zone picked is that zone
    v.tildar(w.chkRMensual);
    dlg.pick({QStringLiteral("   3")});
    QTest::mouseClick(w.cmdSelZona, Qt::LeftButton);
    EXPECT_EQ(v.caja("ZONA_DESDE")->text(), QStringLiteral("3"));
    EXPECT_EQ(v.caja("ZONA_Hasta")->text(), QStringLiteral("3"));
}

// A box the operator cannot edit filters nothing, and its "..." is disabled
// with it: the zone of the comparative, the sale condition always.
TEST(VentanaRanking, CajaDeshabilitadaNoFiltra)
{
    Ventana v;
    Rp_Corvix &w = v.abrir();
    platform::ScriptedDialogoConsulta dlg;
    // with a monthly summary the zone boxes and their "..." take a zone
    v.tildar(w.chkRMensual);
    ASSERT_TRUE(v.caja("ZONA_DESDE")->isEnabled());
    ASSERT_TRUE(w.cmdSelZona->isEnabled());
    dlg.pick({QStringLiteral("   3")});
    QTest::mouseClick(w.cmdSelZona, Qt::LeftButton);
    ASSERT_EQ(v.caja("ZONA_DESDE")->text(), QStringLiteral("3"));
    // the comparative without the summary: the boxes and their "..." greyed
    v.tildar(w.chkRMensual, false);
    v.tildar(w.ChkComparativo);
    EXPECT_FALSE(v.caja("ZONA_DESDE")->isEnabled());
    EXPECT_FALSE(v.caja("ZONA_HASTA")->isEnabled());
    EXPECT_FALSE(v.caja("PCIA_DESDE")->isEnabled());
    EXPECT_FALSE(w.cmdSelZona->isEnabled());
    dlg.pick({QStringLiteral("   4")});
    QTest::mouseClick(w.cmdSelZona, Qt::LeftButton);
    EXPECT_EQ(dlg.runs.size(), 1) << "a disabled \"...\" opens nothing";
    EXPECT_EQ(v.caja("ZONA_DESDE")->text(), QStringLiteral("3"));
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    EXPECT_EQ(v.msgs.count(), 0) << v.msgs.last().text.toStdString();
    ASSERT_EQ(v.control()->runs.size(), 1);
    const platform::ReportRequest r = v.control()->runs.first();
    EXPECT_FALSE(r.selectionFormula.contains(QLatin1String("ZONA"), Qt::CaseInsensitive))
        << r.selectionFormula.toStdString();
    EXPECT_FALSE(r.formulas.value(4).contains(QLatin1String("Zona"))) << r.formulas.value(4).toStdString();
    // the value stays in its box, applied again once the summary enables it
    v.tildar(w.ChkComparativo, false);
    v.tildar(w.chkRMensual);
    EXPECT_TRUE(w.cmdSelZona->isEnabled());
    v.clicBarra(QStringLiteral("PANTALLA"));
    ASSERT_EQ(v.control()->runs.size(), 1);
    EXPECT_TRUE(v.control()->runs.first().selectionFormula.contains(QLatin1String("ZONA"), Qt::CaseInsensitive))
        << v.control()->runs.first().selectionFormula.toStdString();

    // "Cond. Vta." is read by no report: its boxes take nothing
    for (const char *df : {"CpraVta_DESDE", "CpraVta_HASTA"}) {
        QLineEdit *t = v.caja(df);
        EXPECT_FALSE(t->isEnabled()) << df;
        QTest::mouseClick(t, Qt::LeftButton);
        EXPECT_FALSE(t->hasFocus()) << df;
    }
}

// ---------------------------------------------------------------- the report commands from the keyboard

// F7 "Pantalla", F8 "Impresora", F9 "Mensaje", named in their tooltips; a
// click on the bar leaves the focus in the box.
TEST(VentanaRanking, AtajosDeLosComandosDeInforme)
{
    Ventana v;
    v.busquedaAlEscribir.cambiar(true);
    Rp_Corvix &w = v.abrir();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.TBarRep1->ItemToolTip(QStringLiteral("PANTALLA")), QStringLiteral("Enviar a pantalla (F7)"));
    EXPECT_EQ(w.TBarRep1->ItemToolTip(QStringLiteral("IMPRESORA")), QStringLiteral("Imprimir (F8)"));
    EXPECT_EQ(w.TBarRep1->ItemToolTip(QStringLiteral("COMPARTIR")), QStringLiteral("Mensaje (F9)"));
    EXPECT_EQ(w.TBarRep1->focusPolicy(), Qt::NoFocus);
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    struct Caso {
        Qt::Key tecla;
        int destino;
    };
    const Caso casos[] = {
        {Qt::Key_F7, platform::printdest::Window},
        {Qt::Key_F8, platform::printdest::Printer},
        {Qt::Key_F9, platform::printObject().exportDestination()},
    };
    QLineEdit *rubro = v.caja("RUBRO_DESDE");
    for (const Caso &c : casos) {
        // the window active again after the report's wait window
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        rubro->setFocus();
        QApplication::processEvents();
        QTest::keyClick(rubro, c.tecla);
        EXPECT_EQ(v.msgs.count(), 0) << v.msgs.last().text.toStdString();
        ASSERT_NE(v.control(), nullptr) << c.tecla;
        ASSERT_EQ(v.control()->runs.size(), 1) << c.tecla;
        EXPECT_EQ(v.control()->runs.first().destination, c.destino) << c.tecla;
        // the key coming up in the box opens no search over it
        EXPECT_FALSE(w.BusquedaCodigo1->isVisible()) << c.tecla;
    }
    EXPECT_EQ(v.envios.size(), 1); // the message's export went to the sending window

    // a click on the bar leaves the focus where it was
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    rubro->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(rubro->hasFocus());
    QTest::mouseClick(w.TBarRep1, Qt::LeftButton, {}, QPoint(w.TBarRep1->width() - 3, 3));
    EXPECT_TRUE(rubro->hasFocus());

    // no key runs a command that is not available
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.TBarRep1->SetItemEnabled(QStringLiteral("PANTALLA"), false);
    const platform::RecordingReportControl *ultimo = v.control();
    QTest::keyClick(rubro, Qt::Key_F7);
    EXPECT_EQ(v.control(), ultimo) << "no new request";
    EXPECT_EQ(v.control()->runs.size(), 1);
}
