// The FTP window driven offscreen against a real FTP server.
#include "FtpTestServer.h"
#include "TestSupport.h"

#include "MsgBox.h"
#include "cFTP.h"
#include "frmMainFTP.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace {

// Fixture for the window tests. SetUp starts a local FTP server holding a folder "sub" with
// dentro.txt and a 1234-byte raiz.bin at the root, and stores the server and user in the window's
// settings group. Each modal dialog is then answered from the fields password, chosenFile and
// inputAnswer, so a test sets those fields before clicking the button that opens the matching
// dialog.
class FtpWindowTest : public ::testing::Test {
protected:
    // A server whose names travel as the bytes on its disk.
    virtual bool rawNames() const { return false; }
    // The server's name mode is set before start(), so the server runs in the mode that a
    // subclass's rawNames() chooses.
    void SetUp() override
    {
        server.setRawNames(rawNames());
        // ASSERT inside SetUp ends the test before any window is built if the server cannot start.
        ASSERT_TRUE(server.start());
        QDir(server.root()).mkdir("sub");
        testsupport::writeAll(server.path("sub/dentro.txt"), "dentro");
        testsupport::writeAll(server.path("raiz.bin"), QByteArray(1234, 'r'));
        QSettings s;
        s.beginGroup(frmMainFTP::kSettingsGroup);
        s.setValue("Server", server.hostAndPort());
        s.setValue("User", FtpTestServer::kUser);
        // A password is stored on purpose. OpensWithTheRememberedServerAndUserButNoPassword
        // expects this key to be gone once a window has been constructed.
        s.setValue("Password", "guardada");
        s.endGroup();
        // Every modal dialog of the window is answered here.
        modal.emplace(&platform::setModalHandler, [this](QDialog *d) {
            // The object name of every dialog shown is appended in order, so tests can check which
            // dialogs a click opened and how many times.
            dialogs.append(d->objectName());
            if (d->objectName() == "frmClaveFTP") {
                // Only a null string cancels the password dialog. An empty but non-null string
                // would be accepted as an empty password.
                if (password.isNull())
                    return int(QDialog::Rejected);
                static_cast<QInputDialog *>(d)->setTextValue(password);
                return int(QDialog::Accepted);
            }
            if (d->objectName() == "cd") {
                // An empty chosenFile stands for the user cancelling the file dialog. Otherwise
                // that path is selected and the dialog is accepted.
                if (chosenFile.isEmpty())
                    return int(QDialog::Rejected);
                static_cast<QFileDialog *>(d)->selectFile(chosenFile);
                return int(QDialog::Accepted);
            }
            if (d->objectName() == "InputBox") {
                // The input box is always accepted, even with a blank or empty answer, so the
                // window's own handling of blanks is what gets tested.
                static_cast<QInputDialog *>(d)->setTextValue(inputAnswer);
                return int(QDialog::Accepted);
            }
            // Any dialog not named above is rejected.
            return int(QDialog::Rejected);
        });
    }

    // Returns the column-0 text of every top-level row in list order, including the ".." row.
    QStringList rowNames(const frmMainFTP &w) const
    {
        QStringList names;
        for (int i = 0; i < w.lv->topLevelItemCount(); ++i)
            names << w.lv->topLevelItem(i)->text(0);
        return names;
    }
    void select(frmMainFTP &w, const QString &name)
    {
        // Exactly one row must match the name. The ASSERT only leaves this helper, so the calling
        // test goes on running with the earlier selection.
        const auto found = w.lv->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        // Any earlier selection is cleared first, so the window's handlers see only this row.
        w.lv->clearSelection();
        found.first()->setSelected(true);
    }
    bool connectWindow(frmMainFTP &w)
    {
        // The correct password is set for the password dialog that Connect opens. Success is
        // judged only by the window title's "Conectado a " prefix.
        password = QString::fromLatin1(FtpTestServer::kPassword);
        w.cmdConnect->click();
        return w.windowTitle().startsWith("Conectado a ");
    }

    FtpTestServer server;
    QTemporaryDir local;
    platform::ScriptedMessages msgs;
    QStringList dialogs;
    QString password;
    QString chosenFile;
    QString inputAnswer;
    // An optional lets the handler be installed in SetUp, once the lambda can capture this, rather
    // than at member construction.
    std::optional<testsupport::Gancho<platform::ModalHandler>> modal; // set up with the window's answers
};

