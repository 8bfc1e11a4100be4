// The lookup control while another connection holds the demo database: each
// key's search waits for the lock once, for the lookup's own short limit
// (counted by the data layer's busy handler, never timed), the list's place
// says so, the log keeps it once, the keys typed meanwhile stay in the box,
// and the search runs again by itself when the lock is gone.
#include "BusquedaCodigo.h"
#include "DB_Dll.h"
#include "DbProvider.h"
#include "LookupTestSupport.h"
#include "ModGlobal.h"
#include "MsgBox.h"
#include "ProgramFolder.h"
#include "ReintentoBusqueda.h"
#include "TextCodec1252.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace lookup;
using lookuptest::Entorno;

namespace {

const QString kAviso = QStringLiteral("No se pudo buscar: La base de datos está en uso por otro usuario o proceso.");

// The lines the control's notices left in the log it writes to.
QStringList lineasDelLog()
{
    const QString log = DB_Dll::Main().ArchivoErrores().isEmpty()
        ? platform::programFolder() + QStringLiteral("/QMERR.LOG")
        : DB_Dll::Main().ArchivoErrores();
    QStringList r;
    for (const QString &l : platform::readLines1252(log))
        if (l.contains(QStringLiteral("Rutina: - Busqueda")))
            r << l;
    return r;
}

// The customers' lookup, shown, its connection open before any lock.
struct Clientes {
    Entorno entorno;
    BusquedaCodigo b;
    QTimer *reintento = nullptr;
    Clientes()
    {
        b.setgConnString(Entorno::cadena());
        QString tabla = QStringLiteral("VT_CLIENTES");
        if (!entorno.listo || !b.BusquedaDisponible(tabla))
            return;
        b.show();
        reintento = b.findChild<QTimer *>(QStringLiteral("TmrReintentoBusqueda"));
    }
    bool listo() const { return entorno.listo && b.Conectado() && reintento; }
    // The waits for a lock one key's search began.
    size_t tecla(char c)
    {
        const size_t antes = ado::sqliteBusyWaits();
        QTest::keyClick(b.TxtBusqueda(), c);
        return ado::sqliteBusyWaits() - antes;
    }
    // The customers the search of `texto` lists (at most the 100 shown).
    int esperados(const QString &texto)
    {
        const QString patron = QLatin1Char('%') + texto + QLatin1Char('%');
        return qMin(100,
                    entorno.contar(QStringLiteral("SELECT COUNT(*) FROM VT_CLIENTES WHERE Dada_De_Baja = 0 AND "
                                                  "(Razon_Social LIKE ? OR Codigo LIKE ?)"),
                                   {patron, patron}));
    }
};

// How the other connection holds the database, and whether a reader waits.
struct Tenencia {
    const char *nombre;
    QStringList sentencias;
    bool bloquea;
};

} // namespace

