// Grouping options and the custom grouping fields.
#include "OpcionesAgrupamiento.h"

#include <gtest/gtest.h>

using namespace ranking;

namespace {

// One row of the option-click table: the index passed to OptTipoRep_Click and the change expected
// on each of three dependent checkboxes; campos is the expected enabled state of both the field
// list and its text box, with nullopt meaning the click must leave that state unset.
struct FilaOpcion {
    const char *nombre;
    int indice;
    // In the rows below a CambioCheck is written as {valor, habilitado}: {0, false} expects the
    // box unticked and disabled, while {std::nullopt, true} expects it enabled with its value left
    // alone.
    CambioCheck familias, diario, mensual;
    std::optional<bool> campos;
};

// GoogleTest prints a parameter through PrintTo; printing only the row name keeps a failing row's
// message readable instead of a dump of the struct's bytes.
void PrintTo(const FilaOpcion &f, std::ostream *os)
{
    *os << f.nombre;
}

class OptTipoRepClickTest : public ::testing::TestWithParam<FilaOpcion> {};

// Compares both halves of a checkbox change and tags each failure with the control's name, because
// one row checks three boxes and a bare mismatch would not say which one failed.
void igual(const CambioCheck &a, const CambioCheck &b, const char *que)
{
    EXPECT_EQ(a.valor, b.valor) << que;
    EXPECT_EQ(a.habilitado, b.habilitado) << que;
}

// Whatever the option, the family-level control is expected hidden; the row's diario value is
// matched against chkRMensual and mensual against chkDetalleMensual, and one campos value must
// hold for both the list and txtotro.
TEST_P(OptTipoRepClickTest, DependentControls)
{
    const FilaOpcion &f = GetParam();
    const EstadoOpcion e = OptTipoRep_Click(f.indice);
    EXPECT_TRUE(e.ocultarNivelFamilia);
    igual(e.chkFamilias, f.familias, "chkFamilias");
    igual(e.chkRMensual, f.diario, "chkRMensual");
    igual(e.chkDetalleMensual, f.mensual, "chkDetalleMensual");
    EXPECT_EQ(e.LstCamposEnabled, f.campos);
    EXPECT_EQ(e.txtotroEnabled, f.campos);
}

// Index 0 unticks and disables the family box and leaves the summaries alone; 9 clears both
// summaries but keeps them enabled; 11 clears and disables both summaries and is the only row that
// enables the custom fields; 2 enables all three boxes without touching their values.
INSTANTIATE_TEST_SUITE_P(
    Filas, OptTipoRepClickTest,
    ::testing::Values(
        FilaOpcion{"articulo", 0, {0, false}, {}, {}, std::nullopt},
        FilaOpcion{"familia_nivel", 9, {}, {0, true}, {0, true}, std::nullopt},
        FilaOpcion{"otros", 11, {}, {0, false}, {0, false}, true},
        FilaOpcion{"cliente", 2, {std::nullopt, true}, {std::nullopt, true}, {std::nullopt, true}, std::nullopt}),
    [](const ::testing::TestParamInfo<FilaOpcion> &i) { return std::string(i.param.nombre); });

// clics are (list item, ticked) pairs replayed in order; txtotro is the caption expected
// afterwards and grupo the grouping formula.
struct FilaCampos {
    const char *nombre;
    QVector<QPair<int, bool>> clics;
    QString txtotro;
    QString grupo;
};

void PrintTo(const FilaCampos &f, std::ostream *os)
{
    *os << f.nombre;
}

class CamposOtrosTest : public ::testing::TestWithParam<FilaCampos> {};

TEST_P(CamposOtrosTest, KeepsTheTickOrder)
{
    // A fresh CamposOtros per row, so each row starts with nothing ticked and the order of clics
    // alone decides the result.
    CamposOtros c;
    for (const auto &[item, tildado] : GetParam().clics)
        c.LstCampos_ItemCheck(item, tildado);
    EXPECT_EQ(c.txtotro(), GetParam().txtotro);
    EXPECT_EQ(c.GrupoOtros(), GetParam().grupo);
}

// Expected formula pieces for the date item, the article item and the monthly item 19; kJunta is
// the separator the grouping formula puts between two fields.
const QString kFecha = QStringLiteral("{VT_CORVAX.FECHA}");
const QString kArticulo = QStringLiteral("{VT_CORVAX.IDARTICULO}");
const QString kMensual = QStringLiteral("year({VT_CORVAX.FECHA}) & '-' & Right('0' & month({VT_CORVAX.FECHA}), 2)");
const QString kJunta = QStringLiteral(" & ' ' & ");

// Ticks append in tick order: 1 then 2 gives " Fecha Articulo" and kFecha + kJunta + kArticulo;
// unticking drops only that field; ticking an item twice adds it once; 20 and -1 fall outside the
// 20 captions and change nothing; unticking the date after item 19 leaves the monthly formula
// whole even though it contains the date field.
INSTANTIATE_TEST_SUITE_P(
    Filas, CamposOtrosTest,
    ::testing::Values(
        FilaCampos{"fecha_y_articulo", {{1, true}, {2, true}}, " Fecha Articulo", kFecha + kJunta + kArticulo},
        FilaCampos{"destilda_el_primero", {{1, true}, {2, true}, {1, false}}, " Articulo", kArticulo},
        FilaCampos{"destilda_el_segundo", {{1, true}, {2, true}, {2, false}}, " Fecha", kFecha},
        FilaCampos{"destilda_todos", {{1, true}, {2, true}, {2, false}, {1, false}}, "", ""},
        FilaCampos{"fecha_no_rompe_mensual", {{19, true}, {1, true}, {1, false}}, " Mensual", kMensual},
        FilaCampos{"tildar_dos_veces", {{2, true}, {2, true}}, " Articulo", kArticulo},
        FilaCampos{"fuera_de_rango", {{20, true}, {-1, true}}, "", ""}),
    [](const ::testing::TestParamInfo<FilaCampos> &i) { return std::string(i.param.nombre); });

// OptTipoRepTag(11) is only the two-character prefix "G:", which the formula tests strip with
// mid(2); index 14 has no tag; every caption is padded to 17 characters, so the date caption is
// compared after trimming.
TEST(Opciones, CaptionsTagsAndFields)
{
    EXPECT_EQ(OptTipoRepCaption(0), QStringLiteral("Por Artículo"));
    EXPECT_EQ(OptTipoRepTag(11), QStringLiteral("G:"));
    EXPECT_EQ(OptTipoRepTag(12), QStringLiteral("CorvaxCategoria"));
    EXPECT_TRUE(OptTipoRepTag(14).isEmpty());
    EXPECT_EQ(optTipoRankingTag(4), QStringLiteral("PorcUtilidad"));
    EXPECT_EQ(LstCamposCaptions().size(), 20);
    EXPECT_EQ(FormulasCampos().size(), 20);
    for (const QString &c : LstCamposCaptions())
        EXPECT_EQ(c.size(), 17) << c.toStdString();
    EXPECT_EQ(LstCamposCaptions().at(kCampoFecha).trimmed(), QStringLiteral("Fecha"));
}

} // namespace
