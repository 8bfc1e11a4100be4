#pragma once
// A produced report: its lines and charts, ready to be laid out on pages.
// The same model feeds the preview window, the printer, PDF files and the
// export file (type 7), which holds this model and converts to the same PDF.
#include "ReportLines.h"

#include <QFont>
#include <QHash>
#include <QRawFont>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <utility>
#include <vector>

class QImage;
class QPainter;
class QRectF;
class QPagedPaintDevice;

namespace reportengine {

struct DocumentPages; // DocumentReport.h

struct ReportChart {
    QString kind;       // "T" pie, "B" bar, "L" line
    QString title;      // "<kind caption> - <column title>"
    QStringList labels; // the plotted rows, in the ranking's order
    QVector<double> values;
    // The sum of the rows not plotted (the pie's "Resto" slice) of a file
    // written before the builder named what a chart leaves out (leftOut);
    // negative when that file did not say: the layout then takes the
    // report's total of the column less the plotted values.
    double rest = -1;
    // The values are quotients (a percentage, amounts divided by a rate):
    // written rounded on their own value, as the table writes that column.
    bool quotient = false;
    // Each plotted value as the table writes its column (a sum of amounts
    // from its exact value); empty in a file written before them.
    QStringList texts{};
    // A row or rows the chart does not plot, with the amount as the table
    // writes it.
    struct Entry {
        QString label;
        double value = 0;
        QString text;
    };
    // What the chart leaves out, as the builder tells it (leftOutGiven):
    // the rest of the rows at zero or above together ("Resto", one row by
    // its own name), then each row below zero after the plotted ones by name
    // (the largest losses, up to ten), then the other rows below zero
    // together ("Otras pérdidas (n)", one row by its own name).
    QVector<Entry> leftOut{};
    bool leftOutGiven = false;
    // The rows below zero a pie does not draw (plotted or left out): how
    // many, and their sum as the table writes the column; none in a file
    // written before them.
    int losses = 0;
    QString lossesText{};
};

struct RenderedReport {
    QString title;
    QStringList heading;      // title band lines (company, report, parameters)
    QString labelTitle;       // heading of the label column
    QStringList columnTitles; // headings of the value columns
    ReportLines lines;        // kept in bounded memory (ReportLines.h)
    QVector<ReportChart> charts;
    QString printedAt; // "dd/mm/yyyy hh:mm"
    bool landscape = false;
    // A business document (definition of kind "document"): its own pages.
    std::shared_ptr<const DocumentPages> document;
};

// Draws the cells of the table as QPainter::drawText() draws them in their
// rectangles, without laying each text out as a paragraph again:
// - amounts right-aligned on one line (Qt::AlignRight | Qt::AlignVCenter) as
//   glyph runs: the glyphs, advances and baseline the text layout gives them;
// - labels known to fit their width (Qt::AlignLeft | Qt::AlignTop |
//   Qt::TextWordWrap) drawn from their baseline.
// - labels that wrap (or have blanks at either end) laid out by the text
//   engine as drawText() lays them out, their lines' glyphs drawn as runs:
//   a PDF device writes them without laying each line out again.
// What cannot be drawn the same way (a glyph of another font, a text larger
// than its cell, a rotated painter) goes to drawText().
// The cells of one table line may be drawn together (beginLine() to
// endLine()): their glyphs in one run per font, the same glyphs at the same
// places, with a page description a fraction of the size.
class CellPainter {
public:
    // A font's glyph table and line metrics, measured once per font.
    struct FontRun {
        QFont font;
        QRawFont raw;
        double height = 0;  // of its one line
        qint64 ascent = 0;  // in 1/64 units
        double leading = 0; // between lines
        // Glyph (-1 not yet looked up, 0 none) and advance of each
        // character below kTabled.
        static constexpr ushort kTabled = 0x300;
        QVector<quint32> glyphOf;
        QVector<double> advanceOf;
    };
    using Fonts = QVector<FontRun>;
    // `fonts`: a table kept between pages (the painter's own otherwise).
    explicit CellPainter(QPainter &painter, Fonts *fonts = nullptr) : m_p(painter), m_fonts(fonts ? fonts : &m_ownFonts)
    {}
    ~CellPainter() { flush(); }
    // A text right-aligned on one line, centred in the cell's height (an
    // amount, the page number of a footer).
    void drawAmount(const QRectF &cell, const QString &text);
    // `fits`: the label takes one line of the cell's width with room to spare.
    void drawLabel(const QRectF &cell, const QString &text, bool fits);
    // A label that wraps, its lines starting at `starts` as the text engine
    // broke them (the layout keeps them from measuring the label): each
    // line's glyphs one after the other from its start, the lines placed as
    // drawText() places them. False (nothing drawn) when a glyph is not in
    // the painter's font or the painter is rotated.
    bool drawLines(const QRectF &cell, const QString &text, const int *starts, int lines);
    void beginLine();
    void endLine();

private:
    FontRun &current();
    // The glyphs of a text in the painter's font and their advances as the
    // text engine gives them; false when the font lacks one of them.
    bool glyphsOf(const QString &text, QList<quint32> *glyphs, QList<QPointF> *advances);
    bool drawRun(const QRectF &cell, const QString &text);
    // A label laid out as drawText() lays it out in its cell, wrapped at
    // its words, each line's glyphs drawn as runs; false where drawText()
    // does more (clips a text larger than its cell, reads a line break or
    // tab of the text's own, a rotated painter).
    bool drawLaidOut(const QRectF &cell, const QString &text);
    // Glyphs from x on the baseline y (1/64 units) join the line's run.
    void appendRun(const QList<quint32> &glyphs, const QList<QPointF> &advances, qint64 x, qint64 y);
    void appendRun(const quint32 *glyphs, const QPointF *advances, qsizetype count, qint64 x, qint64 y);
    void flush();
    QPainter &m_p;
    Fonts m_ownFonts;
    Fonts *m_fonts;
    int m_last = -1; // the font found last
    // A cell's glyphs and advances (kept for their room).
    QList<quint32> m_cellGlyphs;
    QList<QPointF> m_cellAdvances;
    // The glyphs of the line being drawn, in one font.
    bool m_inLine = false;
    QRawFont m_runFont;
    QList<quint32> m_glyphs;
    QList<QPointF> m_positions;
};

// Room for plain values made without writing them (a vector's resize()
// leaves them as they are): a long report's measures are written in place
// by the threads that take them, the first to touch that memory.
template <class T>
struct UnfilledAllocator : std::allocator<T> {
    UnfilledAllocator() = default;
    template <class U>
    UnfilledAllocator(const UnfilledAllocator<U> &) noexcept
    {}
    template <class U>
    void construct(U *p) noexcept
    {
        ::new (static_cast<void *>(p)) U;
    }
    template <class U, class... Args>
    void construct(U *p, Args &&...args)
    {
        ::new (static_cast<void *>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using UnfilledVector = std::vector<T, UnfilledAllocator<T>>;

// The lines of a report as printed: month labels in words ("Enero 2024"), a
// group holding one row of its own name printed as that row. They are read
// from the report's own lines as they are asked for (a few bytes a line
// kept), never copied.
class PrintedLines {
public:
    int size() const { return int(m_lines.size()); }
    bool isEmpty() const { return m_lines.empty(); }
    ReportLine at(int i) const;
    // The same read by a cursor of the calling thread's own.
    ReportLine at(int i, ReportLines::Cursor &in) const;
    ReportLine first() const { return at(0); }
    ReportLine last() const { return at(size() - 1); }
    using const_iterator = LineIterator<PrintedLines>;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    // What the layout reads of a printed line without the line itself.
    int kind(int i) const { return m_lines[size_t(i)].kind; }
    int level(int i) const { return m_lines[size_t(i)].level; }

private:
    friend class ReportLayout;
    struct Line {
        qint32 source; // the report's line (a one-row group: its header)
        qint32 kind;   // ReportLine::Kind as printed
        qint32 level;  // as printed
        bool oneRow;   // a group of one row printed as that row
    };
    // Whether a group's header, the line after it and the one after that
    // are a group of one row of the group's own name; *printed is then
    // that row as printed (the group's level, its own label).
    static bool oneRowGroup(const ReportLine &header, const ReportLine &row, const ReportLine &after,
                            ReportLine *printed);
    // The same without the kinds: whether the row names the group.
    static bool ownRow(const ReportLine &header, const ReportLine &row, ReportLine *printed);
    template <class Read>
    ReportLine printed(int i, const Read &read) const;
    // The label as printed: a month in words.
    QString caption(const QString &label) const;
    const ReportLines *m_source = nullptr;
    UnfilledVector<Line> m_lines;
    QHash<QString, QString> m_captions; // labels naming months, as printed
};

// Page layout in points (1/72 inch) on A4. Value columns are as wide as
// their widest text and printed at one size; the label column takes the rest
// and wraps what does not fit (names are never cut). A report whose columns
// leave the labels too little room turns landscape.
class ReportLayout {
public:
    // How much the constructor lays out: every page, or (a long report's)
    // the first page, the rest left to finish(). The pages are the same.
    enum class Extent { AllPages, FirstPage };
    // `threads`: how many threads measure the lines of a long report (0: as
    // many as the processors, up to four); the pages are the same whatever
    // their number.
    explicit ReportLayout(const RenderedReport &report, int threads = 0, Extent extent = Extent::AllPages);
    ~ReportLayout();
    const RenderedReport &report() const { return m_report; }
    // Every page's count; 0 until the layout is complete (the footer then
    // says the count is not known yet).
    int pageCount() const;
    // Whether every page is laid out, and the pages that can be painted.
    bool complete() const { return m_complete; }
    int pagesLaidOut() const;
    // Lays out the pages after those laid out (nothing when complete).
    void finish();
    // Paints page `page` (0-based) on a painter whose unit is one point.
    void paintPage(QPainter &painter, int page) const;
    // What painting pages on one thread keeps from one page to the next:
    // the table fonts' glyph tables and a reader of the report's lines with
    // its own block. Pages are painted on several threads at once, each
    // with its own (the layout is only read).
    struct Painting {
        explicit Painting(const ReportLines &lines) : lines(lines) {}
        CellPainter::Fonts fonts;
        ReportLines::Cursor lines;
    };
    void paintPage(QPainter &painter, int page, Painting &own) const;
    double pageWidth() const { return m_width; }
    double pageHeight() const { return m_height; }
    bool landscape() const { return m_landscape; }
    // The table's font size (pixels of one point), the same for every amount.
    double tableFontSize() const { return m_fontSize; }
    // The lines as printed (month labels in words, one-row groups as rows).
    const PrintedLines &printedLines() const { return m_lines; }
    // True when the report has no rows: the first page says no sales match.
    bool empty() const { return m_empty; }
    // The pie's "Resto" slice of a chart: what the rows not plotted add up
    // to (below zero when they do; 0 when nothing is left).
    double chartRest(const ReportChart &chart) const;

private:
    // The steps of laying the report out, in order.
    // What the layout needs of each line, in one reading of the report's
    // lines at the table's usual size.
    struct Measures {
        double widestRowLabel = 0;           // its indent included
        QVector<double> cellWidths;          // the widest text of each value column
        UnfilledVector<double> labelAdvance; // each printed line's label in its font
        UnfilledVector<quint8> labelBreaks;  // labels with line breaks of their own
    };
    // The lines as printed (month labels in words, a group holding one row
    // of its own name printed as that row), measured as they are read: a
    // long report's a stretch at a time by several threads, kept in order.
    void keepPrintedLines(const ReportLines &in, Measures *measures);
    // What a thread keeps of the report's lines from..to-1 (in stretches).
    struct LineReader;
    struct PrintedStretch;
    void keepStretch(LineReader &reader, int from, int to, PrintedStretch *out) const;
    static void keepInOrder(PrintedStretch &stretch, int at, Measures *measures, PrintedLines *lines);
    // Portrait or landscape, the table's font size and the column widths.
    void chooseOrientationAndSize(const Measures &measures);
    // The title lines and the heading lines' heights.
    void measureTitles();
    // The heights of the printed lines from..to-1 (a long report's in
    // stretches, as its printed lines), those before measured.
    void measureLines(const Measures &measures, int from, int to);
    struct LabelReader;
    struct HeightStretch;
    void measureStretch(LabelReader &reader, const Measures &measures, int from, int to, HeightStretch *out) const;
    // The table's lines spread over the pages; a page that starts inside a
    // group repeats the headers of the groups it continues. Goes on from the
    // last page laid out while the lines measured (the first `measured`)
    // tell where each page ends.
    void paginate(int measured);
    int wrapLabel(int line, const QFont &font, const QString &label, double width, HeightStretch *out) const;
    const int *lineStarts(int i, int *lines) const;
    struct Continued {
        int header;      // the printed line of the group's header
        double height;   // its height with " (continúa)"
        bool fits;       // on one line
        ReportLine line; // the header as printed: kept, never read back from far before the page
    };
    // The headers of the groups open before a line, by level: the printed
    // line of each, and the line itself once a page has needed it (kept
    // while its group is open: the currency's header at the report's top
    // is read once, not on every page).
    struct OpenGroup {
        int header = -1;
        bool held = false;
        ReportLine line;
        double height = 0; // of its header again, with " (continúa)"
        bool fits = false;
    };
    void followGroups(int i, std::vector<OpenGroup> *open) const;
    QVector<Continued> continuedGroups(std::vector<OpenGroup> &open, int first) const;
    static QString continuedText(const QString &header);
    // `lines`: a reader of the painting's own (null: the lines' shared block).
    void paintPage(QPainter &p, int page, CellPainter::Fonts &fonts, ReportLines::Cursor *lines) const;
    void paintTablePage(QPainter &p, int page, CellPainter::Fonts &fonts, ReportLines::Cursor *lines) const;
    void paintChartPage(QPainter &p, const ReportChart &chart) const;
    void paintFooter(QPainter &p, int page, CellPainter::Fonts &fonts) const;
    double headingHeight(int page) const;
    double tableTop(int page) const;
    const RenderedReport &m_report;
    QFont m_plainFont, m_boldFont; // the table's fonts at m_fontSize
    QVector<double> m_headingHeights;
    PrintedLines m_lines;
    UnfilledVector<double> m_lineHeights;
    UnfilledVector<quint8> m_labelFits; // labels that plainly take one line
    // Labels laid out once (wrapLabel): the printed line and where its
    // lines' starts begin in m_lineStarts, by line.
    std::vector<std::pair<int, int>> m_wrapped;
    std::vector<int> m_lineStarts;
    int m_threads = 1;
    QVector<double> m_columnWidths;
    double m_labelWidth = 0;
    double m_fontSize = 8;
    double m_lineHeight = 11;
    int m_titleLines = 1;
    bool m_landscape = false;
    bool m_empty = false;
    double m_width, m_height;
    // A layout begun with its first page: what the rest needs.
    bool m_complete = true;
    int m_measured = 0; // printed lines measured
    std::unique_ptr<Measures> m_measures;
    int m_pagedLine = 0;                     // the first line of the next page
    std::vector<OpenGroup> m_pagedOpen;      // the group headers open before it
    QVector<QPair<int, int>> m_tablePages;   // first line, line count
    QVector<QVector<Continued>> m_continued; // per table page: the groups it continues
    // The table fonts' glyph tables, shared by the pages painted one at a
    // time on the thread that made the layout (the preview, a printer).
    mutable CellPainter::Fonts m_cellFonts;
};

// A label of plain characters (letters, digits, signs and spaces before the
// combining marks) laid out as drawText(QRectF(x, y, width, height),
// Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label) lays it out: where
// each of its lines starts, their height and the widest of them. False for
// any other label. The cell painter draws it from them when it lies within
// its cell (CellPainter::drawLines).
struct LabelLines {
    double height = 0, width = 0;
    std::vector<int> starts;
    // Drawn whole within a cell of that size, nothing clipped.
    bool within(double cellWidth, double cellHeight) const
    {
        return width < cellWidth - 1e-6 && height < cellHeight - 1e-6;
    }
};
bool plainLabelLines(const QFont &font, const QString &label, double width, LabelLines *out);

// "2024-01" (alone or ending a label) as the operator reads it: "Enero 2024".
QString monthCaption(const QString &label);
// What an empty report says on its first page.
QString noSalesNotice();
// The footer's page number ("Página 3 de 12"; "Página 1 de …" while the
// count is not known: `pages` 0).
QString pageNumberText(int page, int pages);

// Paints every page on a paged device (PDF writer or printer); a layout
// begun with its first page is laid out whole for them.
bool paintReport(const RenderedReport &report, QPagedPaintDevice *device, QString *error);
bool paintReport(const ReportLayout &layout, QPagedPaintDevice *device, QString *error);
// Writes a PDF file; false with *error (and no file left) on failure.
bool writeReportPdf(const RenderedReport &report, const QString &pdfFile, QString *error);
bool writeReportPdf(const ReportLayout &layout, const QString &pdfFile, QString *error);
// The image of one page at `dpi` (preview).
QImage pageImage(const RenderedReport &report, int page, double dpi);
QImage pageImage(const ReportLayout &layout, int page, double dpi);

// Export file (type 7): the report model in our own format.
bool writeExportFile(const RenderedReport &report, const QString &file, QString *error);
bool readExportFile(const QString &file, RenderedReport *report, QString *error);

// Turns an export file into a PDF file. False with *error, and no file
// left at pdfFile, when the export file is missing or damaged or the PDF
// cannot be written.
bool exportFileToPdf(const QString &exportFile, const QString &pdfFile, QString *error);

} // namespace reportengine
