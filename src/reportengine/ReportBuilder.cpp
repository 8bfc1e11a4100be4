#include "ReportBuilder.h"

#include "ReportBuilderParts.h"
#include "ReportControl.h"
#include "ReportBuilderWork.h"
#include "ReportData.h"
#include "SqliteGroups.h"
#include "ThreadBudget.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QMap>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace reportengine {

namespace err = platform::reporterror;
using namespace builderparts;

namespace {

// A date's month as the pages write it ("Marzo 2024"); any other value as text.
QString monthText(const QVariant &v)
{
    static const char *const names[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                        "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    const QDate d = v.typeId() == QMetaType::QDate ? v.toDate()
        : v.typeId() == QMetaType::QDateTime       ? v.toDateTime().date()
                                                   : QDate();
    if (!d.isValid())
        return valueToText(v);
    return QString::fromLatin1(names[d.month() - 1]) + QLatin1Char(' ') + QString::number(d.year());
}

const QRegularExpression kIdentifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));

QVariant normalise(const QVariant &v)
{
    // Dates stored as ISO text read back as dates (shown dd/mm/yyyy); the
    // pattern only for a text with the date's dashes.
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString();
        if (text.size() < 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
            return v;
        static const QRegularExpression iso(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})([ T]00:00:00(\\.0+)?)?$"));
        const auto m = iso.match(text);
        if (m.hasMatch())
            return QDate::fromString(m.captured(1), Qt::ISODate);
    }
    if (v.typeId() == QMetaType::QDateTime && v.toDateTime().time() == QTime(0, 0))
        return v.toDateTime().date();
    return v;
}

// The selection without its "and" terms on the fields in `drop`.
NodePtr dropFields(const NodePtr &n, const QStringList &drop)
{
    if (!n || drop.isEmpty())
        return n;
    if (n->kind == Node::Binary && n->name == QLatin1String("and")) {
        const NodePtr a = dropFields(n->args[0], drop), b = dropFields(n->args[1], drop);
        if (!a)
            return b;
        if (!b)
            return a;
        auto copy = std::make_shared<Node>(*n);
        copy->args = {a, b};
        return copy;
    }
    QStringList fields;
    collectFields(n, &fields);
    for (const QString &f : fields)
        for (const QString &d : drop)
            if (f.section(QLatin1Char('.'), -1).compare(d.section(QLatin1Char('.'), -1), Qt::CaseInsensitive) == 0)
                return nullptr;
    return n;
}

// The comparison periods of a from and a to date parameter (the first two of
// the definition): a period of whole months compares with the whole month(s)
// before and the same whole months a year before (the earlier periods end on
// their months' last days: April compares with 1 to 31 March); any other
// period keeps its days a calendar month and a year before, clamped to the
// month's end.
void wholeMonthComparison(const QStringList &names, QHash<QString, QVariant> *parameters)
{
    if (names.size() < 2)
        return;
    const QString from = names.at(0).toLower(), to = names.at(1).toLower();
    const QDate d = parameters->value(from).toDate(), h = parameters->value(to).toDate();
    if (!d.isValid() || !h.isValid() || d.day() != 1 || h.day() != h.daysInMonth())
        return;
    auto monthEnd = [](const QDate &x) { return QDate(x.year(), x.month(), x.daysInMonth()); };
    parameters->insert(to + QStringLiteral("_ma"), monthEnd(h.addMonths(-1)));
    parameters->insert(to + QStringLiteral("_aa"), monthEnd(h.addYears(-1)));
}

// A day compared with FECHA, as a field of this table (a name no formula can
// write): its SQL is a bound 'yyyy-mm-dd' in parentheses, compared with the
// stored text as it is.
const QString kDayTable = QStringLiteral("@dia");
// The temporary table of a first stage grouped by the connection.
const QString kGroupTable = QStringLiteral("RP_ETAPA1");

// A copy of `n` with `rewrite` applied to each argument; *changed tells
// whether any argument changed.
std::shared_ptr<Node> rewrittenArgs(const NodePtr &n, const std::function<NodePtr(const NodePtr &)> &rewrite,
                                    bool *changed)
{
    auto copy = std::make_shared<Node>(*n);
    for (NodePtr &a : copy->args) {
        const NodePtr b = rewrite(a);
        *changed = *changed || b != a;
        a = b;
    }
    return copy;
}

// A build's phases timed on the steady clock, only when they are asked for
// (BuildPhases): each lap adds the time since the clock's last start or lap
// to its phase.
class PhaseClock {
public:
    explicit PhaseClock(BuildPhases *phases) : m_phases(phases), m_start(phases ? now() : 0), m_origin(m_start) {}
    void restart()
    {
        if (m_phases)
            m_start = now();
    }
    void lap(qint64 BuildPhases::*phase)
    {
        if (!m_phases)
            return;
        const qint64 t = now();
        m_phases->*phase += t - m_start;
        m_laps += t - m_start;
        m_start = t;
    }
    // Since the clock was made; what its laps added.
    qint64 elapsed() const { return m_phases ? now() - m_origin : 0; }
    qint64 laps() const { return m_laps; }

private:
    static qint64 now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    BuildPhases *m_phases;
    qint64 m_start, m_origin, m_laps = 0;
};

// Threads the builder works with beside its own, counted against the
// statements that step its rows meanwhile (platform::ThreadPool).
int builderThreads()
{
    return platform::threadsFor(platform::ThreadPool::BuilderWorkers);
}

// The batches of rows read before it is judged whether they pay.
constexpr qint64 kBatchesJudged = 8;
// The most groups a report's reading makes room for before its rows come.
constexpr qint64 kReservedGroups = qint64(1) << 21;

// Whether the expression reads a join made on the grouped rows.
bool inKeyJoin(const QSet<int> &keyJoins, const QString &expr)
{
    for (int j : keyJoins)
        if (expr.startsWith(QStringLiteral("j%1.").arg(j + 1)))
            return true;
    return false;
}

} // namespace

