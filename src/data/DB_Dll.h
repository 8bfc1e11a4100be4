#pragma once
// The data-access object: one connection (gCnn) with the parameters it was
// opened from, and every database service the program uses: opening,
// recordsets and statements, single-row lookups, SQL values, Oracle
// rewriting, confidential views, schema checks, the data layer's error
// routine and the lost-connection policy.
//
// Two shared instances live for the whole program, created on first use:
// DB_Dll::Main() (the operator's database) and DB_Dll::Estadisticas() (the
// statistics database QM_ESTADISTICAS).
//
// Values that come from outside reach SQL as bound parameters (the forms
// taking a QVariantList, "?" placeholders) or through SQLValue, which doubles
// apostrophes.
#include "Ado.h"
#include "DataServices.h"
#include "ErrInfo.h"

#include <functional>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace data {
// The rows of a business query (DB_Dll::LeerFilas): one map a row, keyed by
// the column names in upper case; of two columns with one name the first is
// kept. Read a value with data::campo. A failure leaves `filas` empty with
// the database's number and text.
struct Filas : platform::Result {
    QList<QVariantMap> filas;
    QStringList columnas; // the column names as the query gives them, in its order
};
// The longest wait of a window's task (DB_Dll::TareaDeVentana) for another
// user's lock before the busy question, in ms: long enough for another
// station's ordinary write to end unnoticed, short enough to read as the
// click's own time.
constexpr int kEsperaVentanaMs = 1000;
// A value of a row read with DB_Dll::LeerFilas, by column name in any letter
// case (an invalid QVariant when the row has no such column).
QVariant campo(const QVariantMap &fila, const QString &nombre);
// The same for a column the caller cannot go on without: a row that lacks it
// raises what a recordset raises for a missing field (ado::Exception 3265).
QVariant campoExigido(const QVariantMap &fila, const QString &nombre);
} // namespace data

class DB_Dll {
public:
    DB_Dll();
    ~DB_Dll();
    DB_Dll(const DB_Dll &) = delete;
    DB_Dll &operator=(const DB_Dll &) = delete;

    // The shared instances.
    static DB_Dll &Main();
    static DB_Dll &Estadisticas();

    // ---- public variables ----
    bool gOpenFlag = false;
    QVariant gIgnoraPassWord;
    ado::Connection gCnn;
    QVariant gCursorLocation;
    QString gProveedor;
    QString gDsn;
    QString gServidor;
    QString gDBName;
    QString gUsuario;
    bool gEsAdmin = false;
    QString gUserPassWord;
    QString gConnString;
    QString gExtended;
    QString gLogErr;
    int ParametrosSQL = 0;
    int gQMTimeOut = 0;

    // ---- aggregates (no error handling: failures raise ado::Exception) ----
    // No row: an invalid QVariant. Condicion, when given, may be extended
    // (V_MA_ARTICULOS codes beginning with "0").
    QVariant BuscaMaximo(const QString &QueTabla, const QString &QueCampo, int Tipo = 0, QString *Condicion = nullptr);
    QVariant BuscaMinimo(const QString &QueTabla, const QString &QueCampo, int Tipo = 0,
                         const QString &Condicion = QString());
    QVariant BuscaUltimoCodigo(const QString &QueTabla, const QString &QueCampo, int Tipo = 0,
                               const QString &Condicion = QString());

    // ---- opening ----
    void OpenServerADODB(bool PideParametrosSQL, long lCursor, const QString &ConnString, bool ValidaAdmin,
                         bool MuestraError);
    void OpenLocalADODB(const QString &ConnString, const QString &CadenaID, const QString &CadenaPWD);
    static QString pJETOLEDB40() { return QStringLiteral("Microsoft.Jet.OLEDB.4.0"); }
    static QString pJETOLEDB35() { return QStringLiteral("Microsoft.Jet.OLEDB.3.51"); }
    static QString pSQLOLEDB() { return QStringLiteral("SQLOLEDB"); }

