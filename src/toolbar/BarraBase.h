/*
 * Declares BarraBase, the widget base class both toolbar variants derive from. Its items live as
 * Item slots in one QVector and are found by key through BuscarItem. Many settings are Qt
 * properties, and several are aliases that share a reader with another property but have their own
 * writer: GroupBreakTag, MostrarTitulo, ModoHorizontal, TopBotones, TamanoIcono and Theme. The
 * RP_FAMILIA_BOTONES X-macro, applied to RP_DECLARAR_BOTON, generates an enabled and a visible
 * property pair for each standard item key; these all go through four protected helpers. Drawing
 * can be held back with SuspenderDibujo and released with ReanudarDibujo. Hosts learn of user
 * actions through click and CheckClick, and of changed saved settings through PropertyChanged.
 */
#pragma once
// The owner-drawn icon toolbar shared by the report variant TBarRep and the
// general variant UtilVex: items addressed by key, layout, painting, pointer
// and keyboard input, colour styles, icon files, properties and their save
// and restore through a property store.
//
// The widget holds no child controls: every item (its box, icon area,
// caption, badge, check box and attention dot) is laid out in twips by the
// pure functions of ToolbarCalc.h and painted with QPainter at 1440 / logical
// dpi twips a pixel.
#include "PropertyStore.h"
#include "ToolbarCalc.h"

#include <QFont>
#include <QVariant>
#include <QVector>
#include <QWidget>

// The standard-item property family: name and item key (one a line; the
// formatter would fold them into a stair).
// clang-format off
#define RP_FAMILIA_BOTONES(X) \
    X(Nuevo, "NUEVO") \
    X(Borrar, "BORRAR") \
    X(Reporte, "REPORTE") \
    X(Consulta, "CONSULTAR") \
    X(consultar, "CONSULTAR") \
    X(Planilla, "PLANILLA") \
    X(Cancelar, "CANCELAR") \
    X(Grabar, "GRABAR") \
    X(Cerrar, "CERRAR") \
    X(Cliente, "CLIENTE") \
    X(Pedido, "PEDIDO") \
    X(Remito, "REMITO") \
    X(Cajero, "CAJERO") \
    X(Caja, "CAJA") \
    X(UnidadNegocio, "UNIDADNEGOCIO") \
    X(Importar, "IMPORTAR") \
    X(ProcesarIA, "PROCESARIA") \
    X(Pantalla, "PANTALLA") \
    X(Impresora, "IMPRESORA") \
    X(Compartir, "COMPARTIR") \
    X(Ajustes, "AJUSTES") \
    X(Cambiar, "CAMBIAR") \
    X(Change, "CHANGE") \
    X(Caus, "CAUS")
// clang-format on

