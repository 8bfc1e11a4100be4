// Family-code levels read from the configuration: lengths, total and end
// positions, the number reading and the overflow rule.
#include "NivelesFamilia.h"
#include "TestSupport.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// Levels run from 1 to 6, and index 0 is 0 in every case. The last position, posiciones[6], must
// equal FinCodigoFlia.
struct Caso {
    const char *nombre;
    QMap<int, QString> claves; // level -> configuration text (missing: one blank)
    std::array<qint16, 7> longitudes;
    qint16 total;
    std::array<qint16, 7> posiciones;
};

// The configuration read from `claves` (level number -> value).
ast::LectorConfiguracion lectorDe(const QMap<int, QString> &claves)
{
    // The level number follows the "FLIA_NIVEL" prefix, so "FLIA_NIVEL2" reads level 2. A level
    // missing from the map reads as a single blank.
    return [claves](const QString &clave) {
        const int k = clave.mid(QStringLiteral("FLIA_NIVEL").size()).toInt();
        return claves.value(k, QStringLiteral(" "));
    };
}

// CargarNivelesFamilia and CargarPosicionesFamilia write these globals, so they are zeroed to keep
// one case's results from showing in the next.
void reiniciar()
{
    ast::LongNivelFlia.fill(0);
    ast::FinNivelFlia.fill(0);
    ast::LongCodigoFlia = 0;
    ast::FinCodigoFlia = 0;
}

} // namespace

TEST(NivelesFamilia, TablaDeConfiguraciones)
{
    // Positions accumulate the lengths, and later levels repeat the last one. For "2, 2 y 3" that
    // gives 2, 4 and 7, then 7 again. For "negativo", 4 + (-2) gives position 2, then adding 2
    // gives 4. A value of 0.5 rounds to even, giving 0, and reading "2,7" stops at the comma,
    // giving 2.
    const std::vector<Caso> casos = {
        {"sin claves", {}, {0, 0, 0, 0, 0, 0, 0}, 0, {0, 0, 0, 0, 0, 0, 0}},
        {"2, 2 y 3", {{1, "2"}, {2, "2"}, {3, "3"}}, {0, 2, 2, 3, 0, 0, 0}, 7, {0, 2, 4, 7, 7, 7, 7}},
        {"blancos y palabras",
         {{1, " 3 "}, {2, "3 digitos"}, {3, "x3"}},
         {0, 3, 3, 0, 0, 0, 0},
         6,
         {0, 3, 6, 6, 6, 6, 6}},
        {"fraccion redondeada al par", {{1, "1"}, {2, "0.5"}}, {0, 1, 0, 0, 0, 0, 0}, 1, {0, 1, 2, 2, 2, 2, 2}},
        {"negativo", {{1, "4"}, {2, "-2"}, {3, "2"}}, {0, 4, -2, 2, 0, 0, 0}, 4, {0, 4, 2, 4, 4, 4, 4}},
        {"coma no es decimal", {{1, "2,7"}}, {0, 2, 0, 0, 0, 0, 0}, 2, {0, 2, 2, 2, 2, 2, 2}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        reiniciar();
        // The hook keeps this case's reader installed only while the loop body runs.
        testsupport::Gancho lector(&ast::setLectorConfiguracion, lectorDe(c.claves));
        ast::CargarNivelesFamilia();
        ast::CargarPosicionesFamilia();
        EXPECT_EQ(ast::LongNivelFlia, c.longitudes);
        EXPECT_EQ(ast::LongCodigoFlia, c.total);
        EXPECT_EQ(ast::FinNivelFlia, c.posiciones);
        EXPECT_EQ(ast::FinCodigoFlia, c.posiciones[6]);
    }
}

// A level length of 40000 does not fit qint16, so the load throws before writing anything, and the
// earlier total of 9 stays.
TEST(NivelesFamilia, DesbordamientoConservaLoGuardado)
{
    reiniciar();
    ast::LongCodigoFlia = 9;
    testsupport::Gancho lector(&ast::setLectorConfiguracion, lectorDe({{1, "40000"}}));
    EXPECT_THROW(ast::CargarNivelesFamilia(), ast::ErrorDesbordamiento);
    EXPECT_THROW(ast::CargarPosicionesFamilia(), ast::ErrorDesbordamiento);
    EXPECT_EQ(ast::LongNivelFlia[1], 0);
    EXPECT_EQ(ast::FinNivelFlia[1], 0);
    EXPECT_EQ(ast::LongCodigoFlia, 9);

    reiniciar();
    ast::LongCodigoFlia = 5;
    // Each 20000 fits, so both lengths are written, but their sum of 40000 does not fit. The total
    // therefore stays at 5, and positions stop after level 1.
    lector.cambiar(lectorDe({{1, "20000"}, {2, "20000"}}));
    EXPECT_THROW(ast::CargarNivelesFamilia(), ast::ErrorDesbordamiento);
    EXPECT_EQ(ast::LongNivelFlia[1], 20000);
    EXPECT_EQ(ast::LongNivelFlia[2], 20000);
    EXPECT_EQ(ast::LongCodigoFlia, 5); // total not written
    EXPECT_THROW(ast::CargarPosicionesFamilia(), ast::ErrorDesbordamiento);
    EXPECT_EQ(ast::FinNivelFlia[1], 20000);
    EXPECT_EQ(ast::FinNivelFlia[2], 0);
}

TEST(NivelesFamilia, ValorNumericoYRedondeo)
{
    // The reading skips leading blanks and takes an exponent, so "  12.5e1x" gives 125 and stops
    // at the x.
    EXPECT_EQ(ast::ValorNumerico(QStringLiteral("  12.5e1x")), 125.0);
    EXPECT_EQ(ast::ValorNumerico(QStringLiteral("")), 0.0);
    // Halves round to even: 0.5 gives 0, and both 1.5 and 2.5 give 2. The value 32767.6 rounds to
    // 32768, which is one past the qint16 range.
    EXPECT_EQ(ast::ANivel(0.5), 0);
    EXPECT_EQ(ast::ANivel(1.5), 2);
    EXPECT_EQ(ast::ANivel(2.5), 2);
    EXPECT_EQ(ast::ANivel(-32768.0), -32768);
    EXPECT_THROW(ast::ANivel(32767.6), ast::ErrorDesbordamiento);
}