// A fresh window shows the remembered server and user, an empty list and a hidden progress bar,
// with binary and passive selected. The window has no password field, and it has already removed
// the stored Password key.
TEST_F(FtpWindowTest, OpensWithTheRememberedServerAndUserButNoPassword)
{
    frmMainFTP w;
    EXPECT_EQ(w.windowTitle(), "No Conectado.");
    EXPECT_EQ(w.txtServer->text(), server.hostAndPort());
    EXPECT_EQ(w.txtUser->text(), FtpTestServer::kUser);
    EXPECT_EQ(w.lv->topLevelItemCount(), 0);
    EXPECT_FALSE(w.pb->isVisible());
    EXPECT_TRUE(w.optBin->isChecked());
    EXPECT_TRUE(w.optPassive->isChecked());
    EXPECT_EQ(w.mFTP->transferType(), 2u);
    EXPECT_EQ(w.mFTP->connectionFlags(), cFTP::kFlagPassive);
    // The key was written in SetUp, so its absence here shows the window deleted it on
    // construction.
    EXPECT_FALSE(QSettings().contains(QString(frmMainFTP::kSettingsGroup) + "/Password"));
    EXPECT_EQ(w.findChild<QLineEdit *>("txtPassword"), nullptr);
}

TEST_F(FtpWindowTest, ConnectAsksThePasswordListsAndRemembersServerAndUser)
{
    // Settings are cleared first, so any server and user found afterwards can only have been saved
    // by the connect.
    QSettings().remove(frmMainFTP::kSettingsGroup);
    frmMainFTP w;
    w.txtServer->setText(server.hostAndPort());
    w.txtUser->setText(FtpTestServer::kUser);
    ASSERT_TRUE(connectWindow(w)) << w.windowTitle().toStdString();
    // Connecting opens the password dialog and no other dialog.
    EXPECT_EQ(dialogs, QStringList{"frmClaveFTP"});
    EXPECT_TRUE(w.windowTitle().startsWith(
        QStringLiteral("Conectado a %1 como %2 a la hora: ").arg(server.hostAndPort(), FtpTestServer::kUser)));
    EXPECT_EQ(w.TxtDir->text(), "/");
    const QStringList names = rowNames(w);
    // The three rows are ".." (always first), then the server's two entries in any order.
    ASSERT_EQ(names.size(), 3);
    EXPECT_EQ(names.first(), "..");
    EXPECT_TRUE(names.contains("sub") && names.contains("raiz.bin"));
    const auto sub = w.lv->findItems("sub", Qt::MatchExactly).first();
    // Folder rows carry a marker in the size column and leave the date and attribute columns
    // blank.
    EXPECT_EQ(sub->text(1), "< DIRECTORIO >");
    EXPECT_EQ(sub->text(2), "");
    EXPECT_EQ(sub->text(3), "");
    const auto file = w.lv->findItems("raiz.bin", Qt::MatchExactly).first();
    EXPECT_EQ(file->text(1), "1234");
    EXPECT_FALSE(file->text(2).isEmpty());
    // Nine three-character slots, with only the fifth set for this file. The slot layout is
    // checked in ServerPortAndAttributeText.
    EXPECT_EQ(file->text(3), " -  -  -  -  N  -  -  -  - ");
    QSettings s;
    EXPECT_EQ(s.value(QString(frmMainFTP::kSettingsGroup) + "/Server").toString(), server.hostAndPort());
    EXPECT_EQ(s.value(QString(frmMainFTP::kSettingsGroup) + "/User").toString(), FtpTestServer::kUser);
    EXPECT_FALSE(s.contains(QString(frmMainFTP::kSettingsGroup) + "/Password"));
    EXPECT_EQ(msgs.count(), 0);

    // A second connect asks again.
    ASSERT_TRUE(connectWindow(w));
    // The password is not remembered between connects, so the dialog is shown a second time.
    EXPECT_EQ(dialogs.count("frmClaveFTP"), 2);
}

TEST_F(FtpWindowTest, WrongPasswordOrCancelDoesNotConnect)
{
    QSettings().remove(frmMainFTP::kSettingsGroup);
    frmMainFTP w;
    w.txtServer->setText(server.hostAndPort());
    w.txtUser->setText(FtpTestServer::kUser);
    password = "mala";
    // A wrong password gives one critical message. The title stays the same and the server is not
    // saved, so settings are written only after a successful connect.
    w.cmdConnect->click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text, "No se pudo conectar");
    EXPECT_EQ(msgs.last().title, "Aviso al Operador");
    EXPECT_EQ(msgs.last().style, vb::vbCritical);
    EXPECT_EQ(w.windowTitle(), "No Conectado.");
    EXPECT_FALSE(QSettings().contains(QString(frmMainFTP::kSettingsGroup) + "/Server"));
    // A null string makes the fixture cancel the password dialog. The cancel adds no message and
    // leaves the connection closed.
    password = QString();
    w.cmdConnect->click();
    EXPECT_EQ(msgs.count(), 1);
    EXPECT_FALSE(w.mFTP->isConnected());
}

