/*
 * Lets an operator open an FTP connection through a cFTP object, browse remote folders in a list,
 * and download, upload, rename, delete and create entries. The constructor builds every widget
 * from twip coordinates, wires the buttons and radio options to handlers and to cFTP's mode
 * setters, and restores server and user from QSettings. Each action calls cFTP, shows its
 * last-error text on failure and rebuilds the list through ActualizarListado, which reads the
 * current folder and its listing. Transfers go through runTransfer, which locks the window with
 * setTransferring; connecting and closing are refused while m_transferring is set. Progress
 * signals from cFTP drive this dialog's bar and, unless OcultarMsg is set, the bar on FrmMsg.
 */
#include "frmMainFTP.h"

#include "FrmMsg.h"
#include "MsgBox.h"
#include "TextUtil.h"
#include "cFTP.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyle>
#include <QTreeWidget>
#include <cmath>

namespace {

// Converts twips to pixels at 15 twips per pixel, rounded to the nearest whole pixel: 8925 twips
// give 595 px, 2655 give 177.
int px(int twips)
{
    return int(std::nearbyint(twips / 15.0));
}

// Names a widget and sets its geometry from twip values, then returns the same widget so creation,
// placement and assignment fit in one expression.
template <typename W>
W *place(W *w, const char *name, int l, int t, int width, int h)
{
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(px(l), px(t), px(width), px(h));
    return w;
}

double secondsSinceMidnight()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

// Shown in the Size column of a folder row in place of a byte count.
const QString kDirectoryText = QStringLiteral("< DIRECTORIO >");
// Text of the first row, which stands for the parent folder; entryOf maps it to no entry, and a
// double click on it sends ".." to SetFTPDirectory.
const QString kParentRow = QStringLiteral("..");

} // namespace

