#pragma once
// Start-up's access to the shared data-access objects: the main instance
// (the operator's database) and the statistics instance. Every statement
// here takes its outside values as bound parameters ("?").
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariantList>
#include <functional>

class DB_Dll;

namespace Principal {

enum class Instancia { Principal, Estadisticas };

DB_Dll &instancia(Instancia i = Instancia::Principal);

bool abierta(Instancia i = Instancia::Principal);
QString nombreBase();
QString servidor();

// A SELECT in the suite's SQL with "?" values; the rows read (all of them).
// False when the statement failed (the data layer has reported it).
bool consultar(const QString &sql, const QVariantList &valores, QList<QSqlRecord> *filas,
               Instancia i = Instancia::Principal, QString *error = nullptr);
// The same SELECT without the data layer's error dialog or reconnection: a
// failure only fills *error (the caller decides what the operator sees).
bool consultarSinDialogo(const QString &sql, const QVariantList &valores, QList<QSqlRecord> *filas,
                         Instancia i = Instancia::Principal, QString *error = nullptr);
// A statement that returns no rows; false when it failed.
bool ejecutar(const QString &sql, const QVariantList &valores, Instancia i = Instancia::Principal,
              QString *error = nullptr);
// Runs `trabajo` inside one transaction of the instance's connection:
// committed when it returns true, rolled back otherwise; it is ended on
// every failure (a commit that failed included), so no transaction and no
// lock are left behind. Another station's lock met at any step (a raw
// statement of `trabajo` that throws, the commit held back by its reader)
// rolls it back and asks the data layer's busy question: Reintentar runs it
// all again, Cancelar ends it (in a window's task, the task). When the
// transaction cannot begin or end, or `trabajo` throws, *error (if given and
// still empty) gets the failure's text. True only once committed.
bool enTransaccion(const std::function<bool()> &trabajo, Instancia i = Instancia::Principal, QString *error = nullptr);
bool enTransaccion(DB_Dll &db, const std::function<bool()> &trabajo, QString *error = nullptr);

// Tests a connection on a separate data-access object (never the main one):
// true when it opens; it is closed again.
bool probarConexion(const QString &servidor, const QString &db, const QString &usuario, const QString &clave);

} // namespace Principal
