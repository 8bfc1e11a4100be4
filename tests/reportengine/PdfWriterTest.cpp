// The report's own PDF writer: table pages read back with the poppler tools
// (text, pages, pixels against the preview) and checked by qpdf; what it does
// not write goes through Qt's writer.
#include "EngineTestSupport.h"
#include "PdfWriter.h"
#include "RenderedReport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGlyphRun>
#include <QTextLayout>
#include <QLinearGradient>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace reportengine;
using namespace enginetest;

namespace {

// qpdf's structural check of a file: its exit status and what it says.
bool qpdfAccepts(const QString &pdf, QString *said)
{
    QProcess p;
    p.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    p.waitForFinished(60000);
    *said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0
        && said->contains(QStringLiteral("No syntax or stream encoding errors"));
}

// A report of several pages in Spanish: accents, "ñ", "º", "°", signs.
RenderedReport accentedReport()
{
    RenderedReport r;
    r.title = QStringLiteral("Estadística de Ventas");
    r.heading = {QStringLiteral("Distribuidora Ñandú S.A."), QStringLiteral("Ranking por Artículo"),
                 QStringLiteral("Parámetros: FECHA_DESDE: 01/01/2025 FECHA_HASTA: 31/12/2025 · Nº de lista 3")};
    r.labelTitle = QStringLiteral("Por Artículo");
    r.columnTitles = {QStringLiteral("Cantidad"), QStringLiteral("Valor Venta"), QStringLiteral("% Util.")};
    const QStringList names{
        QStringLiteral("Azúcar refinada «Señorío» 1 kg"),  QStringLiteral("Café molido Ñuñoa 500 g"),
        QStringLiteral("Termómetro clínico 42 °C"),        QStringLiteral("Caño galvanizado 3/4\" Nº 2"),
        QStringLiteral("Pingüino de peluche – 1º premio"), QStringLiteral("Agua tónica AVÉ 1½ L")};
    r.lines.append(ReportLine{ReportLine::GroupHeader, 0, {QStringLiteral("1 PESOS")}});
    for (int i = 0; i < 160; ++i)
        r.lines.append(ReportLine{ReportLine::Row,
                                  1,
                                  {QStringLiteral("%1-%2").arg(100000 + i).arg(names.at(i % names.size())),
                                   QStringLiteral("%1,00").arg(i + 1), QStringLiteral("1.%1,50").arg(100 + i, 3),
                                   QStringLiteral("-%1,25").arg(i % 40)}});
    r.lines.append(ReportLine{ReportLine::Subtotal,
                              0,
                              {QStringLiteral("Total 1 PESOS"), QStringLiteral("12.880,00"),
                               QStringLiteral("188.760,00"), QStringLiteral("31,40")}});
    r.lines.append(ReportLine{ReportLine::Total,
                              0,
                              {QStringLiteral("Total General"), QStringLiteral("12.880,00"),
                               QStringLiteral("188.760,00"), QStringLiteral("31,40")}});
    r.printedAt = QStringLiteral("12/12/2026 10:00");
    return r;
}

// The texts of a printed line as pdftotext lays them out: its cells in
// order, blanks between them.
QRegularExpression lineText(const ReportLine &line)
{
    QStringList cells;
    for (const QString &cell : line.cells)
        if (!cell.trimmed().isEmpty())
            cells << QRegularExpression::escape(cell.trimmed());
    return QRegularExpression(cells.join(QStringLiteral("\\s+")));
}

TEST(PdfWriter, TablePagesReadBackAsLaidOutAndPassTheChecks)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("acentos.pdf"));
    const RenderedReport report = accentedReport();
    const ReportLayout layout(report);
    ASSERT_GE(layout.pageCount(), 3);
    QString error;
    ASSERT_TRUE(writeReportPdf(layout, pdf, &error)) << error.toStdString();
    // Written by the engine's own writer, not by Qt's.
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Producer")), QStringLiteral("Rp_Corvix"));
    EXPECT_EQ(pdfInfo(pdf, QStringLiteral("Title")), report.title);
    EXPECT_EQ(pdfPageCount(pdf), layout.pageCount());
    EXPECT_TRUE(pdfInfo(pdf, QStringLiteral("Page size")).startsWith(QStringLiteral("595 x 842 pts (A4)")))
        << pdfInfo(pdf, QStringLiteral("Page size")).toStdString();
    QString said;
    EXPECT_TRUE(qpdfAccepts(pdf, &said)) << said.toStdString();

    const QString text = pdfText(pdf);
    for (const QString &heading : report.heading)
        EXPECT_TRUE(text.contains(heading)) << heading.toStdString();
    for (const ReportLine &line : layout.printedLines())
        EXPECT_TRUE(text.contains(lineText(line))) << line.cells.join(QLatin1Char('|')).toStdString();
    for (int page = 1; page <= layout.pageCount(); ++page)
        EXPECT_TRUE(text.contains(QStringLiteral("Página %1 de %2").arg(page).arg(layout.pageCount())));
    // The column titles on every page.
    EXPECT_EQ(text.count(QStringLiteral("Valor Venta")), layout.pageCount());
}

