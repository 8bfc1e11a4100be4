#pragma once
// The general toolbar: growing item slots, per-item check state, attention
// marks and the full set of the 19 standard items.
#include "BarraBase.h"

class UtilVex : public BarraBase {
    Q_OBJECT
    Q_PROPERTY(float ButtonGap READ ItemGap WRITE setButtonGap)
    Q_PROPERTY(float SeparacionBotones READ ItemGap WRITE setSeparacionBotones)
public:
    // nueva: the values of a newly placed toolbar; false: the host restores
    // the toolbar from its saved store (UserControl_ReadProperties).
    explicit UtilVex(QWidget *parent = nullptr, bool nueva = true);

    void setButtonGap(float v) { asignarHuecoVex(v, QStringLiteral("ButtonGap")); }
    void setSeparacionBotones(float v);
};

// The same control under its second type name.
class UtilVexBar : public UtilVex {
    Q_OBJECT
public:
    explicit UtilVexBar(QWidget *parent = nullptr, bool nueva = true) : UtilVex(parent, nueva) {}
};
