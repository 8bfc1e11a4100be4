// One ranking request as texts: formula ranuras, titles, selection formula,
// statistics plan and comparative run.
#include "MsgBox.h"
#include "OpcionesAgrupamiento.h"
#include "RankingFormulas.h"
#include "TextoParametros.h"

#include <QRegularExpression>
#include <functional>
#include <map>
#include <gtest/gtest.h>

using namespace ranking;

namespace {

using Prepara = std::function<void(RankingState &)>;

// Fixed today and fiscal-year end keep the date defaults stable; unlike the period tests no
// grouping option is forced, so rows that need one call opcion, and an empty Prepara builds the
// state as constructed.
RankingState estado(const Prepara &p = {})
{
    RankingState s;
    s.hoy = QDate(2024, 6, 15);
    s.finEjercicio = QDate(2024, 12, 31);
    if (p)
        p(s);
    return s;
}

// Clears every option before setting one, so exactly one grouping option is on, as with option
// buttons.
void opcion(RankingState &s, int o)
{
    s.OptTipoRep = {};
    s.OptTipoRep[o] = true;
}

// Both boxes go through setCampo, from Latin-1 literals, which is enough for the plain date texts
// used here.
void fechas(RankingState &s, const char *d, const char *h)
{
    s.setCampo(QStringLiteral("FECHA_DESDE"), QString::fromLatin1(d));
    s.setCampo(QStringLiteral("FECHA_HASTA"), QString::fromLatin1(h));
}

// Default value columns: cost and sale, each negated and, when MonedaOrigen is 1, divided by the
// article's exchange rate. Spacing differs between the two texts ("=1" against "= 1", a trailing
// blank on Col2) and every comparison below is exact.
const QString kCol1Costo = QStringLiteral("Col1=if {@MonedaOrigen} =1 then tonumber(({VT_Corvax.ValorCosto}*-1) / "
                                          "tonumber({VT_Corvax.ArtCotizacion}))  Else  "
                                          "tonumber({VT_Corvax.ValorCosto}*-1)");
const QString kCol2Venta = QStringLiteral("Col2=if {@MonedaOrigen} = 1 then tonumber(({VT_Corvax.ValorVenta}*-1) / "
                                          "tonumber({VT_Corvax.ArtCotizacion}))  Else  "
                                          "tonumber({VT_Corvax.ValorVenta}*-1) ");

// ---- each grouping option: columns, grouping formulas, base name ----

struct FilaOpcion {
    // One grouping option: tab is SSTab1 and opcion the option index; columnas says whether slots
    // 2 to 11 hold value columns; base and tipo are the expected nombreBase and tipoReporte.
    const char *nombre;
    int tab;
    int opcion;
    bool columnas;
    QString subtitulo; // slot 22
    QString grupo;     // slot 23
    QString base;
    int tipo;
};

void PrintTo(const FilaOpcion &f, std::ostream *os)
{
    *os << f.nombre;
}

class OpcionTest : public ::testing::TestWithParam<FilaOpcion> {};

TEST_P(OpcionTest, Formulas)
{
    const FilaOpcion &f = GetParam();
    const ResultadoReporte r = ArmarReporte(estado([&](RankingState &s) {
        s.SSTab1 = f.tab;
        opcion(s, f.opcion);
    }));
    // ASSERT stops the row on a refusal and prints the notice, since the slot checks would mean
    // nothing after it.
    ASSERT_EQ(r.fin, Fin::Reporte) << r.aviso.texto.toStdString();
    EXPECT_EQ(r.tipoReporte, f.tipo);
    EXPECT_EQ(r.nombreBase, f.base);
    // The default column texts are checked off tab 1 only, because tab 1 builds grouped columns
    // with other slot contents, as the grouped-view test below shows.
    if (f.columnas && f.tab != 1) {
        EXPECT_EQ(r.formulas[2], QStringLiteral("TCol1='Valor Costo'"));
        EXPECT_EQ(r.formulas[3], QStringLiteral("TCol2='Valor Venta'"));
        EXPECT_EQ(r.formulas[4], kCol1Costo);
        EXPECT_EQ(r.formulas[5], kCol2Venta);
    }
    // A row without columns expects all ten column slots, 2 to 11, empty.
    if (!f.columnas) {
        for (int i = 2; i <= 11; ++i)
            EXPECT_TRUE(r.formulas[i].isEmpty()) << i;
    }
    EXPECT_EQ(r.formulas[22], f.subtitulo);
    EXPECT_EQ(r.formulas[23], f.grupo);
}

// Expected main grouping in slot 25 when nothing else replaces it, as in the sin_graficos row.
const QString kGP = QStringLiteral("GrupoPrincipal=trim({VT_Corvax.ArtMoneda}) & ' ' & {TA_MONEDAS.DESCRIPCION}");

// An option tag starts with a two-character prefix that mid(2) strips to leave the grouping text:
// tag 11 is just "G:", so the otros row expects "Grupo=" with nothing after it. Most options share
// one base and a "Por ..." subtitle; the family options leave the subtitle empty and use their own
// bases, level 9 also leaving the grouping empty; categoria has no columns. Options 4 and 8 belong
// to tabs 1 and 2, and on tab 2 with option 3 the expected output is that of option 0 without
// columns.
INSTANTIATE_TEST_SUITE_P(
    Filas, OpcionTest,
    ::testing::Values(
        FilaOpcion{"articulo", 0, 0, true, "SubTitulo='Por Artículo'", "Grupo=" + OptTipoRepTag(0).mid(2), "CorvaxG",
                   0},
        FilaOpcion{"rubro", 0, 1, true, "SubTitulo='Por Rubro de Artículo'",
                   "Grupo={V_MA_ARTICULOS.IDRUBRO} + \"-\" + {V_TA_Rubros.Descripcion}", "CorvaxG", 1},
        FilaOpcion{"cliente", 0, 2, true, "SubTitulo='Por Cliente'",
                   "Grupo={VT_Corvax.Cuenta} & \" \" & {Ma_Cuentas_1.Descripcion}", "CorvaxG", 2},
        FilaOpcion{"proveedor", 0, 3, true, "SubTitulo='Por Proveedor'",
                   "Grupo={V_MA_ARTICULOS.CUENTAPROVEEDOR} + \"  \" + {ma_cuentas.descripcion}", "CorvaxG", 3},
        FilaOpcion{"marca", 0, 5, true, "SubTitulo='Por Marca'",
                   "Grupo={V_MA_ARTICULOS.IDTIPO} + \"-\" + {V_TA_TIPOARTICULO.Descripcion}", "CorvaxG", 5},
        FilaOpcion{"vendedor", 0, 6, true, "SubTitulo='Por Vendedor'",
                   "Grupo=trim({VT_Corvax.IdVendedor}) + \" - \" & {V_TA_VENDEDORES.Nombre}", "CorvaxG", 6},
        FilaOpcion{"familia", 0, 7, true, "",
                   "Grupo=trim({VT_FAMILIAS_NIVELES.IdFAMILIA}) + '-' + trim({VT_FAMILIAS_NIVELES.DESCRIPCION})",
                   "CorvaxFamiliaNIVEL", 7},
        FilaOpcion{"familia_nivel", 0, 9, true, "", "", "CorvaxFamiliaNIVELTotalizado", 9},
        FilaOpcion{"unegocio_fecha", 0, 10, true, "SubTitulo='Por U.Negocio-Fecha'",
                   "Grupo={VT_Corvax.UNegocio} & \" \" & {V_TA_UNIDADNEGOCIO.DESCRIPCION} & \" \" & {VT_Corvax.Fecha}",
                   "CorvaxG", 10},
        FilaOpcion{"otros", 0, 11, true, "SubTitulo=''", "Grupo=", "CorvaxG", 11},
        FilaOpcion{"categoria", 0, 12, false, "", "", "CorvaxCategoria", 12},
        FilaOpcion{"zona", 0, 13, true, "SubTitulo='Por Zona'",
                   "Grupo={MA_CUENTASADIC_1.zona} & \" \" & {TA_ZONAS.DESCRIPCION}", "CorvaxG", 13},
        FilaOpcion{"rentabilidad", 1, 4, true, "", "", "CorvaxAnalisisRentabilidad", 4},
        FilaOpcion{"corvexo", 2, 8, true, "", "", "CorvaxReal", 8},
        FilaOpcion{"tab2_sin_su_opcion", 2, 3, false, "SubTitulo='Por Artículo'", "Grupo=" + OptTipoRepTag(0).mid(2),
                   "CorvaxG", 0}),
    [](const ::testing::TestParamInfo<FilaOpcion> &i) { return std::string(i.param.nombre); });

// ---- value columns ----

struct FilaColumnas {
    // col1 and col2 are the two column combos' indices and lista the price list's index.
    const char *nombre;
    int col1, col2, lista;
    QString esperado1, esperado2;
};

void PrintTo(const FilaColumnas &f, std::ostream *os)
{
    *os << f.nombre;
}

class ColumnasTest : public ::testing::TestWithParam<FilaColumnas> {};

TEST_P(ColumnasTest, Texts)
{
    const FilaColumnas &f = GetParam();
    // The state is built directly and only FormulasColumnasVista is called, so no grouping option
    // takes part.
    const RankingState s = estado([&](RankingState &s) {
        s.CboCol1ListIndex = f.col1;
        s.cboCol2ListIndex = f.col2;
        s.cboLista2ListIndex = f.lista;
        s.cboLista2Items = {QStringLiteral("LISTA BASE"), QStringLiteral("MAYORISTA")};
        // value() gives an empty string for an index outside the list, so the combo text stays
        // consistent with its index.
        s.cboLista2Text = s.cboLista2Items.value(f.lista);
    });
    const QStringList c = FormulasColumnasVista(s);
    EXPECT_EQ(c.at(0), f.esperado1);
    EXPECT_EQ(c.at(1), f.esperado2);
}

// Index 0 on both combos gives cost and sale whatever the list. Price indices 3 and 8 read PRECIO3
// and PRECIO8 times negated consumption, multiplied by the exchange rate unless MonedaOrigen is 1.
// With the base list (index 0) prices come from the article view; with MAYORISTA (index 1) column
// 2 reads the price-list view while column 1 is unchanged.
INSTANTIATE_TEST_SUITE_P(
    Filas, ColumnasTest,
    ::testing::Values(
        FilaColumnas{"costo_y_venta", 0, 0, 1, kCol1Costo, kCol2Venta},
        FilaColumnas{
            "precio3_y_precio8_base", 3, 8, 0,
            "Col1=if {@MonedaOrigen} =1 then  tonumber(abs({v_ma_articulos.PRECIO3})) * ({VT_Corvax.Consumo}*-1)  Else "
            " "
            "tonumber(abs({v_ma_articulos.PRECIO3}) * tonumber({VT_Corvax.ArtCotizacion})) * ({VT_Corvax.Consumo}*-1)",
            "Col2=if {@MonedaOrigen} = 1 then  tonumber(abs({v_ma_articulos.PRECIO8}))  *  ({VT_Corvax.Consumo}*-1)  "
            "Else  "
            "tonumber(abs({v_ma_articulos.PRECIO8}) * tonumber({VT_Corvax.ArtCotizacion})) *  "
            "({VT_Corvax.Consumo}*-1) "},
        FilaColumnas{"precio8_de_lista", 0, 8, 1, kCol1Costo,
                     "Col2=if {@MonedaOrigen} = 1 then  tonumber(abs({v_ma_precios.PRECIO8})) *  "
                     "({VT_Corvax.Consumo}*-1)  Else  "
                     "tonumber(abs({v_ma_precios.PRECIO8}) * tonumber({VT_Corvax.ArtCotizacion})) *  "
                     "({VT_Corvax.Consumo}*-1) "}),
    [](const ::testing::TestParamInfo<FilaColumnas> &i) { return std::string(i.param.nombre); });

TEST(Columnas, GroupedViewHasEightFormulasDifferingOnlyInK)
{
    // Tab 1 with option 4 reads the grouped table and writes four columns per side: Col1_1 to
    // Col1_4 in slots 4 to 7 and Col2_1 to Col2_4 in slots 8 to 11.
    const ResultadoReporte r = ArmarReporte(estado([](RankingState &s) {
        s.SSTab1 = 1;
        opcion(s, 4);
        s.cboCol2ListIndex = 2;
        s.cboLista2Items = {QStringLiteral("LISTA BASE"), QStringLiteral("MAYORISTA")};
        s.cboLista2ListIndex = 1;
        s.cboLista2Text = QStringLiteral("MAYORISTA");
    }));
    EXPECT_TRUE(r.grabarGruposDepositos);
    EXPECT_EQ(r.TablaReporte, QStringLiteral("VT_Corvax_grupos"));
    EXPECT_EQ(r.formulas[4],
              QStringLiteral(
                  "Col1_1=if {@MonedaOrigen} =1 then tonumber(({VT_Corvax_grupos.ValorCosto1}*-1) / "
                  "tonumber({VT_Corvax_grupos.ArtCotizacion}))  Else  tonumber({VT_Corvax_grupos.ValorCosto1}*-1)"));
    // Column 2 at index 2 with MAYORISTA chosen reads PRECIO2 from the price-list view, times the
    // fourth consumption column.
    EXPECT_EQ(r.formulas[11],
              QStringLiteral("Col2_4=if {@MonedaOrigen} = 1 then  tonumber(abs({v_ma_precios.PRECIO2})) *  "
                             "({VT_Corvax_grupos.Consumo4}*-1)  Else  tonumber(abs({v_ma_precios.PRECIO2}) * "
                             "tonumber({VT_Corvax_grupos.ArtCotizacion})) *  ({VT_Corvax_grupos.Consumo4}*-1) "));
    for (int k = 1; k <= 4; ++k) {
        // Replacing digit k by 1 must turn slot 3+k into slot 4: Col1_3 reading ValorCosto3
        // becomes Col1_1 reading ValorCosto1. This holds only while no other digit k appears in
        // the text; for k = 1 it compares slot 4 with itself.
        EXPECT_EQ(QString(r.formulas[3 + k]).replace(QString::number(k), QStringLiteral("1")), r.formulas[4]);
        EXPECT_TRUE(r.formulas[7 + k].startsWith(QStringLiteral("Col2_%1=").arg(k)));
    }
}

// ---- titles and option formulas ----

struct FilaFormulas {
    // ranuras and titulos map an index to its expected text; indices not listed are not checked.
    const char *nombre;
    Prepara prepara;
    std::map<int, QString> ranuras; // slot -> expected text
    std::map<int, QString> titulos; // title entry -> expected text
};

void PrintTo(const FilaFormulas &f, std::ostream *os)
{
    *os << f.nombre;
}

class FormulasTest : public ::testing::TestWithParam<FilaFormulas> {};

TEST_P(FormulasTest, Slots)
{
    const FilaFormulas &f = GetParam();
    const ResultadoReporte r = ArmarReporte(estado(f.prepara));
    ASSERT_EQ(r.fin, Fin::Reporte) << r.aviso.texto.toStdString();
    // The slot and title lists keep fixed sizes, so every index the rows name is in range.
    ASSERT_EQ(r.formulas.size(), kCantidadFormulas);
    ASSERT_EQ(r.titulos.size(), kCantidadTitulos);
    for (const auto &[i, t] : f.ranuras)
        EXPECT_EQ(r.formulas[i], t) << "slot " << i;
    for (const auto &[i, t] : f.titulos)
        EXPECT_EQ(r.titulos[i], t) << "title " << i;
}

// Header formula of slot 15 for supplier grouping with a business unit: unit code and name, then
// the supplier, or "Sin Proveedor Asociado" when the article has none.
const QString kUnidadHeader = QStringLiteral(
    "PROVEEDOR= \"(\" & {VT_CORVAX.UNEGOCIO} & \" \" & trim({V_TA_UNIDADNEGOCIO.DESCRIPCION}) & \") -\" &  if "
    "isnull({V_MA_ARTICULOS.CUENTAPROVEEDOR}) then \"Sin Proveedor Asociado\" Else  {V_MA_ARTICULOS.CUENTAPROVEEDOR} & "
    "\"   \" & {Vt_Proveedores.RAZON_SOCIAL} ");
// Category grouping; the rows expect it in slot 22 under a summary, not in slot 23.
const QString kCategoria =
    QStringLiteral("Grupo=trim({MA_CUENTASADIC_1.IdCategoria}) & \"- \" &  trim({V_ta_categoria.descripcion}) ");

// TOP rows: the text is trimmed and dots taken as thousands separators, so " 1.000.000 " gives
// 1000000 and "007" gives 7, while an empty box gives 0; off tab 2 slot 20 is empty whatever is
// typed, and a daily summary empties it too. Family-level rows: slot 16 follows the box ("QueNivel
// =" when it is empty) while the subtitle and grouping use level 3 by default.
INSTANTIATE_TEST_SUITE_P(
    Filas, FormulasTest,
    ::testing::Values(
        FilaFormulas{"sin_graficos",
                     [](RankingState &s) { opcion(s, 0); s.ChkIncluyeGrafico = 1; },
                     {{0, ""}, {1, "MonedaOrigen=0"}, {18, "Graficos=''"}, {19, "RESUMIDO=0"}, {21, ""},
                      {24, "ResumenMensual=0"}, {25, kGP}, {26, "DetalleMensual=0"}, {17, "NomRep=''"}},
                     {{0, "NombreEmpresa = ' '"}, {1, "IncluyeGrafico= '0'"}, {2, ""}, {3, ""}, {4, "Parametros = 'En moneda local'"}}},
        FilaFormulas{"torta_y_barras",
                     [](RankingState &s) { opcion(s, 2); s.chkGTorta = 1; s.chkGBarras = 1; s.chkResumido = 1;
                                           // Charts: one letter per chart ticked, torta T, barras
                                           // B, lineas L, in that order; IncluyeGrafico follows
                                           // the charts rather than ChkIncluyeGrafico, '0' in
                                           // sin_graficos though that box is ticked and '-1' here.
                                           // chkResumido, chkFamilias and ChkMonedaOrigen each
                                           // turn their own slot to 1.
                                           s.chkFamilias = 1; s.ChkMonedaOrigen = 1; },
                     {{18, "Graficos='TB'"}, {19, "RESUMIDO=1"}, {21, "AgrFamilia=1"}, {1, "MonedaOrigen=1"}},
                     {{1, "IncluyeGrafico= '-1'"}}},
        FilaFormulas{"barras_y_lineas", [](RankingState &s) { opcion(s, 2); s.chkGBarras = 1; s.chkGLineas = 1; },
                     {{18, "Graficos='BL'"}}, {}},
        FilaFormulas{"empresa_y_titulo",
                     [](RankingState &s) { opcion(s, 0); s.NOMBRE = QStringLiteral("Casa O'Neil");
                                           // The company name has its quote doubled inside the
                                           // quoted literal, 'Casa O''Neil', while the title box
                                           // text reaches slot 17 with its blanks.
                                           s.setCampo(QStringLiteral("Titulo"), QStringLiteral(" Ventas ")); },
                     {{17, "NomRep=' Ventas '"}}, {{0, "NombreEmpresa = 'Casa O''Neil'"}}},
        FilaFormulas{"unidad_de_negocio_principal", [](RankingState &s) { opcion(s, 1); s.ChkUnidadNegocio = 1; },
                     {{25, "GrupoPrincipal={VT_Corvax.Unegocio} & ' ' & {V_TA_UNIDADNEGOCIO.DESCRIPCION}"}, {15, ""}}, {}},
        FilaFormulas{"top_numero", [](RankingState &s) { s.SSTab1 = 2; opcion(s, 8); s.setCampo("TOP", " 25 "); },
                     {{20, "TOP=25"}, {19, ""}, {21, ""}}, {}},
        FilaFormulas{"top_miles", [](RankingState &s) { s.SSTab1 = 2; opcion(s, 8); s.setCampo("TOP", "1.000"); },
                     {{20, "TOP=1000"}}, {}},
        FilaFormulas{"top_millon",
                     [](RankingState &s) { s.SSTab1 = 2; opcion(s, 8); s.setCampo("TOP", " 1.000.000 "); },
                     {{20, "TOP=1000000"}}, {}},
        FilaFormulas{"top_mil_sin_punto", [](RankingState &s) { s.SSTab1 = 2; opcion(s, 8); s.setCampo("TOP", "1000"); },
                     {{20, "TOP=1000"}}, {}},
        FilaFormulas{"top_cero", [](RankingState &s) { s.SSTab1 = 2; opcion(s, 8); s.setCampo("TOP", "0"); },
                     {{20, "TOP=0"}}, {}},
        FilaFormulas{"top_ceros_delante", [](RankingState &s) { s.SSTab1 = 2; opcion(s, 8); s.setCampo("TOP", "007"); },
                     {{20, "TOP=7"}}, {}},
        FilaFormulas{"top_texto_en_otra_pestana",
                     [](RankingState &s) { opcion(s, 0); s.setCampo("TOP", "abc"); }, {{20, ""}}, {}},
        FilaFormulas{"top_vacio", [](RankingState &s) { s.SSTab1 = 2; opcion(s, 8); }, {{20, "TOP=0"}}, {}},
        FilaFormulas{"top_con_resumen_diario",
                     [](RankingState &s) { s.SSTab1 = 2; opcion(s, 8); s.setCampo("TOP", "25"); s.chkRMensual = 1; },
                     {{20, ""}}, {}},
        FilaFormulas{"proveedor_resumen_mensual_encabezado",
                     [](RankingState &s) { opcion(s, 3); s.chkDetalleMensual = 1; s.FrmCantidadVisible = true;
                                           // With the monthly detail and the quantities frame
                                           // visible, a supplier grouping by business unit puts
                                           // kUnidadHeader in slot 15 and the quantity and amount
                                           // flags in 13 and 14; quantities shown without a unit
                                           // give an empty quoted unit in slot 12.
                                           s.ChkUnidadNegocio = 1; s.CHKMuestraCantidades = 1; s.ChkMuestraImportes = 1; },
                     {{15, kUnidadHeader}, {13, "MUESTRACANTIDADES=1"}, {14, "MUESTRAIMPORTES=1"},
                      {27, "MUESTRAUTLPORC=0"}, {28, "MUESTRAUTLPESOS=0"}, {19, "RESUMIDO=1"}, {21, "AgrFamilia=0"},
                      {26, "DetalleMensual=1"}, {24, "ResumenMensual=0"}, {12, "UnidadStock = ''"}}, {}},
        FilaFormulas{"proveedor_resumen_diario_muestra_unegocio",
                     [](RankingState &s) { opcion(s, 3); s.chkRMensual = 1; s.FrmCantidadVisible = true;
                                           // With a daily summary the same grouping shows the unit
                                           // through MUESTRAUNEGOCIO instead of a header;
                                           // quantities are not shown here, and slot 12 is empty.
                                           s.ChkUnidadNegocio = 1; },
                     {{15, "MUESTRAUNEGOCIO=1"}, {24, "ResumenMensual=1"}, {26, "DetalleMensual=0"}, {12, ""}}, {}},
        FilaFormulas{"familias_encabezado",
                     [](RankingState &s) { opcion(s, 7); s.chkDetalleMensual = 1; s.FrmCantidadVisible = true;
                                           // The family grouping's header names the business unit
                                           // alone, with no supplier part.
                                           s.ChkUnidadNegocio = 1; },
                     {{15, "RUBRO= \"(\" & {VT_CORVAX.UNEGOCIO} & \") -\" &  {V_TA_UNIDADNEGOCIO.DESCRIPCION}"}}, {}},
        FilaFormulas{"sin_marco_de_cantidades",
                     [](RankingState &s) { opcion(s, 3); s.chkRMensual = 1; s.FrmCantidadVisible = false; },
                     {{13, ""}, {14, ""}, {15, ""}, {27, ""}, {28, ""}}, {}},
        FilaFormulas{"categoria_resumen_mensual",
                     [](RankingState &s) { opcion(s, 12); s.chkDetalleMensual = 1; },
                     {{22, kCategoria}, {23, "SubTitulo='Por Categoria de Cliente'"}, {26, "DetalleMensual=1"},
                      {19, "RESUMIDO=1"}, {21, "AgrFamilia=0"}, {24, ""}, {25, ""}}, {}},
        // The family groupings keep their grouping and caption with a summary.
        FilaFormulas{"familia_resumen_diario",
                     [](RankingState &s) { opcion(s, 7); s.chkRMensual = 1; },
                     {{22, "SubTitulo='Por Familia'"},
                      {23, "Grupo=trim({VT_FAMILIAS_NIVELES.IdFAMILIA}) + '-' + trim({VT_FAMILIAS_NIVELES.DESCRIPCION})"},
                      {24, "ResumenMensual=1"}, {26, "DetalleMensual=0"}, {19, "RESUMIDO=1"}, {21, "AgrFamilia=0"}}, {}},
        FilaFormulas{"familia_nivel_resumen_mensual",
                     [](RankingState &s) { opcion(s, 9); s.chkDetalleMensual = 1; s.setCampo(QStringLiteral("NivelDeFamilia"), QStringLiteral("2")); },
                     {{16, "QueNivel =2"}, {22, "SubTitulo='Por Familia, Nivel: 2'"},
                      {23, "Grupo={VT_Corvax.Id2} & ' ' & {VT_Corvax.Nivel2}"},
                      {24, "ResumenMensual=0"}, {26, "DetalleMensual=1"}, {19, "RESUMIDO=1"}, {21, "AgrFamilia=0"}}, {}},
        FilaFormulas{"familia_nivel_resumen_diario_nivel_por_omision",
                     [](RankingState &s) { opcion(s, 9); s.chkRMensual = 1; },
                     {{22, "SubTitulo='Por Familia, Nivel: 3'"}, {23, "Grupo={VT_Corvax.Id3} & ' ' & {VT_Corvax.Nivel3}"},
                      {24, "ResumenMensual=1"}, {26, "DetalleMensual=0"}}, {}},
        FilaFormulas{"familia_nivel_sin_resumen",
                     [](RankingState &s) { opcion(s, 9); },
                     {{22, ""}, {23, ""}, {24, ""}, {26, ""}}, {}},
        FilaFormulas{"categoria_resumen_diario",
                     [](RankingState &s) { opcion(s, 12); s.chkRMensual = 1; },
                     {{22, kCategoria}, {24, "ResumenMensual=1"}, {26, ""}}, {}},
        FilaFormulas{"otros_con_campos",
                     [](RankingState &s) { opcion(s, 11); s.txtotro = QStringLiteral(" Fecha Articulo");
                                           // Custom fields: the caption goes to the subtitle as
                                           // typed and the grouping formula to slot 23, with slot
                                           // 15 empty.
                                           s.GrupoOtros = QStringLiteral("{VT_CORVAX.FECHA} & ' ' & {VT_CORVAX.IDARTICULO}"); },
                     {{22, "SubTitulo=' Fecha Articulo'"}, {23, "Grupo={VT_CORVAX.FECHA} & ' ' & {VT_CORVAX.IDARTICULO}"},
                      {15, ""}}, {}},
        FilaFormulas{"nivel_de_familia",
                     [](RankingState &s) { opcion(s, 9); s.setCampo("NivelDeFamilia", " 3 "); },
                     {{16, "QueNivel =3"}, {21, "AgrFamilia=0"}}, {}},
        FilaFormulas{"nivel_de_familia_vacio", [](RankingState &s) { opcion(s, 9); }, {{16, "QueNivel ="}}, {}},
        FilaFormulas{"unidad_de_stock",
                     [](RankingState &s) { opcion(s, 0); s.chkRMensual = 1; s.CHKMuestraCantidades = 1;
                                           // The unit text is trimmed: " KG " gives 'KG'.
                                           s.setCampo("UnidadEquiv", " KG "); },
                     {{12, "UnidadStock = 'KG'"}}, {}},
        // A numeric unit as the equivalences hold it, however it was typed.
        FilaFormulas{"unidad_de_stock_con_cero",
                     [](RankingState &s) { opcion(s, 0); s.chkDetalleMensual = 1; s.CHKMuestraCantidades = 1;
                                           // "04" and " 4" both give '   4': zeros and blanks
                                           // dropped, then right-aligned in four characters.
                                           s.setCampo("UnidadEquiv", "04"); },
                     {{12, "UnidadStock = '   4'"}}, {}},
        FilaFormulas{"unidad_de_stock_con_blanco",
                     [](RankingState &s) { opcion(s, 0); s.chkRMensual = 1; s.CHKMuestraCantidades = 1;
                                           s.setCampo("UnidadEquiv", " 4"); },
                     {{12, "UnidadStock = '   4'"}}, {}},
        FilaFormulas{"unidad_sin_resumen",
                     [](RankingState &s) { opcion(s, 0); s.CHKMuestraCantidades = 1; s.setCampo("UnidadEquiv", "KG"); },
                     {{12, ""}}, {}},
        FilaFormulas{"parametros_fechas",
                     [](RankingState &s) { opcion(s, 0); fechas(s, "01/03/2024", "15/03/2024"); },
                     {}, {{4, "Parametros = 'Fecha desde 01/03/2024 hasta 15/03/2024, En moneda local'"}}},
        FilaFormulas{"parametros_familia_larga",
                     [](RankingState &s) { opcion(s, 0); s.setCampo("FLIA_DESDE", "01*, 02*, 03*, 04*, 05*, 06*"); },
                     {}, {{4, "Parametros = 'Familia 01*, 02*, 03*, 04*, 05*, 06*, En moneda local'"}}},
        FilaFormulas{"parametros_unidades",
                     [](RankingState &s) { opcion(s, 0); s.setCampo("CLIENTE_DESDE", "c1");
                                           // Business units: only ticked items are named, each as
                                           // its code and name with the dash and padding dropped,
                                           // "0001     -   Central" giving "0001 Central", listed
                                           // before the currency.
                                           s.LstUNeg = {{"0001     -   Central", true}, {"0002     -   Norte", false},
                                                        {"0003     -   Sur", true}}; },
                     {}, {{4, "Parametros = 'Cliente c1, Unidades de negocio 0001 Central, 0003 Sur, En moneda local'"}}}),
    [](const ::testing::TestParamInfo<FilaFormulas> &i) { return std::string(i.param.nombre); });

// A level that is not a whole number stops the request with a critical notice and no report file.
TEST(Formulas, FamilyLevelThatIsNotAWholeNumberIsRefused)
{
    const ResultadoReporte r = ArmarReporte(estado([](RankingState &s) {
        opcion(s, 9);
        s.setCampo(QStringLiteral("NivelDeFamilia"), QStringLiteral("2 or 1"));
    }));
    EXPECT_EQ(r.fin, Fin::Detener);
    EXPECT_EQ(r.aviso.texto, QStringLiteral("Nivel de agrupamiento incorrecto"));
    EXPECT_EQ(r.aviso.estilo, vb::vbCritical);
    EXPECT_EQ(r.aviso.titulo, QStringLiteral("Aviso al Operador"));
    EXPECT_TRUE(r.archivoReporte.isEmpty());
}

// A TOP is a whole number or the request stops, whatever it was going to list.
TEST(Formulas, TopThatIsNotAWholeNumberIsRefused)
{
    // Accepted TOP forms are digits, optionally grouped by dots in threes; refused here are
    // decimal commas and points, groups not of three digits, leading or trailing dots, signs, an
    // inner blank, an exponent and a digit character outside 0 to 9 read from UTF-8.
    for (const char *top : {"abc", "1,5", "1.5", "10.00", "1.0000", ".100", "1.", "-3", "+3", "1 000", "1e3", "٣"}) {
        const ResultadoReporte r = ArmarReporte(estado([top](RankingState &s) {
            s.SSTab1 = 2;
            opcion(s, 8);
            s.setCampo(QStringLiteral("TOP"), QString::fromUtf8(top));
        }));
        EXPECT_EQ(r.fin, Fin::Detener) << top;
        EXPECT_EQ(r.aviso.texto, QStringLiteral("TOP incorrecto: ingrese un número entero")) << top;
        EXPECT_EQ(r.aviso.estilo, vb::vbCritical) << top;
        EXPECT_EQ(r.aviso.titulo, QStringLiteral("Aviso al Operador")) << top;
        EXPECT_TRUE(r.archivoReporte.isEmpty()) << top;
    }
}

// ---- statistics plan ----

struct FilaPlan {
    // ejecutar and mensual are the expected plan flags; lineas the progress labels of its steps in
    // order.
    const char *nombre;
    Prepara prepara;
    bool ejecutar;
    bool mensual;
    QStringList lineas;
};

void PrintTo(const FilaPlan &f, std::ostream *os)
{
    *os << f.nombre;
}

class PlanTest : public ::testing::TestWithParam<FilaPlan> {};

TEST_P(PlanTest, Steps)
{
    const FilaPlan &f = GetParam();
    const PlanEstadisticas p = PlanEstadisticasDe(estado(f.prepara));
    EXPECT_EQ(p.ejecutar, f.ejecutar);
    EXPECT_EQ(p.estadisticaMensual, f.mensual);
    QStringList lineas, sql;
    // Labels and SQL are collected separately so the labels compare as one list and the SQL by
    // position.
    for (const PasoEstadisticas &paso : p.pasos) {
        lineas << paso.linea;
        sql << paso.sql;
    }
    EXPECT_EQ(lineas, f.lineas);
    // A first step runs the same stored procedure in every row and a second step its monthly
    // variant; a plan with no steps checks neither.
    if (lineas.size() >= 1) {
        EXPECT_EQ(sql.at(0), QStringLiteral("EXEC QM_RECONS_ESTADISTICAS_PASO1 'V'"));
    }
    if (lineas.size() == 2) {
        EXPECT_EQ(sql.at(1), QStringLiteral("EXEC QM_RECONS_ESTADISTICAS_MES_PASO1 'V'"));
    }
    // Title and wait text do not depend on the state, even when the plan does not run.
    EXPECT_EQ(p.titulo, QStringLiteral("Generando Estadisticas"));
    EXPECT_EQ(p.espere, QStringLiteral("Espere por favor..."));
}

// A full month of article grouping adds the monthly step; grouping by business unit and date, or
// custom fields including the date item, keeps one step, while custom fields without it keep two;
// a period starting on the 2nd, or no period at all, is one step; a non-blank EstHorario sets
// ejecutar false with no steps though the monthly flag stays, and a blank one counts as unset.
INSTANTIATE_TEST_SUITE_P(
    Filas, PlanTest,
    ::testing::Values(FilaPlan{"mes_completo_por_articulo",
                               [](RankingState &s) {
                                   opcion(s, 0);
                                   fechas(s, "01/03/2024", "31/03/2024");
                               },
                               true,
                               true,
                               {"Paso 1 de 2", "Paso 2 de 2"}},
                      FilaPlan{"mes_completo_unegocio_fecha",
                               [](RankingState &s) {
                                   opcion(s, 10);
                                   fechas(s, "01/03/2024", "31/03/2024");
                               },
                               true,
                               false,
                               {"Paso 1 de 1"}},
                      FilaPlan{"mes_completo_otros_con_fecha",
                               [](RankingState &s) {
                                   opcion(s, 11);
                                   // kCampoFecha indexes the date item in LstCampos, the same
                                   // index the captions test reads "Fecha" from.
                                   s.LstCampos[kCampoFecha] = true;
                                   fechas(s, "01/03/2024", "31/03/2024");
                               },
                               true,
                               false,
                               {"Paso 1 de 1"}},
                      FilaPlan{"mes_completo_otros_sin_fecha",
                               [](RankingState &s) {
                                   opcion(s, 11);
                                   s.LstCampos[2] = true;
                                   fechas(s, "01/03/2024", "31/03/2024");
                               },
                               true,
                               true,
                               {"Paso 1 de 2", "Paso 2 de 2"}},
                      FilaPlan{"desde_dia_2",
                               [](RankingState &s) {
                                   opcion(s, 0);
                                   fechas(s, "02/03/2024", "31/03/2024");
                               },
                               true,
                               false,
                               {"Paso 1 de 1"}},
                      FilaPlan{"sin_fechas", [](RankingState &s) { opcion(s, 0); }, true, false, {"Paso 1 de 1"}},
                      FilaPlan{"est_horario",
                               [](RankingState &s) {
                                   opcion(s, 0);
                                   fechas(s, "01/03/2024", "31/03/2024");
                                   s.EstHorario = QStringLiteral("02:00");
                               },
                               false,
                               true,
                               {}},
                      FilaPlan{"est_horario_en_blanco",
                               [](RankingState &s) {
                                   opcion(s, 0);
                                   s.EstHorario = QStringLiteral("  ");
                               },
                               true,
                               false,
                               {"Paso 1 de 1"}}),
    [](const ::testing::TestParamInfo<FilaPlan> &i) { return std::string(i.param.nombre); });

struct FilaMes {
    const char *nombre;
    QString desde, hasta;
    // esperado is EsMesCompleto's answer and hastaDespues the to text it must leave behind.
    bool esperado;
    QString hastaDespues;
};

void PrintTo(const FilaMes &f, std::ostream *os)
{
    *os << f.nombre;
}

class EsMesCompletoTest : public ::testing::TestWithParam<FilaMes> {};

TEST_P(EsMesCompletoTest, Answers)
{
    QString h = GetParam().hasta;
    // The to text is passed by reference and may be rewritten; the third argument is 29/02/2024 in
    // every row.
    EXPECT_EQ(EsMesCompleto(GetParam().desde, h, QDate(2024, 2, 29)), GetParam().esperado);
    EXPECT_EQ(h, GetParam().hastaDespues);
}

// Spans from a 1st to a month end count, across several months too; a start on the 2nd or a blank
// from does not. With from 01/02/2024 and an empty to, the answer is true and the to text is
// filled in as 29/02/2024.
INSTANTIATE_TEST_SUITE_P(Filas, EsMesCompletoTest,
                         ::testing::Values(FilaMes{"marzo", "01/03/2024", "31/03/2024", true, "31/03/2024"},
                                           FilaMes{"marzo_abril", "01/03/2024", "30/04/2024", true, "30/04/2024"},
                                           FilaMes{"enero_a_marzo", "01/01/2024", "31/03/2024", true, "31/03/2024"},
                                           FilaMes{"desde_dia_2", "02/03/2024", "31/03/2024", false, "31/03/2024"},
                                           FilaMes{"hasta_vacio_fin_de_mes", "01/02/2024", "", true, "29/02/2024"},
                                           FilaMes{"desde_invalida", "", "31/03/2024", false, "31/03/2024"}),
                         [](const ::testing::TestParamInfo<FilaMes> &i) { return std::string(i.param.nombre); });

TEST(AsignarTablaReporte, ByTab)
{
    // Tab 1 reads the grouped table and tabs 0 and 2 the plain one; for tab 7 the second argument
    // comes back unchanged.
    EXPECT_EQ(AsignarTablaReporte(0), QStringLiteral("VT_Corvax"));
    EXPECT_EQ(AsignarTablaReporte(1), QStringLiteral("VT_Corvax_grupos"));
    EXPECT_EQ(AsignarTablaReporte(2), QStringLiteral("VT_Corvax"));
    EXPECT_EQ(AsignarTablaReporte(7, QStringLiteral("VT_Corvax_grupos")), QStringLiteral("VT_Corvax_grupos"));
}

TEST(NormalizarFechas, RewritesDayFirst)
{
    // "xx" is no date, so only the from box is rewritten and the to box keeps its text.
    RankingState s = estado([](RankingState &s) { fechas(s, " 1/3/2024", "xx"); });
    NormalizarFechas(s);
    // The box names are read without regard to case.
    EXPECT_EQ(s.campo(QStringLiteral("fecha_desde")), QStringLiteral("01/03/2024"));
    EXPECT_EQ(s.campo(QStringLiteral("fecha_hasta")), QStringLiteral("xx"));
}

// ---- record selection ----

struct FilaSeleccion {
    const char *nombre;
    Prepara prepara;
    // seleccion is checked only when error is empty; otherwise the request must stop with that
    // critical notice.
    QString seleccion;
    QString error; // expected refusal (critical, "Aviso al Operador")
};

void PrintTo(const FilaSeleccion &f, std::ostream *os)
{
    *os << f.nombre;
}

class SeleccionTest : public ::testing::TestWithParam<FilaSeleccion> {};

TEST_P(SeleccionTest, Formula)
{
    const FilaSeleccion &f = GetParam();
    const ResultadoReporte r = ArmarReporte(estado(f.prepara));
    if (f.error.isEmpty()) {
        ASSERT_EQ(r.fin, Fin::Reporte) << r.aviso.texto.toStdString();
        EXPECT_EQ(r.seleccion, f.seleccion) << r.seleccion.toStdString();
    } else {
        EXPECT_EQ(r.fin, Fin::Detener);
        EXPECT_EQ(r.aviso.texto, f.error);
        EXPECT_EQ(r.aviso.estilo, vb::vbCritical);
        EXPECT_EQ(r.aviso.titulo, QStringLiteral("Aviso al Operador"));
    }
}

// Date range as the selection writes it: two blanks before AND and one at the end, with year,
// month and day inside Date().
const QString kFechas =
    QStringLiteral("{VT_Corvax.FECHA} >= Date(2024,03,01)  AND {VT_Corvax.FECHA} <= Date(2024,03,15) ");
// Unit clause when the unit box is hidden: each article's unit against itself, so no unit is
// imposed.
const QString kEquivPlano = QStringLiteral(
    "({S_TA_EQUIV.IDUNIDAD}= {V_MA_ARTICULOS.IDUNIDAD} AND {S_TA_EQUIV.IDUNIDAD_EQUIV}= {V_MA_ARTICULOS.IDUNIDAD})");

// Box names as Latin-1, box texts as UTF-8.
void setc(RankingState &s, const char *caja, const char *texto)
{
    s.setCampo(QString::fromLatin1(caja), QString::fromUtf8(texto));
}

// A comma list becomes parenthesised equalities joined by or, each code quoted: a trailing comma
// adds nothing, an empty middle piece is compared with ''. A from list leaves the to box unread.
// Numeric codes of short fields are right-aligned in four characters ("9" is '   9'), six-digit
// article codes are not padded, and a single marca becomes a range to itself. Filters join with "
// and ", dates first.
INSTANTIATE_TEST_SUITE_P(
    Filas, SeleccionTest,
    ::testing::Values(
        FilaSeleccion{"nada", [](RankingState &s) { opcion(s, 0); }, "", ""},
        FilaSeleccion{"solo_fechas", [](RankingState &s) { opcion(s, 0); fechas(s, "01/03/2024", "15/03/2024"); }, kFechas, ""},
        FilaSeleccion{"mes_completo_lista_de_meses",
                      [](RankingState &s) { opcion(s, 0); fechas(s, "01/03/2024", "31/03/2024"); },
                      "{VT_Corvax.FECHA} >= Date(2024,03,01) and {VT_Corvax.FECHA} <= Date(2024,03,31) and "
                      "({VT_Corvax.Fecha} = '3/2024' )", ""},
        FilaSeleccion{"solo_clientes", [](RankingState &s) { opcion(s, 0); setc(s, "CLIENTE_DESDE", "c1"); },
                      " ({VT_Corvax.CUENTA}='c1')", ""},
        FilaSeleccion{"fechas_y_dos_clientes",
                      [](RankingState &s) { opcion(s, 0); fechas(s, "01/03/2024", "15/03/2024");
                                            // Two clients after the dates: the list follows the
                                            // date range, joined by " and ".
                                            setc(s, "CLIENTE_DESDE", "c1, c2"); },
                      kFechas + " and ({VT_Corvax.CUENTA}='c1' or {VT_Corvax.CUENTA}='c2')", ""},
        FilaSeleccion{"clientes_y_categorias",
                      [](RankingState &s) { opcion(s, 0); setc(s, "CLIENTE_DESDE", "c1"); setc(s, "CATEGORIA_DESDE", "k1"); },
                      " ({VT_Corvax.CUENTA}='c1') and ({MA_CUENTASADIC_1.IdCategoria}='k1')", ""},
        FilaSeleccion{"categorias_agrupando_por_categoria",
                      [](RankingState &s) { opcion(s, 12); setc(s, "CATEGORIA_DESDE", "k1"); },
                      " ({MA_CUENTASADIC.IdCategoria}='k1')", ""},
        FilaSeleccion{"coma_final", [](RankingState &s) { opcion(s, 0); setc(s, "CLIENTE_DESDE", "c1,"); },
                      " ({VT_Corvax.CUENTA}='c1')", ""},
        FilaSeleccion{"pieza_vacia", [](RankingState &s) { opcion(s, 0); setc(s, "CLIENTE_DESDE", "c1,,c3"); },
                      " ({VT_Corvax.CUENTA}='c1' or {VT_Corvax.CUENTA}='' or {VT_Corvax.CUENTA}='c3')", ""},
        FilaSeleccion{"proveedores_y_vendedores",
                      [](RankingState &s) { opcion(s, 0); setc(s, "PROVEEDOR_DESDE", "p1"); setc(s, "VDOR_DESDE", "v1,v2"); },
                      " ({V_MA_ARTICULOS.CUENTAPROVEEDOR}='p1') and ({VT_Corvax.IDVENDEDOR}='v1' or {VT_Corvax.IDVENDEDOR}='v2')", ""},
        FilaSeleccion{"lista_de_articulos",
                      [](RankingState &s) { opcion(s, 0); setc(s, "ARTICULO_DESDE", "A1, A2"); setc(s, "ARTICULO_HASTA", "Z9"); },
                      " ({VT_Corvax.IDARTICULO}='A1' or {VT_Corvax.IDARTICULO}='A2')", ""},
        FilaSeleccion{"rango_de_articulos",
                      [](RankingState &s) { opcion(s, 0); setc(s, "ARTICULO_DESDE", "A1"); setc(s, "ARTICULO_HASTA", "A9"); },
                      "{VT_Corvax.IDARTICULO} >= 'A1'  AND {VT_Corvax.IDARTICULO} <= 'A9' ", ""},
        FilaSeleccion{"rubros_numericos",
                      [](RankingState &s) { opcion(s, 0); setc(s, "RUBRO_DESDE", "9"); setc(s, "RUBRO_HASTA", "10"); },
                      "{V_MA_ARTICULOS.IdRUBRO} >= '   9'  AND {V_MA_ARTICULOS.IdRUBRO} <= '  10' ", ""},
        FilaSeleccion{"articulos_numericos_sin_blancos",
                      [](RankingState &s) { opcion(s, 0); setc(s, "ARTICULO_DESDE", "100001"); setc(s, "ARTICULO_HASTA", "100009"); },
                      "{VT_Corvax.IDARTICULO} >= '100001'  AND {VT_Corvax.IDARTICULO} <= '100009' ", ""},
        FilaSeleccion{"vendedores_numericos", [](RankingState &s) { opcion(s, 0); setc(s, "VDOR_DESDE", "7, 12"); },
                      " ({VT_Corvax.IDVENDEDOR}='   7' or {VT_Corvax.IDVENDEDOR}='  12')", ""},
        FilaSeleccion{"marca_exacta", [](RankingState &s) { opcion(s, 0); setc(s, "MARCA_DESDE", "M1"); },
                      "{V_MA_ARTICULOS.IdTipo} >= 'M1'  AND {V_MA_ARTICULOS.IdTipo} <= 'M1' ", ""},
        FilaSeleccion{"zona_y_provincia_sin_resumen",
                      [](RankingState &s) { opcion(s, 0); setc(s, "ZONA_DESDE", "Z1"); setc(s, "PCIA_DESDE", "B"); }, "", ""},
        FilaSeleccion{"zona_y_provincia_resumen_diario",
                      [](RankingState &s) { opcion(s, 0); s.chkRMensual = 1; setc(s, "ZONA_DESDE", "Z1");
                                            // Province and zone are read only with a summary:
                                            // province as a range, zone only from its from box.
                                            setc(s, "PCIA_DESDE", "B"); setc(s, "PCIA_HASTA", "C"); },
                      "{ma_cuentasadic.PROVINCIA} >= 'B'  AND {ma_cuentasadic.PROVINCIA} <= 'C'  AND "
                      "{ma_cuentasadic_1.ZONA} >= 'Z1' ", ""},
        // Codes as the tables hold them, whatever blanks or zeros were typed.
        FilaSeleccion{"zona_y_provincia_numericas",
                      [](RankingState &s) { opcion(s, 0); s.chkRMensual = 1; setc(s, "ZONA_DESDE", " 3");
                                            // Blanks and leading zeros typed are dropped before
                                            // padding, so " 3" and "03" both become '   3'.
                                            setc(s, "PCIA_DESDE", "03"); setc(s, "PCIA_HASTA", "12"); },
                      "{ma_cuentasadic.PROVINCIA} >= '   3'  AND {ma_cuentasadic.PROVINCIA} <= '  12'  AND "
                      "{ma_cuentasadic_1.ZONA} >= '   3' ", ""},
        FilaSeleccion{"lista_de_zonas_numericas",
                      [](RankingState &s) { opcion(s, 0); s.chkRMensual = 1; setc(s, "ZONA_DESDE", "3, 04,Z1"); },
                      " ({MA_CUENTASADIC_1.ZONA}='   3' or {MA_CUENTASADIC_1.ZONA}='   4' or "
                      "{MA_CUENTASADIC_1.ZONA}='Z1')", ""},
        FilaSeleccion{"rubros_con_ceros",
                      [](RankingState &s) { opcion(s, 0); setc(s, "RUBRO_DESDE", "009"); setc(s, "RUBRO_HASTA", " 10"); },
                      "{V_MA_ARTICULOS.IdRUBRO} >= '   9'  AND {V_MA_ARTICULOS.IdRUBRO} <= '  10' ", ""},
        FilaSeleccion{"lista_de_zonas_resumen_mensual",
                      [](RankingState &s) { opcion(s, 0); s.chkDetalleMensual = 1; fechas(s, "01/03/2024", "31/03/2024");
                                            // A complete month under the monthly detail adds the
                                            // month list '3/2024', the month written without a
                                            // leading zero, before the zone list.
                                            setc(s, "ZONA_DESDE", "Z1,Z2"); },
                      "{VT_Corvax.FECHA} >= Date(2024,03,01) and {VT_Corvax.FECHA} <= "
                      "Date(2024,03,31) and ({VT_Corvax.Fecha} = '3/2024' ) and ({MA_CUENTASADIC_1.ZONA}='Z1' or "
                      "{MA_CUENTASADIC_1.ZONA}='Z2')", ""},
        FilaSeleccion{"unidad_equivalente",
                      [](RankingState &s) { opcion(s, 0); s.chkRMensual = 1; s.CHKMuestraCantidades = 1;
                                            // Either direction of the equivalence table matches:
                                            // the typed unit as the unit or as its equivalent, the
                                            // other side being the article's unit.
                                            setc(s, "UnidadEquiv", "KG"); },
                      "(({S_TA_EQUIV.IDUNIDAD}= 'KG' AND {S_TA_EQUIV.IDUNIDAD_EQUIV} = {V_MA_ARTICULOS.IDUNIDAD}) OR "
                      "({S_TA_EQUIV.IDUNIDAD_EQUIV}= 'KG' AND {S_TA_EQUIV.IDUNIDAD} = {V_MA_ARTICULOS.IDUNIDAD}))", ""},
        // Quantities without a unit to convert to: nothing reads the
        // equivalences, every article counts.
        FilaSeleccion{"cantidades_sin_unidad",
                      [](RankingState &s) { opcion(s, 0); s.chkRMensual = 1; s.CHKMuestraCantidades = 1; }, "", ""},
        FilaSeleccion{"unidad_equivalente_oculta",
                      [](RankingState &s) { opcion(s, 0); s.chkRMensual = 1; s.CHKMuestraCantidades = 1;
                                            // Hiding the unit box keeps a unit clause but drops
                                            // the typed unit, giving kEquivPlano.
                                            setc(s, "UnidadEquiv", "KG");
                                            s.txtfields[s.indiceCaja("UnidadEquiv")].Visible = false; },
                      kEquivPlano, ""},
        FilaSeleccion{"rubros_y_lista_de_meses",
                      [](RankingState &s) { opcion(s, 1); fechas(s, "01/01/2024", "29/02/2024");
                                            // With option 1 and two full months, the rubro range
                                            // comes first and the dates and month list '1/2024' or
                                            // '2/2024' follow in one parenthesised group.
                                            setc(s, "RUBRO_DESDE", "R1"); setc(s, "RUBRO_HASTA", "R5"); },
                      "{V_MA_ARTICULOS.IdRUBRO} >= 'R1'  AND {V_MA_ARTICULOS.IdRUBRO} <= 'R5'  and "
                      "({VT_Corvax.FECHA} >= Date(2024,01,01) and {VT_Corvax.FECHA} <= Date(2024,02,29) and "
                      "({VT_Corvax.Fecha} = '1/2024' or {VT_Corvax.Fecha} = '2/2024' ))", ""},
        FilaSeleccion{"familia_rango_tras_fechas",
                      [](RankingState &s) { opcion(s, 0); fechas(s, "01/03/2024", "15/03/2024");
                                            setc(s, "FLIA_DESDE", "01*"); setc(s, "FLIA_HASTA", "02*"); },
                      kFechas + " and ((Left({v_ma_articulos.IDFAMILIA}, 2) >= '01' and Left({v_ma_articulos.IDFAMILIA}, 2) <= '02' "
                                "and {v_ma_articulos.IDFAMILIA} LIKE '??*'))", ""},
        FilaSeleccion{"familia_lista",
                      [](RankingState &s) { opcion(s, 0); setc(s, "FLIA_DESDE", "01, 02*"); setc(s, "FLIA_HASTA", "09"); },
                      " ({v_ma_articulos.IDFAMILIA} LIKE '01*' or {v_ma_articulos.IDFAMILIA} LIKE '02*')", ""},
        FilaSeleccion{"tab1_vista_de_grupos",
                      [](RankingState &s) { s.SSTab1 = 1; opcion(s, 4); setc(s, "CLIENTE_DESDE", "c1"); },
                      " ({VT_Corvax_grupos.CUENTA}='c1')", ""},
        FilaSeleccion{"unidades_de_negocio",
                      [](RankingState &s) { opcion(s, 0);
                                            // Business units: only ticked items, by code, joined
                                            // by OR inside parentheses.
                                            s.LstUNeg = {{"0001     -   Central", true}, {"0002     -   Norte", false},
                                                         {"0003     -   Sur", true}}; },
                      " ({VT_Corvax.UNEGOCIO} = '0001'  OR {VT_Corvax.UNEGOCIO} = '0003' ) ", ""},
        FilaSeleccion{"unidades_tras_fechas",
                      [](RankingState &s) { opcion(s, 0); fechas(s, "01/03/2024", "15/03/2024");
                                            // After dates the units join with an upper-case AND.
                                            s.LstUNeg = {{"0002     -   Norte", true}}; },
                      kFechas + " AND ({VT_Corvax.UNEGOCIO} = '0002' ) ", ""},
        FilaSeleccion{"lista_de_precios_sola",
                      [](RankingState &s) { opcion(s, 0); s.cboLista2Items << "MAYORISTA"; s.cboLista2ListIndex = 1;
                                            // A price list other than the first item filters on
                                            // its name and on TIPOLISTA 'V'.
                                            s.cboLista2Text = "MAYORISTA"; },
                      " {V_MA_PRECIOS.NOMBRE}= 'MAYORISTA' AND {V_MA_PRECIOS.TIPOLISTA}='V'", ""},
        FilaSeleccion{"lista_de_precios_tras_fechas",
                      [](RankingState &s) { opcion(s, 0); fechas(s, "01/03/2024", "15/03/2024");
                                            // After dates the price-list clause is parenthesised
                                            // and joined with " and ". The rows that follow expect
                                            // refusals: inverted rubros, dates and families, a
                                            // lone impossible from date, a family code with
                                            // letters and an inverted month list.
                                            s.cboLista2Items << "MAYORISTA"; s.cboLista2ListIndex = 1;
                                            s.cboLista2Text = "MAYORISTA"; },
                      kFechas + " and ({V_MA_PRECIOS.NOMBRE}= 'MAYORISTA' AND {V_MA_PRECIOS.TIPOLISTA}='V')", ""},
        FilaSeleccion{"rubros_invertidos",
                      [](RankingState &s) { opcion(s, 0); setc(s, "RUBRO_DESDE", "0005"); setc(s, "RUBRO_HASTA", "0001"); },
                      "", "Desde Mayor que Hasta, Campo : {V_MA_ARTICULOS.IdRUBRO}"},
        FilaSeleccion{"fechas_invertidas",
                      [](RankingState &s) { opcion(s, 0); fechas(s, "15/03/2024", "01/03/2024"); },
                      "", "Fecha Desde Mayor que Hasta , Campo : {VT_Corvax.FECHA}"},
        FilaSeleccion{"fecha_desde_invalida_sola",
                      [](RankingState &s) { opcion(s, 0); fechas(s, "31/02/2024", ""); },
                      "", "Fecha Desde Incorrecta , Campo : {VT_Corvax.FECHA}"},
        FilaSeleccion{"familia_invertida",
                      [](RankingState &s) { opcion(s, 0); setc(s, "FLIA_DESDE", "03*"); setc(s, "FLIA_HASTA", "01*"); },
                      "", "Desde Mayor que Hasta, Campo : {v_ma_articulos.IDFAMILIA}"},
        FilaSeleccion{"familia_con_letras",
                      [](RankingState &s) { opcion(s, 0); setc(s, "FLIA_DESDE", "0A"); setc(s, "FLIA_HASTA", "03"); },
                      "", "Codigo de Familia Incorrecto, Campo : {v_ma_articulos.IDFAMILIA}"},
        FilaSeleccion{"lista_de_meses_invertida",
                      [](RankingState &s) { opcion(s, 0); s.chkDetalleMensual = 1; fechas(s, "01/04/2024", "31/03/2024"); },
                      "", "Fecha Desde Mayor que Hasta , Campo : {VT_Corvax.FECHA}"}),
    [](const ::testing::TestParamInfo<FilaSeleccion> &i) { return std::string(i.param.nombre); });

// Every refusal about a box names it (its DataField), so the window can put
// the focus there; a request that runs names none.
TEST(Seleccion, EachRefusalNamesTheBoxItIsAbout)
{
    // caja is the DataField the refusal must name; an empty one marks the case that must run.
    const struct {
        const char *nombre;
        Prepara prepara;
        const char *caja;
    } casos[] = {
        {"runs", [](RankingState &s) { opcion(s, 0); }, ""},
        {"TOP",
         [](RankingState &s) {
             s.SSTab1 = 2;
             opcion(s, 8);
             setc(s, "TOP", "1,5");
         },
         "TOP"},
        {"family level",
         [](RankingState &s) {
             opcion(s, 9);
             setc(s, "NivelDeFamilia", "x");
         },
         "NivelDeFamilia"},
        {"swapped rubros",
         [](RankingState &s) {
             opcion(s, 0);
             setc(s, "RUBRO_DESDE", "0005");
             setc(s, "RUBRO_HASTA", "0001");
         },
         "RUBRO_DESDE"},
        {"swapped provinces after good rubros",
         [](RankingState &s) {
             opcion(s, 0);
             s.chkRMensual = 1;
             setc(s, "RUBRO_DESDE", "0001");
             setc(s, "RUBRO_HASTA", "0005");
             // Province bounds are read only with a summary, hence chkRMensual; the good rubros
             // show the checks go on past a passing range to the refused one.
             setc(s, "PCIA_DESDE", "9");
             setc(s, "PCIA_HASTA", "1");
         },
         "PCIA_DESDE"},
        {"swapped dates",
         [](RankingState &s) {
             opcion(s, 0);
             fechas(s, "15/03/2024", "01/03/2024");
         },
         "FECHA_DESDE"},
        {"no date",
         [](RankingState &s) {
             opcion(s, 0);
             fechas(s, "31/02/2024", "");
         },
         "FECHA_DESDE"},
        {"swapped families",
         [](RankingState &s) {
             opcion(s, 0);
             setc(s, "FLIA_DESDE", "03*");
             setc(s, "FLIA_HASTA", "01*");
         },
         "FLIA_DESDE"},
        {"from family no code",
         [](RankingState &s) {
             opcion(s, 0);
             setc(s, "FLIA_DESDE", "0A");
             setc(s, "FLIA_HASTA", "03");
         },
         "FLIA_DESDE"},
        {"to family no code",
         [](RankingState &s) {
             opcion(s, 0);
             setc(s, "FLIA_DESDE", "01");
             setc(s, "FLIA_HASTA", "0A");
         },
         "FLIA_HASTA"},
        {"month list past the fiscal year",
         [](RankingState &s) {
             opcion(s, 0);
             s.chkDetalleMensual = 1;
             // 01/01/2025 lies after the fiscal-year end 31/12/2024 set by estado, so the month
             // list it would open is refused.
             fechas(s, "01/01/2025", "");
         },
         "FECHA_DESDE"},
        {"comparative without from date",
         [](RankingState &s) {
             opcion(s, 0);
             s.ChkComparativo = 1;
             fechas(s, "", "31/03/2024");
         },
         "FECHA_DESDE"},
        {"comparative without to date",
         [](RankingState &s) {
             opcion(s, 0);
             s.ChkComparativo = 1;
             fechas(s, "01/03/2024", "");
         },
         "FECHA_Hasta"},
        {"comparative over a month",
         [](RankingState &s) {
             opcion(s, 0);
             s.ChkComparativo = 1;
             // 01/01 to 02/02 is 32 days, over the comparative's one-month limit.
             fechas(s, "01/01/2024", "02/02/2024");
         },
         "FECHA_DESDE"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const ResultadoReporte r = ArmarReporte(estado(c.prepara));
        // A case with no box must produce the report and any other must stop; cajaAviso must equal
        // the box name exactly, case included.
        EXPECT_EQ(r.fin == Fin::Reporte, !*c.caja) << r.aviso.texto.toStdString();
        EXPECT_EQ(r.cajaAviso, QLatin1String(c.caja)) << r.aviso.texto.toStdString();
    }
}

TEST(Seleccion, BlankPriceListComboGetsListaBaseOnce)
{
    // With nothing chosen in the price combo, the build selects LISTA BASE at index 0 without
    // adding it again; no price-list clause is written and the default report file is used.
    const ResultadoReporte a = ArmarReporte(estado([](RankingState &s) {
        opcion(s, 0);
        s.cboLista2Items = {QStringLiteral("LISTA BASE"), QStringLiteral("MAYORISTA")};
        s.cboLista2ListIndex = -1;
        s.cboLista2Text.clear();
    }));
    EXPECT_EQ(a.cboLista2Items, (QStringList{"LISTA BASE", "MAYORISTA"}));
    EXPECT_EQ(a.cboLista2ListIndex, 0);
    EXPECT_EQ(a.seleccion, QString());
    EXPECT_EQ(a.archivoReporte, QStringLiteral("RPTS_CORVAXIS/CorvaxG.RPT"));

    // With an empty combo LISTA BASE is added once and chosen, and slot 5 does not read the
    // price-list view.
    const ResultadoReporte b = ArmarReporte(estado([](RankingState &s) {
        opcion(s, 0);
        s.cboLista2Items.clear();
        s.cboLista2ListIndex = -1;
        s.cboLista2Text.clear();
    }));
    EXPECT_EQ(b.cboLista2Items, QStringList{QStringLiteral("LISTA BASE")});
    EXPECT_EQ(b.cboLista2ListIndex, 0);
    EXPECT_FALSE(b.formulas[5].contains(QStringLiteral("v_ma_precios")));
}

// ---- typed text cannot add conditions ----

// Conditions of a formula: comparisons and LIKE tests outside literals.
int condiciones(const QString &f, bool *bienFormada)
{
    // Counts the conditions of a formula outside its literals: each '=' counts once, so >= and <=
    // count too, and each " LIKE " with blanks on both sides, in any case. Literals open with ' or
    // " and close with the same quote, a doubled quote standing for one character inside them. An
    // unclosed literal clears bienFormada and returns the count so far. For {A}='x''y' or {B}>='1'
    // the answer is 2.
    int n = 0;
    *bienFormada = true;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            for (;; ++j) {
                if (j >= f.size()) {
                    *bienFormada = false;
                    return n;
                }
                // A doubled closing quote is an escaped quote, so the scan steps over both and
                // stays inside the literal.
                if (f.at(j) == c) {
                    if (j + 1 < f.size() && f.at(j + 1) == c) {
                        ++j;
                        continue;
                    }
                    break;
                }
            }
            // Resume after the closing quote, so nothing inside the literal is counted.
            i = j;
            continue;
        }
        if (c == QLatin1Char('='))
            ++n;
        // The leading blank keeps a word that merely ends in like from counting.
        if (f.mid(i, 6).compare(QLatin1String(" LIKE "), Qt::CaseInsensitive) == 0)
            ++n;
    }
    return n;
}

