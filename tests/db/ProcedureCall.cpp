#include "ProcedureCall.h"

#include "ProcRunner.h"

#include <sqlite3.h>

bool execProcedure(const QString &programFolder, const std::string &name, const std::vector<std::string> &args,
                   std::string *error, std::vector<std::vector<std::string>> *rows)
{
    const QString path = programFolder + QStringLiteral("/db/CORVIX_DEMO.sqlite");
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        *error = "cannot open " + path.toStdString();
        sqlite3_close(db);
        return false;
    }
    const bool ok = demodb::runProcedure(db, name, args, error, rows);
    sqlite3_close(db);
    return ok;
}
