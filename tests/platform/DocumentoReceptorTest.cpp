// The receiver of a document as the tax agency's QR and the page name it:
// what the document stored, its number read by its kind.
#include "DocumentoReceptor.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using platform::leerReceptor;

// A kind of document by its code or its name, in any letter case and with
// blanks around; an empty, unknown or out-of-table kind has none.
TEST(DocumentoReceptor, CodigoDeCadaTipo)
{
    const std::pair<const char *, int> casos[] = {
        {"80", 80},   {" 96 ", 96},      {"86", 86}, {"99", 99},   {"CUIT", 80}, {"dni", 96},
        {"CUIL", 86}, {"PASAPORTE", 94}, {"", -1},   {"OTRO", -1}, {"1234", -1},
    };
    for (const auto &[tipo, codigo] : casos)
        EXPECT_EQ(platform::codigoTipoDocumento(QString::fromLatin1(tipo)), codigo) << tipo;
}

TEST(DocumentoReceptor, DigitoVerificadorDeLaCuit)
{
    const struct {
        const char *digitos;
        bool valida;
    } casos[] = {
        {"20123456786", true},   // weighted sum 148, remainder 5: 6
        {"20123456787", false},  // the same with another last digit
        {"33693450239", true},   // remainder 2: 9
        {"30712345671", true},   // remainder 10: 1
        {"30608881553", true},   //
        {"30608881550", false},  //
        {"30000000049", false},  // remainder 1: the digit would be 10, no number has it
        {"3060888155", false},   // ten digits
        {"306088815533", false}, // twelve
        {"3060888155A", false},  {"", false},
    };
    for (const auto &c : casos)
        EXPECT_EQ(platform::esCuitValida(QString::fromLatin1(c.digitos)), c.valida) << c.digitos;
}

