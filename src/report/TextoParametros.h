#pragma once
// The "Parámetros" line of a report as the operator reads it: the filters in
// the window's own captions ("Fecha desde 01/01/2024 hasta 31/12/2024,
// Cliente 00002, Unidad de negocio 2 SUCURSAL ROSARIO"), never the boxes' internal names.
#include "RankingState.h"

#include <functional>

namespace ranking {

// One filter as the request applies it: the from box that holds it, its
// caption, and the texts it applies (a list or a single box in `desde`).
struct FiltroAplicado {
    QString caja;
    QString caption;
    QString desde;
    QString hasta;
    bool lista = false; // a comma list typed in the from box (its to box is not read)
};

// How the report reads a box: the one reading that the selection, the
// "Parámetros" line and the window's acceptance of what was typed share.
enum class Lectura {
    Libre,    // no code: the title, the TOP, the family levels
    Fecha,    // a day of the period
    UnCodigo, // one code, the whole text (a range's bound, the brand, the unit)
    Lista,    // a comma list of codes ("C1, C2"); without a comma, one code
};
Lectura LecturaDeCaja(const QString &dataField);

// Whether the report reads the box's text as a comma list (a list box holding a comma).
bool LeeLista(const QString &dataField, const QString &texto);

// One code of a box: as the operator typed it (trimmed) and as the report reads it (CodigoDeCaja).
struct CodigoLeido {
    QString tecleado;
    QString leido;
};

// The codes the report reads in a box's text: each piece of a list, or the
// whole text of any other box ("2,3" in "Marca" is one code). None for an
// empty text or a box that holds no code.
QVector<CodigoLeido> CodigosLeidos(const QString &dataField, const QString &texto);

// The caption the operator reads beside a box ("Marca", "Pcia.", "Unidad"; a
// "Hasta" box has its filter's caption).
QString CaptionDeCaja(const QString &dataField);

// What the check of one code found: it exists (or no check applies), it does
// not, or it could not be read, with why (the data layer's words).
struct CodigoComprobado {
    CodigoComprobado(bool existe = true) : existe(existe) {}
    static CodigoComprobado sinLeer(const QString &motivo)
    {
        CodigoComprobado c(false);
        c.leido = false;
        c.motivo = motivo;
        return c;
    }
    bool existe = true;
    bool leido = true;
    QString motivo;
};

// The acceptance of what a box holds, read as the report reads it: a comma in
// a box the report reads as one code is refused (it would run as one code
// that no row has), and each code read must exist (`existe`, given the code
// as read); a code that could not be read is refused too, never taken as
// typed. Returns the refusal in the operator's words, empty when accepted.
QString RechazoDeCaja(const QString &dataField, const QString &texto,
                      const std::function<CodigoComprobado(const QString &codigo)> &existe);

// The filters the request applies, in the window's order: the boxes with text
// that the selection reads (province and zone only with a daily or monthly
// summary or in the comparative; the to box of a list is not read; the unit
// of measure, box "UnidadEquiv", when a summary converts quantities to it).
// The selection and the parameters line are both built from this list.
QVector<FiltroAplicado> FiltrosAplicados(const RankingState &s);

// The filter of the from box `caja` in `filtros`, null when it does not apply.
const FiltroAplicado *FiltroDe(const QVector<FiltroAplicado> &filtros, const char *caja);

// The filters the request applies, in the window's order, joined with ", ",
// then the business units marked and the currency the amounts are in. Each
// code as the report reads it (a table's short code without its blanks and
// zeros: "Marca 002" is "Marca 2"), as its table holds it where the window
// looked it up (RankingState::codigosGuardados), and once: the codes of a
// list the database finds equal ("1, 01, 001" of a salesman, "C1, c1") are
// one.
QString TextoParametros(const RankingState &s);

// The key of RankingState::codigosGuardados: the box and the code as read.
QString ClaveCodigoGuardado(const QString &dataField, const QString &leido);

// The caption of the box that filters a report field ("{VT_Corvax.FECHA}" ->
// "Fecha"), empty when no box does.
QString CaptionDeCampo(const QString &campoReporte);

// A refusal of the selection builders as the operator reads it: the report
// field it names ("..., Campo : {V_MA_ARTICULOS.IdRUBRO}") becomes the box's
// caption ("..., Campo: Rubro"); a field of no box is left out.
QString TextoParaOperador(const QString &aviso);

} // namespace ranking
