// Rich text as the document reports print it: the runs of a task's or a
// diary entry's RTF (paragraphs, bold, italic, underline, escapes), the
// tables and other destinations left out.
#include "RtfText.h"

#include <gtest/gtest.h>

using reportengine::RtfRun;

namespace {

// The runs written compactly: "[b]" bold, "[i]" italic, "[u]" underlined,
// "|" between runs.
QString resumen(const QVector<RtfRun> &runs)
{
    QStringList partes;
    // Tags always come in the order bold, italic, underline, before the text, so a bold italic run
    // reads "[b][i]texto".
    for (const RtfRun &r : runs)
        partes << QString(r.bold ? QStringLiteral("[b]") : QString()) + (r.italic ? QStringLiteral("[i]") : QString())
                + (r.underline ? QStringLiteral("[u]") : QString()) + r.text;
    return partes.join(QLatin1Char('|'));
}

} // namespace

TEST(TextoEnriquecido, ParrafosEstilosYEscapes)
{
    const struct {
        const char *nombre;
        const char *rtf;
        const char *runs;
    } casos[] = {
        {"la tarea de la orden de trabajo de la base demo",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}{\\f3 Courier;}}\\f3\\fs20 Revisi\\'f3n de la instalaci\\'f3n "
         "el\\'e9ctrica\\par}",
         "Revisión de la instalación eléctrica"},
        {"escapes ya convertidos por la preparación",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Revisión eléctrica\\par}", "Revisión eléctrica"},
        {"párrafos, negrita y subrayado",
         "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0 Tablero: \\b principal\\b0 "
         "\\par\\ul cambio\\ulnone  de t\\'e9rmica\\par\\i fin\\i0}",
         "Tablero: |[b]principal|\n|[u]cambio| de térmica\n|[i]fin"},
        {"grupo con su propio estilo", "{\\rtf1 a {\\b negrita} b}", "a |[b]negrita| b"},
        {"unicode con su carácter de reemplazo", "{\\rtf1\\ansi \\u8364?uro y \\uc0\\u241 and\\'fa}", "€uro y ñandú"},
        {"Windows-1252 fuera de Latin-1", "{\\rtf1\\ansi \\'80 \\'93cita\\'94}", "€ “cita”"},
        {"símbolos escapados", "{\\rtf1 \\{llaves\\} y \\\\barra\\~fin\\line otra}", "{llaves} y \\barra fin\notra"},
        {"destinos desconocidos y de información omitidos",
         "{\\rtf1{\\*\\generator Riched20 10.0;}{\\info{\\author Ana}}{\\stylesheet{\\s0 Normal;}}texto\\par\\par}",
         "texto"},
        {"saltos de línea del archivo no son texto", "{\\rtf1\\ansi Tendido\r\n Se usó caño}", "Tendido Se usó caño"},
        {"texto plano", "Cinta aislante {10 m}", "Cinta aislante {10 m}"},
        {"vacío", "", ""},
    };
    // The trace names the case, so a failing comparison shows which RTF it came from.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(resumen(reportengine::rtfRuns(QString::fromUtf8(c.rtf))), QString::fromUtf8(c.runs));
    }
}

TEST(TextoEnriquecido, TextoPlanoYDeteccion)
{
    // The plain text joins the runs' texts without their styles; the space after "\b" ends the
    // control word, so "a" and "b" join as "ab".
    EXPECT_EQ(reportengine::rtfPlainText(QStringLiteral("{\\rtf1\\ansi a\\b b\\b0\\par c}")), QStringLiteral("ab\nc"));
    // Leading spaces and an upper-case "\RTF1" are still RTF, but a brace without "\rtf" is not.
    EXPECT_TRUE(reportengine::isRtfText(QStringLiteral("  {\\RTF1\\ansi x}")));
    EXPECT_FALSE(reportengine::isRtfText(QStringLiteral("{texto}")));
    // An unfinished document keeps what it holds.
    EXPECT_EQ(reportengine::rtfPlainText(QStringLiteral("{\\rtf1\\ansi abc \\'e")), QStringLiteral("abc"));
}
