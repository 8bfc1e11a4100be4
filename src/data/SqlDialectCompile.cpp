// What the server refuses when it compiles a SELECT, whatever its rows, and
// SQLite runs: a column of the grouped select that is neither grouped nor
// inside an aggregate (SELECT id, SUM(n) FROM T GROUP BY v answers an
// arbitrary id of each group on SQLite; the server refuses 8120, and 8121 in
// HAVING, 8127 in ORDER BY), and an ORDER BY of a SELECT DISTINCT that is not
// in its list (145). Read on the statement as written, before any pass
// rewrites it, with the schema the rewriting asks: only a name that is a
// column of a table of the select's own FROM clause is judged, so an alias,
// an outer query's column, a variable or a word of the language never is.
#include "SqlDialectInternal.h"

namespace sqldialect {

namespace {

// A table of a select's FROM clause: the name its columns are told by (its
// alias, else its name), and its columns in lower case and as declared.
struct Instance {
    QString shown;
    QStringList columns;
    QStringList declared;
};

// The clauses of one SELECT at its own level: the index of each clause's
// first word (GROUP and ORDER: their BY) and where each one's items start.
struct SelectParts {
    int select = -1;
    bool distinct = false;
    bool compound = false; // a branch of a UNION, EXCEPT or INTERSECT: its ORDER BY is the compound's
    Range list{-1, -1};
    int from = -1, where = -1, group = -1, having = -1, order = -1;
    int end = -1; // where the select ends (exclusive): its parenthesis, a set operator, OFFSET, OPTION
    int groupBy = -1, orderBy = -1; // the BY of GROUP BY and ORDER BY
    // Where the items of a clause start: after its word, or after GROUP BY's and ORDER BY's BY.
    int itemsOf(int clause) const
    {
        return clause < 0 ? -1 : clause == group ? groupBy + 1 : clause == order ? orderBy + 1 : clause + 1;
    }
    // The end (exclusive) of the clause starting at `clause`: the next clause, or the select's end.
    int endOf(int clause) const
    {
        int e = end;
        for (int k : {from, where, group, having, order})
            if (k > clause && k < e)
                e = k;
        return e;
    }
};

bool isSetOperator(const Token &k)
{
    return k.is("UNION") || k.is("EXCEPT") || k.is("INTERSECT");
}

SelectParts selectParts(const QVector<Token> &t, int s)
{
    SelectParts p;
    p.select = s;
    const int n = nextSig(t, s + 1);
    p.distinct = n >= 0 && t[n].is("DISTINCT");
    const int first = selectListStart(t, s);
    if (first < 0)
        return p;
    const int size = int(t.size());
    p.list = {first, selectListEnd(t, first, size)};
    const int before = prevSig(t, s - 1);
    p.compound = before >= 0 && (isSetOperator(t[before]) || t[before].is("ALL") || t[before].is("DISTINCT"));
    int depth = 0;
    p.end = size;
    for (int k = p.list.second; k < size; ++k) {
        const Token &x = t[k];
        if (x.kind == TokKind::Open) {
            ++depth;
        } else if (x.kind == TokKind::Close && --depth < 0) {
            p.end = k;
            break;
        } else if (depth != 0) {
            continue;
        } else if (x.kind == TokKind::Semicolon || isSetOperator(x) || x.is("OPTION") || x.is("OFFSET")
                   || x.is("FOR")) {
            p.compound = p.compound || isSetOperator(x);
            p.end = k;
            break;
        } else if (x.is("FROM") && p.from < 0) {
            p.from = k;
        } else if (x.is("WHERE")) {
            p.where = k;
        } else if ((x.is("GROUP") || x.is("ORDER")) && nextSig(t, k + 1) >= 0 && t[nextSig(t, k + 1)].is("BY")) {
            (x.is("GROUP") ? p.group : p.order) = k;
            (x.is("GROUP") ? p.groupBy : p.orderBy) = nextSig(t, k + 1);
        } else if (x.is("HAVING")) {
            p.having = k;
        }
    }
    return p;
}

bool aggregateName(const Token &k)
{
    // the server's, SQLite's own that the program's statements use (TOTAL, GROUP_CONCAT) and the
    // program's exact sums (YearTotals.h)
    static const QSet<QString> names = {"SUM",
                                        "COUNT",
                                        "AVG",
                                        "MIN",
                                        "MAX",
                                        "COUNT_BIG",
                                        "STDEV",
                                        "STDEVP",
                                        "VAR",
                                        "VARP",
                                        "GROUPING",
                                        "GROUPING_ID",
                                        "STRING_AGG",
                                        "CHECKSUM_AGG",
                                        "TOTAL",
                                        "GROUP_CONCAT",
                                        "JSON_GROUP_ARRAY",
                                        "JSON_GROUP_OBJECT",
                                        "RP_SUMA_EXACTA",
                                        "RP_UNIDADES_SUMA"};
    return isNameToken(k) && names.contains(nameOf(k).toUpper());
}

// The call at i (a name before "("): the index of its closing parenthesis, and
// whether it is an aggregate (not a window's: no OVER follows it).
int callClose(const QVector<Token> &t, int i, bool *aggregate, int *over)
{
    const int open = nextSig(t, i + 1);
    const int close = matchClose(t, open);
    const int after = close < t.size() ? nextSig(t, close + 1) : -1;
    *over = -1;
    if (after >= 0 && t[after].is("OVER")) {
        const int o = nextSig(t, after + 1);
        *over = o >= 0 && t[o].kind == TokKind::Open ? matchClose(t, o) : after;
    }
    *aggregate = aggregateName(t[i]) && *over < 0;
    return close;
}

// The normal form of the tokens [a, b): significant tokens, names without
// their quotes, upper case.
QStringList normalForm(const QVector<Token> &t, int a, int b)
{
    QStringList out;
    for (int k = a; k < b && k < t.size(); ++k)
        if (significant(t[k]))
            out << (isNameToken(t[k]) ? nameOf(t[k]) : t[k].text).toUpper();
    return out;
}

class GroupedSelect {
public:
    GroupedSelect(const QVector<Token> &t, const SelectParts &p, SchemaInfo *schema) : m_t(t), m_p(p)
    {
        if (p.from >= 0)
            for (const auto &ref : fromClauseTables(t, p.from, p.endOf(p.from))) {
                const QStringList declared = schema->columns(ref.first.name);
                QStringList columns = declared;
                for (QString &c : columns)
                    c = c.toLower();
                m_tables.append({ref.first.alias.isEmpty() ? ref.first.name : ref.first.alias, columns, declared});
            }
    }

