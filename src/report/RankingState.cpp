#include "RankingState.h"

#include "FormulaSeleccion.h"
#include "TextUtil.h"

namespace ranking {

QVector<CajaTexto> cajasDeDiseno()
{
    static const char *const campos[] = {
        "ARTICULO_DESDE",  "ARTICULO_Hasta",  "FECHA_DESDE",  "FECHA_Hasta", "RUBRO_DESDE", "RUBRO_Hasta",
        "CLIENTE_DESDE",   "PROVEEDOR_DESDE", "FLIA_DESDE",   "FLIA_HASTA",  "VDOR_DESDE",  "CpraVta_DESDE",
        "CpraVta_HASTA",   "PCIA_DESDE",      "PCIA_HASTA",   "ZONA_DESDE",  "ZONA_HASTA",  "MARCA_DESDE",
        "CATEGORIA_DESDE", "UnidadEquiv",     "NivelFamilia", "Titulo",      "TOP",         "NivelDeFamilia"};
    QVector<CajaTexto> r;
    for (const char *c : campos)
        r.append({QString::fromLatin1(c), QString(), true});
    return r;
}

RankingState::RankingState() : txtfields(cajasDeDiseno()) {}

namespace {

// The boxes whose codes are the tables' short codes (width 4), "Hasta" boxes
// with their "Desde".
bool codigoCorto(const QString &dataField)
{
    static const char *const prefijos[] = {"RUBRO_", "MARCA_", "PCIA_", "ZONA_", "VDOR_", "CATEGORIA_", "UnidadEquiv"};
    for (const char *p : prefijos)
        if (dataField.startsWith(QLatin1String(p), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QString CodigoDeCaja(const QString &dataField, const QString &codigo)
{
    if (codigoCorto(dataField))
        return codigoTabla(codigo, 4);
    QString t = platform::codeWidth(codigo);
    // A family code is that family and the families under it, "*" or not:
    // the box adds it when it loses the focus, the report reads it so however
    // the typing ended (Enter, a pick, a command with the caret still there).
    if (dataField.startsWith(QLatin1String("FLIA_"), Qt::CaseInsensitive)) {
        t = t.trimmed();
        if (!t.isEmpty() && !t.endsWith(QLatin1Char('*')))
            t += QLatin1Char('*');
    }
    return t;
}

int RankingState::indiceCaja(const QString &dataField) const
{
    for (int i = 0; i < txtfields.size(); ++i)
        if (txtfields.at(i).DataField.compare(dataField, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString RankingState::campo(const QString &dataField) const
{
    const int i = indiceCaja(dataField);
    return i < 0 ? QString() : txtfields.at(i).Text;
}

QString RankingState::campoRecortado(const QString &dataField) const
{
    return campo(dataField).trimmed();
}

bool RankingState::cajaVisible(const QString &dataField) const
{
    const int i = indiceCaja(dataField);
    return i >= 0 && txtfields.at(i).Visible;
}

void RankingState::setCampo(const QString &dataField, const QString &text)
{
    if (dataField.compare(QLatin1String("FECHA_DESDE"), Qt::CaseInsensitive) == 0
        || dataField.compare(QLatin1String("FECHA_HASTA"), Qt::CaseInsensitive) == 0)
        periodo.reset();
    const int i = indiceCaja(dataField);
    if (i >= 0)
        txtfields[i].Text = text;
    else
        txtfields.append({dataField, text, true});
}

Periodo PeriodoDe(const RankingState &state)
{
    if (state.periodo)
        return *state.periodo;
    return PeriodoDeTextos(state.campo(QStringLiteral("FECHA_DESDE")), state.campo(QStringLiteral("FECHA_HASTA")));
}

} // namespace ranking
