#pragma once
// Printing one prepared business document through the print object: the
// company formulas, the printer row of its type and station, the selection
// formula and report files of its family, the payment footer of invoices,
// the destination and printer, the special destinations (selective, fiscal
// controller, kitchen printer), the copies with their captions and the area
// prints of order notes. Accounting types print their journal entries.
#include <QString>
#include <QStringList>

namespace impresion {

// The thirteen arguments of one print; the ones marked "in/out" come back
// as the print left them.
struct ParametrosImpresion {
    QString tc;            // document type code
    QString idComprobante; // 13 characters: branch, number, letter
    QString idComplemento = QStringLiteral("0");
    QString claveReporte;         // report key ("RETIGAN", "STK5", "OT2", or the type)
    QStringList orden{QString()}; // in/out: sort fields (element 0 written by some families)
    QString seleccion;            // in/out: the caller's conditions, then the selection used
    QStringList formulasExtra;    // further formulas, appended in order
    int destino = -1;             // in/out: -1 asks for the configured default
    bool sinIdComprobante = false;
    QString fecha;           // document date (journal entries of accounting types)
    QString modo;            // "", "Todos", a report path, or "Asientos con Centro de Costo"
    bool esContable = false; // in/out
    bool copiaUnica = false;
    // The preparation whose rows print (ResultadoPreparacion::preparacion,
    // recibos::ResultadoRecibo::preparacion); 0: the process's last one.
    qint64 preparacion = 0;
};

void ImprimirComprobante(ParametrosImpresion &p);

// The record-selection formula, sort field, report files and report
// reference of the document's family (a step of ImprimirComprobante,
// reachable for tests). `estacion`: the station key of the auxiliary rows.
struct EleccionReporte {
    QStringList archivos{QString(), QString(), QString(), QString()};
    QString referencia;
};
EleccionReporte SeleccionPorTipo(ParametrosImpresion &p, bool esStock, const QString &destinoDefault);

// The printer text split at its first "|" (a text without "|" is a printer
// name with no port).
void DividirImpresora(const QString &texto, QString *nombre, QString *puerto);

// The payment footer formula of an invoice ("PieDePagina = '...'").
QString FormulaPieDePago(const QString &tc, const QString &idComprobante);

// The area prints' article condition of an order note for one configuration
// row's "ValorAux" (headings "|" units); empty when the row selects nothing.
QString CondicionArea(const QString &tc, const QString &idComprobante, const QString &valorAux);

} // namespace impresion
