// The toolbars as the hosts drive them: items by key, item sets, shortcuts,
// styles, the standard-item property family, the properties and their save
// and restore. The widgets are never shown here.
#include "TBarRep.h"
#include "ToolbarTestSupport.h"
#include "UtilVex.h"

#include <QSignalSpy>

using namespace toolbar;

using ToolbarModelo = ToolbarTest;

namespace {
// Collects each item's caption in index order, so a whole item set can be checked against one list
// in a single assertion.
QStringList captions(const BarraBase &b)
{
    QStringList r;
    for (int i = 0; i < b.Count(); ++i)
        r << b.item(i).caption;
    return r;
}
// Takes the first argument of each recorded emission as text. With a PropertyChanged spy this
// gives the announced property names in emission order, duplicates included.
QStringList anuncios(const QSignalSpy &spy)
{
    QStringList r;
    for (const auto &args : spy)
        r << args.at(0).toString();
    return r;
}
// Feeds one key code to KeyAnalisis and returns the key of the first click it emitted, or "<nada>"
// when none was emitted. The spy is created per call, so earlier clicks never leak into the
// result.
QString clic(BarraBase &b, int keyCode)
{
    QSignalSpy spy(&b, &BarraBase::click);
    b.KeyAnalisis(keyCode);
    return spy.isEmpty() ? QStringLiteral("<nada>") : spy.at(0).at(0).toString();
}
} // namespace

// Checks the two bars' built-in item sets and sizes, and what the set loaders leave behind.
// TBarRep starts with five report items and UtilVex with nineteen, of which only seven are
// visible.
TEST_F(ToolbarModelo, NewToolbarsAndTheirItemSets)
{
    TBarRep rep;
    EXPECT_EQ(captions(rep), QStringList({"Pantalla", "Impresora", "Consultar", "Mensaje", "Cerrar"}));
    EXPECT_EQ(rep.item(3).tooltip, QStringLiteral("Mensaje"));
    EXPECT_EQ(rep.ItemHeight(), 840);
    EXPECT_EQ(rep.ItemGap(), 120);
    EXPECT_FALSE(rep.ImpresoraCheckable());
    EXPECT_EQ(rep.IconPx(), 42);

    UtilVex vex;
    // ASSERT rather than EXPECT, because the reads at index 11 and the loop below need at least
    // nineteen items.
    ASSERT_EQ(vex.Count(), 19);
    EXPECT_EQ(vex.item(11).key, QStringLiteral("CAJERO"));
    EXPECT_EQ(vex.item(11).caption, QStringLiteral("Caja"));
    QStringList visibles;
    for (int i = 0; i < vex.Count(); ++i)
        if (vex.item(i).visible)
            visibles << vex.item(i).key;
    EXPECT_EQ(visibles, QStringList({"NUEVO", "BORRAR", "REPORTE", "CONSULTAR", "CANCELAR", "GRABAR", "CERRAR"}));
    EXPECT_TRUE(vex.ImpresoraCheckable());
    EXPECT_EQ(vex.ItemHeight(), 520);
    EXPECT_EQ(vex.ItemGap(), 0);

    // After the report set, slot 3 reads "Compartir" where TBarRep has "Mensaje", so the two bars'
    // report sets differ in that slot.
    vex.LoadDefaultItemsReportes();
    EXPECT_EQ(captions(vex), QStringList({"Pantalla", "Impresora", "Consultar", "Compartir", "Cerrar"}));
    vex.LoadDefaultItems(); // the slots remember the report captions once
    // Slot 5 already holds the default caption "Cancelar" while slots 0 to 4 still show the report
    // captions. The second LoadDefaultItems below is needed before "Nuevo" returns to slot 0.
    EXPECT_EQ(captions(vex).mid(0, 6),
              QStringList({"Pantalla", "Impresora", "Consultar", "Compartir", "Cerrar", "Cancelar"}));
    vex.LoadDefaultItems();
    EXPECT_EQ(captions(vex).mid(0, 3), QStringList({"Nuevo", "Borrar", "Reporte"}));

    // The sample replaces the whole set with six items. Item 2 has a tooltip that differs from its
    // caption, so the tooltip is stored and not copied from the caption.
    vex.LoadVSCodeSample();
    EXPECT_EQ(captions(vex), QStringList({"Files", "Search", "Source", "Run", "Ext", "AI"}));
    EXPECT_EQ(vex.item(2).tooltip, QStringLiteral("Control de codigo"));
}

