#include "RegistroPendiente.h"

#include "DB_Dll.h"
#include "FileWrite.h"
#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>
#include <optional>

namespace sending {

namespace {

QString carpeta()
{
    return platform::privateDataFolder() + QStringLiteral("/RegistroEnvios");
}

// The database a row belongs to: the installation, the server and the
// database's name (never the connection text: it may hold a password).
QString baseDe(const DB_Dll &db)
{
    return platform::programFolder() + QLatin1Char('|') + db.gServidor.trimmed().toUpper() + QLatin1Char('|')
        + db.gDBName.trimmed().toUpper();
}

// What a file keeps: a register row (14 values) or a new contact (its 4
// values). The statement is this program's own, never read from the file.
struct Fila {
    QString base;
    bool contacto = false;
    QVariantList valores;
    QString sentencia() const { return contacto ? sentenciaContacto() : sentenciaRegistro(); }
    QVariantList parametros() const { return contacto ? valores + QVariantList{valores.value(3)} : valores; }
};

const QString kContacto = QStringLiteral("contacto");
const QString kValores = QStringLiteral("valores");

std::optional<Fila> leer(const QString &archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    const bool contacto = o.contains(kContacto);
    const QJsonArray v = o.value(contacto ? kContacto : kValores).toArray();
    if (v.size() != (contacto ? 4 : 14))
        return std::nullopt;
    Fila r{o.value(QStringLiteral("base")).toString(), contacto, {}};
    for (const QJsonValue &x : v)
        r.valores << (x.isNull() ? QVariant() : QVariant(x.toString()));
    return r;
}

// Keeps `valores` under `clave` in a file of its own, whole; its path, or
// empty with *error.
QString guardar(DB_Dll &db, const QString &clave, const QVariantList &valores, QString *error)
{
    QJsonArray v;
    for (const QVariant &x : valores)
        v.append(x.isNull() ? QJsonValue() : QJsonValue(x.toString()));
    const QJsonObject o{{QStringLiteral("base"), baseDe(db)}, {clave, v}};
    QDir().mkpath(carpeta());
    // the name orders what was kept as it was kept
    const QString archivo = carpeta() + QLatin1Char('/')
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('_')
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json");
    if (!platform::writeFile(archivo, QJsonDocument(o).toJson(QJsonDocument::Compact), error,
                             platform::FileWriteMode::Create))
        return QString();
    return archivo;
}

QStringList pendientes(DB_Dll &db, bool contactos)
{
    QStringList r;
    const QDir d(carpeta());
    for (const QString &n : d.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QString archivo = d.filePath(n);
        if (const std::optional<Fila> f = leer(archivo); f && f->base == baseDe(db) && f->contacto == contactos)
            r << archivo;
    }
    return r;
}

QTimer *temporizador()
{
    static QPointer<QTimer> t;
    if (!t && QCoreApplication::instance()) {
        t = new QTimer(QCoreApplication::instance());
        t->setObjectName(QStringLiteral("TmrRegistroPendiente"));
        t->setSingleShot(true);
        t->setInterval(kIntervaloRegistroMs);
        QObject::connect(t, &QTimer::timeout, [] {
            DB_Dll &db = DB_Dll::Main();
            // never inside a window's task: its statements may be under way
            if (!DB_Dll::enTareaDeVentana())
                escribirRegistrosPendientes(db);
            if (hayRegistrosPendientes(db))
                programarRegistrosPendientes();
        });
    }
    return t;
}

} // namespace

QString sentenciaRegistro()
{
    return QStringLiteral("INSERT INTO v_ma_emailmov (De, Para, Asunto, Mensaje, Adjunto, CodigoActivador, FechaHora, "
                          "Usuario, TC, IdComprobante, Status, Cuenta, CuentaEmail, Tipo) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
}

QString sentenciaContacto()
{
    return QStringLiteral("INSERT INTO MA_CONTACTOS (Nombre_y_Apellido,Cargo,CELULAR,email) SELECT ?,?,?,? "
                          "WHERE NOT EXISTS (SELECT 1 FROM MA_CONTACTOS WHERE email = ?)");
}

QString guardarFilaRegistro(DB_Dll &db, const QVariantList &valores, QString *error)
{
    return guardar(db, kValores, valores, error);
}

QString guardarContacto(DB_Dll &db, const ContactoNuevo &c, QString *error)
{
    return guardar(db, kContacto, {c.nombre, c.cargo, c.celular, c.email}, error);
}

bool escribirFilaRegistro(DB_Dll &db, const QString &archivo,
                          const std::function<bool(const QString &, const QVariantList &)> &ejecutar)
{
    const std::optional<Fila> f = leer(archivo);
    if (!f || f->base != baseDe(db))
        return false;
    if (!ejecutar(f->sentencia(), f->parametros()))
        return false;
    QFile::remove(archivo);
    return true;
}

QStringList filasRegistroPendientes(DB_Dll &db)
{
    return pendientes(db, false);
}

QStringList contactosPendientes(DB_Dll &db)
{
    return pendientes(db, true);
}

bool hayRegistrosPendientes(DB_Dll &db)
{
    return !filasRegistroPendientes(db).isEmpty() || !contactosPendientes(db).isEmpty();
}

int escribirRegistrosPendientes(DB_Dll &db)
{
    if (!db.gOpenFlag || db.gCnn.State() != ado::adStateOpen)
        return 0;
    // the rows first: a contact is kept only beside its mail's row
    const QStringList archivos = filasRegistroPendientes(db) + contactosPendientes(db);
    if (archivos.isEmpty())
        return 0;
    // No wait and no question: a database still held keeps the rows for the next try.
    const ado::BusyWaitScope sinEspera(db.gCnn, 0);
    int escritas = 0;
    for (const QString &archivo : archivos) {
        const bool escrita = escribirFilaRegistro(db, archivo, [&db](const QString &sql, const QVariantList &v) {
            try {
                db.gCnn.Execute(sql, v);
                return true;
            } catch (const ado::Exception &) {
                return false; // kept for the next try
            }
        });
        if (!escrita)
            break;
        ++escritas;
    }
    return escritas;
}

void programarRegistrosPendientes()
{
    if (QTimer *t = temporizador())
        t->start();
}

} // namespace sending
