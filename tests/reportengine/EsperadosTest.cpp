// The comparison of output with an expected file: a difference is shown as
// its first differing lines with context, and the whole output is written
// beside the build.
#include "Esperados.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

namespace {

// SkipEmptyParts drops blank lines, so a trailing newline adds nothing and "" yields an empty
// list.
QStringList lineas(const char *texto)
{
    return QString::fromUtf8(texto).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(Esperados, TheFirstDifferenceIsShownWithItsContext)
{
    // The expected text names the 1-based line of the first difference and both line counts. It
    // then shows up to three unchanged lines on each side, with "-" for expected lines and "+" for
    // obtained lines.
    struct Caso {
        const char *nombre, *esperadas, *obtenidas, *diferencia;
    } casos[] = {
        {"iguales", "a\nb\nc", "a\nb\nc", ""},
        {"una linea cambiada", "1\n2\n3\n4\n5\n6\n7", "1\n2\n3\n4\nX\n6\n7",
         "first difference at line 5 (expected 7 lines, got 7):\n@@ -2 +2 @@\n  2\n  3\n  4\n- 5\n+ X\n  6\n  7\n"},
        {"una linea de mas", "a\nb\nc", "a\nb\nNUEVA\nc",
         "first difference at line 3 (expected 3 lines, got 4):\n@@ -1 +1 @@\n  a\n  b\n+ NUEVA\n  c\n"},
        {"faltan las ultimas", "a\nb\nc", "a",
         "first difference at line 2 (expected 3 lines, got 1):\n@@ -1 +1 @@\n  a\n- b\n- c\n"},
    };
    for (const Caso &c : casos) {
        // Labels any failure with the name of the case.
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(testsupport::primeraDiferencia(lineas(c.esperadas), lineas(c.obtenidas)), c.diferencia);
    }
}

TEST(Esperados, AFailingComparisonWritesTheOutputBesideTheBuild)
{
    QTemporaryDir dir;
    const QString esperado = dir.filePath(QStringLiteral("esperado.txt"));
    ASSERT_TRUE(testsupport::writeAll(esperado, "Total 10,00\nFin\n"));
    // Passes only if exactly one non-fatal failure occurs and its message contains the expected
    // line marked as removed.
    EXPECT_NONFATAL_FAILURE(testsupport::compararConArchivo(esperado, lineas("Total 12,00\nFin")), "- Total 10,00");
    const QString obtenido = testsupport::rutaDeLoObtenido(esperado);
    EXPECT_TRUE(obtenido.startsWith(QStringLiteral(RP_BINARY_DIR "/esperados-actuales/")));
    // The written output ends in a newline even though the compared lines had none.
    EXPECT_EQ(testsupport::readAll(obtenido), QByteArray("Total 12,00\nFin\n"));
}

} // namespace