TEST(DocumentoReceptor, ElNumeroSeLeePorSuTipo)
{
    const struct {
        const char *caso, *tipo, *numero, *cuenta;
        int codigo;
        const char *digitos, *impreso;
        bool legible;
    } casos[] = {
        // a kind and a number
        {"CUIT", "80", "30-60888155-3", "30-57019038-1", 80, "30608881553", "CUIT: 30-60888155-3", true},
        {"CUIT por su nombre", " cuit ", " 30 60888155 3 ", "", 80, "30608881553", "CUIT: 30 60888155 3", true},
        {"CUIL", "86", "20-12345678-6", "", 86, "20123456786", "CUIL: 20-12345678-6", true},
        {"DNI de 8", "DNI", "28.456.789", "", 96, "28456789", "DNI: 28.456.789", true},
        {"DNI de 7", "96", "4.567.890", "", 96, "4567890", "DNI: 4.567.890", true},
        {"pasaporte de dígitos", "94", "12345678901", "", 94, "12345678901", "Pasaporte: 12345678901", true},
        {"tres CUIT en un texto", "80", "30-60888155-0 / 20-12345678-6 / 27-11111111-2", "30-57019038-1", 99, "0",
         "CUIT: 30-60888155-0 / 20-12345678-6 / 27-11111111-2", false},
        {"CUIT con el verificador equivocado", "CUIT", "30-60888155-0", "", 99, "0", "CUIT: 30-60888155-0", false},
        {"DNI de 9", "DNI", "284.567.891", "", 99, "0", "DNI: 284.567.891", false},
        {"DNI de 6", "DNI", "456.789", "", 99, "0", "DNI: 456.789", false},
        {"tipo desconocido", "XX", "123", "30-57019038-1", 99, "0", "XX: 123", false},
        // the unidentified receiver
        {"99 con 0, la cuenta con CUIT", "99", "0", "30-57019038-1", 99, "0", "", true},
        {"96 con 0, la cuenta con CUIT", "96", "0", "30-57019038-1", 99, "0", "", true},
        {"CUIT sin número", "80", "", "30-57019038-1", 99, "0", "", true},
        {"99 con un número", "99", "20-12345678-6", "", 99, "0", "", true},
        {"consumidor final", "Consumidor Final", "", "", 99, "0", "", true},
        // a number without a kind, by its shape
        {"sin tipo, CUIL", "", "20-12345678-6", "30-57019038-1", 86, "20123456786", "CUIL: 20-12345678-6", true},
        {"sin tipo, CUIL de mujer", "", "27-11111111-7", "", 86, "27111111117", "CUIL: 27-11111111-7", true},
        {"sin tipo, CUIT", "", "30-60888155-3", "", 80, "30608881553", "CUIT: 30-60888155-3", true},
        {"sin tipo, DNI", " ", "28456789", "", 96, "28456789", "DNI: 28456789", true},
        {"sin tipo, nada legible", "", "20-12345678-7", "", 99, "0", "Documento: 20-12345678-7", false},
        // neither: the account's CUIT
        {"la CUIT de la cuenta", "", "", " 30-57019038-1 ", 80, "30570190381", "CUIT: 30-57019038-1", true},
        {"la cuenta con ceros", "", "000", "30-57019038-1", 80, "30570190381", "CUIT: 30-57019038-1", true},
        {"la cuenta sin CUIT", "", "", "", 99, "0", "", true},
        {"la cuenta con una CUIT que no es", "", "", "30-57019038-4", 99, "0", "CUIT: 30-57019038-4", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const platform::ReceptorDocumento r =
            leerReceptor(QString::fromUtf8(c.tipo), QString::fromUtf8(c.numero), QString::fromUtf8(c.cuenta));
        EXPECT_EQ(r.codigo, c.codigo);
        EXPECT_EQ(r.numero, QString::fromLatin1(c.digitos));
        EXPECT_EQ(r.impreso, QString::fromUtf8(c.impreso));
        EXPECT_EQ(r.legible(), c.legible) << r.problema.toStdString();
    }
}

// A number is the text stored, letters and all: one that holds letters is no
// number of digits, whatever its kind and the document's letter. It prints
// as stored, the operator is told why, and the QR carries the unidentified
// receiver (the digits left once its letters are dropped would name another
// document: AB1234567 is not the DNI 1234567, AB123456 not the passport
// 123456). A kind that names no one (99) prints nothing, letters or not.
TEST(DocumentoReceptor, UnNumeroConLetrasNoSeLeePorSusDigitos)
{
    const struct {
        const char *tipo, *numero, *letra, *impreso, *problema; // problema "" when it reads
    } casos[] = {
        // letters only
        {"", "ABCDEF", "B", "Documento: ABCDEF",
         "tiene como receptor el número ABCDEF sin tipo de documento, que lleva letras y no se lee como CUIT, CUIL "
         "(11 dígitos con su dígito verificador) ni DNI (7 u 8 dígitos)"},
        {"", "ABCDEF", "A", "Documento: ABCDEF",
         "tiene como receptor el número ABCDEF sin tipo de documento, que lleva letras y no se lee como la CUIT (11 "
         "dígitos con su dígito verificador) que identifica al receptor de un comprobante A"},
        {"94", "ABCDEF", "E", "Pasaporte: ABCDEF",
         "tiene como receptor Pasaporte ABCDEF, que lleva letras y no es un número de Pasaporte (hasta 20 dígitos)"},
        {"96", "ABCDEF", "C", "DNI: ABCDEF",
         "tiene como receptor DNI ABCDEF, que lleva letras y no es un número de DNI (7 u 8 dígitos)"},
        // letters and digits
        {"", "AB1234567", "B", "Documento: AB1234567",
         "tiene como receptor el número AB1234567 sin tipo de documento, que lleva letras y no se lee como CUIT, CUIL "
         "(11 dígitos con su dígito verificador) ni DNI (7 u 8 dígitos)"},
        {"", "AB1234567", "M", "Documento: AB1234567",
         "tiene como receptor el número AB1234567 sin tipo de documento, que lleva letras y no se lee como la CUIT "
         "(11 dígitos con su dígito verificador) que identifica al receptor de un comprobante M"},
        {"94", "AB123456", "E", "Pasaporte: AB123456",
         "tiene como receptor Pasaporte AB123456, que lleva letras y no es un número de Pasaporte (hasta 20 "
         "dígitos)"},
        {"Pasaporte", "aab123456", "B", "Pasaporte: aab123456",
         "tiene como receptor Pasaporte aab123456, que lleva letras y no es un número de Pasaporte (hasta 20 "
         "dígitos)"},
        {"80", "30-60888155-3 A", "A", "CUIT: 30-60888155-3 A",
         "tiene como receptor CUIT 30-60888155-3 A, que lleva letras y no es un número de CUIT (11 dígitos con su "
         "dígito verificador)"},
        {"86", "CUIL 20-12345678-6", "B", "CUIL: CUIL 20-12345678-6",
         "tiene como receptor CUIL CUIL 20-12345678-6, que lleva letras y no es un número de CUIL (11 dígitos con "
         "su dígito verificador)"},
        {"87", "X20123456786", "B", "CDI: X20123456786",
         "tiene como receptor CDI X20123456786, que lleva letras y no es un número de CDI (11 dígitos con su dígito "
         "verificador)"},
        {"89", "LE4567890", "C", "LE: LE4567890",
         "tiene como receptor LE LE4567890, que lleva letras y no es un número de LE (hasta 20 dígitos)"},
        {"90", "4.567.890 bis", "C", "LC: 4.567.890 bis",
         "tiene como receptor LC 4.567.890 bis, que lleva letras y no es un número de LC (hasta 20 dígitos)"},
        {"91", "UY-1234567K", "E", "CI Extranjera: UY-1234567K",
         "tiene como receptor CI Extranjera UY-1234567K, que lleva letras y no es un número de CI Extranjera (hasta "
         "20 dígitos)"},
        {"96", "M28456789", "B", "DNI: M28456789",
         "tiene como receptor DNI M28456789, que lleva letras y no es un número de DNI (7 u 8 dígitos)"},
        {"99", "AB1234567", "B", "", ""},
        {"99", "ABCDEF", "A", "",
         "no tiene la CUIT de su receptor (tipo de documento 99 y número ABCDEF), que identifica al receptor de un "
         "comprobante A"},
        // the same kinds with digits only read by their kind
        {"89", "4567890", "C", "LE: 4567890", ""},
        {"90", "4.567.890", "C", "LC: 4.567.890", ""},
        {"91", "1234567", "E", "CI Extranjera: 1234567", ""},
        {"87", "20-12345678-6", "B", "CDI: 20-12345678-6", ""},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.numero + " " + c.letra);
        const platform::ReceptorDocumento r =
            leerReceptor(QString::fromUtf8(c.tipo), QString::fromUtf8(c.numero), QStringLiteral("30-57019038-1"),
                         QString::fromLatin1(c.letra));
        const QString problema = QString::fromUtf8(c.problema);
        EXPECT_EQ(r.impreso, QString::fromUtf8(c.impreso));
        EXPECT_EQ(r.problema, problema);
        if (!problema.isEmpty() || r.impreso.isEmpty()) {
            EXPECT_EQ(r.codigo, 99);
            EXPECT_EQ(r.numero, QStringLiteral("0"));
        } else {
            EXPECT_NE(r.codigo, 99);
            EXPECT_EQ(r.numero, QString(QString::fromUtf8(c.numero)).remove(QRegularExpression(QStringLiteral("\\D"))));
        }
    }
}

