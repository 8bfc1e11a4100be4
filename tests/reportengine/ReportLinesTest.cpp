// A report's lines in bounded memory: a long report's lines go to a
// temporary file and come back as they were appended, through a copy, the
// export file (written and read a line at a time) and the layout.
#include "EngineTestSupport.h"
#include "RenderedReport.h"
#include "ReportPreview.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QImage>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <thread>
#include <vector>

using namespace reportengine;

namespace {

// Line i of a long monthly detail: a header, twelve months and a subtotal
// per article, texts with accents, "ñ", a quote and an empty cell.
ReportLine lineNo(int i)
{
    const int article = i / 14, at = i % 14;
    const QString name = QStringLiteral("%1 Año Ñandú \"%2\" ").arg(article, 6, 10, QLatin1Char('0')).arg(i % 7);
    if (at == 0)
        return ReportLine{ReportLine::GroupHeader, 1, {QStringLiteral("Por Artículo: ") + name}};
    const QStringList amounts{QString::number(i) + QStringLiteral(",50"), QString(),
                              QStringLiteral("1.234.567,8") + QString::number(at % 10)};
    if (at == 13)
        return ReportLine{ReportLine::Subtotal, 1, QStringList{QStringLiteral("Total ") + name} + amounts};
    return ReportLine{ReportLine::Row, 2,
                      QStringList{QStringLiteral("2025-%1").arg(at, 2, 10, QLatin1Char('0'))} + amounts};
}

// Enough lines to pass the memory budget.
constexpr int kLongReport = 140000;

RenderedReport longReport()
{
    RenderedReport r;
    r.title = QStringLiteral("Ranking");
    r.heading = QStringList{QStringLiteral("Distribuidora Demo"), QStringLiteral("Resumen Mensual")};
    r.labelTitle = QStringLiteral("Artículo");
    r.columnTitles = QStringList{QStringLiteral("Cantidad"), QStringLiteral("Costo"), QStringLiteral("Venta")};
    r.printedAt = QStringLiteral("15/01/2026 10:00");
    for (int i = 0; i < kLongReport; ++i)
        r.lines.append(lineNo(i));
    r.lines.append(ReportLine{ReportLine::Total, 0, {QStringLiteral("Total General"), QStringLiteral("1,00")}});
    return r;
}

void expectLongReportLines(const ReportLines &lines)
{
    ASSERT_EQ(lines.size(), kLongReport + 1);
    for (int i = 0; i < kLongReport; ++i)
        ASSERT_EQ(lines.at(i), lineNo(i)) << "line " << i;
    EXPECT_EQ(lines.last().kind, ReportLine::Total);
}

} // namespace

TEST(ReportLines, LongReportGoesToAFileAndComesBackAsAppended)
{
    const RenderedReport r = longReport();
    EXPECT_TRUE(r.lines.packed());
    expectLongReportLines(r.lines);
    int counted = 0;
    for (const ReportLine &l : r.lines)
        counted += l.kind == ReportLine::GroupHeader;
    EXPECT_EQ(counted, kLongReport / 14);

    // A copy shares the lines; appending to it leaves the original alone.
    RenderedReport copy = r;
    copy.lines.append(ReportLine{ReportLine::Row, 0, {QStringLiteral("otra")}});
    EXPECT_EQ(copy.lines.size(), kLongReport + 2);
    EXPECT_EQ(copy.lines.last().cells, QStringList{QStringLiteral("otra")});
    expectLongReportLines(r.lines);

    // A short report stays as it is.
    const ReportLines few{lineNo(0), lineNo(1)};
    EXPECT_FALSE(few.packed());
    EXPECT_EQ(few.at(1), lineNo(1));
}

