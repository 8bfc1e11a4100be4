#include "PdfWriter.h"

#include "PdfFont.h"
#include "ThreadBudget.h"

#include <QDateTime>
#include <QGlyphRun>
#include <QHash>
#include <QIODevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <system_error>
#include <vector>
#include <zlib.h>

namespace reportengine {

namespace {

constexpr QPaintEngine::Type kPdfEngineType = QPaintEngine::Type(QPaintEngine::User + 31);

// Objects written first: their numbers are known before they are written.
constexpr int kCatalog = 1, kPages = 2, kResources = 3, kInfo = 4, kFirstFree = 5;

// A number with at most three decimals, as page descriptions write it.
template <class Buffer>
void appendNumber(Buffer &b, double v)
{
    long long scaled = std::llround(v * 1000);
    if (scaled < 0) {
        b += '-';
        scaled = -scaled;
    }
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, scaled / 1000).ptr;
    b.append(buf, end - buf);
    const int frac = int(scaled % 1000);
    if (frac != 0) {
        char d[4] = {'.', char('0' + frac / 100), char('0' + frac / 10 % 10), char('0' + frac % 10)};
        int n = 4;
        while (d[n - 1] == '0')
            --n;
        b.append(d, n);
    }
}

// A glyph's two-byte code in a literal string.
void appendCode(std::string &b, quint32 glyph)
{
    const char two[2] = {char(glyph >> 8), char(glyph & 0xff)};
    auto plain = [](char c) { return c != '(' && c != ')' && c != '\\' && c != '\r' && c != '\n'; };
    if (plain(two[0]) && plain(two[1])) {
        b.append(two, 2);
        return;
    }
    for (const char c : two) {
        if (c == '(' || c == ')' || c == '\\')
            b += '\\';
        if (c == '\r')
            b += "\\r";
        else if (c == '\n')
            b += "\\n";
        else
            b += c;
    }
}

// Deflated at zlib's fast level (page descriptions compress well at it).
QByteArray deflated(const char *data, size_t length)
{
    uLongf size = compressBound(uLong(length));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data), uLong(length),
                  Z_BEST_SPEED)
        != Z_OK)
        return QByteArray();
    out.resize(qsizetype(size));
    return out;
}

// Data deflated() gave, as it was (empty when it does not inflate).
std::string inflated(const QByteArray &zipped)
{
    std::string out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return out;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zipped.constData()));
    z.avail_in = uInt(zipped.size());
    int status = Z_OK;
    while (status == Z_OK) {
        const size_t at = out.size(), room = 4 * size_t(zipped.size()) + 4096;
        out.resize(at + room);
        z.next_out = reinterpret_cast<Bytef *>(out.data() + at);
        z.avail_out = uInt(room);
        status = inflate(&z, Z_NO_FLUSH);
        out.erase(at + (room - std::min<size_t>(room, z.avail_out))); // what inflate left unwritten
    }
    inflateEnd(&z);
    if (status != Z_STREAM_END)
        out.clear();
    return out;
}

// A text string of the document information (UTF-16 with its mark).
QByteArray textString(const QString &text)
{
    QByteArray out("<FEFF");
    for (const QChar c : text)
        pdf::appendHex4(out, c.unicode());
    return out + '>';
}

} // namespace

// Page descriptions deflated on threads of their own, started once for the
// document, while the next pages are painted; without a thread to spare,
// deflated at once.
class PageDeflater {
public:
    ~PageDeflater()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_ready.notify_all();
        for (std::thread &t : m_threads)
            t.join();
    }
    std::future<QByteArray> deflate(std::string page)
    {
        Job job{std::move(page), {}};
        std::future<QByteArray> done = job.done.get_future();
        if (!m_started) {
            m_started = true;
            try {
                for (int i = platform::threadsFor(platform::ThreadPool::PageDeflaters); i > 0; --i)
                    m_threads.emplace_back([this] { work(); });
            } catch (const std::system_error &) {
                // Fewer threads, or none: the pages are deflated here.
            }
        }
        if (m_threads.empty()) {
            job.done.set_value(deflated(job.page.data(), job.page.size()));
            return done;
        }
        bool wake;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_jobs.push_back(std::move(job));
            wake = m_idle > 0 && m_jobs.size() >= kBatch;
        }
        // A busy thread takes the page when it is done with its own; a
        // waiting one is woken for a few pages at once (waking a thread
        // costs about as much as painting a page), or when the pages are
        // wanted (wanted()).
        if (wake)
            m_ready.notify_one();
        return done;
    }
    // The pages given are wanted now: a waiting thread takes them.
    void wanted()
    {
        bool wake;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            wake = m_idle > 0 && !m_jobs.empty();
        }
        if (wake)
            m_ready.notify_one();
    }

private:
    static constexpr size_t kBatch = 4;
    struct Job {
        std::string page;
        std::promise<QByteArray> done;
    };
    void work()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                ++m_idle;
                m_ready.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
                --m_idle;
                if (m_jobs.empty())
                    return;
                job = std::move(m_jobs.front());
                m_jobs.pop_front();
            }
            job.done.set_value(deflated(job.page.data(), job.page.size()));
        }
    }
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Job> m_jobs;
    std::vector<std::thread> m_threads;
    int m_idle = 0; // threads waiting for a page
    bool m_started = false, m_stop = false;
};

// A page as its device hands it over: its description, where it names its
// font resources (by the device's own numbering of them) and what the device
// showed first on it.
struct PdfPageData {
    // A face: its key and the face loaded for embedding.
    struct Face {
        QString key;
        std::shared_ptr<pdf::EmbeddedFont> font;
    };
    // A face (the device's number) at one size.
    struct Size {
        int face;
        double pixelSize;
    };
    // A glyph's width at a size (the device's number), thousandths of the em.
    struct Width {
        int size;
        quint32 glyph;
        double width;
    };
    // The number after a "/F" of the description, at `at`.
    struct Name {
        size_t at;
        int size;
    };
    quint64 device = 0;
    // The description, or (not empty) the description deflated where it was
    // painted, as its device names the font resources.
    std::string description;
    QByteArray deflated;
    std::vector<Name> names;
    std::vector<Face> faces;
    std::vector<Size> sizes;
    std::vector<Width> widths;
};

