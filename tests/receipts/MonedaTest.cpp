// The amounts of the receipt rows as they are written: rounded once to the
// two decimals the layouts print and written from their digits, up to the
// largest amount a row holds.
#include "Currency.h"
#include "FilasAuxiliares.h"
#include "ModGlobal.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using platform::Decimal;

TEST(MonedaDeLasFilas, GrandesImportesSeEscribenDigitoADigito)
{
    const QString antes = ModGlobal::CantidadDecimales;
    testsupport::AlSalir restaurar([antes] { ModGlobal::CantidadDecimales = antes; });
    ModGlobal::CantidadDecimales = QStringLiteral("2");
    struct Caso {
        const char *valor;
        const char *texto;
    };
    const Caso casos[] = {
        {"99999999999999,99", "99999999999999,99"},   {"99999999999999,994", "99999999999999,99"},
        {"922337203685477,58", "922337203685477,58"}, {"-922337203685477,58", "-922337203685477,58"},
        {"123456789012,345", "123456789012,35"},      {"-123456789012,345", "-123456789012,35"},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(impresion::moneda(Decimal::fromText(QString::fromUtf8(c.valor))), QString::fromUtf8(c.texto))
            << c.valor;
}
