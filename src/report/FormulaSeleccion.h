#pragma once
// Record-selection formula pieces of the ranking report: the range builder
// ArmarFormulaSeleccion, the month list RangosPeriodos and the family filter
// FiltroFlia. Every operator value is written as a formula literal with its
// apostrophes doubled, so no typed text can end a literal or add a condition.
#include <QDate>
#include <QString>
#include <QVector>

namespace ranking {

// Column-type codes of a range item.
namespace tipo {
constexpr int Fecha = 7;
constexpr int Entero2 = 2;
constexpr int Simple = 4;
constexpr int Doble = 5;
constexpr int Moneda = 6;
constexpr int Entero8 = 20;
constexpr int Texto = 129;
} // namespace tipo

// One range item handed to ArmarFormulaSeleccion.
struct FiltroSeleccion {
    QString Desde; // lower bound as typed; empty = none
    QString Hasta; // upper bound; empty = none
    QString Campo; // report field, e.g. "{VT_Corvax.Cuenta}"
    int TipoDato = tipo::Texto;
    int NoRecortar = -1; // text kinds: 0 = compare the field trimmed
    QString Conector;    // "AND" / "OR" (any case); blank = AND
};

// Texts of the refusals of the selection builders.
namespace textos {
inline const QString OperadorIncorrecto = QStringLiteral("Operador logico incorrecto");
inline const QString FechaIncorrecta = QStringLiteral("Fecha Desde Incorrecta , Campo : ");
inline const QString FechaMayor = QStringLiteral("Fecha Desde Mayor que Hasta , Campo : ");
inline const QString DesdeMayor = QStringLiteral("Desde Mayor que Hasta, Campo : ");
inline const QString ValorIncorrecto = QStringLiteral("Valor Incorrecto , Campo : ");
inline const QString FamiliaIncorrecta = QStringLiteral("Codigo de Familia Incorrecto, Campo : ");
inline const QString CampoFamilia = QStringLiteral("{v_ma_articulos.IDFAMILIA}");
} // namespace textos

// A formula literal: the text between apostrophes, apostrophes doubled,
// line breaks made blanks.
QString literal(const QString &text);

// Builds the selection formula of the items. On success returns true and
// sets `formula` (empty when no item has a bound); on the first refusal
// returns false, sets `error` and leaves `formula` as it was.
bool ArmarFormulaSeleccion(const QVector<FiltroSeleccion> &items, QString &formula, QString &error);

// The condition of a date range on a date field: "{f} >= Date(y,m,d)  AND
// {f} <= Date(y,m,d) ", a null bound left out (empty for none).
QString CondicionFechas(const QDate &desde, const QDate &hasta, const QString &campo);

// The month list "({T.Fecha} = 'm/yyyy' or ... )" for the period desde..hasta.
// desde and hasta are rewritten as "dd/mm/yyyy"; an empty desde is
// 01/01/1980, an empty hasta the fiscal period's last date (today when there
// is none). A bound that is not a date, or an inverted period, is refused.
bool RangosPeriodos(QString &desde, QString &hasta, const QString &tablaReporte, const QDate &finEjercicio,
                    const QDate &hoy, QString &resultado, QString &error);
// The same for days: a null desde becomes 01/01/1980, a null hasta the
// fiscal period's last date (today when there is none); an inverted period
// is refused.
bool MesesDelPeriodo(QDate &desde, QDate &hasta, const QString &tablaReporte, const QDate &finEjercicio,
                     const QDate &hoy, QString &resultado, QString &error);

// The family condition of the boxes FLIA_DESDE and FLIA_HASTA (no comma list).
bool FiltroFlia(const QString &fliaDesde, const QString &fliaHasta, QString &resultado, QString &error);

// A short code in the form the tables hold it: a number right-aligned with
// blanks in `ancho` characters, whatever zeros or blanks were typed ("3",
// " 3" and "03" give "   3"); any other code trimmed.
QString codigoTabla(const QString &codigo, int ancho);

// The comma-list pieces of a text as the system splits it: a trailing
// separator gives no piece; an empty text gives none.
QStringList piezasLista(const QString &text);

} // namespace ranking