// Lines prepared in chunks (as the builder's threads write them) and
// appended a chunk at a time read as the same lines appended one by one:
// chunks that keep their lines and chunks that keep only their bytes, while
// the lines are kept as they are, across the moment they are packed, and
// packed from the first when the lines expected pass the budget anyway. A
// short report stays as it is.
TEST(ReportLines, PreparedChunksReadAsTheLinesAppendedOneByOne)
{
    const struct {
        const char *name;
        int lines, chunk;
        bool expected; // expect() told the lines and cells before
        bool dropped;  // the chunks keep only their packed bytes
    } cases[] = {
        {"short, kept", 40, 7, false, false},
        {"short, bytes only", 40, 16, true, true},
        {"long, packed on the way", kLongReport, 1000, false, false},
        {"long, bytes only before they pack", kLongReport, 333, false, true},
        {"long, packed from the first", kLongReport, 1024, true, true},
    };
    for (const auto &c : cases) {
        ReportLines oneByOne, chunked;
        qint64 cells = 0;
        for (int i = 0; i < c.lines; ++i) {
            oneByOne.append(lineNo(i));
            cells += lineNo(i).cells.size();
        }
        if (c.expected)
            chunked.expect(c.lines, cells);
        EXPECT_EQ(chunked.packed(), c.expected && c.lines == kLongReport) << c.name;
        for (int first = 0; first < c.lines; first += c.chunk) {
            ReportLines::Prepared chunk;
            if (c.dropped)
                chunk.dropLines();
            for (int i = first; i < qMin(c.lines, first + c.chunk); ++i)
                chunk.add(lineNo(i));
            ASSERT_EQ(chunk.size(), qMin(c.lines, first + c.chunk) - first) << c.name;
            chunked.append(std::move(chunk));
        }
        EXPECT_EQ(chunked.packed(), oneByOne.packed()) << c.name;
        ASSERT_EQ(chunked.size(), c.lines) << c.name;
        for (int i = 0; i < c.lines; ++i)
            ASSERT_EQ(chunked.at(i), lineNo(i)) << c.name << ", line " << i;
    }
}

TEST(ReportLines, LongReportThroughTheExportFileAndTheLayout)
{
    const RenderedReport r = longReport();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("largo.rpt"));
    QString error;
    ASSERT_TRUE(writeExportFile(r, file, &error)) << error.toStdString();
    RenderedReport back;
    ASSERT_TRUE(readExportFile(file, &back, &error)) << error.toStdString();
    expectLongReportLines(back.lines);
    EXPECT_EQ(back.heading, r.heading);
    EXPECT_EQ(back.columnTitles, r.columnTitles);

    // The layout's printed lines: months in words, every line kept.
    const ReportLayout layout(back);
    ASSERT_EQ(layout.printedLines().size(), kLongReport + 1);
    EXPECT_EQ(layout.printedLines().at(1).cells.at(0), QStringLiteral("Enero 2025"));
    EXPECT_EQ(layout.printedLines().at(kLongReport - 1), lineNo(kLongReport - 1));
    EXPECT_GT(layout.pageCount(), kLongReport / 80);
}

