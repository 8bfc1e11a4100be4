// libFuzzer target of the SQL Server -> SQLite rewriting: any text is
// rewritten in bounded time without a crash, every statement it gives is one
// statement, and no text inside a literal of the input ends up outside a
// literal of the output. The check uses a marker: inputs that hold "zqx"
// only inside their text literals must give outputs that hold it only inside
// theirs.
#include "SqlDialect.h"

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
        for (const sqldialect::Token &k : sqldialect::tokenize(st.sql))
            if (k.kind == sqldialect::TokKind::Semicolon)
                fault("a rewritten statement holds a second one", batch, st.sql);
        if (!markerOnlyInLiterals(st.sql))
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
    if (!markerOnlyInLiterals(one))
        fault("a literal's text is outside a literal (one statement)", text, one);
    return 0;
}
