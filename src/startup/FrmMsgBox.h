#pragma once
// The timed message box: a modal box with a title, a message and one of five
// pictures that hides itself after `Espera` seconds unless the operator
// presses "Aceptar" first; whichever comes first ends the caller's wait. The
// box waits in the event loop (a timer on the monotonic clock, so a wait
// across midnight still ends), using no processor meanwhile.
#include <QDeadlineTimer>
#include <QDialog>
#include <QVector>

class QLabel;
class QPushButton;
class QTimer;

class FrmMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit FrmMsgBox(QWidget *parent = nullptr);

    QString Titulo;
    QString Mensaje;
    // Seconds before the box hides itself; 0 or less: no time-out. Any wait
    // is kept whole (a wait of 40000 seconds is no "no time-out").
    int Espera = 0;

    QLabel *lblMensaje = nullptr;
    QVector<QLabel *> Image1; // 0 critical, 1 information, 2 question, 3 exclamation, 4 other
    QPushButton *CmdAceptar = nullptr;

    // Index of the visible picture.
    int imagenVisible() const;
    // Milliseconds left of the timed wait while it runs; -1 without one.
    qint64 restanteMs() const;

    // Closing the box (the button, the close box, the time-out) ends the wait
    // and the caller's modal wait with it.
    void done(int r) override;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void esperar();
    QTimer *m_espera = nullptr;
    QDeadlineTimer m_limite;
    bool m_esperaIniciada = false;
};

namespace MsgBoxTemporal {
// Shows FrmMsgBox modally with the picture of the style and waits until it
// has closed (after `espera` seconds, or the button).
void MostrarMensajeTemporal(const QString &mensaje, int estilo, const QString &titulo, int espera);
// The picture index for a message-box style.
int imagenDeEstilo(int estilo);
} // namespace MsgBoxTemporal
