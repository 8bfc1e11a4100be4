#include "Inicio.h"
#include "FileWrite.h"

#include "Auditoria.h"
#include "CargarConfiguracion.h"
#include "Configuracion.h"
#include "DB_Dll.h"
#include "DataServices.h"
#include "DbProvider.h"
#include "DialogoConsulta.h"
#include "Dll_Display.h"
#include "FormState.h"
#include "IniFile.h"
#include "LineaComando.h"
#include "ModErrores.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "PasswordCodec.h"
#include "Principal.h"
#include "PrintObject.h"
#include "RevisionBase.h"
#include "ProgramFolder.h"
#include "ServiciosInicio.h"
#include "SysInfo.h"
#include "TextCodec1252.h"
#include "TextUtil.h"
#include "Utilidades.h"
#include "frmAcceso.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <cmath>
#include <stdexcept>

using namespace ModGlobal;

namespace {
// The hand-off switched off for a reason the error log keeps.
bool traspasoDesactivado(const QString &problema)
{
    AgregarLineaLog(QStringLiteral(" - traspasoClave"),
                    problema + QStringLiteral(": el traspaso de clave queda desactivado"), vb::vbOK);
    return false;
}
} // namespace

namespace Ajustes {
QString leer(const QString &seccion, const QString &clave, const QString &porDefecto)
{
    return platform::iniRead(QStringLiteral("Rp_Corvix.settings"), seccion, clave, porDefecto);
}
bool traspasoClave()
{
    // On when the shipped file says so wherever it says it, or does not
    // mention it. A value that turns it off anywhere in the file (a second
    // [Seguridad] section, the key written twice), a value that cannot be
    // read, a line naming the key that the reader cannot place in a
    // [Seguridad] section, or a file that cannot be read turns it off (the
    // safe side), with a line in the error log; a section or key written
    // twice is logged. The file is decoded as every settings file is
    // (Windows-1252, UTF-8 or UTF-16, marks anywhere).
    const QString archivo = platform::iniPath(QStringLiteral("Rp_Corvix.settings"));
    if (QFileInfo::exists(archivo)) {
        QFile f(archivo);
        const QString texto = f.open(QIODevice::ReadOnly) ? platform::fromLegacyText(f.readAll()) : QString();
        if (!f.isOpen() || texto.contains(QChar(0)) || !texto.contains(QLatin1Char('[')))
            return traspasoDesactivado(QStringLiteral("El archivo ") + archivo + QStringLiteral(" no se puede leer"));
    }
    const platform::IniFile ini(archivo);
    const QString seccion = QStringLiteral("Seguridad"), clave = QStringLiteral("TraspasoClave");
    if (const QStringList sueltas = ini.strayMentions(seccion, clave); !sueltas.isEmpty())
        return traspasoDesactivado(QStringLiteral("TraspasoClave aparece fuera de la sección [Seguridad] en ") + archivo
                                   + QStringLiteral(" (") + sueltas.join(QStringLiteral(" | ")) + QLatin1Char(')'));
    const QStringList valores = ini.values(seccion, clave);
    if (valores.size() > 1 || ini.sectionCount(seccion) > 1)
        AgregarLineaLog(QStringLiteral(" - traspasoClave"),
                        QStringLiteral("La sección [Seguridad] aparece %1 veces y la clave TraspasoClave %2 en %3 "
                                       "(valores: %4): vale la lectura más segura")
                            .arg(ini.sectionCount(seccion))
                            .arg(valores.size())
                            .arg(archivo, valores.join(QStringLiteral(", "))),
                        vb::vbOK);
    bool activo = true;
    for (const QString &valor : valores) {
        bool legible = false;
        activo = platform::truthWord(valor, &legible) && activo;
        if (!legible)
            return traspasoDesactivado(QStringLiteral("Valor no reconocido \"") + valor
                                       + QStringLiteral("\" en [Seguridad] TraspasoClave"));
    }
    return activo;
}
} // namespace Ajustes

