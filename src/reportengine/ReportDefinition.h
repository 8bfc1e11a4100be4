#pragma once
// Report definition files: our own readable format (JSON). A file may name
// another file to start from ("include", relative to its own folder); its
// own keys replace those of the included file, and "formulas" is merged name
// by name. See docs/reportengine.md for every key.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace reportengine {

struct JoinDef {
    QString alias; // the name formulas use ("Ma_Cuentas_1")
    QString table; // the table or view ("MA_CUENTAS")
    QString kind;  // "left", "inner", "cross" (restricted by the selection) or "lookup"
    // Pairs: left side "Table.Field" (source or an earlier alias), right side a field of this table.
    QVector<QPair<QString, QString>> on;
    // "lookup": fields that order the rows matching the selection's terms on
    // this table; a field reference reads the first of them.
    QStringList order;
};

struct LevelDef {
    QString key;   // formula text giving the group's label
    QString when;  // formula with no fields; empty = always
    QString title; // formula for the header line (empty: the key)
    // "band": "header": a header band only: the label above its rows, no
    // "Total" line of its own (the enclosing and inner groups total them).
    bool headerOnly = false;
    // "format": "month": a date key is written as its month ("Marzo 2024");
    // its groups still sort by date.
    bool monthLabel = false;
};

struct ColumnDef {
    QString id;
    QString title;   // formula (constant)
    QString value;   // formula summed by the database
    QString when;    // formula with no fields; empty = always
    QString ratioOf; // id of the numerator column (ratio columns have no value)
    QString ratioTo; // id of the denominator column
    double scale = 1;
    bool hidden = false; // summed for ratios and sorting, not shown
};

struct ChartDef {
    QString letters; // formula: "T" pie, "B" bar, "L" line
    QString when;
    QString column; // id of the charted column
    int count = 10; // rows charted
};

struct ReportDefinition {
    QString file; // the definition file read
    QString title;
    QString source; // "VT_Corvax" / "VT_Corvax_grupos"
    QStringList sourceAliases;
    QVector<JoinDef> joins;
    QVector<QPair<QString, QString>> formulas; // name, default text (file order)
    QStringList heading;                       // formulas shown in the title band, in order
    QVector<LevelDef> levels;
    QVector<LevelDef> details; // first whose "when" holds gives the rows
    QVector<ColumnDef> columns;
    QString sortColumn; // id; empty: rows in key order
    bool sortDescending = false;
    QString top; // formula giving the number of rows kept (0 = all)
    bool topInDatabase = false;
    QString where;                   // extra condition added to the selection
    QStringList dropSelectionFields; // "Table.Field": selection terms on them are left out
    QStringList parameters;          // names of the date parameters ("FHD")
    QVector<ChartDef> charts;
    bool landscape = false;
};

// Loads a definition file (and what it includes). False with *error.
bool loadReportDefinition(const QString &path, ReportDefinition *def, QString *error);
// The definition object after the includes are applied.
bool loadDefinitionObject(const QString &path, QJsonObject *out, QString *error, int depth = 0);

// The existing file a report name stands for: the path itself, found
// without regard to case step by step ("\" read as "/"); empty when none.
QString findReportFile(const QString &name);

} // namespace reportengine
