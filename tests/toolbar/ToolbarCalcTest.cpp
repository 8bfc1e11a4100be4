// The pure arithmetic of the toolbars: colours, styles, twips, badge texts,
// caption fitting, truth values, layout and the item geometry.
#include "ToolbarCalc.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace toolbar;

namespace {
// Twips per pixel used by the conversion checks, so that 42 pixels are 630 twips.
constexpr double kTpp = 15.0;
}

TEST(ToolbarColores, AjustarColorHoldsEachChannel)
{
    struct Fila {
        const char *nombre;
        qint32 color;
        int delta;
        qint32 esperado;
    };
    // Delta is added to each channel, and each channel is clamped to 0..255 on its own:
    // (10,250,100) plus 28 gives (38,255,128), because 278 is held at 255 while the other channels
    // move freely.
    const Fila filas[] = {
        {"lighter, green held at 255", RGB(10, 250, 100), 28, RGB(38, 255, 128)},
        {"darker, held at 0", RGB(42, 42, 42), -55, RGB(0, 0, 0)},
        {"separator colour of style 2", RGB(42, 42, 42), 28, RGB(70, 70, 70)},
        {"disabled shade", RGB(42, 42, 42), -6, RGB(36, 36, 36)},
    };
    for (const Fila &f : filas)
        EXPECT_EQ(AjustarColor(f.color, f.delta), f.esperado) << f.nombre;
    // LimitarByte is the single-channel clamp to 0..255.
    EXPECT_EQ(LimitarByte(-1), 0);
    EXPECT_EQ(LimitarByte(256), 255);
    EXPECT_EQ(LimitarByte(17), 17);
}

TEST(ToolbarColores, EachStyleAndTheDarkLook)
{
    struct Fila {
        int estilo;
        ColoresEstilo c;
    };
    // Styles 1 to 5 have their own colours, while 0 and 6 fall back to the colours of style 2.
    const Fila filas[] = {
        {1, {RGB(96, 138, 204), RGB(20, 78, 170), RGB(170, 205, 245)}},
        {2, {RGB(42, 42, 42), RGB(59, 59, 59), RGB(204, 204, 204)}},
        {3, {RGB(160, 155, 135), RGB(130, 125, 105), RGB(70, 70, 70)}},
        {4, {RGB(135, 133, 150), RGB(105, 103, 125), RGB(35, 75, 150)}},
        {5, {RGB(122, 122, 122), RGB(88, 88, 88), RGB(212, 212, 212)}},
        {0, {RGB(42, 42, 42), RGB(59, 59, 59), RGB(204, 204, 204)}},
        {6, {RGB(42, 42, 42), RGB(59, 59, 59), RGB(204, 204, 204)}},
    };
    for (const Fila &f : filas) {
        const ColoresEstilo c = coloresDeEstilo(f.estilo);
        EXPECT_EQ(c.normal, f.c.normal) << f.estilo;
        EXPECT_EQ(c.activeBack, f.c.activeBack) << f.estilo;
        EXPECT_EQ(c.activeBar, f.c.activeBar) << f.estilo;
    }
    const ColoresEstilo vs = coloresVSCode();
    EXPECT_EQ(vs.normal, RGB(52, 52, 52));
    EXPECT_EQ(vs.activeBack, RGB(74, 74, 74));
    EXPECT_EQ(vs.activeBar, RGB(255, 255, 255));
    // MapearEstilo turns 0..4 into 1..5, and sends 5, negative and large values to 2.
    const int mapa[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 2}, {-1, 2}, {99, 2}};
    for (const auto &m : mapa)
        EXPECT_EQ(MapearEstilo(m[0]), m[1]) << m[0];
}

