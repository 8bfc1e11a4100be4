// SQL statement builders, the batch runner and the file loaders.
#include "DataTestSupport.h"
#include "ModErrores.h"

#include <gtest/gtest.h>

using datatest::FakeServices;
using datatest::TempDatabase;

namespace {

// Statements are built from fields queued in lists that persist between calls (ListaCamposSQL,
// ListaCamposInsert), so each build has to consume what the AgregarCampoSQL calls before it
// queued, and the texts are compared exactly.
TEST(Builders, InsertAndUpdateTexts)
{
    QString valor = QStringLiteral("O'Neil");
    // The quote "'" marks a text field: in the expected INSERT the value O'Neil appears with its
    // quote doubled, as 'O''Neil'.
    AgregarCampoSQL(QStringLiteral("Texto"), valor, QStringLiteral("'"), true);
    // "@" marks a number: "null" is written as Null, and the comma decimal "1,5" on the next line
    // is written as 1.5.
    AgregarCampoSQL(QStringLiteral("Importe"), QStringLiteral("null"), QStringLiteral("@"), false);
    AgregarCampoSQL(QStringLiteral("Cant"), QStringLiteral("1,5"), QStringLiteral("@"), false);
    EXPECT_EQ(valor, QStringLiteral("O'Neil")); // the caller's value is not changed
    QStringList sentencias;
    QString cond;
    // Building an INSERT (false) with an empty condition appends two entries, the statement and an
    // empty string, so the list grows to two.
    ArmarSentenciaSQL(ListaCamposSQL(), sentencias, QStringLiteral("T_LOG"), false, cond, true);
    ASSERT_EQ(sentencias.size(), 2);
    EXPECT_EQ(sentencias[0], QStringLiteral("INSERT INTO T_LOG (Texto,Importe,Cant) VALUES ('O''Neil',Null,1.5)"));
    EXPECT_EQ(sentencias[1], QString());
    // The UPDATE is appended after those two, at index 2. With an empty condition the builder
    // writes " WHERE " into cond and ends the statement with it, so the statement has no
    // condition.
    ArmarSentenciaSQL(ListaCamposSQL(), sentencias, QStringLiteral("T_LOG"), true, cond, false);
    EXPECT_EQ(sentencias[2], QStringLiteral("UPDATE T_LOG SET Texto = 'O''Neil',Importe = Null,Cant = 1.5  WHERE "));
    EXPECT_EQ(cond, QStringLiteral(" WHERE "));
    // After a build the queue holds one empty entry, so the next AgregarCampoSQL starts a fresh
    // set of fields.
    EXPECT_EQ(ListaCamposSQL().size(), 1); // reset to one empty entry
    AgregarCampoSQL(QStringLiteral("Texto"), QStringLiteral("x"), QStringLiteral("'"), true);
    QString where = QStringLiteral("where ID = 1");
    // A condition that already begins with "where" is used as given, after a single space, and
    // this third statement lands at index 4.
    ArmarSentenciaSQL(ListaCamposSQL(), sentencias, QStringLiteral("T_LOG"), true, where, false);
    EXPECT_EQ(sentencias[4], QStringLiteral("UPDATE T_LOG SET Texto = 'x' where ID = 1"));
    QString ins = QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES ");
    AgregarCampoSQL(QStringLiteral("TC"), QStringLiteral("FA"), QStringLiteral("'"), true);
    AgregarCampoSQL(QStringLiteral("IdComplemento"), QStringLiteral("0"), QString(), false);
    // ArmarValoresInsert appends "(columns) VALUES (values)" to the given prefix and empties
    // ListaCamposInsert. A field with an empty type, such as IdComplemento here, is written bare.
    ArmarValoresInsert(ins, ListaCamposInsert(), true);
    EXPECT_EQ(ins, QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES (TC,IdComplemento) VALUES ('FA',0)"));
    EXPECT_TRUE(ListaCamposInsert().isEmpty());
    // Once the list is empty, a second call throws std::out_of_range instead of building an INSERT
    // with no columns.
    EXPECT_THROW(ArmarValoresInsert(ins, ListaCamposInsert(), true), std::out_of_range);
}

TEST(Builders, LiteralValuesRoundTripThroughEveryBuilder)
{
    FakeServices services;
    TempDatabase tdb;
    DB_Dll &db = tdb.openMain();
    // The value mixes a quote, the LIKE wildcards % and _, and brackets, so each builder's
    // escaping is tested on the same text.
    const QString value = QStringLiteral("50% O'Neil_x [y]");
    AgregarCampoSQL(QStringLiteral("Texto"), value, QStringLiteral("'"), true);
    QStringList list;
    QString cond;
    ArmarSentenciaSQL(ListaCamposSQL(), list, QStringLiteral("T_LOG"), false, cond, false);
    bool hayError = true;
    long numero = -1;
    QString script, texto;
    // hayError starts true, so the EXPECT below proves the runner cleared it after running the
    // built INSERT.
    GActualizarDatoScript(list, hayError, numero, false, false, script, texto, true);
    EXPECT_FALSE(hayError);
    // through the builder, SQLValue, a bound parameter and a literal LIKE pattern
    EXPECT_EQ(db.DatosTabla(QStringLiteral("T_LOG"), value, QStringLiteral("Texto"), QStringLiteral("Texto")),
              QVariant(value));
    ado::Recordset rs;
    ASSERT_TRUE(db.AbrirRecordset(
        QStringLiteral("SELECT Texto FROM T_LOG WHERE Texto = ") + DB_Dll::SQLValue(value, QStringLiteral("'")), rs));
    EXPECT_EQ(rs.Fields(0).Value(), QVariant(value));
    // likeLiteral makes % and _ literal, so the pattern "% O'Neil_" matches those exact
    // characters, which the stored value contains.
    ASSERT_TRUE(db.AbrirRecordset(QStringLiteral("SELECT Texto FROM T_LOG WHERE Texto LIKE '%")
                                      + data::likeLiteral(QStringLiteral("% O'Neil_")) + QStringLiteral("%'"),
                                  rs));
    EXPECT_EQ(rs.RecordCount(), 1);
    // "%x_" does not occur literally in the value. Left as wildcards, it would match "x " inside
    // "_x [y]", so a count of 0 proves the escaping.
    ASSERT_TRUE(db.AbrirRecordset(QStringLiteral("SELECT Texto FROM T_LOG WHERE Texto LIKE '%")
                                      + data::likeLiteral(QStringLiteral("%x_")) + QStringLiteral("%'"),
                                  rs));
    EXPECT_EQ(rs.RecordCount(), 0); // wildcards of the value are literal
    EXPECT_TRUE(db.ExisteEnTabla(QStringLiteral("T_LOG"), value, QStringLiteral("Texto"), nullptr, 8));
    // the INSERT values builder and an UPDATE keep it too
    QString insert = QStringLiteral("INSERT INTO T_LOG ");
    AgregarCampoSQL(QStringLiteral("Texto"), value + QStringLiteral("2"), QStringLiteral("'"), true);
    ArmarValoresInsert(insert, ListaCamposInsert(), true);
    EXPECT_TRUE(db.EjecutaConsultaSQL(insert));
    AgregarCampoSQL(QStringLiteral("Texto"), value + QStringLiteral("3"), QStringLiteral("'"), true);
    QStringList upd;
    // The WHERE is built with SQLValue and targets the row inserted with suffix 2. The UPDATE
    // turns that row into suffix 3.
    QString where = QStringLiteral("Texto = ") + DB_Dll::SQLValue(value + QStringLiteral("2"), QStringLiteral("'"));
    ArmarSentenciaSQL(ListaCamposSQL(), upd, QStringLiteral("T_LOG"), true, where, false);
    EXPECT_TRUE(db.EjecutaConsultaSQL(upd[0]));
    // Ordered by ID, the file ends with the first value and the renamed row, so the joined text is
    // value|value3.
    EXPECT_EQ(
        datatest::sqliteValue(
            tdb.file(), QStringLiteral("SELECT group_concat(Texto, '|') FROM (SELECT Texto FROM T_LOG ORDER BY ID)")),
        value + QStringLiteral("|") + value + QStringLiteral("3"));
}

TEST(BatchRunner, CommitRollbackAndPassOver)
{
    FakeServices services;
    TempDatabase tdb;
    DB_Dll &db = tdb.openMain();
    platform::ScriptedMessages msgs;
    bool hayError = true;
    long numero = -1;
    // script starts as a marker, so it can be checked that a list of blank entries leaves it
    // unwritten.
    QString script = QStringLiteral("sin tocar"), texto;
    // blank entries only: nothing runs
    GActualizarDatoScript({QString(), QStringLiteral("  ")}, hayError, numero, false, false, script, texto, true);
    EXPECT_FALSE(hayError);
    EXPECT_EQ(numero, -1);
    EXPECT_EQ(script, QStringLiteral("sin tocar"));
    // success: committed
    const QStringList ok = {QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('a')"), QString(),
                            QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('b')")};
    GActualizarDatoScript(ok, hayError, numero, false, false, script, texto, true);
    EXPECT_FALSE(hayError);
    EXPECT_EQ(numero, 0);
    // The script recorded for the run opens with "BEGIN TRANSACTION " and separates entries with
    // \r; the comparison is exact, carriage returns included.
    EXPECT_EQ(script,
              QStringLiteral("BEGIN TRANSACTION \r\r\rINSERT INTO T_LOG (Texto) VALUES ('a')\rINSERT INTO T_LOG "
                             "(Texto) VALUES ('b')\r"));
    EXPECT_EQ(datatest::sqliteValue(tdb.file(), QStringLiteral("SELECT COUNT(*) FROM T_LOG")), QStringLiteral("2"));
    // duplicate key, shown
    const QStringList dup = {QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('c')"),
                             QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('A')")};
    GActualizarDatoScript(dup, hayError, numero, false, false, script, texto, true);
    EXPECT_TRUE(hayError);
    EXPECT_EQ(numero, 2627);
    EXPECT_EQ(texto, QStringLiteral("2627 : No se puede insertar una clave duplicada en T_LOG.Texto.\r\n"));
    // The count stays at 2 because the 'c' inserted before the failure is rolled back with the
    // rest of the batch.
    EXPECT_EQ(datatest::sqliteValue(tdb.file(), QStringLiteral("SELECT COUNT(*) FROM T_LOG")),
              QStringLiteral("2")); // rolled back
    // The error is shown once through the scripted message box, with the title and style 16
    // checked below, and the same text is recorded through the services.
    ASSERT_EQ(msgs.count(), 1);
    EXPECT_EQ(msgs.last().text, texto);
    EXPECT_EQ(msgs.last().title, QStringLiteral("Aviso al Operador!"));
    EXPECT_EQ(msgs.last().style, 16);
    ASSERT_EQ(services.auxErr.size(), 1);
    EXPECT_EQ(services.auxErr[0].sentencia, script);
    EXPECT_EQ(services.auxErr[0].numero, 2627);
    EXPECT_EQ(services.auxErr[0].descripcion, texto);
    // duplicate key passed over: still rolled back and recorded, nothing shown
    GActualizarDatoScript(dup, hayError, numero, true, false, script, texto, true);
    EXPECT_TRUE(hayError);
    EXPECT_EQ(numero, 2627);
    EXPECT_EQ(texto, QStringLiteral("No se puede insertar una clave duplicada en T_LOG.Texto."));
    EXPECT_EQ(msgs.count(), 1);
    ASSERT_EQ(services.auxErr.size(), 2);
    EXPECT_EQ(services.auxErr[1].descripcion, QString());
    EXPECT_EQ(db.gCnn.Errors().Count(), 0);
    // the connection works normally afterwards (no transaction left open)
    EXPECT_TRUE(db.EjecutaConsultaSQL(QStringLiteral("INSERT INTO T_LOG (Texto) VALUES ('d')")));
    EXPECT_EQ(datatest::sqliteValue(tdb.file(), QStringLiteral("SELECT COUNT(*) FROM T_LOG")), QStringLiteral("3"));
}

TEST(FileIntoField, WholeAndInBlocks)
{
    FakeServices services;
    TempDatabase tdb;
    DB_Dll &db = tdb.openMain();
    struct F {
        const char *id;
        int size;
    };
    // An empty file and two sizes are each loaded whole (mode 0) and in blocks (mode 1), and each
    // must read back byte for byte.
    const F files[] = {{"F2500", 2500}, {"F2048", 2048}, {"F0", 0}};
    for (const F &f : files) {
        QByteArray bytes;
        for (int i = 0; i < f.size; ++i)
            bytes.append(char(i * 7 % 251));
        const QString path = tdb.folder() + QStringLiteral("/") + QString::fromLatin1(f.id);
        ASSERT_TRUE(testsupport::writeAll(path, bytes));
        for (int mode = 0; mode < 2; ++mode) {
            ado::Recordset rs;
            // WHERE 1=0 opens a recordset with no rows, only so a new row can be added to it.
            ASSERT_TRUE(db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_CLIENTES WHERE 1=0"), rs, nullptr, 2, 3));
            rs.AddNew();
            // The id joins the file name and the mode, for example "F25001", so each pass stores
            // its own row.
            const QString id = QString::fromLatin1(f.id) + QString::number(mode);
            rs.Fields(QStringLiteral("IdCliente")) = id;
            EXPECT_TRUE(mode == 0 ? ArchivoACampo(rs.Fields(QStringLiteral("Foto")), path)
                                  : ArchivoACampoPorBloques(rs.Fields(QStringLiteral("Foto")), path));
            rs.Update();
            db.CierraRecordset(rs);
            ado::Recordset back;
            ASSERT_TRUE(
                db.AbrirRecordset(QStringLiteral("SELECT Foto FROM MA_CLIENTES WHERE IdCliente = ?"), {id}, back));
            EXPECT_EQ(back.Fields(0).Value().toByteArray(), bytes) << f.id << " mode " << mode;
        }
    }
    ado::Recordset rs;
    ASSERT_TRUE(
        db.AbrirRecordset(QStringLiteral("SELECT * FROM MA_CLIENTES WHERE IdCliente = 'C1'"), rs, nullptr, 2, 3));
    // A path that does not exist makes both loaders return false.
    EXPECT_FALSE(ArchivoACampo(rs.Fields(QStringLiteral("Foto")), tdb.folder() + QStringLiteral("/no-existe")));
    EXPECT_FALSE(
        ArchivoACampoPorBloques(rs.Fields(QStringLiteral("Foto")), tdb.folder() + QStringLiteral("/no-existe")));
    // After the failed loads the record is not in edit mode.
    EXPECT_EQ(rs.EditMode(), ado::adEditNone); // the field was left as it was
    // TieneComilla is false for an empty string and true for a string that contains a quote.
    EXPECT_FALSE(TieneComilla(QString()));
    EXPECT_TRUE(TieneComilla(QStringLiteral("a'b")));
}

} // namespace