frmMainFTP::frmMainFTP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMainFTP"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(style()->standardIcon(QStyle::SP_DriveNetIcon));
    // 8925 by 7185 twips gives a fixed 595 by 479 pixel window.
    setFixedSize(px(8925), px(7185));
    move(px(2400), px(480));

    Frame1 = place(new QGroupBox(QStringLiteral("Propiedades de Conexion"), this), "Frame1", 120, 0, 8655, 2655);
    Label1 = place(new QLabel(QStringLiteral("Server:"), Frame1), "Label1", 120, 360, 975, 255);
    txtServer = place(new QLineEdit(Frame1), "txtServer", 1200, 360, 2295, 285);
    Label2 = place(new QLabel(QStringLiteral("Usuario:"), Frame1), "Label2", 3720, 360, 855, 255);
    txtUser = place(new QLineEdit(Frame1), "txtUser", 4560, 360, 1935, 285);
    Frame2 =
        place(new QGroupBox(QStringLiteral("Modo de Transferecia de archivos"), Frame1), "Frame2", 240, 840, 3375, 855);
    optBin = place(new QRadioButton(QStringLiteral("Transferencia de archivos binarios"), Frame2), "optBin", 360, 240,
                   2895, 255);
    optAscii = place(new QRadioButton(QStringLiteral("Transferencia de archivos ASCII"), Frame2), "optAscii", 360, 480,
                     2895, 255);
    Frame3 = place(new QGroupBox(QStringLiteral("Modo de conexion"), Frame1), "Frame3", 240, 1680, 3375, 855);
    optActive = place(new QRadioButton(QStringLiteral("Conexion Activa"), Frame3), "optActive", 360, 240, 2535, 255);
    optPassive = place(new QRadioButton(QStringLiteral("Conexion Pasiva"), Frame3), "optPassive", 360, 480, 2295, 255);
    Label4 = place(new QLabel(QStringLiteral("Proxy:"), Frame1), "Label4", 3840, 1680, 855, 255);
    TxtProxy = place(new QLineEdit(Frame1), "TxtProxy", 4680, 1680, 1815, 285);
    TxtProxy->setEchoMode(QLineEdit::Password);
    Label5 = place(new QLabel(QStringLiteral("Password:"), Frame1), "Label5", 3840, 2040, 855, 255);
    TxtProxyPass = place(new QLineEdit(Frame1), "TxtProxyPass", 4680, 2040, 1815, 285);
    TxtProxyPass->setEchoMode(QLineEdit::Password);
    cmdConnect = place(new QPushButton(QStringLiteral("&Conectar"), Frame1), "cmdConnect", 7080, 960, 1455, 375);
    cmdDisconnect =
        place(new QPushButton(QStringLiteral("&Desconectar"), Frame1), "cmdDisconnect", 7080, 1440, 1455, 375);
    TxtDir = place(new QLineEdit(this), "TxtDir", 120, 2760, 8655, 285);
    lv = place(new QTreeWidget(this), "lv", 120, 3000, 8655, 2775);
    lv->setRootIsDecorated(false);
    lv->setColumnCount(4);
    lv->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Last Accessed"),
                         QStringLiteral("Attributes")});
    // Column widths in twips, which become 200, 100, 133 and 100 pixels.
    const int widths[] = {3000, 1500, 2000, 1500};
    for (int i = 0; i < 4; ++i)
        lv->setColumnWidth(i, px(widths[i]));
    cmdDownload =
        place(new QPushButton(QStringLiteral("Bajar Archivo del Servidor"), this), "cmdDownload", 120, 5880, 2175, 375);
    cmdDelete = place(new QPushButton(QStringLiteral("Eliminar Item"), this), "cmdDelete", 2400, 5880, 1935, 375);
    cmdRefresh = place(new QPushButton(QStringLiteral("Refrescar Lista"), this), "cmdRefresh", 6600, 5880, 2175, 375);
    cmdUpload =
        place(new QPushButton(QStringLiteral("Subir Archivo al Server"), this), "cmdUpload", 120, 6360, 2175, 375);
    cmdRename = place(new QPushButton(QStringLiteral("Renombrar Archivo"), this), "cmdRename", 2400, 6360, 1935, 375);
    cmdCreateDir =
        place(new QPushButton(QStringLiteral("Crear un Directorio"), this), "cmdCreateDir", 6600, 6360, 2175, 375);
    pb = place(new QProgressBar(this), "pb", 120, 6840, 8655, 375);
    // Placeholder range; mFTP_FileTransferProgress replaces it with the byte total of each
    // transfer.
    pb->setRange(0, 100);
    pb->hide();
    // The options show the modes the load gives the FTP object.
    optBin->setChecked(true);
    optPassive->setChecked(true);

    // Each pair links one widget to the next, so focus runs txtServer, txtUser, TxtProxy and on
    // through the list to TxtDir.
    QWidget::setTabOrder(txtServer, txtUser);
    QWidget *order[] = {txtUser,   TxtProxy,   TxtProxyPass,  cmdUpload,  cmdRefresh, cmdDownload,
                        cmdDelete, lv,         cmdDisconnect, cmdConnect, optAscii,   optBin,
                        optActive, optPassive, cmdCreateDir,  cmdRename,  TxtDir};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);

    connect(cmdConnect, &QPushButton::clicked, this, &frmMainFTP::cmdConnect_Click);
    connect(cmdDisconnect, &QPushButton::clicked, this, &frmMainFTP::cmdDisconnect_Click);
    connect(cmdRefresh, &QPushButton::clicked, this, &frmMainFTP::cmdRefresh_Click);
    connect(cmdDownload, &QPushButton::clicked, this, &frmMainFTP::cmdDownload_Click);
    connect(cmdUpload, &QPushButton::clicked, this, &frmMainFTP::cmdUpload_Click);
    connect(cmdRename, &QPushButton::clicked, this, &frmMainFTP::cmdRename_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmMainFTP::cmdDelete_Click);
    connect(cmdCreateDir, &QPushButton::clicked, this, &frmMainFTP::cmdCreateDir_Click);
    connect(lv, &QTreeWidget::itemDoubleClicked, this, &frmMainFTP::lv_DblClick);
    // Enter in the folder field reaches TxtDir_KeyPress as key 13, the only key that handler acts
    // on.
    connect(TxtDir, &QLineEdit::returnPressed, this, [this] {
        int key = 13;
        TxtDir_KeyPress(key);
    });

    // Load.
    mFTP = new cFTP(this);
    connect(mFTP, &cFTP::FileTransferProgress, this, &frmMainFTP::mFTP_FileTransferProgress);
    // A click on a radio button calls the matching cFTP setter directly, so the chosen mode
    // applies to the next connection or transfer without further code here.
    connect(optActive, &QRadioButton::clicked, mFTP, &cFTP::SetModeActive);
    connect(optPassive, &QRadioButton::clicked, mFTP, &cFTP::SetModePassive);
    connect(optAscii, &QRadioButton::clicked, mFTP, &cFTP::SetTransferASCII);
    connect(optBin, &QRadioButton::clicked, mFTP, &cFTP::SetTransferBinary);
    // Only server and user come back from the store; the password is asked for at each connection.
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    txtServer->setText(settings.value(QStringLiteral("Server")).toString());
    txtUser->setText(settings.value(QStringLiteral("User")).toString());
    // A password left in the store by an earlier version is removed.
    settings.remove(QStringLiteral("Password"));
    settings.endGroup();
    // Puts the cFTP object in the modes the checked radio buttons show; its own defaults (transfer
    // type 1, which SetTransferASCII also sets, and no passive flag) would otherwise disagree with
    // them.
    mFTP->SetModePassive();
    mFTP->SetTransferBinary();
    setWindowTitle(QStringLiteral("No Conectado."));
}

