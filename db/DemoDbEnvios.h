#pragma once
// Automatic mailing of the demo documents: the rules of v_ma_email, the
// accounts' own addresses and the withholdings the payment orders'
// certificates are printed from (their columns are in the schema).
#include <string>

struct sqlite3;

namespace demodb {

// Writes the data. False with a message on failure.
bool generarEnvios(sqlite3 *db, std::string *error);

} // namespace demodb
