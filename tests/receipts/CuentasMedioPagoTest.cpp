// Accounts by payment medium on the demo database: the six validators, the
// withholding-account checks and the installation's withholding and
// discount accounts.
#include "BaseDemo.h"
#include "CuentasMedioPago.h"

#include <functional>

using namespace recibos;

namespace {

// Each case resets this fixture's demo database itself through empezarDeNuevo, so the fixture adds
// nothing to BaseDemo.
class Cuentas : public BaseDemo {};

} // namespace

TEST_F(Cuentas, Validadores)
{
    using Validador = std::function<bool(QString & codigo, QString & descripcion)>;
    // porCodigo fits validators that take a code, an out description and an exact code into the
    // common Validador shape. The case's codigo argument is ignored and the code fixed here is
    // passed instead, so only the result and the description can be checked. The char pointers are
    // string literals, so capturing them by value keeps them valid.
    const auto porCodigo = [](bool (*f)(const QString &, QString &, const QString &), const char *codigo,
                              const char *exacto) {
        return Validador(
            [=](QString &, QString &d) { return f(QString::fromUtf8(codigo), d, QString::fromUtf8(exacto)); });
    };
    const auto porOpcional = [](bool (*f)(const QString &, QString &, QString &), const char *opcional) {
        return Validador([=](QString &c, QString &d) { return f(QString::fromUtf8(opcional), c, d); });
    };
    // One table row. The setup runs after the reset. The expected code is checked only when it is
    // non-empty, and the expected description is always checked.
    struct Caso {
        const char *nombre;
        std::function<void()> preparacion;
        Validador validador;
        const char *codigo; // Codigo in (BC, DB, DC)
        bool resultado;
        const char *codigoDespues, *descripcion;
    };
    // Setup for cases that need only the fresh demo database.
    const auto nada = [] {};
    // The expectations pin the lookup rules. A blank code fails with an empty description. A
    // cheque on a cash account fails but still reports the description. A bank account's trimmed
    // code is written back. A missing account leaves the description as "previa".
    const std::vector<Caso> casos = {
        {"efectivo por codigo exacto", nada, porCodigo(ValidarCuentaEF, "", "1.1.1.10"), "", true, "", "CAJA PESOS"},
        {"retencion en minusculas cuenta como efectivo", nada, porCodigo(ValidarCuentaEF, "", "1.1.4.05"), "", true, "",
         "OTRAS RETENCIONES SUFRIDAS"},
        {"solo se busca el codigo exacto", nada, porCodigo(ValidarCuentaEF, "1.1.1.20", "1.1.1.10"), "", true, "",
         "CAJA PESOS"},
        {"el codigo opcional gana al codigo",
         [] {
             // The inserted account has code TRF and medium EF. Yet the case expects false with
             // the transfers description, so looking up TRF must find another account rather than
             // this one.
             sql(QStringLiteral("INSERT INTO MA_CUENTAS (Codigo, Descripcion, TipoCuenta, MEDIODEPAGO) VALUES "
                                "('TRF', 'CAJA TRF', 'A', 'EF')"));
         },
         porCodigo(ValidarCuentaEF, "TRF", ""), "", false, "", "TRANSFERENCIAS BANCARIAS"},
        {"efectivo sin codigo", nada, porCodigo(ValidarCuentaEF, "  ", ""), "", false, "", ""},
        {"cheque sobre una caja", nada, porCodigo(ValidarCuentaCH, "", "1.1.1.10"), "", false, "", "CAJA PESOS"},
        {"cheque por codigo opcional", nada, porCodigo(ValidarCuentaCH, "VAD", ""), "", true, "",
         "VALORES A DEPOSITAR"},
        {"cheque: el codigo no es opcional", nada, porCodigo(ValidarCuentaCH, "1.1.1.20", ""), "", false, "", "previa"},
        {"tarjeta", nada, porCodigo(ValidarCuentaTJ, "", "1.1.1.30"), "", true, "", "TARJETAS DE CREDITO"},
        {"banco por codigo", nada, porOpcional(ValidarCuentaBC, ""), " 1.1.1.21 ", true, "1.1.1.21",
         "BANCO NACION CTA CTE"},
        {"banco por codigo opcional", nada, porOpcional(ValidarCuentaBC, "BNA"), "", true, "1.1.1.21",
         "BANCO NACION CTA CTE"},
        {"cheque que no es de vista banco", nada, porOpcional(ValidarCuentaBC, ""), "1.1.1.20", false, "1.1.1.20",
         "VALORES A DEPOSITAR"},
        {"banco sin codigo", nada, porOpcional(ValidarCuentaBC, ""), " ", false, " ", "previa"},
        {"debito", nada, porOpcional(ValidarCuentaDB, ""), "1.1.1.23", true, "1.1.1.23", "DEBITO AUTOMATICO"},
        {"debito con blancos, por codigo",
         [] { sql(QStringLiteral("UPDATE MA_CUENTAS SET MEDIODEPAGO = 'DB ' WHERE Codigo = '1.1.1.23'")); },
         porOpcional(ValidarCuentaDB, ""), "1.1.1.23", true, "1.1.1.23", "DEBITO AUTOMATICO"},
        {"debito con blancos, por codigo opcional",
         [] { sql(QStringLiteral("UPDATE MA_CUENTAS SET MEDIODEPAGO = 'DB ' WHERE Codigo = '1.1.1.23'")); },
         porOpcional(ValidarCuentaDB, "DBA"), "", false, "1.1.1.23", "DEBITO AUTOMATICO"},
        {"transferencia", nada, porOpcional(ValidarCuentaDC, ""), "1.1.1.22", true, "1.1.1.22",
         "TRANSFERENCIAS BANCARIAS"},
        {"cuenta inexistente", nada, porOpcional(ValidarCuentaDC, ""), "NOEXISTE", false, "NOEXISTE", "previa"},
    };
    // Setups change rows in MA_CUENTAS, so every case starts from a new database to keep one
    // case's changes out of the next.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A failed reset stops the test here rather than running the remaining cases on leftover
        // state.
        ASSERT_NO_FATAL_FAILURE(empezarDeNuevo());
        c.preparacion();
        QString codigo = QString::fromUtf8(c.codigo);
        // The "previa" seed separates a description left untouched from one that was cleared,
        // which "efectivo sin codigo" expects to be empty.
        QString descripcion = QStringLiteral("previa");
        EXPECT_EQ(c.validador(codigo, descripcion), c.resultado);
        // porCodigo cases pass an empty codigoDespues because their validators never see the
        // case's code.
        if (*c.codigoDespues) {
            EXPECT_EQ(codigo, QString::fromUtf8(c.codigoDespues));
        }
        EXPECT_EQ(descripcion, QString::fromUtf8(c.descripcion));
    }
}

