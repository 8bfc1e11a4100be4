// Shows the FTP window on a local test FTP server (pyftpdlib) holding an
// empty file and a file the tool removes from the server once the window has
// listed it, for a screenshot: ftp_capturas [ms]. The password the window
// asks for is printed.
#include "FtpTestServer.h"
#include "TestSupport.h"
#include "frmMainFTP.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("RpCorvixCapturas"));
    FtpTestServer server;
    if (!server.start())
        return 2;
    QDir(server.root()).mkdir(QStringLiteral("sub"));
    testsupport::writeAll(server.path(QStringLiteral("vacio.txt")), QByteArray());
    testsupport::writeAll(server.path(QStringLiteral("borrado.txt")), "x");
    testsupport::writeAll(server.path(QStringLiteral("raiz.bin")), QByteArray(1234, 'r'));
    QSettings s;
    s.beginGroup(QLatin1String(frmMainFTP::kSettingsGroup));
    s.setValue(QStringLiteral("Server"), server.hostAndPort());
    s.setValue(QStringLiteral("User"), QString::fromLatin1(FtpTestServer::kUser));
    s.endGroup();
    std::printf("password: %s\n", FtpTestServer::kPassword);
    std::fflush(stdout);
    frmMainFTP w;
    w.show();
    // Once the window lists the folder, the file goes away on the server.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, &app, [&] {
        if (!w.lv->findItems(QStringLiteral("borrado.txt"), Qt::MatchExactly).isEmpty())
            QFile::remove(server.path(QStringLiteral("borrado.txt")));
    });
    vigia.start(200);
    QTimer::singleShot(argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 120000, &app, &QApplication::quit);
    return app.exec();
}
