#include "NombreReporte.h"

#include "Configuracion.h"
#include "DB_Dll.h"
#include "FilasAuxiliares.h"
#include "MsgBox.h"
#include "PasosImpresion.h"
#include "ProgramFolder.h"
#include "SysInfo.h"
#include "TextUtil.h"

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>

namespace impresion {

namespace {

QString texto(const QVariantMap &fila, const char *columna)
{
    return platform::nz(campo(fila, QString::fromLatin1(columna)));
}

QString estacionSistema()
{
    return platform::computerName() + QLatin1Char('|') + platform::windowsUserName();
}

bool esCompras(const QString &tipo)
{
    const QList<QVariantMap> f = FilasLeidas(
        DB_Dll::Main().LeerFilas(QStringLiteral("SELECT TOP 1 SISTEMA FROM V_TA_CPTE WHERE LTRIM(RTRIM(Codigo)) = ?"),
                                 {tipo.trimmed()}, DB_Dll::AvisoFallo::Devolver));
    return !f.isEmpty()
        && texto(f.first(), "SISTEMA").trimmed().compare(QLatin1String("Compras"), Qt::CaseInsensitive) == 0;
}

QDate fechaDe(const QVariant &v)
{
    QDate d = v.toDate();
    if (!d.isValid())
        d = QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid())
        d = QDate::fromString(v.toString().trimmed(), QStringLiteral("dd/MM/yyyy"));
    return d;
}

} // namespace

QString CarpetaPrograma()
{
    QString c = platform::programFolder();
    if (!c.endsWith(QLatin1Char('/')))
        c += QLatin1Char('/');
    return c;
}

QString RutaArchivoReporte(const QString &ruta)
{
    QString r = ruta.trimmed();
    r.remove(QLatin1Char('"'));
    r.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (r.isEmpty())
        return r;
    if (QFileInfo(r).isAbsolute()) {
        const QFileInfo fi(r);
        return platform::findNoCase(fi.path(), fi.fileName());
    }
    return platform::findNoCase(platform::programFolder(), r);
}

bool ExisteArchivoReporte(const QString &ruta)
{
    const QString r = RutaArchivoReporte(ruta);
    return !r.isEmpty() && QFileInfo(r).isFile();
}

QString VerificarArchivoReporte(QString &archivo, const QString &tipo)
{
    const QString carpeta = CarpetaPrograma();
    const QString defecto = carpeta + tipo + QStringLiteral(".rpt");
    if (archivo.isEmpty()) {
        archivo = defecto;
        if (!ExisteArchivoReporte(archivo)) {
            const int guion = tipo.indexOf(QLatin1Char('-'));
            QString corto;
            if ((tipo.size() == 4 && guion == 2) || (tipo.size() == 5 && guion == 3)
                || (tipo.size() == 6 && guion == 4)) {
                corto = carpeta + tipo.left(guion) + QStringLiteral(".RPT");
                if (!ExisteArchivoReporte(corto))
                    corto.clear();
            } else if (esCompras(tipo)) {
                corto = carpeta + QStringLiteral("CpteCompras.RPT");
            }
            if (corto.isEmpty() && esCompras(guion < 0 ? tipo : tipo.left(guion)))
                corto = carpeta + QStringLiteral("CpteCompras.RPT");
            // No layout at all: the default file stays, untold; the print
            // refuses the document once, naming it.
            if (corto.isEmpty())
                return archivo;
            archivo = corto;
        }
    }
    if (archivo.trimmed().right(4).compare(QLatin1String(".RPT"), Qt::CaseInsensitive) != 0)
        archivo = carpeta + archivo + QStringLiteral(".rpt");
    if (!ExisteArchivoReporte(archivo)) {
        platform::MsgBox(QStringLiteral("No se encuentra el Archivo ") + archivo + QStringLiteral(" (") + tipo
                             + QStringLiteral(")") + QStringLiteral(" por favor verifique la configuración de Reportes")
                             + QStringLiteral("\r\n") + QStringLiteral(" Se tomara en su lugar el formulario ")
                             + defecto,
                         vb::vbCritical | vb::vbOKOnly, QStringLiteral("Aviso al Operador"));
        archivo = defecto;
    }
    return archivo;
}