PdfPage::PdfPage() = default;
PdfPage::~PdfPage() = default;
PdfPage::PdfPage(PdfPage &&) noexcept = default;
PdfPage &PdfPage::operator=(PdfPage &&) noexcept = default;

// The paint engine behind PdfPageDevice: keeps the painter's state and
// writes each page's description as it is painted. Its font resources are
// numbered in the order it shows them; the document numbers them again for
// the whole file.
class PdfEngine : public QPaintEngine {
    // A face at one size: one font resource of the pages.
    struct FontSize {
        int face;
        QRawFont font;
        std::vector<double> widths; // thousandths of the em, -1 until used
    };

public:
    PdfEngine(const QSizeF &size, const QSizeF &media, std::shared_ptr<pdf::FaceTables> faces)
        : QPaintEngine(AllFeatures), m_size(size), m_media(media), m_id(nextId()), m_faceTables(std::move(faces))
    {
        startPage();
    }

    Type type() const override { return kPdfEngineType; }
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }

    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags flags = state.state();
        // A text whose drawing changes the clip or the transformation (a
        // text larger than its rectangle is clipped to it) is not kept.
        if (m_capture && (flags & (DirtyClipEnabled | DirtyClipRegion | DirtyClipPath | DirtyTransform)))
            m_captureSpoilt = true;
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyBackgroundMode)
            m_opaqueBackground = state.backgroundMode() == Qt::OpaqueMode;
        if (flags & DirtyCompositionMode)
            m_plainComposition = state.compositionMode() == QPainter::CompositionMode_SourceOver;
        if (flags & DirtyOpacity)
            m_opaque = state.opacity() >= 1;
        if (flags & DirtyClipEnabled)
            m_clipEnabled = state.isClipEnabled();
        if (flags & DirtyClipRegion) {
            QPainterPath path;
            path.addRegion(state.clipRegion());
            clipTo(path, state.clipOperation());
        }
        if (flags & DirtyClipPath)
            clipTo(state.clipPath(), state.clipOperation());
    }

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        if (m_pen.style() == Qt::NoPen)
            return;
        // An item without its text holds glyphs the painter passes on
        // (QPainter::drawGlyphRun()) that no public call gives back.
        const QString text = item.text();
        if (text.isEmpty() || m_opaqueBackground || m_pen.brush().style() != Qt::SolidPattern) {
            m_unsupported = true;
            return;
        }
        for (const Shaped &run : shaped(text, item.font())) {
            QList<QPointF> positions = run.positions;
            for (QPointF &at : positions)
                at += p;
            if (m_capture)
                m_capture->push_back(Drawn{run.font, run.glyphs, positions, m_transform, m_pen.color(), currentClip()});
            drawGlyphs(run.font, run.glyphs, positions, m_transform, m_pen.color(), currentClip());
        }
    }

    void drawLines(const QLineF *lines, int count) override
    {
        if (m_pen.style() == Qt::NoPen)
            return;
        QPainterPath path;
        for (int i = 0; i < count; ++i) {
            path.moveTo(lines[i].p1());
            path.lineTo(lines[i].p2());
        }
        paint(path, false, true);
    }
    void drawLines(const QLine *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF line(lines[i]);
            drawLines(&line, 1);
        }
    }
    void drawRects(const QRectF *rects, int count) override
    {
        QPainterPath path;
        for (int i = 0; i < count; ++i)
            path.addRect(rects[i]);
        paint(path, true, true);
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF rect(rects[i]);
            drawRects(&rect, 1);
        }
    }
    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        if (count < 2)
            return;
        QPainterPath path;
        path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        paint(path, mode != PolylineMode, true);
    }
    void drawPolygon(const QPoint *points, int count, PolygonDrawMode mode) override
    {
        QVector<QPointF> f(count);
        for (int i = 0; i < count; ++i)
            f[i] = points[i];
        drawPolygon(f.constData(), count, mode);
    }
    void drawPath(const QPainterPath &path) override { paint(path, true, true); }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override { m_unsupported = true; }
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override
    {
        m_unsupported = true;
    }
    void drawTiledPixmap(const QRectF &, const QPixmap &, const QPointF &) override { m_unsupported = true; }

    // Glyphs at their positions in the painter's coordinates.
    void drawGlyphs(const QRawFont &font, const QList<quint32> &glyphs, const QList<QPointF> &positions,
                    const QTransform &t, const QColor &colour, int clip)
    {
        if (glyphs.isEmpty())
            return;
        // Upright text at any size: a transformation that only moves and
        // scales, the same both ways.
        if (!plainState() || t.type() > QTransform::TxScale || t.m11() <= 0
            || std::abs(t.m11() - t.m22()) > 1e-9 * t.m11() || colour.alpha() != 255
            || glyphs.size() != positions.size()) {
            m_unsupported = true;
            return;
        }
        const int index = fontIndex(font);
        if (index < 0) {
            m_unsupported = true;
            return;
        }
        FontSize &resource = m_sizes[index];
        const int glyphCount = m_faceGlyphs[resource.face];
        for (quint32 g : glyphs)
            if (g >= quint32(glyphCount)) {
                m_unsupported = true;
                return;
            }
        const double size = font.pixelSize() * t.m11();
        if (!(size > 0)) {
            m_unsupported = true;
            return;
        }
        useClip(clip);
        if (!m_inText) {
            m_page += "BT\n";
            m_inText = true;
            m_lineSet = false;
        }
        setFill(colour);
        setFont(index, size);
        // One text operator per run of glyphs on one baseline; where a glyph
        // is not where the one before leaves the pen, the run says how far
        // to move (thousandths of the em), so every glyph sits where the
        // text engine put it. A run starts with a move of the line matrix
        // (Td) from the one before in the same text object; glyph codes are
        // two bytes each in a literal string.
        bool open = false, inString = false, moved = false;
        double pen = 0, y = 0;
        std::string &seg = m_segment;
        auto closeSegment = [&] {
            if (inString)
                seg += ')';
            if (moved) {
                m_page += '[';
                m_page += seg;
                m_page += "] TJ\n";
            } else {
                m_page += seg;
                m_page += " Tj\n";
            }
            open = inString = moved = false;
        };
        const double toEm = 1000 / size, toPoints = size / 1000;
        seg.reserve(size_t(glyphs.size()) * 3 + 16);
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const quint32 g = glyphs.at(i);
            const double advance = width(index, g);
            const double gx = t.m11() * positions.at(i).x() + t.dx();
            const double gy = t.m22() * positions.at(i).y() + t.dy();
            double move = 0;
            if (open) {
                // Hundredths of a thousandth of the em, none below that.
                const double shift = (pen - gx) * toEm;
                move = std::abs(shift) < 0.005 ? 0 : std::round(shift * 100) / 100;
                if (std::abs(gy - y) > 1e-4 || std::abs(move) > 3000)
                    closeSegment();
            }
            if (!open) {
                seg.clear();
                if (!m_lineSet) {
                    m_page += "1 0 0 -1 ";
                    m_lineX = std::llround(gx * 1000) / 1000.0;
                    m_lineY = std::llround(gy * 1000) / 1000.0;
                    appendNumber(m_page, m_lineX);
                    m_page += ' ';
                    appendNumber(m_page, m_lineY);
                    m_page += " Tm\n";
                    m_lineSet = true;
                } else {
                    // Text space runs downwards: the move is the other way up.
                    const double dx = std::llround((gx - m_lineX) * 1000) / 1000.0;
                    const double dy = std::llround((m_lineY - gy) * 1000) / 1000.0;
                    appendNumber(m_page, dx);
                    m_page += ' ';
                    appendNumber(m_page, dy);
                    m_page += " Td\n";
                    m_lineX += dx;
                    m_lineY -= dy;
                }
                open = true;
                pen = m_lineX;
                y = gy;
            } else if (move != 0) {
                if (inString)
                    seg += ')';
                inString = false;
                appendNumber(seg, move);
                moved = true;
                pen -= move * toPoints;
            }
            if (!inString) {
                seg += '(';
                inString = true;
            }
            appendCode(seg, g);
            pen += advance * toPoints;
        }
        closeSegment();
    }

    // Ends the page being painted (what it set undone) and starts another.
    PdfPage takePage(bool deflate)
    {
        useClip(0);
        endText();
        PdfPage page;
        page.d = std::make_unique<PdfPageData>(std::move(m_taken));
        m_taken = PdfPageData();
        page.d->device = m_id;
        // The page's buffer keeps its room for the next page.
        if (deflate)
            page.d->deflated = deflated(m_page.data(), m_page.size());
        else
            page.d->description = m_page;
        startPage();
        return page;
    }

    // Drops the page being painted; the faces, sizes and widths it showed
    // first go with the next page.
    void dropPage()
    {
        useClip(0);
        endText();
        m_taken.names.clear();
        startPage();
    }

    bool m_unsupported = false;

    // Glyphs as a text drawn by QPainter::drawText() gave them to the page.
    struct Drawn {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
        QTransform transform;
        QColor colour;
        int clip;
    };
    // A text drawn in a rectangle, and what drawing it gave.
    struct TextKey {
        QString text;
        QFont font;
        QRectF rect;
        int flags;
        QTransform transform;
        QRgb colour;
        bool operator==(const TextKey &o) const
        {
            return text == o.text && rect == o.rect && flags == o.flags && colour == o.colour
                && transform == o.transform && font == o.font;
        }
        friend size_t qHash(const TextKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.text, k.rect.x(), k.rect.y(), k.rect.width(), k.flags);
        }
    };
    std::vector<Drawn> *m_capture = nullptr;
    bool m_captureSpoilt = false;
    QHash<TextKey, std::vector<Drawn>> m_drawnTexts;

    // QPainter::drawText(rect, flags, text) on this engine's painter: the
    // first time, drawn by the painter and what it gives kept; again, the
    // same glyphs written at the same places.
    void drawText(QPainter &painter, const QRectF &rect, int flags, const QString &text)
    {
        const bool plain = !painter.hasClipping() && painter.opacity() >= 1
            && painter.compositionMode() == QPainter::CompositionMode_SourceOver && painter.pen().style() != Qt::NoPen
            && painter.pen().brush().style() == Qt::SolidPattern && painter.backgroundMode() == Qt::TransparentMode;
        if (!plain || m_unsupported) {
            painter.drawText(rect, flags, text);
            return;
        }
        TextKey key{text, painter.font(), rect, flags, painter.combinedTransform(), painter.pen().color().rgba()};
        const auto known = m_drawnTexts.constFind(key);
        if (known != m_drawnTexts.cend()) {
            for (const Drawn &d : *known)
                drawGlyphs(d.font, d.glyphs, d.positions, d.transform, d.colour, d.clip);
            return;
        }
        std::vector<Drawn> drawn;
        m_capture = &drawn;
        m_captureSpoilt = false;
        painter.drawText(rect, flags, text);
        m_capture = nullptr;
        bool keep = !m_captureSpoilt && !m_unsupported && m_drawnTexts.size() < 1024;
        for (const Drawn &d : drawn)
            keep = keep && d.clip == 0 && d.transform == key.transform && d.colour.rgba() == key.colour;
        if (keep)
            m_drawnTexts.insert(key, std::move(drawn));
    }