// The receiver of an A or M document is a registered taxpayer: a number
// stored without a kind is read as its CUIT, never as a CUIL or a DNI by
// its shape; the other letters read it by its shape. A kind stored is read
// as such on every letter.
TEST(DocumentoReceptor, SinTipoEnUnComprobanteAoMEsUnaCuit)
{
    const struct {
        const char *tipo, *numero, *letra;
        int codigo;
        const char *impreso;
    } casos[] = {
        {"", "20-12345678-6", "A", 80, "CUIT: 20-12345678-6"},
        {"", "20-12345678-6", "m", 80, "CUIT: 20-12345678-6"},
        {"", "20-12345678-6", "B", 86, "CUIL: 20-12345678-6"},
        {"", "20-12345678-6", "C", 86, "CUIL: 20-12345678-6"},
        {"", "20-12345678-6", "E", 86, "CUIL: 20-12345678-6"},
        {"", "20-12345678-6", "", 86, "CUIL: 20-12345678-6"},
        {"", "30-60888155-3", "A", 80, "CUIT: 30-60888155-3"},
        {"", "28.456.789", "B", 96, "DNI: 28.456.789"},
        {"", "28.456.789", "A", 99, "Documento: 28.456.789"},
        {"", "20-12345678-7", "M", 99, "Documento: 20-12345678-7"},
        {"86", "20-12345678-6", "A", 86, "CUIL: 20-12345678-6"},
        {"96", "28.456.789", "A", 96, "DNI: 28.456.789"},
        // neither kind nor number: the account's CUIT on every letter
        {"", "", "A", 80, "CUIT: 30-57019038-1"},
        {"", "", "B", 80, "CUIT: 30-57019038-1"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.numero + " " + c.letra);
        const platform::ReceptorDocumento r =
            leerReceptor(QString::fromLatin1(c.tipo), QString::fromLatin1(c.numero), QStringLiteral("30-57019038-1"),
                         QString::fromLatin1(c.letra));
        EXPECT_EQ(r.codigo, c.codigo);
        EXPECT_EQ(r.impreso, QString::fromLatin1(c.impreso));
        EXPECT_EQ(r.legible(), c.codigo != 99) << r.problema.toStdString();
    }
    EXPECT_EQ(leerReceptor(QString(), QStringLiteral("28.456.789"), QString(), QStringLiteral("A")).problema,
              QStringLiteral("tiene como receptor el número 28.456.789 sin tipo de documento, que no se lee como la "
                             "CUIT (11 dígitos con su dígito verificador) que identifica al receptor de un comprobante "
                             "A"));
}

