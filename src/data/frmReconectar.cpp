/*
 * The reconnect window keeps one instance for the whole process and counts running reconnect
 * cycles. CycleGuard objects raise that count for as long as they live, and isCycling reports it.
 * The two buttons only set the public flags Cancelar and Reintentar, which the caller polls.
 * Showing the window centres it, clears Cancelar and zeroes the progress bar; closing it sets
 * Cancelar.
 */
#include "frmReconectar.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Number of CycleGuard objects now alive. Nested guards keep it above zero until the outermost one
// is destroyed.
int g_cycling = 0;
}

frmReconectar &frmReconectar::instance()
{
    // Built on the first call only and never deleted.
    static frmReconectar *f = new frmReconectar();
    return *f;
}

bool frmReconectar::isCycling()
{
    return g_cycling > 0;
}
frmReconectar::CycleGuard::CycleGuard()
{
    ++g_cycling;
}
frmReconectar::CycleGuard::~CycleGuard()
{
    --g_cycling;
}

frmReconectar::frmReconectar(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReconectar"));
    setWindowTitle(QStringLiteral("Intentando reconectar con el servidor\u2026"));
    setModal(false);
    lblMensaje = new QLabel(QStringLiteral("Intentando reconectar con el servidor\u2026"), this);
    lblMensaje->setObjectName(QStringLiteral("lblMensaje"));
    lblMensaje->setWordWrap(true);
    prgIntentos = new QProgressBar(this);
    prgIntentos->setObjectName(QStringLiteral("prgIntentos"));
    prgIntentos->setRange(0, 100);
    prgIntentos->setValue(0);
    CmdReintentar = new QPushButton(QStringLiteral("Reintentar"), this);
    CmdReintentar->setObjectName(QStringLiteral("CmdReintentar"));
    cmdCancelar = new QPushButton(QStringLiteral("Cerrar Sistema"), this);
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(lblMensaje);
    lay->addWidget(prgIntentos);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(CmdReintentar);
    buttons->addWidget(cmdCancelar);
    lay->addLayout(buttons);
    resize(420, 140);
    // each click only raises its flag, so a repeated click cannot start anything twice
    connect(cmdCancelar, &QPushButton::clicked, this, [this] { Cancelar = true; });
    connect(CmdReintentar, &QPushButton::clicked, this, [this] { Reintentar = true; });
}

void frmReconectar::showEvent(QShowEvent *e)
{
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect r = s->geometry();
        // Centres the window on the primary screen. For example, a 1920×1080 screen at (0,0) and a
        // 420×140 window give (750, 470).
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    // Clears the previous cycle's choice to close, so a new showing starts undecided.
    Cancelar = false;
    prgIntentos->setValue(0);
    QDialog::showEvent(e);
}

void frmReconectar::closeEvent(QCloseEvent *e)
{
    // the close box counts as "Cerrar Sistema"
    Cancelar = true;
    QDialog::closeEvent(e);
}