private:
    // A text's glyphs as the text engine gives them (fallback fonts
    // included), placed from its baseline origin; the texts every page
    // repeats (headings, column titles) are shaped once.
    struct Shaped {
        QRawFont font;
        QList<quint32> glyphs;
        QList<QPointF> positions;
    };
    const QList<Shaped> &shaped(const QString &text, const QFont &font)
    {
        const std::pair<QString, QFont> key(text, font);
        const auto known = m_shaped.constFind(key);
        if (known != m_shaped.cend())
            return *known;
        if (m_shaped.size() > 4096)
            m_shaped.clear();
        QList<Shaped> runs;
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.setCacheEnabled(false);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) {
            line.setLineWidth(1e6);
            line.setPosition(QPointF(0, 0));
        }
        layout.endLayout();
        if (line.isValid())
            for (const QGlyphRun &run : line.glyphRuns()) {
                QList<QPointF> positions = run.positions();
                for (QPointF &at : positions)
                    at.ry() -= line.ascent();
                runs.append(Shaped{run.rawFont(), run.glyphIndexes(), positions});
            }
        return *m_shaped.insert(key, runs);
    }

    int currentClip() const { return m_clipEnabled && !m_clips.empty() ? m_clipVersion : 0; }

    // The state in which only solid, opaque painting is written.
    bool plainState() const { return m_plainComposition && m_opaque; }

    void clipTo(const QPainterPath &path, Qt::ClipOperation op)
    {
        if (op == Qt::NoClip || op == Qt::ReplaceClip)
            m_clips.clear();
        if (op != Qt::NoClip)
            m_clips.push_back(m_transform.map(path));
        m_clipVersion = ++m_clipCounter;
    }

    // The page's clip as `clip` says (0: none): a clip is the intersection
    // of its paths, inside a saved graphics state.
    void useClip(int clip)
    {
        if (clip == m_pageClip)
            return;
        endText();
        if (m_pageClip != 0) {
            m_page += "Q\n";
            // Colours, line and font return to what they were before "q".
            m_fill = m_stroke = QColor();
            m_lineWidth = -1;
            m_cap = m_join = -1;
            m_font = -1;
        }
        if (clip != 0) {
            m_page += "q\n";
            for (const QPainterPath &path : m_clips) {
                appendPath(path);
                m_page += path.fillRule() == Qt::WindingFill ? "W n\n" : "W* n\n";
            }
        }
        m_pageClip = clip;
    }

    void endText()
    {
        if (m_inText) {
            m_page += "ET\n";
            m_inText = false;
        }
    }

    // The font resource and size of the text that follows; where the page
    // names a resource is kept (the document may number it otherwise).
    void setFont(int index, double size)
    {
        if (index == m_font && size == m_fontSize)
            return;
        m_page += "/F";
        m_taken.names.push_back({m_page.size(), index});
        m_page += std::to_string(index);
        m_page += ' ';
        appendNumber(m_page, size);
        m_page += " Tf\n";
        m_font = index;
        m_fontSize = size;
    }

    void setFill(const QColor &c)
    {
        if (c == m_fill)
            return;
        m_fill = c;
        appendColour(c, " rg\n");
    }

    // A colour's components and the operator that sets it.
    void appendColour(const QColor &c, const char *op)
    {
        appendNumber(m_page, c.redF());
        m_page += ' ';
        appendNumber(m_page, c.greenF());
        m_page += ' ';
        appendNumber(m_page, c.blueF());
        m_page += op;
    }

    void appendPath(const QPainterPath &path)
    {
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            auto point = [&](const QPainterPath::Element &at) {
                appendNumber(m_page, at.x);
                m_page += ' ';
                appendNumber(m_page, at.y);
                m_page += ' ';
            };
            if (e.isMoveTo()) {
                point(e);
                m_page += "m\n";
            } else if (e.isLineTo()) {
                point(e);
                m_page += "l\n";
            } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
                point(e);
                point(path.elementAt(i + 1));
                point(path.elementAt(i + 2));
                m_page += "c\n";
                i += 2;
            }
        }
    }

    // Fills and strokes a path in the painter's coordinates with the
    // painter's brush and pen (solid colours only).
    void paint(const QPainterPath &path, bool fill, bool stroke)
    {
        fill = fill && m_brush.style() != Qt::NoBrush;
        stroke = stroke && m_pen.style() != Qt::NoPen;
        if (!fill && !stroke)
            return;
        if (!plainState() || m_transform.type() == QTransform::TxProject
            || (fill && (m_brush.style() != Qt::SolidPattern || m_brush.color().alpha() != 255))
            || (stroke
                && (m_pen.style() != Qt::SolidLine || m_pen.brush().style() != Qt::SolidPattern
                    || m_pen.color().alpha() != 255))) {
            m_unsupported = true;
            return;
        }
        useClip(currentClip());
        endText();
        if (fill)
            setFill(m_brush.color());
        if (stroke) {
            const QColor c = m_pen.color();
            if (c != m_stroke) {
                m_stroke = c;
                appendColour(c, " RG\n");
            }
            const double scale = m_pen.isCosmetic() ? 1 : std::sqrt(std::abs(m_transform.determinant()));
            const double width = m_pen.widthF() * scale;
            if (width != m_lineWidth) {
                m_lineWidth = width;
                appendNumber(m_page, width);
                m_page += " w\n";
            }
            const int cap = m_pen.capStyle() == Qt::FlatCap ? 0 : m_pen.capStyle() == Qt::RoundCap ? 1 : 2;
            const int join = m_pen.joinStyle() == Qt::RoundJoin ? 1 : m_pen.joinStyle() == Qt::BevelJoin ? 2 : 0;
            if (cap != m_cap) {
                m_cap = cap;
                m_page += char('0' + cap);
                m_page += " J\n";
            }
            if (join != m_join) {
                m_join = join;
                m_page += char('0' + join);
                m_page += " j\n";
            }
        }
        appendPath(m_transform.map(path));
        const bool evenOdd = path.fillRule() == Qt::OddEvenFill;
        m_page += fill && stroke ? (evenOdd ? "B*\n" : "B\n") : fill ? (evenOdd ? "f*\n" : "f\n") : "S\n";
    }

    // The font resource of a face at one size (-1: a face that cannot be
    // embedded), numbered in the order this engine shows them.
    int fontIndex(const QRawFont &font)
    {
        for (size_t i = 0; i < m_fontCache.size(); ++i)
            if (m_fontCache[i].first == font) {
                // The last fonts used are looked at first.
                if (i > 0)
                    std::swap(m_fontCache[i], m_fontCache[i - 1]);
                return m_fontCache[i > 0 ? i - 1 : 0].second;
            }
        const QString key = font.familyName() + QLatin1Char('|') + font.styleName() + QLatin1Char('|')
            + QString::number(font.weight()) + QLatin1Char('|') + QString::number(int(font.style()));
        int face = -1;
        const auto found = m_faceKeys.find(key);
        if (found != m_faceKeys.end()) {
            face = found->second;
        } else {
            auto embedded = std::make_shared<pdf::EmbeddedFont>();
            if (embedded->load(font, key, m_faceTables.get())) {
                face = int(m_faceGlyphs.size());
                m_faceGlyphs.push_back(embedded->glyphCount());
                m_taken.faces.push_back({key, std::move(embedded)});
            }
            m_faceKeys[key] = face;
        }
        int index = -1;
        if (face >= 0) {
            for (size_t i = 0; i < m_sizes.size() && index < 0; ++i)
                if (m_sizes[i].face == face && m_sizes[i].font.pixelSize() == font.pixelSize())
                    index = int(i);
            if (index < 0) {
                const size_t glyphs = size_t(m_faceGlyphs[size_t(face)]);
                m_sizes.push_back(FontSize{face, font, std::vector<double>(glyphs, -1)});
                m_taken.sizes.push_back({face, font.pixelSize()});
                index = int(m_sizes.size() - 1);
            }
        }
        m_fontCache.emplace_back(font, index);
        return index;
    }

    // A glyph's advance at a size in thousandths of the em, as the /W array
    // writes it.
    double width(int index, quint32 glyph)
    {
        FontSize &size = m_sizes[size_t(index)];
        double &w = size.widths[glyph];
        if (w < 0) {
            const QList<QPointF> advance =
                size.font.advancesForGlyphIndexes(QList<quint32>{glyph}, QRawFont::SeparateAdvances);
            const double pixels = size.font.pixelSize();
            w = advance.isEmpty() || !(pixels > 0) ? 0 : std::round(advance.at(0).x() * 1e6 / pixels) / 1000;
            m_taken.widths.push_back({index, glyph, w});
        }
        return w;
    }

    void startPage()
    {
        m_page.clear();
        m_page.reserve(64 * 1024);
        m_inText = false;
        m_pageClip = 0;
        m_fill = m_stroke = QColor();
        m_lineWidth = -1;
        m_cap = m_join = -1;
        m_font = -1;
        m_fontSize = 0;
        // Painter coordinates (points, y down) on the page, scaled to fit
        // its paper as a printer's page is.
        const double s = qMin(m_media.width() / m_size.width(), m_media.height() / m_size.height());
        appendNumber(m_page, s);
        m_page += " 0 0 ";
        appendNumber(m_page, -s);
        m_page += " 0 ";
        appendNumber(m_page, m_media.height());
        m_page += " cm\n";
    }

    static quint64 nextId()
    {
        static std::atomic<quint64> last{0};
        return ++last;
    }

    QSizeF m_size, m_media;
    quint64 m_id;                                  // the document tells the engines' pages apart by it
    std::shared_ptr<pdf::FaceTables> m_faceTables; // shared with the engines beside it (or null)
    std::string m_page;
    PdfPageData m_taken; // what the page shows first, the page's names

    // The painter's state.
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    bool m_opaqueBackground = false, m_plainComposition = true, m_opaque = true;
    bool m_clipEnabled = false;
    std::vector<QPainterPath> m_clips;
    int m_clipVersion = 0, m_clipCounter = 0;

    // What the page description has set.
    bool m_inText = false;
    bool m_lineSet = false; // the text object's line matrix, at
    double m_lineX = 0, m_lineY = 0;
    std::string m_segment;
    int m_pageClip = 0;
    QColor m_fill, m_stroke;
    double m_lineWidth = -1;
    int m_cap = -1, m_join = -1;
    int m_font = -1;
    double m_fontSize = 0;

    std::vector<int> m_faceGlyphs; // each face's glyph count
    std::map<QString, int> m_faceKeys;
    std::vector<FontSize> m_sizes;
    std::vector<std::pair<QRawFont, int>> m_fontCache;
    QHash<std::pair<QString, QFont>, QList<Shaped>> m_shaped;
};

