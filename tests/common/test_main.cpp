// One main for every test binary: a QApplication on the offscreen platform,
// a pinned locale, and private folders under a temporary directory.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir privateRoot;
    if (qEnvironmentVariableIsEmpty("RP_CORVIX_DATA"))
        qputenv("RP_CORVIX_DATA", (privateRoot.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (privateRoot.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (privateRoot.path() + "/share").toUtf8());
    qputenv("HOME", (privateRoot.path() + "/home").toUtf8());
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("RpCorvixTests");
    QCoreApplication::setApplicationName("Rp_Corvix");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
