#pragma once
// Automatic mailing of the demo documents: the rules of v_ma_email, the
// contact flags' columns, the accounts' own addresses and the withholdings
// the payment orders' certificates are printed from.
#include <string>

struct sqlite3;

namespace demodb {

// Adds the contact flags, the account address and the withholding columns
// when missing, then the data. False with a message on failure.
bool generarEnvios(sqlite3 *db, std::string *error);

} // namespace demodb
