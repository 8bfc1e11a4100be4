// The lookup query builder: statements built for each table family, and the
// whole routine with the lookup dialog's recording double.
#include "ConsultasQmf.h"
#include "DB_Dll.h"
#include "DialogoConsulta.h"
#include "LookupTestSupport.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "SubConsultaLike.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace lookup;
using lookuptest::plano;

namespace {

QByteArray registro(const QByteArray &nombre, const QByteArray &tabla, const QByteArray &campos,
                    const QByteArray &filtro = QByteArray())
{
    return nombre.leftJustified(100, ' ', true) + tabla.leftJustified(100, ' ', true)
        + campos.leftJustified(500, ' ', true) + filtro.leftJustified(500, ' ', true) + "\r\n";
}

} // namespace

TEST(SubConsultaLike, StatementsByTable)
{
    struct Fila {
        const char *nombre;
        const char *tabla;
        const char *texto;
        int porCodigo;
        const char *filtro;
        bool usaLike, conImagen, stock, exige;
        const char *sentencia;
        const char *clave;
    };
    const Fila filas[] = {
        {"customers with text", "VT_CLIENTES", "juan", 0, "", false, false, false, false,
         "SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock) WHERE (RAZON_SOCIAL LIKE '%juan%' "
         "OR "
         "NUMERO_DOCUMENTO LIKE '%juan%') AND Dada_De_Baja = 0",
         "CODIGO"},
        {"customers with a condition", "VT_CLIENTES", "", 0, "IDVENDEDOR = 1", false, false, false, false,
         "SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock) WHERE IDVENDEDOR = 1 and "
         "Dada_De_Baja = 0",
         "CODIGO"},
        {"customers title counts as no text", "VT_CLIENTES", "clientes", 0, "", false, false, false, false,
         "SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock) WHERE Dada_De_Baja = 0", "CODIGO"},
        {"suppliers keep the caller's condition", "VT_PROVEEDORES", "sur", 0, "X = 1", false, false, false, false,
         "SELECT top 1000 RAZON_SOCIAL,CODIGO FROM VT_PROVEEDORES with(nolock) WHERE RAZON_SOCIAL LIKE '%sur%' AND X = "
         "1",
         "CODIGO"},
        {"articles anywhere, words in order", "V_MA_ARTICULOS", "pan lactal", 0, "", true, false, false, false,
         "SELECT top 1000 V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO FROM V_MA_ARTICULOS with(nolock) WHERE "
         "V_MA_ARTICULOS.DESCRIPCION LIKE '%pan%lactal%'",
         "IDARTICULO"},
        {"articles start, blanks kept", "V_MA_ARTICULOS", "pan lactal", 0, "", false, false, false, false,
         "SELECT top 1000 V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO FROM V_MA_ARTICULOS with(nolock) WHERE "
         "V_MA_ARTICULOS.DESCRIPCION LIKE 'pan lactal%'",
         "IDARTICULO"},
        {"stock view, stock and image", "Stk_MA_Articulos", "pan", 0, "", true, true, true, false,
         "SELECT top 1000 STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito,Stock,PuntoPedido,"
         "STK_MA_ARTICULOS.RutaImagen FROM Stk_MA_Articulos with(nolock) WHERE STK_MA_ARTICULOS.DESCRIPCION LIKE "
         "'%pan%'",
         "IDARTICULO"},
        {"article view with image", "V_MA_ARTICULOS", "", 0, "", false, true, false, false,
         "SELECT top 1000 V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO,RutaImagen FROM V_MA_ARTICULOS "
         "with(nolock)",
         "IDARTICULO"},
        {"price list joins the prices", "V_MA_Articulos", "", 0, "v_ma_precios.Idlista = '   3'", false, false, false,
         false,
         "SELECT top 1000 V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO FROM V_MA_Articulos with(nolock) LEFT "
         "OUTER "
         "JOIN V_MA_Precios ON V_MA_Articulos.IdArticulo = V_MA_Precios.IdArticulo where v_ma_precios.Idlista = '   3'",
         "IDARTICULO"},
        {"by code drops the condition but keeps the join", "V_MA_ARTICULOS", "1000", 1, "Idlista = '   3'", true, false,
         false, false,
         "SELECT top 1000 V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO FROM V_MA_ARTICULOS with(nolock) LEFT "
         "OUTER "
         "JOIN V_MA_Precios ON V_MA_ARTICULOS.IdArticulo = V_MA_Precios.IdArticulo WHERE IdArticulo LIKE '%1000%' AND "
         "SUSPENDIDO = 0",
         "IDARTICULO"},
        {"required text missing", "V_MA_ARTICULOS", "   ", 0, "", true, false, false, true, "", ""},
        {"quote, percent, underscore and dashes are literal", "V_TA_VENDEDORES", "O'H_1%--", 0, "", false, false, false,
         false,
         "SELECT top 1000 NOMBRE,IDVENDEDOR FROM V_TA_VENDEDORES with(nolock) WHERE NOMBRE LIKE '%O''H[_]1[%]--%'",
         "NOMBRE"},
        {"recipients", "MA_DESTINATARIOS", "ana", 0, "", false, false, false, false,
         "SELECT Nombre, Domicilio, Cliente + Codigo + Sucursal AS Id From ma_destinatarios WHERE Nombre LIKE '%ana%'",
         "ID"},
        {"e-mail events without definition", "V_MA_EMAIL", "alta", 0, "", false, false, false, false,
         "SELECT top 1000 Evento FROM V_MA_EMAIL with(nolock) WHERE Evento LIKE '%alta%'", "EVENTO"},
        {"streets without definition", "VT_MAPINFO_CALLES", "", 0, "", false, false, false, false,
         "SELECT top 1000 STREET FROM VT_MAPINFO_CALLES with(nolock)", "STREET"},
        {"technicians", "V_TA_TECNICOS", "", 0, "", false, false, false, false,
         "SELECT top 1000 NOMBRE,IDTECNICO FROM V_TA_TECNICOS with(nolock)", "IDTECNICO"},
        {"general case keys on its first column", "V_TA_Tareas", "arm", 0, "", false, false, false, false,
         "SELECT top 1000 Descripcion,IdTarea FROM V_TA_Tareas with(nolock) WHERE Descripcion LIKE '%arm%'",
         "Descripcion"},
        {"general case without definition", "TA_NINGUNA", "x", 0, "", false, false, false, false, "", ""},
    };
    testsupport::TempProgramFolder carpeta(false);
    CrearConsultasPredeterminadas();
    for (const Fila &f : filas) {
        ModGlobal::MostrarStockenConsultas = f.stock;
        EntradaLike e;
        e.tabla = QString::fromLatin1(f.tabla);
        e.texto = QString::fromLatin1(f.texto);
        e.buscarPorCodigo = f.porCodigo;
        e.filtro = QString::fromLatin1(f.filtro);
        e.usaLike = f.usaLike;
        e.conImagen = f.conImagen;
        e.exigeClave = f.exige;
        e.tituloClientes = QStringLiteral(" Clientes ");
        const ConsultaLike r = armarConsultaLike(e);
        EXPECT_EQ(plano(r.sentencia), plano(QString::fromLatin1(f.sentencia))) << f.nombre;
        if (!r.sentencia.isEmpty()) {
            EXPECT_EQ(r.campoClave, QString::fromLatin1(f.clave)) << f.nombre;
        }
    }
}

