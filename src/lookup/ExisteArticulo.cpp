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
// counts as not found, anything else leaves).
Resultado buscar(const QString &sql, const QVariantList &valores, ado::Recordset &rs, ArticuloBuscado &a)
{
    for (;;) {
        try {
            rs = ado::Recordset();
            DB_Dll::Main().AbrirRecordset(sql, valores, rs, a.SoloLectura ? ado::adOpenForwardOnly : ado::adOpenDynamic,
                                          a.SoloLectura ? ado::adLockReadOnly : ado::adLockOptimistic);
            if (rs.State() != ado::adStateOpen || rs.Eof())
                return Resultado::NoEncontro;
            if (rs.HasField(QStringLiteral("UdBase")))
                a.UnidadBase = platform::nz(rs.Fields(QStringLiteral("UdBase")).Value());
            return Resultado::Encontro;
        } catch (const ado::Exception &e) {
            const int r = DB_Dll::Main().TratamientoErrores(e.errInfo(), -1, QStringLiteral("ExisteArticulo"));
            if (r == 4)
                continue;
            return r == 5 ? Resultado::NoEncontro : Resultado::Abandonar;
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

bool ExisteArticulo(QString &Codigo, ado::Recordset &RsArticulo, ArticuloBuscado &a)
{
    if (Codigo.trimmed().isEmpty())
        return false;
    a.UnidadBase.clear();
    if (Codigo.length() <= 3)
        a.BuscarPorId = false;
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
    auto codigo25 = [&] { return platform::codeWidth(Codigo, platform::kArticleCodeWidth); };
    const QString base = QStringLiteral("SELECT *,IDUNIDAD AS UDBASE FROM V_MA_ARTICULOS WHERE ");
    bool encontrado = false;
    auto probar = [&](const QString &sql, const QVariantList &v) -> int {
        const Resultado r = buscar(sql, v, RsArticulo, a);
        if (r == Resultado::Abandonar)
            return -1;
        if (r == Resultado::Encontro) {
            encontrado = true;
            Codigo = idDe(RsArticulo);
            return 1;
        }
        return 0;
    };
    int r = 0;
    if (a.BuscarPorId) {
        r = probar(base + QStringLiteral("idarticulo = ?"), {codigo25()});
        if (r == 0)
            r = probar(base + QStringLiteral("codigobarra = ?"), {codigo25()});
        if (r < 0)
            return false;
    }
    if (!encontrado) {
        const QString t = Codigo.trimmed();
        if (!conCantidad && !Codigo.contains(QLatin1Char('.')) && !Codigo.contains(QLatin1Char('/'))
            && !Codigo.contains(QLatin1Char('$')) && !Codigo.contains(QLatin1Char('*'))
            && Codigo.indexOf(QLatin1Char('-'), 1) < 0 && numerico(Codigo)
            && ((t.startsWith(QLatin1String("-0")) && t.length() == 13)
                || (Codigo.startsWith(QLatin1String("-2")) && Codigo.length() == 14)))
            Codigo = Codigo.mid(1);
        const QStringList busquedas{
            a.BuscarPorId ? base + QStringLiteral("codigobarra = ?") : base + QStringLiteral("IDARTICULO = ?"),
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
            r = probar(sql, {codigo25()});
            if (r < 0)
                return false;
            if (r > 0)
                break;
        }
    }
    if (!encontrado && !a.CuentaProv.trimmed().isEmpty()) {
        const QString porProveedor = base + QStringLiteral("CodigoArtProveedor = ? and CuentaProveedor = ?");
        r = 0;
        if (!a.IdLista.trimmed().isEmpty()) {
            const Resultado p =
                buscar(QStringLiteral("SELECT IDARTICULO,IDARTICULOPROVEEDOR,idunidad as UdBase FROM V_MA_PRECIOS "
                                      "WHERE IDARTICULOPROVEEDOR = ? and IDLISTA = ? AND TIPOLISTA = 'C'"),
                       {codigo25(), platform::codeWidth(a.IdLista.trimmed(), 4)}, RsArticulo, a);
            if (p == Resultado::Abandonar)
                return false;
            if (p == Resultado::Encontro) {
                Codigo = idDe(RsArticulo);
                r = probar(base + QStringLiteral("idarticulo = ?"), {codigo25()});
            } else {
                r = probar(porProveedor, {codigo25(), a.CuentaProv.trimmed()});
            }
        } else {
            r = probar(porProveedor, {codigo25(), a.CuentaProv.trimmed()});
        }
        if (r == 0 && Codigo.contains(QLatin1Char('.')))
            r = probar(porProveedor, {Codigo.trimmed(), a.CuentaProv.trimmed()});
        if (r < 0)
            return false;
    }
    if (RsArticulo.State() == ado::adStateOpen && !RsArticulo.Eof()
        && RsArticulo.HasField(QStringLiteral("Descripcion")))
        a.DescripcionArticulo = platform::nz(RsArticulo.Fields(QStringLiteral("Descripcion")).Value());
    // Business unit: only the sales-document programs, with a business name per
    // unit, and not for the documents that carry no unit of their own.
    const QString tc = a.TC.trimmed();
    if (encontrado && ModGlobal::RazonSocialPorUneg && esUnoDe(programasDocumentosVenta())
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
                encontrado = false;
            } else if (a.ControlUnidadNegocio == 1) {
                a.ControlUnidadNegocio = 2;
            }
        }
    }
    return encontrado;
}

} // namespace lookup
