#pragma once
// Article resolution: what an operator typed or scanned (id, bar code, DUN,
// alternative bar codes, supplier code; an optional quantity before "*" and
// batch before "A") turned into an article of V_MA_ARTICULOS. Every code
// reaches SQL as a bound value.
#include "Ado.h"

#include <QString>
#include <QStringList>

namespace lookup {

struct ArticuloBuscado {
    bool SoloLectura = true;
    bool BuscarPorId = false;
    QString DescripcionArticulo;
    QString CuentaProv;
    QString UnidadBase;
    QString IdLista;
    double Cantidad = 0;
    double Importe = 0;
    QString Lote;
    QString TC;
    int ControlUnidadNegocio = 0;
    // Set when a search could not be read (another station held the database
    // and the operator answered Cancelar, a statement the database refused):
    // the article is then neither found nor missing.
    bool LecturaFallida = false;
};

// True when an article was found; Codigo becomes its IdArticulo and RsArticulo
// is left on its row. False with a.LecturaFallida when a search could not be
// read: the resolution stops there (no later search is asked about).
bool ExisteArticulo(QString &Codigo, ado::Recordset &RsArticulo, ArticuloBuscado &a);

// The running program as the resolution sees it: the executable's base name,
// unless a name was set with fijarProgramaEnEjecucion (an empty name goes
// back to the executable's).
QString programaEnEjecucion();
void fijarProgramaEnEjecucion(const QString &nombre);
// The suite's article-master programs (no quantity or batch syntax there) and
// its sales-document programs (the only ones with the business-unit check).
// This program is none of them.
const QStringList &programasMaestroArticulos();
const QStringList &programasDocumentosVenta();

} // namespace lookup
