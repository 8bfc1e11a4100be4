/*
 * Picks the ranking report's file in two steps: NombreBaseReporte turns the option's tag and the
 * period flags into a base name, then ArchivoReporte adds the summary, ranking, descending and
 * price-list suffixes. RutaRelativaReporte adds the folder prefix. Every name comparison ignores
 * case, through igual.
 */
#include "ReportFileChoice.h"

#include <QStringList>

namespace ranking {

namespace {
bool igual(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
} // namespace

NombreBase NombreBaseReporte(const QString &tag, bool estadisticaMensual, bool resumenDiario, bool resumenMensual)
{
    NombreBase r;
    r.nombre = tag;
    // Every "G:" tag becomes "CorvaxG". The check below then matches it, so with
    // estadisticaMensual it gives "CorvaxGMes" and listaMeses is true.
    if (tag.left(2).compare(QLatin1String("G:"), Qt::CaseInsensitive) == 0) {
        r.nombre = QStringLiteral("CorvaxG");
    } else if (igual(tag, "CorvaxCategoria")) {
        // The monthly summary wins over the daily one when both are set.
        if (resumenMensual)
            r.nombre = QStringLiteral("CorvaxGMesRm");
        else if (resumenDiario)
            r.nombre = QStringLiteral("CorvaxGRD");
    }
    if (estadisticaMensual
        && (igual(r.nombre, "CORVAXG") || igual(r.nombre, "CorvaxFamiliaNIVELTotalizado")
            || igual(r.nombre, "CorvaxAnalisisRentabilidad") || igual(r.nombre, "CorvaxReal"))) {
        r.nombre += QStringLiteral("Mes");
        r.listaMeses = true;
    }
    return r;
}

QString ArchivoReporte(const EleccionArchivo &e)
{
    const QString &base = e.nombreBase;
    const QString &R = e.tagRanking;
    const QString &D = e.tagDescendente;
    if (!e.listaPrecios) {
        // Without a price list, the daily summary is checked first. A monthly summary then gives
        // one fixed file whatever the base.
        if (e.resumenDiario && (igual(base, "CorvaxG") || igual(base, "CorvaxFamiliaNIVEL")))
            return QStringLiteral("CorvaxGRD.RPT");
        if (e.resumenDiario)
            return base + QStringLiteral(".RPT");
        if (e.resumenMensual)
            return QStringLiteral("CorvaxGMesRM.RPT");
        if (e.tab == 2)
            return base + R + D + QStringLiteral(".RPT");
        return base + D + QStringLiteral(".RPT");
    }
    // With a price list, tab 2 is checked before the monthly summary, the reverse of the branch
    // above.
    if (e.resumenDiario)
        return base + QStringLiteral("PreRM.RPT");
    if (e.tab == 2)
        return base + R + D + QStringLiteral("Pre.RPT");
    if (e.resumenMensual)
        return base + D + QStringLiteral("PreDM.RPT");
    return base + D + QStringLiteral("Pre.RPT");
}

QString ArchivoComparativo(bool porFamiliaNivel)
{
    return porFamiliaNivel ? QStringLiteral("CorvaxComparativoNivel.RPT") : QStringLiteral("CorvaxComparativo.RPT");
}

QString RutaRelativaReporte(const QString &archivo)
{
    return kCarpetaReportes + archivo;
}

} // namespace ranking
