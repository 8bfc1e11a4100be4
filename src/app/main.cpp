// The program: the sales and consumption ranking.
#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("RpCorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Rp_Corvix"));
    QLabel w(QStringLiteral("Ranking de Ventas"));
    w.setWindowTitle(QStringLiteral("Ranking de Ventas"));
    w.resize(400, 120);
    w.show();
    return app.exec();
}
