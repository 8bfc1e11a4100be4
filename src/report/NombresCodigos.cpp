/*
 * Looks up, through RankingServices, the names and stored spellings that the ranking's printed
 * parameters need, and writes them into RankingState. It covers three things: the deposit names of
 * each profitability group (tab 1 only), the table's own casing of lettered codes typed in four
 * filter boxes, and the name of the equivalence unit. A deposit or code that the lookup does not
 * find keeps the code as it was read.
 */
#include "NombresCodigos.h"

#include "FormulaSeleccion.h"
#include "GruposDepositos.h"
#include "TextoParametros.h"

namespace ranking {

void NombrarCodigos(RankingState &s, RankingServices &servicios)
{
    // Only the profitability tab (SSTab1 1) names groups; on any other tab s.gruposDepositos keeps
    // whatever it already held.
    if (s.SSTab1 == 1) {
        QStringList grupos;
        for (int n = 1; n <= 4; ++n) {
            QStringList nombres;
            for (const QString &c : piezasLista(servicios.Cfg(QStringLiteral("STOCK_GRUPO%1_DEPOSITOS").arg(n)))) {
                // Each piece is looked up in its width-4 form but printed trimmed; a piece that is
                // only blanks after fitting is skipped, so ",," or a trailing comma adds nothing.
                const QString k = codigoTabla(c, 4);
                if (k.trimmed().isEmpty())
                    continue;
                const QString d =
                    servicios.Descripcion(QStringLiteral("V_TA_DEPOSITO"), k, QStringLiteral("IDDeposito"));
                nombres << (d.isEmpty() ? k.trimmed() : k.trimmed() + QLatin1Char(' ') + d);
            }
            // A group with no usable piece is left out of the join, so the text can hold "G1" and
            // "G3" without "G2".
            if (!nombres.isEmpty())
                grupos << QStringLiteral("G%1: ").arg(n) + nombres.join(QStringLiteral(", "));
        }
        s.gruposDepositos = grupos.join(QStringLiteral("; "));
    }
    // Codes of letters as their tables hold them, for the parameters line
    // (the database compares codes without regard to case).
    static const struct {
        const char *caja, *tabla, *campo;
    } kTablas[] = {{"ARTICULO_DESDE", "V_MA_ARTICULOS", "IdArticulo"},
                   {"ARTICULO_Hasta", "V_MA_ARTICULOS", "IdArticulo"},
                   {"CLIENTE_DESDE", "VT_CLIENTES", "Codigo"},
                   {"PROVEEDOR_DESDE", "VT_PROVEEDORES", "Codigo"}};
    // Cleared on every call, so a code removed from a box since the last request leaves no stale
    // stored spelling behind.
    s.codigosGuardados.clear();
    for (const auto &t : kTablas) {
        const QString caja = QLatin1String(t.caja);
        for (const CodigoLeido &c : CodigosLeidos(caja, s.campoRecortado(caja))) {
            const QString leido = c.leido.trimmed();
            // A code equal to both its upper- and lower-case forms (all digits, say "00123") has
            // no casing to correct, so it costs no lookup.
            if (leido.isEmpty() || leido.toUpper() == leido.toLower())
                continue; // no letter: no case to read
            const QString guardado = servicios.CodigoGuardado(QLatin1String(t.tabla), leido, QLatin1String(t.campo));
            if (!guardado.isEmpty())
                s.codigosGuardados.insert(ClaveCodigoGuardado(caja, leido), guardado);
        }
    }
    const QString unidad = s.campoRecortado(QStringLiteral("UnidadEquiv"));
    // The name is refreshed only when the box holds a unit: an empty box leaves
    // s.nombreUnidadEquiv as it was, while a lookup that finds nothing sets it empty.
    if (!unidad.isEmpty())
        s.nombreUnidadEquiv =
            servicios.Descripcion(QStringLiteral("V_TA_UNIDAD"), CodigoDeCaja(QStringLiteral("UnidadEquiv"), unidad),
                                  QStringLiteral("IDUnidad"));
}

} // namespace ranking
