#include "Auditoria.h"

#include "DB_Dll.h"
#include "DataServices.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "Principal.h"
#include "RevisionBase.h"
#include "SysInfo.h"
#include "TextUtil.h"
#include "UtilidadesDatos.h"
#include "Utilidades.h"

#include <QDateTime>
#include <QLocale>

namespace {

struct FilaMapeo {
    const char *programa;
    MapeoAcceso::Accion accion;
    const char *registrado;
};

// Editions and second windows of the suite's programs are recorded under the
// main program; the backup tool records nothing.
const FilaMapeo kMapeo[] = {
    {"FS_V_MV_SOLTEN", MapeoAcceso::Reemplazar, "V_MV_SOLTEN"},
    {"FS_V_MV_SOLTENH", MapeoAcceso::Reemplazar, "V_MV_SOLTEN"},
    {"V_MV_SOLTENH", MapeoAcceso::Reemplazar, "V_MV_SOLTEN"},
    {"FS_V_MV_TREBOLH", MapeoAcceso::Reemplazar, "FS_V_MV_TREBOL"},
    {"V_MV_SOLTENPDV", MapeoAcceso::SinTarea, ""},
    {"V_MV_QZ", MapeoAcceso::SinTarea, ""},
    {"V_MV_JX", MapeoAcceso::SinTarea, ""},
    {"C_MV_COMPRASH", MapeoAcceso::Reemplazar, "C_MV_COMPRAS"},
    {"ST_MV_STOCKH", MapeoAcceso::Reemplazar, "ST_MV_STOCK"},
    {"QMBACKUP", MapeoAcceso::NoRegistrar, ""},
};

QString ahoraTexto()
{
    return QDateTime::currentDateTime().toString(ModGlobal::FormatoFechaHora());
}

} // namespace

MapeoAcceso MapearPrograma(const QString &nombre)
{
    for (const FilaMapeo &f : kMapeo)
        if (nombre.compare(QLatin1String(f.programa), Qt::CaseInsensitive) == 0)
            return {f.accion, f.accion == MapeoAcceso::Reemplazar ? QString::fromLatin1(f.registrado) : nombre};
    return {MapeoAcceso::SinCambio, nombre};
}

QString UsuarioSupervisor()
{
    return QStringLiteral("SUPERVISOR");
}

