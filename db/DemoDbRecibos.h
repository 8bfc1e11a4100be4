#pragma once
// Collection receipts and payment orders of the demo database: their
// applications, journal lines (cash, own and third-party cheques, cards,
// transfers, withholdings, a foreign-currency line), the purchase invoices
// they pay, the accounts by payment medium, banks and the tax-account row.
#include <string>

struct sqlite3;

namespace demodb {

// Adds the columns the receipts read when missing, then the documents
// (numbered after the last one; no sales lines, so the statistics do not
// change). False with a message on failure.
bool generarRecibos(sqlite3 *db, std::string *error);

} // namespace demodb