// Share of the inked pixels (darker than mid-grey) of either image that have
// no inked pixel of the other one at their place or next to it: letters
// smoothed differently by two renderers match, a text or rule a pixel and a
// half away does not.
double unmatchedInk(const QImage &a, const QImage &b)
{
    const int w = qMin(a.width(), b.width()), h = qMin(a.height(), b.height());
    auto inked = [](const QImage &img, int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    auto near = [&](const QImage &img, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h && inked(img, x + dx, y + dy))
                    return true;
        return false;
    };
    qint64 ink = 0, unmatched = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (const auto &[one, other] : {std::pair(&a, &b), std::pair(&b, &a)})
                if (inked(*one, x, y)) {
                    ++ink;
                    unmatched += near(*other, x, y) ? 0 : 1;
                }
    return ink == 0 ? 1 : double(unmatched) / double(ink);
}

TEST(PdfWriter, PagesLookLikeThePreview)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    const RenderedReport report = accentedReport();
    const ReportLayout layout(report);
    QString error;
    ASSERT_TRUE(writeReportPdf(layout, pdf, &error)) << error.toStdString();
    const int last = layout.pageCount() - 1;
    for (int page : {0, 1, last}) {
        const QImage printed = pdfPageImage(pdf, page + 1, dir.path(), 96);
        ASSERT_FALSE(printed.isNull());
        const QImage preview = pageImage(layout, page, 96);
        EXPECT_LE(std::abs(printed.width() - preview.width()), 1);
        EXPECT_LE(std::abs(printed.height() - preview.height()), 1);
        // The same texts and rules at the same places.
        EXPECT_LT(unmatchedInk(printed, preview), 0.01) << "page " << page + 1;
        // Another page (the same headings, other rows) does not match.
        EXPECT_GT(unmatchedInk(printed, pageImage(layout, page == 1 ? 0 : 1, 96)), 0.1) << "page " << page + 1;
    }
}

TEST(PdfWriter, ChartsGoThroughQtsWriter)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    const RenderedReport report = sampleReport(120);
    const ReportLayout layout(report);
    QString error;
    ASSERT_TRUE(writeReportPdf(layout, pdf, &error)) << error.toStdString();
    EXPECT_NE(pdfInfo(pdf, QStringLiteral("Producer")), QStringLiteral("Rp_Corvix"));
    EXPECT_EQ(pdfPageCount(pdf), layout.pageCount());
    EXPECT_GT(colouredPixels(pdfPageImage(pdf, layout.pageCount(), dir.path())), 300);
    EXPECT_TRUE(
        pdfText(pdf).contains(QRegularExpression(QStringLiteral("C00007 Cliente 00007\\s+8,00\\s+1\\.234,50"))));
}

