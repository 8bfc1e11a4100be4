#pragma once
// A second real FTP server for the tests: Debian's vsftpd on 127.0.0.1 with
// a configuration of its own, anonymous login and a writable folder "pub".
// It keeps every name's bytes as they are on disk, knows no MLSD (clients
// read LIST), announces no UTF8 and answers with its own texts.
//
// Started by root (as the tests run in CI), vsftpd runs each session as its
// "ftp" user shut inside the served folder (chroot): the session starts in
// "/". Started by another user it runs as that user (run_as_launching_user),
// without chroot, and the session starts in the served folder's real path.
// Either way the tests name "pub" relative to where the session starts.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class VsftpdTestServer {
public:
    static constexpr const char *kUser = "anonymous";
    static constexpr const char *kPassword = "prueba@localhost";
    VsftpdTestServer();
    ~VsftpdTestServer();
    VsftpdTestServer(const VsftpdTestServer &) = delete;
    VsftpdTestServer &operator=(const VsftpdTestServer &) = delete;
    // Starts the server and waits (bounded) until its port accepts; false,
    // with why(), when it cannot.
    bool start();
    QString why() const { return m_why; }
    int port() const { return m_port; }
    // The writable folder "pub" of the served folder, on disk.
    QString pub() const { return m_root.path() + QStringLiteral("/pub"); }
    // A file of "pub" named by its bytes (a name that is not UTF-8 has no
    // QString form on disk), written so that the server's user may replace
    // or remove it; false when it cannot be written.
    bool writeRaw(const QByteArray &rawName, const QByteArray &content) const;
    bool mkdirRaw(const QByteArray &rawName) const;
    bool existsRaw(const QByteArray &rawName) const;
    // The file's bytes; empty when it cannot be read.
    QByteArray readRaw(const QByteArray &rawName) const;

private:
    QByteArray rawPath(const QByteArray &rawName) const;
    QString configPath() const { return m_state.filePath(QStringLiteral("vsftpd.conf")); }
    bool writeConfig(const QString &emptyFolder);
    // Starts vsftpd on the configuration and waits for its greeting.
    bool launch();
    QTemporaryDir m_root;  // the served folder
    QTemporaryDir m_state; // the configuration and the pre-login folder
    QProcess m_process;
    int m_port = 0;
    QString m_why;
};
