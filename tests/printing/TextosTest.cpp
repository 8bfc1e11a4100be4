// Rich-text helpers of the task rows and the tax agency's type codes.
#include "TextoRtf.h"
#include "TiposAfip.h"

#include <gtest/gtest.h>

using namespace impresion;

TEST(TextoRtf, AcentosSinRomperPalabrasDeControl)
{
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
    EXPECT_TRUE(EsTextoRtf(QStringLiteral("{\\RTF1\\ANSI\\deff0 x}")));
    EXPECT_TRUE(EsTextoRtf(QStringLiteral("  {\\rtf1\\fbidis x}")));
    EXPECT_FALSE(EsTextoRtf(QStringLiteral("texto plano")));
    EXPECT_FALSE(EsTextoRtf(QStringLiteral("{\\rtf1 sin ansi}")));
}

TEST(TextoRtf, DiarioCierraElGrupo)
{
    const QString t = DiarioRtf(QStringLiteral("Tendido"), QStringLiteral("Caño de 3/4''"));
    EXPECT_EQ(t, QStringLiteral("{\\rtf1\\ansi Tendido\r\n Caño de 3/4''}"));
    EXPECT_EQ(t.count(QLatin1Char('{')), t.count(QLatin1Char('}')));
}

TEST(TiposAfip, SiempreCero)
{
    for (const char *tc : {"FC", "NC", "", "FCE"})
        for (const char *letra : {"A", "B", ""})
            for (bool credito : {false, true})
                EXPECT_EQ(TipoComprobanteAFIP(QString::fromLatin1(tc), QString::fromLatin1(letra), credito), 0);
    EXPECT_EQ(TipoDocumentoAFIP(QString()), 0);
    EXPECT_EQ(TipoDocumentoAFIP(QStringLiteral("80")), 0);
}

TEST(TiposAfip, FacturasDeCredito)
{
    for (qint64 c : {201, 202, 203, 206, 207, 208, 211, 212, 213})
        EXPECT_TRUE(EsFacturaDeCredito(c)) << c;
    for (qint64 c : {0, 1, 6, 200, 204, 205, 209, 210, 214})
        EXPECT_FALSE(EsFacturaDeCredito(c)) << c;
}
