// Draws the toolbar icons shipped in "img_menu": one 48 x 48 PNG per item key
// with its "_over" (under the pointer or active) and "_dis" (disabled)
// variants. Line icons on a transparent ground, 3-pixel strokes with round
// ends: white, white with a light-blue accent, and grey.
//
//   rp_make_icons OUTPUT_FOLDER
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <cstdio>
#include <functional>

namespace {

using Dibujo = std::function<void(QPainter &, const QColor &acento)>;

// Draws with the current pen a page outline whose top-right corner is cut from (29, 6) to (37,
// 14), plus the fold lines of that corner.
void documento(QPainter &p)
{
    QPainterPath d;
    d.moveTo(12, 6);
    d.lineTo(29, 6);
    d.lineTo(37, 14);
    d.lineTo(37, 42);
    d.lineTo(12, 42);
    d.closeSubpath();
    p.drawPath(d);
    p.drawPolyline(QPolygonF({QPointF(29, 6), QPointF(29, 14), QPointF(37, 14)}));
}

// The circle uses the caller's pen. The handle uses a 5-pixel accent pen inside save and restore,
// so later strokes get back the original pen.
void lupa(QPainter &p, const QColor &a)
{
    p.drawEllipse(QPointF(20, 20), 11, 11);
    p.save();
    p.setPen(QPen(a, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(28.5, 28.5), QPointF(40, 40));
    p.restore();
}

// A frame open on the right between y 12 and 36, with an accent arrow from x 18 to 42 drawn inside
// save and restore.
void puerta(QPainter &p, const QColor &a)
{
    p.drawPolyline(
        QPolygonF({QPointF(26, 12), QPointF(26, 6), QPointF(8, 6), QPointF(8, 42), QPointF(26, 42), QPointF(26, 36)}));
    p.save();
    p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(18, 24), QPointF(42, 24));
    p.drawPolyline(QPolygonF({QPointF(35, 17), QPointF(42, 24), QPointF(35, 31)}));
    p.restore();
}

void engranaje(QPainter &p)
{
    QPainterPath g;
    const int dientes = 8;
    for (int i = 0; i < dientes * 2; ++i) {
        const double ang = i * M_PI / dientes;
        const double r = (i % 2 == 0) ? 18 : 13;
        const QPointF q(24 + r * std::cos(ang - 0.18), 24 + r * std::sin(ang - 0.18));
        const QPointF s(24 + r * std::cos(ang + 0.18), 24 + r * std::sin(ang + 0.18));
        if (i == 0)
            g.moveTo(q);
        else
            g.lineTo(q);
        g.lineTo(s);
    }
    g.closeSubpath();
    p.drawPath(g);
    p.drawEllipse(QPointF(24, 24), 5, 5);
}

// The list is built once on first use. Each key becomes the base name of three files, so two keys
// sharing one drawing (lupa, puerta) give identical images.
const QVector<QPair<QString, Dibujo>> &iconos()
{
    static const QVector<QPair<QString, Dibujo>> lista = {
        {"NUEVO",
         [](QPainter &p, const QColor &a) {
             documento(p);
             // The lambdas switch to the accent pen without restoring it. This is harmless only
             // because each image gets a fresh painter in dibujar.
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(24.5, 21), QPointF(24.5, 35));
             p.drawLine(QPointF(17.5, 28), QPointF(31.5, 28));
         }},
        {"BORRAR",
         [](QPainter &p, const QColor &a) {
             p.drawLine(QPointF(8, 12), QPointF(40, 12));
             p.drawPolyline(QPolygonF({QPointF(19, 12), QPointF(19, 7), QPointF(29, 7), QPointF(29, 12)}));
             p.drawPolyline(QPolygonF({QPointF(12, 12), QPointF(14, 42), QPointF(34, 42), QPointF(36, 12)}));
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(20, 19), QPointF(20, 35));
             p.drawLine(QPointF(28, 19), QPointF(28, 35));
         }},
        {"REPORTE",
         [](QPainter &p, const QColor &a) {
             documento(p);
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap));
             for (int y : {21, 28, 35})
                 p.drawLine(QPointF(17, y), QPointF(32, y));
         }},
        {"CONSULTAR", lupa},
        {"CONSULTAR_50", lupa},
        {"PLANILLA",
         [](QPainter &p, const QColor &a) {
             p.drawRect(QRectF(6, 9, 36, 30));
             p.setPen(QPen(a, 3));
             p.drawLine(QPointF(6, 19), QPointF(42, 19));
             p.drawLine(QPointF(6, 29), QPointF(42, 29));
             p.drawLine(QPointF(18, 9), QPointF(18, 39));
             p.drawLine(QPointF(30, 9), QPointF(30, 39));
         }},
        {"CANCELAR",
         [](QPainter &p, const QColor &a) {
             p.drawEllipse(QPointF(24, 24), 17, 17);
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(17, 17), QPointF(31, 31));
             p.drawLine(QPointF(31, 17), QPointF(17, 31));
         }},
        {"GRABAR",
         [](QPainter &p, const QColor &a) {
             QPainterPath d;
             d.moveTo(7, 7);
             d.lineTo(35, 7);
             d.lineTo(41, 13);
             d.lineTo(41, 41);
             d.lineTo(7, 41);
             d.closeSubpath();
             p.drawPath(d);
             p.drawRect(QRectF(15, 7, 16, 10));
             p.setPen(QPen(a, 3));
             p.drawRect(QRectF(14, 26, 20, 15));
         }},
        {"CERRAR", puerta},
        {"SALIR_50", puerta},
        {"CLIENTE",
         [](QPainter &p, const QColor &a) {
             p.drawEllipse(QPointF(24, 16), 8, 8);
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap));
             // Arc angles are in sixteenths of a degree: 0 to 180 * 16 is the upper half of the
             // ellipse, and the part below 48 pixels is clipped.
             p.drawArc(QRectF(9, 28, 30, 26), 0, 180 * 16);
         }},
        {"PEDIDO",
         [](QPainter &p, const QColor &a) {
             p.drawRoundedRect(QRectF(10, 9, 28, 33), 3, 3);
             p.drawRect(QRectF(18, 5, 12, 7));
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPolyline(QPolygonF({QPointF(16, 26), QPointF(22, 32), QPointF(32, 20)}));
         }},
        {"REMITO",
         [](QPainter &p, const QColor &a) {
             p.drawRect(QRectF(4, 13, 24, 19));
             p.drawPolyline(
                 QPolygonF({QPointF(28, 19), QPointF(37, 19), QPointF(43, 26), QPointF(43, 32), QPointF(28, 32)}));
             p.setPen(QPen(a, 3));
             p.drawEllipse(QPointF(13, 36), 4, 4);
             p.drawEllipse(QPointF(35, 36), 4, 4);
         }},
        {"CAJERO",
         [](QPainter &p, const QColor &a) {
             p.drawRect(QRectF(6, 22, 36, 18));
             p.drawRect(QRectF(12, 8, 24, 10));
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(17, 31), QPointF(31, 31));
         }},
        {"UNIDADNEGOCIO",
         [](QPainter &p, const QColor &a) {
             p.drawRect(QRectF(10, 6, 20, 36));
             p.drawPolyline(QPolygonF({QPointF(30, 18), QPointF(40, 18), QPointF(40, 42), QPointF(6, 42)}));
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap));
             for (int y : {14, 22, 30})
                 p.drawLine(QPointF(16, y), QPointF(24, y));
         }},
        {"IMPORTAR",
         [](QPainter &p, const QColor &a) {
             p.drawPolyline(QPolygonF({QPointF(7, 28), QPointF(7, 41), QPointF(41, 41), QPointF(41, 28)}));
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawLine(QPointF(24, 6), QPointF(24, 32));
             p.drawPolyline(QPolygonF({QPointF(15, 23), QPointF(24, 32), QPointF(33, 23)}));
         }},
        {"PROCESARIA",
         [](QPainter &p, const QColor &a) {
             QPainterPath e;
             e.moveTo(22, 5);
             e.quadTo(24, 20, 39, 22);
             e.quadTo(24, 24, 22, 39);
             e.quadTo(20, 24, 5, 22);
             e.quadTo(20, 20, 22, 5);
             p.drawPath(e);
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(38, 32), QPointF(38, 42));
             p.drawLine(QPointF(33, 37), QPointF(43, 37));
         }},
        {"PANTALLA",
         [](QPainter &p, const QColor &a) {
             p.drawRoundedRect(QRectF(5, 8, 38, 25), 2, 2);
             p.drawLine(QPointF(24, 33), QPointF(24, 40));
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(14, 41), QPointF(34, 41));
         }},
        {"IMPRESORA",
         [](QPainter &p, const QColor &a) {
             p.drawRect(QRectF(14, 6, 20, 10));
             p.drawPolyline(QPolygonF(
                 {QPointF(14, 34), QPointF(6, 34), QPointF(6, 16), QPointF(42, 16), QPointF(42, 34), QPointF(34, 34)}));
             p.setPen(QPen(a, 3));
             p.drawRect(QRectF(14, 26, 20, 16));
         }},
        {"COMPARTIR",
         [](QPainter &p, const QColor &a) {
             p.drawLine(QPointF(15, 24), QPointF(33, 13));
             p.drawLine(QPointF(15, 24), QPointF(33, 35));
             p.setPen(QPen(a, 3));
             // The accent brush fills the three dots, unlike the brush-less outlines elsewhere.
             p.setBrush(a);
             p.drawEllipse(QPointF(13, 24), 5, 5);
             p.drawEllipse(QPointF(35, 12), 5, 5);
             p.drawEllipse(QPointF(35, 36), 5, 5);
         }},
        {"AJUSTES", [](QPainter &p, const QColor &) { engranaje(p); }},
        {"ENVIAR",
         [](QPainter &p, const QColor &a) {
             QPainterPath d;
             d.moveTo(5, 22);
             d.lineTo(43, 6);
             d.lineTo(33, 42);
             d.lineTo(22, 28);
             d.closeSubpath();
             p.drawPath(d);
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(22, 28), QPointF(43, 6));
         }},
        {"EMAIL",
         [](QPainter &p, const QColor &a) {
             p.drawRect(QRectF(5, 11, 38, 26));
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             p.drawPolyline(QPolygonF({QPointF(6, 12), QPointF(24, 27), QPointF(42, 12)}));
         }},
        {"WHATSAPP",
         [](QPainter &p, const QColor &a) {
             QPainterPath b;
             b.addEllipse(QPointF(25, 22), 17, 16);
             p.drawPath(b);
             p.drawPolyline(QPolygonF({QPointF(13, 33), QPointF(8, 43), QPointF(19, 37)}));
             p.setPen(QPen(a, 3, Qt::SolidLine, Qt::RoundCap));
             // Starts at 200 degrees and sweeps 140 degrees counter-clockwise, drawing the lower
             // part of the inner circle.
             p.drawArc(QRectF(17, 14, 16, 16), 200 * 16, 140 * 16);
         }},
    };
    return lista;
}