namespace builderparts {

QString isoDay(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

void splitTerms(const NodePtr &n, QVector<NodePtr> *terms)
{
    if (!n)
        return;
    if (n->kind == Node::Binary && n->name == QLatin1String("and")) {
        splitTerms(n->args[0], terms);
        splitTerms(n->args[1], terms);
    } else {
        terms->append(n);
    }
}

NodePtr conjunction(const QVector<NodePtr> &terms)
{
    NodePtr out;
    for (const NodePtr &t : terms) {
        if (!out) {
            out = t;
            continue;
        }
        auto n = std::make_shared<Node>();
        n->kind = Node::Binary;
        n->name = QStringLiteral("and");
        n->position = out->position;
        n->args = {out, t};
        out = n;
    }
    return out;
}

bool isComparisonOperator(const QString &op)
{
    return op == QLatin1String("=") || op == QLatin1String("<") || op == QLatin1String(">") || op == QLatin1String("<=")
        || op == QLatin1String(">=") || op == QLatin1String("<>");
}

} // namespace builderparts

ReportBuilder::ReportBuilder(const ReportDefinition &def) : m_def(def)
{
    for (const auto &[name, text] : def.formulas) {
        FormulaError fe;
        const NodePtr tree =
            text.trimmed().isEmpty() ? parseFormula(QStringLiteral("''"), &fe) : parseFormula(text, &fe);
        m_formulas.insert(name.toLower(), FormulaEntry{name, text, tree});
    }
}

bool ReportBuilder::fail(BuildError *error, int number, const QString &text)
{
    if (error)
        error->fail(text, number);
    return false;
}

bool ReportBuilder::formulaFail(BuildError *error, const QString &name, const FormulaError &fe)
{
    return fail(error, err::FormulaError,
                name.isEmpty() ? fe.text() : QStringLiteral("Fórmula %1: %2").arg(name, fe.text()));
}

bool ReportBuilder::parseChecked(const QString &name, const QString &text, NodePtr *out, BuildError *error)
{
    FormulaError fe;
    *out = parseFormula(text.trimmed().isEmpty() ? QStringLiteral("''") : text, &fe);
    return *out ? true : formulaFail(error, name, fe);
}

bool ReportBuilder::setFormulas(const QStringList &assignments, BuildError *error)
{
    for (const QString &a : assignments) {
        if (a.trimmed().isEmpty())
            continue;
        const int eq = a.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? QString() : a.left(eq).trimmed();
        if (eq < 0 || !kIdentifier.match(name).hasMatch())
            return fail(error, err::FormulaError, QStringLiteral("Fórmula no válida: %1").arg(a.left(60)));
        const QString text = a.mid(eq + 1);
        NodePtr tree;
        if (!parseChecked(name, text, &tree, error))
            return false;
        m_formulas.insert(name.toLower(), FormulaEntry{name, text, tree});
    }
    m_planned = false;
    return true;
}

bool ReportBuilder::setParameters(const QStringList &fields, BuildError *error)
{
    for (const QString &f : fields) {
        if (f.trimmed().isEmpty())
            continue;
        const QStringList parts = f.split(QLatin1Char(';'));
        QString name = parts.value(0).trimmed();
        if (name.startsWith(QLatin1Char('@')))
            name = name.mid(1);
        const QString value = parts.value(1).trimmed();
        if (m_def.parameters.contains(name, Qt::CaseInsensitive)) {
            QDate d = QDate::fromString(value, QStringLiteral("dd/MM/yyyy"));
            if (!d.isValid())
                d = QDate::fromString(value, QStringLiteral("d/M/yyyy"));
            if (!d.isValid())
                return fail(error, err::BadValue, QStringLiteral("Parámetro %1 no válido: %2").arg(name, value));
            m_parameters.insert(name.toLower(), d);
            // The same period a month and a year before (comparative columns).
            m_parameters.insert(name.toLower() + QStringLiteral("_ma"), d.addMonths(-1));
            m_parameters.insert(name.toLower() + QStringLiteral("_aa"), d.addYears(-1));
        } else {
            m_parameters.insert(name.toLower(), value);
        }
    }
    wholeMonthComparison(m_def.parameters, &m_parameters);
    m_planned = false;
    return true;
}

bool ReportBuilder::setSelection(const QString &formula, BuildError *error)
{
    m_selection.reset();
    m_selectionText.clear();
    m_planned = false;
    if (formula.trimmed().isEmpty())
        return true;
    FormulaError fe;
    m_selection = parseFormula(formula, &fe);
    if (!m_selection)
        return formulaFail(error, QString(), fe);
    m_selectionText = formula;
    return true;
}

EvalContext ReportBuilder::constantContext()
{
    return makeContext({});
}

EvalContext ReportBuilder::makeContext(const FieldFunction &field)
{
    EvalContext ctx;
    ctx.field = field;
    ctx.formula = [this, field](const QString &name, bool *found, FormulaError *fe) -> QVariant {
        const auto it = m_formulas.constFind(name.toLower());
        *found = it != m_formulas.constEnd();
        if (!*found)
            return QVariant();
        if (m_depth > 50) {
            fe->message = QStringLiteral("referencia circular entre fórmulas");
            return QVariant();
        }
        ++m_depth;
        FormulaError inner;
        const QVariant v = evaluate(it->tree, makeContext(field), &inner);
        --m_depth;
        if (inner.isSet())
            *fe = inner;
        return v;
    };
    ctx.parameter = [this](const QString &name, bool *found) -> QVariant {
        *found = m_parameters.contains(name.toLower());
        return m_parameters.value(name.toLower());
    };
    return ctx;
}

NodePtr ReportBuilder::inlined(const NodePtr &node, int depth) const
{
    if (!node)
        return node;
    if (node->kind == Node::FormulaRef) {
        // Deeper than the evaluation allows: left to it, which says why.
        const auto it = m_formulas.constFind(node->name.toLower());
        return it == m_formulas.constEnd() || depth > 50 ? node : inlined(it->tree, depth + 1);
    }
    if (node->kind == Node::Parameter) {
        const auto it = m_parameters.constFind(node->name.toLower());
        if (it == m_parameters.constEnd())
            return node;
        auto literal = std::make_shared<Node>();
        literal->kind = Node::Literal;
        literal->value = *it;
        literal->position = node->position;
        return literal;
    }
    std::shared_ptr<Node> copy;
    for (int i = 0; i < node->args.size(); ++i) {
        NodePtr arg = inlined(node->args.at(i), depth);
        if (arg == node->args.at(i))
            continue;
        if (!copy)
            copy = std::make_shared<Node>(*node);
        copy->args[i] = std::move(arg);
    }
    return copy ? NodePtr(copy) : node;
}

QVariant ReportBuilder::constantValue(const QString &formulaText, BuildError *error)
{
    NodePtr tree;
    if (!parseChecked(QString(), formulaText, &tree, error))
        return QVariant();
    FormulaError fe;
    const QVariant v = evaluate(tree, constantContext(), &fe);
    if (fe.isSet())
        formulaFail(error, QString(), fe);
    return v;
}

bool ReportBuilder::isTrue(const QString &when, BuildError *error)
{
    if (when.trimmed().isEmpty())
        return true;
    BuildError local;
    const QVariant v = constantValue(when, &local);
    if (local.number) {
        if (error)
            *error = local;
        return false;
    }
    return truthValue(v);
}

bool ReportBuilder::resolveField(const QString &table, const QString &field, QString *sql, QString *alias,
                                 QString *error)
{
    if (table == kDayTable) {
        *alias = kDayTable;
        *sql = QStringLiteral("(?)");
        return true;
    }
    if (!kIdentifier.match(field).hasMatch()) {
        *error = QStringLiteral("nombre de campo no válido");
        return false;
    }
    if (table.compare(m_def.source, Qt::CaseInsensitive) == 0
        || m_def.sourceAliases.contains(table, Qt::CaseInsensitive)) {
        *alias = QStringLiteral("t0");
        if (m_stored) {
            const QString lower = field.toLower();
            if (lower == QLatin1String("tiporeg")) {
                // The kind of the table read (a constant of our own).
                *sql = m_sourceKind == QLatin1String("M") ? QStringLiteral("'M'") : QStringLiteral("'D'");
                return true;
            }
            const QString derived = m_stored->derived.value(lower);
            if (!derived.isEmpty())
                return resolveField(derived.section(QLatin1Char('.'), 0, 0), derived.section(QLatin1Char('.'), 1), sql,
                                    alias, error);
        }
        m_readsSource = true;
    } else {
        int found = -1;
        for (int i = 0; i < m_def.joins.size(); ++i)
            if (m_def.joins.at(i).alias.compare(table, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0) {
            *error = QStringLiteral("la tabla %1 no forma parte del reporte").arg(table);
            return false;
        }
        if (isLookup(found)) {
            // Read through a sub-query: the first row (in the join's order)
            // that the selection's terms on this table keep.
            const JoinDef &j = m_def.joins.at(found);
            *alias = QStringLiteral("q%1").arg(found + 1);
            if (found == m_innerLookup) {
                *sql = QStringLiteral("%1.[%2]").arg(*alias, field);
                return true;
            }
            if (!kIdentifier.match(j.table).hasMatch()) {
                *error = QStringLiteral("Unión no válida: %1").arg(j.alias);
                return false;
            }
            QStringList order;
            for (const QString &o : j.order) {
                if (!kIdentifier.match(o).hasMatch()) {
                    *error = QStringLiteral("Unión no válida: %1").arg(j.alias);
                    return false;
                }
                order << QStringLiteral("%1.[%2]").arg(*alias, o);
            }
            const QString where = m_lookups.value(found).where;
            if (m_joinSink)
                *m_joinSink += m_lookups.value(found).joins;
            *sql =
                QStringLiteral("(SELECT TOP 1 %1.[%2] FROM %3 %1%4%5)")
                    .arg(*alias, field, j.table, where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                         order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
            return true;
        }
        *alias = QStringLiteral("j%1").arg(found + 1);
        m_usedJoins.insert(found);
        if (m_keyPhase)
            m_keyJoins.insert(found);
        if (m_joinSink)
            m_joinSink->insert(found);
    }
    *sql = QStringLiteral("%1.[%2]").arg(*alias, field);
    return true;
}

SqlContext ReportBuilder::sqlContext()
{
    SqlContext ctx;
    ctx.field = [this](const QString &table, const QString &field, QString *sql, QString *error) {
        QString alias;
        return resolveField(table, field, sql, &alias, error);
    };
    ctx.fieldParams = [this](const QString &table, const QString &field) -> QVariantList {
        if (table == kDayTable)
            return {field};
        const int j = lookupOf(table);
        return j < 0 || j == m_innerLookup ? QVariantList() : m_lookups.value(j).params;
    };
    ctx.formula = [this](const QString &name) {
        const NodePtr tree = withIsoDates(formulaTree(name));
        return m_sumContext ? plainSums(tree) : tree;
    };
    ctx.parameter = [this](const QString &name, bool *found) -> QVariant {
        *found = m_parameters.contains(name.toLower());
        return m_parameters.value(name.toLower());
    };
    ctx.comparison = [this](const NodePtr &n, SqlText *out) { return exactComparison(n, out); };
    return ctx;
}

bool ReportBuilder::isLookup(int join) const
{
    return join >= 0 && join < m_def.joins.size()
        && m_def.joins.at(join).kind.compare(QLatin1String("lookup"), Qt::CaseInsensitive) == 0;
}

int ReportBuilder::lookupOf(const QString &table) const
{
    if (table.compare(m_def.source, Qt::CaseInsensitive) == 0
        || m_def.sourceAliases.contains(table, Qt::CaseInsensitive))
        return -1;
    int found = -1;
    for (int i = 0; i < m_def.joins.size(); ++i)
        if (m_def.joins.at(i).alias.compare(table, Qt::CaseInsensitive) == 0)
            found = i;
    return isLookup(found) ? found : -1;
}

bool ReportBuilder::isSourceField(const NodePtr &n, const char *field) const
{
    return n && n->kind == Node::Field && n->field.compare(QLatin1String(field), Qt::CaseInsensitive) == 0
        && (n->name.compare(m_def.source, Qt::CaseInsensitive) == 0
            || m_def.sourceAliases.contains(n->name, Qt::CaseInsensitive));
}

// The tree with every date compared with FECHA written as the stored text
// 'yyyy-mm-dd': the comparison reads the column as it is, per row, with no
// conversion of the stored value.
NodePtr ReportBuilder::withIsoDates(const NodePtr &n)
{
    if (!m_stored || !n || n->args.isEmpty())
        return n;
    bool changed = false;
    const auto copy = rewrittenArgs(
        n, [this](const NodePtr &a) { return withIsoDates(a); }, &changed);
    if (n->kind == Node::Binary && isComparisonOperator(n->name)) {
        for (int side = 0; side < 2; ++side) {
            if (!isSourceField(copy->args[1 - side], "FECHA"))
                continue;
            QStringList fields;
            collectAllFields(copy->args[side], &fields);
            if (!fields.isEmpty())
                continue;
            FormulaError fe;
            const QVariant v = evaluate(copy->args[side], constantContext(), &fe);
            if (fe.isSet() || (v.typeId() != QMetaType::QDate && v.typeId() != QMetaType::QDateTime))
                continue;
            auto day = std::make_shared<Node>();
            day->kind = Node::Field;
            day->position = copy->args[side]->position;
            day->name = kDayTable;
            day->field = isoDay(v.typeId() == QMetaType::QDate ? v.toDate() : v.toDateTime().date());
            copy->args[side] = day;
            changed = true;
        }
    }
    return changed ? copy : n;
}

// A summed expression with "a + b" written "a - (-b)": the same number,
// and the data layer, which reads "+" as SQL Server's number-or-text
// operator, leaves it to SQLite's own arithmetic.
NodePtr ReportBuilder::plainSums(const NodePtr &n)
{
    if (!n || n->args.isEmpty())
        return n;
    bool changed = false;
    const auto copy = rewrittenArgs(
        n, [this](const NodePtr &a) { return plainSums(a); }, &changed);
    const auto isText = [](const NodePtr &a) {
        return a->kind == Node::Literal && a->value.typeId() == QMetaType::QString;
    };
    // A number read as a number is itself: the stored amounts summed in
    // their own type (a yearly total's units stay a whole number).
    if (n->kind == Node::Call && copy->args.size() == 1
        && (n->name.compare(QLatin1String("tonumber"), Qt::CaseInsensitive) == 0
            || n->name.compare(QLatin1String("cdbl"), Qt::CaseInsensitive) == 0)
        && linearInAmounts(copy->args[0]))
        return copy->args[0];
    if (n->kind == Node::Binary && n->name == QLatin1String("+") && !isText(copy->args[0]) && !isText(copy->args[1])) {
        auto negated = std::make_shared<Node>();
        negated->kind = Node::Unary;
        negated->name = QStringLiteral("-");
        negated->position = copy->args[1]->position;
        negated->args = {copy->args[1]};
        copy->name = QStringLiteral("-");
        copy->args[1] = negated;
        changed = true;
    }
    return changed ? copy : n;
}

// With the amounts in each article's currency ("MonedaOrigen" 1 on a
// statistics view) the outermost group is the currency: rankings and totals
// are per currency. A first level that already groups by currency is kept;
// otherwise a "Moneda" level goes around the others.
bool ReportBuilder::planCurrencies(BuildError *error)
{
    m_currencySplit = false;
    if (!m_stored || !m_formulas.contains(QStringLiteral("monedaorigen")))
        return true;
    BuildError ce;
    if (valueToText(constantValue(QStringLiteral("{@MonedaOrigen}"), &ce)).trimmed() != QLatin1String("1") || ce.number)
        return true;
    m_currencySplit = true;
    const auto isCurrencyField = [this](const QString &ref) {
        const QString table = ref.section(QLatin1Char('.'), 0, -2);
        return table.compare(QLatin1String("TA_MONEDAS"), Qt::CaseInsensitive) == 0
            || (lookupOf(table) < 0
                && ref.section(QLatin1Char('.'), -1).compare(QLatin1String("ArtMoneda"), Qt::CaseInsensitive) == 0
                && (table.compare(m_def.source, Qt::CaseInsensitive) == 0
                    || m_def.sourceAliases.contains(table, Qt::CaseInsensitive)));
    };
    if (!m_levels.isEmpty()) {
        QStringList fields;
        collectAllFields(m_levels.first(), &fields);
        if (std::all_of(fields.cbegin(), fields.cend(), isCurrencyField))
            return true;
    }
    bool described = false;
    for (const JoinDef &j : m_def.joins)
        described = described || j.alias.compare(QLatin1String("TA_MONEDAS"), Qt::CaseInsensitive) == 0;
    const QString key = QStringLiteral("trim({%1.ArtMoneda})").arg(m_def.source)
        + (described ? QStringLiteral(" & ' ' & {TA_MONEDAS.DESCRIPCION}") : QString());
    NodePtr tree;
    if (!parseChecked(QStringLiteral("Moneda"), key, &tree, error) || !addKeyFields(tree, error))
        return false;
    m_levels.prepend(tree);
    m_levelTitles.prepend(QStringLiteral("Moneda"));
    m_levelHeaderOnly.prepend(false);
    m_levelMonth.prepend(false);
    return true;
}

// The selection's top-level "and" terms that read a lookup table become that
// table's condition and one EXISTS test each (a row is kept once, whatever the
// number of matching rows); *rest holds the other terms.
bool ReportBuilder::planLookups(const NodePtr &selection, NodePtr *rest, QVector<Condition> *conditions,
                                BuildError *error)
{
    m_lookups.clear();
    *rest = nullptr;
    if (!selection)
        return true;
    QVector<NodePtr> terms;
    std::function<void(const NodePtr &)> split = [&](const NodePtr &n) {
        if (n->kind == Node::Binary && n->name == QLatin1String("and")) {
            split(n->args[0]);
            split(n->args[1]);
        } else {
            terms.append(n);
        }
    };
    split(selection);
    QMap<int, NodePtr> byLookup;
    auto conj = [](const NodePtr &a, const NodePtr &b) -> NodePtr {
        if (!a)
            return b;
        auto n = std::make_shared<Node>();
        n->kind = Node::Binary;
        n->name = QStringLiteral("and");
        n->position = a->position;
        n->args = {a, b};
        return n;
    };
    for (const NodePtr &t : terms) {
        QStringList fields;
        collectAllFields(t, &fields);
        QSet<int> named;
        for (const QString &f : fields) {
            const int j = lookupOf(f.section(QLatin1Char('.'), 0, -2));
            if (j >= 0)
                named.insert(j);
        }
        if (named.size() > 1)
            return fail(error, err::FormulaError,
                        QStringLiteral("Unión no válida: una condición de la selección lee dos tablas de consulta"));
        if (named.isEmpty())
            *rest = conj(*rest, t);
        else
            byLookup[*named.begin()] = conj(byLookup.value(*named.begin()), t);
    }
    for (auto it = byLookup.cbegin(); it != byLookup.cend(); ++it) {
        const JoinDef &j = m_def.joins.at(it.key());
        if (!kIdentifier.match(j.table).hasMatch())
            return fail(error, err::BadDefinition, QStringLiteral("Unión no válida: %1").arg(j.alias));
        SelectionSql sel;
        FormulaError fe;
        QSet<int> joins;
        m_innerLookup = it.key();
        m_joinSink = &joins;
        m_readsSource = false;
        const bool ok = translateSelection(it.value(), sqlContext(), &sel, &fe);
        m_joinSink = nullptr;
        m_innerLookup = -1;
        if (!ok)
            return formulaFail(error, QString(), fe);
        if (!sel.residual.isEmpty())
            return fail(
                error, err::FormulaError,
                QStringLiteral("Unión no válida: la condición sobre %1 no se puede calcular en la base de datos")
                    .arg(j.alias));
        m_lookups.insert(it.key(), Lookup{sel.where, sel.params, joins});
        conditions->append(
            {QStringLiteral("EXISTS (SELECT 1 FROM %1 q%2 WHERE %3)").arg(j.table).arg(it.key() + 1).arg(sel.where),
             sel.params, joins, m_readsSource, it.value()});
    }
    return true;
}

NodePtr ReportBuilder::formulaTree(const QString &name) const
{
    const auto it = m_formulas.constFind(name.toLower());
    return it == m_formulas.constEnd() ? nullptr : it->tree;
}

void ReportBuilder::collectAllFields(const NodePtr &node, QStringList *out)
{
    collectFields(node, out, [this](const QString &name) { return formulaTree(name); });
}

// Whether a column's value divides by a value of its row (an amount by its
// rate): its sums are then sums of quotients, no decimals of four places. A
// condition without fields (the request's parameters) takes its branch.
bool ReportBuilder::dividesByRowValue(const NodePtr &node, int depth)
{
    if (!node || depth > 50)
        return false;
    if (node->kind == Node::FormulaRef)
        return dividesByRowValue(formulaTree(node->name), depth + 1);
    if (node->kind == Node::If && node->args.size() >= 2) {
        QStringList fields;
        collectAllFields(node->args.at(0), &fields);
        FormulaError fe;
        const QVariant c = fields.isEmpty() ? evaluate(node->args.at(0), constantContext(), &fe) : QVariant();
        if (fields.isEmpty() && !fe.isSet())
            return dividesByRowValue(truthValue(c) ? node->args.at(1) : node->args.value(2), depth + 1);
    }
    if (node->kind == Node::Binary && node->name == QLatin1String("/") && node->args.size() == 2
        && node->args.at(1)->kind != Node::Literal && node->args.at(1)->kind != Node::Parameter)
        return true;
    for (const NodePtr &a : node->args)
        if (dividesByRowValue(a, depth + 1))
            return true;
    return false;
}

bool ReportBuilder::addKeyFields(const NodePtr &node, BuildError *error)
{
    // Joins read here are needed by the grouping keys only.
    struct KeyPhase {
        bool &flag;
        ~KeyPhase() { flag = false; }
    } phase{m_keyPhase};
    m_keyPhase = true;
    QStringList fields;
    collectAllFields(node, &fields);
    for (const QString &ref : fields) {
        const int dot = ref.lastIndexOf(QLatin1Char('.'));
        if (ref.left(dot) == kDayTable)
            continue; // a constant
        QString sql, alias, message;
        if (!resolveField(ref.left(dot), ref.mid(dot + 1), &sql, &alias, &message))
            return fail(error, err::FormulaError, QStringLiteral("Campo {%1}: %2").arg(ref, message));
        if (alias.startsWith(QLatin1Char('q')))
            return fail(error, err::FormulaError,
                        QStringLiteral("Campo {%1}: no se puede agrupar por una tabla de consulta").arg(ref));
        const QString key = alias + QLatin1Char('.') + ref.mid(dot + 1).toLower();
        bool known = false;
        for (const KeyField &k : m_keys)
            known = known || k.key == key;
        if (!known)
            m_keys.append(KeyField{sql, key});
    }
    return true;
}

void ReportBuilder::resetPlan()
{
    m_levels.clear();
    m_levelTitles.clear();
    m_levelHeaderOnly.clear();
    m_levelMonth.clear();
    m_columns.clear();
    m_keys.clear();
    m_derivedSums.clear();
    m_residual.clear();
    m_usedJoins.clear();
    m_params.clear();
    m_rowsSql.clear();
    m_rowsParams.clear();
    m_groupedSql.clear();
    m_groupedParams.clear();
    m_exactSums = false;
    m_scaledRows = false;
    m_rowKeys = 0;
    m_rowSums = 0;
    m_rowsTop = 0;
    m_rowsSortSum = -1;
    m_sortColumn = -1;
    m_keyJoins.clear();
    m_keyPhase = false;
    m_joinSink = nullptr;
}

// The request's statement, in the order of its parts: the source and its
// period, the lookups' terms, the levels, the columns, the conditions, the
// TOP, where each join goes, and the statement in one or two stages.
bool ReportBuilder::plan(BuildError *error, ReportConnection *connection)
{
    resetPlan();
    m_amountUnits = connection ? connection->amountUnitsFunction() : QString();
    m_amountSign = connection ? connection->amountSignFunction() : QString();
    BuildError local;
    BuildError *e = error ? error : &local;
    e->number = 0;

    // The table the rows come from and the period, first: fields resolve
    // against it.
    if (!m_selection && !m_selectionText.isEmpty()) {
        FormulaError fe;
        m_selection = parseFormula(m_selectionText, &fe);
        if (!m_selection)
            return formulaFail(e, QString(), fe);
    }
    NodePtr selection = dropFields(m_selection, m_def.dropSelectionFields);
    NodePtr definitionWhere;
    if (!m_def.where.trimmed().isEmpty() && !parseChecked(QStringLiteral("where"), m_def.where, &definitionWhere, e))
        return false;
    QVector<Condition> conditions;
    {
        QStringList period;
        QVariantList periodParams;
        if (!planStorage(connection, &selection, &definitionWhere, &period, &periodParams, e))
            return false;
        if (!period.isEmpty())
            conditions.append({period.join(QStringLiteral(" AND ")), periodParams, {}, true, nullptr, true});
    }
    // Terms of the selection on lookup tables come next: the columns and
    // keys that read those tables need their condition.
    NodePtr selectionRest;
    QVector<Condition> lookupConditions;
    if (!planLookups(selection, &selectionRest, &lookupConditions, e))
        return false;
    if (!planLevels(e) || !planCurrencies(e))
        return false;
    m_labelTitle = m_levelTitles.isEmpty() ? QString() : m_levelTitles.last();
    Sums sums;
    if (!planColumns(&sums, e))
        return false;
    if (!planConditions(selectionRest, definitionWhere, lookupConditions, &conditions, e) || !planTop(e))
        return false;

    // The whole years from the yearly totals where they serve the report,
    // then the statement.
    if (!planYearTotals(connection, &conditions, &sums))
        planExactMonths(&conditions, &sums);
    Placement placement;
    if (!writeStatement(conditions, sums, &placement, e))
        return false;
    m_params += m_sourceParams;
    m_params += placement.whereParams;
    m_rowsParams = m_params;
    m_rowSums = int(sums.texts.size());
    m_groupedParams = placement.lateParams;
    m_rowsSortSum = m_sortColumn >= 0 ? m_columns.at(m_sortColumn).sumIndex : -1;
    m_params += placement.lateParams;
    m_planned = true;
    return true;
}

// Joins read by the sums or the conditions are joined to every row; joins
// read only by the grouping keys are joined after the rows are grouped and
// summed, once per grouped row.
bool ReportBuilder::writeStatement(const QVector<Condition> &conditions, const Sums &sums, Placement *placement,
                                   BuildError *e)
{
    if (!placeJoins(conditions, sums.joins, placement, e))
        return false;
    const StatementTop top = statementTop();
    if (placement->keyJoins.isEmpty())
        writeOneStage(*placement, sums, top);
    else if (!writeTwoStages(*placement, sums, top, e))
        return false;
    return true;
}

// Levels (those whose key reads a field) and the first detail that holds.
bool ReportBuilder::planLevels(BuildError *e)
{
    auto addLevel = [&](const LevelDef &l, const QString &what) -> bool {
        NodePtr tree;
        if (!parseChecked(what, l.key, &tree, e))
            return false;
        QStringList fields;
        collectAllFields(tree, &fields);
        if (fields.isEmpty())
            return true; // a constant grouping (an empty "Grupo") adds no level
        m_levels.append(tree);
        BuildError te;
        const QString title = l.title.isEmpty() ? QString() : valueToText(constantValue(l.title, &te));
        if (te.number)
            return fail(e, te.number, te.text);
        m_levelTitles.append(title);
        m_levelHeaderOnly.append(l.headerOnly);
        m_levelMonth.append(l.monthLabel);
        return addKeyFields(tree, e);
    };
    // Every level whose condition holds, then the first such detail.
    auto addLevels = [&](const QVector<LevelDef> &list, const QString &what, bool firstOnly) -> bool {
        for (const LevelDef &l : list) {
            if (!isTrue(l.when, e)) {
                if (e->number)
                    return false;
                continue;
            }
            if (!addLevel(l, what))
                return false;
            if (firstOnly)
                break;
        }
        return true;
    };
    if (!addLevels(m_def.levels, QStringLiteral("nivel"), false)
        || !addLevels(m_def.details, QStringLiteral("detalle"), true))
        return false;
    return true;
}

// The columns shown; columns with the same expression share one sum.
bool ReportBuilder::planColumns(Sums *sums, BuildError *e)
{
    QVector<QVariantList> sumParams;
    for (const ColumnDef &c : m_def.columns) {
        if (!isTrue(c.when, e)) {
            if (e->number)
                return false;
            continue;
        }
        ActiveColumn col;
        col.def = c;
        BuildError te;
        col.title = valueToText(constantValue(c.title.isEmpty() ? QStringLiteral("''") : c.title, &te));
        if (te.number)
            return fail(e, te.number, te.text);
        if (c.ratioOf.isEmpty()) {
            if (!parseChecked(c.id, c.value, &col.value, e))
                return false;
            SqlText sql;
            FormulaError fe;
            m_sumContext = true;
            m_joinSink = &sums->joins;
            const SqlResult r = toSql(plainSums(withIsoDates(col.value)), sqlContext(), &sql, &fe);
            m_joinSink = nullptr;
            m_sumContext = false;
            if (r == SqlResult::Error)
                return formulaFail(e, c.id, fe);
            if (r == SqlResult::Untranslatable)
                return fail(e, err::FormulaError,
                            QStringLiteral("La columna %1 no se puede calcular en la base de datos").arg(col.title));
            // Columns with the same expression share one sum.
            const int same = sums->texts.indexOf(sql.sql);
            if (same >= 0 && sumParams.at(same) == sql.params) {
                col.sumIndex = same;
            } else {
                col.sumIndex = sums->exprs.size();
                sums->exprs << QStringLiteral("SUM(%1) AS v%2").arg(sql.sql).arg(col.sumIndex);
                sums->texts << sql.sql;
                sumParams << sql.params;
                m_params += sql.params;
            }
        }
        m_columns.append(col);
    }
    for (ActiveColumn &col : m_columns) {
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).def.id == col.def.ratioOf)
                col.ratioOf = i;
            if (m_columns.at(i).def.id == col.def.ratioTo)
                col.ratioTo = i;
        }
        if (!col.def.ratioOf.isEmpty() && (col.ratioOf < 0 || col.ratioTo < 0))
            col.ratioOf = col.ratioTo = -1; // a ratio of a hidden column stays blank
        col.quotient = col.ratioOf >= 0 || (col.sumIndex >= 0 && dividesByRowValue(col.value));
    }
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).def.id == m_def.sortColumn)
            m_sortColumn = i;
    planDerivedSums(*sums, sumParams);
    return true;
}

