#include "RankingFormulas.h"
#include "TextoParametros.h"

#include "DateText.h"
#include "FormulaSeleccion.h"
#include "MsgBoxStyle.h"
#include "OpcionesAgrupamiento.h"
#include "ReportFileChoice.h"
#include "TextUtil.h"

#include <QRegularExpression>

namespace ranking {

namespace {

const QString kAvisoOperador = QStringLiteral("Aviso al Operador");
const QString kNivelIncorrecto = QStringLiteral("Nivel de agrupamiento incorrecto");
const QString kTopIncorrecto = QStringLiteral("TOP incorrecto: ingrese un número entero");
const QString kFaltaFechaDesde = QStringLiteral("Debe informar la fecha desde");
const QString kFaltaFechaHasta = QStringLiteral("Debe informar la fecha hasta");

QString num(int v)
{
    return QString::number(v);
}

bool resumen(const RankingState &s)
{
    return s.chkDetalleMensual == 1 || s.chkRMensual == 1;
}

// The effective price-list combo: a blank combo gets "LISTA BASE" (once)
// and its first entry selected.
void fijarListaPrecios(const RankingState &s, ResultadoReporte &r)
{
    r.cboLista2Items = s.cboLista2Items;
    r.cboLista2ListIndex = s.cboLista2ListIndex;
    if (!s.cboLista2Text.trimmed().isEmpty())
        return;
    if (!r.cboLista2Items.contains(QStringLiteral("LISTA BASE"), Qt::CaseInsensitive))
        r.cboLista2Items.append(QStringLiteral("LISTA BASE"));
    r.cboLista2ListIndex = 0;
}

QString textoListaPrecios(const RankingState &s, const ResultadoReporte &r)
{
    if (r.cboLista2ListIndex == s.cboLista2ListIndex)
        return s.cboLista2Text;
    return r.cboLista2Items.value(r.cboLista2ListIndex);
}

// ---- value columns ----

// The two columns differ only in their stored value, the blanks of a few
// joints and the price table of column 2.
struct Columna {
    QString valor;       // stored value field: ValorCosto / ValorVenta
    QString igual;       // "=1" / "= 1"
    QString porEntonces; // joint before the quantity in the "then" part
    QString porSino;     // joint before the quantity in the "Else" part
    QString fin;         // "" / " "
    QString tablaPrecio; // v_ma_articulos / v_ma_precios
};

QString columna(const QString &nombre, const QString &vista, const QString &k, int n, const Columna &c)
{
    const QString consumo = QStringLiteral("{%1.Consumo%2}").arg(vista, k);
    const QString cotiz = QStringLiteral("{%1.ArtCotizacion}").arg(vista);
    const QString prefijo = nombre + QStringLiteral("=if {@MonedaOrigen} ") + c.igual + QStringLiteral(" then ");
    if (n <= 0) {
        const QString valor = QStringLiteral("{%1.%2%3}").arg(vista, c.valor, k);
        return prefijo + QStringLiteral("tonumber((") + valor + QStringLiteral("*-1) / tonumber(") + cotiz
            + QStringLiteral("))  Else  tonumber(") + valor + QStringLiteral("*-1)") + c.fin;
    }
    const QString precio = QStringLiteral("{%1.PRECIO%2}").arg(c.tablaPrecio).arg(n);
    return prefijo + QStringLiteral(" tonumber(abs(") + precio + c.porEntonces + consumo
        + QStringLiteral("*-1)  Else  tonumber(abs(") + precio + QStringLiteral(") * tonumber(") + cotiz + c.porSino
        + consumo + QStringLiteral("*-1)") + c.fin;
}

QString col1(const QString &nombre, const QString &vista, const QString &k, int n)
{
    static const Columna c{QStringLiteral("ValorCosto"),
                           QStringLiteral("=1"),
                           QStringLiteral(")) * ("),
                           QStringLiteral(")) * ("),
                           QString(),
                           QStringLiteral("v_ma_articulos")};
    return columna(nombre, vista, k, n, c);
}

QString col2(const QString &nombre, const QString &vista, const QString &k, int n, bool lista)
{
    static const Columna base{QStringLiteral("ValorVenta"), QStringLiteral("= 1"), QStringLiteral("))  *  ("),
                              QStringLiteral(")) *  ("),    QStringLiteral(" "),   QStringLiteral("v_ma_articulos")};
    static const Columna deLista{QStringLiteral("ValorVenta"), QStringLiteral("= 1"), QStringLiteral(")) *  ("),
                                 QStringLiteral(")) *  ("),    QStringLiteral(" "),   QStringLiteral("v_ma_precios")};
    return columna(nombre, vista, k, n, lista ? deLista : base);
}

void titulosColumnas(const RankingState &s, QStringList &f)
{
    f[2] = QStringLiteral("TCol1=") + literal(s.CboCol1Text);
    f[3] = QStringLiteral("TCol2=") + literal(s.cboCol2Text);
}

// ---- group headers of slot 15 ----

QString encabezadoGrupo(int opcion)
{
    // The business unit with its name: "(2 SUCURSAL ROSARIO) -".
    const QString unidad =
        QStringLiteral("\"(\" & {VT_CORVAX.UNEGOCIO} & \" \" & trim({V_TA_UNIDADNEGOCIO.DESCRIPCION}) & \") -\" & ");
    const QString inicio = QStringLiteral("RUBRO= ") + unidad;
    switch (opcion) {
    case 1:
    case 10:
    case 11: return inicio + QStringLiteral("{V_MA_ARTICULOS.IDRUBRO} & \" - \" & {V_TA_Rubros.Descripcion}");
    case 3:
        return QStringLiteral("PROVEEDOR= ") + unidad
            + QStringLiteral(" if isnull({V_MA_ARTICULOS.CUENTAPROVEEDOR}) then \"Sin Proveedor Asociado\" Else  "
                             "{V_MA_ARTICULOS.CUENTAPROVEEDOR} & \"   \" & {Vt_Proveedores.RAZON_SOCIAL} ");
    case 5: return inicio + QStringLiteral("{V_MA_ARTICULOS.IDTIPO} & \" - \" & {V_TA_tipoarticulo.Descripcion}");
    case 6: return inicio + QStringLiteral("{V_MA_ARTICULOS.idvendedor} & \" - \" & {V_TA_vendedores.nombre}");
    case 7:
    case 9: return QStringLiteral("RUBRO= \"(\" & {VT_CORVAX.UNEGOCIO} & \") -\" &  {V_TA_UNIDADNEGOCIO.DESCRIPCION}");
    default: return {};
    }
}

// The summary slots of a grouping that prints through the general report
// with a daily or monthly summary.
void formulasResumen(const RankingState &s, QStringList &f)
{
    f[26] = QStringLiteral("DetalleMensual=") + num(s.chkDetalleMensual == 1 ? 1 : 0);
    f[24] = QStringLiteral("ResumenMensual=") + num(s.chkRMensual == 1 ? 1 : 0);
    f[19] = QStringLiteral("RESUMIDO=1");
    f[21] = QStringLiteral("AgrFamilia=0");
}

// The family level of "Por Familia, Nivel:" (1 to 6; 3 otherwise, as the
// report reads it).
int nivelFamilia(const QString &texto)
{
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok && n >= 1 && n <= 6 ? n : 3;
}

const QString kGrupoCategoria =
    QStringLiteral("Grupo=trim({MA_CUENTASADIC_1.IdCategoria}) & \"- \" &  trim({V_ta_categoria.descripcion}) ");

// ---- statistics kind ----

bool agrupaFecha(const RankingState &s)
{
    return s.OptTipoRep[10] || (s.OptTipoRep[11] && s.LstCampos.value(kCampoFecha));
}

// The family level of the comparative: the level typed beside "Por Familia,
// Nivel:" (box "NivelDeFamilia"), as the other reports of that grouping read it.
int nivelComparativo(const RankingState &s)
{
    return nivelFamilia(s.campoRecortado(QStringLiteral("NivelDeFamilia")));
}

// ---- the record selection ----

struct Seleccion {
    QString formula;
    QString listas;  // comma-list groups, each " and (...)"
    Periodo periodo; // the days the formula states (a month list's open bounds made its own)
    QString caja;    // on a refusal, the box it is about (its DataField)
};

QString campoT(const QString &tabla, const char *campo)
{
    return QLatin1Char('{') + tabla + QLatin1Char('.') + QLatin1String(campo) + QLatin1Char('}');
}

// Step 1: comma lists, of the filters the request applies (the zone only
// with a summary or in the comparative).
QString gruposLista(const RankingState &s, const QString &T, const QVector<FiltroAplicado> &filtros)
{
    struct Fila {
        const char *caja;
        bool soloLista; // a single code is a range (article, zone)
        QString campo;
    };
    const Fila filas[] = {
        {"CLIENTE_DESDE", false, campoT(T, "CUENTA")},
        {"CATEGORIA_DESDE", false,
         s.OptTipoRep[12] ? QStringLiteral("{MA_CUENTASADIC.IdCategoria}")
                          : QStringLiteral("{MA_CUENTASADIC_1.IdCategoria}")},
        {"PROVEEDOR_DESDE", false, QStringLiteral("{V_MA_ARTICULOS.CUENTAPROVEEDOR}")},
        {"ARTICULO_DESDE", true, campoT(T, "IDARTICULO")},
        {"ZONA_DESDE", true, QStringLiteral("{MA_CUENTASADIC_1.ZONA}")},
        {"VDOR_DESDE", false, campoT(T, "IDVENDEDOR")},
    };
    QString r;
    for (const Fila &f : filas) {
        const FiltroAplicado *filtro = FiltroDe(filtros, f.caja);
        if (!filtro || filtro->desde.isEmpty() || (f.soloLista && !filtro->lista))
            continue;
        QString grupo;
        // each code as the report reads the box, as the window accepted it (CodigosLeidos)
        for (const CodigoLeido &c : CodigosLeidos(QLatin1String(f.caja), filtro->desde))
            grupo += (grupo.isEmpty() ? QStringLiteral(" and (") : QStringLiteral(" or ")) + f.campo + QLatin1Char('=')
                + literal(c.leido);
        r += grupo + QLatin1Char(')');
    }
    return r;
}

// Step 4, family with a comma list.
QString familiaLista(const QString &texto)
{
    QString r;
    for (const QString &v : piezasLista(texto)) {
        // A numeric code keeps its digits and leading zeros; any other code
        // stays as typed; each with its one "*", typed or not (CodigoDeCaja).
        r += (r.isEmpty() ? QStringLiteral(" (") : QStringLiteral(" or ")) + textos::CampoFamilia
            + QStringLiteral(" LIKE ") + literal(CodigoDeCaja(QStringLiteral("FLIA_DESDE"), v));
    }
    return r + QLatin1Char(')');
}

// Step 8: the formula followed by the comma-list groups (" and (...)").
QString conListas(const QString &formula, const QString &listas)
{
    if (listas.trimmed().isEmpty())
        return formula;
    return formula.trimmed().isEmpty() ? listas.mid(4) : formula + listas;
}

QString unirY(const QString &formula, const QString &conector, const QString &parte)
{
    return formula.trimmed().isEmpty() ? parte : formula + conector + parte;
}

FiltroSeleccion rangoTexto(const QString &desde, const QString &hasta, const QString &campo)
{
    FiltroSeleccion f;
    f.Desde = desde;
    f.Hasta = hasta;
    f.Campo = campo;
    return f;
}

// The period's condition on the report's FECHA, first in the selection;
// false with the refusal of a box that is no date or of swapped dates.
bool condicionPeriodo(const Periodo &p, const QString &campoFecha, QString &formula, QString &error)
{
    if (p.ilegible) {
        error = textos::FechaIncorrecta + campoFecha;
        return false;
    }
    if (p.desde.isValid() && p.hasta.isValid() && p.hasta < p.desde) {
        error = textos::FechaMayor + campoFecha;
        return false;
    }
    formula = CondicionFechas(p.desde, p.hasta, campoFecha);
    return true;
}

// The month list of the period: the typed days and the months they touch.
bool listaDeMeses(const RankingState &s, const QString &T, Seleccion &sel, QString &error)
{
    const QString fecha = campoT(T, "FECHA");
    if (sel.periodo.ilegible) {
        error = textos::FechaIncorrecta + fecha;
        return false;
    }
    QString meses;
    if (!MesesDelPeriodo(sel.periodo.desde, sel.periodo.hasta, T, s.finEjercicio, s.hoy, meses, error))
        return false;
    // The months and the typed days within them: a month held only in
    // part sums only its days inside the period.
    meses = fecha + QStringLiteral(" >= ") + platform::formulaDate(sel.periodo.desde) + QStringLiteral(" and ") + fecha
        + QStringLiteral(" <= ") + platform::formulaDate(sel.periodo.hasta) + QStringLiteral(" and ") + meses;
    sel.formula = sel.formula.isEmpty() ? meses : sel.formula + QStringLiteral(" and (") + meses + QLatin1Char(')');
    return true;
}

// Steps 1 to 6 of the selection; false with the refusal in `error`. The
// filters are those of FiltrosAplicados, the list the parameters line states.
bool seleccionBase(const RankingState &s, const QString &T, bool listaMeses, Seleccion &sel, QString &error)
{
    const QVector<FiltroAplicado> filtros = FiltrosAplicados(s);
    sel.listas = gruposLista(s, T, filtros);
    sel.periodo = PeriodoDe(s);

    QVector<FiltroSeleccion> items(1); // item 0 is never filled
    QStringList cajas(1);              // the from box of each item
    // A range of the applied filters, codes as the tables hold them
    // (CodigoDeCaja, whatever was typed); a comma list goes with the lists.
    auto rango = [&](const char *caja, const QString &campo, bool unico = false) {
        const FiltroAplicado *f = FiltroDe(filtros, caja);
        if (!f || f->lista)
            return;
        const QString d = CodigoDeCaja(QLatin1String(caja), f->desde);
        items.append(rangoTexto(d, unico ? d : CodigoDeCaja(QLatin1String(caja), f->hasta), campo));
        cajas.append(QLatin1String(caja));
    };
    // The period's range comes first (a month list goes at the end).
    QString f;
    if (!listaMeses && !condicionPeriodo(sel.periodo, campoT(T, "FECHA"), f, error)) {
        sel.caja = QStringLiteral("FECHA_DESDE"); // the period's refusals: the from date, as the window's
        return false;
    }
    rango("RUBRO_DESDE", QStringLiteral("{V_MA_ARTICULOS.IdRUBRO}"));
    rango("MARCA_DESDE", QStringLiteral("{V_MA_ARTICULOS.IdTipo}"), true);
    rango("ARTICULO_DESDE", campoT(T, "IDARTICULO"));
    rango("PCIA_DESDE", QStringLiteral("{ma_cuentasadic.PROVINCIA}"));
    rango("ZONA_DESDE", QStringLiteral("{ma_cuentasadic_1.ZONA}"));
    QString rangos;
    if (!ArmarFormulaSeleccion(items, rangos, error)) {
        // the box of the first range refused (each range is checked alone)
        for (int i = 1; i < items.size(); ++i)
            if (QString r, e; !ArmarFormulaSeleccion({items.at(i)}, r, e)) {
                sel.caja = cajas.at(i);
                break;
            }
        return false;
    }
    if (!rangos.isEmpty())
        f = f.isEmpty() ? rangos : f + QStringLiteral(" AND ") + rangos;

    // Family.
    if (const FiltroAplicado *flia = FiltroDe(filtros, "FLIA_DESDE")) {
        QString parte;
        if (flia->lista)
            parte = familiaLista(flia->desde);
        else if (!FiltroFlia(flia->desde, flia->hasta, parte, error)) {
            // the to box when the from box alone reads as a family
            QString r, e;
            const bool hasta = error.startsWith(textos::FamiliaIncorrecta) && !flia->desde.isEmpty()
                && FiltroFlia(flia->desde, QString(), r, e);
            sel.caja = hasta ? QStringLiteral("FLIA_HASTA") : QStringLiteral("FLIA_DESDE");
            return false;
        }
        f = unirY(f, QStringLiteral(" and "), parte);
    }

    // Unit equivalence.
    if (resumen(s)) {
        const QString unidad = s.campoRecortado(QStringLiteral("UnidadEquiv"));
        QString clausula;
        if (const FiltroAplicado *u = FiltroDe(filtros, "UnidadEquiv")) {
            const QString codigo = literal(CodigoDeCaja(QStringLiteral("UnidadEquiv"), u->desde));
            clausula =
                QStringLiteral("(({S_TA_EQUIV.IDUNIDAD}= ") + codigo
                + QStringLiteral(
                    " AND {S_TA_EQUIV.IDUNIDAD_EQUIV} = {V_MA_ARTICULOS.IDUNIDAD}) OR ({S_TA_EQUIV.IDUNIDAD_EQUIV}= ")
                + codigo + QStringLiteral(" AND {S_TA_EQUIV.IDUNIDAD} = {V_MA_ARTICULOS.IDUNIDAD}))");
        } else if (s.CHKMuestraCantidades == 1 && !unidad.isEmpty()) {
            // The quantity names a unit (formula UnidadStock), so its factor
            // reads the equivalences: the article's own unit, factor 1.
            clausula = QStringLiteral("({S_TA_EQUIV.IDUNIDAD}= {V_MA_ARTICULOS.IDUNIDAD} AND "
                                      "{S_TA_EQUIV.IDUNIDAD_EQUIV}= {V_MA_ARTICULOS.IDUNIDAD})");
        }
        // Without a unit to convert to, no formula reads the equivalences and
        // the clause would only test, per row, that the article's unit is
        // equivalent to itself: every article counts, as in the reports
        // without a summary (an article without a unit included).
        if (!clausula.isEmpty())
            f = unirY(f, QStringLiteral(" AND "), clausula);
    }

    sel.formula = f;
    if (listaMeses && !listaDeMeses(s, T, sel, error)) {
        sel.caja = QStringLiteral("FECHA_DESDE");
        return false;
    }
    return true;
}

// Step 7: business units; returns the description " U.Neg.:0001-0003".
QString unidadesNegocio(const RankingState &s, const QString &T, QString &formula)
{
    QString grupo, descripcion;
    for (const ItemLista &it : s.LstUNeg) {
        if (!it.Selected)
            continue;
        const QString k = it.Text.left(4);
        const bool primero = grupo.isEmpty();
        grupo += (primero ? QStringLiteral(" AND (") : QStringLiteral(" OR ")) + campoT(T, "UNEGOCIO")
            + QStringLiteral(" = ") + literal(k) + QLatin1Char(' ');
        descripcion += (primero ? QStringLiteral(" U.Neg.:") : QStringLiteral("-")) + k;
    }
    if (!grupo.isEmpty()) {
        grupo += QStringLiteral(") ");
        if (formula.trimmed().isEmpty())
            grupo = grupo.mid(4);
        formula += grupo;
    }
    return descripcion;
}

void detener(ResultadoReporte &r, Fin fin, const QString &texto, int estilo, const QString &titulo,
             const QString &caja = QString())
{
    r.fin = fin;
    r.aviso = {texto, estilo, titulo};
    r.cajaAviso = caja;
    r.archivoReporte.clear();
}

// The TOP box as the operator means it: a whole number, its thousands marked
// with points or not ("1.000" and "1000" are a thousand); empty is 0, every
// row. False for anything else ("1,5", "1.5", "10.00", "abc", "-3").
bool leerTop(const QString &texto, qint64 *top)
{
    const QString t = texto.trimmed();
    *top = 0;
    if (t.isEmpty())
        return true;
    static const QRegularExpression entero(QStringLiteral("^([0-9]+|[0-9]{1,3}(\\.[0-9]{3})+)$"));
    if (!entero.match(t).hasMatch())
        return false;
    bool ok = false;
    *top = QString(t).remove(QLatin1Char('.')).toLongLong(&ok);
    return ok;
}

// Slot name with its "=" (what the engine reads as the formula's name).
bool nombreContiene(const QString &slot, const char *nombre)
{
    const int igual = slot.indexOf(QLatin1Char('='));
    return igual >= 0 && slot.left(igual + 1).contains(QLatin1String(nombre), Qt::CaseInsensitive);
}

// The grouping option the comparative groups by: the first selected one
// (the profitability and ranking options group by article); -1 for none.
int opcionComparativo(const RankingState &s)
{
    for (int o = 0; o < kCantidadOpciones; ++o)
        if (s.OptTipoRep[o] && o != 4 && o != 8)
            return o;
    return -1;
}

// The caption of the comparative's grouping (its title line and label column).
QString subtituloComparativo(const RankingState &s, int opcion)
{
    if (opcion == 9)
        return QStringLiteral("Por Familia, Nivel: %1").arg(nivelComparativo(s));
    if (opcion == 11)
        return s.txtotro.trimmed().isEmpty() ? QStringLiteral("Por Artículo") : s.txtotro.trimmed();
    return opcion < 0 ? QStringLiteral("Por Artículo") : OptTipoRepCaption(opcion);
}

// Comparative rewrite of the formula slots.
void reescribirComparativo(const RankingState &s, QStringList &f)
{
    const int opcion = opcionComparativo(s);
    const QString grupo = TextoGrupoComparativo(s, opcion);
    bool agrupado = false;
    int detalle = 0, subtitulo = -1;
    auto agrupar = [&](int slot) {
        agrupado = true;
        if (!grupo.isEmpty())
            f[slot] = grupo;
    };
    for (int i = 0; i < kCantidadFormulas; ++i) {
        if (nombreContiene(f[i], "Grupo="))
            agrupar(i);
        if (nombreContiene(f[i], "SubTitulo="))
            subtitulo = i;
        for (const char *n : {"Col1=", "Col2=", "GrupoPrincipal=", "ResumenMensual="})
            if (nombreContiene(f[i], n))
                f[i].clear();
        if (nombreContiene(f[i], "DetalleMensual=")) {
            f[i].clear();
            detalle = i;
        }
    }
    if (!agrupado)
        agrupar(detalle);
    if (subtitulo < 0)
        subtitulo = int(f.indexOf(QString()));
    if (subtitulo >= 0)
        f[subtitulo] = QStringLiteral("SubTitulo=") + literal(subtituloComparativo(s, opcion));
}

} // namespace

void NormalizarFechas(RankingState &state)
{
    const Periodo p = PeriodoDe(state);
    const QString cajas[] = {QStringLiteral("FECHA_DESDE"), QStringLiteral("FECHA_HASTA")};
    const QDate dias[] = {p.desde, p.hasta};
    for (int i = 0; i < 2; ++i) {
        if (dias[i].isValid())
            state.setCampo(cajas[i], platform::formatDate(dias[i]));
        else if (p.ilegible && !state.campoRecortado(cajas[i]).isEmpty())
            state.setCampo(cajas[i], state.campoRecortado(cajas[i])); // kept as typed, for its refusal
    }
    state.periodo = p;
}

namespace {

// Whole months: desde on day 1 and hasta (today when there is none) on the
// last day of its month.
bool mesCompleto(const QDate &desde, const QDate &hasta, const QDate &hoy)
{
    if (!desde.isValid())
        return false;
    const QDate h = hasta.isValid() ? hasta : hoy;
    return desde.day() == 1 && h.day() == h.daysInMonth();
}

PlanEstadisticas planEstadisticas(const RankingState &s, const Periodo &periodo)
{
    PlanEstadisticas p;
    p.agrupaFecha = agrupaFecha(s);
    p.mesCompleto = mesCompleto(periodo.desde, periodo.hasta, s.hoy);
    p.estadisticaMensual = p.mesCompleto && !p.agrupaFecha;
    p.ejecutar = s.EstHorario.trimmed().isEmpty();
    if (!p.ejecutar)
        return p;
    const QString paso1 = QStringLiteral("EXEC QM_RECONS_ESTADISTICAS_PASO1 'V'");
    if (p.estadisticaMensual)
        p.pasos = {{QStringLiteral("Paso 1 de 2"), paso1},
                   {QStringLiteral("Paso 2 de 2"), QStringLiteral("EXEC QM_RECONS_ESTADISTICAS_MES_PASO1 'V'")}};
    else
        p.pasos = {{QStringLiteral("Paso 1 de 1"), paso1}};
    return p;
}

} // namespace

bool EsMesCompleto(const QString &desde, QString &hasta, const QDate &hoy)
{
    const QDate d = platform::parseDate(desde);
    if (!d.isValid())
        return false;
    const QDate h = platform::parseDate(hasta);
    if (!h.isValid())
        hasta = platform::formatDate(hoy);
    return mesCompleto(d, h, hoy);
}

QString AsignarTablaReporte(int tab, const QString &actual)
{
    if (tab == 1)
        return QStringLiteral("VT_Corvax_grupos");
    if (tab == 0 || tab == 2)
        return QStringLiteral("VT_Corvax");
    return actual;
}

PlanEstadisticas PlanEstadisticasDe(const RankingState &s)
{
    return planEstadisticas(s, PeriodoDe(s));
}

QStringList FormulasColumnasVista(const RankingState &s)
{
    const QString v = QStringLiteral("VT_Corvax");
    const bool lista = s.cboLista2ListIndex != 0;
    return {col1(QStringLiteral("Col1"), v, QString(), s.CboCol1ListIndex),
            col2(QStringLiteral("Col2"), v, QString(), s.cboCol2ListIndex, lista)};
}

QStringList FormulasColumnasGrupos(const RankingState &s)
{
    const QString v = QStringLiteral("VT_Corvax_grupos");
    const bool lista = s.cboLista2ListIndex != 0;
    QStringList r;
    for (int k = 1; k <= 4; ++k)
        r << col1(QStringLiteral("Col1_") + num(k), v, num(k), s.CboCol1ListIndex);
    for (int k = 1; k <= 4; ++k)
        r << col2(QStringLiteral("Col2_") + num(k), v, num(k), s.cboCol2ListIndex, lista);
    return r;
}

QString TextoGrupoComparativo(const RankingState &s, int opcion)
{
    const QString rubro = QStringLiteral("Grupo={Vt_Corvax.IdRubro} + ' ' +  {Vt_Corvax.DescripcionRubro}");
    switch (opcion) {
    case 0: return QStringLiteral("Grupo=ltrim({Vt_Corvax.IdArticulo}) + ' ' + {Vt_Corvax.DescripcionArt}");
    case 1: return rubro;
    case 2: return QStringLiteral("Grupo=trim({Vt_Corvax.Cuenta}) & ' ' & {Ma_Cuentas_1.Descripcion}");
    case 3: return QStringLiteral("Grupo=trim({Vt_Corvax.CuentaProveedor}) & ' ' & {MA_CUENTAS.Descripcion}");
    case 5: return QStringLiteral("Grupo={Vt_Corvax.IdTipo} & '-' & {V_TA_TIPOARTICULO.Descripcion}");
    case 6: return QStringLiteral("Grupo={Vt_Corvax.IdVendedor} & ' - ' & {V_TA_VENDEDORES.Nombre}");
    case 7: return QStringLiteral("Grupo={Vt_Corvax.IdFamilia} + ' ' +  {Vt_Corvax.Descripcion}");
    case 9: return QStringLiteral("Grupo={Vt_Corvax.Id%1} + ' ' +  {Vt_Corvax.Nivel%1}").arg(nivelComparativo(s));
    case 10: return QStringLiteral("Grupo={Vt_Corvax.UNegocio} & ' ' & {V_TA_UNIDADNEGOCIO.DESCRIPCION}");
    case 11: // the custom grouping; none ticked: by article
        return s.GrupoOtros.trimmed().isEmpty() ? TextoGrupoComparativo(s, 0) : QStringLiteral("Grupo=") + s.GrupoOtros;
    case 12: return kGrupoCategoria;
    case 13: return QStringLiteral("Grupo={MA_CUENTASADIC_1.ZONA} & ' ' & {TA_ZONAS.DESCRIPCION}");
    default: return {};
    }
}

namespace {

// The state as the request leaves the price-list combo.
RankingState conListaPrecios(const RankingState &s0, ResultadoReporte &r)
{
    fijarListaPrecios(s0, r);
    RankingState s = s0;
    s.cboLista2ListIndex = r.cboLista2ListIndex;
    s.cboLista2Text = textoListaPrecios(s0, r);
    s.cboLista2Items = r.cboLista2Items;
    return s;
}

// Daily or monthly statistics, and whether the selection lists months.
struct TipoEstadistica {
    bool mensual = false;
    bool listaMeses = false;
};

TipoEstadistica tipoEstadistica(const RankingState &s)
{
    TipoEstadistica t;
    t.mensual = planEstadisticas(s, *s.periodo).estadisticaMensual;
    if (s.ChkComparativo == 1)
        t.mensual = false;
    if (s.chkDetalleMensual == 1) {
        t.mensual = true;
        t.listaMeses = true;
    }
    if (s.chkRMensual == 1) {
        t.mensual = false;
        t.listaMeses = false;
    }
    return t;
}

// The chart check boxes: the "include chart" flag and the chart formula.
void formulaGraficos(const RankingState &s, ResultadoReporte &r)
{
    r.ChkIncluyeGrafico = (s.chkGTorta == 1 || s.chkGBarras == 1 || s.chkGLineas == 1) ? 1 : 0;
    QString letras;
    if (s.chkGTorta == 1)
        letras += QLatin1Char('T');
    if (s.chkGBarras == 1)
        letras += QLatin1Char('B');
    if (s.chkGLineas == 1)
        letras += QLatin1Char('L');
    r.formulas[18] = QStringLiteral("Graficos='") + letras + QLatin1Char('\'');
}

// The formulas of the current tab and its grouping option; the chosen option
// goes to r.tipoReporte. False (and r stopped) when the family level is not
// a whole number.
bool formulasDePestana(const RankingState &s, ResultadoReporte &r)
{
    QStringList &f = r.formulas;
    const bool condicionEncabezado = s.chkDetalleMensual == 1 && s.FrmCantidadVisible && s.ChkUnidadNegocio == 1;
    const bool sinResumen = s.chkDetalleMensual == 0 && s.chkRMensual == 0;
    auto columnasVista = [&] {
        titulosColumnas(s, f);
        const QStringList c = FormulasColumnasVista(s);
        f[4] = c.at(0);
        f[5] = c.at(1);
    };
    int tipoReporte = 0;
    if (s.SSTab1 == 0) {
        for (int o : {0, 1, 2, 13, 3, 5, 6, 7, 9, 10, 11, 12}) {
            if (!s.OptTipoRep[o])
                continue;
            if (o != 12) {
                if (condicionEncabezado && !encabezadoGrupo(o).isEmpty())
                    f[15] = encabezadoGrupo(o);
                if (o == 9) {
                    const QString nivel = s.campoRecortado(QStringLiteral("NivelDeFamilia"));
                    static const QRegularExpression entero(QStringLiteral("^\\d*$"));
                    if (!entero.match(nivel).hasMatch()) {
                        detener(r, Fin::Detener, kNivelIncorrecto, vb::vbCritical, kAvisoOperador,
                                QStringLiteral("NivelDeFamilia"));
                        return false;
                    }
                    f[16] = QStringLiteral("QueNivel =") + nivel;
                }
                columnasVista();
            }
            tipoReporte = o;
            break;
        }
        if (sinResumen)
            f[19] = QStringLiteral("RESUMIDO=") + num(s.chkResumido);
        if (tipoReporte != 0)
            f[21] = QStringLiteral("AgrFamilia=") + num(s.chkFamilias);
    } else if (s.SSTab1 == 1) {
        if (sinResumen)
            f[19] = QStringLiteral("RESUMIDO=") + num(s.chkResumido);
        if (s.OptTipoRep[4]) {
            r.grabarGruposDepositos = true;
            // The deposits of each group, named, for the title.
            if (!s.gruposDepositos.trimmed().isEmpty())
                f[0] = QStringLiteral("GruposDepositos=") + literal(s.gruposDepositos.trimmed());
            titulosColumnas(s, f);
            const QStringList c = FormulasColumnasGrupos(s);
            for (int k = 0; k < c.size(); ++k)
                f[4 + k] = c.at(k);
            tipoReporte = 4;
        }
    } else if (s.SSTab1 == 2) {
        if (s.OptTipoRep[8]) {
            if (sinResumen) {
                qint64 top = 0;
                if (!leerTop(s.campo(QStringLiteral("TOP")), &top)) {
                    detener(r, Fin::Detener, kTopIncorrecto, vb::vbCritical, kAvisoOperador, QStringLiteral("TOP"));
                    return false;
                }
                f[20] = QStringLiteral("TOP=") + QString::number(top);
            }
            columnasVista();
            tipoReporte = 8;
        }
    }
    r.tipoReporte = tipoReporte;
    return true;
}

// The summary flags (daily or monthly) of the general reports.
void formulasPresentacion(const RankingState &s, QStringList &f)
{
    if (s.chkDetalleMensual != 0) {
        f[26] = QStringLiteral("DetalleMensual=1");
        f[19] = QStringLiteral("RESUMIDO=1");
        f[21] = QStringLiteral("AgrFamilia=0");
    } else {
        f[26] = QStringLiteral("DetalleMensual=0");
    }
    if (s.chkRMensual == 1) {
        f[24] = QStringLiteral("ResumenMensual=1");
        f[19] = QStringLiteral("RESUMIDO=1");
        f[21] = QStringLiteral("AgrFamilia=0");
    } else {
        f[24] = QStringLiteral("ResumenMensual=0");
    }
}

// The grouping, its caption and the presentation formulas, from the chosen
// option's tag.
void formulasAgrupamiento(const RankingState &s, int tipoReporte, QStringList &f)
{
    const QString tag = OptTipoRepTag(tipoReporte);
    if (tag.left(2).compare(QLatin1String("G:"), Qt::CaseInsensitive) == 0) {
        f[25] = s.ChkUnidadNegocio != 0
            ? QStringLiteral("GrupoPrincipal={VT_Corvax.Unegocio} & ' ' & {V_TA_UNIDADNEGOCIO.DESCRIPCION}")
            : QStringLiteral("GrupoPrincipal=trim({VT_Corvax.ArtMoneda}) & ' ' & {TA_MONEDAS.DESCRIPCION}");
        if (tipoReporte == 11) {
            f[22] = QStringLiteral("SubTitulo=") + literal(s.txtotro);
            f[23] = QStringLiteral("Grupo=") + s.GrupoOtros;
        } else {
            f[22] = QStringLiteral("SubTitulo=") + literal(OptTipoRepCaption(tipoReporte));
            f[23] = s.ChkComparativo == 1 ? QString() : QStringLiteral("Grupo=") + tag.mid(2);
        }
        formulasPresentacion(s, f);
    } else if (tag.compare(QLatin1String("CorvaxCategoria"), Qt::CaseInsensitive) == 0) {
        if (s.chkDetalleMensual == 1) {
            f[26] = QStringLiteral("DetalleMensual=1");
            f[19] = QStringLiteral("RESUMIDO=1");
            f[21] = QStringLiteral("AgrFamilia=0");
            f[22] = kGrupoCategoria;
        }
        if (s.chkRMensual == 1) {
            f[24] = QStringLiteral("ResumenMensual=1");
            f[19] = QStringLiteral("RESUMIDO=1");
            f[21] = QStringLiteral("AgrFamilia=0");
            f[22] = kGrupoCategoria;
        }
        // The summaries print through the general report: the caption goes
        // with the grouping (slot 22 holds the grouping itself).
        if (resumen(s))
            f[23] = QStringLiteral("SubTitulo=") + literal(OptTipoRepCaption(tipoReporte));
    } else if (tag.compare(QLatin1String("CorvaxFamiliaNIVEL"), Qt::CaseInsensitive) == 0) {
        f[23] = QStringLiteral(
            "Grupo=trim({VT_FAMILIAS_NIVELES.IdFAMILIA}) + '-' + trim({VT_FAMILIAS_NIVELES.DESCRIPCION})");
        if (resumen(s)) {
            f[22] = QStringLiteral("SubTitulo=") + literal(OptTipoRepCaption(tipoReporte));
            formulasResumen(s, f);
        }
    } else if (tag.compare(QLatin1String("CorvaxFamiliaNIVELTotalizado"), Qt::CaseInsensitive) == 0 && resumen(s)) {
        // The monthly summary prints through the general report: it gets the
        // level's grouping and caption of its own.
        const int n = nivelFamilia(s.campoRecortado(QStringLiteral("NivelDeFamilia")));
        f[22] = QStringLiteral("SubTitulo=") + literal(QStringLiteral("Por Familia, Nivel: %1").arg(n));
        f[23] = QStringLiteral("Grupo={VT_Corvax.Id%1} & ' ' & {VT_Corvax.Nivel%1}").arg(n);
        formulasResumen(s, f);
    }
}

// The company name, chart flag, currency, display options and report name.
void titulosYOpciones(const RankingState &s, ResultadoReporte &r)
{
    QStringList &f = r.formulas;
    r.titulos[0] = QStringLiteral("NombreEmpresa = ") + literal(s.NOMBRE);
    r.titulos[1] = QStringLiteral("IncluyeGrafico= '")
        + (r.ChkIncluyeGrafico == 1 ? QStringLiteral("-1") : QStringLiteral("0")) + QLatin1Char('\'');
    f[1] = QStringLiteral("MonedaOrigen=") + num(s.ChkMonedaOrigen);
    if (s.FrmCantidadVisible && resumen(s)) {
        f[13] = QStringLiteral("MUESTRACANTIDADES=") + num(s.CHKMuestraCantidades);
        f[14] = QStringLiteral("MUESTRAIMPORTES=") + num(s.ChkMuestraImportes);
        f[27] = QStringLiteral("MUESTRAUTLPORC=") + num(s.chkMuestraUtlPorc);
        f[28] = QStringLiteral("MUESTRAUTLPESOS=") + num(s.chkMuestraUtlPesos);
        if (s.chkDetalleMensual != 1)
            f[15] = QStringLiteral("MUESTRAUNEGOCIO=") + num(s.ChkUnidadNegocio);
    }
    f[17] = QStringLiteral("NomRep=") + literal(s.campo(QStringLiteral("TITULO")));
}

// The comparative report: its period checked (both dates, at most a month
// apart), its selection (every filter the parameters line shows) and its
// report file. A period that is no date never gets here: the selection
// refuses it first.
void terminarComparativo(const RankingState &s, const QString &T, const Periodo &periodo, const Seleccion &sel,
                         ResultadoReporte &r)
{
    const QDate &fd = periodo.desde, &fh = periodo.hasta;
    const QString campoFecha = campoT(T, "FECHA");
    const QString desde = QStringLiteral("FECHA_DESDE");
    if (periodo.ilegible) {
        detener(r, Fin::DetenerCerrandoEspera, textos::FechaIncorrecta + campoFecha, vb::vbCritical, kAvisoOperador,
                desde);
    } else if (!fd.isValid()) {
        detener(r, Fin::DetenerCerrandoEspera, kFaltaFechaDesde, vb::vbOKOnly, QString(), desde);
    } else if (!fh.isValid()) {
        detener(r, Fin::DetenerCerrandoEspera, kFaltaFechaHasta, vb::vbCritical, kAvisoOperador,
                QStringLiteral("FECHA_Hasta"));
    } else if (fh < fd) {
        detener(r, Fin::DetenerCerrandoEspera, textos::FechaMayor + campoFecha, vb::vbCritical, kAvisoOperador, desde);
    } else if (fd.daysTo(fh) > 31) {
        detener(
            r, Fin::PasoFinalSinReporte,
            QStringLiteral(
                "Con la opcion Comparativo con Mes y Año Anterior\r\nEl periodo de consulta no puede superar 1 mes"),
            vb::vbInformation, QStringLiteral("Atencion"), desde);
    } else {
        // The statistics view carries the article's fields the selection
        // names, but not its unit: the unit clause keeps reading the article
        // master, which the comparative joins as every report does.
        static const QRegularExpression articulo(QStringLiteral("\\{V_MA_ARTICULOS\\.(?!IDUNIDAD\\})"),
                                                 QRegularExpression::CaseInsensitiveOption);
        r.seleccion = conListas(sel.formula, sel.listas).replace(articulo, QStringLiteral("{VT_Corvax."));
        r.archivoReporte = RutaRelativaReporte(ArchivoComparativo(s.OptTipoRep[9]));
    }
    if (r.fin != Fin::Reporte)
        r.seleccion = sel.formula;
}

// Whether the page groups by business unit ("Agrupar por U.Negocio"): the
// outer group of the general reports, or the unit level of a daily summary.
// The comparative, the profitability and the ranking reports group by their
// own grouping only; "Por U.Negocio-Fecha" is that grouping itself.
bool agrupaPorUnidad(const RankingState &s, const ResultadoReporte &r)
{
    if (s.ChkUnidadNegocio != 1 || r.comparativo || s.SSTab1 != 0 || r.tipoReporte == 10)
        return false;
    return r.formulas[25].startsWith(QLatin1String("GrupoPrincipal={VT_Corvax.Unegocio}"))
        || r.formulas[15] == QLatin1String("MUESTRAUNEGOCIO=1");
}

// The standard request's selection (lists and price list) and report file.
void terminarEstandar(const RankingState &s, const Seleccion &sel, ResultadoReporte &r)
{
    QString formula = conListas(sel.formula, sel.listas);
    const bool listaPrecios = s.cboLista2ListIndex != 0;
    if (listaPrecios) {
        const QString nombre = literal(s.cboLista2Text);
        if (!formula.trimmed().isEmpty())
            formula += QStringLiteral(" and ({V_MA_PRECIOS.NOMBRE}= ") + nombre
                + QStringLiteral(" AND {V_MA_PRECIOS.TIPOLISTA}='V')");
        else
            formula = QStringLiteral(" {V_MA_PRECIOS.NOMBRE}= ") + nombre
                + QStringLiteral(" AND {V_MA_PRECIOS.TIPOLISTA}='V'");
    }
    r.seleccion = formula;

    EleccionArchivo e;
    e.nombreBase = r.nombreBase;
    e.resumenDiario = s.chkRMensual == 1;
    e.resumenMensual = s.chkDetalleMensual == 1;
    e.tab = s.SSTab1;
    for (int i = 0; i < kCantidadRanking; ++i)
        if (s.optTipoRanking[i]) {
            e.tagRanking = optTipoRankingTag(i);
            break;
        }
    e.tagDescendente = s.chkDescendenteTag;
    e.listaPrecios = listaPrecios;
    r.archivoReporte = RutaRelativaReporte(ArchivoReporte(e));
}

} // namespace

// The request, in the order the window carries it out (docs/report.md).
ResultadoReporte ArmarReporte(const RankingState &s0)
{
    ResultadoReporte r;
    r.formulas = QStringList(kCantidadFormulas, QString());
    r.titulos = QStringList(kCantidadTitulos, QString());

    RankingState s = conListaPrecios(s0, r);
    s.periodo = PeriodoDe(s0); // read once for the whole request
    const Periodo &periodo = *s.periodo;
    TipoEstadistica tipo = tipoEstadistica(s);
    r.comparativo = s.ChkComparativo == 1;
    formulaGraficos(s, r);
    r.TablaReporte = AsignarTablaReporte(s.SSTab1);
    const QString T = r.TablaReporte;

    if (!formulasDePestana(s, r))
        return r;
    if (resumen(s) && s.CHKMuestraCantidades == 1) {
        // The unit as the equivalences hold it ("04" and " 4" are "   4"), as
        // the selection's clause and the unit's name read it.
        r.formulas[12] = QStringLiteral("UnidadStock = ")
            + literal(CodigoDeCaja(QStringLiteral("UnidadEquiv"), s.campoRecortado(QStringLiteral("UnidadEquiv"))));
        // The unit's name for the quantity's heading ("Cantidad (CAJA X 12)").
        if (r.formulas[0].isEmpty() && !s.nombreUnidadEquiv.trimmed().isEmpty()
            && !s.campoRecortado(QStringLiteral("UnidadEquiv")).isEmpty())
            r.formulas[0] = QStringLiteral("NombreUnidad=") + literal(s.nombreUnidadEquiv.trimmed());
    }
    formulasAgrupamiento(s, r.tipoReporte, r.formulas);

    const NombreBase base =
        NombreBaseReporte(OptTipoRepTag(r.tipoReporte), tipo.mensual, s.chkRMensual == 1, s.chkDetalleMensual == 1);
    r.nombreBase = base.nombre;
    r.estadisticaMensual = tipo.mensual;
    r.listaMeses = tipo.listaMeses || base.listaMeses;

    Seleccion sel;
    QString error;
    if (!seleccionBase(s, T, r.listaMeses, sel, error)) {
        detener(r, Fin::Detener, error, vb::vbCritical, kAvisoOperador, sel.caja);
        return r;
    }

    titulosYOpciones(s, r);
    if (r.comparativo) {
        reescribirComparativo(s, r.formulas);
        r.parametros = {QStringLiteral("@FHD;") + platform::formatDate(periodo.desde) + QStringLiteral(";TRUE"),
                        QStringLiteral("@FHH;") + platform::formatDate(periodo.hasta) + QStringLiteral(";TRUE")};
    }
    r.descripcionUNeg = unidadesNegocio(s, T, sel.formula);
    // The line states the days the selection applies: a month list's open
    // ends are its own (from 1980, to the fiscal year's end).
    RankingState aplicado = s;
    aplicado.periodo = sel.periodo;
    r.titulos[4] = QStringLiteral("Parametros = ") + literal(TextoParametros(aplicado));
    if (agrupaPorUnidad(s, r))
        r.titulos[2] = QStringLiteral("PorUNegocio=1");

    if (r.comparativo)
        terminarComparativo(s, T, periodo, sel, r);
    else
        terminarEstandar(s, sel, r);
    return r;
}

} // namespace ranking
