#include "FrmEsperaRpts.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>

// The frames are compiled into the library; a static library needs the
// resource registered explicitly.
static void registrarCuadros()
{
    static const bool hecho = [] {
        Q_INIT_RESOURCE(FrmEsperaRpts);
        return true;
    }();
    Q_UNUSED(hecho);
}

namespace {
// 15 twips a pixel at 96 dpi.
int px(int twips)
{
    return twips / 15;
}
} // namespace

FSS_Status::FSS_Status(QWidget *parent) : QWidget(parent)
{
    registrarCuadros();
    setObjectName(QStringLiteral("FSS_Status1"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    resize(px(9615), px(1695));
    m_lblMsn = new QLabel(QStringLiteral("..."), this);
    m_lblMsn->setObjectName(QStringLiteral("lblMsn"));
    m_lblMsn->setGeometry(px(2925), px(720), px(6345), px(615));
    QFont f(QStringLiteral("Courier New"));
    f.setPointSizeF(8.25);
    f.setBold(true);
    m_lblMsn->setFont(f);
    m_lblMsn->setWordWrap(true);
    for (int n = 1; n <= 14; ++n) {
        for (int i = 0; i < 3; ++i) {
            auto *img = new QLabel(this);
            img->setObjectName(QStringLiteral("Img%1(%2)").arg(n).arg(i));
            const QPixmap pm(QStringLiteral(":/FrmEsperaRpts/Img%1_%2.png").arg(n).arg(i));
            img->setPixmap(pm);
            img->setScaledContents(i > 0);
            img->resize(pm.isNull() ? QSize(px(900), px(1050)) : pm.size());
            img->hide();
            m_img[n][i] = img;
        }
    }
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &FSS_Status::Timer1_Timer);
    m_timer->start();
}

void FSS_Status::Inicializar()
{
    if (Opcion < 1 || Opcion > 14)
        return;
    auto &a = m_img[Opcion];
    a[0]->move(px(1380), px(360));
    a[1]->setGeometry(px(1380), px(360), px(1035), px(1035));
    a[2]->setGeometry(px(1260), px(105), px(1500), px(1500));
    a[0]->show();
}

void FSS_Status::Timer1_Timer()
{
    m_lblMsn->setText(Mensaje);
    if (gStop)
        return;
    if (m_cuadroActual > 2)
        m_cuadroActual = 0;
    if (Opcion >= 1 && Opcion <= 14) {
        for (int i = 0; i < 3; ++i)
            m_img[Opcion][i]->setVisible(i == m_cuadroActual);
    }
    ++m_cuadroActual;
}

int FSS_Status::cuadroVisible(int estilo) const
{
    if (estilo < 1 || estilo > 14)
        return -1;
    for (int i = 0; i < 3; ++i)
        if (m_img[estilo][i]->isVisibleTo(this))
            return i;
    return -1;
}

FrmEsperaRpts::FrmEsperaRpts(QWidget *parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("FrmEsperaRpts"));
    setWindowTitle(QStringLiteral("Cargando Reporte"));
    setModal(false);
    setAutoFillBackground(true);
    setFixedSize(px(8370), px(1575));
    move(px(1095), px(1605));
    m_status = new FSS_Status(this);
    m_status->setGeometry(px(120), px(240), px(8055), px(1215));
    m_frame1 = new QFrame(this);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    m_frame1->setGeometry(px(7920), px(120), px(225), px(315));
    m_frame1->setAutoFillBackground(true);
    QPalette pal = m_frame1->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_frame1->setPalette(pal);
    m_lblMinimizar = new QLabel(QStringLiteral("_"), m_frame1);
    m_lblMinimizar->setObjectName(QStringLiteral("lblMinimizar"));
    m_lblMinimizar->setToolTip(QStringLiteral("Minimizar"));
    m_lblMinimizar->setGeometry(px(60), px(60), qMax(px(75), 8), px(210));
    m_lblMinimizar->setCursor(Qt::PointingHandCursor);
    m_lblMinimizar->installEventFilter(this);
    // It steps aside as soon as anything else is shown: the preview, the
    // print dialog or a message box (the report is ready or needs the operator).
    qApp->installEventFilter(this);
    Form_Load();
}

void FrmEsperaRpts::Form_Load()
{
    raise();
    QCoreApplication::processEvents();
    m_status->Opcion = 1;
    m_status->Inicializar();
    m_status->Mensaje = QStringLiteral("Cargando Reporte, espere por favor");
    m_status->Timer1_Timer();
}

void FrmEsperaRpts::lblMinimizar_Click()
{
    // Out of the way while the request goes on (a frameless tool window has
    // no place in the task bar to be restored from).
    hide();
}

bool FrmEsperaRpts::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_lblMinimizar && event->type() == QEvent::MouseButtonRelease) {
        lblMinimizar_Click();
        return true;
    }
    if (event->type() == QEvent::Show && watched != this && watched->isWidgetType() && isVisible()) {
        const auto *w = static_cast<QWidget *>(watched);
        const Qt::WindowType tipo = w->windowType();
        if (w->isWindow() && tipo != Qt::ToolTip && tipo != Qt::Popup && tipo != Qt::SplashScreen)
            hide();
    }
    return QDialog::eventFilter(watched, event);
}
