#include "ExisteArticulo.h"

#include "Currency.h"
#include "DB_Dll.h"
#include "ErrInfo.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "TextUtil.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

namespace lookup {

namespace {

bool numerico(const QString &t)
{
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?\\d+(\\.\\d+)?\\s*$"));
    return !t.trimmed().isEmpty() && re.match(t).hasMatch();
}

enum class Resultado { Encontro, NoEncontro, Abandonar };

// Opens one search into rs; failures go to the error dialog (4 repeats, 5
// counts as not found, anything else leaves). A search the data layer could
// not open (its busy question answered Cancelar, its error box) leaves: a
// read that failed is no "not found".
Resultado buscar(const QString &sql, const QVariantList &valores, ado::Recordset &rs, ArticuloBuscado &a)
{
    for (;;) {
        try {
            rs = ado::Recordset();
            if (!DB_Dll::Main().AbrirRecordset(sql, valores, rs,
                                               a.SoloLectura ? ado::adOpenForwardOnly : ado::adOpenDynamic,
                                               a.SoloLectura ? ado::adLockReadOnly : ado::adLockOptimistic)) {
                a.LecturaFallida = true;
                return Resultado::Abandonar;
            }
            if (rs.State() != ado::adStateOpen || rs.Eof())
                return Resultado::NoEncontro;
            if (rs.HasField(QStringLiteral("UdBase")))
                a.UnidadBase = platform::nz(rs.Fields(QStringLiteral("UdBase")).Value());
            return Resultado::Encontro;
        } catch (const ado::Exception &e) {
            const int r = DB_Dll::Main().TratamientoErrores(e.errInfo(), -1, QStringLiteral("ExisteArticulo"));
            if (r == 4)
                continue;
            if (r == 5)
                return Resultado::NoEncontro;
            a.LecturaFallida = true;
            return Resultado::Abandonar;
        }
    }
}

QString idDe(const ado::Recordset &rs)
{
    return platform::nz(rs.Fields(QStringLiteral("IdArticulo")).Value());
}

QString &programaFijado()
{
    static QString nombre;
    return nombre;
}

bool esUnoDe(const QStringList &programas)
{
    return programas.contains(programaEnEjecucion(), Qt::CaseInsensitive);
}

} // namespace

QString programaEnEjecucion()
{
    if (!programaFijado().isEmpty())
        return programaFijado();
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

void fijarProgramaEnEjecucion(const QString &nombre)
{
    programaFijado() = nombre.trimmed();
}

const QStringList &programasMaestroArticulos()
{
    static const QStringList nombres{QStringLiteral("MaestroArticulos"), QStringLiteral("AbmArticulos")};
    return nombres;
}

const QStringList &programasDocumentosVenta()
{
    static const QStringList nombres{QStringLiteral("Facturacion"), QStringLiteral("PuntoDeVenta"),
                                     QStringLiteral("Remitos"), QStringLiteral("Presupuestos")};
    return nombres;
}

namespace {

// "cantidad*codigo" and "loteAcodigo": the quantity and the lot typed before
// the code go to the search's fields and leave the code; true when a quantity
// was taken.
bool separarCantidadYLote(QString &Codigo, ArticuloBuscado &a)
{
    bool conCantidad = false;
    const int asterisco = Codigo.indexOf(QLatin1Char('*'));
    const bool maestroArticulos = esUnoDe(programasMaestroArticulos());
    if (asterisco >= 0 && Codigo.length() >= 3 && !maestroArticulos) {
        const double cantidad = platform::Currency::fromText(Codigo.left(asterisco)).toDouble();
        a.Cantidad = cantidad;
        if (cantidad != 0) {
            Codigo = Codigo.mid(asterisco + 1).trimmed();
            conCantidad = true;
        }
    }
    if (ModGlobal::AsignacionAutomaticaDeLoteING || ModGlobal::AsignacionAutomaticaDeLoteINGOP) {
        const int p = Codigo.indexOf(QLatin1Char('A'), 0, Qt::CaseInsensitive);
        if (Codigo.length() >= 3 && p >= 0) {
            const QString antes = Codigo.left(p), despues = Codigo.mid(p + 1);
            if (numerico(antes) && numerico(despues) && !maestroArticulos) {
                a.Lote = antes.trimmed();
                Codigo = despues.trimmed();
            } else if (p == 0 && numerico(despues) && !maestroArticulos) {
                a.Lote.clear();
                Codigo = despues.trimmed();
            }
        }
    }
    return conCantidad;
}

const QString kBaseArticulos = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE ");

// One article's searches, tried one after the other until one finds it.
struct BusquedaArticulo {
    QString &Codigo;
    ado::Recordset &RsArticulo;
    ArticuloBuscado &a;
    bool encontrado = false;

    QString codigo25() const { return platform::codeWidth(Codigo, platform::kArticleCodeWidth); }
    // 1 found (the code becomes the article's), 0 not found, -1 leave.
    int probar(const QString &sql, const QVariantList &v)
    {
        const Resultado r = buscar(sql, v, RsArticulo, a);
        if (r == Resultado::Abandonar)
            return -1;
        if (r == Resultado::Encontro) {
            encontrado = true;
            Codigo = idDe(RsArticulo);
            return 1;
        }
        return 0;
    }
};

// By the article's code and its bar codes; false to leave.
bool buscarPorCodigos(BusquedaArticulo &b, bool conCantidad)
{
    QString &Codigo = b.Codigo;
    const QString &base = kBaseArticulos;
    int r = 0;
    if (b.a.BuscarPorId) {
        r = b.probar(base + QStringLiteral("idarticulo = ?"), {b.codigo25()});
        if (r == 0)
            r = b.probar(base + QStringLiteral("codigobarra = ?"), {b.codigo25()});
        if (r < 0)
            return false;
    }
    if (b.encontrado)
        return true;
    const QString t = Codigo.trimmed();
    if (!conCantidad && !Codigo.contains(QLatin1Char('.')) && !Codigo.contains(QLatin1Char('/'))
        && !Codigo.contains(QLatin1Char('$')) && !Codigo.contains(QLatin1Char('*'))
        && Codigo.indexOf(QLatin1Char('-'), 1) < 0 && numerico(Codigo)
        && ((t.startsWith(QLatin1String("-0")) && t.length() == 13)
            || (Codigo.startsWith(QLatin1String("-2")) && Codigo.length() == 14)))
        Codigo = Codigo.mid(1);
    const QStringList busquedas{
        b.a.BuscarPorId ? base + QStringLiteral("codigobarra = ?") : base + QStringLiteral("IDARTICULO = ?"),
        base + QStringLiteral("codigobarra = ?"),
        QStringLiteral("SELECT *,IDUNIDAD AS UDBASE , ISNULL(UD_TTE,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS "
                       "WHERE CODIGOBARRADUN = ?"),
        QStringLiteral("SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB1,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE "
                       "CODIGOBARRA1 = ?"),
        QStringLiteral("SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB2,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE "
                       "CODIGOBARRA2 = ?"),
        QStringLiteral("SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB3,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE "
                       "CODIGOBARRA3 = ?"),
        QStringLiteral("SELECT *,IDUNIDAD AS UDBASE , ISNULL(UMCB4,IDUNIDAD) AS IDUNIDAD FROM V_MA_ARTICULOS WHERE "
                       "CODIGOBARRA4 = ?"),
        base + QStringLiteral("IDARTICULO = ?"),
    };
    for (const QString &sql : busquedas) {
        r = b.probar(sql, {b.codigo25()});
        if (r < 0)
            return false;
        if (r > 0)
            break;
    }
    return true;
}

// By the supplier's code of the article (through the purchase price list
// when there is one); false to leave.
bool buscarPorProveedor(BusquedaArticulo &b)
{
    ArticuloBuscado &a = b.a;
    const QString porProveedor = kBaseArticulos + QStringLiteral("CodigoArtProveedor = ? and CuentaProveedor = ?");
    int r = 0;
    if (!a.IdLista.trimmed().isEmpty()) {
        const Resultado p =
            buscar(QStringLiteral("SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS "
                                  "WHERE IDARTICULOPROVEEDOR = ? and IDLISTA = ? AND TIPOLISTA = 'C'"),
                   {b.codigo25(), platform::codeWidth(a.IdLista.trimmed(), 4)}, b.RsArticulo, a);
        if (p == Resultado::Abandonar)
            return false;
        if (p == Resultado::Encontro) {
            b.Codigo = idDe(b.RsArticulo);
            r = b.probar(kBaseArticulos + QStringLiteral("idarticulo = ?"), {b.codigo25()});
        } else {
            r = b.probar(porProveedor, {b.codigo25(), a.CuentaProv.trimmed()});
        }
    } else {
        r = b.probar(porProveedor, {b.codigo25(), a.CuentaProv.trimmed()});
    }
    if (r == 0 && b.Codigo.contains(QLatin1Char('.')))
        r = b.probar(porProveedor, {b.Codigo.trimmed(), a.CuentaProv.trimmed()});
    return r >= 0;
}

// Business unit: only the sales-document programs, with a business name per
// unit, and not for the documents that carry no unit of their own. False when
// the article belongs to another unit and is refused.
bool unidadNegocioAdmitida(const ado::Recordset &RsArticulo, ArticuloBuscado &a)
{
    const QString tc = a.TC.trimmed();
    if (ModGlobal::RazonSocialPorUneg && esUnoDe(programasDocumentosVenta())
        && tc.compare(QLatin1String("FP"), Qt::CaseInsensitive) != 0
        && tc.compare(QLatin1String("NCFP"), Qt::CaseInsensitive) != 0
        && tc.compare(QLatin1String("NP"), Qt::CaseInsensitive) != 0) {
        const QString unidad =
            RsArticulo.State() == ado::adStateOpen && !RsArticulo.Eof() && RsArticulo.HasField(QStringLiteral("idTipo"))
            ? platform::nz(RsArticulo.Fields(QStringLiteral("idTipo")).Value())
            : QString();
        if (unidad.trimmed().compare(ModGlobal::UnidadNegocioActual.trimmed(), Qt::CaseInsensitive) != 0) {
            if (a.ControlUnidadNegocio == 0) {
                platform::MsgBox(
                    QStringLiteral("Este articulo pertenece a una unidad de negocio distinta a la seleccionada"),
                    vb::vbOKOnly);
                return false;
            } else if (a.ControlUnidadNegocio == 1) {
                a.ControlUnidadNegocio = 2;
            }
        }
    }
    return true;
}

} // namespace

bool ExisteArticulo(QString &Codigo, ado::Recordset &RsArticulo, ArticuloBuscado &a)
{
    a.LecturaFallida = false;
    if (Codigo.trimmed().isEmpty())
        return false;
    a.UnidadBase.clear();
    if (Codigo.length() <= 3)
        a.BuscarPorId = false;
    const bool conCantidad = separarCantidadYLote(Codigo, a);
    BusquedaArticulo b{Codigo, RsArticulo, a, false};
    if (!buscarPorCodigos(b, conCantidad))
        return false;
    if (!b.encontrado && !a.CuentaProv.trimmed().isEmpty() && !buscarPorProveedor(b))
        return false;
    if (RsArticulo.State() == ado::adStateOpen && !RsArticulo.Eof()
        && RsArticulo.HasField(QStringLiteral("Descripcion")))
        a.DescripcionArticulo = platform::nz(RsArticulo.Fields(QStringLiteral("Descripcion")).Value());
    return b.encontrado && unidadNegocioAdmitida(RsArticulo, a);
}

} // namespace lookup
