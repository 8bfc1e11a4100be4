/*
 * Runs the poppler command-line tools synchronously through QProcess and parses what they print.
 * Each call waits up to 60 seconds, and a failed or timed-out tool leaves an empty result rather
 * than an error. pdfPageCount is built on pdfInfo. pdfPageImage writes a PNG into a directory the
 * caller supplies, and colouredPixels then counts the non-grey pixels of that image. sampleReport
 * builds a fixed report whose totals match its rows only at the default of three rows.
 */
#pragma once
// Shared helpers of the engine's tests: PDF text and pixels read back with
// the poppler tools, and a small report model.
#include "TestSupport.h"
#include "RenderedReport.h"

#include <QImage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

namespace enginetest {

// The -layout option keeps the column positions in the text, and "-" makes pdftotext write to
// standard output.
inline QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A field of the document information as pdfinfo shows it ("Pages",
// "Producer", "Page size", ...).
inline QString pdfInfo(const QString &pdf, const QString &field)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    p.waitForFinished(60000);
    // Returns the first line that starts with the field name and a colon, without the prefix and
    // trimmed; "Pages:  2" gives "2".
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    // An empty string means the field was absent or pdfinfo could not be run.
    return QString();
}

inline int pdfPageCount(const QString &pdf)
{
    // An empty field converts to 0, so a PDF that cannot be read reports zero pages.
    return pdfInfo(pdf, QStringLiteral("Pages")).toInt();
}

// Pixels whose colour is clearly not grey.
inline int colouredPixels(const QImage &img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Counts a pixel when its highest and lowest channels differ by more than 60:
            // (200,100,100) differs by 100 and counts, while (130,120,110) differs by 20 and does
            // not.
            if (qMax(c.red(), qMax(c.green(), c.blue())) - qMin(c.red(), qMin(c.green(), c.blue())) > 60)
                ++n;
        }
    return n;
}

inline QImage pdfPageImage(const QString &pdf, int page, const QString &dir, int dpi = 40)
{
    QProcess p;
    const QString prefix = dir + QStringLiteral("/pagina");
    // Giving the same page to -f and -l renders one page, and -singlefile drops the page-number
    // suffix, so the file is named prefix.png; each call overwrites it.
    p.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
             QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), pdf,
             prefix});
    p.waitForFinished(60000);
    // The image is null if pdftoppm produced no file.
    return QImage(prefix + QStringLiteral(".png"));
}

inline reportengine::RenderedReport sampleReport(int rows = 3)
{
    using namespace reportengine;
    RenderedReport r;
    r.title = QStringLiteral("Estadística de Ventas");
    r.heading = {QStringLiteral("Distribuidora Demo"), QStringLiteral("Ventas por Cliente"),
                 QStringLiteral("Parámetros: FECHA_DESDE: 01/01/2024")};
    r.labelTitle = QStringLiteral("Por Cliente");
    r.columnTitles = {QStringLiteral("Cantidad"), QStringLiteral("Valor Venta")};
    r.lines.append(ReportLine{ReportLine::GroupHeader, 0, {QStringLiteral("1 PESOS")}});
    // Both %1 markers take the same zero-padded number, so i=2 gives "C00002 Cliente 00002". The
    // quantities run 1,00 to 3,00, which adds up to the 6,00 subtotal only when rows is 3.
    for (int i = 0; i < rows; ++i)
        r.lines.append(ReportLine{ReportLine::Row,
                                  1,
                                  {QStringLiteral("C%1 Cliente %1").arg(i, 5, 10, QLatin1Char('0')),
                                   QStringLiteral("%1,00").arg(i + 1), QStringLiteral("1.234,50")}});
    r.lines.append(ReportLine{ReportLine::Subtotal,
                              0,
                              {QStringLiteral("Total 1 PESOS"), QStringLiteral("6,00"), QStringLiteral("3.703,50")}});
    r.lines.append(ReportLine{
        ReportLine::Total, 0, {QStringLiteral("Total General"), QStringLiteral("6,00"), QStringLiteral("3.703,50")}});
    r.charts.append(ReportChart{QStringLiteral("B"),
                                QStringLiteral("Gráfico de Barras - Valor Venta"),
                                {QStringLiteral("A"), QStringLiteral("B")},
                                {10, 20}});
    r.printedAt = QStringLiteral("12/12/2026 10:00");
    return r;
}

} // namespace enginetest
