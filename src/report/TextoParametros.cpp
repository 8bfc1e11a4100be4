#include "TextoParametros.h"

#include "DateText.h"
#include "FormulaSeleccion.h"

#include <QRegularExpression>

namespace ranking {

namespace {

// The filters as the window shows them: caption, from box, to box (empty
// for a single box), whether the from box is a list of codes (a comma list;
// every other box, a "Hasta" too, reads its whole text as one code), and when
// the selection reads the box. The report's one reading of a box
// (LecturaDeCaja) comes from here.
enum class Alcance {
    Siempre,
    ConCliente, // with a daily or monthly summary, or in the comparative
    Nunca,      // the statistics carry no sale condition: the box is not read
};
struct Filtro {
    const char *caption;
    const char *desde;
    const char *hasta;
    bool lista;
    Alcance alcance;
};
const Filtro kFiltros[] = {
    {"Artículo", "ARTICULO_DESDE", "ARTICULO_Hasta", true, Alcance::Siempre},
    {"Fecha", "FECHA_DESDE", "FECHA_Hasta", false, Alcance::Siempre},
    {"Rubro", "RUBRO_DESDE", "RUBRO_Hasta", false, Alcance::Siempre},
    {"Cliente", "CLIENTE_DESDE", "", true, Alcance::Siempre},
    {"Proveedor", "PROVEEDOR_DESDE", "", true, Alcance::Siempre},
    {"Familia", "FLIA_DESDE", "FLIA_HASTA", true, Alcance::Siempre},
    {"Vendedor", "VDOR_DESDE", "", true, Alcance::Siempre},
    {"Cond. Vta.", "CpraVta_DESDE", "CpraVta_HASTA", false, Alcance::Nunca},
    {"Pcia.", "PCIA_DESDE", "PCIA_HASTA", false, Alcance::ConCliente},
    {"Zona", "ZONA_DESDE", "ZONA_HASTA", true, Alcance::ConCliente},
    {"Marca", "MARCA_DESDE", "", false, Alcance::Siempre},
    {"Categoría", "CATEGORIA_DESDE", "", true, Alcance::Siempre},
};

bool es(const QString &dataField, const char *nombre)
{
    return *nombre && dataField.compare(QLatin1String(nombre), Qt::CaseInsensitive) == 0;
}

// A code of a box as the line states it: as the report reads it (a family
// with its "*", as it runs), as its table holds it when the window looked it
// up. A date or a box that holds no code, as it is.
QString codigoEnLinea(const RankingState &s, const QString &caja, const QString &texto)
{
    const Lectura l = LecturaDeCaja(caja);
    if ((l != Lectura::UnCodigo && l != Lectura::Lista) || texto.trimmed().isEmpty())
        return texto.trimmed();
    if (caja.startsWith(QLatin1String("FLIA_"), Qt::CaseInsensitive))
        return CodigoDeCaja(caja, texto);
    const QString leido = CodigoDeCaja(caja, texto).trimmed();
    return s.codigosGuardados.value(ClaveCodigoGuardado(caja, leido), leido);
}

// A comma list as the selection reads it: every code once (two the
// database finds equal, once), joined with ", " (the page wraps the line at
// its blanks, however long the list).
QString lista(const RankingState &s, const QString &caja, const QString &t)
{
    QStringList codigos, vistos;
    for (const QString &p : piezasLista(t)) {
        const QString c = codigoEnLinea(s, caja, p);
        if (c.isEmpty() || vistos.contains(c, Qt::CaseInsensitive))
            continue;
        vistos << c;
        codigos << c;
    }
    return codigos.join(QStringLiteral(", "));
}

// A family code read as FiltroFlia reads a range's bounds (without its "*");
// -1 when it is no number.
int numeroFamilia(QString codigo)
{
    codigo.remove(QLatin1Char('*'));
    bool ok = false;
    const int v = codigo.trimmed().toInt(&ok);
    return ok ? v : -1;
}

// The to box of a range ("" for a single box).
QString CajaHasta(const QString &desde)
{
    for (const Filtro &f : kFiltros)
        if (es(desde, f.desde))
            return QLatin1String(f.hasta);
    return QString();
}

} // namespace

Lectura LecturaDeCaja(const QString &dataField)
{
    if (es(dataField, "FECHA_DESDE") || es(dataField, "FECHA_Hasta"))
        return Lectura::Fecha;
    if (es(dataField, "UnidadEquiv"))
        return Lectura::UnCodigo;
    for (const Filtro &f : kFiltros) {
        if (es(dataField, f.desde))
            return f.lista ? Lectura::Lista : Lectura::UnCodigo;
        if (es(dataField, f.hasta))
            return Lectura::UnCodigo; // a "Hasta" is one bound, never a list
    }
    return Lectura::Libre;
}

bool LeeLista(const QString &dataField, const QString &texto)
{
    return LecturaDeCaja(dataField) == Lectura::Lista && texto.contains(QLatin1Char(','));
}

QVector<CodigoLeido> CodigosLeidos(const QString &dataField, const QString &texto)
{
    const Lectura l = LecturaDeCaja(dataField);
    const QString t = texto.trimmed();
    if (l == Lectura::Libre || l == Lectura::Fecha || t.isEmpty())
        return {};
    QVector<CodigoLeido> r;
    for (const QString &p : LeeLista(dataField, t) ? piezasLista(t) : QStringList{t})
        r.append({p.trimmed(), CodigoDeCaja(dataField, p)});
    return r;
}

QString CaptionDeCaja(const QString &dataField)
{
    if (es(dataField, "UnidadEquiv"))
        return QStringLiteral("Unidad");
    for (const Filtro &f : kFiltros)
        if (es(dataField, f.desde) || es(dataField, f.hasta))
            return QString::fromUtf8(f.caption);
    return dataField;
}

QString RechazoDeCaja(const QString &dataField, const QString &texto,
                      const std::function<CodigoComprobado(const QString &codigo)> &existe)
{
    const QString t = texto.trimmed();
    if (LecturaDeCaja(dataField) == Lectura::UnCodigo && t.contains(QLatin1Char(',')))
        return CaptionDeCaja(dataField) + QStringLiteral(": ingrese un solo código; \"") + t
            + QStringLiteral("\" es una lista.");
    // an empty piece between commas names no code
    for (CodigoLeido c : CodigosLeidos(dataField, t)) {
        if (c.tecleado.isEmpty())
            continue;
        // a family is named by its code, with or without the "*" its box adds on leaving
        if (dataField.startsWith(QLatin1String("FLIA_"), Qt::CaseInsensitive) && c.tecleado.size() > 1)
            while (c.tecleado.endsWith(QLatin1Char('*')))
                c.tecleado.chop(1);
        const CodigoComprobado r = existe(c.leido);
        if (!r.leido)
            return CaptionDeCaja(dataField) + QStringLiteral(": no se pudo comprobar el código \"") + c.tecleado
                + (r.motivo.trimmed().isEmpty() ? QStringLiteral("\".") : QStringLiteral("\": ") + r.motivo.trimmed());
        if (!r.existe)
            return CaptionDeCaja(dataField) + QStringLiteral(": el código \"") + c.tecleado
                + QStringLiteral("\" no existe.\r\nElija uno de la lista o corrija el texto.");
    }
    return QString();
}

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

QVector<FiltroAplicado> FiltrosAplicados(const RankingState &s)
{
    const bool resumen = s.chkDetalleMensual == 1 || s.chkRMensual == 1;
    const bool conCliente = resumen || s.ChkComparativo == 1;
    QVector<FiltroAplicado> r;
    for (const Filtro &f : kFiltros) {
        if (f.alcance == Alcance::Nunca || (f.alcance == Alcance::ConCliente && !conCliente))
            continue;
        FiltroAplicado a;
        a.caja = QLatin1String(f.desde);
        a.caption = QString::fromUtf8(f.caption);
        if (es(a.caja, "FECHA_DESDE")) {
            // The period's days, never the boxes' text.
            const Periodo p = PeriodoDe(s);
            a.desde = platform::formatDate(p.desde);
            a.hasta = platform::formatDate(p.hasta);
        } else {
            a.desde = s.campoRecortado(a.caja);
            a.lista = LeeLista(a.caja, a.desde);
            if (*f.hasta && !a.lista)
                a.hasta = s.campoRecortado(QLatin1String(f.hasta));
            if (es(a.caja, "FLIA_DESDE") && !a.lista) {
                // each family box as the report reads it, whatever ended its typing
                a.desde = CodigoDeCaja(a.caja, a.desde);
                a.hasta = CodigoDeCaja(QLatin1String(f.hasta), a.hasta);
            }
        }
        if (!a.desde.isEmpty() || !a.hasta.isEmpty())
            r << a;
    }
    // Quantities converted to the typed unit count only the articles whose
    // unit is equivalent to it.
    const QString unidad = s.campoRecortado(QStringLiteral("UnidadEquiv"));
    if (resumen && s.CHKMuestraCantidades == 1 && !unidad.isEmpty() && s.cajaVisible(QStringLiteral("UnidadEquiv"))) {
        FiltroAplicado a;
        a.caja = QStringLiteral("UnidadEquiv");
        a.caption = QStringLiteral("Unidad de medida");
        a.desde = CodigoDeCaja(a.caja, unidad).trimmed(); // "04" and " 4" are unit 4
        r << a;
    }
    return r;
}

QString ClaveCodigoGuardado(const QString &dataField, const QString &leido)
{
    return dataField.toUpper() + QLatin1Char('\n') + leido.trimmed().toUpper();
}

const FiltroAplicado *FiltroDe(const QVector<FiltroAplicado> &filtros, const char *caja)
{
    for (const FiltroAplicado &f : filtros)
        if (es(f.caja, caja))
            return &f;
    return nullptr;
}

QString TextoParametros(const RankingState &s)
{
    QStringList partes;
    for (FiltroAplicado f : FiltrosAplicados(s)) {
        const QString desde = f.lista ? lista(s, f.caja, f.desde) : codigoEnLinea(s, f.caja, f.desde);
        f.hasta = codigoEnLinea(s, CajaHasta(f.caja), f.hasta);
        // A family without a to code, or the same code twice ("01*" and
        // "01"), is that family alone (FiltroFlia): no range.
        const bool unaFamilia = es(f.caja, "FLIA_DESDE")
            && (f.hasta.isEmpty() || f.hasta.compare(desde, Qt::CaseInsensitive) == 0
                || (numeroFamilia(desde) >= 0 && numeroFamilia(desde) == numeroFamilia(f.hasta)));
        if (es(f.caja, "UnidadEquiv")) {
            const QString nombre = s.nombreUnidadEquiv.trimmed();
            partes << f.caption + QLatin1Char(' ') + (nombre.isEmpty() ? desde : desde + QLatin1Char(' ') + nombre);
        } else if (f.lista || CajaHasta(f.caja).isEmpty() || (unaFamilia && !desde.isEmpty())) {
            partes << f.caption + QLatin1Char(' ') + desde;
        } else if (!desde.isEmpty() && !f.hasta.isEmpty()) {
            partes << QStringLiteral("%1 desde %2 hasta %3").arg(f.caption, desde, f.hasta);
        } else if (!desde.isEmpty()) {
            partes << QStringLiteral("%1 desde %2").arg(f.caption, desde);
        } else {
            partes << QStringLiteral("%1 hasta %2").arg(f.caption, f.hasta);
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
    // The sale price list the second column's prices and the selection read
    // (the standard reports; the comparative reads no price list).
    if (s.ChkComparativo != 1 && s.cboLista2ListIndex != 0 && !s.cboLista2Text.trimmed().isEmpty())
        partes << QStringLiteral("Lista de precios ") + s.cboLista2Text.trimmed();
    // The amounts: each in local currency, or in its article's own currency.
    partes << (s.ChkMonedaOrigen == 1 ? QStringLiteral("En moneda origen") : QStringLiteral("En moneda local"));
    return partes.join(QStringLiteral(", "));
}

} // namespace ranking
