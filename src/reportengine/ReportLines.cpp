#include "ReportLines.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTemporaryFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace reportengine {

namespace {

// Packed bytes kept in memory before they go to the file (while they are
// written, as many more are packed), and the block read back at once.
constexpr qint64 kFlushBytes = 2 * 1024 * 1024;
constexpr qint64 kReadBlock = 1024 * 1024;
// The block a cursor reads (each thread's own: a stretch of lines at most).
constexpr qint64 kCursorBlock = 256 * 1024;

// About the memory a line takes as a ReportLine: the list, each text's
// header and its characters.
constexpr qint64 kLineBytes = 64, kCellBytes = 40;
qint64 memoryOf(const ReportLine &l)
{
    qint64 bytes = kLineBytes;
    for (const QString &c : l.cells)
        bytes += kCellBytes + 2 * c.size();
    return bytes;
}

// The mark of a packed cell of ASCII characters, beside its size.
constexpr quint32 kAsciiCell = 0x80000000u;

quint32 get32(const char *p)
{
    quint32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// kind, level, the number of cells, then each cell's UTF-8 bytes after their
// count, its highest bit set when they are all ASCII. Written straight into
// the room made once for the line: a cell of ASCII characters (an amount,
// most codes and names) byte by byte, any other as toUtf8() gives it.
void pack(const ReportLine &l, QByteArray &out)
{
    qsizetype room = 12;
    for (const QString &c : l.cells)
        room += 4 + c.size();
    const qsizetype start = out.size();
    out.resize(start + room);
    char *p = out.data() + start;
    const auto put = [&p](quint32 v) {
        std::memcpy(p, &v, 4);
        p += 4;
    };
    put(quint32(l.kind));
    put(quint32(l.level));
    put(quint32(l.cells.size()));
    for (const QString &c : l.cells) {
        const char16_t *u = reinterpret_cast<const char16_t *>(c.constData());
        const qsizetype n = c.size();
        qsizetype ascii = 0;
        while (ascii < n && u[ascii] < 0x80)
            ++ascii;
        if (ascii == n) {
            put(quint32(n) | kAsciiCell);
            for (qsizetype i = 0; i < n; ++i)
                p[i] = char(u[i]);
            p += n;
            continue;
        }
        const QByteArray bytes = c.toUtf8();
        const qsizetype at = p - out.constData();
        out.resize(out.size() + bytes.size() - n);
        p = out.data() + at;
        put(quint32(bytes.size()));
        std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        p += bytes.size();
    }
    out.resize(p - out.constData());
}

ReportLine unpack(const char *p)
{
    ReportLine l;
    l.kind = int(get32(p));
    l.level = int(get32(p + 4));
    const quint32 n = get32(p + 8);
    p += 12;
    l.cells.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        const quint32 word = get32(p), size = word & ~kAsciiCell;
        // ASCII is Latin-1: widened without decoding.
        l.cells.append((word & kAsciiCell) ? QString::fromLatin1(p + 4, size) : QString::fromUtf8(p + 4, size));
        p += 4 + size;
    }
    return l;
}

} // namespace

struct ReportLines::Data {
    // As they are, until they take kMemoryBudget.
    QVector<ReportLine> lines;
    qint64 memory = 0;
    // Packed: where each line starts in the packed bytes, the bytes from
    // `written` on still in memory (`tail`), those before in the file.
    bool packed = false;
    std::vector<qint64> starts;
    qint64 length = 0; // of the packed bytes
    QTemporaryFile file;
    bool fileOpen = false, fileFailed = false;
    qint64 written = 0;
    QByteArray tail;
    // A write to the file under way (flush): its bytes, how it went.
    std::thread writer;
    QByteArray writing;
    bool writeFailed = false;
    std::atomic<bool> writerActive{false};
    // The block of the file read last.
    mutable QMutex mutex;
    mutable QByteArray block;
    mutable qint64 blockStart = -1;

    int size() const { return packed ? int(starts.size()) : lines.size(); }

    void packOne(const ReportLine &l)
    {
        starts.push_back(length);
        const qsizetype before = tail.size();
        pack(l, tail);
        length += tail.size() - before;
        if (tail.size() >= kFlushBytes)
            flush();
    }

