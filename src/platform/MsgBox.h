#pragma once
// Message boxes with the Windows numeric styles and answers.
//
// Every message box of the program goes through MsgBox(); tests install a
// ScriptedMessages service that records each box and answers it, so no test
// ever blocks on a dialog. Modal windows go through execModal() for the same
// reason.
#include "MsgBoxStyle.h"

#include <QString>
#include <QList>
#include <functional>

class QDialog;

namespace platform {

// The program's title, used when a box is shown without a title.
QString appTitle();

class MessageService {
public:
    virtual ~MessageService() = default;
    // Shows one box; returns the answer (vbOK ... vbNo).
    virtual int show(const QString &text, int style, const QString &title) = 0;
};

// The service in use (a QMessageBox-based one unless replaced).
MessageService *messageService();
// Replaces the service; nullptr restores the standard one. Not owned.
void setMessageService(MessageService *service);

// MsgBox(prompt, buttons, title): title empty means the program's title.
int MsgBox(const QString &text, int style = 0, const QString &title = QString());

// Button texts for a style and the answer each button gives, in order.
QList<QPair<QString, int>> buttonsForStyle(int style);

// One recorded box.
struct RecordedMessage {
    QString text;
    int style = 0;
    QString title;
    int answer = 0;
};

// Test replacement: answers from a queue (then the default answer, which is
// the style's first button unless set) and records every box.
class ScriptedMessages : public MessageService {
public:
    ScriptedMessages();
    ~ScriptedMessages() override;
    void answer(int a) { m_answers.append(a); }
    void answers(std::initializer_list<int> as)
    {
        for (int a : as)
            m_answers.append(a);
    }
    void setDefaultAnswer(int a) { m_default = a; }
    // Called for every box before it is answered (may return an answer >0 to override).
    std::function<int(const RecordedMessage &)> onShow;
    int show(const QString &text, int style, const QString &title) override;
    QList<RecordedMessage> messages;
    int count() const { return messages.size(); }
    RecordedMessage last() const { return messages.isEmpty() ? RecordedMessage{} : messages.last(); }
    void clear()
    {
        messages.clear();
        m_answers.clear();
    }

private:
    QList<int> m_answers;
    int m_default = 0;
    MessageService *m_previous = nullptr;
};

// ---- modal windows ----
// Runs a dialog modally. Tests install a handler that drives the dialog
// (fills boxes, clicks buttons) and returns the result instead of blocking.
using ModalHandler = std::function<int(QDialog *)>;
int execModal(QDialog *dlg);
void setModalHandler(ModalHandler handler); // empty handler restores exec()
bool hasModalHandler();

} // namespace platform
