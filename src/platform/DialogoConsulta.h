#pragma once
// The lookup and multi-pick dialog object: one global instance, created on
// first use through the registered factory (the lookups subsystem registers
// the real dialog at start; tests register ScriptedDialogoConsulta).
//
// What callers set (CampoClave, MultiSeleccion, names added to CamposRetorno)
// stays set for the next caller.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class DialogoConsulta {
public:
    virtual ~DialogoConsulta() = default;

    // Start-up: the main connection string, the second setting (true) and the
    // full path of "consultas.qmf".
    QString CadenaConexion;
    bool UsarConexion = false;
    QString ArchivoConsultas;

    // Written before a run.
    bool MultiSeleccion = false;
    QString CampoClave;        // the column whose value comes back
    QStringList CamposRetorno; // further columns to hand back

    // Read after a run.
    QString ClaveElegida;                      // empty when nothing was chosen
    QStringList ValoresRetorno;                // CamposRetorno values of the chosen row
    std::optional<QStringList> ClavesElegidas; // multi-pick: chosen keys; nullopt when cancelled

    // Shows the dialog modally over `consulta` (a SELECT text, or a table
    // name in definitions mode). `coleccion` is the caller's collection: the
    // return-field names on the way in; with MultiSeleccion it receives the
    // chosen key values (left untouched when cancelled). `texto3`..`sentencia`
    // are the four texts (definitions mode passes the filter and the
    // statement in the last two), `valor` the whole number (0) and `texto8`
    // the last text (empty). Sets ClaveElegida, ValoresRetorno and
    // ClavesElegidas.
    virtual void EjecutarConsulta(const QString &consulta, QStringList *coleccion = nullptr,
                                  const QString &texto3 = QString(), const QString &texto4 = QString(),
                                  const QString &filtro = QString(), const QString &sentencia = QString(),
                                  int valor = 0, const QString &texto8 = QString()) = 0;
};

using DialogoConsultaFactory = std::function<std::unique_ptr<DialogoConsulta>()>;
// The real dialog's factory (the lookups subsystem calls it at start).
void setDialogoConsultaFactory(DialogoConsultaFactory factory);
// The global instance: the one set by setDialogoConsulta, else the one the
// factory made on first use (kept to the end); nullptr when neither exists.
DialogoConsulta *dialogoConsulta();
// Replaces the global instance (not owned; nullptr restores the factory's).
void setDialogoConsulta(DialogoConsulta *instance);
// No factory, no instance made by one and no replacement, as when the
// program starts (the made instance is deleted).
void reiniciarDialogoConsulta();

// One recorded run of the scripted double.
struct DialogoConsultaRun {
    QString consulta;
    QString campoClave;
    bool multiSeleccion = false;
    QStringList camposRetorno;
    QString filtro, sentencia;
};

// Test double: records every run and answers from a queue of picks (a list
// of key values; an empty list means the operator cancelled). For single
// picks the first key is ClaveElegida; `valores` answers ValoresRetorno.
// Installs itself as the global instance while it lives.
class ScriptedDialogoConsulta : public DialogoConsulta {
public:
    ScriptedDialogoConsulta();
    ~ScriptedDialogoConsulta() override;
    void pick(const QStringList &keys, const QStringList &valores = QStringList()) { m_picks.append({keys, valores}); }
    void EjecutarConsulta(const QString &consulta, QStringList *coleccion, const QString &texto3, const QString &texto4,
                          const QString &filtro, const QString &sentencia, int valor, const QString &texto8) override;
    QList<DialogoConsultaRun> runs;

private:
    QList<QPair<QStringList, QStringList>> m_picks;
    DialogoConsulta *m_previous = nullptr;
};

} // namespace platform
