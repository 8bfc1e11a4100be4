#pragma once
// A temporary program folder with the demo database, the main connection
// open on it, and direct access to its rows.
#include "EntornoDemo.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <ostream>

namespace lookuptest {

// The lookups' environment: the one demo-database environment of the tests,
// the main connection opened as the lookup control's host opens it.
class Entorno : public testsupport::EntornoDemo {
public:
    explicit Entorno(bool abrirPrincipal = true)
        : EntornoDemo(abrirPrincipal, QStringLiteral("prueba_lookup"), false), listo(preparado())
    {}
    // The connection text the data layer writes for the demo database.
    static QString cadena();
    bool listo = false;
};

// Runs of blanks folded to one, ends trimmed (statements are compared so).
QString plano(const QString &sql);

} // namespace lookuptest
