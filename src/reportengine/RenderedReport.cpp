#include "RenderedReport.h"

#include "DocumentReport.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCoreApplication>
#include <QFile>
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
#include <QSaveFile>
#include <QValueAxis>
#include <QCategoryAxis>

namespace reportengine {

namespace {
constexpr double kMargin = 36;
constexpr double kLine = 11;
constexpr double kHeadingLine = 15;
constexpr double kFooter = 20;
constexpr double kLabelMin = 150;
constexpr double kColumnWidth = 72;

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

int headingLines(const RenderedReport &r, int page)
{
    return page == 0 ? int(r.heading.size()) : int(qMin<qsizetype>(2, r.heading.size()));
}
} // namespace

ReportLayout::ReportLayout(const RenderedReport &report) : m_report(report)
{
    m_width = report.landscape ? 842 : 595;
    m_height = report.landscape ? 595 : 842;
    if (report.document) {
        const QSizeF size = documentPageSize(*report.document, 0);
        m_width = size.width();
        m_height = size.height();
        return;
    }
    int line = 0;
    int page = 0;
    const int total = report.lines.size();
    do {
        const double top = kMargin + headingLines(report, page) * kHeadingLine + 8 + kLine + 4;
        const int perPage = qMax(1, int((m_height - kMargin - kFooter - top) / kLine));
        const int count = qMin(perPage, total - line);
        m_tablePages.append({line, count});
        line += count;
        ++page;
    } while (line < total);
}

int ReportLayout::pageCount() const
{
    return m_report.document ? documentPageCount(*m_report.document) : m_tablePages.size() + m_report.charts.size();
}

void ReportLayout::paintPage(QPainter &p, int page) const
{
    if (m_report.document)
        return paintDocumentPage(p, *m_report.document, page);
    p.save();
    if (page < m_tablePages.size())
        paintTablePage(p, page);
    else
        paintChartPage(p, m_report.charts.at(page - m_tablePages.size()));
    paintFooter(p, page);
    p.restore();
}

void ReportLayout::paintFooter(QPainter &p, int page) const
{
    p.setFont(font(7));
    p.setPen(Qt::black);
    const QRectF r(kMargin, m_height - kMargin, m_width - 2 * kMargin, 12);
    p.drawText(r, Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("Página %1 de %2").arg(page + 1).arg(pageCount()));
    p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, m_report.printedAt);
}

