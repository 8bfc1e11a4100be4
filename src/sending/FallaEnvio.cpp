#include "FallaEnvio.h"

#include "ModErrores.h"
#include "MsgBox.h"
#include "TextCodec1252.h"

#include <QDateTime>
#include <QFile>

namespace sending {

void informarFalla(const QString &origen, const QString &rutina, bool silencioso)
{
    if (!silencioso) {
        InformarFalla(origen, rutina, vb::vbOKOnly + vb::vbCritical);
        return;
    }
    platform::ErrInfo e = platform::currentError(origen);
    if (e.number == 0)
        e.number = 5;
    // Nobody is there to answer: the log keeps the error, with no answer.
    QFile log(ModuleErrorLogPath());
    if (log.open(QIODevice::Append))
        log.write(platform::toWindows1252(
            errorLogLine(QDateTime::currentDateTime(), QStringLiteral(" - ") + rutina, platform::errorDialogText(e), 0)
            + QStringLiteral("\r\n")));
}

} // namespace sending
