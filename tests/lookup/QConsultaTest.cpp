// The per-table lookup dialog: the definition chain and both modes.
#include "ConsultasQmf.h"
#include "DialogoConsulta.h"
#include "QConsulta.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace lookup;

TEST(QConsulta, DefinitionChain)
{
    struct Fila {
        const char *tabla, *tablaFinal, *desc, *codigo, *extra;
    };
    const Fila filas[] = {
        {"V_TA_RUBROS", "V_TA_RUBROS", "DESCRIPCION", "IDRUBRO", ""},
        {"v_ta_rubros", "v_ta_rubros", "DESCRIPCION", "IDrubro", ""},
        {"TA_COMPROBANTES", "VT_TA_Cpte", "Descripcion", "Codigo", ""},
        {"ta_codigospostales", "ta_codigospostales", "LOCALIDAD", "cp", "LOCALIDAD"},
        {"TA_ESTADOS", "TA_ESTADOS", "DESCRIPCION", "CODIGO", "DESCRIPCION"},
        {"MA_CLIENTES", "MA_CLIENTES", "Razon_Social", "Codigo", "Codigo_sucursal"},
        {"MA_CUENTAS", "MA_CUENTAS", "Descripcion", "Codigo", "Descripcion"},
        {"MA_CHOFERES", "MA_CHOFERES", "APELLIDO, NOMBRES", "CODIGO", "NOMBRES"},
        {"P_TA_TITULOs", "P_TA_TITULOs", "Descripcion", "IDTITULO", ""},
        {"P_MA_Empresas", "P_MA_Empresas", "NombreEmpresa", "IDEmpresa", ""},
        {"TA_TipoArticulo", "TA_TipoArticulo", "DESCRIPCION", "IDTIPO", ""},
        {"V_MA_MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "", "", ""},
    };
    for (const Fila &f : filas) {
        QString t = QString::fromLatin1(f.tabla), d, c, x;
        DefinicionQConsulta(t, d, c, x);
        EXPECT_EQ(t, QString::fromLatin1(f.tablaFinal)) << f.tabla;
        EXPECT_EQ(d, QString::fromLatin1(f.desc)) << f.tabla;
        EXPECT_EQ(c, QString::fromLatin1(f.codigo)) << f.tabla;
        EXPECT_EQ(x, QString::fromLatin1(f.extra)) << f.tabla;
    }
}

TEST(QConsulta, DefinitionsModeAndDirectMode)
{
    testsupport::TempProgramFolder carpeta(false);
    platform::ScriptedDialogoConsulta dialogo;
    // no definitions file, no direct mode: no dialog, and no column name comes back as a code
    QString t = QStringLiteral("TA_ESTADOS"), d, c, x;
    QConsulta(t, d, c, x, false, QString());
    EXPECT_TRUE(dialogo.runs.isEmpty());
    EXPECT_TRUE(c.isEmpty());
    EXPECT_TRUE(x.isEmpty());
    EXPECT_EQ(d, QStringLiteral("DESCRIPCION"));
    // direct mode
    t = QStringLiteral("V_MA_MANTENIMIENTOS");
    d.clear(), c = QStringLiteral("CODIGO"), x.clear();
    dialogo.MultiSeleccion = true;
    dialogo.pick({QStringLiteral("M1")});
    QConsulta(t, d, c, x, true, QString());
    ASSERT_EQ(dialogo.runs.size(), 1);
    EXPECT_EQ(dialogo.runs[0].consulta, QStringLiteral("select  * ,CODIGO from V_MA_MANTENIMIENTOS "));
    EXPECT_FALSE(dialogo.runs[0].multiSeleccion);
    EXPECT_EQ(c, QStringLiteral("M1"));
    // definitions mode: key column and further column
    CrearConsultasPredeterminadas();
    t = QStringLiteral("V_TA_VENDEDORES");
    d.clear(), c.clear(), x.clear();
    dialogo.pick({QStringLiteral("   2")}, {QStringLiteral("PEREZ, JUAN")});
    QConsulta(t, d, c, x, false, QString());
    ASSERT_EQ(dialogo.runs.size(), 2);
    EXPECT_EQ(dialogo.runs[1].consulta, QStringLiteral("V_TA_VENDEDORES"));
    EXPECT_EQ(dialogo.runs[1].sentencia, QStringLiteral("select NOMBRE,idvendedor from V_TA_VENDEDORES "));
    EXPECT_EQ(dialogo.runs[1].campoClave, QStringLiteral("idvendedor"));
    EXPECT_EQ(dialogo.runs[1].camposRetorno, QStringList{QStringLiteral("NOMBRE")});
    EXPECT_EQ(c, QStringLiteral("   2"));
    EXPECT_EQ(x, QStringLiteral("PEREZ, JUAN"));
    // closed without a choice: both come back empty
    dialogo.pick({});
    QConsulta(t, d, c, x, false, QString());
    EXPECT_TRUE(c.isEmpty());
    EXPECT_TRUE(x.isEmpty());
}
