// The program asked to end by the system or the operator (a shutdown's
// SIGTERM, a closed terminal's SIGHUP, Ctrl+C) ends as every other end
// does: its end routines run, and the status says which signal ended it.
#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

constexpr char kMarca[] = "RP_PRUEBA_FIN_MARCA";

QString g_marca;

void dejarMarca()
{
    QFile f(g_marca);
    if (f.open(QIODevice::WriteOnly))
        f.write("cerrado");
}

TEST(FinPorSenal, CadaSenalDeFinCorreLasRutinasYDejaSuEstado)
{
    const struct {
        int senal;
        const char *nombre;
    } casos[] = {{SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGINT, "SIGINT"}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString marca = dir.filePath(QStringLiteral("marca"));
        QProcess hijo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kMarca), marca);
        hijo.setProcessEnvironment(env);
        hijo.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=FinPorSenal.DISABLED_Hijo"),
                    QStringLiteral("--gtest_also_run_disabled_tests")});
        ASSERT_TRUE(hijo.waitForStarted(30000));
        // the child says when it waits in a window's loop
        QByteArray salida;
        while (!salida.contains("esperando") && hijo.waitForReadyRead(60000))
            salida += hijo.readAllStandardOutput();
        ASSERT_TRUE(salida.contains("esperando")) << salida.constData();
        ASSERT_EQ(::kill(pid_t(hijo.processId()), c.senal), 0);
        ASSERT_TRUE(hijo.waitForFinished(60000));
        salida += hijo.readAllStandardOutput();
        EXPECT_EQ(hijo.exitStatus(), QProcess::NormalExit) << salida.constData();
        EXPECT_EQ(hijo.exitCode(), 128 + c.senal) << salida.constData();
        EXPECT_TRUE(QFile::exists(marca)) << "the end routines did not run";
        EXPECT_FALSE(salida.contains("volvio")) << salida.constData();
    }
}

// Run by the test above in a child process: it waits in a modal window's
// loop, as the program does behind a box or a dialog.
TEST(FinPorSenal, DISABLED_Hijo)
{
    g_marca = qEnvironmentVariable(kMarca);
    ASSERT_FALSE(g_marca.isEmpty());
    platform::addEndRoutine(dejarMarca);
    platform::endOnTerminationSignals();
    QDialog ventana;
    QTimer::singleShot(0, [] {
        std::printf("esperando\n");
        std::fflush(stdout);
    });
    ventana.exec();
    std::printf("volvio\n");
}

} // namespace
