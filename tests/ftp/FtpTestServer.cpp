/*
 * Runs a Python FTP server script as a child process for the tests and reads back what it logged.
 * start builds the script's arguments from the options set beforehand and launches the system
 * Python. It then polls until the script has written its listening port to a file in the state
 * folder and that port accepts a TCP connection. logins and commands read the log files the script
 * writes into the same folder. stop, which the destructor also calls, kills the process.
 */
#include "FtpTestServer.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>

FtpTestServer::FtpTestServer(bool listOnly) : m_listOnly(listOnly) {}

FtpTestServer::~FtpTestServer()
{
    stop();
}

bool FtpTestServer::start()
{
    // Zero means "port not known yet": the wait loop below keeps reading the port file while
    // m_port is 0, so a port left over from an earlier run must not count.
    m_port = 0;
    const int low = testsupport::freePort();
    const QString portFile = m_state.filePath(QStringLiteral("port"));
    // A stale port file from an earlier start would be read as the new port before the script
    // writes its own.
    QFile::remove(portFile);
    // The server's log goes to the test's output only when asked for.
    if (qEnvironmentVariableIsSet("RP_FTP_SERVER_LOG"))
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    else {
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
    }
    const QString user = QString::fromLatin1(kUser);
    const QString password = QString::fromLatin1(kPassword);
    // Passive range of 21 ports starting at a port found free, e.g. low 40000 gives "40000-40020";
    // only the first port was checked.
    const QString range = QStringLiteral("%1-%2").arg(low).arg(low + 20);
    // The listening port is not chosen here: the real one comes back through the port file.
    QStringList args{QStringLiteral(RP_SOURCE_DIR "/tests/peers/ftp_server.py"),
                     QStringLiteral("0"),
                     m_root.path(),
                     user,
                     password,
                     range,
                     QStringLiteral("--login-log"),
                     m_state.filePath(QStringLiteral("logins")),
                     QStringLiteral("--command-log"),
                     m_state.filePath(QStringLiteral("commands")),
                     QStringLiteral("--host"),
                     m_host,
                     QStringLiteral("--port-file"),
                     portFile};
    if (m_listOnly)
        args << QStringLiteral("--list-only");
    if (m_rawNames)
        args << QStringLiteral("--raw-names");
    if (m_withoutSize)
        args << QStringLiteral("--no-size");
    if (m_oldestFirst)
        args << QStringLiteral("--oldest-first");
    m_process.start(testsupport::systemPython(), args);
    // Ceilings only (each wait ends as soon as the server is up): room for a
    // machine busy with much else.
    if (!m_process.waitForStarted(120000))
        return false;
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running)
            return false;
        if (m_port == 0) {
            QFile f(portFile);
            // An empty or half-written file gives toInt() == 0, so the loop keeps waiting;
            // trimmed() drops a trailing newline.
            if (f.open(QIODevice::ReadOnly))
                m_port = f.readAll().trimmed().toInt();
            if (m_port == 0) {
                // Serves as a 20 ms pause that also returns early if the process exits.
                m_process.waitForFinished(20); // the server is still starting
                continue;
            }
        }
        QTcpSocket probe;
        probe.connectToHost(m_host, quint16(m_port));
        if (probe.waitForConnected(200)) {
            probe.disconnectFromHost();
            return true;
        }
        // Lets queued events run between 200 ms probes while the 120 s deadline runs.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return false;
}

int FtpTestServer::logins() const
{
    QFile f(m_state.filePath(QStringLiteral("logins")));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // One line per login; no file yet means no logins.
    return int(f.readAll().count('\n'));
}

QStringList FtpTestServer::commands() const
{
    QFile f(m_state.filePath(QStringLiteral("commands")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // SkipEmptyParts keeps the final newline from adding an empty entry.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FtpTestServer::stop()
{
    // Makes stop harmless when never started or already stopped, as when the destructor follows an
    // explicit stop.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