void ReportLayout::paintTablePage(QPainter &p, int page) const
{
    const double usable = m_width - 2 * kMargin;
    double y = kMargin;
    p.setPen(Qt::black);
    const int nHeading = headingLines(m_report, page);
    for (int i = 0; i < nHeading; ++i) {
        p.setFont(font(i == 0 ? 12 : i == 1 ? 11 : 8, i < 2));
        p.drawText(QRectF(kMargin, y, usable, kHeadingLine), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(p.font()).elidedText(m_report.heading.at(i), Qt::ElideRight, usable));
        y += kHeadingLine;
    }
    y += 8;
    const int n = m_report.columnTitles.size();
    const double colW = n == 0 ? 0 : qMin(kColumnWidth, (usable - kLabelMin) / n);
    const double labelW = usable - n * colW;
    auto cellRect = [&](int c, double yy) {
        return c == 0 ? QRectF(kMargin, yy, labelW - 4, kLine) : QRectF(kMargin + labelW + (c - 1) * colW, yy, colW - 2, kLine);
    };
    auto drawCells = [&](const QStringList &cells, double yy, double indent) {
        const QFont base = p.font();
        for (int c = 0; c < cells.size() && c <= n; ++c) {
            QRectF r = cellRect(c, yy);
            if (c == 0)
                r.setLeft(r.left() + indent);
            // A value column too narrow for its text gets a smaller font
            // before anything is cut.
            QFont f = base;
            if (c > 0)
                for (int size = base.pixelSize(); size > 5 && QFontMetricsF(f).horizontalAdvance(cells.at(c)) > r.width(); --size)
                    f.setPixelSize(size - 1);
            p.setFont(f);
            p.drawText(r, (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                       QFontMetricsF(f).elidedText(cells.at(c), Qt::ElideRight, r.width()));
        }
        p.setFont(base);
    };
    p.setFont(font(8, true));
    drawCells(QStringList{m_report.labelTitle} + m_report.columnTitles, y, 0);
    y += kLine + 2;
    p.drawLine(QPointF(kMargin, y), QPointF(m_width - kMargin, y));
    y += 2;
    const auto [first, count] = m_tablePages.at(page);
    for (int i = first; i < first + count; ++i) {
        const ReportLine &line = m_report.lines.at(i);
        const bool bold = line.kind != ReportLine::Row;
        p.setFont(font(8, bold));
        if (line.kind == ReportLine::Subtotal || line.kind == ReportLine::Total)
            p.drawLine(QPointF(kMargin + labelW, y), QPointF(m_width - kMargin, y));
        drawCells(line.cells, y, line.level * 8);
        y += kLine;
        if (line.kind == ReportLine::Total)
            p.drawLine(QPointF(kMargin, y), QPointF(m_width - kMargin, y));
    }
}

void ReportLayout::paintChartPage(QPainter &p, const ReportChart &chart) const
{
    const double usable = m_width - 2 * kMargin;
    p.setPen(Qt::black);
    p.setFont(font(12, true));
    p.drawText(QRectF(kMargin, kMargin, usable, kHeadingLine), Qt::AlignLeft | Qt::AlignVCenter,
               m_report.heading.value(0));
    p.setFont(font(11, true));
    p.drawText(QRectF(kMargin, kMargin + kHeadingLine, usable, kHeadingLine), Qt::AlignLeft | Qt::AlignVCenter,
               chart.title);
    const QRectF target(kMargin, kMargin + 2 * kHeadingLine + 8, usable,
                        m_height - 2 * kMargin - 2 * kHeadingLine - kFooter - 8);
    auto *c = new QChart();
    c->setAnimationOptions(QChart::NoAnimation);
    c->legend()->setVisible(chart.kind == QLatin1String("T"));
    c->legend()->setAlignment(Qt::AlignRight);
    c->legend()->setFont(font(7));
    if (chart.kind == QLatin1String("T")) {
        auto *series = new QPieSeries();
        for (int i = 0; i < chart.labels.size(); ++i)
            series->append(chart.labels.at(i), qMax(0.0, chart.values.value(i)));
        c->addSeries(series);
    } else {
        QAbstractSeries *series = nullptr;
        auto *axisX = new QBarCategoryAxis();
        QStringList cats;
        for (const QString &l : chart.labels)
            cats << l.left(14);
        axisX->append(cats);
        auto *axisY = new QValueAxis();
        axisY->setLabelFormat(QStringLiteral("%.0f"));
        double maxV = 0, minV = 0;
        for (double v : chart.values) {
            maxV = qMax(maxV, v);
            minV = qMin(minV, v);
        }
        axisY->setRange(minV, maxV <= minV ? minV + 1 : maxV * 1.05);
        if (chart.kind == QLatin1String("B")) {
            auto *set = new QBarSet(chart.title);
            for (double v : chart.values)
                set->append(v);
            auto *bars = new QBarSeries();
            bars->append(set);
            series = bars;
        } else {
            auto *line = new QLineSeries();
            for (int i = 0; i < chart.values.size(); ++i)
                line->append(i, chart.values.at(i));
            QPen pen(QColor(32, 96, 200));
            pen.setWidthF(3);
            line->setPen(pen);
            series = line;
        }
        c->addSeries(series);
        c->addAxis(axisX, Qt::AlignBottom);
        c->addAxis(axisY, Qt::AlignLeft);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
        axisX->setLabelsAngle(-60);
    }
    QGraphicsScene scene;
    scene.addItem(c); // the scene owns the chart
    c->setGeometry(QRectF(QPointF(0, 0), target.size()));
    QCoreApplication::sendPostedEvents();
    scene.render(&p, target, QRectF(QPointF(0, 0), target.size()));
}

bool paintReport(const RenderedReport &report, QPagedPaintDevice *device, QString *error)
{
    if (report.document)
        return paintDocument(*report.document, device, error);
    const ReportLayout layout(report);
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                      report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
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
    QSaveFile out(pdfFile);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("No se pudo crear el archivo %1: %2").arg(pdfFile, out.errorString());
        return false;
    }
    {
        QPdfWriter writer(&out);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("Rp_Corvix"));
        writer.setTitle(report.title);
        if (!paintReport(report, &writer, error)) {
            out.cancelWriting();
            return false;
        }
    }
    if (out.size() == 0 || !out.commit()) {
        *error = QStringLiteral("No se pudo escribir el archivo %1").arg(pdfFile);
        QFile::remove(pdfFile);
        return false;
    }
    return true;
}