    // ---- single-row lookups (Tipodato: 8 text, 7 date, 3/5/4 numeric, other unchanged) ----
    bool ExisteEnTabla(const QString &Tabla, const QString &ValorBuscado, const QString &Campo,
                       ado::Recordset *LRCS = nullptr, int Tipodato = 0, const QString &Condicion = QString(),
                       bool SoloLectura = true);
    bool ExisteEnTablaST(const QString &Tabla, const QString &ValorBuscado, const QString &Campo,
                         ado::Recordset *LRCS = nullptr, int Tipodato = 0, const QString &Condicion = QString(),
                         bool SoloLectura = true);
    // The text of CampoDevuelto of the first matching row; "" when none; an
    // invalid QVariant when the connection is not open.
    QVariant DatosTabla(const QString &Tabla, const QString &ValorBuscado, const QString &CampoDevuelto,
                        const QString &Campo, int Tipodato = 8, const QString &Condicion = QString(),
                        bool UsaTrim = true, bool IgnoraError = false);

    // ---- column-type classes and SQL values ----
    static bool adodate(const QVariant &Qtype);
    static QString ADOComilla(const QVariant &Qtype);
    static bool ADOText(const QVariant &Qtype);
    static bool ADONumeric(const QVariant &Qtype);
    static bool ADOCurrency(const QVariant &Qtype);
    static bool ADOBoolean(const QVariant &Qtype);
    // Tipo "@": number with "." (Null/blank -> 0); "'": quoted text with
    // apostrophes doubled (Null -> NULL); other: the text unchanged (Null -> NULL).
    static QString SQLValue(const QVariant &Valor, const QString &Tipo);
    static QString SQLValue2(const QVariant &Valor, const QString &Tipo) { return SQLValue(Valor, Tipo); }

    // ---- name functions ----
    static QString stSTF(QString &rsName, int rnPart);
    static QString AddBrackets(const QString &rObjName);
    static QString StripConnect(const QString &rsTblName);
    static QString StripBrackets(const QString &rsObjName);
    static QString StripOwner(QString &rsTblName);
    static QString StripFileName(const QString &rsFileName);

    // ---- recordsets and statements ----
    // Opens LRCS on the query after the confidential-view rewrite (written back
    // into a non-const SentenciaSQL) and, on Oracle, ORACLE_Dicc. Returns
    // whether the recordset is open.
    bool AbrirRecordset(QString &SentenciaSQL, ado::Recordset &LRCS, ado::Connection *Conexionactiva = nullptr,
                        int CursorType = ado::adOpenForwardOnly, int LockType = ado::adLockReadOnly, int Options = -1,
                        bool ConvOracle = true);
    bool AbrirRecordset(const QString &SentenciaSQL, ado::Recordset &LRCS, ado::Connection *Conexionactiva = nullptr,
                        int CursorType = ado::adOpenForwardOnly, int LockType = ado::adLockReadOnly, int Options = -1,
                        bool ConvOracle = true);
    // Parameterised form: "?" placeholders bound to Params in order.
    bool AbrirRecordset(const QString &SentenciaSQL, const QVariantList &Params, ado::Recordset &LRCS,
                        int CursorType = ado::adOpenForwardOnly, int LockType = ado::adLockReadOnly);
    void CierraRecordset(ado::Recordset &LrcsTemp);

    // How LeerFilas tells a query the database refused.
    enum class AvisoFallo {
        // The error box with Retry, Ignore, Abort, as AbrirRecordset shows it
        // (Retry runs the query again); the result then says it failed.
        Mostrar,
        // Nothing shown: the number and text come back for the caller, which
        // tells them in its own words (a caller inside a transaction rolls it
        // back first).
        Devolver,
    };
    // The rows of a query of business code, read whole. This is the one way
    // business code reads rows: the same road as AbrirRecordset (the
    // confidential-view rewrite, the Oracle rewriting, the connection made
    // sure of, the busy-database question, the lost-connection handling),
    // "?" placeholders bound to Params in order. A busy database the operator
    // cancels and an end of the program chosen after a lost connection are
    // failures too.
    data::Filas LeerFilas(const QString &SentenciaSQL, const QVariantList &Params = {},
                          AvisoFallo aviso = AvisoFallo::Mostrar);
    void QConsulta(const QString &, const QString &, const QString &, const QString &, const QString &,
                   const QString & = QString())
    {}

