// Confidential views and the Oracle members of DB_Dll.
#include "DB_Dll.h"

#include "SqlDialect.h"

namespace {

// A table that SS_TSinonimos swaps for its confidential view; a skip name, when not null, is an
// executable name (compared without case) under which the real table stays.
struct Protected {
    const char *name;
    const char *view;
    const char *skipExe1;
    const char *skipExe2;
};

// Each name appears once, so the first entry matching a name token is the only one applied.
const Protected kProtected[] = {
    {"MA_CUENTAS", "SS_MA_CUENTAS", nullptr, nullptr},
    {"V_TA_DEPOSITO", "SS_V_TA_DEPOSITO", "V_CONS_TARVO", "RP_VELNA"},
    {"MV_ASIENTOS", "SS_MV_ASIENTOS", nullptr, nullptr},
    {"V_TA_FAMILIAS", "SS_V_TA_FAMILIAS", "qmtrans", "kvt"},
    {"V_TA_CAJAS", "SS_V_TA_CAJAS", nullptr, nullptr},
    {"AC_CUENTASDIARIO", "SS_AC_CUENTASDIARIO", nullptr, nullptr},
    {"AC_CUENTASDIARIO_CCOSTO", "SS_AC_CUENTAS_DIARIO_CCOSTO", nullptr, nullptr},
};

using sqldialect::Token;
using sqldialect::TokKind;

bool isMarker(const Token &t)
{
    // A marker is a parameter token beginning "@Admin_" in any case; the seven characters of that
    // prefix are what mid(7) drops here and in SS_TSinonimos.
    return t.kind == TokKind::Param && t.text.startsWith(QLatin1String("@Admin_"), Qt::CaseInsensitive);
}

// The plain name of a name token ("[x]" -> "x"), empty for other tokens.
QString nameOf(const Token &t)
{
    if (t.kind == TokKind::Word)
        return t.text;
    if (t.kind == TokKind::Bracketed || t.kind == TokKind::Quoted)
        return t.text.mid(1, t.text.size() - 2);
    return QString();
}

// Keeps the token's quoting, so "[x]" renamed to y becomes "[y]" and a quoted name stays quoted.
void setName(Token &t, const QString &name)
{
    if (t.kind == TokKind::Bracketed)
        t.text = QLatin1Char('[') + name + QLatin1Char(']');
    else if (t.kind == TokKind::Quoted)
        t.text = QLatin1Char('"') + name + QLatin1Char('"');
    else
        t.text = name;
}

// A table reference: not a column after "x." unless x is the owner dbo.
bool tableReference(const QVector<Token> &t, int i)
{
    // The first token, or one not after a dot, is a table; "dbo.X" counts as a table, while "a.X"
    // is taken as a column.
    if (i == 0 || t[i - 1].kind != TokKind::Dot)
        return true;
    return i >= 2 && nameOf(t[i - 2]).compare(QLatin1String("dbo"), Qt::CaseInsensitive) == 0;
}

// Works on its own copy, so the caller's tokens keep their markers; "@Admin_MV_ASIENTOS" is joined
// as "MV_ASIENTOS".
QString removeMarkers(QVector<Token> t)
{
    for (Token &k : t)
        if (isMarker(k))
            k.text = k.text.mid(7);
    return sqldialect::join(t);
}

} // namespace