QImage pageImage(const RenderedReport &report, int page, double dpi)
{
    const ReportLayout layout(report);
    const double scale = dpi / 72.0;
    QImage img(int(layout.pageWidth() * scale), int(layout.pageHeight() * scale), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    if (page >= 0 && page < layout.pageCount())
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
    QJsonObject o;
    o.insert(QStringLiteral("format"), kFormat);
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("title"), r.title);
    o.insert(QStringLiteral("heading"), toArray(r.heading));
    o.insert(QStringLiteral("labelTitle"), r.labelTitle);
    o.insert(QStringLiteral("columnTitles"), toArray(r.columnTitles));
    o.insert(QStringLiteral("printedAt"), r.printedAt);
    o.insert(QStringLiteral("landscape"), r.landscape);
    QJsonArray lines;
    for (const ReportLine &l : r.lines)
        lines.append(QJsonArray{l.kind, l.level, toArray(l.cells)});
    o.insert(QStringLiteral("lines"), lines);
    QJsonArray charts;
    for (const ReportChart &c : r.charts) {
        QJsonArray values;
        for (double v : c.values)
            values.append(v);
        charts.append(QJsonObject{{QStringLiteral("kind"), c.kind},
                                  {QStringLiteral("title"), c.title},
                                  {QStringLiteral("labels"), toArray(c.labels)},
                                  {QStringLiteral("values"), values}});
    }
    o.insert(QStringLiteral("charts"), charts);
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) < 0
        || !out.commit()) {
        *error = QStringLiteral("No se pudo escribir el archivo %1: %2").arg(file, out.errorString());
        return false;
    }
    return true;
}

bool readExportFile(const QString &file, RenderedReport *r, QString *error)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("No se encontró el Reporte: \r\n%1").arg(file);
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll());
    const QJsonObject o = doc.object();
    if (o.value(QStringLiteral("format")).toString() != kFormat || o.value(QStringLiteral("version")).toInt() != 1) {
        *error = QStringLiteral("El archivo %1 no es un reporte exportado válido").arg(file);
        return false;
    }
    RenderedReport out;
    out.title = o.value(QStringLiteral("title")).toString();
    out.heading = toStrings(o.value(QStringLiteral("heading")));
    out.labelTitle = o.value(QStringLiteral("labelTitle")).toString();
    out.columnTitles = toStrings(o.value(QStringLiteral("columnTitles")));
    out.printedAt = o.value(QStringLiteral("printedAt")).toString();
    out.landscape = o.value(QStringLiteral("landscape")).toBool();
    for (const QJsonValue &v : o.value(QStringLiteral("lines")).toArray()) {
        const QJsonArray a = v.toArray();
        out.lines.append(ReportLine{a.at(0).toInt(), a.at(1).toInt(), toStrings(a.at(2))});
    }
    for (const QJsonValue &v : o.value(QStringLiteral("charts")).toArray()) {
        const QJsonObject c = v.toObject();
        ReportChart chart{c.value(QStringLiteral("kind")).toString(), c.value(QStringLiteral("title")).toString(),
                          toStrings(c.value(QStringLiteral("labels"))), {}};
        for (const QJsonValue &x : c.value(QStringLiteral("values")).toArray())
            chart.values.append(x.toDouble());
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
