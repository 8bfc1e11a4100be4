// Common utilities: files, paths, numbers, texts, dates.
#include "ModGlobal.h"
#include "ProgramFolder.h"
#include "SysInfo.h"
#include "TestSupport.h"
#include "Utilidades.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace ModGlobal;

namespace {

// Makes the given QLocale the default for the lifetime of the object and restores the earlier
// default on destruction, so region-dependent formatting stays inside one block and does not carry
// into later tests.
struct LocaleFijo {
    // `previo` is initialised from the default-constructed QLocale before the body calls
    // setDefault, so it holds the default that was in force before.
    explicit LocaleFijo(const QLocale &l) : previo(QLocale()) { QLocale::setDefault(l); }
    ~LocaleFijo() { QLocale::setDefault(previo); }
    QLocale previo;
};

TEST(UtilArchivos, ExisteConYSinComillas)
{
    testsupport::TempProgramFolder pf(false);
    // A name with a blank in it shows that ExisteArchivo takes the path literally and needs no
    // quoting.
    const QString ruta = pf.file(QStringLiteral("a b.txt"));
    ASSERT_TRUE(testsupport::writeAll(ruta, "x"));
    EXPECT_TRUE(ExisteArchivo(ruta));
    // ExisteArchivo keeps the quotes as part of the name, so the quoted path is not found;
    // ExisteArchivoSinComillas strips the surrounding double quotes first.
    EXPECT_FALSE(ExisteArchivo(QLatin1Char('"') + ruta + QLatin1Char('"')));
    EXPECT_TRUE(ExisteArchivoSinComillas(QLatin1Char('"') + ruta + QLatin1Char('"')));
    // A folder does not count as an existing file.
    EXPECT_FALSE(ExisteArchivo(pf.path()));
    EXPECT_FALSE(ExisteArchivo(pf.file(QStringLiteral("no.txt"))));
}

TEST(UtilArchivos, CopiarArchivoDeCualquierTamano)
{
    testsupport::TempProgramFolder pf(false);
    // The size, 3 * 1024 * 1024 + 40000 = 3185728 bytes, is not a round multiple. The bytes char(i
    // * 7) wrap through every value, so a copy that misplaces or repeats data shows up in the
    // comparison.
    QByteArray grande(3 * 1024 * 1024 + 40000, '\0');
    for (int i = 0; i < grande.size(); ++i)
        grande[i] = char(i * 7);
    // The cases are an empty source, a mid-sized one and the large one. Each time the destination
    // first holds older, longer text, so the exact comparison also proves that no stale tail is
    // left behind.
    for (const QByteArray &datos : {QByteArray(), QByteArray(40000, 'z'), grande}) {
        testsupport::writeAll(pf.file(QStringLiteral("o.bin")), datos);
        testsupport::writeAll(pf.file(QStringLiteral("d.bin")), "viejo contenido mas largo");
        EXPECT_TRUE(CopiarArchivo(pf.file(QStringLiteral("o.bin")), pf.file(QStringLiteral("d.bin"))));
        EXPECT_EQ(testsupport::readAll(pf.file(QStringLiteral("d.bin"))), datos);
    }
    // A missing source reports failure and must not create the destination.
    EXPECT_FALSE(CopiarArchivo(pf.file(QStringLiteral("falta.bin")), pf.file(QStringLiteral("d2.bin"))));
    EXPECT_FALSE(QFile::exists(pf.file(QStringLiteral("d2.bin"))));
    // A destination that cannot be written: nothing partial is left.
    EXPECT_FALSE(CopiarArchivo(pf.file(QStringLiteral("o.bin")), pf.file(QStringLiteral("no/existe/d.bin"))));
}

TEST(UtilRutas, RutaCompleta)
{
    testsupport::TempProgramFolder pf(false);
    const QString base = pf.path() + QLatin1Char('/');
    // A two-character name yields an empty string.
    EXPECT_EQ(RutaCompleta(QStringLiteral("ab")), QString());
    // A bare name without an extension is taken as a folder under the program folder and gains a
    // trailing '/'.
    EXPECT_EQ(RutaCompleta(QStringLiteral("img")), base + QStringLiteral("img/"));
    // A drive path keeps its own root and its backslash, and gets '/' appended.
    EXPECT_EQ(RutaCompleta(QStringLiteral("C:\\Datos")), QStringLiteral("C:\\Datos/"));
    EXPECT_EQ(RutaCompleta(QStringLiteral("/srv/datos")), QStringLiteral("/srv/datos/"));
    // A name with an extension is a file under the program folder, with no slash added.
    EXPECT_EQ(RutaCompleta(QStringLiteral("rep.rpt")), base + QStringLiteral("rep.rpt"));
    // A network path that names a file is returned unchanged.
    EXPECT_EQ(RutaCompleta(QStringLiteral("\\\\srv\\share\\a.txt")), QStringLiteral("\\\\srv\\share\\a.txt"));
    // A leading dot is not read as an extension, so ".oculta" is treated as a folder.
    EXPECT_EQ(RutaCompleta(QStringLiteral(".oculta")), base + QStringLiteral(".oculta/"));
}

TEST(UtilRutas, AbrirDocumentoPasaLaRutaEnteraYElEstilo)
{
    QString abierto;
    int estilo = 0;
    // The lambda records the last target and show style handed to the opener while `apertura` is
    // alive.
    auto apertura = testsupport::aperturas([&](const QString &d, int s) {
        abierto = d;
        estilo = s;
    });
    // The blank in the path must reach the opener intact. The boolean picks the style: false gives
    // kShowNormal and true gives kShowMinimized.
    AbrirDocumento(QStringLiteral("/tmp/mi archivo.pdf"), false);
    EXPECT_EQ(abierto, QStringLiteral("/tmp/mi archivo.pdf"));
    EXPECT_EQ(estilo, platform::kShowNormal);
    AbrirDocumento(QStringLiteral("https://x.example/"), true);
    EXPECT_EQ(estilo, platform::kShowMinimized);
}

TEST(UtilTextos, ValorLogico)
{
    // A named variable is used so the write-back into the argument can be seen: an empty text with
    // the flag true is set to "0".
    QString vacio;
    EXPECT_FALSE(ValorLogico(vacio, true));
    EXPECT_EQ(vacio, QStringLiteral("0"));
    EXPECT_FALSE(ValorLogico(QString(), false));
    // "si" and "-1" are true whatever the flag. Other text such as "x" follows the flag, while
    // "falso" is false even with the flag true.
    EXPECT_TRUE(ValorLogico(QStringLiteral("si"), true));
    EXPECT_TRUE(ValorLogico(QStringLiteral("si"), false));
    EXPECT_TRUE(ValorLogico(QStringLiteral("x"), true));
    EXPECT_FALSE(ValorLogico(QStringLiteral("x"), false));
    EXPECT_FALSE(ValorLogico(QStringLiteral("falso"), true));
    EXPECT_TRUE(ValorLogico(QStringLiteral("-1"), false));
}

TEST(UtilTextos, SepararCadena)
{
    struct Caso {
        QString texto;
        QStringList piezas;
    };
    const QList<Caso> casos = {
        {QStringLiteral("a,b"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QString(), {QString()}},
        {QStringLiteral("a,,b"), {QStringLiteral("a"), QString(), QStringLiteral("b"), QString()}},
        {QStringLiteral("1,2,"), {QStringLiteral("1"), QStringLiteral("2"), QString()}},
    };
    for (const Caso &c : casos) {
        QString t = c.texto;
        // The list is pre-filled so that each case proves SepararCadena replaces the list instead
        // of appending to it.
        QStringList piezas{QStringLiteral("viejo")};
        SepararCadena(t, QStringLiteral(","), piezas);
        // The expectations show that every result ends with one empty piece after the last
        // separator. Empty text gives a single empty piece, and empty pieces between separators
        // are kept.
        EXPECT_EQ(piezas, c.piezas) << c.texto.toStdString();
        // The source text is consumed to empty.
        EXPECT_TRUE(t.isEmpty());
    }
}

TEST(UtilNumeros, FmtMonedaSegunRegion)
{
    // With a negative decimal count, text that is not a number is returned as it is. With a
    // positive count, as at the end of this block, it throws instead.
    EXPECT_EQ(FmtMoneda(QStringLiteral("no es numero"), -3, true, 0), QStringLiteral("no es numero"));
    {
        LocaleFijo l(QLocale(QLocale::Spanish, QLocale::Argentina));
        // In the Argentine region the decimal mark is ',' and the grouping mark is '.'. The third
        // argument turns grouping on.
        EXPECT_EQ(FmtMoneda(QStringLiteral("1234,5"), 2, true, 0), QStringLiteral("1.234,50"));
        EXPECT_EQ(FmtMoneda(QStringLiteral("1234,5"), 2, false, 0), QStringLiteral("1234,50"));
        // A negative count rounds to a whole number, half to even: 2,5 gives 2 and 3,5 gives 4.
        // Empty text counts as 0.
        EXPECT_EQ(FmtMoneda(QStringLiteral("2,5"), -2, false, 0), QStringLiteral("2"));
        EXPECT_EQ(FmtMoneda(QStringLiteral("3,5"), -2, false, 0), QStringLiteral("4"));
        EXPECT_EQ(FmtMoneda(QString(), -2, false, 0), QStringLiteral("0"));
        // Halves round to even here too: 1,005 keeps 1,00 because the last kept digit, 0, is even.
        EXPECT_EQ(FmtMoneda(QStringLiteral("1,005"), 2, false, 0), QStringLiteral("1,00"));
        // The last argument pads on the left to a width. A width of 10 turns "7,00" into six
        // blanks plus the text, but a width of 40 yields only 25 characters.
        EXPECT_EQ(FmtMoneda(QStringLiteral("7"), 2, false, 40).size(), 25);
        EXPECT_EQ(FmtMoneda(QStringLiteral("7"), 2, false, 10), QStringLiteral("      7,00"));
        EXPECT_EQ(SeparadorDecimal(), QStringLiteral(","));
        // With a count of -1 the number of decimals comes from the global CantidadDecimales: "3"
        // gives three places, and a blank value falls back to two. The value stays set for later
        // code.
        CantidadDecimales = QStringLiteral("3");
        EXPECT_EQ(FmtMoneda(QStringLiteral("1,5"), -1, false, 0), QStringLiteral("1,500"));
        CantidadDecimales = QStringLiteral(" ");
        EXPECT_EQ(FmtMoneda(QStringLiteral("1,5"), -1, false, 0), QStringLiteral("1,50"));
        EXPECT_THROW(FmtMoneda(QStringLiteral("abc"), 2, false, 0), std::invalid_argument);
    }
    {
        LocaleFijo l(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(FmtMoneda(QStringLiteral("1234.5"), 2, true, 0), QStringLiteral("1,234.50"));
        EXPECT_EQ(SeparadorDecimal(), QStringLiteral("."));
    }
}

// Amounts at the ends of what an amount holds are written digit for digit
// (through a double the last digits were lost: ...999,99 gave ...999,98 and
// 922.337.203.685.477,58 gave ...,63).
TEST(UtilNumeros, FmtMonedaEscribeCadaDigitoDelImporte)
{
    LocaleFijo l(QLocale(QLocale::Spanish, QLocale::Argentina));
    struct Caso {
        const char *importe;
        int decimales;
        bool miles;
        const char *esperado;
    };
    const Caso casos[] = {
        {"99999999999999,99", 2, true, "99.999.999.999.999,99"},
        {"99999999999999,99", 2, false, "99999999999999,99"},
        {"922337203685477,58", 2, true, "922.337.203.685.477,58"},
        {"-922337203685477,58", 2, true, "-922.337.203.685.477,58"},
        {"922337203685477,5807", 4, false, "922337203685477,5807"},
        {"-922337203685477,5807", 4, true, "-922.337.203.685.477,5807"},
        {"99999999999999,5", -2, true, "100.000.000.000.000"},
        {"0,125", 2, false, "0,12"},
        {"-0,001", 2, false, "0,00"},
        {"1,5", 6, false, "1,500000"},
        {"12345678,9", 2, true, "12.345.678,90"},
    };
    for (const Caso &c : casos) {
        EXPECT_EQ(FmtMoneda(QString::fromUtf8(c.importe), c.decimales, c.miles, 0), QString::fromUtf8(c.esperado))
            << c.importe;
        // The same cases go through the Currency overload built with fromText, so the text form
        // and the Currency form must agree digit for digit.
        EXPECT_EQ(FmtMoneda(platform::Currency::fromText(QString::fromUtf8(c.importe)), c.decimales, c.miles, 0),
                  QString::fromUtf8(c.esperado))
            << c.importe;
    }
    // fromUnits(12345) prints as 1,2345, so one unit is a ten-thousandth. With -3 all four places
    // are shown, unrounded.
    EXPECT_EQ(FmtMoneda(platform::Currency::fromUnits(12345), -3, false, 0), QStringLiteral("1,2345"));
    // -10000 units is -1,00, padded on the left to 12 characters with the sign kept next to the
    // digits.
    EXPECT_EQ(FmtMoneda(platform::Currency::fromUnits(-10000), 2, false, 12), QStringLiteral("       -1,00"));
}

TEST(UtilNumeros, FormatoNroAS400)
{
    LocaleFijo l(QLocale(QLocale::Spanish, QLocale::Argentina));
    // The integer part is zero-padded to the second argument's width, and the decimals follow with
    // no mark. For example, 12,5 with 5 and 2 gives 00012 + 50 = "0001250".
    EXPECT_EQ(FormatoNroAS400(QStringLiteral("12,5"), 5, 2), QStringLiteral("0001250"));
    EXPECT_EQ(FormatoNroAS400(QStringLiteral("7"), 3, 2), QStringLiteral("00700"));
    // An integer part wider than asked is kept whole, not cut.
    EXPECT_EQ(FormatoNroAS400(QStringLiteral("123456"), 3, 0), QStringLiteral("123456"));
    // The sign goes ahead of the zero padding.
    EXPECT_EQ(FormatoNroAS400(QStringLiteral("-7"), 3, 0), QStringLiteral("-007"));
    // Extra decimals are cut, not rounded: 1,23456 to three places gives 01 + 234 and not 235.
    EXPECT_EQ(FormatoNroAS400(QStringLiteral("1,23456"), 2, 3), QStringLiteral("01234"));
}

TEST(UtilNumeros, ValorNumerico)
{
    // Leading blanks are skipped and reading stops at the first character that cannot continue a
    // number.
    EXPECT_EQ(ValorNumerico(QStringLiteral(" 12abc")), 12.0);
    EXPECT_EQ(ValorNumerico(QStringLiteral("-1.5x")), -1.5);
    // Text that does not start with a number, like empty text, gives 0.
    EXPECT_EQ(ValorNumerico(QStringLiteral("x1")), 0.0);
    EXPECT_EQ(ValorNumerico(QString()), 0.0);
}

TEST(UtilFechas, HorasMinutos)
{
    qint32 h = -1, m = -1;
    // With ':' the minutes become hh:mm, and the hour and minute parts are also written to h and
    // m.
    EXPECT_EQ(FormatoHorasMinutosCon(0, h, m, QStringLiteral(":")), QStringLiteral("00:00"));
    EXPECT_EQ(h, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(FormatoHorasMinutosCon(5, h, m, QStringLiteral(":")), QStringLiteral("00:05"));
    EXPECT_EQ(FormatoHorasMinutosCon(125, h, m, QStringLiteral(":")), QStringLiteral("02:05"));
    // Hours are not wrapped at 24: 6000 minutes gives "100:00".
    EXPECT_EQ(FormatoHorasMinutosCon(6000, h, m, QStringLiteral(":")), QStringLiteral("100:00"));
    h = m = -9;
    // With '.' the minutes become a fraction of an hour: 90 gives "1.50". 30 gives ".50" with no
    // leading zero, and h is left as it was.
    EXPECT_EQ(FormatoHorasMinutosCon(90, h, m, QStringLiteral(".")), QStringLiteral("1.50"));
    EXPECT_EQ(FormatoHorasMinutosCon(30, h, m, QStringLiteral(".")), QStringLiteral(".50"));
    EXPECT_EQ(h, -9);
    EXPECT_EQ(FormatoFechaHora(), QStringLiteral("dd/MM/yy hh:mm"));
}

TEST(UtilFechas, DiasDelMes)
{
    // Month and year are given as text. The year decides February: 2024 gives 29 and 2023 gives
    // 28.
    EXPECT_EQ(DiasDelMes(QStringLiteral("2"), QStringLiteral("2024")), 29);
    EXPECT_EQ(DiasDelMes(QStringLiteral("2"), QStringLiteral("2023")), 28);
    EXPECT_EQ(DiasDelMes(QStringLiteral("12"), QStringLiteral("2023")), 31);
    // A month past 12 gives 31 rather than an error, while a month that is not a number throws
    // std::invalid_argument.
    EXPECT_EQ(DiasDelMes(QStringLiteral("13"), QStringLiteral("2023")), 31);
    EXPECT_THROW(DiasDelMes(QStringLiteral("x"), QStringLiteral("2023")), std::invalid_argument);
}

} // namespace
