#include "DialogoConsulta.h"

#include <QCoreApplication>

namespace platform {

namespace {
DialogoConsultaFactory g_factory;
DialogoConsulta *g_override = nullptr;

// The instance the factory made. It is deleted when the application quits;
// one still alive when the program's statics go (the application object is
// gone by then, and the dialog may be a window) is left to the process end.
struct Made {
    std::unique_ptr<DialogoConsulta> instance;
    ~Made()
    {
        if (!QCoreApplication::instance())
            (void)instance.release();
    }
} g_made;
} // namespace

void setDialogoConsultaFactory(DialogoConsultaFactory factory)
{
    g_factory = std::move(factory);
}

DialogoConsulta *dialogoConsulta()
{
    if (g_override)
        return g_override;
    if (!g_made.instance && g_factory) {
        g_made.instance = g_factory();
        if (QCoreApplication *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, [] { g_made.instance.reset(); });
    }
    return g_made.instance.get();
}

void setDialogoConsulta(DialogoConsulta *instance)
{
    g_override = instance;
}

void reiniciarDialogoConsulta()
{
    g_override = nullptr;
    g_factory = nullptr;
    g_made.instance.reset();
}

ScriptedDialogoConsulta::ScriptedDialogoConsulta() : m_previous(g_override)
{
    setDialogoConsulta(this);
}

ScriptedDialogoConsulta::~ScriptedDialogoConsulta()
{
    if (g_override == this)
        setDialogoConsulta(m_previous);
}

void ScriptedDialogoConsulta::EjecutarConsulta(const QString &consulta, QStringList *coleccion,
                                               const QString & /*texto3*/, const QString & /*texto4*/,
                                               const QString &filtro, const QString &sentencia, int /*valor*/,
                                               const QString & /*texto8*/)
{
    runs.append({consulta, CampoClave, MultiSeleccion, CamposRetorno, filtro, sentencia});
    const auto answer = m_picks.isEmpty() ? QPair<QStringList, QStringList>() : m_picks.takeFirst();
    const QStringList &keys = answer.first;
    ClaveElegida = keys.isEmpty() ? QString() : keys.first();
    ValoresRetorno = keys.isEmpty() ? QStringList() : answer.second;
    if (keys.isEmpty()) {
        ClavesElegidas.reset();
        return;
    }
    ClavesElegidas = MultiSeleccion ? keys : QStringList{keys.first()};
    if (MultiSeleccion && coleccion)
        *coleccion = keys;
}

} // namespace platform