// AddItem matches an existing key after trimming and ignoring case. It then replaces key, caption
// and tooltip in place and keeps the item's other state.
TEST_F(ToolbarModelo, AddItemAddsOrUpdatesByKey)
{
    TBarRep rep;
    rep.SetItemEnabled(QStringLiteral("PANTALLA"), false);
    rep.SetItemBadge(QStringLiteral("PANTALLA"), 7);
    rep.SetItemVisible(QStringLiteral("PANTALLA"), false);
    // The stored key becomes the trimmed new text "pantalla". The blank tooltip falls back to the
    // caption "Ver". Visibility is turned back on, while the disabled flag and the badge 7 survive
    // the update.
    EXPECT_TRUE(rep.AddItem(QStringLiteral("  pantalla "), QStringLiteral("Ver"), QStringLiteral("   ")));
    EXPECT_EQ(rep.Count(), 5);
    const BarraBase::Item &it = rep.item(0);
    EXPECT_EQ(it.key, QStringLiteral("pantalla"));
    EXPECT_EQ(it.caption, QStringLiteral("Ver"));
    EXPECT_EQ(it.tooltip, QStringLiteral("Ver"));
    EXPECT_TRUE(it.visible);
    EXPECT_FALSE(it.enabled);
    EXPECT_EQ(it.badge, 7);

    // A key that is blank after trimming is refused and nothing is added.
    EXPECT_FALSE(rep.AddItem(QStringLiteral("   "), QStringLiteral("x"), QString()));
    EXPECT_EQ(rep.Count(), 5);
    // Keys K5 to K18 are fourteen new items, which take TBarRep from 5 to 19. A twentieth new key
    // is refused. Updating through "k7", which matches K7 regardless of case, still returns true
    // and keeps the count at 19.
    for (int i = 5; i < 19; ++i)
        EXPECT_TRUE(rep.AddItem(QStringLiteral("K%1").arg(i), QStringLiteral("c"), QStringLiteral("t")));
    EXPECT_EQ(rep.Count(), 19);
    EXPECT_FALSE(rep.AddItem(QStringLiteral("OTRO"), QStringLiteral("c"), QString()));
    EXPECT_TRUE(rep.AddItem(QStringLiteral("k7"), QStringLiteral("nuevo texto"), QString()));
    EXPECT_EQ(rep.Count(), 19);

    // UtilVex has no such limit. The expected capacities 18, 37 and 75, after 19, 20 and 39 items,
    // are each one less than the doubling series 19, 38, 76.
    UtilVex vex;
    vex.ClearItems();
    for (int i = 0; i < 39; ++i) {
        vex.AddItem(QStringLiteral("K%1").arg(i), QStringLiteral("C%1").arg(i), QString());
        if (i == 18) {
            EXPECT_EQ(vex.capacidad(), 18);
        }
        if (i == 19) {
            EXPECT_EQ(vex.capacidad(), 37);
        }
    }
    EXPECT_EQ(vex.capacidad(), 75);
    EXPECT_EQ(vex.item(0).caption, QStringLiteral("C0"));
    EXPECT_EQ(vex.item(38).key, QStringLiteral("K38"));
}

// Base icon lookup by key or synonym. The table shows that UtilVex trims and ignores case ("
// procesar ia "). Several spellings share one index, and the sample key "FILES" has none.
TEST_F(ToolbarModelo, KeysSynonymsAndItemFlags)
{
    TBarRep rep;
    UtilVex vex;
    // TBarRep knows "consulta" as a synonym, while UtilVex returns -1 for the same word in
    // capitals.
    EXPECT_EQ(rep.IndiceIconoBase(QStringLiteral("consulta")), 3);
    EXPECT_EQ(vex.IndiceIconoBase(QStringLiteral("CONSULTA")), -1);
    const std::pair<const char *, int> sinonimos[] = {{"CAJA", 11},
                                                      {"CAMBIAR", 12},
                                                      {"UNIDAD DE NEGOCIO", 12},
                                                      {"CHANGE", 12},
                                                      {"PROCESAR CON I.A.", 14},
                                                      {" procesar ia ", 14},
                                                      {"AJUSTES", 18},
                                                      {"FILES", -1}};
    for (const auto &s : sinonimos)
        EXPECT_EQ(vex.IndiceIconoBase(QString::fromLatin1(s.first)), s.second) << s.first;

    // CAJA and CAJERO map to the same icon index, but they are separate items. The badge set on
    // CAJERO does not reach the new CAJA item.
    vex.AddItem(QStringLiteral("CAJA"), QStringLiteral("Caja"), QString());
    vex.SetItemBadge(QStringLiteral("CAJERO"), 4);
    EXPECT_EQ(vex.item(vex.BuscarItem(QStringLiteral("caja"))).badge, 0);
    // A negative badge leaves 0. A value of 120 is stored as given, with no upper cap.
    vex.SetItemBadge(QStringLiteral("caja"), -3);
    EXPECT_EQ(vex.item(vex.BuscarItem(QStringLiteral("caja"))).badge, 0);
    vex.SetItemBadge(QStringLiteral("caja"), 120);
    EXPECT_EQ(vex.item(vex.BuscarItem(QStringLiteral("caja"))).badge, 120);

    const int i = vex.BuscarItem(QStringLiteral("nuevo"));
    EXPECT_EQ(vex.item(i).colorAtencion, RGB(220, 64, 64));
    // Passing -1 as the colour to SetItemAviso keeps the colour just set through SetItemAttention,
    // as the next checks expect RGB(1, 2, 3).
    vex.SetItemAttention(QStringLiteral("NUEVO"), true, RGB(1, 2, 3));
    vex.SetItemAviso(QStringLiteral("NUEVO"), true, -1);
    EXPECT_TRUE(vex.ItemAviso(QStringLiteral("nuevo")));
    EXPECT_EQ(vex.item(i).colorAtencion, RGB(1, 2, 3));
    // Flag queries on an unknown key return false rather than failing.
    EXPECT_FALSE(vex.ItemAttention(QStringLiteral("NADA")));
    // Returns false for a path the test never creates.
    EXPECT_FALSE(vex.SetItemIcon(QStringLiteral("NUEVO"), QStringLiteral("/tmp/x.png")));

    // ClearItems empties UtilVex completely and drops both the active and hover marks to -1. The
    // item-flag query then finds no NUEVO.
    vex.ClearItems();
    EXPECT_EQ(vex.Count(), 0);
    EXPECT_EQ(vex.indiceActivo(), -1);
    EXPECT_EQ(vex.indiceHover(), -1);
    EXPECT_FALSE(vex.ItemVisible(QStringLiteral("NUEVO")));
}

