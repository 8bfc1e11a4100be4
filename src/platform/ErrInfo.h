#pragma once
// An error as the error dialogs show it: number, description and source;
// the outcome of an operation that reports instead of raising.
#include <QString>

#include <utility>

namespace platform {

struct ErrInfo {
    long number = 0;
    QString description;
    QString source;
};

// The outcome of an operation that tells its failure instead of raising it:
// whether it did its work and, when not, the error's number and text (a text
// the operator can read). Results that carry more (the rows read, the key a
// preparation wrote its rows under) derive from it and add their fields.
struct Result {
    bool ok = true;
    long number = 0;
    QString text;

    // Turns the result into a failure; number 5 ("Invalid procedure call or
    // argument") is the number of the program's own refusals.
    void fail(QString why, long errorNumber = 5)
    {
        ok = false;
        number = errorNumber;
        text = std::move(why);
    }
    static Result failure(QString why, long errorNumber = 5)
    {
        Result r;
        r.fail(std::move(why), errorNumber);
        return r;
    }
    // The failure as the error dialogs show it.
    ErrInfo errInfo(const QString &source) const { return {number, text, source}; }
};

// Default style of the error dialogs: Abort, Retry, Ignore + critical icon.
constexpr int kErrorDialogStyle = 18;

// An exception that carries the number and source its error dialog shows
// (the data layer's errors, the run-time errors of the system's own
// arithmetic). Any other std::exception is shown as error 5 with its text.
class NumberedError {
public:
    virtual ~NumberedError() = default;
    virtual ErrInfo errInfo() const = 0;
};

// The exception being handled (call it inside a catch block) as its error
// dialog shows it: a NumberedError as it tells, any other std::exception as
// error 5 with its text, anything else as error 5 "Error desconocido"; the
// source is `source` where the error names none.
ErrInfo currentError(const QString &source);

// "Ha ocurrido el Siguiente Error (" number ") " description (trimmed).
QString errorDialogText(const ErrInfo &err);
// source + routine text (" - " routine, when a routine is given) + " Aviso al
// operador!!! - " + digit + " ".
QString errorDialogTitle(const ErrInfo &err, const QString &routine, int digit);
// The word the error logs write for an answer ("Reintentar", "Ignorar", ...).
QString answerWord(int answer);

} // namespace platform