    // Runs a statement or script. Never shows or raises a statement error: the
    // entries stay in gCnn.Errors(). Returns whether the statement ran.
    bool EjecutaConsultaSQL(QString &SentenciaSQL, long *RecordsAffected = nullptr, ado::Recordset *LRCS = nullptr);
    bool EjecutaConsultaSQL(const QString &SentenciaSQL, long *RecordsAffected = nullptr,
                            ado::Recordset *LRCS = nullptr);
    // Parameterised form.
    bool EjecutaConsultaSQL(const QString &SentenciaSQL, const QVariantList &Params, long *RecordsAffected = nullptr,
                            ado::Recordset *LRCS = nullptr);
    bool EjecutaConsultaRSQL(QString &SentenciaSQL, long *RecordsAffected = nullptr, ado::Recordset *LRCS = nullptr);

    // ---- dialects ----
    QString ORACLE_Dicc(const QString &SentenciaSQL) const;
    QString SS_TSinonimos(const QString &sql) const;

    // ---- schema ----
    bool ExisteTablaDB(const QString &Tabla);
    bool ExisteCampoDB(const QString &Tabla, const QString &Campo);
    void AddField(const QString &Tabla, const QString &Campo, const QString &Tipo, bool PermiteNulos,
                  const QVariant &ValorDefault = QVariant());
    bool VerCampoDB(const QString &Tabla, const QString &Campo, bool Agregar, const QString &Tipo, bool PermiteNulos,
                    const QVariant &ValorDefault = QVariant());

    // ---- errors ----
    QString ArchivoErrores() const { return gLogErr; }
    void setArchivoErrores(const QVariant &v) { gLogErr = v.toString(); }
    // Rutina: a null QString means "omitted"; Botones < 0 means omitted (18).
    int TratamientoErrores(const platform::ErrInfo &CodErr, int Botones = -1, const QString &Rutina = QString());

    // ---- lost connection ----
    bool AsegurarConexion();
    bool ReintentaConectar();

    // ---- report engine ----
    // A new object on the same provider, server, file and settings as the last
    // successfully opened main connection, for the database named by DSN in
    // the logon text ("DSN=...; UID=...; PWD=..."). nullptr and *error on failure.
    static std::unique_ptr<DB_Dll> OpenReportConnection(const QString &logon, QString *error);
    // The raw form of a query, for the report engine's streaming reads only:
    // forward-only, SQL Server SQL rewritten for the provider and Oracle, "?"
    // bound to params; no confidential-view rewrite, no busy question, no
    // lost-connection handling beyond reopening a closed connection, no box
    // (the text comes back in *error). Business code reads with LeerFilas.
    QSqlQuery OpenQuery(const QString &sql, const QVariantList &params, QString *error);
    // The rows of a query grouped by the provider itself (ado::Connection::GroupRows).
    ado::GroupResult GroupRows(const ado::GroupRequest &req, QString *error);

    // The command time-out start-up set, restored after a reconnect.
    void setTiempoEspera(int seconds);
    // A busy database (another user's lock outlasted the busy time-out): asks
    // the operator to retry or cancel; true: run the statement again (after
    // one more wait). In a window's task Cancelar ends the task, and once it
    // is ended nothing more is asked.
    bool preguntaBaseOcupada(const ado::Error &e, const QString &rutina);

    // ---- a window's task under another user's lock ----
    // A task a window runs for its operator (a report request, a code check,
    // a lookup dialog, a send and its register row, a template's save) while
    // another user or process holds the database. It is one for every
    // connection the window uses: the shared instances' (Main, Estadisticas),
    // the connection of the instance it names, and those of its own a window
    // joins (ConexionDeLaVentana, the lookup control's). Their calls wait for
    // the lock data::kEsperaVentanaMs, once each, and the busy question is
    // then asked. Reintentar runs the statement again after one more such
    // wait. Cancelar ends the task: from then on every call of the task on
    // any of those connections is refused at once (nothing runs; the busy
    // entry in the collection, no question, no box of the data layer) and
    // cancelada() tells the window to stop, showing nothing more. A task
    // begun inside another is part of it. The connections wait as before
    // once the outermost task ends.
    class TareaDeVentana {
    public:
        // `eleccion`, when given, says in the question what Reintentar and
        // Cancelar do in this task (in place of "Elija Reintentar para volver
        // a intentarlo, o Cancelar para dejar la operación sin hacer."): a
        // task whose Cancelar leaves something for later says so.
        explicit TareaDeVentana(DB_Dll &db = DB_Dll::Main(), const QString &eleccion = QString());
        ~TareaDeVentana();
        TareaDeVentana(const TareaDeVentana &) = delete;
        TareaDeVentana &operator=(const TareaDeVentana &) = delete;
        // The operator answered Cancelar to the busy question of the task.
        bool cancelada() const { return m_db.tareaCancelada(); }