TEST_F(FtpWindowTest, BrowsesFoldersByDoubleClickAndTypedFolder)
{
    frmMainFTP w;
    ASSERT_TRUE(connectWindow(w));
    select(w, "sub");
    // Double-clicking a folder row enters that folder, and double-clicking ".." goes back to the
    // parent. The path box follows each move.
    w.lv_DblClick();
    EXPECT_EQ(w.TxtDir->text(), "/sub");
    EXPECT_EQ(rowNames(w), QStringList({"..", "dentro.txt"}));
    select(w, "..");
    w.lv_DblClick();
    EXPECT_EQ(w.TxtDir->text(), "/");
    w.TxtDir->setText("/sub");
    int key = 13;
    // Pressing this key in the path box lists the typed folder.
    w.TxtDir_KeyPress(key);
    EXPECT_EQ(rowNames(w), QStringList({"..", "dentro.txt"}));
    // A folder that does not exist: nothing shown, the list stays.
    w.TxtDir->setText("/no-existe");
    // The same key press on a missing folder keeps the earlier listing and shows no message.
    w.TxtDir_KeyPress(key);
    EXPECT_EQ(rowNames(w), QStringList({"..", "dentro.txt"}));
    EXPECT_EQ(msgs.count(), 0);
}

TEST_F(FtpWindowTest, UploadsAndDownloadsThroughTheButtons)
{
    frmMainFTP w;
    ASSERT_TRUE(connectWindow(w));
    QByteArray content(600, 'u');
    // A zero first byte checks that the upload copies bytes exactly rather than stopping at a NUL.
    content[0] = '\0';
    chosenFile = local.path() + "/subir.bin";
    testsupport::writeAll(chosenFile, content);
    QVector<int> barValues;
    bool barShown = false;
    QObject::connect(w.pb, &QProgressBar::valueChanged, [&](int v) {
        barValues.append(v);
        // The window is never shown in this test, so isVisible() stays false. !isHidden() catches
        // the bar being shown explicitly during the transfer.
        barShown = barShown || w.pb->isVisible() || !w.pb->isHidden();
    });
    w.cmdUpload->click();
    EXPECT_EQ(testsupport::readAll(server.path("subir.bin")), content);
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_TRUE(msgs.last().text.startsWith("Subida de archivos completa en "));
    EXPECT_TRUE(msgs.last().text.endsWith(" segundos."));
    // For this 600-byte upload exactly the two values 255 and 510 are expected, so any change in
    // how progress is reported shows up here.
    EXPECT_EQ(barValues, QVector<int>({255, 510}));
    EXPECT_TRUE(barShown);
    // The bar is hidden again once the transfer ends.
    EXPECT_TRUE(w.pb->isHidden());
    // The listing is refreshed after an upload, so the new file appears.
    EXPECT_TRUE(rowNames(w).contains("subir.bin"));

    select(w, "raiz.bin");
    chosenFile = local.path() + "/bajado.bin";
    w.cmdDownload->click();
    // The download writes the server's 1234 bytes to the path picked in the file dialog.
    EXPECT_EQ(testsupport::readAll(chosenFile), QByteArray(1234, 'r'));
    ASSERT_EQ(msgs.count(), 2);
    EXPECT_TRUE(msgs.last().text.startsWith("Bajada completada en "));
    EXPECT_TRUE(msgs.last().text.endsWith(" Segundos."));

    // A cancelled dialog transfers nothing and shows nothing.
    chosenFile.clear();
    // chosenFile was cleared, so the file dialog is cancelled. No transfer runs, no message
    // appears and the bar stays hidden.
    w.cmdUpload->click();
    EXPECT_EQ(msgs.count(), 2);
    EXPECT_TRUE(w.pb->isHidden());
}