    // The column a name at i (plain or qualified) is of a table of the FROM
    // clause: "shown.column"; empty for any other name.
    QString columnAt(int i, int *last) const
    {
        *last = dottedNameEnd(m_t, i);
        const QString column = nameOf(m_t[*last]).toLower();
        QString qualifier;
        if (*last != i) {
            if (nextSig(m_t, i + 1) != prevSig(m_t, *last - 1) || !isNameToken(m_t[i]))
                return QString(); // three parts or more: not judged
            qualifier = nameOf(m_t[i]);
        }
        const Instance *found = nullptr;
        for (const Instance &in : m_tables) {
            if (!qualifier.isEmpty() && in.shown.compare(qualifier, Qt::CaseInsensitive) != 0)
                continue;
            if (!in.columns.contains(column))
                continue;
            if (found)
                return QString(); // ambiguous: the engine tells it
            found = &in;
        }
        return found ? found->shown + QLatin1Char('.') + nameOf(m_t[*last]) : QString();
    }

    bool grouped() const
    {
        return m_p.group >= 0 || aggregateIn(m_p.list.first, m_p.list.second)
            || aggregateIn(m_p.itemsOf(m_p.having), m_p.endOf(m_p.having));
    }

    // The GROUP BY's items: each one's normal form and, for a column, the column.
    void readGroups()
    {
        if (m_p.group < 0)
            return;
        int from = m_p.itemsOf(m_p.group), to = m_p.endOf(m_p.group);
        const int with = topLevelWord(m_t, from, to, "WITH"); // WITH ROLLUP
        if (with >= 0)
            to = with;
        const int rollup = nextSig(m_t, from);
        int o = 0, c = 0;
        if (rollup >= 0 && m_t[rollup].is("ROLLUP") && groupAfter(m_t, rollup, &o, &c)) {
            from = o + 1;
            to = c;
        }
        for (const Range &item : itemRanges(m_t, from, to)) {
            m_groupForms.append(normalForm(m_t, item.first, item.second + 1));
            int last = item.first;
            const QString column = columnAt(item.first, &last);
            const int after = nextSig(m_t, last + 1);
            if (!column.isEmpty() && (after < 0 || after > item.second))
                m_groupColumns << column.toLower();
        }
    }