// The sums of other columns a formula is a whole-number combination of,
// times `factor`: a part of it that is another sum's formula (the same SQL,
// the same values), else a sum or difference, a negation, a product by a
// whole number or a formula of its own, taken apart.
bool ReportBuilder::sumTerms(const NodePtr &node, qint64 factor, int self, const Sums &sums,
                             const QVector<QVariantList> &sumParams, QVector<QPair<qint64, int>> *terms, int depth)
{
    if (!node || depth > 50 || std::abs(factor) > (qint64(1) << 20))
        return false;
    if (depth > 0) {
        SqlText sql;
        FormulaError fe;
        QSet<int> joins;
        m_sumContext = true;
        m_joinSink = &joins;
        const SqlResult r = toSql(plainSums(withIsoDates(node)), sqlContext(), &sql, &fe);
        m_joinSink = nullptr;
        m_sumContext = false;
        const int same = r == SqlResult::Ok ? int(sums.texts.indexOf(sql.sql)) : -1;
        if (same >= 0 && same != self && sumParams.at(same) == sql.params) {
            terms->append({factor, same});
            return true;
        }
    }
    switch (node->kind) {
    case Node::FormulaRef: return sumTerms(formulaTree(node->name), factor, self, sums, sumParams, terms, depth + 1);
    case Node::Unary:
        return node->name == QLatin1String("-")
            && sumTerms(node->args.value(0), -factor, self, sums, sumParams, terms, depth + 1);
    case Node::Binary: {
        if (node->args.size() != 2)
            return false;
        const NodePtr &a = node->args.at(0), &b = node->args.at(1);
        if (node->name == QLatin1String("+") || node->name == QLatin1String("-"))
            return sumTerms(a, factor, self, sums, sumParams, terms, depth + 1)
                && sumTerms(b, node->name == QLatin1String("-") ? -factor : factor, self, sums, sumParams, terms,
                            depth + 1);
        if (node->name != QLatin1String("*"))
            return false;
        const bool left = integralConstant(a);
        if (!left && !integralConstant(b))
            return false;
        FormulaError fe;
        const qint64 k = qint64(evaluate(left ? a : b, constantContext(), &fe).toDouble());
        return !fe.isSet() && sumTerms(left ? b : a, factor * k, self, sums, sumParams, terms, depth + 1);
    }
    default: return false;
    }
}

void ReportBuilder::planDerivedSums(const Sums &sums, const QVector<QVariantList> &sumParams)
{
    m_derivedSums.clear();
    QSet<int> seen;
    for (const ActiveColumn &c : m_columns) {
        if (c.sumIndex < 0 || seen.contains(c.sumIndex))
            continue;
        seen.insert(c.sumIndex);
        DerivedSum d;
        d.sum = c.sumIndex;
        if (sumTerms(c.value, 1, c.sumIndex, sums, sumParams, &d.terms, 0) && !d.terms.isEmpty())
            m_derivedSums.append(d);
    }
    // a sum worked out from another worked out one would read it before it
    QSet<int> derived;
    for (const DerivedSum &d : m_derivedSums)
        derived.insert(d.sum);
    m_derivedSums.erase(std::remove_if(m_derivedSums.begin(), m_derivedSums.end(),
                                       [&](const DerivedSum &d) {
                                           return std::any_of(d.terms.cbegin(), d.terms.cend(), [&](const auto &t) {
                                               return derived.contains(t.second);
                                           });
                                       }),
                        m_derivedSums.end());
}

// The selection's terms and the definition's own condition, one term at a
// time: what each reads decides where it applies.
bool ReportBuilder::planConditions(const NodePtr &selectionRest, const NodePtr &definitionWhere,
                                   const QVector<Condition> &lookupConditions, QVector<Condition> *conditions,
                                   BuildError *e)
{
    auto addCondition = [&](const NodePtr &root, bool isSelection) -> bool {
        if (!root)
            return true;
        SelectionSql sel;
        FormulaError fe;
        // Terms on the fields the definition leaves out (the comparative
        // report takes its periods from its parameters).
        NodePtr filtered = root;
        if (isSelection && !m_def.dropSelectionFields.isEmpty()) {
            filtered = dropFields(root, m_def.dropSelectionFields);
            if (!filtered)
                return true;
        }
        // One term at a time: what each reads decides where it applies.
        QVector<NodePtr> terms;
        splitTerms(withIsoDates(filtered), &terms);
        for (const NodePtr &term : terms) {
            Condition c;
            c.tree = term;
            m_joinSink = &c.joins;
            m_readsSource = false;
            const bool ok = translateSelection(term, sqlContext(), &sel, &fe);
            m_joinSink = nullptr;
            c.readsSource = m_readsSource;
            if (!ok)
                return formulaFail(e, QString(), fe);
            if (!sel.where.isEmpty()) {
                c.sql = sel.where;
                c.params = sel.params;
                conditions->append(c);
            }
            for (const NodePtr &r : sel.residual) {
                m_residual.append(r);
                if (!addKeyFields(r, e))
                    return false;
            }
        }
        return true;
    };
    if (!addCondition(selectionRest, true))
        return false;
    *conditions += lookupConditions;
    if (!addCondition(definitionWhere, false))
        return false;
    return true;
}

bool ReportBuilder::planTop(BuildError *e)
{
    m_top = 0;
    if (!m_def.top.isEmpty()) {
        BuildError te;
        const QVariant t = constantValue(m_def.top, &te);
        if (te.number)
            return fail(e, te.number, te.text);
        bool ok = false;
        const double n = valueToText(t).toDouble(&ok);
        m_top = ok && n > 0 ? int(qMin(n, 1e9)) : 0;
    }

    return true;
}

ReportBuilder::StatementTop ReportBuilder::statementTop() const
{
    StatementTop t;
    t.here = m_def.topInDatabase && m_top > 0 && m_residual.isEmpty() && m_sortColumn >= 0
        && m_columns.at(m_sortColumn).sumIndex >= 0 && !m_currencySplit;
    if (t.here) {
        t.order = QStringLiteral(" ORDER BY v%1 %2")
                      .arg(m_columns.at(m_sortColumn).sumIndex)
                      .arg(m_def.sortDescending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
        t.top = QStringLiteral("TOP %1 ").arg(m_top);
    }
    return t;
}

// Which joins go with the rows (read by a sum or a condition on the rows)
// and which with the grouped rows, which conditions wait for the grouped
// rows, and the rows' FROM and WHERE.
bool ReportBuilder::placeJoins(const QVector<Condition> &conditions, const QSet<int> &sumJoins, Placement *p,
                               BuildError *e)
{
    // Conditions on joined masters only (left joins, none of them joined to
    // the rows for a sum or another condition) apply to the grouped rows.
    const auto isLeft = [this](int j) {
        const QString &kind = m_def.joins.at(j).kind;
        return kind.compare(QLatin1String("inner"), Qt::CaseInsensitive) != 0
            && kind.compare(QLatin1String("cross"), Qt::CaseInsensitive) != 0;
    };
    QVector<bool> late(conditions.size(), false);
    for (int i = 0; i < conditions.size(); ++i) {
        const QSet<int> reads = joinClosure(conditions.at(i).joins);
        late[i] =
            !conditions.at(i).readsSource && !reads.isEmpty() && std::all_of(reads.cbegin(), reads.cend(), isLeft);
    }
    QSet<int> rowJoins;
    for (bool grew = true; grew;) {
        QSet<int> early = sumJoins;
        for (int i = 0; i < conditions.size(); ++i)
            if (!late.at(i))
                early += conditions.at(i).joins;
        rowJoins = joinClosure(early);
        grew = false;
        for (int i = 0; i < conditions.size(); ++i)
            if (late.at(i) && joinClosure(conditions.at(i).joins).intersects(rowJoins)) {
                late[i] = false;
                grew = true;
            }
    }
    QStringList where;
    QSet<int> lateJoins;
    for (int i = 0; i < conditions.size(); ++i) {
        (late.at(i) ? p->lateWhere : where) << conditions.at(i).sql;
        (late.at(i) ? p->lateParams : p->whereParams) += conditions.at(i).params;
        if (late.at(i))
            lateJoins += conditions.at(i).joins;
    }
    p->keyJoins = joinClosure(m_keyJoins + lateJoins) - rowJoins;
    for (int j : QSet<int>(p->keyJoins))
        if (m_def.joins.at(j).kind.compare(QLatin1String("cross"), Qt::CaseInsensitive) == 0) {
            p->keyJoins.remove(j);
            rowJoins.insert(j);
        }
    if (!kIdentifier.match(m_def.source).hasMatch())
        return fail(e, err::BadDefinition, QStringLiteral("Origen de datos no válido: %1").arg(m_def.source));
    p->from = m_sourceSql + QStringLiteral(" t0");
    const auto plainLeft = [this](const QString &ref, QString *sql) { return joinLeft(ref, sql); };
    for (int i = 0; i < m_def.joins.size(); ++i) {
        QString text;
        if (rowJoins.contains(i) && !joinText(i, plainLeft, &text, e))
            return false;
        p->from += text;
    }
    p->whereText = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    return true;
}

// The stored FECHA, the column the first stage's rows are read in month parts by.
static const QString kPartColumn = QStringLiteral("t0.[FECHA]");

// Whether one of the first stage's grouping expressions is the stored FECHA:
// its groups then lie each in one of the month parts the rows are read in.
static bool groupsByDay(const QStringList &expressions)
{
    return expressions.contains(kPartColumn, Qt::CaseInsensitive);
}

// One stage: the rows grouped by the keys (no join waits for the groups).
void ReportBuilder::writeOneStage(const Placement &p, const Sums &sums, const StatementTop &t)
{
    QStringList select, group;
    for (int i = 0; i < m_keys.size(); ++i) {
        select << QStringLiteral("%1 AS k%2").arg(m_keys.at(i).sql).arg(i);
        group << m_keys.at(i).sql;
    }
    QStringList rows, grouped;
    for (int i = 0; i < m_keys.size(); ++i) {
        rows << QStringLiteral("%1 AS g%2").arg(m_keys.at(i).sql).arg(i);
        grouped << QStringLiteral("s.g%1 AS k%1").arg(i);
    }
    m_rowKeys = m_keys.size();
    m_rowsByDay = groupsByDay(group);
    select << sums.exprs;
    QString sql = QStringLiteral("SELECT ") + t.top + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + p.from + p.whereText;
    if (!group.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", "));
    sql += t.order;
    for (int v = 0; v < sums.texts.size(); ++v) {
        rows << QStringLiteral("%1 AS a%2").arg(sums.texts.at(v)).arg(v);
        grouped << QStringLiteral("s.v%1 AS v%1").arg(v);
    }
    if (m_scaledRows)
        rows << QStringLiteral("t0.[ESCALA] AS e");
    for (int v = 0; v < sums.texts.size(); ++v)
        grouped << QStringLiteral("s.x%1 AS x%1").arg(v);
    m_exactSums = true;
    m_rowsSql =
        QStringLiteral("SELECT ") + rows.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + p.from + p.whereText;
    // Read in the groups' order, their place last (as the second stage of
    // two reads them).
    grouped << QStringLiteral("s.rowid AS rp_fila");
    m_groupedSql = QStringLiteral("SELECT ") + grouped.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + kGroupTable + QStringLiteral(" s ORDER BY s.rowid");
    m_rowsTop = t.here ? m_top : 0;
    m_sql = sql;
}

