#include "DemoDbEnvios.h"

#include <sqlite3.h>

#include <vector>

namespace demodb {
namespace {

bool ejecutar(sqlite3 *db, const std::string &sql, const std::vector<std::string> &textos, std::string *error)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    for (size_t i = 0; i < textos.size(); ++i)
        sqlite3_bind_text(st, int(i + 1), textos[i].c_str(), int(textos[i].size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        *error = sqlite3_errmsg(db);
        return false;
    }
    return true;
}

std::vector<std::string> columna(sqlite3 *db, const std::string &sql, int n = 0)
{
    std::vector<std::string> r;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        return r;
    while (sqlite3_step(st) == SQLITE_ROW)
        r.emplace_back(sqlite3_column_text(st, n) ? reinterpret_cast<const char *>(sqlite3_column_text(st, n)) : "");
    sqlite3_finalize(st);
    return r;
}

bool agregarColumna(sqlite3 *db, const std::string &tabla, const std::string &columnaNueva, const std::string &tipo,
                    std::string *error)
{
    for (const std::string &c : columna(db, "PRAGMA table_xinfo(" + tabla + ")", 1))
        if (sqlite3_stricmp(c.c_str(), columnaNueva.c_str()) == 0)
            return true;
    return ejecutar(db, "ALTER TABLE " + tabla + " ADD COLUMN " + columnaNueva + " " + tipo, {}, error);
}

std::string minusculas(std::string s)
{
    for (char &c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

} // namespace

// The withholdings of each payment order on its supplier's journal line (the
// columns the withholding certificates are found by) and the view the
// certificate reports read.
bool certificadosRetencion(sqlite3 *db, std::string *error)
{
    if (columna(db, "SELECT name FROM sqlite_master WHERE name = 'TA_CUENTASIVA'").empty())
        return true;
    for (const char *c : {"LIVA_Ret_IBtos", "LIVA_Ret_Ganancias", "LIVA_Ret_Perc"})
        if (!agregarColumna(db, "MV_ASIENTOS", c, "REAL", error))
            return false;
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
    if (!ejecutar(db, sql, {}, error)
        || !ejecutar(
            db,
            "CREATE VIEW IF NOT EXISTS V_RETENCIONES_PAGO AS SELECT TC, SUCURSAL || NUMERO || LETRA AS IdComprobante, "
            "CUENTA, "
            "LIVA_Ret_IBtos, LIVA_Ret_Ganancias, LIVA_Ret_Perc FROM MV_ASIENTOS "
            "WHERE IFNULL(LIVA_Ret_IBtos, 0) > 0 OR IFNULL(LIVA_Ret_Ganancias, 0) > 0 OR IFNULL(LIVA_Ret_Perc, 0) > 0",
            {}, error))
        return false;
    return true;
}

bool generarEnvios(sqlite3 *db, std::string *error)
{
    if (!certificadosRetencion(db, error))
        return false;
    if (!agregarColumna(db, "MA_CONTACTOS", "CuentaRel", "TEXT COLLATE NOCASE", error)
        || !agregarColumna(db, "MA_CONTACTOS", "MAILPGCB", "INTEGER", error)
        || !agregarColumna(db, "MA_CONTACTOS", "MAILOT", "INTEGER", error)
        || !agregarColumna(db, "MA_CONTACTOS", "MAILOC", "INTEGER", error)
        || !agregarColumna(db, "MA_CUENTASADIC", "mail", "TEXT", error))
        return false;

    // Rules: sales documents and collections are sent at once; payment
    // orders and proposals are shown for confirmation.
    const char *const regla =
        "INSERT INTO v_ma_email (Evento, CodigoActivador, Baja, SinConfirmacion, De, Para, Asunto, Mensaje) "
        "VALUES (?, ?, 0, CAST(NULLIF(?, '') AS INTEGER), ?, ?, ?, ?)";
    const std::vector<std::vector<std::string>> reglas{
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
        if (!ejecutar(db, regla, r, error))
            return false;

    // The accounts of the printable documents, receipts and payment orders
    // get an address of their own, used when no contact of theirs applies.
    for (const std::string &cuenta : columna(
             db,
             "SELECT DISTINCT TRIM(CUENTA) FROM MV_CPTE WHERE CUENTA IS NOT NULL AND (TC IN "
             "('CB','CBCT','CBFP','OPG','PG','PGFP') "
             "OR (TC IN ('FC','NC','ND','OT','PR') AND substr(IdComprobante, 1, 4) IN ('0005', '0006', '0009')))")) {
        if (cuenta.empty())
            continue;
        if (!ejecutar(db, "INSERT OR IGNORE INTO MA_CUENTASADIC (Codigo) VALUES (?)", {cuenta}, error)
            || !ejecutar(db, "UPDATE MA_CUENTASADIC SET mail = ? WHERE Codigo = ? AND IFNULL(mail, '') = ''",
                         {"administracion@" + minusculas(cuenta) + ".corvix-demo.example", cuenta}, error))
            return false;
    }
    return true;
}

} // namespace demodb