// pone types a value into one box or control; textoCompleto is false where the value is not
// expected to reach any text whole, so only the condition counts are checked.
struct FilaInyeccion {
    const char *nombre;
    std::function<void(RankingState &, const QString &)> pone;
    bool textoCompleto = true; // the whole value reaches a formula
};

void PrintTo(const FilaInyeccion &f, std::ostream *os)
{
    *os << f.nombre;
}

class InyeccionTest : public ::testing::TestWithParam<FilaInyeccion> {};

TEST_P(InyeccionTest, SameNumberOfConditions)
{
    // The value malo carries quotes, a field reference, equalities and stray braces; it may reach
    // the texts only as the content of a literal.
    const QString malo = QStringLiteral("x' or {VT_Corvax.CUENTA} = 'y' or '1'='1} {");
    auto armar = [&](const QString &v) {
        return ArmarReporte(estado([&](RankingState &s) {
            opcion(s, 0);
            // The daily summary and shown quantities make the province, zone and unit boxes part
            // of the selection.
            s.chkRMensual = 1;
            s.CHKMuestraCantidades = 1;
            GetParam().pone(s, v);
        }));
    };
    // A plain value first gives the condition count with nothing unusual typed, and it must be at
    // least one.
    const ResultadoReporte bueno = armar(QStringLiteral("abc"));
    const ResultadoReporte inyectado = armar(malo);
    ASSERT_EQ(bueno.fin, Fin::Reporte) << bueno.aviso.texto.toStdString();
    ASSERT_EQ(inyectado.fin, Fin::Reporte) << inyectado.aviso.texto.toStdString();
    bool ok1 = false, ok2 = false;
    const int n1 = condiciones(bueno.seleccion, &ok1);
    const int n2 = condiciones(inyectado.seleccion, &ok2);
    EXPECT_TRUE(ok1 && ok2) << inyectado.seleccion.toStdString();
    EXPECT_GT(n1, 0);
    // The same count with malo means every quote it carries stayed inside a single literal.
    EXPECT_EQ(n1, n2) << inyectado.seleccion.toStdString();
    const QString todo =
        inyectado.seleccion + inyectado.formulas.join(QLatin1Char('|')) + inyectado.titulos.join(QLatin1Char('|'));
    if (GetParam().textoCompleto) {
        // Escaping doubles each single quote; braces and equals signs stay as typed inside the
        // literal.
        EXPECT_TRUE(todo.contains(QStringLiteral("x'' or {VT_Corvax.CUENTA} = ''y'' or ''1''=''1} {")))
            << todo.toStdString();
    }
    // Every slot and title stays one literal per quoted value.
    for (const QString &t : inyectado.formulas + inyectado.titulos) {
        bool ok = false;
        condiciones(t, &ok);
        EXPECT_TRUE(ok) << t.toStdString();
    }
}

