#pragma once
// The "Parámetros" line of a report as the operator reads it: the filters in
// the window's own captions ("Fecha desde 01/01/2024 hasta 31/12/2024,
// Cliente 00002, Unidad de negocio 2 SUCURSAL ROSARIO"), never the boxes' internal names.
#include "RankingState.h"

namespace ranking {

// One filter as the request applies it: the from box that holds it, its
// caption, and the texts it applies (a list or a single box in `desde`).
struct FiltroAplicado {
    QString caja;
    QString caption;
    QString desde;
    QString hasta;
    bool lista = false; // a comma list typed in the from box (its to box is not read)
};

// The filters the request applies, in the window's order: the boxes with text
// that the selection reads (province and zone only with a daily or monthly
// summary or in the comparative; the to box of a list is not read; the unit
// of measure, box "UnidadEquiv", when a summary converts quantities to it).
// The selection and the parameters line are both built from this list.
QVector<FiltroAplicado> FiltrosAplicados(const RankingState &s);

// The filter of the from box `caja` in `filtros`, null when it does not apply.
const FiltroAplicado *FiltroDe(const QVector<FiltroAplicado> &filtros, const char *caja);

// The filters the request applies, in the window's order, joined with ", ",
// then the business units marked and the currency the amounts are in.
QString TextoParametros(const RankingState &s);

// The caption of the box that filters a report field ("{VT_Corvax.FECHA}" ->
// "Fecha"), empty when no box does.
QString CaptionDeCampo(const QString &campoReporte);

// A refusal of the selection builders as the operator reads it: the report
// field it names ("..., Campo : {V_MA_ARTICULOS.IdRUBRO}") becomes the box's
// caption ("..., Campo: Rubro"); a field of no box is left out.
QString TextoParaOperador(const QString &aviso);

} // namespace ranking