// Two stages: first the rows grouped by what the keys and the later joins
// read of them, then the later joins and the keys.
struct ReportBuilder::FirstStage {
    QStringList inner;     // first-stage grouping expressions, s.g<n>
    QVector<bool> covered; // whether a key tells the group apart
    // The column of the expression (added when new) as the second stage reads it.
    QString column(const QString &expr, bool isKey)
    {
        int n = -1;
        for (int i = 0; i < inner.size() && n < 0; ++i)
            if (inner.at(i).compare(expr, Qt::CaseInsensitive) == 0)
                n = i;
        if (n < 0) {
            n = inner.size();
            inner << expr;
            covered << false;
        }
        covered[n] = covered[n] || isKey;
        return QStringLiteral("s.g%1").arg(n);
    }
};

// The first stage groups by its columns in the order of the keys that
// read them: a key of a later join puts the columns its join is joined
// on in its place. Its groups, in that order, come to the second stage
// as the report nests them (each article's months together rather than
// each month's articles), so the later joins read their masters in
// order and the report's groups are made one after the other.
QStringList ReportBuilder::secondStageKeys(const Placement &p, FirstStage *stage)
{
    QSet<int> anchored;
    const std::function<void(const QString &)> anchorsOf = [&](const QString &expr) {
        for (int j : p.keyJoins) {
            if (!expr.startsWith(QStringLiteral("j%1.").arg(j + 1)) || anchored.contains(j))
                continue;
            anchored.insert(j);
            for (const auto &on : m_def.joins.at(j).on) {
                QString sql;
                if (!joinLeft(on.first, &sql))
                    continue;
                if (inKeyJoin(p.keyJoins, sql))
                    anchorsOf(sql);
                else
                    stage->column(sql, false);
            }
        }
    };
    QStringList keySql;
    for (const KeyField &k : m_keys) {
        if (inKeyJoin(p.keyJoins, k.sql))
            anchorsOf(k.sql);
        keySql << (inKeyJoin(p.keyJoins, k.sql) ? k.sql : stage->column(k.sql, true));
    }
    return keySql;
}

bool ReportBuilder::laterJoins(const Placement &p, const QStringList &keySql, FirstStage *stage, QString *later,
                               bool *filtersOrMultiplies, BuildError *e)
{
    for (int i = 0; i < m_def.joins.size(); ++i) {
        if (!p.keyJoins.contains(i))
            continue;
        const JoinDef &j = m_def.joins.at(i);
        *filtersOrMultiplies = *filtersOrMultiplies || j.kind.compare(QLatin1String("inner"), Qt::CaseInsensitive) == 0;
        QString text;
        const auto left = [&](const QString &ref, QString *out) {
            if (!joinLeft(ref, out))
                return false;
            if (inKeyJoin(p.keyJoins, *out))
                return true;
            // A grouped row is told apart when this join's field is a key.
            bool isKey = false;
            for (const auto &[l, r] : j.on)
                if (l == ref)
                    isKey = keySql.contains(QStringLiteral("j%1.[%2]").arg(i + 1).arg(r), Qt::CaseInsensitive);
            *out = stage->column(*out, isKey);
            return true;
        };
        if (!joinText(i, left, &text, e))
            return false;
        *later += text;
    }
    return true;
}

bool ReportBuilder::writeTwoStages(const Placement &p, const Sums &sums, const StatementTop &t, BuildError *e)
{
    FirstStage stage;
    const QStringList keySql = secondStageKeys(p, &stage);
    QString later;
    bool filtersOrMultiplies = false;
    if (!laterJoins(p, keySql, &stage, &later, &filtersOrMultiplies, e))
        return false;
    const QStringList &inner = stage.inner;
    const QVector<bool> &covered = stage.covered;
    // The first stage keeps only the first rows when every one of its
    // groups stays a row of its own after the later joins. The second
    // stage groups again only for a TOP of its own: otherwise rows with
    // the same keys are added up with the report's groups.
    const bool innerTop = t.here && !filtersOrMultiplies && !covered.contains(false) && p.lateWhere.isEmpty();
    const bool outerGroup = t.here && !innerTop;
    QStringList innerSelect, outerSelect;
    for (int n = 0; n < inner.size(); ++n)
        innerSelect << QStringLiteral("%1 AS g%2").arg(inner.at(n)).arg(n);
    for (int i = 0; i < keySql.size(); ++i)
        outerSelect << QStringLiteral("%1 AS k%2").arg(keySql.at(i)).arg(i);
    for (int v = 0; v < sums.exprs.size(); ++v)
        outerSelect << (outerGroup ? QStringLiteral("SUM(s.v%1) AS v%1") : QStringLiteral("s.v%1 AS v%1")).arg(v);
    QString sql = QStringLiteral("SELECT ") + (outerGroup ? t.top : QString()) + outerSelect.join(QStringLiteral(", "))
        + QStringLiteral(" FROM (SELECT ") + (innerTop ? t.top : QString())
        + (innerSelect + sums.exprs).join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + p.from + p.whereText
        + QStringLiteral(" GROUP BY ") + inner.join(QStringLiteral(", ")) + (innerTop ? t.order : QString())
        + QStringLiteral(") s");
    // Sums the second stage adds up again come as doubles; any other as
    // the first stage held it.
    QStringList groupedSelect = outerSelect;
    for (int v = 0; v < sums.exprs.size() && !outerGroup; ++v)
        groupedSelect << QStringLiteral("s.x%1 AS x%1").arg(v);
    // Read in the groups' order, row by row: their place last, by which
    // statements over stretches of them give their rows back in that order.
    if (!outerGroup)
        groupedSelect << QStringLiteral("s.rowid AS rp_fila");
    m_exactSums = !outerGroup;
    m_groupedSql = QStringLiteral("SELECT ") + (outerGroup ? t.top : QString())
        + groupedSelect.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + kGroupTable + QStringLiteral(" s");
    QString rest = later;
    if (!p.lateWhere.isEmpty())
        rest += QStringLiteral(" WHERE ") + p.lateWhere.join(QStringLiteral(" AND "));
    if (outerGroup)
        rest += QStringLiteral(" GROUP BY ") + keySql.join(QStringLiteral(", ")) + t.order;
    sql += rest;
    m_groupedSql += rest;
    // The order the reading needs, stated: the groups' own (their rowid),
    // which the held table gives without a sorter; statements over
    // stretches of them are read in it or not at all.
    if (!outerGroup)
        m_groupedSql += QStringLiteral(" ORDER BY s.rowid");
    QStringList rows = innerSelect;
    for (int v = 0; v < sums.texts.size(); ++v)
        rows << QStringLiteral("%1 AS a%2").arg(sums.texts.at(v)).arg(v);
    if (m_scaledRows)
        rows << QStringLiteral("t0.[ESCALA] AS e");
    m_rowsSql =
        QStringLiteral("SELECT ") + rows.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + p.from + p.whereText;
    m_rowKeys = inner.size();
    m_rowsByDay = groupsByDay(inner);
    m_rowsTop = innerTop ? m_top : 0;
    m_sql = sql;
    return true;
}

// The SQL of a "Table.Field" on the left of a join condition.
bool ReportBuilder::joinLeft(const QString &ref, QString *sql)
{
    QString alias, message;
    const int dot = ref.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && resolveField(ref.left(dot), ref.mid(dot + 1), sql, &alias, &message);
}

// The joins with those their join conditions read.
QSet<int> ReportBuilder::joinClosure(const QSet<int> &joins) const
{
    QSet<int> needed = joins;
    bool grew = true;
    while (grew) {
        grew = false;
        for (int i : QSet<int>(needed)) {
            for (const auto &[left, right] : m_def.joins.at(i).on) {
                const QString table = left.section(QLatin1Char('.'), 0, -2);
                for (int j = 0; j < m_def.joins.size(); ++j)
                    if (j != i && m_def.joins.at(j).alias.compare(table, Qt::CaseInsensitive) == 0
                        && !needed.contains(j)) {
                        needed.insert(j);
                        grew = true;
                    }
            }
        }
    }
    return needed;
}

// " LEFT JOIN <table> j<n> ON j<n>.[right] = <left>" of join `index`; `left`
// writes the SQL of a "Table.Field" of the join condition.
bool ReportBuilder::joinText(int index, const std::function<bool(const QString &, QString *)> &left, QString *out,
                             BuildError *error)
{
    const JoinDef &j = m_def.joins.at(index);
    const bool cross = j.kind.compare(QLatin1String("cross"), Qt::CaseInsensitive) == 0;
    if (!kIdentifier.match(j.table).hasMatch() || (j.on.isEmpty() && !cross))
        return fail(error, err::BadDefinition, QStringLiteral("Unión no válida: %1").arg(j.alias));
    if (cross) {
        *out = QStringLiteral(" CROSS JOIN %1 j%2").arg(j.table).arg(index + 1);
        return true;
    }
    QStringList on;
    for (const auto &[l, right] : j.on) {
        QString lsql;
        if (!left(l, &lsql) || !kIdentifier.match(right).hasMatch())
            return fail(error, err::BadDefinition, QStringLiteral("Unión no válida: %1 (%2)").arg(j.alias, l));
        on << QStringLiteral("j%1.[%2] = %3").arg(index + 1).arg(right, lsql);
    }
    *out = QStringLiteral(" %1 JOIN %2 j%3 ON %4")
               .arg(j.kind.compare(QLatin1String("inner"), Qt::CaseInsensitive) == 0 ? QStringLiteral("INNER")
                                                                                     : QStringLiteral("LEFT"),
                    j.table)
               .arg(index + 1)
               .arg(on.join(QStringLiteral(" AND ")));
    return true;
}

// The first stage's rows month by month when their period is one range of
// at least two months (a connection may read the months in parallel; a
// shorter period is not worth more connections). Each part but the last
// ends before the next part's first day ("FECHA < (next)", in parentheses so
// that no collation is added to the bound day), so the parts together are
// exactly the period, whatever time of day a stored FECHA carries. Each part
// holds a copy of the parameters, so a long period is cut into runs of whole
// months, at most kMaxMonthParts of them and fewer where the statement
// carries many values (kMaxPartValues in all): however long the period, the
// parts take the same room.
static constexpr int kMaxMonthParts = 240;
static constexpr qsizetype kMaxPartValues = 1 << 16;

static QVector<ado::GroupPart> monthParts(const QString &sql, const QVariantList &params)
{
    static const QString range = kPartColumn + QStringLiteral(" BETWEEN ? AND ?");
    const qsizetype at = sql.indexOf(range);
    if (at < 0 || sql.indexOf(range, at + 1) >= 0)
        return {};
    int index = 0; // the range's first value (no text literal holds a "?": every value is bound)
    for (qsizetype i = 0; i < at; ++i)
        index += sql.at(i) == QLatin1Char('?') ? 1 : 0;
    const QDate from = QDate::fromString(params.value(index).toString(), Qt::ISODate);
    const QDate to = QDate::fromString(params.value(index + 1).toString(), Qt::ISODate);
    if (!from.isValid() || !to.isValid() || from.daysTo(to) < 59)
        return {};
    const QString monthSql = sql.left(at) + QStringLiteral("(%1 BETWEEN ? AND ? AND %1 < (?))").arg(kPartColumn)
        + sql.mid(at + range.size());
    const int months = (to.year() - from.year()) * 12 + to.month() - from.month() + 1;
    const int maxParts = int(std::clamp<qsizetype>(kMaxPartValues / (params.size() + 1), 2, kMaxMonthParts));
    const int span = (months + maxParts - 1) / maxParts; // months a part
    QVector<ado::GroupPart> parts;
    parts.reserve((months + span - 1) / span);
    for (QDate start = from; start <= to;) {
        const QDate next = QDate(start.year(), start.month(), 1).addMonths(span);
        ado::GroupPart part{next > to ? sql : monthSql, params};
        if (start != from)
            part.params[index] = isoDay(start);
        if (next <= to) {
            part.params[index + 1] = isoDay(next);
            part.params.insert(index + 2, isoDay(next));
        }
        parts.append(part);
        start = next;
    }
    return parts;
}

// The first stage grouped by the connection itself into its temporary
// table, over which the second stage (m_groupedSql) is then read; false with
// *dbError empty when the connection leaves the grouping to the statement.
bool ReportBuilder::groupFirstStage(ReportConnection *connection, QString *dbError)
{
    if (m_rowsSql.isEmpty())
        return false;
    ado::GroupRequest g;
    g.sql = m_rowsSql;
    g.params = m_rowsParams;
    g.keys = m_rowKeys;
    g.sums = m_rowSums;
    g.top = m_rowsTop;
    g.sortSum = m_rowsSortSum;
    g.descending = m_def.sortDescending;
    g.table = kGroupTable;
    g.parts = monthParts(m_rowsSql, m_rowsParams);
    g.partsApart = m_rowsByDay;
    g.plannedRows = m_plannedRows;
    g.exactSums = m_exactSums;
    g.scaled = m_scaledRows;
    g.readOnce = true; // the rows' statement reads the groups once, in order
    return connection->groupRows(g, dbError) == ado::GroupResult::Done;
}

bool ReportBuilder::prepareStagedQuery(QString *rowsSql, QVariantList *rowsParams, QString *groupedSql,
                                       QVariantList *groupedParams, BuildError *error, ReportConnection *connection)
{
    if (!plan(error, connection))
        return false;
    *rowsSql = m_rowsSql;
    *rowsParams = m_rowsParams;
    *groupedSql = m_groupedSql;
    *groupedParams = m_groupedParams;
    return true;
}

bool ReportBuilder::prepareQuery(QString *sql, QVariantList *params, BuildError *error, ReportConnection *connection)
{
    if (!plan(error, connection))
        return false;
    *sql = m_sql;
    *params = m_params;
    return true;
}

double ReportBuilder::columnValue(const double *sums, int column) const
{
    const ActiveColumn &c = m_columns.at(column);
    if (c.sumIndex >= 0)
        return sums[c.sumIndex];
    if (c.ratioOf < 0)
        return std::nan("");
    // A denominator that prints as zero or below gives no percentage: a sale
    // returned in full nets to a rounding residue, and a margin over net
    // returns (sale and profit both negative) would read as a gain.
    const double den = columnValue(sums, c.ratioTo);
    return den < 0.005 ? std::nan("") : columnValue(sums, c.ratioOf) / den * c.def.scale;
}

