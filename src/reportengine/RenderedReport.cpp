#include "RenderedReport.h"

#include "DocumentReport.h"
#include "FileWrite.h"
#include "PdfWriter.h"
#include "ReportBuilder.h"
#include "ThreadBudget.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QHorizontalBarSeries>
#include <QChart>
#include <QCoreApplication>
#include <QFile>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineSeries>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QPieSlice>
#include <QGlyphRun>
#include <QHash>
#include <QRawFont>
#include <QTextLayout>
#include <QBuffer>
#include <QValueAxis>
#include <QCategoryAxis>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>

#include <QThread>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>
#include <type_traits>

namespace reportengine {

namespace {
constexpr double kMargin = 36;
constexpr double kLine = 11;
constexpr double kHeadingLine = 15;
constexpr double kFooter = 20;
constexpr double kLabelMin = 150;
constexpr double kCellPad = 8;
constexpr double kTableFont = 8;
constexpr double kSmallestFont = 6;

QFont font(double size, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qMax(1, int(size)));
    f.setBold(bold);
    // No optional ligatures: "fi" stays two letters, so the PDF's text reads
    // back as written.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// Height of a text wrapped at word boundaries (long words broken) in `width`.
double wrappedHeight(const QFont &f, const QString &text, double width)
{
    const QRectF r =
        QFontMetricsF(f).boundingRect(QRectF(0, 0, qMax(1.0, width), 1e6), Qt::AlignLeft | Qt::TextWordWrap, text);
    return r.height();
}

int wrappedLines(const QFont &f, const QString &text, double width)
{
    const double h = wrappedHeight(f, text, width);
    return qMax(1, int(std::lround(h / QFontMetricsF(f).lineSpacing())));
}

// A character the text engine draws as it is, one glyph after the other:
// letters, digits, signs and blanks before the combining marks (no controls,
// no soft hyphen).
bool plainCharacter(QChar c)
{
    const ushort u = c.unicode();
    return u >= 0x20 && u < 0x300 && (u < 0x7f || u > 0x9f) && u != 0xad;
}

// A label laid out as drawText(r, Qt::AlignLeft | Qt::AlignTop |
// Qt::TextWordWrap, text) lays it out in a rectangle `width` wide: lines as
// wide as the rectangle, each from a whole unit down, none after the one
// that reaches `bottom`. Its height and widest line.
struct LaidOutLabel {
    double height = 0, width = 0;
};
LaidOutLabel layOutLabel(QTextLayout &layout, const QFont &font, Qt::LayoutDirection direction, double width,
                         double bottom)
{
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const double leading = QFontMetricsF(font).leading();
    LaidOutLabel out;
    out.height = -leading;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(qMax(0.0, width));
        out.height = std::ceil(out.height + leading);
        line.setPosition(QPointF(0, out.height));
        out.height += line.ascent() + line.descent() + (line.leadingIncluded() ? qMax(0.0, line.leading()) : 0.0);
        out.width = qMax(out.width, line.naturalTextWidth());
        if (out.height >= bottom)
            break;
    }
    layout.endLayout();
    return out;
}

// Advances of texts in one font, as QFontMetricsF gives them. Texts of
// plain characters (letters, digits, signs and blanks before the combining
// marks) are summed from their characters' advances, measured once, which is
// what the text engine does with a text it does not shape: the amounts when
// the font kerns no pair of their characters, other texts when it kerns none
// of the pairs fonts usually kern either (both checked once per font). Other
// texts are measured, each once (labels repeat: the months of every group).
class TextWidths {
public:
    explicit TextWidths(const QFont &f) : m_fm(f)
    {
        m_table.fill(-1);
        static const QString kSigns = QStringLiteral("0123456789.,-");
        m_signsSummed = unkerned(kSigns, kSigns);
        static const QString kKerned = QStringLiteral("AFLPTVWYafory.,");
        m_lettersSummed = m_signsSummed && unkerned(kKerned, kKerned);
    }
    double advance(const QString &text) const
    {
        double sum = 0;
        return summed(QStringView(text), &sum) ? sum : measured(text);
    }
    // The same of a text's characters as they are (a packed cell's ASCII
    // bytes summed without making a text of them).
    double advance(QAnyStringView text) const
    {
        return text.visit([this](auto view) {
            double sum = 0;
            if constexpr (std::is_same_v<decltype(view), QUtf8StringView>)
                return advance(view.toString());
            else
                return summed(view, &sum) ? sum : measured(view.toString());
        });
    }
    const QFontMetricsF &metrics() const { return m_fm; }

private:
    static ushort unit(QChar c) { return c.unicode(); }
    static ushort unit(char c) { return uchar(c); }
    // The advances of the text's characters added up, when it is summed.
    template <class View>
    bool summed(View text, double *sum) const
    {
        if (!m_signsSummed)
            return false;
        for (const auto c : text) {
            const ushort u = unit(c);
            const bool sign = (u >= '0' && u <= '9') || u == '.' || u == ',' || u == '-';
            if (!plainCharacter(QChar(u)) || (!sign && !m_lettersSummed))
                return false;
            *sum += charAdvance(u);
        }
        return true;
    }
    // Labels repeat (the months of every group): each measured once.
    double measured(const QString &text) const
    {
        auto it = m_measured.constFind(text);
        if (it == m_measured.constEnd())
            it = m_measured.insert(text, m_fm.horizontalAdvance(text));
        return *it;
    }
    double charAdvance(ushort u) const
    {
        double &a = m_table[u];
        if (a < 0)
            a = m_fm.horizontalAdvance(QString(QChar(u)));
        return a;
    }
    bool unkerned(const QString &first, const QString &second) const
    {
        for (const QChar a : first)
            for (const QChar b : second)
                if (m_fm.horizontalAdvance(QString(a) + b) != charAdvance(a.unicode()) + charAdvance(b.unicode()))
                    return false;
        return true;
    }
    QFontMetricsF m_fm;
    mutable std::array<double, 0x300> m_table;
    bool m_signsSummed = false, m_lettersSummed = false;
    mutable QHash<QString, double> m_measured;
};

// A long report's lines measured a stretch at a time by a few threads (the
// calling one among them), each stretch into a place of its own, and kept by
// the calling thread (take) in their order, no more measured ahead of the
// one kept next than the threads can keep busy (bounded memory). Each thread
// measures with a worker of its own (fonts, a cursor on the lines), made on
// that thread for its first stretch and dropped there when no stretch is
// left. Without a thread to spare, the stretches are measured one after the
// other here.
class Stretches {
public:
    using Worker = std::function<void(int stretch)>;
    using MakeWorker = std::function<Worker()>;
    using Take = std::function<void(int stretch)>;
    static void run(int count, int threads, const MakeWorker &make, const Take &take)
    {
        if (threads <= 1 || count <= 1) {
            const Worker work = count > 0 ? make() : Worker();
            for (int k = 0; k < count; ++k) {
                work(k);
                take(k);
            }
            return;
        }
        Stretches s(count, 2 * threads);
        std::vector<std::thread> helpers;
        try {
            for (int t = 1; t < threads; ++t)
                helpers.emplace_back([&s, &make] { s.help(make); });
        } catch (const std::system_error &) {
            // Fewer threads, or this one alone.
        }
        s.lead(make, take);
        for (std::thread &t : helpers)
            t.join();
    }
    // The stretch size for `lines`: a few stretches a thread, neither so
    // small that handing them over costs more than measuring them nor so
    // large that they hold much memory.
    static int sizeFor(int lines, int threads)
    {
        return std::clamp((lines + 8 * threads - 1) / (8 * threads), 1024, 16384);
    }

private:
    Stretches(int count, int ahead) : m_count(count), m_ahead(ahead), m_done(size_t(count), 0) {}
    bool startable() const { return m_next < m_count && m_next < m_taken + m_ahead; }
    // A thread other than the calling one: stretches until none is left.
    void help(const MakeWorker &make)
    {
        Worker work;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return startable() || m_next >= m_count; });
            if (m_next >= m_count)
                break;
            measure(lock, make, &work);
        }
        lock.unlock();
    }
    // The calling thread: keeps each stretch once measured, in order, and
    // measures one itself while the next to keep is not done.
    void lead(const MakeWorker &make, const Take &take)
    {
        Worker work;
        std::unique_lock<std::mutex> lock(m_mutex);
        while (m_taken < m_count) {
            if (m_done[size_t(m_taken)]) {
                lock.unlock();
                take(m_taken);
                lock.lock();
                ++m_taken;
                m_changed.notify_all();
            } else if (startable())
                measure(lock, make, &work);
            else
                m_changed.wait(lock);
        }
    }
    void measure(std::unique_lock<std::mutex> &lock, const MakeWorker &make, Worker *work)
    {
        const int k = m_next++;
        lock.unlock();
        if (!*work)
            *work = make();
        (*work)(k);
        lock.lock();
        m_done[size_t(k)] = 1;
        m_changed.notify_all();
    }
    const int m_count, m_ahead;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<char> m_done;
    int m_next = 0, m_taken = 0;
};

// A report of at least this many printed lines may show its first page
// before the rest are laid out.
constexpr int kLongLayout = 20000;

// How many threads measure a long report's lines by default.
int measuringThreads()
{
    return platform::threadsFor(platform::ThreadPool::LineMeasurers);
}

// True when a label certainly takes one line of `width` when wrapped: no
// line breaks of its own and its advance short of the width by a margin
// (the text engine's own rounding stays far below it).
bool fitsOneLine(const QString &text, double advance, double width)
{
    if (advance > width - 1)
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x9c || u == 0xad || u == 0x2028 || u == 0x2029)
            return false;
    }
    return true;
}

// Whether a label can name a month ("... 2024-01"), checked before the
// pattern: it ends in four digits, a dash and two digits.
bool mayEndInMonth(const QString &label)
{
    qsizetype end = label.size();
    while (end > 0 && label.at(end - 1).isSpace())
        --end;
    return end >= 7 && label.at(end - 3) == QLatin1Char('-') && label.at(end - 1).isDigit();
}

// The heading lines of a page: all of them on the first page, the company
// and report title on the others.
int headingLines(const RenderedReport &r, int page)
{
    return page == 0 ? int(r.heading.size()) : int(qMin<qsizetype>(2, r.heading.size()));
}

// A text every page draws in the same place (headings, column titles): on
// the PDF written from its first drawing's glyphs, elsewhere drawn.
void drawRepeatedText(QPainter &p, const QRectF &r, int flags, const QString &text)
{
    if (!drawTextOnPdf(p, r, flags, text))
        p.drawText(r, flags, text);
}

