/*
 * Implements the toolbars' arithmetic as free functions with no widget state. Colours are packed
 * integers that are split into channels and then clamped. Layout takes one EntradaDisposicion,
 * works out a step between boxes, and then places each visible slot with UbicarEnCaja. Conversion
 * failures go through errorTipos and errorDesbordamiento, which throw ToolbarError with the
 * matching error number.
 */
#include "ToolbarCalc.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace toolbar {

void errorTipos()
{
    throw ToolbarError(kErrTipos, QStringLiteral("No coinciden los tipos"));
}
void errorDesbordamiento()
{
    throw ToolbarError(kErrDesbordamiento, QStringLiteral("Desbordamiento"));
}

// std::nearbyint follows the current rounding mode, which by default rounds to nearest with ties
// to even: 2.5 gives 2 and 3.5 gives 4.
int redondearPar(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

// The value is rounded before the range check, so 32767.4 passes and 32767.5 (which becomes 32768)
// overflows. NaN and infinities also overflow.
qint16 aEntero16(double value)
{
    const double r = std::nearbyint(value);
    if (!std::isfinite(r) || r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
        errorDesbordamiento();
    return static_cast<qint16>(r);
}

// ---- colours ----

int LimitarByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
int rojo(qint32 color)
{
    return color & 0xFF;
}
int verde(qint32 color)
{
    // Dividing by 256 and masking takes the second byte of red + 256 * green + 65536 * blue.
    return (color / 256) & 0xFF;
}
int azul(qint32 color)
{
    return (color / 65536) & 0xFF;
}

// Each channel is shifted by the same amount and clamped on its own: (250, 10, 100) with +20
// becomes (255, 30, 120).
qint32 AjustarColor(qint32 color, int delta)
{
    return RGB(LimitarByte(rojo(color) + delta), LimitarByte(verde(color) + delta), LimitarByte(azul(color) + delta));
}

int NormalizarEstilo(int estilo)
{
    return estilo >= 1 && estilo <= 5 ? estilo : 2;
}

ColoresEstilo coloresDeEstilo(int estilo)
{
    // The default branch also serves style 2, since NormalizarEstilo turns every out-of-range
    // number into 2.
    switch (NormalizarEstilo(estilo)) {
    case 1: return {RGB(96, 138, 204), RGB(20, 78, 170), RGB(170, 205, 245)};
    case 3: return {RGB(160, 155, 135), RGB(130, 125, 105), RGB(70, 70, 70)};
    case 4: return {RGB(135, 133, 150), RGB(105, 103, 125), RGB(35, 75, 150)};
    case 5: return {RGB(122, 122, 122), RGB(88, 88, 88), RGB(212, 212, 212)};
    default: return {RGB(42, 42, 42), RGB(59, 59, 59), RGB(204, 204, 204)};
    }
}

ColoresEstilo coloresVSCode()
{
    return {RGB(52, 52, 52), RGB(74, 74, 74), RGB(255, 255, 255)};
}

int MapearEstilo(int skin)
{
    // Skin 0 gives 1 and skin 4 gives 5; skin 7 or -1 gives 2.
    return skin >= 0 && skin <= 4 ? skin + 1 : 2;
}

// ---- twips ----

double PixelesATwips(int pixels, double tpp)
{
    // The product is narrowed to float before it is returned, so the result has float precision: 3
    // pixels at 15 gives 45.
    return static_cast<float>(pixels * tpp);
}

qint16 TwipsAPixeles(double twips, double tpp)
{
    if (tpp <= 0)
        return 0;
    // For example, 100 twips at 15 gives 6.67, which rounds to 7.
    return aEntero16(twips / tpp);
}

// ---- texts ----

QString TextoBadge(qint32 count)
{
    // For example, 150 gives "99+", 7 gives "7", and 0 or a negative count gives an empty text.
    if (count > 99)
        return QStringLiteral("99+");
    if (count >= 1)
        return QString::number(count);
    return QString();
}

namespace {
// Blanks removed at both ends (only blanks, as the system's trim does).
QString recortarBlancos(const QString &s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a) == QLatin1Char(' '))
        ++a;
    while (b > a && s.at(b - 1) == QLatin1Char(' '))
        --b;
    return s.mid(a, b - a);
}
} // namespace

