#pragma once
// The receipts tests' environment: the demo database as start-up leaves it,
// at the station pc-caja1|ana (tests/common/CajaDemo.h), the messages
// scripted.
#include "CajaDemo.h"
#include "ModGlobal.h"
#include "MsgBox.h"

class BaseDemo : public testsupport::CajaDemo {
protected:
    BaseDemo() : CajaDemo(QStringLiteral("recibos_")) {}
    static void configuracion(const QString &clave, const QString &valor)
    {
        sql(QStringLiteral("DELETE FROM TA_CONFIGURACION WHERE CLAVE = ?"), {clave});
        sql(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, ValorAux) VALUES ('DATOS', ?, ?, '')"),
            {clave, valor});
    }

    platform::ScriptedMessages m_mensajes;
};
