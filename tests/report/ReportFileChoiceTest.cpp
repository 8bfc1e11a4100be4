// Report file choice: base names, file names, and every name the request can
// produce checked against the shipped list of report files.
#include "OpcionesAgrupamiento.h"
#include "RankingFormulas.h"
#include "ReportFileChoice.h"

#include <QFile>
#include <QSet>
#include <gtest/gtest.h>

using namespace ranking;

namespace {

// One row of the base-name table: the tag and three flags go in, and the expected base name and
// month-list flag come out.
struct FilaBase {
    const char *nombre;
    QString tag;
    bool mensual, diario, resumenMensual;
    QString base;
    bool listaMeses;
};

// This lets gtest show a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const FilaBase &f, std::ostream *os)
{
    *os << f.nombre;
}

class NombreBaseTest : public ::testing::TestWithParam<FilaBase> {};

TEST_P(NombreBaseTest, Chooses)
{
    const FilaBase &f = GetParam();
    // The arguments follow the row's field order: tag, monthly, daily, monthly summary.
    const NombreBase b = NombreBaseReporte(f.tag, f.mensual, f.diario, f.resumenMensual);
    EXPECT_EQ(b.nombre, f.base);
    EXPECT_EQ(b.listaMeses, f.listaMeses);
}

// The rows show the choice. A "G:" tag gives CorvaxG whatever its case, and CorvaxGMes with the
// month list when monthly. A category tag keeps its own text when monthly, but becomes
// CorvaxGMesRm with the monthly summary and CorvaxGRD with the daily one. The name generator turns
// each row's nombre into its test name, so every nombre must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Filas, NombreBaseTest,
    ::testing::Values(
        FilaBase{"g_plano", "G:{x}", false, false, false, "CorvaxG", false},
        FilaBase{"g_minusculas", "g:{x}", false, false, false, "CorvaxG", false},
        FilaBase{"otros_g_solo", "G:", false, false, false, "CorvaxG", false},
        FilaBase{"g_mensual", "G:{x}", true, false, false, "CorvaxGMes", true},
        FilaBase{"categoria", "CorvaxCategoria", false, false, false, "CorvaxCategoria", false},
        FilaBase{"categoria_meses_completos", "corvaxcategoria", true, false, false, "corvaxcategoria", false},
        FilaBase{"categoria_resumen_mensual", "CorvaxCategoria", true, false, true, "CorvaxGMesRm", false},
        FilaBase{"categoria_resumen_diario", "CorvaxCategoria", false, true, false, "CorvaxGRD", false},
        FilaBase{"familia_nivel_mensual", "CorvaxFamiliaNIVEL", true, false, false, "CorvaxFamiliaNIVEL", false},
        FilaBase{"totalizado_mensual", "CorvaxFamiliaNIVELTotalizado", true, false, false,
                 "CorvaxFamiliaNIVELTotalizadoMes", true},
        FilaBase{"rentabilidad_mensual", "CorvaxAnalisisRentabilidad", true, false, false,
                 "CorvaxAnalisisRentabilidadMes", true},
        FilaBase{"real_mensual", "CorvaxReal", true, false, false, "CorvaxRealMes", true}),
    [](const ::testing::TestParamInfo<FilaBase> &i) { return std::string(i.param.nombre); });

// One row of the file-name table: a full choice and the file name expected for it.
struct FilaArchivo {
    const char *nombre;
    EleccionArchivo e;
    QString archivo;
};

void PrintTo(const FilaArchivo &f, std::ostream *os)
{
    *os << f.nombre;
}

class ArchivoReporteTest : public ::testing::TestWithParam<FilaArchivo> {};

TEST_P(ArchivoReporteTest, Chooses)
{
    EXPECT_EQ(ArchivoReporte(GetParam().e), GetParam().archivo);
}

// The brace list fills EleccionArchivo in member order, so these parameters must keep that order:
// base, daily, monthly, tab, the two tags, list.
EleccionArchivo el(const char *base, bool diario, bool mensual, int tab, const char *r, const char *d, bool lista)
{
    return {QString::fromLatin1(base), diario, mensual, tab, QString::fromLatin1(r), QString::fromLatin1(d), lista};
}