void caja(RankingState &s, const char *c, const QString &v)
{
    // Box text passes as given, so malo reaches setCampo unchanged.
    s.setCampo(QString::fromLatin1(c), v);
}

// Each row puts the value in one place: a filter box, both family boxes, the unit box, the
// price-list combo, a business-unit item, or the title and company name with a client typed so the
// selection is not empty.
INSTANTIATE_TEST_SUITE_P(
    Filas, InyeccionTest,
    ::testing::Values(
        FilaInyeccion{"cliente", [](RankingState &s, const QString &v) { caja(s, "CLIENTE_DESDE", v); }},
        FilaInyeccion{"categoria", [](RankingState &s, const QString &v) { caja(s, "CATEGORIA_DESDE", v); }},
        FilaInyeccion{"proveedor", [](RankingState &s, const QString &v) { caja(s, "PROVEEDOR_DESDE", v); }},
        FilaInyeccion{"vendedor", [](RankingState &s, const QString &v) { caja(s, "VDOR_DESDE", v); }},
        FilaInyeccion{"articulo_desde", [](RankingState &s, const QString &v) { caja(s, "ARTICULO_DESDE", v); }},
        FilaInyeccion{"rubro_hasta", [](RankingState &s, const QString &v) { caja(s, "RUBRO_HASTA", v); }},
        FilaInyeccion{"marca", [](RankingState &s, const QString &v) { caja(s, "MARCA_DESDE", v); }},
        FilaInyeccion{"provincia", [](RankingState &s, const QString &v) { caja(s, "PCIA_DESDE", v); }},
        FilaInyeccion{"zona", [](RankingState &s, const QString &v) { caja(s, "ZONA_DESDE", v); }},
        FilaInyeccion{"familia_igual",
                      [](RankingState &s, const QString &v) {
                          caja(s, "FLIA_DESDE", v);
                          caja(s, "FLIA_HASTA", v);
                      }},
        FilaInyeccion{"unidad_equivalente", [](RankingState &s, const QString &v) { caja(s, "UnidadEquiv", v); }},
        FilaInyeccion{"lista_de_precios",
                      [](RankingState &s, const QString &v) {
                          s.cboLista2Items << v;
                          s.cboLista2ListIndex = 1;
                          s.cboLista2Text = v;
                      }},
        FilaInyeccion{"unidad_de_negocio",
                      [](RankingState &s, const QString &v) {
                          s.LstUNeg = {{v, true}};
                      },
                      false},
        FilaInyeccion{"titulo_y_empresa",
                      [](RankingState &s, const QString &v) {
                          caja(s, "Titulo", v);
                          s.NOMBRE = v;
                          caja(s, "CLIENTE_DESDE", "c1");
                      }}),
    [](const ::testing::TestParamInfo<FilaInyeccion> &i) { return std::string(i.param.nombre); });

