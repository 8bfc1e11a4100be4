/*
 * Holds the fixed tables behind the ranking window's grouping controls and hands out their entries
 * by index. These are the captions and tags of each OptTipoRep option, the ranking tags, and the
 * captions and expressions of the custom grouping fields. Index lookups return an empty string
 * outside their table, so callers need not check the range first. OptTipoRep_Click turns a chosen
 * option into the changes of its dependent controls. CamposOtros keeps only the indexes of ticked
 * fields, and txtotro and GrupoOtros rebuild their text from kCampos on each call, so both name
 * the same fields in the same order.
 */
#include "OpcionesAgrupamiento.h"

#include "RankingState.h"

#include <iterator>

namespace ranking {

namespace {
// A tag beginning "G:" holds a grouping formula after those two characters (entry 11 holds none,
// its grouping comes from the ticked fields); any other tag is matched by name, such as
// "CorvaxCategoria".
struct Opcion {
    const char *caption;
    const char *tag;
};

// Captions and tags of OptTipoRep(0..13).
const Opcion kOpciones[] = {
    // The code and description, and the brand and presentation the description does not already hold.
    {"Por Artículo",
     "G:trim({V_MA_ARTICULOS.IdArticulo}) & \"-\" & trim({V_MA_ARTICULOS.DESCRIPCION}) & "
     "(if ISNULL({V_TA_TIPOARTICULO.DESCRIPCION}) or trim({V_TA_TIPOARTICULO.DESCRIPCION}) = \"\" or "
     "UpperCase({V_MA_ARTICULOS.DESCRIPCION}) like (\"*\" & "
     "UpperCase(trim({V_TA_TIPOARTICULO.DESCRIPCION})) & \"*\") then \"\" else \" \" & "
     "trim({V_TA_TIPOARTICULO.DESCRIPCION})) & "
     "(if ISNULL({V_MA_ARTICULOS.PRESENTACION}) or trim({V_MA_ARTICULOS.PRESENTACION}) = \"\" or "
     "UpperCase({V_MA_ARTICULOS.DESCRIPCION}) like (\"*\" & "
     "UpperCase(trim({V_MA_ARTICULOS.PRESENTACION})) & \"*\") then \"\" else \" \" & "
     "trim({V_MA_ARTICULOS.PRESENTACION}))"},
    {"Por Rubro de Artículo", "G:{V_MA_ARTICULOS.IDRUBRO} + \"-\" + {V_TA_Rubros.Descripcion}"},
    {"Por Cliente", "G:{VT_Corvax.Cuenta} & \" \" & {Ma_Cuentas_1.Descripcion}"},
    {"Por Proveedor", "G:{V_MA_ARTICULOS.CUENTAPROVEEDOR} + \"  \" + {ma_cuentas.descripcion}"},
    {"A. Rentabilidad", "CorvaxAnalisisRentabilidad"},
    {"Por Marca", "G:{V_MA_ARTICULOS.IDTIPO} + \"-\" + {V_TA_TIPOARTICULO.Descripcion}"},
    {"Por Vendedor", "G:trim({VT_Corvax.IdVendedor}) + \" - \" & {V_TA_VENDEDORES.Nombre}"},
    {"Por Familia", "CorvaxFamiliaNIVEL"},
    {"Corvexo", "CorvaxReal"},
    {"Por Familia, Nivel:", "CorvaxFamiliaNIVELTotalizado"},
    {"Por U.Negocio-Fecha",
     "G:{VT_Corvax.UNegocio} & \" \" & {V_TA_UNIDADNEGOCIO.DESCRIPCION} & \" \" & {VT_Corvax.Fecha}"},
    {"Otros...", "G:"},
    {"Por Categoria de Cliente", "CorvaxCategoria"},
    {"Por Zona", "G:{MA_CUENTASADIC_1.zona} & \" \" & {TA_ZONAS.DESCRIPCION}"},
};

// Captions are padded to 17 characters so the list lines up; txtotro trims them back.
struct Campo {
    const char *caption;
    const char *formula;
};

// Array order is the LstCampos item order: kCampoFecha (1) must stay the "Fecha" entry, and
// CamposOtros stores indexes into this array.
const Campo kCampos[] = {
    {"U.Negocio        ", "{VT_CORVAX.UNEGOCIO}"},
    {"Fecha            ", "{VT_CORVAX.FECHA}"},
    {"Articulo         ", "{VT_CORVAX.IDARTICULO}"},
    {"Descripcion Art. ", "{V_MA_ARTICULOS.DESCRIPCION}"},
    {"Vendedor         ", "{VT_CORVAX.IDVENDEDOR}"},
    {"Nombre Vendedor  ", "{V_TA_VENDEDORES.NOMBRE}"},
    {"Cod.EAN          ", "{V_MA_ARTICULOS.CODIGOBARRA}"},
    {"Unidad Medida    ", "{V_MA_ARTICULOS.IDUNIDAD}"},
    {"Rubro            ", "{V_MA_ARTICULOS.IDRUBRO}"},
    {"Descripcion Rubro", "{V_TA_Rubros.Descripcion}"},
    {"Marca            ", "{V_MA_ARTICULOS.IDTIPO}"},
    {"Descripcion Marca", "{V_TA_TipoArticulo.Descripcion}"},
    {"Familia          ", "{V_MA_ARTICULOS.IDFAMILIA}"},
    {"Presentacion     ", "{V_MA_ARTICULOS.PRESENTACION}"},
    {"Desc.Abreviada   ", "{V_MA_ARTICULOS.DESCRIPABREV}"},
    {"Cod.DUN          ", "{V_MA_ARTICULOS.CodigoBarraDun}"},
    {"Cod.Art.Proveedor", "{V_MA_ARTICULOS.CodigoArtProveedor}"},
    {"Cuenta Proveedor ", "{V_MA_ARTICULOS.CUENTAPROVEEDOR}"},
    {"Nombre Proveedor ", "{MA_CUENTAS.DESCRIPCION}"},
    {"Mensual          ", "year({VT_CORVAX.FECHA}) & '-' & Right('0' & month({VT_CORVAX.FECHA}), 2)"},
};

// Ties the table's length to kCantidadOpciones, which every index check in this file uses.
static_assert(std::size(kOpciones) == kCantidadOpciones, "one caption and tag per OptTipoRep button");

// Index 0 gives an empty tag.
const char *const kRanking[] = {"", "Costos", "Ventas", "Utilidad", "PorcUtilidad"};
constexpr int kCantidadRankings = int(std::size(kRanking));
} // namespace

QString OptTipoRepCaption(int index)
{
    // Option captions hold accented letters ("Por Artículo"), so they are read as UTF-8; field
    // captions and ranking tags are read as Latin-1.
    return index >= 0 && index < kCantidadOpciones ? QString::fromUtf8(kOpciones[index].caption) : QString();
}

QString OptTipoRepTag(int index)
{
    return index >= 0 && index < kCantidadOpciones ? QString::fromUtf8(kOpciones[index].tag) : QString();
}

QString optTipoRankingTag(int index)
{
    return index >= 0 && index < kCantidadRankings ? QString::fromLatin1(kRanking[index]) : QString();
}

QStringList LstCamposCaptions()
{
    QStringList r;
    for (const Campo &c : kCampos)
        r << QString::fromLatin1(c.caption);
    return r;
}

QStringList FormulasCampos()
{
    QStringList r;
    for (const Campo &c : kCampos)
        r << QString::fromLatin1(c.formula);
    return r;
}

EstadoOpcion OptTipoRep_Click(int index)
{
    // Each case fills only the changes its option makes; an optional left unset leaves that
    // control as it is.
    EstadoOpcion e;
    switch (index) {
    // Option 0 clears chkFamilias and disables it; the summary boxes are left untouched.
    case 0: e.chkFamilias = {0, false}; break;
    // Option 9 clears both summary boxes and keeps them enabled.
    case 9:
        e.chkRMensual = {0, true};
        e.chkDetalleMensual = {0, true};
        break;
    // Option 11, the custom grouping, clears and disables both summary boxes and enables the field
    // list and its text box.
    case 11:
        e.chkRMensual = {0, false};
        e.chkDetalleMensual = {0, false};
        e.LstCamposEnabled = true;
        e.txtotroEnabled = true;
        break;
    // Every other option only enables the three boxes, keeping their values.
    default:
        e.chkFamilias.habilitado = true;
        e.chkRMensual.habilitado = true;
        e.chkDetalleMensual.habilitado = true;
        break;
    }
    return e;
}

void CamposOtros::LstCampos_ItemCheck(int item, bool tildado)
{
    // Out-of-range items are ignored, so m_tildados only holds valid indexes, which txtotro and
    // GrupoOtros read with at().
    if (item < 0 || item >= int(std::size(kCampos)))
        return;
    // Removing first keeps each item at most once, and re-ticking moves it to the end: ticks 1, 2,
    // untick 1, tick 1 give [2, 1].
    m_tildados.removeAll(item);
    if (tildado)
        m_tildados.append(item);
}

QString CamposOtros::txtotro() const
{
    const QStringList captions = LstCamposCaptions();
    QString r;
    for (int i : m_tildados)
        r += QLatin1Char(' ') + captions.at(i).trimmed();
    return r;
}

QString CamposOtros::GrupoOtros() const
{
    const QStringList formulas = FormulasCampos();
    QStringList partes;
    for (int i : m_tildados)
        partes << formulas.at(i);
    // With ticks [1, 2] this gives "{VT_CORVAX.FECHA} & ' ' & {VT_CORVAX.IDARTICULO}"; with
    // nothing ticked it is empty, which TextoGrupoComparativo takes as grouping by article.
    return partes.join(QStringLiteral(" & ' ' & "));
}

} // namespace ranking