// Traced examples: a daily base of CorvaxG gives CorvaxGRD and drops "_desc_". Lower-case
// "corvaxfamilianivel" also gives CorvaxGRD, but CorvaxFamiliaNIVELTotalizado keeps its own name.
// Tab 2 joins base, "Ventas" and "Asc" into CorvaxRealVentasAsc, adding "Pre" for a price list.
// With a list, tab 2 wins over the monthly summary.
INSTANTIATE_TEST_SUITE_P(
    Filas, ArchivoReporteTest,
    ::testing::Values(
        FilaArchivo{"cliente", el("CorvaxG", false, false, 0, "", "", false), "CorvaxG.RPT"},
        FilaArchivo{"meses_completos", el("CorvaxGMes", false, false, 0, "", "", false), "CorvaxGMes.RPT"},
        FilaArchivo{"lista_precios", el("CorvaxG", false, false, 0, "", "", true), "CorvaxGPre.RPT"},
        FilaArchivo{"resumen_diario", el("CorvaxG", true, false, 0, "", "_desc_", false), "CorvaxGRD.RPT"},
        FilaArchivo{"resumen_diario_familia", el("corvaxfamilianivel", true, false, 0, "", "", false), "CorvaxGRD.RPT"},
        FilaArchivo{"resumen_diario_otra_base", el("CorvaxFamiliaNIVELTotalizado", true, false, 0, "", "", false),
                    "CorvaxFamiliaNIVELTotalizado.RPT"},
        FilaArchivo{"resumen_mensual", el("CorvaxReal", false, true, 2, "Ventas", "Asc", false), "CorvaxGMesRM.RPT"},
        FilaArchivo{"resumen_mensual_lista", el("CorvaxGMes", false, true, 0, "", "", true), "CorvaxGMesPreDM.RPT"},
        FilaArchivo{"real_ventas_asc", el("CorvaxReal", false, false, 2, "Ventas", "Asc", false),
                    "CorvaxRealVentasAsc.RPT"},
        FilaArchivo{"real_ventas_asc_lista", el("CorvaxReal", false, false, 2, "Ventas", "Asc", true),
                    "CorvaxRealVentasAscPre.RPT"},
        FilaArchivo{"real_cantidad_mes", el("CorvaxRealMes", false, false, 2, "", "", false), "CorvaxRealMes.RPT"},
        FilaArchivo{"categoria_diario_lista", el("CorvaxGRD", true, false, 0, "", "", true), "CorvaxGRDPreRM.RPT"},
        FilaArchivo{"pre_rm_sin_orden", el("CorvaxReal", true, false, 2, "Costos", "Asc", true), "CorvaxRealPreRM.RPT"},
        FilaArchivo{"pre_dm_con_orden", el("CorvaxG", false, true, 0, "", "_desc_", true), "CorvaxG_desc_PreDM.RPT"},
        FilaArchivo{"tab2_antes_que_mensual_con_lista", el("CorvaxReal", false, true, 2, "Utilidad", "", true),
                    "CorvaxRealUtilidadPre.RPT"},
        FilaArchivo{"desc_restaurado", el("CorvaxG", false, false, 0, "", "_desc_", false), "CorvaxG_desc_.RPT"}),
    [](const ::testing::TestParamInfo<FilaArchivo> &i) { return std::string(i.param.nombre); });

// The flag picks the level file or the plain one, and RutaRelativaReporte adds the RPTS_CORVAXIS/
// folder in front.
TEST(ArchivoComparativo, ByFamilyLevel)
{
    EXPECT_EQ(RutaRelativaReporte(ArchivoComparativo(true)),
              QStringLiteral("RPTS_CORVAXIS/CorvaxComparativoNivel.RPT"));
    EXPECT_EQ(RutaRelativaReporte(ArchivoComparativo(false)), QStringLiteral("RPTS_CORVAXIS/CorvaxComparativo.RPT"));
}

