// A report's lines in bounded memory: a long report's lines go to a
// temporary file and come back as they were appended, through a copy, the
// export file (written and read a line at a time) and the layout.
#include "EngineTestSupport.h"
#include "RenderedReport.h"
#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
