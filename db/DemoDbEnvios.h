#pragma once
// Automatic mailing of the demo documents: the rules of v_ma_email, the
// contacts of the accounts that receive documents (flagged by document
// kind) and the accounts' own addresses.
#include <string>

struct sqlite3;

namespace demodb {

// Adds the contact flags and the account address when missing, then the
// rules and contacts. False with a message on failure.
bool generarEnvios(sqlite3 *db, std::string *error);

} // namespace demodb