// Every category of a chart is named on its axis, the first and the last
// too, in the line chart (names slanted) as in the bar chart: the chart's
// page changes when either name is another of the same length.
TEST(PdfWriter, ChartsNameEveryCategory)
{
    QStringList names;
    for (const char *n :
         {"Ananas", "Banana", "Cereza", "Damasco", "Frutilla", "Guinda", "Higo", "Kiwi", "Lima", "Mango"})
        names << QStringLiteral("%1 DISTRIBUIDORA DEL SUR").arg(QLatin1String(n));
    auto chartPage = [](const char *kind, const QStringList &labels) {
        RenderedReport report = sampleReport(3);
        report.charts = {ReportChart{
            QLatin1String(kind), QStringLiteral("Gráfico - Valor Venta"), labels, {50, 40, 30, 20, 10, 9, 8, 7, 6, 5}}};
        const ReportLayout layout(report);
        return pageImage(layout, layout.pageCount() - 1, 96);
    };
    auto differing = [](const QImage &a, const QImage &b) {
        int n = 0;
        for (int y = 0; y < qMin(a.height(), b.height()); ++y)
            for (int x = 0; x < qMin(a.width(), b.width()); ++x)
                n += (qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128) ? 1 : 0;
        return n;
    };
    for (const char *kind : {"L", "B"}) {
        const QImage whole = chartPage(kind, names);
        for (const int left : {0, 9}) {
            QStringList without = names; // one name changed
            without[left] = QStringLiteral("Wxyzqw DISTRIBUIDORA DEL SUR");
            EXPECT_GT(differing(whole, chartPage(kind, without)), 50) << kind << ": " << names[left].toStdString();
        }
    }
}

TEST(PdfWriter, UnwritableTargetIsReportedAndNoFileLeft)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("no/existe/r.pdf"));
    QString error;
    EXPECT_FALSE(writeReportPdf(accentedReport(), pdf, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("No se pudo crear el archivo "))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

// A long report's document goes to the file a block at a time: every page
// is there, its last rows included, and it replaces an earlier file.
TEST(PdfWriter, LongReportIsWrittenWholeOverAnEarlierFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("largo.pdf"));
    ASSERT_TRUE(testsupport::writeAll(pdf, QByteArray("an earlier file")));
    RenderedReport r = sampleReport(50000);
    r.charts.clear(); // table pages only: the engine's own writer
    QString error;
    ASSERT_TRUE(writeReportPdf(r, pdf, &error)) << error.toStdString();
    EXPECT_GT(QFileInfo(pdf).size(), 1 << 20); // more than one block
    EXPECT_EQ(pdfPageCount(pdf), ReportLayout(r).pageCount());
    const QString text = pdfText(pdf);
    for (const char *label : {"C00000 Cliente 00000", "C49999 Cliente 49999", "Total General"})
        EXPECT_TRUE(text.contains(QLatin1String(label))) << label;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("largo.pdf")});
}

QFont tableFont()
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(8);
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

// A disk that fills up after `room` bytes.
class FullDisk : public QIODevice {
public:
    explicit FullDisk(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 length) override
    {
        if (length > m_room)
            return -1;
        m_room -= length;
        return length;
    }

private:
    qint64 m_room;
};

// Two pages of text and rules; true when the device finished the file.
bool writeTwoPages(PdfDevice *device)
{
    {
        QPainter p(device);
        p.setFont(tableFont());
        for (int page = 0; page < 2; ++page) {
            if (page > 0)
                device->newPage();
            for (int i = 0; i < 60; ++i)
                p.drawText(QPointF(36, 36 + 12 * i), QStringLiteral("Línea %1 de la página %2").arg(i).arg(page));
            p.drawLine(QPointF(36, 30), QPointF(500, 30));
        }
    }
    return device->finish();
}

TEST(PdfWriter, AWriteThatFailsAnywhereIsReported)
{
    QBuffer whole;
    whole.open(QIODevice::WriteOnly);
    {
        PdfDevice device(&whole, QSizeF(595, 842), QSizeF(595, 842));
        ASSERT_TRUE(writeTwoPages(&device));
    }
    const qint64 size = whole.size();
    // Short at the first write, part-way through, and at the last write.
    for (const qint64 room : {qint64(0), size / 4, size / 2, size - 1}) {
        FullDisk disk(room);
        PdfDevice device(&disk, QSizeF(595, 842), QSizeF(595, 842));
        EXPECT_FALSE(writeTwoPages(&device)) << room << " of " << size;
        EXPECT_TRUE(device.writeFailed()) << room << " of " << size;
        EXPECT_FALSE(device.unsupported());
    }
    // Room for the whole file: written.
    FullDisk disk(size);
    PdfDevice device(&disk, QSizeF(595, 842), QSizeF(595, 842));
    EXPECT_TRUE(writeTwoPages(&device));
    EXPECT_FALSE(device.writeFailed());
}