// ---- comparative ----

TEST(Comparativo, GroupingByHeadingRewritesTheSlots)
{
    // Rubro grouping under the comparative clears the column slots and slots 23 to 25, moves the
    // grouping to slot 26 with the comparative view's rubro fields, passes the period as @FHD and
    // @FHH parameters, and turns a family range of one code into a single LIKE.
    const ResultadoReporte r = ArmarReporte(estado([](RankingState &s) {
        opcion(s, 1);
        s.ChkComparativo = 1;
        fechas(s, "01/03/2024", "31/03/2024");
        s.setCampo(QStringLiteral("FLIA_DESDE"), QStringLiteral("01*"));
        s.setCampo(QStringLiteral("FLIA_HASTA"), QStringLiteral("01*"));
    }));
    ASSERT_EQ(r.fin, Fin::Reporte) << r.aviso.texto.toStdString();
    for (int i : {2, 3, 4, 5, 23, 24, 25})
        EXPECT_TRUE(r.formulas[i].isEmpty()) << i;
    EXPECT_EQ(r.formulas[26], QStringLiteral("Grupo={Vt_Corvax.IdRubro} + ' ' +  {Vt_Corvax.DescripcionRubro}"));
    EXPECT_EQ(r.formulas[22], QStringLiteral("SubTitulo='Por Rubro de Artículo'"));
    EXPECT_EQ(r.archivoReporte, QStringLiteral("RPTS_CORVAXIS/CorvaxComparativo.RPT"));
    EXPECT_EQ(r.parametros, (QStringList{"@FHD;01/03/2024;TRUE", "@FHH;31/03/2024;TRUE"}));
    EXPECT_EQ(r.seleccion,
              QStringLiteral("{VT_Corvax.FECHA} >= Date(2024,03,01)  AND {VT_Corvax.FECHA} <= Date(2024,03,31)  "
                             "and ( {VT_Corvax.IDFAMILIA} LIKE '01*')"));
}

