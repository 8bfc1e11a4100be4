/*
 * Wraps one database connection per DB_Dll instance (gCnn with its connection string, server, user
 * and flags) and gives the rest of the program its opening, lookup, statement, schema and
 * reconnection routines. Two shared instances, Main and Estadisticas, are created on first use and
 * destroyed by an end-of-program routine. Opening the main instance records its settings in
 * lastMain, and OpenReportConnection later reuses them with other credentials. Query failures
 * follow one ladder: a busy database asks the operator through preguntaBaseOcupada, and a lost
 * link reconnects through ReintentaConectar, ManejarPerdidaConexion or the frmReconectar dialog;
 * other errors are logged and shown. A window task (TareaDeVentana) groups the connections it
 * touches in the static Tareas record, so one Cancel answer makes all of them refuse calls until
 * the outermost task ends.
 */
#include "DB_Dll.h"

#include "Currency.h"
#include "DbProvider.h"
#include "FileOpenDialog.h"
#include "MsgBox.h"
#include "ProgramEnd.h"
#include "ProgramFolder.h"
#include "SqlDialect.h"
#include "TextUtil.h"
#include "Utility.h"
#include "ModErrores.h"
#include "TextCodec1252.h"
#include "frmReconectar.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <map>
#include <utility>

namespace {

// Line breaks for operator messages; the connection error text mixes bare CR with CRLF.
const QString kCrLf = QStringLiteral("\r\n");
const QString kCr = QStringLiteral("\r");

// The settings of the last main connection that opened (for report connections).
struct LastMain {
    // Becomes true once any connection has opened; OpenReportConnection refuses to work before
    // that.
    bool valid = false;
    QString connString;
    // Stays at 30 seconds until the main instance opens or setTiempoEspera overwrites it.
    int commandTimeout = 30;
    int isolation = 0;
    bool esAdmin = false;
    QString servidor, proveedor, extended;
};
// The function-local static exists on first use, whatever the static initialisation order;
// resetShared puts it back to its defaults.
LastMain &lastMain()
{
    static LastMain m;
    return m;
}

// Pause in milliseconds between failed attempts in ReconectarConDialogo; setReconnectPauseMs
// changes it for every instance.
int g_reconnectPauseMs = 500;

// Slot for the Main instance; shared() fills it on first use and resetShared empties it.
std::unique_ptr<DB_Dll> &sharedMain()
{
    static std::unique_ptr<DB_Dll> p;
    return p;
}
// Slot for the Estadisticas instance, handled like the Main slot.
std::unique_ptr<DB_Dll> &sharedEst()
{
    static std::unique_ptr<DB_Dll> p;
    return p;
}

// VB's Val: the number a text starts with ("." the decimal point; blanks skipped).
double valOf(const QString &text)
{
    QString digits;
    bool point = false, any = false;
    int i = 0;
    const QString s = text;
    while (i < s.size() && s[i].isSpace())
        ++i;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        digits += s[i++];
    // Blanks inside the number are skipped rather than ending it. For example, " -12.5abc" keeps
    // the sign and collects "12.5" until 'a', giving -12.5, and "1 2" gives 12.
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isSpace())
            continue;
        if (c.isDigit()) {
            digits += c;
            any = true;
        } else if (c == u'.' && !point) {
            digits += c;
            point = true;
        } else
            break;
    }
    // Text with no digit, such as "-" or ".", gives 0 instead of a conversion failure.
    return any ? digits.toDouble() : 0.0;
}

// Every key=value segment whose key matches case-insensitively gets the new value, and the key
// keeps its original spelling. Segments without '=' stay unchanged, and with no match the pair is
// appended with a trailing semicolon. Example: ("Server=a;Pwd=x;", "pwd", "y") gives
// "Server=a;Pwd=y;".
QString replaceConnValue(const QString &connString, const QString &key, const QString &value)
{
    QStringList parts = connString.split(QLatin1Char(';'));
    bool found = false;
    for (QString &p : parts) {
        const int eq = p.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (p.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) {
            p = p.left(eq + 1) + value;
            found = true;
        }
    }
    QString r = parts.join(QLatin1Char(';'));
    if (!found) {
        if (!r.isEmpty() && !r.endsWith(QLatin1Char(';')))
            r += QLatin1Char(';');
        r += key + QLatin1Char('=') + value + QLatin1Char(';');
    }
    return r;
}

void letEventsRun()
{
    // Lets queued Qt events (repaints, dialog input) run between database steps, so the window
    // keeps responding.
    QCoreApplication::processEvents();
}

} // namespace

namespace data {

// Prepares a value for a LIKE pattern inside a quoted literal. %, _ and [ are wrapped in brackets
// so they match literally, and single quotes are doubled. Example: "50%_o'k" becomes
// "50[%][_]o''k".
QString likeLiteral(const QString &value)
{
    QString r;
    for (const QChar c : value) {
        if (c == u'%' || c == u'_' || c == u'[')
            r += QLatin1Char('[') + c + QLatin1Char(']');
        else if (c == u'\'')
            r += QStringLiteral("''");
        else
            r += c;
    }
    return r;
}

QString numericForm(const QString &value)
{
    const double v = valOf(value);
    QString s = QString::number(v, 'g', 15);
    s.replace(QLatin1Char('.'), QLocale().decimalPoint());
    return s.trimmed();
}

} // namespace data

struct DB_Dll::Private {
    platform::Utility util;
    // Retry counter that ManejarPerdidaConexion keeps for openRecordsetCore; it goes back to 0
    // after a successful reconnection.
    int contadorAbrir = 0;
    // The same counter, kept for AsegurarConexion.
    int contadorAsegurar = 0;
    // Set while the lost-connection question is on screen, so a nested failure does not open a
    // second one.
    bool preguntaEnPantalla = false;
    // Command time-out in seconds chosen through setTiempoEspera; -1 makes ReintentaConectar keep
    // the connection's current one.
    int tiempoEspera = -1;
    // The shared instance's connection takes part in the window's tasks.
    std::optional<ConexionDeLaVentana> deLaVentana;
};

namespace {

// The window's tasks: one for every connection the window uses (the shared
// instances' and those of its own a window joins, ConexionDeLaVentana).
struct Tareas {
    int enCurso = 0;        // tasks under way (TareaDeVentana); a task inside another is part of it
    bool cancelada = false; // their operator answered Cancelar
    // The busy error the operator cancelled with; a connection joining the cancelled task refuses
    // calls with it.
    std::optional<ado::Error> rechazo;
    QStringList elecciones; // what Reintentar and Cancelar do, of the tasks that say it (the innermost last)
    // Connections registered by ConexionDeLaVentana; every outermost task includes all of them.
    QList<ado::Connection *> conexiones;
    // One BusyWaitScope per included connection; erasing it restores that connection's previous
    // busy wait. preguntaBaseOcupada renews or refuses exactly this set.
    std::map<ado::Connection *, std::unique_ptr<ado::BusyWaitScope>> esperas;
    // What waits for the outermost task to end (DB_Dll::fueraDeLaTarea).
    QList<QPair<QPointer<QObject>, std::function<void(bool)>>> despues;

    // A connection the task under way reaches: its short wait, and the task's
    // refusal once its operator cancelled it.
    void incluir(ado::Connection *c)
    {
        // Nothing is included outside a task. A connection already included keeps its first scope,
        // so nested tasks never stack scopes.
        if (enCurso == 0 || esperas.count(c))
            return;
        esperas[c] = std::make_unique<ado::BusyWaitScope>(*c, data::kEsperaVentanaMs);
        // A connection that joins after a cancel refuses calls at once, so the cancelled task
        // cannot carry on through it.
        if (cancelada && rechazo)
            c->refuseCalls(*rechazo);
    }
    void soltar(ado::Connection *c)
    {
        if (!esperas.count(c))
            return;
        esperas.erase(c); // the setting before the task comes back
        // Lifts any refusal set by a cancel, so the connection works normally again outside the
        // task.
        c->allowCalls();
    }
};

Tareas &tareas()
{
    // One process-wide record shared by every instance and every task.
    static Tareas t;
    return t;
}

} // namespace

DB_Dll::ConexionDeLaVentana::ConexionDeLaVentana(ado::Connection &cnn) : m_cnn(cnn)
{
    // Registers the connection for all later tasks and includes it at once if a task is already
    // under way.
    Tareas &t = tareas();
    t.conexiones.append(&cnn);
    t.incluir(&cnn);
}

DB_Dll::ConexionDeLaVentana::~ConexionDeLaVentana()
{
    // Leaves the task before leaving the list, so the wait scope is destroyed while the referenced
    // connection still exists.
    Tareas &t = tareas();
    t.soltar(&m_cnn);
    t.conexiones.removeAll(&m_cnn);
}

// Each instance owns its Private; the destructor is defaulted here, where Private is a complete
// type.
DB_Dll::DB_Dll() : d(std::make_unique<Private>()) {}
DB_Dll::~DB_Dll() = default;

// The shared instances close at the end of the program, whichever way it
// ends, while Qt's SQL layer is still there.
static DB_Dll &shared(std::unique_ptr<DB_Dll> &slot)
{
    // The end routine is registered once, on the first call for either slot.
    static bool routine = false;
    if (!routine) {
        routine = true;
        platform::addEndRoutine(&DB_Dll::resetShared);
    }
    if (!slot)
        slot = std::make_unique<DB_Dll>();
    return *slot;
}

