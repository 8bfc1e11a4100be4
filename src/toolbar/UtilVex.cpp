/*
 * Builds the general toolbar. Setting the gap under its second name announces both property names.
 */
#include "UtilVex.h"

UtilVex::UtilVex(QWidget *parent, bool nueva) : BarraBase(Variante::UtilVex, parent, nueva) {}

void UtilVex::setSeparacionBotones(float v)
{
    setButtonGap(v);
    anunciar(QStringLiteral("SeparacionBotones"));
}