// RP_SOURCE_DIR must be defined by the build. If the file cannot be opened, only the expectation
// fails, and an empty set comes back, so each produced name is then also reported as not listed.
QSet<QString> nombresEsperados()
{
    QFile f(QStringLiteral(RP_SOURCE_DIR "/src/reportengine/definitions/report_file_names.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<QString> r;
    // Each line is trimmed, which also drops a trailing '\r', and blank lines are skipped, so a
    // final newline adds no empty name.
    for (const QByteArray &l : f.readAll().split('\n'))
        if (!l.trimmed().isEmpty())
            r.insert(QString::fromUtf8(l.trimmed()));
    return r;
}

// Every combination of the inputs the choice reads, run through the whole
// request, produces exactly the names of the shipped list.
TEST(ReportFileNames, EveryCombinationIsListed)
{
    // Many combinations give the same file, so a set keeps each name once.
    QSet<QString> producidos;
    const char *const tagsDesc[] = {"", "Asc", "_desc_"};
    // sel = -1 is the case with no report type chosen. The loops run 3 × (kCantidadOpciones + 1) ×
    // 2 × 2 × 2 × 3 × kCantidadRanking × 3 × 2 requests.
    for (int tab = 0; tab <= 2; ++tab)
        for (int sel = -1; sel < kCantidadOpciones; ++sel)
            for (bool completo : {false, true})
                for (bool fecha : {false, true})
                    for (bool comparativo : {false, true})
                        for (int resumen = 0; resumen < 3; ++resumen)
                            for (int ranking = 0; ranking < kCantidadRanking; ++ranking)
                                for (const char *desc : tagsDesc)
                                    for (bool lista : {false, true}) {
                                        RankingState s;
                                        s.SSTab1 = tab;
                                        if (sel >= 0)
                                            s.OptTipoRep[sel] = true;
                                        // With "01/03/2024" the range covers all of March.
                                        // Starting on the 2nd, it does not cover a whole month,
                                        // which is what completo switches.
                                        s.setCampo(QStringLiteral("FECHA_DESDE"),
                                                   completo ? QStringLiteral("01/03/2024")
                                                            : QStringLiteral("02/03/2024"));
                                        s.setCampo(QStringLiteral("FECHA_HASTA"), QStringLiteral("31/03/2024"));
                                        s.LstCampos[kCampoFecha] = fecha;
                                        s.ChkComparativo = comparativo;
                                        // resumen 0 sets neither flag, 1 sets the monthly summary
                                        // and 2 sets the monthly detail, so the two are never both
                                        // set.
                                        s.chkRMensual = resumen == 1;
                                        s.chkDetalleMensual = resumen == 2;
                                        // The ranking options are cleared first so that only the
                                        // one for this pass is set.
                                        s.optTipoRanking = {};
                                        s.optTipoRanking[ranking] = true;
                                        s.chkDescendenteTag = QString::fromLatin1(desc);
                                        // The items, the index and the text are set together for
                                        // the list case.
                                        if (lista) {
                                            s.cboLista2Items << QStringLiteral("MAYORISTA");
                                            s.cboLista2ListIndex = 1;
                                            s.cboLista2Text = QStringLiteral("MAYORISTA");
                                        }
                                        const ResultadoReporte r = ArmarReporte(s);
                                        // ASSERT stops at the first combination that does not end
                                        // in a report and prints the operator's warning, rather
                                        // than collecting a name from a failed request.
                                        ASSERT_EQ(r.fin, Fin::Reporte) << r.aviso.texto.toStdString();
                                        producidos.insert(r.archivoReporte);
                                    }
    // The two loops check the sets both ways, so an unlisted name and a listed name that no
    // request ever produces are each reported by name.
    const QSet<QString> esperados = nombresEsperados();
    for (const QString &n : producidos)
        EXPECT_TRUE(esperados.contains(n)) << "not listed: " << n.toStdString();
    for (const QString &n : esperados)
        EXPECT_TRUE(producidos.contains(n)) << "never produced: " << n.toStdString();
}

TEST(ReportFileNames, ListHasNoNameTwiceIgnoringCase)
{
    QSet<QString> vistos;
    // Names are compared in lower case, so two entries that differ only in letter case count as a
    // duplicate.
    for (const QString &n : nombresEsperados()) {
        EXPECT_FALSE(vistos.contains(n.toLower())) << n.toStdString();
        vistos.insert(n.toLower());
        // Every entry must be a full relative path: the report folder in front and the .RPT
        // ending.
        EXPECT_TRUE(n.startsWith(QStringLiteral("RPTS_CORVAXIS/")) && n.endsWith(QStringLiteral(".RPT")));
    }
}

} // namespace
