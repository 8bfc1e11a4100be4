#include "Regional.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <clocale>

namespace platform {

namespace {
bool g_traducciones = false;
}

QLocale localePrograma()
{
    return QLocale(QLocale::Spanish, QLocale::Argentina);
}

QString carpetaTraduccionesQt()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

bool traduccionesQtCargadas()
{
    return g_traducciones;
}

void fijarConfiguracionRegional(QCoreApplication &app)
{
    QLocale::setDefault(localePrograma());
    // The C library's numbers stay "C" (the application object may have set
    // them from the environment): conversions in code never depend on LANG.
    std::setlocale(LC_NUMERIC, "C");
    if (g_traducciones)
        return;
    // Qt's own Spanish texts ("Imprimir", "Buscar en", "Guardar"...). The
    // translators live as long as the application.
    for (const char *catalogo : {"qtbase", "qt"}) {
        auto *t = new QTranslator(&app);
        if (t->load(localePrograma(), QLatin1String(catalogo), QStringLiteral("_"), carpetaTraduccionesQt())
            && QCoreApplication::installTranslator(t)) {
            g_traducciones = true;
            // qtbase holds every standard dialog; qt is only the older bundle.
            break;
        }
        delete t;
    }
}

} // namespace platform
