#pragma once
// Loads a request of the ranking formulas onto the report control as the
// ranking window does: report file, logon, selection, title entries at
// positions 0 to 4, the formula slots from 5, the comparative parameters.
#include "RankingFormulas.h"
#include "ReportControl.h"

namespace enginetest {

inline void loadRankingRequest(platform::ReportControl &ctl, const ranking::ResultadoReporte &r,
                               const QString &programFolder, const QString &logon)
{
    ctl.setReportFileName(programFolder + QLatin1Char('/') + r.archivoReporte);
    ctl.setProperty(platform::reportprop::Connect, logon);
    ctl.setSelectionFormula(r.seleccion);
    for (int i = 0; i < r.titulos.size(); ++i)
        ctl.setFormula(i, r.titulos.at(i));
    for (int i = 0; i < r.formulas.size(); ++i)
        ctl.setFormula(5 + i, r.formulas.at(i));
    for (int i = 0; i < r.parametros.size(); ++i)
        ctl.setParameterField(i, r.parametros.at(i));
}

} // namespace enginetest
