#pragma once
// What the report builder's files share (ReportBuilder.cpp, the statement
// and the rows; ReportStorage.cpp, the table each part of the period is
// read from): the statistics views, days as they store them, and a
// selection's terms.
#include "Formula.h"
#include "ReportBuilder.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

namespace reportengine {

// A statistics view whose rows the engine reads from its tables: the daily
// or the monthly table (or both, for a monthly report over part of a month),
// its other fields through the definition's joins, TIPOREG a constant. A row
// of the view is a day's or a month's rows of the tables with the same
// `rowKeys`, `sums` summed and `largest` the largest: the daily rows of a
// month not folded yet (or of part of a month) make one monthly row of the
// view, and a view may also fold what its tables keep apart
// (`tablesHoldItsRows` false: the profitability's deposits).
struct ReportBuilder::StoredView {
    QString view;
    QString daily;
    QString monthly;
    QHash<QString, QString> derived; // lower-case field -> "Join.Field"
    QStringList rowKeys;
    QStringList sums;
    QStringList largest;
    bool tablesHoldItsRows = true;
    // The monthly table gives each amount's exact sum over its ESCALA in
    // U<amount> (db/sql/schema/052_sumas_mensuales.sql).
    bool monthlyUnits = false;
};

namespace builderparts {

// A day as FECHA holds it: 'yyyy-mm-dd'.
QString isoDay(const QDate &d);
// The top-level "and" terms of a condition, and their conjunction again.
void splitTerms(const NodePtr &n, QVector<NodePtr> *terms);
NodePtr conjunction(const QVector<NodePtr> &terms);
bool isComparisonOperator(const QString &op);

} // namespace builderparts

} // namespace reportengine
