// Account lookup and the company data of a business unit, on the demo database.
#include "CargarConfiguracion.h"
#include "DB_Dll.h"
#include "DatosEmpresa.h"
#include "DialogoConsulta.h"
#include "LookupTestSupport.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "ServiciosInicio.h"
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace lookup;

// ExisteCuenta looks the code up first in the column porOpcional names, then in the other. A hit
// by optional code replaces codigo with the account's code and sets porOpcional true, while a hit
// by code leaves both as passed. The recordset holds the found row, or sits at Eof when nothing
// matched, as with the quoted code in the last row.
TEST(ExisteCuenta, ByCodeAndByOptionalCode)
{
    struct Fila {
        const char *nombre;
        const char *codigo;
        bool porOpcional;
        bool resultado;
        const char *codigoFinal;
        bool porOpcionalFinal;
    };
    const Fila filas[] = {
        {"code found first", "C00002", false, true, "C00002", false},
        {"only an optional code, code first", "200003", false, true, "C00003", true},
        {"only a code, optional code first", "C00004", true, true, "C00004", true},
        {"optional code found first", "200005", true, true, "C00005", true},
        {"neither", "ZZZ' OR '1'='1", false, false, "ZZZ' OR '1'='1", false},
    };
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    for (const Fila &f : filas) {
        QString codigo = QString::fromLatin1(f.codigo);
        bool porOpcional = f.porOpcional;
        // A fresh recordset for each row, so Eof on a miss cannot come from an earlier row.
        ado::Recordset rs;
        EXPECT_EQ(ExisteCuenta(codigo, rs, true, porOpcional), f.resultado) << f.nombre;
        EXPECT_EQ(codigo, QString::fromLatin1(f.codigoFinal)) << f.nombre;
        EXPECT_EQ(porOpcional, f.porOpcionalFinal) << f.nombre;
        if (f.resultado) {
            EXPECT_EQ(rs.Fields(QStringLiteral("Codigo")).Value().toString(), QString::fromLatin1(f.codigoFinal))
                << f.nombre;
        } else {
            EXPECT_TRUE(rs.Eof()) << f.nombre;
        }
    }
}

// The account lookup under another station's lock, answered Cancelar: the
// busy question once, and the second column is not searched after a read
// that failed (a failed read is no "not found"); Reintentar after the
// release finds the account by its optional code.
TEST(ExisteCuenta, UnaLecturaFallidaNoSeTomaComoNoEncontrada)
{
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    platform::ScriptedMessages mensajes;
    const ado::BusyWaitScope corta(DB_Dll::Main().gCnn, 100); // the case's own short wait, not the program's
    // Cancelar first, then Reintentar. Each round takes the base afresh and expects exactly one
    // busy question.
    for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
        SCOPED_TRACE(testsupport::EntornoDemo::caso(testsupport::EntornoDemo::Tenencia::Exclusiva, respuesta));
        QString codigo = QStringLiteral("200003");
        bool porOpcional = false;
        ado::Recordset rs;
        ASSERT_TRUE(entorno.tomarBase(mensajes, respuesta));
        const bool hallada = ExisteCuenta(codigo, rs, true, porOpcional);
        entorno.soltarBase();
        EXPECT_EQ(mensajes.count(), 1);
        // Under Cancelar the lookup reports not found and leaves the typed code and the flag
        // alone. Under Reintentar it finds C00003 by its optional code.
        EXPECT_EQ(hallada, respuesta == vb::vbRetry);
        EXPECT_EQ(codigo, respuesta == vb::vbRetry ? QStringLiteral("C00003") : QStringLiteral("200003"));
        EXPECT_EQ(porOpcional, respuesta == vb::vbRetry);
    }
}

namespace {

// Holds the eight values DatosEmpresaUnidadNegocio fills. pdv starts as "sin tocar" so a case can
// tell when the point of sale was left unwritten.
struct Datos {
    QString unidad, razon, cuit, inicio, ib, iva, pdv = QStringLiteral("sin tocar"), domicilio;
    void leer() { DatosEmpresaUnidadNegocio(unidad, razon, cuit, inicio, ib, iva, pdv, domicilio); }
};

} // namespace

