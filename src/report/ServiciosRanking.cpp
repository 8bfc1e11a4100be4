#include "ServiciosRanking.h"

#include "Configuracion.h"
#include "DB_Dll.h"
#include "MsgBox.h"
#include "Principal.h"

ServiciosRanking::ServiciosRanking(DB_Dll &db) : m_db(db) {}

QString ServiciosRanking::Cfg(const QString &clave)
{
    return ::Cfg(clave);
}

bool ServiciosRanking::ReescribirClaves(const QStringList &sentencias,
                                        const QVector<ranking::ClaveConfiguracion> &claves, QString *error)
{
    ado::Connection &cn = m_db.gCnn;
    // One transaction, ended on every failure; another station's lock asks the busy question.
    return Principal::enTransaccion(
        m_db,
        [&] {
            for (const QString &s : sentencias)
                cn.Execute(s);
            for (const ranking::ClaveConfiguracion &c : claves) {
                const QString clave = c.clave.trimmed().toUpper();
                long n = 0;
                cn.Execute(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = ? WHERE CLAVE = ?"), {c.valor, clave},
                           &n);
                if (n == 0)
                    cn.Execute(QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR, PoliticaNegocio) "
                                              "VALUES ('DATOS', ?, ?, 0)"),
                               {clave, c.valor});
            }
            return true;
        },
        error);
}

bool ServiciosRanking::PedidoCancelado()
{
    return m_db.tareaCancelada();
}

int ServiciosRanking::MsgBox(const QString &text, int style, const QString &title)
{
    return platform::MsgBox(text, style, title);
}

QString ServiciosRanking::Descripcion(const QString &tabla, const QString &codigo, const QString &campoClave)
{
    return m_db.DatosTabla(tabla, codigo, QStringLiteral("DESCRIPCION"), campoClave, 8, QString(), false, true)
        .toString()
        .trimmed();
}

QString ServiciosRanking::CodigoGuardado(const QString &tabla, const QString &codigo, const QString &campoClave)
{
    return m_db.DatosTabla(tabla, codigo, campoClave, campoClave, 8, QString(), false, true).toString().trimmed();
}