QString RecortarTexto(const QString &text, double width, const std::function<double(const QString &)> &medir)
{
    // Only spaces are trimmed, and this happens before the line-break replacement. A trailing "\n"
    // therefore survives as a trailing space.
    QString t = recortarBlancos(text);
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (t.isEmpty())
        return QString();
    if (medir(t) <= width)
        return t;
    const QString puntos = QStringLiteral("...");
    // Shortens one character at a time from the end until the text plus "..." fits. This measures
    // up to the text's length in extra calls.
    for (qsizetype n = t.size(); n >= 1; --n) {
        const QString s = t.left(n) + puntos;
        if (medir(s) <= width)
            return s;
    }
    // When even one character plus "..." is too wide, "..." alone is returned, whatever its width.
    return puntos;
}

QString conEspaciosDuros(const QString &text)
{
    QString r = text;
    r.replace(QLatin1Char(' '), QChar(0x00A0));
    return r;
}

QVariant variantNulo()
{
    return QVariant::fromValue(nullptr);
}

bool aBooleano(const QVariant &value)
{
    if (!value.isValid())
        return false; // an empty variant
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble() != 0.0;
    // Numeric text is judged by its value ("0" is False, "2" is True). Words are compared in upper
    // case, so "sí" matches "SÍ". Any other word raises the type-mismatch error.
    case QMetaType::QString: {
        const QString t = value.toString().trimmed();
        if (t.isEmpty())
            return false;
        bool ok = false;
        const double d = t.toDouble(&ok);
        if (ok)
            return d != 0.0;
        static const QStringList verdaderos = {QStringLiteral("TRUE"), QStringLiteral("VERDADERO"),
                                               QStringLiteral("SI"), QString::fromUtf8("SÍ")};
        static const QStringList falsos = {QStringLiteral("FALSE"), QStringLiteral("FALSO"), QStringLiteral("NO")};
        const QString u = t.toUpper();
        if (verdaderos.contains(u))
            return true;
        if (falsos.contains(u))
            return false;
        errorTipos();
    }
    // The null variant from variantNulo is valid but of no listed type, so it arrives here and
    // raises the type-mismatch error.
    default: errorTipos();
    }
}

// ---- layout ----

int ContarItemsVisibles(const QVector<ItemDisposicion> &items)
{
    int n = 0;
    for (const ItemDisposicion &it : items)
        if (it.visible)
            ++n;
    return n;
}

void UbicarEnCaja(const EntradaDisposicion &e, const ItemDisposicion &it, UbicacionItem &u)
{
    const RectT &c = u.caja;
    // The caption is at least 400 twips high, or the "Ag" height plus 45 when that is larger.
    const double ch = std::max(e.altoTextoAg + 45.0, 400.0);
    // Under UtilVex rules the caption starts 10 twips below the box; otherwise it overlaps the
    // box's last 12 twips.
    const double top = e.vex ? c.y + c.h + 10 : c.y + c.h - 12;
    u.texto = {c.x, top, c.w, ch};
    u.textoVisible = e.showCaptions;
    // The bar is 60 twips wide, 80 left of the box, and runs from the box top to the caption
    // bottom.
    u.barra = {c.x - 80, c.y, 60, u.texto.bottom() - c.y};
    // The smaller 180-twip badge spot is used only for a UtilVex item that has an attention mark
    // and no count. The badge shows only when the count is above 0.
    if (e.vex && it.badge <= 0 && it.atencion)
        u.badge = {c.x + c.w - 210, c.y + 60, 180, 180};
    else
        u.badge = {c.x + c.w - 315, c.y + 75, 240, 225};
    u.badgeVisible = it.badge > 0;
}

