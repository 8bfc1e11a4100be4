#include "DataServices.h"

#include "ProgramEnd.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace data {

namespace {
// Until start-up registers its services: no window (cancelled), no audit
// rows, no user, confidentiality off; ending the program ends the process
// (status 1: it did not end from its window).
class DefaultServices : public DataServices {
public:
    void showConnectionWindow(ConnectionWindowValues &values) override { values.Aceptar = false; }
    void GrabarErrorAuxErr(const QString &, const QString &, long, const QString &) override {}
    QString UsuarioLogeado() const override { return QString(); }
    QString ClaveUsuario() const override { return QString(); }
    bool SS_CONFIDENCIALIDAD() const override { return false; }
    void endProgram() override { platform::endProcess(1); }
};

DataServices *g_services = nullptr;
} // namespace

DataServices &services()
{
    static DefaultServices def;
    return g_services ? *g_services : def;
}

void setDataServices(DataServices *s)
{
    g_services = s;
}

QString executableName()
{
    const QString path = QCoreApplication::applicationFilePath();
    if (path.isEmpty())
        return QStringLiteral("Rp_Corvix");
    return QFileInfo(path).completeBaseName();
}

} // namespace data