// Hiding or disabling the active item clears the active mark. SetActive then refuses that item.
// Visibility changes count as redraws (redibujos) and enabled changes as repaints (repintados),
// and setting an unchanged value adds to neither counter.
TEST_F(ToolbarModelo, VisibilityEnabledAndActiveMarks)
{
    TBarRep rep;
    rep.SetActive(QStringLiteral("IMPRESORA"));
    EXPECT_EQ(rep.indiceActivo(), 1);
    int antes = rep.redibujos();
    rep.SetItemVisible(QStringLiteral("IMPRESORA"), true); // unchanged: no redraw
    EXPECT_EQ(rep.redibujos(), antes);
    rep.SetItemVisible(QStringLiteral("impresora"), false);
    EXPECT_EQ(rep.indiceActivo(), -1);
    EXPECT_EQ(rep.redibujos(), antes + 1);
    rep.SetActive(QStringLiteral("IMPRESORA")); // hidden: nothing
    EXPECT_EQ(rep.indiceActivo(), -1);

    rep.SetActive(QStringLiteral("CERRAR"));
    antes = rep.repintados();
    rep.SetItemEnabled(QStringLiteral("CERRAR"), true);
    EXPECT_EQ(rep.repintados(), antes);
    rep.SetItemEnabled(QStringLiteral("CERRAR"), false);
    EXPECT_EQ(rep.indiceActivo(), -1);
    EXPECT_FALSE(rep.ItemEnabled(QStringLiteral("CERRAR")));
    rep.SetActive(QStringLiteral("CERRAR"));
    EXPECT_EQ(rep.indiceActivo(), -1);
}

// Key codes follow codigoTeclaVB, shown at the end: 27 for Escape and 116 for F5. On the report
// bar only those two produce a click.
TEST_F(ToolbarModelo, KeyboardShortcuts)
{
    TBarRep rep;
    const std::pair<int, const char *> reporte[] = {{27, "CERRAR"},  {116, "CONSULTAR"}, {113, "<nada>"},
                                                    {114, "<nada>"}, {115, "<nada>"},    {117, "<nada>"},
                                                    {121, "<nada>"}, {112, "<nada>"},    {13, "<nada>"}};
    for (const auto &f : reporte)
        EXPECT_EQ(clic(rep, f.first), QString::fromLatin1(f.second)) << f.first;
    // Once CONSULTAR is disabled through the family setter, F5 no longer clicks it, so the
    // shortcuts skip disabled items.
    rep.setConsultaEnabled(false);
    EXPECT_EQ(clic(rep, 116), QStringLiteral("<nada>"));

    UtilVex vex;
    // PLANILLA starts hidden. It is shown here so that 117 maps to it, and hiding it again below
    // makes 117 do nothing.
    vex.SetItemVisible(QStringLiteral("PLANILLA"), true);
    const std::pair<int, const char *> general[] = {
        {27, "CANCELAR"},  {113, "GRABAR"}, {114, "NUEVO"},  {115, "REPORTE"}, {116, "CONSULTAR"},
        {117, "PLANILLA"}, {121, "BORRAR"}, {118, "<nada>"}, {119, "<nada>"},  {120, "<nada>"}};
    for (const auto &f : general)
        EXPECT_EQ(clic(vex, f.first), QString::fromLatin1(f.second)) << f.first;
    // With CANCELAR disabled, Escape falls through to CERRAR instead of producing no click.
    vex.SetItemEnabled(QStringLiteral("CANCELAR"), false);
    EXPECT_EQ(clic(vex, 27), QStringLiteral("CERRAR"));
    vex.SetItemVisible(QStringLiteral("PLANILLA"), false);
    EXPECT_EQ(clic(vex, 117), QStringLiteral("<nada>"));
    vex.setEnabledBarra(false); // the shortcuts do not look at the bar's Enabled
    EXPECT_EQ(clic(vex, 113), QStringLiteral("GRABAR"));
    EXPECT_EQ(codigoTeclaVB(Qt::Key_F5), 116);
    EXPECT_EQ(codigoTeclaVB(Qt::Key_Escape), 27);
}

// Out-of-range styles 0 and 6 both fall back to style 2 with its background. Style 4 sets the
// normal, active, bar and back colours together.
TEST_F(ToolbarModelo, ColourStylesAndDarkLook)
{
    TBarRep rep;
    for (int malo : {0, 6}) {
        rep.ApplyColorStyle(malo);
        EXPECT_EQ(rep.Estilo(), 2);
        EXPECT_EQ(rep.NormalBackColor(), RGB(42, 42, 42));
    }
    rep.ApplyColorStyle(4);
    EXPECT_EQ(rep.NormalBackColor(), RGB(135, 133, 150));
    EXPECT_EQ(rep.ActiveBackColor(), RGB(105, 103, 125));
    EXPECT_EQ(rep.ActiveBarColor(), RGB(35, 75, 150));
    EXPECT_EQ(rep.BackColor(), RGB(135, 133, 150));

    rep.ApplyColorStyle(1);
    // The dark look on TBarRep ignores the icon size 32, because IconPx stays 42. It keeps the
    // item height 840, sets the gap to 0, keeps the bar vertical and leaves Estilo at 1 while
    // changing the colours.
    rep.AplicarEstiloVSCode(true, 32);
    EXPECT_EQ(rep.IconPx(), 42);
    EXPECT_EQ(rep.ItemHeight(), 840);
    EXPECT_EQ(rep.ItemGap(), 0);
    EXPECT_FALSE(rep.Horizontal());
    EXPECT_TRUE(rep.EstiloVSCode());
    EXPECT_EQ(rep.NormalBackColor(), RGB(52, 52, 52));
    EXPECT_EQ(rep.BackColor(), RGB(96, 138, 204));
    EXPECT_EQ(rep.Estilo(), 1);
    // Turning the look off sets the item height to 600 and hides captions. UtilVex below gets the
    // same 600 whatever its height was before.
    rep.AplicarEstiloVSCode(false, 32);
    EXPECT_EQ(rep.ItemHeight(), 600);
    EXPECT_FALSE(rep.ShowCaptions());

    UtilVex vex;
    vex.AplicarEstiloVSCode(true, 16);
    EXPECT_EQ(vex.ItemHeight(), 520);
    vex.AplicarEstiloVSCode(false, 16);
    EXPECT_EQ(vex.ItemHeight(), 600);
    vex.setEstiloVSCode(false); // keeps the dark colours until a style is applied
    EXPECT_EQ(vex.NormalBackColor(), RGB(52, 52, 52));
}