DB_Dll &DB_Dll::Main()
{
    // Every access also makes sure the shared instance's connection belongs to the window's tasks.
    return shared(sharedMain()).deLaVentana();
}
DB_Dll &DB_Dll::Estadisticas()
{
    return shared(sharedEst()).deLaVentana();
}

DB_Dll &DB_Dll::deLaVentana()
{
    // Joins gCnn to the window's tasks only once; later calls find the optional filled and do
    // nothing.
    if (!d->deLaVentana)
        d->deLaVentana.emplace(gCnn);
    return *this;
}

void DB_Dll::resetShared()
{
    // Destroying an instance also ends its ConexionDeLaVentana and unregisters its connection.
    sharedMain().reset();
    sharedEst().reset();
    // Forgetting the recorded settings makes report connections fail until a main connection opens
    // again.
    lastMain() = LastMain();
}

void DB_Dll::setReconnectPauseMs(int ms)
{
    g_reconnectPauseMs = ms;
}

void DB_Dll::setTiempoEspera(int seconds)
{
    // The time-out applies now and is kept for ReintentaConectar. For the shared main instance it
    // also goes to report connections opened later.
    d->tiempoEspera = seconds;
    gCnn.setCommandTimeout(seconds);
    if (this == sharedMain().get())
        lastMain().commandTimeout = seconds;
}

// ====================================================================== opening

void DB_Dll::buildConnectionString()
{
    // A '#' in gServidor selects the Oracle provider. That string uses gDBName as Data Source and
    // leaves out gServidor and gExtended.
    if (gServidor.contains(QLatin1Char('#'))) {
        gConnString = QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + gDBName + QStringLiteral(";User Id=")
            + gUsuario + QStringLiteral(";Password=") + gUserPassWord + QLatin1Char(';');
        return;
    }
    // Otherwise a provider string with server, database, user and password is built. A 5-second
    // connect time-out is added unless the text already names one, and gExtended goes last.
    QString s = QStringLiteral("PROVIDER=") + pSQLOLEDB() + QLatin1Char(';') + QStringLiteral("Server=") + gServidor
        + QLatin1Char(';') + QStringLiteral("Database =") + gDBName + QLatin1Char(';') + QStringLiteral("UId=")
        + gUsuario + QLatin1Char(';') + QStringLiteral("Pwd=") + gUserPassWord + QLatin1Char(';');
    if (!s.contains(QLatin1String("Connect Timeout="), Qt::CaseInsensitive))
        s += QStringLiteral("Connect Timeout=5;");
    gConnString = s + gExtended;
}

bool DB_Dll::connectionWindowStep()
{
    // The connection window opens pre-filled with the current database, server and logged user.
    // Cancel clears gOpenFlag; Accept copies the entries back into the g* fields.
    data::ConnectionWindowValues v;
    v.TxtDbName = gDBName;
    v.TxtServidor = gServidor;
    v.TxtUserId = data::services().UsuarioLogeado();
    v.TxtUserPassword = data::services().ClaveUsuario();
    v.CboPlataformaDB = 0;
    data::services().showConnectionWindow(v);
    if (!v.Aceptar) {
        gOpenFlag = false;
        return false;
    }
    gOpenFlag = true;
    gDBName = v.TxtDbName;
    gServidor = v.TxtServidor;
    gUsuario = v.TxtDbName;
    gUserPassWord = v.TxtDbName;
    // A platform choice above 0 selects the Oracle provider and marks the server with '#', the
    // switch buildConnectionString reads.
    if (v.CboPlataformaDB > 0) {
        gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
        if (!gServidor.contains(QLatin1Char('#')))
            gServidor += QLatin1Char('#');
    } else {
        gProveedor = Main().pSQLOLEDB();
    }
    return true;
}

void DB_Dll::OpenServerADODB(bool PideParametrosSQL, long lCursor, const QString &ConnString, bool ValidaAdmin,
                             bool MuestraError)
{
    // gOpenFlag is raised for the attempt, and every failure path below clears it again.
    gOpenFlag = true;
    bool retried = false;
    if (gProveedor.isEmpty())
        gProveedor = QStringLiteral("SQLOLEDB");
    // An explicit connection string wins; otherwise it is built from the g* fields.
    if (ConnString.trimmed().isEmpty())
        buildConnectionString();
    else
        gConnString = ConnString;
    // When parameters are requested, the window's entries replace whatever string was set above.
    if (PideParametrosSQL) {
        if (!connectionWindowStep())
            return;
        buildConnectionString();
    }
    auto failed = [this]() {
        gOpenFlag = false;
        gEsAdmin = false; // nothing carries over from a failed attempt
    };
    // Loops until the open succeeds. Each continue is a new attempt, either after the operator
    // re-entered the data or after closing a connection that was already open.
    for (;;) {
        try {
            gCnn.setConnectionTimeout(3);
            gCnn.setCursorLocation(int(lCursor));
            gCnn.Open(gConnString);
            break;
        } catch (const ado::Exception &ex) {
            if (!MuestraError) {
                // Without error dialogs only one failure kind is retried: a connection already
                // open is closed and opened once more, and retried stops a second such round.
                if (ex.number() == ado::adErrObjectOpen && !retried) {
                    retried = true;
                    gCnn.Close();
                    continue;
                }
                failed();
                return;
            }
            // With provider errors, the operator sees the first error with hints. Yes shows the
            // window again and loops with a rebuilt string; No fails.
            if (gCnn.Errors().Count() > 0) {
                const ado::Error &e = gCnn.Errors()[0];
                const QString text = QStringLiteral(" Estado de Sql: ") + e.SQLState + kCr
                    + QStringLiteral("Numero de Error: ") + QString::number(e.Number) + kCr
                    + QStringLiteral("Descripcion: ") + e.Description + kCr + QStringLiteral("Codigo Nativo: ")
                    + QString::number(e.NativeError) + kCr + kCrLf + QStringLiteral("Nombre de Proceso: ")
                    + data::executableName() + kCr + kCrLf + kCrLf
                    + QStringLiteral("1. Verifique el Usuario, contraseña y base de datos") + kCrLf
                    + QStringLiteral("2. Verifique el nombre del servidor, quizas necesite agregarle el nombre de la "
                                     "instancia, por ejemplo : ")
                    + Main().gServidor + QStringLiteral("\\ORBENIX") + kCrLf
                    + QStringLiteral("3. Verifique si el inicio de sesion para el usuario ") + Main().gUsuario
                    + QStringLiteral(" existe") + kCrLf + kCrLf + kCrLf
                    + QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
                const int answer = platform::MsgBox(text, vb::vbYesNo + vb::vbCritical,
                                                    QStringLiteral(" Error de Conexion a Base de Datos"));
                if (answer == vb::vbYes) {
                    gCnn.Errors().Clear();
                    data::services().hideConnectionWindow();
                    if (!connectionWindowStep()) {
                        gEsAdmin = false;
                        return;
                    }
                    buildConnectionString();
                    continue;
                }
                failed();
                return;
            }
            // With no provider error, the same single close-and-reopen applies before the
            // exception's text is shown.
            if (ex.number() == ado::adErrObjectOpen && !retried) {
                retried = true;
                gCnn.Close();
                continue;
            }
            platform::MsgBox(ex.error().Description, vb::vbOKOnly, QString());
            failed();
            return;
        }
    }
    gOpenFlag = true;
    // The main instance always records its settings; any other instance records them only while
    // nothing is recorded, so report connections always have something to copy.
    if (this == &Main() || !lastMain().valid) {
        LastMain &m = lastMain();
        m.valid = true;
        m.connString = gConnString;
        m.commandTimeout = gCnn.CommandTimeout();
        m.servidor = gServidor;
        m.proveedor = gProveedor;
        m.extended = gExtended;
    }
    // administrator flag
    if (!ValidaAdmin) {
        // Without admin validation every connection counts as administrator.
        gEsAdmin = true;
        return;
    }
    // With no database name, gEsAdmin keeps whatever value it already had.
    if (gDBName.trimmed().isEmpty())
        return;
    gCnn.setDefaultDatabase(gDBName);
    // The users table is checked on the main connection when that is open, otherwise on this one.
    // Without the table, the flag stays as it was.
    DB_Dll &asked = Main().gCnn.State() == ado::adStateOpen ? Main() : *this;
    if (!asked.ExisteTablaDB(QStringLiteral("TA_USUARIOS")))
        return;
    // Silent opens skip the user query and grant administrator.
    if (!MuestraError) {
        gEsAdmin = true;
        return;
    }
    const QString v = DatosTabla(QStringLiteral("ta_usuarios"), data::services().UsuarioLogeado(),
                                 QStringLiteral("Administrador"), QStringLiteral("nombre"), 8, QString(), true, false)
                          .toString()
                          .trimmed();
    // The logged user's Administrador column is read as text. Only a value whose leading number is
    // 1 ("1", "1.0", "1x") makes the user administrator.
    gEsAdmin = valOf(v) == 1.0;
    // Only the shared main instance passes the flag on to report connections.
    if (this == sharedMain().get())
        lastMain().esAdmin = gEsAdmin;
}

