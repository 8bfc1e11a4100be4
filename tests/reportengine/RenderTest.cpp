/*
 * Tests the report engine's output: a sample report written to PDF, page breaking, the chart page,
 * export files converted to PDF and how that conversion fails, the preview widget and the print
 * dialog. The cell painter is checked against QPainter::drawText() in two ways: the glyphs it
 * shows in a PDF (streams inflated by pdfStreams, parsed by shownGlyphs) and the pixels it paints
 * on images at the preview's zooms. Each painting function takes a QPainter, so the same drawing
 * can run on Qt's QPdfWriter, on the engine's PdfDevice or on a QImage. Dialogs are answered by a
 * lambda given to testsupport::Gancho with platform::setModalHandler; it receives the dialog and
 * returns its result code.
 */
#include "EngineTestSupport.h"
#include "MsgBox.h"
#include "PdfWriter.h"
#include "RenderedReport.h"
#include "ReportPreview.h"
#include "TestSupport.h"

#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QGroupBox>
#include <QTabWidget>
#include <QComboBox>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <tuple>

using namespace reportengine;
using namespace enginetest;

namespace {

TEST(Render, PdfShowsHeadingColumnsRowsAndTotal)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    QString error;
    ASSERT_TRUE(writeReportPdf(sampleReport(), pdf, &error)) << error.toStdString();
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Distribuidora Demo")));
    EXPECT_TRUE(text.contains(QStringLiteral("Parámetros: FECHA_DESDE: 01/01/2024")));
    EXPECT_TRUE(text.contains(QStringLiteral("Valor Venta")));
    // The \s+ lets the extracted text put any spacing between a row's columns; amounts use a comma
    // for decimals and a dot for thousands.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("C00001 Cliente 00001\\s+2,00\\s+1\\.234,50"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Total General\\s+6,00\\s+3\\.703,50"))));
    // The sample report has two pages: the table on page 1 and the chart on page 2.
    EXPECT_TRUE(text.contains(QStringLiteral("Página 1 de 2")));
}

// The streams of a PDF (page contents and fonts), inflated.
QList<QByteArray> pdfStreams(const QByteArray &pdf)
{
    QList<QByteArray> out;
    qsizetype at = 0;
    // "stream\n" is 7 bytes long, so a stream's data starts at at + 7.
    while ((at = pdf.indexOf("stream\n", at)) >= 0) {
        // A match preceded by "end" is the tail of "endstream\n". After each stream the search
        // resumes at its "endstream", so this check stops that keyword being read as a new stream.
        if (at >= 3 && pdf.mid(at - 3, 3) == "end") {
            at += 7;
            continue;
        }
        const qsizetype start = at + 7, end = pdf.indexOf("endstream", start);
        if (end < 0)
            break;
        // qUncompress wants the inflated size first: a generous hint.
        QByteArray zipped("\x00\x10\x00\x00", 4);
        zipped += pdf.mid(start, end - start);
        // PDF Flate streams are zlib data, which qUncompress accepts once the size prefix is
        // added; an uncompressed stream fails to inflate and its raw bytes are kept.
        const QByteArray inflated = qUncompress(zipped);
        out << (inflated.isEmpty() ? pdf.mid(start, end - start) : inflated);
        at = end;
    }
    return out;
}

// Each glyph a page description shows: its font, the transformation it is
// shown with, and where (the sum of the moves from the start of its text).
struct ShownGlyph {
    QByteArray font, matrix, glyph;
    double x = 0, y = 0;
    // Exact ordering on every field, so std::sort gives both paintings the same order before they
    // are compared index by index.
    bool operator<(const ShownGlyph &o) const
    {
        return std::tie(font, matrix, glyph, x, y) < std::tie(o.font, o.matrix, o.glyph, o.x, o.y);
    }
    bool operator==(const ShownGlyph &o) const
    {
        // Positions are equal within 1e-6 points, so rounding in the summed Td moves does not
        // count as a difference.
        return font == o.font && matrix == o.matrix && glyph == o.glyph && std::abs(x - o.x) < 1e-6
            && std::abs(y - o.y) < 1e-6;
    }
};

