/*
 * Turns the exception being handled into the number, description and source the error dialogs
 * show, and builds the dialog's text, its title and the word the logs write for an answer.
 */
#include "ErrInfo.h"

#include <exception>

namespace platform {

ErrInfo currentError(const QString &source)
{
    const QString desconocido = QStringLiteral("Error desconocido");
    // Error 5 with "Error desconocido" stays whenever nothing more specific is caught.
    ErrInfo e{5, desconocido, QString()};
    // Outside a catch block there is no current exception, so the default error is returned.
    if (std::exception_ptr actual = std::current_exception()) {
        try {
            std::rethrow_exception(actual);
        } catch (const NumberedError &x) {
            e = x.errInfo();
        } catch (const std::exception &x) {
            e.description = QString::fromUtf8(x.what());
        } catch (...) {
            // an exception of no known kind: shown as the unknown error
        }
    }
    // A NumberedError's own source wins. The caller's source only fills an empty one.
    if (e.source.isEmpty())
        e.source = source;
    return e;
}

QString errorDialogText(const ErrInfo &err)
{
    return QStringLiteral("Ha ocurrido el Siguiente Error (") + QString::number(err.number).trimmed()
        + QStringLiteral(") ") + err.description.trimmed();
}

QString errorDialogTitle(const ErrInfo &err, const QString &routine, int digit)
{
    const QString routineText = routine.isEmpty() ? QString() : QStringLiteral(" - ") + routine;
    // For example, source "Ventas", routine "Grabar" and digit 1 give "Ventas - Grabar Aviso al
    // operador!!! - 1 ".
    return err.source + routineText + QStringLiteral(" Aviso al operador!!! - ") + QString::number(digit)
        + QLatin1Char(' ');
}

QString answerWord(int answer)
{
    switch (answer) {
    case 2: return QStringLiteral("Cancelar");
    case 3: return QStringLiteral("Abortar");
    case 4: return QStringLiteral("Reintentar");
    case 5: return QStringLiteral("Ignorar");
    case 6: return QStringLiteral("Sí");
    case 7: return QStringLiteral("No");
    default: return QString();
    }
}

} // namespace platform