TEST(SubConsultaLike, WarningsWhenNoFields)
{
    testsupport::TempProgramFolder carpeta(false);
    EntradaLike e;
    e.tabla = QStringLiteral("VT_PROVEEDORES");
    ConsultaLike r = armarConsultaLike(e);
    EXPECT_EQ(r.aviso, QStringLiteral("No hay seleccionados campos personalizados para la consulta de Proveedores"));
    EXPECT_TRUE(r.sentencia.isEmpty());
    e.tabla = QStringLiteral("VT_CLIENTES");
    r = armarConsultaLike(e);
    EXPECT_EQ(r.aviso, QStringLiteral("No hay seleccionados campos personalizados para la consulta de Clientes"));
    EXPECT_EQ(plano(r.sentencia), QStringLiteral("SELECT top 1000 * FROM VT_CLIENTES with(nolock)"));
    e.tabla = QStringLiteral("V_MA_ARTICULOS");
    e.exigeClave = true;
    r = armarConsultaLike(e);
    EXPECT_EQ(r.aviso,
              QStringLiteral("Atención, por la gran cantidad de Artículos existentes al consultar se debe ingresar al "
                             "menos parte de la clave..."));
    EXPECT_EQ(r.avisoEstilo, vb::vbQuestion);
}

TEST(SubConsultaLike, SchemaChecksDefinitionColumns)
{
    testsupport::TempProgramFolder carpeta(false);
    testsupport::writeAll(carpeta.file(QStringLiteral("CONSULTAS.QMF")),
                          registro("CLIENTES", "VT_CLIENTES", "|Razon_Social|NO_EXISTE|Codigo|"));
    EntradaLike e;
    e.tabla = QStringLiteral("VT_CLIENTES");
    e.columnasDe = [](const QString &t) {
        return t.compare(QLatin1String("VT_CLIENTES"), Qt::CaseInsensitive) == 0
            ? QStringList{QStringLiteral("CODIGO"), QStringLiteral("RAZON_SOCIAL")}
            : QStringList();
    };
    EXPECT_EQ(
        plano(armarConsultaLike(e).sentencia),
        QStringLiteral("SELECT top 1000 Razon_Social,Codigo FROM VT_CLIENTES with(nolock) WHERE Dada_De_Baja = 0"));
}

