// The tables a batch makes, as its later statements see them (BatchSchema in
// SqlDialectInternal.h): a batch is rewritten whole before any of it runs, so
// "CREATE TABLE #t (n int); INSERT INTO #t VALUES (1.5)" would find no #t
// when the INSERT's values are given their columns' types. The columns of a
// CREATE TABLE are read from its text, those of a SELECT ... INTO from its
// select list (named and typed as the embedded database will make them,
// see selectIntoType), an ALTER TABLE ... ADD adds its columns to a table
// the batch makes, and a DROP TABLE forgets a table.
#include "SqlDialectInternal.h"

namespace sqldialect {

namespace {

// The name starting at i (owner.name, db..name): its last part unquoted; *after the index past it.
QString tableName(const QVector<Token> &t, int i, int *after)
{
    if (i < 0 || !isNameToken(t[i]))
        return QString();
    int last = i;
    for (int d = nextSig(t, last + 1); d >= 0 && t[d].kind == TokKind::Dot; d = nextSig(t, last + 1)) {
        int n = nextSig(t, d + 1);
        while (n >= 0 && t[n].kind == TokKind::Dot)
            n = nextSig(t, n + 1);
        if (n < 0 || !isNameToken(t[n]))
            break;
        last = n;
    }
    *after = last + 1;
    return nameOf(t[last]);
}

bool constraintWord(const Token &k)
{
    static const char *const words[] = {"NOT",    "NULL",       "PRIMARY", "DEFAULT", "IDENTITY",  "CONSTRAINT",
                                        "UNIQUE", "REFERENCES", "CHECK",   "COLLATE", "CLUSTERED", "NONCLUSTERED",
                                        "AS",     "ROWGUIDCOL", "FOREIGN", "INDEX"};
    for (const char *w : words)
        if (k.is(w))
            return true;
    return false;
}

// One column definition [a, b] of a CREATE TABLE: its name and declared
// type as the embedded database keeps it (IDENTITY a numbered INTEGER, MAX
// no length, a bare varchar one character); false for a table constraint.
bool columnDefinition(const QVector<Token> &t, int a, int b, QString *name, QString *type, bool *identity)
{
    if (constraintWord(t[a]) || t[a].is("PRIMARY") || !isNameToken(t[a]))
        return false;
    *name = nameOf(t[a]);
    type->clear();
    *identity = false;
    int k = nextSig(t, a + 1);
    for (; k >= 0 && k <= b && !constraintWord(t[k]); k = nextSig(t, k + 1)) {
        if (t[k].kind == TokKind::Open) {
            const int c = matchClose(t, k);
            *type += tokensText(t, k, qMin(c, b) + 1).remove(u' ');
            k = c;
            continue;
        }
        *type += (type->isEmpty() ? QString() : QStringLiteral(" ")) + nameOf(t[k]); // [varchar] is varchar
    }
    for (; k >= 0 && k <= b; k = nextSig(t, k + 1))
        *identity = *identity || t[k].is("IDENTITY");
    *type = *identity ? QStringLiteral("integer") : type->toLower();
    if (*type == QLatin1String("varchar") || *type == QLatin1String("nvarchar"))
        *type += QStringLiteral("(1)"); // a text without a length is one character long
    type->remove(QStringLiteral("(max)"));
    return true;
}

} // namespace

void BatchSchema::created(const QString &name, const Table &table)
{
    m_tables.insert(name.toLower(), table);
    m_dropped.remove(name.toLower());
}

void BatchSchema::note(const QVector<Token> &t)
{
    const int f = nextSig(t, 0);
    const int n = f >= 0 ? nextSig(t, f + 1) : -1;
    if (n < 0)
        return;
    int after = 0;
    if (t[f].is("CREATE") && t[n].is("TABLE")) {
        const QString name = tableName(t, nextSig(t, n + 1), &after);
        const int open = name.isEmpty() ? -1 : nextSig(t, after);
        if (open < 0 || t[open].kind != TokKind::Open || matchClose(t, open) >= t.size())
            return;
        Table table;
        columnDefinitions(t, open + 1, matchClose(t, open), &table);
        created(name, table);
    } else if (t[f].is("ALTER") && t[n].is("TABLE")) {
        added(t, tableName(t, nextSig(t, n + 1), &after), after);
    } else if (t[f].is("DROP") && t[n].is("TABLE")) {
        int at = nextSig(t, n + 1);
        if (at >= 0 && t[at].is("IF"))
            at = nextSig(t, nextSig(t, at + 1) + 1); // IF EXISTS
        const QString name = tableName(t, at, &after);
        if (!name.isEmpty()) {
            m_tables.remove(name.toLower());
            m_dropped.insert(name.toLower());
        }
    } else if (t[f].is("SELECT")) {
        const int into = topLevelWord(t, f + 1, int(t.size()), "INTO");
        const int from = topLevelWord(t, f + 1, int(t.size()), "FROM");
        const QString name =
            into >= 0 && (from < 0 || into < from) ? tableName(t, nextSig(t, into + 1), &after) : QString();
        if (name.isEmpty())
            return;
        Table table;
        selectIntoColumns(t, f, &table.names, &table.types);
        created(name, table);
    }
}

// ALTER TABLE name ADD [COLUMN] definitions (from `after`, past the name) of
// a table the batch makes: its later statements see the columns added.
void BatchSchema::added(const QVector<Token> &t, const QString &name, int after)
{
    const auto it = m_tables.find(name.toLower());
    int add = it == m_tables.end() ? -1 : topLevelWord(t, after, int(t.size()), "ADD");
    if (add < 0)
        return;
    if (nextSig(t, add + 1) >= 0 && t[nextSig(t, add + 1)].is("COLUMN"))
        add = nextSig(t, add + 1);
    columnDefinitions(t, add + 1, int(t.size()), &*it);
}

// The column definitions [from, to) of a CREATE TABLE or an ALTER TABLE ...
// ADD, added to a table's columns.
void BatchSchema::columnDefinitions(const QVector<Token> &t, int from, int to, Table *table)
{
    for (const Range &item : itemRanges(t, from, to)) {
        QString column, type;
        bool identity = false;
        if (columnDefinition(t, item.first, item.second, &column, &type, &identity))
            table->names << column, table->types << type;
        if (identity)
            table->identity = column;
    }
}

const BatchSchema::Table *BatchSchema::made(const QString &table) const
{
    const auto it = m_tables.constFind(table.toLower());
    return it == m_tables.constEnd() ? nullptr : &*it;
}

bool BatchSchema::dropped(const QString &table) const
{
    return m_dropped.contains(table.toLower());
}

SchemaInfo::Kind BatchSchema::columnKind(const QString &table, const QString &column)
{
    const Table *t = made(table);
    if (!t)
        return dropped(table) ? Kind::Unknown : m_base->columnKind(table, column);
    const QString type = columnType(table, column).toUpper();
    if (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME")))
        return Kind::Date;
    if (!type.isEmpty() && !type.contains(QLatin1String("CHAR")) && !type.contains(QLatin1String("TEXT")))
        return Kind::Other;
    return Kind::Unknown; // an empty table's text column: by its name
}

bool BatchSchema::hasTable(const QString &table)
{
    return made(table) || (!dropped(table) && m_base->hasTable(table));
}

QStringList BatchSchema::columns(const QString &table)
{
    const Table *t = made(table);
    return t ? t->names : dropped(table) ? QStringList() : m_base->columns(table);
}

QString BatchSchema::columnType(const QString &table, const QString &column)
{
    const Table *t = made(table);
    if (!t)
        return dropped(table) ? QString() : m_base->columnType(table, column);
    for (qsizetype k = 0; k < t->names.size(); ++k)
        if (t->names[k].compare(column, Qt::CaseInsensitive) == 0)
            return t->types.value(k);
    return QString();
}

QStringList BatchSchema::columnTypes(const QString &table)
{
    const Table *t = made(table);
    return t ? t->types : dropped(table) ? QStringList() : m_base->columnTypes(table);
}

QString BatchSchema::identityColumn(const QString &table)
{
    const Table *t = made(table);
    return t ? t->identity : dropped(table) ? QString() : m_base->identityColumn(table);
}

// A table the batch makes is a table of rows with numbers.
bool BatchSchema::rowNumbered(const QString &table)
{
    return made(table) || dropped(table) || m_base->rowNumbered(table);
}

} // namespace sqldialect
