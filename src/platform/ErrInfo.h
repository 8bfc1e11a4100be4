#pragma once
// An error as the error dialogs show it: number, description and source.
#include <QString>

namespace platform {

struct ErrInfo {
    long number = 0;
    QString description;
    QString source;
};

// Default style of the error dialogs: Abort, Retry, Ignore + critical icon.
constexpr int kErrorDialogStyle = 18;

// "Ha ocurrido el Siguiente Error (" number ") " description (trimmed).
QString errorDialogText(const ErrInfo &err);
// source + routine text (" - " routine, when a routine is given) + " Aviso al
// operador!!! - " + digit + " ".
QString errorDialogTitle(const ErrInfo &err, const QString &routine, int digit);
// The word the error logs write for an answer ("Reintentar", "Ignorar", ...).
QString answerWord(int answer);

} // namespace platform