Disposicion CalcularDisposicion(const EntradaDisposicion &e)
{
    Disposicion d;
    // A zero or negative box size falls back to 540 x 480. Under UtilVex rules a positive
    // itemHeight replaces the height.
    const double w0 = e.anchoCaja > 0 ? e.anchoCaja : 540;
    double h0 = e.altoCaja > 0 ? e.altoCaja : 480;
    if (e.vex && e.itemHeight > 0)
        h0 = e.itemHeight;
    d.altoCaja = h0;
    const double t0 = e.topOffset - 60;
    d.horizontal = e.autoOrientacion ? e.anchoInterior >= e.altoInterior : e.horizontal;

    // The band is the area beyond 975 twips down for a horizontal bar, or beyond 1020 across for a
    // vertical one.
    if (d.horizontal && e.altoInterior > 975) {
        d.banda = true;
        d.rectBanda = {0, 975, e.anchoInterior, e.altoInterior - 975};
    } else if (!d.horizontal && e.anchoInterior > 1020) {
        d.banda = true;
        d.rectBanda = {1020, 0, e.anchoInterior - 1020, e.altoInterior};
    }

    double x = 120, y = e.topOffset + 80, paso = 0;
    if (d.horizontal) {
        paso = w0 + 120 + (e.vex ? e.itemGap : 0);
    } else if (e.vex && !e.showCaptions) {
        paso = h0 + e.itemGap;
    } else {
        // The spacing is at most 20 and shrinks so that n boxes, each with 400 twips of caption,
        // fit. With altoInterior 6000, topOffset 10, n 5 and h0 720, g = 250 / 4 = 62.5, so s
        // stays 20 and the step is 1140. With altoInterior 5000, g = -187.5, so s becomes 0 and
        // the step is 1120.
        const int n = ContarItemsVisibles(e.items);
        double s = 20;
        if (n > 1) {
            const double g = (e.altoInterior - 60 - (e.topOffset + 80) - n * h0 - n * 400.0) / (n - 1);
            if (g < s)
                s = g;
            if (s < 0)
                s = 0;
        }
        paso = h0 + 400 + s + (e.vex ? e.itemGap : 0);
    }

    const QString corte = e.groupBreakAfterTag.trimmed().toUpper();
    d.ubicaciones.resize(std::max<qsizetype>(e.numSlots, 0));
    for (int i = 0; i < d.ubicaciones.size(); ++i) {
        UbicacionItem &u = d.ubicaciones[i];
        // Slots past the item list or hidden keep their default, invisible placement and do not
        // advance the position.
        if (i >= e.items.size() || !e.items.at(i).visible)
            continue;
        const ItemDisposicion &it = e.items.at(i);
        u.visible = true;
        u.caja = d.horizontal ? RectT{x, t0, w0, h0} : RectT{120, y, w0, h0};
        UbicarEnCaja(e, it, u);
        if (d.horizontal)
            x += paso;
        else
            y += paso;
        // The group gap is added after the item whose key matches the break tag, ignoring case,
        // and only when both the gap and the tag are set.
        if (e.groupGap > 0 && !corte.isEmpty() && it.key.toUpper() == corte) {
            if (d.horizontal)
                x += e.groupGap;
            else
                y += e.groupGap;
        }
    }
    return d;
}

// ---- look ----

Visual CalcularVisual(const EntradaVisual &e)
{
    Visual v;
    v.disponible = e.itemEnabled && e.controlEnabled;
    // A checkable item never looks active, whatever e.active says.
    const bool active = e.active && !e.checkable;
    qint32 c = e.normal;
    if (e.estilo == 5 && active)
        c = AjustarColor(e.normal, -20);
    // Disabled overrides the style 5 darkening: the colour is always normal darkened by 6.
    if (!v.disponible)
        c = AjustarColor(e.normal, -6);
    v.item = c;
    v.texto = !v.disponible ? RGB(138, 138, 138) : (active ? RGB(250, 250, 250) : RGB(255, 255, 255));
    v.textoBadge = v.disponible ? RGB(255, 255, 255) : RGB(120, 120, 120);
    v.fondoBadge = RGB(0, 120, 215);
    // Under UtilVex rules an attention mark turns a counted badge to the attention colour, and
    // makes the badge background transparent when there is no count.
    if (e.vex && e.atencion) {
        if (e.badge > 0)
            v.fondoBadge = e.colorAtencion;
        else
            v.badgeOpaco = false;
    }
    v.tinte = v.disponible ? RGB(255, 255, 255) : RGB(105, 105, 105);
    return v;
}

