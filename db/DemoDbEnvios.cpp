#include "DemoDbEnvios.h"

#include "EscritorDemo.h"

#include <string>
#include <vector>

namespace demodb {
namespace {

std::string minusculas(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

// The withholdings of each payment order on its supplier's journal line (the
// columns the withholding certificates are found by) and the view the
// certificate reports read.
bool certificadosRetencion(Escritor &w)
{
    const char *const retencion =
        "(SELECT SUM(w.HABER - w.DEBE) FROM MV_ASIENTOS w WHERE w.TC = MV_ASIENTOS.TC AND w.SUCURSAL = "
        "MV_ASIENTOS.SUCURSAL "
        "AND w.NUMERO = MV_ASIENTOS.NUMERO AND w.LETRA = MV_ASIENTOS.LETRA AND w.CUENTA = (SELECT ";
    const std::string sql = std::string("UPDATE MV_ASIENTOS SET LIVA_Ret_IBtos = ") + retencion
        + "PG_RETIB FROM TA_CUENTASIVA LIMIT 1)), " + "LIVA_Ret_Ganancias = " + retencion
        + "PG_RETGAN FROM TA_CUENTASIVA LIMIT 1)), " + "LIVA_Ret_Perc = " + retencion
        + "PG_RETIVA FROM TA_CUENTASIVA LIMIT 1)) "
        + "WHERE TC IN ('OPG', 'PG', 'PGFP') AND CUENTA = (SELECT c.CUENTA FROM MV_CPTE c WHERE c.TC = MV_ASIENTOS.TC "
          "AND c.IdComprobante = MV_ASIENTOS.SUCURSAL || MV_ASIENTOS.NUMERO || MV_ASIENTOS.LETRA)";
    return w.ejecutar(sql)
        && w.ejecutar(
            "CREATE VIEW IF NOT EXISTS V_RETENCIONES_PAGO AS SELECT TC, SUCURSAL || NUMERO || LETRA AS IdComprobante, "
            "CUENTA, "
            "LIVA_Ret_IBtos, LIVA_Ret_Ganancias, LIVA_Ret_Perc FROM MV_ASIENTOS "
            "WHERE IFNULL(LIVA_Ret_IBtos, 0) > 0 OR IFNULL(LIVA_Ret_Ganancias, 0) > 0 OR IFNULL(LIVA_Ret_Perc, 0) > 0");
}

} // namespace

bool generarEnvios(sqlite3 *db, std::string *error)
{
    error->clear();
    Escritor w(db, error);
    if (!certificadosRetencion(w))
        return false;

    // Rules: sales documents and collections are sent at once; payment
    // orders and proposals are shown for confirmation.
    const char *const regla =
        "INSERT INTO v_ma_email (Evento, CodigoActivador, Baja, SinConfirmacion, De, Para, Asunto, Mensaje) "
        "VALUES (?, ?, 0, CAST(NULLIF(?, '') AS INTEGER), ?, ?, ?, ?)";
    const std::vector<std::vector<Valor>> reglas{
        {"Comprobantes de venta", "FC NC ND RM OT", "1", "ventas@corvix-demo.example",
         "administracion@corvix-demo.example", "Comprobante ",
         "Estimado cliente:\r\nAdjuntamos el comprobante de referencia.\r\nSaludos cordiales."},
        {"Recibos de cobranza", "CB CBCT CBFP", "1", "cobranzas@corvix-demo.example",
         "administracion@corvix-demo.example", "Recibo ", "Adjuntamos el recibo de su pago. Muchas gracias."},
        {"Ordenes de pago", "OPG PG PGFP", "0", "pagos@corvix-demo.example", "proveedores@corvix-demo.example",
         "Orden de pago ", "Adjuntamos la orden de pago y los certificados de retención."},
        {"Presupuestos", "PR", "", "ventas@corvix-demo.example", "", "Presupuesto ", ""},
    };
    for (const auto &r : reglas)
        if (!w.ejecutar(regla, r))
            return false;

    // The accounts of the printable documents, receipts and payment orders
    // get an address of their own, used when no contact of theirs applies.
    for (const std::string &cuenta : w.textos(
             "SELECT DISTINCT TRIM(CUENTA) FROM MV_CPTE WHERE CUENTA IS NOT NULL AND (TC IN "
             "('CB','CBCT','CBFP','OPG','PG','PGFP') "
             "OR (TC IN ('FC','NC','ND','OT','PR') AND substr(IdComprobante, 1, 4) IN ('0005', '0006', '0009')))")) {
        if (cuenta.empty())
            continue;
        if (!w.ejecutar("INSERT OR IGNORE INTO MA_CUENTASADIC (Codigo) VALUES (?)", {S(cuenta)})
            || !w.ejecutar("UPDATE MA_CUENTASADIC SET mail = ? WHERE Codigo = ? AND IFNULL(mail, '') = ''",
                           {S("administracion@" + minusculas(cuenta) + ".corvix-demo.example"), S(cuenta)}))
            return false;
    }
    return true;
}

} // namespace demodb