// Every filter the parameters line shows applies to the comparative: the
// comma lists, and zones and provinces without a summary.
TEST(Comparativo, AppliesTheListFilters)
{
    // Under the comparative the province applies without a summary, as a lower bound only since
    // its to box is blank; the supplier is read from the view rather than the article view, and
    // short numeric codes are padded as elsewhere.
    const ResultadoReporte r = ArmarReporte(estado([](RankingState &s) {
        opcion(s, 2);
        s.ChkComparativo = 1;
        fechas(s, "01/03/2024", "31/03/2024");
        s.setCampo(QStringLiteral("CLIENTE_DESDE"), QStringLiteral("C1,C2"));
        s.setCampo(QStringLiteral("CATEGORIA_DESDE"), QStringLiteral("2"));
        s.setCampo(QStringLiteral("PROVEEDOR_DESDE"), QStringLiteral("P1"));
        s.setCampo(QStringLiteral("ARTICULO_DESDE"), QStringLiteral("A1,A2"));
        s.setCampo(QStringLiteral("ZONA_DESDE"), QStringLiteral("1,3"));
        s.setCampo(QStringLiteral("PCIA_DESDE"), QStringLiteral("2"));
        s.setCampo(QStringLiteral("VDOR_DESDE"), QStringLiteral("5"));
    }));
    ASSERT_EQ(r.fin, Fin::Reporte) << r.aviso.texto.toStdString();
    EXPECT_EQ(r.seleccion,
              QStringLiteral("{VT_Corvax.FECHA} >= Date(2024,03,01)  AND {VT_Corvax.FECHA} <= Date(2024,03,31)  AND "
                             "{ma_cuentasadic.PROVINCIA} >= '   2' "
                             " and ({VT_Corvax.CUENTA}='C1' or {VT_Corvax.CUENTA}='C2')"
                             " and ({MA_CUENTASADIC_1.IdCategoria}='   2')"
                             " and ({VT_Corvax.CUENTAPROVEEDOR}='P1')"
                             " and ({VT_Corvax.IDARTICULO}='A1' or {VT_Corvax.IDARTICULO}='A2')"
                             " and ({MA_CUENTASADIC_1.ZONA}='   1' or {MA_CUENTASADIC_1.ZONA}='   3')"
                             " and ({VT_Corvax.IDVENDEDOR}='   5')"));
}

