/*
 * Reads and writes the two lookup-definition files. Records of the definitions file are built
 * field by field with campoFijo in RegistroConsulta::aBytes and read back by desdeBytes, and every
 * lookup (buscarConsulta, ObtenerCamposConsulta) rereads the whole file through leerConsultas.
 * Appends go through agregarRegistros, which rewrites the file as its whole records plus the new
 * ones. The widths file holds quoted pairs that GrabarAnchosConsulta rewrites line by line and
 * LeerAnchosConsulta scans, both split with valoresLinea. No state is kept between calls.
 */
#include "ConsultasQmf.h"

#include "DialogoConsulta.h"
#include "FileWrite.h"
#include "ModGlobal.h"
#include "ProgramFolder.h"
#include "TextCodec1252.h"
#include "TextUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <stdexcept>

namespace lookup {

namespace {

// The four widths and the CR LF add up to kLargoRegistro: 100 + 100 + 500 + 500 + 2 = 1202.
constexpr int kAnchoNombre = 100;
constexpr int kAnchoTabla = 100;
constexpr int kAnchoCampos = 500;
constexpr int kAnchoFiltro = 500;

// Encodes first, then cuts and pads, so the width counts Windows-1252 bytes: "CLIENTES" becomes 8
// bytes and 92 blanks, and longer text loses its tail.
QByteArray campoFijo(const QString &texto, int ancho)
{
    QByteArray b = platform::toWindows1252(texto).left(ancho);
    b.append(QByteArray(ancho - b.size(), ' '));
    return b;
}

struct Predeterminada {
    const char *nombre;
    const char *tabla;
    const char *campos;
};

// The condition of these definitions is left empty, so it is written as 500 blanks.
const Predeterminada kPredeterminadas[] = {
    {"ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"},
    {"CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|"},
    {"PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|"},
    {"CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"},
    {"VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|"},
    {"TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|"},
    {"MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|"},
    {"CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|"},
    {"TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|"},
    {"UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|"},
    {"DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"},
};

struct PredeterminadaTropa {
    const char *tabla;
    const char *nombre;
    const char *campos;
    const char *anchos;
};

// Added only when asked for by table name; anchos is the widths line stored under that table name.
const PredeterminadaTropa kTropas[] = {
    {"v_mv_tropa", "TROPA", "|FechaDte|Dte|IdTropa|Patente|Chofer|NroGuia|CuitVendedor|",
     "1529.188|1575.081|1139.384|1304.258|3058.377|2908.234|1933.724|"},
    {"V_MV_TROPA_STOCK", "TROPA_STOCK", "|idTropa|categoria|secuencia|lado|kg|comprador|fecha|idPlanilla|id|",
     "1354.115|1079.327|1004.539|659.4944|1603.976|1575.081|1679.898|419.8328|419.8328|"},
};

// Appends whole records after the last whole record of the file.
bool agregarRegistros(const QString &ruta, const QList<RegistroConsulta> &registros)
{
    QByteArray todo;
    QFile f(ruta);
    if (f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            return false;
        todo = f.readAll();
        if (f.error() != QFileDevice::NoError)
            return false;
        f.close();
    }
    // Drops any trailing partial record before appending: a 2500-byte file keeps 2 records (2404
    // bytes) and loses 96. A missing file starts empty; a file that will not open or read returns
    // false and nothing is written.
    todo.truncate((todo.size() / kLargoRegistro) * kLargoRegistro);
    for (const RegistroConsulta &r : registros)
        todo.append(r.aBytes());
    return platform::writeFile(ruta, todo);
}

// One value of the list-write format: "text" (doubled quotes are not used by
// the format; a value runs to the next quote).
QStringList valoresLinea(const QString &linea)
{
    QStringList valores;
    int i = 0;
    const int n = linea.size();
    while (i < n) {
        // Blanks and commas between values are skipped together, so `a,,b` gives two values and no
        // empty one between them.
        while (i < n && (linea[i] == QLatin1Char(' ') || linea[i] == QLatin1Char(',')))
            ++i;
        if (i >= n)
            break;
        if (linea[i] == QLatin1Char('"')) {
            const int fin = linea.indexOf(QLatin1Char('"'), i + 1);
            if (fin < 0) {
                valores << linea.mid(i + 1);
                break;
            }
            valores << linea.mid(i + 1, fin - i - 1);
            i = fin + 1;
        } else {
            // An unquoted value runs to the next comma and is trimmed: `"TROPA", 12 ,x` gives
            // TROPA, 12 and x. An opening quote with no closing one takes the rest of the line.
            const int fin = linea.indexOf(QLatin1Char(','), i);
            valores << linea.mid(i, fin < 0 ? -1 : fin - i).trimmed();
            i = fin < 0 ? n : fin + 1;
        }
    }
    return valores;
}

QString enComillas(const QString &s)
{
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString archivoEnPrograma(const QString &nombre)
{
    return platform::programFile(nombre);
}

} // namespace

QByteArray RegistroConsulta::aBytes() const
{
    QByteArray b;
    b.reserve(kLargoRegistro);
    b.append(campoFijo(NombreConsulta, kAnchoNombre));
    b.append(campoFijo(TablaConsulta, kAnchoTabla));
    b.append(campoFijo(CamposConsulta, kAnchoCampos));
    b.append(campoFijo(FiltroConsulta, kAnchoFiltro));
    b.append("\r\n", 2);
    return b;
}

RegistroConsulta RegistroConsulta::desdeBytes(const QByteArray &bytes)
{
    RegistroConsulta r;
    r.NombreConsulta = platform::fromWindows1252(bytes.mid(0, kAnchoNombre));
    // Offsets follow the widths: table at 100, columns at 200 (100 + 100), condition at 700 (200 +
    // 500); the CR LF at 1200 is not read, and fields keep their padding blanks.
    r.TablaConsulta = platform::fromWindows1252(bytes.mid(100, kAnchoTabla));
    r.CamposConsulta = platform::fromWindows1252(bytes.mid(200, kAnchoCampos));
    r.FiltroConsulta = platform::fromWindows1252(bytes.mid(700, kAnchoFiltro));
    return r;
}

QString RegistroConsulta::tablaLimpia() const
{
    return platform::removeChars(TablaConsulta, QChar(0), QChar(0xFF)).trimmed();
}

QString archivoConsultas()
{
    QString ruta;
    if (platform::DialogoConsulta *d = platform::dialogoConsulta())
        ruta = d->ArchivoConsultas;
    if (ruta.trimmed().isEmpty())
        return archivoEnPrograma(QStringLiteral("CONSULTAS.QMF"));
    // The dialog's path may use either separator; it is split into an absolute folder and a file
    // name for the case-free match.
    const QFileInfo fi(QDir::fromNativeSeparators(ruta.trimmed()));
    return platform::findNoCase(fi.absolutePath(), fi.fileName());
}

QString archivoAnchos()
{
    return archivoEnPrograma(QStringLiteral("CONSULTASLEN.QMF"));
}

QList<RegistroConsulta> leerConsultas(bool *ok)
{
    if (ok)
        *ok = true;
    QList<RegistroConsulta> registros;
    const QString ruta = archivoConsultas();
    // A missing file gives an empty list with *ok still true; only an existing file that will not
    // open sets it false. Only whole records are read.
    if (!QFileInfo(ruta).isFile())
        return registros;
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return registros;
    }
    const QByteArray todo = f.readAll();
    for (qsizetype p = 0; p + kLargoRegistro <= todo.size(); p += kLargoRegistro)
        registros << RegistroConsulta::desdeBytes(todo.mid(p, kLargoRegistro));
    return registros;
}

bool buscarConsulta(const QString &tabla, RegistroConsulta *registro)
{
    const QString buscada = tabla.trimmed();
    // The file is reread on each call; with duplicate tables the first in file order wins.
    for (const RegistroConsulta &r : leerConsultas()) {
        if (r.tablaLimpia().compare(buscada, Qt::CaseInsensitive) == 0) {
            if (registro)
                *registro = r;
            return true;
        }
    }
    return false;
}

void CrearConsultasPredeterminadas()
{
    QList<RegistroConsulta> registros;
    for (const Predeterminada &p : kPredeterminadas) {
        RegistroConsulta r;
        r.NombreConsulta = QString::fromLatin1(p.nombre).trimmed();
        // The table is kept as written while name and columns are trimmed; a second run appends a
        // second set, and lookups by table keep taking the first.
        r.TablaConsulta = QString::fromLatin1(p.tabla);
        r.CamposConsulta = QString::fromLatin1(p.campos).trimmed();
        registros << r;
    }
    const QString ruta = archivoConsultas();
    if (!agregarRegistros(ruta, registros))
        throw std::runtime_error(("No se pudo escribir " + ruta).toStdString());
}

void AgregarConsultaPredeterminada(const QString &Tabla)
{
    for (const PredeterminadaTropa &t : kTropas) {
        // Each matching entry appends a new record to the program folder's CONSULTAS.QMF; when
        // that append fails the widths are not written.
        if (Tabla.compare(QLatin1String(t.tabla), Qt::CaseInsensitive) != 0)
            continue;
        RegistroConsulta r;
        r.NombreConsulta = QString::fromLatin1(t.nombre);
        r.TablaConsulta = Tabla;
        r.CamposConsulta = QString::fromLatin1(t.campos);
        if (!agregarRegistros(archivoEnPrograma(QStringLiteral("CONSULTAS.QMF")), {r}))
            return;
        GrabarAnchosConsulta(Tabla, QString::fromLatin1(t.anchos));
    }
}

QStringList columnasDeLista(const QString &campos)
{
    QStringList columnas;
    // "|A||B|" splits into "", "A", "", "B", ""; the blank entries are dropped, leaving A and B.
    for (const QString &c : campos.split(QLatin1Char('|'))) {
        const QString t = c.trimmed();
        if (!t.isEmpty())
            columnas << t;
    }
    return columnas;
}

bool esNombreSql(const QString &nombre)
{
    // One qualifier at most: "T.C" passes, while "A.B.C", "1A" and "A B" do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(nombre).hasMatch();
}

void ObtenerCamposConsulta(const QString &Tabla, QString &ListaCampos, QString &PrimerCampo)
{
    // ListaCampos is not cleared: when no record gives a usable column it keeps what the caller
    // passed, and only a blank value becomes "*".
    PrimerCampo.clear();
    const QString buscada = Tabla.trimmed();
    const bool esStock = buscada.compare(QLatin1String("STK_MA_ARTICULOS"), Qt::CaseInsensitive) == 0;
    const bool esArticulos = buscada.compare(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive) == 0;
    for (const RegistroConsulta &r : leerConsultas()) {
        const QString tabla = r.tablaLimpia();
        const bool igual = tabla.compare(buscada, Qt::CaseInsensitive) == 0;
        // STK_MA_ARTICULOS also takes the V_MA_ARTICULOS definition; whichever of the two comes
        // first in the file is used.
        const bool porArticulos =
            !igual && esStock && tabla.compare(QLatin1String("V_MA_ARTICULOS"), Qt::CaseInsensitive) == 0;
        if (!igual && !porArticulos)
            continue;
        QString prefijo;
        if (esStock)
            prefijo = QStringLiteral("STK_MA_ARTICULOS.");
        else if (esArticulos)
            prefijo = QStringLiteral("V_MA_ARTICULOS.");
        QStringList columnas;
        for (const QString &c : columnasDeLista(r.CamposConsulta)) {
            // Qualified and odd names are dropped and the rest prefixed: the columns
            // "|DESCRIPCION|IDARTICULO|" borrowed for STK_MA_ARTICULOS give
            // "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito", first column
            // the description. Tables other than the two article ones get no prefix.
            if (esNombreSql(c) && !c.contains(QLatin1Char('.')))
                columnas << prefijo + c;
        }
        // Only when borrowing the articles definition, unprefixed; Stock and PuntoPedido also need
        // MostrarStockenConsultas.
        if (porArticulos) {
            columnas << QStringLiteral("Deposito");
            if (ModGlobal::MostrarStockenConsultas)
                columnas << QStringLiteral("Stock") << QStringLiteral("PuntoPedido");
        }
        if (!columnas.isEmpty()) {
            ListaCampos = columnas.join(QLatin1Char(','));
            PrimerCampo = columnas.first();
        }
        // The first matching record ends the search even when none of its columns pass.
        break;
    }
    if (ListaCampos.trimmed().isEmpty())
        ListaCampos = QStringLiteral("*");
}

bool GrabarAnchosConsulta(const QString &Nombre, const QString &Anchos)
{
    const QString ruta = archivoAnchos();
    QStringList lineas;
    if (QFileInfo::exists(ruta)) {
        bool ok = false;
        const QStringList viejas = platform::readLines1252(ruta, &ok);
        if (!ok)
            return false; // the old file stays as it is
        // Blank lines and every line for the same name (case ignored) are dropped, so the new line
        // ends up last and only once.
        for (const QString &l : viejas) {
            if (l.trimmed().isEmpty())
                continue;
            const QStringList v = valoresLinea(l);
            if (!v.isEmpty() && v.first().compare(Nombre, Qt::CaseInsensitive) == 0)
                continue;
            lineas << l;
        }
    }
    lineas << enComillas(Nombre) + QLatin1Char(',') + enComillas(Anchos);
    QByteArray bytes;
    for (const QString &l : lineas)
        bytes += platform::toWindows1252(l) + "\r\n";
    // replaced in one step: it is either the old or the new one
    return platform::writeFile(ruta, bytes);
}

QList<double> LeerAnchosConsulta(const QString &Nombre)
{
    QList<double> anchos;
    // The first line with at least two values whose name matches (trimmed, case ignored) is used;
    // a width that is not a number reads as 0.
    for (const QString &l : platform::readLines1252(archivoAnchos())) {
        const QStringList v = valoresLinea(l);
        if (v.size() < 2 || v.first().compare(Nombre.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &a : v.at(1).split(QLatin1Char('|'), Qt::SkipEmptyParts))
            anchos << a.trimmed().toDouble();
        break;
    }
    return anchos;
}

} // namespace lookup