// A download that cannot run says why, never an empty or earlier text: a
// file gone from the server since the listing, after an earlier failure, or
// an empty one.
TEST_F(FtpWindowTest, ADownloadOfAFileNoLongerThereOrEmptySaysWhy)
{
    // The file exists when the window connects, so it is in the listing. It is deleted from disk
    // afterwards so the download finds it gone.
    testsupport::writeAll(server.path("borrado.txt"), "x");
    frmMainFTP w;
    ASSERT_TRUE(connectWindow(w));
    inputAnswer = "sub";
    // This failure leaves a "550" text behind, which the later download message must not repeat.
    w.cmdCreateDir->click(); // fails: the folder is there
    ASSERT_EQ(msgs.count(), 1);
    const QString earlier = msgs.last().text;
    ASSERT_TRUE(earlier.startsWith("550")) << earlier.toStdString();

    ASSERT_TRUE(QFile::remove(server.path("borrado.txt")));
    select(w, "borrado.txt");
    chosenFile = local.path() + "/borrado.txt";
    w.cmdDownload->click();
    ASSERT_EQ(msgs.count(), 2);
    EXPECT_FALSE(msgs.last().text.trimmed().isEmpty());
    EXPECT_NE(msgs.last().text, earlier);
    EXPECT_EQ(msgs.last().text,
              "FtpOpenFile:GetFile error code: 2 Message: El archivo borrado.txt no está en el "
              "servidor.");
    // A failed download must not create the local file.
    EXPECT_FALSE(QFile::exists(chosenFile));

    // An empty file has no block to read: it is not downloaded, and that is
    // said; the local file keeps what it held.
    testsupport::writeAll(server.path("vacio.txt"), QByteArray());
    // vacio.txt was written after the listing, so a refresh is needed before it can be selected.
    w.cmdRefresh->click();
    select(w, "vacio.txt");
    chosenFile = local.path() + "/vacio.txt";
    // The local file is filled beforehand to show that a refused empty download leaves it
    // untouched.
    testsupport::writeAll(chosenFile, "antes");
    w.cmdDownload->click();
    ASSERT_EQ(msgs.count(), 3);
    EXPECT_EQ(msgs.last().text,
              "FtpOpenFile:GetFile error code: 38 Message: El archivo vacio.txt está vacío: no hay "
              "nada que bajar.");
    EXPECT_EQ(testsupport::readAll(chosenFile), "antes");
}

TEST_F(FtpWindowTest, RenamesDeletesAndCreatesFolders)
{
    frmMainFTP w;
    ASSERT_TRUE(connectWindow(w));
    // Nothing selected, or "..": nothing happens.
    w.lv->clearSelection();
    w.cmdRename->click();
    w.cmdDelete->click();
    select(w, "..");
    w.cmdDelete->click();
    EXPECT_EQ(msgs.count(), 0);

    select(w, "raiz.bin");
    // A blank answer renames nothing and shows nothing.
    inputAnswer = "   ";
    w.cmdRename->click();
    EXPECT_EQ(msgs.count(), 0);
    // Surrounding spaces are trimmed, since the file then exists on the server as "nuevo.bin".
    inputAnswer = " nuevo.bin ";
    w.cmdRename->click();
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text, "Se ha renombrado al archivo correctamente");
    EXPECT_TRUE(QFile::exists(server.path("nuevo.bin")));
    EXPECT_TRUE(rowNames(w).contains("nuevo.bin"));

    select(w, "nuevo.bin");
    // answers() queues the reply for the next confirm box. Answering No keeps the file on the
    // server.
    msgs.answers({vb::vbNo});
    w.cmdDelete->click();
    EXPECT_EQ(msgs.last().text, "Esta usted seguro que desea eliminarnuevo.bin?");
    EXPECT_EQ(msgs.last().title, "Delete?");
    EXPECT_EQ(msgs.last().style, vb::vbYesNo + vb::vbQuestion);
    EXPECT_TRUE(QFile::exists(server.path("nuevo.bin")));
    msgs.answers({vb::vbYes});
    w.cmdDelete->click();
    EXPECT_EQ(msgs.last().text, "El Archivo nuevo.bin fue eliminado correctamente.");
    EXPECT_EQ(msgs.last().style, vb::vbInformation);
    EXPECT_FALSE(QFile::exists(server.path("nuevo.bin")));

    inputAnswer = "carpeta";
    w.cmdCreateDir->click();
    EXPECT_EQ(msgs.last().text, "El Directorio carpeta fue creado correctamente");
    // The folder name comes from inputAnswer through the input box.
    EXPECT_TRUE(QFileInfo(server.path("carpeta")).isDir());
    select(w, "carpeta");
    msgs.answers({vb::vbYes});
    // A folder is deleted through the same confirm box as a file, but the success message is
    // specific to folders.
    w.cmdDelete->click();
    EXPECT_EQ(msgs.last().text, "El directorio carpeta fue eliminado correctamente");
    EXPECT_FALSE(QFileInfo::exists(server.path("carpeta")));

    // A failure shows the connection's error text.
    inputAnswer = "sub";
    w.cmdCreateDir->click();
    EXPECT_TRUE(msgs.last().text.startsWith("550")) << msgs.last().text.toStdString();
}

