/*
 * Builds the input dialog in code and runs it. The prompt label sits at the left, next to a column
 * with the two buttons. The text box lies below them across the full width. InputBox creates the
 * dialog on its own stack and reads the answer from it before returning.
 */
#include "InputBox.h"

#include "MsgBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace JSON {

InputDialog::InputDialog(const QString &prompt, const QString &title, const QString &defaultText, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmInputBox"));
    // An empty title falls back to the application title.
    setWindowTitle(title.isEmpty() ? platform::appTitle() : title);
    m_prompt = new QLabel(prompt, this);
    m_prompt->setObjectName(QStringLiteral("lblPrompt"));
    m_prompt->setWordWrap(true);
    m_text = new QLineEdit(defaultText, this);
    m_text->setObjectName(QStringLiteral("txtInput"));
    // The preset text starts selected, so typing replaces it; because OK is the default button,
    // pressing Enter accepts it as it stands.
    m_text->selectAll();
    auto *ok = new QPushButton(QStringLiteral("Aceptar"), this);
    ok->setObjectName(QStringLiteral("cmdAceptar"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    cancel->setObjectName(QStringLiteral("cmdCancelar"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(m_prompt, 1);
    top->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_text);
}

QString InputDialog::text() const
{
    return m_text->text();
}
QString InputDialog::prompt() const
{
    return m_prompt->text();
}

QString InputBox(const QString &prompt, const QString &title, const QString &defaultText)
{
    InputDialog dlg(prompt, title, defaultText);
    // Only an accepted dialog gives its text. Cancelling or closing gives a null QString, so to a
    // caller that checks isEmpty an accepted empty box and a cancel look alike.
    return platform::execModal(&dlg) == QDialog::Accepted ? dlg.text() : QString();
}

} // namespace JSON
