#pragma once
// The input box: a prompt, a title and a preset text in, the typed text out
// (empty when the operator cancels). Runs through platform::execModal, so
// tests answer it with platform::setModalHandler: the dialog is named
// "frmInputBox", its text box "txtInput", its buttons "cmdAceptar" and
// "cmdCancelar".
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;

namespace JSON {

class InputDialog : public QDialog {
    Q_OBJECT
public:
    InputDialog(const QString &prompt, const QString &title, const QString &defaultText, QWidget *parent = nullptr);
    QString text() const;
    QString prompt() const;

private:
    QLabel *m_prompt;
    QLineEdit *m_text;
};

QString InputBox(const QString &prompt, const QString &title = QString(), const QString &defaultText = QString());

} // namespace JSON