TEST_F(FtpWindowTest, ClosingDuringATransferIsRefusedAndDisconnectClearsTheList)
{
    frmMainFTP w;
    // Shown here, unlike the other tests, so close() acts on a visible window.
    w.show();
    ASSERT_TRUE(connectWindow(w));
    chosenFile = local.path() + "/grande.bin";
    testsupport::writeAll(chosenFile, QByteArray(3000, 'g'));
    // tried limits the close attempt to the first progress signal, so later blocks of the upload
    // run untouched.
    bool tried = false;
    bool closed = true;
    QObject::connect(w.mFTP, &cFTP::FileTransferProgress, [&](qint64, qint64) {
        if (tried)
            return;
        tried = true;
        // While the transfer runs, Connect and Download are disabled.
        EXPECT_FALSE(w.cmdConnect->isEnabled());
        EXPECT_FALSE(w.cmdDownload->isEnabled());
        // close() returns false when the window refuses to close.
        closed = w.close();
    });
    w.cmdUpload->click();
    EXPECT_FALSE(closed);
    // The refusal is the first message and the completion notice comes last. The buttons are
    // enabled again after the transfer.
    ASSERT_GE(msgs.count(), 2);
    EXPECT_EQ(msgs.messages[0].text, frmMainFTP::transferRunningText());
    EXPECT_EQ(msgs.messages[0].title, "Aviso al Operador");
    EXPECT_EQ(msgs.messages[0].style, vb::vbCritical);
    EXPECT_TRUE(msgs.last().text.startsWith("Subida de archivos completa en "));
    EXPECT_TRUE(w.cmdConnect->isEnabled());

    w.cmdDisconnect->click();
    EXPECT_EQ(w.windowTitle(), "No Conectado");
    // Disconnect empties the list, resets the path box to "/" and closes the connection.
    EXPECT_EQ(w.lv->topLevelItemCount(), 0);
    EXPECT_EQ(w.TxtDir->text(), "/");
    EXPECT_FALSE(w.mFTP->isConnected());
    // Once idle, the window closes.
    EXPECT_TRUE(w.close());
}

