#include "MsgBox.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

QString appTitle()
{
    return QStringLiteral("Rp_Corvix");
}

QList<QPair<QString, int>> buttonsForStyle(int style)
{
    using namespace vb;
    const QString aceptar = QStringLiteral("Aceptar");
    const QString cancelar = QStringLiteral("Cancelar");
    switch (style & 7) {
    case vbOKCancel: return {{aceptar, vbOK}, {cancelar, vbCancel}};
    case vbAbortRetryIgnore:
        return {{QStringLiteral("Anular"), vbAbort},
                {QStringLiteral("Reintentar"), vbRetry},
                {QStringLiteral("Omitir"), vbIgnore}};
    case vbYesNoCancel: return {{QStringLiteral("Sí"), vbYes}, {QStringLiteral("No"), vbNo}, {cancelar, vbCancel}};
    case vbYesNo: return {{QStringLiteral("Sí"), vbYes}, {QStringLiteral("No"), vbNo}};
    case vbRetryCancel: return {{QStringLiteral("Reintentar"), vbRetry}, {cancelar, vbCancel}};
    default: return {{aceptar, vbOK}};
    }
}

namespace {

class StandardMessages : public MessageService {
public:
    int show(const QString &text, int style, const QString &title) override
    {
        QMessageBox box;
        box.setWindowTitle(title);
        box.setText(text);
        switch (style & 0x70) {
        case vb::vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vb::vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vb::vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vb::vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        if (style & vb::vbSystemModal)
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
        const auto buttons = buttonsForStyle(style);
        QList<QPushButton *> pushed;
        for (const auto &b : buttons) {
            QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
            if (b.second == vb::vbCancel || b.second == vb::vbNo || b.second == vb::vbAbort)
                role = QMessageBox::RejectRole;
            pushed.append(box.addButton(b.first, role));
        }
        int def = (style >> 8) & 3;
        if (def < pushed.size())
            box.setDefaultButton(pushed[def]);
        // Escape answers Cancel where there is one, else the only button.
        for (int i = 0; i < buttons.size(); ++i)
            if (buttons[i].second == vb::vbCancel || buttons.size() == 1)
                box.setEscapeButton(pushed[i]);
        box.exec();
        for (int i = 0; i < pushed.size(); ++i)
            if (box.clickedButton() == pushed[i])
                return buttons[i].second;
        return buttons.size() == 1 ? vb::vbOK : vb::vbCancel;
    }
};

StandardMessages &standard()
{
    static StandardMessages s;
    return s;
}

MessageService *g_service = nullptr;
ModalHandler g_modal;

} // namespace

MessageService *messageService()
{
    return g_service ? g_service : &standard();
}
void setMessageService(MessageService *service)
{
    g_service = service;
}

int MsgBox(const QString &text, int style, const QString &title)
{
    return messageService()->show(text, style, title.isEmpty() ? appTitle() : title);
}

ScriptedMessages::ScriptedMessages()
{
    m_previous = g_service;
    setMessageService(this);
}

ScriptedMessages::~ScriptedMessages()
{
    if (g_service == this)
        setMessageService(m_previous);
}

int ScriptedMessages::show(const QString &text, int style, const QString &title)
{
    RecordedMessage m{text, style, title, 0};
    int a = 0;
    if (onShow)
        a = onShow(m);
    if (a <= 0 && !m_answers.isEmpty())
        a = m_answers.takeFirst();
    if (a <= 0)
        a = m_default > 0 ? m_default : buttonsForStyle(style).first().second;
    m.answer = a;
    messages.append(m);
    return a;
}

int execModal(QDialog *dlg)
{
    if (g_modal)
        return g_modal(dlg);
    return dlg->exec();
}

void setModalHandler(ModalHandler handler)
{
    g_modal = std::move(handler);
}
bool hasModalHandler()
{
    return static_cast<bool>(g_modal);
}

} // namespace platform