    // The first column of [a, b) that is neither grouped nor inside an
    // aggregate (nor in a subquery or a window's call); empty when none.
    // `aliases`: names that stand for the select list's items (ORDER BY).
    QString ungrouped(int a, int b, const QStringList &aliases = {}) const
    {
        QVector<bool> covered(qMax(0, b - a), false);
        markGroupForms(a, b, &covered);
        for (int k = a; k >= 0 && k < b; ++k) {
            if (covered[k - a] || !significant(m_t[k]))
                continue;
            const Token &x = m_t[k];
            if (x.kind == TokKind::Open) {
                const int n = nextSig(m_t, k + 1);
                if (n >= 0 && m_t[n].is("SELECT"))
                    k = matchClose(m_t, k); // a subquery: judged as its own select
                continue;
            }
            if (!isNameToken(x))
                continue;
            const int n = nextSig(m_t, k + 1);
            if (n >= 0 && m_t[n].kind == TokKind::Open) {
                bool aggregate = false;
                int over = -1;
                const int close = callClose(m_t, k, &aggregate, &over);
                // An aggregate's arguments are not judged; a window's call is
                // worked out on the groups, so its arguments and its OVER
                // clause are, as any expression of the list.
                if (aggregate)
                    k = close;
                else if (typeArgument(k))
                    k = skipTypeArgument(k, close);
                continue;
            }
            if (aliases.contains(nameOf(x), Qt::CaseInsensitive) && dottedNameEnd(m_t, k) == k)
                continue;
            int last = k;
            const QString column = columnAt(k, &last);
            if (!column.isEmpty() && !m_groupColumns.contains(column.toLower()))
                return qualifiedAsWritten(k, last, column);
            k = last;
        }
        return QString();
    }

    // Whether the list's item [a, e] is a star: "*" or "T.*".
    bool starItem(int a, int e) const
    {
        if (m_t[e].kind != TokKind::Op || m_t[e].text != QLatin1String("*"))
            return false;
        if (e == a)
            return true;
        const int dot = prevSig(m_t, e - 1);
        return dot >= 0 && m_t[dot].kind == TokKind::Dot && prevSig(m_t, dot - 1) == a && isNameToken(m_t[a]);
    }

    // The first column a star item stands for ("*": every table's of the
    // FROM clause, "T.*": T's) that is not grouped; empty when none (or when
    // the table's columns are not known).
    QString starUngrouped(int a, int e) const
    {
        const QString qualifier = e == a ? QString() : nameOf(m_t[a]);
        for (const Instance &in : m_tables) {
            if (!qualifier.isEmpty() && in.shown.compare(qualifier, Qt::CaseInsensitive) != 0)
                continue;
            for (const QString &c : in.declared) {
                const QString column = in.shown + QLatin1Char('.') + c;
                if (!m_groupColumns.contains(column.toLower()))
                    return column;
            }
        }
        return QString();
    }