// ---- the parameters line states exactly the filters the selection applies ----

struct FilaParametros {
    const char *nombre;
    Prepara prepara;
    QString parametros;   // title entry 4
    QStringList leidos;   // fields the selection reads
    QStringList noLeidos; // fields it does not
};

void PrintTo(const FilaParametros &f, std::ostream *os)
{
    *os << f.nombre;
}

class ParametrosTest : public ::testing::TestWithParam<FilaParametros> {};

// The line is compared whole, quoted; fields are looked up case-insensitively anywhere in the
// selection.
TEST_P(ParametrosTest, StateWhatTheSelectionApplies)
{
    const FilaParametros &f = GetParam();
    const ResultadoReporte r = ArmarReporte(estado(f.prepara));
    ASSERT_EQ(r.fin, Fin::Reporte) << r.aviso.texto.toStdString();
    EXPECT_EQ(r.titulos[4], QStringLiteral("Parametros = '") + f.parametros + QLatin1Char('\''));
    for (const QString &c : f.leidos)
        EXPECT_TRUE(r.seleccion.contains(c, Qt::CaseInsensitive)) << c.toStdString() << "\n"
                                                                  << r.seleccion.toStdString();
    for (const QString &c : f.noLeidos)
        EXPECT_FALSE(r.seleccion.contains(c, Qt::CaseInsensitive)) << c.toStdString() << "\n"
                                                                   << r.seleccion.toStdString();
}

// Every filter box typed, province and zone as ranges.
void todasLasCajas(RankingState &s)
{
    // Every box typed. Province and zone are read only with a summary or the comparative, and the
    // sale-condition boxes never, so the rows below differ in just those parts of the line.
    opcion(s, 0);
    fechas(s, "01/01/2025", "31/01/2025");
    setc(s, "ARTICULO_DESDE", "A1");
    setc(s, "ARTICULO_HASTA", "A9");
    setc(s, "RUBRO_DESDE", "1");
    setc(s, "RUBRO_HASTA", "5");
    setc(s, "CLIENTE_DESDE", "C1");
    setc(s, "PROVEEDOR_DESDE", "P1");
    setc(s, "FLIA_DESDE", "01");
    setc(s, "FLIA_HASTA", "02");
    setc(s, "VDOR_DESDE", "3");
    setc(s, "CpraVta_DESDE", "1");
    setc(s, "CpraVta_HASTA", "2");
    setc(s, "PCIA_DESDE", "1");
    setc(s, "PCIA_HASTA", "1");
    setc(s, "ZONA_DESDE", "2");
    setc(s, "ZONA_HASTA", "22");
    setc(s, "MARCA_DESDE", "4");
    setc(s, "CATEGORIA_DESDE", "7");
}

// Common head of the line, in the order it lists filters; families gain their asterisk, "01" typed
// being stated "01*".
const QString kTodasSinCliente = QStringLiteral(
    "Artículo desde A1 hasta A9, Fecha desde 01/01/2025 hasta 31/01/2025, Rubro desde 1 hasta 5, Cliente C1, "
    "Proveedor P1, Familia desde 01* hasta 02*, Vendedor 3");

// The line always closes with the currency: "En moneda local", or "En moneda origen" when
// ChkMonedaOrigen is ticked.
INSTANTIATE_TEST_SUITE_P(
    Filas, ParametrosTest,
    ::testing::Values(
        // Province and zone typed while a summary was ticked, then unticked:
        // the selection leaves them out, and so does the line.
        FilaParametros{"provincia_y_zona_sin_resumen",
                       [](RankingState &s) {
                           opcion(s, 0);
                           fechas(s, "01/01/2025", "31/01/2025");
                           setc(s, "PCIA_DESDE", "1");
                           setc(s, "PCIA_HASTA", "1");
                           setc(s, "ZONA_DESDE", "2");
                           setc(s, "ZONA_HASTA", "22");
                           // chkResumido is not one of the summaries that bring in province and
                           // zone.
                           s.chkResumido = 1;
                       },
                       "Fecha desde 01/01/2025 hasta 31/01/2025, En moneda local",
                       {"{VT_Corvax.FECHA}"},
                       {"PROVINCIA", "ZONA"}},
        FilaParametros{"provincia_y_zona_con_resumen_mensual",
                       [](RankingState &s) {
                           opcion(s, 0);
                           fechas(s, "01/01/2025", "31/01/2025");
                           setc(s, "PCIA_DESDE", "1");
                           setc(s, "PCIA_HASTA", "1");
                           setc(s, "ZONA_DESDE", "2");
                           setc(s, "ZONA_HASTA", "22");
                           // The monthly detail is one of them, so both ranges are selected and
                           // stated.
                           s.chkDetalleMensual = 1;
                       },
                       "Fecha desde 01/01/2025 hasta 31/01/2025, Pcia. desde 1 hasta 1, Zona desde 2 hasta 22, "
                       "En moneda local",
                       {"{ma_cuentasadic.PROVINCIA}", "{ma_cuentasadic_1.ZONA}"},
                       {}},
        // Every box: the sale condition is no filter of the statistics.
        FilaParametros{"todas_las_cajas_sin_resumen",
                       todasLasCajas,
                       kTodasSinCliente + QStringLiteral(", Marca 4, Categoría 7, En moneda local"),
                       {"IDARTICULO", "{VT_Corvax.FECHA}", "IdRUBRO", "CUENTA", "CUENTAPROVEEDOR", "IDFAMILIA",
                        "IDVENDEDOR", "IdTipo", "IdCategoria"},
                       {"PROVINCIA", "ZONA", "CPRA_VTA"}},
        FilaParametros{"todas_las_cajas_con_resumen_diario",
                       [](RankingState &s) {
                           todasLasCajas(s);
                           s.chkRMensual = 1;
                       },
                       kTodasSinCliente
                           + QStringLiteral(", Pcia. desde 1 hasta 1, Zona desde 2 hasta 22, Marca 4, Categoría 7, "
                                            "En moneda local"),
                       {"PROVINCIA", "ZONA"},
                       {"CPRA_VTA"}},
        FilaParametros{"todas_las_cajas_comparativo",
                       [](RankingState &s) {
                           // The comparative reads province and zone as a summary does.
                           todasLasCajas(s);
                           s.ChkComparativo = 1;
                           s.ChkMonedaOrigen = 1;
                       },
                       kTodasSinCliente
                           + QStringLiteral(", Pcia. desde 1 hasta 1, Zona desde 2 hasta 22, Marca 4, Categoría 7, "
                                            "En moneda origen"),
                       {"PROVINCIA", "ZONA"},
                       {"CPRA_VTA"}},
        // A list in the from box: the to box is not read, nor stated.
        FilaParametros{"lista_de_articulos_con_hasta",
                       [](RankingState &s) {
                           // The family list is stated with asterisks added, and the to boxes "Z9"
                           // and "09" appear nowhere.
                           opcion(s, 0);
                           setc(s, "ARTICULO_DESDE", "A1,A2");
                           setc(s, "ARTICULO_HASTA", "Z9");
                           setc(s, "FLIA_DESDE", "01,02");
                           setc(s, "FLIA_HASTA", "09");
                       },
                       "Artículo A1, A2, Familia 01*, 02*, En moneda local",
                       {"'A1'", "'A2'", "'01*'", "'02*'"},
                       {"Z9", "09"}},
        FilaParametros{"lista_de_zonas_sin_resumen",
                       [](RankingState &s) {
                           // A zone list without a summary is neither selected nor stated, leaving
                           // only the currency.
                           opcion(s, 2);
                           setc(s, "ZONA_DESDE", "1, 3");
                       },
                       "En moneda local",
                       {},
                       {"ZONA"}},
        FilaParametros{"lista_de_zonas_con_resumen",
                       [](RankingState &s) {
                           opcion(s, 2);
                           s.chkRMensual = 1;
                           setc(s, "ZONA_DESDE", "1, 3");
                       },
                       "Zona 1, 3, En moneda local",
                       {"{MA_CUENTASADIC_1.ZONA}='   1'"},
                       {}},
        // The unit the quantities are converted to restricts the articles.
        FilaParametros{"unidad_de_medida",
                       [](RankingState &s) {
                           // With the monthly detail and no dates, the line also states the
                           // default period from 01/01/1980 to the fiscal-year end; the unit is
                           // stated as its code, then its name.
                           opcion(s, 2);
                           s.chkDetalleMensual = 1;
                           s.CHKMuestraCantidades = 1;
                           setc(s, "UnidadEquiv", "4");
                           s.nombreUnidadEquiv = QStringLiteral("CAJA X 12");
                       },
                       "Fecha desde 01/01/1980 hasta 31/12/2024, Unidad de medida 4 CAJA X 12, En moneda local",
                       {"{S_TA_EQUIV.IDUNIDAD}= '   4'"},
                       {}},
        FilaParametros{"unidad_de_medida_en_caja_oculta",
                       [](RankingState &s) {
                           opcion(s, 2);
                           s.chkDetalleMensual = 1;
                           s.CHKMuestraCantidades = 1;
                           setc(s, "UnidadEquiv", "4");
                           // A hidden unit box is neither stated nor selected.
                           s.txtfields[s.indiceCaja(QStringLiteral("UnidadEquiv"))].Visible = false;
                       },
                       "Fecha desde 01/01/1980 hasta 31/12/2024, En moneda local",
                       {},
                       {"'   4'"}},
        // The unit by its code as the tables hold it.
        FilaParametros{"unidad_de_medida_con_cero",
                       [](RankingState &s) {
                           opcion(s, 2);
                           s.chkRMensual = 1;
                           s.CHKMuestraCantidades = 1;
                           setc(s, "UnidadEquiv", "04");
                           // "04" is stated as 4 and selected as '   4'.
                           s.nombreUnidadEquiv = QStringLiteral("CAJA X 12");
                       },
                       "Unidad de medida 4 CAJA X 12, En moneda local",
                       {"{S_TA_EQUIV.IDUNIDAD}= '   4'"},
                       {}},
        // A family from box alone, or the same code twice, is that family.
        FilaParametros{"familia_sola",
                       [](RankingState &s) {
                           opcion(s, 0);
                           // A lone from box stands for that family and those under it.
                           setc(s, "FLIA_DESDE", "01");
                       },
                       "Familia 01*, En moneda local",
                       {"LIKE '01*'"},
                       {"LIKE '02*'"}},
        FilaParametros{"familia_igual_en_ambas",
                       [](RankingState &s) {
                           opcion(s, 0);
                           setc(s, "FLIA_DESDE", "0102*");
                           setc(s, "FLIA_HASTA", "0102*");
                       },
                       "Familia 0102*, En moneda local",
                       {"LIKE '0102*'"},
                       {}},
        FilaParametros{"familia_con_asterisco_y_sin_el",
                       [](RankingState &s) {
                           opcion(s, 0);
                           setc(s, "FLIA_DESDE", "01*");
                           // "01*" and "01" are the same family, so the range collapses to one.
                           setc(s, "FLIA_HASTA", "01");
                       },
                       "Familia 01*, En moneda local",
                       {"LIKE '01*'"},
                       {"LIKE '02*'"}},
        FilaParametros{"familia_desde_hasta",
                       [](RankingState &s) {
                           // Different codes make a range, stated with both asterisks.
                           opcion(s, 0);
                           setc(s, "FLIA_DESDE", "01");
                           setc(s, "FLIA_HASTA", "03");
                       },
                       "Familia desde 01* hasta 03*, En moneda local",
                       {},
                       {}},
        // Lists typed without blanks read whole, one code after ", ".
        FilaParametros{"listas_largas_enteras",
                       [](RankingState &s) {
                           opcion(s, 0);
                           setc(s, "CLIENTE_DESDE", "C01,C02, C03 ,C04,");
                           // Pieces are trimmed and empty ones dropped, so "C01,C02, C03 ,C04," is
                           // stated "C01, C02, C03, C04".
                           setc(s, "FLIA_DESDE", "0101,0102,0103,0104,0105,0106,0107,0108,0109,0110");
                       },
                       "Cliente C01, C02, C03, C04, Familia 0101*, 0102*, 0103*, 0104*, 0105*, 0106*, 0107*, 0108*, "
                       "0109*, 0110*, En moneda local",
                       {"'C03'", "'0110*'"},
                       {}},
        // Each code as the report reads it, once: the codes of a list the
        // database finds equal ("1", "01" and "001" of a salesman; "C1" and
        // "c1") once, a short code without its zeros, a code of letters as
        // the window found its table holds it.
        FilaParametros{"codigos_como_se_leen",
                       [](RankingState &s) {
                           opcion(s, 0);
                           // "1", "01" and "001" pad to the same '   1' and are stated once, as 1.
                           setc(s, "VDOR_DESDE", "1, 01, 001");
                           // Duplicates compared without regard to case keep the first spelling:
                           // C00001 once, and c00002 rather than C00002.
                           setc(s, "CLIENTE_DESDE", "C00001, C00001, c00002, C00002");
                           setc(s, "MARCA_DESDE", "002");
                           setc(s, "RUBRO_DESDE", "01");
                           setc(s, "RUBRO_HASTA", "007");
                           setc(s, "PROVEEDOR_DESDE", "p1");
                           // A code stored for the box under ClaveCodigoGuardado replaces the
                           // typed text, so "p1" is stated as P1.
                           s.codigosGuardados.insert(
                               ClaveCodigoGuardado(QStringLiteral("PROVEEDOR_DESDE"), QStringLiteral("p1")),
                               QStringLiteral("P1"));
                       },
                       "Rubro desde 1 hasta 7, Cliente C00001, c00002, Proveedor P1, Vendedor 1, Marca 2, "
                       "En moneda local",
                       {"'   1'", "'   2'"},
                       {}},
        // A monthly summary's month list: the end it applies is stated.
        FilaParametros{"resumen_mensual_sin_hasta",
                       [](RankingState &s) {
                           opcion(s, 2);
                           s.chkDetalleMensual = 1;
                           // With no to date the month list ends at the fiscal-year end, here
                           // 31/12/2025, so 1/2026 is not listed.
                           fechas(s, "01/12/2025", "");
                           s.finEjercicio = QDate(2025, 12, 31);
                       },
                       "Fecha desde 01/12/2025 hasta 31/12/2025, En moneda local",
                       {"'12/2025'"},
                       {"'1/2026'"}},
        FilaParametros{"resumen_mensual_sin_fechas",
                       [](RankingState &s) {
                           // No dates at all: the list starts at 01/01/1980, so '1/1980' opens the
                           // month list.
                           opcion(s, 2);
                           s.chkDetalleMensual = 1;
                           s.finEjercicio = QDate(2025, 12, 31);
                       },
                       "Fecha desde 01/01/1980 hasta 31/12/2025, En moneda local",
                       {"'1/1980'"},
                       {}},
        // The price list of the second column's prices is named.
        FilaParametros{"lista_de_precios",
                       [](RankingState &s) {
                           opcion(s, 2);
                           s.cboLista2Items = {QStringLiteral("LISTA BASE"), QStringLiteral("MAYORISTA")};
                           s.cboLista2ListIndex = 1;
                           s.cboLista2Text = QStringLiteral("MAYORISTA");
                       },
                       "Lista de precios MAYORISTA, En moneda local",
                       {"{V_MA_PRECIOS.NOMBRE}= 'MAYORISTA'"},
                       {}},
        FilaParametros{"lista_base",
                       [](RankingState &s) {
                           opcion(s, 2);
                           s.cboLista2Items = {QStringLiteral("LISTA BASE"), QStringLiteral("MAYORISTA")};
                           s.cboLista2ListIndex = 0;
                           // The base list is neither stated nor selected.
                           s.cboLista2Text = QStringLiteral("LISTA BASE");
                       },
                       "En moneda local",
                       {},
                       {"V_MA_PRECIOS"}},
        FilaParametros{"unidad_sin_resumen",
                       [](RankingState &s) {
                           opcion(s, 2);
                           s.CHKMuestraCantidades = 1;
                           // Without a summary the unit is not applied.
                           setc(s, "UnidadEquiv", "4");
                       },
                       "En moneda local",
                       {},
                       {"S_TA_EQUIV"}}),
    [](const ::testing::TestParamInfo<FilaParametros> &i) { return std::string(i.param.nombre); });

