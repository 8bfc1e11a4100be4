// The toolbars on a window (offscreen): pointer, focus, shortcuts forwarded by
// the host, and the painted image.
#include "TBarRep.h"
#include "ToolbarTestSupport.h"
#include "UtilVex.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace toolbar;

namespace {

// Forwards every key of the watched box to the toolbar, as the ranking
// window's key preview does.
class ReenvioTeclas : public QObject {
public:
    explicit ReenvioTeclas(BarraBase *barra) : m_barra(barra) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyPress)
            m_barra->KeyAnalisis(codigoTeclaVB(static_cast<QKeyEvent *>(e)->key()));
        return false;
    }

private:
    BarraBase *m_barra;
};

// A host window with a text box and a toolbar of the given size (pixels).
struct Ventana {
    QWidget host;
    QLineEdit *caja = nullptr;
    BarraBase *barra = nullptr;
    Ventana(BarraBase *b, const QSize &tam)
    {
        caja = new QLineEdit(&host);
        caja->setObjectName(QStringLiteral("txtfields(0)"));
        caja->setGeometry(0, tam.height() + 10, 200, 24);
        barra = b;
        barra->setParent(&host);
        barra->setGeometry(QRect(QPoint(0, 0), tam));
        host.resize(tam.width(), tam.height() + 40);
        host.show();
        QApplication::setActiveWindow(&host);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    // Centre, in pixels, of a twips rectangle of the toolbar.
    QPoint centro(const RectT &r) const
    {
        const double t = barra->twipsPorPixel();
        return QPoint(static_cast<int>((r.x + r.w / 2) / t), static_cast<int>((r.y + r.h / 2) / t));
    }
    QPoint punto(double x, double y) const
    {
        const double t = barra->twipsPorPixel();
        return QPoint(static_cast<int>(x / t), static_cast<int>(y / t));
    }
};

QColor qc(qint32 c)
{
    return QColor(rojo(c), verde(c), azul(c));
}

// How many pixels of the colour lie inside the rectangle (twips) of the image.
int contar(const QImage &img, const BarraBase &b, const RectT &r, qint32 color)
{
    const double t = b.twipsPorPixel();
    int n = 0;
    for (int y = static_cast<int>(r.y / t); y < static_cast<int>(r.bottom() / t); ++y)
        for (int x = static_cast<int>(r.x / t); x < static_cast<int>(r.right() / t); ++x)
            if (img.rect().contains(x, y) && img.pixelColor(x, y) == qc(color))
                ++n;
    return n;
}

} // namespace

using ToolbarVentana = ToolbarTest;

TEST_F(ToolbarVentana, ClickHoverAndFocusLoss)
{
    auto *rep = new TBarRep(nullptr, false);
    rep->setObjectName(QStringLiteral("TBarRep1"));
    rep->UserControl_ReadProperties(almacenTBarRep1Ranking());
    rep->setImpresoraCheckable(true);
    Ventana v(rep, QSize(600, 80));
    ASSERT_TRUE(rep->disposicion().horizontal);

    QStringList sucesos;
    QObject::connect(rep, &BarraBase::click, [&](const QString &c) { sucesos << QStringLiteral("click ") + c; });
    QObject::connect(rep, &BarraBase::CheckClick,
                     [&](bool marcado, const QString &c) { sucesos << QStringLiteral("check %1 ").arg(marcado) + c; });

    const UbicacionItem &impresora = rep->item(1).ubicacion;
    QTest::mouseMove(rep, v.centro(impresora.caja));
    EXPECT_EQ(rep->indiceHover(), 1);
    QTest::mouseMove(rep, QPoint(590, 5)); // free surface
    EXPECT_EQ(rep->indiceHover(), -1);

    QTest::mouseClick(rep, Qt::LeftButton, {}, v.centro(impresora.caja));
    QTest::mouseClick(rep, Qt::LeftButton, {}, v.centro(impresora.texto)); // the caption is part of the item
    QTest::mouseClick(rep, Qt::LeftButton, {}, v.centro(rep->item(4).ubicacion.caja));
    EXPECT_EQ(
        sucesos,
        QStringList({"check 1 Impresora", "click Impresora", "check 0 Impresora", "click Impresora", "click Cerrar"}));
    EXPECT_EQ(rep->indiceActivo(), 4);

    rep->SetItemEnabled(QStringLiteral("PANTALLA"), false);
    sucesos.clear();
    QTest::mouseMove(rep, v.centro(rep->item(0).ubicacion.caja));
    EXPECT_EQ(rep->indiceHover(), -1);
    QTest::mouseClick(rep, Qt::LeftButton, {}, v.centro(rep->item(0).ubicacion.caja));
    EXPECT_TRUE(sucesos.isEmpty());
    EXPECT_EQ(rep->indiceActivo(), 4);

    QTest::mouseMove(rep, v.centro(rep->item(2).ubicacion.caja));
    EXPECT_EQ(rep->indiceHover(), 2);
    EXPECT_TRUE(rep->hasFocus());
    v.caja->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(rep->indiceActivo(), -1);
    EXPECT_EQ(rep->indiceHover(), -1);

    rep->setEnabledBarra(false);
    QTest::mouseMove(rep, v.centro(rep->item(2).ubicacion.caja));
    QTest::mouseClick(rep, Qt::LeftButton, {}, v.centro(rep->item(2).ubicacion.caja));
    EXPECT_EQ(rep->indiceHover(), -1);
    EXPECT_TRUE(sucesos.isEmpty());
}