// The document's side: the objects written, the pages waiting for their
// deflated descriptions, and the fonts of the whole file.
struct PdfDocument::Data {
    // A face of the file and a face at one size (a font resource).
    using Face = PdfPageData::Face;
    struct Size : PdfPageData::Size {
        std::vector<double> widths; // thousandths of the em, -1 until used
    };
    // An engine's faces and sizes, and the file's resource of each of its
    // sizes (-1 until a page names it).
    struct Engine {
        std::vector<PdfPageData::Face> faces;
        std::vector<PdfPageData::Size> sizes;
        std::vector<int> resources;
    };

    Data(QIODevice *out, const QSizeF &media) : m_out(out), m_media(media)
    {
        m_offsets.assign(kFirstFree, 0);
        write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    }

    void addPage(PdfPageData &page)
    {
        Engine &engine = m_engines[page.device];
        for (PdfPageData::Face &face : page.faces)
            engine.faces.push_back(std::move(face));
        for (const PdfPageData::Size &size : page.sizes) {
            engine.sizes.push_back(size);
            engine.resources.push_back(-1);
        }
        // The file's resources in the order its pages first name them.
        bool renumbered = false;
        for (const PdfPageData::Name &name : page.names) {
            int &resource = engine.resources[size_t(name.size)];
            if (resource < 0)
                resource = sizeResource(engine, name.size);
            renumbered = renumbered || resource != name.size;
        }
        for (const PdfPageData::Width &w : page.widths) {
            int &resource = engine.resources[size_t(w.size)];
            if (resource < 0)
                resource = sizeResource(engine, w.size);
            Size &size = m_sizes[size_t(resource)];
            if (size.widths[w.glyph] < 0) {
                size.widths[w.glyph] = w.width;
                m_faces[size_t(size.face)].font->use(w.glyph);
            }
        }
        if (renumbered) {
            if (!page.deflated.isEmpty()) {
                page.description = inflated(page.deflated);
                page.deflated.clear();
                // Never so for what deflated() gave; the page is not lost unsaid.
                if (page.description.empty())
                    m_writeFailed = true;
            }
            renumber(page, engine);
        }
        endPage(std::move(page.description), std::move(page.deflated));
    }