// Texts drawn again in the same rectangle, font and colour (the headings of
// every page) are written from their first drawing: the file is the one
// QPainter::drawText() gives, byte for byte, whatever the texts (wrapped,
// clipped to a rectangle too small for them, in another colour, a scaled
// painter), and the painter's state after them is as drawText() leaves it.
TEST(PdfWriter, RepeatedTextsAreWrittenAsDrawTextWritesThem)
{
    const auto write = [](bool repeated) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        PdfDevice device(&out, QSizeF(595, 842), QSizeF(595, 842));
        {
            QPainter p(&device);
            const auto text = [&](const QRectF &r, int flags, const QString &t) {
                if (!repeated || !drawTextOnPdf(p, r, flags, t))
                    p.drawText(r, flags, t);
            };
            QFont bold = tableFont();
            bold.setBold(true);
            for (int page = 0; page < 3; ++page) {
                if (page > 0)
                    device.newPage();
                p.setPen(Qt::black);
                p.setFont(bold);
                text(QRectF(36, 36, 500, 15), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     QStringLiteral("Distribuidora Ñandú S.A."));
                text(QRectF(400, 60, 50, 22), Qt::AlignRight | Qt::AlignBottom | Qt::TextWordWrap,
                     QStringLiteral("Valor Venta Año Ant."));
                p.setFont(tableFont());
                text(QRectF(36, 90, 20, 8), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("1.234.567,89"));
                p.drawText(QPointF(36, 110), QStringLiteral("Página %1").arg(page + 1));
                p.setFont(bold);
                p.setPen(Qt::red);
                text(QRectF(36, 36, 500, 15), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                     QStringLiteral("Distribuidora Ñandú S.A."));
                p.save();
                p.scale(2, 2);
                text(QRectF(18, 60, 200, 15), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Señal"));
                p.restore();
                text(QRectF(36, 800, 200, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("12/12/2026 10:00"));
                p.drawLine(QPointF(36, 130), QPointF(500, 130));
            }
        }
        EXPECT_TRUE(device.finish());
        EXPECT_FALSE(device.unsupported());
        // The time the file was made aside.
        static const QRegularExpression made(QStringLiteral("/CreationDate \\([^)]*\\)|/ID \\[[^]]*\\]"));
        return QString::fromLatin1(out.data()).remove(made);
    };
    const QString drawn = write(false);
    EXPECT_EQ(write(true), drawn);
    EXPECT_TRUE(drawn.contains(QStringLiteral("/Type /Page")));
}

// What a page may hold: each case paints on the PDF device and says whether
// the device writes it.
struct Painting {
    const char *name;
    std::function<void(QPainter &)> paint;
    bool written;
    const char *reads = ""; // what pdftotext reads of a written page
};

const Painting kPaintings[] = {
    {"textLinesAndBoxes",
     [](QPainter &p) {
         p.setFont(tableFont());
         p.drawText(QRectF(36, 36, 200, 20), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Año º °"));
         p.drawLine(QPointF(36, 60), QPointF(500, 60));
         p.fillRect(QRectF(36, 70, 50, 10), QColor(200, 200, 200));
         p.drawRect(QRectF(36, 90, 50, 10));
     },
     true, "Año º °"},
    {"textClippedToItsCell",
     [](QPainter &p) {
         p.setFont(tableFont());
         p.drawText(QRectF(36, 36, 20, 8), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("1.234.567,89"));
         // The clip ends with the text it was set for.
         p.drawText(QPointF(300, 300), QStringLiteral("Después"));
     },
     true, "Después"},
    {"scaledPainter",
     [](QPainter &p) {
         p.scale(2, 2);
         p.setFont(tableFont());
         p.drawText(QPointF(20, 20), QStringLiteral("Señal"));
         p.drawEllipse(QRectF(40, 40, 20, 10));
     },
     true, "Señal"},
    {"image",
     [](QPainter &p) {
         QImage img(4, 4, QImage::Format_RGB32);
         img.fill(Qt::red);
         p.drawImage(QPointF(10, 10), img);
     },
     false},
    {"gradient",
     [](QPainter &p) {
         QLinearGradient g(0, 0, 100, 0);
         g.setColorAt(0, Qt::red);
         g.setColorAt(1, Qt::blue);
         p.fillRect(QRectF(10, 10, 100, 20), g);
     },
     false},
    {"transparentText",
     [](QPainter &p) {
         p.setFont(tableFont());
         p.setPen(QColor(0, 0, 0, 100));
         p.drawText(QPointF(20, 20), QStringLiteral("Texto"));
     },
     false},
    {"dashedLine",
     [](QPainter &p) {
         p.setPen(Qt::DashLine);
         p.drawLine(QPointF(10, 10), QPointF(100, 10));
     },
     false},
    {"rotatedText",
     [](QPainter &p) {
         p.setFont(tableFont());
         p.rotate(45);
         p.drawText(QPointF(20, 20), QStringLiteral("Texto"));
     },
     false},
    // The painter passes a glyph run's glyphs on without their text: the
    // device cannot write them (drawGlyphRunOnPdf() does).
    {"glyphRunDrawnByThePainter",
     [](QPainter &p) {
         QTextLayout layout(QStringLiteral("Glifos"), tableFont());
         layout.beginLayout();
         layout.createLine();
         layout.endLayout();
         for (const QGlyphRun &run : layout.glyphRuns())
             p.drawGlyphRun(QPointF(40, 40), run);
     },
     false},
};

class PdfDevicePaintings : public ::testing::TestWithParam<Painting> {};

TEST_P(PdfDevicePaintings, WrittenOrReportedUnsupported)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("p.pdf"));
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    PdfDevice device(&out, QSizeF(595, 842), QSizeF(595, 842));
    {
        QPainter p(&device);
        GetParam().paint(p);
    }
    EXPECT_EQ(device.unsupported(), !GetParam().written);
    EXPECT_EQ(device.finish(), GetParam().written);
    out.close();
    if (!GetParam().written)
        return;
    QString said;
    EXPECT_TRUE(qpdfAccepts(pdf, &said)) << said.toStdString();
    EXPECT_EQ(pdfPageCount(pdf), 1);
    EXPECT_TRUE(pdfText(pdf).contains(QString::fromUtf8(GetParam().reads))) << pdfText(pdf).toStdString();
    // Where Qt's own painting puts it.
    QImage painted(int(595 * 96 / 72.0), int(842 * 96 / 72.0), QImage::Format_RGB32);
    painted.fill(Qt::white);
    {
        QPainter p(&painted);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(96 / 72.0, 96 / 72.0);
        GetParam().paint(p);
    }
    EXPECT_LT(unmatchedInk(pdfPageImage(pdf, 1, dir.path(), 96), painted), 0.02);
}

