#pragma once
// The demo database of a temporary program folder as the main connection,
// as start-up leaves it, and the station of the printing tests.
#include "DB_Dll.h"
#include "FixtureDb.h"
#include "ModGlobal.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace impresiontest {

inline bool abrirBaseDemo()
{
    DB_Dll &db = DB_Dll::Main();
    db.gServidor = QStringLiteral("LOCAL");
    db.gDBName = QStringLiteral("CORVIX_DEMO");
    db.gUsuario = QStringLiteral("CORVIX_DEMO");
    db.gUserPassWord = QStringLiteral("CORVIX_DEMO");
    db.OpenServerADODB(false, 3, QString(), true, false);
    ModGlobal::UsuarioLogeado = QStringLiteral("ADMIN");
    ModGlobal::TablaConfiguracion = QStringLiteral("ta_configuracion");
    ModGlobal::CantidadDecimales = QStringLiteral("2");
    ModGlobal::CadenaDSN = QStringLiteral("DSN=CORVIX_DEMO; UID=CORVIX_DEMO; PWD=CORVIX_DEMO");
    return db.gOpenFlag;
}

// A program folder with the demo database, opened for the station
// pc-caja1|ana (environment restored at the end).
class BaseImpresion : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_computadora = qgetenv("COMPUTERNAME");
        m_usuario = qgetenv("USERNAME");
        ModGlobal::reiniciarEstado();
        DB_Dll::resetShared();
        ASSERT_TRUE(testsupport::installFixtureDatabase(m_programa.path()));
        ASSERT_TRUE(abrirBaseDemo());
        estacion("pc-caja1", "ana");
    }
    void TearDown() override
    {
        DB_Dll::resetShared();
        qputenv("COMPUTERNAME", m_computadora);
        qputenv("USERNAME", m_usuario);
    }
    static void estacion(const char *computadora, const char *usuario)
    {
        qputenv("COMPUTERNAME", computadora);
        qputenv("USERNAME", usuario);
    }
    static bool sql(const QString &sentencia, const QVariantList &valores = {})
    {
        return DB_Dll::Main().EjecutaConsultaSQL(sentencia, valores);
    }

    testsupport::TempProgramFolder m_programa;
    QByteArray m_computadora, m_usuario;
};

} // namespace impresiontest
