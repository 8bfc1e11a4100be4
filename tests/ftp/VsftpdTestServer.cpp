/*
 * Runs the system vsftpd as a child process for the tests, serving a temporary root anonymously
 * with uploads allowed in its "pub" subfolder. The raw helpers create, read and test entries there
 * by byte names, so names need not be valid text. start checks that the binary exists, sets folder
 * modes, then tries up to five times: it picks a free port, writes a configuration file and
 * launches. Each launch waits for vsftpd's own greeting on that port, and a new port is tried only
 * if the process ended. m_why holds the reason for the last failure. The destructor kills the
 * process and removes the root by its byte path.
 */
#include "VsftpdTestServer.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char *const kVsftpd = "/usr/sbin/vsftpd";

} // namespace

VsftpdTestServer::VsftpdTestServer() = default;

VsftpdTestServer::~VsftpdTestServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    // Names that are not UTF-8 are removed by their bytes.
    std::error_code ec;
    // The byte path reaches entries that writeRaw or mkdirRaw named with non-UTF-8 bytes; the
    // error_code form reports failures without throwing.
    std::filesystem::remove_all(QFile::encodeName(m_root.path()).toStdString(), ec);
}

QByteArray VsftpdTestServer::rawPath(const QByteArray &rawName) const
{
    // Only pub() goes through encodeName; rawName is appended unchanged.
    return QFile::encodeName(pub()) + '/' + rawName;
}

bool VsftpdTestServer::writeRaw(const QByteArray &rawName, const QByteArray &content) const
{
    // The mode given to open is reduced by the umask, so fchmod below sets 0666 explicitly.
    const int fd = ::open(rawPath(rawName).constData(), O_CREAT | O_TRUNC | O_WRONLY, 0666);
    if (fd < 0)
        return false;
    const bool ok =
        ::fchmod(fd, 0666) == 0 && ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return ok;
}

bool VsftpdTestServer::mkdirRaw(const QByteArray &rawName) const
{
    // chmod after mkdir gives 0777 whatever the umask removed.
    return ::mkdir(rawPath(rawName).constData(), 0777) == 0 && ::chmod(rawPath(rawName).constData(), 0777) == 0;
}

bool VsftpdTestServer::existsRaw(const QByteArray &rawName) const
{
    return ::access(rawPath(rawName).constData(), F_OK) == 0;
}

QByteArray VsftpdTestServer::readRaw(const QByteArray &rawName) const
{
    QByteArray out;
    const int fd = ::open(rawPath(rawName).constData(), O_RDONLY);
    if (fd < 0)
        return out;
    char buffer[4096];
    // Stops at end of file (0) or on error (-1); a missing file returns an empty array, like an
    // empty file.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, qsizetype(n));
    ::close(fd);
    return out;
}

bool VsftpdTestServer::start()
{
    if (!QFileInfo(QString::fromLatin1(kVsftpd)).isExecutable()) {
        m_why = QStringLiteral("vsftpd is not installed (scripts/install-deps installs it)");
        return false;
    }
    // The served folder must not be writable by the session's user; "pub" is.
    const QString empty = m_state.filePath(QStringLiteral("vacia"));
    // chmod sets exact modes whatever modes the folders were created with; the second folder is
    // the one named as secure_chroot_dir in the configuration.
    if (!QDir().mkpath(pub()) || !QDir().mkpath(empty) || ::chmod(QFile::encodeName(m_root.path()), 0755) != 0
        || ::chmod(QFile::encodeName(pub()), 0777) != 0 || ::chmod(QFile::encodeName(empty), 0755) != 0) {
        m_why = QStringLiteral("cannot prepare the served folder");
        return false;
    }
    // A port found free can be taken by another process before vsftpd binds
    // it: vsftpd then ends at once, and another port is tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Every attempt takes a new port and rewrites the configuration with it.
        m_port = testsupport::freePort();
        if (!writeConfig(empty))
            return false;
        if (launch())
            return true;
        // An exited process suggests the port was taken; a live one that never greeted would fail
        // the same way on any port.
        if (m_process.state() != QProcess::NotRunning)
            return false; // running but not answering: no other port helps
    }
    return false;
}

