#pragma once
// Printable business documents of the demo database (invoices and credit
// notes of letters A and B, an order, a delivery note, a work order) with
// everything their print preparation reads.
#include <string>

struct sqlite3;

namespace demodb {

// Adds the documents after the sales (numbered after the last document);
// they have no sales lines, so the statistics do not change. False with a
// message on failure.
bool generarDocumentosImpresion(sqlite3 *db, std::string *error);

// After every other part of the database: the lines of the documents the
// receipts settle, and V_MV_CPTEINSUMOS over every document's lines (the
// print documents' and the sales lines of the statistics). False with a
// message on failure.
bool completarRenglonesDocumentos(sqlite3 *db, std::string *error);

} // namespace demodb