TEST(ToolbarTwips, ConversionsRoundHalfToEven)
{
    EXPECT_EQ(PixelesATwips(42, kTpp), 630.0);
    EXPECT_EQ(TwipsAPixeles(630, kTpp), 42);
    // 22.5/15 is 1.5 and 37.5/15 is 2.5, and both round to the even 2.
    EXPECT_EQ(TwipsAPixeles(22.5, kTpp), 2);
    EXPECT_EQ(TwipsAPixeles(37.5, kTpp), 2);
    // A zero or negative twips-per-pixel value gives 0 instead of a division.
    EXPECT_EQ(TwipsAPixeles(630, 0), 0);
    EXPECT_EQ(TwipsAPixeles(630, -1), 0);
    // A result this large raises ToolbarError numbered kErrDesbordamiento instead of returning a
    // pixel count.
    try {
        TwipsAPixeles(1e9, kTpp);
        FAIL() << "no overflow";
    } catch (const ToolbarError &e) {
        EXPECT_EQ(e.number(), kErrDesbordamiento);
    }
}

TEST(ToolbarTextos, BadgeText)
{
    // Zero and negative counts give no text, 1 to 99 are written out, and anything from 100 up is
    // capped at "99+".
    const std::pair<qint32, const char *> filas[] = {{0, ""},      {1, "1"},       {99, "99"},
                                                     {100, "99+"}, {12345, "99+"}, {-3, ""}};
    for (const auto &f : filas)
        EXPECT_EQ(TextoBadge(f.first), QString::fromLatin1(f.second)) << f.first;
}

TEST(ToolbarTextos, CaptionCutting)
{
    // 100 twips a character.
    const auto medir = [](const QString &s) { return 100.0 * s.size(); };
    struct Fila {
        const char *nombre;
        QString texto;
        double ancho;
        QString esperado;
    };
    // Text is trimmed, and CR and LF each become a blank. A text that is too wide keeps the
    // longest prefix that still fits together with "...": at 820 twips, "Impre..." is 800 twips
    // while "Impres..." would be 900. A text exactly the width is kept whole. At 350 twips only
    // "..." (300) fits, so that is the result rather than an empty string.
    const Fila filas[] = {
        {"blanks only", QStringLiteral("    "), 800, QString()},
        {"fits, trimmed", QStringLiteral("  Pantalla  "), 820, QStringLiteral("Pantalla")},
        {"line break becomes blanks", QStringLiteral("Ab\r\nCd"), 820, QStringLiteral("Ab  Cd")},
        {"too wide", QStringLiteral("Impresora"), 820, QStringLiteral("Impre...")},
        {"exactly the width", QStringLiteral("Impresor"), 800, QStringLiteral("Impresor")},
        {"not even one character", QStringLiteral("Impresora"), 350, QStringLiteral("...")},
    };
    for (const Fila &f : filas)
        EXPECT_EQ(RecortarTexto(f.texto, f.ancho, medir), f.esperado) << f.nombre;
    // The ordinary space becomes U+00A0, a no-break space.
    EXPECT_EQ(conEspaciosDuros(QStringLiteral("Unidad de")), QString::fromUtf8("Unidad\u00A0de"));
}

TEST(ToolbarVariantes, TruthValues)
{
    struct Fila {
        const char *nombre;
        QVariant v;
        bool esperado;
    };
    // Numbers are true when non-zero, including -1 and 0.5. Text accepts words in either language
    // and numeric text after trimming, and blank text and an empty QVariant are false.
    const Fila filas[] = {
        {"empty", QVariant(), false},
        {"zero", QVariant(0), false},
        {"number", QVariant(5), true},
        {"minus one", QVariant(-1), true},
        {"real", QVariant(0.5), true},
        {"true", QVariant(true), true},
        {"false", QVariant(false), false},
        {"text True", QStringLiteral("True"), true},
        {"text falso", QStringLiteral("falso"), false},
        {"text Si", QString::fromUtf8("Sí"), true},
        {"text 0", QStringLiteral("0"), false},
        {"text 2", QStringLiteral(" 2 "), true},
        {"blank text", QStringLiteral(" "), false},
    };
    for (const Fila &f : filas)
        EXPECT_EQ(aBooleano(f.v), f.esperado) << f.nombre;
    // Unlike the empty QVariant above, variantNulo raises kErrTipos, as do a non-boolean word and
    // a date.
    for (const QVariant &malo : {variantNulo(), QVariant(QStringLiteral("abc")), QVariant(QDate(2024, 1, 1))}) {
        try {
            aBooleano(malo);
            ADD_FAILURE() << "no error for " << malo.typeName();
        } catch (const ToolbarError &e) {
            EXPECT_EQ(e.number(), kErrTipos);
        }
    }
}