// Each lookup is expected to return its argument when the account fits, and an empty string
// otherwise.
TEST_F(Cuentas, CuentasDeRetencion)
{
    EXPECT_EQ(CuentaRetencionIVA(QStringLiteral("1.1.4.01")), QStringLiteral("1.1.4.01"));
    EXPECT_EQ(CuentaRetencionIVA(QStringLiteral("1.1.4.02")), QString());
    EXPECT_EQ(CuentaRetencionGanancias(QStringLiteral("2.1.4.02")), QStringLiteral("2.1.4.02"));
    EXPECT_EQ(CuentaRetencionIIBB(QStringLiteral("2.1.4.03")), QStringLiteral("2.1.4.03"));
    EXPECT_EQ(CuentaRetencionOtra(QStringLiteral("1.1.4.05")), QStringLiteral("1.1.4.05")); // "ro" in lower case
    // Empty input gives empty output rather than a match.
    EXPECT_EQ(CuentaRetencionOtra(QString()), QString());
    EXPECT_EQ(CuentaRetencionOtra(QStringLiteral("x' OR '1'='1")), QString()); // bound, never part of the statement
}

// CuentaIVADF fills the four out parameters from TA_CUENTASIVA. Which set it reads depends on
// whether the document is a collection or a payment.
TEST_F(Cuentas, CuentasDeRetencionYDescuento)
{
    struct Caso {
        const char *nombre;
        const char *preparacion; // statement on TA_CUENTASIVA, or empty
        bool cobranza;
        // An empty string means an empty result is expected.
        const char *iva, *ib, *gan, *descuento;
    };
    const std::vector<Caso> casos = {
        {"cobranza", "", true, "1.1.4.01", "1.1.4.03", "1.1.4.02", "4.2.1.01"},
        {"pago", "", false, "2.1.4.01", "2.1.4.03", "2.1.4.02", "4.2.1.02"},
        {"sin fila, cobranza: descuentos otorgados", "DELETE FROM TA_CUENTASIVA", true, "", "", "", "4.2.1.01"},
        {"sin fila, pago: descuentos obtenidos", "DELETE FROM TA_CUENTASIVA", false, "", "", "", "4.2.1.02"},
        {"columna comun", "UPDATE TA_CUENTASIVA SET CB_RETIVA = NULL, CFI_RETPERC = '9.9.9.01'", true, "9.9.9.01",
         "1.1.4.03", "1.1.4.02", "4.2.1.01"},
        {"blancos: la retencion queda, el descuento no",
         "UPDATE TA_CUENTASIVA SET CB_RETIVA = '   ', CB_DESCUENTO = '  '", true, "   ", "1.1.4.03", "1.1.4.02",
         "4.2.1.01"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_NO_FATAL_FAILURE(empezarDeNuevo());
        // ASSERT_TRUE makes a failed setup statement end the test instead of checking the accounts
        // against the wrong data.
        if (*c.preparacion) {
            ASSERT_TRUE(sql(QString::fromLatin1(c.preparacion)));
        }
        QString iva, ib, gan, descuento;
        // The call is expected to succeed even when the table has no row.
        EXPECT_TRUE(CuentaIVADF(iva, ib, gan, descuento, c.cobranza));
        EXPECT_EQ(iva, QString::fromLatin1(c.iva));
        EXPECT_EQ(ib, QString::fromLatin1(c.ib));
        EXPECT_EQ(gan, QString::fromLatin1(c.gan));
        EXPECT_EQ(descuento, QString::fromLatin1(c.descuento));
    }
}