// The input box of the wrong database password (the answer is never shown).
static bool askDatabasePassword(QString *answer)
{
    QInputDialog box;
    box.setObjectName(QStringLiteral("InputBox"));
    box.setWindowTitle(QStringLiteral("Password Access"));
    box.setLabelText(QStringLiteral("ingrese el password:"));
    box.setTextEchoMode(QLineEdit::Password);
    box.setOkButtonText(QStringLiteral("Aceptar"));
    box.setCancelButtonText(QStringLiteral("Cancelar"));
    // Cancel returns false and leaves *answer untouched.
    if (platform::execModal(&box) != QDialog::Accepted)
        return false;
    *answer = box.textValue();
    return true;
}

void DB_Dll::OpenLocalADODB(const QString &ConnString, const QString &CadenaID, const QString &CadenaPWD)
{
    // The password clause a file that asked for one gets on the next rounds; a
    // wrong password is asked again at most three times (once when the
    // password is taken from gUserPassWord), then reported.
    QString clave;
    int intentosClave = 0;
    // Ten rounds bound the browse-and-retry cycle; running out returns without a message and the
    // connection stays closed.
    for (int round = 0; round < 10; ++round) {
        // An empty database name opens a file browser, and cancelling it ends the open.
        if (gDBName.trimmed().isEmpty()) {
            platform::FileOpenDialog dlg;
            dlg.setTitle(QStringLiteral("Buscar Base de Datos"));
            dlg.setFilter(QStringLiteral("Base de Datos SQLite |*.sqlite"));
            if (!dlg.showOpen() || dlg.cancelled())
                return;
            gDBName = dlg.fileName();
        }
        // A caller's connection string is used as is. Otherwise the string is built from the
        // provider, the file, the caller's key names for user and password, and gExtended.
        QString text = ConnString;
        if (text.isEmpty())
            text = QStringLiteral("PROVIDER=") + gProveedor + QLatin1Char(';') + QStringLiteral("Data Source =")
                + gDBName + QLatin1Char(';') + CadenaID + QLatin1Char('=') + gUsuario + QLatin1Char(';') + CadenaPWD
                + QLatin1Char('=') + gUserPassWord + QLatin1Char(';') + gExtended;
        // clave stays empty until a password round sets it, and then it is appended on every later
        // round.
        text += clave;
        try {
            gCnn.Open(text);
            gConnString = text;
            return;
        } catch (const ado::Exception &ex) {
            const QString state = gCnn.Errors().Count() > 0 ? gCnn.Errors()[0].SQLState : QString();
            const bool fileState =
                state == QLatin1String("3024") || state == QLatin1String("3051") || state == QLatin1String("3044");
            // These provider states send the operator back to the file browser, but only when the
            // string is built here, since a caller's fixed string cannot change file.
            if (fileState && ConnString.isEmpty()) {
                gDBName.clear(); // browse again
                continue;
            }
            const bool ignora = gIgnoraPassWord.toBool();
            // This state retries a password. With gIgnoraPassWord set, gUserPassWord is tried
            // once; otherwise the operator is asked up to three times. Three wrong answers make
            // intentosClave 3, and the next failure falls through to the message.
            if (state == QLatin1String("3031") && intentosClave < (ignora ? 1 : 3)) {
                ++intentosClave;
                if (ignora) {
                    clave = QStringLiteral("Jet OLEDB:Database Password=") + gUserPassWord + QLatin1Char(';');
                } else {
                    QString respuesta;
                    if (!askDatabasePassword(&respuesta))
                        return;
                    clave = QStringLiteral(" Jet OLEDB:Database Password=") + respuesta + QLatin1Char(';');
                }
                continue;
            }
            platform::MsgBox(QString::number(ex.number()) + QStringLiteral("  ") + ex.error().Description,
                             vb::vbCritical);
            return;
        }
    }
}

// ====================================================================== lookups

bool DB_Dll::lookupLostLink(int &contador, bool datosTabla)
{
    // Called after a failed lookup statement; true: run it again.
    const ado::Errors &errs = Main().gCnn.Errors();
    // Only the main connection's first error with the lost-link native code qualifies. Any other
    // failure returns false, and the caller shows its own dialog.
    if (!(errs.Count() > 0 && errs[0].NativeError == ado::kNativeLostLink))
        return false;
    auto ask = [&]() {
        const QString text = kCrLf + kCrLf + kCrLf + QStringLiteral("Se perdio la conexion con la base de datos ")
            + Main().gDBName + kCrLf + QStringLiteral(" Servidor ") + Main().gServidor + kCrLf + kCrLf
            + QStringLiteral("Elija SI para reintentar conectarse") + kCrLf
            + QStringLiteral("Elija NO para cerrar la aplicacion") + kCrLf + kCrLf + kCrLf;
        return platform::MsgBox(text, vb::vbYesNo + vb::vbCritical, QStringLiteral("AVISO AL OPERADOR")) == vb::vbYes;
    };
    // One reconnect attempt comes first. On success the lookup reruns while the shared contador
    // stays below 3, so at most two reruns per lookup.
    ReintentaConectar();
    if (gOpenFlag)
        return ++contador < 3;
    // Still offline: for DatosTabla, failed attempts repeat until contador reaches 3 and then the
    // operator is asked; other lookups ask after every failed attempt. No ends the program and
    // throws, and callers read that as nothing found.
    for (;;) {
        const bool ok = ReintentaConectar();
        if (datosTabla) {
            if (ok)
                return true;
            if (++contador < 3)
                continue;
        } else if (ok) {
            return ++contador < 3;
        }
        if (!ask()) {
            data::services().endProgram();
            throw ado::Exception(ado::Error{ado::E_NOCONNECTION, 0, QString(),
                                            QStringLiteral("No hay conexión con la base de datos."), QString()});
        }
    }
}

static QString lookupQuery(const QString &head, const QString &Tabla, const QString &hint, const QString &ValorBuscado,
                           const QString &Campo, int Tipodato, bool trim, QVariantList *params, bool sqlite)
{
    // The comparison depends on Tipodato. 8 compares quoted text with quotes doubled (trimmed on
    // both sides when trim is set), 7 binds a ? parameter, 3, 4 and 5 insert a point-decimal
    // number, and anything else inserts the value verbatim.
    const QString base = head + Tabla + hint;
    switch (Tipodato) {
    case 8: {
        QString v = trim ? ValorBuscado.trimmed() : ValorBuscado;
        v.replace(QLatin1String("'"), QLatin1String("''"));
        if (trim)
            return base + QStringLiteral("LTRIM(RTRIM(") + Campo + QStringLiteral(")) ='") + v + QLatin1Char('\'');
        return base + Campo + QStringLiteral(" ='") + v + QLatin1Char('\'');
    }
    case 7: {
        bool ok = false;
        const QDateTime dt = [&]() {
            const QString s = ValorBuscado.trimmed();
            // The first format that parses the first 10 characters wins. A value no format accepts
            // is bound as its trimmed text.
            for (const char *f : {"dd/MM/yyyy", "d/M/yyyy", "yyyy-MM-dd", "yyyyMMdd"}) {
                const QDate dd = QDate::fromString(s.left(10), QLatin1String(f));
                if (dd.isValid()) {
                    ok = true;
                    return QDateTime(dd, QTime(0, 0));
                }
            }
            return QDateTime();
        }();
        params->append(ok ? QVariant(dt.date()) : QVariant(ValorBuscado.trimmed()));
        // When the connection stores dates as text, the column is wrapped in CONVERT(date, ...)
        // before it is compared with the parameter.
        return base + (sqlite ? QStringLiteral("CONVERT(date, ") + Campo + QStringLiteral(")") : Campo)
            + QStringLiteral(" = ? ");
    }
    case 3:
    case 5:
    case 4:
        // numericForm localises the decimal separator, so it is turned back into a point for the
        // SQL text: " 3.50" gives "3.5" in any locale.
        return base + Campo + QStringLiteral(" = ")
            + data::numericForm(ValorBuscado).replace(QLocale().decimalPoint(), QStringLiteral("."));
    default: return base + Campo + QStringLiteral(" = ") + ValorBuscado;
    }
}

bool DB_Dll::ExisteEnTabla(const QString &Tabla, const QString &ValorBuscado, const QString &Campo,
                           ado::Recordset *LRCS, int Tipodato, const QString &Condicion, bool SoloLectura)
{
    QString q;
    QVariantList params;
    const bool sqlite = gCnn.can(ado::Capability::StoresDatesAsText);
    // Without a condition the filter compares the trimmed value with the field. With a condition,
    // that condition is the whole filter, and WHERE is added unless it already contains one.
    if (Condicion.isEmpty()) {
        q = lookupQuery(
            Tipodato == 8 ? QStringLiteral("SELECT TOP 1  * FROM ") : QStringLiteral("SELECT TOP 1 * FROM "), Tabla,
            QStringLiteral(" with(nolock)  WHERE "), ValorBuscado, Campo, Tipodato, true, &params, sqlite);
    } else {
        q = QStringLiteral("SELECT TOP 1 * FROM ") + Tabla + QStringLiteral(" with(nolock) ")
            + (Condicion.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive) ? QStringLiteral(" ")
                                                                                 : QStringLiteral(" WHERE "))
            + Condicion;
    }
    // The text goes through SS_TSinonimos here; the true flag makes existsQuery also apply
    // ORACLE_Dicc when it opens its own recordset.
    q = SS_TSinonimos(q);
    return existsQuery(q, params, LRCS, SoloLectura, gCnn, true);
}

