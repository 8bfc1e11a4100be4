#include "ReportPreview.h"

#include "MsgBox.h"

#include <QComboBox>
#include <climits>
#include <cmath>
#include <QDir>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QShortcut>
#include <QTimer>
#include <QSpinBox>
#include <QLabel>
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace reportengine {

ReportPreview::ReportPreview(const RenderedReport &report, QWidget *parent) : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(report.title.isEmpty() ? QStringLiteral("Vista Previa") : report.title);
    // A long report shows its first page before the rest are laid out
    // (finishPages(), once that page is painted).
    m_layout = std::make_unique<ReportLayout>(m_report, 0, ReportLayout::Extent::FirstPage);
    m_pageCount = m_layout->pagesLaidOut();

    auto *bar = new QHBoxLayout();
    auto button = [&](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        // Enter in the page number jumps there; it never presses a button.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    connect(button(QStringLiteral("first"), QStringLiteral("|<")), &QPushButton::clicked, this, [this] { setPage(0); });
    connect(button(QStringLiteral("previous"), QStringLiteral("<")), &QPushButton::clicked, this,
            [this] { setPage(m_page - 1); });
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("pageLabel"));
    fixPageLabelWidth();
    bar->addWidget(m_pageLabel);
    connect(button(QStringLiteral("next"), QStringLiteral(">")), &QPushButton::clicked, this,
            [this] { setPage(m_page + 1); });
    connect(button(QStringLiteral("last"), QStringLiteral(">|")), &QPushButton::clicked, this,
            [this] { setPage(INT_MAX); }); // the last, once every page is laid out
    // A page typed by its number: a long report is never paged one by one.
    auto *goTo = new QLabel(QStringLiteral("Ir a la página:"), this);
    m_pageNumber = new QSpinBox(this);
    m_pageNumber->setObjectName(QStringLiteral("pageNumber"));
    m_pageNumber->setRange(1, qMax(1, m_pageCount));
    m_pageNumber->setKeyboardTracking(false); // the page changes on Enter, not on each digit
    m_pageNumber->setAccelerated(true);
    goTo->setBuddy(m_pageNumber);
    bar->addWidget(goTo);
    bar->addWidget(m_pageNumber);
    connect(m_pageNumber, &QSpinBox::valueChanged, this, [this](int n) { setPage(n - 1); });
    m_pageNumber->installEventFilter(this);
    // Page keys, wherever the focus is in the preview (the page number box
    // keeps Home and End for its text).
    const struct {
        QKeySequence keys;
        int step; // pages; 0: the first, INT_MAX: the last
    } pageKeys[] = {
        {QKeySequence(Qt::Key_PageDown), 1},  {QKeySequence(Qt::Key_PageUp), -1},
        {QKeySequence(Qt::Key_Home), 0},      {QKeySequence(Qt::CTRL | Qt::Key_Home), 0},
        {QKeySequence(Qt::Key_End), INT_MAX}, {QKeySequence(Qt::CTRL | Qt::Key_End), INT_MAX},
    };
    for (const auto &k : pageKeys) {
        auto *s = new QShortcut(k.keys, this);
        const int step = k.step;
        connect(s, &QShortcut::activated, this, [this, step] {
            if (step == 0)
                setPage(0);
            else if (step == INT_MAX)
                setPage(INT_MAX); // the last, once every page is laid out
            else
                setPage(m_page + step);
        });
    }
    addZoomBox(bar);
    connect(button(QStringLiteral("print"), QStringLiteral("Imprimir")), &QPushButton::clicked, this, [this] {
        QString error;
        if (!printReport(&error) && !error.isEmpty())
            platform::MsgBox(error, vb::vbCritical, QStringLiteral("Aviso al Operador"));
    });
    connect(button(QStringLiteral("export"), QStringLiteral("Exportar")), &QPushButton::clicked, this,
            [this] { askExport(); });
    bar->addStretch();
    connect(button(QStringLiteral("close"), QStringLiteral("Cerrar")), &QPushButton::clicked, this, &QDialog::accept);

    m_view = new QLabel(this);
    m_view->setObjectName(QStringLiteral("page"));
    m_view->installEventFilter(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll);
    // Fits the screen it opens on (a 1366 x 768 screen included).
    const QRect free = screen() ? screen()->availableGeometry() : QRect(0, 0, 1366, 768);
    resize(qMin(900, free.width() - 16), qMin(700, free.height() - 40));
    refresh();
}

