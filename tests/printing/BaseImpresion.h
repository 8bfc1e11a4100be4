#pragma once
// The printing tests' environment: the one demo-database environment of the
// tests (tests/common/EntornoDemo.h), the main connection opened as start-up
// leaves it, for the station pc-caja1|ana.
#include "DB_Dll.h"
#include "EntornoDemo.h"
#include "ModGlobal.h"

#include <QString>
#include <QVariantList>
#include <gtest/gtest.h>
#include <ostream>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace impresiontest {

class BaseImpresion : public ::testing::Test, protected testsupport::EntornoDemo {
protected:
    BaseImpresion() : EntornoDemo(false, QStringLiteral("impresion_")) {}
    void SetUp() override
    {
        ASSERT_TRUE(preparado());
        ASSERT_TRUE(abrirComoInicio());
        estacion("pc-caja1", "ana");
    }
    // Each case of a table starts from the demo database as shipped.
    void empezarDeNuevo()
    {
        ASSERT_TRUE(reponerBase());
        ASSERT_TRUE(abrirComoInicio());
        estacion("pc-caja1", "ana");
    }
    static bool sql(const QString &sentencia, const QVariantList &valores = {})
    {
        return DB_Dll::Main().EjecutaConsultaSQL(sentencia, valores);
    }
};

} // namespace impresiontest
