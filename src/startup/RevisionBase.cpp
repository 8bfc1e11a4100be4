#include "RevisionBase.h"

#include "DB_Dll.h"
#include "DbProvider.h"
#include "MsgBox.h"

#include <QFile>
#include <QFileInfo>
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

// Opens the file read-only on a handle of its own (never creating it).
sqlite3 *abrirSoloLectura(const QString &archivo, QString *error)
{
    sqlite3 *h = nullptr;
    const QByteArray ruta = QFile::encodeName(archivo);
    if (sqlite3_open_v2(ruta.constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *error = QString::fromUtf8(h ? sqlite3_errmsg(h) : "no se pudo abrir");
        sqlite3_close(h);
        return nullptr;
    }
    sqlite3_busy_timeout(h, 5000);
    return h;
}

} // namespace

QString revisionRapida(const QString &archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("no se puede leer el archivo");
    const qint64 tamano = f.size();
    if (tamano == 0)
        return QStringLiteral("el archivo está vacío");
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
    QString error;
    sqlite3 *h = abrirSoloLectura(archivo, &error);
    if (!h)
        return error;
    sqlite3_stmt *st = nullptr;
    QString problema;
    if (sqlite3_prepare_v2(h, "SELECT count(*) FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr) != SQLITE_OK
        || sqlite3_step(st) != SQLITE_ROW)
        problema = QString::fromUtf8(sqlite3_errmsg(h));
    else if (sqlite3_column_int(st, 0) == 0)
        problema = QStringLiteral("la base de datos no contiene tablas");
    sqlite3_finalize(st);
    sqlite3_close(h);
    return problema;
}

QString revisionCompleta(const QString &archivo)
{
    const QString rapida = revisionRapida(archivo);
    if (!rapida.isEmpty())
        return rapida;
    QString error;
    sqlite3 *h = abrirSoloLectura(archivo, &error);
    if (!h)
        return error;
    sqlite3_stmt *st = nullptr;
    QStringList problemas;
    if (sqlite3_prepare_v2(h, "PRAGMA integrity_check(5)", -1, &st, nullptr) != SQLITE_OK) {
        problemas << QString::fromUtf8(sqlite3_errmsg(h));
    } else {
        int r = SQLITE_ROW;
        while ((r = sqlite3_step(st)) == SQLITE_ROW) {
            const QString linea = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            if (linea.compare(QStringLiteral("ok"), Qt::CaseInsensitive) != 0)
                problemas << linea;
        }
        if (r != SQLITE_DONE)
            problemas << QString::fromUtf8(sqlite3_errmsg(h));
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return problemas.isEmpty() ? QString()
                               : QStringLiteral("la revisión de integridad encontró errores (")
            + problemas.join(QStringLiteral("; ")) + QLatin1Char(')');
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
    if (db.gConnString.isEmpty() || ado::providerKindFor(db.gConnString) != ado::ProviderKind::SQLite)
        return QString();
    return ado::sqliteFileFor(db.gConnString);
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
    const QString detalle = revisionCompleta(archivo);
    // The engine saw damage the check could not reach: its own words then.
    informarDanio(archivo, detalle.isEmpty() ? error : detalle);
    return true;
}

void informarDanio(const QString &archivo, const QString &detalle)
{
    if (informadas().contains(archivo))
        return;
    informadas().insert(archivo);
    platform::MsgBox(textoBaseDanada(archivo, detalle), vb::vbCritical, QStringLiteral("Aviso al Operador"));
}

bool revisarAlAbrir(const DB_Dll &db)
{
    if (!db.gOpenFlag)
        return true;
    const QString archivo = archivoDe(db);
    const QString problema = archivo.isEmpty() ? QString() : revisionRapida(archivo);
    if (problema.isEmpty())
        return true;
    informarDanio(archivo, problema);
    return false;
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
}

} // namespace revision
