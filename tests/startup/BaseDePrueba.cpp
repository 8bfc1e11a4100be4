/*
 * Builds a throwaway demo database for tests and points the shared database layer at it. The
 * constructor resets global state, then either installs the prepared fixture into the object's
 * folder or builds both SQLite files from the schema scripts. It opens the main connection only
 * when asked. conexion, ejecutar, valor and contar query those files through connections named
 * "prueba_" plus the base name, and the destructor removes them.
 */
#include "BaseDePrueba.h"

#include "DB_Dll.h"
#include "FixtureDb.h"
#include "ModGlobal.h"
#include "PasswordCodec.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Whole lines starting with "--" are dropped before splitting on ';'. A comment after code on the
// same line is kept. The first statement that fails stops the script and returns false.
bool ejecutarGuion(QSqlDatabase &db, const QString &archivo)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QString texto = QString::fromUtf8(f.readAll());
    QStringList limpio;
    for (const QString &linea : texto.split(QLatin1Char('\n')))
        if (!linea.trimmed().startsWith(QStringLiteral("--")))
            limpio << linea;
    for (const QString &sentencia : limpio.join(QLatin1Char('\n')).split(QLatin1Char(';'))) {
        if (sentencia.trimmed().isEmpty())
            continue;
        QSqlQuery q(db);
        if (!q.exec(sentencia))
            return false;
    }
    return true;
}

// The demo database made from the schema files, with the two demo users.
void crearDesdeEsquema(const QString &carpetaDb)
{
    QDir().mkpath(carpetaDb);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("esquema_prueba"));
        db.setDatabaseName(carpetaDb + QStringLiteral("/CORVIX_DEMO.sqlite"));
        db.open();
        // Turning sync off and loading inside one transaction keeps the bulk load of every schema
        // script fast.
        QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=OFF"));
        db.transaction();
        const QDir esquema(QStringLiteral(RP_SOURCE_DIR "/db/schema"));
        // QDir::Name sorting runs the scripts in name order, so a script can use tables made by an
        // earlier-named one.
        for (const QString &f : esquema.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            ejecutarGuion(db, esquema.filePath(f));
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO TA_USUARIOS (Nombre, SISTEMA, PassWord, Administrador, UNegocio) "
                                 "VALUES (?, 'tq300xm', ?, ?, ?)"));
        // Each tuple holds the user name, the plain password (encoded before it is stored), the
        // administrator flag and the UNegocio code padded to four characters.
        for (const auto &u : {std::tuple{"ADMIN", "admin", 1, "   1"}, std::tuple{"VENDEDOR", "vendedor", 0, "   2"}}) {
            q.addBindValue(QString::fromLatin1(std::get<0>(u)));
            q.addBindValue(platform::passwordEncode(QString::fromLatin1(std::get<1>(u))));
            q.addBindValue(std::get<2>(u));
            q.addBindValue(QString::fromLatin1(std::get<3>(u)));
            q.exec();
        }
        db.commit();
        // This runs after commit, outside the transaction, so SQLite commits it by itself.
        q.exec(QStringLiteral("INSERT INTO MV_EJERCICIOS (PERIODO, DESCRIPCION, \"Fecha DESDE\", \"Fecha Hasta\") "
                              "VALUES (2024, 'Ejercicio 2024', '2024-01-01', '2024-12-31')"));
        db.close();
    }
    // Removal waits until the block has ended, so no QSqlDatabase handle to this connection is
    // still alive.
    QSqlDatabase::removeDatabase(QStringLiteral("esquema_prueba"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("esquema_qm"));
        db.setDatabaseName(carpetaDb + QStringLiteral("/QM_ESTADISTICAS.sqlite"));
        db.open();
        const QDir esquema(QStringLiteral(RP_SOURCE_DIR "/db/schema_qm"));
        for (const QString &f : esquema.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name))
            ejecutarGuion(db, esquema.filePath(f));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("esquema_qm"));
}

} // namespace

BaseDePrueba::BaseDePrueba(bool abrir)
{
    ModGlobal::reiniciarEstado();
    DB_Dll::resetShared();
    // The schema build is only the fallback for when the fixture cannot be installed.
    if (!testsupport::installFixtureDatabase(m_carpeta.path()))
        crearDesdeEsquema(m_carpeta.path() + QStringLiteral("/db"));
    if (abrir)
        abrirPrincipal();
}

BaseDePrueba::~BaseDePrueba()
{
    DB_Dll::resetShared();
    // Only connections with the "prueba_" prefix are removed, which are the ones conexion creates.
    for (const QString &n : QSqlDatabase::connectionNames())
        if (n.startsWith(QStringLiteral("prueba_")))
            QSqlDatabase::removeDatabase(n);
}

bool BaseDePrueba::abrirPrincipal()
{
    DB_Dll &db = DB_Dll::Main();
    db.gServidor = QStringLiteral("LOCAL");
    db.gDBName = nombreBase();
    db.gUsuario = nombreBase();
    db.gUserPassWord = nombreBase();
    // Success is reported through gOpenFlag, which is read after the call.
    db.OpenServerADODB(false, 3, QString(), true, false);
    return db.gOpenFlag;
}

QSqlDatabase BaseDePrueba::conexion(const QString &base)
{
    return testsupport::fixtureConnection(QStringLiteral("prueba_") + base, m_carpeta.path(), base);
}

bool BaseDePrueba::ejecutar(const QString &sql, const QVariantList &valores, const QString &base)
{
    QSqlQuery q(conexion(base));
    return testsupport::execBound(q, sql, valores);
}

QVariant BaseDePrueba::valor(const QString &sql, const QVariantList &valores, const QString &base)
{
    QSqlQuery q(conexion(base));
    // A failed query or an empty result gives an invalid QVariant, so contar returns 0 in both
    // cases.
    if (!testsupport::execBound(q, sql, valores) || !q.next())
        return {};
    return q.value(0);
}

int BaseDePrueba::contar(const QString &sql, const QVariantList &valores, const QString &base)
{
    return valor(sql, valores, base).toInt();
}
