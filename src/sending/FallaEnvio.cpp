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
    AgregarLineaLog(QStringLiteral(" - ") + rutina, platform::errorDialogText(e), 0);
}

} // namespace sending
