// DB_Dll against real SQLite files: opening, recordsets, statements,
// lookups, values, schema checks, the error routines and report connections.
#include "DataTestSupport.h"
#include "ModErrores.h"
#include "ProgramFolder.h"
#include "TestSupport.h"
#include "TextCodec1252.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using datatest::FakeServices;
using datatest::TempDatabase;

namespace {

TEST(OpenServerADODB, ConnectionTextsByDescription)
{
    struct R {
        const char *server, *db, *user, *pwd, *extended, *expected;
    };
    // The second and third rows show the rule for the default "Connect Timeout=5;". It is left out
    // when the password already says connect timeout, in any case. A timeout given only in the
    // extended part still gets the default written in front of it.
    const R rows[] = {
        {"LOCAL", "PRUEBA", "PRUEBA", "PRUEBA", "",
         "PROVIDER=SQLOLEDB;Server=LOCAL;Database =PRUEBA;UId=PRUEBA;Pwd=PRUEBA;Connect Timeout=5;"},
        {"SRV", "D", "u", "connect timeout=9", "App=x;",
         "PROVIDER=SQLOLEDB;Server=SRV;Database =D;UId=u;Pwd=connect timeout=9;App=x;"},
        {"SRV", "D", "u", "p", "Connect Timeout=7;",
         "PROVIDER=SQLOLEDB;Server=SRV;Database =D;UId=u;Pwd=p;Connect Timeout=5;Connect Timeout=7;"},
        {"#ORA", "ORCL", "u", "p", "App=x;", "Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=u;Password=p;"},
        {"OR#A", "ORCL", "u", "p", "", "Provider=OraOLEDB.Oracle.1;Data Source=ORCL;User Id=u;Password=p;"},
    };
    // The last two rows put a "#" anywhere in the server name, which switches to the Oracle
    // provider text. That text drops the extended part ("App=x;" is absent) and adds no timeout.
    FakeServices services;
    for (const R &r : rows) {
        DB_Dll db;
        db.gServidor = QString::fromUtf8(r.server);
        db.gDBName = QString::fromUtf8(r.db);
        db.gUsuario = QString::fromUtf8(r.user);
        db.gUserPassWord = QString::fromUtf8(r.pwd);
        db.gExtended = QString::fromUtf8(r.extended);
        // A one-second timeout keeps each of these failing attempts short, yet the built text
        // still carries the default of 5, so the text does not follow gCnn's own setting.
        db.gCnn.setConnectionTimeout(1);
        // The first flag asks for the connection window, and the last two turn on the
        // administrator check and the error question, as the later tests show; all are off here.
        db.OpenServerADODB(false, 3, QString(), false, false);
        EXPECT_EQ(db.gConnString, QString::fromUtf8(r.expected)) << r.server;
        // gProveedor stays SQLOLEDB even for the Oracle rows, so it does not follow the provider
        // written into the text.
        EXPECT_EQ(db.gProveedor, QStringLiteral("SQLOLEDB"));
        EXPECT_FALSE(db.gOpenFlag) << "no such server or database here: " << r.server;
        EXPECT_FALSE(db.gEsAdmin);
    }
}

TEST(OpenServerADODB, LocalDatabaseAndAdministratorFlag)
{
    FakeServices services;
    TempDatabase tdb;
    struct R {
        const char *user;
        bool validaAdmin, muestraError, admin;
    };
    // The expected administrator flag depends on the users the temporary database holds. With the
    // check off (fifth row) the flag is set regardless, and the sixth row, with the error question
    // off, also expects it set.
    const R rows[] = {{"ADMIN", true, true, true},  {"vendedor", true, true, false}, {"RARO", true, true, true},
                      {"NADIE", true, true, false}, {"VENDEDOR", false, true, true}, {"VENDEDOR", true, false, true}};
    for (const R &r : rows) {
        // resetShared drops the shared Main instance, so each row opens from scratch and no flag
        // carries over from the row before.
        DB_Dll::resetShared();
        // The user name the fake services hand out is what decides each row's administrator flag.
        services.usuario = QString::fromUtf8(r.user);
        DB_Dll &db = DB_Dll::Main();
        db.gServidor = QStringLiteral("LOCAL");
        db.gDBName = tdb.name();
        db.OpenServerADODB(false, 3, QString(), r.validaAdmin, r.muestraError);
        EXPECT_TRUE(db.gOpenFlag) << r.user;
        EXPECT_EQ(db.gEsAdmin, r.admin) << r.user;
    }
    // No row asked for the connection window, so the fake services recorded no showing.
    EXPECT_EQ(services.shownWith.size(), 0);
}

TEST(OpenServerADODB, WindowAnswersAndFailures)
{
    FakeServices services;
    TempDatabase tdb;
    platform::ScriptedMessages msgs;
    // cancelled window: nothing opened
    DB_Dll::resetShared();
    DB_Dll &db = DB_Dll::Main();
    db.gConnString = QStringLiteral("given");
    db.OpenServerADODB(true, 3, QStringLiteral("given"), true, true);
    EXPECT_FALSE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn.State(), ado::adStateClosed);
    // a window answer replaces the given text; the database name is the login
    services.onWindow = [&](data::ConnectionWindowValues &v) {
        v.Aceptar = true;
        v.TxtDbName = tdb.name();
        v.TxtServidor = QStringLiteral("local");
    };
    // The given text is the same as before, but the accepted window's server and database replace
    // it in the built text.
    db.OpenServerADODB(true, 3, QStringLiteral("given"), false, true);
    EXPECT_TRUE(db.gOpenFlag);
    // The server keeps the window's lower-case "local", and PRUEBA fills Database, UId and Pwd
    // alike.
    EXPECT_EQ(
        db.gConnString,
        QStringLiteral("PROVIDER=SQLOLEDB;Server=local;Database =PRUEBA;UId=PRUEBA;Pwd=PRUEBA;Connect Timeout=5;"));
    // The flag is set although the administrator check was off in this call, matching the
    // unchecked row of the previous test.
    EXPECT_TRUE(db.gEsAdmin);
    // a failing open with messages: the question, No -> closed and flags False
    DB_Dll other;
    other.gServidor = QStringLiteral("LOCAL");
    other.gDBName = QStringLiteral("NOEXISTE");
    other.gUsuario = QStringLiteral("NOEXISTE");
    other.gEsAdmin = true;
    // One scripted answer, No, to the retry question ends the attempt after a single box.
    msgs.answers({vb::vbNo});
    other.OpenServerADODB(false, 3, QString(), true, true);
    EXPECT_FALSE(other.gOpenFlag);
    EXPECT_FALSE(other.gEsAdmin);
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().title, QStringLiteral(" Error de Conexion a Base de Datos"));
    EXPECT_EQ(msgs.last().style, 20);
    // The text starts with the provider's SQL state, error number and description, each after a
    // carriage return, and ends with numbered hints and the retry question.
    EXPECT_TRUE(msgs.last().text.startsWith(
        QStringLiteral(" Estado de Sql: 42000\rNumero de Error: -2147467259\rDescripcion: No se puede abrir")));
    EXPECT_TRUE(msgs.last().text.endsWith(QStringLiteral("3. Verifique si el inicio de sesion para el usuario PRUEBA "
                                                         "existe\r\n\r\n\r\n - Desea Intentarlo Nuevamente??? ")));
    // Yes: the window again, its answer opens
    msgs.answers({vb::vbYes});
    other.OpenServerADODB(false, 3, QString(), false, true);
    EXPECT_TRUE(other.gOpenFlag);
    EXPECT_EQ(services.hidden, 1);
    // The window's database name is written back into the instance, replacing NOEXISTE.
    EXPECT_EQ(other.gDBName, tdb.name());
}