frmMainFTP::~frmMainFTP() = default;

// Splits "host:port" text. Examples: "ftp.x:2121" gives ("ftp.x", 2121); "[::1]:2121" gives
// ("::1", 2121); "[::1]" gives ("::1", 21); a bare "::1" matches neither pattern, since the plain
// form allows no colon in the host, and comes back whole with port 21.
QPair<QString, int> frmMainFTP::serverAndPort(const QString &serverText)
{
    // An IPv6 address is written as it is ("::1") or between brackets, which
    // a port may follow ("[::1]:2121").
    static const QRegularExpression bracketed(QStringLiteral("^\\[([^\\]]+)\\](?::(\\d{1,5}))?$"));
    static const QRegularExpression re(QStringLiteral("^([^:]+):(\\d{1,5})$"));
    const QString text = serverText.trimmed();
    if (const auto m = bracketed.match(text); m.hasMatch())
        return {m.captured(1), m.captured(2).isEmpty() ? 21 : m.captured(2).toInt()};
    if (const auto m = re.match(text); m.hasMatch())
        return {m.captured(1), m.captured(2).toInt()};
    return {text, 21};
}

// Builds nine three-character cells in the fixed order A C D H N O R S T, the letter between
// spaces when the flag is set and " - " when not; an item with only Archive and ReadOnly gives " A
// -  -  -  -  -  R  -  - ", 27 characters in every case.
QString frmMainFTP::attributeText(const cDirItem &item)
{
    const QPair<bool, char> flags[] = {{item.Archive, 'A'},  {item.Compressed, 'C'}, {item.Directory, 'D'},
                                       {item.Hidden, 'H'},   {item.Normal, 'N'},     {item.Offline, 'O'},
                                       {item.ReadOnly, 'R'}, {item.System, 'S'},     {item.Temporary, 'T'}};
    QString out;
    for (const auto &f : flags)
        out += f.first ? QStringLiteral(" %1 ").arg(QLatin1Char(f.second)) : QStringLiteral(" - ");
    return out;
}

QString frmMainFTP::transferRunningText()
{
    return QStringLiteral("Hay una transferencia de archivos en curso.");
}

// Closing is refused with a warning while a transfer runs; otherwise the connection is closed
// before the window is allowed to close.
void frmMainFTP::closeEvent(QCloseEvent *event)
{
    if (m_transferring) {
        platform::MsgBox(transferRunningText(), vb::vbCritical, QStringLiteral("Aviso al Operador"));
        event->ignore();
        return;
    }
    mFTP->CloseConnection();
    event->accept();
}