bool DB_Dll::existsQuery(const QString &q, const QVariantList &params, ado::Recordset *LRCS, bool SoloLectura,
                         ado::Connection &cnn, bool oracle)
{
    // Returns whether the query yields any row. With LRCS, the caller's recordset is reopened and
    // left open, forward-only read-only when SoloLectura is set, else with its own cursor and
    // lock. Without LRCS a local recordset is opened and closed.
    int contador = 0;
    for (;;) {
        try {
            if (LRCS) {
                if (LRCS->State() != ado::adStateClosed)
                    LRCS->Close();
                LRCS->Open(q, params, cnn, SoloLectura ? ado::adOpenForwardOnly : LRCS->CursorType(),
                           SoloLectura ? ado::adLockReadOnly : LRCS->LockType());
                // Bof on a freshly opened recordset means the query returned no row.
                return !LRCS->Bof();
            }
            ado::Recordset rs;
            rs.Open(oracle ? ORACLE_Dicc(q) : q, params, cnn);
            const bool r = !rs.Bof();
            rs.Close();
            return r;
        } catch (const ado::Exception &ex) {
            // A busy database: the operator chooses between running again and an empty result.
            if (ado::isBusy(ex.error())) {
                if (preguntaBaseOcupada(ex.error(), QStringLiteral("ExisteEnTabla")))
                    continue;
                return false;
            }
            // Other errors are logged first. A lost link may reconnect and rerun; otherwise the
            // abort/retry/ignore dialog decides, and only Retry reruns.
            registrarFalla(ex.error(), QStringLiteral("ExisteEnTabla"));
            try {
                if (lookupLostLink(contador, false))
                    continue;
            } catch (const ado::Exception &) {
                // the failure was logged above and the reconnection itself failed: the lookup finds nothing
                return false;
            }
            const int a = platform::MsgBox(ex.error().Description, vb::vbAbortRetryIgnore + vb::vbCritical,
                                           QStringLiteral("Aviso al Operador"));
            if (a == vb::vbRetry)
                continue;
            return false;
        }
    }
}

bool DB_Dll::ExisteEnTablaST(const QString &Tabla, const QString &ValorBuscado, const QString &Campo,
                             ado::Recordset *LRCS, int Tipodato, const QString &Condicion, bool SoloLectura)
{
    QString q;
    QVariantList params;
    // Like ExisteEnTabla, but it always runs on the main connection, without TOP 1, with an
    // untrimmed comparison and without SS_TSinonimos or ORACLE_Dicc.
    DB_Dll &m = Main();
    const bool sqlite = m.gCnn.can(ado::Capability::StoresDatesAsText);
    if (Condicion.isEmpty()) {
        q = lookupQuery(QStringLiteral("SELECT * FROM "), Tabla, QStringLiteral(" with(nolock)   WHERE "), ValorBuscado,
                        Campo, Tipodato, false, &params, sqlite);
    } else {
        q = QStringLiteral("SELECT * FROM ") + Tabla + QStringLiteral(" with(nolock)  ")
            + (Condicion.contains(QLatin1String(" WHERE "), Qt::CaseInsensitive) ? QStringLiteral(" ")
                                                                                 : QStringLiteral(" WHERE "))
            + Condicion;
    }
    return existsQuery(q, params, LRCS, SoloLectura, m.gCnn, false);
}

QVariant DB_Dll::DatosTabla(const QString &Tabla, const QString &ValorBuscado, const QString &CampoDevuelto,
                            const QString &Campo, int Tipodato, const QString &Condicion, bool UsaTrim,
                            bool IgnoraError)
{
    // A non-blank condition is ANDed after the field comparison; an empty or blank one is appended
    // unchanged.
    const QString suffix = Condicion.trimmed().isEmpty() ? Condicion : QStringLiteral(" AND ") + Condicion;
    QVariantList params;
    const bool sqlite = gCnn.can(ado::Capability::StoresDatesAsText);
    QString q = lookupQuery(QStringLiteral("SELECT TOP 1 * FROM "), Tabla, QStringLiteral(" with(nolock)  WHERE "),
                            ValorBuscado, Campo, Tipodato, UsaTrim, &params, sqlite);
    if (Tipodato == 8)
        q += QLatin1Char(' ');
    q += suffix;
    // contador is shared by every rerun of this lookup, so lost-link reconnections stay bounded
    // across the loop.
    int contador = 0;
    for (;;) {
        ado::Recordset rs;
        try {
            // IgnoraError bypasses openRecordsetCore and its dialogs. A failed connection check
            // gives an invalid QVariant, and any exception gives an empty string.
            if (IgnoraError) {
                // a silent lookup: no dialog of the recordset opening either
                CierraRecordset(rs);
                if (!AsegurarConexion())
                    return QVariant();
                QString text = SS_TSinonimos(q);
                if (gCnn.can(ado::Capability::NeedsOracleDictionary))
                    text = ORACLE_Dicc(text);
                rs.Open(text, params, gCnn);
            } else {
                // openRecordsetCore brings its own retries and dialogs and returns false on
                // failure. Its result is not checked here; the recordset state below is.
                openRecordsetCore(q, params, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, true);
            }
            // Three result kinds: an invalid QVariant when the connection is down, an empty string
            // when the recordset did not open or has no row, otherwise the field's value as text
            // through nz.
            if (!gOpenFlag)
                return QVariant();
            if (rs.State() != ado::adStateOpen)
                return QString();
            QString r;
            if (!rs.Bof())
                r = platform::nz(rs.Fields(CampoDevuelto).Value());
            rs.Close();
            return r;
        } catch (const ado::Exception &ex) {
            if (IgnoraError)
                return QString();
            if (ado::isBusy(ex.error())) {
                if (preguntaBaseOcupada(ex.error(), QStringLiteral("DatosTabla")))
                    continue;
                return QString();
            }
            registrarFalla(ex.error(), QStringLiteral("DatosTabla"));
            try {
                if (lookupLostLink(contador, true))
                    continue;
            } catch (const ado::Exception &) {
                // the failure was logged above and the reconnection itself failed: the lookup finds nothing
                return QVariant();
            }
            const int a = platform::MsgBox(ex.error().Description, vb::vbAbortRetryIgnore + vb::vbCritical,
                                           QStringLiteral("Aviso al Operador"));
            if (a == vb::vbRetry)
                continue;
            return QString();
        }
    }
}

// The first row's column of an aggregate query; false when there is no row.
static bool aggregateValue(ado::Connection &cnn, const QString &sql, const QString &column, QVariant *value)
{
    ado::Recordset rs;
    rs.Open(sql, cnn);
    if (rs.Bof())
        return false;
    *value = rs.Fields(column).Value();
    rs.Close();
    return true;
}

// The number of an aggregate: numbers as they are, texts by the number they
// start with, Null 0.
static double aggregateNumber(const QVariant &v)
{
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = (v.typeId() == QMetaType::QString) ? 0.0 : v.toDouble(&ok);
    return ok ? d : valOf(platform::nz(v).trimmed());
}

QVariant DB_Dll::BuscaMaximo(const QString &QueTabla, const QString &QueCampo, int Tipo, QString *Condicion)
{
    QString local;
    QString &cond = Condicion ? *Condicion : local;
    // At most two rounds. For V_MA_ARTICULOS, a maximum starting with '0' (say "0999") adds a
    // filter that excludes ids starting with '0' and queries again. The extended condition reaches
    // the caller through Condicion.
    for (int round = 0; round < 2; ++round) {
        QString q = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
        if (!cond.isEmpty())
            q += QStringLiteral(" WHERE ") + cond.trimmed();
        QVariant v;
        if (!aggregateValue(gCnn, q, QStringLiteral("MAYOR"), &v))
            return QVariant();
        if (round == 0 && QueTabla.compare(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive) == 0
            && platform::nz(v).trimmed().startsWith(u'0')) {
            if (cond.isEmpty())
                cond = QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'");
            else
                cond += QStringLiteral(" and substring(ltrim(idarticulo),1,1)<>'0'");
            continue;
        }
        // Tipo 7 returns the value untouched; any other type is turned into a number, with Null
        // giving 0.
        if (Tipo == 7)
            return v;
        return aggregateNumber(v);
    }
    return QVariant();
}

QVariant DB_Dll::BuscaMinimo(const QString &QueTabla, const QString &QueCampo, int Tipo, const QString &Condicion)
{
    // Tipo is ignored: the minimum is always turned into a number, with Null as 0.
    Q_UNUSED(Tipo);
    QString q = QStringLiteral("SELECT MIN(") + QueCampo + QStringLiteral(") AS MENOR FROM ") + QueTabla
        + QStringLiteral("  with(nolock) ");
    if (!Condicion.isEmpty())
        q += QStringLiteral(" WHERE ") + Condicion.trimmed();
    QVariant v;
    if (!aggregateValue(gCnn, q, QStringLiteral("MENOR"), &v))
        return QVariant();
    return aggregateNumber(v);
}

QVariant DB_Dll::BuscaUltimoCodigo(const QString &QueTabla, const QString &QueCampo, int Tipo, const QString &Condicion)
{
    // Like BuscaMaximo without the second round. A blank condition is left out, and a non-blank
    // one is appended untrimmed.
    Q_UNUSED(Tipo);
    QString q = QStringLiteral("SELECT MAX(") + QueCampo + QStringLiteral(") AS MAYOR FROM ") + QueTabla;
    if (!Condicion.trimmed().isEmpty())
        q += QStringLiteral(" WHERE ") + Condicion;
    QVariant v;
    if (!aggregateValue(gCnn, q, QStringLiteral("MAYOR"), &v))
        return QVariant();
    return aggregateNumber(v);
}

