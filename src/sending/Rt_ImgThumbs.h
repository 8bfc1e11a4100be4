#pragma once
// Pictures of the sending window: the proportional fit, thumbnails in the
// image folder's "thumbs5" sub-folder, and program-relative paths.
#include <QString>

class QImage;
class QLabel;

namespace sending {

// One reduction step: a loses r, b keeps the proportion (single precision).
void ReducirProporcional(float &a, float &b, float r);
// Fits (w, h) into (maxW, maxH) keeping the proportions.
void AjustarTamanoThumb(float w, float h, float maxW, float maxH, float &nw, float &nh);
// Rounded to whole pixels, halves to even.
int redondearPar(float v);

// "IMAGENES\" style relative paths use "\" or "/"; the result uses "/".
// Fewer than 3 characters: "". Absolute (a leading "/" or "\\", or a drive
// letter): kept; relative: the program folder in front. A folder (no "." at
// the second character or later) gets a trailing "/".
QString RutaCompleta(const QString &ruta);

// Copies the picture into programFolder/carpetaImagen as name[_index].ext
// (copia receives the relative copy name) and writes the thumbnail
// programFolder/carpetaImagen/thumbs5/<nombre>.bmp fitted into maxW x maxH.
// False (and the copy's message when the copy fails) when no thumbnail was
// written.
bool CrearThumbnail(const QString &carpetaImagen, const QString &origen, const QString &nombre, int indice,
                    QString &copia, int maxW, int maxH);

// Paints `imagen` into the label fitted and centred (the viewer's and the
// window's picture box). Does nothing for a null image.
void Escalar_Imagen(const QImage &imagen, QLabel *destino);

} // namespace sending
