#include "RevisionBase.h"

#include "DB_Dll.h"
#include "DbProvider.h"
#include "ModErrores.h"
#include "MsgBox.h"
#include "SchemaVersion.h"
#include "SqliteUpgrade.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <sqlite3.h>

namespace revision {

namespace {

QSet<QString> &informadas()
{
    static QSet<QString> s;
    return s;
}

quint32 entero(const QByteArray &b, int pos, int largo)
{
    quint32 v = 0;
    for (int i = 0; i < largo; ++i)
        v = (v << 8) | quint8(b.at(pos + i));
    return v;
}

// A handle of its own on an existing file (never creating it), for reading
// and writing when the file allows it: a journal left by a crash is rolled
// back at the first read, as on any opening.
sqlite3 *abrir(const QString &archivo, int esperaMs = -1)
{
    sqlite3 *h = nullptr;
    const QByteArray ruta = QFile::encodeName(archivo);
    if (sqlite3_open_v2(ruta.constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return nullptr;
    }
    sqlite3_busy_timeout(h, esperaMs < 0 ? ado::sqliteBusyTimeoutMs() : esperaMs);
    return h;
}

Resultado con(Estado estado, const QString &detalle, const ado::Error &error = {})
{
    return Resultado{estado, detalle, error};
}

bool ocupada(int rc)
{
    return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED;
}

bool danio(int rc)
{
    return (rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB;
}

// What the file's header and size tell; empty when they are sound.
QString revisarCabecera(const QString &archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const qint64 tamano = f.size();
    const QByteArray cabecera = f.read(100);
    f.close();
    if (cabecera.size() < 100 || !cabecera.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return QStringLiteral("el archivo no es una base de datos válida");
    quint32 pagina = entero(cabecera, 16, 2);
    if (pagina == 1)
        pagina = 65536;
    if (pagina < 512 || (pagina & (pagina - 1)) != 0)
        return QStringLiteral("la cabecera del archivo está dañada");
    // The page count in the header is valid when its change counter matches
    // the "version valid for" field.
    const quint32 paginas = entero(cabecera, 28, 4);
    const bool cuentaValida = paginas > 0 && entero(cabecera, 24, 4) == entero(cabecera, 92, 4);
    if (tamano % pagina != 0 || (cuentaValida && quint64(tamano) < quint64(paginas) * pagina))
        return QStringLiteral("el archivo está incompleto (truncado)");
    return QString();
}

// The engine's answer in the operator's words ("" for none).
QString enPalabras(const ado::Error &e)
{
    QString t = e.Description;
    while (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    if (!t.isEmpty())
        t[0] = t[0].toLower();
    return t;
}

void escribirLog(const QString &archivo, const QString &texto)
{
    AgregarLineaLog(QStringLiteral(" - revisionCompleta"), archivo + QStringLiteral(": ") + texto, vb::vbOK);
}

} // namespace

Resultado revisar(const QString &archivo, int esperaMs)
{
    const QFileInfo info(archivo);
    if (!info.isFile())
        return con(Estado::Falla, QStringLiteral("no existe el archivo"));
    if (!info.isReadable())
        return con(Estado::Falla, QStringLiteral("no se puede leer el archivo"));
    if (info.size() == 0)
        return con(Estado::Danada, QStringLiteral("el archivo está vacío"));
    // a file of a later version is not opened here either (a journal of its
    // own program would be rolled back): the opening refuses it and says so
    if (ado::sqliteFileVersion(QFile::encodeName(archivo).toStdString()) > ado::kSqliteSchemaVersion)
        return con(Estado::Falla, QStringLiteral("la base de datos es de una versión posterior"));
    sqlite3 *h = abrir(archivo, esperaMs);
    if (!h)
        return con(Estado::Falla, QStringLiteral("no se puede abrir el archivo"));
    // The catalogue is read inside a read transaction: its lock keeps any
    // writer from changing the file while the header is looked at.
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(h, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(st);
    const int tablas = rc == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
    const ado::Error error = (rc == SQLITE_ROW) ? ado::Error{} : ado::errorFromSqlite(h);
    sqlite3_finalize(st);
    Resultado r;
    if (ocupada(rc)) {
        r = con(Estado::Ocupada, enPalabras(error), error);
    } else if ((rc & 0xFF) == SQLITE_READONLY) {
        // a journal that cannot be rolled back: the file is as a write left
        // it, no verdict on it
        r = con(Estado::Falla, enPalabras(error), error);
    } else if (const QString cabecera = revisarCabecera(archivo); !cabecera.isEmpty()) {
        r = con(Estado::Danada, cabecera);
    } else if (rc != SQLITE_ROW) {
        r = con(danio(rc) ? Estado::Danada : Estado::Falla, enPalabras(error), error);
    } else if (tablas == 0) {
        r = con(Estado::Danada, QStringLiteral("la base de datos no contiene tablas"));
    }
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(h);
    return r;
}

QString revisionRapida(const QString &archivo)
{
    return revisar(archivo).detalle;
}

namespace {

// Runs one of the engine's integrity checks on the file: empty when it
// passes or could not be checked; else the damage in the operator's words,
// the engine's own lines in the error log.
QString comprobarIntegridad(const QString &archivo, const QByteArray &pragma)
{
    const Resultado rapida = revisar(archivo);
    if (rapida.estado != Estado::Sana)
        return rapida.estado == Estado::Danada ? rapida.detalle : QString();
    sqlite3 *h = abrir(archivo);
    if (!h)
        return QString();
    sqlite3_stmt *st = nullptr;
    int errores = 0;
    QStringList lineas;
    int r = sqlite3_prepare_v2(h, pragma.constData(), -1, &st, nullptr);
    if (r == SQLITE_OK) {
        while ((r = sqlite3_step(st)) == SQLITE_ROW) {
            const QString linea = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            if (linea.compare(QStringLiteral("ok"), Qt::CaseInsensitive) != 0) {
                ++errores;
                lineas << linea;
            }
        }
    }
    const bool sinVerificar = r != SQLITE_DONE && !danio(r);
    if (r != SQLITE_DONE && danio(r)) {
        ++errores;
        lineas << QString::fromUtf8(sqlite3_errmsg(h));
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    if (sinVerificar || errores == 0)
        return QString();
    // The engine's own lines go to the error log, not to the operator.
    escribirLog(archivo, lineas.join(QStringLiteral("; ")));
    return QStringLiteral("la revisión de integridad encontró errores en el archivo");
}

QHash<QString, QString> &detallesDeDanio()
{
    static QHash<QString, QString> d;
    return d;
}

} // namespace

QString revisionCompleta(const QString &archivo)
{
    return comprobarIntegridad(archivo, QByteArrayLiteral("PRAGMA integrity_check(5)"));
}

QString revisionDeTabla(const QString &archivo, const QString &tabla)
{
    // the table's name is the program's own, never the operator's
    Q_ASSERT(!tabla.isEmpty() && tabla.toLatin1() == tabla.toUtf8() && !tabla.contains(QLatin1Char(')')));
    const QString detalle = comprobarIntegridad(archivo, "PRAGMA quick_check(" + tabla.toLatin1() + ")");
    return detalle.isEmpty() ? detalle : detalle + QStringLiteral(" (tabla ") + tabla + QLatin1Char(')');
}

QString textoSiDanada(DB_Dll &db, const QString &error)
{
    if (!esErrorDeDanio(error))
        return QString();
    const QString archivo = archivoDe(db);
    if (archivo.isEmpty())
        return QString();
    auto hallado = detallesDeDanio().constFind(archivo);
    if (hallado == detallesDeDanio().constEnd()) {
        const QString detalle = revisionCompleta(archivo);
        if (detalle.isEmpty())
            return QString();
        hallado = detallesDeDanio().insert(archivo, detalle);
    }
    return textoBaseDanada(archivo, hallado.value());
}

bool esErrorDeDanio(const QString &descripcion)
{
    const QString d = descripcion.toLower();
    return d.contains(QLatin1String("malformed")) || d.contains(QLatin1String("not a database"))
        || d.contains(QLatin1String("disk image")) || d.contains(QLatin1String("corrupt"))
        || d.contains(QStringLiteral("dañada")) || d.contains(QStringLiteral("dañado"));
}

QString textoBaseDanada(const QString &archivo, const QString &detalle)
{
    return QStringLiteral("La base de datos \"") + archivo + QStringLiteral("\" está dañada y no se puede usar: ")
        + detalle
        + QStringLiteral(".\r\nRestaure una copia de seguridad o comuníquese con el administrador de sistemas.");
}

QString archivoDe(const DB_Dll &db)
{
    return db.gConnString.isEmpty() ? QString() : ado::localDatabaseFile(db.gConnString);
}

bool informarSiDanada(DB_Dll &db, const QString &error)
{
    if (!esErrorDeDanio(error))
        return false;
    const QString archivo = archivoDe(db);
    if (archivo.isEmpty())
        return false;
    if (informadas().contains(archivo))
        return true;
    // Damaged only when the check finds the damage (a busy file, or one the
    // check finds sound, goes the caller's ordinary way).
    const QString detalle = revisionCompleta(archivo);
    if (detalle.isEmpty())
        return false;
    informarDanio(archivo, detalle);
    return true;
}

void informarDanio(const QString &archivo, const QString &detalle)
{
    if (informadas().contains(archivo))
        return;
    informadas().insert(archivo);
    platform::MsgBox(textoBaseDanada(archivo, detalle), vb::vbCritical, QStringLiteral("Aviso al Operador"));
}

bool revisarArchivo(const QString &archivo, DB_Dll &db)
{
    for (;;) {
        const Resultado r = revisar(archivo, data::kEsperaVentanaMs);
        switch (r.estado) {
        case Estado::Sana:
        case Estado::Falla: return true;
        case Estado::Danada: informarDanio(archivo, r.detalle); return false;
        case Estado::Ocupada:
            if (!db.preguntaBaseOcupada(r.error, QStringLiteral("IniciarAplicacion")))
                return false;
            break;
        }
    }
}

bool revisarAlAbrir(DB_Dll &db)
{
    if (!db.gOpenFlag)
        return true;
    const QString archivo = archivoDe(db);
    return archivo.isEmpty() || revisarArchivo(archivo, db);
}

QString textoSinActualizar(const QString &archivo, int desde, int hasta, int codigo, const QString &error)
{
    QString motivo;
    switch (codigo & 0xFF) {
    case SQLITE_READONLY: motivo = QStringLiteral("no se puede escribir en el archivo o en su carpeta"); break;
    case SQLITE_CANTOPEN: motivo = QStringLiteral("no se puede escribir en la carpeta del archivo"); break;
    case SQLITE_FULL: motivo = QStringLiteral("no hay espacio en el disco"); break;
    case SQLITE_IOERR: motivo = QStringLiteral("no se pudo escribir el archivo"); break;
    default: motivo = enPalabras(ado::errorFromSqlite(codigo, error)); break;
    }
    return QStringLiteral("No se pudo actualizar la base de datos \"%1\" de la versión %2 a la %3: %4.\r\n"
                          "El programa sigue con la base sin actualizar; comuníquese con el administrador de "
                          "sistemas.")
        .arg(archivo, QString::number(desde), QString::number(hasta), motivo);
}

bool revisarActualizacion(DB_Dll &db)
{
    using State = ado::SqliteUpgradeResult::State;
    const QString archivo = db.gOpenFlag ? archivoDe(db) : QString();
    const std::optional<ado::SqliteUpgradeResult> r =
        archivo.isEmpty() ? std::nullopt : ado::sqliteUpgradeAtOpenOf(archivo);
    if (!r || (r->state != State::ReadOnly && r->state != State::Failed))
        return true;
    if (danio(r->code)) {
        const QString detalle = revisionCompleta(archivo);
        informarDanio(archivo,
                      detalle.isEmpty() ? QStringLiteral("la actualización no pudo leer el archivo") : detalle);
        return false;
    }
    static QSet<QString> dichas;
    if (!dichas.contains(archivo)) {
        dichas.insert(archivo);
        platform::MsgBox(textoSinActualizar(archivo, r->to, ado::kSqliteSchemaVersion, r->code, r->error),
                         vb::vbExclamation, QStringLiteral("Aviso al Operador"));
    }
    return true;
}

bool danada(const QString &archivo)
{
    return informadas().contains(archivo);
}

bool huboDanio()
{
    return !informadas().isEmpty();
}

void reiniciar()
{
    informadas().clear();
    detallesDeDanio().clear();
}

} // namespace revision
