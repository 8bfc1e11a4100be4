// Shared settings routines: folders, the command line, the environment, the
// INI file and the colour style chosen for a user and a database.
#include "ModUtilVexBar.h"
#include "SysInfo.h"
#include "ToolbarCalc.h"
#include "ToolbarTestSupport.h"

using namespace ModUtilVexBar;

using ToolbarAjustes = ToolbarTest;

// Each row pairs an input with the result both functions must give: surrounding blanks are
// trimmed, a "/" is added only when the text does not already end in "/" or "\\", and an all-blank
// folder becomes an empty string rather than a lone slash.
TEST_F(ToolbarAjustes, FolderEndingGetsOneSlash)
{
    const std::pair<const char *, const char *> filas[] = {
        {"C:/Iconos", "C:/Iconos/"}, {"C:/Iconos/", "C:/Iconos/"}, {"C:\\Iconos\\", "C:\\Iconos\\"}, {"   ", ""},
        {" /opt/x ", "/opt/x/"},
    };
    // AgregarBarraFinal and AgregarBarra are held to the same table, so they must agree on every
    // row, and the row's input is streamed into any failure message.
    for (const auto &f : filas) {
        EXPECT_EQ(AgregarBarraFinal(QString::fromLatin1(f.first)), QString::fromLatin1(f.second)) << f.first;
        EXPECT_EQ(AgregarBarra(QString::fromLatin1(f.first)), QString::fromLatin1(f.second)) << f.first;
    }
}

TEST_F(ToolbarAjustes, CommandLineValue)
{
    struct Fila {
        const char *nombre, *linea, *esperado;
    };
    // The rows show that the key matches regardless of case and of blanks around "=" and ";", that
    // double quotes are stripped, that a longer key such as @DbNameAux does not count as @DbName,
    // that a missing pair gives an empty string, and that the last pair needs no closing
    // semicolon.
    const Fila filas[] = {
        {"plain pair", "@Server=S1; @DbName=EMPRESA; @Usuario=ana;", "EMPRESA"},
        {"blanks and case", "@server=S1 ; @dbname = EMPRESA ; ", "EMPRESA"},
        {"double quotes", "@DbName=\"EMPRESA\";", "EMPRESA"},
        {"empty value", "@DbName=;@Usuario=x;", ""},
        {"a longer key first does not hide it", "@DbNameAux=X; @DbName=EMPRESA;", "EMPRESA"},
        {"absent", "@Server=S1;", ""},
        {"last pair without its semicolon", "@Server=S1; @DbName=Emp Sur", "Emp Sur"},
    };
    for (const Fila &f : filas) {
        setLineaComando(QString::fromLatin1(f.linea));
        EXPECT_EQ(ObtenerParametroComando(QStringLiteral("@DbName")), QString::fromLatin1(f.esperado)) << f.nombre;
    }
    // A blank key finds nothing, even on a line that holds a matching pair.
    setLineaComando(QStringLiteral("@DbName=EMPRESA;"));
    EXPECT_EQ(ObtenerParametroComando(QStringLiteral("  ")), QString());
}

namespace {
// Marks the pair as found and echoes its key and text between angle brackets, so the test can see
// exactly which arguments ObtenerParametroComando passed on.
QString parserDePrueba(const QString &texto, const QString &clave, bool *found)
{
    if (found)
        *found = true;
    return QStringLiteral("<") + clave + QStringLiteral("|") + texto + QStringLiteral(">");
}
} // namespace

TEST_F(ToolbarAjustes, RegisteredPairParserIsUsed)
{
    setLineaComando(QStringLiteral("  @DbName=X;  "));
    m_parser.cambiar(&parserDePrueba);
    // The echoed "<@DbName|@DbName=X;>" shows that both the key and the command line reach the
    // registered parser already trimmed.
    EXPECT_EQ(ObtenerParametroComando(QStringLiteral(" @DbName ")), QStringLiteral("<@DbName|@DbName=X;>"));
    // Once the parser is restored, the built-in parsing again yields the plain value X.
    m_parser.restaurar();
    EXPECT_EQ(ObtenerParametroComando(QStringLiteral("@DbName")), QStringLiteral("X"));
}

