#pragma once
// The regional settings the program's users work with, pinned at start-up
// whatever the machine's locale: Spanish (Argentina) numbers ("3.596.279,71"),
// dates (dd/mm/yyyy) and month and day names, and Qt's own Spanish texts for
// the standard dialogs (print, files, colours).
#include <QLocale>
#include <QString>

class QCoreApplication;

namespace platform {

// The locale of the program: Spanish, Argentina.
QLocale localePrograma();

// Pins the program's locale as the default of every number, date and widget.
// Call it once at start-up, right after the application object exists (the
// program's main and the tests' main both do).
void fijarConfiguracionRegional(QCoreApplication &app);

// The folder of Qt's translations used by fijarConfiguracionRegional, and
// whether Qt's Spanish texts were loaded.
QString carpetaTraduccionesQt();
bool traduccionesQtCargadas();

} // namespace platform