#define RP_DECLARAR_BOTON(Nombre, CLAVE)                                                                               \
    QVariant Nombre##Enabled()                                                                                         \
    {                                                                                                                  \
        return ObtenerEnabledBoton(QStringLiteral(CLAVE));                                                             \
    }                                                                                                                  \
    void set##Nombre##Enabled(const QVariant &v)                                                                       \
    {                                                                                                                  \
        AsignarEnabledBoton(QStringLiteral(CLAVE), v, QStringLiteral(#Nombre "Enabled"));                              \
    }                                                                                                                  \
    QVariant Nombre##Visible()                                                                                         \
    {                                                                                                                  \
        return ObtenerVisibleBoton(QStringLiteral(CLAVE));                                                             \
    }                                                                                                                  \
    void set##Nombre##Visible(const QVariant &v)                                                                       \
    {                                                                                                                  \
        AsignarVisibleBoton(QStringLiteral(CLAVE), v, QStringLiteral(#Nombre "Visible"));                              \
    }

// The constructor is protected, so only a subclass can create a toolbar; the subclass passes the
// Variante that variante() and esUtilVex() later report.
class BarraBase : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool ImpresoraCheckable READ ImpresoraCheckable WRITE setImpresoraCheckable)
    Q_PROPERTY(bool ImpresoraChecked READ ImpresoraChecked WRITE setImpresoraChecked)
    Q_PROPERTY(bool CompartirCheckable READ CompartirCheckable WRITE setCompartirCheckable)
    Q_PROPERTY(bool CompartirChecked READ CompartirChecked WRITE setCompartirChecked)
    Q_PROPERTY(float GroupGap READ GroupGap WRITE setGroupGap)
    Q_PROPERTY(QString GroupBreakAfterTag READ GroupBreakAfterTag WRITE setGroupBreakAfterTag)
    Q_PROPERTY(QString GroupBreakTag READ GroupBreakAfterTag WRITE setGroupBreakTag)
    Q_PROPERTY(bool ShowCaptions READ ShowCaptions WRITE setShowCaptions)
    Q_PROPERTY(bool MostrarTitulo READ ShowCaptions WRITE setMostrarTitulo)
    Q_PROPERTY(QVariant ConTitulo READ ConTitulo WRITE setConTitulo)
    Q_PROPERTY(bool Horizontal READ Horizontal WRITE setHorizontal)
    Q_PROPERTY(bool ModoHorizontal READ Horizontal WRITE setModoHorizontal)
    Q_PROPERTY(bool AutoOrientacion READ AutoOrientacion WRITE setAutoOrientacion)
    Q_PROPERTY(QVariant Enabled READ Enabled WRITE setEnabledBarra)
    Q_PROPERTY(float ItemHeight READ ItemHeight WRITE setItemHeight)
    Q_PROPERTY(float ItemGap READ ItemGap WRITE setItemGap)
    Q_PROPERTY(float TopOffset READ TopOffset WRITE setTopOffset)
    Q_PROPERTY(float TopBotones READ TopOffset WRITE setTopBotones)
    Q_PROPERTY(float IconSize READ IconSize WRITE setIconSize)
    Q_PROPERTY(int IconPx READ IconPx WRITE setIconPx)
    Q_PROPERTY(int TamanoIcono READ IconPx WRITE setTamanoIcono)
    Q_PROPERTY(QString ImageFolder READ ImageFolder WRITE setImageFolder)
    Q_PROPERTY(bool DebugMode READ DebugMode WRITE setDebugMode)
    Q_PROPERTY(QString ContextUserName READ ContextUserName WRITE setContextUserName)
    Q_PROPERTY(QString ContextDbName READ ContextDbName WRITE setContextDbName)
    Q_PROPERTY(bool EstiloVSCode READ EstiloVSCode WRITE setEstiloVSCode)
    Q_PROPERTY(int Estilo READ Estilo WRITE setEstilo)
    Q_PROPERTY(int Theme READ Estilo WRITE setTheme)
    Q_PROPERTY(int NormalBackColor READ NormalBackColor WRITE setNormalBackColor)
    Q_PROPERTY(int ActiveBackColor READ ActiveBackColor WRITE setActiveBackColor)
    Q_PROPERTY(int ActiveBarColor READ ActiveBarColor WRITE setActiveBarColor)
    Q_PROPERTY(QVariant NuevoEnabled READ NuevoEnabled WRITE setNuevoEnabled)
    Q_PROPERTY(QVariant NuevoVisible READ NuevoVisible WRITE setNuevoVisible)
    Q_PROPERTY(QVariant BorrarEnabled READ BorrarEnabled WRITE setBorrarEnabled)
    Q_PROPERTY(QVariant BorrarVisible READ BorrarVisible WRITE setBorrarVisible)
    Q_PROPERTY(QVariant ReporteEnabled READ ReporteEnabled WRITE setReporteEnabled)
    Q_PROPERTY(QVariant ReporteVisible READ ReporteVisible WRITE setReporteVisible)
    Q_PROPERTY(QVariant ConsultaEnabled READ ConsultaEnabled WRITE setConsultaEnabled)
    Q_PROPERTY(QVariant ConsultaVisible READ ConsultaVisible WRITE setConsultaVisible)
    Q_PROPERTY(QVariant consultarEnabled READ consultarEnabled WRITE setconsultarEnabled)
    Q_PROPERTY(QVariant consultarVisible READ consultarVisible WRITE setconsultarVisible)
    Q_PROPERTY(QVariant PlanillaEnabled READ PlanillaEnabled WRITE setPlanillaEnabled)
    Q_PROPERTY(QVariant PlanillaVisible READ PlanillaVisible WRITE setPlanillaVisible)
    Q_PROPERTY(QVariant CancelarEnabled READ CancelarEnabled WRITE setCancelarEnabled)
    Q_PROPERTY(QVariant CancelarVisible READ CancelarVisible WRITE setCancelarVisible)
    Q_PROPERTY(QVariant GrabarEnabled READ GrabarEnabled WRITE setGrabarEnabled)
    Q_PROPERTY(QVariant GrabarVisible READ GrabarVisible WRITE setGrabarVisible)
    Q_PROPERTY(QVariant CerrarEnabled READ CerrarEnabled WRITE setCerrarEnabled)
    Q_PROPERTY(QVariant CerrarVisible READ CerrarVisible WRITE setCerrarVisible)
    Q_PROPERTY(QVariant ClienteEnabled READ ClienteEnabled WRITE setClienteEnabled)
    Q_PROPERTY(QVariant ClienteVisible READ ClienteVisible WRITE setClienteVisible)
    Q_PROPERTY(QVariant PedidoEnabled READ PedidoEnabled WRITE setPedidoEnabled)
    Q_PROPERTY(QVariant PedidoVisible READ PedidoVisible WRITE setPedidoVisible)
    Q_PROPERTY(QVariant RemitoEnabled READ RemitoEnabled WRITE setRemitoEnabled)
    Q_PROPERTY(QVariant RemitoVisible READ RemitoVisible WRITE setRemitoVisible)
    Q_PROPERTY(QVariant CajeroEnabled READ CajeroEnabled WRITE setCajeroEnabled)
    Q_PROPERTY(QVariant CajeroVisible READ CajeroVisible WRITE setCajeroVisible)
    Q_PROPERTY(QVariant CajaEnabled READ CajaEnabled WRITE setCajaEnabled)
    Q_PROPERTY(QVariant CajaVisible READ CajaVisible WRITE setCajaVisible)
    Q_PROPERTY(QVariant UnidadNegocioEnabled READ UnidadNegocioEnabled WRITE setUnidadNegocioEnabled)
    Q_PROPERTY(QVariant UnidadNegocioVisible READ UnidadNegocioVisible WRITE setUnidadNegocioVisible)
    Q_PROPERTY(QVariant ImportarEnabled READ ImportarEnabled WRITE setImportarEnabled)
    Q_PROPERTY(QVariant ImportarVisible READ ImportarVisible WRITE setImportarVisible)
    Q_PROPERTY(QVariant ProcesarIAEnabled READ ProcesarIAEnabled WRITE setProcesarIAEnabled)
    Q_PROPERTY(QVariant ProcesarIAVisible READ ProcesarIAVisible WRITE setProcesarIAVisible)
    Q_PROPERTY(QVariant PantallaEnabled READ PantallaEnabled WRITE setPantallaEnabled)
    Q_PROPERTY(QVariant PantallaVisible READ PantallaVisible WRITE setPantallaVisible)
    Q_PROPERTY(QVariant ImpresoraEnabled READ ImpresoraEnabled WRITE setImpresoraEnabled)
    Q_PROPERTY(QVariant ImpresoraVisible READ ImpresoraVisible WRITE setImpresoraVisible)
    Q_PROPERTY(QVariant CompartirEnabled READ CompartirEnabled WRITE setCompartirEnabled)
    Q_PROPERTY(QVariant CompartirVisible READ CompartirVisible WRITE setCompartirVisible)
    Q_PROPERTY(QVariant AjustesEnabled READ AjustesEnabled WRITE setAjustesEnabled)
    Q_PROPERTY(QVariant AjustesVisible READ AjustesVisible WRITE setAjustesVisible)
    Q_PROPERTY(QVariant CambiarEnabled READ CambiarEnabled WRITE setCambiarEnabled)
    Q_PROPERTY(QVariant CambiarVisible READ CambiarVisible WRITE setCambiarVisible)
    Q_PROPERTY(QVariant ChangeEnabled READ ChangeEnabled WRITE setChangeEnabled)
    Q_PROPERTY(QVariant ChangeVisible READ ChangeVisible WRITE setChangeVisible)
    Q_PROPERTY(QVariant CausEnabled READ CausEnabled WRITE setCausEnabled)
    Q_PROPERTY(QVariant CausVisible READ CausVisible WRITE setCausVisible)

public:
    // Fixed at construction and held in m_variante; the class shows no setter for it.
    enum class Variante { TBarRep, UtilVex };

    // One item slot.
    struct Item {
        // key is the text items are looked up by; caption is the text click reports for a pointer
        // click.
        QString key, caption, tooltip;
        QString iconoNormal, iconoOver, iconoDis; // full paths, or empty
        // Records the icon and colour of the last paint, so later painting can compare against
        // what is already on screen.
        QString ultimoIcono;                      // what the painting drew last
        // Starts at -1, before any colour has been recorded.
        qint32 ultimoColor = -1;
        // A new slot is hidden but enabled, so an item only shows once something makes it visible.
        bool visible = false, enabled = true;
        // Count shown in the badge; 0 by default.
        qint32 badge = 0;
        bool atencion = false;
        // Default colour of the attention dot; SetItemAttention and SetItemAviso take an optional
        // colour whose default argument is -1.
        qint32 colorAtencion = toolbar::RGB(220, 64, 64);
        // Check state, used by the UtilVex check members; CheckClick is raised before click when a
        // click toggles an item with checkable set.
        bool checkable = false, checked = false;
        bool iconoPropio = false;
        // Set by the visual update and the placement.
        toolbar::Visual visual;
        bool badgeArial = false;    // the badge label carries the bullet look's font
        bool captionGrande = false; // no icon at all: caption 2 points larger
        QString textoMostrado;      // fitted caption
        toolbar::UbicacionItem ubicacion;
    };

    // --- items ---
    Q_INVOKABLE void LoadDefaultItems();
    Q_INVOKABLE void LoadDefaultItemsReportes();
    Q_INVOKABLE void ClearItems();
    // UtilVex takes the fourth argument; TBarRep ignores it.
    Q_INVOKABLE bool AddItem(const QString &BTag, const QString &BCaption, const QString &BToolTip,
                             bool bCheckable = false);
    Q_INVOKABLE bool SetItemIcon(const QString &BTag, const QString &zFile);
    Q_INVOKABLE void SetItemBadge(const QString &BTag, qint32 nCount);
    Q_INVOKABLE void SetItemVisible(const QString &BTag, bool bVisible);
    // Lookup by key, like the other Item* queries below.
    Q_INVOKABLE bool ItemVisible(const QString &BTag) const;
    Q_INVOKABLE void SetItemEnabled(const QString &BTag, bool bEnabled);
    // The text shown when the pointer rests on the item of `BTag` (its
    // shortcut, for instance); nothing when there is no such item.
    Q_INVOKABLE void SetItemToolTip(const QString &BTag, const QString &Texto);
    // Reads back what SetItemToolTip stored for the same key.
    Q_INVOKABLE QString ItemToolTip(const QString &BTag) const;
    Q_INVOKABLE bool ItemEnabled(const QString &BTag) const;
    // The active slot can be read back through indiceActivo, which is -1 while no slot is active.
    Q_INVOKABLE void SetActive(const QString &BTag);
    // Takes Windows key codes, such as those toolbar::codigoTeclaVB produces (Esc 27, F1 112); a
    // matched shortcut raises click with the item key in capitals, not the caption.
    Q_INVOKABLE void KeyAnalisis(int KeyCode);
    Q_INVOKABLE void LoadVSCodeSample();
    // Takes its folder as an argument, which is separate from the ImageFolder property.
    Q_INVOKABLE void LoadIconsFromFolder(const QString &zFolder);
    Q_INVOKABLE void RefreshIcons();

    // --- colour styles ---
    Q_INVOKABLE void ApplyColorStyle(int nStyle);
    Q_INVOKABLE void AplicarEstiloVSCode(bool MostrarTitulos, int TamIconoPx);
    Q_INVOKABLE void ActualizarBotones();

    // --- standard-item property family ---
    RP_FAMILIA_BOTONES(RP_DECLARAR_BOTON)

    // --- properties ---
    bool ImpresoraCheckable() const { return m_impresoraCheckable; }
    void setImpresoraCheckable(bool v);
    bool ImpresoraChecked() const { return m_impresoraChecked; }
    void setImpresoraChecked(bool v);
    bool CompartirCheckable() const { return m_compartirCheckable; }
    void setCompartirCheckable(bool v);
    bool CompartirChecked() const { return m_compartirChecked; }
    void setCompartirChecked(bool v);
    float GroupGap() const { return m_groupGap; }
    void setGroupGap(float v);
    // GroupBreakTag (an alias) reads through this getter but writes through setGroupBreakTag.
    QString GroupBreakAfterTag() const { return m_groupBreak; }
    void setGroupBreakAfterTag(const QString &v);
    void setGroupBreakTag(const QString &v);
    bool ShowCaptions() const { return m_showCaptions; }
    void setShowCaptions(bool v);
    // Writer of the MostrarTitulo alias; reads go through ShowCaptions.
    void setMostrarTitulo(bool v);
    // Returns the bool in m_showCaptions wrapped in a QVariant; the writer takes a QVariant as
    // well.
    QVariant ConTitulo() const { return m_showCaptions; }
    void setConTitulo(const QVariant &v);
    bool Horizontal() const { return m_horizontal; }
    void setHorizontal(bool v);
    // Writer of the ModoHorizontal alias; reads go through Horizontal.
    void setModoHorizontal(bool v);
    bool AutoOrientacion() const { return m_autoOrientacion; }
    void setAutoOrientacion(bool v);
    // The writer is named setEnabledBarra, which leaves QWidget::setEnabled unhidden; the value is
    // the bool m_enabled wrapped in a QVariant.
    QVariant Enabled() const { return m_enabled; }
    void setEnabledBarra(const QVariant &v);
    // Twips. At 96 dpi, twipsPorPixel gives 1440 / 96 = 15, so the default of 840 is 56 pixels
    // high.
    float ItemHeight() const { return m_itemHeight; }
    void setItemHeight(float v);
    float ItemGap() const { return m_itemGap; }
    void setItemGap(float v);
    float TopOffset() const { return m_topOffset; }
    void setTopOffset(float v);
    // Writer of the TopBotones alias; reads go through TopOffset.
    void setTopBotones(float v);
    // Twips. At 15 twips a pixel, the default 630 equals the default IconPx of 42.
    float IconSize() const { return m_iconSize; }
    void setIconSize(float v);
    int IconPx() const { return m_iconPx; }
    void setIconPx(int v);
    // Writer of the TamanoIcono alias; reads go through IconPx.
    void setTamanoIcono(int v);
    QString ImageFolder() const { return m_imageFolder; }
    void setImageFolder(const QString &v);
    bool DebugMode() const { return m_debugMode; }
    void setDebugMode(bool v);
    QString ContextUserName() const { return m_contextUser; }
    void setContextUserName(const QString &v);
    QString ContextDbName() const { return m_contextDb; }
    void setContextDbName(const QString &v);
    bool EstiloVSCode() const { return m_estiloVSCode; }
    void setEstiloVSCode(bool v);
    int Estilo() const { return m_estilo; }
    void setEstilo(int v);
    // Writer of the Theme alias; reads go through Estilo.
    void setTheme(int v);
    // Colours are ints built by toolbar::RGB; their defaults are set on the fields below.
    int NormalBackColor() const { return m_normalBackColor; }
    void setNormalBackColor(int v);
    int ActiveBackColor() const { return m_activeBackColor; }
    void setActiveBackColor(int v);
    int ActiveBarColor() const { return m_activeBarColor; }
    void setActiveBarColor(int v);
    // The control's own back colour (set by ApplyColorStyle and NormalBackColor).
    int BackColor() const { return m_backColor; }

    // --- check state of items (UtilVex members) ---
    Q_INVOKABLE void SetItemCheckable(const QString &BTag, bool bCheckable);
    Q_INVOKABLE bool ItemCheckable(const QString &BTag) const;
    Q_INVOKABLE void SetItemChecked(const QString &BTag, bool bChecked);
    Q_INVOKABLE bool ItemChecked(const QString &BTag) const;
    // --- attention mark (UtilVex members) ---
    Q_INVOKABLE void SetItemAttention(const QString &BTag, bool bAttention, qint32 nColor = -1);
    Q_INVOKABLE bool ItemAttention(const QString &BTag) const;
    Q_INVOKABLE void SetItemAviso(const QString &BTag, bool bAviso, qint32 nColor = -1);
    Q_INVOKABLE bool ItemAviso(const QString &BTag) const;

    // --- new control, save and restore ---
    void UserControl_InitProperties();
    // Writes the saved properties into the given store; UserControl_ReadProperties restores them
    // from one.
    void UserControl_WriteProperties(toolbar::PropertyStore &store) const;
    void UserControl_ReadProperties(const toolbar::PropertyStore &store);

    // --- state for hosts and tests ---
    Variante variante() const { return m_variante; }
    bool esUtilVex() const { return m_variante == Variante::UtilVex; }
    int Count() const { return m_count; }
    int indiceActivo() const { return m_activo; }
    int indiceHover() const { return m_hover; }
    // slot must be a valid index into m_items; QVector::at checks this only through a debug
    // assertion.
    const Item &item(int slot) const { return m_items.at(slot); }
    int capacidad() const { return m_capacidad; } // upper slot index
    int BuscarItem(const QString &key) const;
    bool ItemDisponible(const QString &key) const;
    int IndiceIconoBase(const QString &key) const;
    static bool EsBotonBasico(const QString &key);
    QString ResolverCarpetaIconos() const;
    QString IconoSegunEstado(int index) const;
    QString fuenteTitulos() const { return m_fuenteTitulos; }
    const toolbar::Disposicion &disposicion() const { return m_disp; }
    int redibujos() const { return m_redibujos; }
    int repintados() const { return m_repintados; }
    // Twips per pixel of the screen the toolbar is on (1440 / logical dpi).
    double twipsPorPixel() const;
    // Item slot under a point in pixels, or -1.
    int itemEn(const QPointF &pixel) const;
    // Only increments a counter, so calls nest, and every call must be matched by one
    // ReanudarDibujo.
    void SuspenderDibujo() { ++m_suspension; }
    void ReanudarDibujo();

signals:
    // Raised with the clicked item's caption, or the shortcut key's item key in
    // capitals. A host's slot catches and reports its own failures.
    void click(const QString &Caption);
    // Raised before click when a click toggles a checkable item.
    void CheckClick(bool Checked, const QString &Caption);
    // A saved property changed (the host saves the control's properties).
    void PropertyChanged(const QString &PropertyName);

protected:
    // Runs the start step; a new toolbar (nueva) then gets the values of a
    // newly placed control, otherwise the host restores its saved store.
    BarraBase(Variante variante, QWidget *parent, bool nueva);

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;

    // Subclasses call this to raise PropertyChanged with the name of a saved property.
    void anunciar(const QString &name) { emit PropertyChanged(name); }
    void Redibujar();
    void asignarIconPxInterno(int v, const QString &anuncio);
    void asignarHuecoVex(float v, const QString &anuncio);

    // Standard-item family.
    void AsegurarItems();
    QVariant ObtenerEnabledBoton(const QString &key);
    QVariant ObtenerVisibleBoton(const QString &key);
    // name is the property name to announce, such as "NuevoEnabled".
    void AsignarEnabledBoton(const QString &key, const QVariant &value, const QString &name);
    void AsignarVisibleBoton(const QString &key, const QVariant &value, const QString &name);

private:
    void UserControl_Initialize();
    void AplicarFuenteIni();
    void LimpiarItem(int slot);
    void AsegurarCapacidad(int n);
    void AgregarItemSimple(const QString &key, const QString &caption, const QString &tooltip);
    bool ItemMarcable(int slot) const;
    bool ItemMarcado(int slot) const;
    void MarcarItem(int slot, bool value);
    void UbicarItem(int index);
    void RepintarItem(int index);
    void ActualizarVisualItem(int index);
    void CargarIconoItem(int index);
    void buscarIconos(int index, const QString &carpeta);
    void CambiarHover(int s);
    void ClickItem(int s);
    int ObtenerEstiloContexto() const;
    toolbar::EntradaDisposicion entradaDisposicion() const;
    QFont fuenteTitulo(const Item &it) const;
    double medirTexto(const QFont &font, const QString &text) const;
    void pintarItem(QPainter &p, int i) const;
    void pintarIcono(QPainter &p, int i) const;
    int ultimoSlot() const;

    Variante m_variante;
    QVector<Item> m_items;
    QStringList m_recordados; // UtilVex: the slots' remembered captions
    // Number of items added, kept apart from the size of m_items, which AsegurarCapacidad manages.
    int m_count = 0;
    // -1 means no slot is active or under the pointer.
    int m_activo = -1, m_hover = -1;
    int m_capacidad = 0; // upper slot index
    // Nesting depth of SuspenderDibujo; drawing is held back while it is above zero.
    int m_suspension = 0;
    bool m_pendiente = false;
    int m_redibujos = 0, m_repintados = 0;
    // Slot index held by the press handling; -1 when none.
    int m_presionado = -1;
    toolbar::Disposicion m_disp;
    // Caption font family, used until something else sets it.
    QString m_fuenteTitulos = QStringLiteral("Segoe UI");
    double m_baseTamTitulo = 8.25;

    // settings record
    float m_itemHeight = 840, m_itemGap = 120, m_topOffset = 10, m_groupGap = 0;
    QString m_groupBreak;
    float m_iconSize = 630;
    int m_iconPx = 42;
    bool m_showCaptions = true, m_horizontal = false, m_autoOrientacion = true, m_enabled = true;
    // Default colour style 2, the value Estilo and Theme report.
    int m_estilo = 2;
    // The control's back colour starts equal to the normal item back colour, RGB(42, 42, 42).
    qint32 m_normalBackColor = toolbar::RGB(42, 42, 42), m_activeBackColor = toolbar::RGB(59, 59, 59),
           m_activeBarColor = toolbar::RGB(204, 204, 204), m_backColor = toolbar::RGB(42, 42, 42);
    QString m_imageFolder, m_contextUser, m_contextDb;
    bool m_estiloVSCode = false, m_debugMode = false;
    // Backing fields of the Impresora and Compartir check properties, kept apart from the per-item
    // checkable and checked flags.
    bool m_impresoraCheckable = false, m_impresoraChecked = false;
    bool m_compartirCheckable = false, m_compartirChecked = false;
};

namespace toolbar {
// Windows key code of a Qt key (Esc 27, F1..F12 112..123, letters and digits
// as they are), for hosts that forward keys to KeyAnalisis; 0 for others.
int codigoTeclaVB(int qtKey);
} // namespace toolbar