TEST(BusquedaBloqueada, EachKeyWaitsOnceForTheLookupsLimitAndTheListComesBackAfterTheRelease)
{
    const Tenencia casos[] = {
        {"exclusive lock", {QStringLiteral("BEGIN EXCLUSIVE")}, true},
        {"schema change not yet committed",
         {QStringLiteral("BEGIN EXCLUSIVE"), QStringLiteral("CREATE TABLE ZZ_OTRA_ESTACION (x INTEGER)")},
         true},
        // a writer that has not committed holds no lock a reader waits for
        {"writer not yet committed",
         {QStringLiteral("BEGIN IMMEDIATE"), QStringLiteral("UPDATE TA_USUARIOS SET Nombre = Nombre")},
         false},
        {"writer in WAL mode",
         {QStringLiteral("PRAGMA journal_mode=WAL"), QStringLiteral("BEGIN EXCLUSIVE"),
          QStringLiteral("UPDATE TA_USUARIOS SET Nombre = Nombre")},
         false},
    };
    for (const Tenencia &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Clientes c;
        ASSERT_TRUE(c.listo());
        platform::ScriptedMessages mensajes;
        const QStringList logAntes = lineasDelLog();
        for (const QString &s : caso.sentencias)
            ASSERT_TRUE(c.entorno.ejecutar(s)) << s.toStdString();

        for (const char tecla : {'v', 'e', 'g'}) {
            SCOPED_TRACE(tecla);
            // one wait a key, the lookup's own: not one per statement, not the program's 5 s
            EXPECT_EQ(c.tecla(tecla), caso.bloquea ? 1u : 0u);
            if (!caso.bloquea)
                continue;
            EXPECT_EQ(ado::sqliteLastBusyWaitMs(), kEsperaBusquedaMs);
            EXPECT_EQ(c.b.LstBusqueda()->count(), 0);
            EXPECT_FALSE(c.b.AvisoBusqueda()->isHidden());
            EXPECT_EQ(c.b.AvisoBusqueda()->text(), kAviso);
            EXPECT_TRUE(c.reintento->isActive());
        }
        // the keys typed meanwhile are in the box; no dialog at any key
        EXPECT_EQ(c.b.TxtBusqueda()->text(), QStringLiteral("veg"));
        EXPECT_EQ(mensajes.count(), 0);
        EXPECT_EQ(lineasDelLog().size(), logAntes.size() + (caso.bloquea ? 1 : 0)); // once for the three keys
        if (caso.bloquea) {
            // while the lock lasts the retries find it without waiting and say nothing new
            QSignalSpy retries(c.reintento, &QTimer::timeout);
            const size_t antes = ado::sqliteBusyWaits();
            ASSERT_TRUE(retries.wait(5000));
            ASSERT_TRUE(retries.wait(5000));
            EXPECT_EQ(ado::sqliteBusyWaits(), antes);
            EXPECT_EQ(c.b.AvisoBusqueda()->text(), kAviso);
            EXPECT_EQ(lineasDelLog().size(), logAntes.size() + 1);
        }
        ASSERT_TRUE(c.entorno.ejecutar(QStringLiteral("COMMIT")));
        // the list of what the box holds comes back by itself
        EXPECT_TRUE(QTest::qWaitFor([&] { return !c.reintento->isActive(); }, 5000));
        EXPECT_EQ(c.b.ultimosValores().value(0).toString(), QStringLiteral("%veg%"));
        EXPECT_GT(c.b.LstBusqueda()->count(), 0);
        EXPECT_EQ(c.b.LstBusqueda()->count(), c.esperados(QStringLiteral("veg")));
        EXPECT_TRUE(c.b.AvisoBusqueda()->isHidden());
        EXPECT_EQ(lineasDelLog().size(), logAntes.size() + (caso.bloquea ? 1 : 0));
        EXPECT_EQ(mensajes.count(), 0);
    }
}

// The lock let go between two keys: the next key lists at once, and no
// retry is left running.
TEST(BusquedaBloqueada, LockReleasedBetweenTwoKeys)
{
    Clientes c;
    ASSERT_TRUE(c.listo());
    platform::ScriptedMessages mensajes;
    ASSERT_TRUE(c.entorno.ejecutar(QStringLiteral("BEGIN EXCLUSIVE")));
    EXPECT_EQ(c.tecla('v'), 1u);
    EXPECT_FALSE(c.b.AvisoBusqueda()->isHidden());
    EXPECT_TRUE(c.reintento->isActive());
    ASSERT_TRUE(c.entorno.ejecutar(QStringLiteral("COMMIT")));
    EXPECT_EQ(c.tecla('e'), 0u);
    EXPECT_TRUE(c.b.AvisoBusqueda()->isHidden());
    EXPECT_EQ(c.b.LstBusqueda()->count(), c.esperados(QStringLiteral("ve")));
    EXPECT_FALSE(c.reintento->isActive());
    EXPECT_EQ(mensajes.count(), 0);
}

// A lookup closed while the lock lasts stops trying; one whose box was
// emptied has nothing left to search.
TEST(BusquedaBloqueada, RetriesEndWhenTheLookupClosesOrTheBoxIsEmptied)
{
    for (const bool cerrar : {true, false}) {
        SCOPED_TRACE(cerrar ? "closed" : "emptied");
        Clientes c;
        ASSERT_TRUE(c.listo());
        platform::ScriptedMessages mensajes;
        ASSERT_TRUE(c.entorno.ejecutar(QStringLiteral("BEGIN EXCLUSIVE")));
        EXPECT_EQ(c.tecla('v'), 1u);
        ASSERT_TRUE(c.reintento->isActive());
        if (cerrar)
            c.b.hide();
        else
            c.b.TxtBusqueda()->clear();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !c.reintento->isActive(); }, 5000));
        ASSERT_TRUE(c.entorno.ejecutar(QStringLiteral("COMMIT")));
    }
}