    private:
        DB_Dll &m_db;
        bool m_primera;        // the outermost task
        bool m_propia = false; // m_db's connection joined for this task only
        bool m_eleccion;       // this task's words in the question
    };
    // A connection of its own that a window uses beside the shared
    // instances' (the lookup control's): while this lives, the window's
    // tasks reach it as theirs (their wait, their question's answer).
    class ConexionDeLaVentana {
    public:
        explicit ConexionDeLaVentana(ado::Connection &cnn);
        ~ConexionDeLaVentana();
        ConexionDeLaVentana(const ConexionDeLaVentana &) = delete;
        ConexionDeLaVentana &operator=(const ConexionDeLaVentana &) = delete;

    private:
        ado::Connection &m_cnn;
    };
    // Whether the window's task under way was cancelled by its operator
    // (false when no task is under way).
    bool tareaCancelada() const;
    // Whether a window's task is under way.
    static bool enTareaDeVentana();
    // Runs `f` outside every window's task: at once when none is under way;
    // else once the outermost one has ended (queued on the interface thread,
    // for `contexto` while it lives), told whether its operator answered
    // Cancelar. What an event queued (a box left, a check to run after it)
    // thus never runs inside a task's busy question, whose box runs the
    // events, and never joins that task: it asks no second question, and
    // its Cancelar never ends the task under way.
    static void fueraDeLaTarea(QObject *contexto, std::function<void(bool cancelada)> f);

    // ---- tests ----
    // Pause between reconnect attempts of the reconnect window (500 ms).
    static void setReconnectPauseMs(int ms);
    // Drops the shared instances (tests that reopen them from scratch).
    static void resetShared();

private:
    struct Private;
    std::unique_ptr<Private> d;
    friend struct DbDllAccess;
    // The shared instances' connection takes part in the window's tasks.
    DB_Dll &deLaVentana();
    int ManejarPerdidaConexion(long numero, int &contador, const QString &rutina);
    bool ReconectarConDialogo(int intentos, const QString &rutina);
    QString DepurarSentenciaOracle(QString &sql) const;
    QString EjecutarSentenciaOracle(QString &SentenciaSQL, long *RecordsAffected);
    bool runStatement(QString &text, const QVariantList &params, long *RecordsAffected, ado::Recordset *LRCS,
                      bool lostLinkLoop);
    // AbrirRecordset's road. `fallo`, when given, receives the last error of
    // a failed open; without `mostrarError` no error box is shown (the busy
    // question and the lost-connection handling still are).
    bool openRecordsetCore(QString &SentenciaSQL, const QVariantList &params, ado::Recordset &LRCS,
                           ado::Connection *Conexionactiva, int CursorType, int LockType, bool ConvOracle,
                           ado::Error *fallo = nullptr, bool mostrarError = true);
    bool lookupLostLink(int &contador, bool datosTabla);
    bool existsQuery(const QString &q, const QVariantList &params, ado::Recordset *LRCS, bool SoloLectura,
                     ado::Connection &cnn, bool oracle);
    void buildConnectionString();
    bool connectionWindowStep();
    bool consultarEsquema(const std::function<bool()> &pregunta);
    // Writes a log line for a fault of the database itself (busy, full disk,
    // damaged file) with the provider's own text beside the Spanish one.
    void registrarFalla(const ado::Error &e, const QString &rutina, int respuesta = 0);
    void escribirLog(const QString &rutinaText, const QString &message, int answer);
};

// The data layer's helpers for callers that build SQL.
namespace data {
// A LIKE pattern that finds `value` literally: "%", "_" and "[" escaped the
// SQL Server way ("[%]", "[_]", "[[]"), apostrophes doubled.
QString likeLiteral(const QString &value);
// The first blank-trimmed number a text starts with, written with the
// regional decimal separator ("12abc" -> "12", "abc" -> "0").
QString numericForm(const QString &value);
} // namespace data
