#include "FrmImgNew.h"

#include "Rt_ImgThumbs.h"

#include <QLabel>
#include <QResizeEvent>

FrmImgNew::FrmImgNew(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmImgNew"));
    setWindowTitle(QStringLiteral("Ver imagen"));
    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    resize(640, 480);
}

void FrmImgNew::Cargar()
{
    setWindowTitle(pImagen);
    const QString ruta = sending::RutaCompleta(pImagen);
    Image1 = ruta.isEmpty() ? QImage() : QImage(ruta);
    Picture1->setGeometry(rect());
    Picture1->clear();
    sending::Escalar_Imagen(Image1, Picture1);
}

void FrmImgNew::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    Cargar();
}

void FrmImgNew::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    Picture1->setGeometry(rect());
    sending::Escalar_Imagen(Image1, Picture1);
}
