/*
 * Reads the two date boxes of a ranking request into a Periodo in two ways. LeerPeriodo is the
 * window's strict check: it stops at the first bad box with a message naming it. PeriodoDeTextos
 * is the unchecked reading: it only flags an unreadable text in Periodo::ilegible, for the
 * builders to refuse later. Both treat a blank box as no bound.
 */
#include "Periodo.h"

#include "DateText.h"

#include <QRegularExpression>

namespace ranking {

namespace {

// Indexed by box, 0 desde and 1 hasta, the same numbering as cajaRechazada.
const QString kCaptions[] = {QStringLiteral("Fecha desde"), QStringLiteral("Fecha hasta")};

// SQL Server's datetime holds 01/01/1753 to 31/12/9999; an earlier day is
// refused before it is sent to the database, on the local database too (the
// same request runs alike on both), so the refusal names neither.
const QDate kPrimerDia(1753, 1, 1);

QDate fechaDeCaja(const QString &texto, bool *ilegible)
{
    // NUL characters are dropped before trimming, so a box holding only NULs and blanks counts as
    // blank.
    QString t = texto;
    t.remove(QChar(0));
    t = t.trimmed();
    if (t.isEmpty())
        return {};
    const QDate d = platform::parseDate(t);
    // *ilegible is only ever set, never cleared, so one unreadable box of the two keeps the flag.
    if (!d.isValid())
        *ilegible = true;
    return d;
}

} // namespace

QDate FechaEscrita(const QString &texto)
{
    // Eight digits read as day, month, year: "31012024" is 31/01/2024, while "31022024" yields an
    // invalid QDate rather than falling back to parseDate.
    static const QRegularExpression ocho(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    const auto m = ocho.match(texto);
    if (m.hasMatch())
        return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    return platform::parseDate(texto);
}

LecturaPeriodo LeerPeriodo(const QString &desde, const QString &hasta)
{
    LecturaPeriodo r;
    QDate *dias[] = {&r.periodo.desde, &r.periodo.hasta};
    const QString textos[] = {desde.trimmed(), hasta.trimmed()};
    for (int i = 0; i < 2; ++i) {
        const QString &texto = textos[i];
        if (texto.isEmpty())
            continue;
        const QDate fecha = FechaEscrita(texto);
        if (!fecha.isValid())
            r.aviso = QStringLiteral("%1: \"%2\" no es una fecha válida.\r\nEscríbala como dd/mm/aaaa, "
                                     "por ejemplo 31/01/2024.")
                          .arg(kCaptions[i], texto);
        else if (fecha < kPrimerDia)
            r.aviso = QStringLiteral("%1: \"%2\" es anterior al 01/01/1753.\r\nLa base de datos "
                                     "guarda fechas desde el 01/01/1753 hasta el 31/12/9999.")
                          .arg(kCaptions[i], texto);
        if (!r.valido()) {
            r.cajaRechazada = i;
            r.seleccionarTexto = true;
            return r;
        }
        *dias[i] = fecha;
    }
    const Periodo &p = r.periodo;
    // Compared only when both boxes hold days: desde "10/02/2024" with hasta "01/02/2024" is
    // refused against the desde box, and the message quotes both dates as formatDate writes them.
    if (p.desde.isValid() && p.hasta.isValid() && p.desde > p.hasta) {
        r.aviso = QStringLiteral("La fecha desde (%1) es posterior a la fecha hasta (%2).")
                      .arg(platform::formatDate(p.desde), platform::formatDate(p.hasta));
        r.cajaRechazada = 0;
    }
    return r;
}

Periodo PeriodoDeTextos(const QString &desde, const QString &hasta)
{
    Periodo p;
    // Both calls share one flag, so either unreadable box marks the whole period.
    p.desde = fechaDeCaja(desde, &p.ilegible);
    p.hasta = fechaDeCaja(hasta, &p.ilegible);
    return p;
}

} // namespace ranking
