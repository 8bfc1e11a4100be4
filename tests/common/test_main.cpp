// One main for every test binary: a QApplication on the offscreen platform,
// the program's regional settings, and private folders under a temporary directory.
#include <gtest/gtest.h>

#include "Regional.h"

#include <QApplication>
#include <QTemporaryDir>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer build checks memory errors; Qt's styles and plugins keep
// allocations until the process ends, which the leak checker would report.
extern "C" const char *__asan_default_options()
{
    return "detect_leaks=0";
}
#endif

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QTemporaryDir privateRoot;
    if (qEnvironmentVariableIsEmpty("RP_CORVIX_DATA"))
        qputenv("RP_CORVIX_DATA", (privateRoot.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (privateRoot.path() + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (privateRoot.path() + "/share").toUtf8());
    qputenv("HOME", (privateRoot.path() + "/home").toUtf8());
    QApplication app(argc, argv);
    platform::fijarConfiguracionRegional(app); // the program's own start-up step
    QCoreApplication::setOrganizationName("RpCorvixTests");
    QCoreApplication::setApplicationName("Rp_Corvix");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
