#include "ReportBuilder.h"

#include "ReportControl.h"
#include "ReportData.h"

#include <QDateTime>
#include <QSqlError>
#include <QLocale>
#include <QRegularExpression>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace reportengine {

namespace err = platform::reporterror;

struct ReportBuilder::GroupNode {
    QString label;
    QVariant sortKey;
    QVector<double> sums;
    std::vector<std::unique_ptr<GroupNode>> children;
    QHash<QString, int> index;
};

namespace {

const QRegularExpression kIdentifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));

QVariant normalise(const QVariant &v)
{
    // Dates stored as ISO text read back as dates (shown dd/mm/yyyy).
    if (v.typeId() == QMetaType::QString) {
        static const QRegularExpression iso(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})([ T]00:00:00(\\.0+)?)?$"));
        const auto m = iso.match(v.toString());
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

QString number(double v)
{
    return QLocale().toString(v, 'f', 2);
}

} // namespace

ReportBuilder::ReportBuilder(const ReportDefinition &def) : m_def(def)
{
    for (const auto &[name, text] : def.formulas) {
        FormulaError fe;
        const NodePtr tree = text.trimmed().isEmpty() ? parseFormula(QStringLiteral("''"), &fe) : parseFormula(text, &fe);
        m_formulas.insert(name.toLower(), FormulaEntry{name, text, tree});
    }
}

bool ReportBuilder::fail(BuildError *error, int number, const QString &text)
{
    if (error) {
        error->number = number;
        error->text = text;
    }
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
    m_planned = false;
    if (formula.trimmed().isEmpty())
        return true;
    FormulaError fe;
    m_selection = parseFormula(formula, &fe);
    return m_selection ? true : formulaFail(error, QString(), fe);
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
    if (!kIdentifier.match(field).hasMatch()) {
        *error = QStringLiteral("nombre de campo no válido");
        return false;
    }
    if (table.compare(m_def.source, Qt::CaseInsensitive) == 0 || m_def.sourceAliases.contains(table, Qt::CaseInsensitive)) {
        *alias = QStringLiteral("t0");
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
            *sql = QStringLiteral("(SELECT TOP 1 %1.[%2] FROM %3 %1%4%5)")
                       .arg(*alias, field, j.table,
                            where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where,
                            order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", ")));
            return true;
        }
        *alias = QStringLiteral("j%1").arg(found + 1);
        m_usedJoins.insert(found);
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
    ctx.fieldParams = [this](const QString &table, const QString &) -> QVariantList {
        const int j = lookupOf(table);
        return j < 0 || j == m_innerLookup ? QVariantList() : m_lookups.value(j).params;
    };
    ctx.formula = [this](const QString &name) { return formulaTree(name); };
    ctx.parameter = [this](const QString &name, bool *found) -> QVariant {
        *found = m_parameters.contains(name.toLower());
        return m_parameters.value(name.toLower());
    };
    return ctx;
}

bool ReportBuilder::isLookup(int join) const
{
    return join >= 0 && join < m_def.joins.size()
           && m_def.joins.at(join).kind.compare(QLatin1String("lookup"), Qt::CaseInsensitive) == 0;
}

int ReportBuilder::lookupOf(const QString &table) const
{
    if (table.compare(m_def.source, Qt::CaseInsensitive) == 0 || m_def.sourceAliases.contains(table, Qt::CaseInsensitive))
        return -1;
    int found = -1;
    for (int i = 0; i < m_def.joins.size(); ++i)
        if (m_def.joins.at(i).alias.compare(table, Qt::CaseInsensitive) == 0)
            found = i;
    return isLookup(found) ? found : -1;
}

