#pragma once
// A test on the demo database as start-up leaves it, at the station
// pc-caja1|ana: the environment of the printing and receipts tests.
#include "DB_Dll.h"
#include "EntornoDemo.h"

#include <QString>
#include <QVariantList>
#include <gtest/gtest.h>

namespace testsupport {

class CajaDemo : public ::testing::Test, protected EntornoDemo {
protected:
    explicit CajaDemo(const QString &prefijoConexion) : EntornoDemo(false, prefijoConexion) {}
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

} // namespace testsupport