TEST_F(ToolbarAjustes, UserAndDatabaseNames)
{
    // The USERNAME value is trimmed before use.
    qputenv("USERNAME", "  ana ");
    EXPECT_EQ(ObtenerUsuarioWindows(), QStringLiteral("ana"));
    // On an ordinary Linux session USERNAME is unset: the login user names
    // the section, as for the windows.
    m_usuario.fijar(QByteArray());
    m_user.fijar("beto");
    EXPECT_EQ(ObtenerUsuarioWindows(), QStringLiteral("beto"));
    EXPECT_EQ(ObtenerUsuarioWindows(), platform::windowsUserName());
    // With USER and LOGNAME also empty, the name still agrees with platform::windowsUserName and
    // is not the literal DEFAULT.
    m_user.fijar(QByteArray());
    m_logname.fijar(QByteArray());
    EXPECT_EQ(ObtenerUsuarioWindows(), platform::windowsUserName());
    EXPECT_NE(ObtenerUsuarioWindows(), QStringLiteral("DEFAULT"));
    m_user.restaurar();
    m_logname.restaurar();

    // In the fixture's starting environment, with no database variable and no @DbName pair, the
    // name is DEFAULT.
    EXPECT_EQ(ObtenerNombreBase(), QStringLiteral("DEFAULT"));
    // A blank KVD_DBNAME is passed over, and GDBNAME wins over DBNAME.
    qputenv("KVD_DBNAME", "   ");
    qputenv("GDBNAME", "EMP2");
    qputenv("DBNAME", "EMP3");
    EXPECT_EQ(ObtenerNombreBase(), QStringLiteral("EMP2"));
    // An @DbName pair on the command line wins over every environment variable.
    setLineaComando(QStringLiteral("@DbName=Ventas;"));
    EXPECT_EQ(ObtenerNombreBase(), QStringLiteral("Ventas"));
}

