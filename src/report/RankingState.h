#pragma once
// The ranking window's control state as one plain value, plus the few inputs
// that come from outside the window (configuration values, dates). The
// window copies its controls into it, field for field (the names are the
// controls' names), and hands it to the formula builders, which return the
// texts of one report request without touching a widget.
#include "Periodo.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <optional>

namespace ranking {

// One box of the txtfields array: its DataField, its text and whether it is
// visible. Boxes are always found by DataField, without regard to case.
struct CajaTexto {
    QString DataField;
    QString Text;
    bool Visible = true;
};

// One entry of a list box (LstUNeg).
struct ItemLista {
    QString Text;
    bool Selected = false;
};

constexpr int kCantidadOpciones = 14; // OptTipoRep(0..13)
constexpr int kCantidadRanking = 5;   // optTipoRanking(0..4)
constexpr int kCantidadCampos = 20;   // LstCampos items

struct RankingState {
    RankingState();

    // --- the window's controls ---
    int SSTab1 = 0;                                   // current tab (0, 1, 2)
    QVector<CajaTexto> txtfields;                     // the 24 boxes (design order)
    std::array<bool, kCantidadOpciones> OptTipoRep{}; // grouping options, true = selected
    std::array<bool, kCantidadRanking> optTipoRanking{{true, false, false, false, false}};

    int chkResumido = 0;
    int chkDescendente = 0;
    QString chkDescendenteTag; // "", "Asc" or "_desc_"
    int ChkMonedaOrigen = 0;
    int ChkIncluyeGrafico = 0; // rewritten by every request
    int ChkUnidadNegocio = 0;
    int ChkMuestraImportes = 0;
    int CHKMuestraCantidades = 0;
    int chkMuestraUtlPorc = 0;
    int chkMuestraUtlPesos = 0;
    int chkDetalleMensual = 0; // "&Resumen Mensual"
    int chkRMensual = 0;       // "&Resumen Diario"
    int chkFamilias = 0;
    int ChkComparativo = 0;
    int chkGTorta = 0;
    int chkGBarras = 0;
    int chkGLineas = 0;
    bool FrmCantidadVisible = false; // the quantities frame is visible

    int CboCol1ListIndex = 0;
    QString CboCol1Text = QStringLiteral("Valor Costo");
    int cboCol2ListIndex = 0;
    QString cboCol2Text = QStringLiteral("Valor Venta");
    int cboLista2ListIndex = 0;
    QString cboLista2Text = QStringLiteral("LISTA BASE");
    QStringList cboLista2Items{QStringLiteral("LISTA BASE")};

    QVector<ItemLista> LstUNeg;                                      // business units ("0001     -   Casa central")
    QVector<bool> LstCampos = QVector<bool>(kCantidadCampos, false); // ticked custom-grouping fields
    QString txtotro;                                                 // captions of the ticked fields
    QString GrupoOtros;                                              // expression of the ticked fields

    // --- inputs from elsewhere ---
    QString NOMBRE = QStringLiteral(" ");     // configuration "NOMBRE" (one blank when missing)
    QString EstHorario = QStringLiteral(" "); // configuration "EstHorario"
    QDate finEjercicio;                       // last date of the current fiscal period
    QDate hoy = QDate::currentDate();         // today's date
    QString nombreUnidadEquiv;                // description of the unit in "UnidadEquiv" ("CAJA X 12")
    QString gruposDepositos; // the deposit groups with their deposits' names ("G1: 3 DEPOSITO ROSARIO; G2: ...")
    // The codes of letters typed in the boxes as their tables hold them, by
    // box and code as read, upper-cased ("CLIENTE_DESDE\nC00055" ->
    // "C00055"); the parameters line states them so (NombrarCodigos).
    QHash<QString, QString> codigosGuardados;

    // --- the period ---
    // The two date boxes as days, set once by whoever read them: the window
    // from the boxes it has just checked, NormalizarFechas for a state filled
    // box by box. Unset, PeriodoDe reads the boxes; setCampo on a date box
    // unsets it.
    std::optional<Periodo> periodo;

    // --- boxes by DataField (case ignored) ---
    int indiceCaja(const QString &dataField) const; // -1 when missing
    QString campo(const QString &dataField) const;  // text as typed ("" when missing)
    QString campoRecortado(const QString &dataField) const;
    bool cajaVisible(const QString &dataField) const;
    void setCampo(const QString &dataField, const QString &text);
};

// The request's period: the value set, else the date boxes read unchecked
// (PeriodoDeTextos).
Periodo PeriodoDe(const RankingState &state);

// The 24 boxes of the window's design, in index order, with empty texts.
QVector<CajaTexto> cajasDeDiseno();

// A code typed in a box as the report reads it, the one rule of the
// selection's ranges and lists and of the window's acceptance of what was
// typed: the tables' short codes (rubro, marca, provincia, zona, vendedor,
// categoría, unidad) as a number right-aligned in 4 characters ("3", " 3" and
// "03" are "   3"), a family code with its "*" ("0101" is "0101*": that family
// and those under it), any other code trimmed (an article keeps its zeros).
// Which codes a box holds (one, or a list) is ranking::CodigosLeidos.
QString CodigoDeCaja(const QString &dataField, const QString &codigo);

} // namespace ranking
