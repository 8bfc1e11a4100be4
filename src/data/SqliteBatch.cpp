// The SQLite provider's batch runner: a batch of SQL Server SQL rewritten
// into SQLite statements (sqldialect::toSqlite), checked whole as the server
// compiles a batch before any of it runs (checkBatch), then run one
// statement after another with the batch's variables, @@ROWCOUNT, @@ERROR,
// its transactions and savepoints, SET options and EXEC of the procedures of
// RP_PROCEDURES. A statement that fails with an error the server ends only
// that statement with (a duplicate key) leaves nothing of itself and the
// batch goes on, as the server's does; any other error ends the batch. The
// provider's class is declared in SqliteProvider.h.
#include "SqliteProvider.h"

#include <algorithm>
#include <iterator>

namespace ado {

// The transaction depth a batch leaves when it runs whole, from `depth`
// (a ROLLBACK TRANSACTION with the outermost transaction's name ends it).
int SqliteProvider::depthAfter(const QVector<sqldialect::SqliteStatement> &stmts, int depth) const
{
    using K = sqldialect::SqliteStatement;
    QString name = m_tranName;
    for (const K &st : stmts) {
        if (st.kind == K::Begin && depth++ == 0)
            name = st.sql.toLower();
        else if (st.kind == K::Commit)
            depth = qMax(0, depth - 1);
        else if (st.kind == K::Rollback || (st.kind == K::RollbackTo && !name.isEmpty() && st.sql.toLower() == name))
            depth = 0;
    }
    return depth;
}

// A procedure call that does not read.
static Error unreadCall()
{
    return errorFromSqliteMessage(QStringLiteral("syntax error near EXEC"));
}

bool SqliteProvider::runProcedure(const QString &text, const QVariantList &params, ExecResult *out, Error *err)
{
    sqldialect::ProcCall call;
    if (!sqldialect::parseProcCall(text, &call)) {
        *err = unreadCall();
        return false;
    }
    // "?" arguments take the statement's parameters
    for (QVariant &a : call.args) {
        const QString s = a.typeId() == QMetaType::QString ? a.toString() : QString();
        if (s.startsWith(u'?') && s.size() > 1) {
            const int idx = s.mid(1).toInt();
            if (idx >= 1 && idx <= params.size())
                a = params[idx - 1];
        }
    }
    ExecResult def;
    // a failure to read the procedures table is reported as it is (a busy
    // database, a damaged file); only a missing row is a missing procedure
    if (!runOne(QStringLiteral("SELECT PARAMS, BODY FROM main.RP_PROCEDURES WHERE NAME = ?1"), {call.name}, &def, err))
        return false;
    if (def.rows.isEmpty()) {
        *err = providerError(DB_E_ERRORSINCOMMAND, 2812, QStringLiteral("42000"),
                             QStringLiteral("No se encontró el procedimiento almacenado '") + call.name
                                 + QStringLiteral("'."));
        return false;
    }
    const QStringList names = def.rows[0].value(0).toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    QVariantList values;
    for (int i = 0; i < names.size(); ++i)
        values.append(QVariant());
    int positional = 0;
    for (int i = 0; i < call.args.size(); ++i) {
        if (call.argNames[i].isEmpty()) {
            if (positional < values.size())
                values[positional] = call.args[i];
            ++positional;
            continue;
        }
        for (int k = 0; k < names.size(); ++k)
            if (names[k].trimmed().compare(call.argNames[i], Qt::CaseInsensitive) == 0)
                values[k] = call.args[i];
    }
    const QStringList body = sqldialect::splitSemicolons(def.rows[0].value(1).toString());
    const bool outer = m_depth == 0 && sqlite3_get_autocommit(m_db);
    if (sqlite3_exec(m_db, outer ? "BEGIN" : "SAVEPOINT rp_proc", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(err);
    for (const QString &stmt : body) {
        if (!runOne(sqldialect::numberNamedParams(stmt, names), values, out, err)) {
            sqlite3_exec(m_db, outer ? "ROLLBACK" : "ROLLBACK TO rp_proc; RELEASE rp_proc", nullptr, nullptr, nullptr);
            return false;
        }
    }
    if (sqlite3_exec(m_db, outer ? "COMMIT" : "RELEASE rp_proc", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const bool r = fail(err);
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return r;
    }
    return true;
}

bool SqliteProvider::runBatch(const QString &sql, const QVariantList &params, ExecResult *out, Error *err,
                              sqldialect::BatchVariables *vars, int *heldAfter)
{
    m_schema.refresh();
    vars->rowLimit = m_rowCount != 0; // the session's SET ROWCOUNT as the batch begins
    const QVector<sqldialect::SqliteStatement> stmts = sqldialect::toSqlite(sql, &params, &m_schema, vars);
    *heldAfter = depthAfter(stmts, m_depth);
    const auto prepared = qScopeGuard([this] { dropChecked(); });
    QStringList texts;
    return checkBatch(stmts, params, *vars, &texts, err) && runStatements(stmts, texts, params, out, err, vars);
}

bool SqliteProvider::runPart(const QString &part, const QVariantList &params, ExecResult *out, Error *err,
                             sqldialect::BatchVariables *vars)
{
    m_schema.refresh();
    vars->rowLimit = m_rowCount != 0; // the session's SET ROWCOUNT as the part begins
    return runStatements(sqldialect::toSqlite(part, &params, &m_schema, vars), {}, params, out, err, vars);
}

bool SqliteProvider::runStatements(const QVector<sqldialect::SqliteStatement> &stmts, const QStringList &texts,
                                   const QVariantList &params, ExecResult *out, Error *err,
                                   sqldialect::BatchVariables *vars)
{
    using K = sqldialect::SqliteStatement;
    for (qsizetype i = 0; i < stmts.size(); ++i) {
        const K &st = stmts[i];
        const bool control =
            st.kind == K::Begin || st.kind == K::Commit || st.kind == K::Rollback || st.kind == K::RollbackTo;
        if (!control && st.kind != K::Skip && cancelledTransaction(err))
            return false;
        const QString text = i < texts.size() && !texts[i].isNull() ? texts[i] : runText(st, vars);
        const bool whole =
            st.kind == K::Exec || (st.kind == K::Plain && !text.trimmed().startsWith(u"SELECT", Qt::CaseInsensitive));
        if (!(whole ? runWhole(st, text, params, out, err, vars) : runStatement(st, text, params, out, err, vars))) {
            m_lastError = err->NativeError;
            m_lastRows = 0;
            if (!endsStatementOnly(*err))
                return false;
            if (!m_endedStatement) // told when the batch ends, the first one first
                m_endedStatement = *err;
            continue;
        }
        if (st.kind != K::IfExists) // an IF's is its part's (or 0, set when its condition was read)
            m_lastError = 0;
        if (resetsRowCount(st.kind))
            m_lastRows = 0;
    }
    return true;
}

bool SqliteProvider::runWhole(const sqldialect::SqliteStatement &st, const QString &text, const QVariantList &params,
                              ExecResult *out, Error *err, sqldialect::BatchVariables *vars)
{
    // outside a transaction the savepoint is the statement's own transaction
    const bool own = sqlite3_get_autocommit(m_db) != 0;
    if (sqlite3_exec(m_db, "SAVEPOINT rp_instruccion", nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(err);
    bool ran = runStatement(st, text, params, out, err, vars);
    if (ran && sqlite3_exec(m_db, "RELEASE rp_instruccion", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    if (ran) // its own transaction could not be committed (a lock): nothing of it stays
        ran = fail(err);
    // the engine may have ended the transaction itself (an interrupted write): then nothing is left to undo
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, own ? "ROLLBACK" : "ROLLBACK TO rp_instruccion; RELEASE rp_instruccion", nullptr, nullptr,
                     nullptr);
    return ran;
}

// The errors the server ends a statement with and runs the rest of the batch
// (without XACT_ABORT): a duplicate key (2627, a unique index's 2601), a NULL
// into a NOT NULL column (515), a constraint (547), a text too long for its
// column (8152). A conversion (245, 8114, …), an overflow, a name not found
// when the statement runs, RAISERROR and THROW, and whatever the engine or
// the time-out ends, end the batch.
bool SqliteProvider::endsStatementOnly(const Error &e) const
{
    static constexpr long kAlone[] = {kNativeDuplicateKey, 2601, kNativeNotNull, kNativeReference, kNativeTruncation};
    return !m_interrupted && std::find(std::begin(kAlone), std::end(kAlone), e.NativeError) != std::end(kAlone);
}

// @@ERROR: the number of the error of the batch's last statement (0 when it ran).
void SqliteProvider::fnLastError(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, static_cast<SqliteProvider *>(sqlite3_user_data(ctx))->m_lastError);
}

QString SqliteProvider::runText(const sqldialect::SqliteStatement &st, const sqldialect::BatchVariables *vars)
{
    using K = sqldialect::SqliteStatement;
    switch (st.kind) {
    case K::Plain:
    case K::Assign: return forSqlite(st.sql, vars, st.maxRecursion);
    case K::SetOption: return forSqlite(st.sql);
    case K::IfExists: return st.sql;
    default: return QString();
    }
}

// One statement of a batch, `text` its SQLite text (runText).
bool SqliteProvider::runStatement(const sqldialect::SqliteStatement &st, const QString &text,
                                  const QVariantList &params, ExecResult *out, Error *err,
                                  sqldialect::BatchVariables *vars)
{
    using K = sqldialect::SqliteStatement;
    const QVariantList bound = vars->bound(params); // the caller's values, then the variables'
    switch (st.kind) {
    case K::Skip: return true;
    case K::Refused: *err = refusedText(st.sql); return false;
    case K::Assign: return runAssign(st, text, bound, err, vars);
    case K::Begin:
    case K::Commit:
    case K::Rollback: return runControl(st.kind, err, st.sql);
    case K::SetOption: return runSetOption(st, text, bound, err);
    case K::IdentityInsert:
        m_identityInsert = st.body == QLatin1String("ON") ? st.sql.toLower() : QString();
        return true;
    case K::Save:
    case K::RollbackTo: return runSavepoint(st.kind, st.sql, err);
    case K::Exec:
        if (m_rowCount != 0) { // a body is the provider's own SQL, which no SET ROWCOUNT limits
            *err = constructRefused(QStringLiteral("EXEC de un procedimiento con SET ROWCOUNT en vigor"));
            return false;
        }
        return runProcedure(st.sql, params, out, err);
    case K::IfExists: {
        ExecResult cond;
        if (!isOneStatement(text, err) || !runCaller(text, bound, &cond, err))
            return false;
        const bool yes = !cond.rows.isEmpty() && cond.rows[0].value(0).toLongLong() != 0;
        m_lastRows = 0; // the IF itself, as the server counts it
        m_lastError = 0;
        const QString part = yes ? st.body : st.elseBody;
        return part.isEmpty() || runPart(part, params, out, err, vars);
    }
    case K::Plain: return runCounted(st, text, bound, out, err);
    }
    return true;
}

// SELECT @a = ..., SET @a = ...: the variables take the last row's values
// (no row leaves them as they were).
bool SqliteProvider::runAssign(const sqldialect::SqliteStatement &st, const QString &text, const QVariantList &bound,
                               Error *err, sqldialect::BatchVariables *vars)
{
    ExecResult r;
    QVector<int> targets; // the parameter numbers of the variables assigned
    for (const int idx : st.assignTo)
        targets << vars->base + idx + 1;
    const QString rowByRow = sqliterules::assignRowByRow(text, targets);
    if (!rowByRow.isNull()) { // @s = @s + col: assigned row by row as the rows come
        sqldialect::BatchVariables *const before = m_vars;
        m_vars = vars;
        const bool ran = isOneStatement(rowByRow, err) && runCaller(rowByRow, bound, &r, err);
        m_vars = before;
        if (!ran)
            return false;
        m_lastRows = r.rows.size();
        return true;
    }
    if (!isOneStatement(text, err) || !runCaller(text, bound, &r, err))
        return false;
    if (!declaredOnly(st))
        m_lastRows = r.rows.size();
    if (!r.rows.isEmpty())
        for (int c = 0; c < st.assignTo.size(); ++c) {
            const int idx = st.assignTo[c];
            if (idx >= 0 && idx < vars->values.size())
                vars->values[idx] =
                    sqldialect::BatchVariables::converted(r.rows.last().value(c), vars->types.value(idx));
        }
    return true;
}

// @@ROWCOUNT (rp_lastrows()) after each statement of a batch, as the
// server keeps it: the rows a SELECT returned or an INSERT, UPDATE or
// DELETE changed (a DROP, CREATE or other statement that changes no rows:
// 0), the rows a SELECT that assigns variables read (SET @v: 1); an IF, a
// SET option, PRINT and the transaction statements set it to 0; EXEC and
// a DECLARE without a value leave it as it was. A query the program opens
// to read row by row (openQuery, the groupings) leaves it as it was too.
bool SqliteProvider::resetsRowCount(sqldialect::SqliteStatement::Kind kind)
{
    using K = sqldialect::SqliteStatement;
    return kind == K::Skip || kind == K::SetOption || kind == K::IdentityInsert || kind == K::Begin || kind == K::Commit
        || kind == K::Rollback || kind == K::Save || kind == K::RollbackTo;
}

// A DECLARE without a value sets its variable to NULL, which the server
// does without running a statement.
bool SqliteProvider::declaredOnly(const sqldialect::SqliteStatement &st)
{
    return st.sql == QLatin1String("SELECT NULL");
}

bool SqliteProvider::runCounted(const sqldialect::SqliteStatement &st, const QString &text, const QVariantList &bound,
                                ExecResult *out, Error *err)
{
    ExecResult r;
    if (!(explicitKeys(st.sql) ? runExplicitKeys(text, bound, &r, err) : runPlain(text, bound, &r, err)))
        return false;
    m_lastRows = r.hasRows ? r.rows.size() : r.rowsAffected;
    if (!r.hasRows) {
        out->rowsAffected += r.rowsAffected;
        return true;
    }
    const long affected = out->rowsAffected + r.rowsAffected;
    *out = std::move(r);
    out->rowsAffected = affected;
    return true;
}

// @@ROWCOUNT as the last statement of the batch left it.
void SqliteProvider::fnLastRows(sqlite3_context *ctx, int, sqlite3_value **)
{
    sqlite3_result_int64(ctx, static_cast<SqliteProvider *>(sqlite3_user_data(ctx))->m_lastRows);
}

// SET ROWCOUNT n (kept for the session: the statements that return or
// change rows read it through rp_rowcount() when they run), and SET
// DATEFORMAT or DATEFIRST of a variable, which passes only with the
// provider's own reading (dmy, 7).
bool SqliteProvider::runSetOption(const sqldialect::SqliteStatement &st, const QString &text, const QVariantList &bound,
                                  Error *err)
{
    ExecResult r;
    if (!isOneStatement(text, err) || !runCaller(text, bound, &r, err))
        return false;
    const QVariant v = r.rows.isEmpty() ? QVariant() : r.rows[0].value(0);
    const QString shown = v.isNull() ? QStringLiteral("NULL") : v.toString().trimmed();
    if (st.body == QLatin1String("ROWCOUNT")) {
        const bool whole = v.typeId() == QMetaType::LongLong
            || (v.typeId() == QMetaType::Double && std::trunc(v.toDouble()) == v.toDouble()
                && std::abs(v.toDouble()) < 9e18);
        if (!whole || v.toLongLong() < 0) {
            *err = constructRefused(QStringLiteral("SET ROWCOUNT ") + shown);
            return false;
        }
        m_rowCount = v.toLongLong();
        return true;
    }
    const bool passes = st.body == QLatin1String("DATEFORMAT")
        ? shown.compare(QLatin1String("dmy"), Qt::CaseInsensitive) == 0
        : shown == QLatin1String("7");
    if (!passes)
        *err = constructRefused(QStringLiteral("SET ") + st.body + QLatin1Char(' ') + shown);
    return passes;
}

// ------------------------------------------------------------ the check

// What the check of a batch found. The server reads the whole batch before
// it compiles any of it: a text that does not read (a syntax error, a
// construct the local database refuses) is the error told wherever it is;
// else the first statement that does not compile.
struct SqliteProvider::BatchCheck {
    QStringList *texts = nullptr; // the batch's statements: each one's text, kept for the run (null: a part's)
    Error error;
    bool failed = false;
    bool unread = false; // the error is a text that does not read: nothing else is told
    void found(const Error &e, bool reading)
    {
        if (failed && (unread || !reading))
            return;
        error = e;
        failed = true;
        unread = reading;
    }
};

namespace {

// A name the engine does not find (a table, view, index or trigger the batch
// may make before the statement runs) or an object the statement makes that
// is there already: the server resolves those names when the statement runs
// (its deferred name resolution), and so does the run, which prepares the
// statement again at its turn.
bool resolvedWhenRun(const char *message)
{
    static const QRegularExpression later(
        QStringLiteral("^(?:no such (?:table|view|index|trigger)\\b|(?:table|view|index|trigger) .+ already exists$)"),
        QRegularExpression::CaseInsensitiveOption);
    return later.match(QString::fromUtf8(message)).hasMatch();
}

// The engine's answer to a statement on a global temporary table (##T) when
// their shared database could not be attached.
bool namesGlobalSchema(const char *message)
{
    return QString::fromUtf8(message).contains(
        QStringLiteral("unknown database %1").arg(QLatin1String(sqliterules::kGlobalSchema)), Qt::CaseInsensitive);
}

// A statement that makes, changes or drops an object (a SELECT ... INTO
// excepted): the server reads it with the batch and checks the names it
// holds when it runs, so only a text that does not read fails the check.
bool definesObjects(const QString &text)
{
    static const QRegularExpression ddl(QStringLiteral("^\\s*(?:CREATE|ALTER|DROP)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString head, name, select;
    return ddl.match(text).hasMatch() && !sqliterules::splitCreateAs(text, &head, &name, &select);
}

// The statements a batch's check keeps for the run; a longer batch's later
// ones are prepared again at their turn (each held statement takes memory).
constexpr qsizetype kKeptStatements = 256;

} // namespace

// The batch as the server compiles it before running any of it: every
// statement's SQLite text is prepared on the connection as the batch finds
// it, nothing stepped (nothing read, nothing written), and the parts of its
// IFs are rewritten and prepared too. A statement that does not read or does
// not compile (a syntax error, a column or a function that is not there, the
// construct refused) fails the batch with the server's number and text, and
// none of it runs; a statement whose tables are not there yet waits for its
// turn, as the server's does (a table the batch makes is known to its later
// statements; one nobody makes is 208 when the statement is reached). The
// prepared statements are kept for the run (m_checked), their texts in
// *texts, one a statement (null where the run makes it).
bool SqliteProvider::checkBatch(const QVector<sqldialect::SqliteStatement> &stmts, const QVariantList &params,
                                const sqldialect::BatchVariables &vars, QStringList *texts, Error *err)
{
    BatchCheck check;
    check.texts = texts;
    checkStatements(stmts, params, vars, &check);
    if (!check.failed)
        return true;
    *err = check.error;
    return false;
}

void SqliteProvider::checkStatements(const QVector<sqldialect::SqliteStatement> &stmts, const QVariantList &params,
                                     const sqldialect::BatchVariables &vars, BatchCheck *check)
{
    using K = sqldialect::SqliteStatement;
    for (const K &st : stmts) {
        if (check->failed && check->unread)
            return;
        // a refusal of the whole text (RAISERROR and THROW fail at their
        // turn); a procedure call that does not read (the procedure itself
        // is looked for when the call runs, as the server does)
        sqldialect::ProcCall call;
        if (st.kind == K::Refused && st.body.isEmpty())
            check->found(refusedText(st.sql), true);
        else if (st.kind == K::Exec && !sqldialect::parseProcCall(st.sql, &call))
            check->found(unreadCall(), true);
        const QString text = runText(st, &vars);
        const QString checked = text.isNull() ? QString() : checkText(text, check->texts != nullptr, check);
        if (st.kind == K::Plain && !checked.isNull())
            compileError(checked, check);
        if (check->texts)
            check->texts->append(checked);
        if (st.kind == K::IfExists) {
            checkPart(st.body, params, vars, check);
            checkPart(st.elseBody, params, vars, check);
        }
    }
}

// One part of an IF, whichever the run will choose: rewritten with a copy of
// the batch's variables (the run rewrites it again with their values), its
// statements prepared and let go. A SET ROWCOUNT in force when it runs
// refuses more of it (the rows of a view): that is told when it runs.
void SqliteProvider::checkPart(const QString &part, const QVariantList &params, sqldialect::BatchVariables vars,
                               BatchCheck *check)
{
    if (part.trimmed().isEmpty())
        return;
    vars.rowLimit = false;
    QStringList *const texts = std::exchange(check->texts, nullptr);
    checkStatements(sqldialect::toSqlite(part, &params, &m_schema, &vars), params, vars, check);
    check->texts = texts;
}

// One statement's SQLite text prepared, not run: the text, its statement kept
// for the run when `keep`; a null text when it is made again at its turn.
QString SqliteProvider::checkText(const QString &text, bool keep, BatchCheck *check)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_stmt *st = nullptr;
    const char *tail = nullptr;
    const CallerPrepare caller(this);
    if (sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st, &tail) != SQLITE_OK) {
        Error e = errorFromSqlite(m_db);
        const bool reading = e.NativeError == kNativeSyntax;
        if (!m_global.unavailable().isEmpty() && namesGlobalSchema(sqlite3_errmsg(m_db)))
            e.Description = m_global.unavailable(); // why, rather than the engine's unknown database
        if (reading || !(resolvedWhenRun(sqlite3_errmsg(m_db)) || definesObjects(text)))
            check->found(e, reading);
        else
            checkCalls(text, check);
        return QString();
    }
    if (!st)
        return text; // nothing to run
    if (!nothingMoreToRun(m_db, tail, utf8.constData() + utf8.size())) {
        sqlite3_finalize(st);
        check->found(secondStatement(), true);
        return QString();
    }
    if (keep && !check->failed && m_checked.size() < kKeptStatements)
        m_checked.insert(utf8, st);
    else
        sqlite3_finalize(st);
    return text;
}

// A statement in which the rewriting found an error the server tells when it
// compiles the statement, whatever its rows (SUM of a text, 8117), written
// as a query of one value that fails with it (`SELECT rp_error(n, 'text')`):
// that query reads nothing, and its error is the batch's.
void SqliteProvider::compileError(const QString &text, BatchCheck *check)
{
    if (check->failed || !text.startsWith(QLatin1String("SELECT rp_error(")))
        return;
    ExecResult r;
    Error e;
    if (!runOne(text, {}, &r, &e))
        check->found(e, false);
}

// A statement the check leaves for its turn (a table the batch makes first,
// an object it makes, changes or drops): the functions it calls are asked of
// the connection alone, as the server resolves the functions of a batch
// before any of it runs, whatever its tables (195, 174).
void SqliteProvider::checkCalls(const QString &text, BatchCheck *check)
{
    for (const auto &[name, args] : sqldialect::calledFunctions(text)) {
        const QByteArray word = name.toUtf8();
        if (sqlite3_keyword_check(word.constData(), int(word.size())))
            continue; // IN (...), EXISTS (...), VALUES (...): the language's own
        QStringList nulls;
        for (int a = 0; a < args; ++a)
            nulls << QStringLiteral("NULL");
        const QByteArray probe =
            (QStringLiteral("SELECT ") + name + QLatin1Char('(') + nulls.join(QStringLiteral(", ")) + QLatin1Char(')'))
                .toUtf8();
        sqlite3_stmt *st = nullptr;
        const CallerPrepare caller(this);
        const int rc = sqlite3_prepare_v2(m_db, probe.constData(), int(probe.size()), &st, nullptr);
        sqlite3_finalize(st);
        static const QRegularExpression unknown(QStringLiteral(
            "^(?:no such function|wrong number of arguments to function|not authorized to use function)"));
        if (rc != SQLITE_OK && unknown.match(QString::fromUtf8(sqlite3_errmsg(m_db))).hasMatch()) {
            check->found(errorFromSqlite(m_db), false);
            return;
        }
    }
}

void SqliteProvider::dropChecked()
{
    for (sqlite3_stmt *st : std::as_const(m_checked))
        sqlite3_finalize(st);
    m_checked.clear();
}

} // namespace ado