QString DB_Dll::SS_TSinonimos(const QString &sql) const
{
    QVector<Token> t = sqldialect::tokenize(sql);
    // An admin sees the real tables: only the markers are stripped.
    if (gEsAdmin)
        return removeMarkers(t);
    bool namesAsientos = false, marker = false;
    for (const Token &k : t) {
        if (isMarker(k)) {
            marker = true;
            if (k.text.mid(7).compare(QLatin1String("MV_ASIENTOS"), Qt::CaseInsensitive) == 0)
                namesAsientos = true;
        } else if (nameOf(k).compare(QLatin1String("MV_ASIENTOS"), Qt::CaseInsensitive) == 0) {
            namesAsientos = true;
        }
    }
    // When MV_ASIENTOS is named anywhere, as a name or after a marker, and confidentiality is off,
    // no table is renamed.
    if (namesAsientos && !data::services().SS_CONFIDENCIALIDAD())
        return removeMarkers(t);
    const QString exe = data::executableName();
    for (int i = 0; i < t.size(); ++i) {
        const QString n = nameOf(t[i]);
        if (n.isEmpty() || !tableReference(t, i))
            continue;
        for (const Protected &p : kProtected) {
            if (n.compare(QLatin1String(p.name), Qt::CaseInsensitive) != 0)
                continue;
            // A matching skip executable leaves the real table name in the text.
            if ((p.skipExe1 && exe.compare(QLatin1String(p.skipExe1), Qt::CaseInsensitive) == 0)
                || (p.skipExe2 && exe.compare(QLatin1String(p.skipExe2), Qt::CaseInsensitive) == 0))
                break;
            // any marker keeps the real MA_CUENTAS everywhere
            if (marker && QLatin1String(p.name) == QLatin1String("MA_CUENTAS"))
                break;
            setName(t[i], QLatin1String(p.view));
            break;
        }
        // Tested on the name before renaming, so with any marker a written SS_MA_CUENTAS turns
        // back into MA_CUENTAS.
        if (marker && n.compare(QLatin1String("SS_MA_CUENTAS"), Qt::CaseInsensitive) == 0)
            setName(t[i], QStringLiteral("MA_CUENTAS"));
    }
    return removeMarkers(t);
}

QString DB_Dll::ORACLE_Dicc(const QString &SentenciaSQL) const
{
    // Only a connection text naming Oracle has its SQL passed through oracle::dicc; any other
    // comes back unchanged.
    if (!gConnString.contains(QLatin1String("ORACLE"), Qt::CaseInsensitive))
        return SentenciaSQL;
    return oracle::dicc(SentenciaSQL);
}

QString DB_Dll::DepurarSentenciaOracle(QString &sql) const
{
    // These statements are dropped for Oracle: the caller's text is cleared and an empty result
    // returned, which EjecutarSentenciaOracle skips.
    if (sql.contains(QLatin1String("SET NOCOUNT"), Qt::CaseInsensitive)
        || sql.contains(QLatin1String("IF NOT EXIST"), Qt::CaseInsensitive)) {
        sql.clear();
        return QString();
    }
    return sql;
}

QString DB_Dll::EjecutarSentenciaOracle(QString &SentenciaSQL, long *RecordsAffected)
{
    const QVector<oracle::Piece> pieces = oracle::scriptPieces(SentenciaSQL);
    gCnn.Errors().Clear();
    // Tracks only transactions begun by a Begin piece in this call; only those are rolled back on
    // failure.
    bool began = false;
    for (const oracle::Piece &p : pieces) {
        try {
            switch (p.kind) {
            case oracle::Piece::Begin:
                gCnn.BeginTrans();
                began = true;
                break;
            case oracle::Piece::Commit:
                gCnn.CommitTrans();
                began = false;
                break;
            case oracle::Piece::Rollback:
                gCnn.RollbackTrans();
                began = false;
                break;
            case oracle::Piece::Dropped: break;
            case oracle::Piece::Statement: {
                QString text = p.text;
                if (DepurarSentenciaOracle(text).trimmed().isEmpty())
                    break;
                long n = 0;
                gCnn.Execute(text, &n);
                // Adds to the caller's count without resetting it, so the caller sets the start
                // value.
                if (RecordsAffected)
                    *RecordsAffected += n;
                break;
            }
            }
        } catch (const ado::Exception &) {
            // the failed piece and the rest stay in the caller's text; its transaction is rolled back
            if (began) {
                // The rollback may replace the connection's errors, so the failed statement's
                // entries are copied and put back afterwards.
                const ado::Errors keep = gCnn.Errors();
                try {
                    gCnn.RollbackTrans();
                } catch (const ado::Exception &) {
                    // the failed piece's entries (kept) are the error; a failed rollback has nothing left to undo
                }
                gCnn.Errors() = keep;
            }
            // The caller's text becomes the failed piece and what follows it, so running it again
            // resumes there.
            SentenciaSQL = p.remainder;
            return QString();
        }
    }
    SentenciaSQL.clear();
    // After every piece ran, a lone entry numbered 265929 is cleared, so it is not left as an
    // error.
    if (gCnn.Errors().Count() == 1 && gCnn.Errors()[0].Number == 265929)
        gCnn.Errors().Clear();
    return QString();
}