// ====================================================================== values and names

bool DB_Dll::adodate(const QVariant &t)
{
    const int v = t.toInt();
    // Each of these tests checks the field type code against a fixed list of values.
    return v == 7 || v == 64 || v == 133 || v == 134 || v == 135 || v == 137;
}
bool DB_Dll::ADOText(const QVariant &t)
{
    const int v = t.toInt();
    return v == 8 || v == 129 || v == 130 || v == 200 || v == 201 || v == 202 || v == 203;
}
bool DB_Dll::ADONumeric(const QVariant &t)
{
    const int v = t.toInt();
    return v == 2 || v == 3 || v == 4 || v == 5 || v == 14 || v == 16 || v == 17 || v == 18 || v == 19 || v == 20
        || v == 21 || v == 131;
}
bool DB_Dll::ADOCurrency(const QVariant &t)
{
    return t.toInt() == 6;
}
bool DB_Dll::ADOBoolean(const QVariant &t)
{
    return t.toInt() == 11;
}
QString DB_Dll::ADOComilla(const QVariant &t)
{
    // Values whose type passes adodate or ADOText need quotes in SQL text; all others take none.
    return (adodate(t) || ADOText(t)) ? QStringLiteral("'") : QString();
}

QString DB_Dll::SQLValue(const QVariant &Valor, const QString &Tipo)
{
    // Tipo "@" formats a currency. Doubles go through fromDouble, integers are scaled by kScale,
    // and true becomes minus one whole unit. Null stays zero, other values are parsed as text, and
    // a parse failure throws the type-mismatch error built below.
    const bool isNull = Valor.isNull() || !Valor.isValid();
    if (Tipo == QLatin1String("@")) {
        platform::Currency c;
        if (!isNull) {
            switch (Valor.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float: c = platform::Currency::fromDouble(Valor.toDouble()); break;
            case QMetaType::Int:
            case QMetaType::LongLong:
            case QMetaType::UInt:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::Short:
                c = platform::Currency::fromUnits(Valor.toLongLong() * platform::Currency::kScale);
                break;
            case QMetaType::Bool:
                c = platform::Currency::fromUnits(Valor.toBool() ? -platform::Currency::kScale : 0);
                break;
            default: {
                bool ok = true;
                c = platform::Currency::fromText(Valor.toString(), &ok);
                if (!ok)
                    throw ado::Exception(ado::Error{13, 0, QString(), QStringLiteral("No coinciden los tipos"),
                                                    QStringLiteral("DB_Dll")});
            }
            }
        }
        // Whatever the currency text uses as decimal comma becomes a point for SQL.
        return c.toText().replace(QLatin1Char(','), QLatin1Char('.'));
    }
    // For other types Null becomes the NULL keyword. "'" quotes the text with inner quotes
    // doubled, so it's becomes 'it''s'; anything else returns the text as is.
    if (isNull)
        return QStringLiteral("NULL");
    const QString text = Valor.typeId() == QMetaType::QString ? Valor.toString() : platform::nz(Valor);
    if (Tipo == QLatin1String("'")) {
        QString v = text;
        v.replace(QLatin1String("'"), QLatin1String("''"));
        return QLatin1Char('\'') + v + QLatin1Char('\'');
    }
    return text;
}

QString DB_Dll::stSTF(QString &rsName, int rnPart)
{
    // No dot returns the name whole. Two or more dots drop the first part through StripOwner,
    // which also changes rsName. With one dot, non-zero rnPart gives the part after it and zero
    // the part before: "dbo.T" gives "T" or "dbo".
    const int dots = int(rsName.count(QLatin1Char('.')));
    if (dots == 0)
        return rsName;
    if (dots >= 2)
        return StripOwner(rsName);
    const int p = rsName.indexOf(QLatin1Char('.'));
    return rnPart != 0 ? rsName.mid(p + 1) : rsName.left(p);
}

QString DB_Dll::AddBrackets(const QString &n)
{
    // Brackets a name containing a blank unless it already starts with '['.
    if (n.contains(QLatin1Char(' ')) && !n.startsWith(QLatin1Char('[')))
        return QLatin1Char('[') + n + QLatin1Char(']');
    return n;
}

QString DB_Dll::StripConnect(const QString &n)
{
    // Also drops the character just before the arrow: in "abc ->x" the arrow is at 4, so the
    // result is "abc".
    const int p = n.indexOf(QLatin1String("->"));
    if (p < 0)
        return n;
    return n.left(qMax(0, p - 1));
}

QString DB_Dll::StripBrackets(const QString &n)
{
    // A name starting with '[' loses its first and last characters, so "[ab]" gives "ab"; "["
    // alone gives an empty string.
    if (n.startsWith(QLatin1Char('[')))
        return n.size() >= 2 ? n.mid(1, n.size() - 2) : QString();
    return n;
}

QString DB_Dll::StripOwner(QString &n)
{
    // Drops everything through the first dot, in place and in the result: "a.b.c" becomes "b.c".
    const int p = n.indexOf(QLatin1Char('.'));
    if (p >= 0)
        n = n.mid(p + 1);
    return n;
}

QString DB_Dll::StripFileName(const QString &n)
{
    // Folder part before the last backslash; a name without one gives an empty string.
    const int p = n.lastIndexOf(QLatin1Char('\\'));
    return p < 0 ? QString() : n.left(p);
}

// ====================================================================== recordsets and statements

bool DB_Dll::openRecordsetCore(QString &SentenciaSQL, const QVariantList &params, ado::Recordset &LRCS,
                               ado::Connection *Conexionactiva, int CursorType, int LockType, bool ConvOracle,
                               ado::Error *fallo, bool mostrarError)
{
    // Any previous recordset is closed first. The statement is rewritten once through
    // SS_TSinonimos and written back to the caller's string.
    CierraRecordset(LRCS);
    SentenciaSQL = SS_TSinonimos(SentenciaSQL);
    // The connection is checked on the first attempt and after an operator Retry. A reconnection
    // or busy rerun skips the check.
    bool checkConnection = true;
    for (;;) {
        try {
            if (checkConnection && !AsegurarConexion())
                throw ado::Exception(ado::Error{ado::E_NOCONNECTION, 0, QString(),
                                                QStringLiteral("No hay conexión con la base de datos."), QString()});
            checkConnection = false;
            QString text = SentenciaSQL;
            if (ConvOracle && gCnn.can(ado::Capability::NeedsOracleDictionary))
                text = ORACLE_Dicc(SentenciaSQL);
            if (LRCS.State() != ado::adStateClosed)
                LRCS.Close();
            // A given Conexionactiva replaces gCnn for the open only; the connection check and the
            // Oracle test still use gCnn.
            LRCS.Open(text, params, Conexionactiva ? *Conexionactiva : gCnn, CursorType, LockType);
            letEventsRun();
            return true;
        } catch (const ado::Exception &ex) {
            // a busy database is no lost connection: the operator decides
            if (fallo)
                *fallo = ex.error();
            if (ado::isBusy(ex.error())) {
                if (preguntaBaseOcupada(ex.error(), QStringLiteral("AbrirRecordset")))
                    continue;
                return false;
            }
            registrarFalla(ex.error(), QStringLiteral("AbrirRecordset"));
            // ManejarPerdidaConexion answers 1 to rerun, 2 when the program is to end, and 0 for
            // an ordinary error.
            const int r = ManejarPerdidaConexion(ex.number(), d->contadorAbrir, QStringLiteral("AbrirRecordset"));
            if (r == 1)
                continue;
            if (r == 2) {
                data::services().endProgram();
                return false;
            }
            if (!mostrarError)
                return false; // the caller tells the failure in its own words
            const int a =
                d->util.errorDialog(ex.errInfo(), platform::kErrorDialogStyle, QStringLiteral("AbrirRecordset"));
            if (a == vb::vbRetry) {
                checkConnection = true; // a retry tests the connection again
                continue;
            }
            // Ignore reports success only if the recordset is open anyway.
            if (a == vb::vbIgnore) {
                letEventsRun();
                return LRCS.State() == ado::adStateOpen;
            }
            return false;
        }
    }
}

bool DB_Dll::AbrirRecordset(QString &SentenciaSQL, ado::Recordset &LRCS, ado::Connection *Conexionactiva,
                            int CursorType, int LockType, int Options, bool ConvOracle)
{
    Q_UNUSED(Options);
    return openRecordsetCore(SentenciaSQL, QVariantList(), LRCS, Conexionactiva, CursorType, LockType, ConvOracle);
}

bool DB_Dll::AbrirRecordset(const QString &SentenciaSQL, ado::Recordset &LRCS, ado::Connection *Conexionactiva,
                            int CursorType, int LockType, int Options, bool ConvOracle)
{
    Q_UNUSED(Options);
    QString text = SentenciaSQL;
    return openRecordsetCore(text, QVariantList(), LRCS, Conexionactiva, CursorType, LockType, ConvOracle);
}

bool DB_Dll::AbrirRecordset(const QString &SentenciaSQL, const QVariantList &Params, ado::Recordset &LRCS,
                            int CursorType, int LockType)
{
    QString text = SentenciaSQL;
    return openRecordsetCore(text, Params, LRCS, nullptr, CursorType, LockType, true);
}

