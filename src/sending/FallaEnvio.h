#pragma once
// The sending folder's one trap for an unexpected failure: the error being
// handled is shown to the operator and written to the error log by the common
// error routine (QMERR.LOG); in silent mode it is only written to the log.
// Call it from a catch block; the caller then goes on.
#include "ErrInfo.h"

#include <QString>

namespace sending {

// Shows (unless silent) and logs the error being handled; `origen` names the
// window or module, `rutina` the step that failed.
void informarFalla(const QString &origen, const QString &rutina, bool silencioso);

} // namespace sending
