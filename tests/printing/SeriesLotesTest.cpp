// Series and batch lists: splitting "|" lists and counting the codes whose
// quantity is above zero.
#include "SeriesLotes.h"

#include <gtest/gtest.h>

using namespace impresion;

TEST(SeriesLotes, Division)
{
    // Each case pairs a "|" list with the count Cuenta_Series_Y_Lotes returns and the list it
    // fills; in every case here the count is one less than the list's size, so "|L1|L2|L3" counts
    // 3 and fills four elements.
    const struct {
        const char *lista;
        int entradas;
        QStringList esperadas; // with the extra empty element
    } casos[] = {
        {"|L1|L2|L3", 3, {"L1", "L2", "L3", ""}},
        {"A||B", 3, {"A", "", "B", ""}},
        {" | X | Y | ", 2, {"X", "Y", ""}},
        {"|", 0, {""}},
        {"", 0, {""}},
        {"L1", 1, {"L1", ""}},
        {"A| |", 2, {"A", "", ""}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.lista);
        QStringList entradas;
        EXPECT_EQ(Cuenta_Series_Y_Lotes(QString::fromUtf8(c.lista), entradas), c.entradas);
        EXPECT_EQ(entradas, c.esperadas);
    }
}

TEST(SeriesLotes, CodigosContados)
{
    // This locale reads the comma as the decimal point, so the quantity "0,5" counts as above zero
    // while "-1" does not.
    const QLocale espanol(QLocale::Spanish, QLocale::Argentina);
    // The result joins each code whose quantity is above zero, each followed by a space: "|2|0|1"
    // keeps L1 and L3, a missing quantity drops its code, and an unreadable "x" drops it too.
    const struct {
        const char *codigos;
        const char *cantidades;
        const char *resultado;
    } casos[] = {
        {"|L1|L2|L3", "|2|0|1", "L1 L3 "},
        {"L1|L2", "1", "L1 "},
        {"A||B", "1|1|1", "A  B "},
        {"L1", "1|5", "L1  "},
        {"L1|L2", "", ""},
        {"|A1|A2", "|3|0", "A1 "},
        {"|A1|A2", "|0,5|-1", "A1 "},
        {"|A1|A2", "|x|0", ""},
        {"|A\xC3\xBF"
         "1",
         "|1", "A1 "},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigos);
        QString codigos = QString::fromUtf8(c.codigos);
        EXPECT_EQ(Cuenta_Series_Lotes(codigos, QString::fromUtf8(c.cantidades), espanol),
                  QString::fromUtf8(c.resultado));
        // After the call, the codes string holds no U+00FF character; the last case expects that
        // character gone from its code as well.
        EXPECT_FALSE(codigos.contains(QChar(0xFF)));
    }
}
