// The embedded database's errors in the server's terms: the engine's result
// codes and texts told as the server tells them, in Spanish.
#include "DbProvider.h"

#include "DbProviderInternal.h"
#include "SqliteFunctions.h"

#include <QRegularExpression>
#include <sqlite3.h>

namespace ado {

// The source the embedded database's entries carry (the title of the boxes
// that show them).
static QString localSource()
{
    return QStringLiteral("Base de datos local");
}

// The engine's other texts an operator can meet, in the server's words where
// the server has them. A text of the engine's own kind (plain ASCII that
// starts in lower case, as every text of the engine does) that is none of
// them is told in general terms; a text raised by a trigger or a function of
// the program stays as it was written.
static void engineTextInSpanish(const QString &message, Error *e)
{
    struct Texto {
        const char *pattern; // over the engine's text, without regard to case
        long native;
        const char *spanish; // %1: the first part the pattern captured
    };
    static const Texto textos[] = {
        {"^cannot modify (\\S+) because it is a view", 4406,
         "No se puede modificar la vista '%1': la base de datos local no cambia filas a través de una vista."},
        {"^no such function: (\\S+)", 195, "'%1' no es un nombre de función integrado reconocido."},
        // what a caller's statement may not reach (the authorizer's answers)
        {"^not authorized to use function: (\\S+)", 195, "'%1' no es un nombre de función integrado reconocido."},
        {"^access to (\\S+)\\.[^.\\s]+ is prohibited", 208, "El nombre de objeto '%1' no es válido."},
        {"^not authorized$", kNativeOther, "La base de datos local no admite esta instrucción."},
        {"^wrong number of arguments to function (\\w+)", 174,
         "La función %1 no tiene el número de argumentos que requiere."},
        {"^(?:table|view|index|trigger) (\\S+) already exists", 2714,
         "Ya hay un objeto con el nombre '%1' en la base de datos."},
        {"^no such (?:index|trigger|savepoint): (\\S+)", 3701,
         "No se puede quitar '%1' porque no existe o no tiene permiso."},
        {"^table \\S+ has \\d+ columns but \\d+ values were supplied", 213,
         "El nombre de columna o los valores especificados no corresponden a la definición de la tabla."},
        // "N values for M columns": more values than columns is 110 (below), fewer 109
        {"^\\d+ values for \\d+ columns", 109,
         "Hay más columnas en la instrucción INSERT que valores en la cláusula VALUES."},
        {"^check constraint failed: (.+)$", 547, "La instrucción entra en conflicto con la restricción CHECK \"%1\"."},
        {"^check constraint failed", 547, "La instrucción entra en conflicto con una restricción CHECK."},
        {"^integer overflow", 8115, "Error de desbordamiento aritmético."},
        {"^sub-select returns \\d+ columns", 116,
         "Solo se puede especificar una expresión en la lista de selección cuando la subconsulta no se "
         "especifica con EXISTS."},
        {"^selects to the left and right of", 205,
         "Todas las consultas combinadas mediante un operador UNION, INTERSECT o EXCEPT deben tener el mismo número "
         "de expresiones en sus listas de destino."},
        {"^\\d+(?:st|nd|rd|th) order by term out of range", 108,
         "El número de posición de ORDER BY está fuera del intervalo de elementos de la lista de selección."},
        {"^\\d+(?:st|nd|rd|th) order by term does not match any column", 104,
         "Los elementos ORDER BY deben aparecer en la lista de selección si la instrucción contiene un operador "
         "UNION, INTERSECT o EXCEPT."},
        {"^misuse of (?:aggregate|window) function (\\w+)", 147,
         "No puede aparecer un agregado (%1) en esta parte de la instrucción."},
        {"^aggregate functions are not allowed", 144,
         "No se puede usar un agregado ni una subconsulta en esta parte de la instrucción."},
        {"^unrecognized token: (.+)$", 102, "Sintaxis incorrecta cerca de %1."},
        {"^datatype mismatch", 245, "Error de conversión: el valor no es del tipo de datos de la columna."},
        {"^string or blob too big", 8152, "Los datos de cadena o binarios se truncarían."},
        {"^too many (?:columns|terms|sql variables|arguments)", 1702,
         "La instrucción supera los límites de la base de datos local (columnas, valores o términos)."},
        {"^cannot (?:start|commit|rollback)", 3902, "La transacción no está en el estado que la instrucción pide."},
        {"^circular reference: (\\S+)", 4512, "La vista o consulta '%1' se refiere a sí misma."},
        {"^too many levels of trigger recursion", 217, "Se superó el nivel máximo de anidamiento de desencadenadores."},
    };
    static const QRegularExpression counts(QStringLiteral("^(\\d+) values for (\\d+) columns"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = counts.match(message);
        m.hasMatch() && m.captured(1).toLongLong() > m.captured(2).toLongLong()) {
        e->NativeError = 110;
        e->Description =
            QStringLiteral("Hay menos columnas en la instrucción INSERT que valores en la cláusula VALUES.");
        return;
    }
    for (const Texto &t : textos) {
        const QRegularExpression re(QString::fromUtf8(t.pattern), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(message);
        if (!m.hasMatch())
            continue;
        QString object = m.lastCapturedIndex() >= 1 ? m.captured(1) : QString();
        if (!object.contains(QLatin1Char(' '))) // a name the engine wrote in quotes or with "()" after it
            object.remove(QRegularExpression(QStringLiteral("^\"+|[()\"]+$")));
        e->NativeError = t.native;
        const QString spanish = QString::fromUtf8(t.spanish);
        e->Description = spanish.contains(QLatin1String("%1")) ? spanish.arg(object) : spanish;
        return;
    }
}

// Any other text of the engine's own (a failure of kind SQLITE_ERROR, never a
// trigger's RAISE, in plain ASCII starting in lower case as the engine writes
// them) is told in general terms; its text stays in NativeText and the log.
static void otherEngineTextInSpanish(int resultCode, const QString &message, Error *e)
{
    static const QRegularExpression engine(QStringLiteral("^[a-z][\\x20-\\x7e]*$"));
    if ((resultCode & 0xFF) == SQLITE_ERROR && e->NativeError == kNativeOther && e->Description == message
        && engine.match(message).hasMatch())
        e->Description = QStringLiteral("La base de datos local no pudo hacer la operación pedida.");
}

Error errorFromSqliteMessage(const QString &message)
{
    // the engine's text goes to NativeText (the log); the operator reads the
    // server's kind of message in Spanish
    Error e;
    e.Source = localSource();
    e.Number = DB_E_ERRORSINCOMMAND;
    e.NativeError = kNativeOther;
    e.SQLState = QStringLiteral("42000");
    e.NativeText = message;
    // a text the statement itself raised (a trigger's RAISE, a function of the program) reaches the operator
    e.Description = message;
    const QString m = message.toLower();
    // what follows "...: " in the engine's text (the object named)
    const QString object = message.section(QStringLiteral(": "), 1).trimmed();
    long native = 0;
    QString text;
    if (sqlitefn::parseServerError(message, &native, &text)) {
        e.NativeError = native;
        e.Description = text;
        e.NativeText.clear();
        e.SQLState = native == 8134                              ? QStringLiteral("22012")
            : (native == 8115 || native == 248 || native == 244) ? QStringLiteral("22003")
            : (native == 245 || native == 241 || native == 8114) ? QStringLiteral("22018")
                                                                 : QStringLiteral("42000");
    } else if (m.contains(QLatin1String("unique constraint")) || m.contains(QLatin1String("primary key"))) {
        e.Number = DB_E_INTEGRITYVIOLATION;
        e.NativeError = kNativeDuplicateKey;
        e.SQLState = QStringLiteral("23000");
        e.Description = QStringLiteral("No se puede insertar una clave duplicada")
            + (object.isEmpty() ? QString() : QStringLiteral(" en ") + object) + QLatin1Char('.');
    } else if (m.contains(QLatin1String("foreign key"))) {
        e.Number = DB_E_INTEGRITYVIOLATION;
        e.NativeError = kNativeReference;
        e.SQLState = QStringLiteral("23000");
        e.Description = QStringLiteral("La instrucción entra en conflicto con una restricción de clave externa "
                                       "(FOREIGN KEY).");
    } else if (m.contains(QLatin1String("not null constraint"))) {
        e.Number = DB_E_INTEGRITYVIOLATION;
        e.NativeError = kNativeNotNull;
        e.SQLState = QStringLiteral("23000");
        e.Description = QStringLiteral("No se puede insertar el valor NULL en la columna ") + object
            + QStringLiteral(": la columna no admite valores NULL.");
    } else if (m.contains(QLatin1String("no such table")) || m.contains(QLatin1String("no such view"))) {
        e.Number = DB_E_NOTABLE;
        e.NativeError = kNativeNoTable;
        e.SQLState = QStringLiteral("42S02");
        e.Description = QStringLiteral("El nombre de objeto '") + object + QStringLiteral("' no es válido.");
    } else if (m.contains(QLatin1String("no such column")) || m.contains(QLatin1String("has no column"))) {
        e.NativeError = kNativeNoColumn;
        e.SQLState = QStringLiteral("42S22");
        const QString column = m.contains(QLatin1String("has no column named"))
            ? message.section(QStringLiteral("has no column named "), 1).trimmed()
            : object;
        e.Description = QStringLiteral("El nombre de columna '") + column + QStringLiteral("' no es válido.");
    } else if (m.contains(QLatin1String("ambiguous column name"))) {
        e.NativeError = 209;
        e.Description = QStringLiteral("El nombre de columna '") + object + QStringLiteral("' es ambiguo.");
    } else if (m.contains(QLatin1String("syntax error")) || m.contains(QLatin1String("incomplete input"))) {
        e.NativeError = kNativeSyntax;
        static const QRegularExpression near(QStringLiteral("near \"(.*)\": syntax error"));
        const QRegularExpressionMatch nm = near.match(message);
        e.Description = nm.hasMatch()
            ? QStringLiteral("Sintaxis incorrecta cerca de '") + nm.captured(1) + QStringLiteral("'.")
            : QStringLiteral("Sintaxis incorrecta al final de la instrucción.");
    } else if (m.contains(QLatin1String("database is locked"))
               || m.contains(QLatin1String("database table is locked"))) {
        return errorFromSqlite(SQLITE_BUSY, message);
    } else if (m.contains(QLatin1String("database or disk is full"))) {
        return errorFromSqlite(SQLITE_FULL, message);
    } else if (m.contains(QLatin1String("malformed")) || m.contains(QLatin1String("not a database"))) {
        return errorFromSqlite(SQLITE_CORRUPT, message);
    } else {
        engineTextInSpanish(message, &e);
    }
    return e;
}

Error errorFromSqlite(int resultCode, const QString &message)
{
    auto fault = [&](long native, const char *state, const char *text) {
        Error e;
        e.Number = DB_E_ERRORSINCOMMAND;
        e.NativeError = native;
        e.SQLState = QString::fromLatin1(state);
        e.Description = QString::fromUtf8(text);
        e.Source = localSource();
        e.NativeText = message;
        return e;
    };
    // The file the connection holds is no longer the one at its path (its
    // folder renamed, another file renamed over it): nothing written now
    // would reach the file the path names, and only a new start opens it.
    if (resultCode == SQLITE_READONLY_DBMOVED)
        return fault(kNativeMoved, "42000",
                     "El archivo de la base de datos fue movido o reemplazado mientras el programa lo usaba: la "
                     "operación no se grabó.\r\nCierre el programa y vuelva a iniciarlo.");
    switch (resultCode & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return fault(kNativeBusy, "HYT00", "La base de datos está en uso por otro usuario o proceso.");
    case SQLITE_FULL:
        return fault(kNativeDiskFull, "42000",
                     "No hay espacio en el disco para la base de datos: la operación no se grabó.");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return fault(kNativeCorrupt, "HY000", "El archivo de la base de datos está dañado.");
    case SQLITE_IOERR:
        return fault(kNativeIoError, "HY000", "No se pudo leer o escribir el archivo de la base de datos.");
    case SQLITE_READONLY:
        return fault(kNativeReadOnly, "42000", "La base de datos es de sólo lectura: la operación no se grabó.");
    case SQLITE_INTERRUPT: {
        Error e = fault(kNativeTimeout, "HYT00",
                        "La sentencia superó el tiempo de espera y se interrumpió: la operación no se hizo.");
        e.Number = DB_E_ABORTLIMITREACHED;
        // the engine's word for it ("interrupted") is no text for the log
        e.NativeText = QStringLiteral("interrumpida al vencer el tiempo de espera");
        return e;
    }
    default: break;
    }
    Error e = errorFromSqliteMessage(message);
    otherEngineTextInSpanish(resultCode, message, &e);
    return e;
}

Error errorFromSqlite(sqlite3 *db)
{
    return errorFromSqlite(sqlite3_extended_errcode(db), QString::fromUtf8(sqlite3_errmsg(db)));
}

Error providerError(long number, long native, const QString &state, const QString &text)
{
    Error e;
    e.Number = number;
    e.NativeError = native;
    e.SQLState = state;
    e.Description = text;
    e.Source = localSource();
    return e;
}

Error constructRefused(const QString &construct)
{
    return providerError(DB_E_ERRORSINCOMMAND, kNativeOther, QStringLiteral("42000"),
                         QStringLiteral("La base de datos local no admite ") + construct + QLatin1Char('.'));
}

Error noSuchSavepoint(const QString &name)
{
    return providerError(DB_E_ERRORSINCOMMAND, 6401, QStringLiteral("25000"),
                         QStringLiteral("No se puede revertir ") + name
                             + QStringLiteral(". No se encontró ninguna transacción o punto de retorno con ese "
                                              "nombre."));
}

} // namespace ado