// Bundles the fake services, a temporary database and its opened Main instance. db is a reference
// bound from tdb, and members initialise in declaration order, so tdb must stay declared above db.
struct Opened {
    FakeServices services;
    TempDatabase tdb;
    DB_Dll &db = tdb.openMain();
};

TEST(Recordsets, ReadMoveAndCount)
{
    Opened o;
    ado::Recordset rs;
    // The T-SQL with(nolock) hint is accepted while the statement runs on the SQLite file.
    QString sql = QStringLiteral("SELECT IdCliente, Saldo, Alta FROM MA_CLIENTES with(nolock) ORDER BY IdCliente");
    // The default cursor can still move backwards, since MoveLast and MoveFirst below work on it,
    // and RecordCount is known at once as 3.
    ASSERT_TRUE(o.db.AbrirRecordset(sql, rs));
    EXPECT_EQ(rs.RecordCount(), 3);
    QStringList ids;
    while (!rs.Eof()) {
        // Field names match without case: idcliente finds the IdCliente column.
        ids << rs.Fields(QStringLiteral("idcliente")).Value().toString();
        rs.MoveNext();
    }
    EXPECT_EQ(ids, QStringList({"C1", "C2", "C3"}));
    rs.MoveLast();
    EXPECT_EQ(rs["IdCliente"].Value(), QVariant(QStringLiteral("C3")));
    rs.MoveFirst();
    // Fields(int) counts from zero, so 1 is Saldo, the second selected column, and C1's balance
    // comes back as the double 100.5.
    EXPECT_EQ(rs.Fields(1).Value(), QVariant(100.5));
    // A date column reads back as a QDate while reporting the timestamp type.
    EXPECT_EQ(rs.Fields(QStringLiteral("Alta")).Value(), QVariant(QDate(2024, 1, 5)));
    EXPECT_EQ(rs.Fields(QStringLiteral("Alta")).Type(), ado::adDBTimeStamp);
    // Asking for a column that is not in the result throws rather than returning an empty field.
    EXPECT_THROW(rs.Fields(QStringLiteral("NoEsta")), ado::Exception);
    o.db.CierraRecordset(rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    o.db.CierraRecordset(rs); // closing a closed recordset does nothing
    // no rows: BOF and EOF at once
    ASSERT_TRUE(o.db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_CLIENTES WHERE 1=0"), rs));
    EXPECT_TRUE(rs.Bof());
    EXPECT_TRUE(rs.Eof());
}

TEST(Recordsets, AddUpdateDeleteAndChunks)
{
    Opened o;
    ado::Recordset rs;
    // Opened dynamic and optimistic so rows can be added; the default open at the end of this test
    // refuses AddNew.
    ASSERT_TRUE(o.db.AbrirRecordset(QStringLiteral("select  top 1 * from AUX_ERR  with(nolock) "), rs, nullptr,
                                    ado::adOpenDynamic, ado::adLockOptimistic));
    rs.AddNew();
    // Assigning to a field only stages the value; nothing reaches the file until Update.
    rs.Fields(QStringLiteral("Proceso")) = QStringLiteral("Rp_Corvix");
    rs.Fields(QStringLiteral("Error")) = 2627;
    rs.Fields(QStringLiteral("Descripcion")) = QStringLiteral("O'Neil");
    rs.Update();
    // After Update the recordset shows the key the database generated, 1 for the first row this
    // fresh table receives.
    EXPECT_EQ(rs.Fields(QStringLiteral("ID")).Value(), QVariant(qlonglong(1)));
    o.db.CierraRecordset(rs);
    // The apostrophe arrives unchanged in the file, so the layer quotes the staged text itself.
    EXPECT_EQ(datatest::sqliteValue(o.tdb.file(), QStringLiteral("SELECT Descripcion FROM AUX_ERR")),
              QStringLiteral("O'Neil"));
    // change through the recordset
    ASSERT_TRUE(
        o.db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_CLIENTES WHERE IdCliente = 'C2'"), rs, &o.db.gCnn, 2, 3));
    rs.Fields(QStringLiteral("Saldo")) = 7.25;
    // Chunks append to one value: abc then def store abcdef, which the concatenating query below
    // reads beside Saldo 7.25.
    rs.Fields(QStringLiteral("Foto")).AppendChunk(QByteArray("abc"));
    rs.Fields(QStringLiteral("Foto")).AppendChunk(QByteArray("def"));
    rs.Update();
    EXPECT_EQ(datatest::sqliteValue(
                  o.tdb.file(), QStringLiteral("SELECT Saldo || '|' || Foto FROM MA_CLIENTES WHERE IdCliente = 'C2'")),
              QStringLiteral("7.25|abcdef"));
    // GetChunk keeps a read position, so the first call returns four bytes and the second returns
    // the two left.
    EXPECT_EQ(rs.Fields(QStringLiteral("Foto")).GetChunk(4), QByteArray("abcd"));
    EXPECT_EQ(rs.Fields(QStringLiteral("Foto")).GetChunk(4), QByteArray("ef"));
    // an edit in progress is cancelled on closing
    rs.Fields(QStringLiteral("Saldo")) = 99;
    o.db.CierraRecordset(rs);
    EXPECT_EQ(rs.State(), ado::adStateClosed);
    // The stored balance is still 7.25, not the 99 staged just before closing.
    EXPECT_EQ(
        datatest::sqliteValue(o.tdb.file(), QStringLiteral("SELECT Saldo FROM MA_CLIENTES WHERE IdCliente = 'C2'")),
        QStringLiteral("7.25"));
    // The plain numbers 2 and 3 sit in the cursor and lock positions, the values of ADO's
    // adOpenDynamic and adLockOptimistic, so this recordset can change rows as well.
    ASSERT_TRUE(
        o.db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_CLIENTES WHERE IdCliente = 'C3'"), rs, nullptr, 2, 3));
    // Delete writes through at once, without Update, taking the clients from three to two.
    rs.Delete();
    EXPECT_EQ(datatest::sqliteValue(o.tdb.file(), QStringLiteral("SELECT COUNT(*) FROM MA_CLIENTES")),
              QStringLiteral("2"));
    // a read-only recordset refuses changes
    ASSERT_TRUE(o.db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_CLIENTES"), rs));
    EXPECT_THROW(rs.AddNew(), ado::Exception);
}

TEST(Recordsets, OpenFailureGoesToTheErrorDialog)
{
    Opened o;
    platform::ScriptedMessages msgs;
    // Retry runs the open again and it fails again, so a second box follows; Abort then ends it
    // and AbrirRecordset returns false.
    msgs.answers({vb::vbRetry, vb::vbAbort});
    ado::Recordset rs;
    EXPECT_FALSE(o.db.AbrirRecordset(QStringLiteral("SELECT * FROM NO_EXISTE"), rs));
    ASSERT_EQ(msgs.count(), 2);
    // SQLite's missing-table error is reported in the SQL Server wording with its own number,
    // naming the object.
    EXPECT_EQ(
        msgs.last().text,
        QStringLiteral("Ha ocurrido el Siguiente Error (-2147217865) El nombre de objeto 'NO_EXISTE' no es válido."));
    // The title joins the connection's description and the routine name, then ends with the digit
    // 2.
    EXPECT_EQ(msgs.last().title, QStringLiteral("Base de datos local - AbrirRecordset Aviso al operador!!! - 2 "));
    EXPECT_EQ(msgs.last().style, 18);
}

TEST(Statements, RunRewriteAndErrorCollection)
{
    Opened o;
    // With gEsAdmin false the @Admin_ marker is taken out of the statement, and the caller's
    // string is rewritten in place.
    o.db.gEsAdmin = false;
    long n = 0;
    // The marker appears twice: as a table prefix it goes, while inside the quoted literal it
    // stays.
    QString sql = QStringLiteral("INSERT INTO @Admin_T_LOG (Texto) VALUES ('@Admin_x')");
    EXPECT_TRUE(o.db.EjecutaConsultaSQL(sql, &n));
    EXPECT_EQ(sql, QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('@Admin_x')")); // the marker only outside literals
    // n receives the number of rows the insert affected.
    EXPECT_EQ(n, 1);
    // A success leaves the provider's error list empty.
    EXPECT_EQ(o.db.gCnn.Errors().Count(), 0);
    // a rejected statement: no message, False, the provider's entry kept
    platform::ScriptedMessages msgs;
    // The value differs from the stored '@Admin_x' only in case, yet it is refused as a duplicate
    // key, so Texto compares without case.
    EXPECT_FALSE(o.db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('@ADMIN_X')")));
    EXPECT_EQ(msgs.count(), 0);
    ASSERT_EQ(o.db.gCnn.Errors().Count(), 1);
    EXPECT_EQ(o.db.gCnn.Errors()[0].NativeError, ado::kNativeDuplicateKey);
    // the result of a statement comes back when asked
    ado::Recordset rs;
    // The third argument receives the result; the count of 1 shows the refused insert added
    // nothing.
    EXPECT_TRUE(o.db.EjecutaConsultaSQL(QStringLiteral("SELECT COUNT(*) AS N FROM T_LOG"), nullptr, &rs));
    EXPECT_EQ(rs.Fields(QStringLiteral("N")).Value(), QVariant(qlonglong(1)));
    // the connection object itself raises
    EXPECT_THROW(o.db.gCnn.Execute(QStringLiteral("DELETE FROM NO_EXISTE")), ado::Exception);
    // parameterised form
    EXPECT_TRUE(o.db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES (?)"),
                                        QVariantList{QStringLiteral("a'b")}));
    // The bound value a'b needed no doubling of its apostrophe; only this hand-written check query
    // must double it.
    EXPECT_EQ(datatest::sqliteValue(o.tdb.file(), QStringLiteral("SELECT COUNT(*) FROM T_LOG WHERE Texto = 'a''b'")),
              QStringLiteral("1"));
    ado::Recordset p;
    // LIKE ignores case here: A'% matches the stored a'b and not @Admin_x, giving one row.
    ASSERT_TRUE(o.db.AbrirRecordset(QStringLiteral("SELECT Texto FROM T_LOG WHERE Texto LIKE ?"),
                                    QVariantList{QStringLiteral("A'%")}, p));
    EXPECT_EQ(p.RecordCount(), 1);
}

TEST(Statements, DropAndCreateScriptsGetTheViews)
{
    Opened o;
    // Not being an administrator is what sends table names in scripts and queries to their SS_
    // views.
    o.db.gEsAdmin = false;
    // The two statements are separated by a carriage return. Because the script drops and creates
    // a view, MA_CUENTAS becomes SS_MA_CUENTAS in the caller's string.
    QString script = QStringLiteral("DROP VIEW V_X\rCREATE VIEW V_X AS SELECT * FROM MA_CUENTAS ");
    o.db.EjecutaConsultaSQL(script);
    EXPECT_EQ(script, QStringLiteral("DROP VIEW V_X\rCREATE VIEW V_X AS SELECT * FROM SS_MA_CUENTAS "));
    QString del = QStringLiteral("DELETE FROM MA_CUENTAS ");
    o.db.EjecutaConsultaSQL(del);
    EXPECT_EQ(del, QStringLiteral("DELETE FROM MA_CUENTAS ")); // plain statements keep the real tables
    QString q = QStringLiteral("SELECT * FROM MA_CUENTAS ");
    ado::Recordset rs;
    platform::ScriptedMessages msgs; // the view does not exist here
    // A query opened through AbrirRecordset is redirected as well, and the caller's q shows the
    // SS_ name even though the open fails.
    o.db.AbrirRecordset(q, rs);
    EXPECT_EQ(q, QStringLiteral("SELECT * FROM SS_MA_CUENTAS "));
}

TEST(Lookups, ExisteEnTablaAndDatosTabla)
{
    Opened o;
    ado::Recordset rs;
    // With type 8, the value " c1 " is trimmed and matched without case against C1, and the
    // recordset passed in receives the found row.
    EXPECT_TRUE(o.db.ExisteEnTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral(" c1 "), QStringLiteral("IdCliente"),
                                   &rs, 8, QString(), true));
    EXPECT_EQ(rs.Fields(QStringLiteral("RazonSocial")).Value(), QVariant(QStringLiteral("PEÑA HNOS")));
    // An apostrophe in the value is quoted for the query, so O'Brien is found rather than breaking
    // the statement.
    EXPECT_TRUE(o.db.ExisteEnTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("O'Brien"),
                                   QStringLiteral("RazonSocial"), nullptr, 8));
    // The ST variant, given the same padded lower-case value, finds nothing.
    EXPECT_FALSE(o.db.ExisteEnTablaST(QStringLiteral("MA_CLIENTES"), QStringLiteral(" c1 "),
                                      QStringLiteral("IdCliente"), nullptr, 8));
    // With no value and no field, only the condition filters the rows.
    EXPECT_TRUE(o.db.ExisteEnTabla(QStringLiteral("MA_CLIENTES"), QString(), QString(), nullptr, 0,
                                   QStringLiteral("Saldo > 50")));
    // A condition written with its own WHERE after other text also succeeds.
    EXPECT_TRUE(o.db.ExisteEnTabla(QStringLiteral("MA_CLIENTES"), QString(), QString(), nullptr, 0,
                                   QStringLiteral("x WHERE Saldo > 50")));
    // Type 5 matched C1's balance from 100.5xyz, so the trailing letters do not stop the numeric
    // comparison.
    EXPECT_TRUE(o.db.ExisteEnTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("100.5xyz"), QStringLiteral("Saldo"),
                                   nullptr, 5));
    // Type 7 reads the day first: 05/01/2024 matches 5 January 2024, C1's Alta.
    EXPECT_TRUE(o.db.ExisteEnTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("05/01/2024"), QStringLiteral("Alta"),
                                   nullptr, 7));
    EXPECT_TRUE(o.db.ExisteEnTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("10/02/2024"), QStringLiteral("Alta"),
                                   nullptr, 7));
    // DatosTabla returns the named field of the matching row as stored, trailing space included,
    // and the key c2 matches without case.
    EXPECT_EQ(o.db.DatosTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("c2"), QStringLiteral("RazonSocial"),
                              QStringLiteral("IdCliente")),
              QVariant(QStringLiteral("ana ")));
    // With a condition that holds, Saldo 100.5 comes back as text with a decimal comma, 100,5.
    EXPECT_EQ(o.db.DatosTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("C1"), QStringLiteral("Saldo"),
                              QStringLiteral("IdCliente"), 8, QStringLiteral("Saldo > 1")),
              QVariant(QStringLiteral("100,5")));
    // No matching key gives an empty string, not an invalid value.
    EXPECT_EQ(o.db.DatosTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("C9"), QStringLiteral("Saldo"),
                              QStringLiteral("IdCliente")),
              QVariant(QString()));
    // C3's Alta likewise comes back as an empty string.
    EXPECT_EQ(o.db.DatosTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("C3"), QStringLiteral("Alta"),
                              QStringLiteral("IdCliente")),
              QVariant(QString()));
    // With both trailing flags set, a missing column gives an empty string instead of throwing.
    EXPECT_EQ(o.db.DatosTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("C1"), QStringLiteral("NoEsta"),
                              QStringLiteral("IdCliente"), 8, QString(), true, true),
              QVariant(QString()));
    // Looked up by date with type 7, the search runs the other way: Alta 05/01/2024 gives C1.
    EXPECT_EQ(o.db.DatosTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("05/01/2024"), QStringLiteral("IdCliente"),
                              QStringLiteral("Alta"), 7),
              QVariant(QStringLiteral("C1")));
    // a connection that is not open gives no value at all
    DB_Dll closed;
    platform::ScriptedMessages msgs;
    // An invalid QVariant, which callers can tell apart from the empty string of a missing row.
    EXPECT_FALSE(closed
                     .DatosTabla(QStringLiteral("MA_CLIENTES"), QStringLiteral("C1"), QStringLiteral("Saldo"),
                                 QStringLiteral("IdCliente"))
                     .isValid());
}