// The export file written a line at a time is the compact text of the whole
// object, as files written before hold it, and reads back the same.
TEST(ReportLines, ExportFileIsTheWholeObjectsText)
{
    RenderedReport r = enginetest::sampleReport(5);
    QJsonObject o;
    o.insert(QStringLiteral("format"), QStringLiteral("Rp_Corvix exported report"));
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("title"), r.title);
    o.insert(QStringLiteral("heading"), QJsonArray::fromStringList(r.heading));
    o.insert(QStringLiteral("labelTitle"), r.labelTitle);
    o.insert(QStringLiteral("columnTitles"), QJsonArray::fromStringList(r.columnTitles));
    o.insert(QStringLiteral("printedAt"), r.printedAt);
    o.insert(QStringLiteral("landscape"), r.landscape);
    QJsonArray lines;
    for (const ReportLine &l : r.lines)
        lines.append(QJsonArray{l.kind, l.level, QJsonArray::fromStringList(l.cells)});
    o.insert(QStringLiteral("lines"), lines);
    QJsonArray charts;
    for (const ReportChart &c : r.charts) {
        QJsonArray values;
        for (double v : c.values)
            values.append(v);
        QJsonObject chart{{QStringLiteral("kind"), c.kind},
                          {QStringLiteral("title"), c.title},
                          {QStringLiteral("labels"), QJsonArray::fromStringList(c.labels)},
                          {QStringLiteral("values"), values}};
        if (c.rest >= 0)
            chart.insert(QStringLiteral("rest"), c.rest);
        charts.append(chart);
    }
    o.insert(QStringLiteral("charts"), charts);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("x.rpt"));
    QString error;
    ASSERT_TRUE(writeExportFile(r, file, &error));
    EXPECT_EQ(testsupport::readAll(file), QJsonDocument(o).toJson(QJsonDocument::Compact));

    // The same object laid out otherwise (blanks, another order) reads the same.
    const QString spaced = dir.filePath(QStringLiteral("y.rpt"));
    ASSERT_TRUE(testsupport::writeAll(spaced, QJsonDocument(o).toJson(QJsonDocument::Indented)));
    RenderedReport a, b;
    ASSERT_TRUE(readExportFile(file, &a, &error));
    ASSERT_TRUE(readExportFile(spaced, &b, &error)) << error.toStdString();
    ASSERT_EQ(a.lines.size(), r.lines.size());
    for (int i = 0; i < r.lines.size(); ++i) {
        EXPECT_EQ(a.lines.at(i), r.lines.at(i));
        EXPECT_EQ(b.lines.at(i), r.lines.at(i));
    }
    EXPECT_EQ(b.charts.size(), r.charts.size());
    EXPECT_EQ(b.title, r.title);
}

// Cursors on several threads read a long report's lines (in its temporary
// file) at once, each as they were appended, while the lines' own reading
// goes on beside them.
TEST(ReportLines, CursorsOnSeveralThreadsReadTheLinesAsAppended)
{
    const RenderedReport r = longReport();
    ASSERT_TRUE(r.lines.packed());
    constexpr int kThreads = 4;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&r, &wrong, t] {
            ReportLines::Cursor cursor(r.lines);
            // Each thread its own stretch forwards, then a few lines back
            // and far ahead (the block read again).
            const int from = t * kLongReport / kThreads, to = (t + 1) * kLongReport / kThreads;
            for (int i = from; i < to; ++i)
                wrong[size_t(t)] += !(cursor.at(i) == lineNo(i));
            for (const int i : {from, to - 1, kLongReport - 1 - t, t})
                wrong[size_t(t)] += !(cursor.at(i) == lineNo(i));
        });
    for (int i = 0; i < kLongReport; i += 97)
        ASSERT_EQ(r.lines.at(i), lineNo(i));
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

