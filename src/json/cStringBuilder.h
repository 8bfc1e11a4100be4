#pragma once
// Growable text buffer: the capacity grows and shrinks in whole chunks (8192
// characters unless set otherwise), the used length is kept apart, so a run
// of small appends copies only the appended characters. Positions for
// Insert and Remove are 0-based offsets, for Find 1-based positions.
// Failures raise JSON::RuntimeError: 9 for a position outside the content,
// 6 for a size beyond the 32-bit range, 5 for a chunk size below 1; a failing
// call changes nothing.
#include "JsonError.h"

#include <QString>
#include <QStringView>

class cStringBuilder {
public:
    static constexpr int DefaultChunkSize = 8192;
    // Largest capacity in characters: its byte count fits a 32-bit signed integer.
    static constexpr qint64 MaxCapacity = 1073741823;

    int Length() const { return m_length; }
    int Capacity() const { return int(m_buffer.size()); }
    int ChunkSize() const { return m_chunkSize; }
    void setChunkSize(int iChunkSize);

    QString toString() const;
    QStringView view() const { return QStringView(m_buffer).left(m_length); }
    void setTheString(QStringView sThis);

    void Clear();
    void AppendNL(QStringView sThis);
    void Append(QStringView sThis);
    void Append(QChar c);
    void AppendByVal(QString sThis) { Append(QStringView(sThis)); }
    void Insert(int iIndex, QStringView sThis);
    void InsertByVal(int iIndex, QString sThis) { Insert(iIndex, QStringView(sThis)); }
    void Remove(int iIndex, int lLen);
    // compare: 0 exact, 1 without regard to case.
    int Find(QStringView sToFind, int lStartIndex = 1, int compare = 0) const;
    void HeapMinimize();

private:
    void ensureCapacity(qint64 needed);

    // m_buffer.size() is the capacity; characters past m_length are filler.
    QString m_buffer;
    int m_length = 0;
    int m_chunkSize = DefaultChunkSize;
};
