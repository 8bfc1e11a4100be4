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

struct Fila {
    QString base;
    QVariantList valores;
};

std::optional<Fila> leer(const QString &archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonArray v = o.value(QStringLiteral("valores")).toArray();
    if (v.size() != 14)
        return std::nullopt;
    Fila r{o.value(QStringLiteral("base")).toString(), {}};
    for (const QJsonValue &x : v)
        r.valores << (x.isNull() ? QVariant() : QVariant(x.toString()));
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
            if (!filasRegistroPendientes(db).isEmpty())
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

QString guardarFilaRegistro(DB_Dll &db, const QVariantList &valores, QString *error)
{
    QJsonArray v;
    for (const QVariant &x : valores)
        v.append(x.isNull() ? QJsonValue() : QJsonValue(x.toString()));
    const QJsonObject o{{QStringLiteral("base"), baseDe(db)}, {QStringLiteral("valores"), v}};
    QDir().mkpath(carpeta());
    // the name orders the rows as they were kept
    const QString archivo = carpeta() + QLatin1Char('/')
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('_')
        + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json");
    if (!platform::writeFile(archivo, QJsonDocument(o).toJson(QJsonDocument::Compact), error,
                             platform::FileWriteMode::Create))
        return QString();
    return archivo;
}

bool escribirFilaRegistro(DB_Dll &db, const QString &archivo,
                          const std::function<bool(const QString &, const QVariantList &)> &ejecutar)
{
    const std::optional<Fila> f = leer(archivo);
    if (!f || f->base != baseDe(db))
        return false;
    if (!ejecutar(sentenciaRegistro(), f->valores))
        return false;
    QFile::remove(archivo);
    return true;
}

QStringList filasRegistroPendientes(DB_Dll &db)
{
    QStringList r;
    const QDir d(carpeta());
    for (const QString &n : d.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        const QString archivo = d.filePath(n);
        if (const std::optional<Fila> f = leer(archivo); f && f->base == baseDe(db))
            r << archivo;
    }
    return r;
}

int escribirRegistrosPendientes(DB_Dll &db)
{
    if (!db.gOpenFlag || db.gCnn.State() != ado::adStateOpen)
        return 0;
    const QStringList pendientes = filasRegistroPendientes(db);
    if (pendientes.isEmpty())
        return 0;
    // No wait and no question: a database still held keeps the rows for the next try.
    const ado::BusyWaitScope sinEspera(db.gCnn, 0);
    int escritas = 0;
    for (const QString &archivo : pendientes) {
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
