#pragma once
// Fixtures of the data-layer tests: a temporary program folder with a small
// SQLite database of its own, and recording doubles of the upward services.
#include "DB_Dll.h"
#include "DataServices.h"
#include "DbProvider.h"
#include "MsgBox.h"
#include "TestSupport.h"

#include <QStringList>
#include <QVariant>
#include <ostream>
#include <functional>
#include <memory>

// Readable values in test failures.
inline void PrintTo(const QVariant &v, std::ostream *os)
{
    *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}

namespace datatest {

struct AuxErrRow {
    QString sentencia, proceso, descripcion;
    long numero = 0;
};

// Recording double of the services start-up registers.
class FakeServices : public data::DataServices {
public:
    FakeServices() { data::setDataServices(this); }
    ~FakeServices() override { data::setDataServices(nullptr); }
    void showConnectionWindow(data::ConnectionWindowValues &v) override
    {
        shownWith.append(v);
        if (onWindow)
            onWindow(v);
        else
            v.Aceptar = false;
    }
    void hideConnectionWindow() override { ++hidden; }
    void GrabarErrorAuxErr(const QString &s, const QString &p, long n, const QString &d) override
    {
        auxErr.append(AuxErrRow{s, p, d, n});
    }
    QString UsuarioLogeado() const override { return usuario; }
    QString ClaveUsuario() const override { return clave; }
    bool SS_CONFIDENCIALIDAD() const override { return confidencialidad; }
    void endProgram() override { ++ended; }

    QString usuario = QStringLiteral("ADMIN");
    QString clave;
    bool confidencialidad = false;
    int ended = 0;
    int hidden = 0;
    QList<data::ConnectionWindowValues> shownWith;
    QList<AuxErrRow> auxErr;
    std::function<void(data::ConnectionWindowValues &)> onWindow;
};

// A provider double over the real SQLite provider: every member forwards;
// doubles override the ones they change (an open that asks for a password, a
// link that drops).
class DelegatingProvider : public ado::DbProvider {
public:
    DelegatingProvider() : m_real(ado::createSqliteProvider()) {}
    QString name() const override { return QStringLiteral("SQLite"); }
    ado::Capabilities capabilities() const override { return m_real->capabilities(); }
    bool open(const QString &s, int t, ado::Error *err) override { return m_real->open(s, t, err); }
    void close() override { m_real->close(); }
    bool isOpen() const override { return m_real->isOpen(); }
    bool execute(const QString &sql, const QVariantList &p, ado::ExecResult *out, ado::Error *err) override
    {
        return m_real->execute(sql, p, out, err);
    }
    QSqlQuery openQuery(const QString &sql, const QVariantList &p, ado::Error *err) override
    {
        return m_real->openQuery(sql, p, err);
    }
    bool beginTrans(ado::Error *e) override { return m_real->beginTrans(e); }
    bool commitTrans(ado::Error *e) override { return m_real->commitTrans(e); }
    bool rollbackTrans(ado::Error *e) override { return m_real->rollbackTrans(e); }
    ado::GroupResult groupRows(const ado::GroupRequest &r, ado::Error *err) override
    {
        return m_real->groupRows(r, err);
    }
    void setCommandTimeout(int s) override { m_real->setCommandTimeout(s); }
    QStringList tableNames() override { return m_real->tableNames(); }
    QStringList columnNames(const QString &t) override { return m_real->columnNames(t); }
    QStringList primaryKey(const QString &t) override { return m_real->primaryKey(t); }
    QSqlDatabase database() const override { return m_real->database(); }

protected:
    std::unique_ptr<ado::DbProvider> m_real;
};

// Runs plain SQLite statements on a file (no rewriting).
bool sqliteExec(const QString &file, const QString &sql, QString *error = nullptr);
// First column of the first row of a plain SQLite query ("" when none).
QString sqliteValue(const QString &file, const QString &sql);

// A call's answer as the server gives it: it runs (error 0), or it fails
// with the server's number and, when given, its text.
struct Respuesta {
    const char *sql;
    long error = 0;                // the server's number; 0: it runs
    const char *mensaje = nullptr; // the error's text, when looked at
};
// What a road gave a statement: whether it ran, and the first entry it left
// in the connection's collection when it did not.
struct Entrada {
    bool corrio = false;
    long numero = 0;
    QString texto;
};
Entrada entradaDe(bool corrio, const DB_Dll &db);
// Runs the call through EjecutaConsultaSQL and expects its answer; `caso`
// names the case in a failure.
void esperarRespuesta(DB_Dll &db, const Respuesta &r, const char *caso);

// The rows of an open recordset, each as its values joined by "|" (dates as
// yyyy-MM-dd, date-times as yyyy-MM-dd HH:mm:ss); none when it is closed.
QStringList rowsOf(ado::Recordset &rs);

// A program folder with db/<name>.sqlite built from `schema` (SQLite SQL).
class TempDatabase {
public:
    explicit TempDatabase(const QString &schema = defaultSchema(), const QString &name = QStringLiteral("PRUEBA"));
    QString folder() const { return m_folder.path(); }
    QString file() const { return m_file; }
    QString name() const { return m_name; }
    // The connection text of this database on server LOCAL.
    QString connectionText() const
    {
        return QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database =") + m_name
            + QStringLiteral(";UId=x;Pwd=y;Connect Timeout=5;");
    }
    // Opens DB_Dll::Main() on server LOCAL (no window, no messages asked).
    DB_Dll &openMain(bool validaAdmin = false);
    static QString defaultSchema();

private:
    testsupport::TempProgramFolder m_folder{false};
    QString m_name, m_file;
};

} // namespace datatest