namespace {

// A monthly detail by article, most articles a group of one row of its own
// name (printed as that row, its three lines one) so that the stretches the
// lines are measured in begin at every line of such groups; others without
// rows, with a row of another name or with months; names long enough to
// wrap every so often, headers that pages continue, a currency's group
// around them all.
RenderedReport groupsOfOneRowAndMore(int articles, int columns)
{
    RenderedReport r;
    r.title = QStringLiteral("Ranking");
    r.heading = QStringList{QStringLiteral("Distribuidora Demo"), QStringLiteral("Resumen Mensual")};
    r.labelTitle = QStringLiteral("Artículo");
    for (int c = 0; c < columns; ++c)
        r.columnTitles.append(QStringLiteral("Columna %1").arg(c + 1));
    r.printedAt = QStringLiteral("15/01/2026 10:00");
    const auto amounts = [columns](int i) {
        QStringList out;
        for (int c = 0; c < columns; ++c)
            out.append(c % 3 == 1
                           ? QString()
                           : QStringLiteral("%1.%2,5%3").arg(i % 997).arg(c, 3, 10, QLatin1Char('0')).arg(i % 10));
        return out;
    };
    const auto row = [&](const QString &label, int i) {
        r.lines.append(ReportLine{ReportLine::Row, 2, QStringList{label} + amounts(i)});
    };
    r.lines.append(ReportLine{ReportLine::GroupHeader, 0, {QStringLiteral("Moneda: 1 PESOS")}});
    for (int a = 0; a < articles; ++a) {
        QString name = QStringLiteral("%1 Artículo Ñandú %2").arg(a, 6, 10, QLatin1Char('0')).arg(a % 7);
        if (a % 5 == 0)
            name += QStringLiteral(" con una descripción larga que no entra en la columna de los nombres");
        r.lines.append(ReportLine{ReportLine::GroupHeader, 1, {QStringLiteral("Por Artículo: ") + name}});
        // 25 lines every 8 articles: the stretches' first lines fall on
        // each of them in turn.
        const int kind = a % 8;
        if (kind < 5)
            row(name, a);
        else if (kind == 6)
            row(QStringLiteral("Otro nombre"), a);
        else if (kind == 7)
            for (int m = 1; m <= 3; ++m)
                row(QStringLiteral("2025-%1").arg(m, 2, 10, QLatin1Char('0')), a + m);
        r.lines.append(ReportLine{ReportLine::Subtotal, 1, QStringList{QStringLiteral("Total ") + name} + amounts(a)});
    }
    r.lines.append(ReportLine{ReportLine::Subtotal, 0, QStringList{QStringLiteral("Total 1 PESOS")} + amounts(1)});
    r.lines.append(ReportLine{ReportLine::Total, 0, QStringList{QStringLiteral("Total General")} + amounts(2)});
    return r;
}

// A PDF's bytes without the moment it was written (its date and the
// document's identifier made from it).
QString pdfBytes(const ReportLayout &layout, const QString &file)
{
    QString error;
    EXPECT_TRUE(writeReportPdf(layout, file, &error)) << error.toStdString();
    static const QRegularExpression made(QStringLiteral("/CreationDate \\([^)]*\\)|/ID \\[[^]]*\\]"));
    return QString::fromLatin1(testsupport::readAll(file)).remove(made);
}

} // namespace

// A long report's lines measured by several threads, a stretch each, lay
// out the same pages as one thread measuring them all: the same printed
// lines, the same page breaks and every page the same, whether the lines
// are in memory or in their temporary file, at the table's usual size and
// at a smaller one (many columns).
TEST(ReportLayout, SeveralThreadsLayOutThePagesOneDoes)
{
    struct Case {
        const char *what;
        int articles, columns;
        bool packed, smaller;
    };
    const Case cases[] = {
        {"in memory", 3000, 3, false, false},
        {"in the temporary file", 30000, 3, true, false},
        {"many columns, a smaller size", 1500, 12, false, true},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const RenderedReport r = groupsOfOneRowAndMore(c.articles, c.columns);
        ASSERT_EQ(r.lines.packed(), c.packed);
        const ReportLayout one(r, 1), several(r, 4);
        EXPECT_EQ(several.landscape(), one.landscape());
        EXPECT_EQ(several.tableFontSize(), one.tableFontSize());
        EXPECT_EQ(one.tableFontSize() < 8, c.smaller);
        EXPECT_LT(one.printedLines().size(), r.lines.size()); // groups of one row printed as that row
        ASSERT_EQ(several.printedLines().size(), one.printedLines().size());
        for (int i = 0; i < one.printedLines().size(); ++i)
            ASSERT_EQ(several.printedLines().at(i), one.printedLines().at(i)) << "printed line " << i;
        ASSERT_EQ(several.pageCount(), one.pageCount());
        EXPECT_EQ(pdfBytes(several, dir.filePath(QStringLiteral("several.pdf"))),
                  pdfBytes(one, dir.filePath(QStringLiteral("one.pdf"))));
    }
}

