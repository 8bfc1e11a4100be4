#pragma once
// The grouping options of the ranking window: their captions and tags, the
// dependent controls' state for a chosen option (OptTipoRep_Click) and the
// custom grouping fields (LstCampos_ItemCheck with txtotro and GrupoOtros).
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace ranking {

// Caption and Tag of OptTipoRep(index), 0..13 (empty for other indexes).
QString OptTipoRepCaption(int index);
QString OptTipoRepTag(int index);
// Tag of optTipoRanking(index), 0..4.
QString optTipoRankingTag(int index);

// The custom grouping fields: captions (padded to 17 characters) and
// expressions (FormulasCampos), index 0..19.
QStringList LstCamposCaptions();
QStringList FormulasCampos();
constexpr int kCampoFecha = 1; // LstCampos item "Fecha"

// A change to a check box: a new value and/or a new enabled state.
struct CambioCheck {
    std::optional<int> valor;
    std::optional<bool> habilitado;
};

// What OptTipoRep_Click(index) does to the dependent controls. The window
// applies it in this order: hide the box "nivelfamilia" and lblNivelFamilia,
// then chkFamilias, chkRMensual, chkDetalleMensual, LstCampos and txtotro.
struct EstadoOpcion {
    bool ocultarNivelFamilia = true;
    CambioCheck chkFamilias;
    CambioCheck chkRMensual;
    CambioCheck chkDetalleMensual;
    std::optional<bool> LstCamposEnabled;
    std::optional<bool> txtotroEnabled;
};
EstadoOpcion OptTipoRep_Click(int index);

// The ticked custom grouping fields, kept in the order they were ticked;
// txtotro and GrupoOtros are rebuilt from that list, so unticking a field
// removes exactly that field.
class CamposOtros {
public:
    // LstCampos_ItemCheck: the item's check box changed to `tildado`.
    void LstCampos_ItemCheck(int item, bool tildado);
    void limpiar() { m_tildados.clear(); }
    const QVector<int> &tildados() const { return m_tildados; }
    // " Fecha Articulo": a blank and the trimmed caption of each ticked field.
    QString txtotro() const;
    // The expressions of the ticked fields joined with " & ' ' & ".
    QString GrupoOtros() const;
    bool estaTildado(int item) const { return m_tildados.contains(item); }

private:
    QVector<int> m_tildados;
};

} // namespace ranking
