/*
 * Runs printing steps under a retry, ignore or abandon policy. Each failure becomes an ErrInfo
 * handed to the common error routine, and the operator's answer decides the loop: a refused query
 * reaches it as FalloSentencia through FilasLeidas, and a step's own failure as FalloPaso.
 */
#include "PasosImpresion.h"

#include "DB_Dll.h"
#include "ErrInfo.h"
#include "FilasAuxiliares.h"
#include "MsgBox.h"

namespace impresion {

QList<QVariantMap> FilasLeidas(const data::Filas &filas)
{
    if (!filas.ok)
        throw FalloSentencia{filas.text};
    return filas.filas;
}

bool Paso(const QString &rutina, const std::function<void()> &paso)
{
    // Retry reruns the whole step from its start, with a fresh ErrInfo on each pass.
    for (;;) {
        platform::ErrInfo e;
        try {
            paso();
            return true;
        } catch (const FalloSentencia &f) {
            e.number = 3146; // ODBC call failed
            e.description = f.descripcion;
        } catch (const FalloPaso &f) {
            e.number = f.numero;
            e.description = f.descripcion;
        }
        e.source = QStringLiteral("Rp_Corvix");
        const int respuesta = DB_Dll::Main().TratamientoErrores(e, -1, rutina);
        if (respuesta == vb::vbRetry)
            continue;
        if (respuesta == vb::vbIgnore)
            return false;
        throw PasoAbandonado{};
    }
}

} // namespace impresion
