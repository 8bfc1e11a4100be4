/*
 * Gives `Utility` its methods, nearly all of them one-line calls to the free helpers of the same
 * name in `platform`, so the object adds no state of its own. Only `splitPath`, `formSetUp`,
 * `errorDialog` and `chooseDate` add logic. `chooseDate` builds its dialog through
 * `createDateChoiceDialog`, runs it through `execModal` and reads the chosen date back from the
 * calendar found by its objectName. `utility()` hands out one lazily built shared instance.
 */
#include "Utility.h"

#include "DateText.h"
#include "FormState.h"
#include "MsgBox.h"
#include "PasswordCodec.h"
#include "ProgramFolder.h"
#include "TextUtil.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace platform {

QString Utility::amountWidth(const QString &text, int width) const
{
    return platform::amountWidth(text, width);
}
QString Utility::fitWidth(const QString &text, int width) const
{
    return platform::fitWidth(text, width);
}
QString Utility::alignRight(const QString &text, int width) const
{
    return platform::alignRight(text, width);
}
Currency Utility::textToAmount(const QString &text) const
{
    return Currency::fromText(text);
}
qint64 Utility::textToLong(const QString &text) const
{
    return platform::textToLong(text);
}
QString Utility::nz(const QVariant &value) const
{
    return platform::nz(value);
}
int Utility::wordCount(const QString &text) const
{
    return platform::wordCount(text);
}
QString Utility::removeChars(const QString &text, QChar c1, QChar c2, QChar c3) const
{
    return platform::removeChars(text, c1, c2, c3);
}
QString Utility::replace(const QString &text, const QString &find, const QString &replacement) const
{
    return replaceAll(text, find, replacement);
}
QString Utility::codeWidth(const QString &code, int width) const
{
    return platform::codeWidth(code, width);
}
QString Utility::trimFixed(const QString &text) const
{
    return platform::trimFixed(text);
}
QString Utility::cleanText(const QString &text, QChar c1, QChar c2) const
{
    return platform::cleanText(text, c1, c2);
}
QString Utility::singleLine(const QString &text) const
{
    return platform::singleLine(text);
}
QString Utility::formulaText(const QString &text) const
{
    return platform::formulaText(text);
}
bool Utility::isOneOf(const QString &value, const QStringList &list) const
{
    return platform::isOneOf(value, list);
}

// Each output pointer may be null and is then skipped, so a caller wanting only the extension
// passes null for folder and file name.
void Utility::splitPath(const QString &path, QString *folder, QString *fileName, QString *extension) const
{
    const PathParts parts = platform::splitPath(path);
    if (folder)
        *folder = parts.folder;
    if (fileName)
        *fileName = parts.fileName;
    if (extension)
        *extension = parts.extension;
}

QString Utility::withTrailingSlash(const QString &folder) const
{
    return platform::withTrailingSlash(folder);
}
QString Utility::formulaDate(const QString &dateText) const
{
    return platform::formulaDate(dateText);
}
QString Utility::passwordEncode(const QString &clear) const
{
    return platform::passwordEncode(clear);
}
QString Utility::passwordDecode(const QString &encoded) const
{
    return platform::passwordDecode(encoded);
}
bool Utility::isControlArrayMember(const QWidget *control) const
{
    return platform::isControlArrayMember(control);
}
bool Utility::saveFormState(QWidget *window, const QString &suffix) const
{
    return platform::saveFormState(window, suffix);
}
void Utility::restoreFormState(QWidget *window, const QString &suffix) const
{
    platform::restoreFormState(window, suffix);
}

// The mode argument is not read; a null window is ignored.
void Utility::formSetUp(QWidget *window, int /*mode*/) const
{
    if (!window)
        return;
    window->setProperty("FormaPreparada", true);
    // Only a top-level window gets a title, and only when it has none, so titles set earlier and
    // child widgets stay as they are.
    if (window->isWindow() && window->windowTitle().isEmpty())
        window->setWindowTitle(appTitle());
}

int Utility::errorDialog(const ErrInfo &err, int buttons, const QString &routine) const
{
    if (err.number == 0)
        return 0;
    return MsgBox(errorDialogText(err), buttons, errorDialogTitle(err, routine, 2));
}

// The dialog is returned unshown; when `parent` is null the caller owns it and must delete it.
QDialog *createDateChoiceDialog(const QDate &initial, QWidget *parent)
{
    auto *dlg = new QDialog(parent);
    dlg->setObjectName(QStringLiteral("frmFecha"));
    dlg->setWindowTitle(QStringLiteral("Fecha"));
    auto *calendar = new QCalendarWidget(dlg);
    calendar->setObjectName(QStringLiteral("Calendario"));
    // An invalid initial date starts the calendar on today.
    calendar->setSelectedDate(initial.isValid() ? initial : QDate::currentDate());
    auto *ok = new QPushButton(QStringLiteral("Aceptar"), dlg);
    ok->setObjectName(QStringLiteral("cmdAceptar"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), dlg);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);
    // Activating a date (double-click or Enter) accepts the dialog as "Aceptar" does.
    QObject::connect(calendar, &QCalendarWidget::activated, dlg, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(dlg);
    layout->addWidget(calendar);
    layout->addLayout(buttons);
    return dlg;
}

bool Utility::chooseDate(QString &date) const
{
    // No parent is given, so the `unique_ptr` alone deletes the dialog when the method returns.
    std::unique_ptr<QDialog> dlg(createDateChoiceDialog(parseDate(date)));
    const bool accepted = execModal(dlg.get()) == QDialog::Accepted;
    // The calendar is looked up by the objectName `createDateChoiceDialog` sets. If that name
    // changed, the lookup would fail and an accepted choice would still clear `date` while
    // returning true.
    const auto *calendar = dlg->findChild<QCalendarWidget *>(QStringLiteral("Calendario"));
    // On cancel `date` is cleared rather than left with its earlier value.
    date = accepted && calendar ? formatDate(calendar->selectedDate()) : QString();
    return accepted;
}

Utility &utility()
{
    // A function-local static, built on the first call; C++11 makes that first construction
    // thread-safe.
    static Utility instance;
    return instance;
}

} // namespace platform
