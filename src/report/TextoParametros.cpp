#include "TextoParametros.h"

#include <QRegularExpression>

namespace ranking {

namespace {

// The filters as the window shows them: caption, from box, to box (empty
// for a single box).
struct Filtro {
    const char *caption;
    const char *desde;
    const char *hasta;
};
const Filtro kFiltros[] = {
    {"Artículo", "ARTICULO_DESDE", "ARTICULO_Hasta"},
    {"Fecha", "FECHA_DESDE", "FECHA_Hasta"},
    {"Rubro", "RUBRO_DESDE", "RUBRO_Hasta"},
    {"Cliente", "CLIENTE_DESDE", ""},
    {"Proveedor", "PROVEEDOR_DESDE", ""},
    {"Familia", "FLIA_DESDE", "FLIA_HASTA"},
    {"Vendedor", "VDOR_DESDE", ""},
    {"Cond. Vta.", "CpraVta_DESDE", "CpraVta_HASTA"},
    {"Pcia.", "PCIA_DESDE", "PCIA_HASTA"},
    {"Zona", "ZONA_DESDE", "ZONA_HASTA"},
    {"Marca", "MARCA_DESDE", ""},
    {"Categoría", "CATEGORIA_DESDE", ""},
};

bool es(const QString &dataField, const char *nombre)
{
    return *nombre && dataField.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0;
}

// A long family list reads by its ends.
QString abreviado(const char *caja, const QString &t)
{
    if (es(QLatin1String(caja), "FLIA_DESDE") && t.size() > 40)
        return t.left(18) + QStringLiteral(" … ") + t.right(18);
    return t;
}

} // namespace

QString CaptionDeCampo(const QString &campoReporte)
{
    static const struct {
        const char *campo;
        const char *caption;
    } kCampos[] = {{"FECHA", "Fecha"},         {"IDRUBRO", "Rubro"},         {"IDTIPO", "Marca"},
                   {"IDARTICULO", "Artículo"}, {"PROVINCIA", "Pcia."},       {"ZONA", "Zona"},
                   {"IDFAMILIA", "Familia"},   {"CUENTA", "Cliente"},        {"CUENTAPROVEEDOR", "Proveedor"},
                   {"IDVENDEDOR", "Vendedor"}, {"IDCATEGORIA", "Categoría"}, {"IDCOND_CPRA_VTA", "Cond. Vta."}};
    QString campo = campoReporte.trimmed();
    campo.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    campo = campo.section(QLatin1Char('.'), -1);
    for (const auto &c : kCampos)
        if (campo.compare(QLatin1String(c.campo), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(c.caption);
    return QString();
}

QString TextoParaOperador(const QString &aviso)
{
    static const QRegularExpression campo(QStringLiteral("\\s*,?\\s*Campo\\s*:\\s*(\\{[^}]*\\})"));
    const auto m = campo.match(aviso);
    if (!m.hasMatch())
        return aviso;
    const QString caption = CaptionDeCampo(m.captured(1));
    QString r = aviso;
    r.replace(m.capturedStart(0), m.capturedLength(0),
              caption.isEmpty() ? QString() : QStringLiteral(", Campo: ") + caption);
    return r.trimmed();
}

QString TextoParametros(const RankingState &s)
{
    QStringList partes;
    for (const Filtro &f : kFiltros) {
        const QString desde = abreviado(f.desde, s.campoRecortado(QLatin1String(f.desde)));
        const QString hasta = *f.hasta ? s.campoRecortado(QLatin1String(f.hasta)) : QString();
        const QString caption = QString::fromUtf8(f.caption);
        if (!*f.hasta || (desde.contains(QLatin1Char(',')) && hasta.isEmpty())) {
            // a single box, or a list typed in the from box
            if (!desde.isEmpty())
                partes << caption + QLatin1Char(' ') + desde;
        } else if (!desde.isEmpty() && !hasta.isEmpty()) {
            partes << QStringLiteral("%1 desde %2 hasta %3").arg(caption, desde, hasta);
        } else if (!desde.isEmpty()) {
            partes << QStringLiteral("%1 desde %2").arg(caption, desde);
        } else if (!hasta.isEmpty()) {
            partes << QStringLiteral("%1 hasta %2").arg(caption, hasta);
        }
    }
    QStringList unidades;
    for (const ItemLista &it : s.LstUNeg) {
        if (!it.Selected)
            continue;
        // The code and the unit's name ("   2     -   SUCURSAL ROSARIO").
        QString nombre = it.Text.mid(4).trimmed();
        if (nombre.startsWith(QLatin1Char('-')))
            nombre = nombre.mid(1).trimmed();
        const QString codigo = it.Text.left(4).trimmed();
        unidades << (nombre.isEmpty() ? codigo : codigo + QStringLiteral(" ") + nombre);
    }
    if (!unidades.isEmpty())
        partes << (unidades.size() == 1 ? QStringLiteral("Unidad de negocio ") : QStringLiteral("Unidades de negocio "))
                + unidades.join(QStringLiteral(", "));
    return partes.join(QStringLiteral(", "));
}

} // namespace ranking