TEST_F(ToolbarVentana, ShortcutForwardedByTheHost)
{
    auto *rep = new TBarRep(nullptr, false);
    rep->UserControl_ReadProperties(almacenTBarRep1Ranking());
    Ventana v(rep, QSize(600, 80));
    ReenvioTeclas reenvio(rep);
    v.caja->installEventFilter(&reenvio);
    v.caja->setFocus();
    QSignalSpy spy(rep, &BarraBase::click);
    QTest::keyClick(v.caja, Qt::Key_F5);
    QTest::keyClick(v.caja, Qt::Key_F2);
    QTest::keyClick(v.caja, Qt::Key_Escape);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("CONSULTAR"));
    EXPECT_EQ(spy.at(1).at(0).toString(), QStringLiteral("CERRAR"));
}

TEST_F(ToolbarVentana, PaintedItemBadgeCheckAndAttentionColours)
{
    auto *vex = new UtilVex();
    vex->ApplyColorStyle(2);
    vex->ClearItems();
    vex->LoadIconsFromFolder(carpeta() + QStringLiteral("/img_menu"));
    vex->AddItem(QStringLiteral("SINICONO"), QStringLiteral("Sin icono"), QString());
    vex->AddItem(QStringLiteral("IMPRESORA"), QStringLiteral("Impresora"), QString(), true);
    vex->AddItem(QStringLiteral("NUEVO"), QStringLiteral("Nuevo"), QString());
    vex->AddItem(QStringLiteral("GRABAR"), QStringLiteral("Grabar"), QString());
    vex->SetItemEnabled(QStringLiteral("SINICONO"), false);
    vex->SetItemBadge(QStringLiteral("SINICONO"), 150);
    vex->SetItemChecked(QStringLiteral("IMPRESORA"), true);
    vex->SetItemAttention(QStringLiteral("NUEVO"), true, RGB(220, 64, 64));
    vex->SetItemAttention(QStringLiteral("GRABAR"), true, RGB(0, 160, 0));
    vex->SetItemBadge(QStringLiteral("GRABAR"), 3);
    Ventana v(vex, QSize(420, 70));
    const QImage img = vex->grab().toImage();
    ASSERT_FALSE(img.isNull());

    const qint32 fondo = RGB(42, 42, 42), deshabilitado = RGB(36, 36, 36);
    const double t = vex->twipsPorPixel();
    // The bar and the separator band.
    EXPECT_EQ(img.pixelColor(img.width() - 2, 1), qc(fondo));
    // The disabled item's box, and its badge "99+" on the badge colour.
    const UbicacionItem &sin = vex->item(0).ubicacion;
    EXPECT_EQ(img.pixelColor(v.punto(sin.caja.x + 60, sin.caja.y + 300)), qc(deshabilitado));
    EXPECT_GT(contar(img, *vex, sin.badge, RGB(0, 120, 215)), 20);
    EXPECT_GT(contar(img, *vex, sin.badge, RGB(120, 120, 120)), 0); // greyed text
    EXPECT_EQ(vex->item(0).textoMostrado.isEmpty(), false);

    // The checked print item: box outline and the tick (its white strokes, one
    // twip either side of the dark one, are drawn last and cover it at this
    // resolution).
    const UbicacionItem &imp = vex->item(1).ubicacion;
    const CasillaT c = CalcularCasilla(imp.caja.w, fondo, true, true);
    const RectT caja{imp.caja.x + c.rectCaja.x - t, imp.caja.y + c.rectCaja.y - t, c.rectCaja.w + 2 * t,
                     c.rectCaja.h + 2 * t};
    EXPECT_GT(contar(img, *vex, caja, RGB(238, 238, 238)), 20);
    EXPECT_GT(contar(img, *vex, caja, RGB(255, 255, 255)), 3);
    // Its icon (white strokes) in the middle of the box.
    EXPECT_GT(contar(img, *vex, RectT{imp.caja.x + 150, imp.caja.y, 400, imp.caja.h}, RGB(255, 255, 255)), 10);

    // The attention dot of NUEVO, and GRABAR's count on its attention colour.
    const UbicacionItem &nuevo = vex->item(2).ubicacion;
    EXPECT_EQ(img.pixelColor(v.punto(nuevo.caja.x + nuevo.caja.w - 98, nuevo.caja.y + 98)), qc(RGB(220, 64, 64)));
    EXPECT_FALSE(nuevo.badgeVisible);
    const UbicacionItem &grabar = vex->item(3).ubicacion;
    EXPECT_GT(contar(img, *vex, grabar.badge, RGB(0, 160, 0)), 20);
}

