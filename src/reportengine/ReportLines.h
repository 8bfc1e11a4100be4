#pragma once
// The lines of a report, in bounded memory whatever their number. While they
// are few they are kept as they are; past a budget they are packed one after
// the other (each cell as UTF-8) into a temporary file, only each line's
// position kept in memory, and a line read back is decoded from a block of
// the file read once for the lines around it (the layout and the pages read
// them in order). The lines read back are the lines appended, whatever the
// storage. Should the temporary file not be written (no room on the disk),
// the packed lines stay in memory: nothing is lost.
//
// Copies share the lines; appending to a shared copy copies them first.
#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <vector>

namespace reportengine {

struct ReportLine {
    enum Kind { GroupHeader = 0, Row = 1, Subtotal = 2, Total = 3 };
    int kind = Row;
    int level = 0;     // nesting depth (indentation)
    QStringList cells; // label, then one text per value column

    bool operator==(const ReportLine &o) const { return kind == o.kind && level == o.level && cells == o.cells; }
};

// An iterator over lines read by index (`Lines::at(int)`), each given by value.
template <class Lines>
class LineIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = ReportLine;
    using difference_type = int;
    using pointer = void;
    using reference = ReportLine;
    LineIterator() = default;
    LineIterator(const Lines *lines, int i) : m_lines(lines), m_i(i) {}
    ReportLine operator*() const { return m_lines->at(m_i); }
    LineIterator &operator++()
    {
        ++m_i;
        return *this;
    }
    LineIterator operator++(int)
    {
        LineIterator c = *this;
        ++m_i;
        return c;
    }
    LineIterator &operator+=(int n)
    {
        m_i += n;
        return *this;
    }
    int operator-(const LineIterator &o) const { return m_i - o.m_i; }
    bool operator==(const LineIterator &o) const { return m_i == o.m_i; }
    bool operator!=(const LineIterator &o) const { return m_i != o.m_i; }

private:
    const Lines *m_lines = nullptr;
    int m_i = 0;
};

class ReportLines {
public:
    ReportLines();
    ReportLines(const QVector<ReportLine> &lines);
    ReportLines(std::initializer_list<ReportLine> lines);

    int size() const;
    bool isEmpty() const { return size() == 0; }
    // The line at i (0 <= i < size()), as appended.
    ReportLine at(int i) const;
    ReportLine first() const { return at(0); }
    ReportLine last() const { return at(size() - 1); }
    void append(const ReportLine &line);

    // Lines made ready to be appended together, on any thread: each line
    // kept as it is and packed as a long report keeps it, so that appending
    // them costs the receiver a copy of their bytes once it packs its lines.
    class Prepared {
    public:
        void add(ReportLine line);
        int size() const { return int(m_ends.size()); }
        // The lines as they are are no longer needed (the receiver packs its
        // lines already): only their packed bytes are kept.
        void dropLines();

    private:
        friend class ReportLines;
        QVector<ReportLine> m_lines;
        QByteArray m_packed;
        std::vector<qint64> m_ends; // where each line's bytes end in m_packed
        bool m_dropped = false;
    };
    // `lines` lines about to be appended, with `cells` cells in all: lines
    // that will take more than the budget as they are, whatever their
    // texts, are packed from the first.
    void expect(qint64 lines, qint64 cells);
    // Appends the prepared lines in their order: the same lines as
    // append() of each.
    void append(Prepared &&lines);
    // Whether the lines went to the temporary file (for tests and figures).
    bool packed() const;

    // The bytes the lines in memory take, about.
    static constexpr qint64 kMemoryBudget = 24 * 1024 * 1024;

private:
    struct Data;

public:
    // Reads the lines on a thread of its own, with a block of its own (the
    // lines' own block is read by one thread at a time). Cursors on several
    // threads may read at once while nothing is appended; a cursor lives no
    // longer than the lines it reads.
    class Cursor {
    public:
        explicit Cursor(const ReportLines &lines) : d(lines.d.get()) {}
        ReportLine at(int i);
        // Line i with its label alone among its cells, each other cell's
        // text handed to `cell` (the line with its kind, level and label,
        // the cell's column, a view valid during the call): a packed cell of
        // ASCII characters as its bytes, without making a text of it.
        using Cells = std::function<void(const ReportLine &line, int column, QAnyStringView text)>;
        ReportLine label(int i, const Cells &cell);

    private:
        const Data *d;
        QByteArray m_block;
        qint64 m_blockStart = -1;
    };

    using const_iterator = LineIterator<ReportLines>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

private:
    void detach();
    std::shared_ptr<Data> d;
};

} // namespace reportengine