// Reads each stream line by line. The last " cm" line and the last "Tf" font stay current for the
// glyphs that follow, and "BT" resets the position. Only "x y Td <glyph> Tj" lines of exactly five
// tokens are taken as glyphs, with x and y added to the running position. The result is sorted, so
// the order of drawing does not matter.
QList<ShownGlyph> shownGlyphs(const QList<QByteArray> &streams)
{
    QList<ShownGlyph> out;
    for (const QByteArray &stream : streams) {
        QByteArray font, matrix;
        double x = 0, y = 0;
        for (const QByteArray &line : stream.split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (line.endsWith(" cm"))
                matrix = line;
            else if (parts.size() > 2 && parts.at(2) == "Tf")
                font = parts.at(0) + ' ' + parts.at(1);
            else if (line == "BT")
                x = y = 0;
            else if (parts.size() == 5 && parts.at(2) == "Td" && parts.at(4) == "Tj") {
                x += parts.at(0).toDouble();
                y += parts.at(1).toDouble();
                out.append({font, matrix, parts.at(3), x, y});
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A table font as the layout makes it.
QFont tableFont(int size, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(size);
    f.setBold(bold);
    // PreferNoShaping is set here as it is for the layout's table fonts; a different strategy
    // could place glyphs differently and the comparisons would fail.
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// A painting on an A4 image at `dpi` (the preview's), from points.
QImage previewImage(const std::function<void(QPainter &)> &paint, double dpi, double width = 595)
{
    // A4 is 595 × 842 points. At 96 dpi that is 793 × 1122 pixels (595·96/72 = 793.3, 842·96/72 =
    // 1122.7, truncated). The scale lets paint() work in points.
    QImage img(int(width * dpi / 72), int(842 * dpi / 72), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(dpi / 72, dpi / 72);
    paint(p);
    return img;
}

// A painting on an A4 page of the engine's own PDF writer: its page
// descriptions.
QList<QByteArray> onPdfDevice(const std::function<void(QPainter &)> &paint)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Page described in points, A4 portrait.
    PdfDevice device(&buffer, QSizeF(595, 842), QSizeF(595, 842));
    {
        // The painter lives in its own scope so painting has ended before finish() writes the PDF.
        QPainter p(&device);
        paint(p);
    }
    EXPECT_TRUE(device.finish());
    return pdfStreams(buffer.data());
}

enum class CellsBy { DrawText, CellPainter, CellPainterLines };

// Amounts and labels in the table's fonts and sizes, in cells at uneven
// offsets, drawn by drawText() or by the cell painter (cell by cell, or a
// line of a label and an amount at a time).
void paintCells(QPainter &p, CellsBy by)
{
    const QStringList amounts{
        QStringLiteral("0,00"),        QStringLiteral("7,00"),      QStringLiteral("-258,40"),
        QStringLiteral("29,78"),       QStringLiteral("100"),       QStringLiteral("1.234.567,89"),
        QStringLiteral("-0,01"),       QStringLiteral("12.062,47"), QString(),
        QStringLiteral("Total 1,5 %"), QStringLiteral(" 3,00"),     QStringLiteral("ÁÑ 4,50")};
    const QStringList labels{QStringLiteral("100001-ALIMENTO GATO DON ALFREDO X 1 KG"),
                             QStringLiteral("Total General"),
                             QStringLiteral("  1 PESOS"),
                             QStringLiteral("Año 2024 · Ñandú AV To "),
                             QStringLiteral("C00001 Cliente 00001"),
                             QStringLiteral("Señal «fina» – 3½ ¼ kg")};
    CellPainter cells(p);
    double y = 30.3;
    for (int size : {8, 7, 6})
        for (bool bold : {false, true}) {
            p.setFont(tableFont(size, bold));
            for (int i = 0; i < amounts.size(); ++i) {
                // The last amounts are wider than their cells (clipped).
                const double width = i < 10 ? 61.7 + i * 3.1 : 9.5;
                // Amount cells move 0.37 points per row so they fall at fractional positions.
                // Heights are 11 * size / 8: 11 at size 8, 9.625 at size 7, 8.25 at size 6.
                const QRectF amountCell(300.45 + i * 0.37, y, width, 11 * size / 8.0);
                const QRectF labelCell(36.7, y + i * 0.013, 250.3, 11 * size / 8.0);
                // The labels repeat every six rows (i % 6).
                const QString &label = labels.at(i % labels.size());
                if (by == CellsBy::DrawText) {
                    p.drawText(labelCell, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label);
                    p.drawText(amountCell, Qt::AlignRight | Qt::AlignVCenter, amounts.at(i));
                } else {
                    // In this mode beginLine()/endLine() enclose each pair of a label and an
                    // amount.
                    if (by == CellsBy::CellPainterLines)
                        cells.beginLine();
                    cells.drawLabel(labelCell, label, true);
                    cells.drawAmount(amountCell, amounts.at(i));
                    if (by == CellsBy::CellPainterLines)
                        cells.endLine();
                }
                // 3 sizes × 2 weights × 12 rows = 72 rows; y ends at 30.3 + 72 × 11.13 = 831.66,
                // inside the 842-point page.
                y += 11.13;
            }
        }
}

QList<ShownGlyph> cellsPdf(CellsBy by)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // 300 dpi scaled by 300/72 makes the painter's units points, as on the preview images.
        writer.setResolution(300);
        QPainter p(&writer);
        p.scale(300 / 72.0, 300 / 72.0);
        paintCells(p, by);
    }
    // The buffer is read only after the painter and writer have gone out of scope, so the PDF is
    // complete.
    return shownGlyphs(pdfStreams(buffer.data()));
}

QImage cellsImage(CellsBy by, double dpi)
{
    return previewImage([by](QPainter &p) { paintCells(p, by); }, dpi);
}

TEST(Render, CellPainterDrawsWhatDrawTextDraws)
{
    const QList<ShownGlyph> text = cellsPdf(CellsBy::DrawText);
    // More than 1000 glyphs, so the comparison covers a real amount of text and cannot pass empty.
    ASSERT_GT(text.size(), 1000);
    for (CellsBy by : {CellsBy::CellPainter, CellsBy::CellPainterLines}) {
        // The same glyphs of the same fonts at the same places of the PDF.
        const QList<ShownGlyph> cells = cellsPdf(by);
        // Equal counts are asserted first because the loop below compares the sorted lists by
        // index.
        ASSERT_EQ(text.size(), cells.size());
        int differing = 0;
        for (qsizetype i = 0; i < text.size(); ++i)
            differing += text.at(i) == cells.at(i) ? 0 : 1;
        EXPECT_EQ(differing, 0) << int(by);
        // The same pixels at the preview's zooms.
        for (double dpi : {48.0, 72.0, 96.0, 144.0, 192.0})
            EXPECT_TRUE(cellsImage(CellsBy::DrawText, dpi) == cellsImage(by, dpi)) << int(by) << ", " << dpi << " dpi";
    }
}

// Labels that wrap in their cells (a subtotal's long name in the label
// column), with blanks at either end, words longer than the cell, accents
// and signs, in the table's fonts and sizes, each in a cell of its lines'
// height at uneven offsets: drawn by drawText(), by the cell painter, or by
// the cell painter from where the text engine starts each line (as the
// layout keeps it for the labels of plain characters).
enum class WrappedBy { DrawText, CellPainter, LineStarts };

void paintWrappedLabels(QPainter &p, WrappedBy by)
{
    const QStringList labels{
        QStringLiteral("Total 100001-ALIMENTO GATO DON ALFREDO X 1 KG"),
        QStringLiteral("Total 100217-YERBA MATE SUAVE LA TRANQUERA X 500 G ESTUCHE"),
        QStringLiteral("  1 PESOS"),
        QStringLiteral("Total Año 2024 · Ñandú AV To "),
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ 12"),
        QStringLiteral("Señal «fina» – 3½ ¼ kg-caja/12 unidades, surtido"),
        QStringLiteral("Total C00001 Cliente 00001 Distribuidora del Litoral S.A."),
        QStringLiteral("Total 2 SUCURSAL ROSARIO 30/12/2024 (Santa Fe), depósito central"),
        QString(),
    };
    CellPainter cells(p);
    double y = 20.3;
    for (int size : {8, 7, 6})
        for (bool bold : {false, true}) {
            const QFont f = tableFont(size, bold);
            p.setFont(f);
            for (int i = 0; i < labels.size(); ++i) {
                // Widths run from 70.4 (i = 0) to 180.0 (i = 8). Heights hold 2, 3 or 4 lines in
                // turn; at size 8 that is 22, 33 or 44 points.
                const double width = 70.4 + i * 13.7, height = (i % 3 + 2) * 11 * size / 8.0;
                const QRectF cell(36.7 + i * 0.31, y, width, height);
                const QString &label = labels.at(i);
                if (by == WrappedBy::DrawText) {
                    p.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, label);
                } else if (by == WrappedBy::CellPainter || label.isEmpty()) {
                    cells.drawLabel(cell, label, false);
                } else {
                    LabelLines lines;
                    // Falls back to drawLabel() when the line starts cannot be computed, when the
                    // lines do not fit the cell, or when drawLines() does not draw them. Either
                    // way the result must match drawText().
                    if (!plainLabelLines(f, label, width, &lines) || !lines.within(width, height)
                        || !cells.drawLines(cell, label, lines.starts.data(), int(lines.starts.size())))
                        cells.drawLabel(cell, label, false);
                }
                y += height + 0.13;
            }
        }
}

TEST(Render, CellPainterWrapsLabelsAsDrawTextDoes)
{
    // Builds a painting per mode, so the same closure can be run on the PDF device and on preview
    // images.
    const auto painting = [](WrappedBy by) { return [by](QPainter &p) { paintWrappedLabels(p, by); }; };
    const QList<QByteArray> text = onPdfDevice(painting(WrappedBy::DrawText));
    ASSERT_FALSE(text.isEmpty());
    for (WrappedBy by : {WrappedBy::CellPainter, WrappedBy::LineStarts}) {
        // The same page description, byte for byte, on the engine's writer.
        EXPECT_EQ(onPdfDevice(painting(by)), text) << int(by);
        // The same pixels at the preview's zooms.
        for (double dpi : {48.0, 72.0, 96.0, 144.0, 192.0})
            EXPECT_TRUE(previewImage(painting(WrappedBy::DrawText), dpi) == previewImage(painting(by), dpi))
                << int(by) << ", " << dpi << " dpi";
    }
}

// Footers' page numbers in the footer's font and place on portrait and
// landscape pages, drawn by drawText() or by the cell painter.
void paintPageNumbers(QPainter &p, bool byCellPainter)
{
    p.setFont(tableFont(7));
    CellPainter cells(p);
    double y = 20;
    // 523 and 770 are the page widths less 36 points on each side (595 − 72 and 842 − 72). The
    // right-aligned number ends at x = 559 on portrait pages and at x = 806 on landscape pages.
    for (double width : {523.0, 770.0})
        for (const auto &[page, pages] : {std::pair{1, 1}, {9, 12}, {17, 2436}, {2436, 2436}, {10508, 10508}}) {
            const QRectF r(36, y, width, 12);
            if (byCellPainter)
                cells.drawAmount(r, pageNumberText(page, pages));
            else
                p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, pageNumberText(page, pages));
            y += 23.37;
        }
}

TEST(Render, CellPainterWritesPageNumbersAsDrawTextDoes)
{
    const auto painting = [](bool byCellPainter) {
        return [byCellPainter](QPainter &p) { paintPageNumbers(p, byCellPainter); };
    };
    EXPECT_EQ(onPdfDevice(painting(true)), onPdfDevice(painting(false)));
    for (double dpi : {48.0, 72.0, 96.0, 144.0, 192.0})
        EXPECT_TRUE(previewImage(painting(false), dpi, 842) == previewImage(painting(true), dpi, 842)) << dpi << " dpi";
}

TEST(Render, ManyRowsBreakIntoPagesWithRepeatedHeader)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    QString error;
    // 300 rows are enough to spread the table over several pages.
    const RenderedReport r = sampleReport(300);
    ASSERT_TRUE(writeReportPdf(r, pdf, &error));
    const int pages = ReportLayout(r).pageCount();
    EXPECT_GT(pages, 4);
    EXPECT_EQ(pdfPageCount(pdf), pages);
    // The count only holds if the heading is repeated on each table page and the chart takes
    // exactly one page.
    EXPECT_EQ(pdfText(pdf).count(QStringLiteral("Valor Venta")),
              pages - 1 + 1); // every table page, and the chart title
}

