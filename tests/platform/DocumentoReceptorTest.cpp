// The receiver of a document as the tax agency's QR and the page name it:
// what the document stored, its number read by its kind.
#include "DocumentoReceptor.h"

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
        {"pasaporte", "94", "AAB123456", "", 94, "123456", "Pasaporte: AAB123456", true},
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
