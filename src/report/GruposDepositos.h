#pragma once
// Stock deposit groups: the four configuration lists "STOCK_GRUPOn_DEPOSITOS"
// spread into one numbered key per deposit, rewritten in one transaction
// before a profitability report.
#include <QString>
#include <QStringList>
#include <QVector>

namespace ranking {

struct ClaveConfiguracion {
    QString clave;
    QString valor;
};

// What the ranking logic needs of the window's data layer.
class RankingServices {
public:
    virtual ~RankingServices() = default;
    // Configuration value of a key in the group "DATOS" (one blank when missing).
    virtual QString Cfg(const QString &clave) = 0;
    // In one transaction: runs the statements, then writes every key as the
    // configuration store does (group "DATOS", the key trimmed and upper-cased,
    // PoliticaNegocio false, no auxiliary value; an existing row is updated).
    // On any failure nothing is kept and false is returned with the description.
    virtual bool ReescribirClaves(const QStringList &sentencias, const QVector<ClaveConfiguracion> &claves,
                                  QString *error) = 0;
    // A message box (Windows styles and answers).
    virtual int MsgBox(const QString &text, int style, const QString &title) = 0;
    // The DESCRIPCION of the row of `tabla` whose `campoClave` is `codigo`
    // (a text key compared as written), trimmed; empty when there is no such
    // row or the lookup fails (silently: a name beside a code is no reason
    // to stop a report).
    virtual QString Descripcion(const QString &tabla, const QString &codigo, const QString &campoClave) = 0;
    // The code of the row of `tabla` whose `campoClave` is `codigo` as the
    // table holds it (the database compares codes without regard to case:
    // "c00055" finds "C00055"), trimmed; empty when there is no such row or
    // the lookup fails (the code is then stated as it was read).
    virtual QString CodigoGuardado(const QString &tabla, const QString &codigo, const QString &campoClave)
    {
        Q_UNUSED(tabla);
        Q_UNUSED(codigo);
        Q_UNUSED(campoClave);
        return QString();
    }
    // The operator ended the request at the busy question (another station
    // held the database): what was not read is not written, nothing more is
    // shown.
    virtual bool PedidoCancelado() { return false; }
};

// The four statements that remove the numbered keys of groups 1 to 4 ("_" of
// the pattern escaped, so only "STOCK_GRUPOn_DEPOSITOS_<i>" keys match).
QStringList SentenciasBorradoGrupos();

// The numbered keys of the four lists (list n-1 = value of "STOCK_GRUPOn_DEPOSITOS"):
// each code fitted to width 4 by the utility's code width, then trimmed.
QVector<ClaveConfiguracion> ClavesGruposDepositos(const QStringList &listas);

// Reads the four lists, deletes the old numbered keys and writes the new ones
// in one transaction. A failure is shown (critical icon, "Aviso al Operador")
// and the old keys stay; returns whether the keys were rewritten. A request
// cancelled while the lists were read writes and shows nothing.
bool GrabarGruposDepositos(RankingServices &servicios);

} // namespace ranking
