#pragma once
// The utility object: one shared instance (utility()), and every DB_Dll or
// control may hold its own; all instances behave alike. Each member is a thin
// entry over the helpers of TextUtil.h, Currency.h, DateText.h and
// FormState.h, so code may call either.
#include "Currency.h"
#include "ErrInfo.h"
#include "TextUtil.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;
class QDialog;

namespace platform {

class Utility {
public:
    // --- texts and numbers ---
    QString amountWidth(const QString &text, int width) const; // fixed width for amounts (1..25)
    QString fitWidth(const QString &text, int width) const;    // cut or pad to exactly width
    QString alignRight(const QString &text, int width) const;  // right alignment
    Currency textToAmount(const QString &text) const;          // blank -> 0
    qint64 textToLong(const QString &text) const;              // no number -> 0
    QString nz(const QVariant &value) const;                   // null-safe text
    int wordCount(const QString &text) const;
    QString removeChars(const QString &text, QChar c1, QChar c2 = kNoChar, QChar c3 = kNoChar) const;
    QString replace(const QString &text, const QString &find, const QString &replacement) const;
    QString codeWidth(const QString &code, int width = 0) const;
    QString trimFixed(const QString &text) const;
    QString cleanText(const QString &text, QChar c1 = kNoChar, QChar c2 = kNoChar) const;
    QString singleLine(const QString &text) const;                     // second text conversion
    QString formulaText(const QString &text) const;                    // text operation for formula values
    bool isOneOf(const QString &value, const QStringList &list) const; // list membership (case ignored)
    // Path split into folder (trailing "/"), file name and extension.
    void splitPath(const QString &path, QString *folder, QString *fileName, QString *extension) const;
    // Folder with exactly one trailing "/".
    QString withTrailingSlash(const QString &folder) const;

    // --- dates ---
    QString formulaDate(const QString &dateText) const; // "Date(yyyy,mm,dd)"
    // Date choice: a modal calendar (through execModal) started on the date
    // `date` holds (today when none); on "Aceptar" `date` becomes the chosen
    // date as "dd/mm/yyyy" and true is returned; on "Cancelar" `date` becomes
    // empty and false is returned.
    bool chooseDate(QString &date) const;

    // --- passwords ---
    QString passwordEncode(const QString &clear) const;
    QString passwordDecode(const QString &encoded) const;

    // --- windows ---
    // Form set-up: marks the window as set up (property "FormaPreparada") and
    // gives it the program's title when it has none. Nothing is read back.
    void formSetUp(QWidget *window, int mode = 0) const;
    bool isControlArrayMember(const QWidget *control) const;
    // False when the store could not be written (the state kept before stays).
    bool saveFormState(QWidget *window, const QString &suffix = QString()) const;
    void restoreFormState(QWidget *window, const QString &suffix = QString()) const;

    // --- errors ---
    // Shows the error as the common error routine does (text "Ha ocurrido el
    // Siguiente Error (n) description", title source + " - " routine +
    // " Aviso al operador!!! - 2 ", style 18 unless given) through MsgBox and
    // returns the answer: 4 retry, 5 go on, other values leave. Number 0
    // shows nothing and returns 0. Writes no log.
    int errorDialog(const ErrInfo &err, int buttons = kErrorDialogStyle, const QString &routine = QString()) const;
};

// The shared instance.
Utility &utility();

// The date-choice dialog (objectNames: "Calendario", "cmdAceptar",
// "cmdCancelar"), so tests can drive it from a modal handler.
QDialog *createDateChoiceDialog(const QDate &initial, QWidget *parent = nullptr);

} // namespace platform
