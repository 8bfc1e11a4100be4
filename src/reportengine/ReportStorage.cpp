// The table each part of a statistics report's period is read from: the
// view's daily or monthly rows (the period's whole months from the monthly
// rows, the other days and the months not folded yet from the daily rows),
// and, where every part of the report reads of a row only what a yearly
// total keeps, the yearly totals of its whole years.
#include "ReportBuilder.h"

#include "ReportBuilderParts.h"
#include "ReportData.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace reportengine {

using namespace builderparts;

const ReportBuilder::StoredView *ReportBuilder::storedView(const QString &source)
{
    static const QVector<StoredView> views = [] {
        QHash<QString, QString> article{
            {QStringLiteral("descripcionart"), QStringLiteral("V_MA_ARTICULOS.DESCRIPCION")},
            {QStringLiteral("idrubro"), QStringLiteral("V_MA_ARTICULOS.IDRUBRO")},
            {QStringLiteral("descripcionrubro"), QStringLiteral("V_TA_Rubros.DESCRIPCION")},
            {QStringLiteral("idtipo"), QStringLiteral("V_MA_ARTICULOS.IDTIPO")},
            {QStringLiteral("cuentaproveedor"), QStringLiteral("V_MA_ARTICULOS.CUENTAPROVEEDOR")},
            {QStringLiteral("idfamilia"), QStringLiteral("V_MA_ARTICULOS.IDFAMILIA")},
            {QStringLiteral("descripcion"), QStringLiteral("VT_FAMILIAS_NIVELES.DESCRIPCION")},
        };
        for (int i = 1; i <= 6; ++i) {
            article.insert(QStringLiteral("id%1").arg(i), QStringLiteral("VT_FAMILIAS_NIVELES.Id%1").arg(i));
            article.insert(QStringLiteral("nivel%1").arg(i), QStringLiteral("VT_FAMILIAS_NIVELES.Nivel%1").arg(i));
        }
        const QStringList keys{QStringLiteral("UNEGOCIO"),     QStringLiteral("IDDEPOSITO"),
                               QStringLiteral("CUENTA"),       QStringLiteral("IDVENDEDOR"),
                               QStringLiteral("IDARTICULO"),   QStringLiteral("ArtMoneda"),
                               QStringLiteral("ArtCotizacion")};
        QStringList groupSums;
        for (const char *amount : {"Consumo", "ValorCosto", "ValorVenta"})
            for (int g = 1; g <= 4; ++g)
                groupSums << QStringLiteral("%1%2").arg(QLatin1String(amount)).arg(g);
        // VT_Corvax_grupos folds the deposits of a day or month, the rate
        // its largest (db/sql/schema/050_estadisticas.sql)
        return QVector<StoredView>{
            {QStringLiteral("VT_Corvax"),
             QStringLiteral("QM_CORVAX_DIA"),
             QStringLiteral("QM_CORVAX_MES"),
             article,
             keys,
             {QStringLiteral("Consumo"), QStringLiteral("ValorCosto"), QStringLiteral("ValorVenta"),
              QStringLiteral("Filas")},
             {},
             true,
             true},
            {QStringLiteral("VT_Corvax_grupos"),
             QStringLiteral("QM_CORVAX_DIA_GRUPOS"),
             QStringLiteral("QM_CORVAX_MES_GRUPOS"),
             article,
             {QStringLiteral("UNEGOCIO"), QStringLiteral("CUENTA"), QStringLiteral("IDVENDEDOR"),
              QStringLiteral("IDARTICULO"), QStringLiteral("ArtMoneda")},
             groupSums,
             {QStringLiteral("ArtCotizacion")},
             false,
             true},
        };
    }();
    for (const StoredView &v : views)
        if (v.view.compare(source, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

namespace {

const QDate kFirstDay(1, 1, 1);

// What folds a table's rows into a view's: the row keys, the columns of
// which a view's row takes the largest and those it sums.
struct ViewRowColumns {
    const QStringList &keys, &largest, &sums;
};

// Whether a summed column of a view is one of the stored amounts (Consumo,
// ValorCosto, ValorVenta; a deposit group's Consumo1 ... ValorVenta4).
bool amountColumn(const QString &column)
{
    static const QRegularExpression amount(QStringLiteral("^(Consumo|ValorCosto|ValorVenta)[1-4]?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return amount.match(column).hasMatch();
}

// The rows of a stored view's table as a union of its daily and monthly
// rows reads them (the monthly table has columns of its own after these:
// the day or month, the row keys, the deposit, the largest and the sums);
// `scaled`, each amount over its scale: the monthly rows' exact sums (the
// table's U<amount> over ESCALA where it holds them, see
// db/sql/schema/052_sumas_mensuales.sql), the daily rows over a scale of 1.
QString tableRows(const ViewRowColumns &view, const QString &table, bool monthly, bool scaled)
{
    QStringList columns = QStringList(QStringLiteral("FECHA")) + view.keys;
    if (!view.keys.contains(QLatin1String("IDDEPOSITO")))
        columns << QStringLiteral("IDDEPOSITO");
    columns += view.largest;
    for (const QString &c : view.sums)
        columns << (scaled && monthly && amountColumn(c) ? QStringLiteral("coalesce(U%1, %1) AS %1").arg(c) : c);
    if (scaled)
        columns << (monthly ? QStringLiteral("ESCALA") : QStringLiteral("1.0 AS ESCALA"));
    return QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table);
}
const QDate kLastDay(9999, 12, 31);

using DayRanges = QVector<QPair<QDate, QDate>>;

// Sorted, with overlapping and adjacent ranges merged.
DayRanges merged(DayRanges r)
{
    std::sort(r.begin(), r.end());
    DayRanges out;
    for (const auto &x : r) {
        if (x.first > x.second)
            continue;
        if (!out.isEmpty() && x.first <= out.last().second.addDays(1))
            out.last().second = qMax(out.last().second, x.second);
        else
            out.append(x);
    }
    return out;
}

// The days in both: one pass over the two lists sorted and merged (a month
// list of thousands of months against the period's range stays linear).
DayRanges intersected(const DayRanges &a, const DayRanges &b)
{
    const DayRanges x = merged(a), y = merged(b);
    DayRanges out;
    for (qsizetype i = 0, j = 0; i < x.size() && j < y.size();) {
        const QDate from = qMax(x[i].first, y[j].first), to = qMin(x[i].second, y[j].second);
        if (from <= to)
            out.append({from, to});
        if (x[i].second < y[j].second)
            ++i;
        else
            ++j;
    }
    return out;
}

// "col BETWEEN ? AND ?" per range, or'ed; false for no range. BETWEEN keeps
// the bound values plain, so the index on the column serves the range.
QString betweenSql(const QString &column, const DayRanges &ranges, QVariantList *params)
{
    QStringList parts;
    for (const auto &r : ranges) {
        parts << QStringLiteral("%1 BETWEEN ? AND ?").arg(column);
        *params << isoDay(r.first) << isoDay(r.second);
    }
    if (parts.isEmpty())
        return QStringLiteral("(1=0)");
    return parts.size() == 1 ? parts.first()
                             : QStringLiteral("(") + parts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

} // namespace

// The days a term on FECHA lets through: comparisons of the field with a
// date (or a 'yyyy-mm-dd' text), equalities with a month text 'm/yyyy', and
// "and"/"or" of such terms. False for any other term.
bool ReportBuilder::periodRanges(const NodePtr &n, DayRanges *out)
{
    if (!n || n->kind != Node::Binary)
        return false;
    if (n->name == QLatin1String("and") || n->name == QLatin1String("or")) {
        // Any number of operands ("a or b or c" is one node).
        // An "or" gathers its operands' days and merges them once at the end,
        // so a month list of any length is read in one pass and one sort.
        const bool isAnd = n->name == QLatin1String("and");
        DayRanges all;
        for (qsizetype i = 0; i < n->args.size(); ++i) {
            DayRanges r;
            if (!periodRanges(n->args[i], &r))
                return false;
            if (i == 0)
                all = std::move(r);
            else if (isAnd)
                all = intersected(all, r);
            else
                all += r;
        }
        *out = isAnd ? all : merged(std::move(all));
        return true;
    }
    if (n->name == QLatin1String("in")) {
        // FECHA in a list of months or days: the "or" of its equalities.
        if (n->args.size() != 2 || !isSourceField(n->args[0], "FECHA") || n->args[1]->kind != Node::List)
            return false;
        DayRanges all;
        for (const NodePtr &item : n->args[1]->args) {
            auto equal = std::make_shared<Node>();
            equal->kind = Node::Binary;
            equal->name = QStringLiteral("=");
            equal->position = n->position;
            equal->args = {n->args[0], item};
            DayRanges r;
            if (!periodRanges(equal, &r))
                return false;
            all += r;
        }
        *out = merged(all);
        return true;
    }
    if (!isComparisonOperator(n->name) || n->name == QLatin1String("<>"))
        return false;
    const int fieldSide = isSourceField(n->args[0], "FECHA") ? 0 : isSourceField(n->args[1], "FECHA") ? 1 : -1;
    if (fieldSide < 0)
        return false;
    const NodePtr &other = n->args[1 - fieldSide];
    QStringList fields;
    collectAllFields(other, &fields);
    if (!fields.isEmpty())
        return false;
    FormulaError fe;
    const QVariant v = evaluate(other, constantContext(), &fe);
    if (fe.isSet())
        return false;
    QString op = n->name;
    if (fieldSide == 1)
        op = op == QLatin1String("<")   ? QStringLiteral(">")
            : op == QLatin1String(">")  ? QStringLiteral("<")
            : op == QLatin1String("<=") ? QStringLiteral(">=")
            : op == QLatin1String(">=") ? QStringLiteral("<=")
                                        : op;
    QDate day;
    if (v.typeId() == QMetaType::QDate)
        day = v.toDate();
    else if (v.typeId() == QMetaType::QDateTime && v.toDateTime().time() == QTime(0, 0))
        day = v.toDateTime().date();
    else if (v.typeId() == QMetaType::QString) {
        static const QRegularExpression month(QStringLiteral("^\\s*(\\d{1,2})/(\\d{4})\\s*$"));
        static const QRegularExpression iso(QStringLiteral("^\\s*(\\d{4}-\\d{2}-\\d{2})\\s*$"));
        const auto m = month.match(v.toString());
        if (m.hasMatch()) {
            const QDate first(m.captured(2).toInt(), m.captured(1).toInt(), 1);
            if (!first.isValid() || op != QLatin1String("="))
                return false;
            *out = {{first, first.addMonths(1).addDays(-1)}};
            return true;
        }
        const auto i = iso.match(v.toString());
        if (i.hasMatch())
            day = QDate::fromString(i.captured(1), Qt::ISODate);
    }
    if (!day.isValid())
        return false;
    if (op == QLatin1String("="))
        *out = {{day, day}};
    else if (op == QLatin1String(">="))
        *out = {{day, kLastDay}};
    else if (op == QLatin1String(">"))
        *out = merged({{day.addDays(1), kLastDay}});
    else if (op == QLatin1String("<="))
        *out = {{kFirstDay, day}};
    else
        *out = merged({{kFirstDay, day.addDays(-1)}});
    return true;
}

namespace {

// The first day of the first month the statistics step has not folded into
// the monthly rows yet, when the daily rows hold sales of it (those months
// are read from the daily rows); invalid when the monthly rows hold every
// month with sales, or the state cannot be read.
QDate firstUnfoldedMonth(ReportConnection *connection)
{
    if (!connection)
        return {};
    QString error;
    QSqlQuery q =
        connection->openQuery(QStringLiteral("SELECT e.MES_DESDE FROM QM_ESTADISTICAS_ESTADO e WHERE e.TIPO = 'V' "
                                             "AND EXISTS (SELECT 1 FROM QM_CORVAX_DIA d WHERE d.FECHA >= e.MES_DESDE)"),
                              {}, &error);
    if (!q.isActive() || !q.next())
        return {};
    const QString text = q.value(0).toString();
    if (text.isEmpty())
        return kFirstDay;
    const QDate first = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return first.isValid() && first.day() == 1 ? first : QDate();
}

// The whole months of the days (up to the first month not folded into the
// monthly rows) and the days left over, from the daily rows.
void splitWholeMonths(const DayRanges &days, const QDate &unfolded, DayRanges *whole, DayRanges *part)
{
    for (const auto &[from, to] : days) {
        const QDate wholeFrom = from.day() == 1 ? from : QDate(from.year(), from.month(), 1).addMonths(1);
        QDate wholeTo = to.day() == to.daysInMonth() ? to : QDate(to.year(), to.month(), 1).addDays(-1);
        if (unfolded.isValid() && wholeTo >= unfolded)
            wholeTo = unfolded.addDays(-1);
        if (wholeFrom > wholeTo) {
            part->append({from, to});
            continue;
        }
        whole->append({wholeFrom, wholeTo});
        if (from < wholeFrom)
            part->append({from, wholeFrom.addDays(-1)});
        if (to > wholeTo)
            part->append({wholeTo.addDays(1), to});
    }
}

// The rows of a statistics table within `days`, estimated from the table's
// bounds without reading its rows (its last row number over the days from
// its first to its last date, three look-ups of its indexes): -1 when they
// cannot be read. A grouping decides how many connections read its parts
// from it.
qint64 estimatedRows(ReportConnection *connection, const QString &table, const DayRanges &days)
{
    if (!connection || table.isEmpty())
        return -1;
    QString error;
    QSqlQuery q =
        connection->openQuery(QStringLiteral("SELECT (SELECT max(rowid) FROM %1), (SELECT min(FECHA) FROM %1), "
                                             "(SELECT max(FECHA) FROM %1)")
                                  .arg(table),
                              {}, &error);
    if (!q.isActive() || !q.next())
        return -1;
    const qint64 rows = q.value(0).toLongLong();
    const QDate first = QDate::fromString(q.value(1).toString().left(10), Qt::ISODate);
    const QDate last = QDate::fromString(q.value(2).toString().left(10), Qt::ISODate);
    if (rows <= 0 || !first.isValid() || !last.isValid() || last < first)
        return 0;
    // monthly rows are dated the month's first day: their span ends with the month
    const QDate end = QDate(last.year(), last.month(), 1).addMonths(1).addDays(-1);
    qint64 within = 0;
    for (const auto &[from, to] : days)
        within += std::max<qint64>(0, std::min(to, end).toJulianDay() - std::max(from, first).toJulianDay() + 1);
    return qint64(double(rows) * double(within) / double(first.daysTo(end) + 1));
}

} // namespace

QVector<NodePtr> ReportBuilder::takeStorageTerms(const QVector<NodePtr> &terms, StorageTerms *found)
{
    QVector<NodePtr> kept;
    for (const NodePtr &t : terms) {
        DayRanges r;
        if (t->kind == Node::Binary && t->name == QLatin1String("=")
            && (isSourceField(t->args[0], "TIPOREG") || isSourceField(t->args[1], "TIPOREG"))) {
            const NodePtr &value = isSourceField(t->args[0], "TIPOREG") ? t->args[1] : t->args[0];
            FormulaError fe;
            const QString k = valueToText(evaluate(value, constantContext(), &fe)).trimmed().toUpper();
            if (!fe.isSet() && (k == QLatin1String("D") || k == QLatin1String("M"))) {
                found->contradiction = found->contradiction || (!found->kind.isEmpty() && found->kind != k);
                found->kind = k;
                continue;
            }
        } else if (periodRanges(t, &r)) {
            found->days = intersected(found->days, r);
            found->period = true;
            continue;
        }
        kept.append(t);
    }
    return kept;
}

// When the source is a statistics view and the terms name the kind of rows,
// the report reads that kind's table: the terms on TIPOREG and the period
// terms on FECHA leave the conditions; the period becomes ranges on the
// stored FECHA (and, for monthly rows over part of a month or over months
// not folded into the monthly rows yet, those days from the daily table).
bool ReportBuilder::planStorage(ReportConnection *connection, NodePtr *selection, NodePtr *definitionWhere,
                                QStringList *where, QVariantList *params, BuildError *error)
{
    Q_UNUSED(error);
    m_stored = nullptr;
    m_plannedRows = -1;
    m_periodDays.clear();
    m_unfolded = QDate();
    m_readsYears = false;
    m_sourceKind.clear();
    m_sourceSql = m_def.source;
    m_sourceParams.clear();
    m_exactViewRows.clear();
    const StoredView *view = storedView(m_def.source);
    if (!view)
        return true;
    for (const QString &target : view->derived) {
        const QString alias = target.section(QLatin1Char('.'), 0, 0);
        bool found = false;
        for (const JoinDef &j : m_def.joins)
            found = found || j.alias.compare(alias, Qt::CaseInsensitive) == 0;
        if (!found)
            return true; // the view itself
    }
    QVector<NodePtr> selTerms, defTerms;
    splitTerms(*selection, &selTerms);
    splitTerms(*definitionWhere, &defTerms);
    StorageTerms terms;
    terms.days = {{kFirstDay, kLastDay}};
    const QVector<NodePtr> selKept = takeStorageTerms(selTerms, &terms), defKept = takeStorageTerms(defTerms, &terms);
    const QString kind = terms.kind;
    const bool contradiction = terms.contradiction, period = terms.period;
    DayRanges &days = terms.days;
    if (kind.isEmpty())
        return true; // both kinds: the view
    m_stored = view;
    m_sourceKind = kind;
    *selection = conjunction(selKept);
    *definitionWhere = conjunction(defKept);
    if (contradiction)
        days.clear();
    const QString table = kind == QLatin1String("M") ? view->monthly : view->daily;
    m_sourceSql = table;
    m_plannedRows = estimatedRows(connection, view->daily == QLatin1String("QM_CORVAX_DIA") ? table : QString(), days);
    const QDate unfolded = kind == QLatin1String("M") ? firstUnfoldedMonth(connection) : QDate();
    m_periodDays = days;
    m_unfolded = unfolded;
    if (readsWithinViewRows(selKept + defKept) && planViewRows(days, unfolded))
        return true;
    if (!period && !contradiction && !unfolded.isValid())
        return true;
    if (kind == QLatin1String("D")) {
        *where << betweenSql(QStringLiteral("t0.[FECHA]"), days, params);
        return true;
    }
    // Monthly rows for the whole months of the period, daily rows for the
    // days of a month it holds only in part and for the months not folded
    // into the monthly rows yet.
    DayRanges whole, part;
    splitWholeMonths(days, unfolded, &whole, &part);
    part = merged(part);
    const ViewRowColumns columns{view->rowKeys, view->largest, view->sums};
    if (part.isEmpty()) {
        *where << betweenSql(QStringLiteral("t0.[FECHA]"), whole, params);
    } else if (whole.isEmpty()) {
        m_sourceSql = view->daily;
        *where << betweenSql(QStringLiteral("t0.[FECHA]"), part, params);
    } else if (unfolded.isValid()
               && std::all_of(part.cbegin(), part.cend(), [&](const auto &r) { return r.first >= unfolded; })) {
        // Only the months not folded yet come from the daily rows: the
        // period stays one condition on t0 (its month parts can be read in
        // parallel), the boundary splits the tables.
        m_sourceSql =
            QStringLiteral("(%1 WHERE FECHA < ? UNION ALL %2 WHERE FECHA >= ?)")
                .arg(tableRows(columns, view->monthly, true, false), tableRows(columns, view->daily, false, false));
        m_sourceParams << isoDay(unfolded) << isoDay(unfolded);
        *where << betweenSql(QStringLiteral("t0.[FECHA]"), merged(whole + part), params);
    } else {
        const QString monthly = betweenSql(QStringLiteral("FECHA"), whole, &m_sourceParams);
        const QString daily = betweenSql(QStringLiteral("FECHA"), part, &m_sourceParams);
        m_sourceSql = QStringLiteral("(%1 WHERE %2 UNION ALL %3 WHERE %4)")
                          .arg(tableRows(columns, view->monthly, true, false), monthly,
                               tableRows(columns, view->daily, false, false), daily);
    }
    return true;
}

// Whether a condition left on the rows reads of a row more than what tells
// the view's rows apart (an amount, the day): it is then worked out on the
// view's rows, not on the rows of its tables that make one.
bool ReportBuilder::readsWithinViewRows(const QVector<NodePtr> &terms)
{
    QStringList fields;
    for (const NodePtr &t : terms)
        collectAllFields(t, &fields);
    return std::any_of(fields.cbegin(), fields.cend(), [this](const QString &ref) {
        const QString table = ref.section(QLatin1Char('.'), 0, -2), field = ref.section(QLatin1Char('.'), -1);
        if (table.compare(m_def.source, Qt::CaseInsensitive) != 0
            && !m_def.sourceAliases.contains(table, Qt::CaseInsensitive))
            return false;
        return field.compare(QLatin1String("TIPOREG"), Qt::CaseInsensitive) != 0
            && !m_stored->rowKeys.contains(field, Qt::CaseInsensitive) && !m_stored->derived.contains(field.toLower());
    });
}

namespace {

// How a fold adds up the amounts of the rows it folds into one.
enum class Folding {
    Doubles, // SUM: the server's own
    Nearest, // the double nearest each exact sum (rp_suma_exacta), as a monthly row holds it
    Scaled,  // each exact sum in units over the row's ESCALA, as a monthly row keeps them (rp_escala)
};

// The rows of `table` within `days` folded into the view's rows: one per
// day or month and row key, the amounts summed as `folding` says; with
// `overScale`, the table gives each amount's value over its ESCALA in
// U<amount> (a monthly row's exact sums).
QString viewRowsSql(const ViewRowColumns &view, const QString &table, bool monthly, const DayRanges &days,
                    QVariantList *params, Folding folding, bool overScale)
{
    // a month grouped by the expression its first day is made of, which the server compiles
    QStringList select{monthly ? QStringLiteral("LEFT(FECHA, 8) + '01' AS FECHA") : QStringLiteral("FECHA")};
    QStringList group{monthly ? QStringLiteral("LEFT(FECHA, 8)") : QStringLiteral("FECHA")};
    select += view.keys;
    group += view.keys;
    QStringList folded = QStringList(QStringLiteral("FECHA")) + view.keys + view.largest, outer = folded, units;
    for (const QString &c : view.largest)
        select << QStringLiteral("MAX(%1) AS %1").arg(c);
    for (const QString &c : view.sums) {
        folded << c;
        if (folding == Folding::Doubles || !amountColumn(c)) {
            select << QStringLiteral("SUM(%1) AS %1").arg(c);
            outer << c;
            continue;
        }
        const QString value = overScale ? QStringLiteral("U%1, ESCALA").arg(c) : c;
        select << QStringLiteral("rp_suma_exacta(%1) AS %2").arg(value, c);
        if (folding == Folding::Scaled) {
            select << QStringLiteral("rp_unidades_suma(%1) AS U%2").arg(value, c);
            folded << QStringLiteral("U") + c;
            units << QStringLiteral("U") + c;
            outer << QStringLiteral("CASE WHEN ESCALA > 1 THEN U%1 ELSE %1 END AS %1").arg(c);
        } else {
            outer << c;
        }
    }
    const QString rows = QStringLiteral("SELECT %1 FROM %2 WHERE %3 GROUP BY %4")
                             .arg(select.join(QStringLiteral(", ")), table,
                                  betweenSql(QStringLiteral("FECHA"), days, params), group.join(QStringLiteral(", ")));
    if (folding != Folding::Scaled)
        return rows;
    // the row's scale from the units of its sums, then each sum over it
    outer << QStringLiteral("ESCALA");
    return QStringLiteral("SELECT %1 FROM (SELECT %2, rp_escala(%3) AS ESCALA FROM (%4) f) s")
        .arg(outer.join(QStringLiteral(", ")), folded.join(QStringLiteral(", ")), units.join(QStringLiteral(", ")),
             rows);
}

} // namespace

// A report whose conditions must see the view's rows reads its tables'
// rows folded into them where the tables do not hold them as they are: a
// monthly report the days of a month not folded yet or of part of a month,
// the profitability's groups the deposits of each day or month. The period
// is then worked out inside (a folded month is dated its first day). False
// when the tables hold the view's rows of the report's period. On the
// embedded database a folded row's amounts are the doubles nearest their
// exact sums, as a monthly row's; the same rows with the exact sums over
// their scale (m_exactViewRows) serve planExactMonths.
bool ReportBuilder::planViewRows(const DayRanges &days, const QDate &unfolded)
{
    const StoredView &view = *m_stored;
    const ViewRowColumns folded{view.rowKeys, view.largest, view.sums};
    const bool exact = !m_amountUnits.isEmpty() && view.monthlyUnits;
    const Folding folding = exact ? Folding::Nearest : Folding::Doubles;
    QVariantList exactParams;
    if (m_sourceKind == QLatin1String("D")) {
        if (view.tablesHoldItsRows)
            return false;
        m_sourceSql =
            QStringLiteral("(%1)").arg(viewRowsSql(folded, view.daily, false, days, &m_sourceParams, folding, false));
        if (exact)
            m_exactViewRows = QStringLiteral("(%1)").arg(
                viewRowsSql(folded, view.daily, false, days, &exactParams, Folding::Scaled, false));
        return true;
    }
    DayRanges whole, part;
    splitWholeMonths(days, unfolded, &whole, &part);
    part = merged(part);
    if (part.isEmpty() && view.tablesHoldItsRows)
        return false;
    QStringList branches, exactBranches;
    if (!whole.isEmpty() || part.isEmpty()) {
        const DayRanges months = merged(whole);
        if (view.tablesHoldItsRows) {
            for (const bool scaled : {false, true})
                (scaled ? exactBranches : branches)
                    << QStringLiteral("%1 WHERE %2")
                           .arg(tableRows(folded, view.monthly, true, scaled),
                                betweenSql(QStringLiteral("FECHA"), months, scaled ? &exactParams : &m_sourceParams));
        } else {
            branches << viewRowsSql(folded, view.monthly, true, months, &m_sourceParams, folding, exact);
            exactBranches << viewRowsSql(folded, view.monthly, true, months, &exactParams, Folding::Scaled, true);
        }
    }
    if (!part.isEmpty()) {
        branches << viewRowsSql(folded, view.daily, true, part, &m_sourceParams, folding, false);
        exactBranches << viewRowsSql(folded, view.daily, true, part, &exactParams, Folding::Scaled, false);
    }
    m_sourceSql = QLatin1Char('(') + branches.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(')');
    // the same rows, their parameters in the same order
    Q_ASSERT(exactParams == m_sourceParams);
    if (exact)
        m_exactViewRows = QLatin1Char('(') + exactBranches.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(')');
    return true;
}

namespace {

// The days of `a` outside `b` (b within a).
DayRanges subtracted(const DayRanges &a, const DayRanges &b)
{
    DayRanges out;
    for (auto [from, to] : merged(a)) {
        for (const auto &[bf, bt] : merged(b)) {
            if (bt < from || bf > to)
                continue;
            if (bf > from)
                out.append({from, bf.addDays(-1)});
            from = bt.addDays(1);
            if (from > to)
                break;
        }
        if (from <= to)
            out.append({from, to});
    }
    return out;
}

// The whole years of a period the yearly totals can give: each year
// entirely within it, folded into the monthly rows (before `unfolded`) and
// with no total of a monthly row that is no decimal of four places.
DayRanges yearsOfTotals(ReportConnection *connection, const DayRanges &days, const QDate &unfolded)
{
    QString error;
    QSqlQuery q = connection->openQuery(
        QStringLiteral("SELECT DISTINCT FECHA FROM QM_CORVAX_ANIO WHERE Inexactos > 0 ORDER BY FECHA"), {}, &error);
    if (!q.isActive())
        return {}; // a file without the yearly totals
    QSet<int> inexact;
    while (q.next())
        inexact.insert(q.value(0).toString().left(4).toInt());
    DayRanges years;
    for (const auto &[from, to] : merged(days)) {
        const int first = from.dayOfYear() == 1 ? from.year() : from.year() + 1;
        int last = to.month() == 12 && to.day() == 31 ? to.year() : to.year() - 1;
        if (unfolded.isValid())
            last = std::min(last, unfolded.year() - 1);
        for (int y = first; y <= last; ++y)
            if (!inexact.contains(y))
                years.append({QDate(y, 1, 1), QDate(y, 12, 31)});
    }
    return merged(years);
}

std::atomic<int> s_yearTotalsReports{0};

// The years up to which a range of them is read between the row numbers of
// its totals (more are most of the table: read whole).
constexpr int kYearsByRowNumber = 64;

// The rows of the yearly totals of `years`: read in the order of the table
// rather than through their index (a search of the table for each total),
// and only between the first and the last row number of the years asked
// for, which the index of the year finds at the statement's start, in the
// statement's own reading of the table (each year's totals are written
// together by the full build, a key new to a year after every total): a
// request of one year reads that year's rows, not the table's.
QString yearTotalsWhere(const DayRanges &years, QVariantList *params)
{
    QStringList ranges;
    for (const auto &[from, to] : years) {
        QString range;
        if (to.year() - from.year() < kYearsByRowNumber) {
            QVariantList firstDays;
            for (int y = from.year(); y <= to.year(); ++y)
                firstDays << isoDay(QDate(y, 1, 1));
            // Each day in parentheses: compared as stored, the index serves it.
            const QString in = QStringList(firstDays.size(), QStringLiteral("(?)")).join(QStringLiteral(", "));
            range = QStringLiteral("rowid BETWEEN (SELECT min(rowid) FROM QM_CORVAX_ANIO WHERE FECHA IN (%1)) "
                                   "AND (SELECT max(rowid) FROM QM_CORVAX_ANIO WHERE FECHA IN (%1)) AND ")
                        .arg(in);
            *params += firstDays;
            *params += firstDays;
        }
        ranges << range + QStringLiteral("+FECHA BETWEEN ? AND ?");
        *params << isoDay(from) << isoDay(to);
    }
    return ranges.size() == 1 ? ranges.first()
                              : QStringLiteral("(") + ranges.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

// The yearly totals of `years`, estimated from the table's last row number
// and its first and last year (no row read): -1 when they cannot be read.
qint64 yearRows(ReportConnection *connection, const DayRanges &years)
{
    QString error;
    QSqlQuery q = connection->openQuery(QStringLiteral("SELECT (SELECT max(rowid) FROM QM_CORVAX_ANIO), (SELECT "
                                                       "min(FECHA) FROM QM_CORVAX_ANIO), (SELECT max(FECHA) FROM "
                                                       "QM_CORVAX_ANIO)"),
                                        {}, &error);
    if (!q.isActive() || !q.next())
        return -1;
    const qint64 rows = q.value(0).toLongLong();
    const int first = q.value(1).toString().left(4).toInt(), last = q.value(2).toString().left(4).toInt();
    if (rows <= 0 || first <= 0 || last < first)
        return 0;
    qint64 within = 0;
    for (const auto &[from, to] : years)
        within += std::max(0, std::min(to.year(), last) - std::max(from.year(), first) + 1);
    return rows * within / (last - first + 1);
}

} // namespace

int ReportBuilder::yearTotalsReports()
{
    return s_yearTotalsReports.load();
}

// Whether a sum's formula is a sum of the stored amounts (Consumo,
// ValorCosto, ValorVenta; a deposit group's Consumo1 ...) each times an
// integer: the sum of its values over the rows is then the same formula of
// the rows' sums, to the unit of 1/10,000 the report adds them in. With
// `anyFactor`, each times any factor that reads no amount (a price): a
// row's value over its scale is then still the row's figure.
bool ReportBuilder::linearInAmounts(const NodePtr &node, int depth, bool anyFactor)
{
    if (!node || depth > 50)
        return false;
    switch (node->kind) {
    case Node::Field: return isSourceField(node, node->field.toLatin1().constData()) && amountColumn(node->field);
    case Node::FormulaRef: return linearInAmounts(formulaTree(node->name), depth + 1, anyFactor);
    case Node::Unary:
        return node->name == QLatin1String("-") && linearInAmounts(node->args.value(0), depth + 1, anyFactor);
    case Node::Call: // a number read as a number
        return node->args.size() == 1
            && (node->name.compare(QLatin1String("tonumber"), Qt::CaseInsensitive) == 0
                || node->name.compare(QLatin1String("cdbl"), Qt::CaseInsensitive) == 0)
            && linearInAmounts(node->args.at(0), depth + 1, anyFactor);
    case Node::If: {
        QStringList fields;
        collectAllFields(node->args.value(0), &fields);
        FormulaError fe;
        const QVariant c = fields.isEmpty() ? evaluate(node->args.value(0), constantContext(), &fe) : QVariant();
        return fields.isEmpty() && !fe.isSet()
            && linearInAmounts(truthValue(c) ? node->args.value(1) : node->args.value(2), depth + 1, anyFactor);
    }
    case Node::Binary:
        if (node->args.size() != 2)
            return false;
        if (node->name == QLatin1String("+") || node->name == QLatin1String("-"))
            return linearInAmounts(node->args.at(0), depth + 1, anyFactor)
                && linearInAmounts(node->args.at(1), depth + 1, anyFactor);
        if (node->name == QLatin1String("*")) {
            // a whole number, or with `anyFactor` any factor that reads no amount (a price)
            const auto factor = [&](const NodePtr &f) {
                return anyFactor ? !readsStoredAmount(f) : integralConstant(f);
            };
            return (factor(node->args.at(0)) && linearInAmounts(node->args.at(1), depth + 1, anyFactor))
                || (linearInAmounts(node->args.at(0), depth + 1, anyFactor) && factor(node->args.at(1)));
        }
        return false;
    default: return false;
    }
}

bool ReportBuilder::integralConstant(const NodePtr &node)
{
    QStringList fields;
    collectAllFields(node, &fields);
    if (!fields.isEmpty())
        return false;
    FormulaError fe;
    const QVariant v = evaluate(node, constantContext(), &fe);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return !fe.isSet() && ok && v.typeId() != QMetaType::QString && std::abs(d) < 1e9 && d == std::trunc(d);
}

// Whether a field a part of the report reads (a level, a condition) is one
// a yearly total keeps: the article, its currency and rate (TIPOREG, a
// constant), a field of the view taken from a join, or a field of a join
// made on them (the article's master, its family, supplier, brand, the
// currency's name). A lookup table is read through its own terms, which are
// conditions of their own.
bool ReportBuilder::totalsField(const QString &table, const QString &field, int depth) const
{
    if (depth > m_def.joins.size() + 1)
        return false;
    if (table.compare(m_def.source, Qt::CaseInsensitive) == 0
        || m_def.sourceAliases.contains(table, Qt::CaseInsensitive)) {
        static const QStringList kept{QStringLiteral("idarticulo"), QStringLiteral("artmoneda"),
                                      QStringLiteral("artcotizacion"), QStringLiteral("tiporeg")};
        const QString lower = field.toLower();
        if (kept.contains(lower))
            return true;
        const QString derived = m_stored->derived.value(lower);
        return !derived.isEmpty()
            && totalsField(derived.section(QLatin1Char('.'), 0, 0), derived.section(QLatin1Char('.'), 1), depth + 1);
    }
    for (int j = 0; j < m_def.joins.size(); ++j) {
        const JoinDef &join = m_def.joins.at(j);
        if (join.alias.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        if (isLookup(j))
            return true;
        for (const auto &[left, right] : join.on)
            if (!totalsField(left.section(QLatin1Char('.'), 0, -2), left.section(QLatin1Char('.'), -1), depth + 1))
                return false;
        return true;
    }
    return false;
}

bool ReportBuilder::readsOnlyTotalsFields(const NodePtr &tree)
{
    QStringList fields;
    collectAllFields(tree, &fields);
    return std::all_of(fields.cbegin(), fields.cend(), [this](const QString &ref) {
        return totalsField(ref.section(QLatin1Char('.'), 0, -2), ref.section(QLatin1Char('.'), -1), 0);
    });
}

// Whether the yearly totals give the report's every figure, decided on its
// parsed formulas and selection, part by part: each summed column a sum of
// the stored amounts each times a whole number, and every level, condition
// (the selection's terms, the definition's own, the lookups' terms) and
// term worked out per grouped row reading only what a total keeps (no
// customer, deposit, salesman, business unit, day or month, no amount).
bool ReportBuilder::yearTotalsServe(const QVector<Condition> &conditions)
{
    if (!m_stored || m_stored->monthly != QLatin1String("QM_CORVAX_MES") || m_periodDays.isEmpty())
        return false;
    for (const ActiveColumn &c : m_columns)
        if (c.sumIndex >= 0 && !linearInAmounts(c.value))
            return false;
    const auto onlyTotals = [this](const NodePtr &tree) { return readsOnlyTotalsFields(tree); };
    if (!std::all_of(m_levels.cbegin(), m_levels.cend(), onlyTotals)
        || !std::all_of(m_residual.cbegin(), m_residual.cend(), onlyTotals))
        return false;
    return std::all_of(conditions.cbegin(), conditions.cend(),
                       [&](const Condition &c) { return c.period || (c.tree && onlyTotals(c.tree)); });
}

// The whole years of a monthly or daily report that the yearly totals
// serve are read from them; the rest of its period from the monthly rows
// (its whole months folded into them) and the daily rows (the days of
// part-months, the months not folded yet). The totals hold integer units of
// 1/10,000, so each sum is worked out over them and then divided by ESCALA
// (1 on the other rows): the figures are those of the monthly rows.
bool ReportBuilder::planYearTotals(ReportConnection *connection, QVector<Condition> *conditions, Sums *sums)
{
    if (!connection || !yearTotalsServe(*conditions))
        return false;
    const QDate unfolded = m_sourceKind == QLatin1String("M") ? m_unfolded : firstUnfoldedMonth(connection);
    const DayRanges years = yearsOfTotals(connection, m_periodDays, unfolded);
    if (years.isEmpty())
        return false;
    ++s_yearTotalsReports;
    DayRanges whole, part;
    splitWholeMonths(subtracted(m_periodDays, years), unfolded, &whole, &part);
    static const QString columns =
        QStringLiteral("IDARTICULO, ArtMoneda, ArtCotizacion, Consumo, ValorCosto, ValorVenta");
    QVariantList params;
    QStringList branches{QStringLiteral("SELECT %1, 10000.0 AS ESCALA FROM QM_CORVAX_ANIO WHERE %2")
                             .arg(columns, yearTotalsWhere(years, &params))};
    // the monthly rows' exact sums, as the totals', over their scale
    if (!whole.isEmpty())
        branches << QStringLiteral("SELECT IDARTICULO, ArtMoneda, ArtCotizacion, coalesce(UConsumo, Consumo), "
                                   "coalesce(UValorCosto, ValorCosto), coalesce(UValorVenta, ValorVenta), ESCALA "
                                   "FROM %1 WHERE %2")
                        .arg(m_stored->monthly, betweenSql(QStringLiteral("FECHA"), merged(whole), &params));
    if (!(part = merged(part)).isEmpty())
        branches << QStringLiteral("SELECT %1, 1.0 FROM %2 WHERE %3")
                        .arg(columns, m_stored->daily, betweenSql(QStringLiteral("FECHA"), part, &params));
    m_sourceSql = QLatin1Char('(') + branches.join(QStringLiteral(" UNION ALL ")) + QLatin1Char(')');
    m_sourceParams = params;
    m_plannedRows = yearRows(connection, years);
    if (m_plannedRows >= 0 && !whole.isEmpty())
        m_plannedRows += std::max<qint64>(0, estimatedRows(connection, m_stored->monthly, merged(whole)));
    m_readsYears = true;
    conditions->erase(
        std::remove_if(conditions->begin(), conditions->end(), [](const Condition &c) { return c.period; }),
        conditions->end());
    scaleSums(sums);
    return true;
}

// Each sum worked out over the rows' values divided by their scale.
void ReportBuilder::scaleSums(Sums *sums)
{
    // NULLIF: a divisor the data layer leaves as it is (ESCALA is never 0).
    for (qsizetype v = 0; v < sums->texts.size(); ++v)
        sums->exprs[v] = QStringLiteral("SUM((%1) / NULLIF(t0.[ESCALA], 0)) AS v%2").arg(sums->texts.at(v)).arg(v);
    // The rows a connection groups itself give each row's scale beside its
    // values: a total's units reach the grouping as the whole number they
    // are, never through a double (which holds them only below 2^53); the
    // whole numbers of the sums' formulas (the "* -1" of a column) are bound
    // as whole numbers, so that the units stay one.
    m_scaledRows = true;
    for (QVariant &p : m_params) {
        const double d = p.toDouble();
        if (p.typeId() == QMetaType::Double && d == std::trunc(d) && std::abs(d) < 0x1p53)
            p = QVariant(qlonglong(d));
    }
}

// Whether a formula reads one of the stored amounts of the source's rows.
bool ReportBuilder::readsStoredAmount(const NodePtr &tree)
{
    QStringList fields;
    collectAllFields(tree, &fields);
    return std::any_of(fields.cbegin(), fields.cend(), [this](const QString &ref) {
        const QString table = ref.section(QLatin1Char('.'), 0, -2), field = ref.section(QLatin1Char('.'), -1);
        const bool source = table.compare(m_def.source, Qt::CaseInsensitive) == 0
            || m_def.sourceAliases.contains(table, Qt::CaseInsensitive);
        return source && amountColumn(field);
    });
}

// A report of the monthly rows whose every sum is a sum of the stored
// amounts each times a whole number, whose levels read no amount and whose
// conditions read each amount as its ten-thousandths (an amount condition:
// ReportAmountConditions.cpp), reads the monthly values' units over their
// scale (ESCALA): a month's sum reaches the grouping, and its condition, as
// the exact sum of its days, which its double holds only to about 7 * 10^13
// (the cent). Its daily rows (the days of part of a month, the months not
// folded yet) come over a scale of 1.
bool ReportBuilder::planExactMonths(QVector<Condition> *conditions, Sums *sums)
{
    const bool folded = !m_exactViewRows.isEmpty();
    if (!m_stored || !m_stored->monthlyUnits || (m_sourceKind != QLatin1String("M") && !folded))
        return false;
    const ViewRowColumns columns{m_stored->rowKeys, m_stored->largest, m_stored->sums};
    const QString monthRows = tableRows(columns, m_stored->monthly, true, false),
                  dayRows = tableRows(columns, m_stored->daily, false, false);
    const bool wholeTable = m_sourceSql == m_stored->monthly;
    if (!wholeTable && !folded && (!m_sourceSql.contains(monthRows) || m_sourceSql.contains(QLatin1String("GROUP BY"))))
        return false; // the daily rows alone, or the view's rows folded from the tables by a server
    // a price times a quantity read over its scale is the row's figure
    for (const ActiveColumn &c : m_columns)
        if (c.sumIndex >= 0 && !linearInAmounts(c.value, 0, true))
            return false;
    const auto reads = [this](const NodePtr &tree) { return readsStoredAmount(tree); };
    if (std::any_of(m_levels.cbegin(), m_levels.cend(), reads)
        || std::any_of(m_residual.cbegin(), m_residual.cend(), reads))
        return false;
    // each amount a condition reads, read over its scale
    QVector<Condition> scaled = *conditions;
    for (Condition &c : scaled) {
        if (c.period)
            continue;
        if (!c.tree)
            return false;
        if (!reads(c.tree))
            continue;
        if (m_amountUnits.isEmpty())
            return false;
        for (const QString &amount : m_stored->sums) {
            if (!amountColumn(amount))
                continue;
            const QString field = QStringLiteral("t0.[%1]").arg(amount);
            const QString read = QStringLiteral("%1(%2)").arg(m_amountUnits, field);
            const QString overScale = QStringLiteral("%1(%2, t0.[ESCALA])").arg(m_amountUnits, field);
            c.sql.replace(read, overScale, Qt::CaseInsensitive);
            if (QString(c.sql).remove(overScale, Qt::CaseInsensitive).contains(field, Qt::CaseInsensitive))
                return false; // the amount read otherwise
        }
    }
    *conditions = scaled;
    if (folded)
        m_sourceSql = m_exactViewRows;
    else if (wholeTable)
        m_sourceSql = QLatin1Char('(') + tableRows(columns, m_stored->monthly, true, true) + QLatin1Char(')');
    else
        m_sourceSql.replace(monthRows, tableRows(columns, m_stored->monthly, true, true))
            .replace(dayRows, tableRows(columns, m_stored->daily, false, true));
    scaleSums(sums);
    return true;
}

} // namespace reportengine