    // The file's resource of an engine's size, made where it is named first.
    int sizeResource(Engine &engine, int index)
    {
        const PdfPageData::Size &size = engine.sizes[size_t(index)];
        PdfPageData::Face &engineFace = engine.faces[size_t(size.face)];
        int face = 0;
        while (face < int(m_faces.size()) && m_faces[size_t(face)].key != engineFace.key)
            ++face;
        if (face == int(m_faces.size()))
            m_faces.push_back({engineFace.key, engineFace.font});
        // The face is the file's now: the engine's copy is not kept.
        engineFace.font.reset();
        for (size_t i = 0; i < m_sizes.size(); ++i)
            if (m_sizes[i].face == face && m_sizes[i].pixelSize == size.pixelSize)
                return int(i);
        const size_t glyphs = size_t(m_faces[size_t(face)].font->glyphCount());
        m_sizes.push_back(Size{{face, size.pixelSize}, std::vector<double>(glyphs, -1)});
        return int(m_sizes.size() - 1);
    }

    // The description's names of font resources as the file numbers them.
    static void renumber(PdfPageData &page, const Engine &engine)
    {
        std::string &text = page.description;
        std::string out;
        out.reserve(text.size() + 16);
        size_t from = 0;
        for (const PdfPageData::Name &name : page.names) {
            out.append(text, from, name.at - from);
            out += std::to_string(engine.resources[size_t(name.size)]);
            from = name.at + std::to_string(name.size).size();
        }
        out.append(text, from, std::string::npos);
        text = std::move(out);
    }

