#pragma once
// The one test environment on the demo database: a temporary program folder
// holding the fixture database, the program's shared state reset when the
// environment starts and again when it ends (shared data-access instances,
// the start-up globals), the shared main connection opened on it as start-up
// opens it (server LOCAL), and direct access to the rows through a
// connection of the test's own. Every test binary therefore passes run whole
// (all its cases in one process) as well as case by case.
#include "TestSupport.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

namespace testsupport {

class EntornoDemo {
public:
    // `prefijoConexion` names the test's own connections (prefix + database
    // name); `abrirPrincipal` opens DB_Dll::Main() on the demo database;
    // `archivosDelPrograma` copies the shipped files (report definitions,
    // icons) into the program folder.
    explicit EntornoDemo(bool abrirPrincipal = true, const QString &prefijoConexion = QStringLiteral("entorno_"),
                         bool archivosDelPrograma = true);
    virtual ~EntornoDemo();
    EntornoDemo(const EntornoDemo &) = delete;
    EntornoDemo &operator=(const EntornoDemo &) = delete;

    QString carpeta() const { return m_carpeta.path(); }
    QString archivo(const QString &nombre) const { return m_carpeta.file(nombre); }
    static QString nombreBase() { return QStringLiteral("CORVIX_DEMO"); }
    // The fixture is in place (and the main connection open when asked).
    bool preparado() const { return m_preparado; }
    // Opens the shared main instance on the demo database (server LOCAL).
    bool abrirPrincipal();

    QVariant valor(const QString &sql, const QVariantList &valores = {}, const QString &base = nombreBase());
    int contar(const QString &sql, const QVariantList &valores = {}, const QString &base = nombreBase());
    bool ejecutar(const QString &sql, const QVariantList &valores = {}, const QString &base = nombreBase());
    QList<QVariantMap> filas(const QString &sql, const QVariantList &valores = {}, const QString &base = nombreBase());

protected:
    QSqlDatabase conexion(const QString &base);
    TempProgramFolder m_carpeta;
    QString m_prefijo;
    bool m_preparado = false;
};

// Runs `restaurar` when it goes out of scope: a test that replaces a hook
// or a setting puts it back however the test ends.
class AlSalir {
public:
    explicit AlSalir(std::function<void()> restaurar) : m_restaurar(std::move(restaurar)) {}
    ~AlSalir()
    {
        if (m_restaurar)
            m_restaurar();
    }
    AlSalir(const AlSalir &) = delete;
    AlSalir &operator=(const AlSalir &) = delete;

private:
    std::function<void()> m_restaurar;
};

} // namespace testsupport