// The font section is named from the user name and the DbName on the command line. The style
// section is named from the user name. The expected styles are one more than the stored numbers: 2
// gives 3 and 4 gives 5.
TEST_F(ToolbarModelo, StyleAndCaptionFontFromTheIni)
{
    ini("[ANA_VENTASFont]\r\nFont=DejaVu Serif\r\n[ANAStyles]\r\nStyles=2\r\n[PEDROStyles]\r\nStyles=4\r\n");
    qputenv("USERNAME", "ana");
    ModUtilVexBar::setLineaComando(QStringLiteral("@Server=LOCAL; @DbName=Ventas;"));
    UtilVex vex;
    EXPECT_EQ(vex.fuenteTitulos(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(vex.Estilo(), 3);
    QSignalSpy spy(&vex, &BarraBase::PropertyChanged);
    // 9 is out of range and gives style 2, as 0 and 6 did above.
    vex.setEstilo(9);
    EXPECT_EQ(vex.Estilo(), 2);
    vex.setTheme(5); // the value is not used: the settings give 3 again
    EXPECT_EQ(vex.Estilo(), 3);
    EXPECT_EQ(vex.property("Theme").toInt(), 3);
    // The context user name is trimmed and selects the PEDRO section, so Estilo becomes 4 + 1 = 5.
    // Each of the three setters announces exactly one name.
    vex.setContextUserName(QStringLiteral(" pedro "));
    EXPECT_EQ(vex.ContextUserName(), QStringLiteral("pedro"));
    EXPECT_EQ(vex.Estilo(), 5);
    EXPECT_EQ(anuncios(spy), QStringList({"Estilo", "Theme", "ContextUserName"}));

    // A font entry that is only blanks yields the bar's default caption font name.
    ini("[ANA_VENTASFont]\r\nFont=   \r\n");
    TBarRep rep;
    EXPECT_EQ(rep.fuenteTitulos(), QStringLiteral("Segoe UI"));
}

// Standard-item properties on an emptied bar. After ClearItems the family getters report the bar's
// default set again: 5 items for TBarRep and 19 for UtilVex.
TEST_F(ToolbarModelo, StandardItemFamily)
{
    TBarRep rep;
    rep.ClearItems();
    // TBarRep has no NUEVO item, so its NuevoEnabled reads false.
    EXPECT_FALSE(rep.NuevoEnabled().toBool());
    EXPECT_EQ(rep.Count(), 5);
    EXPECT_TRUE(rep.PantallaVisible().toBool());
    QSignalSpy spy(&rep, &BarraBase::PropertyChanged);
    const int antes = rep.redibujos();
    // Setters for items the bar lacks change nothing and do not redraw, but still emit
    // PropertyChanged.
    rep.setGrabarVisible(false); // no such item: nothing changes, still announced
    EXPECT_EQ(rep.redibujos(), antes);
    // A numeric 0 reads as false and the text "Verdadero" as true. ConsultaEnabled and
    // consultarEnabled drive the same item, and each is announced under the name used.
    rep.setConsultaEnabled(QVariant(0));
    EXPECT_FALSE(rep.consultarEnabled().toBool());
    rep.setconsultarEnabled(QStringLiteral("Verdadero"));
    EXPECT_TRUE(rep.ConsultaEnabled().toBool());
    const int repintados = rep.repintados();
    rep.setCerrarEnabled(true); // already true: no repaint, announced
    EXPECT_EQ(rep.repintados(), repintados);
    EXPECT_EQ(anuncios(spy), QStringList({"GrabarVisible", "ConsultaEnabled", "consultarEnabled", "CerrarEnabled"}));

    spy.clear();
    // Unparseable text and a null variant throw ToolbarError before any change or announcement, so
    // PANTALLA stays visible and the spy stays empty.
    EXPECT_THROW(rep.setPantallaVisible(QStringLiteral("quizas")), ToolbarError);
    EXPECT_THROW(rep.setPantallaVisible(variantNulo()), ToolbarError);
    EXPECT_TRUE(rep.ItemVisible(QStringLiteral("PANTALLA")));
    EXPECT_TRUE(spy.isEmpty());

    UtilVex vex;
    vex.ClearItems();
    EXPECT_TRUE(vex.NuevoEnabled().toBool());
    EXPECT_EQ(vex.Count(), 19);
    EXPECT_FALSE(vex.CausEnabled().toBool());
    // Caja and Cajero are distinct properties here: disabling Caja leaves CajeroEnabled true.
    vex.setCajaEnabled(false);
    EXPECT_TRUE(vex.CajeroEnabled().toBool());
    vex.setCajeroVisible(true);
    EXPECT_TRUE(vex.ItemVisible(QStringLiteral("CAJERO")));
    // AddItem with "nuevo" updates the existing NUEVO item, so the family setter then disables
    // that single item.
    vex.AddItem(QStringLiteral("nuevo"), QStringLiteral("N"), QString());
    vex.setNuevoEnabled(false);
    EXPECT_FALSE(vex.ItemEnabled(QStringLiteral("NUEVO")));
    // Late binding by name, as the hosts reach the controls.
    EXPECT_TRUE(vex.setProperty("BorrarVisible", false));
    EXPECT_FALSE(vex.ItemVisible(QStringLiteral("BORRAR")));
}

// Range rules per setter. GroupGap is floored at 0 while TopOffset may be negative. On TBarRep an
// ItemHeight of 100 becomes 480, an ItemGap of 0 becomes 120, and all three icon setters leave
// IconPx at 42, though each still announces.
TEST_F(ToolbarModelo, PropertyAssignments)
{
    TBarRep rep;
    QSignalSpy spy(&rep, &BarraBase::PropertyChanged);
    rep.setGroupGap(-10);
    EXPECT_EQ(rep.GroupGap(), 0);
    rep.setTopOffset(-50);
    EXPECT_EQ(rep.TopOffset(), -50);
    rep.setItemHeight(100);
    EXPECT_EQ(rep.ItemHeight(), 480);
    rep.setItemGap(0);
    EXPECT_EQ(rep.ItemGap(), 120);
    rep.setIconPx(16);
    rep.setIconSize(240);
    rep.setTamanoIcono(20);
    EXPECT_EQ(rep.IconPx(), 42);
    // The group break tag is trimmed and upper-cased, and GroupBreakTag reads the same value as
    // GroupBreakAfterTag.
    rep.setGroupBreakTag(QStringLiteral("  cerrar "));
    EXPECT_EQ(rep.GroupBreakAfterTag(), QStringLiteral("CERRAR"));
    EXPECT_EQ(rep.property("GroupBreakTag").toString(), QStringLiteral("CERRAR"));
    // No name is announced for this call: the expected list goes straight from GroupBreakTag to
    // ImpresoraCheckable.
    rep.setImpresoraChecked(true); // not checkable: nothing at all
    EXPECT_FALSE(rep.ImpresoraChecked());
    rep.setImpresoraCheckable(true);
    rep.setImpresoraChecked(true);
    // Making the printer item non-checkable clears its checked state.
    rep.setImpresoraCheckable(false);
    EXPECT_FALSE(rep.ImpresoraChecked());
    // Setting Horizontal turns AutoOrientacion off. Turning AutoOrientacion back on makes this bar
    // horizontal again.
    rep.setHorizontal(true);
    EXPECT_FALSE(rep.AutoOrientacion());
    rep.setAutoOrientacion(true);
    EXPECT_TRUE(rep.Horizontal());
    // The folder is trimmed and given a trailing slash. A blank folder is stored as empty.
    rep.setImageFolder(QStringLiteral("  /opt/iconos "));
    EXPECT_EQ(rep.ImageFolder(), QStringLiteral("/opt/iconos/"));
    rep.setImageFolder(QStringLiteral("   "));
    EXPECT_EQ(rep.ImageFolder(), QString());
    // TopBotones writes TopOffset and so announces TopOffset before its own name.
    rep.setTopBotones(5);
    EXPECT_EQ(
        anuncios(spy),
        QStringList({"GroupGap", "TopOffset", "ItemHeight", "ItemGap", "IconPx", "IconSize", "IconPx", "TamanoIcono",
                     "GroupBreakTag", "ImpresoraCheckable", "ImpresoraChecked", "ImpresoraCheckable", "Horizontal",
                     "AutoOrientacion", "ImageFolder", "ImageFolder", "TopOffset", "TopBotones"}));
    // Text that is not a boolean throws, while 0 and 1 convert to false and true.
    EXPECT_THROW(rep.setConTitulo(QStringLiteral("abc")), ToolbarError);
    rep.setConTitulo(0);
    EXPECT_FALSE(rep.ShowCaptions());
    rep.setMensajesVisible(1);
    EXPECT_TRUE(rep.MensajesVisible().toBool());

    UtilVex vex;
    // UtilVex floors ItemGap at -300, and ButtonGap and SeparacionBotones read the same value.
    vex.setItemGap(-500);
    EXPECT_EQ(vex.ItemGap(), -300);
    EXPECT_EQ(vex.property("ButtonGap").toFloat(), -300);
    EXPECT_EQ(vex.property("SeparacionBotones").toFloat(), -300);
    QSignalSpy spyVex(&vex, &BarraBase::PropertyChanged);
    // Zero and negative icon sizes are dropped without an announcement.
    vex.setIconSize(0);
    vex.setIconSize(-5);
    EXPECT_TRUE(spyVex.isEmpty());
    vex.setIconSize(1);
    EXPECT_EQ(vex.IconSize(), 1);
    EXPECT_EQ(vex.IconPx(), 42);
    // Setting IconPx rewrites IconSize as the twips for 24 pixels at the bar's twips-per-pixel. An
    // IconPx of 0 returns to 42.
    vex.setIconPx(24);
    EXPECT_EQ(vex.IconSize(), PixelesATwips(24, vex.twipsPorPixel()));
    vex.setIconPx(0);
    EXPECT_EQ(vex.IconPx(), 42);
    vex.setSeparacionBotones(60);
    EXPECT_EQ(vex.ItemGap(), 60);
    EXPECT_EQ(anuncios(spyVex), QStringList({"IconSize", "IconPx", "IconPx", "ButtonGap", "SeparacionBotones"}));
    vex.setEnabledBarra(false);
    EXPECT_FALSE(vex.Enabled().toBool());
}

// UtilVex reports ImpresoraCheckable true even with no IMPRESORA item, and SetItemCheckable on the
// missing item leaves that value alone. Once an IMPRESORA item exists, the property follows that
// item's flag.
TEST_F(ToolbarModelo, CheckableItemsOfTheGeneralBar)
{
    UtilVex vex;
    vex.ClearItems();
    vex.SetItemCheckable(QStringLiteral("IMPRESORA"), true); // no such item: nothing
    EXPECT_TRUE(vex.ImpresoraCheckable());
    vex.SetItemCheckable(QStringLiteral("impresora"), false);
    EXPECT_TRUE(vex.ImpresoraCheckable());
    vex.AddItem(QStringLiteral("IMPRESORA"), QStringLiteral("Imprimir"), QString(), false);
    EXPECT_FALSE(vex.ImpresoraCheckable());
    vex.SetItemCheckable(QStringLiteral("  impresora "), true);
    EXPECT_TRUE(vex.ImpresoraCheckable());
    vex.AddItem(QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("Email"), true);
    vex.SetItemChecked(QStringLiteral("EMAIL"), true);
    EXPECT_TRUE(vex.ItemChecked(QStringLiteral("email")));
    // Making EMAIL non-checkable clears its check, and a later SetItemChecked on it is ignored.
    vex.SetItemCheckable(QStringLiteral("Email"), false);
    EXPECT_FALSE(vex.ItemChecked(QStringLiteral("Email")));
    vex.SetItemChecked(QStringLiteral("Email"), true); // not checkable: nothing
    EXPECT_FALSE(vex.ItemChecked(QStringLiteral("Email")));
    EXPECT_FALSE(vex.ItemChecked(QStringLiteral("NADA")));
}

// Only values that differ from their write default are stored, on top of the 48 item flags. A
// second write into the same store updates ItemHeight in place.
TEST_F(ToolbarModelo, SaveWritesOnlyWhatDiffersFromItsDefault)
{
    TBarRep rep;
    PropertyStore s;
    rep.UserControl_WriteProperties(s);
    EXPECT_FALSE(s.contiene(QStringLiteral("ItemHeight")));
    EXPECT_TRUE(s.contiene(QStringLiteral("ItemGap"))); // 120 against the default 30
    EXPECT_EQ(s.leerBool(QStringLiteral("ImpresoraCheckable"), true), false);
    EXPECT_TRUE(s.leerBool(QStringLiteral("ConsultaEnabled"), false));
    EXPECT_TRUE(s.leerBool(QStringLiteral("consultarVisible"), false));
    EXPECT_FALSE(s.leerBool(QStringLiteral("CausVisible"), true));
    // Stored besides the 48 flags: ItemGap, IconSize, IconPx, TamanoIcono, Estilo, Theme, the
    // three colours and ImpresoraCheckable; the other 23 entries hold their write default.
    EXPECT_EQ(s.size(), 10 + 48);
    rep.setItemHeight(900);
    rep.UserControl_WriteProperties(s);
    EXPECT_EQ(s.leerReal(QStringLiteral("ItemHeight"), 0), 900);

    // The store survives a round trip through its text form, and the restored bar takes both the
    // changed height and the gap 120.
    TBarRep restaurada(nullptr, false);
    restaurada.UserControl_ReadProperties(PropertyStore::desdeTexto(s.aTexto()));
    EXPECT_EQ(restaurada.ItemHeight(), 900);
    EXPECT_EQ(restaurada.ItemGap(), 120);

    UtilVex vex;
    PropertyStore sv;
    vex.UserControl_WriteProperties(sv);
    // UtilVex writes its consult flag as consultarEnabled only, while TBarRep writes
    // ConsultaEnabled.
    EXPECT_FALSE(sv.contiene(QStringLiteral("ItemHeight")));
    EXPECT_TRUE(sv.contiene(QStringLiteral("consultarEnabled")));
    EXPECT_FALSE(sv.contiene(QStringLiteral("ConsultaEnabled")));
}

// Restoring TBarRep from the ranking window's store keeps ItemGap 30, the report items and their
// own icons. Icons resolve under the img_menu folder of carpeta().
TEST_F(ToolbarModelo, RankingWindowToolbarRestoresFromItsStore)
{
    const PropertyStore s = almacenTBarRep1Ranking();
    ASSERT_GT(s.size(), 40);
    TBarRep rep(nullptr, false);
    rep.setObjectName(QStringLiteral("TBarRep1"));
    rep.UserControl_ReadProperties(s);
    EXPECT_EQ(rep.ItemGap(), 30);
    EXPECT_EQ(rep.ItemHeight(), 840);
    EXPECT_EQ(rep.TopOffset(), 10);
    EXPECT_EQ(rep.IconPx(), 42);
    EXPECT_FALSE(rep.ImpresoraCheckable());
    EXPECT_EQ(rep.Estilo(), 1); // from the settings (no style section here), not from the store
    EXPECT_EQ(captions(rep), QStringList({"Pantalla", "Impresora", "Consultar", "Mensaje", "Cerrar"}));
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(rep.item(i).visible) << i;
        EXPECT_TRUE(rep.item(i).enabled) << i;
        EXPECT_TRUE(rep.item(i).iconoPropio) << i;
    }
    EXPECT_EQ(rep.ImageFolder(), carpeta() + QStringLiteral("/img_menu/"));
    EXPECT_EQ(rep.item(0).iconoOver, carpeta() + QStringLiteral("/img_menu/PANTALLA_over.png"));
    // The layout follows TopOffset at once: with -50 the first item's box is expected at y -110.
    rep.setTopOffset(-50);
    EXPECT_EQ(rep.disposicion().ubicaciones.at(0).caja.y, -110);
}

TEST_F(ToolbarModelo, SendingWindowToolbarRestoresAndTakesItsItems)
{
    // PathSistema points to carpeta()/sistema, and its img_menu is created so that the restored
    // ImageFolder resolves there.
    ini("[Kalvant]\r\nPathSistema=" + carpeta().toUtf8() + "/sistema\r\n");
    QDir(carpeta()).mkpath(QStringLiteral("sistema/img_menu"));
    UtilVex vex(nullptr, false);
    vex.setObjectName(QStringLiteral("UtilVex1"));
    vex.UserControl_ReadProperties(almacenUtilVex1Enviar());
    EXPECT_EQ(vex.ItemHeight(), 600);
    EXPECT_EQ(vex.ItemGap(), 0);
    EXPECT_TRUE(vex.ImpresoraCheckable());
    EXPECT_EQ(vex.ImageFolder(), carpeta() + QStringLiteral("/sistema/img_menu/"));
    EXPECT_EQ(vex.Count(), 19);
    EXPECT_TRUE(vex.ItemVisible(QStringLiteral("CERRAR")));
    EXPECT_FALSE(vex.ItemVisible(QStringLiteral("PANTALLA")));
    EXPECT_TRUE(vex.ItemEnabled(QStringLiteral("PANTALLA")));

    // What the sending window does when it loads.
    for (const char *p : {"NuevoVisible", "BorrarVisible", "ReporteVisible", "CancelarVisible", "GrabarVisible"})
        vex.setProperty(p, false);
    // Replaces the restored set with the window's own five items. Email and Whatsapp are added as
    // checkable, and only Email is checked.
    vex.ClearItems();
    vex.LoadIconsFromFolder(carpeta() + QStringLiteral("/img_menu/"));
    vex.AddItem(QStringLiteral("ENVIAR"), QStringLiteral("Enviar"), QStringLiteral("Enviar"));
    vex.AddItem(QStringLiteral("CONSULTAR_50"), QStringLiteral("Consultar"), QStringLiteral("Consultar"));
    vex.AddItem(QStringLiteral("SALIR_50"), QStringLiteral("Cerrar"), QStringLiteral("Cerrar"));
    vex.AddItem(QStringLiteral("Email"), QStringLiteral("Email"), QStringLiteral("Email"), true);
    vex.AddItem(QStringLiteral("Whatsapp"), QStringLiteral("Whatsapp"), QStringLiteral("Whatsapp"), true);
    vex.SetItemEnabled(QStringLiteral("ENVIAR"), true);
    vex.SetItemChecked(QStringLiteral("Email"), true);
    vex.setTopOffset(90);
    EXPECT_EQ(captions(vex), QStringList({"Enviar", "Consultar", "Cerrar", "Email", "Whatsapp"}));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(vex.item(i).iconoPropio) << i;
    // Icon file names use the upper-cased key with suffixes: none for normal and "_dis" for
    // disabled.
    EXPECT_EQ(vex.item(3).iconoNormal, carpeta() + QStringLiteral("/img_menu/EMAIL.png"));
    EXPECT_EQ(vex.item(4).iconoDis, carpeta() + QStringLiteral("/img_menu/WHATSAPP_dis.png"));
    EXPECT_TRUE(vex.ItemChecked(QStringLiteral("EMAIL")));
    EXPECT_FALSE(vex.ItemChecked(QStringLiteral("Whatsapp")));
}

// Gap restore rules for UtilVex: ButtonGap or SeparacionBotones win over ItemGap, a stored 30
// reads as 0, no entry gives 0, and -900 is held at -300. Each row uses a fresh bar so rows cannot
// affect each other.
TEST_F(ToolbarModelo, RestoreRules)
{
    struct Fila {
        const char *nombre;
        const char *store;
        float gap;
    };
    const Fila filas[] = {
        {"ButtonGap alone", "ButtonGap = 20", 20},
        {"SeparacionBotones over ItemGap", "SeparacionBotones = 60\nItemGap = 45", 60},
        {"ItemGap alone", "ItemGap = 45", 45},
        {"ItemGap 30 reads as 0", "ItemGap = 30", 0},
        {"no gap entry", "", 0},
        {"held at -300", "ButtonGap = -900", -300},
    };
    for (const Fila &f : filas) {
        UtilVex vex(nullptr, false);
        vex.UserControl_ReadProperties(PropertyStore::desdeTexto(QString::fromLatin1(f.store)));
        EXPECT_EQ(vex.ItemGap(), f.gap) << f.nombre;
    }

    TBarRep rep(nullptr, false);
    // TBarRep ignores a stored ImpresoraCheckable True and IconPx 24, but keeps ImpresoraChecked
    // True. With both consult names present it ends disabled. ContextUserName is restored
    // untrimmed, unlike through its setter. With no gap entry, ItemGap is 30.
    rep.UserControl_ReadProperties(PropertyStore::desdeTexto(
        QStringLiteral("ImpresoraCheckable = True\nImpresoraChecked = True\nIconPx = 24\nConsultaEnabled = True\n"
                       "consultarEnabled = False\nContextUserName = \"  juan \"\nGroupBreakTag = \" cerrar\"")));
    EXPECT_FALSE(rep.ImpresoraCheckable());
    EXPECT_TRUE(rep.ImpresoraChecked());
    EXPECT_EQ(rep.IconPx(), 42);
    EXPECT_FALSE(rep.ItemEnabled(QStringLiteral("CONSULTAR")));
    EXPECT_EQ(rep.ContextUserName(), QStringLiteral("  juan "));
    EXPECT_EQ(rep.GroupBreakAfterTag(), QStringLiteral("CERRAR"));
    EXPECT_EQ(rep.ItemGap(), 30);

    UtilVex vex(nullptr, false);
    // The lower-case "Consultar" spelling is still applied. EstiloVSCode True brings the dark
    // colour and height 600, and IconPx 24 is ignored here too.
    vex.UserControl_ReadProperties(PropertyStore::desdeTexto(
        QStringLiteral("ConsultarEnabled = False\nEstiloVSCode = True\nShowCaptions = False\nIconPx = 24")));
    EXPECT_FALSE(vex.ItemEnabled(QStringLiteral("CONSULTAR")));
    EXPECT_EQ(vex.NormalBackColor(), RGB(52, 52, 52));
    EXPECT_EQ(vex.ItemHeight(), 600);
    EXPECT_EQ(vex.IconPx(), 42);

    // Two ActualizarBotones calls keep all 19 items and the restored disabled flag.
    vex.ActualizarBotones();
    vex.ActualizarBotones();
    EXPECT_EQ(vex.Count(), 19);
    EXPECT_FALSE(vex.ItemEnabled(QStringLiteral("CONSULTAR")));
}

// A missing image folder is still stored with its slash, but the search falls back to the module
// folder's img_menu.
TEST_F(ToolbarModelo, IconFolderSearchAndStateFiles)
{
    const QString img = carpeta() + QStringLiteral("/img_menu/");
    TBarRep rep;
    rep.setImageFolder(carpeta() + QStringLiteral("/no_existe"));
    EXPECT_EQ(rep.ImageFolder(), carpeta() + QStringLiteral("/no_existe/"));
    EXPECT_EQ(rep.ResolverCarpetaIconos(), img); // the module folder's img_menu

    // A module folder without img_menu is itself the icon folder.
    QTemporaryDir modulo;
    // File names are matched regardless of case: cerrar_over.png serves CERRAR and Consultar.PNG
    // serves CONSULTAR.
    testsupport::writeAll(modulo.path() + QStringLiteral("/cerrar_over.png"),
                          testsupport::readAll(img + "CERRAR_over.png"));
    testsupport::writeAll(modulo.path() + QStringLiteral("/Consultar.PNG"),
                          testsupport::readAll(img + "CONSULTAR.png"));
    ModUtilVexBar::setCarpetaModulo(modulo.path());
    rep.RefreshIcons();
    EXPECT_EQ(rep.ResolverCarpetaIconos(), modulo.path() + QStringLiteral("/"));
    const int cerrar = rep.BuscarItem(QStringLiteral("CERRAR"));
    EXPECT_FALSE(rep.item(cerrar).iconoPropio); // only the hover file: the base icon stays
    EXPECT_EQ(rep.item(cerrar).iconoOver, modulo.path() + QStringLiteral("/cerrar_over.png"));
    const int consultar = rep.BuscarItem(QStringLiteral("consultar"));
    EXPECT_TRUE(rep.item(consultar).iconoPropio);
    // IconoSegunEstado gives the normal file. It gives "_over" while the item is active and "_dis"
    // while it is disabled. After the "_dis" file is removed and icons are refreshed, it falls
    // back to the normal file.
    EXPECT_EQ(rep.IconoSegunEstado(consultar), modulo.path() + QStringLiteral("/Consultar.PNG"));

    rep.LoadIconsFromFolder(img);
    const int pantalla = rep.BuscarItem(QStringLiteral("PANTALLA"));
    EXPECT_EQ(rep.IconoSegunEstado(pantalla), img + QStringLiteral("PANTALLA.png"));
    rep.SetActive(QStringLiteral("PANTALLA"));
    EXPECT_EQ(rep.IconoSegunEstado(pantalla), img + QStringLiteral("PANTALLA_over.png"));
    rep.SetItemEnabled(QStringLiteral("PANTALLA"), false);
    EXPECT_EQ(rep.IconoSegunEstado(pantalla), img + QStringLiteral("PANTALLA_dis.png"));
    QFile::remove(img + QStringLiteral("PANTALLA_dis.png"));
    rep.RefreshIcons();
    EXPECT_EQ(rep.IconoSegunEstado(pantalla), img + QStringLiteral("PANTALLA.png"));
    // Disabling the whole bar makes every item show its "_dis" file.
    rep.setEnabledBarra(false);
    EXPECT_EQ(rep.IconoSegunEstado(rep.BuscarItem(QStringLiteral("CERRAR"))), img + QStringLiteral("CERRAR_dis.png"));
}

TEST_F(ToolbarModelo, GeneralBarStopsAtTheSixteenBitSlotLimit)
{
    // The folder holds only a non-icon file, so no icon file is found for the added keys.
    QTemporaryDir vacia; // an icon folder with nothing to look up
    testsupport::writeAll(vacia.path() + QStringLiteral("/x.txt"), "x");
    UtilVex vex;
    vex.LoadIconsFromFolder(vacia.path());
    vex.ClearItems();
    vex.SuspenderDibujo();
    // 19456 is 19 × 2^10, the doubling series from 19 slots. One more doubling would give 38912,
    // past 32767, the largest signed 16-bit value.
    for (int i = 0; i < 19456; ++i)
        ASSERT_TRUE(vex.AddItem(QStringLiteral("K%1").arg(i), QStringLiteral("c"), QString())) << i;
    EXPECT_EQ(vex.capacidad(), 19455);
    try {
        vex.AddItem(QStringLiteral("UNO_MAS"), QStringLiteral("c"), QString());
        FAIL() << "no overflow";
    } catch (const ToolbarError &e) {
        EXPECT_EQ(e.number(), kErrDesbordamiento);
    }
    EXPECT_EQ(vex.Count(), 19456);
    EXPECT_EQ(vex.capacidad(), 19455);
    EXPECT_TRUE(vex.AddItem(QStringLiteral("k100"), QStringLiteral("otro"), QString())); // updating still works
}
