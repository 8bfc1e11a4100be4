// The private temporary folder (one per user, mode 0700, made anew when it
// was open to others, the private data folder's own when the shared name is
// someone else's, refused in words when neither can be had), this run's
// folder inside it, and a removal that never follows a link; the truth words
// of settings.
#include "ProgramFolder.h"
#include "SysInfo.h"
#include "TestSupport.h"
#include "TextUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using testsupport::CarpetaActualDePrueba;
using testsupport::CarpetasTemporalesDePrueba;

namespace {

QByteArray nativo(const QString &ruta)
{
    return QFile::encodeName(ruta);
}

mode_t modo(const QString &ruta)
{
    struct stat st {};
    ::lstat(nativo(ruta).constData(), &st);
    return st.st_mode & 07777;
}

bool existe(const QString &ruta)
{
    struct stat st {};
    return ::lstat(nativo(ruta).constData(), &st) == 0;
}

// What lies outside the private folder, for the links to point at: two
// files, one in a subfolder.
void sembrar(const QString &afuera)
{
    QDir().mkpath(afuera + QStringLiteral("/sub"));
    testsupport::writeAll(afuera + QStringLiteral("/a.txt"), "del operador");
    testsupport::writeAll(afuera + QStringLiteral("/sub/b.txt"), "también");
}

// Every entry under `carpeta` (links not followed) with its content.
QStringList arbol(const QString &carpeta)
{
    QStringList r;
    QDirIterator it(carpeta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        r << QDir(carpeta).relativeFilePath(p) + QLatin1Char('=') + QString::fromUtf8(testsupport::readAll(p));
    }
    r.sort();
    return r;
}

// A case's scene: the test's own temporary folders, the current folder
// moved to an empty one, and what lies outside, seeded and noted.
struct Escena {
    CarpetasTemporalesDePrueba t;
    CarpetaActualDePrueba actual;
    QStringList afuera;
    Escena()
    {
        sembrar(t.afuera());
        afuera = arbol(t.afuera());
    }
    // Nothing planted was followed, and nothing went to the current folder.
    void nadaTocado() const
    {
        EXPECT_EQ(arbol(t.afuera()), afuera);
        EXPECT_EQ(actual.contenido(), QStringList());
    }
};

bool esAdministrador()
{
    return ::geteuid() == 0;
}

} // namespace