TEST(Lookups, Aggregates)
{
    Opened o;
    // EjecutaConsultaSQL runs table creation too; the codes are text, one with a leading blank and
    // two with leading zeros.
    o.db.EjecutaConsultaSQL(QStringLiteral("CREATE TABLE V_MA_ARTICULOS (idarticulo TEXT)"));
    o.db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO V_MA_ARTICULOS VALUES ('0999'),(' 500'),('0120')"));
    EXPECT_EQ(o.db.BuscaMaximo(QStringLiteral("MA_CLIENTES"), QStringLiteral("Saldo")), QVariant(100.5));
    QString cond;
    // Passing a condition pointer for this table fills it with a filter dropping codes whose first
    // non-blank character is 0. That leaves out 0999 and 0120, so ' 500' gives the number 500.0.
    EXPECT_EQ(o.db.BuscaMaximo(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("idarticulo"), 0, &cond),
              QVariant(500.0));
    EXPECT_EQ(cond, QStringLiteral(" substring(ltrim(idarticulo),1,1)<>'0'"));
    // The condition limits the rows: the smallest balance above 10 is 20.
    EXPECT_EQ(o.db.BuscaMinimo(QStringLiteral("MA_CLIENTES"), QStringLiteral("Saldo"), 0, QStringLiteral("Saldo > 10")),
              QVariant(20.0));
    // T_LOG's Importe gives 0.0 here, a number rather than an invalid value.
    EXPECT_EQ(o.db.BuscaMinimo(QStringLiteral("T_LOG"), QStringLiteral("Importe")), QVariant(0.0));
    // The last PERIODO code comes back as the number 2024.0.
    EXPECT_EQ(o.db.BuscaUltimoCodigo(QStringLiteral("MV_EJERCICIOS"), QStringLiteral("PERIODO"), 0, QString()),
              QVariant(2024.0));
}

