#pragma once
// Opens the program's main connection on the demo database of the program
// folder (server LOCAL), as start-up does; report connections then come from
// it. Used by the end-to-end tests and the benchmark.
#include "DB_Dll.h"

namespace enginetest {

inline bool openDemoMainConnection()
{
    DB_Dll::resetShared();
    DB_Dll &main = DB_Dll::Main();
    main.gServidor = QStringLiteral("LOCAL");
    main.gDBName = QStringLiteral("CORVIX_DEMO");
    main.gUsuario = QStringLiteral("ADMIN");
    main.gUserPassWord = QStringLiteral("admin");
    main.OpenServerADODB(false, 3, QString(), false, false);
    return main.gOpenFlag;
}

} // namespace enginetest
