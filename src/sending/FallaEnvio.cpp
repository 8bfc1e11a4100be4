#include "FallaEnvio.h"

#include "Ado.h"
#include "FilasAuxiliares.h"
#include "ModErrores.h"
#include "MsgBox.h"
#include "PyEmail.h"
#include "TextCodec1252.h"

#include <QDateTime>
#include <QFile>

namespace sending {

platform::ErrInfo errorDe(std::exception_ptr e, const QString &origen)
{
    const QString desconocido = QStringLiteral("Error desconocido");
    if (!e)
        return {5, desconocido, origen};
    try {
        std::rethrow_exception(e);
    } catch (const ado::Exception &x) {
        return {x.number(), x.error().Description, origen};
    } catch (const MailError &x) {
        return {x.numero, x.descripcion, origen};
    } catch (const impresion::FalloSentencia &x) {
        return {5, x.descripcion, origen};
    } catch (const std::exception &x) {
        return {5, QString::fromUtf8(x.what()), origen};
    } catch (...) {
        return {5, desconocido, origen};
    }
}

void informarFalla(const QString &origen, const QString &rutina, bool silencioso)
{
    platform::ErrInfo e = errorDe(std::current_exception(), origen);
    if (e.number == 0)
        e.number = 5;
    if (!silencioso) {
        TratamientoErrores(e, vb::vbOKOnly + vb::vbCritical, rutina);
        return;
    }
    // Nobody is there to answer: the log keeps the error, with no answer.
    QFile log(ModuleErrorLogPath());
    if (log.open(QIODevice::Append))
        log.write(platform::toWindows1252(
            errorLogLine(QDateTime::currentDateTime(), QStringLiteral(" - ") + rutina, platform::errorDialogText(e), 0)
            + QStringLiteral("\r\n")));
}

} // namespace sending