// The groups of the report's levels in flat arrays (a long report has
// millions of them, each a few bytes here rather than an object of its own):
// group 0 is the whole report; group g sits under parent[g], shows
// values[value[g]] (its label and the value it sorts by: groups of rows
// whose levels were worked out once share it) and has the sums sum(g, j),
// kept in blocks that are never moved as the groups grow. The sums are
// exact to the decimal, as the grouping of the rows keeps them
// (sqlitegroups::GroupingSums: each row's amount read as the amount it
// stands for and added exactly; the first stage's sums that their doubles
// do not give back come held exactly), from the rows to every group's total
// and the report's: a total of any size is the decimal sum of its rows, and
// an amount of half a cent stays one. A group's
// children are found by label in its list of them while they are few (a
// month under its article: made one after the other, read without a cache
// miss each), in one open addressing table by (parent, label) once they
// are many; once read, each group's children are listed in `children` from
// childStart[g], in the order arrangeGroups gives them.
struct ReportBuilder::GroupTree {
    struct Value {
        QString label;
        QVariant sortKey;
        size_t hash = 0; // of the label
    };
    explicit GroupTree(int sums) : sumCount(sums) { newGroup(-1, -1); }

    int sumCount;
    std::vector<int> parent;
    std::vector<int> value;
    std::vector<Value> values;
    std::vector<int> childStart, childCount, children;

    int count() const { return int(parent.size()); }
    // Room for `groups` groups and their values made at once.
    void reserve(size_t groups)
    {
        for (std::vector<int> *v : {&parent, &value, &m_firstChild, &m_nextSibling})
            v->reserve(groups);
        m_kids.reserve(groups);
        values.reserve(groups);
    }
    // Sum j of group g, as a double (the nearest to the exact decimal).
    double sum(int g, int j) const { return block(g).value(at(g, j)); }
    // Group g's sums as doubles, into out[0 .. sumCount).
    void sumsOf(int g, double *out) const
    {
        for (int j = 0; j < sumCount; ++j)
            out[j] = sum(g, j);
    }
    // Sum j of group g as it is held exactly; false for a plain double.
    bool exact(int g, int j, sqlitegroups::ExactSum *e) const { return block(g).exact(at(g, j), e); }
    const QString &label(int g) const { return values[size_t(value[size_t(g)])].label; }
    const QVariant &sortKey(int g) const { return values[size_t(value[size_t(g)])].sortKey; }
    // A row's sums: its doubles, and those it holds exactly (the first
    // stage's sums its doubles do not give back).
    struct Row {
        explicit Row(int sums) : values(size_t(sums)), exact(size_t(sums)), held(size_t(sums), 0) {}
        std::vector<double> values;
        std::vector<sqlitegroups::ExactSum> exact;
        std::vector<char> held;
        // The sums from column `first` on, those held exactly from column
        // `exactFirst` on (-1: none), then those worked out from others.
        void read(const ReportRows &rows, int first, int exactFirst, const QVector<DerivedSum> &derived)
        {
            for (size_t j = 0; j < values.size(); ++j) {
                values[j] = rows.number(first + int(j));
                held[j] = 0;
                if (exactFirst >= 0 && rows.isBlob(exactFirst + int(j))) {
                    const QByteArray bytes = rows.bytes(exactFirst + int(j));
                    held[j] = sqlitegroups::ExactSum::fromBytes(bytes.constData(), size_t(bytes.size()), &exact[j]);
                }
            }
            for (const DerivedSum &d : derived)
                derive(d);
        }
        // Sum d.sum, the whole-number combination of its terms' sums, each
        // as it is held exactly or as the amount its double stands for; left
        // as read where one of them stands for none or the combination
        // leaves the integers.
        void derive(const DerivedSum &d)
        {
            __int128 units = 0, nanos = 0, binary = 0;
            static constexpr __int128 kLimit = static_cast<__int128>(1) << 100;
            for (const auto &[factor, j] : d.terms) {
                sqlitegroups::ExactSum e;
                if (held[size_t(j)]) {
                    e = exact[size_t(j)];
                } else {
                    const sqlitegroups::AmountReading r = sqlitegroups::GroupingSums::read(values[size_t(j)]);
                    if (r.kind == sqlitegroups::AmountReading::None)
                        return;
                    e.units = r.units;
                    (r.kind == sqlitegroups::AmountReading::Binary ? e.binary : e.nanos) = r.rest;
                }
                if (e.nanos >= kLimit || e.nanos <= -kLimit || e.binary >= kLimit || e.binary <= -kLimit)
                    return;
                units += static_cast<__int128>(e.units) * factor;
                nanos += e.nanos * factor;
                binary += e.binary * factor;
            }
            sqlitegroups::ExactSum out;
            if (units > INT64_MAX || units < INT64_MIN) {
                nanos += units * 100000; // units leaving 64 bits join the nanos, as the sums do
                units = 0;
            }
            if (nanos >= kLimit || nanos <= -kLimit || binary >= kLimit || binary <= -kLimit)
                return;
            out.units = static_cast<std::int64_t>(units);
            out.nanos = nanos;
            out.binary = binary;
            exact[size_t(d.sum)] = out;
            held[size_t(d.sum)] = 1;
            values[size_t(d.sum)] = double(out.units) / sqlitegroups::GroupingSums::kUnitsPerOne
                + double(out.nanos) / 1e9 + double(out.binary) * 0x1p-64;
        }
    };
    void add(int g, const Row &row)
    {
        sqlitegroups::GroupingSums &b = block(g);
        const size_t first = at(g, 0);
        for (int j = 0; j < sumCount; ++j) {
            if (row.held[size_t(j)])
                b.add(first + size_t(j), row.exact[size_t(j)]);
            else
                b.add(first + size_t(j), row.values[size_t(j)]);
        }
    }
    // Group g's sums made those of its children `first` to `last`.
    void sumChildren(int g, const int *first, const int *last)
    {
        sqlitegroups::GroupingSums &b = block(g);
        for (int j = 0; j < sumCount; ++j) {
            const size_t to = at(g, j);
            b.reset(to);
            for (const int *c = first; c != last; ++c)
                b.add(to, block(*c), at(*c, j));
        }
    }
    // `hashed`: v.hash is its label's already.
    int addValue(Value v, bool hashed = false)
    {
        if (!hashed)
            v.hash = qHash(v.label);
        values.push_back(std::move(v));
        return int(values.size()) - 1;
    }
    // The child of `under` labelled as values[v] (v < 0: as *fresh, a value
    // kept only when the child is new, its hash its label's already when
    // `hashed`), made when there is none.
    int childOf(int under, int v, Value *fresh, bool hashed = false)
    {
        if (v < 0 && !hashed)
            fresh->hash = qHash(fresh->label);
        const Value &val = v >= 0 ? values[size_t(v)] : *fresh;
        const auto same = [&](int g) {
            const int gv = value[size_t(g)];
            return gv == v || (values[size_t(gv)].hash == val.hash && values[size_t(gv)].label == val.label);
        };
        const size_t u = size_t(under);
        const bool listed = m_kids[u] <= kListed;
        if (listed) {
            for (int g = m_firstChild[u]; g != 0; g = m_nextSibling[size_t(g)])
                if (same(g))
                    return g;
        } else {
            for (size_t i = slotOf(val.hash, under); m_slots[i] != 0; i = (i + 1) & m_mask)
                if (parent[size_t(m_slots[i])] == under && same(m_slots[i]))
                    return m_slots[i];
        }
        if (v < 0) {
            values.push_back(std::move(*fresh));
            v = int(values.size()) - 1;
        }
        const int g = newGroup(under, v);
        m_nextSibling[size_t(g)] = m_firstChild[u];
        m_firstChild[u] = g;
        if (!listed) {
            put(g);
        } else if (++m_kids[u] > kListed) {
            // Many children: from now on they are found in the table.
            for (int c = g; c != 0; c = m_nextSibling[size_t(c)])
                put(c);
        }
        return g;
    }
    // Lists each group's children, in the order they were made.
    void listChildren()
    {
        childStart.assign(size_t(count()) + 1, 0);
        childCount.assign(size_t(count()), 0);
        for (int g = 1; g < count(); ++g)
            ++childStart[size_t(parent[size_t(g)]) + 1];
        for (size_t g = 1; g < childStart.size(); ++g)
            childStart[g] += childStart[g - 1];
        children.assign(size_t(count()), 0);
        for (int g = 1; g < count(); ++g) {
            const size_t p = size_t(parent[size_t(g)]);
            children[size_t(childStart[p] + childCount[p]++)] = g;
        }
        std::vector<int>().swap(m_slots);
        std::vector<int>().swap(m_firstChild);
        std::vector<int>().swap(m_nextSibling);
        std::vector<quint8>().swap(m_kids);
    }
    // Group g's children (after listChildren).
    int *childrenOf(int g) { return children.data() + childStart[size_t(g)]; }
    const int *childrenOf(int g) const { return children.data() + childStart[size_t(g)]; }

private:
    static constexpr int kListed = 16; // children found by their list up to this many
    static constexpr size_t kBlockBits = 12, kBlockMask = (size_t(1) << kBlockBits) - 1;

    sqlitegroups::GroupingSums &block(int g) { return *m_sums[size_t(g) >> kBlockBits]; }
    const sqlitegroups::GroupingSums &block(int g) const { return *m_sums[size_t(g) >> kBlockBits]; }
    size_t at(int g, int j) const { return (size_t(g) & kBlockMask) * size_t(sumCount) + size_t(j); }
    int newGroup(int under, int v)
    {
        const size_t g = parent.size();
        if ((g & kBlockMask) == 0) {
            // A block's sums made at once for all its groups.
            m_sums.push_back(std::make_unique<sqlitegroups::GroupingSums>());
            m_sums.back()->reserve((kBlockMask + 1) * size_t(sumCount));
            m_sums.back()->grow((kBlockMask + 1) * size_t(sumCount));
        }
        parent.push_back(under);
        value.push_back(v);
        m_firstChild.push_back(0);
        m_nextSibling.push_back(0);
        m_kids.push_back(0);
        return int(g);
    }
    size_t slotOf(size_t hash, int under) const
    {
        return (((hash ^ (size_t(under) * 0x9E3779B97F4A7C15ull)) * 0xFF51AFD7ED558CCDull) >> 16) & m_mask;
    }
    // Group g into the table of children (of a parent with many of them).
    void put(int g)
    {
        if ((m_tabled + 1) * 2 > m_slots.size())
            grow();
        size_t i = slotOf(values[size_t(value[size_t(g)])].hash, parent[size_t(g)]);
        while (m_slots[i] != 0)
            i = (i + 1) & m_mask;
        m_slots[i] = g;
        ++m_tabled;
    }
    void grow()
    {
        std::vector<int> old(std::max<size_t>(1024, m_slots.size() * 2), 0);
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const int g : old) {
            if (g == 0)
                continue;
            size_t i = slotOf(values[size_t(value[size_t(g)])].hash, parent[size_t(g)]);
            while (m_slots[i] != 0)
                i = (i + 1) & m_mask;
            m_slots[i] = g;
        }
    }
    std::vector<std::unique_ptr<sqlitegroups::GroupingSums>> m_sums; // blocks of 2^kBlockBits groups' sums
    // While reading: each group's first child and next sibling (0: none;
    // group 0 is nobody's child), its number of children, and the table of
    // the children of groups with many.
    std::vector<int> m_firstChild, m_nextSibling;
    std::vector<quint8> m_kids; // up to kListed + 1
    std::vector<int> m_slots;
    size_t m_mask = 0, m_tabled = 0;
};

// The steps of reading one row into the groups: the row's keys read as
// formulas ask for them, the conditions the database could not apply, and
// each level's group, worked out once for rows with the same keys.
class ReportBuilder::RowGrouper : private FormulaRow {
public:
    RowGrouper(ReportBuilder &b, ReportRows &rows, GroupTree &tree) : m_b(b), m_rows(rows), m_tree(tree)
    {
        m_keys.resize(b.m_keys.size());
        m_keyRead.resize(b.m_keys.size());
        m_ctx = m_b.makeContext([this](const QString &table, const QString &field, bool *found) {
            *found = table == kDayTable;
            if (*found)
                return QVariant(QDate::fromString(field, Qt::ISODate));
            const int index = keyIndex(table, field);
            *found = index >= 0;
            return *found ? key(index) : QVariant();
        });
        // Each field reference read at its key's position (the day of a
        // daily report's row is a constant).
        const CompiledFormula::FieldSlot slot = [this](const Node &field, QVariant *constant) {
            if (field.name == kDayTable) {
                *constant = QDate::fromString(field.field, Qt::ISODate);
                return CompiledFormula::kConstantField;
            }
            const int index = keyIndex(field.name, field.field);
            return index >= 0 ? index : CompiledFormula::kUnknownField;
        };
        m_alone = true;
        for (const NodePtr &r : b.m_residual)
            m_residual.append(compiled(b.inlined(r), slot, &m_residualReads));
        for (const NodePtr &level : b.m_levels)
            m_levels.append(compiled(b.inlined(level), slot, &m_levelReads.emplace_back()));
        m_pendingKey.resize(size_t(m_levels.size()));
        m_lastPlaced.resize(size_t(m_levels.size()));
        setUpMemos();
    }

    // Room for the values of `rows` rows in each level's memo, made at once.
    void reserve(size_t rows)
    {
        for (LevelMemo &memo : m_memos) {
            if (memo.usable) {
                memo.index.reserve(rows);
                memo.values.reserve(rows);
            }
        }
    }

    int levels() const { return m_levels.size(); }
    // A new row: none of its keys read yet.
    void nextRow() { m_keyRead.fill(0); }

    // Whether the row passes the conditions the database could not apply;
    // false on a formula's failure.
    bool keep(bool *kept, BuildError *error)
    {
        *kept = true;
        for (const CompiledFormula &r : m_residual) {
            FormulaError fe;
            PhaseClock clock(m_b.m_phases);
            const QVariant v = r.evaluate(m_ctx, &fe, this);
            clock.lap(&BuildPhases::formulas);
            if (fe.isSet())
                return m_b.formulaFail(error, QString(), fe);
            *kept = *kept && truthValue(v);
        }
        return true;
    }

    // The row's group at level l, under group `under`, made when new.
    bool groupAt(int l, int under, int *group, BuildError *error)
    {
        LevelMemo &memo = m_memos[size_t(l)];
        size_t hash = 0;
        Remembered *known = memo.usable ? memo.remembered(m_rows, m_memoKey, &hash) : nullptr;
        if (!known) {
            FormulaError fe;
            PhaseClock clock(m_b.m_phases);
            m_fresh.sortKey = m_levels.at(l).evaluate(m_ctx, &fe, this);
            clock.lap(&BuildPhases::formulas);
            if (fe.isSet())
                return m_b.formulaFail(error, QString(), fe);
            m_fresh.label = m_b.m_levelMonth.value(l) ? monthText(m_fresh.sortKey) : valueToText(m_fresh.sortKey);
            memo.forgetIfUseless();
            m_computed = Remembered{memo.usable ? m_tree.addValue(std::move(m_fresh)) : -1, -1, -1};
            known = memo.usable ? memo.remember(m_memoKey, hash, m_computed) : &m_computed;
        }
        if (known->parent != under) {
            known->parent = under;
            known->group = m_tree.childOf(under, known->value, &m_fresh);
        }
        *group = known->group;
        return true;
    }