TEST(Render, ChartPageHasColouredPixels)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    QString error;
    ASSERT_TRUE(writeReportPdf(sampleReport(), pdf, &error));
    // Page 2, the chart, must have plenty of coloured pixels; page 1, the table, may have only a
    // few.
    EXPECT_GT(colouredPixels(pdfPageImage(pdf, 2, dir.path())), 300);
    EXPECT_LT(colouredPixels(pdfPageImage(pdf, 1, dir.path())), 50);
}

TEST(ExportFile, ConvertsToTheSamePdfText)
{
    QTemporaryDir dir;
    const QString direct = dir.filePath(QStringLiteral("d.pdf"));
    const QString exported = dir.filePath(QStringLiteral("143005.RPT"));
    const QString converted = dir.filePath(QStringLiteral("c.pdf"));
    QString error;
    ASSERT_TRUE(writeReportPdf(sampleReport(), direct, &error));
    ASSERT_TRUE(writeExportFile(sampleReport(), exported, &error));
    ASSERT_TRUE(exportFileToPdf(exported, converted, &error)) << error.toStdString();
    // Converting the export file must give exactly the text of the PDF written directly from the
    // same report.
    EXPECT_EQ(pdfText(converted), pdfText(direct));
}

struct ConversionFailure {
    const char *name;
    // The value "valid" means a real export file is written with writeExportFile(); any other
    // non-empty value is written as raw bytes.
    QByteArray exportContent; // empty: no export file
    // When true, the PDF target lies in folders that do not exist.
    bool targetInMissingFolder;
    // Prefix the error text must start with; the rest of the message is not checked.
    const char *messageStart;
};

