/*
 * Implements the data layer's service interface from start-up's globals and keeps the two start-up
 * hooks. ServiciosDatos runs the access window modally, reads the user, password and
 * confidentiality flag from ModGlobal, and forwards errors to the global AUX_ERR writer.
 * FinPrograma ends the program through an installed handler, or else through platform::endProcess.
 */
#include "ServiciosInicio.h"

#include "Auditoria.h"
#include "DataServices.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "ProgramEnd.h"
#include "frmAcceso.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Not owned here. The pointer is stored as given, and nullptr means no lookups are registered.
ServiciosConsultas *g_consultas = nullptr;
std::function<void(int)> g_fin;

class ServiciosDatos : public data::DataServices {
public:
    void showConnectionWindow(data::ConnectionWindowValues &v) override
    {
        frmAcceso ventana;
        ventana.TxtDbName->setText(v.TxtDbName);
        ventana.TxtServidor->setText(v.TxtServidor);
        ventana.TxtUserId->setText(v.TxtUserId);
        ventana.TxtUserPassword->setText(v.TxtUserPassword);
        // The incoming platform index is not read. The combo is chosen from the server text
        // instead, so "LOCAL" in any case selects the embedded database.
        ventana.CboPlataformaDB->setCurrentIndex(frmAcceso::plataformaDe(v.TxtServidor));
        platform::execModal(&ventana);
        v.Aceptar = ventana.Aceptar;
        v.TxtDbName = ventana.TxtDbName->text();
        v.TxtServidor = ventana.TxtServidor->text();
        v.TxtUserId = ventana.TxtUserId->text();
        v.TxtUserPassword = ventana.TxtUserPassword->text();
        v.CboPlataformaDB = ventana.CboPlataformaDB->currentIndex();
        // The embedded database is the provider the server "LOCAL" selects.
        if (v.CboPlataformaDB == frmAcceso::kPlataformaLocal) {
            v.TxtServidor = QStringLiteral("LOCAL");
            v.CboPlataformaDB = 0;
        }
    }
    void GrabarErrorAuxErr(const QString &sentencia, const QString &proceso, long numeroError,
                           const QString &descripcion) override
    {
        QString p = proceso;
        ::GrabarErrorAuxErr(sentencia, p, qint32(numeroError), descripcion);
    }
    QString UsuarioLogeado() const override { return ModGlobal::UsuarioLogeado; }
    // The hand-off marker is no password to show.
    QString ClaveUsuario() const override
    {
        return ModGlobal::ClaveUsuario == QLatin1String("* *") ? QString() : ModGlobal::ClaveUsuario;
    }
    bool SS_CONFIDENCIALIDAD() const override { return ModGlobal::SS_CONFIDENCIALIDAD; }
    // The operator gave up on a lost connection: the program did not end
    // from its window.
    void endProgram() override { ServiciosInicio::FinPrograma(1); }
};

} // namespace

namespace ServiciosInicio {

void setServiciosConsultas(ServiciosConsultas *s)
{
    g_consultas = s;
}
ServiciosConsultas *serviciosConsultas()
{
    return g_consultas;
}

void registrarEnDatos()
{
    // A function-local static lives until the program exits, so the pointer handed to the data
    // layer stays valid. Calling this again registers the same object.
    static ServiciosDatos servicios;
    data::setDataServices(&servicios);
}

void FinPrograma(int codigo)
{
    if (g_fin) {
        g_fin(codigo);
        // Returning here keeps platform::endProcess from also running once a handler is installed.
        return;
    }
    platform::endProcess(codigo);
}

void setFinPrograma(std::function<void(int)> handler)
{
    // An empty function brings back the platform::endProcess path.
    g_fin = std::move(handler);
}

} // namespace ServiciosInicio
