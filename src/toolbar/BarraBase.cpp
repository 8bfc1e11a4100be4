/*
 * A painted toolbar widget whose items sit in slots holding key, caption, tooltip, flags, icon
 * paths, badge and attention state, looked up by trimmed, case-insensitive key among the first
 * m_count slots. The vex variant grows its slot array on demand; the other keeps 19 fixed slots.
 * Item and property changes end in Redibujar, which lays out every item with CalcularDisposicion
 * and computes each visual, or in RepintarItem for changes that move nothing else. Geometry is
 * kept in twips and converted with twipsPorPixel for painting and hit tests. Pointer and keys end
 * in the click and CheckClick signals, and properties round-trip through PropertyStore under
 * several alias names.
 */
#include "BarraBase.h"

#include <cmath>

#include "ModUtilVexBar.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

using namespace toolbar;

namespace {

// One row of the standard tables: item key, caption and tooltip. kEstandar's positions are what
// IndiceIconoBase returns and what LoadDefaultItemsReportes picks by index, so reordering its rows
// changes both.
struct FilaEstandar {
    const char *key, *caption, *tooltip;
};
// The standard item keys in icon order.
const FilaEstandar kEstandar[19] = {
    {"NUEVO", "Nuevo", "Crear nuevo"},
    {"BORRAR", "Borrar", "Borrar actual"},
    {"REPORTE", "Reporte", "Abrir reportes / impresiones"},
    {"CONSULTAR", "Consultar", "Consultar"},
    {"PLANILLA", "Planilla", "Abrir planilla"},
    {"CANCELAR", "Cancelar", "Cancelar edicion en curso"},
    {"GRABAR", "Grabar", "Grabar cambios"},
    {"CERRAR", "Cerrar", "Cerrar formulario"},
    {"CLIENTE", "Cliente", "Seleccionar cliente"},
    {"PEDIDO", "Pedido", "Facturar desde pedido"},
    {"REMITO", "Remito", "Facturar desde remito"},
    {"CAJERO", "Caja", "Opciones de caja"},
    {"UNIDADNEGOCIO", "Unidad de Negocio", "Unidad de negocio"},
    {"IMPORTAR", "Importar", "Importar datos"},
    {"PROCESARIA", "Procesar con I.A.", "Procesar con inteligencia artificial"},
    {"PANTALLA", "Pantalla", "Enviar a pantalla"},
    {"IMPRESORA", "Impresora", "Imprimir"},
    {"COMPARTIR", "Compartir", "Compartir"},
    {"AJUSTES", "Ajustes", "Ajustes"},
};

// The six items LoadVSCodeSample adds, none of them checkable.
const FilaEstandar kMuestra[6] = {
    {"FILES", "Files", "Explorador"}, {"SEARCH", "Search", "Busqueda"}, {"GIT", "Source", "Control de codigo"},
    {"RUN", "Run", "Run y debug"},    {"EXT", "Ext", "Extensiones"},    {"AI", "AI", "Asistente"},
};

// Unpacks a stored color value with rojo, verde and azul; the resulting QColor is fully opaque.
QColor qcolor(qint32 c)
{
    return QColor(rojo(c), verde(c), azul(c));
}

// A folder exists when its listing yields at least one entry.
bool existeCarpeta(const QString &text)
{
    // The trailing separator is added first. An empty result, and also a folder that exists but
    // lists nothing (hidden and system entries do count), is treated as missing so the icon search
    // moves on.
    const QString f = ModUtilVexBar::AgregarBarraFinal(text);
    if (f.isEmpty())
        return false;
    const QDir d(f);
    return d.exists() && !d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

// A plain, not hidden file of the folder whose name matches without regard to case.
QString archivoSinCaso(const QString &folder, const QString &name)
{
    // Either part empty yields an empty path, which callers read as no icon for that state.
    if (folder.isEmpty() || name.isEmpty())
        return QString();
    // The folder must already end in a separator, because the name is appended directly. The exact
    // name is tried first; only if it fails is each plain file compared case-insensitively, the
    // first in listing order winning: asking for GRABAR.png finds grabar.png.
    const QFileInfo exacto(folder + name);
    if (exacto.isFile() && !exacto.isHidden())
        return exacto.filePath();
    const QDir d(folder);
    const QStringList archivos = d.entryList(QDir::Files);
    for (const QString &a : archivos)
        if (a.compare(name, Qt::CaseInsensitive) == 0)
            return folder + a;
    return QString();
}

} // namespace

// The non-vex variant gets a fixed array of 19 slots whose last index, 18, is kept in m_capacidad;
// the vex variant grows through AsegurarCapacidad in UserControl_Initialize. With nueva the
// design-time defaults and a default item set are applied at once.
BarraBase::BarraBase(Variante variante, QWidget *parent, bool nueva) : QWidget(parent), m_variante(variante)
{
    // Mouse tracking lets hover follow the pointer with no button pressed; the opaque-paint hint
    // holds because paintEvent fills the whole rectangle first.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!esUtilVex()) {
        m_items.resize(19);
        m_recordados.resize(19);
        m_capacidad = 18;
    }
    UserControl_Initialize();
    if (nueva)
        UserControl_InitProperties();
}

// ---------------------------------------------------------------- start

void BarraBase::UserControl_Initialize()
{
    // Reserves at least slots 0 to 18 for the vex variant before anything is laid out.
    if (esUtilVex())
        AsegurarCapacidad(18);
    AplicarFuenteIni();
    Redibujar();
}

// Sizes are twips: the vex variant uses 520-high items with no gap, the other 840-high items 120
// apart. Icons are 42 pixels, the color style comes from the user and database context, and only
// the vex variant starts with IMPRESORA checkable.
void BarraBase::UserControl_InitProperties()
{
    const bool vex = esUtilVex();
    if (vex)
        AsegurarCapacidad(18);
    m_itemHeight = vex ? 520 : 840;
    m_itemGap = vex ? 0 : 120;
    m_topOffset = 10;
    m_groupGap = 0;
    m_groupBreak.clear();
    m_iconPx = 42;
    m_iconSize = PixelesATwips(42, twipsPorPixel());
    m_showCaptions = true;
    m_horizontal = false;
    m_autoOrientacion = true;
    m_activo = m_hover = -1;
    m_estilo = NormalizarEstilo(ObtenerEstiloContexto());
    ApplyColorStyle(m_estilo);
    m_imageFolder.clear();
    m_debugMode = false;
    m_estiloVSCode = false;
    m_enabled = true;
    m_impresoraCheckable = vex;
    m_impresoraChecked = m_compartirCheckable = m_compartirChecked = false;
    // The vex variant gets all 19 standard items, only the seven basic ones visible; the other
    // gets the five report items.
    if (vex)
        LoadDefaultItems();
    else
        LoadDefaultItemsReportes();
}

void BarraBase::AplicarFuenteIni()
{
    // The ini section joins the Windows user and the database name, upper-cased, with a trailing
    // "Font": user USR and base DB give USR_DBFont. A blank value falls back to Segoe UI.
    const QString seccion = ModUtilVexBar::ObtenerUsuarioWindows().toUpper() + QLatin1Char('_')
        + ModUtilVexBar::ObtenerNombreBase().toUpper() + QStringLiteral("Font");
    const QString f =
        ModUtilVexBar::LeerIni(ModUtilVexBar::kArchivoIni, seccion, QStringLiteral("Font"), QStringLiteral("Segoe UI"))
            .trimmed();
    m_fuenteTitulos = f.isEmpty() ? QStringLiteral("Segoe UI") : f;
}

// Re-reads the caption font and redraws; item data is untouched, and for the vex variant
// AsegurarCapacidad only ever grows.
void BarraBase::ActualizarBotones()
{
    UserControl_Initialize();
}

// Twips per pixel from the logical horizontal DPI: at 96 dpi, 1440 / 96 = 15, so 42 pixels span
// 630 twips. A non-positive DPI yields 0, which makes paintEvent stop after the background.
double BarraBase::twipsPorPixel() const
{
    const int dpi = logicalDpiX();
    return dpi > 0 ? 1440.0 / dpi : 0.0;
}

// The last usable slot index, not a count: with 19 slots it is 18, so loops over slots run up to
// and including it.
int BarraBase::ultimoSlot() const
{
    return m_capacidad;
}

// ---------------------------------------------------------------- item slots

void BarraBase::LimpiarItem(int slot)
{
    // Out-of-range slots are ignored; a cleared slot gets a default Item while its remembered
    // caption in m_recordados stays.
    if (slot >= 0 && slot < m_items.size())
        m_items[slot] = Item{};
}

