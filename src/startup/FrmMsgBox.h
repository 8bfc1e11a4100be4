#pragma once
// The timed message box: a modal box with a title, a message and one of five
// pictures that hides itself after `Espera` seconds unless the operator
// presses "Aceptar" first.
#include <QDialog>
#include <QVector>
#include <functional>

class QLabel;
class QPushButton;

class FrmMsgBox : public QDialog {
    Q_OBJECT
public:
    explicit FrmMsgBox(QWidget *parent = nullptr);

    QString Titulo;
    QString Mensaje;
    qint16 Espera = 0;

    QLabel *lblMensaje = nullptr;
    QVector<QLabel *> Image1; // 0 critical, 1 information, 2 question, 3 exclamation, 4 other
    QPushButton *CmdAceptar = nullptr;

    // Index of the visible picture.
    int imagenVisible() const;

    // Clock of the timed wait in milliseconds (monotonic, so a wait across
    // midnight still ends); tests replace it. Empty restores the default.
    using Reloj = std::function<qint64()>;
    static void setReloj(Reloj reloj);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void esperarYOcultar();
    bool m_esperaIniciada = false;
};

namespace MsgBoxTemporal {
// Shows FrmMsgBox modally with the picture of the style and waits until it
// has closed (after `espera` seconds, or the button).
void MostrarMensajeTemporal(const QString &mensaje, int estilo, const QString &titulo, int espera);
// The picture index for a message-box style.
int imagenDeEstilo(int estilo);
} // namespace MsgBoxTemporal