class ExportFileFailures : public ::testing::TestWithParam<ConversionFailure> {};

TEST_P(ExportFileFailures, ReportedAndNoPdfLeft)
{
    QTemporaryDir dir;
    const QString exported = dir.filePath(QStringLiteral("x.RPT"));
    // With empty content no file is created, so the conversion finds no export file.
    if (!GetParam().exportContent.isEmpty()) {
        QString error;
        if (GetParam().exportContent == "valid") {
            ASSERT_TRUE(writeExportFile(sampleReport(), exported, &error));
        } else {
            ASSERT_TRUE(testsupport::writeAll(exported, GetParam().exportContent));
        }
    }
    const QString pdf = GetParam().targetInMissingFolder ? dir.filePath(QStringLiteral("no/existe/x.pdf"))
                                                         : dir.filePath(QStringLiteral("x.pdf"));
    QString error;
    EXPECT_FALSE(exportFileToPdf(exported, pdf, &error));
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(GetParam().messageStart))) << error.toStdString();
    // A failed conversion must not leave a PDF at the target.
    EXPECT_FALSE(QFile::exists(pdf));
}

// Six cases: no export file; JSON with another format; bytes that are not JSON; an object cut off
// inside its lines; text after a complete object; and a valid export file whose target cannot be
// created.
const ConversionFailure kFailures[] = {
    {"missingExportFile", QByteArray(), false, "No se encontró el Reporte: "},
    {"damagedExportFile", QByteArray("{\"format\": \"otro\"}"), false, "El archivo "},
    {"notJson", QByteArray("\x01\x02garbage"), false, "El archivo "},
    {"cutInItsLines",
     QByteArray("{\"charts\":[],\"format\":\"Rp_Corvix exported report\",\"lines\":[[1,0,[\"a\",\"1,00\"]],[1,0,[\"b"),
     false, "El archivo "},
    {"textAfterTheObject",
     QByteArray("{\"charts\":[],\"format\":\"Rp_Corvix exported report\",\"lines\":[],\"version\":1} x"), false,
     "El archivo "},
    {"unwritableTarget", QByteArray("valid"), true, "No se pudo crear el archivo "},
};