void RegistrarAccesoFormulario(const QString &NombreFormulario)
{
    const QString ejecutable = data::executableName();
    QString nombre = NombreFormulario.isEmpty() ? ejecutable : NombreFormulario;
    DB_Dll &db = DB_Dll::Main();
    if (ModGlobal::UsuarioLogeado.isEmpty())
        ModGlobal::UsuarioLogeado = db.gUsuario;
    const MapeoAcceso m = MapearPrograma(nombre);
    if (m.accion == MapeoAcceso::NoRegistrar)
        return;
    nombre = m.nombre;
    QString tarea;
    if (m.accion != MapeoAcceso::SinTarea) {
        QList<QSqlRecord> filas;
        const QString sql =
            QStringLiteral("SELECT TA_TAREAS.USUARIO, TA_MENU.Proceso, TA_MENU.Clave , TA_MENU.Nombre "
                           " FROM TA_TAREAS  with(nolock) INNER JOIN TA_MENU ON TA_TAREAS.TAREA = TA_MENU.Clave "
                           " WHERE (TA_TAREAS.USUARIO = ?) AND (TA_MENU.Proceso LIKE ?)");
        const QVariantList valores{ModGlobal::UsuarioLogeado.trimmed(),
                                   QStringLiteral("%") + data::likeLiteral(nombre) + QStringLiteral("%")};
        if (Principal::consultar(sql, valores, &filas) && !filas.isEmpty())
            tarea = platform::nz(filas.first().value(QStringLiteral("Nombre")));
        else if (db.gUsuario.compare(db.gDBName, Qt::CaseInsensitive) == 0
                 || db.gUsuario.compare(UsuarioSupervisor(), Qt::CaseInsensitive) == 0)
            tarea = ejecutable;
    }
    if (ejecutable.compare(QStringLiteral("TQ300XM"), Qt::CaseInsensitive) == 0)
        return;
    const QString sql =
        QStringLiteral("INSERT INTO Control_Acceso (Maquina, Usuario, Formulario, Tarea, Ingreso, NombreUsuario) "
                       "VALUES (?, ?, ?, ?, ?, ?)");
    const QVariantList valores{platform::computerName().trimmed().toUpper(),
                               ModGlobal::UsuarioLogeado.trimmed().toUpper(),
                               nombre.trimmed().toUpper(),
                               tarea.trimmed().toUpper(),
                               ahoraTexto(),
                               ModGlobal::UsuarioLogeado};
    QString error;
    if (Principal::ejecutar(sql, valores, Principal::Instancia::Principal, &error))
        return;
    // A damaged file is told as such, naming it (once); nothing more is
    // written to it.
    DB_Dll &principal = DB_Dll::Main();
    if (revision::informarSiDanada(principal, error))
        return;
    // As the batch runner does with a failed batch: an AUX_ERR row with the
    // statement and the operator told.
    const qint32 numero = principal.gCnn.Errors().isEmpty() ? -1 : qint32(principal.gCnn.Errors()[0].NativeError);
    if (error.trimmed().isEmpty())
        error = QStringLiteral("No se pudo registrar el acceso");
    const QString texto = QString::number(numero) + QStringLiteral(" : ") + error + QStringLiteral("\r\n");
    QString proceso;
    GrabarErrorAuxErr(sql, proceso, numero, texto);
    platform::MsgBox(texto, vb::vbCritical + vb::vbOKOnly, QStringLiteral("Aviso al Operador!"));
}

void GrabarAccionComprobante(const QString &TC, const QString &IdComprobante, QString &IdComplemento, bool Alta,
                             bool Modificacion, const QString &Descripcion, const QString &Cuenta, bool EsError)
{
    if (IdComplemento.isEmpty())
        IdComplemento = QStringLiteral("0");
    const QString tipo = EsError ? QStringLiteral("ER")
        : Alta                   ? QStringLiteral("A")
        : Modificacion           ? QStringLiteral("M")
                                 : QStringLiteral("B");
    const QDateTime cuando = FechaServidor();
    const QString fechaHora = cuando.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    bool esNumero = false;
    const qlonglong complemento = IdComplemento.trimmed().toLongLong(&esNumero);
    Principal::ejecutar(
        QStringLiteral(" INSERT INTO V_MV_CPTEACCIONES (TC,IdComprobante,IdComplemento,Tipo_accion,FECHAHORA,Usuario,"
                       "PC,SYSTEMUSER,Proceso,ProcesoLote,Cuenta) VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
        {platform::codeWidth(TC.trimmed(), 4), IdComprobante,
         esNumero ? QVariant(complemento) : QVariant(IdComplemento), tipo, fechaHora, ModGlobal::UsuarioLogeado,
         platform::computerName(), platform::fitWidth(Descripcion, 255).trimmed(),
         platform::fitWidth(data::executableName().trimmed() + QLatin1Char(' ') + ModGlobal::ParametroAdicional, 255),
         QString(), platform::fitWidth(Cuenta.trimmed(), 15).trimmed()});
}

void GrabarErrorAuxErr(const QString &Sentencia, QString &Proceso, qint32 NumeroError, const QString &Descripcion)
{
    if (Proceso.isEmpty())
        Proceso = data::executableName();
    Principal::ejecutar(QStringLiteral("INSERT INTO AUX_ERR (Proceso, fecha, Error, Descripcion, sql, PC, Usuario) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {Proceso, ahoraTexto(), NumeroError, platform::fitWidth(Descripcion, 250), Sentencia,
                         platform::computerName(), ModGlobal::UsuarioLogeado});
}