TEST(SubConsultaLike, RoutineRunsTheDialogAndReadsTheKey)
{
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    platform::ScriptedDialogoConsulta dialogo;
    platform::ScriptedMessages mensajes;
    dialogo.ArchivoConsultas = entorno.archivo(QStringLiteral("consultas.qmf"));
    CrearConsultasPredeterminadas();
    dialogo.MultiSeleccion = true;
    dialogo.CamposRetorno = {QStringLiteral("VIEJO")};
    dialogo.pick({QStringLiteral(" 100001 ")});
    QString clave = QStringLiteral("antes"), e1, e2, e3;
    SubConsultaLike(QStringLiteral("V_MA_Articulos"), QStringLiteral("PAN"), clave, 0,
                    QStringLiteral(" (SUSPENDIDO=0 OR SUSPENDIDO IS NULL)"), e1, e2, e3);
    ASSERT_EQ(dialogo.runs.size(), 1);
    EXPECT_EQ(
        plano(dialogo.runs[0].consulta),
        QStringLiteral(
            "SELECT top 1000 V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO FROM V_MA_Articulos "
            "with(nolock) WHERE V_MA_ARTICULOS.DESCRIPCION LIKE '%PAN%' AND (SUSPENDIDO=0 OR SUSPENDIDO IS NULL)"));
    EXPECT_FALSE(dialogo.runs[0].multiSeleccion); // reset for every lookup
    EXPECT_TRUE(dialogo.runs[0].camposRetorno.isEmpty());
    EXPECT_EQ(dialogo.runs[0].campoClave, QStringLiteral("IDARTICULO"));
    EXPECT_EQ(clave, QStringLiteral("100001"));
    // matching the start when UsaConsultaLIKE is not SI
    entorno.ejecutar(QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'NO' WHERE CLAVE = 'UsaConsultaLIKE'"));
    dialogo.pick({});
    SubConsultaLike(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("PAN LAC"), clave, 0, QString(), e1, e2, e3);
    EXPECT_EQ(plano(dialogo.runs.last().consulta),
              QStringLiteral("SELECT top 1000 V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO FROM V_MA_ARTICULOS "
                             "with(nolock) WHERE V_MA_ARTICULOS.DESCRIPCION LIKE 'PAN LAC%'"));
    // nothing chosen: an empty key
    dialogo.pick({});
    SubConsultaLike(QStringLiteral("V_MA_ARTICULOS"), QString(), clave, 0, QString(), e1, e2, e3);
    EXPECT_TRUE(clave.isEmpty());
    EXPECT_EQ(mensajes.count(), 0);
}

TEST(SubConsultaLike, ConfigurationStoredConditionAndTropa)
{
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    platform::ScriptedDialogoConsulta dialogo;
    dialogo.ArchivoConsultas = entorno.archivo(QStringLiteral("CONSULTAS.QMF"));
    testsupport::writeAll(dialogo.ArchivoConsultas,
                          registro("VEND", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|", "IDVENDEDOR <> '   9'")
                              + registro("TEC", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|", "1=1; DELETE FROM TA_USUARIOS"));
    entorno.ejecutar(
        QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES ('DATOS', 'TopConsArt', '25abc')"));
    QString clave, e1, e2, e3;
    dialogo.pick({QStringLiteral("   2")});
    SubConsultaLike(QStringLiteral("V_TA_VENDEDORES"), QStringLiteral("pe"), clave, 0, QStringLiteral("NOMBRE <> ''"),
                    e1, e2, e3);
    EXPECT_EQ(plano(dialogo.runs.last().consulta),
              plano(QStringLiteral(
                  "SELECT top 25 NOMBRE,IDVENDEDOR FROM V_TA_VENDEDORES with(nolock) WHERE NOMBRE LIKE '%pe%' AND "
                  "IDVENDEDOR <> '   9' and NOMBRE <> ''")));
    EXPECT_EQ(clave, QStringLiteral("2"));
    // a stored condition holding a second statement is not used
    dialogo.pick({});
    SubConsultaLike(QStringLiteral("V_TA_TECNICOS"), QString(), clave, 0, QString(), e1, e2, e3);
    EXPECT_EQ(plano(dialogo.runs.last().consulta),
              QStringLiteral("SELECT top 25 NOMBRE,IDTECNICO FROM V_TA_TECNICOS with(nolock)"));
    // tropa: the default is added once, the id comes back as the second value
    dialogo.pick({QStringLiteral("DTE-1 ")}, {QStringLiteral("DTE-1"), QStringLiteral(" 77 ")});
    SubConsultaLike(QStringLiteral("v_mv_tropa"), QString(), clave, 0, QString(), e1, e2, e3);
    EXPECT_EQ(
        plano(dialogo.runs.last().consulta),
        QStringLiteral(
            "SELECT top 25 FechaDte,Dte,IdTropa,Patente,Chofer,NroGuia,CuitVendedor,id FROM v_mv_tropa with(nolock)"));
    EXPECT_EQ(dialogo.runs.last().camposRetorno, (QStringList{QStringLiteral("DTE"), QStringLiteral("id")}));
    EXPECT_EQ(clave, QStringLiteral("DTE-1"));
    EXPECT_EQ(e1, QStringLiteral("77"));
    EXPECT_EQ(testsupport::readAll(dialogo.ArchivoConsultas).size(), 3 * kLargoRegistro);
    // recipients: the key is cut by position
    dialogo.pick({QStringLiteral("C001DEST-0000000000001SUC01")});
    SubConsultaLike(QStringLiteral("MA_DESTINATARIOS"), QString(), clave, 0, QString(), e1, e2, e3);
    EXPECT_EQ(e3, QStringLiteral("C001"));
    EXPECT_EQ(clave, QStringLiteral("DEST-00000000000"));
    EXPECT_EQ(e1, QStringLiteral("01SUC0"));
    EXPECT_TRUE(e2.isEmpty());
}

TEST(SubConsultaLike, CustomersChoiceIsKeptAfterTheWarning)
{
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    platform::ScriptedDialogoConsulta dialogo;
    platform::ScriptedMessages mensajes;
    dialogo.ArchivoConsultas = entorno.archivo(QStringLiteral("consultas.qmf"));
    QString clave, e1, e2, e3;
    dialogo.pick({QStringLiteral("C00002")});
    SubConsultaLike(QStringLiteral("VT_CLIENTES"), QStringLiteral("x"), clave, 0, QString(), e1, e2, e3);
    ASSERT_EQ(mensajes.count(), 1);
    EXPECT_EQ(mensajes.last().title, QStringLiteral("Aviso al Operador"));
    EXPECT_EQ(mensajes.last().style, vb::vbCritical);
    EXPECT_EQ(clave, QStringLiteral("C00002"));
    // with the default definition the statement runs on the demo database
    platform::setDialogoConsulta(nullptr);
    CrearConsultasPredeterminadas();
    EntradaLike e;
    e.tabla = QStringLiteral("VT_CLIENTES");
    e.texto = QStringLiteral("nuñez");
    e.columnasDe = [](const QString &t) { return DB_Dll::Main().gCnn.columnNames(t); };
    const ConsultaLike r = armarConsultaLike(e);
    EXPECT_EQ(plano(r.sentencia),
              QStringLiteral("SELECT top 1000 RAZON_SOCIAL,CODIGO,CONTACTO FROM VT_CLIENTES with(nolock) WHERE "
                             "(RAZON_SOCIAL LIKE '%nuñez%' OR NUMERO_DOCUMENTO LIKE '%nuñez%') "
                             "AND Dada_De_Baja = 0"));
    ado::Recordset rs = DB_Dll::Main().gCnn.Execute(r.sentencia);
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs.Fields(QStringLiteral("CODIGO")).Value().toString(), QStringLiteral("C00002"));
}

namespace {

// The lookup dialog failing its first runs (a statement the database refuses).
class DialogoQueFalla : public platform::ScriptedDialogoConsulta {
public:
    int fallas = 0;
    void EjecutarConsulta(const QString &consulta, QStringList *coleccion, const QString &texto3, const QString &texto4,
                          const QString &filtro, const QString &sentencia, int valor, const QString &texto8) override
    {
        if (fallas > 0) {
            --fallas;
            throw std::runtime_error("no such column: DESCRIPCION");
        }
        ScriptedDialogoConsulta::EjecutarConsulta(consulta, coleccion, texto3, texto4, filtro, sentencia, valor,
                                                  texto8);
    }
};

} // namespace

// The article search's error box: Reintentar runs the failed step again,
// Omitir goes on without it, any other answer ends the search.
TEST(SubConsultaLike, ErrorBoxRetriesIgnoresOrEnds)
{
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    struct Caso {
        const char *nombre;
        int fallas;
        QList<int> respuestas;
        int corridas;      // dialog runs that got through
        const char *clave; // the key afterwards
    };
    const Caso casos[] = {
        {"Reintentar, then the search goes through", 1, {vb::vbRetry}, 1, "100001"},
        {"Reintentar twice", 2, {vb::vbRetry, vb::vbRetry}, 1, "100001"},
        {"Omitir: goes on with nothing chosen", 1, {vb::vbIgnore}, 0, ""},
        {"Anular: the key as it stood", 1, {vb::vbAbort}, 0, "antes"},
    };
    for (const Caso &c : casos) {
        DialogoQueFalla dialogo;
        platform::ScriptedMessages mensajes;
        for (int r : c.respuestas)
            mensajes.answer(r);
        dialogo.ArchivoConsultas = entorno.archivo(QStringLiteral("consultas.qmf"));
        CrearConsultasPredeterminadas();
        dialogo.fallas = c.fallas;
        dialogo.pick({QStringLiteral(" 100001 ")});
        QString clave = QStringLiteral("antes"), e1, e2, e3;
        SubConsultaLike(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("PAN"), clave, 0, QString(), e1, e2, e3);
        EXPECT_EQ(dialogo.runs.size(), c.corridas) << c.nombre;
        EXPECT_EQ(clave, QString::fromLatin1(c.clave)) << c.nombre;
        ASSERT_EQ(mensajes.count(), c.respuestas.size()) << c.nombre;
        EXPECT_TRUE(mensajes.last().text.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error")))
            << mensajes.last().text.toStdString();
        EXPECT_TRUE(mensajes.last().text.contains(QStringLiteral("no such column"))) << c.nombre;
        EXPECT_TRUE(mensajes.last().title.contains(QStringLiteral("SubConsultaLike"))) << c.nombre;
        QFile::remove(dialogo.ArchivoConsultas);
    }
}