    // Whether the formulas may be worked out on other threads: each reads
    // nothing but the row's keys and constants (readsOnlyItsRow).
    bool standsAlone() const { return m_alone; }

    // Rows read on this thread whose formulas are worked out on another:
    // each row's sums, for each level the value remembered for its keys or
    // the one worked out, and the keys the formulas read, as read.
    struct Batch {
        static constexpr int kRows = 256;
        struct Level {
            // Its value remembered (`value`, at `memo` in the level's memo),
            // worked out into `fresh`, or that of the last row worked out
            // before it (the same keys: an article's months one after the
            // other, the first not remembered yet).
            enum How : quint8 { Remembered, WorkedOut, AsBefore };
            How how = Remembered;
            int value = -1;
            int memo = -1;
        };
        Batch(int sums, int keys, int levels) : keyCount(keys), levelCount(levels)
        {
            rows.reserve(kRows);
            for (int r = 0; r < kRows; ++r)
                rows.emplace_back(sums);
            keyValues.resize(size_t(kRows * keys));
            keyRead.assign(size_t(kRows * keys), 0);
            keyAt.resize(size_t(kRows * keys));
            this->levels.resize(size_t(kRows * levels));
            memoKeys.resize(size_t(kRows * levels));
            memoHashes.resize(size_t(kRows * levels));
            fresh.resize(size_t(kRows * levels));
            kept.assign(kRows, 1);
        }
        void clear()
        {
            count = 0;
            worked = 0;
            failedRow = -1;
            error = FormulaError();
            std::fill(keyRead.begin(), keyRead.end(), 0);
            keyBytes.truncate(0);
        }
        bool full() const { return count == kRows; }
        size_t at(int r, int l) const { return size_t(r * levelCount + l); }

        int count = 0;
        int worked = 0; // rows with a level to work out
        int keyCount, levelCount;
        std::vector<GroupTree::Row> rows;
        std::vector<QVariant> keyValues;  // row by row, key by key
        std::vector<char> keyRead;        // 0: not read, 1: as read, 2: normalised, 3: in keyBytes
        std::vector<qsizetype> keyAt;     // where a key in keyBytes starts
        QByteArray keyBytes;              // keys as ReportRows::appendValue() writes them
        std::vector<Level> levels;        // row by row, level by level
        std::vector<QByteArray> memoKeys; // the keys' bytes of a level worked out
        std::vector<size_t> memoHashes;   // and their hash
        std::vector<GroupTree::Value> fresh;
        std::vector<char> kept;
        int failedRow = -1; // the row whose formula failed (the batch ends there)
        FormulaError error;
    };
    Batch newBatch() const { return Batch(m_tree.sumCount, m_b.m_keys.size(), m_levels.size()); }

    // The current row into the batch: its sums, each level's value where
    // its keys' is remembered, the keys the rest read.
    void collect(Batch &b, int exactFirst)
    {
        const int r = b.count++;
        b.kept[size_t(r)] = 1;
        bool worked = !m_residual.isEmpty();
        copyKeys(b, r, m_residualReads);
        for (int l = 0; l < m_levels.size(); ++l) {
            Batch::Level &e = b.levels[b.at(r, l)];
            LevelMemo &memo = m_memos[size_t(l)];
            QByteArray &pending = m_pendingKey[size_t(l)];
            if (memo.usable) {
                memo.keyOf(m_rows, m_memoKey);
                // (Only where every row read is placed: the row it refers to.)
                if (m_residual.isEmpty() && !pending.isNull() && m_memoKey == pending) {
                    e.how = Batch::Level::AsBefore;
                    continue;
                }
            }
            size_t hash = 0;
            const Remembered *known = memo.usable ? memo.remembered(m_memoKey, &hash) : nullptr;
            e.how = known ? Batch::Level::Remembered : Batch::Level::WorkedOut;
            if (known) {
                e.value = known->value;
                e.memo = int(known - memo.values.data());
                continue;
            }
            worked = true;
            if (memo.usable) {
                QByteArray &key = b.memoKeys[b.at(r, l)];
                key.truncate(0);
                key.append(QByteArrayView(m_memoKey));
                b.memoHashes[b.at(r, l)] = hash;
                pending.truncate(0);
                pending.append(QByteArrayView(m_memoKey));
            }
            copyKeys(b, r, m_levelReads[size_t(l)]);
        }
        b.rows[size_t(r)].read(m_rows, m_b.m_keys.size(), exactFirst, m_b.m_derivedSums);
        b.worked += worked;
    }

    // The batch's conditions and levels worked out, row by row as keep()
    // and groupAt() work them out, up to the first failure. Reads only the
    // compiled formulas and the batch: several batches are worked out at
    // once, each on a thread.
    void workOut(Batch &b) const
    {
        for (int r = 0; r < b.count; ++r) {
            BatchRow row(b, r, m_rows);
            FormulaError fe;
            bool kept = true;
            for (const CompiledFormula &f : m_residual) {
                const QVariant v = f.evaluate(m_ctx, &fe, &row);
                if (fe.isSet())
                    return failAt(b, r, fe);
                kept = kept && truthValue(v);
            }
            b.kept[size_t(r)] = kept;
            for (int l = 0; kept && l < m_levels.size(); ++l) {
                if (b.levels[b.at(r, l)].how != Batch::Level::WorkedOut)
                    continue;
                GroupTree::Value &v = b.fresh[b.at(r, l)];
                v.sortKey = m_levels.at(l).evaluate(m_ctx, &fe, &row);
                if (fe.isSet())
                    return failAt(b, r, fe);
                v.label = m_b.m_levelMonth.value(l) ? monthText(v.sortKey) : valueToText(v.sortKey);
                v.hash = qHash(v.label);
            }
        }
    }

    // The batch's rows into their groups, in their order; false at the
    // failure of a row's formula.
    bool place(Batch &b, BuildError *error)
    {
        for (int r = 0; r < b.count; ++r) {
            if (r == b.failedRow)
                return m_b.formulaFail(error, QString(), b.error);
            if (!b.kept[size_t(r)])
                continue;
            const GroupTree::Row &row = b.rows[size_t(r)];
            int group = 0;
            for (int l = 0; l < m_levels.size(); ++l) {
                group = placeAt(b, r, l, group);
                m_tree.add(group, row);
            }
            m_tree.add(0, row);
        }
        return true;
    }

private:
    // The keys `which` of row r read into the batch (those not read yet):
    // as their bytes where the rows have them, made values on the thread
    // that works the row out.
    void copyKeys(Batch &b, int r, const std::vector<int> &which)
    {
        for (const int k : which) {
            const size_t i = size_t(r * b.keyCount + k);
            if (b.keyRead[i])
                continue;
            b.keyAt[i] = b.keyBytes.size();
            if (m_rows.appendValue(k, &b.keyBytes)) {
                b.keyRead[i] = 3;
            } else {
                b.keyValues[i] = m_rows.value(k);
                b.keyRead[i] = 1;
            }
        }
    }
    static void failAt(Batch &b, int r, const FormulaError &fe)
    {
        b.failedRow = r;
        b.error = fe;
    }
    // A batch's row as its formulas read it: each key made a value and
    // normalised the first time it is asked for.
    class BatchRow : public FormulaRow {
    public:
        BatchRow(Batch &b, int r, const ReportRows &rows) : m_b(b), m_rows(rows), m_first(size_t(r * b.keyCount)) {}
        const QVariant &value(int slot) override
        {
            const size_t i = m_first + size_t(slot);
            if (m_b.keyRead[i] == 3) {
                qsizetype at = m_b.keyAt[i];
                m_b.keyValues[i] = normalise(m_rows.valueAt(m_b.keyBytes, &at));
                m_b.keyRead[i] = 2;
            } else if (m_b.keyRead[i] == 1) {
                m_b.keyValues[i] = normalise(m_b.keyValues[i]);
                m_b.keyRead[i] = 2;
            }
            return m_b.keyValues[i];
        }

    private:
        Batch &m_b;
        const ReportRows &m_rows;
        size_t m_first;
    };
    // Row r's group at level l under `under`: the value remembered, or the
    // one worked out (remembered now, unless a row before it in the batches
    // under way was remembered with the same keys meanwhile), or that of the
    // last row worked out.
    int placeAt(Batch &b, int r, int l, int under)
    {
        const Batch::Level &e = b.levels[b.at(r, l)];
        GroupTree::Value &fresh = b.fresh[b.at(r, l)];
        LevelMemo &memo = m_memos[size_t(l)];
        Placed &last = m_lastPlaced[size_t(l)];
        Remembered *known = nullptr;
        int value = e.value;
        if (e.how == Batch::Level::AsBefore) {
            value = last.value;
            if (memo.usable && last.memo >= 0)
                known = &memo.values[size_t(last.memo)];
        } else if (e.how == Batch::Level::Remembered) {
            // A memo forgotten since keeps no place: the value stays.
            if (memo.usable)
                known = &memo.values[size_t(e.memo)];
        } else if (!memo.usable || !(known = memo.find(b.memoKeys[b.at(r, l)], &b.memoHashes[b.at(r, l)]))) {
            memo.forgetIfUseless();
            value = -1;
            if (memo.usable) {
                value = m_tree.addValue(std::move(fresh), true);
                known = memo.remember(b.memoKeys[b.at(r, l)], b.memoHashes[b.at(r, l)], Remembered{value, -1, -1});
            }
        }
        int group;
        if (!known) {
            group = m_tree.childOf(under, value, &fresh, true);
        } else {
            if (known->parent != under) {
                known->parent = under;
                known->group = m_tree.childOf(under, known->value, &fresh, true);
            }
            group = known->group;
        }
        if (e.how == Batch::Level::WorkedOut)
            last = Placed{m_tree.value[size_t(group)], known ? int(known - memo.values.data()) : -1};
        return group;
    }

    // A formula compiled, the keys it reads added to *reads (once each).
    CompiledFormula compiled(const NodePtr &tree, const CompiledFormula::FieldSlot &slot, std::vector<int> *reads)
    {
        QStringList fields;
        collectFields(tree, &fields);
        for (const QString &ref : fields) {
            const int dot = ref.lastIndexOf(QLatin1Char('.'));
            const int k = ref.left(dot) == kDayTable ? -1 : keyIndex(ref.left(dot), ref.mid(dot + 1));
            if (k >= 0 && std::find(reads->begin(), reads->end(), k) == reads->end())
                reads->push_back(k);
        }
        CompiledFormula f(tree, slot);
        m_alone = m_alone && f.readsOnlyItsRow();
        return f;
    }

    // The row's key i as a value, read from the row the first time a
    // formula asks for it: rows whose levels are remembered read none.
    const QVariant &value(int slot) override { return key(slot); }
    const QVariant &key(int i)
    {
        if (!m_keyRead[i]) {
            m_keys[i] = normalise(m_rows.value(i));
            m_keyRead[i] = 1;
        }
        return m_keys[i];
    }

    // Which key a field reference reads (-1: none), looked up once per
    // reference.
    int keyIndex(const QString &table, const QString &field)
    {
        const QString ref = table.toLower() + QLatin1Char('.') + field.toLower();
        auto it = m_keyOfField.constFind(ref);
        if (it == m_keyOfField.constEnd()) {
            QString sql, alias, message;
            int index = -1;
            if (m_b.resolveField(table, field, &sql, &alias, &message)) {
                const QString key = alias + QLatin1Char('.') + field.toLower();
                for (int i = 0; i < m_b.m_keys.size() && index < 0; ++i)
                    if (m_b.m_keys.at(i).key == key)
                        index = i;
            }
            it = m_keyOfField.insert(ref, index);
        }
        return *it;
    }

    // A level reads only grouping keys (and constants): rows with the same
    // values of the keys it reads share its value, worked out once.
    void setUpMemos()
    {
        m_memos.resize(size_t(m_levels.size()));
        for (int l = 0; l < m_levels.size(); ++l) {
            QStringList fields;
            m_b.collectAllFields(m_b.m_levels.at(l), &fields);
            for (const QString &ref : fields) {
                const int dot = ref.lastIndexOf(QLatin1Char('.'));
                if (ref.left(dot) == kDayTable)
                    continue;
                const int k = keyIndex(ref.left(dot), ref.mid(dot + 1));
                if (k < 0) {
                    m_memos[size_t(l)].usable = false;
                    break;
                }
                if (!m_memos[size_t(l)].keys.contains(k))
                    m_memos[size_t(l)].keys.append(k);
            }
        }
    }

    // Each value remembered, the group it last went to and under which parent.
    struct Remembered {
        int value = -1;
        int parent = -1, group = -1;
    };
    // A level's values by the bytes of the keys it reads. Rows of one group
    // come one after the other (an article's months, a currency's
    // articles): the row's keys are first compared with the last row's,
    // the table searched only when they differ. Value i is the table's key i.
    struct LevelMemo {
        QVector<int> keys;
        bool usable = true;
        KeyTable index; // the keys' bytes -> values
        std::vector<Remembered> values;
        int last = -1;
        qint64 looked = 0, found = 0;
        qsizetype limit = kMemoCheck;

        // The value remembered for the row's keys (read into *key), or
        // nullptr; *hash as find() leaves it.
        Remembered *remembered(const ReportRows &rows, QByteArray &key, size_t *hash)
        {
            keyOf(rows, key);
            return remembered(key, hash);
        }
        // The row's keys' bytes into *key.
        void keyOf(const ReportRows &rows, QByteArray &key) const
        {
            key.truncate(0);
            for (int k : keys)
                rows.appendKey(k, &key);
        }
        Remembered *remembered(QByteArrayView key, size_t *hash)
        {
            ++looked;
            Remembered *known = find(key, hash);
            if (known)
                ++found;
            return known;
        }
        // The value remembered for the keys' bytes, or nullptr. *hash is the
        // key's hash, or 0: worked out here when the table is searched.
        Remembered *find(QByteArrayView key, size_t *hash)
        {
            if (last < 0 || index.key(last) != key) {
                if (*hash == 0)
                    *hash = KeyTable::hashOf(key);
                const int hit = index.find(key, *hash);
                if (hit < 0)
                    return nullptr;
                last = hit;
            }
            return &values[size_t(last)];
        }
        // `hash`: the key's, or 0.
        Remembered *remember(QByteArrayView key, size_t hash, const Remembered &r)
        {
            values.push_back(r);
            last = index.add(key, hash != 0 ? hash : KeyTable::hashOf(key));
            return &values.back();
        }
        // A level whose rows rarely repeat stops remembering, checked each
        // time the memo doubles from kMemoCheck values on: rows may come in
        // an order where every value is new at first (a monthly detail's
        // rows come month by month, each month naming every article once),
        // so a level is judged only once it has more values than such a pass
        // brings.
        void forgetIfUseless()
        {
            if (!usable || qsizetype(values.size()) < limit)
                return;
            if (found < looked / 4) {
                usable = false;
                index.clear();
                std::vector<Remembered>().swap(values);
                last = -1;
            } else {
                limit *= 2;
            }
        }
    };
    static constexpr qsizetype kMemoCheck = 1 << 18;