// One row of the SQLValue table holds a label for failure output, the value, its quoting class (@
// number, ' text, empty bare) and the expected SQL text.
struct ValRow {
    const char *name;
    QVariant value;
    const char *tipo;
    const char *expected;
};

TEST(Values, SQLValueTable)
{
    // A null number becomes 0, but a null text or bare value becomes NULL. A comma decimal turns
    // into a point, and 1,23456 is rounded to four places, 1.2346.
    const ValRow rows[] = {
        {"null number", QVariant(), "@", "0"},
        {"null text", QVariant(), "'", "NULL"},
        {"null bare", QVariant(), "", "NULL"},
        {"half as number", 0.5, "@", "0.5"},
        {"regional text number", QStringLiteral("1234,5"), "@", "1234.5"},
        {"four decimals kept", QStringLiteral("1,23456"), "@", "1.2346"},
        {"blank number", QStringLiteral(""), "@", "0"},
        {"empty text", QStringLiteral(""), "'", "''"},
        {"apostrophe doubled", QStringLiteral("O'Neil"), "'", "'O''Neil'"},
        {"bare value", QStringLiteral("GETDATE()"), "", "GETDATE()"},
    };
    for (const ValRow &r : rows)
        EXPECT_EQ(DB_Dll::SQLValue(r.value, QString::fromUtf8(r.tipo)), QString::fromUtf8(r.expected)) << r.name;
    // Text that is not a number under the numeric class throws instead of producing SQL.
    EXPECT_THROW(DB_Dll::SQLValue(QStringLiteral("abc"), QStringLiteral("@")), ado::Exception);
}