namespace {
// Builds a 9000 by 900 twip interior with five items and 240 twips of caption height. The item
// height is 840 on the report bar and 520 on the general bar.
EntradaDisposicion cincoItems(bool vex = false)
{
    EntradaDisposicion e;
    e.vex = vex;
    e.anchoInterior = 9000;
    e.altoInterior = 900;
    e.altoTextoAg = 240;
    e.itemHeight = vex ? 520 : 840;
    for (const char *k : {"PANTALLA", "IMPRESORA", "CONSULTAR", "COMPARTIR", "CERRAR"})
        e.items.append({QLatin1String(k), true, 0, false});
    return e;
}
} // namespace

TEST(ToolbarDisposicion, ReportBarHorizontalFigures)
{
    EntradaDisposicion e = cincoItems();
    e.topOffset = -50;
    e.items[2].badge = 4;
    const Disposicion d = CalcularDisposicion(e);
    ASSERT_TRUE(d.horizontal);
    EXPECT_FALSE(d.banda);
    // Boxes step by 960 twips, an 840 box plus a 120 gap, from x 120. With topOffset -50 the box
    // top is -110, and only item 2, which has a badge of 4, shows it.
    const double xs[] = {120, 1080, 2040, 3000, 3960};
    for (int i = 0; i < 5; ++i) {
        const UbicacionItem &u = d.ubicaciones.at(i);
        EXPECT_EQ(u.caja, (RectT{xs[i], -110, 840, 720})) << i;
        EXPECT_EQ(u.texto, (RectT{xs[i], 598, 840, 400})) << i;
        EXPECT_EQ(u.barra, (RectT{xs[i] - 80, -110, 60, 1108})) << i;
        EXPECT_EQ(u.badge, (RectT{xs[i] + 525, -35, 240, 225})) << i;
        EXPECT_EQ(u.badgeVisible, i == 2);
    }
    // Slots up to index 18 exist, and those past the five items are not visible.
    for (int i = 5; i < 19; ++i)
        EXPECT_FALSE(d.ubicaciones.at(i).visible) << i;
}

TEST(ToolbarDisposicion, VerticalSpacing)
{
    struct Fila {
        double alto;
        double tops[5];
    };
    // A 1500-wide interior that is taller than it is wide lays out vertically, and the step
    // between tops shrinks from 1140 to 1120 when the height drops from 6000 to 5500.
    const Fila filas[] = {{6000, {90, 1230, 2370, 3510, 4650}}, {5500, {90, 1210, 2330, 3450, 4570}}};
    for (const Fila &f : filas) {
        EntradaDisposicion e = cincoItems();
        e.anchoInterior = 1500;
        e.altoInterior = f.alto;
        const Disposicion d = CalcularDisposicion(e);
        ASSERT_FALSE(d.horizontal);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(d.ubicaciones.at(i).caja.y, f.tops[i]) << f.alto << " " << i;
            EXPECT_EQ(d.ubicaciones.at(i).caja.x, 120);
        }
        EXPECT_TRUE(d.banda);
        EXPECT_EQ(d.rectBanda, (RectT{1020, 0, 480, f.alto}));
    }
    EntradaDisposicion uno = cincoItems();
    uno.items.resize(1);
    uno.anchoInterior = 900;
    // With a single item the top stays at 90, even when the height cannot hold its caption room.
    uno.altoInterior = 1000; // too short for the caption room: still no division with one item
    EXPECT_EQ(CalcularDisposicion(uno).ubicaciones.at(0).caja.y, 90);
}

