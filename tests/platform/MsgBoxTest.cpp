/*
 * Checks the message-box service and the program-folder lookup. ScriptedMessages records each
 * MsgBox call and answers from a queue, falling back to the style's first button. buttonsForStyle
 * maps a style to its button texts and answer codes. A modal handler hook lets tests run dialogs
 * without showing them. programFile finds files under the program folder regardless of case.
 */
#include <gtest/gtest.h>

#include "MsgBox.h"
#include "ProgramFolder.h"
#include "TestSupport.h"

#include <QDialog>
#include <QDir>
#include <QFile>

using namespace platform;

TEST(MsgBox, ScriptedServiceRecordsAndAnswers)
{
    ScriptedMessages msgs;
    // Queued answers are used in order, one per MsgBox call.
    msgs.answers({vb::vbRetry, vb::vbNo});
    EXPECT_EQ(MsgBox("uno", vb::vbAbortRetryIgnore + vb::vbCritical, "Titulo"), vb::vbRetry);
    EXPECT_EQ(MsgBox("dos", vb::vbYesNo), vb::vbNo);
    // queue empty: the style's first button
    EXPECT_EQ(MsgBox("tres", vb::vbYesNoCancel), vb::vbYes);
    ASSERT_EQ(msgs.count(), 3);
    EXPECT_EQ(msgs.messages[0].title, "Titulo");
    EXPECT_EQ(msgs.messages[0].style, vb::vbAbortRetryIgnore + vb::vbCritical);
    // With no title given, the recorded title is "Rp_Corvix".
    EXPECT_EQ(msgs.messages[1].title, "Rp_Corvix");
    EXPECT_EQ(msgs.last().text, "tres");
}

TEST(MsgBox, ButtonTextsPerStyle)
{
    struct Row {
        int style;
        QStringList texts;
        QList<int> answers;
    };
    // Answer codes follow the VB constants: OK 1, Cancel 2, Abort 3, Retry 4, Ignore 5, Yes 6, No
    // 7. The vbQuestion row shows that icon bits do not change the buttons.
    const QList<Row> rows = {
        {vb::vbOKOnly, {"Aceptar"}, {1}},
        {vb::vbOKCancel, {"Aceptar", "Cancelar"}, {1, 2}},
        {vb::vbAbortRetryIgnore, {"Anular", "Reintentar", "Omitir"}, {3, 4, 5}},
        {vb::vbYesNoCancel, {"Sí", "No", "Cancelar"}, {6, 7, 2}},
        {vb::vbYesNo | vb::vbQuestion, {"Sí", "No"}, {6, 7}},
        {vb::vbRetryCancel, {"Reintentar", "Cancelar"}, {4, 2}},
    };
    for (const auto &r : rows) {
        const auto b = buttonsForStyle(r.style);
        ASSERT_EQ(b.size(), r.texts.size()) << r.style;
        for (int i = 0; i < b.size(); ++i) {
            EXPECT_EQ(b[i].first, r.texts[i]);
            EXPECT_EQ(b[i].second, r.answers[i]);
        }
    }
}

TEST(MsgBox, ModalHandlerDrivesDialogs)
{
    int seen = 0;
    // Gancho installs the handler through setModalHandler. restaurar removes it, which
    // hasModalHandler then confirms.
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *d) {
        ++seen;
        d->setResult(QDialog::Accepted);
        return int(QDialog::Accepted);
    });
    QDialog d;
    EXPECT_EQ(execModal(&d), QDialog::Accepted);
    EXPECT_EQ(seen, 1);
    modal.restaurar();
    EXPECT_FALSE(hasModalHandler());
}

TEST(ProgramFolder, FindsFilesWithoutRegardToCase)
{
    testsupport::TempProgramFolder pf(false);
    QDir(pf.path()).mkpath("Rpts_Corvaxis");
    testsupport::writeAll(pf.path() + "/tq300XM.ini", "x");
    testsupport::writeAll(pf.path() + "/Rpts_Corvaxis/CorvaxG.rpt", "y");
    EXPECT_EQ(programFile("TQ300xm.INI"), pf.path() + "/tq300XM.ini");
    EXPECT_EQ(programFile("RPTS_CORVAXIS/CORVAXG.RPT"), pf.path() + "/Rpts_Corvaxis/CorvaxG.rpt");
    // A name with no match is returned under the program folder exactly as written.
    EXPECT_EQ(programFile("BASES.TXT"), pf.path() + "/BASES.TXT");
    // Backslashes become slashes, and a run of trailing slashes collapses to one.
    EXPECT_EQ(withTrailingSlash("a\\b\\"), "a/b/");
    EXPECT_EQ(withTrailingSlash("a/b//"), "a/b/");
}