TEST(Values, TypeClassesAndNames)
{
    // ADOComilla gives the quote a type's literals need, or an empty string for types written
    // bare.
    EXPECT_EQ(DB_Dll::ADOComilla(135), QStringLiteral("'"));
    EXPECT_EQ(DB_Dll::ADOComilla(3), QString());
    EXPECT_TRUE(DB_Dll::ADONumeric(131));
    EXPECT_FALSE(DB_Dll::ADONumeric(6));
    // 6 counts as currency but not numeric, so the two class tests are not interchangeable.
    EXPECT_TRUE(DB_Dll::ADOCurrency(6));
    EXPECT_FALSE(DB_Dll::ADONumeric(139));
    EXPECT_TRUE(DB_Dll::ADOText(202));
    EXPECT_TRUE(DB_Dll::adodate(7));
    EXPECT_TRUE(DB_Dll::ADOBoolean(11));
    // stSTF: two or more points strip the owner in the caller's variable too;
    // one point or none leave it as it was.
    struct CasoSTF {
        const char *nombre;
        int parte;
        const char *resultado;
        const char *variable;
    };
    // With two or more points the part argument makes no difference, so a.b.c gives b.c for both 0
    // and 1. With one point, 1 gives the field and 0 the table.
    for (const CasoSTF &c : {CasoSTF{"dbo.T.Campo", 1, "T.Campo", "T.Campo"}, CasoSTF{"a.b.c", 0, "b.c", "b.c"},
                             CasoSTF{"a.b.c", 1, "b.c", "b.c"}, CasoSTF{"T.Campo", 1, "Campo", "T.Campo"},
                             CasoSTF{"T.Campo", 0, "T", "T.Campo"}, CasoSTF{"Campo", 1, "Campo", "Campo"},
                             CasoSTF{"Campo", 0, "Campo", "Campo"}}) {
        QString n = QString::fromUtf8(c.nombre);
        EXPECT_EQ(DB_Dll::stSTF(n, c.parte), QString::fromUtf8(c.resultado)) << c.nombre << " " << c.parte;
        EXPECT_EQ(n, QString::fromUtf8(c.variable)) << c.nombre << " " << c.parte;
    }
    // Brackets are added around a name with a space, and not doubled when it already has them.
    EXPECT_EQ(DB_Dll::AddBrackets(QStringLiteral("Fecha DESDE")), QStringLiteral("[Fecha DESDE]"));
    EXPECT_EQ(DB_Dll::AddBrackets(QStringLiteral("[a b]")), QStringLiteral("[a b]"));
    // StripConnect keeps what precedes the arrow, without the trailing space.
    EXPECT_EQ(DB_Dll::StripConnect(QStringLiteral("T -> U")), QStringLiteral("T"));
    EXPECT_EQ(DB_Dll::StripBrackets(QStringLiteral("[a b]")), QStringLiteral("a b"));
    // StripFileName drops the last backslash part, and a bare file name leaves an empty string.
    EXPECT_EQ(DB_Dll::StripFileName(QStringLiteral("C:\\a\\b.mdb")), QStringLiteral("C:\\a"));
    EXPECT_EQ(DB_Dll::StripFileName(QStringLiteral("b.mdb")), QString());
    // likeLiteral wraps %, _ and [ in brackets so LIKE reads them literally, and doubles the
    // apostrophe.
    EXPECT_EQ(data::likeLiteral(QStringLiteral("50%_a[b'")), QStringLiteral("50[%][_]a[[]b''"));
}

