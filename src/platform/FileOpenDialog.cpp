/*
 * Shows a non-native QFileDialog for opening one existing file, set up from the title, filter and
 * folder given beforehand. It records the chosen path, or the cancellation, for fileName() and
 * cancelled().
 */
#include "FileOpenDialog.h"

#include "MsgBox.h"

#include <QFileDialog>

namespace platform {

QString FileOpenDialog::qtFilter(const QString &windowsFilter)
{
    const QStringList parts = windowsFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken as description and pattern pairs, and a last description without patterns is
    // dropped. For example, "Texto|*.txt;*.csv" gives "Texto (*.txt *.csv)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1).trimmed();
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts.at(i).trimmed() + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

bool FileOpenDialog::showOpen()
{
    QFileDialog dlg;
    dlg.setObjectName(QStringLiteral("CmdDlg"));
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setWindowTitle(m_title);
    if (!m_filter.isEmpty())
        dlg.setNameFilter(qtFilter(m_filter));
    if (!m_folder.isEmpty())
        dlg.setDirectory(m_folder);
    const bool accepted = execModal(&dlg) == QDialog::Accepted;
    const QStringList chosen = dlg.selectedFiles();
    // An accepted dialog with no file selected also counts as cancelled, leaving fileName() empty.
    m_cancelled = !accepted || chosen.isEmpty() || chosen.first().isEmpty();
    m_fileName = m_cancelled ? QString() : chosen.first();
    return !m_cancelled;
}

} // namespace platform