TEST_F(ToolbarAjustes, IniPathAndValues)
{
    // A blank name gives an empty path, an absolute path comes back unchanged, and a bare name is
    // resolved inside carpeta().
    EXPECT_EQ(RutaIni(QStringLiteral("  ")), QString());
    EXPECT_EQ(RutaIni(QStringLiteral("/etc/otro.ini")), QStringLiteral("/etc/otro.ini"));
    EXPECT_EQ(RutaIni(QStringLiteral("tq300xm.ini")), carpeta() + QStringLiteral("/tq300xm.ini"));
    // Once the file exists, the lookup returns the spelling found on disk, TQ300xm.INI, rather
    // than the requested lowercase name.
    ini("[Kalvant]\r\nPathSistema=/opt/sis\r\nVacio=\r\n");
    EXPECT_EQ(RutaIni(QStringLiteral("tq300xm.ini")), carpeta() + QStringLiteral("/TQ300xm.INI"));
    // Section and key names match regardless of case, and an empty value or a missing file falls
    // back to the given default.
    EXPECT_EQ(LeerIni(kArchivoIni, QStringLiteral("kalvant"), QStringLiteral("PATHSISTEMA"), QStringLiteral("d")),
              QStringLiteral("/opt/sis"));
    EXPECT_EQ(LeerIni(kArchivoIni, QStringLiteral("Kalvant"), QStringLiteral("Vacio"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(LeerIni(QStringLiteral("falta.ini"), QStringLiteral("Kalvant"), QStringLiteral("x"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST_F(ToolbarAjustes, AcceptedSkinNumberOfASection)
{
    // The rows show that -1, 100, an empty value, a missing section and a blank section name all
    // give -1, that a word reads as 0, and that 2.5 gives 2. A value of 70000 throws ToolbarError
    // instead of returning -1 like 100 does.
    ini("[A]\r\nStyles=-1\r\n[B]\r\nStyles=100\r\n[C]\r\nStyles=\r\n[D]\r\nStyles=abc\r\n[E]\r\nStyles=3\r\n"
        "[F]\r\nStyles=2.5\r\n[G]\r\nStyles=70000\r\n[H]\r\nStyles=99\r\n");
    const std::pair<const char *, int> filas[] = {{"A", -1}, {"B", -1}, {"C", -1}, {"D", 0}, {"E", 3},
                                                  {"F", 2},  {"H", 99}, {"Z", -1}, {" ", -1}};
    for (const auto &f : filas)
        EXPECT_EQ(LeerEstiloSeccion(kArchivoIni, QString::fromLatin1(f.first)), f.second) << f.first;
    EXPECT_THROW(LeerEstiloSeccion(kArchivoIni, QStringLiteral("G")), toolbar::ToolbarError);
}

TEST_F(ToolbarAjustes, ColourStyleForUserAndDatabase)
{
    struct Fila {
        const char *nombre;
        QByteArray ini;
        const char *computadora;
        int estilo;
    };
    // The expected styles follow the mapping these rows show: skin 0 to 4 gives that number plus
    // one, and 5 to 99 give 2. The user " juan " and database "empresa" match sections written
    // JUAN and EMPRESA, a computer section matches COMPUTERNAME "caja1" as CAJA1, and TESTER is
    // the user the fixture's environment supplies.
    const Fila filas[] = {
        {"user-only section comes first", "[JUANStyles]\r\nStyles=3\r\n[JUAN_EMPRESAStyles]\r\nStyles=1\r\n", "", 4},
        {"a section of -1 is passed over", "[JUANStyles]\r\nStyles=-1\r\n[JUAN_EMPRESAStyles]\r\nStyles=1\r\n", "", 2},
        {"a word reads as 0", "[JUANStyles]\r\nStyles=abc\r\n", "", 1},
        {"5 to 99 give style 2", "[JUANStyles]\r\nStyles=7\r\n", "", 2},
        {"computer and user", "[CAJA1|JUANStyles]\r\nStyles=2\r\n", "caja1", 3},
        {"computer names skipped when empty", "[Styles]\r\nStyles=4\r\n[|JUANStyles]\r\nStyles=2\r\n", "", 5},
        {"database twice", "[EMPRESA_EMPRESAStyles]\r\nStyles=2\r\n", "", 3},
        {"first section ending in Styles", "[Otra]\r\nx=1\r\n[Styles]\r\nStyles=2\r\n", "", 3},
        {"no style section: the reader's default 0", "[Otra]\r\nx=1\r\n", "", 1},
        {"beyond 16 bits ends the section search",
         "[JUANStyles]\r\nStyles=70000\r\n[EMPRESA_EMPRESAStyles]\r\nStyles=3\r\n", "", 1},
        {"empty Styles of the system user reaches the database section",
         "[TESTERStyles]\r\nStyles=\r\n[UtilVexBar_EMPRESA]\r\nEstilo=2\r\n", "", 3},
        {"empty everywhere gives 4", "[TESTERStyles]\r\nStyles=\r\n", "", 5},
    };
    for (const Fila &f : filas) {
        ini(f.ini);
        qputenv("COMPUTERNAME", f.computadora);
        EXPECT_EQ(ObtenerEstiloBarra(QStringLiteral(" juan "), QStringLiteral("empresa")), f.estilo) << f.nombre;
    }
    // Without a user or database the identity comes from the environment.
    ini("[ANA_VENTASStyles]\r\nStyles=3\r\n");
    qputenv("USERNAME", "ana");
    qputenv("DBNAME", "Ventas");
    EXPECT_EQ(ObtenerEstiloBarra(QString(), QString()), 4);
}

TEST_F(ToolbarAjustes, NoIniFileGivesStyleOne)
{
    // With the INI file deleted, the style is 1 and no Styles section is found.
    QFile::remove(carpeta() + QStringLiteral("/TQ300xm.INI"));
    EXPECT_EQ(ObtenerEstiloBarra(QString(), QString()), 1);
    EXPECT_EQ(BuscarSeccionStyles(kArchivoIni), QString());
}