// ---- icons ----

AjusteIcono AjustarIconoPNG(int iw, int ih, int tw, int th, int aw, int ah, int dx, int dy)
{
    AjusteIcono a;
    // An empty image or an empty area gives ok false. A target of 0 or less takes the area's size.
    if (iw <= 0 || ih <= 0)
        return a;
    if (tw <= 0)
        tw = aw;
    if (th <= 0)
        th = ah;
    if (aw <= 0 || ah <= 0)
        return a;
    int w = iw, h = ih;
    // Images are only scaled down, by the smaller of the two ratios. For 64 x 32 into 32 x 32 in a
    // 40 x 40 area, r is 0.5, giving 32 x 16 at x 4 and y 12.
    if (iw > tw || ih > th) {
        double r = static_cast<double>(tw) / iw;
        if (ih * r > th)
            r = static_cast<double>(th) / ih;
        w = redondearPar(iw * r);
        h = redondearPar(ih * r);
    }
    w = std::max(w, 1);
    h = std::max(h, 1);
    a.ok = true;
    a.w = w;
    a.h = h;
    // Integer halves, clamped so an offset can never push the icon left of or above the area.
    a.x = std::max((aw - w) / 2 + dx, 0);
    a.y = std::max((ah - h) / 2 + dy, 0);
    return a;
}

// ---- check box and attention dot ----

CasillaT CalcularCasilla(double anchoSuperficie, qint32 colorItem, bool checkable, bool checked)
{
    CasillaT c;
    // The 230-twip box sits 14 twips from the right edge and 14 from the top, and never starts
    // left of 0. The cleared square is 4 twips wider on the left.
    double x0 = anchoSuperficie - 230 - 14;
    if (x0 < 0)
        x0 = 0;
    const double y0 = 14;
    c.borrado = {x0 - 4, 10, 238, 238};
    if (!checkable)
        return c;
    c.caja = true;
    c.rectCaja = {x0, y0, 230, 230};
    auto linea = [&](double a, double b, double p, double q, qint32 color) {
        c.lineas.append({x0 + a, y0 + b, x0 + p, y0 + q, color});
    };
    // The checked tick is drawn once in a darker shade and then twice in white, one twip either
    // side of a second copy, to give it a heavier look. An unchecked box gets a single lighter
    // tick.
    if (checked) {
        const qint32 oscuro = AjustarColor(colorItem, -55);
        const qint32 blanco = RGB(255, 255, 255);
        linea(45, 127, 85, 167, oscuro);
        linea(85, 167, 179, 61, oscuro);
        linea(44, 126, 84, 166, blanco);
        linea(84, 166, 178, 60, blanco);
        linea(46, 128, 86, 168, blanco);
        linea(86, 168, 180, 62, blanco);
    } else {
        const qint32 claro = AjustarColor(colorItem, 34);
        linea(44, 126, 84, 166, claro);
        linea(84, 166, 178, 60, claro);
    }
    return c;
}

QVector<PuntoAtencion> CalcularPuntoAtencion(double anchoSuperficie, qint32 colorItem, qint32 colorAtencion)
{
    // The dot centre is 98 twips from the right edge but never nearer than 70 to the left. Its
    // shadow sits 10 twips down and to the right, and is listed first so that it is painted
    // underneath.
    double cx = anchoSuperficie - 70 - 28;
    if (cx < 70)
        cx = 70;
    const double cy = 98;
    const qint32 sombra = AjustarColor(colorItem, -45);
    return {{cx + 10, cy + 10, 70, sombra, sombra}, {cx, cy, 70, colorAtencion, colorAtencion}};
}

} // namespace toolbar
