#pragma once
// What the printing of documents reads in the demo database: the report
// table, the printer rows, VAT conditions, a second set of printable
// documents (branch 0006: invoices A and B, a credit note, a delivery note, a
// restaurant order) with their receipt, applications and journal entries, a
// salary entry with cost centres, and the kitchen and bar data of articles.
#include <string>

struct sqlite3;

namespace demodb {

// Runs after generarDocumentosImpresion; the documents have no sales lines,
// so the statistics do not change. False with a message on failure.
bool generarImpresionDocumentos(sqlite3 *db, std::string *error);

} // namespace demodb