// Makes slot index n exist, vex variant only. With no slots it allocates 0 to 18, or 0 to n when n
// is larger; otherwise the last index grows as 2c+1 until it reaches n. From 18, asking for 19
// gives 37, so 38 slots, and only the new slots 19 to 37 are cleared. Past 32767
// errorDesbordamiento is called.
void BarraBase::AsegurarCapacidad(int n)
{
    if (n < 0 || !esUtilVex())
        return;
    int desde = 0;
    int c = m_capacidad;
    if (c <= 0) {
        c = n < 19 ? 18 : n;
    } else {
        if (c >= n)
            return;
        desde = c + 1;
        while (c < n) {
            c = 2 * c + 1;
            if (c > 32767)
                errorDesbordamiento();
        }
    }
    // m_recordados is resized with m_items so every slot index is valid in both.
    m_items.resize(c + 1);
    m_recordados.resize(c + 1);
    m_capacidad = c;
    for (int i = desde; i <= c; ++i)
        LimpiarItem(i);
}

// Only the first m_count slots are searched, so cleared slots beyond the count never match, and
// the first equal key wins. A blank key yields -1, which every caller takes as not found.
int BarraBase::BuscarItem(const QString &key) const
{
    const QString k = key.trimmed();
    if (k.isEmpty())
        return -1;
    for (int i = 0; i < m_count; ++i) {
        const QString &clave = m_items.at(i).key;
        // The size test is a cheap filter before the case-insensitive comparison.
        if (clave.size() == k.size() && clave.compare(k, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// True only for a visible and enabled item, so a keyboard shortcut never fires a hidden or
// disabled button.
bool BarraBase::ItemDisponible(const QString &key) const
{
    const int i = BuscarItem(key);
    return i >= 0 && m_items.at(i).visible && m_items.at(i).enabled;
}

// Position of the key in kEstandar, plus aliases: CAJA gives 11; UNIDAD DE NEGOCIO, CAMBIAR and
// CHANGE give 12; the three PROCESAR spellings give 14; CONSULTA gives 3 only outside the vex
// variant. -1 means no standard icon, which ActualizarVisualItem turns into a larger caption when
// there is no icon file either.
int BarraBase::IndiceIconoBase(const QString &key) const
{
    const QString k = key.trimmed().toUpper();
    for (int i = 0; i < 19; ++i)
        if (k == QLatin1String(kEstandar[i].key))
            return i;
    if (k == QLatin1String("CONSULTA"))
        return esUtilVex() ? -1 : 3;
    if (k == QLatin1String("CAJA"))
        return 11;
    if (k == QLatin1String("UNIDAD DE NEGOCIO") || k == QLatin1String("CAMBIAR") || k == QLatin1String("CHANGE"))
        return 12;
    if (k == QLatin1String("PROCESAR IA") || k == QLatin1String("PROCESAR CON IA")
        || k == QLatin1String("PROCESAR CON I.A."))
        return 14;
    return -1;
}

// The seven keys AgregarItemSimple makes visible on loading; the other standard items start
// hidden.
bool BarraBase::EsBotonBasico(const QString &key)
{
    static const QStringList basicos = {
        QStringLiteral("NUEVO"),    QStringLiteral("BORRAR"), QStringLiteral("REPORTE"), QStringLiteral("CONSULTAR"),
        QStringLiteral("CANCELAR"), QStringLiteral("GRABAR"), QStringLiteral("CERRAR")};
    return basicos.contains(key.trimmed().toUpper());
}

// IMPRESORA and COMPARTIR depend on the bar-wide flags in either variant; any other key can be
// markable only in the vex variant, by its own flag. Out-of-range slots, including -1 from a
// failed lookup, give false.
bool BarraBase::ItemMarcable(int slot) const
{
    if (slot < 0 || slot >= m_count)
        return false;
    const QString k = m_items.at(slot).key.toUpper();
    if (k == QLatin1String("IMPRESORA"))
        return m_impresoraCheckable;
    if (k == QLatin1String("COMPARTIR"))
        return m_compartirCheckable;
    return esUtilVex() && m_items.at(slot).checkable;
}

// Same split as ItemMarcable; an item's own checked flag counts only in the vex variant.
bool BarraBase::ItemMarcado(int slot) const
{
    if (slot < 0 || slot >= m_count)
        return false;
    const QString k = m_items.at(slot).key.toUpper();
    if (k == QLatin1String("IMPRESORA"))
        return m_impresoraChecked;
    if (k == QLatin1String("COMPARTIR"))
        return m_compartirChecked;
    return esUtilVex() && m_items.at(slot).checked;
}

// Writes the bar-wide flag for IMPRESORA and COMPARTIR and the slot's flag otherwise; callers
// check markability first and repaint afterwards.
void BarraBase::MarcarItem(int slot, bool value)
{
    if (slot < 0 || slot >= m_count)
        return;
    const QString k = m_items.at(slot).key.toUpper();
    if (k == QLatin1String("IMPRESORA"))
        m_impresoraChecked = value;
    else if (k == QLatin1String("COMPARTIR"))
        m_compartirChecked = value;
    else
        m_items[slot].checked = value;
}

// ---------------------------------------------------------------- item sets

void BarraBase::LoadDefaultItemsReportes()
{
    // Indices into kEstandar: PANTALLA, IMPRESORA, CONSULTAR, COMPARTIR and CERRAR, placed in
    // slots 0 to 4.
    static const int iconos[5] = {15, 16, 3, 17, 7};
    // Every slot up to the last is cleared, not just the first five, so items from an earlier set
    // cannot stay behind the count.
    for (int s = 0; s <= ultimoSlot(); ++s)
        LimpiarItem(s);
    for (int r = 0; r < 5; ++r) {
        const FilaEstandar &f = kEstandar[iconos[r]];
        Item &it = m_items[r];
        it.key = QLatin1String(f.key);
        it.caption = QLatin1String(f.caption);
        it.tooltip = QLatin1String(f.tooltip);
        // Slot 3 keeps the COMPARTIR key, but outside the vex variant its caption and tooltip read
        // Mensaje.
        if (r == 3) {
            it.caption = esUtilVex() ? QStringLiteral("Compartir") : QStringLiteral("Mensaje");
            it.tooltip = it.caption;
        }
        it.visible = true;
        it.enabled = true;
        // Only the vex variant remembers these captions for AgregarItemSimple. No icon lookup
        // happens here; icons arrive with RefreshIcons.
        if (esUtilVex())
            m_recordados[r] = it.caption;
    }
    m_count = 5;
    m_activo = m_hover = -1;
    Redibujar();
}

void BarraBase::LoadDefaultItems()
{
    if (!esUtilVex()) {
        LoadDefaultItemsReportes();
        return;
    }
    // The 19 standard rows are added in table order, so each key sits at its kEstandar position.
    ClearItems();
    for (const FilaEstandar &f : kEstandar)
        AgregarItemSimple(QLatin1String(f.key), QLatin1String(f.caption), QLatin1String(f.tooltip));
    m_activo = -1;
    Redibujar();
}

void BarraBase::AgregarItemSimple(const QString &key, const QString &caption, const QString &tooltip)
{
    // AsegurarCapacidad makes index m_count exist before it is taken. A non-empty caption
    // remembered for this slot wins over the one passed, and the passed caption becomes the
    // remembered one; only basic buttons start visible, the badge is zeroed and no icon is looked
    // up.
    AsegurarCapacidad(m_count);
    const int i = m_count++;
    Item &it = m_items[i];
    const QString r = m_recordados.at(i).trimmed();
    it.caption = r.isEmpty() ? caption : r;
    it.key = key;
    it.tooltip = tooltip;
    it.visible = EsBotonBasico(key);
    it.enabled = true;
    it.badge = 0;
    m_recordados[i] = caption;
}

void BarraBase::LoadVSCodeSample()
{
    // Unlike the standard sets, items added through AddItem are all visible and each gets its icon
    // lookup.
    ClearItems();
    for (const FilaEstandar &f : kMuestra)
        AddItem(QLatin1String(f.key), QLatin1String(f.caption), QLatin1String(f.tooltip), false);
}

void BarraBase::ClearItems()
{
    // Slot contents, count, active and hovered item are reset; m_recordados and the slot array
    // size are kept.
    for (int s = 0; s <= ultimoSlot(); ++s)
        LimpiarItem(s);
    m_count = 0;
    m_activo = m_hover = -1;
    Redibujar();
}

// ---------------------------------------------------------------- item interface

bool BarraBase::AddItem(const QString &BTag, const QString &BCaption, const QString &BToolTip, bool bCheckable)
{
    // A blank tag is refused. An existing key is updated in place and keeps its enabled state; a
    // new one takes slot m_count, the vex variant growing the array and the other refusing once 19
    // slots are used.
    if (BTag.trimmed().isEmpty())
        return false;
    int i = BuscarItem(BTag);
    bool nuevo = false;
    if (i < 0) {
        if (esUtilVex())
            AsegurarCapacidad(m_count);
        else if (m_count >= 19)
            return false;
        i = m_count++;
        nuevo = true;
    }
    Item &it = m_items[i];
    it.key = BTag.trimmed();
    it.caption = BCaption;
    // A blank tooltip falls back to the caption.
    it.tooltip = BToolTip.trimmed().isEmpty() ? BCaption : BToolTip;
    // Visible is forced true, even for an item hidden before.
    it.visible = true;
    if (nuevo)
        it.enabled = true;
    // The icon lookup runs before the redraw, so the visual computed there already knows whether
    // an icon file exists.
    buscarIconos(i, ResolverCarpetaIconos());
    CargarIconoItem(i);
    Redibujar();
    // Checkability is set only in the vex variant, after the layout, so SetItemCheckable's repaint
    // finds the item placed.
    if (esUtilVex())
        SetItemCheckable(it.key, bCheckable);
    return true;
}

bool BarraBase::SetItemIcon(const QString &, const QString &)
{
    // Reports failure and changes nothing; icon paths are set by buscarIconos from the key.
    return false;
}

void BarraBase::SetItemBadge(const QString &BTag, qint32 nCount)
{
    // Unknown keys are ignored; a negative count is stored as 0.
    const int i = BuscarItem(BTag);
    if (i < 0)
        return;
    m_items[i].badge = nCount < 0 ? 0 : nCount;
    // The badge text belongs to the visual update: run it with the placement,
    // so a new count never shows the old text.
    RepintarItem(i);
}

void BarraBase::SetItemAttention(const QString &BTag, bool bAttention, qint32 nColor)
{
    const int i = BuscarItem(BTag);
    if (i < 0)
        return;
    m_items[i].atencion = bAttention;
    // -1 keeps the previous attention color. Attention is drawn as a dot only in the vex variant
    // and only while the badge count is below 1.
    if (nColor != -1)
        m_items[i].colorAtencion = nColor;
    RepintarItem(i);
}

bool BarraBase::ItemAttention(const QString &BTag) const
{
    const int i = BuscarItem(BTag);
    return i >= 0 && m_items.at(i).atencion;
}

void BarraBase::SetItemAviso(const QString &BTag, bool bAviso, qint32 nColor)
{
    // Alias of SetItemAttention, same for ItemAviso below.
    SetItemAttention(BTag, bAviso, nColor);
}
bool BarraBase::ItemAviso(const QString &BTag) const
{
    return ItemAttention(BTag);
}

void BarraBase::SetItemVisible(const QString &BTag, bool bVisible)
{
    const int i = BuscarItem(BTag);
    // Setting the same value does nothing. Visibility changes the layout, so a real change runs
    // the full Redibujar, and a hidden active item stops being active.
    if (i < 0 || m_items.at(i).visible == bVisible)
        return;
    m_items[i].visible = bVisible;
    if (!bVisible && m_activo == i)
        m_activo = -1;
    Redibujar();
}

bool BarraBase::ItemVisible(const QString &BTag) const
{
    const int i = BuscarItem(BTag);
    return i >= 0 && m_items.at(i).visible;
}

void BarraBase::SetItemEnabled(const QString &BTag, bool bEnabled)
{
    const int i = BuscarItem(BTag);
    // Enabled state is not part of the layout input (key, visible, badge, attention), so only this
    // item is repainted; a disabled item loses active and hover.
    if (i < 0 || m_items.at(i).enabled == bEnabled)
        return;
    m_items[i].enabled = bEnabled;
    if (!bEnabled) {
        if (m_activo == i)
            m_activo = -1;
        if (m_hover == i)
            m_hover = -1;
    }
    RepintarItem(i);
}

void BarraBase::SetItemToolTip(const QString &BTag, const QString &Texto)
{
    // No repaint is needed: event() reads the tooltip each time one is shown.
    const int i = BuscarItem(BTag);
    if (i >= 0)
        m_items[i].tooltip = Texto;
}

QString BarraBase::ItemToolTip(const QString &BTag) const
{
    const int i = BuscarItem(BTag);
    return i >= 0 ? m_items.at(i).tooltip : QString();
}

bool BarraBase::ItemEnabled(const QString &BTag) const
{
    const int i = BuscarItem(BTag);
    return i >= 0 && m_items.at(i).enabled;
}

void BarraBase::SetActive(const QString &BTag)
{
    const int i = BuscarItem(BTag);
    // Hidden or disabled items cannot become active; the previous active item is redrawn by the
    // full Redibujar.
    if (i < 0 || !m_items.at(i).visible || !m_items.at(i).enabled)
        return;
    m_activo = i;
    Redibujar();
}

void BarraBase::SetItemCheckable(const QString &BTag, bool bCheckable)
{
    const int i = BuscarItem(BTag);
    // The key must exist among the items even for the two bar-wide flags. Turning checkability off
    // also unchecks.
    if (i < 0)
        return;
    const QString k = BTag.trimmed().toUpper();
    if (k == QLatin1String("IMPRESORA")) {
        m_impresoraCheckable = bCheckable;
        if (!bCheckable)
            m_impresoraChecked = false;
    } else if (k == QLatin1String("COMPARTIR")) {
        m_compartirCheckable = bCheckable;
        if (!bCheckable)
            m_compartirChecked = false;
    } else {
        m_items[i].checkable = bCheckable;
        if (!bCheckable)
            m_items[i].checked = false;
    }
    RepintarItem(i);
}

bool BarraBase::ItemCheckable(const QString &BTag) const
{
    return ItemMarcable(BuscarItem(BTag));
}

void BarraBase::SetItemChecked(const QString &BTag, bool bChecked)
{
    const int i = BuscarItem(BTag);
    // Ignored when the item cannot be checked at the moment.
    if (i < 0 || !ItemMarcable(i))
        return;
    MarcarItem(i, bChecked);
    RepintarItem(i);
}

bool BarraBase::ItemChecked(const QString &BTag) const
{
    return ItemMarcado(BuscarItem(BTag));
}

// ---------------------------------------------------------------- keyboard and pointer

void BarraBase::KeyAnalisis(int KeyCode)
{
    // KeyCode uses the codes codigoTeclaVB produces: 27 is Escape, 113 to 117 are F2 to F6, 121 is
    // F10. Escape picks CANCELAR when it is available, else CERRAR; any other code returns without
    // effect.
    QString clave;
    switch (KeyCode) {
    case 27:
        if (ItemDisponible(QStringLiteral("CANCELAR")))
            clave = QStringLiteral("CANCELAR");
        else if (ItemDisponible(QStringLiteral("CERRAR")))
            clave = QStringLiteral("CERRAR");
        break;
    case 113: clave = QStringLiteral("GRABAR"); break;
    case 114: clave = QStringLiteral("NUEVO"); break;
    case 115: clave = QStringLiteral("REPORTE"); break;
    case 116: clave = QStringLiteral("CONSULTAR"); break;
    case 117: clave = QStringLiteral("PLANILLA"); break;
    case 121: clave = QStringLiteral("BORRAR"); break;
    default: return;
    }
    // The target must be visible and enabled. This signal carries the key, while a pointer click
    // through ClickItem carries the caption.
    if (clave.isEmpty() || !ItemDisponible(clave))
        return;
    emit click(clave);
}

void BarraBase::CambiarHover(int s)
{
    // A disabled bar, a value below -1 or past the count become -1, no hover. Old and new items
    // are both repainted; RepintarItem ignores -1.
    if (!m_enabled || s < -1)
        s = -1;
    if (s >= m_count)
        s = -1;
    if (s == m_hover)
        return;
    const int anterior = m_hover;
    m_hover = s;
    RepintarItem(anterior);
    RepintarItem(s);
}

void BarraBase::ClickItem(int s)
{
    // Ignored when the bar is disabled or the item hidden, disabled or out of range. A markable
    // item flips first and CheckClick reports its new state with the caption; then the item
    // becomes active and click is emitted with the caption.
    if (!m_enabled || s < 0 || s >= m_count || !m_items.at(s).visible || !m_items.at(s).enabled)
        return;
    if (ItemMarcable(s)) {
        const bool nuevo = !ItemMarcado(s);
        MarcarItem(s, nuevo);
        emit CheckClick(nuevo, m_items.at(s).caption);
    }
    const QString copia = m_items.at(s).caption;
    const int anterior = m_activo;
    m_activo = s;
    // The previous active item is repainted so its highlight goes away.
    if (anterior != s)
        RepintarItem(anterior);
    RepintarItem(s);
    emit click(copia);
}

int BarraBase::itemEn(const QPointF &pixel) const
{
    // The pixel position is converted to twips, the unit of the layout rectangles. The search runs
    // from the last item down so a later item wins where rectangles overlap; caption and badge
    // rectangles count only while shown.
    const double tpp = twipsPorPixel();
    const double x = pixel.x() * tpp, y = pixel.y() * tpp;
    for (int i = std::min(m_count, static_cast<int>(m_items.size())) - 1; i >= 0; --i) {
        const UbicacionItem &u = m_items.at(i).ubicacion;
        if (!u.visible)
            continue;
        if (u.caja.contains(x, y) || (u.textoVisible && u.texto.contains(x, y))
            || (u.badgeVisible && u.badge.contains(x, y)))
            return i;
    }
    return -1;
}

void BarraBase::mouseMoveEvent(QMouseEvent *event)
{
    const int i = itemEn(event->position());
    // Only a visible, enabled item under the pointer gets the hover; anything else clears it.
    if (i >= 0 && m_items.at(i).enabled && m_items.at(i).visible)
        CambiarHover(i);
    else
        CambiarHover(-1);
}

void BarraBase::mousePressEvent(QMouseEvent *event)
{
    // Remembers the item under a left press; any other button clears it.
    m_presionado = event->button() == Qt::LeftButton ? itemEn(event->position()) : -1;
    QWidget::mousePressEvent(event);
}

void BarraBase::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left release over the item the press started on, so dragging off cancels it;
    // m_presionado is cleared on every release.
    const int i = itemEn(event->position());
    const int presionado = m_presionado;
    m_presionado = -1;
    if (event->button() == Qt::LeftButton && i >= 0 && i == presionado)
        ClickItem(i);
}

void BarraBase::focusOutEvent(QFocusEvent *event)
{
    // Another window taking the activation is not a loss of focus inside the host.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
        m_hover = -1;
        m_activo = -1;
        Redibujar();
    }
    QWidget::focusOutEvent(event);
}

bool BarraBase::event(QEvent *event)
{
    // The tooltip comes from the item under the pointer; with none, a shown tooltip is hidden. The
    // event is always taken as handled, so the widget's own tooltip never shows.
    if (event->type() == QEvent::ToolTip) {
        auto *ayuda = static_cast<QHelpEvent *>(event);
        const int i = itemEn(ayuda->pos());
        if (i >= 0 && !m_items.at(i).tooltip.isEmpty())
            QToolTip::showText(ayuda->globalPos(), m_items.at(i).tooltip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

void BarraBase::resizeEvent(QResizeEvent *event)
{
    // Layout depends on the widget size, and on orientation when it is automatic, so every resize
    // lays out again.
    QWidget::resizeEvent(event);
    Redibujar();
}

// ---------------------------------------------------------------- icons

QString BarraBase::ResolverCarpetaIconos() const
{
    // Search order: the configured image folder if it lists something; then img_menu,
    // imagenes/img_menu or images/img_menu under the executable's folder, then the same under the
    // program folder; then each base folder itself. The last fallback is the program folder plus
    // img_menu/ even when absent, so the result is never empty.
    const QString pedido = ModUtilVexBar::AgregarBarraFinal(m_imageFolder);
    if (existeCarpeta(pedido))
        return pedido;
    static const QStringList subcarpetas = {QStringLiteral("img_menu"), QStringLiteral("imagenes/img_menu"),
                                            QStringLiteral("images/img_menu")};
    const auto buscarEn = [](const QString &base) -> QString {
        for (const QString &sub : subcarpetas) {
            // An empty base leaves the subfolder relative; otherwise findNoCase resolves it under
            // the base without regard to case.
            const QString c = base.isEmpty() ? sub : platform::findNoCase(base, sub);
            if (existeCarpeta(c))
                return ModUtilVexBar::AgregarBarra(c);
        }
        return existeCarpeta(base) ? base : QString();
    };
    const QString m = ModUtilVexBar::CarpetaDelEjecutable();
    QString r = buscarEn(m);
    if (!r.isEmpty())
        return r;
    const QString p = ModUtilVexBar::AgregarBarra(platform::programFolder());
    r = buscarEn(p);
    return r.isEmpty() ? p + QStringLiteral("img_menu/") : r;
}

void BarraBase::buscarIconos(int index, const QString &carpeta)
{
    Item &it = m_items[index];
    // Looks for KEY.png, KEY_over.png and KEY_dis.png with the key upper-cased: key Grabar finds
    // grabar.png. A missing file leaves that state's path empty.
    const QString k = it.key.toUpper();
    const bool hay = !carpeta.isEmpty() && !k.isEmpty();
    it.iconoNormal = hay ? archivoSinCaso(carpeta, k + QStringLiteral(".png")) : QString();
    it.iconoOver = hay ? archivoSinCaso(carpeta, k + QStringLiteral("_over.png")) : QString();
    it.iconoDis = hay ? archivoSinCaso(carpeta, k + QStringLiteral("_dis.png")) : QString();
}

void BarraBase::CargarIconoItem(int index)
{
    if (index < 0 || index >= m_count)
        return;
    Item &it = m_items[index];
    // Drops the record of the last painted icon and tint. The item counts as having its own icon
    // only when the normal image is an existing file; otherwise pintarItem draws no icon.
    it.ultimoIcono.clear();
    it.ultimoColor = -1;
    const QString p = it.iconoNormal.trimmed();
    it.iconoPropio = !p.isEmpty() && QFileInfo(p).isFile();
}

void BarraBase::RefreshIcons()
{
    // The folder is resolved once, then every item's lookup is redone before a full relayout.
    const QString carpeta = ResolverCarpetaIconos();
    for (int i = 0; i < m_count; ++i) {
        buscarIconos(i, carpeta);
        CargarIconoItem(i);
    }
    Redibujar();
}

void BarraBase::LoadIconsFromFolder(const QString &zFolder)
{
    // The folder becomes m_imageFolder, the first candidate ResolverCarpetaIconos tries.
    m_imageFolder = ModUtilVexBar::AgregarBarraFinal(zFolder);
    RefreshIcons();
}

QString BarraBase::IconoSegunEstado(int index) const
{
    if (index < 0 || index >= m_count)
        return QString();
    const Item &it = m_items.at(index);
    // An unusable item (it or the bar disabled) shows its _dis image; a usable active or hovered
    // one its _over image; otherwise, or when that image is missing, the normal one.
    const bool usable = it.enabled && m_enabled;
    if (!it.iconoDis.isEmpty() && !usable)
        return it.iconoDis;
    if (!it.iconoOver.isEmpty() && usable && (index == m_activo || index == m_hover))
        return it.iconoOver;
    return it.iconoNormal;
}

// ---------------------------------------------------------------- styles

void BarraBase::ApplyColorStyle(int nStyle)
{
    // The normalized style picks the normal background, active background and active bar colors;
    // the widget background takes the normal color.
    m_estilo = NormalizarEstilo(nStyle);
    const ColoresEstilo c = coloresDeEstilo(m_estilo);
    m_normalBackColor = c.normal;
    m_activeBackColor = c.activeBack;
    m_activeBarColor = c.activeBar;
    m_backColor = c.normal;
    Redibujar();
}

void BarraBase::AplicarEstiloVSCode(bool MostrarTitulos, int)
{
    // The second argument is not used. Forces a vertical bar with 42-pixel icons and no gap; item
    // height is 520 twips (vex) or 840 with captions and 600 without, and colors come from
    // coloresVSCode instead of the style.
    m_estiloVSCode = true;
    m_horizontal = false;
    m_showCaptions = MostrarTitulos;
    m_iconPx = 42;
    m_iconSize = PixelesATwips(42, twipsPorPixel());
    if (esUtilVex())
        m_itemHeight = MostrarTitulos ? 520 : 600;
    else
        m_itemHeight = MostrarTitulos ? 840 : 600;
    m_itemGap = 0;
    const ColoresEstilo c = coloresVSCode();
    m_normalBackColor = c.normal;
    m_activeBackColor = c.activeBack;
    m_activeBarColor = c.activeBar;
    Redibujar();
}

int BarraBase::ObtenerEstiloContexto() const
{
    // The style stored for the current context user and database, normalized.
    return NormalizarEstilo(ModUtilVexBar::ObtenerEstiloBarra(m_contextUser, m_contextDb));
}

// ---------------------------------------------------------------- layout and repaint

EntradaDisposicion BarraBase::entradaDisposicion() const
{
    // Collects everything CalcularDisposicion needs, in twips. Only the first m_count items go in,
    // in slot order; altoTextoAg is one caption line's height in the default item font.
    const double tpp = twipsPorPixel();
    EntradaDisposicion e;
    e.vex = esUtilVex();
    e.anchoInterior = width() * tpp;
    e.altoInterior = height() * tpp;
    e.topOffset = m_topOffset;
    e.groupGap = m_groupGap;
    e.groupBreakAfterTag = m_groupBreak;
    e.showCaptions = m_showCaptions;
    e.horizontal = m_horizontal;
    e.autoOrientacion = m_autoOrientacion;
    e.itemHeight = m_itemHeight;
    e.itemGap = m_itemGap;
    e.altoTextoAg = QFontMetricsF(fuenteTitulo(Item{}), this).height() * tpp;
    // The layout is told the number of slots, not only of used items.
    e.numSlots = ultimoSlot() + 1;
    double captionMasAncho = 0;
    for (int i = 0; i < m_count; ++i) {
        const Item &it = m_items.at(i);
        e.items.append({it.key, it.visible, it.badge, it.atencion});
        if (it.visible)
            captionMasAncho = std::max(captionMasAncho, medirTexto(fuenteTitulo(it), it.caption));
    }
    // A bar laid out in a row (a report's, or a window's own such as the
    // sending window's) gives every item the width of its widest caption in
    // the font shown (plus the caption's margins), so no caption is cut; a
    // bar in a column keeps its width.
    const bool enFila = e.autoOrientacion ? e.anchoInterior >= e.altoInterior : e.horizontal;
    // A widest caption of 900.4 twips gives 901 + 80 = 981 twips, unless the layout's own width is
    // larger.
    if (e.showCaptions && enFila)
        e.anchoCaja = std::max(e.anchoCaja, std::ceil(captionMasAncho) + 20 + 60);
    return e;
}

void BarraBase::Redibujar()
{
    // While drawing is suspended only a pending redraw is recorded.
    if (m_suspension > 0) {
        m_pendiente = true;
        return;
    }
    ++m_redibujos;
    // The whole layout is recomputed. Slots the layout did not return get an empty placement,
    // which hides them; each placed slot gets its visual and caption text refreshed before a paint
    // is scheduled.
    m_disp = CalcularDisposicion(entradaDisposicion());
    for (int i = 0; i < m_items.size(); ++i) {
        m_items[i].ubicacion = i < m_disp.ubicaciones.size() ? m_disp.ubicaciones.at(i) : UbicacionItem{};
        if (m_items.at(i).ubicacion.visible) {
            ActualizarVisualItem(i);
            UbicarItem(i);
        }
    }
    update();
}

void BarraBase::ReanudarDibujo()
{
    // Ends one level of suspension; when the last ends, a redraw asked for meanwhile runs once.
    if (m_suspension > 0)
        --m_suspension;
    if (m_suspension == 0 && m_pendiente) {
        m_pendiente = false;
        Redibujar();
    }
}

void BarraBase::RepintarItem(int index)
{
    // The cheaper path for changes that move no other item: only this item's visual and placement.
    // Hidden or out-of-range items, and -1, are ignored.
    if (index < 0 || index >= m_count || !m_items.at(index).visible)
        return;
    ++m_repintados;
    ActualizarVisualItem(index);
    UbicarItem(index);
}

void BarraBase::UbicarItem(int index)
{
    Item &it = m_items[index];
    if (!it.ubicacion.visible)
        return; // not laid out yet: the next full layout places it
    // The layout input is rebuilt, measuring every visible caption, so a badge or attention change
    // is placed with current data.
    const EntradaDisposicion e = entradaDisposicion();
    UbicarEnCaja(e, {it.key, it.visible, it.badge, it.atencion}, it.ubicacion);
    const QFont f = fuenteTitulo(it);
    // The caption is cut to the text rectangle less 20 twips of margin, measured in the caption
    // font, and stored with conEspaciosDuros applied for painting.
    const QString t =
        RecortarTexto(it.caption, it.ubicacion.texto.w - 20, [&](const QString &s) { return medirTexto(f, s); });
    it.textoMostrado = conEspaciosDuros(t);
    update();
}

void BarraBase::ActualizarVisualItem(int index)
{
    Item &it = m_items[index];
    EntradaVisual e;
    // Gathers colors, state and flags for CalcularVisual.
    e.vex = esUtilVex();
    e.normal = m_normalBackColor;
    e.activeBar = m_activeBarColor;
    e.estilo = m_estilo;
    e.controlEnabled = m_enabled;
    e.itemEnabled = it.enabled;
    e.active = index == m_activo;
    e.hover = index == m_hover;
    const QString k = it.key.toUpper();
    // Outside the vex variant only IMPRESORA and COMPARTIR can show as checkable.
    e.checkable = esUtilVex() ? ItemMarcable(index)
                              : ((k == QLatin1String("COMPARTIR") && m_compartirCheckable)
                                 || (k == QLatin1String("IMPRESORA") && m_impresoraCheckable));
    e.atencion = it.atencion;
    e.colorAtencion = it.colorAtencion;
    e.badge = it.badge;
    it.visual = CalcularVisual(e);
    if (esUtilVex()) {
        // badgeArial turns on with attention and no count and off when attention ends; attention
        // with a count keeps the previous value. A caption is drawn larger when the item has
        // neither an icon file nor a standard icon index.
        if (it.atencion && it.badge <= 0)
            it.badgeArial = true;
        else if (!it.atencion)
            it.badgeArial = false;
        it.captionGrande = !it.iconoPropio && IndiceIconoBase(it.key) < 0;
    }
}

QFont BarraBase::fuenteTitulo(const Item &it) const
{
    // Vex: m_baseTamTitulo points, 2 more for a large caption; the other variant a fixed 9 points.
    // Always regular weight and upright.
    QFont f(m_fuenteTitulos);
    if (esUtilVex())
        f.setPointSizeF(m_baseTamTitulo + (it.captionGrande ? 2 : 0));
    else
        f.setPointSizeF(9);
    f.setBold(false);
    f.setItalic(false);
    return f;
}

double BarraBase::medirTexto(const QFont &font, const QString &text) const
{
    // Advance width of the text, converted to twips.
    return QFontMetricsF(font, this).horizontalAdvance(text) * twipsPorPixel();
}

// ---------------------------------------------------------------- painting

namespace {
QRectF enPixeles(const RectT &r, double tpp)
{
    // Twips to pixels: at 15 twips per pixel, x 300 and width 630 become 20 and 42.
    return QRectF(r.x / tpp, r.y / tpp, r.w / tpp, r.h / tpp);
}
} // namespace

void BarraBase::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Background first, then the band under the layout when it has one, lightened with
    // AjustarColor, then each item both laid out and flagged visible, in slot order.
    p.fillRect(rect(), qcolor(m_normalBackColor));
    const double tpp = twipsPorPixel();
    // Without a valid DPI nothing but the background is painted.
    if (tpp <= 0)
        return;
    if (m_disp.banda)
        p.fillRect(enPixeles(m_disp.rectBanda, tpp), qcolor(AjustarColor(m_normalBackColor, 28)));
    for (int i = 0; i < std::min(m_count, static_cast<int>(m_items.size())); ++i)
        if (m_items.at(i).ubicacion.visible && m_items.at(i).visible)
            pintarItem(p, i);
}

void BarraBase::pintarItem(QPainter &p, int i) const
{
    const double tpp = twipsPorPixel();
    const Item &it = m_items.at(i);
    const UbicacionItem &u = it.ubicacion;
    const Visual &v = it.visual;
    const QRectF caja = enPixeles(u.caja, tpp);
    // Paint order: box background, icon, then check box and attention dot clipped to the box, then
    // caption and badge outside that clip.
    p.fillRect(caja, qcolor(v.item));
    if (it.iconoPropio)
        pintarIcono(p, i);

    // Check box, drawn over the icon.
    const QString k = it.key.toUpper();
    bool pintarCasilla = false, marcable = false, marcado = false;
    // Vex uses the generic markable and marked state; the other variant draws a box for IMPRESORA
    // and COMPARTIR even when not checkable, passing that state to CalcularCasilla.
    if (esUtilVex()) {
        marcable = pintarCasilla = ItemMarcable(i);
        marcado = ItemMarcado(i);
    } else if (k == QLatin1String("IMPRESORA") || k == QLatin1String("COMPARTIR")) {
        pintarCasilla = true;
        marcable = k == QLatin1String("IMPRESORA") ? m_impresoraCheckable : m_compartirCheckable;
        marcado = k == QLatin1String("IMPRESORA") ? m_impresoraChecked : m_compartirChecked;
    }
    p.save();
    p.setClipRect(caja);
    // Converts a twips offset inside the box to widget pixels.
    const auto punto = [&](double x, double y) { return QPointF((u.caja.x + x) / tpp, (u.caja.y + y) / tpp); };
    if (pintarCasilla) {
        const CasillaT c = CalcularCasilla(u.caja.w, v.item, marcable, marcado);
        // The check area is cleared with the item color before the box and its lines are drawn.
        p.fillRect(QRectF(punto(c.borrado.x, c.borrado.y), punto(c.borrado.right(), c.borrado.bottom())),
                   qcolor(v.item));
        if (c.caja) {
            p.setPen(QPen(qcolor(c.colorCaja), 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(punto(c.rectCaja.x, c.rectCaja.y), punto(c.rectCaja.right(), c.rectCaja.bottom())));
        }
        for (const LineaT &l : c.lineas) {
            p.setPen(QPen(qcolor(l.color), 0));
            p.drawLine(punto(l.x1, l.y1), punto(l.x2, l.y2));
        }
    }
    // The attention dot takes the badge's place only in the vex variant and only while the count
    // is below 1.
    if (esUtilVex() && it.atencion && it.badge < 1) {
        p.setRenderHint(QPainter::Antialiasing);
        for (const PuntoAtencion &a : CalcularPuntoAtencion(u.caja.w, v.item, it.colorAtencion)) {
            p.setPen(QPen(qcolor(a.sombra), 0));
            p.setBrush(qcolor(a.color));
            p.drawEllipse(punto(a.cx, a.cy), a.radio / tpp, a.radio / tpp);
        }
    }
    p.restore();

    if (u.textoVisible) {
        const QRectF r = enPixeles(u.texto, tpp);
        p.fillRect(r, qcolor(v.item));
        p.setFont(fuenteTitulo(it));
        p.setPen(qcolor(v.texto));
        p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, it.textoMostrado);
    }
    if (u.badgeVisible) {
        const QRectF r = enPixeles(u.badge, tpp);
        if (v.badgeOpaco)
            p.fillRect(r, qcolor(v.fondoBadge));
        // Badge text is MS Sans Serif 8.25, or Arial 16 bold for an attention mark without a count
        // in the vex variant.
        QFont f(QStringLiteral("MS Sans Serif"));
        f.setPointSizeF(8.25);
        if (esUtilVex() && it.badgeArial) {
            f = QFont(QStringLiteral("Arial"));
            f.setPointSizeF(16);
            f.setBold(true);
        }
        p.setFont(f);
        p.setPen(qcolor(v.textoBadge));
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, TextoBadge(it.badge));
    }
}

void BarraBase::pintarIcono(QPainter &p, int i) const
{
    const double tpp = twipsPorPixel();
    const Item &it = m_items.at(i);
    // Picks the state image, falling back to the normal one, and reads it from disk on each paint.
    // A missing, unreadable or unfittable image paints nothing.
    QString s = IconoSegunEstado(i);
    if (s.isEmpty())
        s = it.iconoNormal;
    if (s.isEmpty() || !QFileInfo(s).isFile())
        return;
    QImageReader lector(s);
    const QImage imagen = lector.read();
    if (imagen.isNull())
        return;
    const RectT &c = it.ubicacion.caja;
    // Box and icon side are rounded to even pixels before AjustarIconoPNG fits the image into the
    // icon square inside the box.
    const int aw = redondearPar(c.w / tpp), ah = redondearPar(c.h / tpp);
    const int lado = redondearPar(m_iconPx * 1.0);
    const double caja = PixelesATwips(lado, tpp);
    const AjusteIcono a =
        AjustarIconoPNG(imagen.width(), imagen.height(), redondearPar(caja / tpp), redondearPar(caja / tpp), aw, ah);
    if (!a.ok)
        return;
    const QPointF origen(c.x / tpp, c.y / tpp);
    p.save();
    p.setClipRect(QRectF(origen, QSizeF(aw, ah)));
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Scaling is skipped when the fitted size equals the image size.
    const QImage escalada = (a.w == imagen.width() && a.h == imagen.height())
        ? imagen
        : imagen.scaled(a.w, a.h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    p.drawImage(QPointF(origen.x() + a.x, origen.y() + a.y), escalada);
    p.restore();
    // The painted path and tint are recorded on the item through a const cast, since painting is
    // const; CargarIconoItem resets them.
    auto &registro = const_cast<Item &>(it);
    registro.ultimoIcono = s;
    registro.ultimoColor = it.visual.tinte;
}

// ---------------------------------------------------------------- standard-item family

void BarraBase::AsegurarItems()
{
    // Loads a default set only when the bar is empty, so accessors on a fresh bar act on the
    // standard keys instead of finding nothing.
    if (m_count >= 1)
        return;
    if (esUtilVex())
        LoadDefaultItems();
    else
        LoadDefaultItemsReportes();
}

QVariant BarraBase::ObtenerEnabledBoton(const QString &key)
{
    // Reports false for a key not among the items.
    AsegurarItems();
    return QVariant(ItemEnabled(key));
}

QVariant BarraBase::ObtenerVisibleBoton(const QString &key)
{
    AsegurarItems();
    return QVariant(ItemVisible(key));
}

void BarraBase::AsignarEnabledBoton(const QString &key, const QVariant &value, const QString &name)
{
    AsegurarItems();
    // The value goes through aBooleano, is applied, and the property is announced under the name
    // given.
    const bool b = aBooleano(value);
    SetItemEnabled(key, b);
    anunciar(name);
}

void BarraBase::AsignarVisibleBoton(const QString &key, const QVariant &value, const QString &name)
{
    AsegurarItems();
    const bool b = aBooleano(value);
    SetItemVisible(key, b);
    anunciar(name);
}

// ---------------------------------------------------------------- properties

void BarraBase::setImpresoraCheckable(bool v)
{
    // Turning checkability off also unchecks; a full relayout and the announcement follow.
    m_impresoraCheckable = v;
    if (!v)
        m_impresoraChecked = false;
    Redibujar();
    anunciar(QStringLiteral("ImpresoraCheckable"));
}

void BarraBase::setImpresoraChecked(bool v)
{
    // Ignored while not checkable, so checkability has to be set first.
    if (!m_impresoraCheckable)
        return;
    m_impresoraChecked = v;
    Redibujar();
    anunciar(QStringLiteral("ImpresoraChecked"));
}

void BarraBase::setCompartirCheckable(bool v)
{
    m_compartirCheckable = v;
    if (!v)
        m_compartirChecked = false;
    Redibujar();
    anunciar(QStringLiteral("CompartirCheckable"));
}

void BarraBase::setCompartirChecked(bool v)
{
    if (!m_compartirCheckable)
        return;
    m_compartirChecked = v;
    Redibujar();
    anunciar(QStringLiteral("CompartirChecked"));
}

void BarraBase::setGroupGap(float v)
{
    // Negative gaps become 0.
    m_groupGap = v < 0 ? 0 : v;
    Redibujar();
    anunciar(QStringLiteral("GroupGap"));
}

void BarraBase::setGroupBreakAfterTag(const QString &v)
{
    // GroupBreakAfterTag and GroupBreakTag store one trimmed, upper-cased tag.
    m_groupBreak = v.trimmed().toUpper();
    Redibujar();
    anunciar(QStringLiteral("GroupBreakAfterTag"));
}

void BarraBase::setGroupBreakTag(const QString &v)
{
    m_groupBreak = v.trimmed().toUpper();
    Redibujar();
    anunciar(QStringLiteral("GroupBreakTag"));
}

void BarraBase::setShowCaptions(bool v)
{
    // ShowCaptions, MostrarTitulo and ConTitulo are three names for one flag.
    m_showCaptions = v;
    Redibujar();
    anunciar(QStringLiteral("ShowCaptions"));
}

void BarraBase::setMostrarTitulo(bool v)
{
    m_showCaptions = v;
    Redibujar();
    anunciar(QStringLiteral("MostrarTitulo"));
}

void BarraBase::setConTitulo(const QVariant &v)
{
    m_showCaptions = aBooleano(v);
    Redibujar();
    anunciar(QStringLiteral("ConTitulo"));
}

void BarraBase::setHorizontal(bool v)
{
    // Setting an orientation explicitly turns automatic orientation off, as ModoHorizontal does.
    m_horizontal = v;
    m_autoOrientacion = false;
    Redibujar();
    anunciar(QStringLiteral("Horizontal"));
}

void BarraBase::setModoHorizontal(bool v)
{
    m_horizontal = v;
    m_autoOrientacion = false;
    Redibujar();
    anunciar(QStringLiteral("ModoHorizontal"));
}

void BarraBase::setAutoOrientacion(bool v)
{
    m_autoOrientacion = v;
    Redibujar();
    anunciar(QStringLiteral("AutoOrientacion"));
}

void BarraBase::setEnabledBarra(const QVariant &v)
{
    // Disabling the bar clears the hover; items keep their own enabled flags.
    m_enabled = aBooleano(v);
    if (!m_enabled)
        m_hover = -1;
    Redibujar();
    anunciar(QStringLiteral("Enabled"));
}

void BarraBase::setItemHeight(float v)
{
    // Heights under 480 twips are raised to 480.
    m_itemHeight = v < 480 ? 480 : v;
    Redibujar();
    anunciar(QStringLiteral("ItemHeight"));
}

void BarraBase::asignarHuecoVex(float v, const QString &anuncio)
{
    // The vex gap has a floor of -300 twips.
    m_itemGap = v < -300 ? -300 : v;
    Redibujar();
    anunciar(anuncio);
}

void BarraBase::setItemGap(float v)
{
    if (esUtilVex()) {
        asignarHuecoVex(v, QStringLiteral("ItemGap"));
        return;
    }
    // Outside the vex variant the gap is 120 twips whatever is passed.
    m_itemGap = 120;
    Redibujar();
    anunciar(QStringLiteral("ItemGap"));
}

void BarraBase::setTopOffset(float v)
{
    m_topOffset = v;
    Redibujar();
    anunciar(QStringLiteral("TopOffset"));
}

void BarraBase::setTopBotones(float v)
{
    // Announces TopOffset through setTopOffset and then TopBotones.
    setTopOffset(v);
    anunciar(QStringLiteral("TopBotones"));
}

void BarraBase::asignarIconPxInterno(int v, const QString &anuncio)
{
    m_iconPx = v;
    // The twips size is recomputed from the pixels so the two stay consistent.
    m_iconSize = PixelesATwips(m_iconPx, twipsPorPixel());
    Redibujar();
    anunciar(anuncio);
}

void BarraBase::setIconSize(float v)
{
    // Outside the vex variant the icon is fixed at 42 pixels. In vex a non-positive size is
    // ignored, and one under a pixel falls back to 42.
    if (!esUtilVex()) {
        asignarIconPxInterno(42, QStringLiteral("IconSize"));
        return;
    }
    if (v <= 0)
        return;
    m_iconSize = v;
    const int px = TwipsAPixeles(v, twipsPorPixel());
    m_iconPx = px < 1 ? 42 : px;
    Redibujar();
    anunciar(QStringLiteral("IconSize"));
}

void BarraBase::setIconPx(int v)
{
    // Non-positive values become 42 in the vex variant.
    if (!esUtilVex())
        asignarIconPxInterno(42, QStringLiteral("IconPx"));
    else
        asignarIconPxInterno(v <= 0 ? 42 : v, QStringLiteral("IconPx"));
}

void BarraBase::setTamanoIcono(int v)
{
    // Announces IconPx through setIconPx and then TamanoIcono.
    setIconPx(esUtilVex() ? v : 42);
    anunciar(QStringLiteral("TamanoIcono"));
}

void BarraBase::setImageFolder(const QString &v)
{
    m_imageFolder = ModUtilVexBar::AgregarBarraFinal(v);
    // A new folder re-runs the icon lookup for every item.
    RefreshIcons();
    anunciar(QStringLiteral("ImageFolder"));
}

void BarraBase::setDebugMode(bool v)
{
    m_debugMode = v;
    anunciar(QStringLiteral("DebugMode"));
}

void BarraBase::setContextUserName(const QString &v)
{
    m_contextUser = v.trimmed();
    // The context user and database choose the color style, reapplied on each change.
    ApplyColorStyle(ObtenerEstiloContexto());
    anunciar(QStringLiteral("ContextUserName"));
}

void BarraBase::setContextDbName(const QString &v)
{
    m_contextDb = v.trimmed();
    ApplyColorStyle(ObtenerEstiloContexto());
    anunciar(QStringLiteral("ContextDbName"));
}

void BarraBase::setEstiloVSCode(bool v)
{
    m_estiloVSCode = v;
    // Turning it off leaves the current colors and sizes until another style is applied.
    if (v)
        AplicarEstiloVSCode(m_showCaptions, m_iconPx);
    Redibujar();
    anunciar(QStringLiteral("EstiloVSCode"));
}

void BarraBase::setEstilo(int v)
{
    ApplyColorStyle(NormalizarEstilo(v));
    anunciar(QStringLiteral("Estilo"));
}

void BarraBase::setTheme(int)
{
    // The argument is ignored; the style comes from the context.
    ApplyColorStyle(ObtenerEstiloContexto());
    anunciar(QStringLiteral("Theme"));
}

void BarraBase::setNormalBackColor(int v)
{
    m_normalBackColor = v;
    // Also becomes the widget background.
    m_backColor = v;
    Redibujar();
    anunciar(QStringLiteral("NormalBackColor"));
}

void BarraBase::setActiveBackColor(int v)
{
    m_activeBackColor = v;
    Redibujar();
    anunciar(QStringLiteral("ActiveBackColor"));
}

void BarraBase::setActiveBarColor(int v)
{
    m_activeBarColor = v;
    Redibujar();
    anunciar(QStringLiteral("ActiveBarColor"));
}

// ---------------------------------------------------------------- save and restore

namespace {
// Button names saved with the standard-item flags, with their keys.
QVector<QPair<QString, QString>> nombresBotones(bool vex, bool lectura)
{
    // Pairs of saved name and item key, in the order RP_FAMILIA_BOTONES gives, which the removal
    // at index 3 relies on.
    QVector<QPair<QString, QString>> r;
#define RP_NOMBRE_BOTON(Nombre, CLAVE) r.append({QStringLiteral(#Nombre), QStringLiteral(CLAVE)});
    RP_FAMILIA_BOTONES(RP_NOMBRE_BOTON)
#undef RP_NOMBRE_BOTON
    if (vex) {
        // One name for the lookup item: written "consultar", read "Consultar".
        r.removeAt(3);
        r[3].first = lectura ? QStringLiteral("Consultar") : QStringLiteral("consultar");
    }
    return r;
}
} // namespace

void BarraBase::UserControl_WriteProperties(PropertyStore &s) const
{
    // Each property is written with its default as third argument, and aliases get the same value
    // under every name; button flags go out as name plus Enabled and name plus Visible.
    const bool vex = esUtilVex();
    const auto real = [](float f) { return QVariant(static_cast<double>(f)); };
    s.escribir(QStringLiteral("Enabled"), m_enabled, true);
    s.escribir(QStringLiteral("ShowCaptions"), m_showCaptions, true);
    s.escribir(QStringLiteral("MostrarTitulo"), m_showCaptions, true);
    s.escribir(QStringLiteral("ConTitulo"), m_showCaptions, true);
    s.escribir(QStringLiteral("Horizontal"), m_horizontal, false);
    s.escribir(QStringLiteral("ModoHorizontal"), m_horizontal, false);
    s.escribir(QStringLiteral("AutoOrientacion"), m_autoOrientacion, true);
    s.escribir(QStringLiteral("ItemHeight"), real(m_itemHeight), vex ? 520.0 : 840.0);
    s.escribir(QStringLiteral("ItemGap"), real(m_itemGap), vex ? 0.0 : 30.0);
    if (vex) {
        s.escribir(QStringLiteral("ButtonGap"), real(m_itemGap), 0.0);
        s.escribir(QStringLiteral("SeparacionBotones"), real(m_itemGap), 0.0);
    }
    s.escribir(QStringLiteral("TopOffset"), real(m_topOffset), 10.0);
    s.escribir(QStringLiteral("TopBotones"), real(m_topOffset), 10.0);
    s.escribir(QStringLiteral("GroupGap"), real(m_groupGap), 0.0);
    s.escribir(QStringLiteral("GroupBreakAfterTag"), m_groupBreak, QString());
    s.escribir(QStringLiteral("GroupBreakTag"), m_groupBreak, QString());
    // IconSize is in twips; IconPx and TamanoIcono hold the same size in pixels.
    s.escribir(QStringLiteral("IconSize"), real(m_iconSize), 480.0);
    s.escribir(QStringLiteral("IconPx"), m_iconPx, 32);
    s.escribir(QStringLiteral("TamanoIcono"), m_iconPx, 32);
    s.escribir(QStringLiteral("Estilo"), m_estilo, 2);
    s.escribir(QStringLiteral("Theme"), m_estilo, 2);
    s.escribir(QStringLiteral("NormalBackColor"), m_normalBackColor, RGB(52, 52, 52));
    s.escribir(QStringLiteral("ActiveBackColor"), m_activeBackColor, RGB(64, 64, 64));
    s.escribir(QStringLiteral("ActiveBarColor"), m_activeBarColor, RGB(255, 255, 255));
    s.escribir(QStringLiteral("ImageFolder"), m_imageFolder, QString());
    s.escribir(QStringLiteral("ContextUserName"), m_contextUser, QString());
    s.escribir(QStringLiteral("ContextDbName"), m_contextDb, QString());
    s.escribir(QStringLiteral("DebugMode"), m_debugMode, false);
    s.escribir(QStringLiteral("EstiloVSCode"), m_estiloVSCode, false);
    s.escribir(QStringLiteral("ImpresoraCheckable"), m_impresoraCheckable, true);
    s.escribir(QStringLiteral("ImpresoraChecked"), m_impresoraChecked, false);
    s.escribir(QStringLiteral("CompartirCheckable"), m_compartirCheckable, false);
    s.escribir(QStringLiteral("CompartirChecked"), m_compartirChecked, false);
    for (const auto &b : nombresBotones(vex, false)) {
        s.escribir(b.first + QStringLiteral("Enabled"), ItemEnabled(b.second));
        s.escribir(b.first + QStringLiteral("Visible"), ItemVisible(b.second));
    }
}

void BarraBase::UserControl_ReadProperties(const PropertyStore &s)
{
    const bool vex = esUtilVex();
    const double tpp = twipsPorPixel();
    // Drawing is suspended so the many assignments lead to one layout. For aliases the later read
    // wins, each defaulting to the earlier: ConTitulo over MostrarTitulo over ShowCaptions,
    // ModoHorizontal over Horizontal, TopOffset over TopBotones, GroupBreakAfterTag over
    // GroupBreakTag.
    SuspenderDibujo();
    m_enabled = s.leerBool(QStringLiteral("Enabled"), true);
    m_showCaptions = s.leerBool(QStringLiteral("ShowCaptions"), true);
    m_showCaptions = s.leerBool(QStringLiteral("MostrarTitulo"), m_showCaptions);
    m_showCaptions = s.leerBool(QStringLiteral("ConTitulo"), m_showCaptions);
    m_horizontal = s.leerBool(QStringLiteral("Horizontal"), false);
    m_horizontal = s.leerBool(QStringLiteral("ModoHorizontal"), m_horizontal);
    m_autoOrientacion = s.leerBool(QStringLiteral("AutoOrientacion"), true);
    m_itemHeight = s.leerReal(QStringLiteral("ItemHeight"), vex ? 520 : 840);
    if (!vex) {
        m_itemGap = s.leerReal(QStringLiteral("ItemGap"), 30);
    } else {
        // 32767 marks a value as absent. ButtonGap wins, then SeparacionBotones, read only when
        // ButtonGap is absent, then ItemGap, where 30 counts as 0. Example: ItemGap 30 with
        // SeparacionBotones 60 gives 60; ItemGap -500 alone gives -300.
        const float itemGap = s.leerReal(QStringLiteral("ItemGap"), 30);
        const float buttonGap = s.leerReal(QStringLiteral("ButtonGap"), 32767);
        const float separacion = buttonGap == 32767 ? s.leerReal(QStringLiteral("SeparacionBotones"), 32767) : 32767.0f;
        float gap = itemGap == 30 ? 0 : itemGap;
        if (buttonGap != 32767)
            gap = buttonGap;
        else if (separacion != 32767)
            gap = separacion;
        m_itemGap = gap < -300 ? -300 : gap;
    }
    m_topOffset = s.leerReal(QStringLiteral("TopBotones"), 10);
    m_topOffset = s.leerReal(QStringLiteral("TopOffset"), m_topOffset);
    m_groupGap = s.leerReal(QStringLiteral("GroupGap"), 0);
    m_groupBreak = s.leerTexto(QStringLiteral("GroupBreakTag"), QString());
    m_groupBreak = s.leerTexto(QStringLiteral("GroupBreakAfterTag"), m_groupBreak).trimmed().toUpper();
    m_iconSize = s.leerReal(QStringLiteral("IconSize"), 480);
    // IconPx defaults to IconSize in pixels and TamanoIcono overrides it; outside vex, or below 1,
    // the size is 42, and IconSize is recomputed from the result.
    m_iconPx = s.leerEntero16(QStringLiteral("IconPx"), TwipsAPixeles(m_iconSize, tpp));
    m_iconPx = s.leerEntero16(QStringLiteral("TamanoIcono"), static_cast<qint16>(m_iconPx));
    if (!vex || m_iconPx < 1)
        m_iconPx = 42;
    m_iconSize = PixelesATwips(m_iconPx, tpp);
    // The color style follows the context; stored style and color values are not read.
    m_estilo = NormalizarEstilo(ObtenerEstiloContexto());
    ApplyColorStyle(m_estilo);
    const QString sistema = ModUtilVexBar::LeerIni(ModUtilVexBar::kArchivoIni, QStringLiteral("Kalvant"),
                                                   QStringLiteral("PathSistema"), QString())
                                .trimmed();
    // The image folder is built from PathSistema in the Kalvant ini section, or the program
    // folder, plus img_menu/, instead of the stored ImageFolder.
    m_imageFolder = ModUtilVexBar::AgregarBarra(sistema.isEmpty() ? platform::programFolder() : sistema)
        + QStringLiteral("img_menu/");
    m_contextUser = s.leerTexto(QStringLiteral("ContextUserName"), QString());
    m_contextDb = s.leerTexto(QStringLiteral("ContextDbName"), QString());
    m_debugMode = s.leerBool(QStringLiteral("DebugMode"), false);
    m_estiloVSCode = s.leerBool(QStringLiteral("EstiloVSCode"), false);
    // Outside vex IMPRESORA is read as not checkable; the checked flags are read as stored.
    m_impresoraCheckable = vex ? s.leerBool(QStringLiteral("ImpresoraCheckable"), true) : false;
    m_impresoraChecked = s.leerBool(QStringLiteral("ImpresoraChecked"), false);
    m_compartirCheckable = s.leerBool(QStringLiteral("CompartirCheckable"), false);
    m_compartirChecked = s.leerBool(QStringLiteral("CompartirChecked"), false);
    if (m_estiloVSCode)
        AplicarEstiloVSCode(m_showCaptions, m_iconPx);
    // Defaults load before the button flags so each key is found; a missing flag keeps the current
    // state.
    AsegurarItems();
    for (const auto &b : nombresBotones(vex, true)) {
        SetItemEnabled(b.second, s.leerBool(b.first + QStringLiteral("Enabled"), ItemEnabled(b.second)));
        SetItemVisible(b.second, s.leerBool(b.first + QStringLiteral("Visible"), ItemVisible(b.second)));
    }
    // Drawing is still suspended, so this only records the redraw that ReanudarDibujo then runs;
    // icons are refreshed last, with the final image folder.
    Redibujar();
    ReanudarDibujo();
    RefreshIcons();
}

// ---------------------------------------------------------------- keys

int toolbar::codigoTeclaVB(int qtKey)
{
    // F1 to F12 map to 112 to 123. Digits and letters keep their Qt values, which equal their
    // ASCII codes; unlisted keys give 0, which KeyAnalisis ignores.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return 112 + (qtKey - Qt::Key_F1);
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey;
    switch (qtKey) {
    case Qt::Key_Escape: return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Space: return 32;
    case Qt::Key_Delete: return 46;
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    default: return 0;
    }
}