    // `zipped`: the description deflated already (empty: deflated here).
    void endPage(std::string description, QByteArray zipped)
    {
        const int contents = newObject(), page = newObject();
        if (zipped.isEmpty()) {
            m_pending.push_back(PendingPage{contents, m_deflater.deflate(std::move(description))});
        } else {
            std::promise<QByteArray> done;
            done.set_value(std::move(zipped));
            m_pending.push_back(PendingPage{contents, done.get_future()});
        }
        // Room for the threads to deflate pages while the next are painted.
        while (m_pending.size() > 16)
            writeCompressedPage();
        QByteArray media;
        appendNumber(media, m_media.width());
        media += ' ';
        appendNumber(media, m_media.height());
        object(page,
               "<< /Type /Page /Parent " + ref(kPages) + " /MediaBox [0 0 " + media + "] /Resources " + ref(kResources)
                   + " /Contents " + ref(contents) + " >>");
        m_pageObjects.push_back(page);
    }

    bool finish()
    {
        while (!m_pending.empty())
            writeCompressedPage();
        // Fonts: each face embedded once (its file, descriptor and ToUnicode
        // map), a Type 0 font over a CID TrueType font per size it is shown at.
        std::vector<int> descriptors, unicodes;
        std::vector<QByteArray> names;
        for (const Face &face : m_faces) {
            const pdf::EmbeddedFont &f = *face.font;
            const int descriptor = newObject(), file = newObject(), unicode = newObject();
            const QByteArray name = f.baseFont();
            const int flags = 4 | (f.fixedPitch() ? 1 : 0) | (f.italic() ? 64 : 0);
            object(descriptor,
                   "<< /Type /FontDescriptor /FontName /" + name + " /Flags " + QByteArray::number(flags)
                       + " /FontBBox [" + f.boundingBox() + "] /ItalicAngle 0 /Ascent " + QByteArray::number(f.ascent())
                       + " /Descent " + QByteArray::number(f.descent()) + " /CapHeight "
                       + QByteArray::number(f.capHeight()) + " /StemV 80 /FontFile2 " + ref(file) + " >>");
            const QByteArray ttf = f.subsetFile();
            stream(file, "/Length1 " + QByteArray::number(ttf.size()), ttf);
            stream(unicode, QByteArray(), f.toUnicode());
            descriptors.push_back(descriptor);
            unicodes.push_back(unicode);
            names.push_back(name);
        }
        QByteArray fontDict;
        for (size_t i = 0; i < m_sizes.size(); ++i) {
            const Size &size = m_sizes[i];
            const int type0 = newObject(), cid = newObject();
            const QByteArray &name = names[size.face];
            fontDict += "/F" + QByteArray::number(qulonglong(i)) + ' ' + ref(type0) + ' ';
            object(type0,
                   "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts ["
                       + ref(cid) + "] /ToUnicode " + ref(unicodes[size.face]) + " >>");
            object(cid,
                   "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name
                       + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                         " /FontDescriptor "
                       + ref(descriptors[size.face]) + " /DW 0 /W " + pdf::widthsArray(size.widths)
                       + " /CIDToGIDMap /Identity >>");
        }
        object(kResources, "<< /Font << " + fontDict + ">> /ProcSet [/PDF /Text] >>");
        QByteArray kids;
        for (int page : m_pageObjects)
            kids += ref(page) + ' ';
        object(kPages,
               "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(qsizetype(m_pageObjects.size()))
                   + " >>");
        object(kCatalog, "<< /Type /Catalog /Pages " + ref(kPages) + " >>");
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        object(kInfo,
               "<< /Title " + textString(m_title) + " /Creator " + textString(m_creator) + " /Producer "
                   + textString(QStringLiteral("Rp_Corvix")) + " /CreationDate (D:" + now.toLatin1() + ") >>");
        const qint64 xref = m_pos;
        QByteArray table = "xref\n0 " + QByteArray::number(qsizetype(m_offsets.size())) + "\n0000000000 65535 f \n";
        for (size_t n = 1; n < m_offsets.size(); ++n)
            table += QByteArray::number(m_offsets[n]).rightJustified(10, '0') + " 00000 n \n";
        const QByteArray id = QByteArray::number(qHash(m_title) ^ qHash(now), 16).rightJustified(32, '0');
        table += "trailer\n<< /Size " + QByteArray::number(qsizetype(m_offsets.size())) + " /Root " + ref(kCatalog)
            + " /Info " + ref(kInfo) + " /ID [<" + id + "> <" + id + ">] >>\nstartxref\n" + QByteArray::number(xref)
            + "\n%%EOF\n";
        write(table);
        return !m_writeFailed;
    }

