/*
 * Fits pictures into a box and uses that fit both for thumbnails on disk and for painting into
 * labels, plus turning configured paths into program-relative ones. AjustarTamanoThumb repeats
 * ReducirProporcional until the size fits, and CrearThumbnail and Escalar_Imagen both round its
 * result with redondearPar. CrearThumbnail first copies the picture under the program folder, then
 * writes a 24-bit BMP into the "thumbs5" sub-folder.
 */
#include "Rt_ImgThumbs.h"

#include "FileWrite.h"
#include "ImageFile.h"
#include "MsgBox.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <cmath>

namespace sending {

void ReducirProporcional(float &a, float &b, float r)
{
    // p is b as a percentage of a. For a=800, b=600 and r=200: p=75, a becomes 600 and b becomes
    // 450. When a is not positive, b becomes 0.
    const float p = a > 0 ? b * 100.0f / a : 0.0f;
    a = a - r;
    b = a * p / 100.0f;
}

void AjustarTamanoThumb(float w, float h, float maxW, float maxH, float &nw, float &nh)
{
    // Each round brings one side that is too large down to its maximum: the height when only it
    // exceeds or the picture is taller than wide, otherwise the width. For 1000x500 into 200x200,
    // one round gives 200x100. Sizes that already fit are never enlarged, and at most 8 rounds are
    // made.
    for (int vuelta = 0; vuelta < 8; ++vuelta) {
        if (w <= maxW && h <= maxH)
            break;
        if (w <= maxW || (w > maxW && h > maxH && w < h))
            ReducirProporcional(h, w, h - maxH);
        else
            ReducirProporcional(w, h, w - maxW);
    }
    nw = w;
    nh = h;
}

int redondearPar(float v)
{
    // Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

namespace {
QString barras(QString r)
{
    return r.replace(QLatin1Char('\\'), QLatin1Char('/'));
}
QString carpetaPrograma()
{
    return platform::withTrailingSlash(platform::programFolder());
}
} // namespace

QString RutaCompleta(const QString &ruta)
{
    if (ruta.size() < 3)
        return QString();
    const bool absoluta =
        ruta.startsWith(QStringLiteral("\\\\")) || ruta.at(1) == QLatin1Char(':') || ruta.startsWith(QLatin1Char('/'));
    // Any '.' from the second character on marks a file, even one inside a folder name.
    const bool archivo = ruta.indexOf(QLatin1Char('.'), 1) >= 1;
    QString r = barras(ruta);
    if (!absoluta)
        r = carpetaPrograma() + r;
    if (!archivo && !r.endsWith(QLatin1Char('/')))
        r += QLatin1Char('/');
    return r;
}

bool CrearThumbnail(const QString &carpetaImagen, const QString &origen, const QString &nombre, int indice,
                    QString &copia, int maxW, int maxH)
{
    QString carpeta = barras(carpetaImagen);
    if (!carpeta.endsWith(QLatin1Char('/')))
        carpeta += QLatin1Char('/');
    const QString ext = QFileInfo(origen).suffix();
    // The copy's name uses the trimmed nombre and the source's extension; for an indice of 0, no
    // "_0" is added.
    copia = carpeta + nombre.trimmed() + (indice != 0 ? QLatin1Char('_') + QString::number(indice) : QString())
        + QLatin1Char('.') + ext;
    const QString base = carpetaPrograma();
    const QString origenAbs = barras(origen);
    // Creates both the image folder and its "thumbs5" below the program folder, before anything is
    // copied there.
    QDir().mkpath(base + carpeta + QStringLiteral("thumbs5"));
    // The copy is skipped when the source already is the copy, given either relative or absolute.
    const bool copiar = copia != origenAbs && base + copia != origenAbs;
    if (copiar) {
        if (!platform::copyFile(origenAbs, base + copia)) {
            platform::MsgBox(QStringLiteral("No se pudo cargar la imagen ") + origen + QStringLiteral("\r\nen ")
                             + copia);
            return false;
        }
    }
    QImage img(base + copia);
    // A picture that cannot be read gives false without a message.
    if (img.isNull())
        return false;
    float nw = 0, nh = 0;
    AjustarTamanoThumb(float(img.width()), float(img.height()), float(maxW), float(maxH), nw, nh);
    // Each side is at least 1 pixel, so a very thin picture still gives a valid size.
    const QSize tam(qMax(1, redondearPar(nw)), qMax(1, redondearPar(nh)));
    const QImage reducida =
        img.scaled(tam, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB888);
    const QString destino = base + carpeta + QStringLiteral("thumbs5/") + nombre + QStringLiteral(".bmp");
    return platform::saveImage(reducida, destino, "BMP");
}

void Escalar_Imagen(const QImage &imagen, QLabel *destino)
{
    if (imagen.isNull() || !destino)
        return;
    const QSize caja = destino->size();
    float nw = 0, nh = 0;
    AjustarTamanoThumb(float(imagen.width()), float(imagen.height()), float(caja.width()), float(caja.height()), nw,
                       nh);
    QPixmap lienzo(caja);
    // The part of the label the picture leaves uncovered shows the label's window colour.
    lienzo.fill(destino->palette().color(QPalette::Window));
    {
        QPainter p(&lienzo);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF rect((caja.width() - nw) / 2.0, (caja.height() - nh) / 2.0, nw, nh);
        p.drawImage(rect, imagen);
    }
    destino->setPixmap(lienzo);
    // "AreaImagen" keeps the picture's drawn rectangle in label coordinates, rounded to whole
    // pixels.
    destino->setProperty("AreaImagen",
                         QRect(qRound((caja.width() - nw) / 2.0), qRound((caja.height() - nh) / 2.0), redondearPar(nw),
                               redondearPar(nh)));
}

} // namespace sending
