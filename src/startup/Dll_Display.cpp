#include "Dll_Display.h"

#include "Pantalla.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Twelve frames of a turning wheel of dots, drawn once.
QVector<QPixmap> cuadrosAnimacion(const QSize &tam)
{
    QVector<QPixmap> cuadros;
    for (int c = 0; c < 12; ++c) {
        QPixmap pm(tam);
        pm.fill(Qt::white);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(tam.width() / 2.0, tam.height() / 2.0);
        const double radio = qMin(tam.width(), tam.height()) / 2.0 - 8;
        for (int i = 0; i < 12; ++i) {
            const int distancia = (c - i + 12) % 12;
            p.setBrush(QColor(35, 95, 185, 255 - qMin(distancia * 20, 200)));
            p.setPen(Qt::NoPen);
            p.save();
            p.rotate(i * 30.0);
            p.drawEllipse(QPointF(0, -radio), 5 - distancia / 4.0, 5 - distancia / 4.0);
            p.restore();
        }
        cuadros.append(pm);
    }
    return cuadros;
}

QString TextoDeVariant(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    return v.canConvert<QString>() ? v.toString() : QString();
}

} // namespace

Lbf_CtrlDisplay::Lbf_CtrlDisplay(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Lbf_CtrlDisplay"));
    setWindowTitle(QStringLiteral("Procesando Datos"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setFixedSize(pantalla::twips(7845), pantalla::twips(2790));

    QFont fuente(QStringLiteral("MS Sans Serif"), 12);
    fuente.setBold(true);
    for (int i = 0; i < 3; ++i) {
        auto *l = new QLabel(this);
        l->setObjectName(QStringLiteral("LblCtrol(%1)").arg(i));
        l->setAlignment(Qt::AlignCenter);
        l->setFont(fuente);
        l->setGeometry(pantalla::rectTwips(0, 120 + 360 * i, 7815, 290));
        LblCtrol.append(l);
    }
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(pantalla::rectTwips(3480, 1320, 1095, 975));
    CmdDisplayCancelar = new QPushButton(QStringLiteral("&Cancelar "), this);
    CmdDisplayCancelar->setObjectName(QStringLiteral("CmdDisplayCancelar"));
    CmdDisplayCancelar->setGeometry(pantalla::rectTwips(3120, 2400, 1695, 375));
    connect(CmdDisplayCancelar, &QPushButton::clicked, this,
            [this] { CmdDisplayCancelar->setText(QStringLiteral("Abortado")); });
    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &Lbf_CtrlDisplay::Timer1_Timer);
    ImageList1 = cuadrosAnimacion(Image1->size());

    // Load steps: centred, caption of the button, first frame, opacity 200/255.
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
    CmdDisplayCancelar->setText(QStringLiteral("&Cancelar"));
    if (!ImageList1.isEmpty())
        Image1->setPixmap(ImageList1.first());
    setWindowOpacity(200.0 / 255.0);
}

void Lbf_CtrlDisplay::Timer1_Timer()
{
    ++m_contador;
    if (m_contador >= 1 && m_contador <= ImageList1.size())
        Image1->setPixmap(ImageList1.at(m_contador - 1));
    if (m_contador == 12)
        m_contador = 0;
}

Dll_Display::Dll_Display() = default;
Dll_Display::~Dll_Display() = default;

Dll_Display &Dll_Display::compartido()
{
    // Kept to the end of the process; its window goes when the application
    // quits, while the window system is still there.
    static Dll_Display *instancia = [] {
        auto *d = new Dll_Display;
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [d] { d->CartelCerrar(); });
        return d;
    }();
    return *instancia;
}

Lbf_CtrlDisplay *Dll_Display::ventana()
{
    if (!m_ventana)
        m_ventana = std::make_unique<Lbf_CtrlDisplay>();
    return m_ventana.get();
}

void Dll_Display::CartelInicio(const QString &Titulo, bool PermiteCancelar)
{
    Lbf_CtrlDisplay *v = ventana();
    v->Timer1->setInterval(100);
    v->Timer1->start();
    v->setWindowTitle(Titulo);
    v->CmdDisplayCancelar->setVisible(PermiteCancelar);
    v->show();
}

void Dll_Display::CartelMostrar(bool &Cancelado, const std::optional<QVariant> &L1, const std::optional<QVariant> &l2,
                                const std::optional<QVariant> &l3)
{
    Lbf_CtrlDisplay *v = ventana();
    const std::optional<QVariant> *lineas[3] = {&L1, &l2, &l3};
    for (int i = 0; i < 3; ++i)
        if (lineas[i]->has_value())
            v->LblCtrol[i]->setText(TextoDeVariant(**lineas[i]));
    v->repaint();
    Cancelado = v->CmdDisplayCancelar->text() == QLatin1String("Abortado");
    QCoreApplication::processEvents();
}

void Dll_Display::CartelCerrar()
{
    if (!m_ventana)
        return;
    m_ventana->Timer1->stop();
    m_ventana->hide();
    m_ventana.reset();
}

void Dll_Display::setSiempre_Visible(bool vNewValue)
{
    Lbf_CtrlDisplay *v = ventana();
    const bool visible = v->isVisible();
    v->setWindowFlag(Qt::WindowStaysOnTopHint, vNewValue);
    if (visible)
        v->show();
}