// A long report's layout begun with its first page: that page can be
// painted at once, its footer not counting the pages yet; the rest laid out
// afterwards gives every page (and the PDF) the whole layout gives.
TEST(ReportLayout, FirstPageFirstThenTheRestLayOutThePagesOfTheWhole)
{
    QTemporaryDir dir;
    for (const int articles : {12000, 30000}) {
        SCOPED_TRACE(articles);
        const RenderedReport r = groupsOfOneRowAndMore(articles, 3);
        const ReportLayout whole(r);
        ReportLayout first(r, 0, ReportLayout::Extent::FirstPage);
        ASSERT_FALSE(first.complete());
        EXPECT_EQ(first.pageCount(), 0);
        ASSERT_GE(first.pagesLaidOut(), 1);
        EXPECT_LT(first.pagesLaidOut(), whole.pageCount());
        EXPECT_EQ(pageNumberText(1, first.pageCount()), QStringLiteral("Página 1 de …"));
        const QImage early = pageImage(first, 0, 72);
        EXPECT_NE(early, pageImage(whole, 0, 72)); // the footer's count
        // A PDF asked of it meanwhile has every page.
        EXPECT_EQ(pdfBytes(first, dir.filePath(QStringLiteral("early.pdf"))),
                  pdfBytes(whole, dir.filePath(QStringLiteral("whole.pdf"))));

        first.finish();
        ASSERT_TRUE(first.complete());
        ASSERT_EQ(first.pageCount(), whole.pageCount());
        ASSERT_EQ(first.printedLines().size(), whole.printedLines().size());
        for (const int page : {0, 1, first.pageCount() / 2, first.pageCount() - 1})
            EXPECT_EQ(pageImage(first, page, 72), pageImage(whole, page, 72)) << "page " << page;
        EXPECT_EQ(pdfBytes(first, dir.filePath(QStringLiteral("first.pdf"))),
                  pdfBytes(whole, dir.filePath(QStringLiteral("whole.pdf"))));
    }
    // A short report is laid out whole at once.
    EXPECT_TRUE(ReportLayout(groupsOfOneRowAndMore(100, 3), 0, ReportLayout::Extent::FirstPage).complete());
}

// The preview of a long report shows its first page before the pages are
// counted ("Página 1 de …"), then every page as the whole layout has them.
TEST(ReportLayout, PreviewShowsTheFirstPageThenCountsThePages)
{
    const RenderedReport r = groupsOfOneRowAndMore(12000, 3);
    const ReportLayout whole(r);
    // As the preview opens it: a landscape page at 75 %.
    const double dpi = whole.landscape() ? 72 : 96;
    {
        ReportPreview preview(r);
        EXPECT_FALSE(preview.pagesCounted());
        EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("pageLabel"))->text(), QStringLiteral("Página 1 de …"));
        preview.finishPages();
        EXPECT_TRUE(preview.pagesCounted());
        EXPECT_EQ(preview.pageCount(), whole.pageCount());
        EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("pageLabel"))->text(),
                  pageNumberText(1, whole.pageCount()));
        EXPECT_EQ(preview.shownImage(), pageImage(whole, 0, dpi));
    }
    {
        // The last page asked for before the pages are counted: the report's last.
        ReportPreview preview(r);
        ASSERT_FALSE(preview.pagesCounted());
        preview.findChild<QPushButton *>(QStringLiteral("last"))->click();
        EXPECT_TRUE(preview.pagesCounted());
        EXPECT_EQ(preview.currentPage(), whole.pageCount() - 1);
        EXPECT_EQ(preview.shownImage(), pageImage(whole, whole.pageCount() - 1, dpi));
    }
    {
        // Shown: the pages are counted once the first is painted.
        ReportPreview preview(r);
        preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
        EXPECT_TRUE(QTest::qWaitFor([&] { return preview.pagesCounted(); }));
        EXPECT_EQ(preview.findChild<QLabel *>(QStringLiteral("pageLabel"))->text(),
                  pageNumberText(1, whole.pageCount()));
        EXPECT_EQ(preview.shownImage(), pageImage(whole, 0, dpi));
    }
}
