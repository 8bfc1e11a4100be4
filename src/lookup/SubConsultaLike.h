#pragma once
// The lookup query builder: a SELECT over one table for a typed text, given
// to the lookup dialog; the chosen key comes back.
//
// The typed text reaches the statement as a quoted LIKE literal in which
// apostrophes are doubled and "%", "_" and "[" match themselves. Column names
// from the definitions file are checked (plain names, present in the table
// when a column list can be read); a stored condition holding ";", "--" or
// "/*" is not used.
#include <QString>
#include <QStringList>
#include <functional>

namespace lookup {

// Everything a statement depends on; the configuration values are read by
// SubConsultaLike and can be given directly here.
struct EntradaLike {
    QString tabla; // the caller's table
    QString texto; // the typed text
    int buscarPorCodigo = 0;
    QString filtro;          // working filter (caller's condition merged with the stored one)
    int top = 1000;          // row limit
    bool conImagen = false;  // ConsultaArticuloConImagen
    bool usaLike = false;    // UsaConsultaLIKE = SI: match anywhere
    bool exigeClave = false; // EXIGECLAVECONSULTALIKEARTICULOS
    QString tituloClientes, tituloProveedores;
    // Columns of a table or view (empty list: unknown, names are not checked).
    std::function<QStringList(const QString &)> columnasDe;
};

struct ConsultaLike {
    QString sentencia; // empty: no dialog runs
    QString campoClave;
    QStringList camposRetorno; // names handed to the dialog (tropa case)
    bool conColeccion = false; // the dialog's CamposRetorno goes with the run
    QString aviso;             // a warning shown before (or instead of) the dialog
    int avisoEstilo = 0;       // its message-box style
    bool leerEleccion = true;  // the dialog's choice becomes Clave
    enum Caso {
        General,
        Clientes,
        Proveedores,
        Articulos,
        Contactos,
        Cuentas,
        Calles,
        Localidades,
        Destinatarios,
        Email,
        Tropa,
        Tecnicos
    } caso = General;
};

// A LIKE literal (with its apostrophes) that finds `texto` literally; with
// `blancosComoComodin` every blank matches any run of characters.
QString literalLike(const QString &prefijo, const QString &texto, const QString &sufijo,
                    bool blancosComoComodin = false);

// Builds the statement of one lookup (reads the definitions file).
ConsultaLike armarConsultaLike(const EntradaLike &e);

// The whole routine: reads the configuration, merges the stored condition,
// adds the tropa defaults once when the table has no definition, runs the
// lookup dialog and sets Clave (and the extras of the recipients and tropa
// cases).
void SubConsultaLike(const QString &Tabla, const QString &Texto, QString &Clave, int BuscarPorCodigo,
                     const QString &Filtro, QString &Extra1, QString &Extra2, QString &Extra3);

// Texts of the routine.
QString avisoSinCampos(ConsultaLike::Caso caso);
QString avisoExigeClave();

} // namespace lookup