    static QByteArray ref(int object) { return QByteArray::number(object) + " 0 R"; }

    int newObject()
    {
        m_offsets.push_back(0);
        return int(m_offsets.size() - 1);
    }

    void object(int number, const QByteArray &body)
    {
        m_offsets[number] = m_pos;
        write(QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n");
    }

    // A stream, deflated.
    void stream(int number, const QByteArray &entries, const QByteArray &data)
    {
        writeStream(number, entries, deflated(data.constData(), size_t(data.size())));
    }

    // Deflated data is never empty (zlib's header and check at least):
    // empty data is a compression that failed.
    void writeStream(int number, const QByteArray &entries, const QByteArray &zipped)
    {
        if (zipped.isEmpty()) {
            m_writeFailed = true;
            return;
        }
        m_offsets[number] = m_pos;
        write(QByteArray::number(number) + " 0 obj\n<< /Length " + QByteArray::number(zipped.size())
              + " /Filter /FlateDecode " + entries + " >>\nstream\n");
        write(zipped);
        write("\nendstream\nendobj\n");
    }

    // Page descriptions are compressed on other threads while the next
    // pages are painted, and written in turn.
    void writeCompressedPage()
    {
        PendingPage page = std::move(m_pending.front());
        m_pending.pop_front();
        if (page.zipped.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            m_deflater.wanted();
        writeStream(page.object, QByteArray(), page.zipped.get());
    }

    void write(const QByteArray &bytes)
    {
        if (m_writeFailed)
            return;
        if (m_out->write(bytes) != bytes.size())
            m_writeFailed = true;
        m_pos += bytes.size();
    }

    QIODevice *m_out;
    QSizeF m_media;
    qint64 m_pos = 0;
    std::vector<qint64> m_offsets;
    std::vector<int> m_pageObjects;
    struct PendingPage {
        int object;
        std::future<QByteArray> zipped;
    };
    std::deque<PendingPage> m_pending;
    PageDeflater m_deflater;
    bool m_writeFailed = false;
    QString m_title, m_creator;

    std::vector<Face> m_faces;
    std::vector<Size> m_sizes;
    std::map<quint64, Engine> m_engines;
};

namespace {

// A device's metrics: pages of `size` points at 72 dots an inch.
int pointMetric(QPaintDevice::PaintDeviceMetric metric, const QSizeF &size)
{
    switch (metric) {
    case QPaintDevice::PdmWidth: return qRound(size.width());
    case QPaintDevice::PdmHeight: return qRound(size.height());
    case QPaintDevice::PdmWidthMM: return qRound(size.width() * 25.4 / 72);
    case QPaintDevice::PdmHeightMM: return qRound(size.height() * 25.4 / 72);
    case QPaintDevice::PdmNumColors: return INT_MAX;
    case QPaintDevice::PdmDepth: return 32;
    case QPaintDevice::PdmDpiX:
    case QPaintDevice::PdmDpiY:
    case QPaintDevice::PdmPhysicalDpiX:
    case QPaintDevice::PdmPhysicalDpiY: return 72;
    case QPaintDevice::PdmDevicePixelRatio: return 1;
    case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    default: return -1;
    }
}

// Pages painted on several threads, handed to the one that writes them in
// their order: a thread takes the next few pages to paint (kRun, one
// hand-over for them) while they are less than kAhead pages ahead of the
// one written, and leaves each in its slot.
class PageRelay {
public:
    static constexpr int kRun = 4;

    explicit PageRelay(int pageCount) : m_count(pageCount) {}

    // The first of the next pages to paint (up to kRun of them), -1 when
    // there are none (or the pages stopped).
    int nextPages()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_waiting;
        m_room.wait(lock, [this] { return m_stop || m_next >= m_count || m_next + kRun <= m_written + kAhead; });
        --m_waiting;
        if (m_stop || m_next >= m_count)
            return -1;
        const int first = m_next;
        m_next += kRun;
        return first;
    }
    int lastPage(int first) const { return qMin(first + kRun, m_count) - 1; }

    void painted(int page, PdfPage done, bool unsupported)
    {
        bool wake;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (unsupported) {
                m_unsupported = m_stop = true;
            } else {
                Slot &slot = m_slots[size_t(page % kAhead)];
                slot.page = std::move(done);
                slot.ready = true;
            }
            wake = m_stop || page == m_wanted;
        }
        if (wake)
            m_ready.notify_one();
    }

    // Page `page` once painted; false when the pages stopped before it.
    bool take(int page, PdfPage *out)
    {
        bool wake;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            Slot &slot = m_slots[size_t(page % kAhead)];
            m_wanted = page;
            m_ready.wait(lock, [&] { return m_stop || slot.ready; });
            m_wanted = -1;
            if (!slot.ready)
                return false;
            *out = std::move(slot.page);
            slot.ready = false;
            m_written = page + 1;
            wake = m_waiting > 0 && m_next + kRun <= m_written + kAhead;
        }
        if (wake)
            m_room.notify_all();
        return true;
    }

    void stop(std::exception_ptr failure = nullptr)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
            if (failure && !m_failure)
                m_failure = failure;
        }
        m_room.notify_all();
        m_ready.notify_one();
    }

    bool unsupported() const { return m_unsupported; }
    // What a painting thread threw, thrown again here.
    void rethrow() const
    {
        if (m_failure)
            std::rethrow_exception(m_failure);
    }

private:
    static constexpr int kAhead = 64 * kRun;
    struct Slot {
        PdfPage page;
        bool ready = false;
    };
    const int m_count;
    std::mutex m_mutex;
    std::condition_variable m_room, m_ready;
    Slot m_slots[kAhead];
    int m_next = 0, m_written = 0;
    int m_wanted = -1; // the page the writer waits for
    int m_waiting = 0; // painting threads waiting for room
    bool m_stop = false, m_unsupported = false;
    std::exception_ptr m_failure;
};

