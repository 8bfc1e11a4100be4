#pragma once
// The period of a ranking request as a value: the two date boxes read as
// days once, where the window checks them, and then handed to the builders
// and to the report engine. No builder reads the date boxes' text.
#include <QDate>
#include <QString>

namespace ranking {

struct Periodo {
    QDate desde; // null: no lower bound (the box is blank)
    QDate hasta; // null: no upper bound
    // A box held a text that reads as no date. The window never lets one
    // through; a state filled box by box may hold one, and the builders
    // refuse its request as they always did.
    bool ilegible = false;

    bool operator==(const Periodo &) const = default;
};

// A date as the operator types it in a date box: eight digits ddmmyyyy, or
// as platform::parseDate reads it. Invalid -> null date.
QDate FechaEscrita(const QString &texto);

// The check of the two date boxes before a request, box by box: a blank box
// is no bound; any other text must be a date (FechaEscrita) not earlier than
// 01/01/1753 (SQL Server's first datetime day); then desde must not be after
// hasta. The refusal names the box and quotes its text as typed (trimmed).
struct LecturaPeriodo {
    Periodo periodo;               // the days read; the refused box and the boxes after it stay null
    int cajaRechazada = -1;        // 0 desde, 1 hasta; -1 when the period is good
    bool seleccionarTexto = false; // the refused box's text is selected (not for swapped dates)
    QString aviso;                 // the refusal (critical, "Aviso al Operador"); empty when good
    bool valido() const { return aviso.isEmpty(); }
};
LecturaPeriodo LeerPeriodo(const QString &desde, const QString &hasta);

// The two texts as a state filled box by box holds them, unchecked: blank
// (blanks and NUL characters only) is no bound, a text platform::parseDate
// does not read makes the period `ilegible`.
Periodo PeriodoDeTextos(const QString &desde, const QString &hasta);

} // namespace ranking