    // The tail to the file, unless the file cannot be written: then the
    // lines stay in memory. The bytes are written on a thread of their own
    // while more lines are packed; the write before is waited for first.
    void flush()
    {
        settle();
        if (fileFailed || tail.isEmpty())
            return;
        if (!fileOpen) {
            fileOpen = file.open();
            if (!fileOpen) {
                fileFailed = true;
                return;
            }
        }
        writing.swap(tail);
        writeFailed = false;
        try {
            writer = std::thread([this] { writeOut(); });
        } catch (const std::system_error &) {
            writeOut(); // no thread to be had: written here
        }
        writerActive.store(true, std::memory_order_release);
    }
    // The bytes of `writing` into the file from `written` on (the file is
    // this thread's alone meanwhile).
    void writeOut() { writeFailed = !file.seek(written) || file.write(writing) != writing.size() || !file.flush(); }
    // The write under way finished: its bytes are in the file, or, should it
    // have failed, back in memory before the tail. Any reader calls it first.
    void settle()
    {
        if (!writerActive.load(std::memory_order_acquire))
            return;
        QMutexLocker lock(&mutex);
        if (!writerActive.load(std::memory_order_relaxed))
            return;
        if (writer.joinable())
            writer.join();
        if (writeFailed) {
            // What the file holds from `written` on is not used again.
            fileFailed = true;
            writing.append(tail);
            tail.swap(writing);
        } else {
            written += writing.size();
        }
        writing = QByteArray();
        writerActive.store(false, std::memory_order_release);
    }
    ~Data()
    {
        if (writer.joinable())
            writer.join();
    }

    // Lines packed already: the bytes of lines `first` to `last` of
    // `packed` (each ending at its `ends`).
    void addPacked(const QByteArray &packed, const std::vector<qint64> &ends, size_t first, size_t last)
    {
        if (first >= last)
            return;
        const qint64 from = first > 0 ? ends[first - 1] : 0;
        for (size_t i = first; i < last; ++i)
            starts.push_back(length + (i > 0 ? ends[i - 1] : 0) - from);
        const qint64 bytes = ends[last - 1] - from;
        if (tail.capacity() < kFlushBytes)
            tail.reserve(kFlushBytes + bytes); // grown once between writes
        tail.append(packed.constData() + from, bytes);
        length += bytes;
        if (tail.size() >= kFlushBytes)
            flush();
    }

    void toPacked()
    {
        packed = true;
        for (const ReportLine &l : std::as_const(lines))
            packOne(l);
        lines = QVector<ReportLine>();
        memory = 0;
    }

    ReportLine read(int i) const
    {
        const_cast<Data *>(this)->settle();
        QMutexLocker lock(&mutex);
        const char *p = packedLine(i, kReadBlock, block, blockStart, [this](char *to, qint64 from, qint64 size) {
            QTemporaryFile &f = const_cast<QTemporaryFile &>(file);
            return f.seek(from) && f.read(to, size) == size;
        });
        return p ? unpack(p) : ReportLine{};
    }

    // Line i's packed bytes in memory, else in `block` (the file's bytes
    // from `blockStart` on), which is read again from the line's start
    // (`blockSize` bytes at least) when it does not hold the line; null
    // when the file cannot be read.
    template <class ReadFile>
    const char *packedLine(int i, qint64 blockSize, QByteArray &block, qint64 &blockStart,
                           const ReadFile &readFile) const
    {
        const qint64 start = starts[size_t(i)];
        const qint64 end = size_t(i) + 1 < starts.size() ? starts[size_t(i) + 1] : length;
        if (start >= written)
            return tail.constData() + (start - written);
        if (blockStart < 0 || start < blockStart || end > blockStart + block.size()) {
            const qint64 want = qMax(blockSize, end - start);
            block.resize(qMin(want, written - start));
            if (!readFile(block.data(), start, qint64(block.size()))) {
                blockStart = -1;
                return nullptr;
            }
            blockStart = start;
        }
        return block.constData() + (start - blockStart);
    }

