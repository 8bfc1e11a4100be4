#pragma once
// The picture viewer: one picture file fitted into the window with its
// proportions kept, centred, refitted whenever the window changes size.
#include <QDialog>
#include <QImage>

class QLabel;

class FrmImgNew : public QDialog {
    Q_OBJECT
public:
    explicit FrmImgNew(QWidget *parent = nullptr);

    QString pImagen; // absolute, or relative to the program folder
    QLabel *Picture1 = nullptr;
    QImage Image1;

    // Load step: caption, picture, painting.
    void Cargar();

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
};
