// Report engine against the bare aggregate query, on the benchmark database.
//
//   bench_reportengine [DB_FOLDER]
//
// The 1,000,000-line database is generated with rp_demodb --size bench into
// DB_FOLDER/db when it is not there yet (into a temporary folder without
// DB_FOLDER). Each case runs in a child process of its
// own so that its peak memory (ru_maxrss) is its own:
//   ranking   tab 2, option 8, TOP 50 over one year, to PDF
//   articulo  tab 0, "Por Artículo" summary over one year, to PDF
//   diario    daily summary by customer (about 100,000 lines), to PDF
// For the first two the bare GROUP BY query is timed in the same process
// and the report may take at most twice as long; every case must stay under
// 500 MB. The exit status is 0 when every target holds.
#include "DemoConnection.h"
#include "ProgramFolder.h"
#include "RankingFormulas.h"
#include "RankingRequest.h"
#include "ReportEngine.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

const QString kLogon = QStringLiteral("DSN=CORVIX_DEMO; UID=ADMIN; PWD=admin");

long peakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

ranking::RankingState stateFor(const QString &name)
{
    ranking::RankingState s;
    s.OptTipoRep.fill(false);
    s.NOMBRE = QStringLiteral("Benchmark");
    s.chkResumido = 1;
    s.hoy = QDate(2026, 1, 15);
    s.setCampo(QStringLiteral("FECHA_DESDE"), QStringLiteral("01/01/2024"));
    s.setCampo(QStringLiteral("FECHA_HASTA"), QStringLiteral("30/12/2024"));
    if (name == QLatin1String("ranking")) {
        s.SSTab1 = 2;
        s.OptTipoRep[8] = true;
        s.setCampo(QStringLiteral("TOP"), QStringLiteral("50"));
    } else if (name == QLatin1String("articulo")) {
        s.OptTipoRep[0] = true;
    } else {
        s.OptTipoRep[2] = true;
        s.chkRMensual = 1;
    }
    return s;
}

// The bare query the report stands for.
QString bareQuery(const QString &name)
{
    const QString where = QStringLiteral(" FROM VT_Corvax WHERE TIPOREG = 'D' AND CAST(FECHA AS DATE) >= ? AND CAST(FECHA AS DATE) <= ? ");
    if (name == QLatin1String("ranking"))
        return QStringLiteral("SELECT TOP 50 IDARTICULO, SUM(Consumo * -1) AS c, SUM(ValorCosto * -1), SUM(ValorVenta * -1)")
               + where + QStringLiteral("GROUP BY IDARTICULO ORDER BY c DESC");
    if (name == QLatin1String("articulo"))
        return QStringLiteral("SELECT ArtMoneda, IDARTICULO, SUM(Consumo * -1), SUM(ValorCosto * -1), SUM(ValorVenta * -1)")
               + where + QStringLiteral("GROUP BY ArtMoneda, IDARTICULO");
    return QString();
}

int runCase(const QString &folder, const QString &name)
{
    platform::setProgramFolder(folder);
    if (!enginetest::openDemoMainConnection()) {
        std::fprintf(stderr, "no se pudo abrir la base de datos\n");
        return 2;
    }
    double bareMs = 0;
    const QString bare = bareQuery(name);
    if (!bare.isEmpty()) {
        QString error;
        std::unique_ptr<DB_Dll> conn = DB_Dll::OpenReportConnection(kLogon, &error);
        QElapsedTimer t;
        t.start();
        QSqlQuery q = conn->OpenQuery(bare, {QDate(2024, 1, 1), QDate(2024, 12, 30)}, &error);
        int rows = 0;
        while (q.next())
            ++rows;
        bareMs = t.elapsed();
        std::printf("%-9s bare query: %8.0f ms (%d rows) %s\n", qPrintable(name), bareMs, rows, qPrintable(error));
    }
    const ranking::ResultadoReporte r = ranking::ArmarReporte(stateFor(name));
    reportengine::ReportEngineControl ctl;
    enginetest::loadRankingRequest(ctl, r, folder, kLogon);
    ctl.setDestination(2);
    ctl.setPropertyByName(QStringLiteral("PrintFileName"), folder + QStringLiteral("/") + name + QStringLiteral(".pdf"));
    ctl.setPropertyByName(QStringLiteral("PrintFileType"), 31);
    QElapsedTimer t;
    t.start();
    const bool ok = ctl.run();
    const double reportMs = t.elapsed();
    const long mb = peakMb();
    std::printf("%-9s report:     %8.0f ms, peak %ld MB, %s %s\n", qPrintable(name), reportMs, mb,
                ok ? "ok" : "ERROR", qPrintable(ctl.lastErrorText()));
    bool pass = ok && mb < 500;
    if (bareMs > 0) {
        std::printf("%-9s ratio:      %8.2f (target <= 2)\n", qPrintable(name), reportMs / bareMs);
        pass = pass && reportMs <= 2 * bareMs;
    }
    return pass ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--case"))
        return runCase(args.at(2), args.at(3));

    QTemporaryDir temp;
    QString folder = args.value(1);
    if (folder.isEmpty())
        folder = temp.path();
    if (!QFile::exists(folder + QStringLiteral("/db/CORVIX_DEMO.sqlite"))) {
        QDir(folder).mkpath(QStringLiteral("db"));
        std::printf("Generando la base de prueba (rp_demodb --size bench)...\n");
        std::fflush(stdout);
        const int rc = QProcess::execute(QStringLiteral(RP_BINARY_DIR "/bin/rp_demodb"),
                                         {QStringLiteral("--out"), folder + QStringLiteral("/db"), QStringLiteral("--name"),
                                          QStringLiteral("CORVIX_DEMO"), QStringLiteral("--size"), QStringLiteral("bench")});
        if (rc != 0)
            return 2;
    }
    // The shipped report definitions next to the database.
    QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-r"), QStringLiteral(RP_BINARY_DIR "/program/RPTS_CORVAXIS"), folder});
    int failures = 0;
    for (const QString &name : {QStringLiteral("ranking"), QStringLiteral("articulo"), QStringLiteral("diario")}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--case"), folder, name});
        child.waitForFinished(-1);
        failures += child.exitCode() == 0 ? 0 : 1;
    }
    std::printf("%s\n", failures == 0 ? "Todos los objetivos se cumplen" : "Hay objetivos sin cumplir");
    return failures == 0 ? 0 : 1;
}
