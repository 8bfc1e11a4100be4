// libFuzzer target of the SQL Server -> SQLite rewriting: any text is
// rewritten in bounded time without a crash, every statement it gives is one
// statement as SQLite itself reads it, and no text inside a literal of the
// input ends up outside a literal of the output as SQLite reads it. The
// literal check uses a marker: inputs that hold "zqx" only inside their text
// literals (as the server reads them) must give outputs that hold it only
// inside theirs.
//
// SQLite is the judge of the output, not the tokenizer under test:
// sqlite3_complete() tells where its own tokenizer ends a statement (a ";"
// outside its literals, quoted names and comments), and a prepare on an
// empty database tells whether anything but blanks and comments follows it.
#include "SqlDialect.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

const QLatin1String kMarker("zqx");

bool markerOnlyInLiterals(const QString &sql)
{
    for (const sqldialect::Token &k : sqldialect::tokenize(sql))
        if (k.kind != sqldialect::TokKind::String && k.text.contains(kMarker, Qt::CaseInsensitive))
            return false;
    return true;
}

sqlite3 *emptyDatabase()
{
    static sqlite3 *db = [] {
        sqlite3 *d = nullptr;
        if (sqlite3_open(":memory:", &d) != SQLITE_OK)
            std::abort();
        return d;
    }();
    return db;
}

// What SQLite reads of a text: up to its first NUL.
QByteArray asSqliteReadsIt(const QString &sql)
{
    QByteArray u = sql.toUtf8();
    const qsizetype nul = u.indexOf('\0');
    if (nul >= 0)
        u.truncate(nul);
    return u;
}

// Whether SQLite finds more than one statement in the text: a ";" that ends
// a statement for its tokenizer, followed by anything but blanks and comments.
bool sqliteFindsASecondStatement(const QString &sql)
{
    const QByteArray u = asSqliteReadsIt(sql);
    for (qsizetype p = 0; p < u.size(); ++p) {
        if (u[p] != ';' || !sqlite3_complete(u.left(p + 1).constData()))
            continue;
        sqlite3_stmt *st = nullptr;
        const int rc = sqlite3_prepare_v2(emptyDatabase(), u.constData() + p + 1, int(u.size() - p - 1), &st, nullptr);
        const bool more = rc != SQLITE_OK || st;
        sqlite3_finalize(st);
        return more;
    }
    return false;
}

// Whether SQLite reads the marker outside a literal, a quoted name or a
// comment somewhere in the text: a ";" put in its place would end a
// statement there.
bool sqliteReadsMarkerOutsideLiterals(const QString &sql)
{
    const QByteArray u = asSqliteReadsIt(sql);
    for (qsizetype at = u.toLower().indexOf("zqx"); at >= 0; at = u.toLower().indexOf("zqx", at + 1))
        if (sqlite3_complete((u.left(at) + ";").constData()))
            return true;
    return false;
}

[[noreturn]] void fault(const char *what, const QString &in, const QString &out)
{
    std::fprintf(stderr, "%s\ninput:  %s\noutput: %s\n", what, in.toUtf8().constData(), out.toUtf8().constData());
    std::abort();
}

void checkBatch(const QString &batch, int depth)
{
    sqldialect::BatchVariables vars;
    for (const sqldialect::SqliteStatement &st : sqldialect::toSqlite(batch, nullptr, nullptr, &vars)) {
        using K = sqldialect::SqliteStatement;
        if (st.kind != K::Plain && st.kind != K::Assign && st.kind != K::IfExists)
            continue;
        if (sqliteFindsASecondStatement(st.sql))
            fault("SQLite finds a second statement in a rewritten one", batch, st.sql);
        if (sqliteReadsMarkerOutsideLiterals(st.sql))
            fault("a literal's text is outside a literal", batch, st.sql);
        if (st.kind == K::IfExists && depth < 4) { // the parts an IF runs are batches of their own
            checkBatch(st.body, depth + 1);
            checkBatch(st.elseBody, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!markerOnlyInLiterals(text))
        return 0;
    checkBatch(text, 0);
    const QString one = sqldialect::rewriteStatement(text);
    if (sqliteReadsMarkerOutsideLiterals(one))
        fault("a literal's text is outside a literal (one statement)", text, one);
    return 0;
}