    // The items of the select list: their normal forms, their columns and their aliases.
    void readList(QVector<QStringList> *forms, QStringList *columns, QStringList *aliases, bool *star) const
    {
        *star = false;
        for (const Range &item : itemRanges(m_t, m_p.list.first, m_p.list.second)) {
            QString alias;
            const int e = itemExpression(m_t, item.first, item.second, &alias);
            forms->append(normalForm(m_t, item.first, e + 1));
            *aliases << alias;
            int last = item.first;
            const QString column = columnAt(item.first, &last);
            *columns << (last == e ? column.toLower() : QString());
            for (int k = item.first; k <= e; ++k)
                *star = *star
                    || (m_t[k].kind == TokKind::Op && m_t[k].text == QLatin1String("*")
                        && (k == item.first || m_t[prevSig(m_t, k - 1)].kind == TokKind::Dot));
        }
    }

private:
    bool aggregateIn(int a, int b) const
    {
        int depth = 0;
        for (int k = a; k >= 0 && k < b; ++k) {
            if (m_t[k].kind == TokKind::Open) {
                const int n = nextSig(m_t, k + 1);
                if (n >= 0 && m_t[n].is("SELECT"))
                    k = matchClose(m_t, k);
                else
                    ++depth;
            } else if (m_t[k].kind == TokKind::Close) {
                --depth;
            } else if (aggregateName(m_t[k]) && nextSig(m_t, k + 1) >= 0
                       && m_t[nextSig(m_t, k + 1)].kind == TokKind::Open) {
                bool aggregate = false;
                int over = -1;
                callClose(m_t, k, &aggregate, &over);
                if (aggregate)
                    return true;
            }
        }
        return false;
    }

    // The GROUP BY expressions of several tokens written in [a, b): covered.
    void markGroupForms(int a, int b, QVector<bool> *covered) const
    {
        QVector<int> sig;
        QStringList forms;
        for (int k = a; k < b; ++k)
            if (significant(m_t[k])) {
                sig << k;
                forms << (isNameToken(m_t[k]) ? nameOf(m_t[k]) : m_t[k].text).toUpper();
            }
        for (const QStringList &g : m_groupForms) {
            if (g.size() < 2)
                continue;
            for (int s = 0; s + g.size() <= sig.size(); ++s)
                if (forms.mid(s, g.size()) == g)
                    for (int k = sig[s]; k <= sig[s + g.size() - 1]; ++k)
                        (*covered)[k - a] = true;
        }
    }

    // CONVERT(type, ...), TRY_CONVERT, DATEADD(part, ...), DATEDIFF, DATEPART,
    // DATENAME: their first argument is a word of the language.
    bool typeArgument(int k) const
    {
        static const QSet<QString> names = {"CONVERT", "TRY_CONVERT", "DATEADD", "DATEDIFF", "DATEPART", "DATENAME"};
        return names.contains(nameOf(m_t[k]).toUpper());
    }
    int skipTypeArgument(int k, int close) const
    {
        const int open = nextSig(m_t, k + 1);
        const int word = nextSig(m_t, open + 1);
        return word >= 0 && word < close && isNameToken(m_t[word]) ? word : open;
    }

    // The column as the server names it: as written when qualified, else
    // with its table's name.
    QString qualifiedAsWritten(int k, int last, const QString &column) const
    {
        if (last == k)
            return column;
        QString written;
        for (int x = k; x <= last; ++x)
            if (significant(m_t[x]))
                written += isNameToken(m_t[x]) ? nameOf(m_t[x]) : m_t[x].text;
        return written;
    }

