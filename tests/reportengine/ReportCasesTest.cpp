// Report cases as folders: each folder under cases/ holds a request
// ("pedido.ini", the window's controls) and the report it must produce
// ("esperado.txt", the report's lines as text). The request runs as the
// window runs it (dates normalised, statistics step, request built by the
// ranking formulas, report produced by the engine into its export file), and
// the lines are compared as text, so a change to a report shows as a diff.
//
// RP_ACTUALIZAR_ESPERADOS=1 rewrites the expected files from what the
// engine produces (review the diff before committing it).
#include "Esperados.h"
#include "DB_Dll.h"
#include "EntornoDemo.h"
#include "FixtureDb.h"
#include "RankingFormulas.h"
#include "RankingRequest.h"
#include "RenderedReport.h"
#include "ReportEngine.h"
#include "TestSupport.h"
#include "DateText.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace reportengine;

namespace {

const QString kCases = QStringLiteral(RP_SOURCE_DIR "/tests/reportengine/cases");
const QString kLogon = QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin");

std::vector<std::string> caseNames()
{
    std::vector<std::string> names;
    for (const QString &d : QDir(kCases).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        names.push_back(d.toStdString());
    return names;
}

// The window's state from the request file: [pedido] with the tab, the
// grouping option, the ranking criterion, the check boxes and combo texts by
// control name, and any other key as the box of that DataField.
ranking::RankingState stateFrom(const QString &file)
{
    ranking::RankingState s;
    s.NOMBRE = QStringLiteral("Distribuidora Demo");
    s.hoy = QDate(2026, 1, 15);
    QSettings ini(file, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("pedido"));
    const std::pair<const char *, int *> checks[] = {
        {"chkResumido", &s.chkResumido},
        {"chkDescendente", &s.chkDescendente},
        {"ChkMonedaOrigen", &s.ChkMonedaOrigen},
        {"ChkUnidadNegocio", &s.ChkUnidadNegocio},
        {"ChkMuestraImportes", &s.ChkMuestraImportes},
        {"CHKMuestraCantidades", &s.CHKMuestraCantidades},
        {"chkMuestraUtlPorc", &s.chkMuestraUtlPorc},
        {"chkMuestraUtlPesos", &s.chkMuestraUtlPesos},
        {"chkDetalleMensual", &s.chkDetalleMensual},
        {"chkRMensual", &s.chkRMensual},
        {"chkFamilias", &s.chkFamilias},
        {"ChkComparativo", &s.ChkComparativo},
        {"chkGTorta", &s.chkGTorta},
        {"chkGBarras", &s.chkGBarras},
        {"chkGLineas", &s.chkGLineas},
    };
    for (const QString &key : ini.childKeys()) {
        const QString value = ini.value(key).toString();
        if (key == QLatin1String("pestana")) {
            s.SSTab1 = value.toInt();
        } else if (key == QLatin1String("opcion")) {
            s.OptTipoRep.fill(false);
            s.OptTipoRep[size_t(value.toInt())] = true;
        } else if (key == QLatin1String("ranking")) {
            s.optTipoRanking.fill(false);
            s.optTipoRanking[size_t(value.toInt())] = true;
        } else if (key == QLatin1String("chkDescendenteTag")) {
            s.chkDescendenteTag = value;
        } else if (key == QLatin1String("FrmCantidadVisible")) {
            s.FrmCantidadVisible = value.toInt() != 0;
        } else {
            bool found = false;
            for (const auto &[name, field] : checks)
                if (key == QLatin1String(name)) {
                    *field = value.toInt();
                    found = true;
                }
            if (!found)
                s.setCampo(key, value);
        }
    }
    return s;
}

// The report's lines as text: heading (without the printing time), column
// titles, one line per report line with its kind and level, the charts.
QString asText(const RenderedReport &r)
{
    static const char *const kinds[] = {"G", "R", "S", "T"};
    QStringList out;
    out << QStringLiteral("título: ") + r.title;
    for (const QString &h : r.heading)
        out << QStringLiteral("encabezado: ") + h;
    out << QStringLiteral("etiqueta: ") + r.labelTitle;
    out << QStringLiteral("columnas: ") + r.columnTitles.join(QStringLiteral(" | "));
    for (const ReportLine &l : r.lines) {
        const QString kind = QString::fromLatin1(l.kind >= 0 && l.kind < 4 ? kinds[l.kind] : "?");
        out << kind + QString::number(l.level) + QLatin1Char(' ') + l.cells.join(QStringLiteral(" | "));
    }
    for (const ReportChart &c : r.charts) {
        out << QStringLiteral("gráfico %1: %2").arg(c.kind, c.title);
        for (int i = 0; i < c.labels.size(); ++i)
            out << QStringLiteral("  %1 = %2")
                       .arg(c.labels.at(i))
                       .arg(i < c.values.size() ? c.values.at(i) : 0.0, 0, 'f', 2);
    }
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

class ReportCases : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override { ASSERT_TRUE(entorno.preparado()); }

    testsupport::EntornoDemo entorno;
};

TEST_P(ReportCases, ProducesTheExpectedLines)
{
    const QString dir = kCases + QLatin1Char('/') + QString::fromStdString(GetParam());
    ranking::RankingState s = stateFrom(dir + QStringLiteral("/pedido.ini"));
    ranking::NormalizarFechas(s);
    const ranking::PlanEstadisticas plan = ranking::PlanEstadisticasDe(s);
    if (plan.ejecutar)
        for (const ranking::PasoEstadisticas &p : plan.pasos) {
            long n = 0;
            ASSERT_TRUE(DB_Dll::Main().EjecutaConsultaSQL(p.sql, &n)) << p.sql.toStdString();
        }
    const ranking::ResultadoReporte r = ranking::ArmarReporte(s);
    ASSERT_EQ(r.fin, ranking::Fin::Reporte) << r.aviso.texto.toStdString();

    ReportEngineControl ctl;
    enginetest::loadRankingRequest(ctl, r, entorno.carpeta(), kLogon);
    const QString file = entorno.archivo(QStringLiteral("caso.rpt"));
    ctl.setDestination(2);
    ctl.setPropertyByName(QStringLiteral("PrintFileName"), file);
    ctl.setPropertyByName(QStringLiteral("PrintFileType"), 7);
    ASSERT_TRUE(ctl.run()) << ctl.lastErrorText().toStdString();
    RenderedReport report;
    QString error;
    ASSERT_TRUE(readExportFile(file, &report, &error)) << error.toStdString();
    const QString actual = QStringLiteral("archivo: ") + r.archivoReporte + QLatin1Char('\n') + asText(report);

    testsupport::compararConArchivo(dir + QStringLiteral("/esperado.txt"),
                                    actual.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
}

// A period of centuries from the first day the window's date boxes accept
// (01/01/1753, the first day SQL Server's datetime holds) is read in parts
// of several months each: it gives the lines of a period that spans every
// sale and no more. (The longest period the boxes accept, to 31/12/9999,
// reads the same way; it is left out here for its time under the sanitizers.)
TEST(ReportPeriods, UnPeriodoDeSiglosDaLasLineasDeLosAnosConVentas)
{
    testsupport::EntornoDemo entorno;
    ASSERT_TRUE(entorno.preparado());
    const auto lineas = [&](const char *desde, const char *hasta) {
        ranking::RankingState s = stateFrom(kCases + QStringLiteral("/por_rubro_resumen_mensual/pedido.ini"));
        s.setCampo(QStringLiteral("FECHA_DESDE"), QString::fromLatin1(desde));
        s.setCampo(QStringLiteral("FECHA_Hasta"), QString::fromLatin1(hasta));
        ranking::NormalizarFechas(s);
        const ranking::PlanEstadisticas plan = ranking::PlanEstadisticasDe(s);
        if (plan.ejecutar)
            for (const ranking::PasoEstadisticas &p : plan.pasos) {
                long n = 0;
                EXPECT_TRUE(DB_Dll::Main().EjecutaConsultaSQL(p.sql, &n)) << p.sql.toStdString();
            }
        const ranking::ResultadoReporte r = ranking::ArmarReporte(s);
        EXPECT_EQ(r.fin, ranking::Fin::Reporte) << r.aviso.texto.toStdString();
        ReportEngineControl ctl;
        enginetest::loadRankingRequest(ctl, r, entorno.carpeta(), kLogon);
        const QString file = entorno.archivo(QStringLiteral("periodo.rpt"));
        ctl.setDestination(2);
        ctl.setPropertyByName(QStringLiteral("PrintFileName"), file);
        ctl.setPropertyByName(QStringLiteral("PrintFileType"), 7);
        EXPECT_TRUE(ctl.run()) << ctl.lastErrorText().toStdString();
        RenderedReport report;
        QString error;
        EXPECT_TRUE(readExportFile(file, &report, &error)) << error.toStdString();
        QStringList sinEncabezado; // the heading names the period
        for (const QString &l : asText(report).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (!l.startsWith(QLatin1String("encabezado:")))
                sinEncabezado << l;
        return sinEncabezado;
    };
    const QDate primera =
        platform::parseDate(entorno.valor(QStringLiteral("SELECT MIN(FECHA) FROM MV_CPTE")).toString());
    const QDate ultima =
        platform::parseDate(entorno.valor(QStringLiteral("SELECT MAX(FECHA) FROM MV_CPTE")).toString());
    ASSERT_TRUE(primera.isValid() && ultima.isValid());
    const QByteArray desde = platform::formatDate(QDate(primera.year(), 1, 1)).toLatin1();
    const QByteArray hasta = platform::formatDate(QDate(ultima.year(), 12, 31)).toLatin1();
    const QStringList conVentas = lineas(desde.constData(), hasta.constData());
    ASSERT_GT(conVentas.size(), 10) << conVentas.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lineas("01/01/1753", "31/12/2399"), conVentas);
}

INSTANTIATE_TEST_SUITE_P(Folders, ReportCases, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string> &i) {
                             std::string n = i.param;
                             for (char &c : n)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

} // namespace
