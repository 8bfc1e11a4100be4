// The private temporary folder (one per user, mode 0700, refused when it is
// not ours) and this run's folder inside it; the truth words of settings.
#include "ProgramFolder.h"
#include "SysInfo.h"
#include "TestSupport.h"
#include "TextUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// TMPDIR pointed at a folder of the test while it lives.
struct TemporalDePrueba {
    QTemporaryDir dir;
    testsupport::VariableDeEntorno tmpdir{"TMPDIR", QFile::encodeName(dir.path())};
    ~TemporalDePrueba() { removeRunTempFolder(); }
    QString ruta() const { return dir.path() + QStringLiteral("/Rp_Corvix-") + QString::number(::geteuid()); }
};

mode_t modo(const QString &ruta)
{
    struct stat st {};
    ::lstat(QFile::encodeName(ruta).constData(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(CarpetaTemporal, CreadaOAceptadaSoloSiEsPropia)
{
    struct Caso {
        const char *nombre;
        std::function<bool(const QString &ruta)> preparar; // false: the case cannot be made here
        bool aceptada;
        QString motivo;
    };
    const QList<Caso> casos{
        {"nueva", [](const QString &) { return true; }, true, QString()},
        {"propia_abierta_a_todos",
         [](const QString &r) {
             return ::mkdir(QFile::encodeName(r).constData(), 0777) == 0
                 && ::chmod(QFile::encodeName(r).constData(), 0777) == 0;
         },
         true, QString()},
        {"de_otro_usuario",
         [](const QString &r) {
             if (::geteuid() != 0)
                 return false; // only the administrator can give a folder away
             return ::mkdir(QFile::encodeName(r).constData(), 0777) == 0
                 && ::chmod(QFile::encodeName(r).constData(), 0777) == 0
                 && ::chown(QFile::encodeName(r).constData(), 65534, 65534) == 0;
         },
         false, QStringLiteral("pertenece a otro usuario")},
        {"enlace_a_otra_carpeta", [](const QString &r) { return QFile::link(QDir::rootPath(), r); }, false,
         QStringLiteral("es un enlace a otra ubicación")},
        {"archivo",
         [](const QString &r) {
             QFile f(r);
             return f.open(QIODevice::WriteOnly);
         },
         false, QStringLiteral("no es una carpeta")},
    };
    for (const Caso &c : casos) {
        TemporalDePrueba t;
        if (!c.preparar(t.ruta())) {
            std::cout << "[ SKIPPED  ] " << c.nombre << " (needs the administrator)\n";
            continue;
        }
        QString error;
        EXPECT_EQ(checkPrivateTempFolder(&error), c.aceptada) << c.nombre;
        if (c.aceptada) {
            EXPECT_TRUE(QFileInfo(t.ruta()).isDir()) << c.nombre;
            EXPECT_EQ(modo(t.ruta()), mode_t(0700)) << c.nombre;
            EXPECT_TRUE(workFolder().startsWith(t.ruta() + QStringLiteral("/run-"))) << c.nombre;
        } else {
            EXPECT_EQ(error,
                      QStringLiteral("No se puede usar la carpeta temporal privada ") + t.ruta() + QStringLiteral(": ")
                          + c.motivo + QStringLiteral(".\r\nEl programa no puede continuar."))
                << c.nombre;
            // Nothing is ever written into a folder that is not ours.
            EXPECT_EQ(runTempFolder(), QString()) << c.nombre;
        }
    }
}

TEST(CarpetaTemporal, UnaPorUsuarioAunSinUSER)
{
    TemporalDePrueba t;
    testsupport::VariableDeEntorno usuario("USER", "otro");
    const QString conUsuario = privateTempFolder();
    usuario.fijar(QByteArray());
    const QString sinUsuario = privateTempFolder();
    usuario.restaurar();
    EXPECT_EQ(conUsuario, t.ruta());
    EXPECT_EQ(sinUsuario, t.ruta());
    EXPECT_FALSE(sinUsuario.endsWith(QStringLiteral("-user")));
}

TEST(CarpetaTemporal, LosArchivosDeLaEjecucionSeBorranAlTerminar)
{
    TemporalDePrueba t;
    const QString carpeta = workFolder();
    ASSERT_TRUE(carpeta.startsWith(t.ruta()));
    EXPECT_EQ(modo(carpeta), mode_t(0700));
    QFile f(carpeta + QStringLiteral("Ranking de Ventas.PDF"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF");
    f.close();
    EXPECT_EQ(workFolder(), carpeta); // the same folder for the whole run
    removeRunTempFolder();            // what the program's end runs
    EXPECT_FALSE(QFileInfo::exists(f.fileName()));
    EXPECT_FALSE(QFileInfo::exists(carpeta));
    EXPECT_TRUE(QFileInfo(t.ruta()).isDir());

    // A run that ended without its clean-up leaves its folder; the next run
    // removes it (its process is gone).
    const QString huerfana = t.ruta() + QStringLiteral("/run-2147483000-1");
    ASSERT_TRUE(QDir().mkpath(huerfana));
    QFile g(huerfana + QStringLiteral("/viejo.PDF"));
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    g.close();
    workFolder();
    EXPECT_FALSE(QFileInfo::exists(huerfana));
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
