#include "QConsulta.h"

#include "ConsultasQmf.h"
#include "DialogoConsulta.h"
#include "ProgramFolder.h"
#include "ReglasTablas.h"

#include <QFileInfo>

namespace lookup {

using reglas::es;

bool DefinicionQConsulta(QString &Tabla, QString &CampoDesc, QString &CampoCodigo, QString &CampoExtra)
{
    const QString n = Tabla;
    const QString up6 = n.left(6).toUpper();
    auto fijar = [&](const QString &d, const QString &c, const QString &x) {
        CampoDesc = d;
        CampoCodigo = c;
        CampoExtra = x;
        return true;
    };
    const QString D = QStringLiteral("DESCRIPCION");
    bool regla = true;
    QString d, k;
    if (es(n, "vt_proveedores") || es(n, "vt_clientes"))
        fijar(QStringLiteral("Razon_Social"), QStringLiteral("Codigo"), QString());
    else if (es(n, "TA_COMPROBANTES") || es(n, "V_TA_Cpte")) {
        Tabla = QStringLiteral("VT_TA_Cpte");
        fijar(QStringLiteral("Descripcion"), QStringLiteral("Codigo"), QString());
    } else if (es(n, "V_TA_PERCEPCION"))
        fijar(D, QStringLiteral("IDPERCEPCION"), QString());
    else if (es(n, "V_TA_RETENCIONES"))
        fijar(D, QStringLiteral("IDRETENCION"), QString());
    else if (es(n, "V_TA_UNIDADNEGOCIO"))
        fijar(D, QStringLiteral("CODIGO"), QString());
    else if (es(n, "V_ta_PoliticaPrecios"))
        fijar(QStringLiteral("Descripcion"), QStringLiteral("codigo"), QString());
    else if (es(n, "V_TA_CATEGORIAARTICULO"))
        fijar(D, QStringLiteral("idcategoria"), QString());
    else if (reglas::camposDeLista(n, &d, &k))
        fijar(d, k, QString());
    else if (es(n, "P_SINDICATOS"))
        fijar(QStringLiteral("Descripcion"), QStringLiteral("IdSindicato"), QString());
    else if (es(n, "P_TA_Funciones"))
        fijar(D, reglas::idDe(n, 5, false), QString());
    else if (es(n, "P_MA_Clientes"))
        fijar(QStringLiteral("RAZON_SOCIAL"), QStringLiteral("IDCLIENTE"), QString());
    else if (es(n, "TA_Cpte"))
        fijar(D, QStringLiteral("CODIGO"), D);
    else if (es(n, "V_TA_VENDEDORES"))
        fijar(QStringLiteral("NOMBRE"), QStringLiteral("idvendedor"), QStringLiteral("NOMBRE"));
    else if (es(n, "V_MA_ARTICULOS"))
        fijar(D, reglas::idDe(n, 5), D);
    else if (es(n, "V_MV_COTIZAR"))
        fijar(QStringLiteral("COT_OBSERVACIONES"), QStringLiteral("IDARTICULO"), QStringLiteral("COT_OBSERVACIONES"));
    else if (es(n, "MA_ARTICULOS"))
        fijar(D, reglas::idDe(n, 3), D);
    else if (es(n, "MA_MODELOS"))
        fijar(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"));
    else if (es(n, "MA_CHOFERES"))
        fijar(QStringLiteral("APELLIDO, NOMBRES"), QStringLiteral("CODIGO"), QStringLiteral("NOMBRES"));
    else if (es(n, "MA_DESTINATARIOS"))
        fijar(QStringLiteral("NOMBRE"), QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"));
    else if (es(n, "MA_VEHICULOS"))
        fijar(QStringLiteral("PATENTE,TIPO_VEHICULO,MODELO,TIPO"), QStringLiteral("PATENTE"), QStringLiteral("MODELO"));
    else if (es(n, "MV_EJERCICIOS"))
        fijar(D, QStringLiteral("PERIODO"), D);
    else if (es(n, "TA_USUARIOS"))
        fijar(QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), QString());
    else if (up6.startsWith(QLatin1String("TA_")))
        fijar(D, QStringLiteral("CODIGO"), D);
    else if (up6.startsWith(QLatin1String("MA_"))) {
        QString x;
        reglas::camposDeMaestro(up6, &d, &k, &x);
        fijar(d, k, x);
    } else if (up6 == QLatin1String("[MA_CA"))
        fijar(QStringLiteral("nombre"), QStringLiteral("Codigo"), QStringLiteral("nombre"));
    else if (up6 == QLatin1String("MV_PRO"))
        fijar(QStringLiteral("ASUNTO"), QStringLiteral("ID"), QStringLiteral("ASUNTO"));
    else
        regla = false;
    if (es(n, "ta_codigospostales"))
        fijar(QStringLiteral("LOCALIDAD"), QStringLiteral("cp"), QStringLiteral("LOCALIDAD"));
    return regla;
}

void QConsulta(QString &Tabla, QString &CampoDesc, QString &CampoCodigo, QString &CampoExtra,
               bool ConsultarSinDefinicion, const QString &SqlFiltro)
{
    DefinicionQConsulta(Tabla, CampoDesc, CampoCodigo, CampoExtra);
    const bool definiciones = QFileInfo(platform::programFile(QStringLiteral("consultas.qmf"))).isFile();
    platform::DialogoConsulta *d = platform::dialogoConsulta();
    if ((!definiciones && !ConsultarSinDefinicion) || !d || !esNombreSql(Tabla.trimmed())) {
        // no lookup ran: no column name goes back as if it were a code
        CampoCodigo.clear();
        CampoExtra.clear();
        return;
    }
    if (definiciones && (es(Tabla, "VT_CLIENTES") || es(Tabla, "VT_PROVEEDORES")))
        CampoCodigo = QStringLiteral("CODIGO");
    if (!definiciones && CampoDesc.trimmed().isEmpty())
        CampoDesc = QStringLiteral(" * ");
    const QString sentencia = QStringLiteral("select ") + CampoDesc + QLatin1Char(',') + CampoCodigo
        + QStringLiteral(" from ") + Tabla + QLatin1Char(' ') + SqlFiltro;
    // Every lookup starts from a single pick and its own return columns.
    d->MultiSeleccion = false;
    d->CamposRetorno.clear();
    d->CampoClave = CampoCodigo;
    if (!definiciones) {
        d->EjecutarConsulta(sentencia);
        CampoCodigo = d->ClaveElegida;
        return;
    }
    if (!CampoExtra.isEmpty())
        d->CamposRetorno << CampoExtra;
    QStringList coleccion = d->CamposRetorno;
    d->EjecutarConsulta(Tabla, &coleccion, QString(), QString(), SqlFiltro, sentencia);
    if (d->ClaveElegida.isEmpty()) {
        CampoCodigo.clear();
        CampoExtra.clear();
        return;
    }
    CampoCodigo = d->ClaveElegida;
    if (!d->ValoresRetorno.isEmpty())
        CampoExtra = d->ValoresRetorno.first();
}

} // namespace lookup
