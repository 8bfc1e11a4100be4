// Rich-text helpers of the task rows and the tax agency's type codes.
#include "TextoRtf.h"
#include "TiposAfip.h"

#include <gtest/gtest.h>

#include <utility>

using namespace impresion;

TEST(TextoRtf, AcentosSinRomperPalabrasDeControl)
{
    // Only some "\'xx" escapes become letters, with hex digits in either case, while "\'f1" stays
    // as written. Control words such as "\f3" and "\edmins1" are left alone although they share
    // letters with escapes. The fourth case expects its accented u as a plain "u".
    const struct {
        const char *nombre;
        const char *texto;
        const char *resultado;
    } casos[] = {
        {"escapes de vocales", "Revisi\\'f3n el\\'e9ctrica, d\\'eda, m\\'e1s", "Revisión eléctrica, día, más"},
        {"escape en mayusculas", "Revisi\\'F3n", "Revisión"},
        {"palabras de control intactas", "{\\rtf1\\ansi{\\fonttbl{\\f3 Courier;}}\\f3\\fs20\\edmins1 texto}",
         "{\\rtf1\\ansi{\\fonttbl{\\f3 Courier;}}\\f3\\fs20\\edmins1 texto}"},
        {"u acentuada sin acento", "men\xC3\xBA y M\xC3\x9A", "menu y Mu"},
        {"otros escapes intactos", "a\\'f1o", "a\\'f1o"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(ConvierteAcentosRTF(QString::fromUtf8(c.texto)), QString::fromUtf8(c.resultado));
    }
}

TEST(TextoRtf, Deteccion)
{
    // The header alone is not enough: "{\rtf1 sin ansi}" is rejected while "\ansi" or "\fbidis"
    // after it is accepted, in any letter case and after leading spaces.
    EXPECT_TRUE(EsTextoRtf(QStringLiteral("{\\RTF1\\ANSI\\deff0 x}")));
    EXPECT_TRUE(EsTextoRtf(QStringLiteral("  {\\rtf1\\fbidis x}")));
    EXPECT_FALSE(EsTextoRtf(QStringLiteral("texto plano")));
    EXPECT_FALSE(EsTextoRtf(QStringLiteral("{\\rtf1 sin ansi}")));
}

TEST(TextoRtf, DiarioCierraElGrupo)
{
    // The title and the text share one group, joined by CR LF and a space, and the quotes in the
    // text are kept as they are.
    const QString t = DiarioRtf(QStringLiteral("Tendido"), QStringLiteral("Caño de 3/4''"));
    EXPECT_EQ(t, QStringLiteral("{\\rtf1\\ansi Tendido\r\n Caño de 3/4''}"));
    EXPECT_EQ(t.count(QLatin1Char('{')), t.count(QLatin1Char('}')));
}

TEST(TiposAfip, CodigosDeComprobante)
{
    struct Caso {
        const char *tc, *letra;
        bool credito;
        int codigo;
    };
    // Letters A, B and C start at 1, 6 and 11, and M and E at 51 and 19, with FC, ND and NC adding
    // 0, 1 and 2. The credit flag adds 200, and FCE gives 201 without it. Input is trimmed and
    // read in any case. Unknown kinds or letters, and M with credit, give 0.
    const Caso casos[] = {
        {"FC", "A", false, 1},  {"ND", "A", false, 2},  {"NC", "A", false, 3},    {"FC", "B", false, 6},
        {"ND", "B", false, 7},  {"NC", "B", false, 8},  {"FC", "C", false, 11},   {"ND", "C", false, 12},
        {"NC", "C", false, 13}, {"FC", "M", false, 51}, {"NC", "M", false, 53},   {"FC", "E", false, 19},
        {"NC", "E", false, 21}, {"FC", "A", true, 201}, {"ND", "A", true, 202},   {"NC", "A", true, 203},
        {"FC", "B", true, 206}, {"NC", "C", true, 213}, {"FCE", "A", false, 201}, {" fc ", " a", false, 1},
        {"RM", "R", false, 0},  {"NP", "X", false, 0},  {"FC", "X", false, 0},    {"", "", false, 0},
        {"FC", "M", true, 0},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(TipoComprobanteAFIP(QString::fromLatin1(c.tc), QString::fromLatin1(c.letra), c.credito), c.codigo)
            << c.tc << " " << c.letra << " " << c.credito;
}

TEST(TiposAfip, FacturasDeCredito)
{
    // Among the values tried, only 201–203, 206–208 and 211–213 are credit invoices; the gaps 204,
    // 205, 209 and 210 and the edges 200 and 214 are not.
    for (qint64 c : {201, 202, 203, 206, 207, 208, 211, 212, 213})
        EXPECT_TRUE(EsFacturaDeCredito(c)) << c;
    for (qint64 c : {0, 1, 6, 200, 204, 205, 209, 210, 214})
        EXPECT_FALSE(EsFacturaDeCredito(c)) << c;
}
