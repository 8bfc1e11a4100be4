#pragma once
// A listing of one remote folder: entries in the server's order, each a
// cDirItem shared by reference. Names are kept exactly: two names that differ
// only in the case of letters are two entries, and so are two entries whose
// names read alike but whose bytes on the server differ.
#include <QByteArray>
#include <QString>
#include <QVector>
#include <memory>

struct cDirItem {
    bool ReadOnly = false;
    bool Hidden = false;
    bool System = false;
    bool Directory = false;
    bool Archive = false;
    bool Normal = false;
    bool Temporary = false;
    bool Compressed = false;
    bool Offline = false;
    double CreationTime = 0; // date value: days since 30/12/1899, local time
    double LastAccessTime = 0;
    double LastWriteTime = 0;
    qint64 FileSize = 0;
    QString Filename;
    QByteArray RawName; // the name's bytes as the server listed them
};

using cDirItemPtr = std::shared_ptr<cDirItem>;

class cDirList {
public:
    // Adds an entry; false (list unchanged) when the exact name with the same
    // bytes is already there.
    bool Add(quint32 lAttrib, double dtCreationTime, double dtLastAccessTime, double dtLastWriteTime, qint64 lFileSize,
             const QString &sFilename, const QByteArray &rawName = QByteArray());
    void Clear() { m_items.clear(); }
    // Position 1..Count; throws std::out_of_range outside it.
    cDirItemPtr Item(int index) const;
    // By name: the exact name first, else the first name equal without regard
    // to case; nullptr when none.
    cDirItemPtr Item(const QString &key) const;
    int Count() const { return int(m_items.size()); }
    QVector<cDirItemPtr>::const_iterator begin() const { return m_items.begin(); }
    QVector<cDirItemPtr>::const_iterator end() const { return m_items.end(); }

private:
    QVector<cDirItemPtr> m_items;
};

using cDirListPtr = std::shared_ptr<cDirList>;

// A file time (100-ns ticks since 01/01/1601 UTC) as a date value in local time.
double FileTimeToDate(quint64 fileTime);
// A date value as a local date and time (for display).
class QDateTime;
QDateTime DateValueToDateTime(double dateValue);
