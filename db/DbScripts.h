#pragma once
// The SQL of the embedded databases, compiled in from the folders
// db/schema (main database), db/schema_qm (QM_ESTADISTICAS) and
// db/procedures (rows of RP_PROCEDURES). Files run in name order; a new
// object goes into a new or existing file there.
#include <string>
#include <vector>

namespace demodb {

struct SqlFile {
    std::string name; // file name without extension
    std::string text;
};

const std::vector<SqlFile> &mainSchema();
const std::vector<SqlFile> &statisticsSchema();
// One file per procedure, named after it. Its leading "-- PARAMS: @A, @B"
// line lists the parameters; the other leading comment lines document it;
// the rest is the body.
const std::vector<SqlFile> &procedures();

} // namespace demodb
