#pragma once
// The FTP window: connect to a server, browse its folders and move files
// with the connection class cFTP. The server and user are remembered in the
// per-user settings; the password is asked for at every connect and never
// stored.
#include <QDialog>
#include <QPair>
#include <QString>
#include <functional>
#include <memory>

class cFTP;
struct cDirItem;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class QTreeWidgetItem;

class frmMainFTP : public QDialog {
    Q_OBJECT
public:
    explicit frmMainFTP(QWidget *parent = nullptr);
    ~frmMainFTP() override;

    cFTP *mFTP = nullptr;

    QGroupBox *Frame1 = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label4 = nullptr, *Label5 = nullptr;
    QLineEdit *txtServer = nullptr, *txtUser = nullptr, *TxtProxy = nullptr, *TxtProxyPass = nullptr;
    QGroupBox *Frame2 = nullptr, *Frame3 = nullptr;
    QRadioButton *optBin = nullptr, *optAscii = nullptr, *optActive = nullptr, *optPassive = nullptr;
    QPushButton *cmdConnect = nullptr, *cmdDisconnect = nullptr;
    QLineEdit *TxtDir = nullptr;
    QTreeWidget *lv = nullptr;
    QPushButton *cmdDownload = nullptr, *cmdDelete = nullptr, *cmdRefresh = nullptr;
    QPushButton *cmdUpload = nullptr, *cmdRename = nullptr, *cmdCreateDir = nullptr;
    QProgressBar *pb = nullptr;

    // Settings store: application and section of the remembered values.
    static constexpr const char *kSettingsGroup = "DOREVEvorezu/Settings";
    // "host:port" gives the port; without it the port is 21. An IPv6
    // address is written as it is or between brackets: "::1", "[::1]:2121".
    static QPair<QString, int> serverAndPort(const QString &serverText);
    // Nine three-character tokens (" A ", " C ", ... or " - ").
    static QString attributeText(const cDirItem &item);
    // The refusal shown when the window is closed during a transfer.
    static QString transferRunningText();

public slots:
    void cmdConnect_Click();
    void cmdDisconnect_Click();
    void cmdRefresh_Click();
    void cmdDownload_Click();
    void cmdUpload_Click();
    void cmdRename_Click();
    void cmdDelete_Click();
    void cmdCreateDir_Click();
    void lv_DblClick();
    void TxtDir_KeyPress(int &KeyAscii);
    void mFTP_FileTransferProgress(qint64 lCurrentBytes, qint64 lTotalBytes);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void ActualizarListado();
    QTreeWidgetItem *selectedRow() const;
    std::shared_ptr<cDirItem> entryOf(QTreeWidgetItem *row) const;
    void setTransferring(bool running);
    QString chooseFile(bool save, QString *fileTitle);
    QString inputBox(const QString &prompt);
    // Locks the window, runs the transfer when a file was chosen, reports the
    // error or doneText + seconds + unitText, unlocks and rebuilds the list.
    void runTransfer(bool chosen, const std::function<bool()> &transfer, const QString &doneText,
                     const QString &unitText);
    bool m_transferring = false;
};