QFont headingFont(int i)
{
    return font(i == 0 ? 12 : i == 1 ? 11 : 8, i < 2);
}

} // namespace

QString monthCaption(const QString &label)
{
    // "2024-01", "Total 2024-01", "Mes: 2024-01" -> "Enero 2024", ...
    static const QRegularExpression month(QStringLiteral("^(.*?)(\\d{4})-(0[1-9]|1[0-2])$"));
    const auto m = month.match(label.trimmed());
    if (!m.hasMatch())
        return label;
    QString name = QLocale().standaloneMonthName(m.captured(3).toInt(), QLocale::LongFormat);
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return m.captured(1) + name + QLatin1Char(' ') + m.captured(2);
}

bool plainLabelLines(const QFont &font, const QString &label, double width, LabelLines *out)
{
    // Blanks are spaces only: the text engine leaves other white space at a
    // line's end undrawn by rules of its own.
    const auto plain = [](QChar c) { return plainCharacter(c) && c.unicode() != 0xa0; };
    if (label.isEmpty() || width < 1 || !std::all_of(label.cbegin(), label.cend(), plain))
        return false;
    QTextLayout layout(label, font);
    const LaidOutLabel laid = layOutLabel(layout, font, Qt::LeftToRight, width, qInf());
    out->height = laid.height;
    out->width = laid.width;
    out->starts.clear();
    for (int k = 0; k < layout.lineCount(); ++k)
        out->starts.push_back(layout.lineAt(k).textStart());
    return !out->starts.empty();
}

QString pageNumberText(int page, int pages)
{
    if (pages <= 0)
        return QStringLiteral("Página %1 de …").arg(page);
    return QStringLiteral("Página %1 de %2").arg(page).arg(pages);
}

QString noSalesNotice()
{
    return QStringLiteral("No hay ventas que coincidan con los filtros elegidos.");
}

void CellPainter::drawAmount(const QRectF &cell, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!drawRun(cell, text))
        m_p.drawText(cell, Qt::AlignRight | Qt::AlignVCenter, text);
}

void CellPainter::drawLabel(const QRectF &cell, const QString &text, bool fits)
{
    // One line at the top: its baseline the line's ascent below the cell's
    // top on 1/64 units, as the text layout places it (trailing blanks are
    // not drawn when wrapping, leading ones are: both left to drawText()).
    if (!fits || text.isEmpty() || text.at(0).isSpace() || text.back().isSpace() || cell.height() < current().height) {
        if (!drawLaidOut(cell, text))
            m_p.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        return;
    }
    const qint64 y = qint64(cell.y() * 64) + current().ascent;
    // Letters drawn one after the other (no marks, controls or scripts
    // that the text engine would shape) join the line's glyph run.
    const bool plain = std::all_of(text.cbegin(), text.cend(), plainCharacter);
    if (plain && glyphsOf(text, &m_cellGlyphs, &m_cellAdvances))
        appendRun(m_cellGlyphs, m_cellAdvances, qint64(cell.x() * 64), y);
    else
        m_p.drawText(QPointF(cell.x(), y / 64.0), text);
}

bool CellPainter::drawLaidOut(const QRectF &r, const QString &text)
{
    const Qt::LayoutDirection direction = m_p.layoutDirection();
    if (m_p.transform().type() > QTransform::TxScale || direction == Qt::RightToLeft)
        return false;
    // drawText() turns these into blanks or breaks before laying the text out.
    for (const QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c.unicode() == 0x9c)
            return false;
    if (text.isEmpty())
        return true;
    QTextLayout layout(text, m_p.font());
    const LaidOutLabel laid = layOutLabel(layout, m_p.font(), direction, r.width(), r.height());
    // A text larger than its cell is clipped by drawText().
    if (!r.contains(QRectF(r.x(), r.y(), laid.width, laid.height)))
        return false;
    flush();
    // Drawn from the cell's corner on 1/64 units, as the text engine takes
    // a drawing's origin (cut toward zero).
    const QPointF origin(std::trunc(r.x() * 64) / 64, std::trunc(r.y() * 64) / 64);
    for (int i = 0; i < layout.lineCount(); ++i)
        for (QGlyphRun run : layout.lineAt(i).glyphRuns()) {
            QList<QPointF> positions = run.positions();
            for (QPointF &at : positions)
                at += origin;
            run.setPositions(positions);
            if (!drawGlyphRunOnPdf(m_p, run))
                m_p.drawGlyphRun(QPointF(0, 0), run);
        }
    return true;
}

bool CellPainter::drawLines(const QRectF &r, const QString &text, const int *starts, int lines)
{
    // Every character's glyph in the cell's font (a glyph of another font
    // leaves the label to the text engine), then each line's from its start.
    if (m_p.transform().type() > QTransform::TxScale || !glyphsOf(text, &m_cellGlyphs, &m_cellAdvances))
        return false;
    const FontRun &font = current();
    const qint64 x = qint64(r.x() * 64), y = qint64(r.y() * 64);
    double top = -font.leading;
    for (int k = 0; k < lines; ++k) {
        const int from = starts[k];
        int to = k + 1 < lines ? starts[k + 1] : int(text.size());
        // The blanks a line breaks after are not drawn (those ending the
        // label are).
        while (k + 1 < lines && to > from && text.at(to - 1) == QLatin1Char(' '))
            --to;
        top = std::ceil(top + font.leading);
        appendRun(m_cellGlyphs.constData() + from, m_cellAdvances.constData() + from, to - from, x,
                  y + qint64(top * 64) + font.ascent);
        top += font.height;
    }
    if (!m_inLine)
        flush();
    return true;
}

CellPainter::FontRun &CellPainter::current()
{
    const QFont &f = m_p.font();
    // The cells of a line share their font: the one found last is looked
    // at first.
    if (m_last >= 0 && m_last < m_fonts->size() && (*m_fonts)[m_last].font == f)
        return (*m_fonts)[m_last];
    for (int i = 0; i < m_fonts->size(); ++i)
        if ((*m_fonts)[i].font == f) {
            // The painter's own copy kept: compared again, it is found at
            // once.
            (*m_fonts)[i].font = f;
            m_last = i;
            return (*m_fonts)[i];
        }
    FontRun run;
    run.font = f;
    run.raw = QRawFont::fromFont(f);
    QTextLayout probe(QStringLiteral("0"), f);
    probe.beginLayout();
    QTextLine line = probe.createLine();
    line.setLineWidth(0x01000000);
    probe.endLayout();
    // Unrounded, as drawText() centres the line (QTextLine::height() rounds up).
    run.height = line.ascent() + line.descent();
    run.ascent = qint64(line.ascent() * 64);
    run.leading = QFontMetricsF(f).leading();
    m_fonts->append(run);
    m_last = int(m_fonts->size() - 1);
    return m_fonts->last();
}

bool CellPainter::glyphsOf(const QString &text, QList<quint32> *glyphs, QList<QPointF> *advances)
{
    FontRun &font = current();
    if (m_p.transform().type() > QTransform::TxScale || !font.raw.isValid())
        return false;
    // Characters before the combining marks: glyph and advance of each
    // looked up once per font (a glyph's advance does not depend on its
    // neighbours in an unkerned text).
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < FontRun::kTabled; })) {
        if (font.glyphOf.isEmpty()) {
            font.glyphOf.fill(quint32(-1), FontRun::kTabled);
            font.advanceOf.fill(0, FontRun::kTabled);
        }
        glyphs->resize(text.size());
        advances->resize(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const ushort u = text.at(i).unicode();
            if (font.glyphOf.at(u) == quint32(-1)) {
                const QList<quint32> one = font.raw.glyphIndexesForString(QString(text.at(i)));
                font.glyphOf[u] = one.size() == 1 ? one.at(0) : 0;
                if (font.glyphOf.at(u) != 0)
                    font.advanceOf[u] = font.raw.advancesForGlyphIndexes(one, QRawFont::SeparateAdvances).value(0).x();
            }
            (*glyphs)[i] = font.glyphOf.at(u);
            (*advances)[i] = QPointF(font.advanceOf.at(u), 0);
            if ((*glyphs)[i] == 0)
                return false;
        }
        return true;
    }
    *glyphs = font.raw.glyphIndexesForString(text);
    if (glyphs->size() != text.size() || glyphs->contains(0))
        return false;
    // Unkerned: the text engine does not kern a text it does not shape.
    *advances = font.raw.advancesForGlyphIndexes(*glyphs, QRawFont::SeparateAdvances);
    return true;
}

bool CellPainter::drawRun(const QRectF &r, const QString &text)
{
    QList<quint32> &glyphs = m_cellGlyphs;
    QList<QPointF> &advances = m_cellAdvances;
    if (text.at(0).isSpace() || !glyphsOf(text, &glyphs, &advances))
        return false;
    const FontRun &font = current();
    double width = 0;
    for (const QPointF &a : advances)
        width += a.x();
    // A text larger than its cell is clipped by drawText().
    if (width > r.width() || font.height > r.height())
        return false;
    // Centred, on 1/64 units as the text layout places its lines.
    const double yoff = (r.height() - font.height) / 2;
    const double xoff = r.width() - width;
    appendRun(glyphs, advances, qint64((r.x() + xoff) * 64), qint64((r.y() + yoff) * 64) + font.ascent);
    return true;
}

void CellPainter::appendRun(const QList<quint32> &glyphs, const QList<QPointF> &advances, qint64 x, qint64 y)
{
    appendRun(glyphs.constData(), advances.constData(), glyphs.size(), x, y);
    if (!m_inLine)
        flush();
}

void CellPainter::appendRun(const quint32 *glyphs, const QPointF *advances, qsizetype count, qint64 x, qint64 y)
{
    const QRawFont &font = current().raw;
    if (!(m_runFont == font)) {
        flush();
        m_runFont = font;
    }
    // Room for the glyphs at once, written in place.
    const qsizetype at = m_glyphs.size();
    m_glyphs.resize(at + count);
    m_positions.resize(at + count);
    quint32 *g = m_glyphs.data() + at;
    QPointF *p = m_positions.data() + at;
    for (qsizetype i = 0; i < count; ++i) {
        g[i] = glyphs[i];
        p[i] = QPointF(x / 64.0, y / 64.0);
        x += qint64(advances[i].x() * 64);
    }
}

void CellPainter::beginLine()
{
    flush();
    m_inLine = true;
}

void CellPainter::endLine()
{
    flush();
    m_inLine = false;
}