struct FilaComparativo {
    const char *nombre;
    Prepara prepara;
    // fin, aviso, estilo and titulo describe the expected outcome and notice; archivo is the
    // report file, empty on refusal; ranuras the slots checked.
    Fin fin;
    QString aviso;
    int estilo;
    QString titulo;
    QString archivo;
    std::map<int, QString> ranuras;
};

void PrintTo(const FilaComparativo &f, std::ostream *os)
{
    *os << f.nombre;
}

class ComparativoTest : public ::testing::TestWithParam<FilaComparativo> {};

TEST_P(ComparativoTest, Runs)
{
    const FilaComparativo &f = GetParam();
    const ResultadoReporte r = ArmarReporte(estado([&](RankingState &s) {
        s.ChkComparativo = 1;
        opcion(s, 0);
        // Comparative and option 0 are set first so the row's preparation can replace the option.
        f.prepara(s);
    }));
    EXPECT_EQ(r.fin, f.fin);
    EXPECT_EQ(r.aviso.texto, f.aviso);
    EXPECT_EQ(r.aviso.estilo, f.estilo);
    EXPECT_EQ(r.aviso.titulo, f.titulo);
    EXPECT_EQ(r.archivoReporte, f.archivo);
    for (const auto &[i, t] : f.ranuras)
        EXPECT_EQ(r.formulas[i], t) << "slot " << i;
}

const QString kComp = QStringLiteral("RPTS_CORVAXIS/CorvaxComparativo.RPT");
const QString kCompNivel = QStringLiteral("RPTS_CORVAXIS/CorvaxComparativoNivel.RPT");
// Notice shown when the period exceeds a month.
const QString kPeriodo =
    QStringLiteral("Con la opcion Comparativo con Mes y Año Anterior\r\nEl periodo de consulta no puede superar 1 mes");

// The limit is on the day difference: 01/01 to 01/02 is 31 days and runs, 01/01 to 02/02 is 32 and
// stops with an information notice and PasoFinalSinReporte, as does 01/03 to 02/04. A missing from
// date stops with a plain OK notice and no title, a missing to date with a critical one; "marzo"
// in the to box is refused by the selection with the incorrect-from-date message.
INSTANTIATE_TEST_SUITE_P(
    Filas, ComparativoTest,
    ::testing::Values(
        FilaComparativo{"treinta_dias",
                        [](RankingState &s) { fechas(s, "01/03/2024", "31/03/2024"); },
                        Fin::Reporte,
                        "",
                        0,
                        "",
                        kComp,
                        {{26, "Grupo=ltrim({Vt_Corvax.IdArticulo}) + ' ' + {Vt_Corvax.DescripcionArt}"}, {23, ""}}},
        FilaComparativo{"treinta_y_un_dias",
                        [](RankingState &s) { fechas(s, "01/01/2024", "01/02/2024"); },
                        Fin::Reporte,
                        "",
                        0,
                        "",
                        kComp,
                        {}},
        FilaComparativo{"treinta_y_dos_dias",
                        [](RankingState &s) { fechas(s, "01/01/2024", "02/02/2024"); },
                        Fin::PasoFinalSinReporte,
                        kPeriodo,
                        vb::vbInformation,
                        "Atencion",
                        "",
                        {}},
        FilaComparativo{"marzo_a_2_de_abril",
                        [](RankingState &s) { fechas(s, "01/03/2024", "02/04/2024"); },
                        Fin::PasoFinalSinReporte,
                        kPeriodo,
                        vb::vbInformation,
                        "Atencion",
                        "",
                        {}},
        FilaComparativo{"sin_fecha_desde",
                        [](RankingState &s) { fechas(s, "", "31/03/2024"); },
                        Fin::DetenerCerrandoEspera,
                        "Debe informar la fecha desde",
                        vb::vbOKOnly,
                        "",
                        "",
                        {}},
        FilaComparativo{"sin_fecha_hasta",
                        [](RankingState &s) {
                            s.chkDetalleMensual = 1;
                            fechas(s, "01/03/2024", "");
                        },
                        Fin::DetenerCerrandoEspera,
                        "Debe informar la fecha hasta",
                        vb::vbCritical,
                        "Aviso al Operador",
                        "",
                        {}},
        FilaComparativo{"hasta_no_es_fecha",
                        [](RankingState &s) {
                            s.chkDetalleMensual = 1;
                            fechas(s, "01/03/2024", "31/03/2024");
                            s.setCampo(QStringLiteral("FECHA_HASTA"), QStringLiteral("marzo"));
                        },
                        Fin::Detener,
                        "Fecha Desde Incorrecta , Campo : {VT_Corvax.FECHA}",
                        vb::vbCritical,
                        "Aviso al Operador",
                        "",
                        {}},
        FilaComparativo{"periodo_invertido_con_lista_de_meses",
                        [](RankingState &s) {
                            s.chkDetalleMensual = 1;
                            fechas(s, "01/04/2024", "31/03/2024");
                        },
                        Fin::Detener,
                        "Fecha Desde Mayor que Hasta , Campo : {VT_Corvax.FECHA}",
                        vb::vbCritical,
                        "Aviso al Operador",
                        "",
                        {}},
        FilaComparativo{"nivel_4",
                        [](RankingState &s) {
                            opcion(s, 9);
                            fechas(s, "01/03/2024", "31/03/2024");
                            // Level 4 groups by the view's fourth level; the level is taken from
                            // NivelDeFamilia.
                            s.setCampo(QStringLiteral("NivelDeFamilia"), QStringLiteral("4"));
                            // the hidden box keeps an old level
                            s.setCampo(QStringLiteral("NivelFamilia"), QStringLiteral("2"));
                        },
                        Fin::Reporte,
                        "",
                        0,
                        "",
                        kCompNivel,
                        {{0, "Grupo={Vt_Corvax.Id4} + ' ' +  {Vt_Corvax.Nivel4}"}}},
        FilaComparativo{"nivel_vacio",
                        [](RankingState &s) {
                            opcion(s, 9);
                            // An empty level, like 9 in the next row, gives grouping by level 3.
                            fechas(s, "01/03/2024", "31/03/2024");
                        },
                        Fin::Reporte,
                        "",
                        0,
                        "",
                        kCompNivel,
                        {{0, "Grupo={Vt_Corvax.Id3} + ' ' +  {Vt_Corvax.Nivel3}"}}},
        FilaComparativo{"nivel_9",
                        [](RankingState &s) {
                            opcion(s, 9);
                            fechas(s, "01/03/2024", "31/03/2024");
                            s.setCampo(QStringLiteral("NivelDeFamilia"), QStringLiteral("9"));
                        },
                        Fin::Reporte,
                        "",
                        0,
                        "",
                        kCompNivel,
                        {{0, "Grupo={Vt_Corvax.Id3} + ' ' +  {Vt_Corvax.Nivel3}"}}},
        FilaComparativo{"zona_agrupa_por_zona",
                        [](RankingState &s) {
                            // Zone and marca groupings keep their subtitles and put their grouping
                            // in slot 26.
                            opcion(s, 13);
                            fechas(s, "01/03/2024", "31/03/2024");
                        },
                        Fin::Reporte,
                        "",
                        0,
                        "",
                        kComp,
                        {{26, "Grupo={MA_CUENTASADIC_1.ZONA} & ' ' & {TA_ZONAS.DESCRIPCION}"},
                         {22, "SubTitulo='Por Zona'"},
                         {23, ""}}},
        FilaComparativo{
            "marca_agrupa_por_marca",
            [](RankingState &s) {
                opcion(s, 5);
                fechas(s, "01/03/2024", "31/03/2024");
            },
            Fin::Reporte,
            "",
            0,
            "",
            kComp,
            {{26, "Grupo={Vt_Corvax.IdTipo} & '-' & {V_TA_TIPOARTICULO.Descripcion}"}, {22, "SubTitulo='Por Marca'"}}},
        FilaComparativo{"otros_sin_campos_por_articulo",
                        [](RankingState &s) {
                            // Custom fields with no group fall back to the article grouping and
                            // subtitle, in slot 23 rather than 26.
                            opcion(s, 11);
                            fechas(s, "01/03/2024", "31/03/2024");
                        },
                        Fin::Reporte,
                        "",
                        0,
                        "",
                        kComp,
                        {{23, "Grupo=ltrim({Vt_Corvax.IdArticulo}) + ' ' + {Vt_Corvax.DescripcionArt}"},
                         {22, "SubTitulo='Por Artículo'"}}},
        FilaComparativo{"otros_conserva_grupo",
                        [](RankingState &s) {
                            opcion(s, 11);
                            // A custom group is kept in slot 23 and slot 26 stays empty.
                            s.GrupoOtros = QStringLiteral("{VT_CORVAX.UNEGOCIO}");
                            fechas(s, "01/03/2024", "31/03/2024");
                        },
                        Fin::Reporte,
                        "",
                        0,
                        "",
                        kComp,
                        {{23, "Grupo={VT_CORVAX.UNEGOCIO}"}, {26, ""}}},
        FilaComparativo{
            "categoria_resumen_mensual",
            [](RankingState &s) {
                opcion(s, 12);
                // The category grouping goes to slot 22 under the monthly detail, with slot 26
                // empty.
                s.chkDetalleMensual = 1;
                fechas(s, "01/03/2024", "31/03/2024");
            },
            Fin::Reporte,
            "",
            0,
            "",
            kComp,
            {{22, "Grupo=trim({MA_CUENTASADIC_1.IdCategoria}) & \"- \" &  trim({V_ta_categoria.descripcion}) "},
             {26, ""}}},
        FilaComparativo{"titulo_con_nombres_de_formula",
                        [](RankingState &s) {
                            fechas(s, "01/03/2024", "31/03/2024");
                            // Formula names typed into the title stay inside its quoted literal in
                            // slot 17.
                            s.setCampo(QStringLiteral("Titulo"), QStringLiteral("Grupo=Col1="));
                        },
                        Fin::Reporte,
                        "",
                        0,
                        "",
                        kComp,
                        {{17, "NomRep='Grupo=Col1='"}}}),
    [](const ::testing::TestParamInfo<FilaComparativo> &i) { return std::string(i.param.nombre); });

} // namespace

