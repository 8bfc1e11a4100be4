#pragma once
// The demo database of a temporary program folder as the main connection,
// as start-up leaves it, and the station of the printing tests.
#include "DB_Dll.h"
#include "FixtureDb.h"
#include "ModGlobal.h"
#include "BaseDemoInicio.h"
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
    return testsupport::abrirBaseDemoComoInicio();
}

// A program folder with the demo database, opened for the station
// pc-caja1|ana (environment restored at the end).
class BaseImpresion : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModGlobal::reiniciarEstado();
        DB_Dll::resetShared();
        ASSERT_TRUE(testsupport::installFixtureDatabase(m_programa.path()));
        ASSERT_TRUE(abrirBaseDemo());
        estacion("pc-caja1", "ana");
    }
    void TearDown() override { DB_Dll::resetShared(); }
    static void estacion(const char *computadora, const char *usuario)
    {
        testsupport::EstacionDePrueba::fijar(computadora, usuario);
    }
    static bool sql(const QString &sentencia, const QVariantList &valores = {})
    {
        return DB_Dll::Main().EjecutaConsultaSQL(sentencia, valores);
    }

    testsupport::EstacionDePrueba m_estacion; // restored after the folder and connection are gone
    testsupport::TempProgramFolder m_programa;
};

} // namespace impresiontest