data::Filas DB_Dll::LeerFilas(const QString &SentenciaSQL, const QVariantList &Params, AvisoFallo aviso)
{
    // Reads a whole forward-only result into memory. Columns keep their returned names, and each
    // row is a map keyed by upper-cased name. On failure r.fail gets the error's text and number,
    // and AvisoFallo decides whether openRecordsetCore shows its dialog.
    data::Filas r;
    QString text = SentenciaSQL;
    ado::Recordset rs;
    ado::Error error;
    if (!openRecordsetCore(text, Params, rs, nullptr, ado::adOpenForwardOnly, ado::adLockReadOnly, true, &error,
                           aviso == AvisoFallo::Mostrar)) {
        r.fail(error.Description, error.Number);
        return r;
    }
    const QStringList nombres = rs.FieldNames();
    r.columnas = nombres;
    QStringList claves;
    for (const QString &n : nombres)
        claves << n.toUpper();
    for (; !rs.Eof(); rs.MoveNext()) {
        QVariantMap fila;
        // When two columns share a name except for case, the first one's value is kept.
        for (int i = 0; i < claves.size(); ++i)
            if (!fila.contains(claves[i]))
                fila.insert(claves[i], rs.Fields(i).Value());
        r.filas.append(std::move(fila));
    }
    CierraRecordset(rs);
    return r;
}

QVariant data::campo(const QVariantMap &fila, const QString &nombre)
{
    // Names match in any case; a missing name gives an invalid QVariant, while campoExigido throws
    // the item-not-found error.
    return fila.value(nombre.toUpper());
}

QVariant data::campoExigido(const QVariantMap &fila, const QString &nombre)
{
    const auto it = fila.constFind(nombre.toUpper());
    if (it == fila.constEnd())
        throw ado::Exception(ado::itemNotFoundError());
    return it.value();
}

void DB_Dll::CierraRecordset(ado::Recordset &rs)
{
    // Closes an open recordset. An illegal-operation error cancels the update and closes again,
    // ignoring further errors. Other errors go to TratamientoErrores, where Retry tries again.
    for (;;) {
        try {
            if (rs.State() != ado::adStateClosed)
                rs.Close();
            return;
        } catch (const ado::Exception &ex) {
            if (ex.number() == ado::adErrIllegalOperation) {
                try {
                    rs.CancelUpdate();
                    if (rs.State() != ado::adStateClosed)
                        rs.Close();
                } catch (const ado::Exception &) {
                    // closing drops the pending edit in any case; the recordset's own end releases the rest
                }
                return;
            }
            const int a = TratamientoErrores(ex.errInfo(), -1, QStringLiteral("CierraRecordset"));
            if (a == vb::vbRetry)
                continue;
            return;
        }
    }
}

static QString markerRewrite(const DB_Dll &db, const QString &sql)
{
    // Text with CREATE and DROP but no DELETE and no @Admin_ only goes through SS_TSinonimos. Any
    // other statement is tokenized, and each parameter token starting with @Admin_ loses those
    // seven characters, so @Admin_x becomes @x.
    const bool create = sql.contains(QLatin1String("CREATE"), Qt::CaseInsensitive);
    const bool drop = sql.contains(QLatin1String("DROP"), Qt::CaseInsensitive);
    const bool del = sql.contains(QLatin1String("DELETE"), Qt::CaseInsensitive);
    if (create && drop && !del && !sql.contains(QLatin1String("@Admin_"), Qt::CaseInsensitive))
        return db.SS_TSinonimos(sql);
    // the marker only counts outside literals
    QVector<sqldialect::Token> t = sqldialect::tokenize(sql);
    for (sqldialect::Token &k : t)
        if (k.kind == sqldialect::TokKind::Param && k.text.startsWith(QLatin1String("@Admin_"), Qt::CaseInsensitive))
            k.text = k.text.mid(7);
    return sqldialect::join(t);
}

bool DB_Dll::runStatement(QString &text, const QVariantList &params, long *RecordsAffected, ado::Recordset *LRCS,
                          bool lostLinkLoop)
{
    // Connections needing the Oracle dictionary run through EjecutarSentenciaOracle, and success
    // means its error collection is empty.
    if (gCnn.can(ado::Capability::NeedsOracleDictionary)) {
        EjecutarSentenciaOracle(text, RecordsAffected);
        return gCnn.Errors().Count() == 0;
    }
    int contador = 0;
    // Statements mentioning TRANS are never rerun after a lost link.
    const bool trans = text.contains(QLatin1String("TRANS"), Qt::CaseInsensitive);
    for (;;) {
        try {
            long n = 0;
            ado::Recordset r = gCnn.Execute(text, params, &n);
            if (RecordsAffected)
                *RecordsAffected = n;
            // LRCS receives the recordset the statement returned.
            if (LRCS)
                *LRCS = r;
            return true;
        } catch (const ado::Exception &) {
            const ado::Errors &errs = gCnn.Errors();
            if (errs.Count() > 0 && ado::isBusy(errs[0])) {
                // another user's lock: asked, never retried by itself; a
                // script that failed this way was rolled back whole
                if (preguntaBaseOcupada(errs[0], QStringLiteral("EjecutaConsultaSQL")))
                    continue;
                return false;
            }
            if (errs.Count() > 0)
                registrarFalla(errs[0], QStringLiteral("EjecutaConsultaSQL"));
            // Reconnection only follows a lost link, and only when lostLinkLoop is set and the
            // statement is not a TRANS one; every other failure returns false.
            if (!lostLinkLoop || errs.Count() == 0 || trans || errs[0].NativeError != ado::kNativeLostLink)
                return false;
            const ado::Error lost = errs[0];
            ReintentaConectar();
            // Reconnected at once: the statement reruns while contador stays below 3, which allows
            // at most two reruns, and then the loss is reported.
            if (gOpenFlag) {
                if (++contador < 3)
                    continue;
                gCnn.Errors().Add(lost); // given up: the caller reads the loss in the collection
                return false;
            }
            // Still offline: reconnect attempts repeat. Once contador reaches 3, the operator is
            // asked after each failure; Yes keeps trying, and No ends the program and leaves the
            // lost error alone in the collection. A success reruns the statement.
            for (;;) {
                if (ReintentaConectar())
                    break;
                if (++contador >= 3) {
                    const QString q = kCrLf + kCrLf + kCrLf
                        + QStringLiteral("Se perdio la conexion con la base de datos ") + gDBName + kCrLf
                        + QStringLiteral(" Servidor ") + gServidor + kCrLf + kCrLf
                        + QStringLiteral("Elija SI para reintentar conectarse") + kCrLf
                        + QStringLiteral("Elija NO para cerrar la aplicacion") + kCrLf + kCrLf + kCrLf;
                    if (platform::MsgBox(q, vb::vbYesNo + vb::vbCritical, QStringLiteral("AVISO AL OPERADOR"))
                        != vb::vbYes) {
                        data::services().endProgram();
                        gCnn.Errors().Clear();
                        gCnn.Errors().Add(lost);
                        return false;
                    }
                }
            }
        }
    }
}

bool DB_Dll::EjecutaConsultaSQL(QString &SentenciaSQL, long *RecordsAffected, ado::Recordset *LRCS)
{
    // The rewritten statement is written back to the caller's string.
    SentenciaSQL = markerRewrite(*this, SentenciaSQL);
    return runStatement(SentenciaSQL, QVariantList(), RecordsAffected, LRCS, true);
}

bool DB_Dll::EjecutaConsultaSQL(const QString &SentenciaSQL, long *RecordsAffected, ado::Recordset *LRCS)
{
    // Works on a copy, so the caller's text stays unchanged.
    QString text = SentenciaSQL;
    return EjecutaConsultaSQL(text, RecordsAffected, LRCS);
}

bool DB_Dll::EjecutaConsultaSQL(const QString &SentenciaSQL, const QVariantList &Params, long *RecordsAffected,
                                ado::Recordset *LRCS)
{
    // Parameterised form; the rewritten text stays local.
    QString text = markerRewrite(*this, SentenciaSQL);
    return runStatement(text, Params, RecordsAffected, LRCS, true);
}

bool DB_Dll::EjecutaConsultaRSQL(QString &SentenciaSQL, long *RecordsAffected, ado::Recordset *LRCS)
{
    // A single attempt with no busy or lost-link handling.
    SentenciaSQL = markerRewrite(*this, SentenciaSQL);
    if (gCnn.can(ado::Capability::NeedsOracleDictionary)) {
        EjecutarSentenciaOracle(SentenciaSQL, RecordsAffected);
        return gCnn.Errors().Count() == 0;
    }
    if (!AsegurarConexion()) {
        platform::MsgBox(QStringLiteral("No hay conexión con el servidor. Intentá de nuevo en unos segundos."),
                         vb::vbExclamation);
        return false;
    }
    try {
        long n = 0;
        ado::Recordset r = gCnn.Execute(SentenciaSQL, &n);
        if (RecordsAffected)
            *RecordsAffected = n;
        if (LRCS)
            *LRCS = r;
        return true;
    } catch (const ado::Exception &ex) {
        const long num = ex.number();
        const bool trans = SentenciaSQL.contains(QLatin1String("TRANS"), Qt::CaseInsensitive);
        // The listed error numbers, and any statement mentioning TRANS, fail silently; other
        // failures show their description.
        if (!(num == ado::E_FAIL || num == ado::DB_E_INTEGRITYVIOLATION || num == ado::DB_E_NOTABLE
              || num == ado::DB_E_ERRORSINCOMMAND || trans))
            platform::MsgBox(ex.error().Description, vb::vbCritical, QStringLiteral("Aviso al operador!!!"));
        return false;
    }
}

