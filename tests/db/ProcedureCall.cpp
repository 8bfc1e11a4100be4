#include "ProcedureCall.h"

#include "DB_Dll.h"
#include "EntornoDemo.h"

#include <QStringList>

bool runThroughProgram(const QString &sql, std::string *error, std::vector<std::vector<std::string>> *rows)
{
    // The main data-access object on the embedded provider, as the program
    // opens it for "@Server=LOCAL;@DbName=CORVIX_DEMO;".
    DB_Dll::resetShared();
    if (!testsupport::EntornoDemo::abrirPrincipal()) {
        *error = "the database does not open";
        DB_Dll::resetShared();
        return false;
    }
    DB_Dll &db = DB_Dll::Main();
    ado::Recordset rs;
    long affected = 0;
    db.EjecutaConsultaSQL(sql, &affected, &rs);
    bool ok = db.gCnn.Errors().isEmpty();
    if (!ok)
        *error = db.gCnn.Errors().Item(0).Description.toStdString();
    if (ok && rows && rs.State() == ado::adStateOpen) {
        for (; !rs.Eof(); rs.MoveNext()) {
            std::vector<std::string> row;
            for (int c = 0; c < rs.FieldCount(); ++c)
                row.push_back(rs.Fields(c).Value().toString().toStdString());
            rows->push_back(std::move(row));
        }
    }
    if (rs.State() == ado::adStateOpen)
        rs.Close();
    DB_Dll::resetShared();
    return ok;
}

bool execProcedure(const std::string &name, const std::vector<std::string> &args, std::string *error,
                   std::vector<std::vector<std::string>> *rows)
{
    QStringList quoted;
    for (const std::string &a : args)
        quoted << DB_Dll::SQLValue(QString::fromStdString(a), QStringLiteral("'"));
    return runThroughProgram(QStringLiteral("EXEC ") + QString::fromStdString(name) + QLatin1Char(' ')
                                 + quoted.join(QStringLiteral(", ")),
                             error, rows);
}
