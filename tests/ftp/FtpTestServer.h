#pragma once
// A real FTP server for the tests: pyftpdlib on 127.0.0.1 with a user, a
// password and a passive port range, serving a temporary root folder
// (tests/peers/ftp_server.py).
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class FtpTestServer {
public:
    static constexpr const char *kUser = "operador";
    static constexpr const char *kPassword = "cl@ve 1";
    // listOnly: a server that refuses MLSD.
    explicit FtpTestServer(bool listOnly = false);
    // Before start: names travel as the bytes stored on disk and FEAT does not
    // announce UTF8 (a server whose names are in Windows-1252).
    void setRawNames(bool on) { m_rawNames = on; }
    // Before start: a server that does not know SIZE.
    void setWithoutSize(bool on) { m_withoutSize = on; }
    // Before start: listings name the entries oldest first (a server that
    // lists in the order the files were made).
    void setOldestFirst(bool on) { m_oldestFirst = on; }
    // Before start: the address to listen on ("::1" for IPv6).
    void setHost(const QString &host) { m_host = host; }
    ~FtpTestServer();
    // Starts the server and waits (bounded) until its port accepts; false on failure.
    bool start();
    void stop();
    int port() const { return m_port; }
    QString root() const { return m_root.path(); }
    QString path(const QString &relative) const { return m_root.path() + QLatin1Char('/') + relative; }
    QString hostAndPort() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    // Successful logins since the start.
    int logins() const;
    // The names of the commands received since the start, in order.
    QStringList commands() const;

private:
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
    bool m_listOnly = false;
    bool m_rawNames = false;
    bool m_withoutSize = false;
    bool m_oldestFirst = false;
    QString m_host = QStringLiteral("127.0.0.1");
    QTemporaryDir m_state; // the login and command logs
};