void ReportPreview::fixPageLabelWidth()
{
    // As wide as its widest text, "Página 2436 de 2436" in the widest digit:
    // the buttons after it keep their place and the window its width whatever
    // page shows.
    const int digits = int(QString::number(qMax(1, m_pageCount)).size());
    int widest = 0;
    for (char d = '0'; d <= '9'; ++d) {
        const QString n(digits, QLatin1Char(d));
        widest = qMax(widest, m_pageLabel->fontMetrics().horizontalAdvance(QStringLiteral("Página %1 de %1").arg(n)));
    }
    m_pageLabel->setFixedWidth(widest + 2 * m_pageLabel->fontMetrics().averageCharWidth());
    m_pageLabel->setAlignment(Qt::AlignCenter);
}

void ReportPreview::addZoomBox(QHBoxLayout *bar)
{
    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("zoom"));
    for (int z : {50, 75, 100, 150, 200})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z);
    // The whole page in the window, whatever its size.
    m_zoomBox->addItem(QStringLiteral("Página completa"), kFitPage);
    // A landscape page opens at 75 %, so its width shows whole.
    const bool wide = m_layout->landscape();
    m_zoom = wide ? 75 : 100;
    m_zoomBox->setCurrentIndex(wide ? 1 : 2);
    bar->addWidget(m_zoomBox);
    connect(m_zoomBox, &QComboBox::currentIndexChanged, this, [this](int i) {
        const int z = m_zoomBox->itemData(i).toInt();
        if (z == kFitPage)
            fitPage();
        else
            setZoom(z);
    });
}

void ReportPreview::finishPages()
{
    if (m_layout->complete())
        return;
    m_layout->finish();
    m_pageCount = m_layout->pageCount();
    m_pageNumber->setRange(1, qMax(1, m_pageCount));
    fixPageLabelWidth();
    // The page's footer and the page label count every page now.
    refresh();
}

bool ReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    // The first page painted, the rest are laid out.
    if (watched == m_view && event->type() == QEvent::Paint && !m_layout->complete() && !m_finishing) {
        m_finishing = true;
        QTimer::singleShot(0, this, &ReportPreview::finishPages);
    }
    // Enter in the page number goes to that page and hands the keys back to
    // the page: Home and End then page again, as before the jump.
    if (watched == m_pageNumber && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_pageNumber->interpretText();
            m_scroll->setFocus(Qt::OtherFocusReason);
            return true;
        }
    }
    // Ctrl+Home and Ctrl+End page also from the page number box (its text
    // keeps Home and End alone).
    if (watched == m_pageNumber && event->type() == QEvent::ShortcutOverride) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Home || k->key() == Qt::Key_End) && (k->modifiers() & Qt::ControlModifier))
            return true; // left to the preview's page keys
    }
    return QDialog::eventFilter(watched, event);
}

void ReportPreview::keyPressEvent(QKeyEvent *event)
{
    // Enter that reaches the window (after the page number took it) presses
    // no button and does not close the preview.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ReportPreview::setPage(int page)
{
    finishPages();
    m_page = qBound(0, page, qMax(0, m_pageCount - 1));
    refresh();
    // Every page opens at its top, whatever the scroll of the one before.
    m_scroll->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(int percent)
{
    m_fitPage = false;
    applyZoom(qBound(25, percent, 400));
}

void ReportPreview::fitPage()
{
    m_fitPage = true;
    applyZoom(fitPagePercent());
}

int ReportPreview::fitPagePercent() const
{
    // the page at 100 %, from the page as shown
    if (m_image.isNull() || m_zoom <= 0)
        return m_zoom;
    const QSizeF page(m_image.width() * 100.0 / m_zoom, m_image.height() * 100.0 / m_zoom);
    const QSize room = m_scroll->maximumViewportSize() - QSize(4, 4); // no scroll bars then
    if (page.isEmpty() || room.isEmpty())
        return m_zoom;
    return int(std::floor(100.0 * std::min(room.width() / page.width(), room.height() / page.height())));
}

void ReportPreview::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_fitPage)
        applyZoom(fitPagePercent());
}

