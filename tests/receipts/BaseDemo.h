#pragma once
// The demo database as the main connection, opened the way start-up leaves
// it, for the tests of receipts; the station is set through the
// environment variables the station key is read from.
#include "DB_Dll.h"
#include "FixtureDb.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "TestSupport.h"

#include <QVariantList>
#include <gtest/gtest.h>

class BaseDemo : public ::testing::Test {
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

public:
    // The demo database of the program folder as the main connection, as
    // start-up leaves it (user, configuration table, money decimals).
    static bool abrirBaseDemo()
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
        return db.gOpenFlag;
    }

protected:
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
    static void configuracion(const QString &clave, const QString &valor)
    {
        sql(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ?"), {clave});
        sql(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, ValorAux) VALUES ('DATOS', ?, ?, '')"),
            {clave, valor});
    }

    testsupport::TempProgramFolder m_programa;
    platform::ScriptedMessages m_mensajes;
    QByteArray m_computadora, m_usuario;
};
