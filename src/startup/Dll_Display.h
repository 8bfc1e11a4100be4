#pragma once
// The progress notice: a small frameless, translucent window with three lines
// of text, an animated picture and an optional "Cancelar" button. Modeless:
// the caller updates it between the steps of its work and reads the cancel state.
#include <QDialog>
#include <QPixmap>
#include <QVector>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;

class Lbf_CtrlDisplay : public QWidget {
    Q_OBJECT
public:
    explicit Lbf_CtrlDisplay(QWidget *parent = nullptr);
    QVector<QLabel *> LblCtrol;
    QLabel *Image1 = nullptr;
    QPushButton *CmdDisplayCancelar = nullptr;
    QTimer *Timer1 = nullptr;
    QVector<QPixmap> ImageList1; // animation frames 1..12 (index 0 is frame 1)
    int contadorCuadros() const { return m_contador; }
public slots:
    // One timer tick: the next animation frame.
    void Timer1_Timer();

private:
    int m_contador = 0;
};

class Dll_Display {
public:
    Dll_Display();
    ~Dll_Display();
    // The program's shared notice, created on first use.
    static Dll_Display &compartido();

    void CartelInicio(const QString &Titulo, bool PermiteCancelar);
    // Sets the lines given (a missing one keeps its text), repaints, reports
    // the cancel state and lets pending events run once.
    void CartelMostrar(bool &Cancelado, const std::optional<QVariant> &L1 = std::nullopt,
                       const std::optional<QVariant> &l2 = std::nullopt,
                       const std::optional<QVariant> &l3 = std::nullopt);
    void CartelCerrar();
    void setSiempre_Visible(bool vNewValue);

    // The window (created and loaded when none exists).
    Lbf_CtrlDisplay *ventana();
    // True while a window exists (tests).
    bool tieneVentana() const { return m_ventana != nullptr; }

private:
    std::unique_ptr<Lbf_CtrlDisplay> m_ventana;
};
