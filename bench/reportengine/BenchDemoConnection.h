#pragma once
// The benchmark's own opening of the program's main connection on the demo
// database it made in its folder (server LOCAL), as start-up does; report
// connections then come from it. The benchmark links no test library, so it
// keeps this helper; tests open the demo database with
// testsupport::EntornoDemo.
#include "DB_Dll.h"

namespace rpbench {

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

} // namespace rpbench