TEST(Schema, ChecksAndColumnAddition)
{
    Opened o;
    // Table names are trimmed and matched without case, and a view counts as a table.
    EXPECT_TRUE(o.db.ExisteTablaDB(QStringLiteral(" ma_clientes ")));
    EXPECT_TRUE(o.db.ExisteTablaDB(QStringLiteral("V_CLIENTES")));
    EXPECT_FALSE(o.db.ExisteTablaDB(QStringLiteral("NADA")));
    EXPECT_TRUE(o.db.ExisteCampoDB(QStringLiteral("MA_CLIENTES"), QStringLiteral(" saldo")));
    EXPECT_FALSE(o.db.ExisteCampoDB(QStringLiteral("MA_CLIENTES"), QStringLiteral("Nada")));
    // Adds the missing money column Importe with default 0, which fills the existing rows, so C1
    // reads 0.
    EXPECT_TRUE(o.db.VerCampoDB(QStringLiteral("MA_CLIENTES"), QStringLiteral("Importe"), true, QStringLiteral("money"),
                                false, 0));
    EXPECT_EQ(
        datatest::sqliteValue(o.tdb.file(), QStringLiteral("SELECT Importe FROM MA_CLIENTES WHERE IdCliente='C1'")),
        QStringLiteral("0"));
    // A nullable varchar column with no default is added, and ExisteCampoDB finds it right after.
    EXPECT_TRUE(o.db.VerCampoDB(QStringLiteral("MA_CLIENTES"), QStringLiteral("Nota"), true,
                                QStringLiteral("varchar(10)"), true));
    EXPECT_TRUE(o.db.ExisteCampoDB(QStringLiteral("MA_CLIENTES"), QStringLiteral("Nota")));
    EXPECT_TRUE(o.db.VerCampoDB(QStringLiteral("NO_TABLA"), QStringLiteral("X"), true, QStringLiteral("int"), true));
    // a closed connection goes to the data layer's error routine
    DB_Dll closed;
    platform::ScriptedMessages msgs;
    // One Abort answer closes the error box the closed connection raises.
    msgs.answers({vb::vbAbort});
    EXPECT_FALSE(closed.ExisteTablaDB(QStringLiteral("X")));
    // The title carries the data layer's digit 5 and the routine name VerificaCampos, not
    // ExisteTablaDB.
    EXPECT_EQ(msgs.last().title, QStringLiteral("ADODB.Connection - VerificaCampos Aviso al operador!!! - 5 "));
}

// Reads the whole log as Windows-1252 and splits it at CRLF, dropping empty pieces. It returns the
// last line, or an empty string for an empty log.
QString lastLogLine(const QString &path)
{
    const QStringList lines =
        platform::fromWindows1252(testsupport::readAll(path)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last();
}

TEST(ErrorRoutines, MessagesAndLogLines)
{
    testsupport::TempProgramFolder folder(false);
    platform::ScriptedMessages msgs;
    // Each log line opens with a dd-dd-dddd hh:mm:ss stamp and a space, 20 characters in all,
    // which line.mid(20) skips.
    const QRegularExpression stamp(QStringLiteral("^\\d\\d-\\d\\d-\\d{4} \\d\\d:\\d\\d:\\d\\d "));
    struct R {
        int answer;
        int botones;
        const char *rutina;
        const char *word;
    };
    // A botones of -1 gives the default box style 18, and any other value is used as given. A null
    // routine leaves the " - routine" part out of both the title and the log line.
    const R rows[] = {{4, -1, "CfgAux", "Reintentar"},
                      {5, -1, "Load", "Ignorar"},
                      {3, -1, nullptr, "Abortar"},
                      {1, 0, "Click", ""},
                      {6, 4, "X", "Sí"},
                      {7, 4, "X", "No"},
                      {2, 1, "X", "Cancelar"}};
    // The description's outer blanks are trimmed in the message, and the source opens the title.
    const platform::ErrInfo err{3021, QStringLiteral("  Sin registro actual  "), QStringLiteral("ADODB.Field")};
    for (const R &r : rows) {
        msgs.answers({r.answer});
        const QString rutina = r.rutina ? QString::fromUtf8(r.rutina) : QString();
        // The routine returns the scripted answer unchanged.
        EXPECT_EQ(TratamientoErrores(err, r.botones, rutina), r.answer);
        EXPECT_EQ(msgs.last().text, QStringLiteral("Ha ocurrido el Siguiente Error (3021) Sin registro actual"));
        EXPECT_EQ(msgs.last().title,
                  QStringLiteral("ADODB.Field") + (r.rutina ? QStringLiteral(" - ") + rutina : QString())
                      + QStringLiteral(" Aviso al operador!!! - 2 "));
        EXPECT_EQ(msgs.last().style, r.botones < 0 ? 18 : r.botones);
        // Each call appends to the module's log, and the line records the answer as a word: 4
        // Reintentar, 1 nothing.
        const QString line = lastLogLine(ModuleErrorLogPath());
        EXPECT_TRUE(stamp.match(line).hasMatch()) << qPrintable(line);
        EXPECT_EQ(
            line.mid(20),
            QStringLiteral("Rutina: ") + (r.rutina ? QStringLiteral("- ") + rutina : QString())
                + QStringLiteral(" Mensaje Ha ocurrido el Siguiente Error (3021) Sin registro actual Respondió : ")
                + QString::fromUtf8(r.word))
            << r.word;
    }
    // the data layer's twin: its own title digit and log place
    DB_Dll db;
    msgs.answers({4});
    EXPECT_EQ(db.TratamientoErrores(err, -1, QStringLiteral("CierraRecordset")), 4);
    EXPECT_EQ(msgs.last().title, QStringLiteral("ADODB.Field - CierraRecordset Aviso al operador!!! - 5 "));
    // By default the DB_Dll line lands in QMERR.LOG of the program folder.
    EXPECT_TRUE(
        lastLogLine(folder.file(QStringLiteral("QMERR.LOG"))).endsWith(QStringLiteral(" Respondió : Reintentar")));
    // setArchivoErrores sends later lines to another file.
    db.setArchivoErrores(folder.file(QStringLiteral("otro.log")));
    msgs.answers({5});
    db.TratamientoErrores(err, -1, QStringLiteral("x"));
    EXPECT_TRUE(lastLogLine(folder.file(QStringLiteral("otro.log"))).endsWith(QStringLiteral(" Respondió : Ignorar")));
    // a log that cannot be written loses only the line
    db.setArchivoErrores(folder.file(QStringLiteral("no/existe/log.txt")));
    msgs.answers({4});
    // The unwritable path does not change what the routine returns.
    EXPECT_EQ(db.TratamientoErrores(err), 4);
    // error 0: nothing shown, nothing written, 0
    const int before = msgs.count();
    EXPECT_EQ(TratamientoErrores(platform::ErrInfo{}), 0);
    EXPECT_EQ(db.TratamientoErrores(platform::ErrInfo{}), 0);
    EXPECT_EQ(msgs.count(), before);
    // errorLogLine writes month-day-year: 7 March 2024 at 09:05:01 gives 03-07-2024 09:05:01, and
    // answer 4 becomes Reintentar.
    EXPECT_EQ(
        errorLogLine(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 1)), QStringLiteral(" - CfgAux"), QStringLiteral("m"), 4),
        QStringLiteral("03-07-2024 09:05:01 Rutina: - CfgAux Mensaje m Respondió : Reintentar"));
}