void PrintTo(const Painting &row, std::ostream *os)
{
    *os << row.name;
}

INSTANTIATE_TEST_SUITE_P(Table, PdfDevicePaintings, ::testing::ValuesIn(kPaintings),
                         [](const auto &info) { return std::string(info.param.name); });

// A PDF written over an earlier one on a disk that is full, by either
// writer (table pages by the engine's own, charts by Qt's): the failure in
// the operator's words, the earlier file as it was and no partial file.
TEST(PdfWriter, FullDiskKeepsTheEarlierFile)
{
    testsupport::DiscoPequeno disco(2 * 1024 * 1024);
    if (!disco.ok())
        GTEST_SKIP() << disco.why().toStdString();
    RenderedReport tabla = accentedReport();
    tabla.charts.clear();
    const RenderedReport conGrafico = sampleReport(40);
    ASSERT_FALSE(conGrafico.charts.isEmpty());
    struct Caso {
        const char *nombre;
        const RenderedReport &reporte;
        QString archivo;
    };
    const Caso casos[] = {
        {"engine's own writer", tabla, disco.file(QStringLiteral("tabla.pdf"))},
        {"Qt's writer", conGrafico, disco.file(QStringLiteral("grafico.pdf"))},
    };
    QMap<QString, QByteArray> antes;
    for (const Caso &c : casos) {
        QString error;
        ASSERT_TRUE(writeReportPdf(c.reporte, c.archivo, &error)) << c.nombre << ": " << error.toStdString();
        antes[c.archivo] = testsupport::readAll(c.archivo);
        ASSERT_FALSE(antes[c.archivo].isEmpty()) << c.nombre;
    }
    ASSERT_TRUE(disco.llenar());
    for (const Caso &c : casos) {
        QString error;
        EXPECT_FALSE(writeReportPdf(c.reporte, c.archivo, &error)) << c.nombre;
        EXPECT_EQ(error, QStringLiteral("No hay espacio en el disco para grabar el archivo %1.").arg(c.archivo))
            << c.nombre;
        EXPECT_EQ(testsupport::readAll(c.archivo), antes[c.archivo]) << c.nombre;
        QStringList quedan = QDir(disco.path()).entryList(QDir::Files);
        quedan.sort();
        EXPECT_EQ(quedan,
                  (QStringList{QStringLiteral("grafico.pdf"), QStringLiteral("relleno"), QStringLiteral("tabla.pdf")}))
            << c.nombre;
    }
}

} // namespace

