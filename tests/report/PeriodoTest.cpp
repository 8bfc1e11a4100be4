// The request's period as a value: read once from the two date boxes (the
// window's check, with its refusals), kept in the state, and the only thing
// the builders read of the dates.
#include "DateText.h"
#include "MsgBox.h"
#include "Periodo.h"
#include "RankingFormulas.h"

#include <functional>
#include <gtest/gtest.h>

using namespace ranking;

namespace {

// Refusal templates: %1 is the box's label and %2 its text with surrounding blanks removed, so "
// 31/02/2024 " is quoted as "31/02/2024".
const QString kNoEsFecha =
    QStringLiteral("%1: \"%2\" no es una fecha válida.\r\nEscríbala como dd/mm/aaaa, por ejemplo 31/01/2024.");
const QString kAnterior = QStringLiteral("%1: \"%2\" es anterior al 01/01/1753.\r\nLa base de datos "
                                         "guarda fechas desde el 01/01/1753 hasta el 31/12/9999.");

// One row of the period reader: the two box texts, then the period, notice, refused box index and
// text-selection flag expected back.
struct FilaLectura {
    const char *nombre;
    QString desde, hasta;
    QDate dia1, dia2; // the period read (null: no bound)
    QString aviso;    // empty: accepted
    int caja;         // refused box
    bool seleccionar; // its text selected
};

void PrintTo(const FilaLectura &f, std::ostream *os)
{
    *os << f.nombre;
}

class LeerPeriodoTest : public ::testing::TestWithParam<FilaLectura> {};

TEST_P(LeerPeriodoTest, ReadsOnceOrRefuses)
{
    const FilaLectura &f = GetParam();
    // LeerPeriodo is called once per row; valido() must agree with an empty notice, and in every
    // row, accepted or refused, the period must not be marked unreadable.
    const LecturaPeriodo l = LeerPeriodo(f.desde, f.hasta);
    EXPECT_EQ(l.aviso, f.aviso);
    EXPECT_EQ(l.valido(), f.aviso.isEmpty());
    EXPECT_EQ(l.cajaRechazada, f.caja);
    EXPECT_EQ(l.seleccionarTexto, f.seleccionar);
    EXPECT_EQ(l.periodo.desde, f.dia1);
    EXPECT_EQ(l.periodo.hasta, f.dia2);
    EXPECT_FALSE(l.periodo.ilegible);
}

// Readable forms include missing zeros, blanks, tabs, dashes, two-digit years ("\t5-4-24" is 5
// April 2024) and eight bare digits as ddmmyyyy. An inverted pair keeps both dates but refuses box
// 0 without selecting text. An impossible or pre-1753 date refuses its own box (0 from, 1 to) and
// selects its text; a refused from box leaves both bounds null, a refused to box keeps the from
// date already read. 01/01/1753 and 31/12/9999 are both accepted.
INSTANTIATE_TEST_SUITE_P(
    Filas, LeerPeriodoTest,
    ::testing::Values(
        FilaLectura{"dd_mm_aaaa", "01/03/2024", "31/03/2024", QDate(2024, 3, 1), QDate(2024, 3, 31), "", -1, false},
        FilaLectura{"sin_ceros_y_con_blancos", " 1/3/2024 ", "\t5-4-24", QDate(2024, 3, 1), QDate(2024, 4, 5), "", -1,
                    false},
        FilaLectura{"ocho_digitos", "01032024", "31032024", QDate(2024, 3, 1), QDate(2024, 3, 31), "", -1, false},
        FilaLectura{"ambas_en_blanco", "", "   ", QDate(), QDate(), "", -1, false},
        FilaLectura{"solo_hasta", "", "31/12/2024", QDate(), QDate(2024, 12, 31), "", -1, false},
        FilaLectura{"solo_desde", "01/01/2024", "", QDate(2024, 1, 1), QDate(), "", -1, false},
        FilaLectura{"el_mismo_dia", "15/05/2024", "15/05/2024", QDate(2024, 5, 15), QDate(2024, 5, 15), "", -1, false},
        FilaLectura{"invertidas", "10/03/2024", "01/03/2024", QDate(2024, 3, 10), QDate(2024, 3, 1),
                    "La fecha desde (10/03/2024) es posterior a la fecha hasta (01/03/2024).", 0, false},
        FilaLectura{"desde_no_existe", " 31/02/2024 ", "31/03/2024", QDate(), QDate(),
                    kNoEsFecha.arg("Fecha desde", "31/02/2024"), 0, true},
        FilaLectura{"hasta_no_existe", "01/01/2024", "10/13/2024", QDate(2024, 1, 1), QDate(),
                    kNoEsFecha.arg("Fecha hasta", "10/13/2024"), 1, true},
        FilaLectura{"texto", "marzo", "", QDate(), QDate(), kNoEsFecha.arg("Fecha desde", "marzo"), 0, true},
        FilaLectura{"primer_dia_que_guarda_la_base", "01/01/1753", "31/12/9999", QDate(1753, 1, 1), QDate(9999, 12, 31),
                    "", -1, false},
        FilaLectura{"antes_de_1753", "31/12/1752", "31/12/2024", QDate(), QDate(),
                    kAnterior.arg("Fecha desde", "31/12/1752"), 0, true},
        FilaLectura{"hasta_antes_de_1753", "", "01/01/0500", QDate(), QDate(),
                    kAnterior.arg("Fecha hasta", "01/01/0500"), 1, true}),
    [](const ::testing::TestParamInfo<FilaLectura> &i) { return std::string(i.param.nombre); });

TEST(PeriodoDeTextos, BlankIsNoBoundAndAnythingElseMustRead)
{
    // Blank and whitespace-only texts are no bound, so two blanks give a default Periodo.
    EXPECT_EQ(PeriodoDeTextos(QString(), QStringLiteral("  ")), Periodo{});
    EXPECT_EQ(PeriodoDeTextos(QStringLiteral(" 1/3/2024"), QStringLiteral("31/03/24")),
              (Periodo{QDate(2024, 3, 1), QDate(2024, 3, 31), false}));
    // A string of one NUL character also reads as no bound, and an ISO yyyy-MM-dd text is accepted
    // here.
    EXPECT_EQ(PeriodoDeTextos(QString(QChar(0)), QStringLiteral("2024-03-31")),
              (Periodo{QDate(), QDate(2024, 3, 31), false}));
    // Unreadable text does not stop PeriodoDeTextos: it flags ilegible, keeps the readable bound
    // and leaves the other one null.
    const Periodo malo = PeriodoDeTextos(QStringLiteral("01/03/2024"), QStringLiteral("marzo"));
    EXPECT_TRUE(malo.ilegible);
    EXPECT_EQ(malo.desde, QDate(2024, 3, 1));
    EXPECT_FALSE(malo.hasta.isValid());
}

// Fixed today and fiscal-year end keep every default derived from them stable; option 0 is forced
// before the preparation runs, so a row can still change it.
RankingState estado(const std::function<void(RankingState &)> &p)
{
    RankingState s;
    s.hoy = QDate(2024, 6, 15);
    s.finEjercicio = QDate(2024, 12, 31);
    s.OptTipoRep = {};
    s.OptTipoRep[0] = true;
    p(s);
    return s;
}

// Both boxes go through setCampo, which is what drops a stored period, as the next test shows.
void fechas(RankingState &s, const QString &d, const QString &h)
{
    s.setCampo(QStringLiteral("FECHA_DESDE"), d);
    s.setCampo(QStringLiteral("FECHA_HASTA"), h);
}

TEST(PeriodoDelEstado, SetOnceAndDroppedWhenABoxChanges)
{
    // The period starts unset: PeriodoDe reads it from the boxes on demand until NormalizarFechas
    // stores it.
    RankingState s = estado([](RankingState &s) { fechas(s, QStringLiteral(" 1/3/2024"), QString()); });
    EXPECT_FALSE(s.periodo.has_value());
    EXPECT_EQ(PeriodoDe(s), (Periodo{QDate(2024, 3, 1), QDate(), false}));

    // NormalizarFechas stores the period and writes the boxes back as dd/MM/yyyy, so " 1/3/2024"
    // becomes "01/03/2024" while the blank to box stays empty.
    NormalizarFechas(s);
    ASSERT_TRUE(s.periodo.has_value());
    EXPECT_EQ(*s.periodo, (Periodo{QDate(2024, 3, 1), QDate(), false}));
    EXPECT_EQ(s.campo(QStringLiteral("FECHA_DESDE")), QStringLiteral("01/03/2024"));
    EXPECT_EQ(s.campo(QStringLiteral("FECHA_HASTA")), QString());

    // Set, the value is what counts, whatever another box holds.
    s.setCampo(QStringLiteral("TITULO"), QStringLiteral("x"));
    EXPECT_TRUE(s.periodo.has_value());
    // Text written straight into the box bypasses setCampo, so the stored period survives and "zz"
    // is never read: hasta stays null.
    s.txtfields[s.indiceCaja(QStringLiteral("FECHA_HASTA"))].Text = QStringLiteral("zz");
    EXPECT_EQ(PeriodoDe(s).hasta, QDate());

    // A date box written again drops it: the boxes are read anew.
    s.setCampo(QStringLiteral("fecha_hasta"), QStringLiteral("31/03/2024"));
    // The box name is matched without regard to case, and rewriting a date box clears the stored
    // period, so the next PeriodoDe reads both boxes again.
    EXPECT_FALSE(s.periodo.has_value());
    EXPECT_EQ(PeriodoDe(s), (Periodo{QDate(2024, 3, 1), QDate(2024, 3, 31), false}));
}

TEST(PeriodoDelEstado, NormalizarFechasWritesTheBoxesFromTheValue)
{
    RankingState s = estado([](RankingState &s) { fechas(s, QStringLiteral("garabato"), QStringLiteral("  ")); });
    // A stored period wins over the boxes: "garabato" and the blank are overwritten with the
    // period's dates, 29/02 being a valid day in 2024.
    s.periodo = Periodo{QDate(2024, 2, 1), QDate(2024, 2, 29), false};
    NormalizarFechas(s);
    EXPECT_EQ(s.campo(QStringLiteral("FECHA_DESDE")), QStringLiteral("01/02/2024"));
    EXPECT_EQ(s.campo(QStringLiteral("FECHA_HASTA")), QStringLiteral("29/02/2024"));
    EXPECT_EQ(*s.periodo, (Periodo{QDate(2024, 2, 1), QDate(2024, 2, 29), false}));
}

// ---- the builders read the value ----

struct FilaPedido {
    // A request to build twice: prepara sets the options, desde and hasta are the dates either
    // typed or stored as the value.
    const char *nombre;
    std::function<void(RankingState &)> prepara;
    QString desde, hasta;
};

void PrintTo(const FilaPedido &f, std::ostream *os)
{
    *os << f.nombre;
}

class ValorComoCajasTest : public ::testing::TestWithParam<FilaPedido> {};

// A request from the period set as a value, its boxes holding other text,
// gives every text a request from those days typed in the boxes gives.
TEST_P(ValorComoCajasTest, SameTexts)
{
    const FilaPedido &f = GetParam();
    // porCajas types the dates; porValor fills the boxes with junk, including a valid date in
    // 1900, and stores the period instead, so any text read from the boxes would show up as a
    // difference or as "1900".
    const RankingState porCajas = estado([&](RankingState &s) {
        f.prepara(s);
        fechas(s, f.desde, f.hasta);
    });
    const RankingState porValor = estado([&](RankingState &s) {
        f.prepara(s);
        fechas(s, QStringLiteral("no es fecha"), QStringLiteral("01/01/1900"));
        s.periodo = PeriodoDeTextos(f.desde, f.hasta);
    });
    // Every output of the report and of the statistics plan must match between the two builds,
    // notice texts included, so the rows that are refused compare too.
    const ResultadoReporte a = ArmarReporte(porCajas), b = ArmarReporte(porValor);
    EXPECT_EQ(a.fin, b.fin);
    EXPECT_EQ(a.aviso.texto, b.aviso.texto);
    EXPECT_EQ(a.seleccion, b.seleccion);
    EXPECT_EQ(a.formulas, b.formulas);
    EXPECT_EQ(a.titulos, b.titulos);
    EXPECT_EQ(a.parametros, b.parametros);
    EXPECT_EQ(a.archivoReporte, b.archivoReporte);
    const PlanEstadisticas pa = PlanEstadisticasDe(porCajas), pb = PlanEstadisticasDe(porValor);
    EXPECT_EQ(pa.mesCompleto, pb.mesCompleto);
    EXPECT_EQ(pa.pasos.size(), pb.pasos.size());
    // and the boxes' text reaches no text of the request
    EXPECT_FALSE(b.seleccion.contains(QLatin1String("1900")));
    EXPECT_FALSE(b.titulos.join(QLatin1Char('|')).contains(QLatin1String("1900")));
    EXPECT_FALSE(b.parametros.join(QLatin1Char('|')).contains(QLatin1String("1900")));
}

// The rows cover open ends, inverted dates, the monthly and daily summaries, the comparative with
// its one-month limit (01/01 to 31/03 exceeds it) and an impossible date.
INSTANTIATE_TEST_SUITE_P(
    Filas, ValorComoCajasTest,
    ::testing::Values(
        FilaPedido{"un_mes", [](RankingState &) {}, "01/03/2024", "31/03/2024"},
        FilaPedido{"sin_desde", [](RankingState &) {}, "", "15/03/2024"},
        FilaPedido{"sin_fechas", [](RankingState &) {}, "", ""},
        FilaPedido{"invertidas", [](RankingState &) {}, "15/03/2024", "01/03/2024"},
        FilaPedido{"resumen_mensual", [](RankingState &s) { s.chkDetalleMensual = 1; }, "15/01/2024", "10/03/2024"},
        FilaPedido{"resumen_mensual_sin_fechas", [](RankingState &s) { s.chkDetalleMensual = 1; }, "", ""},
        FilaPedido{"resumen_diario", [](RankingState &s) { s.chkRMensual = 1; }, "01/02/2024", "29/02/2024"},
        FilaPedido{"comparativo", [](RankingState &s) { s.ChkComparativo = 1; }, "01/03/2025", "31/03/2025"},
        FilaPedido{"comparativo_sin_hasta", [](RankingState &s) { s.ChkComparativo = 1; }, "01/03/2025", ""},
        FilaPedido{"comparativo_largo", [](RankingState &s) { s.ChkComparativo = 1; }, "01/01/2025", "31/03/2025"},
        FilaPedido{"no_es_fecha", [](RankingState &) {}, "31/02/2024", "31/03/2024"}),
    [](const ::testing::TestParamInfo<FilaPedido> &i) { return std::string(i.param.nombre); });

TEST(PeriodoDelPedido, TheDaysTheSelectionStates)
{
    // A month list's open ends are its own: from 1980, to the fiscal period's end.
    const ResultadoReporte meses = ArmarReporte(estado([](RankingState &s) {
        s.chkDetalleMensual = 1;
        fechas(s, QString(), QStringLiteral("31/03/2024"));
    }));
    ASSERT_EQ(meses.fin, Fin::Reporte) << meses.aviso.texto.toStdString();
    // and the parameters line states them
    EXPECT_TRUE(meses.titulos[4].startsWith(QStringLiteral("Parametros = 'Fecha desde 01/01/1980 hasta 31/03/2024, ")))
        << meses.titulos[4].toStdString();
    // The selection opens on the same 1980 day, written as Date(1980,01,01) with a two-digit month
    // and day.
    EXPECT_TRUE(meses.seleccion.startsWith(QStringLiteral("{VT_Corvax.FECHA} >= Date(1980,01,01) and ")))
        << meses.seleccion.toStdString();

    // Otherwise an open end stays open, as in the selection.
    const ResultadoReporte abierto =
        ArmarReporte(estado([](RankingState &s) { fechas(s, QStringLiteral("01/03/2024"), QString()); }));
    // Without a month list an open to bound is simply left out: the line names only the from date,
    // and the selection is a single >= clause ending in a blank.
    EXPECT_TRUE(abierto.titulos[4].startsWith(QStringLiteral("Parametros = 'Fecha desde 01/03/2024, ")))
        << abierto.titulos[4].toStdString();
    EXPECT_EQ(abierto.seleccion, QStringLiteral("{VT_Corvax.FECHA} >= Date(2024,03,01) "));
}

} // namespace
