#pragma once
// Builds one report: the definition's formulas with the request's
// replacements, the selection formula and the definition's joins become one
// parameterised SQL query that groups and sums in the database; the grouped
// rows become the report's lines, subtotals, total and charts.
#include "ErrInfo.h"
#include "Formula.h"
#include "RenderedReport.h"
#include "ReportDefinition.h"

#include <QDate>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <QMap>
#include <memory>

namespace reportengine {

class ReportConnection;
class ReportRows;

// A build step's outcome: a failure carries the engine's error number
// (never 0) and its text.
using BuildError = platform::Result;
} // namespace reportengine
namespace sqlitegroups {
struct ExactSum;
}
namespace reportengine {

// Amounts with two decimals in the operator's regional format: the text
// QLocale().toString(v, 'f', 2) gives, with the locale's signs and groups of
// three, of the amount rounded to the cent with ties to the even cent (an
// amount of half a cent, whose double lies on it or just below or above it,
// is a tie: 0,125 is written 0,12 and 2,675 2,68, where Qt rounds the double
// away from zero); a negative value that rounds to zero is written as zero.
// Very large values and values that are no number are written by QLocale.
// A quotient (a percentage, an amount divided by a rate) is no decimal of
// four places: it is rounded on its own value, 35,434999... to 35,43 (only a
// double within a few units of its last place of half a cent is a tie).
class AmountText {
public:
    AmountText();
    QString text(double v, bool quotient = false) const;
    // An exact decimal given in units of 10^-4 (a sum the grouping kept
    // exact), rounded to the cent with ties to the even cent.
    QString unitsText(qint64 units) const;
    // A sum the grouping held exactly, rounded once to the cent, ties to the
    // even cent.
    QString exactText(const sqlitegroups::ExactSum &sum) const;
    // |v| in cents (see the .cpp); false when the double holds no fraction
    // of a cent any more.
    static bool roundedCents(double v, qint64 *cents, bool quotient = false);

private:
    QString centsText(qint64 cents, bool negative) const;
    QLocale m_locale;
    QChar m_group, m_point, m_minus;
    bool m_fast = true;
};

// Where a build's time went, in nanoseconds, for the benchmark: filled by a
// build given one (ReportBuilder::setPhases), left alone otherwise.
struct BuildPhases {
    qint64 statement = 0; // the plan, the first stage grouped by the connection, the rows' statement opened
    qint64 rows = 0;      // the rows read: the statement's steps and each row's sums
    qint64 formulas = 0;  // the levels' and the conditions' formulas (on other threads: the wait for them)
    qint64 grouping = 0;  // the rest of placing each row in its groups, and the groups' order and TOP
    qint64 lines = 0;     // the heading, the lines and the charts written
};

class ReportBuilder {
public:
    explicit ReportBuilder(const ReportDefinition &def);

    // "Name=expression" texts; blank texts are skipped. False on a formula
    // that does not parse (the error names the formula, position and token).
    bool setFormulas(const QStringList &assignments, BuildError *error);
    // "@Name;value;TRUE" texts by position.
    bool setParameters(const QStringList &fields, BuildError *error);
    // The period of a statistics source is the days its terms on FECHA
    // state (planStorage): the selection formula is the one carrier.
    bool setSelection(const QString &formula, BuildError *error);

    // The query the report runs (for tests and the benchmark); with the
    // connection it will run on, its period read as build reads it (the
    // months not folded yet, the yearly totals).
    bool prepareQuery(QString *sql, QVariantList *params, BuildError *error, ReportConnection *connection = nullptr);
    // The same statement in two parts, as a connection that groups rows
    // itself runs it: the first stage's rows (keys, then the values summed)
    // and the statement over their groups (the temporary table RP_ETAPA1).
    bool prepareStagedQuery(QString *rowsSql, QVariantList *rowsParams, QString *groupedSql,
                            QVariantList *groupedParams, BuildError *error, ReportConnection *connection = nullptr);
    // Runs the query on the connection and produces the report.
    bool build(ReportConnection *connection, RenderedReport *out, BuildError *error);
    // The phases of the next builds are added to *phases (nullptr: not timed).
    void setPhases(BuildPhases *phases) { m_phases = phases; }

    // A formula's value when it reads no field (title, options).
    QVariant constantValue(const QString &formulaText, BuildError *error);

