#pragma once
// Choice of the ranking report's file: the base name from the grouping and
// the period options, then the file name from the summaries, the tab, the
// ranking criterion, the ascending box and the price list.
#include <QString>

namespace ranking {

inline const QString kCarpetaReportes = QStringLiteral("RPTS_CORVAXIS/");

struct NombreBase {
    QString nombre;          // e.g. "CorvaxGMes"
    bool listaMeses = false; // the base name took "Mes": the selection uses the month list
};

// Base name from the Tag of the report type's option. `estadisticaMensual` is
// the monthly-statistics flag after the option adjustments.
NombreBase NombreBaseReporte(const QString &tag, bool estadisticaMensual, bool resumenDiario, bool resumenMensual);

struct EleccionArchivo {
    QString nombreBase;
    bool resumenDiario = false;  // chkRMensual
    bool resumenMensual = false; // chkDetalleMensual
    int tab = 0;                 // SSTab1
    QString tagRanking;          // Tag of the first selected optTipoRanking
    QString tagDescendente;      // Tag of chkDescendente
    bool listaPrecios = false;   // an entry other than the first of cboLista2
};

// The file name, e.g. "CorvaxGMesRM.RPT" (no folder).
QString ArchivoReporte(const EleccionArchivo &e);

// The comparative report's file name.
QString ArchivoComparativo(bool porFamiliaNivel);

// Folder prefix and file: "RPTS_CORVAXIS/<file>".
QString RutaRelativaReporte(const QString &archivo);

} // namespace ranking
