#include "DemoDbEnvios.h"

#include <sqlite3.h>

#include <set>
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

bool agregarColumna(sqlite3 *db, const std::string &tabla, const std::string &columnaNueva, const std::string &tipo, std::string *error)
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

bool generarEnvios(sqlite3 *db, std::string *error)
{
    if (!agregarColumna(db, "MA_CONTACTOS", "CuentaRel", "TEXT COLLATE NOCASE", error) ||
        !agregarColumna(db, "MA_CONTACTOS", "MAILPGCB", "INTEGER", error) ||
        !agregarColumna(db, "MA_CONTACTOS", "MAILOT", "INTEGER", error) ||
        !agregarColumna(db, "MA_CONTACTOS", "MAILOC", "INTEGER", error) ||
        !agregarColumna(db, "MA_CUENTASADIC", "mail", "TEXT", error))
        return false;

    // Rules: sales documents and collections are sent at once; payment
    // orders and proposals are shown for confirmation.
    const char *const regla = "INSERT INTO v_ma_email (Evento, CodigoActivador, Baja, SinConfirmacion, De, Para, Asunto, Mensaje) "
                              "VALUES (?, ?, 0, ?, ?, ?, ?, ?)";
    const std::vector<std::vector<std::string>> reglas{
        {"Comprobantes de venta", "FC NC ND RM OT", "1", "ventas@corvix-demo.example", "administracion@corvix-demo.example",
         "Comprobante ", "Estimado cliente:\r\nAdjuntamos el comprobante de referencia.\r\nSaludos cordiales."},
        {"Recibos de cobranza", "CB CBCT CBFP", "1", "cobranzas@corvix-demo.example", "administracion@corvix-demo.example",
         "Recibo ", "Adjuntamos el recibo de su pago. Muchas gracias."},
        {"Ordenes de pago", "OPG PG PGFP", "0", "pagos@corvix-demo.example", "proveedores@corvix-demo.example",
         "Orden de pago ", "Adjuntamos la orden de pago y los certificados de retención."},
        {"Presupuestos", "PR", "", "ventas@corvix-demo.example", "", "Presupuesto ", ""},
    };
    for (const auto &r : reglas) {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(db, regla, -1, &st, nullptr) != SQLITE_OK) {
            *error = sqlite3_errmsg(db);
            return false;
        }
        for (size_t i = 0; i < r.size(); ++i) {
            if (i == 2 && r[i].empty())
                sqlite3_bind_null(st, int(i + 1));
            else
                sqlite3_bind_text(st, int(i + 1), r[i].c_str(), int(r[i].size()), SQLITE_TRANSIENT);
        }
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            *error = sqlite3_errmsg(db);
            return false;
        }
    }

    // Contacts of every account with a document that a rule mails: one for
    // collections and payments, one for the work orders; and the account's
    // own address, used when no contact applies.
    std::set<std::string> cuentas;
    for (const std::string &c : columna(db, "SELECT DISTINCT TRIM(CUENTA) FROM MV_CPTE WHERE TC IN ('FC','NC','CB','CBCT','CBFP','OPG','PG','PGFP','OT') "
                                            "AND (IDCOMPROBANTE LIKE '0005%' OR IDCOMPROBANTE LIKE '0006%') AND CUENTA IS NOT NULL"))
        if (!c.empty())
            cuentas.insert(c);
    const char *const contacto = "INSERT INTO MA_CONTACTOS (Nombre_y_Apellido, Email, Cargo, CuentaRel, MAILPGCB, MAILOT, MAILOC) "
                                 "VALUES (?, ?, ?, ?, ?, ?, 0)";
    for (const std::string &cuenta : cuentas) {
        const std::string dominio = "@" + minusculas(cuenta) + ".corvix-demo.example";
        if (!ejecutar(db, contacto, {"Tesoreria " + cuenta, "tesoreria" + dominio, "Tesorero", cuenta, "1", "0"}, error) ||
            !ejecutar(db, contacto, {"Obras " + cuenta, "obras" + dominio, "Jefe de obra", cuenta, "0", "1"}, error) ||
            !ejecutar(db, "INSERT OR IGNORE INTO MA_CUENTASADIC (Codigo) VALUES (?)", {cuenta}, error) ||
            !ejecutar(db, "UPDATE MA_CUENTASADIC SET mail = ? WHERE Codigo = ?", {"administracion" + dominio, cuenta}, error))
            return false;
    }
    return true;
}

} // namespace demodb