// The window's first key in a box: the control's set-up (here the rights
// check of the direct add, and the connection when it is not open yet) and
// its search share the one short wait.
TEST(BusquedaBloqueada, TheHostsFirstKeyWaitsOnceForItsSetupAndItsSearch)
{
    for (const bool conectado : {true, false}) {
        SCOPED_TRACE(conectado ? "connection open" : "connection opened at the key");
        Entorno entorno;
        ASSERT_TRUE(entorno.listo);
        const QString usuario = ModGlobal::UsuarioLogeado;
        const testsupport::AlSalir restaurar([usuario] { ModGlobal::UsuarioLogeado = usuario; });
        ModGlobal::UsuarioLogeado = QStringLiteral("ADMIN"); // may add rubros: the rights check runs at the key
        platform::ScriptedMessages mensajes;
        QWidget ventana;
        auto *caja = new QLineEdit(&ventana);
        caja->setProperty("Tag", QStringLiteral("V_TA_Rubros"));
        auto *b = new BusquedaCodigo(&ventana);
        b->setgConnString(Entorno::cadena());
        b->hide();
        ventana.show();
        if (conectado)
            b->AbrirConexion();
        ASSERT_TRUE(entorno.ejecutar(QStringLiteral("BEGIN EXCLUSIVE")));
        caja->setText(QStringLiteral("a"));
        const size_t antes = ado::sqliteBusyWaits();
        MostrarBusquedaCodigo(b, caja, 'A', QStringLiteral("0"));
        EXPECT_EQ(ado::sqliteBusyWaits() - antes, 1u);
        EXPECT_EQ(ado::sqliteLastBusyWaitMs(), kEsperaBusquedaMs);
        EXPECT_TRUE(b->isVisible());
        EXPECT_EQ(b->AvisoBusqueda()->text(), kAviso);
        // the rights were not read: the add is not offered yet
        EXPECT_TRUE(b->imgMas()->isHidden());
        // the connection keeps the program's wait for what the operator does outside a key
        EXPECT_EQ(b->Conexion().busyWaitMs(), -1);
        EXPECT_FALSE(b->Conexion().busyWaitShared());
        ASSERT_TRUE(entorno.ejecutar(QStringLiteral("COMMIT")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return b->LstBusqueda()->count() > 0; }, 5000));
        EXPECT_TRUE(b->AvisoBusqueda()->isHidden());
        // nor taken away: the retried search read them, and the operator may add
        EXPECT_FALSE(b->imgMas()->isHidden());
        for (const auto &m : mensajes.messages)
            ADD_FAILURE() << m.title.toStdString() << " | " << m.text.toStdString();
        EXPECT_EQ(mensajes.count(), 0);
    }
}

namespace {

// A host box and the control over it, as the window has them: the box's
// first key places the control (MostrarBusquedaCodigo).
struct Anfitrion {
    Entorno entorno;
    QWidget ventana;
    QLineEdit *caja = new QLineEdit(&ventana);
    BusquedaCodigo *b = new BusquedaCodigo(&ventana);
    QTimer *reintento = b->findChild<QTimer *>(QStringLiteral("TmrReintentoBusqueda"));
    explicit Anfitrion(const QString &tabla)
    {
        caja->setProperty("Tag", tabla);
        b->setgConnString(Entorno::cadena());
        b->hide();
        ventana.show();
    }
    // The waits for a lock the box's first key began (its set-up and search).
    size_t primeraTecla(char c)
    {
        caja->setText(QString(QLatin1Char(c)));
        const size_t antes = ado::sqliteBusyWaits();
        MostrarBusquedaCodigo(b, caja, QChar::toUpper(c), QStringLiteral("0"));
        return ado::sqliteBusyWaits() - antes;
    }
    // The waits a key typed in the control's own box began.
    size_t tecla(char c)
    {
        const size_t antes = ado::sqliteBusyWaits();
        QTest::keyClick(b->TxtBusqueda(), c);
        return ado::sqliteBusyWaits() - antes;
    }
};

} // namespace

