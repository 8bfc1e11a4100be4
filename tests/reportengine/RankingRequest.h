#pragma once
// Loads a request of the ranking formulas onto the report control as the
// ranking window does: report file, logon, selection, title entries at
// positions 0 to 4, the formula slots from 5 and the comparative parameters.
#include "OpcionesAgrupamiento.h"
#include "RankingFormulas.h"
#include "RenderedReport.h"
#include "ReportControl.h"
#include "ReportEngine.h"

#include <QRegularExpression>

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

// The window's state for one grouping option of a tab, summarised, over a
// period (dd/mm/yyyy), for the demo company on 15/01/2026.
inline ranking::RankingState rankingState(int tab, int option, const QString &from, const QString &to)
{
    ranking::RankingState s;
    s.SSTab1 = tab;
    s.OptTipoRep.fill(false);
    s.OptTipoRep[option] = true;
    s.NOMBRE = QStringLiteral("Distribuidora Demo");
    s.chkResumido = 1;
    s.hoy = QDate(2026, 1, 15);
    s.setCampo(QStringLiteral("FECHA_DESDE"), from);
    s.setCampo(QStringLiteral("FECHA_HASTA"), to);
    return s;
}

// "Otros..."'s custom grouping by the field of the window's list whose
// caption matches `caption` (trailing blanks aside), ticked as the window
// ticks it.
inline void groupByOtherField(ranking::RankingState &s, const QString &caption)
{
    ranking::CamposOtros campos;
    campos.LstCampos_ItemCheck(int(ranking::LstCamposCaptions().indexOf(QRegularExpression(
                                   QStringLiteral("^%1\\s*$").arg(QRegularExpression::escape(caption))))),
                               true);
    s.txtotro = campos.txtotro();
    s.GrupoOtros = campos.GrupoOtros();
    for (int k : campos.tildados())
        s.LstCampos[k] = true;
}

// The request's report written to the export file `file` and read back;
// false with *error.
inline bool exportedReport(const ranking::ResultadoReporte &r, const QString &programFolder, const QString &logon,
                           const QString &file, reportengine::RenderedReport *out, QString *error)
{
    reportengine::ReportEngineControl ctl;
    loadRankingRequest(ctl, r, programFolder, logon);
    ctl.setDestination(2);
    ctl.setPropertyByName(QStringLiteral("PrintFileName"), file);
    ctl.setPropertyByName(QStringLiteral("PrintFileType"), 7);
    if (!ctl.run()) {
        *error = ctl.lastErrorText();
        return false;
    }
    return reportengine::readExportFile(file, out, error);
}

} // namespace enginetest
