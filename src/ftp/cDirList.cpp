/*
 * Builds and queries a folder listing. Add turns attribute bits and times into a shared entry, and
 * Item finds entries by 1-based position or by name. Two helpers convert file times to date values
 * and date values back to dates, counting days from 30/12/1899.
 */
#include "cDirList.h"

#include <QDateTime>
#include <QTimeZone>
#include <stdexcept>

bool cDirList::Add(quint32 lAttrib, double dtCreationTime, double dtLastAccessTime, double dtLastWriteTime,
                   qint64 lFileSize, const QString &sFilename, const QByteArray &rawName)
{
    // The duplicate check is a linear scan; entries with equal Filename but different RawName are
    // both kept.
    for (const cDirItemPtr &it : m_items)
        if (it->Filename == sFilename && it->RawName == rawName)
            return false;
    auto item = std::make_shared<cDirItem>();
    item->ReadOnly = lAttrib & 0x1;
    item->Hidden = lAttrib & 0x2;
    item->System = lAttrib & 0x4;
    item->Directory = lAttrib & 0x10;
    item->Archive = lAttrib & 0x20;
    item->Normal = lAttrib & 0x80;
    item->Temporary = lAttrib & 0x100;
    item->Compressed = lAttrib & 0x800;
    item->Offline = lAttrib & 0x1000;
    item->CreationTime = dtCreationTime;
    item->LastAccessTime = dtLastAccessTime;
    item->LastWriteTime = dtLastWriteTime;
    item->FileSize = lFileSize;
    item->Filename = sFilename;
    item->RawName = rawName;
    m_items.append(item);
    return true;
}

cDirItemPtr cDirList::Item(int index) const
{
    if (index < 1 || index > m_items.size())
        throw std::out_of_range("cDirList::Item");
    // Positions are 1-based, so Item(1) returns m_items[0].
    return m_items[index - 1];
}

cDirItemPtr cDirList::Item(const QString &key) const
{
    for (const cDirItemPtr &it : m_items)
        if (it->Filename == key)
            return it;
    // This case-blind pass runs only when no exact match exists, so "a.txt" wins over an earlier
    // "A.TXT".
    for (const cDirItemPtr &it : m_items)
        if (it->Filename.compare(key, Qt::CaseInsensitive) == 0)
            return it;
    return nullptr;
}

static const QDate kDateZero(1899, 12, 30);

double FileTimeToDate(quint64 fileTime)
{
    static const QDateTime epoch(QDate(1601, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime local = epoch.addMSecs(qint64(fileTime / 10000)).toLocalTime();
    // Keeps the sub-millisecond ticks that addMSecs dropped: 12345 ticks give 1 ms plus 0.2345 ms.
    const double subMs = double(fileTime % 10000) / 10000.0;
    return double(kDateZero.daysTo(local.date())) + (double(local.time().msecsSinceStartOfDay()) + subMs) / 86400000.0;
}

QDateTime DateValueToDateTime(double dateValue)
{
    const qint64 ms = qint64(std::llround(dateValue * 86400000.0));
    // Rounds toward minus infinity. For ms = -1, days is -1 and rest is 86399999, the last
    // millisecond of 29/12/1899.
    const qint64 days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    const qint64 rest = ms - days * 86400000;
    return QDateTime(kDateZero.addDays(days), QTime::fromMSecsSinceStartOfDay(int(rest)));
}
