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
#include <memory>

class QGlyphRun;
class QIODevice;
class QPainter;
class QRectF;

namespace reportengine {

class PdfEngine;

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
    std::unique_ptr<PdfEngine> m_engine;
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
