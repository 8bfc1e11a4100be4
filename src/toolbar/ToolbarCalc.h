#pragma once
// Pure arithmetic of the two toolbars: colours, styles, twips and pixels,
// badge texts, caption fitting, truth values, the layout of the items and the
// geometry of the icon, the check box and the attention dot. Everything here
// works in twips (1440 to the inch) and needs no widget, so it is tested
// without painting.
#include <QString>
#include <QVariant>
#include <QVector>
#include <functional>
#include <stdexcept>

namespace toolbar {

// A failure that reaches the caller of a toolbar member, with the number of
// the run-time error it stands for (13 type mismatch, 6 overflow).
class ToolbarError : public std::runtime_error {
public:
    ToolbarError(int number, const QString &text) : std::runtime_error(text.toStdString()), m_number(number) {}
    int number() const { return m_number; }

private:
    int m_number;
};
constexpr int kErrTipos = 13;
constexpr int kErrDesbordamiento = 6;
[[noreturn]] void errorTipos();
[[noreturn]] void errorDesbordamiento();
// A whole number checked against the 16-bit range (overflow error outside it).
qint16 aEntero16(double value);

// ---- colours: red + 256 * green + 65536 * blue ----
constexpr qint32 RGB(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}
int LimitarByte(int v);
qint32 AjustarColor(qint32 color, int delta);
int rojo(qint32 color);
int verde(qint32 color);
int azul(qint32 color);

struct ColoresEstilo {
    qint32 normal;     // NormalBackColor
    qint32 activeBack; // ActiveBackColor
    qint32 activeBar;  // ActiveBarColor
};
// 1..5 unchanged, anything else 2.
int NormalizarEstilo(int estilo);
// The colours of a style (any other number counts as 2).
ColoresEstilo coloresDeEstilo(int estilo);
// The dark look.
ColoresEstilo coloresVSCode();
// Skin number of the INI file to colour style: 0..4 give 1..5, others 2.
int MapearEstilo(int skin);

// ---- twips and pixels (tpp: the screen's twips per pixel, 15 at 96 dpi) ----
double PixelesATwips(int pixels, double tpp);
// Rounded half to even; 0 when tpp is 0 or less; overflow error beyond 16 bits.
qint16 TwipsAPixeles(double twips, double tpp);
// Half to even.
int redondearPar(double v);

// ---- texts ----
// "" for 0 or less, the digits for 1..99, "99+" above.
QString TextoBadge(qint32 count);
// Caption fitted into `width` twips; `medir` answers a text's width in twips.
QString RecortarTexto(const QString &text, double width, const std::function<double(const QString &)> &medir);
// Blanks of a fitted caption become non-breaking spaces.
QString conEspaciosDuros(const QString &text);

// Truth value of a variant: an empty variant and 0 are False, other numbers
// True, a truth value unchanged, the texts "True"/"False", "Verdadero"/"Falso",
// "Si"/"Sí"/"No" and numeric texts by their meaning, a blank text False.
// Null (std::nullptr_t), other texts and other types: type-mismatch error.
bool aBooleano(const QVariant &value);
// A variant holding the null value.
QVariant variantNulo();

// ---- layout ----
struct RectT {
    double x = 0, y = 0, w = 0, h = 0;
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    bool contains(double px, double py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    bool operator==(const RectT &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

struct ItemDisposicion {
    QString key;
    bool visible = false;
    qint32 badge = 0;
    bool atencion = false;
};

struct EntradaDisposicion {
    bool vex = false; // UtilVex rules
    double anchoInterior = 0, altoInterior = 0;
    double topOffset = 10, groupGap = 0;
    QString groupBreakAfterTag;
    bool showCaptions = true, horizontal = false, autoOrientacion = true;
    double itemHeight = 840, itemGap = 0;
    double anchoCaja = 840, altoCaja = 720; // size of the first item box
    double altoTextoAg = 0;                 // height of "Ag" in the caption font, twips
    int numSlots = 19;                      // slot range laid out
    QVector<ItemDisposicion> items;         // the first Count items
};

struct UbicacionItem {
    bool visible = false;
    RectT caja, texto, barra, badge;
    bool textoVisible = false, badgeVisible = false;
};

struct Disposicion {
    bool horizontal = false;
    bool banda = false;
    RectT rectBanda;
    double altoCaja = 720;
    QVector<UbicacionItem> ubicaciones;
};

// Places the caption, bar and badge of one item around its box (u.caja).
void UbicarEnCaja(const EntradaDisposicion &e, const ItemDisposicion &it, UbicacionItem &u);
int ContarItemsVisibles(const QVector<ItemDisposicion> &items);
Disposicion CalcularDisposicion(const EntradaDisposicion &e);

// ---- the look of one item at its visual update ----
struct EntradaVisual {
    bool vex = false;
    qint32 normal = 0, activeBar = 0;
    int estilo = 2;
    bool controlEnabled = true, itemEnabled = true;
    bool active = false, hover = false, checkable = false;
    bool atencion = false;
    qint32 colorAtencion = RGB(220, 64, 64);
    qint32 badge = 0;
};
struct Visual {
    bool disponible = true;
    qint32 item = 0;  // item and caption background
    qint32 texto = 0; // caption colour
    qint32 textoBadge = 0;
    qint32 fondoBadge = 0;
    bool badgeOpaco = true;
    qint32 tinte = 0; // icon tint recorded with the drawn icon
};
Visual CalcularVisual(const EntradaVisual &e);

// ---- icons ----
struct AjusteIcono {
    bool ok = false;
    int x = 0, y = 0, w = 0, h = 0; // pixels inside the icon area
};
// PNG route: image iw x ih pixels into a target tw x th inside an area aw x ah,
// only scaled down, centred (whole-number halves), offsets dx, dy.
AjusteIcono AjustarIconoPNG(int iw, int ih, int tw, int th, int aw, int ah, int dx = 0, int dy = 0);

// ---- check box and attention dot (twips in the item surface) ----
struct LineaT {
    double x1, y1, x2, y2;
    qint32 color;
};
struct CasillaT {
    RectT borrado;     // cleared to the item colour
    bool caja = false; // box outline drawn
    RectT rectCaja;
    qint32 colorCaja = RGB(238, 238, 238);
    QVector<LineaT> lineas;
};
CasillaT CalcularCasilla(double anchoSuperficie, qint32 colorItem, bool checkable, bool checked);

struct PuntoAtencion {
    double cx, cy, radio;
    qint32 sombra, color;
};
// Shadow first, then the dot.
QVector<PuntoAtencion> CalcularPuntoAtencion(double anchoSuperficie, qint32 colorItem, qint32 colorAtencion);

} // namespace toolbar