namespace {

const QString kMarcaClave = QStringLiteral("* *");

// Shown and logged before the program ends.
void registrarFin(const QString &motivo, bool mostrar)
{
    Dll_Display::compartido().CartelCerrar();
    if (mostrar)
        platform::MsgBox(motivo, vb::vbCritical, QStringLiteral("Aviso al Operador"));
    AgregarLineaLog(QStringLiteral(" - IniciarAplicacion"), motivo, vb::vbOK);
}

// Every end of the start-up leaves the process with status 1: the program
// did not reach a logged-in state.
bool terminar(const QString &motivo, bool mostrar)
{
    if (!motivo.isEmpty())
        registrarFin(motivo, mostrar);
    else
        Dll_Display::compartido().CartelCerrar();
    ServiciosInicio::FinPrograma(1);
    return false;
}

QString sistemaCondicion()
{
    if (data::executableName().compare(QStringLiteral("DOVRAN"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("(SISTEMA = 'DOVRAN')");
    return QStringLiteral("(SISTEMA = 'tq300xm' OR SISTEMA = 'ORBE')");
}

bool valorAdministrador(const QVariant &v)
{
    const QString t = platform::nz(v).trimmed().toUpper();
    if (platform::isOneOf(
            t, {QStringLiteral("1"), QStringLiteral("-1"), QStringLiteral("TRUE"), QStringLiteral("VERDADERO")}))
        return true;
    if (platform::isOneOf(t, {QString(), QStringLiteral("0"), QStringLiteral("FALSE"), QStringLiteral("FALSO")}))
        return false;
    throw std::runtime_error("El valor de Administrador no es un valor logico");
}

QString comandoDesdeIni()
{
    const QString seccion = platform::computerName().toUpper() + QLatin1Char('|')
        + platform::windowsUserName().toUpper() + QStringLiteral("BaseDeDatos");
    const QString ini = QStringLiteral("TQ300xm.INI");
    QString servidor = platform::iniRead(ini, seccion, QStringLiteral("Servidor"), QString());
    QString db = platform::iniRead(ini, seccion, QStringLiteral("DbName"), QString());
    QString usuario = platform::passwordDecode(
        platform::iniRead(ini, seccion, QStringLiteral("Usuario"),
                          Ajustes::leer(QStringLiteral("BaseDeDatos"), QStringLiteral("Usuario"))));
    QString clave = platform::passwordDecode(
        platform::iniRead(ini, seccion, QStringLiteral("UserPassWord"),
                          Ajustes::leer(QStringLiteral("BaseDeDatos"), QStringLiteral("UserPassWord"))));
    for (QString *s : {&servidor, &db, &usuario, &clave})
        s->remove(QLatin1Char('|'));
    return LineaComando::desdeIni(servidor, db, usuario, clave);
}

// Steps 11 to 15: the connection and what depends on it. False when the
// program must end (already reported).
bool conectar(const ParametrosComando &p, QString &CadenaConexion, long UbicacionCursor, bool abrir)
{
    DB_Dll &db = DB_Dll::Main();
    if (abrir) {
        // a database is named, never reached by a path
        const QString nombreNoValido = NombreDeBaseNoValido(p.DbName);
        if (!nombreNoValido.isEmpty())
            return terminar(nombreNoValido, true);
        if (db.gOpenFlag) {
            try {
                db.gCnn.Close();
            } catch (...) {
                // the old connection is replaced by the one opened next; a failed close leaves nothing to keep
            }
            db.gOpenFlag = false;
        }
        db.gUsuario = p.DbName;
        db.gDBName = p.DbName;
        db.gUserPassWord = p.DbName;
        db.gServidor = LineaComando::NombreHostServidor(p.Servidor);
        // The user of the connection may come from "@UsuarioLogeado" alone:
        // only a missing server or a missing user of both kinds asks.
        const bool pide =
            p.Servidor.trimmed().isEmpty() || (p.Usuario.trimmed().isEmpty() && p.UsuarioLogeado.trimmed().isEmpty());
        // A damaged embedded file is told once, naming it, before the data
        // layer's own opening offers to retry or to look for another file; a
        // busy one asks as the data layer asks (Cancelar ends the start).
        if (!pide && db.gServidor.trimmed().compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0) {
            const QString archivo = ado::sqliteFileFor(QStringLiteral("Server=LOCAL;Database=") + db.gDBName);
            if (QFileInfo(archivo).isFile()) {
                revision::reiniciar();
                if (!revision::revisarArchivo(archivo, db))
                    return terminar(QString(), false);
            }
        }
        db.OpenServerADODB(pide, UbicacionCursor, CadenaConexion, true, true);
        if (!db.gOpenFlag)
            return terminar(QStringLiteral("No se pudo abrir la conexion con la base de datos ") + db.gDBName, false);
        if (pide)
            frmAcceso::RegistrarConexionUsada(db.gServidor, db.gDBName);
        // A damaged file is told once, naming it, and nothing more runs on it
        // (the statistics file is checked as it opens).
        revision::reiniciar();
        if (!revision::revisarAlAbrir(db) || !revision::revisarActualizacion(db))
            return terminar(QString(), false);
        LeerTimeOut();
        if (revision::huboDanio())
            return terminar(QString(), false);
        db.gCnn.setCommandTimeout(TiempoEsperaSQL);
        db.setTiempoEspera(TiempoEsperaSQL);
        db.gCnn.setIsolationLevel(256);
    }
    if (!db.gDBName.isEmpty()) {
        CadenaDSN = QStringLiteral("DSN=") + db.gDBName + QStringLiteral("; UID=") + db.gUsuario
            + QStringLiteral("; PWD=") + db.gUserPassWord;
        platform::printObject().setProgramFolder(CarpetaPrograma);
        db.gCnn.setDefaultDatabase(db.gDBName);
        if (platform::DialogoConsulta *dc = platform::dialogoConsulta()) {
            dc->CadenaConexion = db.gConnString;
            dc->UsarConexion = true;
            dc->ArchivoConsultas = CarpetaPrograma + QStringLiteral("consultas.qmf");
            if (!QFileInfo(dc->ArchivoConsultas).isFile())
                if (ServiciosConsultas *s = ServiciosInicio::serviciosConsultas())
                    s->CrearConsultasPredeterminadas();
        }
        CargarConfiguracion(CarpetaPrograma);
        // "Anular" on a failed read, or a damaged file met while reading,
        // ends the start-up (the reason was already shown).
        if (LecturaAnulada() || revision::huboDanio())
            return terminar(QString(), false);
    }
    return true;
}

enum class Login { Valido, Fin, Reconectar };

// A user the users table does not confirm is refused as a wrong user or
// password only when the table reads whole: a damaged page of it gives no
// row and no error. A damaged table is told as any damage (the one message
// naming the file, the engine's lines in the error log) and ends the start.
bool tablaDeUsuariosDanada()
{
    const QString archivo = revision::archivoDe(DB_Dll::Main());
    if (archivo.isEmpty())
        return false;
    const QString detalle = revision::revisionDeTabla(archivo, QStringLiteral("TA_USUARIOS"));
    if (detalle.isEmpty())
        return false;
    AgregarLineaLog(QStringLiteral(" - ValidarUsuario"),
                    QStringLiteral("La tabla de usuarios de ") + archivo + QStringLiteral(" está dañada: ") + detalle,
                    vb::vbOK);
    revision::informarDanio(archivo, detalle);
    return true;
}

// Step 16: the stored password, the first validation and up to three attempts
// in the login window.
Login validarConIntentos(ParametrosComando &p)
{
    DB_Dll &db = DB_Dll::Main();
    bool claveDeBase = false;
    if (ClaveUsuario == kMarcaClave) {
        QList<QSqlRecord> filas;
        if (!Principal::consultar(QStringLiteral("Select * from ta_usuarios  with(nolock)  where Nombre = ?"),
                                  {UsuarioLogeado}, &filas))
            throw std::runtime_error("No se pudo leer la tabla de usuarios");
        if (!filas.isEmpty()) {
            ClaveUsuario = platform::passwordDecode(platform::nz(filas.first().value(QStringLiteral("PassWord"))));
            claveDeBase = true;
        }
    }
    if (ValidarUsuario(UsuarioLogeado, ClaveUsuario))
        return Login::Valido;
    if (tablaDeUsuariosDanada())
        return Login::Fin;
    platform::MsgBox(QStringLiteral("El usuario o clave en la base de datos es incorrecto!\r\nIntentelo nuevamente"),
                     vb::vbCritical + vb::vbOKOnly, QStringLiteral("Atencion!"));
    frmAcceso ventana;
    for (int intento = 1; intento <= 3; ++intento) {
        ventana.TxtDbName->setText(db.gDBName);
        ventana.TxtServidor->setText(db.gServidor);
        ventana.TxtUserId->setText(UsuarioLogeado);
        // A password read out of the database (or the hand-off marker) is
        // never put into the box.
        ventana.TxtUserPassword->setText((claveDeBase || ClaveUsuario == kMarcaClave) ? QString() : ClaveUsuario);
        ventana.CboPlataformaDB->setCurrentIndex(frmAcceso::plataformaDe(db.gServidor));
        platform::execModal(&ventana);
        if (!ventana.Aceptar)
            return Login::Fin;
        claveDeBase = false;
        if (ValidarUsuario(UsuarioLogeado, ClaveUsuario)) {
            const QString nuevaBase = ventana.TxtDbName->text();
            const QString nuevoServidor = ventana.TxtServidor->text();
            if (nuevaBase.compare(db.gDBName, Qt::CaseInsensitive) == 0
                && nuevoServidor.compare(db.gServidor, Qt::CaseInsensitive) == 0)
                return Login::Valido;
            p.DbName = nuevaBase;
            p.Servidor = nuevoServidor;
            return Login::Reconectar;
        }
        if (tablaDeUsuariosDanada())
            return Login::Fin;
        platform::MsgBox(QStringLiteral("Usuario o Clave incorrecta"), vb::vbInformation + vb::vbOKOnly,
                         QStringLiteral("Atencion"));
        QString complemento = QStringLiteral("0");
        GrabarAccionComprobante(QString(), QString(), complemento, true, false,
                                QStringLiteral("Intento de inicio de sesion fallido"), QString(), false);
    }
    platform::MsgBox(
        QStringLiteral("Demasiados intentos para iniciar sesión!\r\nComuniquese con el administrador de sistemas"),
        vb::vbCritical + vb::vbOKOnly, QStringLiteral("Atencion!"));
    return Login::Fin;
}

} // namespace

QString ClaveDeEstacion()
{
    QString clave = platform::computerName().toUpper() + QLatin1Char('|') + platform::windowsUserName().toUpper();
    if (clave.trimmed().size() > 50)
        clave = clave.left(50);
    return clave;
}

bool ValidarUsuario(const QString &Usuario, const QString &Clave)
{
    QList<QSqlRecord> filas;
    QString error;
    if (!Principal::consultar(QStringLiteral("SELECT * FROM TA_USUARIOS WHERE NOMBRE = ? AND ") + sistemaCondicion(),
                              {Usuario.trimmed()}, &filas, Principal::Instancia::Principal, &error))
        throw std::runtime_error(("No se pudo leer la tabla de usuarios: " + error).toStdString());
    if (filas.isEmpty())
        return false;
    UsuarioLogeado = Usuario;
    const QString guardada = platform::passwordDecode(platform::nz(filas.first().value(QStringLiteral("PassWord"))));
    const bool administrador = valorAdministrador(filas.first().value(QStringLiteral("Administrador")));
    const bool valida = guardada.compare(Clave, Qt::CaseInsensitive) == 0;
    if (valida)
        DB_Dll::Main().gEsAdmin = administrador;
    return valida;
}

void LeerTimeOut()
{
    TiempoEsperaSQL = 45;
    DB_Dll &qm = DB_Dll::Estadisticas();
    DB_Dll &main = DB_Dll::Main();
    try {
        if (qm.gOpenFlag) {
            qm.gCnn.Close();
            qm.gOpenFlag = false;
        }
        qm.gProveedor = main.gProveedor.isEmpty() ? DB_Dll::pSQLOLEDB() : main.gProveedor;
        qm.gServidor = main.gServidor;
        qm.gDBName = QStringLiteral("QM_ESTADISTICAS");
        qm.gUsuario =
            platform::passwordDecode(Ajustes::leer(QStringLiteral("Estadisticas"), QStringLiteral("Usuario")));
        qm.gUserPassWord =
            platform::passwordDecode(Ajustes::leer(QStringLiteral("Estadisticas"), QStringLiteral("Clave")));
        qm.OpenServerADODB(false, 3, QString(), true, false);
        if (qm.gOpenFlag && (!revision::revisarAlAbrir(qm) || !revision::revisarActualizacion(qm))) {
            qm.gCnn.Close();
            qm.gOpenFlag = false;
        }
        if (qm.gOpenFlag) {
            qm.gCnn.setDefaultDatabase(QStringLiteral("QM_ESTADISTICAS"));
            const double v = std::nearbyint(ValorNumerico(CfgQM(QStringLiteral("TimeOut"))));
            if (v >= -32768 && v <= 32767) {
                TiempoEsperaSQL = qint16(v);
                if (TiempoEsperaSQL == 0)
                    GrabaCfgQM(QStringLiteral("TimeOut"), int(TiempoEsperaSQL), QString(), false,
                               QStringLiteral("BaseDeDatos"), true);
            }
        }
    } catch (...) {
        // the statistics database is optional: the program goes on with the default time-out, the failure is logged
        RegistrarFalla(QStringLiteral("Inicio"), QStringLiteral("LeerTimeOut"));
    }
    if (TiempoEsperaSQL == 0)
        TiempoEsperaSQL = 45;
}

bool IniciarAplicacion(bool UsarINI, QString &LineaComandoTexto, QString &CadenaConexion, long UbicacionCursor)
{
    ServiciosInicio::registrarEnDatos();
    Dll_Display &cartel = Dll_Display::compartido();
    // Exported reports and mail bodies go to a private folder: without one
    // the program does not start.
    QString errorCarpeta;
    const std::optional<QString> temporal = platform::privateTempFolder(&errorCarpeta);
    if (!temporal)
        return terminar(errorCarpeta + QStringLiteral("\r\nEl programa no puede continuar."), true);
    // what a write cut short (the program killed) left in the program's folders
    platform::removeWriteLeftovers(platform::programFolder());
    platform::removeWriteLeftovers(*temporal);
    try {
        cartel.CartelInicio(QStringLiteral("Conectando Base de Datos"), false);
        bool cancelado = false;
        cartel.CartelMostrar(cancelado, QStringLiteral("Iniciando Aplicacion"), data::executableName(),
                             QStringLiteral("Espere por favor"));
        CarpetaPrograma = platform::withTrailingSlash(platform::programFolder());
        ArchivoAyuda = CarpetaPrograma + QStringLiteral("htmlhelp/zentaro.chm");
        ColorLetra = 0;
        ColorFondo = 16777215;
        QString comando = !LineaComandoTexto.isEmpty() ? LineaComandoTexto : LineaComando::lineaDelProgramaActual();
        if (UsarINI && comando.trimmed().isEmpty())
            comando = comandoDesdeIni();
        ClaveEstacion = ClaveDeEstacion();
        FlatToolbars = ValorNumerico(platform::iniRead(QStringLiteral("TQ300xm.INI"), ClaveEstacion,
                                                       QStringLiteral("FlatToolbars"), QStringLiteral("1")));

        DB_Dll &db = DB_Dll::Main();
        const bool yaAbierta = db.gOpenFlag;
        ParametrosComando p;
        if (!yaAbierta) {
            p = LineaComando::interpretar(comando);
            ParametroAdicional = p.ParametroAdicional;
            Menu = p.Menu;
            UsuarioLogeado = p.UsuarioLogeado;
            if (p.tienePassword) {
                ClaveUsuario = (Ajustes::traspasoClave() && p.Password.compare(p.DbName, Qt::CaseInsensitive) == 0)
                    ? kMarcaClave
                    : p.Password;
            }
            Caja = p.Caja;
            if (p.esOracle && CadenaConexion.isEmpty())
                CadenaConexion = LineaComando::cadenaOracle(p.DbName, p.Usuario, p.Password);
        }
        bool abrir = !yaAbierta;
        for (;;) {
            if (!conectar(p, CadenaConexion, UbicacionCursor, abrir))
                return false;
            const Login r = validarConIntentos(p);
            if (r == Login::Fin)
                return terminar(QString(), false);
            if (r == Login::Valido)
                break;
            abrir = true;
        }
        platform::setFormStateUser(UsuarioLogeado);
        RegistrarAccesoFormulario(QString());
        // the window never opens on a file a step found damaged (told already)
        if (revision::huboDanio())
            return terminar(QString(), false);
        cartel.CartelCerrar();
        return true;
    } catch (...) {
        const QString motivo = platform::currentError(QStringLiteral("Inicio")).description;
        // a read that met a damaged file is told as any damage, naming it
        if (revision::informarSiDanada(DB_Dll::Main(), motivo))
            return terminar(QString(), false);
        return terminar(motivo, true);
    }
}