// The selection's top-level "and" terms that read a lookup table become that
// table's condition and one EXISTS test each (a row is kept once, whatever the
// number of matching rows); *rest holds the other terms.
bool ReportBuilder::planLookups(const NodePtr &selection, NodePtr *rest, QStringList *where, QVariantList *params,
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
        m_innerLookup = it.key();
        const bool ok = translateSelection(it.value(), sqlContext(), &sel, &fe);
        m_innerLookup = -1;
        if (!ok)
            return formulaFail(error, QString(), fe);
        if (!sel.residual.isEmpty())
            return fail(error, err::FormulaError,
                        QStringLiteral("Unión no válida: la condición sobre %1 no se puede calcular en la base de datos").arg(j.alias));
        m_lookups.insert(it.key(), Lookup{sel.where, sel.params});
        *where << QStringLiteral("EXISTS (SELECT 1 FROM %1 q%2 WHERE %3)").arg(j.table).arg(it.key() + 1).arg(sel.where);
        *params += sel.params;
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

bool ReportBuilder::addKeyFields(const NodePtr &node, BuildError *error)
{
    QStringList fields;
    collectAllFields(node, &fields);
    for (const QString &ref : fields) {
        const int dot = ref.lastIndexOf(QLatin1Char('.'));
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

bool ReportBuilder::plan(BuildError *error)
{
    m_levels.clear();
    m_levelTitles.clear();
    m_levelHeaderOnly.clear();
    m_columns.clear();
    m_keys.clear();
    m_residual.clear();
    m_usedJoins.clear();
    m_params.clear();
    m_sortColumn = -1;
    BuildError local;
    BuildError *e = error ? error : &local;
    e->number = 0;

    // Terms of the selection on lookup tables come first: the columns and
    // keys that read those tables need their condition.
    NodePtr selectionRest;
    QStringList lookupWhere;
    QVariantList lookupParams;
    if (!planLookups(dropFields(m_selection, m_def.dropSelectionFields), &selectionRest, &lookupWhere,
                     &lookupParams, e))
        return false;

    // Levels (those whose key reads a field) and the first detail that holds.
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
    m_labelTitle = m_levelTitles.isEmpty() ? QString() : m_levelTitles.last();

    // Columns.
    QStringList sumExprs, sumTexts;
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
            const SqlResult r = toSql(col.value, sqlContext(), &sql, &fe);
            if (r == SqlResult::Error)
                return formulaFail(e, c.id, fe);
            if (r == SqlResult::Untranslatable)
                return fail(e, err::FormulaError,
                            QStringLiteral("La columna %1 no se puede calcular en la base de datos").arg(col.title));
            // Columns with the same expression share one sum.
            const int same = sumTexts.indexOf(sql.sql);
            if (same >= 0 && sumParams.at(same) == sql.params) {
                col.sumIndex = same;
            } else {
                col.sumIndex = sumExprs.size();
                sumExprs << QStringLiteral("SUM(%1) AS v%2").arg(sql.sql).arg(col.sumIndex);
                sumTexts << sql.sql;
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
    }
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).def.id == m_def.sortColumn)
            m_sortColumn = i;

    // Selection and the definition's own condition.
    QStringList where;
    QVariantList whereParams;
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
        if (!translateSelection(filtered, sqlContext(), &sel, &fe))
            return formulaFail(e, QString(), fe);
        if (!sel.where.isEmpty()) {
            where << sel.where;
            whereParams += sel.params;
        }
        for (const NodePtr &r : sel.residual) {
            m_residual.append(r);
            if (!addKeyFields(r, e))
                return false;
        }
        return true;
    };
    if (!addCondition(selectionRest, true))
        return false;
    where << lookupWhere;
    whereParams += lookupParams;
    if (!m_def.where.trimmed().isEmpty()) {
        NodePtr w;
        if (!parseChecked(QStringLiteral("where"), m_def.where, &w, e) || !addCondition(w, false))
            return false;
    }

    // TOP.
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

    // The statement.
    QStringList select;
    for (int i = 0; i < m_keys.size(); ++i)
        select << QStringLiteral("%1 AS k%2").arg(m_keys.at(i).sql).arg(i);
    select << sumExprs;
    const QString from = fromClause(e);
    if (e->number)
        return false;
    QString sql = QStringLiteral("SELECT ");
    const bool topHere = m_def.topInDatabase && m_top > 0 && m_residual.isEmpty() && m_sortColumn >= 0
                         && m_columns.at(m_sortColumn).sumIndex >= 0;
    if (topHere)
        sql += QStringLiteral("TOP %1 ").arg(m_top);
    sql += select.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + from;
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (!m_keys.isEmpty()) {
        QStringList group;
        for (const KeyField &k : m_keys)
            group << k.sql;
        sql += QStringLiteral(" GROUP BY ") + group.join(QStringLiteral(", "));
    }
    if (topHere)
        sql += QStringLiteral(" ORDER BY v%1 %2").arg(m_columns.at(m_sortColumn).sumIndex)
                   .arg(m_def.sortDescending ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    m_params += whereParams;
    m_sql = sql;
    m_planned = true;
    return true;
}

QString ReportBuilder::fromClause(BuildError *error)
{
    // Joins needed by other joins' keys come along.
    QSet<int> needed = m_usedJoins;
    bool grew = true;
    while (grew) {
        grew = false;
        for (int i : QSet<int>(needed)) {
            for (const auto &[left, right] : m_def.joins.at(i).on) {
                const QString table = left.section(QLatin1Char('.'), 0, -2);
                for (int j = 0; j < m_def.joins.size(); ++j)
                    if (j != i && m_def.joins.at(j).alias.compare(table, Qt::CaseInsensitive) == 0 && !needed.contains(j)) {
                        needed.insert(j);
                        grew = true;
                    }
            }
        }
    }
    if (!kIdentifier.match(m_def.source).hasMatch()) {
        fail(error, err::BadDefinition, QStringLiteral("Origen de datos no válido: %1").arg(m_def.source));
        return QString();
    }
    QString from = QStringLiteral("%1 t0").arg(m_def.source);
    for (int i = 0; i < m_def.joins.size(); ++i) {
        if (!needed.contains(i))
            continue;
        const JoinDef &j = m_def.joins.at(i);
        const bool cross = j.kind.compare(QLatin1String("cross"), Qt::CaseInsensitive) == 0;
        if (!kIdentifier.match(j.table).hasMatch() || (j.on.isEmpty() && !cross)) {
            fail(error, err::BadDefinition, QStringLiteral("Unión no válida: %1").arg(j.alias));
            return QString();
        }
        QStringList on;
        for (const auto &[left, right] : j.on) {
            const int dot = left.lastIndexOf(QLatin1Char('.'));
            QString lsql, alias, message;
            if (dot < 0 || !resolveField(left.left(dot), left.mid(dot + 1), &lsql, &alias, &message)
                || !kIdentifier.match(right).hasMatch()) {
                fail(error, err::BadDefinition, QStringLiteral("Unión no válida: %1 (%2)").arg(j.alias, message));
                return QString();
            }
            on << QStringLiteral("j%1.[%2] = %3").arg(i + 1).arg(right, lsql);
        }
        if (cross) {
            from += QStringLiteral(" CROSS JOIN %1 j%2").arg(j.table).arg(i + 1);
            continue;
        }
        from += QStringLiteral(" %1 JOIN %2 j%3 ON %4")
                    .arg(j.kind.compare(QLatin1String("inner"), Qt::CaseInsensitive) == 0 ? QStringLiteral("INNER")
                                                                                          : QStringLiteral("LEFT"),
                         j.table)
                    .arg(i + 1)
                    .arg(on.join(QStringLiteral(" AND ")));
    }
    return from;
}

bool ReportBuilder::prepareQuery(QString *sql, QVariantList *params, BuildError *error)
{
    if (!plan(error))
        return false;
    *sql = m_sql;
    *params = m_params;
    return true;
}

double ReportBuilder::columnValue(const QVector<double> &sums, int column) const
{
    const ActiveColumn &c = m_columns.at(column);
    if (c.sumIndex >= 0)
        return sums.value(c.sumIndex);
    if (c.ratioOf < 0)
        return std::nan("");
    const double den = columnValue(sums, c.ratioTo);
    return den == 0 ? std::nan("") : columnValue(sums, c.ratioOf) / den * c.def.scale;
}

bool ReportBuilder::build(ReportConnection *connection, RenderedReport *out, BuildError *error)
{
    if (!plan(error))
        return false;
    QString dbError;
    QSqlQuery q = connection->openQuery(m_sql, m_params, &dbError);
    if (!q.isActive())
        return fail(error, err::DataError,
                    dbError.isEmpty() ? q.lastError().text() : dbError);

    int sumCount = 0;
    for (const ActiveColumn &c : m_columns)
        sumCount = qMax(sumCount, c.sumIndex + 1);
    const int keyCount = m_keys.size();
    GroupNode root;
    root.sums.fill(0, sumCount);

    QVector<QVariant> keys(keyCount);
    const EvalContext rowCtx = makeContext([this, &keys](const QString &table, const QString &field, bool *found) -> QVariant {
        QString sql, alias, message;
        *found = false;
        if (!resolveField(table, field, &sql, &alias, &message))
            return QVariant();
        const QString key = alias + QLatin1Char('.') + field.toLower();
        for (int i = 0; i < m_keys.size(); ++i)
            if (m_keys.at(i).key == key) {
                *found = true;
                return keys.at(i);
            }
        return QVariant();
    });
    QVector<double> values(sumCount);
    while (q.next()) {
        for (int i = 0; i < keyCount; ++i)
            keys[i] = normalise(q.value(i));
        bool keep = true;
        for (const NodePtr &r : m_residual) {
            FormulaError fe;
            const QVariant v = evaluate(r, rowCtx, &fe);
            if (fe.isSet())
                return formulaFail(error, QString(), fe);
            keep = keep && truthValue(v);
        }
        if (!keep)
            continue;
        for (int j = 0; j < sumCount; ++j)
            values[j] = q.value(keyCount + j).toDouble();
        GroupNode *node = &root;
        for (const NodePtr &level : m_levels) {
            FormulaError fe;
            const QVariant v = evaluate(level, rowCtx, &fe);
            if (fe.isSet())
                return formulaFail(error, QString(), fe);
            const QString label = valueToText(v);
            auto it = node->index.constFind(label);
            if (it == node->index.constEnd()) {
                auto child = std::make_unique<GroupNode>();
                child->label = label;
                child->sortKey = v;
                child->sums.fill(0, sumCount);
                node->index.insert(label, int(node->children.size()));
                node->children.push_back(std::move(child));
                node = node->children.back().get();
            } else {
                node = node->children.at(*it).get();
            }
            for (int j = 0; j < sumCount; ++j)
                node->sums[j] += values[j];
        }
        for (int j = 0; j < sumCount; ++j)
            root.sums[j] += values[j];
    }
    q.finish();

    // Order, TOP and totals of what is shown.
    const int depth = m_levels.size();
    std::function<void(GroupNode &, int)> arrange = [&](GroupNode &n, int d) {
        auto byKey = [](const std::unique_ptr<GroupNode> &a, const std::unique_ptr<GroupNode> &b) {
            bool comparable = false;
            const int c = compareValues(a->sortKey, b->sortKey, &comparable);
            return comparable ? c < 0 : a->label < b->label;
        };
        if (m_sortColumn >= 0) {
            auto byValue = [&](const std::unique_ptr<GroupNode> &a, const std::unique_ptr<GroupNode> &b) {
                double x = columnValue(a->sums, m_sortColumn), y = columnValue(b->sums, m_sortColumn);
                if (std::isnan(x))
                    x = -1e300;
                if (std::isnan(y))
                    y = -1e300;
                if (x != y)
                    return m_def.sortDescending ? x > y : x < y;
                return byKey(a, b);
            };
            std::stable_sort(n.children.begin(), n.children.end(), byValue);
        } else {
            std::stable_sort(n.children.begin(), n.children.end(), byKey);
        }
        if (d == depth - 1 && m_top > 0 && int(n.children.size()) > m_top)
            n.children.resize(m_top);
        if (d < depth - 1 || (m_top > 0 && d == depth - 1)) {
            if (d < depth - 1)
                for (auto &c : n.children)
                    arrange(*c, d + 1);
            n.sums.fill(0);
            for (auto &c : n.children)
                for (int j = 0; j < sumCount; ++j)
                    n.sums[j] += c->sums[j];
        }
    };
    if (depth > 0)
        arrange(root, 0);

    RenderedReport r;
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
    auto cells = [&](const QString &label, const QVector<double> &sums) {
        QStringList out{label};
        for (int i = 0; i < m_columns.size(); ++i) {
            if (m_columns.at(i).def.hidden)
                continue;
            const double v = columnValue(sums, i);
            out << (std::isnan(v) ? QString() : number(v));
        }
        return out;
    };
    std::function<void(const GroupNode &, int)> emitLines = [&](const GroupNode &n, int d) {
        for (const auto &c : n.children) {
            if (d == depth - 1) {
                r.lines.append(ReportLine{ReportLine::Row, d, cells(c->label, c->sums)});
                continue;
            }
            const QString title = m_levelTitles.value(d);
            const QString header = title.isEmpty() ? c->label : title + QStringLiteral(": ") + c->label;
            r.lines.append(ReportLine{ReportLine::GroupHeader, d, {header}});
            emitLines(*c, d + 1);
            if (!m_levelHeaderOnly.value(d))
                r.lines.append(ReportLine{ReportLine::Subtotal, d, cells(QStringLiteral("Total ") + c->label, c->sums)});
        }
    };
    emitLines(root, 0);
    r.lines.append(ReportLine{ReportLine::Total, 0, cells(QStringLiteral("Total General"), root.sums)});

    // Charts of the innermost rows.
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
        // The innermost rows, one per label across the outer groups.
        QVector<QPair<QString, QVector<double>>> rows;
        QHash<QString, int> rowIndex;
        std::function<void(const GroupNode &, int)> collect = [&](const GroupNode &n, int d) {
            for (const auto &c : n.children) {
                if (d < depth - 1) {
                    collect(*c, d + 1);
                    continue;
                }
                const auto it = rowIndex.constFind(c->label);
                if (it == rowIndex.constEnd()) {
                    rowIndex.insert(c->label, rows.size());
                    rows.append({c->label, c->sums});
                } else {
                    for (int j = 0; j < sumCount; ++j)
                        rows[*it].second[j] += c->sums[j];
                }
            }
        };
        collect(root, 0);
        std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
            return columnValue(a.second, column) > columnValue(b.second, column);
        });
        if (rows.size() > cd.count)
            rows.resize(cd.count);
        static const QList<QPair<QString, QString>> kinds{{QStringLiteral("T"), QStringLiteral("Gráfico de Torta")},
                                                         {QStringLiteral("B"), QStringLiteral("Gráfico de Barras")},
                                                         {QStringLiteral("L"), QStringLiteral("Gráfico de Líneas")}};
        for (const auto &[letter, caption] : kinds) {
            if (!letters.contains(letter))
                continue;
            ReportChart chart{letter, caption + QStringLiteral(" - ") + m_columns.at(column).title, {}, {}};
            for (const auto &[label, sums] : rows) {
                chart.labels << label;
                const double v = columnValue(sums, column);
                chart.values << (std::isnan(v) ? 0 : v);
            }
            r.charts.append(chart);
        }
    }
    *out = r;
    return true;
}

} // namespace reportengine