    ReportBuilder &m_b;
    ReportRows &m_rows;
    GroupTree &m_tree;
    QVector<QVariant> m_keys;
    QVector<char> m_keyRead;
    QHash<QString, int> m_keyOfField;
    // Named formulas and parameters the trees could not hold in place (a
    // formula nested too deep), and the fields they read by name.
    EvalContext m_ctx;
    QVector<CompiledFormula> m_residual, m_levels; // their formulas and parameters in place
    std::vector<int> m_residualReads;              // the keys the conditions read
    std::vector<std::vector<int>> m_levelReads;    // the keys each level reads
    // Batches: each level's keys of the last row read that was not
    // remembered, and the value the last row worked out got, and where.
    std::vector<QByteArray> m_pendingKey;
    struct Placed {
        int value = -1, memo = -1;
    };
    std::vector<Placed> m_lastPlaced;
    bool m_alone = true; // standsAlone()
    std::vector<LevelMemo> m_memos;
    QByteArray m_memoKey;
    Remembered m_computed;
    GroupTree::Value m_fresh; // a level's value worked out for this row alone
};

// The report of the request: its rows read and summed into the groups of
// its levels, ordered and cut to the TOP, then its lines and charts.
bool ReportBuilder::build(ReportConnection *connection, RenderedReport *out, BuildError *error)
{
    PhaseClock clock(m_phases);
    if (!plan(error, connection))
        return false;
    m_selection.reset(); // planned: its terms are in the statement now
    std::unique_ptr<ReportRows> rows;
    bool exact = false;
    if (!openRows(connection, &rows, &exact, error))
        return false;
    clock.lap(&BuildPhases::statement);
    int sumCount = 0;
    for (const ActiveColumn &c : m_columns)
        sumCount = qMax(sumCount, c.sumIndex + 1);
    GroupTree tree(sumCount);
    if (!readRows(*rows, exact, &tree, error))
        return false;
    rows.reset();
    clock.restart();
    arrangeGroups(tree);
    clock.lap(&BuildPhases::grouping);
    RenderedReport r;
    if (!writeHeading(&r, error))
        return false;
    writeLines(tree, &r);
    if (!addCharts(tree, &r, error))
        return false;
    *out = r;
    clock.lap(&BuildPhases::lines);
    return true;
}

// The statement's rows: grouped by the connection and joined, or the one
// statement.
bool ReportBuilder::openRows(ReportConnection *connection, std::unique_ptr<ReportRows> *rows, bool *exact,
                             BuildError *error)
{
    QString dbError;
    const bool grouped = groupFirstStage(connection, &dbError);
    *exact = grouped && m_exactSums;
    if (!dbError.isEmpty())
        return fail(error, err::DataError, dbError);
    if (grouped && m_exactSums)
        *rows = connection->openGroupedRows(kGroupTable, m_groupedSql, m_groupedParams, &dbError);
    else
        *rows = grouped ? connection->openRows(m_groupedSql, m_groupedParams, &dbError)
                        : connection->openRows(m_sql, m_params, &dbError);
    if (!*rows)
        return fail(error, err::DataError, dbError);
    return true;
}

// Every row kept by the conditions the database could not apply, summed
// into its group at each level and into the whole report's.
bool ReportBuilder::readRows(ReportRows &rows, bool exact, GroupTree *tree, BuildError *error)
{
    PhaseClock whole(m_phases), reading(m_phases);
    const qint64 formulasBefore = m_phases ? m_phases->formulas : 0;
    RowGrouper grouper(*this, rows, *tree);
    // Room for the groups the plan expects (its estimate of the rows and a
    // quarter more, bounded) made before the rows come: no array moved
    // and written again as they grow, and pages reserved but never written
    // take no memory.
    if (m_plannedRows > 0) {
        const size_t expected = size_t(std::min<qint64>(m_plannedRows + m_plannedRows / 4, kReservedGroups));
        tree->reserve(expected);
        grouper.reserve(expected);
    }
    const int keyCount = m_keys.size();
    GroupTree::Row row(tree->sumCount);
    // The rows' share (their steps, their sums) timed apart; the grouping's is
    // what the loop took besides them and the formulas.
    const auto nextRow = [&] {
        reading.restart();
        const bool more = rows.next();
        reading.lap(&BuildPhases::rows);
        return more;
    };
    const auto finish = qScopeGuard([&] {
        if (m_phases)
            m_phases->grouping += whole.elapsed() - (reading.laps() + m_phases->formulas - formulasBefore);
    });
    bool oneByOne = true;
    if (grouper.standsAlone()
        && !readInBatches(rows, grouper, exact ? keyCount + tree->sumCount : -1, nextRow, &oneByOne, error))
        return false;
    while (oneByOne && nextRow()) {
        grouper.nextRow();
        bool kept = false;
        if (!grouper.keep(&kept, error))
            return false;
        if (!kept)
            continue;
        reading.restart();
        row.read(rows, keyCount, exact ? keyCount + tree->sumCount : -1, m_derivedSums);
        reading.lap(&BuildPhases::rows);
        int group = 0;
        for (int l = 0; l < grouper.levels(); ++l) {
            if (!grouper.groupAt(l, group, &group, error))
                return false;
            tree->add(group, row);
        }
        tree->add(0, row);
    }
    if (!rows.error().isEmpty())
        return fail(error, err::DataError, rows.error());
    return true;
}

// The rows read here in batches, their formulas worked out on the builder's
// threads, a batch at a time, while the next rows are read; each batch's
// rows placed in their groups in their turn, in the rows' order (the sums
// added as one after the other). A few batches are under way at most.
bool ReportBuilder::readInBatches(ReportRows &rows, RowGrouper &grouper, int exactFirst,
                                  const std::function<bool()> &nextRow, bool *oneByOne, BuildError *error)
{
    *oneByOne = false;
    using Batch = RowGrouper::Batch;
    OrderedWork<Batch> work(builderThreads(), [&grouper](Batch &b) { grouper.workOut(b); });
    const size_t ahead = work.capacity();
    std::vector<Batch> spare; // placed, to be filled again
    const auto newBatch = [&] {
        if (spare.empty())
            return grouper.newBatch();
        Batch b = std::move(spare.back());
        spare.pop_back();
        b.clear();
        return b;
    };
    // The formulas' time is what this thread waits for them.
    // Rows placed since the batches were last judged, and of them those that
    // had a level worked out.
    qint64 placedRows = 0, workedRows = 0;
    const auto placeOldest = [&] {
        PhaseClock waiting(m_phases);
        Batch b = work.take();
        waiting.lap(&BuildPhases::formulas);
        const bool placed = grouper.place(b, error);
        placedRows += b.count;
        workedRows += b.worked;
        spare.push_back(std::move(b));
        return placed;
    };
    Batch batch = newBatch();
    while (nextRow()) {
        grouper.collect(batch, exactFirst);
        if (!batch.full())
            continue;
        // Where few of the rows placed since the batches were last judged
        // needed a formula (their levels remembered: an article's months one
        // after the other, the months after the first of a monthly
        // summary), the batches cost more than the formulas they spare this
        // thread: the rest is read one by one, once the rows read are placed.
        if (placedRows >= kBatchesJudged * Batch::kRows) {
            if (workedRows * 2 < placedRows) {
                *oneByOne = true;
                break;
            }
            placedRows = workedRows = 0;
        }
        if (work.pending() >= ahead && !placeOldest())
            return false;
        work.give(std::move(batch));
        batch = newBatch();
    }
    if (batch.count > 0) {
        if (work.pending() >= ahead && !placeOldest())
            return false;
        work.give(std::move(batch));
    }
    while (work.pending() > 0)
        if (!placeOldest())
            return false;
    if (!rows.error().isEmpty())
        return fail(error, err::DataError, rows.error());
    return true;
}