    // How many reports of this process read the yearly totals of the
    // statistics (for the tests and the benchmark).
    static int yearTotalsReports();

private:
    struct FormulaEntry {
        QString name;
        QString text;
        NodePtr tree;
    };
    struct KeyField {
        QString sql; // "t0.[IdArticulo]"
        QString key; // "t0.idarticulo"
    };
    struct ActiveColumn {
        ColumnDef def;
        QString title;
        NodePtr value;
        int sumIndex = -1;              // position among the summed values
        int ratioOf = -1, ratioTo = -1; // column positions
        bool quotient = false;          // a ratio, or sums of values divided by a row's value
    };
    struct GroupTree;
    class RowGrouper;

    // The statistics views read from their tables: the kind of rows
    // ("D" daily, "M" monthly) and the days of the period, taken from the
    // selection's and the definition's terms on TIPOREG and FECHA.
    using DayRanges = QVector<QPair<QDate, QDate>>;
    struct StoredView;
    static const StoredView *storedView(const QString &source);
    const StoredView *m_stored = nullptr;
    QString m_sourceKind;
    QString m_sourceSql; // "QM_CORVAX_DIA" or a sub-select
    QVariantList m_sourceParams;
    // The view's rows folded from its tables with each amount's exact sum
    // over ESCALA (planViewRows), for planExactMonths: the same rows and
    // parameters as m_sourceSql's. Empty when none.
    QString m_exactViewRows;
    bool planStorage(ReportConnection *connection, NodePtr *selection, NodePtr *definitionWhere, QStringList *where,
                     QVariantList *params, BuildError *error);
    bool readsWithinViewRows(const QVector<NodePtr> &terms);
    bool planViewRows(const QVector<QPair<QDate, QDate>> &days, const QDate &unfolded);
    // What the terms on TIPOREG and FECHA say (planStorage).
    struct StorageTerms {
        QString kind;
        bool contradiction = false;
        bool period = false;
        DayRanges days;
    };
    // The terms that stay conditions; those on the kind and the period go to found.
    QVector<NodePtr> takeStorageTerms(const QVector<NodePtr> &terms, StorageTerms *found);
    bool periodRanges(const NodePtr &n, DayRanges *out);
    bool isSourceField(const NodePtr &n, const char *field) const;
    NodePtr withIsoDates(const NodePtr &n);
    NodePtr plainSums(const NodePtr &n);
    bool m_sumContext = false;
    // Joins read by keys only are joined to the grouped rows (second stage).
    bool m_keyPhase = false;
    QSet<int> m_keyJoins;
    // A condition of the statement and what it reads: conditions that read
    // only joined masters are applied to the grouped rows.
    struct Condition {
        QString sql;
        QVariantList params;
        QSet<int> joins;
        bool readsSource = false;
        NodePtr tree;        // the term it was written from (what it reads)
        bool period = false; // the period's days (planStorage)
    };
    QSet<int> *m_joinSink = nullptr; // joins the SQL being written reads
    bool m_readsSource = false;      // whether it reads the source's own fields
    QSet<int> joinClosure(const QSet<int> &joins) const;
    bool joinText(int index, const std::function<bool(const QString &, QString *)> &left, QString *out,
                  BuildError *error);
    bool m_currencySplit = false;
    bool planCurrencies(BuildError *error);
    bool fail(BuildError *error, int number, const QString &text);
    bool formulaFail(BuildError *error, const QString &name, const FormulaError &fe);
    bool parseChecked(const QString &name, const QString &text, NodePtr *out, BuildError *error);
    bool isTrue(const QString &when, BuildError *error);
    using FieldFunction = std::function<QVariant(const QString &, const QString &, bool *)>;
    EvalContext constantContext();
    EvalContext makeContext(const FieldFunction &field);
    // A tree with the request's formulas and parameters written in place of
    // their references, evaluated row after row without looking them up.
    NodePtr inlined(const NodePtr &node, int depth = 0) const;
    bool resolveField(const QString &table, const QString &field, QString *sql, QString *alias, QString *error);
    SqlContext sqlContext();
    // Comparisons of a statistics view's amounts worked out on the decimals
    // the report prints (ReportAmountConditions.cpp), where the connection
    // reads an amount in ten-thousandths (m_amountUnits, its function) and
    // gives the exact sign of a sum of them (m_amountSign).
    QString m_amountUnits, m_amountSign;
    struct AmountForm;
    bool exactComparison(const NodePtr &n, SqlText *out);
    AmountForm amountForm(const NodePtr &n, int depth);
    AmountForm amountConstant(const NodePtr &n, int depth);
    AmountForm amountField(const NodePtr &n);
    AmountForm amountOperation(const NodePtr &n, int depth);
    NodePtr formulaTree(const QString &name) const;
    void collectAllFields(const NodePtr &node, QStringList *out);
    bool dividesByRowValue(const NodePtr &node, int depth = 0);
    bool addKeyFields(const NodePtr &node, BuildError *error);
    // With the connection the rows will be read from, the period of a
    // monthly report reads the months not folded into the monthly rows yet
    // from the daily rows (planStorage).
    bool plan(BuildError *error, ReportConnection *connection = nullptr);
    void resetPlan();
    // The summed expressions: "SUM(x) AS v<n>", their texts, the joins they read.
    struct Sums {
        QSet<int> joins;
        QStringList exprs, texts;
    };
    // A sum whose formula is a whole-number combination of other sums'
    // formulas (the utility "{@Col2} - {@Col1}" beside the sums of {@Col2}
    // and {@Col1}): each grouped row's is worked out from theirs, exactly,
    // rather than summed from its rows' differences of doubles, so that it
    // is always the difference of the sums the report prints.
    struct DerivedSum {
        int sum = -1;
        QVector<QPair<qint64, int>> terms; // (whole number, sum)
    };
    QVector<DerivedSum> m_derivedSums;
    bool sumTerms(const NodePtr &node, qint64 factor, int self, const Sums &sums,
                  const QVector<QVariantList> &sumParams, QVector<QPair<qint64, int>> *terms, int depth);
    void planDerivedSums(const Sums &sums, const QVector<QVariantList> &sumParams);
    // Where the joins and conditions go: the rows' FROM and WHERE, the
    // conditions on the grouped rows, the joins made after grouping.
    struct Placement {
        QString from, whereText;
        QStringList lateWhere;
        QVariantList whereParams, lateParams;
        QSet<int> keyJoins;
    };
    // A TOP the statement applies (ORDER BY the sort column's sum).
    struct StatementTop {
        bool here = false;
        QString order, top;
    };
    bool writeStatement(const QVector<Condition> &conditions, const Sums &sums, Placement *placement, BuildError *e);
    // The yearly totals of the statistics (QM_CORVAX_ANIO) in place of the
    // monthly rows of whole years, where the request reads nothing else.
    DayRanges m_periodDays; // the period of a statistics source (planStorage)
    QDate m_unfolded;       // the first month not folded into the monthly rows yet
    bool m_readsYears = false;
    // The first stage's rows give their scale (ESCALA) after the sums: the
    // grouping divides by it (ado::GroupRequest::scaled).
    bool m_scaledRows = false;
    bool linearInAmounts(const NodePtr &node, int depth = 0, bool anyFactor = false);
    bool integralConstant(const NodePtr &node);
    // Whether every part of the report reads of a row only what a yearly
    // total keeps (ReportStorage.cpp).
    bool totalsField(const QString &table, const QString &field, int depth) const;
    bool readsOnlyTotalsFields(const NodePtr &tree);
    bool yearTotalsServe(const QVector<Condition> &conditions);
    bool planYearTotals(ReportConnection *connection, QVector<Condition> *conditions, Sums *sums);
    // The monthly rows' exact sums (their units over ESCALA) where every
    // amount the report reads of a row is in a sum of the amounts each times
    // a whole number (ReportStorage.cpp).
    bool readsStoredAmount(const NodePtr &tree);
    bool planExactMonths(QVector<Condition> *conditions, Sums *sums);
    void scaleSums(Sums *sums);
    bool planLevels(BuildError *e);
    bool planColumns(Sums *sums, BuildError *e);
    bool planConditions(const NodePtr &selectionRest, const NodePtr &definitionWhere,
                        const QVector<Condition> &lookupConditions, QVector<Condition> *conditions, BuildError *e);
    bool planTop(BuildError *e);
    StatementTop statementTop() const;
    bool placeJoins(const QVector<Condition> &conditions, const QSet<int> &sumJoins, Placement *p, BuildError *e);
    void writeOneStage(const Placement &p, const Sums &sums, const StatementTop &t);
    bool writeTwoStages(const Placement &p, const Sums &sums, const StatementTop &t, BuildError *e);
    // The first stage's grouping columns, each once (writeTwoStages).
    struct FirstStage;
    // The report's keys as the second stage reads them; the first stage gets
    // the columns they and the later joins they go through read.
    QStringList secondStageKeys(const Placement &p, FirstStage *stage);
    // The joins read by keys only, made on the grouped rows.
    bool laterJoins(const Placement &p, const QStringList &keySql, FirstStage *stage, QString *later,
                    bool *filtersOrMultiplies, BuildError *e);
    bool joinLeft(const QString &ref, QString *sql);
    bool groupFirstStage(ReportConnection *connection, QString *dbError);
    // *exact: the rows also hold the sums held exactly (m_exactSums).
    bool openRows(ReportConnection *connection, std::unique_ptr<ReportRows> *rows, bool *exact, BuildError *error);
    bool readRows(ReportRows &rows, bool exact, GroupTree *tree, BuildError *error);
    // *oneByOne: the rows left are to be read one by one.
    bool readInBatches(ReportRows &rows, RowGrouper &grouper, int exactFirst, const std::function<bool()> &nextRow,
                       bool *oneByOne, BuildError *error);
    void arrangeGroups(GroupTree &tree);
    bool writeHeading(RenderedReport *out, BuildError *error);
    void writeLines(const GroupTree &tree, RenderedReport *out);
    struct LineJob;
    struct LineTexts;
    ReportLine lineOf(const LineTexts &texts, const LineJob &job, double *sums) const;
    void orderLines(const GroupTree &tree, const std::function<void(const LineJob &)> &line) const;
    bool addCharts(const GroupTree &tree, RenderedReport *out, BuildError *error);
    struct ChartRows;
    ChartRows chartRows(const GroupTree &tree, int column) const;
    ReportChart chartOf(const ChartRows &rows, int column, int count) const;
    double columnValue(const double *sums, int column) const;

