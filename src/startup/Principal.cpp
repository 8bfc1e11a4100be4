#include "Principal.h"

#include "DB_Dll.h"

#include <QSqlField>
#include <optional>

namespace Principal {

DB_Dll &instancia(Instancia i)
{
    return i == Instancia::Principal ? DB_Dll::Main() : DB_Dll::Estadisticas();
}

bool abierta(Instancia i)
{
    return instancia(i).gOpenFlag;
}
QString nombreBase()
{
    return DB_Dll::Main().gDBName;
}
QString servidor()
{
    return DB_Dll::Main().gServidor;
}

namespace {
void leerFilas(ado::Recordset &rs, QList<QSqlRecord> *filas)
{
    const QStringList nombres = rs.FieldNames();
    while (!rs.Eof()) {
        QSqlRecord r;
        for (int c = 0; c < nombres.size(); ++c) {
            QSqlField f(nombres[c]);
            f.setValue(rs.Fields(c).Value());
            r.append(f);
        }
        if (filas)
            filas->append(r);
        rs.MoveNext();
    }
}
} // namespace

bool consultar(const QString &sql, const QVariantList &valores, QList<QSqlRecord> *filas, Instancia i, QString *error)
{
    if (filas)
        filas->clear();
    const data::Filas leidas = instancia(i).LeerFilas(sql, valores);
    if (!leidas.ok) {
        if (error)
            *error = leidas.text.isEmpty() ? QStringLiteral("La consulta no se pudo abrir") : leidas.text;
        return false;
    }
    if (!filas)
        return true;
    for (const QVariantMap &fila : leidas.filas) {
        QSqlRecord r;
        for (const QString &nombre : leidas.columnas) {
            QSqlField f(nombre);
            f.setValue(data::campo(fila, nombre));
            r.append(f);
        }
        filas->append(r);
    }
    return true;
}

bool consultarSinDialogo(const QString &sql, const QVariantList &valores, QList<QSqlRecord> *filas, Instancia i,
                         QString *error)
{
    DB_Dll &db = instancia(i);
    if (filas)
        filas->clear();
    if (!db.gOpenFlag) {
        if (error)
            *error = QStringLiteral("La conexion no esta abierta");
        return false;
    }
    ado::Recordset rs;
    try {
        rs.Open(db.SS_TSinonimos(sql), valores, db.gCnn);
        leerFilas(rs, filas);
        rs.Close();
    } catch (const ado::Exception &e) {
        if (error)
            *error = e.error().Description;
        return false;
    }
    return true;
}

bool ejecutar(const QString &sql, const QVariantList &valores, Instancia i, QString *error)
{
    DB_Dll &db = instancia(i);
    if (!db.gOpenFlag) {
        if (error)
            *error = QStringLiteral("La conexion no esta abierta");
        return false;
    }
    const bool ok = db.EjecutaConsultaSQL(sql, valores);
    if (!ok && error)
        *error = db.gCnn.Errors().isEmpty() ? QString() : db.gCnn.Errors()[0].Description;
    return ok;
}

namespace {

// One run of the transaction: begun, the work, committed; rolled back on every
// failure, so no transaction and no lock outlive it. *ocupada: the failure was
// another station's lock (the caller asks; the transaction is already ended).
bool unaTransaccion(DB_Dll &db, const std::function<bool()> &trabajo, QString *texto,
                    std::optional<ado::Error> *ocupada)
{
    const auto fallo = [&](const ado::Error &e) {
        *texto = e.Description;
        if (ado::isBusy(e))
            *ocupada = e;
    };
    try {
        db.gCnn.BeginTrans();
    } catch (const ado::Exception &e) {
        fallo(e.error());
        return false;
    }
    bool ok = false;
    try {
        ok = trabajo();
        if (ok)
            db.gCnn.CommitTrans();
    } catch (const ado::Exception &e) {
        fallo(e.error());
        ok = false;
    } catch (const std::exception &e) {
        *texto = QString::fromLocal8Bit(e.what());
        ok = false;
    } catch (...) {
        // Any other throw is a failure of the work too: roll back and say so.
        *texto = QStringLiteral("La operación no se pudo completar.");
        ok = false;
    }
    if (ok)
        return true;
    try {
        db.gCnn.RollbackTrans();
    } catch (const ado::Exception &e) {
        if (texto->trimmed().isEmpty())
            *texto = e.error().Description;
    }
    return false;
}

} // namespace

bool enTransaccion(DB_Dll &db, const std::function<bool()> &trabajo, QString *error)
{
    const auto anotar = [error](const QString &texto) {
        if (error && error->trimmed().isEmpty())
            *error = texto;
    };
    if (!db.gOpenFlag) {
        anotar(QStringLiteral("No hay conexión con la base de datos."));
        return false;
    }
    for (;;) {
        QString texto;
        std::optional<ado::Error> ocupada;
        if (unaTransaccion(db, trabajo, &texto, &ocupada))
            return true;
        // Another station's lock (a commit its reader held back included): the
        // transaction was rolled back, so nothing is held while the operator
        // reads the busy question; Reintentar runs it all again.
        if (ocupada && db.preguntaBaseOcupada(*ocupada, QStringLiteral("enTransaccion")))
            continue;
        anotar(texto);
        return false;
    }
}

bool enTransaccion(const std::function<bool()> &trabajo, Instancia i, QString *error)
{
    return enTransaccion(instancia(i), trabajo, error);
}

bool probarConexion(const QString &servidor, const QString &db, const QString &usuario, const QString &clave)
{
    DB_Dll prueba;
    prueba.gProveedor = DB_Dll::Main().gProveedor.isEmpty() ? DB_Dll::pSQLOLEDB() : DB_Dll::Main().gProveedor;
    prueba.gServidor = servidor;
    prueba.gDBName = db;
    prueba.gUsuario = usuario;
    prueba.gUserPassWord = clave;
    try {
        prueba.OpenServerADODB(false, 3, QString(), false, false);
    } catch (...) {
        return false; // a probe: a connection that fails to open is the answer "does not exist"
    }
    const bool ok = prueba.gOpenFlag;
    try {
        if (prueba.gCnn.State() == ado::adStateOpen)
            prueba.gCnn.Close();
    } catch (...) {
        // the probe's answer is known; its connection ends with the object in any case
    }
    return ok;
}

} // namespace Principal