// The control's set-up at the box's first key reads the database: its
// configuration when its connection opens there, the salesman's customers
// when the host names a salesman. Under another station's lock that set-up
// shows no box either: the search's notice, one log line for all the keys,
// the keys typed meanwhile kept, no search without the set-up, and the list
// (the salesman's only) once the lock is gone.
TEST(BusquedaBloqueada, TheSetUpAtAKeyUnderALockIsNoBoxAndRunsAgainWithTheSearch)
{
    struct Caso {
        const char *nombre;
        const char *usuario;
        bool conectado; // the connection (and its configuration) open before the lock
    };
    const Caso casos[] = {
        {"configuration read when the connection opens at the key", "", false},
        {"salesman's customers", "VENDEDOR", true},
        {"both", "VENDEDOR", false},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        Anfitrion a(QStringLiteral("VT_CLIENTES"));
        ASSERT_TRUE(a.entorno.listo);
        ASSERT_TRUE(a.reintento);
        platform::ScriptedMessages mensajes;
        a.b->Usuario = QString::fromLatin1(caso.usuario);
        if (caso.conectado) {
            a.b->AbrirConexion();
            ASSERT_TRUE(a.b->Conectado());
        }
        const QStringList logAntes = lineasDelLog();
        ASSERT_TRUE(a.entorno.ejecutar(QStringLiteral("BEGIN EXCLUSIVE")));

        EXPECT_EQ(a.primeraTecla('v'), 1u);
        EXPECT_TRUE(a.b->isVisible());
        for (const char t : {'e', 'g'}) {
            SCOPED_TRACE(t);
            EXPECT_EQ(a.tecla(t), 1u);
        }
        EXPECT_EQ(ado::sqliteLastBusyWaitMs(), kEsperaBusquedaMs);
        for (const auto &m : mensajes.messages)
            ADD_FAILURE() << m.title.toStdString() << " | " << m.text.toStdString();
        EXPECT_EQ(mensajes.count(), 0);
        EXPECT_EQ(a.b->AvisoBusqueda()->text(), kAviso);
        EXPECT_FALSE(a.b->AvisoBusqueda()->isHidden());
        EXPECT_EQ(a.b->LstBusqueda()->count(), 0);
        EXPECT_TRUE(a.b->ultimaSentencia().isEmpty()); // nothing searched without its set-up
        EXPECT_EQ(a.b->TxtBusqueda()->text(), QStringLiteral("veg"));
        EXPECT_TRUE(a.reintento->isActive());
        EXPECT_EQ(lineasDelLog().size(), logAntes.size() + 1);

        ASSERT_TRUE(a.entorno.ejecutar(QStringLiteral("COMMIT")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !a.reintento->isActive(); }, 5000));
        EXPECT_TRUE(a.b->AvisoBusqueda()->isHidden());
        const bool vendedor = *caso.usuario;
        QString sql = QStringLiteral("SELECT COUNT(*) FROM VT_CLIENTES WHERE Dada_De_Baja = 0 AND (Razon_Social LIKE "
                                     "'%veg%' OR Codigo LIKE '%veg%')");
        if (vendedor)
            sql += QStringLiteral(" AND IDVENDEDOR = (SELECT IdVendedor FROM TA_USUARIOS WHERE Nombre = 'VENDEDOR')");
        EXPECT_GT(a.b->LstBusqueda()->count(), 0);
        EXPECT_EQ(a.b->LstBusqueda()->count(), a.entorno.contar(sql));
        EXPECT_EQ(a.b->Filtro(),
                  vendedor ? QStringLiteral("and Dada_De_Baja = 0 and IDVENDEDOR = ?")
                           : QStringLiteral("and Dada_De_Baja = 0"));
        EXPECT_EQ(mensajes.count(), 0);
        EXPECT_EQ(lineasDelLog().size(), logAntes.size() + 1);
    }
}

// A set-up that fails at a key for another reason than a lock still goes
// through the common routine, and the search runs.
TEST(BusquedaBloqueada, TheSetUpFailingOtherwiseAtAKeyStillShowsTheCommonError)
{
    Anfitrion a(QStringLiteral("VT_CLIENTES"));
    ASSERT_TRUE(a.entorno.listo);
    ASSERT_TRUE(a.entorno.ejecutar(QStringLiteral(
        "UPDATE RP_PROCEDURES SET BODY = 'SELECT Valor FROM NO_HAY_CONFIGURACION' WHERE NAME = 'sp1_getCfg'")));
    platform::ScriptedMessages mensajes;
    mensajes.setDefaultAnswer(3); // Abort
    EXPECT_EQ(a.primeraTecla('v'), 0u);
    ASSERT_EQ(mensajes.count(), 2); // one per configuration value, as when it opens outside a key
    for (const auto &m : mensajes.messages) {
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("Ha ocurrido el Siguiente Error ("))) << m.text.toStdString();
        EXPECT_TRUE(m.title.endsWith(QStringLiteral(" - sp_Cfg Aviso al operador!!! "))) << m.title.toStdString();
    }
    EXPECT_TRUE(a.b->AvisoBusqueda()->isHidden());
    EXPECT_FALSE(a.reintento->isActive());
    EXPECT_GT(a.b->LstBusqueda()->count(), 0);
}