TEST_F(ToolbarVentana, StylingFindsGeneralToolbarsByTypeName)
{
    ini("[TESTER_DEFAULTStyles]\r\nStyles=2\r\n");
    QWidget ventana;
    auto *rep = new TBarRep(&ventana);
    rep->setObjectName(QStringLiteral("TBarRep1"));
    auto *vex = new UtilVex(&ventana);
    vex->setObjectName(QStringLiteral("UtilVex1"));
    auto *bar = new UtilVexBar(&ventana);
    bar->setObjectName(QStringLiteral("Util0011"));
    rep->ApplyColorStyle(4);
    vex->ApplyColorStyle(4);
    bar->ApplyColorStyle(4);
    QSignalSpy spy(vex, &BarraBase::PropertyChanged);

    // What the form styling does, by type name and member name only.
    int estilados = 0;
    for (QWidget *w : ventana.findChildren<QWidget *>()) {
        const QString tipo = QString::fromLatin1(w->metaObject()->className());
        if (tipo.compare(QLatin1String("UtilVex"), Qt::CaseInsensitive) != 0
            && tipo.compare(QLatin1String("UtilVexBar"), Qt::CaseInsensitive) != 0)
            continue;
        EXPECT_TRUE(w->setProperty("Theme", 1));
        EXPECT_TRUE(QMetaObject::invokeMethod(w, "ApplyColorStyle", Q_ARG(int, 1)));
        ++estilados;
    }
    EXPECT_EQ(estilados, 2);
    EXPECT_EQ(vex->Estilo(), 1);
    EXPECT_EQ(bar->NormalBackColor(), RGB(96, 138, 204));
    EXPECT_EQ(rep->Estilo(), 4); // the report toolbar is left alone
    EXPECT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("Theme"));
    // The form-icon step: no toolbar has a "StyleBar" property.
    for (BarraBase *b : {static_cast<BarraBase *>(rep), static_cast<BarraBase *>(vex)}) {
        EXPECT_EQ(b->metaObject()->indexOfProperty("StyleBar"), -1);
        EXPECT_FALSE(b->setProperty("StyleBar", 1));
    }
}

TEST_F(ToolbarVentana, CaptionSizeOfItemsWithoutAnyIcon)
{
    auto *vex = new UtilVex();
    vex->LoadVSCodeSample();
    vex->AddItem(QStringLiteral("NUEVO"), QStringLiteral("Nuevo"), QString());
    QFile::remove(carpeta() + QStringLiteral("/img_menu/GRABAR.png"));
    vex->AddItem(QStringLiteral("GRABAR"), QStringLiteral("Grabar"), QString());
    Ventana v(vex, QSize(800, 70));
    EXPECT_TRUE(vex->item(0).captionGrande);  // FILES: no file and no standard icon
    EXPECT_FALSE(vex->item(6).captionGrande); // NUEVO has its file
    EXPECT_FALSE(vex->item(7).iconoPropio);   // GRABAR without its file keeps the base icon
    EXPECT_FALSE(vex->item(7).captionGrande);
    vex->grab();
    EXPECT_TRUE(vex->item(7).ultimoIcono.isEmpty());
    EXPECT_EQ(vex->item(6).ultimoIcono, vex->item(6).iconoNormal);
    EXPECT_EQ(vex->item(6).ultimoColor, RGB(255, 255, 255));
}