// Block transfers yield to the event loop after every block, so the connection frame and every
// action control are disabled here to keep a click from starting a second request mid-transfer;
// the progress bar is visible only for that time.
void frmMainFTP::setTransferring(bool running)
{
    m_transferring = running;
    for (QWidget *w : std::initializer_list<QWidget *>{Frame1, TxtDir, lv, cmdDownload, cmdDelete, cmdRefresh,
                                                       cmdUpload, cmdRename, cmdCreateDir})
        w->setEnabled(!running);
    pb->setVisible(running);
}

// Returns an empty string on Cancel, so callers treat Cancel and an empty answer alike.
QString frmMainFTP::inputBox(const QString &prompt)
{
    QInputDialog dlg(this);
    dlg.setObjectName(QStringLiteral("InputBox"));
    dlg.setWindowTitle(platform::appTitle());
    dlg.setLabelText(prompt);
    dlg.setTextValue(QString());
    dlg.setOkButtonText(QStringLiteral("Aceptar"));
    dlg.setCancelButtonText(QStringLiteral("Cancelar"));
    if (platform::execModal(&dlg) != QDialog::Accepted)
        return QString();
    return dlg.textValue();
}

// Save mode accepts any name, open mode only an existing file; fileTitle gets the name part of the
// chosen path, or empty when nothing was chosen.
QString frmMainFTP::chooseFile(bool save, QString *fileTitle)
{
    QFileDialog dlg(this);
    dlg.setObjectName(QStringLiteral("cd"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    QString path;
    if (platform::execModal(&dlg) == QDialog::Accepted && !dlg.selectedFiles().isEmpty())
        path = dlg.selectedFiles().first();
    if (fileTitle)
        *fileTitle = path.isEmpty() ? QString() : QFileInfo(path).fileName();
    return path;
}

// Puts the server's current folder in TxtDir, asks for a fresh listing, then rebuilds the rows
// from mFTP->Directory(); the ".." row is always added first, whatever the folder or the listing
// result.
void frmMainFTP::ActualizarListado()
{
    TxtDir->setText(mFTP->GetFTPDirectory().trimmed());
    mFTP->GetDirectoryListing(QStringLiteral("*.*"));
    lv->clear();
    const QIcon dirIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    auto *parentRow = new QTreeWidgetItem(lv, QStringList{kParentRow});
    parentRow->setIcon(0, dirIcon);
    for (const auto &e : *mFTP->Directory()) {
        auto *row = new QTreeWidgetItem(lv, QStringList{e->Filename});
        if (e->Directory) {
            row->setIcon(0, dirIcon);
            row->setText(1, kDirectoryText);
        } else {
            row->setIcon(0, fileIcon);
            row->setText(1, QString::number(e->FileSize));
            // The entry's last write time goes in the column headed "Last Accessed"; folders leave
            // the date and attribute columns empty.
            row->setText(2, platform::nz(QVariant(DateValueToDateTime(e->LastWriteTime))));
            row->setText(3, attributeText(*e));
        }
    }
}

QTreeWidgetItem *frmMainFTP::selectedRow() const
{
    const auto rows = lv->selectedItems();
    return rows.isEmpty() ? nullptr : rows.first();
}

// Returns null for no row or for the ".." row; otherwise looks the row's name text up in the
// current listing, so a row left from an older listing may find nothing.
std::shared_ptr<cDirItem> frmMainFTP::entryOf(QTreeWidgetItem *row) const
{
    if (!row || row->text(0) == kParentRow)
        return nullptr;
    return mFTP->Directory()->Item(row->text(0));
}

// Asks the password in a modal dialog, connects, goes to the root folder, lists it and only then
// stores server and user; a failed connection shows a fixed message rather than cFTP's error text.
void frmMainFTP::cmdConnect_Click()
{
    if (m_transferring)
        return;
    const auto [host, port] = serverAndPort(txtServer->text());
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("frmClaveFTP"));
    ask.setWindowTitle(QStringLiteral("Conectar"));
    ask.setLabelText(QStringLiteral("Password:"));
    ask.setTextEchoMode(QLineEdit::Password);
    ask.setOkButtonText(QStringLiteral("Aceptar"));
    ask.setCancelButtonText(QStringLiteral("Cancelar"));
    if (platform::execModal(&ask) != QDialog::Accepted)
        return;
    QString password = ask.textValue();
    // Clears the dialog's copy of the password before connecting, and the local copy is
    // overwritten with spaces right after the call, so the text lives only as long as
    // OpenConnection needs it.
    ask.setTextValue(QString());
    const bool ok = mFTP->OpenConnection(host, txtUser->text(), password, port);
    password.fill(QLatin1Char(' '));
    if (!ok) {
        platform::MsgBox(QStringLiteral("No se pudo conectar"), vb::vbCritical, QStringLiteral("Aviso al Operador"));
        return;
    }
    // The result is not checked; the listing that follows shows whatever folder the server is in.
    mFTP->SetFTPDirectory(QStringLiteral("/"));
    setWindowTitle(QStringLiteral("Conectado a ") + txtServer->text() + QStringLiteral(" como ") + txtUser->text()
                   + QStringLiteral(" a la hora: ") + platform::nz(QVariant(QDateTime::currentDateTime())));
    ActualizarListado();
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    settings.setValue(QStringLiteral("Server"), txtServer->text());
    settings.setValue(QStringLiteral("User"), txtUser->text());
}

void frmMainFTP::cmdDisconnect_Click()
{
    // When CloseConnection refuses (a block transfer is running) the list and the title are left
    // as they were.
    if (m_transferring || !mFTP->CloseConnection())
        return;
    lv->clear();
    setWindowTitle(QStringLiteral("No Conectado"));
}

void frmMainFTP::cmdRefresh_Click()
{
    ActualizarListado();
}

// The list is rebuilt only when the server accepted the folder, so after a refusal TxtDir keeps
// the text the operator typed.
void frmMainFTP::TxtDir_KeyPress(int &KeyAscii)
{
    if (KeyAscii != 13)
        return;
    if (mFTP->SetFTPDirectory(TxtDir->text()))
        ActualizarListado();
}

// ".." climbs one folder, a folder row enters it and a file row starts a download; with no
// selection, or a name the listing no longer holds, the list is simply rebuilt.
void frmMainFTP::lv_DblClick()
{
    if (QTreeWidgetItem *row = selectedRow()) {
        if (row->text(0) == kParentRow) {
            mFTP->SetFTPDirectory(kParentRow);
        } else if (const auto e = entryOf(row)) {
            if (e->Directory) {
                mFTP->SetFTPDirectory(e->Filename);
            } else {
                cmdDownload_Click();
                return; // the download rebuilds the list itself
            }
        }
    }
    ActualizarListado();
}

// Acts on file rows only; the remote name is the row's text and the local path comes from a save
// dialog.
void frmMainFTP::cmdDownload_Click()
{
    QTreeWidgetItem *row = selectedRow();
    const auto e = entryOf(row);
    if (!e || e->Directory)
        return;
    const QString name = row->text(0);
    const QString localPath = chooseFile(true, nullptr).trimmed();
    // A cancelled dialog still passes through runTransfer with chosen false, which locks and
    // rebuilds the list without transferring; the lambda captures locals by reference, which holds
    // because runTransfer calls it before returning.
    runTransfer(
        !localPath.isEmpty(), [&] { return mFTP->FTPDownloadFile(localPath, name); },
        QStringLiteral("Bajada completada en "), QStringLiteral(" Segundos."));
}

// The remote name is the name part of the chosen local file, sent as a name relative to the
// server's current folder.
void frmMainFTP::cmdUpload_Click()
{
    QString title;
    const QString path = chooseFile(false, &title);
    const QString remote = title.trimmed();
    runTransfer(
        !remote.isEmpty(), [&] { return mFTP->FTPUploadFile(path, remote); },
        QStringLiteral("Subida de archivos completa en "), QStringLiteral(" segundos."));
}

void frmMainFTP::runTransfer(bool chosen, const std::function<bool()> &transfer, const QString &doneText,
                             const QString &unitText)
{
    // The window is locked (and the list rebuilt) even when no file was chosen.
    setTransferring(true);
    const double start = std::nearbyint(secondsSinceMidnight());
    if (chosen) {
        // On failure the operator sees cFTP's last-error text; on success, the elapsed time
        // between doneText and unitText.
        if (!transfer())
            platform::MsgBox(mFTP->GetLastErrorMessage());
        else
            platform::MsgBox(doneText + ftpsupport::secondsText(secondsSinceMidnight() - start) + unitText);
    }
    setTransferring(false);
    ActualizarListado();
}

void frmMainFTP::cmdRename_Click()
{
    QTreeWidgetItem *row = selectedRow();
    const auto e = entryOf(row);
    if (!e || e->Directory)
        return;
    const QString newName = inputBox(QStringLiteral("Por favor ingrese un nuevo nombre para este archivo:")).trimmed();
    if (newName.isEmpty())
        return;
    // The old name is the row's text, which entryOf has just matched to a file of the current
    // listing.
    if (mFTP->RenameFTPFile(row->text(0), newName)) {
        platform::MsgBox(QStringLiteral("Se ha renombrado al archivo correctamente"));
        ActualizarListado();
    } else {
        platform::MsgBox(mFTP->GetLastErrorMessage());
    }
}

// Folders go to RemoveFTPDirectory and files to DeleteFTPFile, only after a Yes to the
// confirmation; the list is rebuilt only on success, and a failure shows cFTP's error text.
void frmMainFTP::cmdDelete_Click()
{
    QTreeWidgetItem *row = selectedRow();
    const auto e = entryOf(row);
    if (!e)
        return;
    const QString name = row->text(0);
    if (platform::MsgBox(QStringLiteral("Esta usted seguro que desea eliminar") + name + QStringLiteral("?"),
                         vb::vbYesNo + vb::vbQuestion, QStringLiteral("Delete?"))
        != vb::vbYes)
        return;
    bool ok;
    if (e->Directory) {
        ok = mFTP->RemoveFTPDirectory(name);
        if (ok)
            platform::MsgBox(QStringLiteral("El directorio ") + name + QStringLiteral(" fue eliminado correctamente"),
                             vb::vbInformation);
    } else {
        ok = mFTP->DeleteFTPFile(name);
        if (ok)
            platform::MsgBox(QStringLiteral("El Archivo ") + name + QStringLiteral(" fue eliminado correctamente."),
                             vb::vbInformation);
    }
    if (ok)
        ActualizarListado();
    else
        platform::MsgBox(mFTP->GetLastErrorMessage());
}

void frmMainFTP::cmdCreateDir_Click()
{
    // Cancel or a name of only spaces ends here without any request to the server.
    const QString name = inputBox(QStringLiteral("Por Favor ingrese el nombre para el directorio:")).trimmed();
    if (name.isEmpty())
        return;
    if (mFTP->CreateFTPDirectory(name)) {
        platform::MsgBox(QStringLiteral("El Directorio ") + name + QStringLiteral(" fue creado correctamente"),
                         vb::vbInformation);
        ActualizarListado();
    } else {
        platform::MsgBox(mFTP->GetLastErrorMessage());
    }
}

// The range is set from the total on every event, and the value is set only while fewer bytes than
// the total have moved, so the final event with both equal leaves each bar at the value before it;
// FrmMsg's bar follows only when OcultarMsg is false.
void frmMainFTP::mFTP_FileTransferProgress(qint64 lCurrentBytes, qint64 lTotalBytes)
{
    if (!mFTP->OcultarMsg)
        setBarRange(FrmMsg::instance()->pb, lTotalBytes);
    setBarRange(pb, lTotalBytes);
    if (lCurrentBytes < lTotalBytes) {
        setBarValue(pb, lCurrentBytes);
        if (!mFTP->OcultarMsg)
            setBarValue(FrmMsg::instance()->pb, lCurrentBytes);
    }
}
