#pragma once
// The names the ranking's pages print beside codes that the request only
// carries as codes: the deposits of each profitability group and the unit
// of measure of the quantity column. Looked up in the master tables through
// the window's services (RankingServices::Descripcion).
#include "RankingState.h"

namespace ranking {

class RankingServices;

// Fills s.gruposDepositos ("G1: 3 DEPOSITO ROSARIO, 4 ...; G2: ...", the
// profitability tab only) from the configuration lists "STOCK_GRUPOn_DEPOSITOS"
// and s.nombreUnidadEquiv from the unit in "UnidadEquiv". A code without a
// row in its table keeps the code alone.
void NombrarCodigos(RankingState &s, RankingServices &servicios);

} // namespace ranking