// gtest uses this to print a parameter in failure messages, so only the row's name is shown.
void PrintTo(const ConversionFailure &row, std::ostream *os)
{
    *os << row.name;
}

// Each instance is named after its row, as in
// Table/ExportFileFailures.ReportedAndNoPdfLeft/notJson.
INSTANTIATE_TEST_SUITE_P(Table, ExportFileFailures, ::testing::ValuesIn(kFailures),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Preview, PagesZoomAndButtons)
{
    ReportPreview preview(sampleReport(300));
    EXPECT_EQ(preview.pageCount(), ReportLayout(sampleReport(300)).pageCount());
    EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("pageLabel"))->text(),
              QStringLiteral("Página 1 de %1").arg(preview.pageCount()));
    // Width at the starting zoom, used as the baseline for the 200% check.
    const int width100 = preview.shownImage().width();
    preview.setZoom(200);
    // Doubling the zoom must double the width to within 2 pixels of rounding.
    EXPECT_NEAR(preview.shownImage().width(), width100 * 2, 2);
    preview.findChild<QPushButton *>(QStringLiteral("next"))->click();
    // currentPage() counts from 0, so "next" from the first page gives 1, and "last" gives
    // pageCount() − 1.
    EXPECT_EQ(preview.currentPage(), 1);
    preview.findChild<QPushButton *>(QStringLiteral("last"))->click();
    EXPECT_EQ(preview.currentPage(), preview.pageCount() - 1);
    EXPECT_GT(colouredPixels(preview.shownImage()), 300); // the chart page
}

