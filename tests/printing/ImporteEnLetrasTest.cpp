// Amounts in words: the whole-number words, the phrase with currency and
// cents, the same amounts written under two locales, rounding, signs, the
// refused range and the fixed width.
#include "ImporteEnLetras.h"

#include <gtest/gtest.h>

using namespace impresion;

namespace {

// Spanish (Argentina) writes a comma for decimals and a point for thousands, and English (United
// States) does the reverse, so the two locales read the same characters differently.
const QLocale kEspanol(QLocale::Spanish, QLocale::Argentina);
const QLocale kIngles(QLocale::English, QLocale::UnitedStates);

} // namespace

// The expected words cover the short "un" before a noun or at the end (1, 21, 31, 101), "cien"
// alone against "ciento" followed by more, "un mil" rather than a bare "mil", millón against
// millones, thousands of millions written as "mil millones", and a negative number led by "menos".
TEST(ImporteEnLetras, PalabrasDeEnteros)
{
    const struct {
        qint64 numero;
        const char *palabras;
    } casos[] = {
        {0, "cero"},
        {1, "un"},
        {16, "dieciseis"},
        {21, "veintiun"},
        {22, "veintidos"},
        {31, "treinta y un"},
        {100, "cien"},
        {101, "ciento un"},
        {115, "ciento quince"},
        {110, "ciento diez"},
        {1000, "un mil"},
        {1500, "un mil quinientos"},
        {21000, "veintiun mil"},
        {100000, "cien mil"},
        {1000000, "un millón"},
        {1001000, "un millón un mil"},
        {1500000, "un millón quinientos mil"},
        {2000000, "dos millones"},
        {2500300, "dos millones quinientos mil trescientos"},
        {1000000000, "un mil millones"},
        {1000500000, "un mil millones quinientos mil"},
        {-1234, "menos un mil doscientos treinta y cuatro"},
        {999999999999LL,
         "novecientos noventa y nueve mil novecientos noventa y nueve millones novecientos noventa y "
         "nueve mil novecientos noventa y nueve"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.numero);
        // A refused number has no value, so value_or puts a marker in its place and the failure
        // shows as a readable text mismatch.
        EXPECT_EQ(EnteroEnLetras(c.numero).value_or(QStringLiteral("<rechazado>")), QString::fromUtf8(c.palabras));
    }
    // The accepted magnitude tops out at 999999999999 (the last case), so 10^12 of either sign is
    // refused and returns no value.
    EXPECT_FALSE(EnteroEnLetras(1000000000000LL).has_value());
    EXPECT_FALSE(EnteroEnLetras(-1000000000000LL).has_value());
}

// The phrase for amounts written as the operator or the database gives
// them; every case is checked under both locales (the text adapted to each).
TEST(ImporteEnLetras, FrasesEnDosConfiguracionesRegionales)
{
    // The cases show that a whole number with no separator still gets "con 00/100", while written
    // zero cents ("100,00" or "100,") and cents that round to zero ("1,999") drop the cents.
    // Rounding ties go to the even cent: 10,125 gives 12 and 10,135 gives 14. Text that does not
    // parse reads as zero.
    const struct {
        const char *nombre;
        const char *importe; // written with "," for decimals and "." for thousands
        const char *moneda;  // nullptr: no currency word
        const char *frase;
    } casos[] = {
        // the routine's own examples
        {"importe con centavos", "1234,56", "Pesos", "un mil doscientos treinta y cuatro Pesos con 56/100"},
        {"entero sin separador", "100", " Pesos ", "cien Pesos con 00/100"},
        {"centavos cero", "100,00", "Pesos", "cien Pesos"},
        {"separador al final", "100,", "Pesos", "cien Pesos"},
        {"un decimal", "100,5", nullptr, "cien con 50/100"},
        {"centavos con cero", "100,05", "Pesos", "cien Pesos con 05/100"},
        {"negativo", "-12,50", "Pesos", "menos doce Pesos con 50/100"},
        {"blancos en el importe", "1 500 000,10", "Pesos", "un millón quinientos mil Pesos con 10/100"},
        {"importe vacio", "", "Pesos", "cero Pesos con 00/100"},
        {"moneda vacia deja dos blancos", "100,5", "", "cien  con 50/100"},
        // rounded to two decimals as the printed figure (not cut)
        {"tres decimales redondean", "1,999", "Pesos", "dos Pesos"},
        {"redondeo hacia arriba", "10,126", "Pesos", "diez Pesos con 13/100"},
        {"empate al par", "10,125", "Pesos", "diez Pesos con 12/100"},
        {"empate al par impar", "10,135", "Pesos", "diez Pesos con 14/100"},
        // the sign of a zero whole part is kept
        {"negativo menor que uno", "-0,50", "Pesos", "menos cero Pesos con 50/100"},
        {"miles con separador", "1.234,56", "Pesos", "un mil doscientos treinta y cuatro Pesos con 56/100"},
        {"maximo", "999999999999,99", "Pesos",
         "novecientos noventa y nueve mil novecientos noventa y nueve millones novecientos noventa y nueve mil "
         "novecientos noventa y nueve Pesos con 99/100"},
        {"texto que no es numero", "abc", "Pesos", "cero Pesos con 00/100"},
    };
    // Each case runs once per locale. The Spanish pass uses the text as written, and the English
    // pass swaps the separators first.
    for (const QLocale &locale : {kEspanol, kIngles}) {
        for (const auto &c : casos) {
            SCOPED_TRACE(std::string(c.nombre) + " / " + locale.name().toStdString());
            QString texto = QString::fromUtf8(c.importe);
            // The swap goes through "#" because two direct replacements would leave both marks as
            // the same character. For example, "1.234,56" first becomes "1#234,56", then
            // "1#234.56", and finally "1,234.56".
            if (locale.decimalPoint() == QLatin1String(".")) {
                texto.replace(QLatin1Char('.'), QLatin1Char('#'));
                texto.replace(QLatin1Char(','), QLatin1Char('.'));
                texto.replace(QLatin1Char('#'), QLatin1Char(','));
            }
            // A null moneda leaves out both the currency word and its blank ("cien con 50/100"),
            // while an empty but non-null one keeps the blanks around it ("cien  con 50/100").
            const QString moneda = c.moneda ? QString::fromUtf8(c.moneda) : QString();
            // A width of 0 leaves the phrase unpadded (see Ancho). No expected phrase contains the
            // cents word passed here, because cents are always written as NN/100.
            EXPECT_EQ(ImporteEnLetras(texto, locale, 0, moneda, QStringLiteral("Centavos"))
                          .value_or(QStringLiteral("<rechazado>")),
                      QString::fromUtf8(c.frase));
        }
    }
}

