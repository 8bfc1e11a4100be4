#pragma once
// A temporary program folder with the demo database, the main connection
// open on it, and direct access to its rows.
#include "TestSupport.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace lookuptest {

class Entorno {
public:
    explicit Entorno(bool abrirPrincipal = true);
    ~Entorno();
    QString carpeta() const { return m_carpeta.path(); }
    QString archivo(const QString &nombre) const { return m_carpeta.file(nombre); }
    // The connection text the data layer writes for the demo database.
    static QString cadena();
    QVariant valor(const QString &sql, const QVariantList &valores = {});
    int contar(const QString &sql, const QVariantList &valores = {}) { return valor(sql, valores).toInt(); }
    bool ejecutar(const QString &sql, const QVariantList &valores = {});
    bool listo = false;

private:
    QSqlDatabase conexion();
    testsupport::TempProgramFolder m_carpeta;
};

// Runs of blanks folded to one, ends trimmed (statements are compared so).
QString plano(const QString &sql);

} // namespace lookuptest