// The unit is stored as '   2', yet it is found from "2". The VAT condition read also lands in the
// globals, as text in CondicionIvaTexto and as a number in CONDIVAEMPRESA.
TEST(DatosEmpresa, BusinessUnitWithTaxId)
{
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    entorno.ejecutar(
        QStringLiteral("UPDATE TA_UNIDADNEGOCIO SET razon_social = 'CORVIX ROSARIO S.A.' WHERE CODIGO = '   2'"));
    Datos d;
    d.unidad = QStringLiteral("2");
    d.leer();
    EXPECT_EQ(d.razon, QStringLiteral("CORVIX ROSARIO S.A."));
    EXPECT_EQ(d.cuit, QStringLiteral("30-71234569-8"));
    EXPECT_EQ(d.inicio, QStringLiteral("15/08/2018"));
    EXPECT_EQ(d.ib, QStringLiteral("901-654321-0"));
    EXPECT_EQ(d.iva, QStringLiteral("1"));
    EXPECT_EQ(d.pdv, QStringLiteral("0002"));
    EXPECT_EQ(d.domicilio, QStringLiteral("RUTA 9 KM 12, ROSARIO"));
    EXPECT_EQ(ModGlobal::CondicionIvaTexto, QStringLiteral("1"));
    EXPECT_EQ(ModGlobal::CONDIVAEMPRESA, 1);
}

TEST(DatosEmpresa, CompanyFallbacks)
{
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    // a unit whose row has no tax id: company data, the unit's point of sale
    entorno.ejecutar(QStringLiteral("UPDATE TA_UNIDADNEGOCIO SET Cuit = NULL WHERE CODIGO = '   1'"));
    Datos d;
    d.unidad = QStringLiteral("   1");
    d.leer();
    EXPECT_EQ(d.razon, QStringLiteral("CORVIX DEMO S.A."));
    EXPECT_EQ(d.cuit, QStringLiteral("30-71234569-8"));
    EXPECT_EQ(d.inicio, QStringLiteral("01/03/2010"));
    EXPECT_EQ(d.ib, QStringLiteral("901-123456-7"));
    EXPECT_EQ(d.pdv, QStringLiteral("0001"));
    EXPECT_EQ(d.domicilio, QStringLiteral("AV. SAN MARTIN 1450  2 B"));
    // no unit and an unknown unit: company data, point of sale as passed
    for (const char *u : {"", "77"}) {
        Datos e;
        e.unidad = QString::fromLatin1(u);
        e.leer();
        EXPECT_EQ(e.razon, QStringLiteral("CORVIX DEMO S.A.")) << u;
        EXPECT_EQ(e.pdv, QStringLiteral("sin tocar")) << u;
    }
}

// With the address keys and the VAT condition removed, the read throws std::runtime_error. Before
// that, it has already written the address as 8 blanks and the VAT condition as one blank, both in
// the out-parameter and in CondicionIvaTexto.
TEST(DatosEmpresa, MissingKeysAndVatConditionThatIsNoNumber)
{
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    entorno.ejecutar(QStringLiteral(
        "DELETE FROM TA_CONFIGURACION WHERE CLAVE IN ('CALLE','NUMERO','PISO','Departamento','CONDIVAEMPRESA')"));
    Datos d;
    EXPECT_THROW(d.leer(), std::runtime_error);
    EXPECT_EQ(d.domicilio, QString(8, QLatin1Char(' ')));
    EXPECT_EQ(d.iva, QStringLiteral(" "));
    EXPECT_EQ(ModGlobal::CondicionIvaTexto, QStringLiteral(" "));
}

