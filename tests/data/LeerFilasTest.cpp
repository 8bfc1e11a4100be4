// Business code's reads (DB_Dll::LeerFilas) on the demo database: the
// confidential views a user who is not an administrator reads through, one
// key case for the columns, bound values, and the two ways a refused query
// is told (the error box, or number and text handed back with nothing shown).
#include "DB_Dll.h"
#include "EntornoDemo.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "ServiciosInicio.h"

#include <gtest/gtest.h>

namespace {

class LeerFilasDemo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(entorno.preparado()); }
    QStringList codigos(const QString &sql, const QVariantList &valores = {})
    {
        const data::Filas f = db.LeerFilas(sql, valores);
        EXPECT_TRUE(f.ok) << f.text.toStdString();
        QStringList r;
        for (const QVariantMap &fila : f.filas)
            r << data::campo(fila, QStringLiteral("Codigo")).toString();
        return r;
    }

    testsupport::EntornoDemo entorno;
    platform::ScriptedMessages msgs;
    DB_Dll &db = DB_Dll::Main();
};

// The confidential cash account and the confidential journal lines are read
// by an administrator only; any other user reads the views without them, as
// through AbrirRecordset.
TEST_F(LeerFilasDemo, QuienNoEsAdministradorLeeLasVistasConfidenciales)
{
    ServiciosInicio::registrarEnDatos(); // reset by the environment when it ends
    ModGlobal::SS_CONFIDENCIALIDAD = true;
    const QString cuenta = QStringLiteral("SELECT Codigo FROM MA_CUENTAS WHERE Codigo = ?");
    const QString lineas = QStringLiteral("SELECT CUENTA AS Codigo FROM MV_ASIENTOS WHERE CONFIDENCIAL <> 0");
    const int confidenciales = entorno.contar(QStringLiteral("SELECT COUNT(*) FROM MV_ASIENTOS WHERE CONFIDENCIAL <> 0"));
    ASSERT_GT(confidenciales, 0);

    db.gEsAdmin = true;
    EXPECT_EQ(codigos(cuenta, {QStringLiteral("1.1.1.12")}), QStringList{QStringLiteral("1.1.1.12")});
    EXPECT_EQ(codigos(lineas).size(), confidenciales);

    db.gEsAdmin = false;
    EXPECT_EQ(codigos(cuenta, {QStringLiteral("1.1.1.12")}), QStringList());
    EXPECT_EQ(codigos(cuenta, {QStringLiteral("1.1.1.10")}), QStringList{QStringLiteral("1.1.1.10")});
    EXPECT_EQ(codigos(lineas), QStringList());
    EXPECT_EQ(msgs.count(), 0);
}

// Keys are the column names in upper case, the first of two columns of one
// name kept; a value is read by its name in any case; a bound value with an
// apostrophe is a value, not SQL.
TEST_F(LeerFilasDemo, ClavesEnMayusculasYValoresLigados)
{
    const data::Filas f = db.LeerFilas(QStringLiteral("SELECT Descripcion, 'segunda' AS DESCRIPCION, Codigo AS cOdIgO, "
                                                      "? AS Texto FROM MA_CUENTAS WHERE Codigo = ?"),
                                       {QStringLiteral("O'Brien"), QStringLiteral("1.1.1.10")});
    ASSERT_TRUE(f.ok) << f.text.toStdString();
    ASSERT_EQ(f.filas.size(), 1);
    const QVariantMap &fila = f.filas.first();
    EXPECT_EQ(fila.keys(), (QStringList{"CODIGO", "DESCRIPCION", "TEXTO"}));
    EXPECT_EQ(fila.value(QStringLiteral("DESCRIPCION")).toString(), QStringLiteral("CAJA PESOS"));
    EXPECT_EQ(data::campo(fila, QStringLiteral("codigo")).toString(), QStringLiteral("1.1.1.10"));
    EXPECT_EQ(data::campo(fila, QStringLiteral("Texto")).toString(), QStringLiteral("O'Brien"));
    EXPECT_FALSE(data::campo(fila, QStringLiteral("NoHay")).isValid());

    const data::Filas ninguna =
        db.LeerFilas(QStringLiteral("SELECT Codigo FROM MA_CUENTAS WHERE Codigo = ?"), {QStringLiteral("' OR 1=1 --")});
    EXPECT_TRUE(ninguna.ok);
    EXPECT_TRUE(ninguna.filas.isEmpty());
}

// A refused query: by default the data layer's error box (Retry runs it
// again); asked to hand it back, nothing is shown and the database's number
// and text come back for the caller's own words. Either way no rows.
TEST_F(LeerFilasDemo, UnaConsultaRechazadaSeMuestraOSeDevuelve)
{
    const QString sql = QStringLiteral("SELECT * FROM NO_EXISTE WHERE Codigo = ?");
    const QString texto = QStringLiteral("El nombre de objeto 'NO_EXISTE' no es válido.");
    struct Caso {
        const char *nombre;
        DB_Dll::AvisoFallo aviso;
        QList<int> respuestas;
        int cajas;
    };
    const Caso casos[] = {
        {"box, Abort", DB_Dll::AvisoFallo::Mostrar, {vb::vbAbort}, 1},
        {"box, Retry then Ignore", DB_Dll::AvisoFallo::Mostrar, {vb::vbRetry, vb::vbIgnore}, 2},
        {"handed back", DB_Dll::AvisoFallo::Devolver, {}, 0},
    };
    for (const Caso &c : casos) {
        msgs.clear();
        for (int r : c.respuestas)
            msgs.answer(r);
        const data::Filas f = db.LeerFilas(sql, {QStringLiteral("x")}, c.aviso);
        EXPECT_FALSE(f.ok) << c.nombre;
        EXPECT_TRUE(f.filas.isEmpty()) << c.nombre;
        EXPECT_EQ(f.number, ado::DB_E_NOTABLE) << c.nombre;
        EXPECT_EQ(f.text, texto) << c.nombre;
        ASSERT_EQ(msgs.count(), c.cajas) << c.nombre;
        if (c.cajas > 0) {
            EXPECT_EQ(msgs.last().text, QStringLiteral("Ha ocurrido el Siguiente Error (-2147217865) ") + texto)
                << c.nombre;
            EXPECT_EQ(msgs.last().title, QStringLiteral("Base de datos local - AbrirRecordset Aviso al operador!!! - 2 "))
                << c.nombre;
        }
    }
    // the connection is still good for the next read
    EXPECT_EQ(codigos(QStringLiteral("SELECT Codigo FROM MA_CUENTAS WHERE Codigo = ?"), {QStringLiteral("1.1.1.10")}),
              QStringList{QStringLiteral("1.1.1.10")});
}

} // namespace