void CellPainter::flush()
{
    if (m_glyphs.isEmpty())
        return;
    {
        QGlyphRun run;
        run.setRawFont(m_runFont);
        run.setGlyphIndexes(m_glyphs);
        run.setPositions(m_positions);
        if (!drawGlyphRunOnPdf(m_p, run))
            m_p.drawGlyphRun(QPointF(0, 0), run);
    }
    // The run's copies gone, the lists keep their room for the next line.
    m_glyphs.clear();
    m_positions.clear();
}

ReportLayout::ReportLayout(const RenderedReport &report, int threads, Extent extent)
    : m_report(report), m_threads(threads > 0 ? threads : measuringThreads())
{
    if (report.document) {
        const QSizeF size = documentPageSize(*report.document, 0);
        m_width = size.width();
        m_height = size.height();
        return;
    }
    auto measures = std::make_unique<Measures>();
    keepPrintedLines(report.lines, measures.get());
    chooseOrientationAndSize(*measures);
    measureTitles();
    const int count = m_lines.size();
    m_lineHeights.resize(size_t(count));
    m_labelFits.resize(size_t(count));
    if (extent == Extent::FirstPage && count >= kLongLayout) {
        // Lines measured until the first page ends (a page holds fewer
        // lines than the first measure), the rest left to finish().
        for (int upTo = qMin(count, 256); m_tablePages.isEmpty(); upTo = qMin(count, 2 * upTo)) {
            measureLines(*measures, m_measured, upTo);
            paginate(upTo);
        }
        if (m_measured < count) {
            m_complete = false;
            m_measures = std::move(measures);
            return;
        }
    }
    measureLines(*measures, m_measured, count);
    paginate(count);
}

ReportLayout::~ReportLayout() = default;

void ReportLayout::finish()
{
    if (m_complete)
        return;
    measureLines(*m_measures, m_measured, m_lines.size());
    paginate(m_lines.size());
    m_measures.reset();
    m_complete = true;
}

bool PrintedLines::oneRowGroup(const ReportLine &l, const ReportLine &row, const ReportLine &after, ReportLine *printed)
{
    return l.kind == ReportLine::GroupHeader && row.kind == ReportLine::Row && after.kind == ReportLine::Subtotal
        && after.level == l.level && ownRow(l, row, printed);
}

bool PrintedLines::ownRow(const ReportLine &l, const ReportLine &row, ReportLine *printed)
{
    const QString header = l.cells.value(0).trimmed();
    const QString rowLabel = row.cells.value(0).trimmed();
    // The group's own label, without its caption ("Por Artículo: ").
    const qsizetype colon = header.indexOf(QStringLiteral(": "));
    const QString own = colon < 0 ? header : header.mid(colon + 2).trimmed();
    // Same name, or the row's label is the start of the group's (the
    // article's code and description, the group adding its brand).
    if (!(rowLabel.isEmpty() || rowLabel == header || own == rowLabel || own.startsWith(rowLabel + QLatin1Char(' '))))
        return false;
    const int level = l.level; // `printed` may be the header itself
    *printed = row;
    printed->level = level;
    printed->cells[0] = own.isEmpty() ? header : own;
    return true;
}

QString PrintedLines::caption(const QString &label) const
{
    if (!mayEndInMonth(label))
        return label;
    const auto it = m_captions.constFind(label);
    return it != m_captions.constEnd() ? *it : monthCaption(label);
}

ReportLine PrintedLines::at(int i) const
{
    return printed(i, [this](int source) { return m_source->at(source); });
}

ReportLine PrintedLines::at(int i, ReportLines::Cursor &in) const
{
    return printed(i, [&in](int source) { return in.at(source); });
}

template <class Read>
ReportLine PrintedLines::printed(int i, const Read &read) const
{
    const Line &p = m_lines[size_t(i)];
    ReportLine l = read(p.source);
    if (p.oneRow)
        ownRow(l, read(p.source + 1), &l);
    if (!l.cells.isEmpty()) {
        const QString printed = caption(l.cells.at(0));
        if (printed != l.cells.at(0))
            l.cells[0] = printed;
    }
    return l;
}

// What a thread measures the report's lines with: a cursor of its own on
// them, the table's fonts of its own at their usual size, and the month
// labels it met.
struct ReportLayout::LineReader {
    explicit LineReader(const ReportLines &lines) : in(lines), size(lines.size()) {}
    ReportLines::Cursor in;
    const int size;
    const TextWidths plain{font(kTableFont)}, bold{font(kTableFont, true)};
    QHash<QString, QString> captions;
};

// A stretch of the report's lines: its printed lines, their labels'
// advances and breaks written in place from the stretch's first line on
// (no more printed lines than the report's), and what it adds to the
// widths.
struct ReportLayout::PrintedStretch {
    PrintedLines::Line *lines = nullptr;
    double *labelAdvance = nullptr;
    quint8 *labelBreaks = nullptr;
    int count = 0;
    double widestRowLabel = 0;
    QVector<double> cellWidths;
    bool rows = false; // a row or a group header among them
    // Month labels first met in the stretch, as printed.
    QVector<QPair<QString, QString>> captions;
};

void ReportLayout::keepPrintedLines(const ReportLines &in, Measures *measures)
{
    // The report's lines are read once, in order, a stretch at a time (a
    // long report's by several threads, each with a cursor of its own); what
    // the layout needs of each printed line is measured at the table's
    // usual size as it is kept, and the stretches kept in their order.
    m_lines.m_source = &in;
    m_empty = true;
    measures->cellWidths = QVector<double>(m_report.columnTitles.size(), 0);
    const int inCount = in.size();
    // No more printed lines than the report's: room made once, each
    // stretch's written from its own first line on, then moved up behind
    // the stretches before it.
    m_lines.m_lines.resize(size_t(inCount));
    measures->labelAdvance.resize(size_t(inCount));
    measures->labelBreaks.resize(size_t(inCount));
    const int size = Stretches::sizeFor(inCount, m_threads);
    std::vector<PrintedStretch> stretches(size_t((inCount + size - 1) / size));
    for (size_t k = 0; k < stretches.size(); ++k) {
        stretches[k].lines = m_lines.m_lines.data() + k * size_t(size);
        stretches[k].labelAdvance = measures->labelAdvance.data() + k * size_t(size);
        stretches[k].labelBreaks = measures->labelBreaks.data() + k * size_t(size);
    }
    const auto make = [&]() -> Stretches::Worker {
        auto reader = std::make_shared<LineReader>(in);
        return [this, reader, size, &stretches](int k) {
            keepStretch(*reader, k * size, qMin(reader->size, (k + 1) * size), &stretches[size_t(k)]);
        };
    };
    int kept = 0;
    Stretches::run(int(stretches.size()), m_threads, make, [&](int k) {
        keepInOrder(stretches[size_t(k)], kept, measures, &m_lines);
        kept += stretches[size_t(k)].count;
        m_empty = m_empty && !stretches[size_t(k)].rows;
        stretches[size_t(k)] = PrintedStretch{};
    });
    m_lines.m_lines.resize(size_t(kept));
    measures->labelAdvance.resize(size_t(kept));
    measures->labelBreaks.resize(size_t(kept));
}

// A stretch's printed lines and measures moved up to `at`, behind those
// of the stretches before it (never after where they are).
void ReportLayout::keepInOrder(PrintedStretch &s, int at, Measures *measures, PrintedLines *lines)
{
    std::copy_n(s.lines, s.count, lines->m_lines.data() + at);
    std::copy_n(s.labelAdvance, s.count, measures->labelAdvance.data() + at);
    std::copy_n(s.labelBreaks, s.count, measures->labelBreaks.data() + at);
    measures->widestRowLabel = qMax(measures->widestRowLabel, s.widestRowLabel);
    for (int c = 0; c < s.cellWidths.size(); ++c)
        measures->cellWidths[c] = qMax(measures->cellWidths[c], s.cellWidths[c]);
    for (const auto &[label, printed] : std::as_const(s.captions))
        lines->m_captions.insert(label, printed);
}

void ReportLayout::keepStretch(LineReader &reader, int from, int to, PrintedStretch *out) const
{
    const int n = m_report.columnTitles.size();
    const int inCount = reader.size;
    out->cellWidths = QVector<double>(n, 0);
    // The lines read last, by their index modulo 3: each with its label and
    // the advances of its value cells in its font (measured as they are
    // read, -1 for an empty one; no text made of them).
    struct Held {
        int index = -1;
        ReportLine line;
        QVarLengthArray<double, 8> cells;
    };
    std::array<Held, 3> held;
    Held *reading = nullptr;
    const ReportLines::Cursor::Cells measureCell = [&](const ReportLine &l, int column, QAnyStringView text) {
        if (column > n)
            return;
        const TextWidths &tw = l.kind == ReportLine::Row ? reader.plain : reader.bold;
        reading->cells[column - 1] = text.isEmpty() ? -1 : tw.advance(text);
    };
    auto line = [&](int i) -> Held & {
        Held &h = held[size_t(i % 3)];
        if (h.index != i) {
            h.index = i;
            h.cells.resize(n);
            std::fill(h.cells.begin(), h.cells.end(), -1.0);
            reading = &h;
            h.line = reader.in.label(i, measureCell);
        }
        return h;
    };
    auto keep = [&](ReportLine &l, const Held &measured, int source, bool oneRow) {
        if (!l.cells.isEmpty() && mayEndInMonth(l.cells.at(0))) {
            // Few labels name months, on many lines.
            auto it = reader.captions.constFind(l.cells.at(0));
            if (it == reader.captions.constEnd()) {
                it = reader.captions.insert(l.cells.at(0), monthCaption(l.cells.at(0)));
                out->captions.append({it.key(), *it});
            }
            if (*it != l.cells.at(0))
                l.cells[0] = *it;
        }
        if (l.kind == ReportLine::Row || l.kind == ReportLine::GroupHeader)
            out->rows = true;
        out->lines[out->count] = PrintedLines::Line{source, l.kind, l.level, oneRow};
        const TextWidths &tw = l.kind == ReportLine::Row ? reader.plain : reader.bold;
        const QString label = l.cells.value(0);
        const double advance = tw.advance(label);
        out->labelAdvance[out->count] = advance;
        out->labelBreaks[out->count] = !fitsOneLine(label, 0, 2);
        ++out->count;
        if (l.kind == ReportLine::Row)
            out->widestRowLabel = qMax(out->widestRowLabel, advance + l.level * 8 + 6);
        for (int c = 0; c < n; ++c)
            if (measured.cells[c] >= 0)
                out->cellWidths[c] = qMax(out->cellWidths[c], measured.cells[c]);
    };
    // A header of a group of one row of its own name and the two lines
    // after it are one printed line. Every header is read as a header (the
    // lines such a group takes after its header are a row and a subtotal),
    // so a stretch knows from the two lines before it whether its first
    // lines belong to a group begun there.
    ReportLine one;
    const auto oneRowGroup = [&](int h) {
        return line(h).line.kind == ReportLine::GroupHeader && h + 2 < inCount
            && PrintedLines::oneRowGroup(line(h).line, line(h + 1).line, line(h + 2).line, &one);
    };
    int i = from;
    for (int h = qMax(0, from - 2); h < from; ++h)
        if (oneRowGroup(h))
            i = h + 3;
    for (; i < to; ++i) {
        if (oneRowGroup(i)) {
            // The row's cells, the group's level and label.
            keep(one, line(i + 1), i, true);
            i += 2;
            continue;
        }
        Held &l = line(i);
        keep(l.line, l, i, false);
    }
}