namespace {

// A file's bytes with the moment it was made (its date and the identifier
// drawn from it) set aside.
QString withoutItsMoment(const QByteArray &file)
{
    static const QRegularExpression made(QStringLiteral("/CreationDate \\([^)]*\\)|/ID \\[[^]]*\\]"));
    return QString::fromLatin1(file).remove(made);
}

// The paper of the report's PDF.
const QSizeF kPaper = QPageSize(QPageSize::A4).size(QPageSize::Point);

// The pages painted one after the other by one painter on a PdfDevice.
QByteArray paintedByOnePainter(const QSizeF &size, int pageCount, const std::function<void(QPainter &, int)> &paint)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    PdfDevice device(&out, size, kPaper);
    device.setTitle(QStringLiteral("Estadística de Ventas"));
    device.setCreator(QStringLiteral("Rp_Corvix"));
    {
        QPainter p(&device);
        for (int page = 0; page < pageCount; ++page) {
            if (page > 0)
                device.newPage();
            paint(p, page);
        }
    }
    EXPECT_TRUE(device.finish());
    return out.data();
}

// The same pages painted on `threads` threads (0: here) and written in order.
QByteArray paintedSideBySide(const QSizeF &size, int pageCount, int threads,
                             const std::function<PdfPagePainter()> &painterFor)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    PdfDocument document(&out, kPaper);
    document.setTitle(QStringLiteral("Estadística de Ventas"));
    document.setCreator(QStringLiteral("Rp_Corvix"));
    bool unsupported = true;
    EXPECT_TRUE(paintPdfPages(document, size, kPaper, pageCount, threads, painterFor, &unsupported));
    EXPECT_FALSE(unsupported);
    EXPECT_TRUE(document.finish());
    return out.data();
}

// Page `page` in faces and sizes that depend on the page: every page shows
// them in another order, and a painter that starts on a later page meets
// them in an order of its own (more than ten font resources: their numbers
// take two digits).
void pageOfManySizes(QPainter &p, int page)
{
    for (int i = 0; i < 6; ++i) {
        QFont f = tableFont();
        f.setPixelSize(6 + (page * 5 + i * 3) % 12);
        f.setBold((page + i) % 3 == 0);
        p.setFont(f);
        p.drawText(QPointF(36, 40 + 30 * i), QStringLiteral("Página %1, renglón %2: Ñandú º").arg(page).arg(i));
        // A text every page repeats, laid out once by each painter.
        drawTextOnPdf(p, QRectF(36, 500, 400, 20), Qt::AlignLeft | Qt::AlignVCenter,
                      QStringLiteral("Distribuidora Ñandú S.A."));
    }
    p.drawLine(QPointF(36, 30), QPointF(500, 30));
}

} // namespace

// Pages painted on several threads, each painter on its own device, make
// the file one painter makes, byte for byte: the font resources numbered
// where the file first names them, each face's glyphs and widths gathered
// from every painter, the pages in their order.
TEST(PdfWriter, PagesPaintedSideBySideMakeTheFileOfOnePainter)
{
    const int pages = 40;
    const QSizeF a4(595, 842);
    const QByteArray one = paintedByOnePainter(a4, pages, pageOfManySizes);
    ASSERT_FALSE(one.isEmpty());
    for (const int threads : {0, 1, 3}) {
        const QByteArray several =
            paintedSideBySide(a4, pages, threads, [] { return PdfPagePainter(pageOfManySizes); });
        EXPECT_EQ(withoutItsMoment(several), withoutItsMoment(one)) << threads << " threads";
    }
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tamanios.pdf"));
    ASSERT_TRUE(
        testsupport::writeAll(pdf, paintedSideBySide(a4, pages, 3, [] { return PdfPagePainter(pageOfManySizes); })));
    QString said;
    EXPECT_TRUE(qpdfAccepts(pdf, &said)) << said.toStdString();
    const QString text = pdfText(pdf);
    for (int page = 0; page < pages; ++page)
        EXPECT_TRUE(text.contains(QStringLiteral("Página %1, renglón 5: Ñandú º").arg(page))) << page;
}