namespace {

// ---- statistics flags after the options ----

struct FilaBanderas {
    const char *nombre;
    Prepara prepara;
    // mensual and listaMeses are the expected estadisticaMensual and listaMeses flags, base the
    // nombreBase.
    bool mensual;
    bool listaMeses;
    QString base;
};

void PrintTo(const FilaBanderas &f, std::ostream *os)
{
    *os << f.nombre;
}

class BanderasTest : public ::testing::TestWithParam<FilaBanderas> {};

TEST_P(BanderasTest, Flags)
{
    const ResultadoReporte r = ArmarReporte(estado(GetParam().prepara));
    ASSERT_EQ(r.fin, Fin::Reporte) << r.aviso.texto.toStdString();
    EXPECT_EQ(r.estadisticaMensual, GetParam().mensual);
    EXPECT_EQ(r.listaMeses, GetParam().listaMeses);
    EXPECT_EQ(r.nombreBase, GetParam().base);
}

// A full month sets both flags and adds the Mes suffix to the base; the monthly detail does so
// without any dates; the comparative, the daily summary and grouping by date clear both; family
// grouping keeps monthly statistics but no month list or suffix; tab 2 takes the suffix on its own
// base.
INSTANTIATE_TEST_SUITE_P(Filas, BanderasTest,
                         ::testing::Values(FilaBanderas{"meses_completos",
                                                        [](RankingState &s) {
                                                            opcion(s, 2);
                                                            fechas(s, "01/03/2024", "31/03/2024");
                                                        },
                                                        true, true, "CorvaxGMes"},
                                           FilaBanderas{"comparativo_quita_mes",
                                                        [](RankingState &s) {
                                                            opcion(s, 2);
                                                            s.ChkComparativo = 1;
                                                            fechas(s, "01/03/2024", "31/03/2024");
                                                        },
                                                        false, false, "CorvaxG"},
                                           FilaBanderas{"resumen_mensual_pone_mes",
                                                        [](RankingState &s) {
                                                            opcion(s, 2);
                                                            s.chkDetalleMensual = 1;
                                                        },
                                                        true, true, "CorvaxGMes"},
                                           FilaBanderas{"resumen_diario_quita_mes",
                                                        [](RankingState &s) {
                                                            opcion(s, 2);
                                                            s.chkRMensual = 1;
                                                            fechas(s, "01/03/2024", "31/03/2024");
                                                        },
                                                        false, false, "CorvaxG"},
                                           FilaBanderas{"agrupado_por_fecha",
                                                        [](RankingState &s) {
                                                            opcion(s, 10);
                                                            fechas(s, "01/03/2024", "31/03/2024");
                                                        },
                                                        false, false, "CorvaxG"},
                                           FilaBanderas{"familia_no_toma_mes",
                                                        [](RankingState &s) {
                                                            opcion(s, 7);
                                                            fechas(s, "01/03/2024", "31/03/2024");
                                                        },
                                                        true, false, "CorvaxFamiliaNIVEL"},
                                           FilaBanderas{"tab2_meses",
                                                        [](RankingState &s) {
                                                            s.SSTab1 = 2;
                                                            opcion(s, 8);
                                                            fechas(s, "01/03/2024", "31/03/2024");
                                                        },
                                                        true, true, "CorvaxRealMes"}),
                         [](const ::testing::TestParamInfo<FilaBanderas> &i) { return std::string(i.param.nombre); });

// The heading says "por U.Negocio" exactly when the page groups by business
// unit: the outer group of the general reports, or a daily summary's level.
TEST(PorUnidadDeNegocio, TitleEntryTwoNamesTheGrouping)
{
    struct Caso {
        const char *nombre;
        Prepara prepara;
        // agrupa says whether title entry 2 must read "PorUNegocio=1".
        bool agrupa;
    };
    const Caso casos[] = {
        {"cliente",
         [](RankingState &s) {
             opcion(s, 2);
             s.ChkUnidadNegocio = 1;
         },
         true},
        {"cliente_sin_tildar", [](RankingState &s) { opcion(s, 2); }, false},
        {"categoria_resumen_diario",
         [](RankingState &s) {
             opcion(s, 12);
             // A daily summary with the quantities frame makes the business unit a level even
             // under categoria grouping.
             s.chkRMensual = 1;
             s.FrmCantidadVisible = true;
             s.ChkUnidadNegocio = 1;
         },
         true},
        {"categoria_sin_resumen",
         [](RankingState &s) {
             opcion(s, 12);
             s.ChkUnidadNegocio = 1;
         },
         false},
        {"unegocio_fecha",
         [](RankingState &s) {
             // Grouping by unit and date, the comparative and tab 2 all expect entry 2 empty
             // although the box is ticked.
             opcion(s, 10);
             s.ChkUnidadNegocio = 1;
         },
         false},
        {"comparativo",
         [](RankingState &s) {
             opcion(s, 2);
             s.ChkUnidadNegocio = 1;
             s.ChkComparativo = 1;
             fechas(s, "01/03/2024", "31/03/2024");
         },
         false},
        {"ranking",
         [](RankingState &s) {
             s.SSTab1 = 2;
             opcion(s, 8);
             s.ChkUnidadNegocio = 1;
         },
         false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const ResultadoReporte r = ArmarReporte(estado(c.prepara));
        ASSERT_EQ(r.fin, Fin::Reporte) << r.aviso.texto.toStdString();
        // Entry 2 is either that exact text or empty.
        EXPECT_EQ(r.titulos[2], c.agrupa ? QStringLiteral("PorUNegocio=1") : QString());
    }
}

// The comparative reads the article fields from its view, but the unit
// from the article master (the view has none).
TEST(ComparativoConUnidad, TheUnitClauseReadsTheArticleMaster)
{
    // Rubro grouping under the comparative with monthly detail and quantities: the unit typed "04"
    // selects '   4' against the article master's unit, the rubro comes from the view, and no unit
    // field of the view appears.
    const ResultadoReporte r = ArmarReporte(estado([](RankingState &s) {
        opcion(s, 1);
        s.ChkComparativo = 1;
        s.chkDetalleMensual = 1;
        s.FrmCantidadVisible = true;
        s.CHKMuestraCantidades = 1;
        fechas(s, "01/03/2024", "31/03/2024");
        setc(s, "UnidadEquiv", "04");
        setc(s, "RUBRO_DESDE", "1");
    }));
    ASSERT_EQ(r.fin, Fin::Reporte) << r.aviso.texto.toStdString();
    EXPECT_TRUE(r.seleccion.contains(QLatin1String("{S_TA_EQUIV.IDUNIDAD}= '   4' AND {S_TA_EQUIV.IDUNIDAD_EQUIV} = "
                                                   "{V_MA_ARTICULOS.IDUNIDAD}")))
        << r.seleccion.toStdString();
    EXPECT_TRUE(r.seleccion.contains(QLatin1String("{VT_Corvax.IdRUBRO}"))) << r.seleccion.toStdString();
    EXPECT_FALSE(r.seleccion.contains(QLatin1String("VT_Corvax.IDUNIDAD"), Qt::CaseInsensitive))
        << r.seleccion.toStdString();
    // Slot 12 states the same padded unit.
    EXPECT_EQ(r.formulas[12], QStringLiteral("UnidadStock = '   4'"));
}

} // namespace

// A box as the report reads it: one code, the whole text (a comma included),
// or a list, each piece; every code as the tables hold it (the short codes
// whatever zeros or blanks were typed, other codes trimmed).
TEST(CodigoDeCaja, ComoLoLeeElReporte)
{
    struct Caso {
        const char *caja, *texto;
        // lectura is the class LecturaDeCaja must give the box.
        Lectura lectura;
        const char *leidos; // the codes read, joined with "|"
    };
    // Lista boxes split on commas and pad short numeric pieces ("1,07" gives '   1' and '   7');
    // UnCodigo boxes keep the whole text, comma included ("2,3" stays one code), padding it only
    // when it is numeric; article codes are trimmed but never padded; family codes gain "*"; Fecha
    // and Libre boxes yield no codes.
    const Caso casos[] = {
        {"VDOR_DESDE", "03", Lectura::Lista, "   3"},
        {"UnidadEquiv", "04", Lectura::UnCodigo, "   4"},
        {"UnidadEquiv", " 4", Lectura::UnCodigo, "   4"},
        {"RUBRO_Hasta", "0002", Lectura::UnCodigo, "   2"},
        {"MARCA_DESDE", "FERNX", Lectura::UnCodigo, "FERNX"},
        {"MARCA_DESDE", "2,3", Lectura::UnCodigo, "2,3"},
        {"RUBRO_DESDE", "4,5", Lectura::UnCodigo, "4,5"},
        {"CATEGORIA_DESDE", "1, 03", Lectura::Lista, "   1|   3"},
        {"PCIA_DESDE", " 01/0 ", Lectura::UnCodigo, "01/0"},
        {"ZONA_HASTA", "007", Lectura::UnCodigo, "   7"},
        {"ZONA_DESDE", "1,07", Lectura::Lista, "   1|   7"},
        {"ARTICULO_DESDE", " 000123 ", Lectura::Lista, "000123"},
        {"ARTICULO_Hasta", "1,2", Lectura::UnCodigo, "1,2"},
        {"CLIENTE_DESDE", "C00001, 00002", Lectura::Lista, "C00001|00002"},
        {"CLIENTE_DESDE", "C00001,", Lectura::Lista, "C00001"},
        {"FLIA_DESDE", "01*, 02", Lectura::Lista, "01*|02*"},
        {"FLIA_HASTA", "01*,02", Lectura::UnCodigo, "01*,02*"},
        // a family code is that family and those under it, "*" typed or not
        {"FLIA_DESDE", " 0101 ", Lectura::Lista, "0101*"},
        {"FLIA_HASTA", "0101", Lectura::UnCodigo, "0101*"},
        {"FECHA_DESDE", "01/01/2024", Lectura::Fecha, ""},
        {"TOP", "1,000", Lectura::Libre, ""},
    };
    for (const Caso &c : casos) {
        const QString caja = QLatin1String(c.caja);
        // Box names are matched without regard to case, as the two checks after the loop show.
        EXPECT_EQ(LecturaDeCaja(caja), c.lectura) << c.caja;
        QStringList leidos;
        for (const CodigoLeido &l : CodigosLeidos(caja, QString::fromLatin1(c.texto)))
            leidos << l.leido;
        EXPECT_EQ(leidos.join(QLatin1Char('|')), QString::fromLatin1(c.leidos)) << c.caja << " " << c.texto;
    }
    EXPECT_EQ(CodigoDeCaja(QStringLiteral("vdor_desde"), QStringLiteral("03")), QStringLiteral("   3"));
    EXPECT_EQ(LecturaDeCaja(QStringLiteral("marca_desde")), Lectura::UnCodigo);
}

// The acceptance of a box asks the report's reading: a comma in a box read as
// one code is a list the report would run as one code that no row has; in a
// list box each code must exist, and the refusal names the one that does not.
TEST(CodigoDeCaja, RechazoComoLoLeeElReporte)
{
    // The codes the lookup knows, already in stored form: short numeric codes padded to four
    // characters.
    const QStringList existen = {QStringLiteral("   1"), QStringLiteral("   2"), QStringLiteral("   3"),
                                 QStringLiteral("C00055"), QStringLiteral("100001")};
    QStringList preguntados;
    // Records each code asked about, so the test can tell whether any lookup happened.
    auto existe = [&](const QString &codigo) {
        preguntados << codigo;
        return existen.contains(codigo);
    };
    const QString noExiste = QStringLiteral("\" no existe.\r\nElija uno de la lista o corrija el texto.");
    const QString unSolo = QStringLiteral(": ingrese un solo código; \"");
    struct Caso {
        const char *caja, *texto;
        QString rechazo;
    };
    // A comma in a one-code box is refused with the box's label and the trimmed text. In list
    // boxes each piece is padded before lookup, so "02, 3" passes, while a refusal quotes the
    // piece as typed ("07", not its padded form); empty pieces and a blank box pass; date and TOP
    // boxes are not looked up.
    const Caso casos[] = {
        {"MARCA_DESDE", "2,3", QStringLiteral("Marca") + unSolo + QStringLiteral("2,3\" es una lista.")},
        {"MARCA_DESDE", "2,", QStringLiteral("Marca") + unSolo + QStringLiteral("2,\" es una lista.")},
        {"RUBRO_DESDE", " 4,5 ", QStringLiteral("Rubro") + unSolo + QStringLiteral("4,5\" es una lista.")},
        {"RUBRO_Hasta", "4,5", QStringLiteral("Rubro") + unSolo + QStringLiteral("4,5\" es una lista.")},
        {"PCIA_DESDE", "1,2", QStringLiteral("Pcia.") + unSolo + QStringLiteral("1,2\" es una lista.")},
        {"ARTICULO_Hasta", "100001,2",
         QStringLiteral("Artículo") + unSolo + QStringLiteral("100001,2\" es una lista.")},
        {"UnidadEquiv", "2,3", QStringLiteral("Unidad") + unSolo + QStringLiteral("2,3\" es una lista.")},
        {"MARCA_DESDE", "02", QString()},
        {"MARCA_DESDE", "99", QStringLiteral("Marca: el código \"99") + noExiste},
        {"VDOR_DESDE", "02, 3", QString()},
        {"VDOR_DESDE", "FERNX", QStringLiteral("Vendedor: el código \"FERNX") + noExiste},
        {"CLIENTE_DESDE", "C00055,C99999", QStringLiteral("Cliente: el código \"C99999") + noExiste},
        {"CLIENTE_DESDE", "C00055,,", QString()},
        {"ZONA_DESDE", "1, 07", QStringLiteral("Zona: el código \"07") + noExiste},
        {"ZONA_DESDE", "01", QString()},
        {"ARTICULO_DESDE", "100001,", QString()},
        {"FECHA_DESDE", "1,3", QString()},
        {"TOP", "1,000", QString()},
        {"MARCA_DESDE", "  ", QString()},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(RechazoDeCaja(QLatin1String(c.caja), QString::fromLatin1(c.texto), existe), c.rechazo)
            << c.caja << " " << c.texto;
    // a list in a box of one code is refused before any code is looked up
    preguntados.clear();
    // The list check comes before any lookup, so existe is never called.
    RechazoDeCaja(QStringLiteral("MARCA_DESDE"), QStringLiteral("2,3"), existe);
    EXPECT_TRUE(preguntados.isEmpty());
}
