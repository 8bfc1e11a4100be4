#pragma once
// The file-open dialog (the data-access object's CmdDlg): title, filter,
// show for opening, chosen file, cancelled flag. Runs through execModal, so
// tests drive the QFileDialog from a modal handler (selectFile + accept).
#include <QString>

class QFileDialog;

namespace platform {

class FileOpenDialog {
public:
    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }
    // Windows filter text: "Descripción|*.ext;*.ext2|Todos|*.*".
    void setFilter(const QString &filter) { m_filter = filter; }
    QString filter() const { return m_filter; }
    void setInitialFolder(const QString &folder) { m_folder = folder; }
    // The two option settings of the callers (accepted, kept, no effect).
    void setFlags(int flags) { m_flags = flags; }
    int flags() const { return m_flags; }

    // Shows the dialog; false when cancelled.
    bool showOpen();
    QString fileName() const { return m_fileName; }
    bool cancelled() const { return m_cancelled; }

    // "Texto|*.txt|Todos|*.*" -> {"Texto (*.txt)", "Todos (*.*)"} joined by ";;".
    static QString qtFilter(const QString &windowsFilter);

private:
    QString m_title, m_filter, m_folder, m_fileName;
    int m_flags = 0;
    bool m_cancelled = false;
};

} // namespace platform
