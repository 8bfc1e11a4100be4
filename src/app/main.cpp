// The program: the sales and consumption ranking.
#include "MsgBox.h"
#include "ProgramEnd.h"
#include "ProgramFolder.h"
#include "Regional.h"
#include "ReportEngine.h"
#include "Rp_Corvix.h"
#include "SysInfo.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cstdio>
#include <cstdlib>

#include "FrmEnviar.h"
#include "DatosEmpresa.h"
#include "frmCOnsultaGrid.h"

namespace {

// The sending window with the exported report as its attachment and the
// window's caption as the subject, shown before anything is sent.
void enviarExportado(QWidget *, const QString &archivo, const QString &asunto)
{
    FrmEnviar &f = FrmEnviar::instancia();
    f.archAdjunto = archivo;
    for (QWidget *t : f.txtfields) {
        if (!t || t->property("DataField").toString().compare(QStringLiteral("Asunto"), Qt::CaseInsensitive) != 0)
            continue;
        if (auto *le = qobject_cast<QLineEdit *>(t))
            le->setText(asunto);
        else if (auto *te = qobject_cast<QTextEdit *>(t))
            te->setPlainText(asunto);
        else if (auto *pe = qobject_cast<QPlainTextEdit *>(t))
            pe->setPlainText(asunto);
    }
    f.MostrarAntes = true;
    f.Show();
}

// The windows need a screen. Without one (no display named, or one that
// cannot be reached) Qt's platform plugin ends the process with an abort;
// the program says so in one line instead and ends with status 1.
QString textoSinPantalla(const QString &pantalla)
{
    return QStringLiteral("Rp_Corvix: no se puede abrir la pantalla %1: el programa necesita una sesión gráfica "
                          "para mostrar sus ventanas.")
        .arg(pantalla.isEmpty() ? QStringLiteral("(no hay ninguna indicada en DISPLAY ni en WAYLAND_DISPLAY)")
                                : QLatin1Char('"') + pantalla + QLatin1Char('"'));
}

QString pantallaIndicada()
{
    const QString x = qEnvironmentVariable("DISPLAY"), wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    return !x.isEmpty() ? x : wayland;
}

[[noreturn]] void terminarSinPantalla(const QString &detalle)
{
    std::fprintf(stderr, "%s\n", textoSinPantalla(pantallaIndicada()).toLocal8Bit().constData());
    if (!detalle.isEmpty())
        std::fprintf(stderr, "%s\n", detalle.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

// While the application object is made, a fatal message (the platform
// plugin that found no screen) ends the program as above.
QtMessageHandler g_mensajesPrevios = nullptr;
void mensajesAlCrear(QtMsgType tipo, const QMessageLogContext &contexto, const QString &texto)
{
    if (tipo == QtFatalMsg)
        terminarSinPantalla(texto.section(QLatin1Char('\n'), 0, 0));
    if (g_mensajesPrevios)
        g_mensajesPrevios(tipo, contexto, texto);
}

} // namespace

int main(int argc, char **argv)
{
    // A platform named explicitly (offscreen, a given plugin) is Qt's to
    // check; the default one needs a display named in the environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && pantallaIndicada().isEmpty())
        terminarSinPantalla(QString());
    g_mensajesPrevios = qInstallMessageHandler(mensajesAlCrear);
    QApplication app(argc, argv);
    qInstallMessageHandler(g_mensajesPrevios);
    platform::endOnTerminationSignals();
    platform::fijarConfiguracionRegional(app);
    QCoreApplication::setOrganizationName(QStringLiteral("RpCorvix"));
    QCoreApplication::setApplicationName(QStringLiteral("Rp_Corvix"));
    reportengine::registerReportEngine();
    lookup::registrar();
    Rp_Corvix::setGrillaArticulos([](QWidget *) -> std::optional<QString> {
        lookup::frmCOnsultaGrid &g = lookup::frmCOnsultaGrid::instancia();
        g.lAcepto = false;
        platform::execModal(&g);
        if (!g.lAcepto)
            return std::nullopt;
        return g.idArts;
    });
    Rp_Corvix::setEnvioReporte(&enviarExportado);
    Rp_Corvix ventana;
    if (!ventana.Form_Load())
        return 1;
    ventana.show();
    return app.exec();
}