    // The same on another thread: the file read at a position of its own.
    const char *packedOnThread(int i, QByteArray &block, qint64 &blockStart) const
    {
        const_cast<Data *>(this)->settle(); // a write under way finished first
        return packedLine(i, kCursorBlock, block, blockStart, [this](char *to, qint64 from, qint64 size) {
            const int fd = file.handle();
            while (size > 0) {
                const ssize_t got = ::pread(fd, to, size_t(size), off_t(from));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    return false;
                to += got;
                from += got;
                size -= got;
            }
            return true;
        });
    }
};

ReportLine ReportLines::Cursor::at(int i)
{
    if (!d->packed)
        return d->lines.at(i);
    const char *p = d->packedOnThread(i, m_block, m_blockStart);
    return p ? unpack(p) : ReportLine{};
}

ReportLine ReportLines::Cursor::label(int i, const Cells &cell)
{
    if (!d->packed) {
        ReportLine l = d->lines.at(i);
        for (qsizetype c = 1; c < l.cells.size(); ++c)
            cell(l, int(c), QStringView(l.cells.at(c)));
        l.cells.resize(qMin<qsizetype>(1, l.cells.size()));
        return l;
    }
    const char *p = d->packedOnThread(i, m_block, m_blockStart);
    if (!p)
        return ReportLine{};
    ReportLine l;
    l.kind = int(get32(p));
    l.level = int(get32(p + 4));
    const quint32 n = get32(p + 8);
    p += 12;
    for (quint32 c = 0; c < n; ++c) {
        const quint32 word = get32(p), size = word & ~kAsciiCell;
        const bool ascii = word & kAsciiCell;
        if (c == 0)
            l.cells.append(ascii ? QString::fromLatin1(p + 4, size) : QString::fromUtf8(p + 4, size));
        else if (ascii)
            cell(l, int(c), QLatin1StringView(p + 4, size));
        else
            cell(l, int(c), QUtf8StringView(p + 4, size));
        p += 4 + size;
    }
    return l;
}

ReportLines::ReportLines() : d(std::make_shared<Data>()) {}

ReportLines::ReportLines(const QVector<ReportLine> &lines) : ReportLines()
{
    for (const ReportLine &l : lines)
        append(l);
}

ReportLines::ReportLines(std::initializer_list<ReportLine> lines) : ReportLines()
{
    for (const ReportLine &l : lines)
        append(l);
}

int ReportLines::size() const
{
    return d->size();
}

bool ReportLines::packed() const
{
    return d->packed;
}

ReportLine ReportLines::at(int i) const
{
    return d->packed ? d->read(i) : d->lines.at(i);
}

void ReportLines::detach()
{
    if (d.use_count() == 1)
        return;
    auto copy = std::make_shared<Data>();
    const ReportLines from = *this;
    d = copy;
    for (int i = 0; i < from.size(); ++i)
        append(from.at(i));
}

void ReportLines::append(const ReportLine &line)
{
    detach();
    if (d->packed) {
        d->packOne(line);
        return;
    }
    d->lines.append(line);
    d->memory += memoryOf(line);
    if (d->memory > kMemoryBudget)
        d->toPacked();
}

void ReportLines::expect(qint64 lines, qint64 cells)
{
    detach();
    if (!d->packed && d->memory + lines * kLineBytes + cells * kCellBytes > kMemoryBudget)
        d->toPacked();
    if (d->packed)
        d->starts.reserve(d->starts.size() + size_t(lines));
}

void ReportLines::Prepared::add(ReportLine line)
{
    pack(line, m_packed);
    m_ends.push_back(m_packed.size());
    if (!m_dropped)
        m_lines.append(std::move(line));
}

void ReportLines::Prepared::dropLines()
{
    m_dropped = true;
    m_lines = QVector<ReportLine>();
}

void ReportLines::append(Prepared &&lines)
{
    detach();
    const size_t count = lines.m_ends.size();
    size_t i = 0;
    // While the lines are kept as they are, one by one as append() takes
    // them (the lines dropped come back from their bytes), until they pack.
    for (; i < count && !d->packed; ++i) {
        if (lines.m_dropped)
            append(unpack(lines.m_packed.constData() + (i > 0 ? lines.m_ends[i - 1] : 0)));
        else
            append(std::move(lines.m_lines[qsizetype(i)]));
    }
    d->addPacked(lines.m_packed, lines.m_ends, i, count);
    lines = Prepared();
}

} // namespace reportengine
