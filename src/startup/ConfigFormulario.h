#pragma once
// Form settings in TA_CONFIG_FORM: one row per saved control property.
// An empty key suffix keeps the logged-in user's own state of the window
// (with its position and size); a suffix holding "@" keeps a state shared by
// all users (named templates). Every value is bound; a save replaces the old
// rows in one transaction.
#include <QString>

class QWidget;

// Saves the window's controls (only those whose class or name equals
// `Filtro` when it is not empty); list boxes only when `GrabarListas`.
// Returns whether the rows were written (all or none); *Error gets the
// database's reason when not.
bool GrabarConfigFormulario(QWidget *Ventana, const QString &Sufijo, const QString &Filtro, bool GrabarListas = false,
                            QString *Error = nullptr);
// Puts the saved state back (only the control named `Filtro` when given).
void LeerConfigFormulario(QWidget *Ventana, const QString &Sufijo, const QString &Filtro);
// Called first by LeerConfigFormulario; it has no effect.
void PrepararConfigFormulario(QWidget *Ventana, const QString &Sufijo);

// Named templates of a window (its combo box "CboPlantilla").
// Saves under the combo's text, trimmed. A blank name or one longer than
// largoMaximoPlantilla is refused, and a save the database did not take is
// reported ("Aviso al Operador"); answers whether the template was saved.
bool GrabarPlantilla(const QString &NombreFormulario, QWidget *Ventana);
// The longest template name the form key can hold for this window.
int largoMaximoPlantilla(const QString &NombreFormulario, QWidget *Ventana);
void AplicarPlantilla(const QString &NombreFormulario, QWidget *Ventana);
void EliminarPlantilla(const QString &NombreFormulario, QWidget *Ventana);
void CargarPlantillas(const QString &NombreFormulario, QWidget *Ventana);