void ReportLayout::chooseOrientationAndSize(const Measures &measures)
{
    // Value columns as wide as their widest text (bold totals included), all
    // at one size; the label column takes the rest. Landscape when portrait
    // leaves the labels too little room, a smaller size only when even
    // landscape does.
    const int n = m_report.columnTitles.size();
    const double widestLabel = measures.widestRowLabel;
    // The widest text of each value column at a size, measured once per size.
    QVector<QPair<double, QVector<double>>> cellWidthsBySize{{kTableFont, measures.cellWidths}};
    auto cellWidths = [&](double size) -> const QVector<double> & {
        for (const auto &[s, w] : cellWidthsBySize)
            if (s == size)
                return w;
        QVector<double> w(n, 0);
        const TextWidths plain(font(size)), bold(font(size, true));
        for (const ReportLine &l : m_lines) {
            const TextWidths &tw = l.kind == ReportLine::Row ? plain : bold;
            for (int c = 1; c < l.cells.size() && c <= n; ++c) {
                const QString &text = l.cells.at(c);
                if (!text.isEmpty())
                    w[c - 1] = qMax(w[c - 1], tw.advance(text));
            }
        }
        cellWidthsBySize.append({size, w});
        return cellWidthsBySize.constLast().second;
    };
    auto columnWidths = [&](double size, bool wholeTitles) {
        QVector<double> w = cellWidths(size);
        const QFontMetricsF bold(font(size, true));
        for (int c = 0; c < n; ++c) {
            // A title on one line when there is room, else wrapped at its
            // blanks (its longest word counts).
            if (wholeTitles)
                w[c] = qMax(w[c], bold.horizontalAdvance(m_report.columnTitles.at(c)));
            else
                for (const QString &word : m_report.columnTitles.at(c).split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    w[c] = qMax(w[c], bold.horizontalAdvance(word));
        }
        for (double &x : w)
            x += kCellPad;
        return w;
    };
    m_landscape = m_report.landscape;
    m_fontSize = kTableFont;
    if (!m_landscape) {
        const QVector<double> widths = columnWidths(kTableFont, true);
        const double sum = std::accumulate(widths.cbegin(), widths.cend(), 0.0);
        const double portrait = 595 - 2 * kMargin - sum, landscape = 842 - 2 * kMargin - sum;
        m_landscape = portrait < widestLabel && landscape >= qMin(widestLabel, portrait + 60);
    }
    for (;;) {
        m_width = m_landscape ? 842 : 595;
        m_height = m_landscape ? 595 : 842;
        for (bool wholeTitles : {true, false}) {
            m_columnWidths = columnWidths(m_fontSize, wholeTitles);
            const double sum = std::accumulate(m_columnWidths.cbegin(), m_columnWidths.cend(), 0.0);
            m_labelWidth = m_width - 2 * kMargin - sum;
            if (m_labelWidth >= kLabelMin)
                break;
        }
        if (m_labelWidth >= kLabelMin || (m_landscape && m_fontSize <= kSmallestFont))
            break;
        if (!m_landscape)
            m_landscape = true;
        else
            m_fontSize -= 0.5;
    }
    m_labelWidth = qMax(m_labelWidth, 60.0);
    m_lineHeight = kLine * m_fontSize / kTableFont;
    m_plainFont = font(m_fontSize);
    m_boldFont = font(m_fontSize, true);
}

// What a thread measures labels with: a cursor of its own on the report's
// lines and the table's fonts of its own at the table's size.
struct ReportLayout::LabelReader {
    LabelReader(const ReportLines &lines, double size) : in(lines), plain(font(size)), bold(font(size, true)) {}
    ReportLines::Cursor in;
    const QFont plain, bold;
    // Their widths, measured only when the table is not at its usual size.
    std::unique_ptr<TextWidths> plainWidths, boldWidths;
};

// A stretch of the printed lines: their heights and whether their labels
// plainly fit, written in place from the stretch's first line on, and the
// lines' starts of the labels laid out (the printed line and where its
// starts begin in `starts`).
struct ReportLayout::HeightStretch {
    double *heights = nullptr;
    quint8 *fits = nullptr;
    std::vector<std::pair<int, int>> wrapped;
    std::vector<int> starts;
};

void ReportLayout::measureTitles()
{
    // Column titles wrap at their blanks.
    m_titleLines = 1;
    for (int c = 0; c < m_report.columnTitles.size(); ++c)
        m_titleLines =
            qMax(m_titleLines, wrappedLines(m_boldFont, m_report.columnTitles.at(c), m_columnWidths.at(c) - 2));

    // The heading lines' heights (the same on every page that shows them).
    for (int i = 0; i < m_report.heading.size(); ++i)
        m_headingHeights.append(
            qMax(kHeadingLine, wrappedHeight(headingFont(i), m_report.heading.at(i), m_width - 2 * kMargin) + 3));
}

void ReportLayout::measureLines(const Measures &measures, int from, int to)
{
    // Heights of every line: labels whole, wrapped in their column (a label
    // that plainly fits its width is one line without laying it out), a
    // long report's a stretch at a time by several threads, each written in
    // place, the labels laid out kept in order.
    const int size = Stretches::sizeFor(to - from, m_threads);
    std::vector<HeightStretch> stretches(size_t((to - from + size - 1) / size));
    for (size_t k = 0; k < stretches.size(); ++k) {
        stretches[k].heights = m_lineHeights.data() + from + k * size_t(size);
        stretches[k].fits = m_labelFits.data() + from + k * size_t(size);
    }
    const ReportLines &in = *m_lines.m_source;
    const auto make = [&]() -> Stretches::Worker {
        auto reader = std::make_shared<LabelReader>(in, m_fontSize);
        return [this, reader, size, from, to, &measures, &stretches](int k) {
            measureStretch(*reader, measures, from + k * size, qMin(to, from + (k + 1) * size), &stretches[size_t(k)]);
        };
    };
    Stretches::run(int(stretches.size()), m_threads, make, [&](int k) {
        HeightStretch &s = stretches[size_t(k)];
        // Where their lines start, after those kept before.
        const int offset = int(m_lineStarts.size());
        for (const auto &[line, at] : s.wrapped)
            m_wrapped.push_back({line, at + offset});
        m_lineStarts.insert(m_lineStarts.end(), s.starts.cbegin(), s.starts.cend());
        s = HeightStretch{};
    });
    m_measured = to;
}

// The heights of the printed lines from..to-1. The labels measured at the
// usual size are not read again; at another size they are measured at it.
void ReportLayout::measureStretch(LabelReader &reader, const Measures &measures, int from, int to,
                                  HeightStretch *out) const
{
    const bool usualSize = m_fontSize == kTableFont;
    if (!usualSize && !reader.plainWidths) {
        reader.plainWidths = std::make_unique<TextWidths>(reader.plain);
        reader.boldWidths = std::make_unique<TextWidths>(reader.bold);
    }
    for (int i = from; i < to; ++i) {
        const int kind = m_lines.kind(i);
        const bool bold = kind != ReportLine::Row;
        const double indent = m_lines.level(i) * 8;
        const double width =
            kind == ReportLine::GroupHeader ? m_width - 2 * kMargin - indent : m_labelWidth - 4 - indent;
        QString label;
        if (!usualSize)
            label = m_lines.at(i, reader.in).cells.value(0);
        const double advance = usualSize ? measures.labelAdvance[size_t(i)]
            : bold                       ? reader.boldWidths->advance(label)
                                         : reader.plainWidths->advance(label);
        const bool fits = advance <= qMax(1.0, width) - 1 && !measures.labelBreaks[size_t(i)];
        if (!fits && label.isNull())
            label = m_lines.at(i, reader.in).cells.value(0);
        const int rows = fits ? 1 : wrapLabel(i, bold ? reader.bold : reader.plain, label, width, out);
        out->heights[i - from] = rows * m_lineHeight;
        out->fits[i - from] = fits;
    }
}

// The lines a label that does not fit its width takes, as drawText() wraps
// it. A label of plain characters is laid out here once, and where its lines
// start is kept for the pages, which draw each line's glyphs without laying
// it out again: only when it lies within its cell (nothing clipped).
int ReportLayout::wrapLabel(int line, const QFont &font, const QString &label, double width, HeightStretch *out) const
{
    LabelLines laid;
    if (!plainLabelLines(font, label, width, &laid))
        return wrappedLines(font, label, width);
    const int rows = qMax(1, int(std::lround(laid.height / QFontMetricsF(font).lineSpacing())));
    if (laid.within(width, rows * m_lineHeight)) {
        out->wrapped.push_back({line, int(out->starts.size())});
        out->starts.insert(out->starts.end(), laid.starts.cbegin(), laid.starts.cend());
    }
    return rows;
}

// Where the lines of printed line i start, when it was laid out once
// (wrapLabel); *lines 0 otherwise.
const int *ReportLayout::lineStarts(int i, int *lines) const
{
    const auto it = std::lower_bound(m_wrapped.cbegin(), m_wrapped.cend(), std::pair<int, int>{i, 0});
    *lines = 0;
    if (it == m_wrapped.cend() || it->first != i)
        return nullptr;
    const int end = it + 1 != m_wrapped.cend() ? (it + 1)->second : int(m_lineStarts.size());
    *lines = end - it->second;
    return m_lineStarts.data() + it->second;
}

// The group headers a line leaves open, by level: a header opens its level
// (and ends any at or below it), a subtotal or a row of its own level ends
// its level, the total ends every one.
void ReportLayout::followGroups(int i, std::vector<OpenGroup> *open) const
{
    const int kind = m_lines.kind(i), level = qMax(0, m_lines.level(i));
    if (kind == ReportLine::Total)
        open->clear();
    else if (kind == ReportLine::GroupHeader) {
        open->resize(size_t(level) + 1);
        (*open)[size_t(level)] = OpenGroup{i, false, {}};
    } else if (size_t(level) < open->size())
        open->resize(size_t(level));
}

// The groups a page's first line continues from the page before: their
// headers again at its top, each with " (continúa)" (the groups outside a
// header or a subtotal the page starts with; every open group for a row).
QVector<ReportLayout::Continued> ReportLayout::continuedGroups(std::vector<OpenGroup> &open, int first) const
{
    QVector<Continued> out;
    const int kind = m_lines.kind(first);
    const int below = kind == ReportLine::Row ? int(open.size()) : m_lines.level(first);
    const QFontMetricsF bold(m_boldFont);
    for (int level = 0; level < below && size_t(level) < open.size(); ++level) {
        OpenGroup &group = open[size_t(level)];
        if (group.header < 0)
            continue;
        if (!group.held) {
            // Read and measured once while its group is open.
            group.line = m_lines.at(group.header);
            group.held = true;
            const QString text = continuedText(group.line.cells.value(0));
            const double width = m_width - 2 * kMargin - m_lines.level(group.header) * 8;
            group.fits = !text.contains(QLatin1Char('\n')) && bold.horizontalAdvance(text) <= qMax(1.0, width) - 1;
            group.height = (group.fits ? 1 : wrappedLines(m_boldFont, text, width)) * m_lineHeight;
        }
        out.append({group.header, group.height, group.fits, group.line});
    }
    return out;
}

QString ReportLayout::continuedText(const QString &header)
{
    return header + QStringLiteral(" (continúa)");
}

void ReportLayout::paginate(int measured)
{
    int &line = m_pagedLine;
    const int total = m_lines.size();
    std::vector<OpenGroup> &open = m_pagedOpen; // the group headers open before `line`
    // At least one page, the empty report's.
    while (line < total || m_tablePages.isEmpty()) {
        const int page = m_tablePages.size();
        const double bottom = m_height - kMargin - kFooter;
        double y = tableTop(page);
        QVector<Continued> continued;
        if (page > 0 && line < total)
            continued = continuedGroups(open, line);
        for (const Continued &c : continued)
            y += c.height;
        int count = 0;
        while (line + count < total && line + count < measured
               && (count == 0 || y + m_lineHeights.at(line + count) <= bottom)) {
            y += m_lineHeights.at(line + count);
            ++count;
        }
        // The page ends at a line not measured yet: laid out once it is.
        if (line + count < total && line + count >= measured)
            return;
        for (int i = line; i < line + count; ++i)
            followGroups(i, &open);
        m_tablePages.append({line, count});
        m_continued.append(continued);
        line += count;
    }
}

double ReportLayout::headingHeight(int page) const
{
    double h = 0;
    for (int i = 0; i < headingLines(m_report, page); ++i)
        h += m_headingHeights.at(i);
    return h;
}

double ReportLayout::tableTop(int page) const
{
    double top = kMargin + headingHeight(page) + 8 + m_titleLines * m_lineHeight + 4;
    if (page == 0 && m_empty)
        top += 2 * kHeadingLine;
    return top;
}

int ReportLayout::pageCount() const
{
    return m_complete ? pagesLaidOut() : 0;
}

int ReportLayout::pagesLaidOut() const
{
    if (m_report.document)
        return documentPageCount(*m_report.document);
    return m_tablePages.size() + (m_complete ? m_report.charts.size() : 0);
}

void ReportLayout::paintPage(QPainter &p, int page) const
{
    paintPage(p, page, m_cellFonts, nullptr);
}

void ReportLayout::paintPage(QPainter &p, int page, Painting &own) const
{
    paintPage(p, page, own.fonts, &own.lines);
}

void ReportLayout::paintPage(QPainter &p, int page, CellPainter::Fonts &fonts, ReportLines::Cursor *lines) const
{
    if (m_report.document)
        return paintDocumentPage(p, *m_report.document, page);
    p.save();
    if (page < m_tablePages.size())
        paintTablePage(p, page, fonts, lines);
    else
        paintChartPage(p, m_report.charts.at(page - m_tablePages.size()));
    paintFooter(p, page, fonts);
    p.restore();
}

void ReportLayout::paintFooter(QPainter &p, int page, CellPainter::Fonts &fonts) const
{
    p.setFont(font(7));
    p.setPen(Qt::black);
    const QRectF r(kMargin, m_height - kMargin, m_width - 2 * kMargin, 12);
    // Its glyphs placed as drawText() places them, without laying the text
    // out on every page.
    CellPainter(p, &fonts).drawAmount(r, pageNumberText(page + 1, pageCount()));
    drawRepeatedText(p, r, Qt::AlignLeft | Qt::AlignVCenter, m_report.printedAt);
}

void ReportLayout::paintTablePage(QPainter &p, int page, CellPainter::Fonts &fonts, ReportLines::Cursor *lines) const
{
    const double usable = m_width - 2 * kMargin;
    double y = kMargin;
    p.setPen(Qt::black);
    for (int i = 0; i < headingLines(m_report, page); ++i) {
        p.setFont(headingFont(i));
        const double h = m_headingHeights.at(i);
        drawRepeatedText(p, QRectF(kMargin, y, usable, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                         m_report.heading.at(i));
        y += h;
    }
    y += 8;
    if (page == 0 && m_empty) {
        p.setFont(font(10, true));
        p.drawText(QRectF(kMargin, y, usable, 2 * kHeadingLine), Qt::AlignLeft | Qt::AlignVCenter, noSalesNotice());
        y += 2 * kHeadingLine;
    }
    const int n = m_columnWidths.size();
    auto cellRect = [&](int c, double yy, double h) {
        if (c == 0)
            return QRectF(kMargin, yy, m_labelWidth - 4, h);
        double x = kMargin + m_labelWidth;
        for (int k = 0; k < c - 1; ++k)
            x += m_columnWidths.at(k);
        return QRectF(x, yy, m_columnWidths.at(c - 1) - 2, h);
    };
    CellPainter cellPainter(p, &fonts);
    auto drawCells = [&](const QStringList &cells, double yy, double h, double indent, bool wholeWidth, bool fits,
                         int line = -1) {
        for (int c = 0; c < cells.size() && c <= n; ++c) {
            QRectF r = cellRect(c, yy, h);
            if (c == 0) {
                r.setLeft(r.left() + indent);
                if (wholeWidth)
                    r.setRight(m_width - kMargin);
                int lines = 0;
                const int *starts = line >= 0 ? lineStarts(line, &lines) : nullptr;
                if (!starts || !cellPainter.drawLines(r, cells.at(c), starts, lines))
                    cellPainter.drawLabel(r, cells.at(c), fits);
            } else {
                cellPainter.drawAmount(QRectF(r.left(), r.top(), r.width(), m_lineHeight), cells.at(c));
            }
        }
    };
    p.setFont(m_boldFont);
    const double titleHeight = m_titleLines * m_lineHeight;
    drawRepeatedText(p, cellRect(0, y, titleHeight), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap,
                     m_report.labelTitle);
    for (int c = 1; c <= n; ++c)
        drawRepeatedText(p, cellRect(c, y, titleHeight), Qt::AlignRight | Qt::AlignBottom | Qt::TextWordWrap,
                         m_report.columnTitles.at(c - 1));
    y += titleHeight + 2;
    p.drawLine(QPointF(kMargin, y), QPointF(m_width - kMargin, y));
    y += 2;
    const auto [first, count] = m_tablePages.at(page);
    bool boldSet = true; // the column titles' font
    for (const Continued &c : m_continued.at(page)) {
        // The groups the page continues, their headers again.
        ReportLine header = c.line;
        header.cells[0] = continuedText(header.cells.value(0));
        cellPainter.beginLine();
        drawCells(header.cells, y, c.height, header.level * 8, true, c.fits);
        cellPainter.endLine();
        y += c.height;
    }
    for (int i = first; i < first + count; ++i) {
        const ReportLine line = lines ? m_lines.at(i, *lines) : m_lines.at(i);
        const double h = m_lineHeights.at(i);
        // The font set again only when it changes (rows follow rows).
        const bool bold = line.kind != ReportLine::Row;
        if (bold != boldSet) {
            p.setFont(bold ? m_boldFont : m_plainFont);
            boldSet = bold;
        }
        if (line.kind == ReportLine::Subtotal || line.kind == ReportLine::Total)
            p.drawLine(QPointF(kMargin + m_labelWidth, y), QPointF(m_width - kMargin, y));
        cellPainter.beginLine();
        drawCells(line.cells, y, h, line.level * 8, line.kind == ReportLine::GroupHeader, m_labelFits.at(i), i);
        cellPainter.endLine();
        y += h;
        if (line.kind == ReportLine::Total)
            p.drawLine(QPointF(kMargin, y), QPointF(m_width - kMargin, y));
    }
}

namespace {

// A round step near range / 5 (1, 2 or 5 times a power of ten).
double niceStep(double range)
{
    if (!(range > 0))
        return 1;
    const double raw = range / 5;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * p)
            return m * p;
    return 10 * p;
}

// The units a value axis may count, and the title that says so.
struct AxisUnit {
    double size;
    const char *title;
};
constexpr AxisUnit kAxisUnits[] = {
    {1, ""}, {1e3, "en miles"}, {1e6, "en millones"}, {1e9, "en miles de millones"}, {1e12, "en billones"}};
constexpr int kAxisUnitCount = int(std::size(kAxisUnits));

// A value axis's round steps labelled in the program's number format
// ("1.250.000"), counting the unit kAxisUnits[unit] at least: labels of ten
// digits and more would not fit between the steps of the bars' axis, so
// from 10^9 on it counts millions and from 10^12 on billions ("5.000" en
// millones), its title saying so. The unit it counts.
int labelValueAxis(QCategoryAxis *axis, const QVector<double> &values, int unit)
{
    double lo = 0, hi = 0;
    for (double v : values) {
        lo = qMin(lo, v);
        hi = qMax(hi, v);
    }
    if (hi <= lo)
        hi = lo + 1;
    const double step = niceStep(hi - lo);
    lo = std::floor(lo / step) * step;
    hi = std::ceil(hi / step) * step;
    axis->setRange(lo, hi);
    axis->setStartValue(lo);
    const double largest = qMax(std::abs(lo), std::abs(hi));
    unit = qMax(unit, largest >= 1e12 ? 4 : largest >= 1e9 ? 2 : 0);
    const double size = kAxisUnits[unit].size;
    axis->setTitleText(QString::fromUtf8(kAxisUnits[unit].title));
    // in a unit, the decimals a step needs (1, 2 or 5 times a power of ten)
    const int decimals = unit == 0 ? (step < 1 ? 2 : 0) : qBound(0, int(std::ceil(-std::log10(step / size) - 1e-9)), 2);
    for (const QString &label : axis->categoriesLabels())
        axis->remove(label);
    for (double v = lo; v <= hi + step / 2; v += step)
        axis->append(QLocale().toString(v / size, 'f', decimals), v);
    return unit;
}

QCategoryAxis *valueAxis(const QVector<double> &values, int *unit)
{
    auto *axis = new QCategoryAxis();
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setTitleFont(font(8));
    *unit = labelValueAxis(axis, values, 0);
    axis->setLabelsFont(font(8));
    axis->setGridLineVisible(true);
    return axis;
}

// Whether a value axis across `width` has room for each label between its
// steps (the axis cuts a label wider than that: "5.000.000.0…").
bool labelsFit(QCategoryAxis *axis, double width)
{
    const QStringList labels = axis->categoriesLabels();
    if (labels.size() < 2)
        return true;
    const QFontMetricsF metrics(axis->labelsFont());
    double widest = 0;
    for (const QString &label : labels)
        widest = qMax(widest, metrics.horizontalAdvance(label));
    return widest <= width / double(labels.size() - 1);
}

// The bars' value axis counts a larger unit while its labels do not fit.
void barLabelsThatFit(QChart *c, const ReportChart &chart, QCategoryAxis *axis, int unit)
{
    while (unit + 1 < kAxisUnitCount && !labelsFit(axis, c->plotArea().width())) {
        unit = labelValueAxis(axis, chart.values, unit + 1);
        QCoreApplication::sendPostedEvents();
    }
}

QString shortLabel(const QString &label, int chars)
{
    const QString t = label.simplified();
    return t.size() <= chars ? t : t.left(chars - 1).trimmed() + QStringLiteral("…");
}

// A long axis label on two lines (split at the blank nearest its middle),
// so the axis gives it room instead of cutting it.
QString twoLines(const QString &label)
{
    if (label.size() <= 28)
        return label;
    int best = -1;
    for (int i = 0; i < label.size(); ++i)
        if (label.at(i) == QLatin1Char(' ')
            && (best < 0 || std::abs(i - label.size() / 2) < std::abs(best - label.size() / 2)))
            best = i;
    if (best < 0)
        return label;
    return label.left(best) + QStringLiteral("<br>") + label.mid(best + 1);
}

using ChartLegend = QVector<QPair<QColor, QString>>;

// What a chart shows and leaves out, each with its amount as the table
// writes it: the plotted rows, then what the builder says it leaves out (a
// file written before that: the rest worked out from the report's total,
// `rest`).
struct ChartItems {
    QVector<ReportChart::Entry> plotted, leftOut;
    int losses = 0; // the rows below zero, and their sum (ReportChart::losses)
    QString lossesText;
};
ChartItems chartItems(const ReportChart &chart, double rest)
{
    const AmountText amounts;
    ChartItems items;
    for (int i = 0; i < chart.labels.size(); ++i) {
        const double v = chart.values.value(i);
        items.plotted.append(
            {chart.labels.at(i), v, i < chart.texts.size() ? chart.texts.at(i) : amounts.text(v, chart.quotient)});
    }
    items.losses = chart.losses;
    items.lossesText = chart.lossesText;
    if (chart.leftOutGiven)
        items.leftOut = chart.leftOut;
    else if (rest != 0)
        items.leftOut.append({QStringLiteral("Resto"), rest, amounts.text(rest, chart.quotient)});
    return items;
}

// A row's name and amount in a legend (a code's blanks left out: " 4-LIMPIEZA").
QString entryText(const ReportChart::Entry &e)
{
    return e.label.trimmed() + QStringLiteral("  ") + e.text;
}

QString leftOutText(const ReportChart::Entry &e)
{
    return entryText(e) + QStringLiteral("  (no graficado)");
}

// The pie: the plotted rows and one slice for the rest (when there is one);
// the legend beside the pie names each slice whole, with its value as the
// table writes it and its share. A pie draws no negative slice: such a row
// (or rest) is listed with its value and "no graficado", as is each row
// below zero the chart leaves out, by name; the legend says the shares are
// of the slices drawn, the positive ones.
void addPie(QChart *c, const ChartItems &items, ChartLegend &legend)
{
    QVector<ReportChart::Entry> slices = items.plotted;
    int restAt = -1; // the rest's slice, in grey
    for (const ReportChart::Entry &e : items.leftOut) {
        if (e.value > 0 && restAt < 0)
            restAt = int(slices.size());
        slices.append(e);
    }
    double drawn = 0;
    bool negative = false;
    auto *series = new QPieSeries();
    for (int i = 0; i < slices.size(); ++i) {
        const double value = slices.at(i).value;
        negative = negative || value < 0;
        if (value <= 0)
            continue;
        drawn += value;
        series->append(slices.at(i).label, value);
        if (i == restAt)
            series->slices().constLast()->setColor(QColor(200, 200, 200));
    }
    c->addSeries(series);
    series->setPieSize(0.95);
    c->legend()->setVisible(false);
    // how many rows below zero are left undrawn, and their sum, where the
    // builder said so
    const QString losses = items.losses > 0
        ? QStringLiteral("negativos no graficados: %1, suma %2.").arg(items.losses).arg(items.lossesText)
        : QStringLiteral("los negativos no se grafican.");
    if (negative)
        legend.append({QColor(),
                       drawn > 0 ? QStringLiteral("Porcentajes sobre la suma de los valores positivos; ") + losses
                                 : QStringLiteral("No hay valores positivos para graficar.")});
    int slice = 0;
    for (const ReportChart::Entry &e : slices) {
        if (e.value < 0) {
            legend.append({QColor(), leftOutText(e)});
            continue;
        }
        QString text = entryText(e);
        if (drawn > 0)
            text += QStringLiteral("  (") + QLocale().toString(100.0 * qMax(0.0, e.value) / drawn, 'f', 1)
                + QStringLiteral(" %)");
        legend.append({e.value > 0 ? series->slices().at(slice++)->color() : QColor(), text});
    }
}

// Bars across the page in the ranking's order, so the names read whole.
void addBars(QChart *c, const ReportChart &chart, QCategoryAxis *axisValues)
{
    auto *set = new QBarSet(chart.title.section(QStringLiteral(" - "), -1));
    QStringList cats;
    for (int i = chart.values.size() - 1; i >= 0; --i) {
        set->append(chart.values.at(i));
        cats << twoLines(shortLabel(chart.labels.value(i), 60));
    }
    auto *axisNames = new QBarCategoryAxis();
    axisNames->append(cats);
    axisNames->setTruncateLabels(false); // whole names, never "7-ELE…"
    axisNames->setLabelsFont(font(8));
    auto *bars = new QHorizontalBarSeries();
    bars->append(set);
    bars->setBarWidth(0.7);
    c->addSeries(bars);
    c->addAxis(axisNames, Qt::AlignLeft);
    c->addAxis(axisValues, Qt::AlignBottom);
    bars->attachAxis(axisNames);
    bars->attachAxis(axisValues);
}

// The line with each name under its own point; the names axis back, and the
// first name's width.
QCategoryAxis *addLine(QChart *c, const ReportChart &chart, QCategoryAxis *axisValues, int *firstNameWidth)
{
    auto *line = new QLineSeries();
    // Each name under its own point, half a step of room on either
    // side; the names slant down to the left, so the chart keeps room
    // on its left for the first one (the axis leaves out a name that
    // would cross the chart's edge).
    auto *axisNames = new QCategoryAxis();
    axisNames->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    const int n = int(chart.values.size());
    axisNames->setRange(-0.5, n - 0.5);
    axisNames->setStartValue(-0.5);
    QSet<QString> used;
    for (int i = 0; i < n; ++i) {
        line->append(i, chart.values.at(i));
        QString name = shortLabel(chart.labels.value(i), 22);
        // the axis tells its names apart by their text
        while (used.contains(name))
            name += QChar(0x200B);
        used.insert(name);
        axisNames->append(name, i);
    }
    QPen pen(QColor(32, 96, 200));
    pen.setWidthF(3);
    line->setPen(pen);
    line->setPointsVisible(true);
    axisNames->setTruncateLabels(false); // whole names, never "7-ELE…"
    axisNames->setLabelsFont(font(7));
    axisNames->setLabelsAngle(-45);
    axisNames->setGridLineVisible(false);
    const QFontMetrics names(font(7));
    c->setMargins(QMargins(0, 0, names.horizontalAdvance(QString(3, QLatin1Char('M'))), 0));
    *firstNameWidth = names.horizontalAdvance(axisNames->categoriesLabels().value(0));
    c->addSeries(line);
    c->addAxis(axisNames, Qt::AlignBottom);
    c->addAxis(axisValues, Qt::AlignLeft);
    line->attachAxis(axisNames);
    line->attachAxis(axisValues);
    return axisNames;
}

// The line chart's axis starts early enough for its first name to show.
void roomForFirstName(QChart *c, QCategoryAxis *firstNameAxis, int firstNameWidth)
{
    // The first name slants to the left of its point: the axis starts
    // early enough for all of it to lie over the axis (a name that would
    // reach past the axis's start is left out).
    const double room = firstNameWidth * 0.75 + 8, width = c->plotArea().width();
    const double span = firstNameAxis->max() + 0.5;
    if (width > 2 * room) {
        const double before = qMax(0.5, room * span / (width - room));
        firstNameAxis->setRange(-before, firstNameAxis->max());
        firstNameAxis->setStartValue(-before);
        QCoreApplication::sendPostedEvents();
    }
}

// The height of a legend's lines across `width`.
double legendHeight(const ChartLegend &legend, double width)
{
    const QFont f = font(8);
    double h = 0;
    for (const auto &entry : legend)
        h += wrappedHeight(f, entry.second, width - 14) + 4;
    return h;
}

// The lines of a note under a chart (what it leaves out), from the top of
// `area`.
void paintNote(QPainter &p, const ChartLegend &note, const QRectF &area)
{
    const QFont f = font(8);
    p.setFont(f);
    p.setPen(Qt::black);
    double y = area.top() + 4;
    for (const auto &entry : note) {
        const double h = wrappedHeight(f, entry.second, area.width() - 14);
        p.drawText(QRectF(area.left() + 14, y, area.width() - 14, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   entry.second);
        y += h + 4;
    }
}

// The pie's legend, beside the chart and centred on the page's height.
void paintLegend(QPainter &p, const ChartLegend &legend, const QRectF &chartArea, const QRectF &target)
{
    const QFont f = font(8);
    p.setFont(f);
    const double x = chartArea.right() + 12, width = target.right() - x;
    const double total = legendHeight(legend, width);
    double y = target.top() + qMax(0.0, (target.height() - total) / 2);
    for (const auto &[colour, text] : legend) {
        const double h = wrappedHeight(f, text, width - 14);
        if (colour.isValid()) // a slice drawn: its colour
            p.fillRect(QRectF(x, y + 2, 8, 8), colour);
        p.setPen(Qt::black);
        p.drawText(QRectF(x + 14, y, width - 14, h), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        y += h + 4;
    }
}

} // namespace

double ReportLayout::chartRest(const ReportChart &chart) const
{
    if (chart.rest >= 0)
        return chart.rest;
    // The rows beyond those plotted: the report's total of the plotted
    // column less what the chart shows (one total line only: a report in
    // two currencies has no single total).
    const QString column = chart.title.section(QStringLiteral(" - "), -1).trimmed();
    const int c = m_report.columnTitles.indexOf(column);
    ReportLine total;
    int totals = 0;
    for (const ReportLine &l : m_report.lines)
        if (l.kind == ReportLine::Total) {
            total = l;
            ++totals;
        }
    if (c < 0 || totals != 1)
        return 0;
    bool ok = false;
    const double sum = QLocale().toDouble(total.cells.value(c + 1).trimmed(), &ok);
    if (!ok)
        return 0;
    const double shown = std::accumulate(chart.values.cbegin(), chart.values.cend(), 0.0);
    const double rest = sum - shown;
    return std::abs(rest) > qMax(0.005, std::abs(sum) * 1e-9) ? rest : 0;
}

void ReportLayout::paintChartPage(QPainter &p, const ReportChart &chart) const
{
    const double usable = m_width - 2 * kMargin;
    p.setPen(Qt::black);
    // The report's heading (company, title, grouping, period and filters),
    // then the chart's own title.
    p.setFont(font(12, true));
    p.drawText(QRectF(kMargin, kMargin, usable, kHeadingLine), Qt::AlignLeft | Qt::AlignVCenter,
               m_report.heading.value(0));
    double y = kMargin + kHeadingLine;
    p.setFont(font(9));
    // Every line whole, wrapped on as many lines as it needs (a long list of
    // filters is never cut).
    for (qsizetype i = 1; i < m_report.heading.size(); ++i) {
        const double h = qMax(12.0, wrappedHeight(p.font(), m_report.heading.at(i), usable));
        p.drawText(QRectF(kMargin, y, usable, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   m_report.heading.at(i));
        y += h;
    }
    p.setFont(font(11, true));
    p.drawText(QRectF(kMargin, y, usable, kHeadingLine), Qt::AlignLeft | Qt::AlignVCenter, chart.title);
    y += kHeadingLine + 8;
    const QRectF target(kMargin, y, usable, m_height - kMargin - y - kFooter);
    auto *c = new QChart();
    c->setAnimationOptions(QChart::NoAnimation);
    c->legend()->setVisible(chart.kind == QLatin1String("T"));
    c->legend()->setFont(font(9));
    QRectF chartArea = target;
    ChartLegend legend;
    QCategoryAxis *firstNameAxis = nullptr; // the line chart's names
    QCategoryAxis *axisValues = nullptr;
    int unit = 0; // of the value axis
    int firstNameWidth = 0;
    const ChartItems items = chartItems(chart, chart.leftOutGiven ? 0 : chartRest(chart));
    if (chart.kind == QLatin1String("T")) {
        addPie(c, items, legend);
        chartArea.setWidth(target.width() * 0.5);
    } else {
        // What the bars or the line leave out, named under them.
        for (const ReportChart::Entry &e : items.leftOut)
            legend.append({QColor(), leftOutText(e)});
        chartArea.setHeight(qMax(target.height() / 2, target.height() - legendHeight(legend, target.width())));
        // Rows in the ranking's order; bars run across the page so the
        // names read whole.
        axisValues = valueAxis(chart.values, &unit);
        if (chart.kind == QLatin1String("B")) {
            addBars(c, chart, axisValues);
        } else {
            firstNameAxis = addLine(c, chart, axisValues, &firstNameWidth);
        }
    }
    QGraphicsScene scene;
    scene.addItem(c); // the scene owns the chart
    c->setGeometry(QRectF(QPointF(0, 0), chartArea.size()));
    QCoreApplication::sendPostedEvents();
    if (firstNameAxis)
        roomForFirstName(c, firstNameAxis, firstNameWidth);
    if (chart.kind == QLatin1String("B"))
        barLabelsThatFit(c, chart, axisValues, unit);
    scene.render(&p, chartArea, QRectF(QPointF(0, 0), chartArea.size()));
    if (legend.isEmpty())
        return;
    if (chart.kind == QLatin1String("T"))
        paintLegend(p, legend, chartArea, target);
    else
        paintNote(p, legend,
                  QRectF(target.left(), chartArea.bottom(), target.width(), target.bottom() - chartArea.bottom()));
}

bool paintReport(const RenderedReport &report, QPagedPaintDevice *device, QString *error)
{
    if (report.document)
        return paintDocument(*report.document, device, error);
    return paintReport(ReportLayout(report), device, error);
}

bool paintReport(const ReportLayout &layout, QPagedPaintDevice *device, QString *error)
{
    if (layout.report().document)
        return paintDocument(*layout.report().document, device, error);
    // Every page, laid out whole.
    if (!layout.complete())
        return paintReport(ReportLayout(layout.report()), device, error);
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      layout.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(device)) {
        *error = QStringLiteral("No se pudo abrir el destino del reporte");
        return false;
    }
    const QRect page = p.viewport();
    const double scale = qMin(page.width() / layout.pageWidth(), page.height() / layout.pageHeight());
    for (int i = 0; i < layout.pageCount(); ++i) {
        if (i > 0 && !device->newPage()) {
            *error = QStringLiteral("No se pudo agregar una página al reporte");
            p.end();
            return false;
        }
        p.save();
        p.scale(scale, scale);
        layout.paintPage(p, i);
        p.restore();
    }
    return p.end();
}

bool writeReportPdf(const RenderedReport &report, const QString &pdfFile, QString *error)
{
    return writeReportPdf(ReportLayout(report), pdfFile, error);
}

namespace {

// The document is made in memory and written whole by the one file routine.
bool openPdf(QBuffer &out, const QString &pdfFile, QString *error)
{
    if (out.open(QIODevice::WriteOnly))
        return true;
    *error = QStringLiteral("No se pudo crear el archivo %1: %2").arg(pdfFile, out.errorString());
    return false;
}

// The file in place when it was made and written whole, else the reason; a
// failed write leaves the file of an earlier run (or none) as it was.
bool commitPdf(QBuffer &out, bool written, const QString &pdfFile, QString *error)
{
    out.close();
    if (written && !out.data().isEmpty() && platform::writeFile(pdfFile, out.data(), error))
        return true;
    if (!written || out.data().isEmpty())
        *error = QStringLiteral("No se pudo escribir el archivo %1").arg(pdfFile);
    return false;
}

// The document through Qt's PDF writer: any page (charts, business documents).
bool writeQtPdf(const ReportLayout &layout, const QString &pdfFile, QString *error)
{
    QBuffer out;
    if (!openPdf(out, pdfFile, error))
        return false;
    {
        QPdfWriter writer(&out);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Rp_Corvix"));
        writer.setTitle(layout.report().title);
        if (!paintReport(layout, &writer, error))
            return false;
    }
    return commitPdf(out, true, pdfFile, error);
}

enum class OwnPdf { Written, Failed, Unsupported };

// The file a PDF is written to a piece at a time, in blocks of 1 MB: a long
// report's document is never held whole. The file is in place only when
// committed; until then an earlier file (or none) stays.
class PdfFileDevice : public QIODevice {
public:
    explicit PdfFileDevice(const QString &path) : m_file(path) { open(QIODevice::WriteOnly); }
    bool isSequential() const override { return true; }
    qint64 written() const { return m_written; }
    // Why the file could not be written, in the operator's words; empty
    // while nothing failed.
    QString failure() const { return m_file.errorString(); }
    // Flushes the last block and puts the file in place; false with the
    // reason in the operator's words.
    bool commit(QString *error)
    {
        if (flushBlock() && m_file.commit())
            return true;
        *error = m_file.errorString();
        return false;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_file.errorString().isEmpty())
            return -1; // not even created: the pages stop here
        m_block.append(data, size);
        m_written += size;
        if (m_block.size() >= kBlock && !flushBlock())
            return -1;
        return size;
    }

private:
    static constexpr qsizetype kBlock = 1 << 20;
    bool flushBlock()
    {
        const bool ok = m_block.isEmpty() || m_file.write(m_block);
        m_block.clear();
        return ok;
    }
    platform::FileWriter m_file;
    QByteArray m_block;
    qint64 m_written = 0;
};

// The pages each thread that paints a long report's pages for its PDF is
// given at least: a short report is painted here (starting a thread and its
// fonts costs about as much as painting a few pages).
constexpr int kPagesPerPainter = 8;

int pdfPainters(int pageCount)
{
    return qMin(pageCount / kPagesPerPainter, platform::threadsFor(platform::ThreadPool::PagePainters));
}

// The table pages through the engine's own PDF writer (text runs, rules),
// written to the file as the pages are made; a long report's pages painted
// on several threads, each with its own glyph tables and reader of the
// lines, and written in their order.
OwnPdf writeOwnPdf(const ReportLayout &layout, const QString &pdfFile, QString *error)
{
    PdfFileDevice out(pdfFile);
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point);
    const QSizeF media = layout.landscape() ? a4.transposed() : a4;
    PdfDocument pdf(&out, media);
    pdf.setCreator(QStringLiteral("Rp_Corvix"));
    pdf.setTitle(layout.report().title);
    const auto painterFor = [&layout]() -> PdfPagePainter {
        auto own = std::make_shared<ReportLayout::Painting>(layout.report().lines);
        return [&layout, own](QPainter &p, int page) { layout.paintPage(p, page, *own); };
    };
    bool unsupported = false;
    const bool painted = paintPdfPages(pdf, QSizeF(layout.pageWidth(), layout.pageHeight()), media, layout.pageCount(),
                                       pdfPainters(layout.pageCount()), painterFor, &unsupported);
    if (unsupported)
        return OwnPdf::Unsupported; // the file untouched: Qt's writer makes it
    const bool finished = painted && pdf.finish();
    QString reason;
    if (finished && out.written() > 0 && out.commit(&reason))
        return OwnPdf::Written;
    if (reason.isEmpty())
        reason = out.failure();
    // The new file never replaced the earlier one (or none): it stays.
    *error = !reason.isEmpty() ? reason : QStringLiteral("No se pudo escribir el archivo %1").arg(pdfFile);
    return OwnPdf::Failed;
}

} // namespace

bool writeReportPdf(const ReportLayout &layout, const QString &pdfFile, QString *error)
{
    // Every page, laid out whole.
    if (!layout.complete())
        return writeReportPdf(ReportLayout(layout.report()), pdfFile, error);
    // Pages of text and rules (every table page) are written by the engine's
    // own writer; charts and business documents, or anything that writer
    // does not write, by Qt's.
    if (!layout.report().document && layout.report().charts.isEmpty()) {
        const OwnPdf own = writeOwnPdf(layout, pdfFile, error);
        if (own != OwnPdf::Unsupported)
            return own == OwnPdf::Written;
    }
    return writeQtPdf(layout, pdfFile, error);
}

QImage pageImage(const RenderedReport &report, int page, double dpi)
{
    return pageImage(ReportLayout(report), page, dpi);
}

QImage pageImage(const ReportLayout &layout, int page, double dpi)
{
    const double scale = dpi / 72.0;
    QImage img(int(layout.pageWidth() * scale), int(layout.pageHeight() * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    if (page >= 0 && page < layout.pagesLaidOut())
        layout.paintPage(p, page);
    return img;
}

// ---- export file ----

namespace {
const QString kFormat = QStringLiteral("Rp_Corvix exported report");

QJsonArray toArray(const QStringList &l)
{
    return QJsonArray::fromStringList(l);
}

QStringList toStrings(const QJsonValue &v)
{
    QStringList out;
    for (const QJsonValue &x : v.toArray())
        out << x.toString();
    return out;
}
} // namespace

bool writeExportFile(const RenderedReport &r, const QString &file, QString *error)
{
    // The lines are written one by one where the object's "lines" stands, so
    // the file is the compact text of the whole object without the object
    // ever held whole (an unescaped "lines":[] is only ever the key).
    QJsonObject o;
    o.insert(QStringLiteral("format"), kFormat);
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("title"), r.title);
    o.insert(QStringLiteral("heading"), toArray(r.heading));
    o.insert(QStringLiteral("labelTitle"), r.labelTitle);
    o.insert(QStringLiteral("columnTitles"), toArray(r.columnTitles));
    o.insert(QStringLiteral("printedAt"), r.printedAt);
    o.insert(QStringLiteral("landscape"), r.landscape);
    o.insert(QStringLiteral("lines"), QJsonArray());
    QJsonArray charts;
    for (const ReportChart &c : r.charts) {
        QJsonArray values;
        for (double v : c.values)
            values.append(v);
        QJsonObject chart{{QStringLiteral("kind"), c.kind},
                          {QStringLiteral("title"), c.title},
                          {QStringLiteral("labels"), toArray(c.labels)},
                          {QStringLiteral("values"), values}};
        if (c.rest >= 0)
            chart.insert(QStringLiteral("rest"), c.rest);
        if (c.quotient)
            chart.insert(QStringLiteral("quotient"), true);
        if (!c.texts.isEmpty())
            chart.insert(QStringLiteral("texts"), toArray(c.texts));
        if (c.leftOutGiven) {
            QJsonArray leftOut;
            for (const ReportChart::Entry &e : c.leftOut)
                leftOut.append(QJsonObject{{QStringLiteral("label"), e.label},
                                           {QStringLiteral("value"), e.value},
                                           {QStringLiteral("text"), e.text}});
            chart.insert(QStringLiteral("leftOut"), leftOut);
        }
        if (c.losses > 0) {
            chart.insert(QStringLiteral("losses"), c.losses);
            chart.insert(QStringLiteral("lossesText"), c.lossesText);
        }
        charts.append(chart);
    }
    o.insert(QStringLiteral("charts"), charts);
    const QByteArray whole = QJsonDocument(o).toJson(QJsonDocument::Compact);
    static const QByteArray linesKey = QByteArrayLiteral("\"lines\":[");
    const qsizetype at = whole.indexOf(linesKey + ']') + linesKey.size();
    // The lines are written a piece at a time: a report of any length is
    // never held whole as text.
    platform::FileWriter out(file);
    bool ok = out.write(whole.constData(), at);
    QByteArray chunk;
    for (int i = 0; ok && i < r.lines.size(); ++i) {
        const ReportLine l = r.lines.at(i);
        if (i > 0)
            chunk.append(',');
        chunk.append(QJsonDocument(QJsonArray{l.kind, l.level, toArray(l.cells)}).toJson(QJsonDocument::Compact));
        if (chunk.size() >= 1 << 20) {
            ok = out.write(chunk);
            chunk.clear();
        }
    }
    chunk.append(whole.mid(at));
    if (ok && out.write(chunk) && out.commit())
        return true;
    *error = out.errorString();
    return false;
}

namespace {

// An export file read one value at a time: the object's members, and the
// elements of "lines" one by one, each parsed on its own, so a file of any
// length is read in bounded memory.
class ExportReader {
public:
    explicit ExportReader(QFile &f) : m_f(f) {}

    // The next non-blank character (0 at the end), left unread.
    char peek()
    {
        for (;;) {
            if (m_at >= m_buf.size() && !fill())
                return 0;
            const char c = m_buf.at(m_at);
            if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
                return c;
            ++m_at;
        }
    }
    bool take(char c)
    {
        if (peek() != c)
            return false;
        ++m_at;
        return true;
    }
    // The text of the next whole value (string, number, literal, array or
    // object); empty at a malformed one.
    QByteArray value()
    {
        QByteArray out;
        if (!peek())
            return out;
        int depth = 0;
        bool inString = false, escaped = false;
        for (;;) {
            if (m_at >= m_buf.size() && !fill())
                return QByteArray();
            const char c = m_buf.at(m_at);
            if (inString) {
                ++m_at;
                out.append(c);
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"') {
                    inString = false;
                    if (depth == 0)
                        return out;
                }
                continue;
            }
            if (depth == 0 && !out.isEmpty() && (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n'))
                return out;
            ++m_at;
            out.append(c);
            if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
                ++depth;
            else if (c == ']' || c == '}') {
                if (--depth == 0)
                    return out;
                if (depth < 0)
                    return QByteArray();
            }
        }
    }
    // A value's text as JSON (wrapped in an array, so that any value parses).
    static bool parse(const QByteArray &text, QJsonValue *v)
    {
        QJsonParseError e;
        const QJsonDocument d = QJsonDocument::fromJson('[' + text + ']', &e);
        if (e.error != QJsonParseError::NoError || !d.isArray() || d.array().size() != 1)
            return false;
        *v = d.array().at(0);
        return true;
    }

private:
    bool fill()
    {
        m_buf = m_f.read(1 << 20);
        m_at = 0;
        return !m_buf.isEmpty();
    }
    QFile &m_f;
    QByteArray m_buf;
    qsizetype m_at = 0;
};

} // namespace

bool readExportFile(const QString &file, RenderedReport *r, QString *error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("No se encontró el Reporte: \r\n%1").arg(file);
        return false;
    }
    RenderedReport out;
    QJsonObject o; // every member but the lines
    ExportReader reader(in);
    bool ok = reader.take('{');
    bool first = true;
    while (ok && !reader.take('}')) {
        QJsonValue key;
        ok = (first || reader.take(',')) && ExportReader::parse(reader.value(), &key) && key.isString()
            && reader.take(':');
        first = false;
        if (!ok)
            break;
        if (key.toString() == QLatin1String("lines")) {
            ok = reader.take('[');
            for (bool firstLine = true; ok && !reader.take(']'); firstLine = false) {
                QJsonValue v;
                ok = (firstLine || reader.take(',')) && ExportReader::parse(reader.value(), &v) && v.isArray();
                if (ok) {
                    const QJsonArray a = v.toArray();
                    out.lines.append(ReportLine{a.at(0).toInt(), a.at(1).toInt(), toStrings(a.at(2))});
                }
            }
            continue;
        }
        QJsonValue v;
        ok = ExportReader::parse(reader.value(), &v);
        o.insert(key.toString(), v);
    }
    if (!ok || reader.peek() != 0 || o.value(QStringLiteral("format")).toString() != kFormat
        || o.value(QStringLiteral("version")).toInt() != 1) {
        *error = QStringLiteral("El archivo %1 no es un reporte exportado válido").arg(file);
        return false;
    }
    out.title = o.value(QStringLiteral("title")).toString();
    out.heading = toStrings(o.value(QStringLiteral("heading")));
    out.labelTitle = o.value(QStringLiteral("labelTitle")).toString();
    out.columnTitles = toStrings(o.value(QStringLiteral("columnTitles")));
    out.printedAt = o.value(QStringLiteral("printedAt")).toString();
    out.landscape = o.value(QStringLiteral("landscape")).toBool();
    for (const QJsonValue &v : o.value(QStringLiteral("charts")).toArray()) {
        const QJsonObject c = v.toObject();
        ReportChart chart;
        chart.kind = c.value(QStringLiteral("kind")).toString();
        chart.title = c.value(QStringLiteral("title")).toString();
        chart.labels = toStrings(c.value(QStringLiteral("labels")));
        chart.rest = c.value(QStringLiteral("rest")).toDouble(-1);
        chart.quotient = c.value(QStringLiteral("quotient")).toBool();
        for (const QJsonValue &x : c.value(QStringLiteral("values")).toArray())
            chart.values.append(x.toDouble());
        chart.texts = toStrings(c.value(QStringLiteral("texts")));
        chart.leftOutGiven = c.contains(QStringLiteral("leftOut"));
        chart.losses = c.value(QStringLiteral("losses")).toInt();
        chart.lossesText = c.value(QStringLiteral("lossesText")).toString();
        for (const QJsonValue &x : c.value(QStringLiteral("leftOut")).toArray()) {
            const QJsonObject e = x.toObject();
            chart.leftOut.append({e.value(QStringLiteral("label")).toString(),
                                  e.value(QStringLiteral("value")).toDouble(),
                                  e.value(QStringLiteral("text")).toString()});
        }
        out.charts.append(chart);
    }
    *r = out;
    return true;
}

bool exportFileToPdf(const QString &exportFile, const QString &pdfFile, QString *error)
{
    RenderedReport report;
    if (!readExportFile(exportFile, &report, error))
        return false;
    return writeReportPdf(report, pdfFile, error);
}

} // namespace reportengine
