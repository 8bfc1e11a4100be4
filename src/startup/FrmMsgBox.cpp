/*
 * Builds a fixed-size modal notice with a message, five pictures stacked in one place of which one
 * is shown, an "Aceptar" button and a single-shot timer. The caller fills Titulo, Mensaje and
 * Espera before showing it, because showEvent copies them into the widgets and starts the wait on
 * the first show. esperar re-arms the timer until a deadline passes and then rejects the box. done
 * stops the timer, so the button, the close box and the time-out all end the wait the same way.
 * MostrarMensajeTemporal chooses the picture and runs the box modally.
 */
#include "FrmMsgBox.h"

#include "MsgBox.h"
#include "Pantalla.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <limits>

FrmMsgBox::FrmMsgBox(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmMsgBox"));
    setWindowTitle(QStringLiteral("Aviso al operador"));
    setFixedSize(pantalla::twips(6720), pantalla::twips(2010));
    lblMensaje = new QLabel(QStringLiteral("Atencion!"), this);
    lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
    lblMensaje->setAlignment(Qt::AlignCenter);
    lblMensaje->setWordWrap(true);
    lblMensaje->setGeometry(pantalla::rectTwips(1440, 120, 4935, 1095));
    const QStyle::StandardPixmap iconos[5] = {QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
                                              QStyle::SP_MessageBoxQuestion, QStyle::SP_MessageBoxWarning,
                                              QStyle::SP_DesktopIcon};
    for (int i = 0; i < 5; ++i) {
        auto *img = new QLabel(this);
        img->setObjectName(QStringLiteral("Image1(%1)").arg(i));
        img->setGeometry(pantalla::rectTwips(120, 240, 1020, 900));
        img->setScaledContents(true);
        img->setPixmap(style()->standardIcon(iconos[i]).pixmap(64, 64));
        // Only index 4 starts visible, so a box shown without choosing a style shows the "other"
        // picture.
        img->setVisible(i == 4);
        Image1.append(img);
    }
    auto *linea = new QFrame(this);
    linea->setObjectName(QStringLiteral("Line1"));
    linea->setFrameShape(QFrame::HLine);
    linea->setGeometry(pantalla::twips(1320), pantalla::twips(1320), pantalla::twips(6480 - 1320), 2);
    CmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    CmdAceptar->setObjectName(QStringLiteral("CmdAceptar"));
    CmdAceptar->setGeometry(pantalla::rectTwips(2040, 1440, 3375, 495));
    CmdAceptar->setDefault(true);
    // The button goes through the done override, so it also stops the timer.
    connect(CmdAceptar, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    m_espera = new QTimer(this);
    m_espera->setSingleShot(true);
    m_espera->setTimerType(Qt::PreciseTimer);
    connect(m_espera, &QTimer::timeout, this, &FrmMsgBox::esperar);
}

int FrmMsgBox::imagenVisible() const
{
    // isHidden is used rather than isVisible, so the answer holds before the box is shown. If
    // every picture is hidden, the result is -1.
    for (int i = 0; i < Image1.size(); ++i)
        if (!Image1[i]->isHidden())
            return i;
    return -1;
}

qint64 FrmMsgBox::restanteMs() const
{
    // The value is clamped to 0 because the timer can still be active just after the deadline has
    // passed.
    return m_espera->isActive() ? qMax<qint64>(m_limite.remainingTime(), 0) : -1;
}

void FrmMsgBox::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect g = s->geometry();
        move(g.x() + (g.width() - width()) / 2, g.y() + (g.height() - height()) / 2);
    }
    setWindowTitle(Titulo);
    lblMensaje->setText(Mensaje);
    // The flag keeps a second show from restarting the deadline.
    if (Espera > 0 && !m_esperaIniciada) {
        m_esperaIniciada = true;
        // Widening to 64 bits before multiplying keeps large waits whole: 3000000 seconds is
        // 3000000000 ms, which does not fit in an int.
        m_limite = QDeadlineTimer(qint64(Espera) * 1000, Qt::PreciseTimer);
        esperar();
    }
}

// The timer is armed for what is left of the wait (in steps a timer holds
// when the wait is longer); the deadline decides, so a timer that fires
// early only arms the rest.
void FrmMsgBox::esperar()
{
    const qint64 restante = m_limite.remainingTime();
    if (restante > 0) {
        // QTimer takes an int, so a longer wait is armed in steps of at most INT_MAX ms. Each time
        // the timer fires, the remaining time is checked again here.
        m_espera->start(int(qMin<qint64>(restante, std::numeric_limits<int>::max())));
        return;
    }
    // Hiding ends the caller's modal wait.
    if (isVisible())
        done(QDialog::Rejected);
}

void FrmMsgBox::done(int r)
{
    // Stopping the timer first means no pending timeout fires after the box has closed.
    m_espera->stop();
    QDialog::done(r);
}

namespace MsgBoxTemporal {

int imagenDeEstilo(int estilo)
{
    // Only the exact values 16, 64, 32 and 48 pick pictures 0 to 3. A combined value such as 17
    // falls to 4.
    switch (estilo) {
    case 16: return 0;
    case 64: return 1;
    case 32: return 2;
    case 48: return 3;
    default: return 4;
    }
}

void MostrarMensajeTemporal(const QString &mensaje, int estilo, const QString &titulo, int espera)
{
    FrmMsgBox box;
    box.Mensaje = mensaje;
    box.Titulo = titulo;
    box.Espera = espera;
    const int visible = imagenDeEstilo(estilo);
    // This replaces the constructor's default, so exactly the chosen picture shows.
    for (int i = 0; i < box.Image1.size(); ++i)
        box.Image1[i]->setVisible(i == visible);
    platform::execModal(&box);
}

} // namespace MsgBoxTemporal
