#pragma once
// The reconnect window: shown (not modal) while the data layer retries a
// lost connection in cycles; "Cerrar Sistema" gives up, "Reintentar" starts
// a new cycle. One default instance, created on first use.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class frmReconectar : public QDialog {
    Q_OBJECT
public:
    static frmReconectar &instance();

    bool Cancelar = false;   // the operator chose to close the program
    bool Reintentar = false; // the operator asked for a new cycle

    QLabel *lblMensaje = nullptr;
    QProgressBar *prgIntentos = nullptr;
    QPushButton *CmdReintentar = nullptr;
    QPushButton *cmdCancelar = nullptr;

    // True while a reconnect cycle runs (a nested loss then gets no second cycle).
    static bool isCycling();
    struct CycleGuard {
        CycleGuard();
        ~CycleGuard();
    };

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    explicit frmReconectar(QWidget *parent = nullptr);
};