    ReportDefinition m_def;
    QHash<QString, FormulaEntry> m_formulas; // by lower-case name
    QHash<QString, QVariant> m_parameters;   // by lower-case name
    // The selection as given, and its tree while it is needed: a build lets
    // the tree go once its plan is made (a period's month list can hold
    // thousands of terms) and a later plan reads the text again.
    QString m_selectionText;
    NodePtr m_selection;
    int m_depth = 0;

    // Plan
    bool m_planned = false;
    QVector<NodePtr> m_levels; // active levels then the detail (innermost last)
    QStringList m_levelTitles;
    QVector<bool> m_levelHeaderOnly; // header bands (no subtotal line)
    QVector<bool> m_levelMonth;      // labels written as months ("Marzo 2024")
    QString m_labelTitle;
    QVector<ActiveColumn> m_columns;
    QVector<KeyField> m_keys;
    QVector<NodePtr> m_residual;
    QSet<int> m_usedJoins;
    // Tables read through sub-queries ("lookup" joins), by join index: the
    // selection's terms on them, which never multiply the report's rows.
    struct Lookup {
        QString where;
        QVariantList params;
        QSet<int> joins; // joins its condition reads
    };
    QHash<int, Lookup> m_lookups;
    int m_innerLookup = -1; // the lookup whose own condition is being written
    bool isLookup(int join) const;
    int lookupOf(const QString &table) const;
    bool planLookups(const NodePtr &selection, NodePtr *rest, QVector<Condition> *conditions, BuildError *error);
    QString m_sql;
    QVariantList m_params;
    // The same statement in two parts, for a connection that groups rows
    // itself: the rows of the first stage (keys, then the values summed) and
    // the statement over their groups (kGroupTable), which joins the rest.
    QString m_rowsSql;
    QVariantList m_rowsParams;
    int m_rowKeys = 0;
    int m_rowSums = 0;
    int m_rowsTop = 0;         // the first stage keeps the first m_rowsTop groups
    bool m_rowsByDay = false;  // the first stage groups by the stored FECHA
    qint64 m_plannedRows = -1; // the first stage's rows as the statistics' bounds estimate them (-1: unknown)
    int m_rowsSortSum = -1;
    QString m_groupedSql;
    QVariantList m_groupedParams;
    // The grouped statement also reads each sum held exactly (x<n> after
    // the sums), where its double does not give it back.
    bool m_exactSums = false;
    int m_top = 0;
    int m_sortColumn = -1;
    BuildPhases *m_phases = nullptr;
};

} // namespace reportengine
