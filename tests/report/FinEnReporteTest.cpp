// The program ended by a termination signal while a report runs: the
// process ends with 128 plus the signal's number, and the shared file of
// global temporary tables and its lock (held by the connections the report
// had open) go with it: nothing of this process stays in the private
// temporary folder. Each signal is sent to a child process of this program
// that opens the window, as the program does, and asks for a report.
#include "MsgBox.h"
#include "ProgramEnd.h"
#include "ReportData.h"
#include "ReportEngine.h"
#include "VentanaDePrueba.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const char *const kSenal = "RP_PRUEBA_SENAL";

// The shared files of global temporary tables under `carpeta`, at any depth.
QStringList archivosGlobales(const QString &carpeta)
{
    QStringList hallados;
    QDirIterator it(carpeta, {QStringLiteral("rp_global_*")}, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        hallados << it.next();
    return hallados;
}

} // namespace

TEST(FinEnReporte, UnaSenalDuranteElReporteNoDejaLasTablasGlobales)
{
    struct Caso {
        int senal;
        int estado;
    };
    const Caso casos[] = {{SIGTERM, 143}, {SIGINT, 130}, {SIGHUP, 129}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.senal);
        QTemporaryDir temporal; // the child's temporary folder (its private one inside)
        ASSERT_TRUE(temporal.isValid());
        QProcess hijo;
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("TMPDIR"), temporal.path());
        entorno.insert(QString::fromLatin1(kSenal), QString::number(c.senal));
        hijo.setProcessEnvironment(entorno);
        hijo.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=FinEnReporte.DISABLED_Hijo"),
                    QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(hijo.waitForFinished(180000));
        const QString salida = QString::fromUtf8(hijo.readAllStandardOutput());
        const QString errores = QString::fromUtf8(hijo.readAllStandardError());
        ASSERT_EQ(hijo.exitStatus(), QProcess::NormalExit) << salida.toStdString() << errores.toStdString();
        EXPECT_EQ(hijo.exitCode(), c.estado) << salida.toStdString() << errores.toStdString();
        EXPECT_TRUE(salida.contains(QStringLiteral("tablas globales: si"))) << salida.toStdString();
        EXPECT_FALSE(salida.contains(QStringLiteral("[  FAILED  ]"))) << salida.toStdString();
        EXPECT_EQ(archivosGlobales(temporal.path()), QStringList());
    }
}

// The report's own connection, opened by the data layer; the signal is sent
// once it is open, and the request waits for its end there.
class ConexionQueRecibeLaSenal : public reportengine::ReportDataProvider {
public:
    ConexionQueRecibeLaSenal(int senal, std::function<void()> esperar)
        : m_base(reportengine::reportDataProvider()), m_senal(senal), m_esperar(std::move(esperar))
    {}
    std::unique_ptr<reportengine::ReportConnection> open(const QString &logon, QString *error) override
    {
        std::unique_ptr<reportengine::ReportConnection> abierta = m_base->open(logon, error);
        EXPECT_NE(abierta, nullptr) << error->toStdString();
        std::printf("tablas globales: %s\n", archivosGlobales(QDir::tempPath()).isEmpty() ? "no" : "si");
        std::fflush(stdout);
        ::kill(::getpid(), m_senal);
        m_esperar();
        return abierta;
    }

private:
    reportengine::ReportDataProvider *m_base;
    int m_senal;
    std::function<void()> m_esperar;
};

// Run by the test above in a child process: the window with the report
// engine, a report asked for, and the signal sent to itself while the
// report's connection is open.
TEST(FinEnReporte, DISABLED_Hijo)
{
    const int senal = qEnvironmentVariableIntValue(kSenal);
    ASSERT_GT(senal, 0);
    reporttest::Ventana v;
    v.fabrica.cambiar({}); // the report engine and its preview
    reportengine::registerReportEngine();
    platform::endOnTerminationSignals(); // as the program's main does
    const auto esperarElFin = [] {
        const QDeadlineTimer limite(120000);
        while (!limite.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 100);
        ADD_FAILURE() << "the signal did not end the program";
    };
    ConexionQueRecibeLaSenal conexion(senal, esperarElFin);
    reportengine::setReportDataProvider(&conexion);
    testsupport::Gancho<platform::ModalHandler> modal{&platform::setModalHandler, [&](QDialog *) {
                                                          ADD_FAILURE() << "the report was shown";
                                                          return int(QDialog::Rejected);
                                                      }};
    v.abrir();
    v.escribir("FECHA_DESDE", QStringLiteral("01/03/2024"));
    v.escribir("FECHA_Hasta", QStringLiteral("31/03/2024"));
    v.clicBarra(QStringLiteral("PANTALLA"));
    reportengine::setReportDataProvider(nullptr);
    ADD_FAILURE() << "the request came back";
}