// A report's pages to PDF, painted on as many threads as the machine gives
// (each with its own glyph tables and reader of the lines, those of a long
// report read back from their file), are the pages the layout paints one
// after the other; and so through the program's own call.
TEST(PdfWriter, ReportPagesPaintedSideBySideAreThePagesPaintedInTurn)
{
    RenderedReport r = sampleReport(0);
    r.charts.clear();
    r.lines = ReportLines();
    // Groups whose long names wrap, continued on the pages after their start.
    r.lines.append(ReportLine{ReportLine::GroupHeader, 0, {QStringLiteral("1 PESOS")}});
    for (int group = 0; group < 40; ++group) {
        const QString name = QStringLiteral("Por Artículo: %1 Ñandú de nombre largo que no cabe en una sola línea de "
                                            "la columna de la izquierda del listado de ventas del año")
                                 .arg(group);
        r.lines.append(ReportLine{ReportLine::GroupHeader, 1, {name}});
        for (int i = 0; i < 150; ++i)
            r.lines.append(ReportLine{ReportLine::Row,
                                      2,
                                      {QStringLiteral("2025-%1 C%2").arg(i % 12 + 1, 2, 10, QLatin1Char('0')).arg(i),
                                       QStringLiteral("%1,00").arg(i + group), QStringLiteral("1.234,50")}});
        r.lines.append(ReportLine{ReportLine::Subtotal, 1, {QStringLiteral("Total ") + name, QStringLiteral("9,00")}});
    }
    r.lines.append(ReportLine{ReportLine::Subtotal, 0, {QStringLiteral("Total 1 PESOS"), QStringLiteral("9,00")}});
    r.lines.append(ReportLine{ReportLine::Total, 0, {QStringLiteral("Total General"), QStringLiteral("9,00")}});
    const ReportLayout layout(r);
    ASSERT_GT(layout.pageCount(), 100);
    const QSizeF size(layout.pageWidth(), layout.pageHeight());
    ASSERT_FALSE(layout.landscape()); // the helpers' paper
    const QByteArray inTurn =
        paintedByOnePainter(size, layout.pageCount(), [&layout](QPainter &p, int page) { layout.paintPage(p, page); });
    const QByteArray sideBySide = paintedSideBySide(size, layout.pageCount(), 3, [&layout]() -> PdfPagePainter {
        auto own = std::make_shared<ReportLayout::Painting>(layout.report().lines);
        return [&layout, own](QPainter &p, int page) { layout.paintPage(p, page, *own); };
    });
    EXPECT_EQ(withoutItsMoment(sideBySide), withoutItsMoment(inTurn));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("reporte.pdf"));
    QString error;
    ASSERT_TRUE(writeReportPdf(layout, pdf, &error)) << error.toStdString();
    EXPECT_EQ(withoutItsMoment(testsupport::readAll(pdf)), withoutItsMoment(inTurn));
}

// A page the writer cannot write (an image) among pages painted side by
// side stops the pages, whichever thread painted it: the call says so and
// returns, and the caller writes the document by Qt's writer.
TEST(PdfWriter, AnUnwritablePageAmongPagesPaintedSideBySideStopsThem)
{
    for (const int threads : {0, 3}) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        PdfDocument document(&out, kPaper);
        bool unsupported = false;
        const bool painted = paintPdfPages(
            document, QSizeF(595, 842), kPaper, 60, threads,
            [] {
                return PdfPagePainter([](QPainter &p, int page) {
                    pageOfManySizes(p, page);
                    if (page == 37) {
                        QImage img(4, 4, QImage::Format_RGB32);
                        img.fill(Qt::red);
                        p.drawImage(QPointF(10, 10), img);
                    }
                });
            },
            &unsupported);
        EXPECT_FALSE(painted) << threads << " threads";
        EXPECT_TRUE(unsupported) << threads << " threads";
    }
}