TEST(ErrorRoutines, WindowTrapShowsTheErrorBeingHandled)
{
    testsupport::TempProgramFolder folder(false);
    platform::ScriptedMessages msgs;
    // What a window's trap shows for each kind of failure, with the window as the source.
    struct Overflow : std::runtime_error, platform::NumberedError {
        Overflow() : std::runtime_error("Desbordamiento") {}
        platform::ErrInfo errInfo() const override { return {6, QStringLiteral("Desbordamiento"), QString()}; }
    };
    ado::Error fila;
    fila.Number = 3265;
    fila.Description = QStringLiteral("No se encontró el elemento en la colección");
    fila.Source = QStringLiteral("ADODB.Recordset");
    struct R {
        const char *kind;
        std::function<void()> raise;
        const char *text;
    };
    // ado errors keep their number and description, and standard exceptions become 5 with their
    // what() text. Anything else becomes 5 with "Error desconocido".
    const R rows[] = {
        {"data", [&] { throw ado::Exception(fila); },
         "Ha ocurrido el Siguiente Error (3265) No se encontró el elemento en la colección"},
        {"numbered", [] { throw Overflow(); }, "Ha ocurrido el Siguiente Error (6) Desbordamiento"},
        {"standard", [] { throw std::runtime_error("sin memoria"); }, "Ha ocurrido el Siguiente Error (5) sin memoria"},
        {"unknown", [] { throw 42; }, "Ha ocurrido el Siguiente Error (5) Error desconocido"},
    };
    for (const R &r : rows) {
        msgs.answers({vb::vbOK});
        try {
            r.raise();
        } catch (...) {
            // InformarFalla reads the exception being handled, so it runs inside the catch block.
            // Its first argument becomes the title's source and the second the routine.
            EXPECT_EQ(InformarFalla(QStringLiteral("Rp_Corvix"), QStringLiteral("Aceptar")), vb::vbOK) << r.kind;
        }
        EXPECT_EQ(msgs.last().text, QString::fromUtf8(r.text)) << r.kind;
        EXPECT_EQ(msgs.last().title, QStringLiteral("Rp_Corvix - Aceptar Aviso al operador!!! - 2 ")) << r.kind;
        // Every failure kind gets an OK-only critical box.
        EXPECT_EQ(msgs.last().style, vb::vbOKOnly + vb::vbCritical) << r.kind;
        // vbOK is logged with an empty answer word.
        EXPECT_EQ(lastLogLine(ModuleErrorLogPath()).mid(20),
                  QStringLiteral("Rutina: - Aceptar Mensaje ") + QString::fromUtf8(r.text)
                      + QStringLiteral(" Respondió : "))
            << r.kind;
    }
    // outside a handler the reading is the unknown error with the given source
    const platform::ErrInfo ninguno = platform::currentError(QStringLiteral("Inicio"));
    // Outside a handler there is no exception to read, so the generic number 5 comes back.
    EXPECT_EQ(ninguno.number, 5);
    EXPECT_EQ(ninguno.source, QStringLiteral("Inicio"));
    // a failure the program goes on from: a log line, no box
    const int cajas = msgs.count();
    try {
        throw ado::Exception(fila);
    } catch (...) {
        // RegistrarFalla only logs. It prefixes the message with the error's own source,
        // ADODB.Recordset, and puts the routine after "Rutina:".
        RegistrarFalla(QStringLiteral("Inicio"), QStringLiteral("LeerTimeOut"));
    }
    // No box was added by RegistrarFalla.
    EXPECT_EQ(msgs.count(), cajas);
    EXPECT_EQ(
        lastLogLine(ModuleErrorLogPath()).mid(20),
        QStringLiteral("Rutina: - LeerTimeOut Mensaje ADODB.Recordset: Ha ocurrido el Siguiente Error (3265) No se "
                       "encontró el elemento en la colección Respondió : "));
}

