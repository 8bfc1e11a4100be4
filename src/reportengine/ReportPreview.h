#pragma once
// The preview window: the report's pages with page buttons, a page number to
// jump to, page keys, zoom, print and export to PDF.
#include "RenderedReport.h"

#include <QDialog>
#include <QImage>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSpinBox;

namespace reportengine {

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(const RenderedReport &report, QWidget *parent = nullptr);

    // The pages that can be shown: a long report's first ones until the rest
    // are laid out (finishPages(), soon after the first page is painted, or
    // when another page, the printer or the export asks for them).
    int pageCount() const { return m_pageCount; }
    bool pagesCounted() const { return m_layout->complete(); }
    void finishPages();
    int currentPage() const { return m_page; }
    void setPage(int page);
    void setZoom(int percent);
    // The whole page in the window (kept while the window is resized).
    void fitPage();
    bool fitsPage() const { return m_fitPage; }
    int zoom() const { return m_zoom; }
    // The page as shown.
    QImage shownImage() const { return m_image; }
    // Prints through the print dialog; false when cancelled or failed.
    bool printReport(QString *error);
    // Writes the report as PDF (the export button asks for the file).
    bool exportPdf(const QString &file, QString *error);
    // Where "Exportar" opens: the user's documents folder.
    static QString exportFolder();
    // The file name "Exportar" proposes: the report's title.
    QString suggestedFileName() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void askExport();
    void addZoomBox(QHBoxLayout *bar);
    // The page label as wide as its widest text, for the report's page count.
    void fixPageLabelWidth();
    void applyZoom(int percent);
    int fitPagePercent() const;
    static constexpr int kFitPage = -1; // the zoom box's "Página completa"
    bool m_fitPage = false;
    bool m_finishing = false; // the rest of the pages on their way
    RenderedReport m_report;
    std::unique_ptr<ReportLayout> m_layout; // of m_report, laid out once
    int m_pageCount = 0;
    int m_page = 0;
    int m_zoom = 100;
    QImage m_image;
    QLabel *m_pageLabel = nullptr;
    QSpinBox *m_pageNumber = nullptr;
    QLabel *m_view = nullptr;
    QComboBox *m_zoomBox = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// Sends a report to a printer chosen in the print dialog (printer name
// preselected when given). Cancelling is not a failure.
bool printWithDialog(const RenderedReport &report, const QString &printerName, QWidget *parent, QString *error);
bool printWithDialog(const ReportLayout &layout, const QString &printerName, QWidget *parent, QString *error);

} // namespace reportengine
