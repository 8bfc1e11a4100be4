/*
 * Builds the report toolbar on the shared base and keeps two message flags, announcing each change
 * by its property name.
 */
#include "TBarRep.h"

TBarRep::TBarRep(QWidget *parent, bool nueva) : BarraBase(Variante::TBarRep, parent, nueva) {}

void TBarRep::setMensajesVisible(const QVariant &v)
{
    m_mensajesVisible = toolbar::aBooleano(v);
    anunciar(QStringLiteral("MensajesVisible"));
}

void TBarRep::setMensajeEnabled(const QVariant &v)
{
    m_mensajeEnabled = toolbar::aBooleano(v);
    anunciar(QStringLiteral("MensajeEnabled"));
}