// A code checked outside a key (the window's request or its Enter rule, in a
// window's task) while another station holds the database, the control's
// connection open or opened by the check (its configuration read then): one
// short wait for the window's limit and the one busy question, never the
// control's error box; Cancelar gives "not read" (never "exists"), nothing
// more is asked in the task; Reintentar after the release gives the answer.
TEST(BusquedaBloqueada, ACodeCheckedOutsideAKeyAsksOnceAndIsNeverTakenAsExisting)
{
    for (const bool conectado : {true, false}) {
        for (const int respuesta : {vb::vbCancel, vb::vbRetry}) {
            SCOPED_TRACE(std::string(conectado ? "connection open" : "connection opened by the check")
                         + (respuesta == vb::vbCancel ? ", Cancelar" : ", Reintentar"));
            Entorno entorno;
            ASSERT_TRUE(entorno.listo);
            BusquedaCodigo b;
            b.setgConnString(Entorno::cadena());
            if (conectado)
                b.AbrirConexion();
            platform::ScriptedMessages mensajes;
            ASSERT_TRUE(entorno.tomarBase(mensajes, respuesta));
            const size_t antes = ado::sqliteBusyWaits();
            Comprobacion noExiste, existe;
            {
                const DB_Dll::TareaDeVentana tarea;
                noExiste = b.existeCodigoEn(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("NOEXISTE99"));
                existe = b.existeCodigoEn(QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("100001"));
                EXPECT_EQ(tarea.cancelada(), respuesta == vb::vbCancel);
            }
            const size_t esperas = ado::sqliteBusyWaits() - antes;
            entorno.soltarBase();
            EXPECT_EQ(esperas, 1u);
            EXPECT_EQ(ado::sqliteLastBusyWaitMs(), data::kEsperaVentanaMs);
            ASSERT_EQ(mensajes.count(), 1); // the question, and no «sp_Cfg Aviso al operador» box
            EXPECT_TRUE(mensajes.last().text.startsWith(
                QStringLiteral("La base de datos está en uso por otro usuario o proceso.")));
            EXPECT_EQ(mensajes.last().style, vb::vbRetryCancel + vb::vbCritical);
            if (respuesta == vb::vbCancel) {
                EXPECT_FALSE(noExiste.leida());
                EXPECT_FALSE(noExiste.existe());
                EXPECT_FALSE(existe.leida());
                EXPECT_FALSE(noExiste.motivo.isEmpty());
            } else {
                EXPECT_TRUE(noExiste.leida());
                EXPECT_FALSE(noExiste.existe());
                EXPECT_TRUE(existe.existe());
            }
            EXPECT_TRUE(entorno.otraEstacionEscribeAlInstante());
            // out of the task the control's connection waits as the program does
            EXPECT_EQ(b.Conexion().busyWaitMs(), -1);
            EXPECT_FALSE(b.Conexion().refusesCalls());
        }
    }
}

// The connections a window's task reaches: the shared instances' (the
// operator's database and the statistics database) and the lookup control's
// own; each waits the window's short limit while the task lasts, and as
// before once it ends.
TEST(BusquedaBloqueada, AWindowsTaskReachesEveryConnectionTheWindowUses)
{
    Entorno entorno;
    ASSERT_TRUE(entorno.listo);
    BusquedaCodigo b;
    b.setgConnString(Entorno::cadena());
    b.AbrirConexion();
    ASSERT_TRUE(b.Conectado());
    ado::Connection *conexiones[] = {&DB_Dll::Main().gCnn, &DB_Dll::Estadisticas().gCnn, &b.Conexion()};
    {
        const DB_Dll::TareaDeVentana tarea;
        for (ado::Connection *c : conexiones)
            EXPECT_EQ(c->busyWaitMs(), data::kEsperaVentanaMs);
        // a control made while the task lasts joins it too
        BusquedaCodigo otro;
        EXPECT_EQ(otro.Conexion().busyWaitMs(), data::kEsperaVentanaMs);
    }
    for (ado::Connection *c : conexiones)
        EXPECT_EQ(c->busyWaitMs(), -1);
}