void ReportPreview::applyZoom(int percent)
{
    m_zoom = qBound(10, percent, 400);
    const int i = m_zoomBox->findData(m_fitPage ? kFitPage : m_zoom);
    if (i >= 0 && i != m_zoomBox->currentIndex()) {
        const QSignalBlocker b(m_zoomBox);
        m_zoomBox->setCurrentIndex(i);
    }
    refresh();
}

void ReportPreview::refresh()
{
    m_image = pageImage(*m_layout, m_page, 96.0 * m_zoom / 100.0);
    m_view->setPixmap(QPixmap::fromImage(m_image));
    m_view->resize(m_image.size());
    m_pageLabel->setText(pageNumberText(m_page + 1, m_layout->pageCount()));
    if (m_pageNumber->value() != m_page + 1) {
        const QSignalBlocker b(m_pageNumber);
        m_pageNumber->setValue(m_page + 1);
    }
}

bool ReportPreview::printReport(QString *error)
{
    finishPages();
    return printWithDialog(*m_layout, QString(), this, error);
}

bool ReportPreview::exportPdf(const QString &file, QString *error)
{
    finishPages();
    return writeReportPdf(*m_layout, file, error);
}

QString ReportPreview::exportFolder()
{
    // The user's documents folder (the home folder when there is none).
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty() && QDir(docs).exists())
        return docs;
    return QDir::homePath();
}

QString ReportPreview::suggestedFileName() const
{
    QString name = m_report.title.trimmed();
    static const QRegularExpression notAllowed(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(notAllowed, QStringLiteral(" "));
    name = name.simplified();
    return (name.isEmpty() ? QStringLiteral("Reporte") : name) + QStringLiteral(".pdf");
}

void ReportPreview::askExport()
{
    QFileDialog dlg(this, QStringLiteral("Exportar"), exportFolder(), QStringLiteral("PDF (*.pdf)"));
    dlg.setObjectName(QStringLiteral("exportDialog"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("pdf"));
    dlg.selectFile(suggestedFileName());
    if (platform::execModal(&dlg) != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return;
    QString error;
    if (!exportPdf(dlg.selectedFiles().first(), &error))
        platform::MsgBox(error, vb::vbCritical, QStringLiteral("Aviso al Operador"));
}

namespace {

// The captions of the print dialog that Qt's Spanish catalogue leaves in
// English.
void enEspanol(QPrintDialog *dlg)
{
    static const struct {
        const char *ingles;
        const char *espanol;
    } kTextos[] = {
        {"Pages", "Páginas"},
        {"Off", "No"},
        {"Long side binding", "Por el lado largo"},
        {"Short side binding", "Por el lado corto"},
        {"Double Sided Printing", "Impresión a doble cara"},
    };
    auto traducido = [](const QString &texto) {
        const QString plano = QString(texto).remove(QLatin1Char('&'));
        for (const auto &t : kTextos)
            if (plano == QLatin1String(t.ingles))
                return QString::fromUtf8(t.espanol);
        return texto;
    };
    for (QAbstractButton *b : dlg->findChildren<QAbstractButton *>())
        b->setText(traducido(b->text()));
    for (QLabel *l : dlg->findChildren<QLabel *>())
        l->setText(traducido(l->text()));
    for (QGroupBox *g : dlg->findChildren<QGroupBox *>())
        g->setTitle(traducido(g->title()));
    for (QComboBox *c : dlg->findChildren<QComboBox *>())
        for (int i = 0; i < c->count(); ++i)
            c->setItemText(i, traducido(c->itemText(i)));
}

} // namespace

bool printWithDialog(const RenderedReport &report, const QString &printerName, QWidget *parent, QString *error)
{
    return printWithDialog(ReportLayout(report), printerName, parent, error);
}

bool printWithDialog(const ReportLayout &layout, const QString &printerName, QWidget *parent, QString *error)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!printerName.trimmed().isEmpty())
        printer.setPrinterName(printerName);
    QPrintDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("printDialog"));
    enEspanol(&dlg);
    if (platform::execModal(&dlg) != QDialog::Accepted)
        return false;
    return paintReport(layout, &printer, error);
}

} // namespace reportengine