TEST(DocumentoReceptor, ElOperadorLeePorQueNoSeLee)
{
    EXPECT_EQ(leerReceptor(QStringLiteral("DNI"), QStringLiteral("284.567.891"), QString()).problema,
              QStringLiteral("tiene como receptor DNI 284.567.891, que no es un número de DNI (7 u 8 dígitos)"));
    EXPECT_EQ(leerReceptor(QStringLiteral("80"), QStringLiteral("30-60888155-0"), QString()).problema,
              QStringLiteral("tiene como receptor CUIT 30-60888155-0, que no es un número de CUIT (11 dígitos con su "
                             "dígito verificador)"));
    EXPECT_EQ(leerReceptor(QString(), QString(), QStringLiteral("30-57019038-4")).problema,
              QStringLiteral("no guarda su receptor y la CUIT de su cuenta, 30-57019038-4, no es un número de CUIT (11 "
                             "dígitos con su dígito verificador)"));
    EXPECT_EQ(leerReceptor(QStringLiteral("XX"), QStringLiteral("123"), QString()).problema,
              QStringLiteral("tiene como receptor el documento XX 123, un tipo de documento que la AFIP no tiene"));
    // The agency's codes of the kinds.
    EXPECT_EQ(platform::codigoTipoDocumento(QStringLiteral("ci extranjera")), 91);
    EXPECT_EQ(platform::codigoTipoDocumento(QStringLiteral(" 87 ")), 87);
    EXPECT_EQ(platform::codigoTipoDocumento(QStringLiteral("100")), -1);
    EXPECT_EQ(platform::codigoTipoDocumento(QString()), -1);
}

// A number holding anything but the ASCII digits and the separators " ",
// "-", ".", "/" (digits of other scripts, dashes, symbols) is no number of
// digits: printed as stored, the QR names the unidentified receiver and the
// operator is told, like a number with letters, with a kind and without one,
// on every letter. Only its ASCII digits kept, "２８４５６７８９" was no number
// at all and the account's CUIT was printed and carried instead.
TEST(DocumentoReceptor, UnNumeroConOtrosSignosNoSeLeePorSusDigitos)
{
    const QString otros = QStringLiteral("lleva signos que no son los dígitos 0 a 9 y ");
    const char *const numeros[] = {
        "２８４５６７８９",         // full-width digits
        "٢٨٤٥٦٧٨٩",                 // Arabic-Indic digits
        "۲۸۴۵۶۷۸۹",                 // Persian digits
        "२८४५६७८९",                 // Devanagari digits
        "—",                        // an em dash alone
        "28–456–789",               // en dashes
        "30−60888155−3",            // minus signs
        "28.456.789 ✓",             // a symbol
        "30_60888155_3",            // an underscore
        "28\u00a0456\u00a0789",     // no-break spaces
        "２０-１２３４５６７８-６", // a CUIL in full-width digits with ASCII dashes
        "#",
    };
    const struct {
        const char *tipo, *letra, *etiqueta;
    } tipos[] = {{"", "B", "Documento"}, {"", "A", "Documento"}, {"96", "B", "DNI"},
                 {"80", "A", "CUIT"},    {"CUIL", "C", "CUIL"},  {"94", "E", "Pasaporte"}};
    for (const char *numero : numeros)
        for (const auto &t : tipos) {
            const QString n = QString::fromUtf8(numero);
            SCOPED_TRACE(std::string(t.tipo) + " " + numero + " " + t.letra);
            const platform::ReceptorDocumento r = leerReceptor(
                QString::fromUtf8(t.tipo), n, QStringLiteral("30-57019038-1"), QString::fromLatin1(t.letra));
            EXPECT_EQ(r.impreso, QString::fromUtf8(t.etiqueta) + QStringLiteral(": ") + n);
            EXPECT_EQ(r.codigo, 99);
            EXPECT_EQ(r.numero, QStringLiteral("0"));
            EXPECT_FALSE(r.legible());
            EXPECT_TRUE(r.problema.contains(n + QStringLiteral(", que ") + otros)
                        || r.problema.contains(n + QStringLiteral(" sin tipo de documento, que ") + otros))
                << r.problema.toStdString();
        }
    EXPECT_EQ(leerReceptor(QStringLiteral("96"), QStringLiteral("２８４５６７８９"), QStringLiteral("30-57019038-1"))
                  .problema,
              QStringLiteral(
                  "tiene como receptor DNI ２８４５６７８９, que lleva signos que no son los dígitos 0 a 9 y no es "
                  "un número de DNI (7 u 8 dígitos)"));
    EXPECT_EQ(leerReceptor(QString(), QStringLiteral("—"), QStringLiteral("30-57019038-1")).problema,
              QStringLiteral("tiene como receptor el número — sin tipo de documento, que lleva signos que no son los "
                             "dígitos 0 a 9 y no se lee como CUIT, CUIL (11 dígitos con su dígito verificador) ni DNI "
                             "(7 u 8 dígitos)"));
    // Letters and signs: the letters are said.
    EXPECT_TRUE(leerReceptor(QStringLiteral("96"), QStringLiteral("２８AB"), QString())
                    .problema.contains(QStringLiteral("lleva letras y ")));
    // The usual separators alone are no number: the account's CUIT, as before.
    for (const char *vacio : {"-", " - ", "./", "0", "00-000"}) {
        const platform::ReceptorDocumento r =
            leerReceptor(QString(), QString::fromLatin1(vacio), QStringLiteral("30-57019038-1"), QStringLiteral("B"));
        EXPECT_EQ(r.codigo, 80) << vacio;
        EXPECT_EQ(r.impreso, QStringLiteral("CUIT: 30-57019038-1")) << vacio;
    }
    // An account's CUIT in other digits is no CUIT either.
    const platform::ReceptorDocumento c =
        leerReceptor(QString(), QString(), QStringLiteral("３０-５７０１９０３８-１"), QStringLiteral("B"));
    EXPECT_EQ(c.codigo, 99);
    EXPECT_EQ(c.impreso, QStringLiteral("CUIT: ３０-５７０１９０３８-１"));
    EXPECT_FALSE(c.legible());
}

