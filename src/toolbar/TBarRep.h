#pragma once
// The report toolbar: 19 fixed item slots, the report item set, and the
// IMPRESORA and COMPARTIR items as the only checkable ones.
#include "BarraBase.h"

class TBarRep : public BarraBase {
    Q_OBJECT
    Q_PROPERTY(QVariant MensajesVisible READ MensajesVisible WRITE setMensajesVisible)
    Q_PROPERTY(QVariant MensajeEnabled READ MensajeEnabled WRITE setMensajeEnabled)
public:
    // nueva: the values of a newly placed toolbar; false: the host restores
    // the toolbar from its saved store (UserControl_ReadProperties).
    explicit TBarRep(QWidget *parent = nullptr, bool nueva = true);

    // Kept only: nothing reads them and they are not saved.
    QVariant MensajesVisible() const { return m_mensajesVisible; }
    void setMensajesVisible(const QVariant &v);
    QVariant MensajeEnabled() const { return m_mensajeEnabled; }
    void setMensajeEnabled(const QVariant &v);

private:
    bool m_mensajesVisible = false;
    bool m_mensajeEnabled = false;
};
