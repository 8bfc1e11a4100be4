#pragma once
// Window styling: a skin (Qt style and palette per skin number), the user's
// font for ordinary controls, a flat look for boxes and buttons, and the
// colour style of the general toolbars on the window.
#include <QString>

class QWidget;

// Toolbar colour style of a skin number: n + 1 for 0..4, else 2.
qint16 IndiceEstiloColor(qint16 n);
// INI section of a per-user styling key: USER_DB + key.
QString SeccionEstilo(const QString &clave);
void AplicarEstiloFormulario(QWidget *Frm, bool EstiloPlano);
void AsignarIconoFormulario(QWidget *Frm);
// Name of the skin a number selects ("Office2007", "Vista", "WinXP.Luna",
// "WinXP.Royale", "iTunes"), kept as the form's property "Skin".
QString NombreSkin(qint16 n);