TEST(ToolbarDisposicion, BandsOrientationGapsAndHiddenItems)
{
    EntradaDisposicion e = cincoItems();
    e.altoInterior = 1200;
    Disposicion d = CalcularDisposicion(e);
    EXPECT_TRUE(d.banda);
    // A horizontal band appears at 1200 twips of height, at y 975, but not when the height is
    // exactly 975.
    EXPECT_EQ(d.rectBanda, (RectT{0, 975, 9000, 225}));
    e.altoInterior = 975;
    EXPECT_FALSE(CalcularDisposicion(e).banda);

    // A square interior counts as horizontal, and turning autoOrientacion off lets
    // horizontal=false force the vertical layout.
    e.anchoInterior = e.altoInterior = 3000; // square: horizontal
    EXPECT_TRUE(CalcularDisposicion(e).horizontal);
    e.autoOrientacion = false;
    e.horizontal = false;
    EXPECT_FALSE(CalcularDisposicion(e).horizontal);

    e = cincoItems();
    // The hidden item takes no space, so item 2 moves up to 1080. The tag " consultar " matches
    // CONSULTAR after trimming and regardless of case, so every item after it shifts by groupGap
    // 200.
    e.items[1].visible = false; // hidden: the next items close up
    e.groupGap = 200;
    e.groupBreakAfterTag = QStringLiteral(" consultar ");
    d = CalcularDisposicion(e);
    EXPECT_FALSE(d.ubicaciones.at(1).visible);
    EXPECT_EQ(d.ubicaciones.at(2).caja.x, 1080);
    EXPECT_EQ(d.ubicaciones.at(3).caja.x, 2040 + 200);
    EXPECT_EQ(d.ubicaciones.at(4).caja.x, 3000 + 200);
}

TEST(ToolbarDisposicion, GeneralBarDifferences)
{
    EntradaDisposicion e = cincoItems(true);
    e.itemHeight = 600;
    e.itemGap = -300;
    e.numSlots = 19;
    e.items[0].atencion = true;
    Disposicion d = CalcularDisposicion(e);
    // The general bar keeps boxes 840 wide but takes their height from itemHeight. A gap of -300
    // gives a step of 840+120-300=660, and the caption sits 10 twips below the box.
    EXPECT_EQ(d.ubicaciones.at(0).caja, (RectT{120, -50, 840, 600}));
    EXPECT_EQ(d.ubicaciones.at(1).caja.x, 120 + 840 + 120 - 300); // boxes overlap by 180
    EXPECT_EQ(d.ubicaciones.at(0).texto.y, -50 + 600 + 10);
    // The badge is a 180 square placed 210 in from the box's right edge, and attention alone does
    // not show it while the count is 0.
    EXPECT_EQ(d.ubicaciones.at(0).badge, (RectT{120 + 840 - 210, 10, 180, 180}));
    EXPECT_FALSE(d.ubicaciones.at(0).badgeVisible);

    e = cincoItems(true);
    e.anchoInterior = 1500;
    e.altoInterior = 8000;
    e.showCaptions = false;
    e.itemGap = 50;
    d = CalcularDisposicion(e);
    // Without captions the vertical step is just itemHeight plus itemGap, and the side bar ends
    // where the hidden caption would end.
    EXPECT_EQ(d.ubicaciones.at(1).caja.y - d.ubicaciones.at(0).caja.y, 520 + 50);
    EXPECT_FALSE(d.ubicaciones.at(0).textoVisible);
    EXPECT_EQ(d.ubicaciones.at(0).barra.bottom(), d.ubicaciones.at(0).texto.bottom());
}