TEST(Preview, ExportButtonWritesPdfChosenInDialog)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("desde_vista.pdf"));
    // The handler checks the dialog's object name, has the file dialog choose the target path and
    // accepts it, as a user would.
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *dlg) {
        EXPECT_EQ(dlg->objectName(), QStringLiteral("exportDialog"));
        auto *fd = qobject_cast<QFileDialog *>(dlg);
        fd->selectFile(pdf);
        return int(QDialog::Accepted);
    });
    ReportPreview preview(sampleReport());
    preview.findChild<QPushButton *>(QStringLiteral("export"))->click();
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("Total General")));
}

TEST(Printer, PrintDialogAcceptedPrintsEveryPage)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("impreso.pdf"));
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *dlg) {
        auto *pd = qobject_cast<QPrintDialog *>(dlg);
        EXPECT_TRUE(pd);
        // Sends the printer's output to a PDF file, so the printed pages can be counted and read.
        pd->printer()->setOutputFormat(QPrinter::PdfFormat);
        pd->printer()->setOutputFileName(out);
        return int(QDialog::Accepted);
    });
    QString error;
    EXPECT_TRUE(printWithDialog(sampleReport(), QString(), nullptr, &error)) << error.toStdString();
    // Two pages, the table and the chart, so every page was printed.
    EXPECT_EQ(pdfPageCount(out), 2);
    EXPECT_TRUE(pdfText(out).contains(QStringLiteral("Distribuidora Demo")));
}

// The print dialog speaks Spanish: none of its captions is one of Qt's
// English texts.
TEST(Printer, PrintDialogInSpanish)
{
    QStringList texts;
    // Collects every visible caption: buttons, labels, group boxes, combo box items, tabs and the
    // window title. The dialog is then rejected, so nothing is printed.
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *dlg) {
        for (const QAbstractButton *b : dlg->findChildren<QAbstractButton *>())
            texts << b->text();
        for (const QLabel *l : dlg->findChildren<QLabel *>())
            texts << l->text();
        for (const QGroupBox *g : dlg->findChildren<QGroupBox *>())
            texts << g->title();
        for (const QComboBox *c : dlg->findChildren<QComboBox *>())
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        for (const QTabWidget *t : dlg->findChildren<QTabWidget *>())
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
        texts << dlg->windowTitle();
        return int(QDialog::Rejected);
    });
    QString error;
    EXPECT_FALSE(printWithDialog(sampleReport(), QString(), nullptr, &error));
    // More than 10 texts, so the check below cannot pass because nothing was collected.
    ASSERT_GT(texts.size(), 10);
    for (const char *english : {"Pages", "Off", "Long side binding", "Short side binding", "Double Sided Printing",
                                "Print", "Cancel", "Copies", "Options", "Properties"})
        for (const QString &t : texts)
            EXPECT_NE(QString(t).remove(QLatin1Char('&')), QLatin1String(english)) << texts.join(" | ").toStdString();
    // Besides not being English, the captions must include the Spanish word for pages.
    EXPECT_TRUE(texts.contains(QStringLiteral("Páginas"))) << texts.join(" | ").toStdString();
}

TEST(Printer, CancelledDialogPrintsNothingAndIsNoError)
{
    testsupport::Gancho modal(&platform::setModalHandler, [](QDialog *) { return int(QDialog::Rejected); });
    QString error;
    EXPECT_FALSE(printWithDialog(sampleReport(), QString(), nullptr, &error));
    // A cancelled dialog returns false with an empty error; an empty error is what tells a
    // cancellation from a failure.
    EXPECT_TRUE(error.isEmpty());
}

} // namespace
