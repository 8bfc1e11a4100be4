#pragma once
// The wait window shown while a report is produced, and its busy indicator:
// a message line and a three-frame picture that advances once a second.
#include <QDialog>
#include <QVector>
#include <array>

class QLabel;
class QTimer;
class QFrame;

// Busy indicator: 14 picture styles of three frames each (style 1 is the one
// the wait window uses and the one shipped with pictures).
class FSS_Status : public QWidget {
    Q_OBJECT
public:
    explicit FSS_Status(QWidget *parent = nullptr);

    // One animation step (the timer runs it every 1000 ms).
    void Timer1_Timer();
    // Places the frames of the chosen style and shows frame 0.
    void Inicializar();

    qint16 Opcion = 0;
    QString Mensaje;
    bool gStop = false;

    // For tests and screenshots.
    int cuadroActual() const { return m_cuadroActual; }
    // The frame of `estilo` (1..14) shown now, or -1.
    int cuadroVisible(int estilo) const;
    QLabel *lblMsn() const { return m_lblMsn; }
    QTimer *Timer1() const { return m_timer; }

private:
    qint16 m_cuadroActual = 0;
    QLabel *m_lblMsn = nullptr;
    QTimer *m_timer = nullptr;
    std::array<std::array<QLabel *, 3>, 15> m_img{}; // Img1..Img14 (index 0 unused)
};

class FrmEsperaRpts : public QDialog {
    Q_OBJECT
public:
    explicit FrmEsperaRpts(QWidget *parent = nullptr);
    void Form_Load();
    void lblMinimizar_Click();
    FSS_Status *FSS_Status1() const { return m_status; }
    QLabel *lblMinimizar() const { return m_lblMinimizar; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    FSS_Status *m_status = nullptr;
    QFrame *m_frame1 = nullptr;
    QLabel *m_lblMinimizar = nullptr;
};