// Rp_Corvix-<uid> in the shared temporary folder is used when it is this
// user's own, closed folder (made now or found); one of ours found open to
// others is made anew with nothing of what was in it (a link planted there,
// by us or by another user, is removed as a link); when the name is someone
// else's (a link, a file, another user's folder: anyone can make it first)
// the private data folder's "tmp" is used instead. What is planted there is
// never touched, and nothing goes to the current folder.
TEST(CarpetaTemporal, LaPropiaOLaDeLosDatosPrivados)
{
    struct Caso {
        const char *nombre;
        std::function<bool(const QString &primera, const QString &afuera)> preparar; // false: cannot be made here
        bool usaLaPrimera;
        QStringList quedan; // what the folder used holds afterwards
    };
    const auto carpeta = [](const QString &r, mode_t m, uid_t dueno) {
        return ::mkdir(nativo(r).constData(), 0700) == 0 && ::chmod(nativo(r).constData(), m) == 0
            && (dueno == ::geteuid() || ::chown(nativo(r).constData(), dueno, dueno) == 0);
    };
    const auto plantar = [](const QString &r, const QString &afuera, uid_t dueno) {
        const QStringList enlaces{QStringLiteral("/run-99999999-1"),
                                  QStringLiteral("/rp_global_0123456789abcdef.lock")};
        for (const QString &e : enlaces)
            if (!QFile::link(afuera, r + e)
                || (dueno != ::geteuid() && ::lchown(nativo(r + e).constData(), dueno, dueno) != 0))
                return false;
        return testsupport::writeAll(r + QStringLiteral("/plantado.sqlite"), "ajeno");
    };
    const uid_t otro = 65534;
    const QList<Caso> casos{
        {"nueva", [](const QString &, const QString &) { return true; }, true, {}},
        {"propia_y_cerrada",
         [&](const QString &r, const QString &) {
             return carpeta(r, 0700, ::geteuid()) && testsupport::writeAll(r + QStringLiteral("/propio.txt"), "mío");
         },
         true,
         {QStringLiteral("propio.txt")}},
        {"propia_abierta_a_todos_con_enlaces",
         [&](const QString &r, const QString &a) {
             return carpeta(r, 0777, ::geteuid()) && plantar(r, a, ::geteuid());
         },
         true,
         {}},
        {"propia_abierta_al_grupo",
         [&](const QString &r, const QString &a) {
             return carpeta(r, 0770, ::geteuid()) && plantar(r, a, ::geteuid());
         },
         true,
         {}},
        {"propia_abierta_con_enlaces_de_otro_usuario",
         [&](const QString &r, const QString &a) {
             return esAdministrador() && carpeta(r, 01777, ::geteuid()) && plantar(r, a, otro);
         },
         true,
         {}},
        {"de_otro_usuario",
         [&](const QString &r, const QString &) { return esAdministrador() && carpeta(r, 0700, otro); },
         false,
         {}},
        {"de_otro_usuario_abierta",
         [&](const QString &r, const QString &a) {
             return esAdministrador() && carpeta(r, 0777, otro) && plantar(r, a, otro);
         },
         false,
         {}},
        {"enlace_a_otra_carpeta", [](const QString &r, const QString &a) { return QFile::link(a, r); }, false, {}},
        {"archivo", [](const QString &r, const QString &) { return testsupport::writeAll(r, "ajeno"); }, false, {}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Escena e;
        const CarpetasTemporalesDePrueba &t = e.t;
        if (!c.preparar(t.primera(), t.afuera())) {
            std::cout << "[ SKIPPED  ] " << c.nombre << " (needs the administrator)\n";
            continue;
        }
        struct stat antes {};
        ::lstat(nativo(t.primera()).constData(), &antes);
        const QString esperada = c.usaLaPrimera ? t.primera() : t.propia();
        QString error;
        EXPECT_EQ(privateTempFolder(&error), std::optional<QString>(esperada)) << error.toStdString();
        EXPECT_EQ(modo(esperada), mode_t(0700));
        EXPECT_FALSE(QFileInfo(esperada).isSymLink());
        EXPECT_EQ(QDir(esperada).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  c.quedan);
        const std::optional<QString> trabajo = workFolder();
        ASSERT_TRUE(trabajo.has_value());
        EXPECT_TRUE(trabajo->startsWith(esperada + QStringLiteral("/run-"))) << trabajo->toStdString();
        EXPECT_EQ(modo(*trabajo), mode_t(0700));
        e.nadaTocado();
        if (!c.usaLaPrimera) { // someone else's thing stays as it was
            struct stat despues {};
            ASSERT_EQ(::lstat(nativo(t.primera()).constData(), &despues), 0);
            EXPECT_EQ(despues.st_ino, antes.st_ino);
            EXPECT_EQ(despues.st_mode, antes.st_mode);
            EXPECT_EQ(despues.st_uid, antes.st_uid);
        }
    }
}

// Neither folder can be had: the folder is refused in words saying why, for
// the private folder, this run's folder and the work folder alike, and
// nothing is written anywhere (the current folder included).
TEST(CarpetaTemporal, SinNingunaSeRechazaDiciendoPorQue)
{
    struct Caso {
        const char *nombre;
        std::function<bool(const CarpetasTemporalesDePrueba &)> preparar;
        QString motivoPrimera, motivoPropia;
    };
    const QList<Caso> casos{
        {"enlace_y_archivo",
         [](const CarpetasTemporalesDePrueba &t) {
             return QFile::link(t.afuera(), t.primera()) && QDir().mkpath(QFileInfo(t.propia()).path())
                 && testsupport::writeAll(t.propia(), "x");
         },
         QStringLiteral("es un enlace a otra ubicación"), QStringLiteral("no es una carpeta")},
        {"archivo_y_enlace",
         [](const CarpetasTemporalesDePrueba &t) {
             return testsupport::writeAll(t.primera(), "x") && QDir().mkpath(QFileInfo(t.propia()).path())
                 && QFile::link(t.afuera(), t.propia());
         },
         QStringLiteral("no es una carpeta"), QStringLiteral("es un enlace a otra ubicación")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Escena e;
        const CarpetasTemporalesDePrueba &t = e.t;
        ASSERT_TRUE(c.preparar(t));
        const QString esperado = QStringLiteral("No se puede usar la carpeta temporal privada %1: %2.\r\n"
                                                "Tampoco se puede usar la carpeta %3: %4.")
                                     .arg(t.primera(), c.motivoPrimera, t.propia(), c.motivoPropia);
        QString e1, e2, e3;
        EXPECT_EQ(privateTempFolder(&e1), std::nullopt);
        EXPECT_EQ(runTempFolder(&e2), std::nullopt);
        EXPECT_EQ(workFolder(&e3), std::nullopt);
        EXPECT_EQ(e1, esperado);
        EXPECT_EQ(e2, esperado);
        EXPECT_EQ(e3, esperado);
        e.nadaTocado();
    }
}

TEST(CarpetaTemporal, UnaPorUsuarioAunSinUSER)
{
    CarpetasTemporalesDePrueba t;
    testsupport::VariableDeEntorno usuario("USER", "otro");
    const std::optional<QString> conUsuario = privateTempFolder();
    usuario.fijar(QByteArray());
    const std::optional<QString> sinUsuario = privateTempFolder();
    usuario.restaurar();
    EXPECT_EQ(conUsuario, t.primera());
    EXPECT_EQ(sinUsuario, t.primera());
}

TEST(CarpetaTemporal, LosArchivosDeLaEjecucionSeBorranAlTerminar)
{
    CarpetasTemporalesDePrueba t;
    const QString carpeta = workFolder().value_or(QString());
    ASSERT_TRUE(carpeta.startsWith(t.primera()));
    EXPECT_EQ(modo(carpeta), mode_t(0700));
    QFile f(carpeta + QStringLiteral("Ranking de Ventas.PDF"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
    f.close();
    EXPECT_EQ(workFolder(), carpeta); // the same folder for the whole run
    removeRunTempFolder();            // what the program's end runs
    EXPECT_FALSE(QFileInfo::exists(f.fileName()));
    EXPECT_FALSE(QFileInfo::exists(carpeta));
    EXPECT_TRUE(QFileInfo(t.primera()).isDir());

    // A run that ended without its clean-up leaves its folder; the next run
    // removes it (its process is gone).
    const QString huerfana = t.primera() + QStringLiteral("/run-%1-1").arg(testsupport::procesoTerminado());
    ASSERT_TRUE(QDir().mkpath(huerfana));
    QFile g(huerfana + QStringLiteral("/viejo.PDF"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.close();
    ASSERT_TRUE(workFolder().has_value());
    EXPECT_FALSE(QFileInfo::exists(huerfana));
}

// What has the name of an ended run's folder in the private folder is
// removed as what it is: a link as a link (never the folder or file it points
// to), a real folder without following the links inside it. A link named as
// a running process's folder stays, unfollowed.
TEST(CarpetaTemporal, LoQueTieneNombreDeEjecucionTerminadaNoSeSigue)
{
    CarpetasTemporalesDePrueba t;
    sembrar(t.afuera());
    const QStringList afuera = arbol(t.afuera());
    const std::optional<QString> privada = privateTempFolder();
    ASSERT_TRUE(privada.has_value());
    const QString muerto = QString::number(testsupport::procesoTerminado());
    const QString base = *privada + QLatin1Char('/');
    // links named as ended runs' folders
    ASSERT_TRUE(QFile::link(t.afuera(), base + QStringLiteral("run-99999999-1")));
    ASSERT_TRUE(QFile::link(t.afuera() + QStringLiteral("/a.txt"), base + QStringLiteral("run-%1-2").arg(muerto)));
    ASSERT_TRUE(QFile::link(t.afuera() + QStringLiteral("/nada"), base + QStringLiteral("run-%1-3").arg(muerto)));
    // an ended run's real folder holding links out
    const QString huerfana = base + QStringLiteral("run-%1-4").arg(muerto);
    ASSERT_TRUE(QDir().mkpath(huerfana + QStringLiteral("/sub")));
    ASSERT_TRUE(QFile::link(t.afuera(), huerfana + QStringLiteral("/todo")));
    ASSERT_TRUE(QFile::link(t.afuera() + QStringLiteral("/sub"), huerfana + QStringLiteral("/sub/tambien")));
    ASSERT_TRUE(testsupport::writeAll(huerfana + QStringLiteral("/sub/viejo.PDF"), "%PDF"));
    // a link named as a running process's folder (the first process's)
    const QString viva = base + QStringLiteral("run-1-1");
    ASSERT_TRUE(QFile::link(t.afuera(), viva));

    ASSERT_TRUE(workFolder().has_value()); // every export and mail asks for it
    for (const QString &n : {QStringLiteral("run-99999999-1"), QStringLiteral("run-%1-2").arg(muerto),
                             QStringLiteral("run-%1-3").arg(muerto), QStringLiteral("run-%1-4").arg(muerto)})
        EXPECT_FALSE(existe(base + n)) << n.toStdString();
    EXPECT_TRUE(QFileInfo(viva).isSymLink());
    EXPECT_EQ(arbol(t.afuera()), afuera);
}

// The removal never follows a link, whatever it points to, and leaves a disk
// mounted inside what it removes (mounting needs the administrator; without
// that right that part is skipped).
TEST(CarpetaTemporal, BorrarSinSeguirEnlaces)
{
    QTemporaryDir dir;
    const QString afuera = dir.filePath(QStringLiteral("afuera"));
    sembrar(afuera);
    const QStringList antes = arbol(afuera);
    const QString raiz = dir.filePath(QStringLiteral("raiz"));
    ASSERT_TRUE(QDir().mkpath(raiz + QStringLiteral("/a/b/c")));
    ASSERT_TRUE(QFile::link(afuera, raiz + QStringLiteral("/a/carpeta")));
    ASSERT_TRUE(QFile::link(afuera + QStringLiteral("/a.txt"), raiz + QStringLiteral("/a/b/archivo")));
    ASSERT_TRUE(QFile::link(afuera + QStringLiteral("/nada"), raiz + QStringLiteral("/a/b/c/roto")));
    ASSERT_EQ(::mkfifo(nativo(raiz + QStringLiteral("/a/tubo")).constData(), 0600), 0);
    ASSERT_TRUE(testsupport::writeAll(raiz + QStringLiteral("/a/b/c/d.txt"), "d"));
    // the root itself a link: removed as a link
    const QString enlace = dir.filePath(QStringLiteral("enlace"));
    ASSERT_TRUE(QFile::link(afuera, enlace));
    EXPECT_TRUE(removeTree(enlace));
    EXPECT_FALSE(existe(enlace));
    EXPECT_TRUE(removeTree(raiz));
    EXPECT_FALSE(existe(raiz));
    EXPECT_EQ(arbol(afuera), antes);

    // a disk mounted inside stays, with what it holds
    ASSERT_TRUE(QDir().mkpath(raiz + QStringLiteral("/montada")));
    if (::mount("tmpfs", nativo(raiz + QStringLiteral("/montada")).constData(), "tmpfs", 0, "size=65536") != 0) {
        std::cout << "[ SKIPPED  ] a disk mounted inside (cannot mount a tmpfs here)\n";
        return;
    }
    testsupport::AlSalir desmontar(
        [&] { ::umount2(nativo(raiz + QStringLiteral("/montada")).constData(), MNT_DETACH); });
    ASSERT_TRUE(testsupport::writeAll(raiz + QStringLiteral("/montada/dentro.txt"), "dentro"));
    ASSERT_TRUE(testsupport::writeAll(raiz + QStringLiteral("/fuera.txt"), "fuera"));
    EXPECT_FALSE(removeTree(raiz));
    EXPECT_FALSE(existe(raiz + QStringLiteral("/fuera.txt")));
    EXPECT_EQ(testsupport::readAll(raiz + QStringLiteral("/montada/dentro.txt")), QByteArray("dentro"));
}

TEST(PalabrasDeVerdad, Tabla)
{
    struct Caso {
        const char *texto;
        bool valor, legible;
    };
    const QList<Caso> casos{
        {"SI", true, true},    {"si", true, true},        {" Sí ", true, true},     {"S", true, true},
        {"TRUE", true, true},  {"Verdadero", true, true}, {"1", true, true},        {"-1", true, true},
        {"on", true, true},    {"yes", true, true},       {"NO", false, true},      {"No", false, true},
        {"n", false, true},    {"FALSE", false, true},    {"falso", false, true},   {"0", false, true},
        {"off", false, true},  {"", false, false},        {"quizas", false, false}, {"2", false, false},
        {"S I", false, false},
    };
    for (const Caso &c : casos) {
        bool legible = !c.legible;
        EXPECT_EQ(truthWord(QString::fromUtf8(c.texto), &legible), c.valor) << c.texto;
        EXPECT_EQ(legible, c.legible) << c.texto;
    }
}

// A name given where a name inside a folder is expected stays inside it.
TEST(NombresEnSuCarpeta, Tabla)
{
    const std::pair<const char *, bool> casos[] = {
        {"CORVIX_DEMO", true},
        {"plantillas/Base.RPT", true},
        {"a..b", true},
        {"..x", true},
        {"", true},
        {"..", false},
        {"../x", false},
        {"a/../../x", false},
        {"a\\..\\x", false},
        {" .. /x", false},
        {"/etc/x", false},
        {"\\\\servidor\\x", false},
        {"C:x", false},
        {"c:\\x", false},
    };
    for (const auto &[nombre, queda] : casos)
        EXPECT_EQ(platform::staysInsideFolder(QString::fromLatin1(nombre)), queda) << nombre;
}

// A folder on the way to the private folder that another user can change
// (one anyone may write, or another user's, reached through a link): the
// folder behind it is not taken, whatever stands there; the shared
// temporary folder, sticky, is. When neither can be had, the refusal names
// the folder and nothing is made in it.
TEST(CarpetaTemporal, NingunaCarpetaQueOtroPuedaCambiarEnElCamino)
{
    struct Caso {
        const char *nombre;
        std::function<QString(const CarpetasTemporalesDePrueba &, const QString &ajena)> preparar; // the folder
        // named, "-": not made here
        bool usaLaPrimera, usaLaPropia;
    };
    const auto abierta = [](const QString &r, mode_t m) { return ::chmod(nativo(r).constData(), m) == 0; };
    const auto padre = [](const QString &r) { return QFileInfo(r).path(); };
    const QList<Caso> casos{
        {"temporal_abierta_a_todos",
         [&](const CarpetasTemporalesDePrueba &t, const QString &) {
             return abierta(padre(t.primera()), 0777) ? padre(t.primera()) : QStringLiteral("-");
         },
         false, true},
        {"temporal_compartida_y_fija",
         [&](const CarpetasTemporalesDePrueba &t, const QString &) {
             return abierta(padre(t.primera()), 01777) ? QString() : QStringLiteral("-");
         },
         true, false},
        {"datos_abiertos_a_todos_y_la_temporal_ocupada",
         [&](const CarpetasTemporalesDePrueba &t, const QString &) {
             const QString datos = padre(t.propia());
             return testsupport::writeAll(t.primera(), "ajeno") && QDir().mkpath(datos) && abierta(datos, 0777)
                 ? datos
                 : QStringLiteral("-");
         },
         false, false},
        {"datos_por_un_enlace_a_la_carpeta_abierta_de_otro_usuario",
         [&](const CarpetasTemporalesDePrueba &t, const QString &ajena) {
             return esAdministrador() && testsupport::writeAll(t.primera(), "ajeno") && abierta(ajena, 0777)
                     && ::chown(nativo(ajena).constData(), 65534, 65534) == 0 && QFile::link(ajena, padre(t.propia()))
                 ? ajena
                 : QStringLiteral("-");
         },
         false, false},
        {"datos_por_un_enlace_a_la_carpeta_cerrada_de_otro_usuario",
         [&](const CarpetasTemporalesDePrueba &t, const QString &ajena) {
             return esAdministrador() && testsupport::writeAll(t.primera(), "ajeno") && abierta(ajena, 0755)
                     && ::chown(nativo(ajena).constData(), 65534, 65534) == 0 && QFile::link(ajena, padre(t.propia()))
                 ? ajena
                 : QStringLiteral("-");
         },
         false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Escena e;
        const CarpetasTemporalesDePrueba &t = e.t;
        QTemporaryDir otra;
        const QString ajena = otra.path() + QStringLiteral("/ajena");
        ASSERT_TRUE(QDir().mkpath(ajena));
        const QString nombrada = c.preparar(t, ajena);
        if (nombrada == QLatin1String("-")) {
            std::cout << "[ SKIPPED  ] " << c.nombre << " (needs the administrator)\n";
            continue;
        }
        QString error;
        const std::optional<QString> privada = privateTempFolder(&error);
        if (c.usaLaPrimera || c.usaLaPropia) {
            EXPECT_EQ(privada, std::optional<QString>(c.usaLaPrimera ? t.primera() : t.propia()))
                << error.toStdString();
            EXPECT_EQ(existe(t.primera()), c.usaLaPrimera);
        } else {
            EXPECT_EQ(privada, std::nullopt);
            EXPECT_TRUE(error.contains(QStringLiteral(": está dentro de la carpeta %1, que otro usuario puede "
                                                      "cambiar.")
                                           .arg(nombrada)))
                << error.toStdString();
            EXPECT_FALSE(existe(t.propia()));
            EXPECT_EQ(QDir(ajena).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        }
        e.nadaTocado();
        ::chmod(nativo(padre(t.primera())).constData(), 0700);
        ::chmod(nativo(ajena).constData(), 0700);
    }
}