// A log the user cannot write (a program folder of an installation, here a
// folder that is no folder) loses no line: it goes to the private log,
// naming the log it was meant for. The data layer's own log goes the same way.
TEST(ErrorRoutines, ALogThatCannotBeWrittenGoesToThePrivateLog)
{
    testsupport::TempProgramFolder folder(false);
    // A plain file named no_es_carpeta, so a path through it can never be created.
    ASSERT_TRUE(testsupport::writeAll(folder.file(QStringLiteral("no_es_carpeta")), "x"));
    const QString ajeno = folder.file(QStringLiteral("no_es_carpeta/QMERR.LOG"));
    // Returns true because the line was kept, in the private log.
    EXPECT_TRUE(AgregarLineaLog(QStringLiteral(" - Prueba"), QStringLiteral("mensaje uno"), vb::vbOK, ajeno));
    // The log the line was meant for is never created.
    EXPECT_FALSE(QFileInfo::exists(ajeno));
    EXPECT_EQ(lastLogLine(ModuleErrorLogPath()).mid(20),
              QStringLiteral("Rutina: - Prueba Mensaje mensaje uno Respondió :  (no se pudo escribir en ") + ajeno
                  + QLatin1Char(')'));
    DB_Dll db;
    // gLogErr is where the data layer writes; aimed at the blocked path, its line also falls back
    // to the private log.
    db.gLogErr = ajeno;
    platform::ScriptedMessages msgs;
    msgs.answers({vb::vbOK});
    db.TratamientoErrores(platform::ErrInfo{3021, QStringLiteral("Sin registro actual"), QStringLiteral("X")}, 0,
                          QStringLiteral("Rutina"));
    EXPECT_TRUE(lastLogLine(ModuleErrorLogPath())
                    .endsWith(QStringLiteral("(no se pudo escribir en ") + ajeno + QLatin1Char(')')));
}

TEST(ReportConnection, SameProviderAndFile)
{
    Opened o;
    QString error;
    // The DSN key matches without case, and blanks after the semicolons are ignored; the DSN names
    // the database Main has open, PRUEBA.
    auto rep = DB_Dll::OpenReportConnection(QStringLiteral("dsn=PRUEBA; UID=ADMIN; PWD=admin"), &error);
    ASSERT_TRUE(rep) << qPrintable(error);
    // The report connection uses Main's provider, SQLite, while the recorded text keeps the SQL
    // Server form with the given UID and PWD.
    EXPECT_EQ(rep->gCnn.providerName(), QStringLiteral("SQLite"));
    EXPECT_EQ(rep->gConnString,
              QStringLiteral("PROVIDER=SQLOLEDB;Server=LOCAL;Database =PRUEBA;UId=ADMIN;Pwd=admin;Connect Timeout=5;"));
    // TOP, + as a string join and with(nolock) all run on SQLite. With 50 bound, C1 (balance
    // 100.5) passes Saldo > 50 and sorts first.
    QSqlQuery q = rep->OpenQuery(QStringLiteral("SELECT TOP 1 IdCliente + '/' + RazonSocial FROM MA_CLIENTES "
                                                "with(nolock) WHERE Saldo > ? ORDER BY IdCliente"),
                                 {50}, &error);
    ASSERT_TRUE(q.next()) << qPrintable(error);
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("C1/PEÑA HNOS"));
    // A DSN other than the open database gives no connection, and the error text names it.
    auto missing = DB_Dll::OpenReportConnection(QStringLiteral("DSN=OTRA; UID=a; PWD=b"), &error);
    EXPECT_FALSE(missing);
    EXPECT_TRUE(error.contains(QStringLiteral("OTRA")));
    // With the shared instance dropped there is no open database to follow, even for the matching
    // DSN.
    DB_Dll::resetShared();
    EXPECT_FALSE(DB_Dll::OpenReportConnection(QStringLiteral("DSN=PRUEBA"), &error));
    EXPECT_EQ(error, QStringLiteral("No hay conexión con la base de datos."));
}

} // namespace

namespace {

TEST(OpenLocalADODB, FileByPathAndBrowseOnMissingFile)
{
    FakeServices services;
    TempDatabase tdb;
    DB_Dll db;
    // The Jet provider builds a Data Source text from the file path, with the given key names for
    // user and password left empty. The SQLite file still opens.
    db.gProveedor = DB_Dll::pJETOLEDB40();
    db.gDBName = tdb.file();
    db.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
    EXPECT_EQ(db.gConnString,
              QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =") + tdb.file()
                  + QStringLiteral(";User ID=;Password=;"));
    ASSERT_EQ(db.gCnn.State(), ado::adStateOpen);
    EXPECT_TRUE(db.ExisteTablaDB(QStringLiteral("MA_CLIENTES")));
    // a missing file asks for another one; cancelling ends the operation
    DB_Dll other;
    other.gProveedor = DB_Dll::pJETOLEDB40();
    other.gDBName = tdb.folder() + QStringLiteral("/no.sqlite");
    int dialogs = 0;
    // Every modal dialog goes to this handler, which counts it and returns 0, the cancelling
    // answer.
    testsupport::Gancho modal(&platform::setModalHandler, [&](QDialog *) {
        ++dialogs;
        return 0;
    });
    other.OpenLocalADODB(QString(), QStringLiteral("User ID"), QStringLiteral("Password"));
    // A missing file shows exactly one browse dialog, and cancelling it leaves the connection
    // closed.
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(other.gCnn.State(), ado::adStateClosed);
}

TEST(Statements, CheckedRunnerMessages)
{
    FakeServices services;
    platform::ScriptedMessages msgs;
    DB_Dll never;
    QString sql = QStringLiteral("DELETE FROM T_LOG");
    // On an instance that was never opened, EjecutaConsultaRSQL refuses before running and shows a
    // style-48 box asking to try again later.
    EXPECT_FALSE(never.EjecutaConsultaRSQL(sql));
    EXPECT_EQ(msgs.last().text, QStringLiteral("No hay conexión con el servidor. Intentá de nuevo en unos segundos."));
    EXPECT_EQ(msgs.last().style, 48);
    TempDatabase tdb;
    DB_Dll &db = tdb.openMain();
    QString bad = QStringLiteral("DELETE FROM NO_EXISTE");
    const int before = msgs.count();
    EXPECT_FALSE(db.EjecutaConsultaRSQL(bad)); // provider errors of these numbers are not shown
    EXPECT_EQ(msgs.count(), before);
    // A DELETE without FROM is accepted and runs on SQLite.
    QString ok = QStringLiteral("DELETE T_LOG");
    EXPECT_TRUE(db.EjecutaConsultaRSQL(ok));
}

} // namespace
