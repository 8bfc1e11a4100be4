#pragma once
// A temporary program folder with the demo database (the build's fixture, or
// one made here from the schema files when the fixture is not built), and
// helpers to read and write its rows directly.
#include "TestSupport.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>

class BaseDePrueba {
public:
    explicit BaseDePrueba(bool abrirPrincipal = true);
    ~BaseDePrueba();
    QString carpeta() const { return m_carpeta.path(); }
    QString archivo(const QString &nombre) const { return m_carpeta.file(nombre); }
    // Opens the shared main instance on the demo database (server LOCAL).
    bool abrirPrincipal();
    // Direct access to the database files (a connection of the test's own).
    QVariant valor(const QString &sql, const QVariantList &valores = {}, const QString &base = QStringLiteral("CORVIX_DEMO"));
    int contar(const QString &sql, const QVariantList &valores = {}, const QString &base = QStringLiteral("CORVIX_DEMO"));
    bool ejecutar(const QString &sql, const QVariantList &valores = {}, const QString &base = QStringLiteral("CORVIX_DEMO"));
    static QString nombreBase() { return QStringLiteral("CORVIX_DEMO"); }

private:
    QSqlDatabase conexion(const QString &base);
    testsupport::TempProgramFolder m_carpeta;
};
