#pragma once
// Runs SQL on the demo database of the test's environment
// (testsupport::EntornoDemo) through the program's data-access object
// (server LOCAL), as the program does; the shared instances are reset after
// each run.
#include <QString>

#include <string>
#include <vector>

// A statement in the program's SQL (SQL Server SQL, rewritten by the data
// layer); `rows` gets the rows of a final SELECT. False with the first entry
// of the connection's error collection.
bool runThroughProgram(const QString &sql, std::string *error, std::vector<std::vector<std::string>> *rows = nullptr);
// EXEC name 'arg1', 'arg2'
bool execProcedure(const std::string &name, const std::vector<std::string> &args, std::string *error,
                   std::vector<std::vector<std::string>> *rows = nullptr);