TEST(ToolbarVisual, ColoursOfEachState)
{
    struct Fila {
        const char *nombre;
        bool itemEnabled, controlEnabled, active, hover, checkable;
        int estilo;
        qint32 item, texto, textoBadge;
    };
    const qint32 blanco = RGB(255, 255, 255);
    // A disabled item and a disabled control give the same colours: normal darkened by 6 with grey
    // text. Being active darkens the item to 22 in style 5 but not in style 2, a checkable item
    // keeps the normal colour when active, and hover changes nothing in these rows.
    const Fila filas[] = {
        {"rest", true, true, false, false, false, 2, RGB(42, 42, 42), blanco, blanco},
        {"disabled item", false, true, false, false, false, 2, RGB(36, 36, 36), RGB(138, 138, 138), RGB(120, 120, 120)},
        {"disabled control", true, false, false, false, false, 2, RGB(36, 36, 36), RGB(138, 138, 138),
         RGB(120, 120, 120)},
        {"active", true, true, true, false, false, 2, RGB(42, 42, 42), RGB(250, 250, 250), blanco},
        {"active style 5", true, true, true, false, false, 5, RGB(22, 22, 22), RGB(250, 250, 250), blanco},
        {"active checkable", true, true, true, false, true, 5, RGB(42, 42, 42), blanco, blanco},
        {"hover", true, true, false, true, false, 5, RGB(42, 42, 42), blanco, blanco},
    };
    for (const Fila &f : filas) {
        EntradaVisual e;
        e.normal = RGB(42, 42, 42);
        e.estilo = f.estilo;
        e.itemEnabled = f.itemEnabled;
        e.controlEnabled = f.controlEnabled;
        e.active = f.active;
        e.hover = f.hover;
        e.checkable = f.checkable;
        const Visual v = CalcularVisual(e);
        EXPECT_EQ(v.item, f.item) << f.nombre;
        EXPECT_EQ(v.texto, f.texto) << f.nombre;
        EXPECT_EQ(v.textoBadge, f.textoBadge) << f.nombre;
        EXPECT_EQ(v.fondoBadge, RGB(0, 120, 215)) << f.nombre;
    }
    EntradaVisual aviso;
    aviso.vex = true;
    aviso.atencion = true;
    aviso.badge = 3;
    // On the general bar with attention set and no colour given, the badge background is the
    // attention red. With a count of 0 the badge is not opaque.
    EXPECT_EQ(CalcularVisual(aviso).fondoBadge, RGB(220, 64, 64));
    aviso.badge = 0;
    EXPECT_FALSE(CalcularVisual(aviso).badgeOpaco);
}

TEST(ToolbarIconos, ScaledDownOnlyAndCentred)
{
    struct Fila {
        const char *nombre;
        int iw, ih, aw, ah;
        AjusteIcono esperado;
    };
    // Icons are only scaled down, keeping their aspect, to fit 42x42, then centred in the area:
    // 24x24 stays at (16,12) in 56x48, and 64x32 becomes 42x21 at y (48-21)/2 = 13. In the 84x21
    // row the height 10.5 rounds to the even 10. When the area is narrower than the icon, x is
    // held at 0 instead of -6.
    const Fila filas[] = {
        {"24x24 fits", 24, 24, 56, 48, {true, 16, 12, 24, 24}},
        {"48x48", 48, 48, 56, 48, {true, 7, 3, 42, 42}},
        {"64x32", 64, 32, 56, 48, {true, 7, 13, 42, 21}},
        {"100x200", 100, 200, 56, 48, {true, 17, 3, 21, 42}},
        {"84x21, 10.5 to the even 10", 84, 21, 56, 48, {true, 7, 19, 42, 10}},
        {"area narrower than the icon", 48, 48, 30, 48, {true, 0, 3, 42, 42}},
    };
    for (const Fila &f : filas) {
        const AjusteIcono a = AjustarIconoPNG(f.iw, f.ih, 42, 42, f.aw, f.ah);
        EXPECT_EQ(a.ok, f.esperado.ok) << f.nombre;
        EXPECT_EQ(a.x, f.esperado.x) << f.nombre;
        EXPECT_EQ(a.y, f.esperado.y) << f.nombre;
        EXPECT_EQ(a.w, f.esperado.w) << f.nombre;
        EXPECT_EQ(a.h, f.esperado.h) << f.nombre;
    }
    // A zero icon width or a zero area width gives ok false.
    EXPECT_FALSE(AjustarIconoPNG(0, 10, 42, 42, 56, 48).ok);
    EXPECT_FALSE(AjustarIconoPNG(10, 10, 42, 42, 0, 48).ok);
}