namespace {

const QString kRutinaNombre = QStringLiteral("NombreReporte$");

// The working values of one look-up, shared by its steps.
struct Busqueda {
    QStringList *archivos; // the four report files, when the caller wants them
    QString id;            // the document id, trimmed
    QString tipoCpte;      // the document type before the key's "-" (empty without one)
    QString clave;         // the report key
    bool electronico = false;
    QDate fecha;              // the electronic document's date
    bool porEstacion = false; // the per-station name has a row
    QString principal;

    void todos(const QString &archivo)
    {
        if (archivos)
            *archivos = QStringList{archivo, archivo, archivo, archivo};
    }
};

void leerElectronico(Busqueda &b)
{
    Paso(kRutinaNombre, [&] {
        const QList<QVariantMap> e = FilasLeidas(DB_Dll::Main().LeerFilas(
            QStringLiteral("select * from V_MV_CPTE_ELECTRONICOS WHERE TC = ? AND IDCOMPROBANTE = ?"),
            {b.tipoCpte, b.id}, DB_Dll::AvisoFallo::Devolver));
        b.electronico = !e.isEmpty();
        if (b.electronico)
            b.fecha = fechaDe(campo(e.first(), QStringLiteral("Fecha_CPTE")));
    });
}

const char *const kColumnasArchivo[] = {"Archivo", "Archivo2", "Archivo3", "Archivo4"};

// The main file and each column of the row, every one verified (an empty column gives the default file).
void archivosDeLaFila(Busqueda &b, const QVariantMap &fila)
{
    QString a = texto(fila, "Archivo");
    b.principal = VerificarArchivoReporte(a, b.clave);
    if (b.archivos)
        for (int n = 0; n < 4; ++n) {
            QString c = texto(fila, kColumnasArchivo[n]);
            (*b.archivos)[n] = VerificarArchivoReporte(c, b.clave);
        }
}

// The row of the plain key: an empty column repeats the file before it.
void archivosDeLaClave(Busqueda &b, const QVariantMap &fila)
{
    QString a = texto(fila, "Archivo");
    b.principal = VerificarArchivoReporte(a, b.clave);
    QString a1 = texto(fila, "Archivo");
    QStringList lista{VerificarArchivoReporte(a1, b.clave)};
    for (int n = 1; n < 4; ++n) {
        QString c = texto(fila, kColumnasArchivo[n]);
        lista << (c.isEmpty() ? lista.last() : VerificarArchivoReporte(c, b.clave));
    }
    if (b.archivos)
        *b.archivos = lista;
}

// TA_REPORTES: the row of `nombre` (the per-station name, or the key), else the key's; "LiqOpg" without a row
// of its own takes the payment orders' row; no row at all gives the default file everywhere.
void archivosDeLaTabla(Busqueda &b, const QString &nombre)
{
    const QString sql = QStringLiteral("SELECT * FROM TA_REPORTES WHERE NOMBRE = ?");
    QList<QVariantMap> fila;
    Paso(kRutinaNombre,
         [&] { fila = FilasLeidas(DB_Dll::Main().LeerFilas(sql, {nombre.trimmed()}, DB_Dll::AvisoFallo::Devolver)); });
    b.porEstacion = !fila.isEmpty();
    if (b.porEstacion) {
        archivosDeLaFila(b, fila.first());
        return;
    }
    Paso(kRutinaNombre,
         [&] { fila = FilasLeidas(DB_Dll::Main().LeerFilas(sql, {b.clave.trimmed()}, DB_Dll::AvisoFallo::Devolver)); });
    if (!fila.isEmpty()) {
        archivosDeLaClave(b, fila.first());
    } else if (b.clave.compare(QLatin1String("LiqOpg"), Qt::CaseInsensitive) == 0) {
        Paso(kRutinaNombre, [&] {
            fila = FilasLeidas(DB_Dll::Main().LeerFilas(
                QStringLiteral("SELECT * FROM TA_REPORTES WHERE NOMBRE = 'OPG-X' OR NOMBRE = 'PG-X'"), {},
                DB_Dll::AvisoFallo::Devolver));
        });
        if (!fila.isEmpty())
            archivosDeLaFila(b, fila.first());
    } else {
        archivosDeLaFila(b, QVariantMap());
    }
}

// A delivery note of letter R prints "RM-R.rpt" from its business unit's report folder, else from the
// configured folder of the electronic forms.
void archivosDelRemitoR(Busqueda &b, const QString &idComprobante)
{
    Paso(kRutinaNombre, [&] {
        const QString unidad =
            DB_Dll::Main()
                .DatosTabla(QStringLiteral("V_MV_CPTE"), idComprobante, QStringLiteral("UNEGOCIO"),
                            QStringLiteral("IDCOMPROBANTE"), 8,
                            QStringLiteral(" TC='RM' AND IDCOMPROBANTE='")
                                + idComprobante.trimmed().replace(QLatin1Char('\''), QStringLiteral("''"))
                                + QLatin1Char('\''),
                            true, false)
                .toString()
                .trimmed();
        if (unidad.isEmpty())
            return;
        const QList<QVariantMap> un = FilasLeidas(
            DB_Dll::Main().LeerFilas(QStringLiteral("SELECT * FROM V_TA_UNIDADNEGOCIO WHERE CODIGO = ?"),
                                     {unidad.rightJustified(4, QLatin1Char(' '))}, DB_Dll::AvisoFallo::Devolver));
        const QString ruta = un.isEmpty() ? QString() : texto(un.first(), "ruta_reporte").trimmed();
        if (!ruta.isEmpty()) {
            const QString archivo = platform::withTrailingSlash(ruta) + QStringLiteral("RM-R.rpt");
            if (ExisteArchivoReporte(archivo))
                b.todos(archivo);
            return;
        }
        const QString carpeta = Cfg(QStringLiteral("RUTA_FORMULARIOS_EFACTURA")).trimmed();
        if (!carpeta.isEmpty()) {
            const QString archivo = platform::withTrailingSlash(carpeta) + QStringLiteral("RM-R.rpt");
            if (ExisteArchivoReporte(archivo)) {
                b.principal = archivo;
                b.todos(archivo);
            }
        }
    });
}

// The folder of the electronic forms: the station's or the configured one, or the report folder of the
// business unit that uses electronic invoices at the document's point of sale.
QString carpetaElectronica(const Busqueda &b)
{
    const QString porEstacion =
        Cfg(platform::computerName().trimmed().toUpper() + QStringLiteral("_RUTA_FORMULARIOS_EFACTURA")).trimmed();
    QString carpeta = porEstacion.isEmpty() ? Cfg(QStringLiteral("RUTA_FORMULARIOS_EFACTURA")).trimmed() : porEstacion;
    if (b.id.isEmpty())
        return carpeta;
    const QList<QVariantMap> un =
        FilasLeidas(DB_Dll::Main().LeerFilas(QStringLiteral("SELECT * FROM V_TA_UNIDADNEGOCIO WHERE LTRIM(PDV) = ?"),
                                             {b.id.left(4).trimmed()}, DB_Dll::AvisoFallo::Devolver));
    if (!un.isEmpty()) {
        const QString usa = texto(un.first(), "usaefc").trimmed();
        const QString ruta = texto(un.first(), "ruta_reporte").trimmed();
        if ((usa == QLatin1String("1") || usa.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            && !ruta.isEmpty())
            carpeta = ruta;
    } else if (b.porEstacion && b.archivos) {
        carpeta.clear();
    }
    return carpeta;
}

// An electronic document prints "e" + key from the folder of the electronic forms; one dated before the QR
// began prints the file of the same name ending in "_SINQR".
void archivosElectronicos(Busqueda &b)
{
    Paso(kRutinaNombre, [&] {
        QString inicio = Cfg(QStringLiteral("FechaInicioeFacQR")).trimmed();
        if (inicio.isEmpty())
            inicio = QStringLiteral("01/03/2021");
        const QString carpeta = carpetaElectronica(b);
        if (carpeta.isEmpty())
            return;
        QString ruta = platform::withTrailingSlash(carpeta) + QStringLiteral("e") + b.clave + QStringLiteral(".RPT");
        const QDate desde = QDate::fromString(inicio, QStringLiteral("dd/MM/yyyy"));
        if (desde.isValid() && b.fecha.isValid() && desde > b.fecha
            && ruta.endsWith(QLatin1String(".RPT"), Qt::CaseInsensitive))
            ruta = ruta.left(ruta.size() - 4) + QStringLiteral("_SINQR.RPT"); // only the file's own extension
        b.principal = VerificarArchivoReporte(ruta, b.clave);
        b.todos(b.principal);
    });
}

} // namespace

QString NombreReporte(QString &tipo, const QString &claveEstacion, QStringList *archivos, const QString &idComprobante)
{
    Busqueda b;
    b.archivos = archivos;
    b.todos(QString());
    b.id = idComprobante.trimmed();
    try {
        const int guion = tipo.indexOf(QLatin1Char('-'));
        b.tipoCpte = guion < 0 ? QString() : tipo.left(guion);
        leerElectronico(b);
        for (const char *largo : {"EEFC-E", "EENC-E", "EEND-E"})
            if (tipo.compare(QLatin1String(largo), Qt::CaseInsensitive) == 0)
                tipo = tipo.mid(2);
        b.clave = tipo;
        if (claveEstacion.trimmed().isEmpty())
            tipo = estacionSistema() + QLatin1Char('|') + b.clave;
        archivosDeLaTabla(b, tipo);
        if (b.tipoCpte.trimmed().compare(QLatin1String("RM"), Qt::CaseInsensitive) == 0
            && idComprobante.endsWith(QLatin1Char('R')))
            archivosDelRemitoR(b, idComprobante);
        if (b.electronico)
            archivosElectronicos(b);
    } catch (const PasoAbandonado &) {
        // the operator left from the error dialog: the names found so far are the answer
    }
    return b.principal;
}

void ObtieneImpresoraComprobante(const QString &tc, const QString &letra, QString &impresora, int &cantCopias,
                                 int &cantLineas, QString &destinoDefault, QString &claveEstacion)
{
    if (claveEstacion.trimmed().isEmpty())
        claveEstacion = estacionSistema();
    auto numero = [](const QString &t) {
        // The leading number of the text, rounded half to even.
        static const QRegularExpression re(QStringLiteral("^\\s*[-+]?[0-9]*[.,]?[0-9]+"));
        const QRegularExpressionMatch m = re.match(t);
        if (!m.hasMatch())
            return 0;
        return int(std::nearbyint(m.captured().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble()));
    };
    try {
        QList<QVariantMap> f;
        Paso(QStringLiteral("ObtieneImpresoraComprobante"), [&] {
            f = FilasLeidas(DB_Dll::Main().LeerFilas(
                QStringLiteral("SELECT * FROM TA_CONFIG_IMP_CPTE WHERE TC = ? AND LETRA = ? AND USUARIO = ?"),
                {tc, letra, claveEstacion}, DB_Dll::AvisoFallo::Devolver));
            if (f.isEmpty())
                f = FilasLeidas(DB_Dll::Main().LeerFilas(
                    QStringLiteral("SELECT * FROM TA_CONFIG_IMP_CPTE WHERE TC = ? AND LETRA = ? AND USUARIO IS NULL"),
                    {tc, letra}, DB_Dll::AvisoFallo::Devolver));
        });
        if (f.isEmpty()) {
            impresora.clear();
            cantCopias = 0;
            return;
        }
        impresora = texto(f.first(), "impresora").trimmed();
        cantCopias = numero(texto(f.first(), "CantCopias"));
        cantLineas = numero(texto(f.first(), "CantLineas"));
        destinoDefault = texto(f.first(), "DestinoDefault").trimmed();
    } catch (const PasoAbandonado &) {
        // the operator left from the error dialog: the printer stays as the caller gave it
    }
}

} // namespace impresion