QImage dibujar(const Dibujo &d, const QColor &trazo, const QColor &acento)
{
    // Each image starts fully transparent, so only the strokes carry colour. Premultiplied ARGB is
    // the format QPainter draws into fastest.
    QImage img(48, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The default pen for every drawing is 3 pixels wide in the stroke colour, with round caps and
    // joins. No brush is set, so shapes stay outlines unless a drawing sets one.
    p.setPen(QPen(trazo, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    d(p, acento);
    // The painter is ended before the image is returned, so all painting is finished first.
    p.end();
    return img;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Without an output folder the tool prints its usage and exits with 2.
    if (argc < 2) {
        std::fprintf(stderr, "uso: rp_make_icons CARPETA\n");
        return 2;
    }
    // The folder is not created here. If it is missing, every save fails and is counted as an
    // error.
    const QString carpeta = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const QColor blanco(255, 255, 255), celeste(150, 210, 255), gris(150, 150, 150), grisClaro(175, 175, 175);
    int errores = 0;
    for (const auto &icono : iconos()) {
        const QString base = carpeta + icono.first;
        // Each save failure adds 1. The plain image uses white strokes and a white accent, "_over"
        // a light-blue accent, and "_dis" grey with a lighter grey accent.
        errores += !dibujar(icono.second, blanco, blanco).save(base + QStringLiteral(".png"));
        errores += !dibujar(icono.second, blanco, celeste).save(base + QStringLiteral("_over.png"));
        errores += !dibujar(icono.second, gris, grisClaro).save(base + QStringLiteral("_dis.png"));
    }
    // Exits with 1 if any of the files could not be written.
    return errores == 0 ? 0 : 1;
}
