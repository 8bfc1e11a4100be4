#pragma once
// The "Parámetros" line of a report as the operator reads it: the filters in
// the window's own captions ("Fecha desde 01/01/2024 hasta 31/12/2024,
// Cliente 00002, Unidad de negocio 2 SUCURSAL ROSARIO"), never the boxes' internal names.
#include "RankingState.h"

namespace ranking {

// The filters of the state, in the window's order, joined with ", ".
QString TextoParametros(const RankingState &s);

// The caption of the box that filters a report field ("{VT_Corvax.FECHA}" ->
// "Fecha"), empty when no box does.
QString CaptionDeCampo(const QString &campoReporte);

// A refusal of the selection builders as the operator reads it: the report
// field it names ("..., Campo : {V_MA_ARTICULOS.IdRUBRO}") becomes the box's
// caption ("..., Campo: Rubro"); a field of no box is left out.
QString TextoParaOperador(const QString &aviso);

} // namespace ranking