// A painting thread: its own device, painter and page painter. Before its
// first pages it paints the first page and drops it, so that it numbers the
// font resources as the document does (the first page shows them first):
// the pages it deflates are then written as they are.
void paintRelayed(PageRelay &relay, const QSizeF &size, const QSizeF &media,
                  const std::shared_ptr<pdf::FaceTables> &faces, const std::function<PdfPagePainter()> &painterFor)
{
    try {
        PdfPageDevice device(size, media, faces);
        const PdfPagePainter paint = painterFor();
        QPainter painter(&device);
        bool numbered = false;
        for (int first = relay.nextPages(); first >= 0; first = relay.nextPages()) {
            if (!numbered && first > 0) {
                paint(painter, 0);
                device.dropPage();
            }
            numbered = true;
            for (int page = first; page <= relay.lastPage(first); ++page) {
                paint(painter, page);
                relay.painted(page, device.takePage(true), device.unsupported());
            }
        }
    } catch (...) {
        relay.stop(std::current_exception());
    }
}

} // namespace

PdfPageDevice::PdfPageDevice(const QSizeF &size, const QSizeF &mediaSize, std::shared_ptr<pdf::FaceTables> faces)
    : m_engine(std::make_unique<PdfEngine>(size, mediaSize, std::move(faces))), m_size(size)
{}

PdfPageDevice::~PdfPageDevice() = default;

PdfPage PdfPageDevice::takePage(bool deflate)
{
    return m_engine->takePage(deflate);
}

void PdfPageDevice::dropPage()
{
    m_engine->dropPage();
}

bool PdfPageDevice::unsupported() const
{
    return m_engine->m_unsupported;
}

QPaintEngine *PdfPageDevice::paintEngine() const
{
    return m_engine.get();
}

int PdfPageDevice::metric(PaintDeviceMetric metric) const
{
    const int value = pointMetric(metric, m_size);
    return value >= 0 ? value : QPaintDevice::metric(metric);
}

PdfDocument::PdfDocument(QIODevice *out, const QSizeF &mediaSize) : d(std::make_unique<Data>(out, mediaSize)) {}

PdfDocument::~PdfDocument() = default;

void PdfDocument::setTitle(const QString &title)
{
    d->m_title = title;
}

void PdfDocument::setCreator(const QString &creator)
{
    d->m_creator = creator;
}

void PdfDocument::addPage(PdfPage page)
{
    if (page.d)
        d->addPage(*page.d);
}

bool PdfDocument::finish()
{
    return d->finish();
}

bool PdfDocument::writeFailed() const
{
    return d->m_writeFailed;
}

bool paintPdfPages(PdfDocument &document, const QSizeF &size, const QSizeF &mediaSize, int pageCount, int threads,
                   const std::function<PdfPagePainter()> &painterFor, bool *unsupported)
{
    *unsupported = false;
    PageRelay relay(pageCount);
    // The faces' tables copied once for every painter.
    const auto faces = std::make_shared<pdf::FaceTables>();
    std::vector<std::thread> painters;
    try {
        for (int i = 0; i < threads; ++i)
            painters.emplace_back(paintRelayed, std::ref(relay), size, mediaSize, std::cref(faces),
                                  std::cref(painterFor));
    } catch (const std::system_error &) {
        // Fewer threads, or none: then the pages are painted here.
    }
    if (painters.empty()) {
        PdfPageDevice device(size, mediaSize);
        const PdfPagePainter paint = painterFor();
        QPainter painter(&device);
        for (int page = 0; page < pageCount && !document.writeFailed(); ++page) {
            paint(painter, page);
            if (device.unsupported()) {
                *unsupported = true;
                return false;
            }
            document.addPage(device.takePage());
        }
        return !document.writeFailed();
    }
    int written = 0;
    PdfPage page;
    while (written < pageCount && !document.writeFailed() && relay.take(written, &page)) {
        document.addPage(std::move(page));
        ++written;
    }
    relay.stop();
    for (std::thread &t : painters)
        t.join();
    relay.rethrow();
    *unsupported = relay.unsupported();
    return written == pageCount && !document.writeFailed();
}

PdfDevice::PdfDevice(QIODevice *out, const QSizeF &size, const QSizeF &mediaSize)
    : m_pages(size, mediaSize), m_document(out, mediaSize), m_size(size)
{}

PdfDevice::~PdfDevice() = default;

void PdfDevice::setTitle(const QString &title)
{
    m_document.setTitle(title);
}

void PdfDevice::setCreator(const QString &creator)
{
    m_document.setCreator(creator);
}

void PdfDevice::newPage()
{
    m_document.addPage(m_pages.takePage());
}

bool PdfDevice::finish()
{
    m_document.addPage(m_pages.takePage());
    const bool written = m_document.finish();
    return written && !m_pages.unsupported();
}

bool PdfDevice::unsupported() const
{
    return m_pages.unsupported();
}

bool PdfDevice::writeFailed() const
{
    return m_document.writeFailed();
}

QPaintEngine *PdfDevice::paintEngine() const
{
    return m_pages.paintEngine();
}

int PdfDevice::metric(PaintDeviceMetric metric) const
{
    const int value = pointMetric(metric, m_size);
    return value >= 0 ? value : QPaintDevice::metric(metric);
}

bool drawTextOnPdf(QPainter &painter, const QRectF &rect, int flags, const QString &text)
{
    if (!painter.isActive() || !painter.paintEngine() || painter.paintEngine()->type() != kPdfEngineType)
        return false;
    static_cast<PdfEngine *>(painter.paintEngine())->drawText(painter, rect, flags, text);
    return true;
}

bool drawGlyphRunOnPdf(QPainter &painter, const QGlyphRun &run)
{
    if (!painter.isActive() || !painter.paintEngine() || painter.paintEngine()->type() != kPdfEngineType)
        return false;
    auto *engine = static_cast<PdfEngine *>(painter.paintEngine());
    if (painter.hasClipping() || painter.opacity() < 1
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver
        || painter.pen().brush().style() != Qt::SolidPattern) {
        engine->m_unsupported = true;
        return true;
    }
    engine->drawGlyphs(run.rawFont(), run.glyphIndexes(), run.positions(), painter.combinedTransform(),
                       painter.pen().color(), 0);
    return true;
}

} // namespace reportengine