// Each case runs the full configuration load on a fresh demo database. A VAT condition that is no
// number raises no message. A unit view without its legal name raises one critical OK-only box
// whose text starts with error 3265. Either way CONDIVAEMPRESA stays 1.
TEST(DatosEmpresa, ConfigurationLoadTellsAUnitThatCannotBeRead)
{
    struct Caso {
        const char *nombre;
        QStringList preparar;
        int cajas;
    };
    const Caso casos[] = {
        // a VAT condition that is no number is no failure: the configured one stays
        {"vat condition no number",
         {QStringLiteral("UPDATE TA_UNIDADNEGOCIO SET Cuit = NULL WHERE CODIGO = '   1'"),
          QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'RI' WHERE CLAVE = 'CONDIVAEMPRESA'")},
         0},
        // the unit's view without its legal name: told, the configured one stays
        {"unit view without legal name",
         {QStringLiteral("DROP VIEW V_TA_UNIDADNEGOCIO"),
          QStringLiteral(
              "CREATE VIEW V_TA_UNIDADNEGOCIO AS SELECT CODIGO, DESCRIPCION, Cuit, PDV FROM TA_UNIDADNEGOCIO"),
          QStringLiteral("UPDATE TA_CONFIGURACION SET VALOR = 'RI' WHERE CLAVE = 'CONDIVAEMPRESA'")},
         1},
    };
    for (const Caso &c : casos) {
        lookuptest::Entorno entorno;
        ASSERT_TRUE(entorno.listo);
        for (const QString &sql : c.preparar)
            ASSERT_TRUE(entorno.ejecutar(sql)) << c.nombre;
        // registrar installs the lookup services. AlSalir resets them to null when the case ends,
        // so later cases and tests start without them.
        registrar();
        testsupport::AlSalir fin([] { ServiciosInicio::setServiciosConsultas(nullptr); });
        platform::ScriptedMessages msgs;
        // The load is given the database folder with a trailing slash.
        CargarConfiguracion(entorno.carpeta() + QLatin1Char('/'));
        ASSERT_EQ(msgs.count(), c.cajas) << c.nombre;
        if (c.cajas) {
            EXPECT_EQ(msgs.last().title,
                      QStringLiteral("CargarConfiguracion - DatosEmpresaUnidadNegocio Aviso al operador!!! - 2 "));
            EXPECT_TRUE(msgs.last().text.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error (3265) ")))
                << msgs.last().text.toStdString();
            EXPECT_EQ(msgs.last().style, vb::vbOKOnly + vb::vbCritical);
        }
        EXPECT_EQ(ModGlobal::CONDIVAEMPRESA, 1) << c.nombre;
    }
}

// After registrar, calls through the service interface give the same results as direct calls:
// eleven default records, and point of sale 0002 for unit 2.
TEST(Registro, StartupServicesAndDialogFactory)
{
    lookuptest::Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    registrar();
    testsupport::AlSalir sinServicios([] { ServiciosInicio::setServiciosConsultas(nullptr); });
    ASSERT_NE(ServiciosInicio::serviciosConsultas(), nullptr);
    platform::DialogoConsulta *d = platform::dialogoConsulta();
    ASSERT_NE(d, nullptr);
    // The instance outlives this test's folder.
    testsupport::AlSalir sinArchivo([d] { d->ArchivoConsultas.clear(); });
    // Pointing the dialog's file at a lower-case name in this folder decides where the defaults
    // are written.
    d->ArchivoConsultas = entorno.archivo(QStringLiteral("consultas.qmf"));
    ServiciosInicio::serviciosConsultas()->CrearConsultasPredeterminadas();
    // Eleven records of 1202 bytes each, the same size the direct call produces.
    EXPECT_EQ(testsupport::readAll(entorno.archivo(QStringLiteral("consultas.qmf"))).size(), 11 * 1202);
    QString u = QStringLiteral("2"), a, b, c, e, f, g, h;
    ServiciosInicio::serviciosConsultas()->DatosEmpresaUnidadNegocio(u, a, b, c, e, f, g, h);
    EXPECT_EQ(g, QStringLiteral("0002"));
}