// A folder holding "café.txt" twice, in UTF-8 and in Windows-1252 bytes.
class FtpWindowSameNameTest : public FtpWindowTest {
protected:
    ~FtpWindowSameNameTest() override
    {
        // Names that are not UTF-8 are removed by their bytes.
        std::error_code ec;
        // Any failure goes into ec and is ignored, so teardown never throws.
        std::filesystem::remove_all(QFile::encodeName(server.root()).toStdString(), ec);
    }
    // The server sends names as their raw disk bytes, which is what lets two differently encoded
    // "café.txt" files both be listed.
    bool rawNames() const override { return true; }
    bool writeRaw(const QByteArray &rawName, const QByteArray &content) const
    {
        // The path is built from the root's local 8-bit encoding plus the raw bytes, so the name
        // reaches the disk unconverted.
        const int fd =
            ::open((QFile::encodeName(server.root()) + '/' + rawName).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        // Succeeds only if the file opened and one write() call wrote every byte.
        const bool ok = fd >= 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
        if (fd >= 0)
            ::close(fd);
        return ok;
    }
    bool existsRaw(const QByteArray &rawName) const
    {
        // Uses the same byte-level path as writeRaw, with access() checking only that the file
        // exists.
        return ::access((QFile::encodeName(server.root()) + '/' + rawName).constData(), F_OK) == 0;
    }
};

TEST_F(FtpWindowSameNameTest, BothEntriesAreShownAndEachRowActsOnItsOwn)
{
    ASSERT_TRUE(writeRaw("caf\xc3\xa9.txt", "utf-8 file"));
    ASSERT_TRUE(writeRaw("caf\xe9.txt", "windows-1252 file\n"));
    frmMainFTP w;
    ASSERT_TRUE(connectWindow(w));
    QStringList rows = rowNames(w);
    // Each of the two names is shown with its encoding in parentheses, and the plain name is
    // absent.
    EXPECT_TRUE(rows.contains(QStringLiteral("café.txt (UTF-8)"))) << rows.join(", ").toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("café.txt (Windows-1252)"))) << rows.join(", ").toStdString();
    EXPECT_FALSE(rows.contains(QStringLiteral("café.txt")));
    const auto sizeOf = [&](const QString &name) { return w.lv->findItems(name, Qt::MatchExactly).value(0)->text(1); };
    // The sizes are the content lengths: "utf-8 file" is 10 bytes and "windows-1252 file\n" is 18.
    EXPECT_EQ(sizeOf(QStringLiteral("café.txt (UTF-8)")), "10");
    EXPECT_EQ(sizeOf(QStringLiteral("café.txt (Windows-1252)")), "18");

    // A local file of that name would replace one of them: refused.
    chosenFile = local.filePath(QStringLiteral("café.txt"));
    testsupport::writeAll(chosenFile, "local");
    // A local "café.txt" would match both server entries, so the upload is refused and both files
    // remain.
    w.cmdUpload->click();
    EXPECT_EQ(msgs.last().text,
              QStringLiteral("FtpOpenFile:PutFile error code: 123 Message: El nombre café.txt corresponde a más de un "
                             "elemento del servidor; use el nombre que muestra la lista."));
    EXPECT_TRUE(existsRaw("caf\xc3\xa9.txt"));
    EXPECT_TRUE(existsRaw("caf\xe9.txt"));

    select(w, QStringLiteral("café.txt (Windows-1252)"));
    msgs.answers({vb::vbYes});
    // The delete acts only on the bytes behind the selected row.
    w.cmdDelete->click();
    EXPECT_EQ(msgs.last().text, QStringLiteral("El Archivo café.txt (Windows-1252) fue eliminado correctamente."));
    EXPECT_FALSE(existsRaw("caf\xe9.txt"));
    EXPECT_TRUE(existsRaw("caf\xc3\xa9.txt"));
    // The one left is shown as it reads, and downloads its own bytes.
    rows = rowNames(w);
    // With one file left the name is no longer ambiguous, so it is shown without a suffix.
    EXPECT_TRUE(rows.contains(QStringLiteral("café.txt"))) << rows.join(", ").toStdString();
    select(w, QStringLiteral("café.txt"));
    chosenFile = local.filePath(QStringLiteral("bajado.txt"));
    w.cmdDownload->click();
    EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("Bajada completada en "))) << msgs.last().text.toStdString();
    // The download returns the UTF-8 file's own content.
    EXPECT_EQ(testsupport::readAll(chosenFile), "utf-8 file");
}

TEST(FtpWindowHelpers, ServerPortAndAttributeText)
{
    // Port 21 is the default and spaces are trimmed. A port is split off only after a single colon
    // or after a bracketed address, so "fe80::1:2121" stays whole as the host.
    EXPECT_EQ(frmMainFTP::serverAndPort("ftp.example.com"), qMakePair(QString("ftp.example.com"), 21));
    EXPECT_EQ(frmMainFTP::serverAndPort(" 127.0.0.1:40021 "), qMakePair(QString("127.0.0.1"), 40021));
    EXPECT_EQ(frmMainFTP::serverAndPort("::1"), qMakePair(QString("::1"), 21));
    EXPECT_EQ(frmMainFTP::serverAndPort("[::1]"), qMakePair(QString("::1"), 21));
    EXPECT_EQ(frmMainFTP::serverAndPort("[fe80::1:2]:2121"), qMakePair(QString("fe80::1:2"), 2121));
    EXPECT_EQ(frmMainFTP::serverAndPort("fe80::1:2121"), qMakePair(QString("fe80::1:2121"), 21));
    cDirItem hiddenSystem;
    hiddenSystem.Hidden = hiddenSystem.System = true;
    // Nine three-character slots make 27 characters. The checks show Archive in slot 1, Hidden in
    // slot 4, ReadOnly in slot 7 and System in slot 8, and each unset slot shows "-".
    EXPECT_EQ(frmMainFTP::attributeText(hiddenSystem), " -  -  -  H  -  -  -  S  - ");
    cDirItem archivedReadOnly;
    archivedReadOnly.Archive = archivedReadOnly.ReadOnly = true;
    EXPECT_EQ(frmMainFTP::attributeText(archivedReadOnly), " A  -  -  -  -  -  R  -  - ");
    EXPECT_EQ(frmMainFTP::attributeText(archivedReadOnly).size(), 27);
}

} // namespace