// This call leaves out the cents word, so that parameter has a default.
TEST(ImporteEnLetras, ElSeparadorEsElDeLaConfiguracion)
{
    // A point is the thousands separator in Spanish and the decimal one in English.
    EXPECT_EQ(*ImporteEnLetras(QStringLiteral("1.500"), kEspanol, 0, QStringLiteral("Pesos")),
              QStringLiteral("un mil quinientos Pesos con 00/100"));
    // Under English the text means 1.5, so the whole part 1 gives "un" and the cents give 50. The
    // currency word stays as passed, with no agreement in number.
    EXPECT_EQ(*ImporteEnLetras(QStringLiteral("1.500"), kIngles, 0, QStringLiteral("Pesos")),
              QStringLiteral("un Pesos con 50/100"));
}

TEST(ImporteEnLetras, FueraDeRangoSeRechaza)
{
    // The text form refuses the same range as EnteroEnLetras, whether the amount is written
    // plainly or with separators and cents.
    EXPECT_FALSE(ImporteEnLetras(QStringLiteral("1000000000000"), kEspanol, 0, QStringLiteral("Pesos")).has_value());
    EXPECT_FALSE(
        ImporteEnLetras(QStringLiteral("-1.000.000.000.000,00"), kEspanol, 0, QStringLiteral("Pesos")).has_value());
    // Twenty-three digits exceed any qint64. Only the text and the locale are passed, so the width
    // and currency have defaults.
    EXPECT_FALSE(ImporteEnLetras(QStringLiteral("99999999999999999999999"), kEspanol).has_value());
    // rounding up to the next whole number stays within the range
    EXPECT_FALSE(ImporteEnLetras(QStringLiteral("999999999999,999"), kEspanol).has_value());
    // A default-constructed OpcionesLetras is enough here, because the call is expected to be
    // refused before any words are produced.
    OpcionesLetras o;
    // Units are ten-thousandths (NucleoDePuntoFijo reads 12345678 as 1234.5678), so this amount is
    // exactly 10^12, the first refused whole number.
    EXPECT_FALSE(ImporteEnLetras(platform::Currency::fromUnits(1000000000000LL * 10000), o).has_value());
}

// A width of 0 or below leaves the phrase unchanged, and a positive width cuts or pads with
// blanks. "cien Pesos con 50/100" is 21 characters, so a width of 10 keeps "cien Pesos" and a
// width of 25 adds four blanks.
TEST(ImporteEnLetras, Ancho)
{
    const struct {
        int ancho;
        const char *frase;
    } casos[] = {
        {0, "cien Pesos con 50/100"},
        {-5, "cien Pesos con 50/100"},
        {10, "cien Pesos"},
        {25, "cien Pesos con 50/100    "},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.ancho);
        EXPECT_EQ(*ImporteEnLetras(QStringLiteral("100,50"), kEspanol, c.ancho, QStringLiteral("Pesos")),
                  QString::fromUtf8(c.frase));
    }
}

TEST(ImporteEnLetras, NucleoDePuntoFijo)
{
    // The fixed-point form takes its currency and flags from the options rather than from separate
    // arguments.
    OpcionesLetras o;
    o.moneda = QStringLiteral("Pesos");
    // four decimals are rounded to the two printed ones
    EXPECT_EQ(*ImporteEnLetras(platform::Currency::fromUnits(12345678), o),
              QStringLiteral("un mil doscientos treinta y cuatro Pesos con 57/100"));
    // With centavosSiempre set, a whole amount (1000000 units = 100) still shows "con 00/100".
    o.centavosSiempre = true;
    EXPECT_EQ(*ImporteEnLetras(platform::Currency::fromUnits(1000000), o), QStringLiteral("cien Pesos con 00/100"));
    // -5000 units is -0.50, and the sign of the zero whole part is kept, just as in the text form.
    EXPECT_EQ(*ImporteEnLetras(platform::Currency::fromUnits(-5000), o), QStringLiteral("menos cero Pesos con 50/100"));
}