namespace {

// A text with its days ("30/12/2024") and months ("1/2025") written year
// first ("2024-12-30", "2025-01"), so that texts compare by date where they
// hold one. Other numbers with slashes are left as they are.
QString datesInSortOrder(const QString &text)
{
    if (!text.contains(QLatin1Char('/')))
        return text;
    static const QRegularExpression fecha(QStringLiteral("(?<![\\d/])(?:(\\d{1,2})/)?(\\d{1,2})/(\\d{4})(?![\\d/])"));
    QString out;
    qsizetype last = 0;
    auto it = fecha.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int month = m.captured(2).toInt();
        const int day = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
        if (month < 1 || month > 12 || day < 1 || day > 31)
            continue;
        out += QStringView(text).mid(last, m.capturedStart(0) - last);
        out += m.captured(3) + QLatin1Char('-') + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
        if (!m.captured(1).isEmpty())
            out += QLatin1Char('-') + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
        last = m.capturedEnd(0);
    }
    if (last == 0)
        return text;
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

// Order, TOP and totals of what is shown.
void ReportBuilder::arrangeGroups(GroupTree &tree)
{
    tree.listChildren();
    const int depth = m_levels.size();
    // Texts as compareValues() compares them (case aside, trailing blanks
    // ignored), made once per value; a day or month joined into a text key
    // ("2 SUCURSAL ROSARIO 30/12/2024", "1/2025") sorts by date.
    std::vector<QString> sortTexts(tree.values.size());
    std::vector<char> sortTextMade(tree.values.size(), 0);
    const auto sortText = [&](int g) -> const QString & {
        const size_t v = size_t(tree.value[size_t(g)]);
        if (!sortTextMade[v]) {
            QString t = tree.values[v].sortKey.toString();
            while (t.endsWith(QLatin1Char(' ')))
                t.chop(1);
            sortTexts[v] = datesInSortOrder(t);
            sortTextMade[v] = 1;
        }
        return sortTexts[v];
    };
    std::vector<double> sums(size_t(tree.sumCount));
    std::function<void(int, int)> arrange = [&](int n, int d) {
        int *first = tree.childrenOf(n), *last = first + tree.childCount[size_t(n)];
        const bool texts = std::all_of(first, last, [&](int c) {
            return tree.sortKey(c).typeId() == QMetaType::QString && !tree.sortKey(c).isNull();
        });
        auto byKey = [&](int a, int b) {
            if (texts)
                return sortText(a).compare(sortText(b), Qt::CaseInsensitive) < 0;
            bool comparable = false;
            const int c = compareValues(tree.sortKey(a), tree.sortKey(b), &comparable);
            return comparable ? c < 0 : tree.label(a) < tree.label(b);
        };
        if (m_sortColumn >= 0) {
            // Each child's value worked out once, then sorted by it.
            std::vector<std::pair<double, int>> keyed;
            keyed.reserve(size_t(last - first));
            for (const int *c = first; c != last; ++c) {
                tree.sumsOf(*c, sums.data());
                keyed.push_back({columnValue(sums.data(), m_sortColumn), *c});
            }
            auto byValue = [&](const std::pair<double, int> &a, const std::pair<double, int> &b) {
                const double x = a.first, y = b.first;
                // A blank value (no percentage) comes after every figure, in
                // either order.
                if (std::isnan(x) || std::isnan(y)) {
                    if (std::isnan(x) != std::isnan(y))
                        return std::isnan(y);
                    return byKey(a.second, b.second);
                }
                if (x != y)
                    return m_def.sortDescending ? x > y : x < y;
                return byKey(a.second, b.second);
            };
            std::stable_sort(keyed.begin(), keyed.end(), byValue);
            for (size_t i = 0; i < keyed.size(); ++i)
                first[i] = keyed[i].second;
        } else if (!std::is_sorted(first, last, byKey)) {
            // Groups mostly come in their keys' order (the rows do).
            std::stable_sort(first, last, byKey);
        }
        if (d == depth - 1 && m_top > 0 && int(last - first) > m_top) {
            last = first + m_top;
            tree.childCount[size_t(n)] = m_top;
        }
        if (d < depth - 1 || (m_top > 0 && d == depth - 1)) {
            if (d < depth - 1)
                for (const int *c = first; c != last; ++c)
                    arrange(*c, d + 1);
            tree.sumChildren(n, first, last);
        }
    };
    if (depth > 0)
        arrange(0, 0);
}

AmountText::AmountText()
{
    const QString group = m_locale.groupSeparator(), point = m_locale.decimalPoint(), minus = m_locale.negativeSign();
    m_fast = group.size() <= 1 && point.size() == 1 && minus.size() == 1 && m_locale.zeroDigit() == QLatin1String("0");
    if (!m_fast)
        return;
    m_group = group.isEmpty() ? QChar() : group.at(0);
    m_point = point.at(0);
    m_minus = minus.at(0);
    for (const double probe : {0.0, 1.0, -1.0, 0.5, 12.34, 123.456, 1234.5, -1234.5, 12345.678, 123456.7, 1234567.891,
                               -98765432.1, 999999.999, 1e14 + 0.5})
        m_fast = m_fast && text(probe) == m_locale.toString(probe, 'f', 2);
}

QString AmountText::text(double v, bool quotient) const
{
    qint64 cents = 0;
    if (!std::isfinite(v) || std::abs(v) >= 1e15 || !roundedCents(v, &cents, quotient))
        return m_locale.toString(v, 'f', 2);
    return centsText(cents, v < 0);
}

QString AmountText::unitsText(qint64 units) const
{
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    quint64 cents = magnitude / 100;
    const quint64 rest = magnitude % 100;
    if (rest > 50 || (rest == 50 && cents % 2 != 0))
        ++cents;
    return centsText(qint64(cents), units < 0);
}

namespace {

// Nanos rounded to the cent, ties to the even cent (`below`: a fraction of a
// nano beyond them), in the integers that hold them: a 64-bit integer holds
// the amounts of every day, and its division is the processor's own.
template <typename Int>
Int centsOfNanos(Int nanos, std::uint64_t below)
{
    constexpr Int kPerCent = 10000000, kHalf = kPerCent / 2;
    Int cents = nanos / kPerCent, rest = nanos % kPerCent;
    if (rest < 0) { // rounded down
        rest += kPerCent;
        --cents;
    }
    if (rest > kHalf || (rest == kHalf && (below > 0 || (cents & 1) != 0)))
        ++cents;
    return cents;
}

} // namespace

QString AmountText::exactText(const sqlitegroups::ExactSum &sum) const
{
    std::uint64_t below = 0; // in 2^-64 of a nano
    const __int128 nanos = sum.nanosBelow(&below);
    const bool small = nanos >= std::numeric_limits<qint64>::min() && nanos <= std::numeric_limits<qint64>::max();
    const __int128 cents = small ? centsOfNanos<qint64>(qint64(nanos), below) : centsOfNanos<__int128>(nanos, below);
    const __int128 magnitude = cents < 0 ? -cents : cents;
    if (magnitude > std::numeric_limits<qint64>::max() / 2)
        return m_locale.toString(double(nanos) / 1e9, 'f', 2);
    return centsText(qint64(magnitude), cents < 0);
}

QString AmountText::centsText(qint64 cents, bool negative) const
{
    // A value that rounds to no cents is written as zero, never "-0,00".
    negative = negative && cents != 0;
    if (!m_fast)
        return m_locale.toString(double(negative ? -cents : cents) / 100.0, 'f', 2);
    QChar out[32];
    QChar *p = out + 32;
    qint64 n = cents;
    *--p = QLatin1Char(char('0' + n % 10));
    n /= 10;
    *--p = QLatin1Char(char('0' + n % 10));
    n /= 10;
    *--p = m_point;
    for (int digits = 0; digits == 0 || n > 0; ++digits) {
        if (digits > 0 && digits % 3 == 0 && !m_group.isNull())
            *--p = m_group;
        *--p = QLatin1Char(char('0' + n % 10));
        n /= 10;
    }
    if (negative)
        *--p = m_minus;
    return QString(p, out + 32 - p);
}

// |v| in cents: the amount the double stands for rounded to the nearest
// cent, ties to the even cent. Amounts are decimals held as doubles, of four
// places at most: the double of an amount of half a cent (0.125, 356906.685,
// or a difference of two larger amounts) lies on it or a few units of the
// last place of the amounts it comes from below or above it, while any other
// amount is at least a hundredth of a cent away from the half. A value
// within a millionth of a unit (10^-4 cents), or eight units of its last
// place, of half a cent is half a cent; any other value rounds to the nearer
// cent. A quotient (a percentage, an amount divided by a rate) is no decimal
// of four places: 35.434999... is no half cent but a value below it, so only
// a double within eight units of its last place of half a cent (a quotient
// that is exactly half a cent, as 1.25 / 4 or an amount divided by a rate of
// 1, lies there) is a tie.
bool AmountText::roundedCents(double v, qint64 *cents, bool quotient)
{
    const double c = std::abs(v) * 100, whole = std::floor(c), fraction = c - whole;
    if (c >= 0x1p52) // no fraction of a cent left in the double
        return false;
    const double ulp = c > 0 ? std::ldexp(1.0, std::ilogb(c) - 52) : 0;
    const double tie = quotient ? 8 * ulp : std::max(8 * ulp, 1e-4);
    const qint64 below = qint64(whole);
    if (std::abs(fraction - 0.5) <= tie)
        *cents = below + (below % 2 != 0 ? 1 : 0);
    else
        *cents = below + (fraction > 0.5 ? 1 : 0);
    return true;
}

// Title, heading, column titles and page settings.
bool ReportBuilder::writeHeading(RenderedReport *out, BuildError *error)
{
    RenderedReport &r = *out;
    r.title = m_def.title;
    for (const QString &h : m_def.heading) {
        BuildError te;
        const QString text = valueToText(constantValue(h, &te)).trimmed();
        if (te.number)
            return fail(error, te.number, te.text);
        if (!text.isEmpty())
            r.heading << text;
    }
    if (r.heading.isEmpty())
        r.heading << m_def.title;
    r.labelTitle = m_labelTitle;
    for (const ActiveColumn &c : m_columns)
        if (!c.def.hidden)
            r.columnTitles << c.title;
    r.printedAt = QLocale().toString(QDateTime::currentDateTime(), QStringLiteral("dd/MM/yyyy hh:mm"));
    r.landscape = m_def.landscape || r.columnTitles.size() > 6;
    return true;
}

// A line to write: its kind and level, and the group whose label and sums
// it shows (a total of the whole report: group 0, "Total General").
struct ReportBuilder::LineJob {
    int group = 0;
    quint8 kind = ReportLine::Row;
    quint8 level = 0;
    bool named = false; // a total that names its group (a currency's)
};

// What writes a line's texts: the columns shown, the amounts' format.
struct ReportBuilder::LineTexts {
    const GroupTree &tree;
    QVector<int> shown; // the columns written, in order
    AmountText amounts;
};

// The line of `job`. A summed column's exact sum is written from it, rounded
// once; a ratio or a sum of quotients from its double. Reads the groups and
// the plan only: lines are written on several threads at once.
ReportLine ReportBuilder::lineOf(const LineTexts &texts, const LineJob &job, double *sums) const
{
    const GroupTree &tree = texts.tree;
    const int g = job.group;
    auto cells = [&](const QString &label) {
        QStringList out;
        out.reserve(texts.shown.size() + 1);
        out << label;
        tree.sumsOf(g, sums);
        for (const int i : texts.shown) {
            const ActiveColumn &c = m_columns.at(i);
            sqlitegroups::ExactSum exact;
            if (c.sumIndex >= 0 && !c.quotient && tree.exact(g, c.sumIndex, &exact)) {
                out << texts.amounts.exactText(exact);
                continue;
            }
            const double v = columnValue(sums, i);
            out << (std::isnan(v) ? QString() : texts.amounts.text(v, c.quotient));
        }
        return out;
    };
    const int d = job.level;
    switch (job.kind) {
    case ReportLine::Row: return ReportLine{ReportLine::Row, d, cells(tree.label(g))};
    case ReportLine::GroupHeader: {
        const QString title = m_levelTitles.value(d);
        const QString &label = tree.label(g);
        return ReportLine{ReportLine::GroupHeader, d, {title.isEmpty() ? label : title + QStringLiteral(": ") + label}};
    }
    case ReportLine::Subtotal:
        return ReportLine{ReportLine::Subtotal, d, cells(QStringLiteral("Total ") + tree.label(g))};
    default: break;
    }
    return ReportLine{
        ReportLine::Total, d,
        cells(job.named ? QStringLiteral("Total General ") + tree.label(g) : QStringLiteral("Total General"))};
}

namespace {

constexpr size_t kLinesPerChunk = 1024;

} // namespace

// The rows, group headers, subtotals and totals, level by level, in their
// order.
void ReportBuilder::orderLines(const GroupTree &tree, const std::function<void(const LineJob &)> &line) const
{
    const int depth = m_levels.size();
    const auto add = [&](int group, int kind, int level, bool named = false) {
        line(LineJob{group, quint8(kind), quint8(level), named});
    };
    std::function<void(int, int)> linesOf = [&](int n, int d) {
        const int *first = tree.childrenOf(n), *last = first + tree.childCount[size_t(n)];
        for (const int *c = first; c != last; ++c) {
            if (d == depth - 1) {
                add(*c, ReportLine::Row, d);
                continue;
            }
            add(*c, ReportLine::GroupHeader, d);
            linesOf(*c, d + 1);
            if (!m_levelHeaderOnly.value(d))
                add(*c, ReportLine::Subtotal, d);
        }
    };
    if (depth > 0)
        linesOf(0, 0);
    if (m_currencySplit && depth > 0) {
        // Amounts of different currencies are never added: one total per
        // currency (the outermost groups).
        const int *first = tree.childrenOf(0), *last = first + tree.childCount[0];
        for (const int *c = first; c != last; ++c)
            add(*c, ReportLine::Total, 0, true);
    } else if (!m_currencySplit) {
        add(0, ReportLine::Total, 0);
    }
}

// The report's lines (orderLines): the order
// of the lines worked out here, their texts written on the builder's threads
// a chunk at a time, each chunk appended in its turn.
void ReportBuilder::writeLines(const GroupTree &tree, RenderedReport *out)
{
    ReportLines &lines = out->lines;
    LineTexts texts{tree, {}, {}};
    for (int i = 0; i < m_columns.size(); ++i)
        if (!m_columns.at(i).def.hidden)
            texts.shown << i;
    struct Chunk {
        std::vector<LineJob> jobs;
        ReportLines::Prepared lines;
    };
    // Once the lines are packed, a chunk keeps only its packed bytes.
    std::atomic<bool> packed{lines.packed()};
    OrderedWork<Chunk> work(builderThreads(), [&](Chunk &chunk) {
        std::vector<double> sums(size_t(tree.sumCount));
        if (packed.load(std::memory_order_relaxed))
            chunk.lines.dropLines();
        for (const LineJob &job : chunk.jobs)
            chunk.lines.add(lineOf(texts, job, sums.data()));
        std::vector<LineJob>().swap(chunk.jobs);
    });
    const size_t ahead = work.capacity();
    const auto appendOldest = [&] {
        lines.append(work.take().lines);
        packed.store(lines.packed(), std::memory_order_relaxed);
    };
    Chunk chunk;
    const auto giveChunk = [&] {
        if (work.pending() >= ahead)
            appendOldest();
        work.give(std::move(chunk));
        chunk = Chunk();
    };
    // A long report's lines are packed from the first (ReportLines::expect).
    qint64 count = 0, cells = 0;
    orderLines(tree, [&](const LineJob &job) {
        ++count;
        cells += job.kind == ReportLine::GroupHeader ? 1 : 1 + texts.shown.size();
    });
    lines.expect(count, cells);
    packed.store(lines.packed(), std::memory_order_relaxed);
    orderLines(tree, [&](const LineJob &job) {
        chunk.jobs.push_back(job);
        if (chunk.jobs.size() >= kLinesPerChunk)
            giveChunk();
    });
    if (!chunk.jobs.empty())
        giveChunk();
    while (work.pending() > 0)
        appendOldest();
}

// The innermost rows of a chart's column, one per label across the outer
// groups, in the ranking's order (the largest value first): each row's sums
// as doubles, and the column's sum held exactly where it is a sum of
// amounts (the rest of the chart and the texts are written from it).
struct ReportBuilder::ChartRows {
    struct Row {
        QString label;
        QVector<double> sums;
        size_t slot; // in exact
    };
    QVector<Row> rows;
    sqlitegroups::GroupingSums exact; // the column's sum of each row
    bool exactColumn = false;
};

ReportBuilder::ChartRows ReportBuilder::chartRows(const GroupTree &tree, int column) const
{
    ChartRows out;
    const ActiveColumn &col = m_columns.at(column);
    out.exactColumn = col.sumIndex >= 0 && !col.quotient;
    const int depth = m_levels.size();
    QHash<QString, int> rowIndex;
    std::function<void(int, int)> collect = [&](int n, int d) {
        const int *first = tree.childrenOf(n), *last = first + tree.childCount[size_t(n)];
        for (const int *c = first; c != last; ++c) {
            if (d < depth - 1) {
                collect(*c, d + 1);
                continue;
            }
            const QString &label = tree.label(*c);
            QVector<double> sums(tree.sumCount);
            tree.sumsOf(*c, sums.data());
            auto it = rowIndex.constFind(label);
            if (it == rowIndex.constEnd()) {
                it = rowIndex.insert(label, int(out.rows.size()));
                out.rows.append({label, sums, out.exact.size()});
                out.exact.grow(1);
            } else {
                for (int j = 0; j < tree.sumCount; ++j)
                    out.rows[*it].sums[j] += sums[j];
            }
            if (!out.exactColumn)
                continue;
            sqlitegroups::ExactSum e;
            if (tree.exact(*c, col.sumIndex, &e))
                out.exact.add(out.rows[*it].slot, e);
            else
                out.exact.add(out.rows[*it].slot, sums[col.sumIndex]);
        }
    };
    collect(0, 0);
    std::stable_sort(out.rows.begin(), out.rows.end(), [&](const auto &a, const auto &b) {
        return columnValue(a.sums.constData(), column) > columnValue(b.sums.constData(), column);
    });
    return out;
}

// A chart of the first `count` rows of `column`, and what it leaves out:
// each row below zero after them by name (at most kNamedLeftOut, the
// largest losses), every other row at zero or above together as "Resto"
// and every other row below zero together as "Otras pérdidas (n)" (either
// of one row by its own name); the rows below zero, plotted or left out,
// counted and summed. The amounts are written as the table writes the
// column, a sum of amounts from its exact value.
ReportChart ReportBuilder::chartOf(const ChartRows &rows, int column, int count) const
{
    static constexpr int kNamedLeftOut = 10;
    const ActiveColumn &col = m_columns.at(column);
    const AmountText amounts;
    ReportChart chart;
    chart.quotient = col.quotient;
    const auto entry = [&](const QString &label, size_t slot, double v) {
        sqlitegroups::ExactSum e;
        const bool exact = rows.exactColumn && rows.exact.exact(slot, &e);
        return ReportChart::Entry{label, exact ? rows.exact.value(slot) : v,
                                  exact ? amounts.exactText(e) : amounts.text(v, chart.quotient)};
    };
    // A sum of rows: exact while every row's is, else of their doubles.
    struct Together {
        sqlitegroups::GroupingSums exact;
        double value = 0;
        int rows = 0, first = -1;
        Together() { exact.grow(1); }
    };
    Together positive, otherLosses, losses;
    const bool sums = col.sumIndex >= 0; // a ratio's rows add up to nothing
    const auto add = [&](Together *t, int i, double v) {
        const auto &row = rows.rows.at(i);
        sqlitegroups::ExactSum e;
        if (rows.exactColumn && rows.exact.exact(row.slot, &e))
            t->exact.add(0, e);
        else
            t->exact.add(0, v);
        t->value += v;
        t->first = t->rows++ == 0 ? i : t->first;
    };
    const auto entryOf = [&](const Together &t, const QString &label) {
        sqlitegroups::ExactSum e;
        const bool exact = rows.exactColumn && t.exact.exact(0, &e);
        return ReportChart::Entry{label, exact ? t.exact.value(0) : t.value,
                                  exact ? amounts.exactText(e) : amounts.text(t.value, chart.quotient)};
    };
    const int shown = int(qMin<qsizetype>(rows.rows.size(), count));
    for (int i = 0; i < shown; ++i) {
        const auto &row = rows.rows.at(i);
        const double v = columnValue(row.sums.constData(), column);
        const ReportChart::Entry e = entry(row.label, row.slot, std::isnan(v) ? 0 : v);
        chart.labels << e.label;
        chart.values << e.value;
        chart.texts << e.text;
        if (sums && v < 0)
            add(&losses, i, v);
    }
    chart.leftOutGiven = true;
    int firstNamed = int(rows.rows.size());
    while (firstNamed > shown && int(rows.rows.size()) - firstNamed < kNamedLeftOut
           && columnValue(rows.rows.at(firstNamed - 1).sums.constData(), column) < 0)
        --firstNamed;
    for (int i = shown; i < rows.rows.size() && sums; ++i) {
        const double v = columnValue(rows.rows.at(i).sums.constData(), column);
        if (v < 0)
            add(&losses, i, v);
        if (i < firstNamed)
            add(v < 0 ? &otherLosses : &positive, i, v);
    }
    for (int i = firstNamed; i < rows.rows.size(); ++i) {
        const auto &row = rows.rows.at(i);
        chart.leftOut << entry(row.label, row.slot, columnValue(row.sums.constData(), column));
    }
    // a rest of one row is that row, by its name
    const auto nameOf = [&](const Together &t, const QString &together) {
        return t.rows == 1 ? rows.rows.at(t.first).label : together;
    };
    if (positive.rows > 0) {
        const ReportChart::Entry r = entryOf(positive, nameOf(positive, QStringLiteral("Resto")));
        if (r.value != 0)
            chart.leftOut.prepend(r);
    }
    if (otherLosses.rows > 0)
        chart.leftOut << entryOf(otherLosses,
                                 nameOf(otherLosses, QStringLiteral("Otras pérdidas (%1)").arg(otherLosses.rows)));
    if (losses.rows > 0) {
        chart.losses = losses.rows;
        chart.lossesText = entryOf(losses, QString()).text;
    }
    return chart;
}

// Charts of the innermost rows.
bool ReportBuilder::addCharts(const GroupTree &tree, RenderedReport *out, BuildError *error)
{
    RenderedReport &r = *out;
    const int depth = m_levels.size();
    for (const ChartDef &cd : m_def.charts) {
        if (!isTrue(cd.when, error)) {
            if (error && error->number)
                return false;
            continue;
        }
        BuildError te;
        const QString letters = valueToText(constantValue(cd.letters, &te)).toUpper();
        if (te.number)
            return fail(error, te.number, te.text);
        int column = -1;
        for (int i = 0; i < m_columns.size(); ++i)
            if (m_columns.at(i).def.id == cd.column)
                column = i;
        if (column < 0 || depth == 0)
            continue;
        const ChartRows rows = chartRows(tree, column);
        const ReportChart plotted = chartOf(rows, column, cd.count);
        static const QList<QPair<QString, QString>> kinds{{QStringLiteral("T"), QStringLiteral("Gráfico de Torta")},
                                                          {QStringLiteral("B"), QStringLiteral("Gráfico de Barras")},
                                                          {QStringLiteral("L"), QStringLiteral("Gráfico de Líneas")}};
        for (const auto &[letter, caption] : kinds) {
            if (!letters.contains(letter))
                continue;
            ReportChart chart = plotted;
            chart.kind = letter;
            chart.title = caption + QStringLiteral(" - ") + m_columns.at(column).title;
            r.charts.append(chart);
        }
    }
    return true;
}

} // namespace reportengine
