#include "FilasAuxiliares.h"

#include "DB_Dll.h"
#include "Inicio.h"
#include "MsgBox.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace impresion {

QString ClaveEstacionImpresion()
{
    return ClaveDeEstacion().toUpper().left(50);
}

QString CondicionEstacion(const QString &columna)
{
    return QStringLiteral("UPPER(LTRIM(RTRIM(%1))) = ?").arg(columna);
}

void ArmarValoresInsert(QString &sentencia, QVariantList &valores, ListaCampos &lista, bool limpiar)
{
    QStringList columnas, marcas;
    for (const auto &[columna, valor] : lista.pares()) {
        columnas << columna;
        marcas << QStringLiteral("?");
        valores << valor;
    }
    sentencia += QLatin1Char('(') + columnas.join(QLatin1Char(',')) + QStringLiteral(") VALUES (")
        + marcas.join(QLatin1Char(',')) + QLatin1Char(')');
    if (limpiar)
        lista.limpiar();
}

void Sentencias::ejecutar(const QString &sql, const QVariantList &valores)
{
    m_db.gCnn.Errors().Clear();
    const bool ok = m_db.EjecutaConsultaSQL(sql, valores);
    if (!ok || m_db.gCnn.Errors().Count() > 0) {
        const ado::Errors &e = m_db.gCnn.Errors();
        throw FalloSentencia{e.isEmpty() ? sql : e[0].Description};
    }
}

QList<QVariantMap> Sentencias::filas(const QString &sql, const QVariantList &valores)
{
    QString error;
    QSqlQuery q = m_db.OpenQuery(sql, valores, &error);
    if (!error.isEmpty() || !q.isActive())
        throw FalloSentencia{error.isEmpty() ? sql : error};
    QList<QVariantMap> r;
    while (q.next()) {
        const QSqlRecord rec = q.record();
        QVariantMap fila;
        for (int i = 0; i < rec.count(); ++i)
            if (!fila.contains(rec.fieldName(i).toUpper()))
                fila.insert(rec.fieldName(i).toUpper(), rec.value(i));
        r.append(fila);
    }
    return r;
}

void Sentencias::insertar(const QString &tabla, ListaCampos &lista)
{
    QString sql = QStringLiteral("INSERT INTO ") + tabla + QLatin1Char(' ');
    QVariantList valores;
    ArmarValoresInsert(sql, valores, lista, true);
    ejecutar(sql, valores);
}

QVariant campo(const QVariantMap &fila, const QString &nombre)
{
    return fila.value(nombre.toUpper());
}

void DeshacerYAvisar(DB_Dll &db, bool deshacer, const QString &texto, bool silencioso)
{
    if (deshacer) {
        try {
            db.gCnn.RollbackTrans();
        } catch (const ado::Exception &) {
            // nothing to undo: the transaction was never opened or already ended
        }
    }
    if (!silencioso)
        platform::MsgBox(texto, vb::vbCritical, QStringLiteral("Aviso al Operador"));
}

} // namespace impresion