// ====================================================================== schema

// A schema question asked again while the operator answers Retry (a busy
// database asks its own question); false when it cannot be answered.
bool DB_Dll::consultarEsquema(const std::function<bool()> &pregunta)
{
    for (;;) {
        try {
            return pregunta();
        } catch (const ado::Exception &ex) {
            if (ado::isBusy(ex.error())) {
                if (preguntaBaseOcupada(ex.error(), QStringLiteral("VerificaCampos")))
                    continue;
                return false;
            }
            registrarFalla(ex.error(), QStringLiteral("VerificaCampos"));
            // Non-busy errors are logged and shown through TratamientoErrores, and only Retry asks
            // the question again.
            const int a = TratamientoErrores(ex.errInfo(), -1, QStringLiteral("VerificaCampos"));
            if (a == vb::vbRetry)
                continue;
            return false;
        }
    }
}

bool DB_Dll::ExisteTablaDB(const QString &Tabla)
{
    // Trimmed names are compared case-insensitively with the connection's table list.
    return consultarEsquema([&] {
        for (const QString &t : gCnn.tableNames())
            if (t.trimmed().compare(Tabla.trimmed(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    });
}

bool DB_Dll::ExisteCampoDB(const QString &Tabla, const QString &Campo)
{
    // Trimmed column names of the trimmed table are compared case-insensitively with the field.
    return consultarEsquema([&] {
        for (const QString &c : gCnn.columnNames(Tabla.trimmed()))
            if (c.trimmed().compare(Campo.trimmed(), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    });
}

void DB_Dll::AddField(const QString &Tabla, const QString &Campo, const QString &Tipo, bool PermiteNulos,
                      const QVariant &ValorDefault)
{
    // Builds an ALTER TABLE on the dbo schema. A valid default adds a constraint named
    // DF_table_field with the default's text inserted verbatim. Example: ("T","C","int",false,0)
    // gives "ALTER TABLE dbo.T ADD C int Not Null  CONSTRAINT DF_T_C DEFAULT (0)".
    QString s = QStringLiteral("ALTER TABLE dbo.") + Tabla + QStringLiteral(" ADD ") + Campo + QLatin1Char(' ') + Tipo
        + (PermiteNulos ? QStringLiteral(" Null ") : QStringLiteral(" Not Null "));
    if (ValorDefault.isValid())
        s += QStringLiteral(" CONSTRAINT DF_") + Tabla.trimmed() + QLatin1Char('_') + Campo.trimmed()
            + QStringLiteral(" DEFAULT (") + ValorDefault.toString() + QLatin1Char(')');
    EjecutaConsultaSQL(s);
}

bool DB_Dll::VerCampoDB(const QString &Tabla, const QString &Campo, bool Agregar, const QString &Tipo,
                        bool PermiteNulos, const QVariant &ValorDefault)
{
    // The field is added only when the table exists, lacks the field and Agregar is set; the
    // result is true in every case.
    if (ExisteTablaDB(Tabla) && !ExisteCampoDB(Tabla, Campo) && Agregar)
        AddField(Tabla, Campo, Tipo, PermiteNulos, ValorDefault);
    return true;
}

// ====================================================================== errors

int DB_Dll::TratamientoErrores(const platform::ErrInfo &CodErr, int Botones, const QString &Rutina)
{
    // Error number 0 returns 0 without a dialog; negative Botones selects the standard error
    // dialog style.
    if (CodErr.number == 0)
        return 0;
    const QString message = platform::errorDialogText(CodErr);
    // A null Rutina leaves the " - routine" part out of the title; an empty but non-null one still
    // adds " - ".
    const QString rutinaText = Rutina.isNull() ? QString() : QStringLiteral(" - ") + Rutina;
    const QString title = CodErr.source + rutinaText + QStringLiteral(" Aviso al operador!!! - 5 ");
    const int answer = platform::MsgBox(message, Botones < 0 ? platform::kErrorDialogStyle : Botones, title);
    escribirLog(rutinaText, message, answer);
    return answer;
}

void DB_Dll::escribirLog(const QString &rutinaText, const QString &message, int answer)
{
    // Writes to gLogErr when set, else to QMERR.LOG in the program folder.
    AgregarLineaLog(rutinaText, message, answer,
                    gLogErr.isEmpty() ? platform::programFolder() + QStringLiteral("/QMERR.LOG") : gLogErr);
}

void DB_Dll::registrarFalla(const ado::Error &e, const QString &rutina, int respuesta)
{
    // Only errors carrying native text are logged; others leave no line.
    if (e.NativeText.isEmpty())
        return;
    escribirLog(QStringLiteral(" - ") + rutina, e.Description + QStringLiteral(" (") + e.NativeText + QLatin1Char(')'),
                respuesta);
}

bool DB_Dll::preguntaBaseOcupada(const ado::Error &e, const QString &rutina)
{
    if (tareaCancelada())
        return false; // the operator ended the window's task: nothing more is asked
    Tareas &t = tareas();
    // Inside a task, the innermost task's text explains Retry and Cancel; otherwise a generic line
    // does.
    const QString text = e.Description + kCrLf + kCrLf
        + (t.enCurso > 0 && !t.elecciones.isEmpty()
               ? t.elecciones.last()
               : QStringLiteral(
                   "Elija Reintentar para volver a intentarlo, o Cancelar para dejar la operación sin hacer."));
    const int a = platform::MsgBox(text, vb::vbRetryCancel + vb::vbCritical, QStringLiteral("Aviso al Operador"));
    registrarFalla(e, rutina, a);
    // Retry renews the busy wait on gCnn, even outside any task, and on every connection the task
    // includes.
    if (a == vb::vbRetry) {
        // the statement runs again after one more wait (on every connection of the task)
        if (!t.esperas.count(&gCnn))
            gCnn.renewBusyWait();
        for (auto &[c, espera] : t.esperas)
            c->renewBusyWait();
        return true;
    }
    // Cancel inside a task marks it cancelled and makes all its connections refuse calls with this
    // error, so the rest of the task fails without more questions. Outside a task, Cancel only
    // returns false.
    if (t.enCurso > 0) {
        t.cancelada = true;
        t.rechazo = e;
        for (auto &[c, espera] : t.esperas)
            c->refuseCalls(e);
    }
    return false;
}

bool DB_Dll::tareaCancelada() const
{
    return tareas().enCurso > 0 && tareas().cancelada;
}

bool DB_Dll::enTareaDeVentana()
{
    return tareas().enCurso > 0;
}

DB_Dll::TareaDeVentana::TareaDeVentana(DB_Dll &db, const QString &eleccion)
    : m_db(db), m_primera(tareas().enCurso++ == 0), m_eleccion(!eleccion.isEmpty())
{
    // m_primera marks the outermost task, which resets the cancel state and includes every
    // registered connection. An instance's own connection, neither registered nor included, joins
    // for this task's lifetime, and m_propia marks it for release.
    Tareas &t = tareas();
    if (m_eleccion)
        t.elecciones.append(eleccion);
    if (m_primera) {
        t.cancelada = false;
        t.rechazo.reset();
        for (ado::Connection *c : t.conexiones)
            t.incluir(c);
    }
    // a connection of an instance of its own is part of the task while it lasts
    if (!t.conexiones.contains(&db.gCnn) && !t.esperas.count(&db.gCnn)) {
        m_propia = true;
        t.incluir(&db.gCnn);
    }
}

DB_Dll::TareaDeVentana::~TareaDeVentana()
{
    Tareas &t = tareas();
    // An inner task pops its own text and releases only its own connection; the outermost one
    // releases every scope and hands the waiting callbacks the cancel state.
    if (m_eleccion && !t.elecciones.isEmpty())
        t.elecciones.removeLast();
    if (m_propia)
        t.soltar(&m_db.gCnn);
    if (m_primera) {
        while (!t.esperas.empty())
            t.soltar(t.esperas.begin()->first);
        const bool cancelada = t.cancelada;
        t.cancelada = false;
        t.rechazo.reset();
        // queued: they run once this task's caller has gone on, outside it
        for (auto &[contexto, f] : std::exchange(t.despues, {}))
            if (contexto)
                QTimer::singleShot(0, contexto, [f = std::move(f), cancelada] { f(cancelada); });
    }
    --t.enCurso;
}

void DB_Dll::fueraDeLaTarea(QObject *contexto, std::function<void(bool cancelada)> f)
{
    Tareas &t = tareas();
    // Outside a task f runs at once with false. Inside one it waits for the outermost task's end
    // and then learns whether the operator cancelled.
    if (t.enCurso == 0) {
        f(false);
        return;
    }
    t.despues.append({QPointer<QObject>(contexto), std::move(f)});
}

// ====================================================================== lost connection

bool DB_Dll::AsegurarConexion()
{
    for (;;) {
        try {
            // An open connection only confirms gOpenFlag; a closed one is reopened with
            // gConnString.
            if (gCnn.State() != ado::adStateOpen) {
                if (gConnString.isEmpty() && gCnn.ConnectionString().isEmpty()) {
                    gOpenFlag = false; // never opened: nothing to reconnect to
                    return false;
                }
                gCnn.Open(gConnString);
            }
            gOpenFlag = gCnn.State() == ado::adStateOpen;
            return gOpenFlag;
        } catch (const ado::Exception &ex) {
            // A lost-connection answer of 1 loops; 2 ends the program and reports failure.
            const int r = ManejarPerdidaConexion(ex.number(), d->contadorAsegurar, QStringLiteral("AsegurarConexion"));
            if (r == 1)
                continue;
            if (r == 2) {
                data::services().endProgram();
                gOpenFlag = false;
                return false;
            }
            // For ordinary errors, Retry loops and anything else clears gOpenFlag.
            const int a =
                d->util.errorDialog(ex.errInfo(), platform::kErrorDialogStyle, QStringLiteral("AsegurarConexion"));
            if (a == vb::vbRetry)
                continue;
            gOpenFlag = false;
            return false;
        }
    }
}

bool DB_Dll::ReintentaConectar()
{
    gOpenFlag = false;
    // The time-out comes from setTiempoEspera if one was set, else it is read before closing so
    // the reopened connection keeps it.
    const int timeout = d->tiempoEspera >= 0 ? d->tiempoEspera : gCnn.CommandTimeout();
    QString text = gConnString;
    if (gCnn.State() != ado::adStateClosed)
        gCnn.Close();
    // Falls back to the connection's own string when gConnString is empty, and gives up when both
    // are empty.
    if (text.isEmpty())
        text = gCnn.ConnectionString();
    if (text.isEmpty())
        return false;
    if (!text.contains(QLatin1String("Connect Timeout="), Qt::CaseInsensitive))
        text += QStringLiteral(";Connect Timeout=5");
    try {
        gCnn.setConnectionTimeout(5);
        gCnn.setCommandTimeout(timeout); // the time-out start-up set, not a fixed one
        gCnn.Open(text);
        // The stored string is gConnString without the added time-out; only when gConnString is
        // empty is the opened text kept.
        gCnn.setConnectionString(gConnString.isEmpty() ? text : gConnString);
    } catch (const ado::Exception &) {
        // a reconnection attempt: its failure is the answer (the caller asks the operator again)
        gOpenFlag = false;
        return false;
    }
    gOpenFlag = gCnn.State() == ado::adStateOpen;
    return gOpenFlag;
}

int DB_Dll::ManejarPerdidaConexion(long numero, int &contador, const QString &rutina)
{
    // Only the closed-object, invalid-connection and generic failure numbers count as a lost
    // connection. Others return 0 and take the caller's ordinary error path.
    if (numero != ado::adErrObjectClosed && numero != ado::adErrInvalidConnection && numero != ado::E_FAIL)
        return 0;
    // While contador is below 2, each call first tries one silent reconnection. A success resets
    // contador and reruns; a failure, or a third call in a row, goes on to the question.
    if (contador < 2) {
        ++contador;
        if (ReintentaConectar()) {
            contador = 0;
            return 1;
        }
    }
    // Returns 0 while the question is already on screen or the reconnect dialog is cycling, so a
    // nested failure uses the ordinary error path instead of stacking dialogs.
    if (d->preguntaEnPantalla || frmReconectar::isCycling())
        return 0;
    d->preguntaEnPantalla = true;
    const QString text = QStringLiteral("SE PERDIÓ LA CONEXION CON EL SERVIDOR. (") + Main().gServidor
        + QStringLiteral(") ") + kCrLf + kCrLf + QStringLiteral("¿Querés que intentemos reconectar (Sí) ") + kCrLf
        + QStringLiteral("o cerrar la aplicación (No)?");
    const int a = platform::MsgBox(text, vb::vbYesNo + vb::vbCritical, QStringLiteral("Conexión a la base de datos"));
    d->preguntaEnPantalla = false;
    // Yes runs the dialog with 10 attempts, and success resets contador and reruns. No, or a
    // dialog left without reconnecting, returns 2.
    if (a == vb::vbYes && ReconectarConDialogo(10, rutina)) {
        contador = 0;
        return 1;
    }
    return 2;
}

bool DB_Dll::ReconectarConDialogo(int intentos, const QString &rutina)
{
    // Each round tries ReintentaConectar up to n times and pauses g_reconnectPauseMs between
    // failures. The bar shows i of n as a percent, so 3 of 10 gives 30. Reintentar is enabled only
    // on the last attempt.
    frmReconectar &f = frmReconectar::instance();
    frmReconectar::CycleGuard guard;
    bool exito = false;
    int n = intentos;
    auto offer = [&]() {
        letEventsRun();
        // The form runs modally only when a modal handler is installed; otherwise only events are
        // processed.
        if (platform::hasModalHandler())
            platform::execModal(&f);
    };
    auto pause = [&]() {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < g_reconnectPauseMs) {
            letEventsRun();
            // Sleeps in slices of at most 10 ms, so events keep running during the pause.
            QThread::msleep(qMin<qint64>(10, qMax<qint64>(0, g_reconnectPauseMs - t.elapsed())));
        }
        offer();
    };
    for (;;) {
        f.Cancelar = false;
        f.Reintentar = false;
        f.lblMensaje->setText(QStringLiteral("Intentando reconectar con el servidor...") + kCrLf + rutina);
        f.prgIntentos->setValue(0);
        f.show();
        offer();
        for (int i = 1; i <= n; ++i) {
            if (f.Cancelar || f.Reintentar)
                break;
            f.prgIntentos->setValue(int(std::lround(double(i) * 100.0 / double(n))));
            f.CmdReintentar->setEnabled(i == n);
            offer();
            if (f.Cancelar)
                break;
            if (ReintentaConectar()) {
                exito = true;
                break;
            }
            pause();
        }
        // Cancel or an open connection ends the dialog. A round that ends any other way, including
        // on Reintentar, starts over with 10 attempts.
        if (f.Cancelar || gOpenFlag) {
            f.hide();
            return exito;
        }
        n = 10;
    }
}

// ====================================================================== report engine

std::unique_ptr<DB_Dll> DB_Dll::OpenReportConnection(const QString &logon, QString *error)
{
    // Builds a new instance from the last recorded main settings. The logon's UID and PWD replace
    // user and password, and outside Oracle its DSN replaces the database; empty logon values keep
    // the main ones.
    const LastMain &m = lastMain();
    if (!m.valid) {
        if (error)
            *error = QStringLiteral("No hay conexión con la base de datos.");
        // The caller owns the result; nullptr with error text means nothing was recorded yet or
        // the open failed.
        return nullptr;
    }
    const QString dsn = ado::connectionStringValue(logon, QStringLiteral("DSN"));
    const QString uid = ado::connectionStringValue(logon, QStringLiteral("UID"));
    const QString pwd = ado::connectionStringValue(logon, QStringLiteral("PWD"));
    auto db = std::make_unique<DB_Dll>();
    QString text = m.connString;
    switch (ado::providerKindFor(text)) {
    case ado::ProviderKind::Oracle:
        if (!uid.isEmpty())
            text = replaceConnValue(text, QStringLiteral("User Id"), uid);
        if (!pwd.isEmpty())
            text = replaceConnValue(text, QStringLiteral("Password"), pwd);
        break;
    default:
        if (!dsn.isEmpty())
            text = replaceConnValue(text, QStringLiteral("Database"), dsn);
        if (!uid.isEmpty())
            text = replaceConnValue(text, QStringLiteral("UId"), uid);
        if (!pwd.isEmpty())
            text = replaceConnValue(text, QStringLiteral("Pwd"), pwd);
        break;
    }
    db->gServidor = m.servidor;
    db->gProveedor = m.proveedor;
    db->gExtended = m.extended;
    // These fields take the logon values even when empty; the connection string already holds the
    // values actually used.
    db->gDBName = dsn;
    db->gUsuario = uid;
    db->gUserPassWord = pwd;
    db->gConnString = text;
    db->gEsAdmin = m.esAdmin;
    try {
        db->gCnn.setConnectionTimeout(5);
        db->gCnn.Open(text);
    } catch (const ado::Exception &ex) {
        if (error)
            *error = ex.error().Description;
        return nullptr;
    }
    // The main command time-out is applied after opening and kept for later reconnections.
    db->gCnn.setCommandTimeout(m.commandTimeout);
    db->d->tiempoEspera = m.commandTimeout;
    db->gOpenFlag = true;
    return db;
}

QSqlQuery DB_Dll::OpenQuery(const QString &sql, const QVariantList &params, QString *error)
{
    // Reconnects first when needed; on failure an empty query comes back with error set.
    if (gCnn.State() != ado::adStateOpen && !AsegurarConexion()) {
        if (error)
            *error = QStringLiteral("No hay conexión con la base de datos.");
        return QSqlQuery();
    }
    const QString text = gCnn.can(ado::Capability::NeedsOracleDictionary) ? ORACLE_Dicc(sql) : sql;
    return gCnn.OpenQuery(text, params, error);
}

ado::GroupResult DB_Dll::GroupRows(const ado::GroupRequest &req, QString *error)
{
    // Returns Failed without a connection and Unsupported when the connection cannot group rows;
    // otherwise the connection does the grouping.
    if (gCnn.State() != ado::adStateOpen && !AsegurarConexion()) {
        if (error)
            *error = QStringLiteral("No hay conexión con la base de datos.");
        return ado::GroupResult::Failed;
    }
    if (!gCnn.can(ado::Capability::GroupsRows))
        return ado::GroupResult::Unsupported;
    return gCnn.GroupRows(req, error);
}