// An A or M document names its receiver by its CUIT: a kind without a number
// (empty or zeros), the unidentified kind, or neither with an account without
// a CUIT, prints no receiver, carries 99 with 0 and is told; on the other
// letters it is the buyer not identified, nothing said.
TEST(DocumentoReceptor, UnComprobanteAoMSinLaCuitDeSuReceptor)
{
    const struct {
        const char *tipo, *numero, *cuenta, *problema;
    } casos[] = {
        {"80", "", "30-57019038-1", "tipo de documento 80 sin número"},
        {"80", "0", "30-57019038-1", "tipo de documento 80 y número 0"},
        {"CUIT", "00-00000000-0", "30-57019038-1", "tipo de documento CUIT y número 00-00000000-0"},
        {"96", "0", "", "tipo de documento 96 y número 0"},
        {"99", "0", "30-57019038-1", "tipo de documento 99 y número 0"},
        {"Consumidor Final", "", "", "tipo de documento Consumidor Final sin número"},
        {"", "", "", "ni el comprobante ni su cuenta la guardan"},
        {"", "0", "", "número 0 sin tipo de documento y su cuenta sin CUIT"},
    };
    for (const auto &c : casos)
        for (const char *letra : {"A", "M", "a", "B", "C", "E", ""}) {
            SCOPED_TRACE(std::string(c.tipo) + " '" + c.numero + "' " + letra);
            const platform::ReceptorDocumento r =
                leerReceptor(QString::fromUtf8(c.tipo), QString::fromLatin1(c.numero), QString::fromLatin1(c.cuenta),
                             QString::fromLatin1(letra));
            EXPECT_EQ(r.codigo, 99);
            EXPECT_EQ(r.numero, QStringLiteral("0"));
            EXPECT_EQ(r.impreso, QString());
            const QString l = QString::fromLatin1(letra).toUpper();
            if (l == QLatin1String("A") || l == QLatin1String("M"))
                EXPECT_EQ(r.problema,
                          QStringLiteral("no tiene la CUIT de su receptor (%1), que identifica al receptor "
                                         "de un comprobante %2")
                              .arg(QString::fromUtf8(c.problema), l));
            else
                EXPECT_TRUE(r.legible()) << r.problema.toStdString();
        }
}