bool VsftpdTestServer::writeConfig(const QString &emptyFolder)
{
    // A second free port starts the passive range of 21 ports, e.g. 40000 to 40020.
    const int low = testsupport::freePort();
    QStringList lines{
        QStringLiteral("listen=YES"),
        QStringLiteral("listen_ipv6=NO"),
        QStringLiteral("listen_address=127.0.0.1"),
        QStringLiteral("listen_port=%1").arg(m_port),
        QStringLiteral("background=NO"),
        QStringLiteral("anonymous_enable=YES"),
        QStringLiteral("no_anon_password=YES"),
        QStringLiteral("local_enable=NO"),
        QStringLiteral("write_enable=YES"),
        QStringLiteral("anon_upload_enable=YES"),
        QStringLiteral("anon_mkdir_write_enable=YES"),
        QStringLiteral("anon_other_write_enable=YES"),
        QStringLiteral("anon_world_readable_only=NO"),
        QStringLiteral("anon_umask=022"),
        QStringLiteral("anon_root=%1").arg(m_root.path()),
        QStringLiteral("secure_chroot_dir=%1").arg(emptyFolder),
        // Namespaces and the system-call filter are not available in every
        // container; the test needs neither.
        QStringLiteral("seccomp_sandbox=NO"),
        QStringLiteral("isolate=NO"),
        QStringLiteral("isolate_network=NO"),
        QStringLiteral("pasv_enable=YES"),
        QStringLiteral("pasv_min_port=%1").arg(low),
        QStringLiteral("pasv_max_port=%1").arg(low + 20),
        QStringLiteral("port_enable=YES"),
        QStringLiteral("connect_from_port_20=NO"),
        QStringLiteral("xferlog_enable=NO"),
        QStringLiteral("syslog_enable=NO"),
        QStringLiteral("use_localtime=NO"),
    };
    // As root, anonymous sessions use the "ftp" account; otherwise vsftpd is told to run as the
    // user that launched it.
    lines << (::geteuid() == 0 ? QStringLiteral("ftp_username=ftp") : QStringLiteral("run_as_launching_user=YES"));
    // Lines are joined with newlines and the file ends with one.
    if (testsupport::writeAll(configPath(), lines.join(QLatin1Char('\n')).toUtf8() + '\n'))
        return true;
    m_why = QStringLiteral("cannot write the configuration");
    return false;
}

bool VsftpdTestServer::launch()
{
    // Merged channels keep stdout and stderr together, so the exit message read below holds both.
    m_process.setProcessChannelMode(qEnvironmentVariableIsSet("RP_FTP_SERVER_LOG") ? QProcess::ForwardedChannels
                                                                                   : QProcess::MergedChannels);
    m_process.start(QString::fromLatin1(kVsftpd), {configPath()});
    // Ceilings only: each wait ends as soon as the server is up.
    if (!m_process.waitForStarted(120000)) {
        m_why = QStringLiteral("vsftpd did not start");
        return false;
    }
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        if (m_process.state() != QProcess::Running) {
            // Waiting for the finish lets all of the output arrive before it is read into m_why.
            m_process.waitForFinished(5000);
            m_why = QStringLiteral("vsftpd ended: ") + QString::fromLocal8Bit(m_process.readAll());
            return false;
        }
        // Its own greeting: not another server that has the port.
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(m_port));
        // A connection alone could be another program on the port, so the first reply must contain
        // "vsFTPd" within 5 s.
        if (probe.waitForConnected(200) && probe.waitForReadyRead(5000) && probe.readAll().contains("vsFTPd")) {
            probe.disconnectFromHost();
            return true;
        }
        // Lets queued events run between probes until the 120 s deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    m_why = QStringLiteral("vsftpd did not answer on port %1").arg(m_port);
    return false;
}
