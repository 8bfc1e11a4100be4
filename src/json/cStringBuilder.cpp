/*
 * Implements a growable text buffer: a QString whose size is the capacity, with m_length marking
 * the used prefix and the rest left as filler. Every write first calls ensureCapacity, which
 * rounds growth up to whole chunks and raises Overflow past MaxCapacity before the buffer changes.
 * The writing methods then move raw QChars with memcpy or memmove and adjust m_length.
 * HeapMinimize gives whole free chunks back.
 */
#include "cStringBuilder.h"

#include <cstring>

using JSON::err::raise;
namespace err = JSON::err;

void cStringBuilder::setChunkSize(int iChunkSize)
{
    // A chunk this large could not be added even to an empty buffer without passing MaxCapacity,
    // so it is refused here.
    if (iChunkSize >= 1073741824)
        raise(err::Overflow);
    if (iChunkSize < 1)
        raise(err::InvalidArgument);
    m_chunkSize = iChunkSize;
}

QString cStringBuilder::toString() const
{
    // An empty builder returns a null QString, not the filler.
    return m_length == 0 ? QString() : m_buffer.left(m_length);
}

// Grows the capacity by whole chunks until it holds `needed` characters. The
// storage behind it grows geometrically, so that the chunk steps themselves
// do not copy the content each time.
void cStringBuilder::ensureCapacity(qint64 needed)
{
    const qint64 capacity = m_buffer.size();
    if (needed <= capacity)
        return;
    // Rounds the shortfall up to whole chunks: with capacity 8192, needed 8200 and chunk 8192, (8
    // + 8191) / 8192 = 1 chunk, so the new capacity is 16384.
    const qint64 chunks = (needed - capacity + m_chunkSize - 1) / m_chunkSize;
    const qint64 newCapacity = capacity + chunks * qint64(m_chunkSize);
    if (newCapacity > MaxCapacity)
        raise(err::Overflow);
    if (newCapacity > m_buffer.capacity())
        m_buffer.reserve(qMax<qint64>(newCapacity, qMin<qint64>(MaxCapacity, m_buffer.capacity() * 2)));
    m_buffer.resize(newCapacity); // the filler past the content is never read
}

void cStringBuilder::setTheString(QStringView sThis)
{
    if (sThis.isEmpty()) {
        Clear();
        return;
    }
    ensureCapacity(sThis.size());
    std::memcpy(m_buffer.data(), sThis.data(), size_t(sThis.size()) * sizeof(QChar));
    m_length = int(sThis.size());
}

void cStringBuilder::Clear()
{
    m_buffer = QString();
    m_length = 0;
}

void cStringBuilder::AppendNL(QStringView sThis)
{
    // Reserves room for the text and CRLF together, so the two appends below grow the buffer at
    // most once.
    ensureCapacity(qint64(m_length) + sThis.size() + 2);
    Append(sThis);
    Append(u"\r\n");
}

void cStringBuilder::Append(QStringView sThis)
{
    if (sThis.isEmpty())
        return;
    ensureCapacity(qint64(m_length) + sThis.size());
    std::memcpy(m_buffer.data() + m_length, sThis.data(), size_t(sThis.size()) * sizeof(QChar));
    m_length += int(sThis.size());
}

void cStringBuilder::Append(QChar c)
{
    ensureCapacity(qint64(m_length) + 1);
    m_buffer.data()[m_length++] = c;
}

void cStringBuilder::Insert(int iIndex, QStringView sThis)
{
    if (iIndex < 0 || iIndex > m_length)
        raise(err::SubscriptOutOfRange);
    if (sThis.isEmpty())
        return;
    ensureCapacity(qint64(m_length) + sThis.size());
    QChar *d = m_buffer.data();
    // memmove because the source and destination overlap: the tail shifts right first, then the
    // inserted text fills the gap.
    std::memmove(d + iIndex + sThis.size(), d + iIndex, size_t(m_length - iIndex) * sizeof(QChar));
    std::memcpy(d + iIndex, sThis.data(), size_t(sThis.size()) * sizeof(QChar));
    m_length += int(sThis.size());
}

void cStringBuilder::Remove(int iIndex, int lLen)
{
    if (iIndex < 0 || iIndex > m_length || lLen < 0 || qint64(iIndex) + lLen > m_length)
        raise(err::SubscriptOutOfRange);
    if (lLen == 0)
        return;
    QChar *d = m_buffer.data();
    std::memmove(d + iIndex, d + iIndex + lLen, size_t(m_length - iIndex - lLen) * sizeof(QChar));
    m_length -= lLen;
}

int cStringBuilder::Find(QStringView sToFind, int lStartIndex, int compare) const
{
    // Converts the 1-based start to an offset and back: for content "abcabc", Find("c", 4)
    // searches from offset 3, finds 5 and returns 6; 0 means not found.
    const qsizetype from = lStartIndex <= 0 ? 0 : qsizetype(lStartIndex) - 1;
    if (from > m_length)
        return 0;
    const qsizetype at = view().indexOf(sToFind, from, compare == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return at < 0 ? 0 : int(at) + 1;
}

void cStringBuilder::HeapMinimize()
{
    const int capacity = Capacity();
    if (capacity - m_length <= m_chunkSize)
        return;
    // The -1 keeps at least one free character: with capacity 24576, length 8192 and chunk 8192,
    // this gives 1 free chunk and a capacity of 16384.
    const int freeChunks = (capacity - m_length - 1) / m_chunkSize;
    m_buffer.resize(capacity - freeChunks * m_chunkSize);
    m_buffer.squeeze();
}
