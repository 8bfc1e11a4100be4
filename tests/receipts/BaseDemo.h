#pragma once
// The demo database as the main connection, opened the way start-up leaves
// it, for the tests of receipts; the station is set through the
// environment variables the station key is read from.
#include "DB_Dll.h"
#include "FixtureDb.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "BaseDemoInicio.h"
#include "TestSupport.h"

#include <QVariantList>
#include <gtest/gtest.h>

class BaseDemo : public ::testing::Test {
protected:
    void SetUp() override
    {
        ModGlobal::reiniciarEstado();
        DB_Dll::resetShared();
        ASSERT_TRUE(testsupport::installFixtureDatabase(m_programa.path()));
        ASSERT_TRUE(abrirBaseDemo());
        estacion("pc-caja1", "ana");
    }

public:
    // The demo database of the program folder as the main connection, as
    // start-up leaves it (user, configuration table, money decimals).
    static bool abrirBaseDemo() { return testsupport::abrirBaseDemoComoInicio(); }

protected:
    void TearDown() override { DB_Dll::resetShared(); }

    static void estacion(const char *computadora, const char *usuario)
    {
        testsupport::EstacionDePrueba::fijar(computadora, usuario);
    }
    static bool sql(const QString &sentencia, const QVariantList &valores = {})
    {
        return DB_Dll::Main().EjecutaConsultaSQL(sentencia, valores);
    }
    static void configuracion(const QString &clave, const QString &valor)
    {
        sql(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ?"), {clave});
        sql(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, ValorAux) VALUES ('DATOS', ?, ?, '')"),
            {clave, valor});
    }

    testsupport::EstacionDePrueba m_estacion; // restored after the folder and connection are gone
    testsupport::TempProgramFolder m_programa;
    platform::ScriptedMessages m_mensajes;
};
