#pragma once
// The receipts tests' environment: the one demo-database environment of the
// tests (tests/common/EntornoDemo.h), the main connection opened as start-up
// leaves it, for the station pc-caja1|ana, the messages scripted.
#include "DB_Dll.h"
#include "EntornoDemo.h"
#include "ModGlobal.h"
#include "MsgBox.h"

#include <QVariantList>
#include <gtest/gtest.h>

class BaseDemo : public ::testing::Test, protected testsupport::EntornoDemo {
protected:
    BaseDemo() : EntornoDemo(false, QStringLiteral("recibos_")) {}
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
    static void configuracion(const QString &clave, const QString &valor)
    {
        sql(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ?"), {clave});
        sql(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, ValorAux) VALUES ('DATOS', ?, ?, '')"),
            {clave, valor});
    }

    platform::ScriptedMessages m_mensajes;
};
