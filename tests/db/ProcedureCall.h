#pragma once
// Runs a stored procedure of <programFolder>/db/CORVIX_DEMO.sqlite the way
// the program does (EXEC name args).
#include <QString>

#include <string>
#include <vector>

bool execProcedure(const QString &programFolder, const std::string &name, const std::vector<std::string> &args,
                   std::string *error, std::vector<std::vector<std::string>> *rows = nullptr);
