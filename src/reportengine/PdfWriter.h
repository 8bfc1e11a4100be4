#pragma once
// The report's own PDF writer: a paint device whose pages become PDF page
// descriptions directly, text as one text operator per run of glyphs (not a
// glyph at a time), lines and rectangles as paths, each page compressed at
// zlib's fast level, the fonts embedded as TrueType subsets (Identity-H CID
// fonts with their widths and a ToUnicode map, so the text reads back).
//
// It writes what report pages hold: text in TrueType fonts, lines,
// rectangles and paths in solid colours, clipped to rectangles or paths.
// Anything else (images, gradients, transparency, rotated text, a face that
// is not TrueType, a glyph run given to QPainter::drawGlyphRun() rather than
// to drawGlyphRunOnPdf()) is not written: the device then says so
// (unsupported()) and the caller writes the document by another route.
#include <QPaintDevice>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class QGlyphRun;
class QIODevice;
class QPainter;
class QRectF;

namespace reportengine {

namespace pdf {
class FaceTables;
}
class PdfEngine;
class PdfDocument;
struct PdfPageData;

// A page painted on a PdfPageDevice, ready for a PdfDocument: its
// description and the fonts, sizes and glyphs it shows that its device had
// not shown before.
class PdfPage {
public:
    PdfPage();
    ~PdfPage();
    PdfPage(PdfPage &&) noexcept;
    PdfPage &operator=(PdfPage &&) noexcept;

private:
    friend class PdfEngine;
    friend class PdfDocument;
    std::unique_ptr<PdfPageData> d;
};

// Paints pages one after the other and hands each over whole (takePage()):
// pages painted on several devices, each on a thread of its own, are
// written by one PdfDocument in their order.
class PdfPageDevice : public QPaintDevice {
public:
    // Pages of `size` (points, as the painter draws them) for pages of
    // `mediaSize` points, scaled to fit as a printer's page would be.
    // `faces`: the faces' tables shared with the devices beside this one.
    PdfPageDevice(const QSizeF &size, const QSizeF &mediaSize, std::shared_ptr<pdf::FaceTables> faces = nullptr);
    ~PdfPageDevice() override;
    // Ends the page being painted and starts another one. `deflate`: its
    // description deflated here too (a thread that paints pages beside
    // others), used as it is where the document numbers the page's font
    // resources as this device does.
    PdfPage takePage(bool deflate = false);
    // Drops the page being painted and starts another one; what it showed
    // first (faces, sizes, glyphs) goes with the next page taken. A page
    // painted first and dropped numbers this device's font resources as
    // that page does.
    void dropPage();
    // Something was painted that the writer does not write.
    bool unsupported() const;
    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    std::unique_ptr<PdfEngine> m_engine;
    QSizeF m_size;
};

// The document the pages are written to, in the order they are added: each
// page as it comes (its description deflated by its painter, or else by
// threads of the document's own), the
// fonts, the cross-reference table and the trailer at the end. A face or
// size gets its font resource where a page first shows it, whichever device
// painted that page: the file is the one a single device would give.
class PdfDocument {
public:
    PdfDocument(QIODevice *out, const QSizeF &mediaSize);
    ~PdfDocument();
    void setTitle(const QString &title);
    void setCreator(const QString &creator);
    void addPage(PdfPage page);
    // Writes the fonts, the cross-reference table and the trailer; false
    // when writing failed.
    bool finish();
    bool writeFailed() const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// Paints `pageCount` pages with painters on up to `threads` threads of their
// own (each with its own PdfPageDevice) and adds them to `document` in
// order, the pages painted at most a bounded number ahead of the one
// written (their descriptions deflated by their painters). Each
// thread asks `painterFor` once for the function that paints a page there
// (what it keeps between its pages is its own). Without a thread to spare
// the pages are painted here. False when a page held something the writer
// does not write (*unsupported) or the document could not be written: the
// pages stop there.
using PdfPagePainter = std::function<void(QPainter &painter, int page)>;
bool paintPdfPages(PdfDocument &document, const QSizeF &size, const QSizeF &mediaSize, int pageCount, int threads,
                   const std::function<PdfPagePainter()> &painterFor, bool *unsupported);

class PdfDevice : public QPaintDevice {
public:
    // Pages of `size` (points, as the painter draws them) written on pages
    // of `mediaSize` points, scaled to fit as a printer's page would be.
    PdfDevice(QIODevice *out, const QSizeF &size, const QSizeF &mediaSize);
    ~PdfDevice() override;
    void setTitle(const QString &title);
    void setCreator(const QString &creator);
    // Ends the page being painted and starts another one.
    void newPage();
    // Ends the last page and writes the fonts, the cross-reference table and
    // the trailer; false when writing failed or something was unsupported.
    bool finish();
    // Something was painted that this writer does not write (see above).
    bool unsupported() const;
    // Writing to the output failed.
    bool writeFailed() const;
    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    PdfPageDevice m_pages;
    PdfDocument m_document;
    QSizeF m_size;
};

// Draws a text as QPainter::drawText(rect, flags, text) draws it when the
// painter paints on a PdfDevice; a text drawn again in the same rectangle,
// font, transformation and colour (the headings of every page) is written
// from the glyphs its first drawing gave, without laying it out again.
// False on any other device.
bool drawTextOnPdf(QPainter &painter, const QRectF &rect, int flags, const QString &text);

// Draws a glyph run as QPainter::drawGlyphRun() would (in the painter's pen
// colour and transformation) when the painter paints on a PdfDevice, with
// the run's glyphs and positions as they are; false on any other device.
bool drawGlyphRunOnPdf(QPainter &painter, const QGlyphRun &run);

} // namespace reportengine
