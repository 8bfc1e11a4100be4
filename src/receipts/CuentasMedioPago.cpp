#include "CuentasMedioPago.h"

#include "Configuracion.h"
#include "DB_Dll.h"
#include "DatosEmpresa.h"
#include "TextUtil.h"

namespace recibos {
namespace {

using platform::nz;

// The account whose column, trimmed, equals the trimmed code; its row stays in rs.
bool buscarPor(const char *columna, const QString &codigo, ado::Recordset &rs)
{
    return DB_Dll::Main().ExisteEnTabla(QStringLiteral("ma_cuentas"), codigo.trimmed(), QLatin1String(columna), &rs, 8,
                                        QString(), true);
}

QString campoTexto(const ado::Recordset &rs, const char *nombre)
{
    return nz(rs.Fields(QLatin1String(nombre)).Value());
}

// EF, CH and TJ: by the exact code, else by the typed code.
bool buscarCuenta(const QString &Codigo, const QString &CodigoExacto, bool opcionalPrimero, ado::Recordset &rs)
{
    if (!CodigoExacto.isEmpty())
        return buscarPor("Codigo", CodigoExacto, rs);
    if (Codigo.trimmed().isEmpty())
        return false;
    if (!opcionalPrimero)
        return buscarPor("CodigoOpcional", Codigo, rs);
    QString copia = Codigo.trimmed();
    bool porOpcional = true;
    return lookup::ExisteCuenta(copia, rs, true, porOpcional);
}

enum class Medio { BC, DB, DC };

// BC, DB and DC: the medium compared trimmed when found by the code, as
// stored when found by the alternative code.
bool validarPorCodigo(Medio medio, const QString &CodigoOpcional, QString &Codigo, QString &Descripcion)
{
    ado::Recordset rs;
    bool porOpcional = false;
    bool hallada;
    if (!CodigoOpcional.isEmpty()) {
        porOpcional = true;
        hallada = buscarPor("CodigoOpcional", CodigoOpcional, rs);
    } else if (Codigo.trimmed().isEmpty() && medio != Medio::DC) {
        return false;
    } else {
        hallada = buscarPor("Codigo", Codigo, rs);
    }
    if (!hallada)
        return false;
    const QString medioCuenta = campoTexto(rs, "MedioDePago");
    Descripcion = campoTexto(rs, "Descripcion").trimmed();
    Codigo = campoTexto(rs, "Codigo").trimmed();
    switch (medio) {
    case Medio::BC:
        return platform::sameText(campoTexto(rs, "TipoVista").trimmed(), "BC")
            && platform::sameText(medioCuenta.trimmed(), "CH");
    case Medio::DB: return platform::sameText(porOpcional ? medioCuenta : medioCuenta.trimmed(), "DB");
    case Medio::DC: return platform::sameText(porOpcional ? medioCuenta : medioCuenta.trimmed(), "DC");
    }
    return false;
}

QString cuentaRetencion(const QString &Codigo, const char *medio)
{
    if (Codigo.isEmpty())
        return QString();
    const data::Filas f = DB_Dll::Main().LeerFilas(
        QStringLiteral("select * from ma_cuentas where codigo = ? and UPPER(RTRIM(MedioDePago)) = ?"),
        {Codigo, QLatin1String(medio)});
    return f.ok && !f.filas.isEmpty() ? Codigo : QString();
}

} // namespace

bool CuentaIVADF(QString &CtaRetIVA, QString &CtaRetIB, QString &CtaRetGan, QString &CtaDescuento, bool EsCobranza)
{
    CtaRetIVA.clear();
    CtaRetIB.clear();
    CtaRetGan.clear();
    CtaDescuento.clear();
    const data::Filas f = DB_Dll::Main().LeerFilas(QStringLiteral("SELECT * FROM TA_CUENTASIVA with(nolock)  "));
    if (!f.ok)
        return false;
    const QString claveDescuento =
        EsCobranza ? QStringLiteral("CuentaDesCuentosOtorgados") : QStringLiteral("CuentaDesCuentosObtenidos");
    if (f.filas.isEmpty()) {
        CtaDescuento = Cfg(claveDescuento);
        return true;
    }
    const QVariantMap &fila = f.filas.first();
    const auto texto = [&fila](const QString &columna) { return nz(data::campoExigido(fila, columna)); };
    const auto columna = [&texto, EsCobranza](const char *sufijo) {
        return texto(QLatin1String(EsCobranza ? "CB_" : "PG_") + QLatin1String(sufijo));
    };
    const auto oComun = [&texto](const QString &valor, const char *comun) {
        return valor.isEmpty() ? texto(QLatin1String(comun)) : valor;
    };
    CtaRetIVA = oComun(columna("RETIVA"), "CFI_RETPERC");
    CtaRetGan = oComun(columna("RETGAN"), "CFI_RETIGAN");
    CtaRetIB = oComun(columna("RETIB"), "CFI_RETIBTOS");
    CtaDescuento = columna("DESCUENTO");
    if (CtaDescuento.trimmed().isEmpty())
        CtaDescuento = Cfg(claveDescuento);
    return true;
}

bool ValidarCuentaEF(const QString &Codigo, QString &Descripcion, const QString &CodigoExacto)
{
    Descripcion.clear();
    ado::Recordset rs;
    if (!buscarCuenta(Codigo, CodigoExacto, true, rs))
        return false;
    Descripcion = campoTexto(rs, "Descripcion").trimmed();
    return platform::isOneOf(campoTexto(rs, "MedioDePago").trimmed(), {"EF", "RI", "RG", "RB", "RO"});
}

bool ValidarCuentaCH(const QString &Codigo, QString &Descripcion, const QString &CodigoExacto)
{
    ado::Recordset rs;
    if (!buscarCuenta(Codigo, CodigoExacto, false, rs))
        return false;
    Descripcion = campoTexto(rs, "Descripcion").trimmed();
    return platform::sameText(campoTexto(rs, "MedioDePago").trimmed(), "CH");
}

bool ValidarCuentaTJ(const QString &Codigo, QString &Descripcion, const QString &CodigoExacto)
{
    ado::Recordset rs;
    if (!buscarCuenta(Codigo, CodigoExacto, false, rs))
        return false;
    Descripcion = campoTexto(rs, "Descripcion").trimmed();
    return platform::sameText(campoTexto(rs, "MedioDePago").trimmed(), "TJ");
}

bool ValidarCuentaBC(const QString &CodigoOpcional, QString &Codigo, QString &Descripcion)
{
    return validarPorCodigo(Medio::BC, CodigoOpcional, Codigo, Descripcion);
}

bool ValidarCuentaDB(const QString &CodigoOpcional, QString &Codigo, QString &Descripcion)
{
    return validarPorCodigo(Medio::DB, CodigoOpcional, Codigo, Descripcion);
}

bool ValidarCuentaDC(const QString &CodigoOpcional, QString &Codigo, QString &Descripcion)
{
    return validarPorCodigo(Medio::DC, CodigoOpcional, Codigo, Descripcion);
}

QString CuentaRetencionIVA(const QString &Codigo)
{
    return cuentaRetencion(Codigo, "RI");
}
QString CuentaRetencionGanancias(const QString &Codigo)
{
    return cuentaRetencion(Codigo, "RG");
}
QString CuentaRetencionIIBB(const QString &Codigo)
{
    return cuentaRetencion(Codigo, "RB");
}
QString CuentaRetencionOtra(const QString &Codigo)
{
    return cuentaRetencion(Codigo, "RO");
}

} // namespace recibos
