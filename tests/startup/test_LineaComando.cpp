// The command text: pairs, case, a last value without ";", Oracle "#".
#include "LineaComando.h"

#include <gtest/gtest.h>

namespace {

// One table row: the command text to parse and the value each field of ParametrosComando must hold
// afterwards; caso only names the row.
struct Fila {
    const char *caso;
    const char *texto;
    const char *servidor, *db, *usuario, *usuarioLogeado, *password;
    // Kept apart from password because an empty value does not settle it: the acceso_directo row
    // expects an empty Password with tienePassword true, since "@Password=" appears, while rows
    // without the key expect false.
    bool tienePassword;
    // Rows without "@Caja" expect "1", but caja_vacia expects "" when the key is present with
    // nothing after "=".
    const char *caja;
    bool oracle;
};

// Worked cases: "@Server=#ORA1" yields Servidor "ORA1" with esOracle true. In "@Password=a=b;" the
// expected Password is "ab", so the second "=" is not kept.
const Fila kFilas[] = {
    {"pares_basicos", "@Server=SRV01;@DbName=DEMO;@Usuario=ANA;@Password=x1;@Caja=3;", "SRV01", "DEMO", "ANA", "ANA",
     "x1", true, "3", false},
    {"blancos_y_mayusculas", "@server = SRV01 ; @DBNAME= demo ; @usuario=ana;", "SRV01", "demo", "ana", "ana", "",
     false, "1", false},
    {"orden_libre_y_texto_suelto", "orbe@ ; @Caja=2; @usuario=B; @server=S;", "S", "", "B", "B", "", false, "2", false},
    {"ultimo_valor_sin_punto_y_coma", "@Server=S; @Caja=7", "S", "", "", "", "", false, "7", false},
    {"usuario_no_toma_usuariologeado", "@UsuarioLogeado=ANA;", "", "", "", "ANA", "", false, "1", false},
    {"usuariologeado_y_usuario", "@UsuarioLogeado=ANA; @Usuario=SA;", "", "", "SA", "ANA", "", false, "1", false},
    {"usuariologeado_vacio_toma_usuario", "@Usuario=SA; @UsuarioLogeado = ;", "", "", "SA", "SA", "", false, "1",
     false},
    {"primera_aparicion_gana", "@Server=A; @Server=B;", "A", "", "", "", "", false, "1", false},
    {"igual_dentro_del_valor", "@Password=a=b;", "", "", "", "", "ab", true, "1", false},
    {"caja_vacia", "@Caja=;", "", "", "", "", "", false, "", false},
    {"oracle_numeral", "@Server=#ORA1; @DbName=VENTAS; @Usuario=u;", "ORA1", "VENTAS", "u", "u", "", false, "1", true},
    {"texto_vacio", "", "", "", "", "", "", false, "1", false},
    {"acceso_directo",
     " ; @server=SRV; @dbname=DEMO; @usuario=ANA; @Password=; @ParametroAdicional=; orbe@ ; "
     "@UsuarioLogeado = ; @Caja=;",
     "SRV", "DEMO", "ANA", "ANA", "", true, "", false},
};

// Lets googletest print only the row name when it reports a failing parameter, instead of the
// struct's raw bytes.
void PrintTo(const Fila &f, std::ostream *os)
{
    *os << f.caso;
}

class LineaComandoTabla : public ::testing::TestWithParam<Fila> {};

TEST_P(LineaComandoTabla, interpreta)
{
    const Fila &f = GetParam();
    // Rows hold UTF-8 literals, so both the input and every expected value go through
    // QString::fromUtf8 before comparing.
    const ParametrosComando p = LineaComando::interpretar(QString::fromUtf8(f.texto));
    EXPECT_EQ(p.Servidor, QString::fromUtf8(f.servidor));
    EXPECT_EQ(p.DbName, QString::fromUtf8(f.db));
    EXPECT_EQ(p.Usuario, QString::fromUtf8(f.usuario));
    EXPECT_EQ(p.UsuarioLogeado, QString::fromUtf8(f.usuarioLogeado));
    EXPECT_EQ(p.Password, QString::fromUtf8(f.password));
    EXPECT_EQ(p.tienePassword, f.tienePassword);
    EXPECT_EQ(p.Caja, QString::fromUtf8(f.caja));
    EXPECT_EQ(p.esOracle, f.oracle);
}

// Each test takes its name from caso, so names must stay unique and use only letters, digits and
// underscores, as the current rows do.
INSTANTIATE_TEST_SUITE_P(Pares, LineaComandoTabla, ::testing::ValuesIn(kFilas),
                         [](const auto &info) { return std::string(info.param.caso); });

TEST(LineaComando, ParametroAdicionalYMenu)
{
    // The expected "FAC 0001" shows the value is trimmed at both ends while its inner space is
    // kept.
    const ParametrosComando p = LineaComando::interpretar(QStringLiteral("@Menu=M1; @ParametroAdicional= FAC 0001 ;"));
    EXPECT_EQ(p.Menu, QStringLiteral("M1"));
    EXPECT_EQ(p.ParametroAdicional, QStringLiteral("FAC 0001"));
}

TEST(LineaComando, NombreHostServidor)
{
    // The three checks expect ":1433" and the "tcp/" prefix to be dropped, while a "\INST" suffix
    // stays part of the host.
    EXPECT_EQ(LineaComando::NombreHostServidor(QStringLiteral("SRV01:1433")), QStringLiteral("SRV01"));
    EXPECT_EQ(LineaComando::NombreHostServidor(QStringLiteral("tcp/SRV01:1433")), QStringLiteral("SRV01"));
    EXPECT_EQ(LineaComando::NombreHostServidor(QStringLiteral("SRV01\\INST")), QStringLiteral("SRV01\\INST"));
}

TEST(LineaComando, CadenasConstruidas)
{
    EXPECT_EQ(LineaComando::cadenaOracle(QStringLiteral("VENTAS"), QStringLiteral("u"), QStringLiteral("p")),
              QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=VENTAS;User Id=u;Password=p;"));
    const QString ini =
        LineaComando::desdeIni(QStringLiteral("S"), QStringLiteral("D"), QStringLiteral("U"), QStringLiteral("P"));
    // The built text, with spaces after "=" and a trailing "orbe@", is parsed again to check that
    // interpretar reads back S, P and Caja 1.
    EXPECT_EQ(ini,
              QStringLiteral("@server=S; @dbname= D; @usuario= U; @Password= P; @ParametroAdicional=; @Caja=1;orbe@"));
    const ParametrosComando p = LineaComando::interpretar(ini);
    EXPECT_EQ(p.Servidor, QStringLiteral("S"));
    EXPECT_EQ(p.Password, QStringLiteral("P"));
    EXPECT_EQ(p.Caja, QStringLiteral("1"));
    // The first element, the program path, is dropped and the rest are joined with one space.
    EXPECT_EQ(LineaComando::lineaDelPrograma(
                  {QStringLiteral("/x/Rp_Corvix"), QStringLiteral("@Server=A;"), QStringLiteral("@Caja=2;")}),
              QStringLiteral("@Server=A; @Caja=2;"));
}

} // namespace