    const QVector<Token> &m_t;
    const SelectParts &m_p;
    QVector<Instance> m_tables;
    QVector<QStringList> m_groupForms;
    QStringList m_groupColumns;
};

QString notGrouped(long native, const QString &column)
{
    const QString where = native == 8120 ? QStringLiteral("de la lista de selección")
        : native == 8121                 ? QStringLiteral("de la cláusula HAVING")
                                         : QStringLiteral("de la cláusula ORDER BY");
    return QStringLiteral("La columna '%1' %2 no es válida, porque no está contenida en una función de agregado ni "
                          "en la cláusula GROUP BY.")
        .arg(column, where);
}

// The ORDER BY of a SELECT DISTINCT: an item that is a position, an alias or
// an item of the list passes; one that holds a column the list does not
// give does not.
bool distinctOrderRefused(const QVector<Token> &t, const SelectParts &p, const GroupedSelect &g)
{
    QVector<QStringList> forms;
    QStringList columns, aliases;
    bool star = false;
    g.readList(&forms, &columns, &aliases, &star);
    if (star)
        return false;
    for (const Range &item : itemRanges(t, p.itemsOf(p.order), p.endOf(p.order))) {
        int e = item.second;
        if (t[e].is("ASC") || t[e].is("DESC"))
            e = prevSig(t, e - 1);
        if (e == item.first && t[e].kind == TokKind::Number)
            continue;
        if (e == item.first && isNameToken(t[e]) && aliases.contains(nameOf(t[e]), Qt::CaseInsensitive))
            continue;
        if (forms.contains(normalForm(t, item.first, e + 1)))
            continue;
        int last = item.first;
        const QString column = g.columnAt(item.first, &last).toLower();
        if (last == e && !column.isEmpty() && columns.contains(column))
            continue;
        if (!g.ungrouped(item.first, e + 1).isEmpty())
            return true;
    }
    return false;
}

bool selectRefused(const QVector<Token> &t, int s, SchemaInfo *schema, long *native, QString *text)
{
    const SelectParts p = selectParts(t, s);
    if (p.list.first < 0)
        return false;
    GroupedSelect g(t, p, schema);
    if (p.distinct && p.order >= 0 && !p.compound && distinctOrderRefused(t, p, g)) {
        *native = 145;
        *text = QStringLiteral("Los elementos ORDER BY deben aparecer en la lista de selección si se especifica "
                               "SELECT DISTINCT.");
        return true;
    }
    if (!g.grouped())
        return false;
    g.readGroups();
    QVector<QStringList> forms;
    QStringList columns, aliases;
    bool star = false;
    g.readList(&forms, &columns, &aliases, &star);
    QString column;
    for (const Range &item : itemRanges(t, p.list.first, p.list.second)) {
        QString alias;
        const int e = itemExpression(t, item.first, item.second, &alias); // the alias is no column
        // a star stands for its tables' columns, each judged as if written
        column = g.starItem(item.first, e) ? g.starUngrouped(item.first, e) : g.ungrouped(item.first, e + 1);
        if (!column.isEmpty())
            break;
    }
    if (!column.isEmpty()) {
        *native = 8120;
    } else if (p.having >= 0 && !(column = g.ungrouped(p.itemsOf(p.having), p.endOf(p.having))).isEmpty()) {
        *native = 8121;
    } else if (p.order >= 0 && !p.compound) {
        for (const Range &item : itemRanges(t, p.itemsOf(p.order), p.endOf(p.order))) {
            int e = item.second;
            if (t[e].is("ASC") || t[e].is("DESC"))
                e = prevSig(t, e - 1);
            if (forms.contains(normalForm(t, item.first, e + 1)))
                continue; // an item of the list, grouped or not, is told there
            column = g.ungrouped(item.first, e + 1, aliases);
            if (!column.isEmpty())
                break;
        }
        *native = 8127;
    }
    if (column.isEmpty())
        return false;
    *text = notGrouped(*native, column);
    return true;
}

} // namespace

bool compiledSelectsRefused(const QVector<Token> &t, long *native, QString *text)
{
    if (!g_ctx || !g_ctx->schema)
        return false;
    for (int s = 0; s < t.size(); ++s)
        if (t[s].is("SELECT") && selectRefused(t, s, g_ctx->schema, native, text))
            return true;
    return false;
}

} // namespace sqldialect