TEST(ToolbarMarcas, CheckBoxGeometry)
{
    const qint32 c = RGB(42, 42, 42);
    CasillaT k = CalcularCasilla(840, c, true, true);
    // For an 840 box the cleared square starts at (592,10) and is 238 wide, and the box outline is
    // inset 4 twips inside it. There are six strokes, the first black and the last white.
    EXPECT_EQ(k.borrado, (RectT{592, 10, 238, 238}));
    ASSERT_TRUE(k.caja);
    EXPECT_EQ(k.rectCaja, (RectT{596, 14, 230, 230}));
    EXPECT_EQ(k.colorCaja, RGB(238, 238, 238));
    ASSERT_EQ(k.lineas.size(), 6);
    EXPECT_EQ(k.lineas[0].x1, 641);
    EXPECT_EQ(k.lineas[0].y1, 141);
    EXPECT_EQ(k.lineas[1].x1, 681);
    EXPECT_EQ(k.lineas[1].y1, 181);
    EXPECT_EQ(k.lineas[1].x2, 775);
    EXPECT_EQ(k.lineas[1].y2, 75);
    EXPECT_EQ(k.lineas[0].color, RGB(0, 0, 0));
    EXPECT_EQ(k.lineas[5].color, RGB(255, 255, 255));

    // With the last flag false there are only two strokes, in normal lightened by 34, each one
    // twip up and left of the matching strokes above.
    k = CalcularCasilla(840, c, true, false);
    ASSERT_EQ(k.lineas.size(), 2);
    EXPECT_EQ(k.lineas[0].x1, 640);
    EXPECT_EQ(k.lineas[0].y1, 140);
    EXPECT_EQ(k.lineas[1].x2, 774);
    EXPECT_EQ(k.lineas[1].y2, 74);
    EXPECT_EQ(k.lineas[0].color, RGB(76, 76, 76));

    // Without the first flag there is no box and no stroke. The cleared square's x goes negative
    // (-4) and is not clamped.
    k = CalcularCasilla(200, c, false, false);
    EXPECT_FALSE(k.caja);
    EXPECT_EQ(k.borrado.x, -4);
    EXPECT_TRUE(k.lineas.isEmpty());
}

TEST(ToolbarMarcas, AttentionDot)
{
    // Two circles: a black shadow 10 twips right and down of the coloured dot, whose centre is 98
    // in from the right edge and 98 down, with radius 70.
    QVector<PuntoAtencion> p = CalcularPuntoAtencion(840, RGB(42, 42, 42), RGB(220, 64, 64));
    ASSERT_EQ(p.size(), 2);
    EXPECT_EQ(p[0].cx, 752);
    EXPECT_EQ(p[0].cy, 108);
    EXPECT_EQ(p[0].color, RGB(0, 0, 0));
    EXPECT_EQ(p[1].cx, 742);
    EXPECT_EQ(p[1].cy, 98);
    EXPECT_EQ(p[1].radio, 70);
    EXPECT_EQ(p[1].color, RGB(220, 64, 64));
    // A 120-twip box would put the centre at 22, so it is held at the radius, 70.
    EXPECT_EQ(CalcularPuntoAtencion(120, 0, 0)[1].cx, 70);
}
