// Shows the sending window in e-mail or WhatsApp mode for a screenshot:
// sending_capturas email|whatsapp
#include "FrmEnviar.h"
#include "SendingTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    sendingtest::Entorno entorno;
    FrmEnviar frm;
    frm.setTexto(QStringLiteral("Asunto"), QStringLiteral("Ranking de Ventas"));
    frm.setTexto(QStringLiteral("De"), QStringLiteral("ventas@corvix.test"));
    frm.setTexto(QStringLiteral("Para"), QStringLiteral("cliente@ejemplo.test"));
    frm.txtAttach->setText(QStringLiteral("/tmp/143005.PDF"));
    if (argc > 1 && QString::fromLatin1(argv[1]) == QStringLiteral("whatsapp")) {
        frm.txtAttach->clear();
        frm.archAdjunto.clear();
        frm.UtilVex1_click(QStringLiteral("Whatsapp"));
        frm.txtParaWhatsapp->setText(QStringLiteral("11 4444-5555"));
    }
    frm.show();
    QTimer::singleShot(argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 4000, &app, &QApplication::quit);
    return app.exec();
}
