// The lookup-definition files: records written, read and widths rewritten.
#include "ConsultasQmf.h"
#include "DialogoConsulta.h"
#include "LookupTestSupport.h"
#include "ModGlobal.h"
#include "ProgramFolder.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace lookup;

namespace {

// Builds one raw record in the file's layout. The name and the table take 100 bytes each, and the
// field list and the filter take 500 each. Each is padded with blanks, or cut when longer, and
// CRLF follows, so a record is 100+100+500+500+2 = 1202 bytes.
QByteArray registro(const QByteArray &nombre, const QByteArray &tabla, const QByteArray &campos,
                    const QByteArray &filtro = QByteArray())
{
    return nombre.leftJustified(100, ' ', true) + tabla.leftJustified(100, ' ', true)
        + campos.leftJustified(500, ' ', true) + filtro.leftJustified(500, ' ', true) + "\r\n";
}

// A temporary program folder for one test. qmf() is the path of CONSULTAS.QMF inside it, and
// escribir replaces that file's bytes wholesale.
struct Carpeta {
    testsupport::TempProgramFolder carpeta{false};
    QString qmf() const { return carpeta.file(QStringLiteral("CONSULTAS.QMF")); }
    void escribir(const QByteArray &b) const { testsupport::writeAll(qmf(), b); }
};

} // namespace

// The eleven default records must equal the reference file byte for byte, so any change to a
// default record or to its padding fails here.
TEST(ConsultasQmf, DefaultsAreWrittenByteForByte)
{
    Carpeta c;
    CrearConsultasPredeterminadas();
    const QByteArray esperado = testsupport::readAll(QStringLiteral(RP_TEST_DATA_DIR "/CONSULTAS_predeterminadas.QMF"));
    ASSERT_EQ(esperado.size(), 11 * kLargoRegistro);
    EXPECT_EQ(testsupport::readAll(c.qmf()), esperado);
}

// The file starts with one whole record followed by 3 stray bytes, 1205 bytes in all. The defaults
// go after the last whole record, so the stray bytes are dropped and the file ends at exactly 12 ×
// 1202 bytes.
TEST(ConsultasQmf, DefaultsAppendAfterLastWholeRecordFoundWithoutRegardToCase)
{
    Carpeta c;
    // the dialog names the file in lower case; the file on disk is upper case
    platform::ScriptedDialogoConsulta dialogo;
    dialogo.ArchivoConsultas = c.carpeta.path() + QStringLiteral("/consultas.qmf");
    c.escribir(registro("PRIMERA", "MA_CUENTAS", "|Codigo|") + "xyz"); // a partial record at the end
    CrearConsultasPredeterminadas();
    const QByteArray todo = testsupport::readAll(c.qmf());
    ASSERT_EQ(todo.size(), 12 * kLargoRegistro);
    // Only one lookup file may exist afterwards. The lower-case name from the dialog must reach
    // the existing upper-case file instead of creating a second one.
    EXPECT_EQ(QDir(c.carpeta.path()).entryList({QStringLiteral("*.QMF"), QStringLiteral("*.qmf")}, QDir::Files).size(),
              1);
    QString lista, primero;
    ObtenerCamposConsulta(QStringLiteral("MA_CUENTAS"), lista, primero); // the earlier record wins
    EXPECT_EQ(lista, QStringLiteral("Codigo"));
}

// Stored field lists are pipe-separated, and a lookup returns them joined by commas along with the
// first column. The table name is trimmed and matched without regard to case, and view columns
// come back prefixed with the view name. A table with no record gives "*" and an empty first
// column.
TEST(ConsultasQmf, ColumnListsByTable)
{
    struct Fila {
        const char *nombre;
        const char *tabla;
        bool stock;
        const char *lista;
        const char *primero;
    };
    const Fila filas[] = {
        {"ordinary table", "VT_CLIENTES", false, "RAZON_SOCIAL,CODIGO,CONTACTO", "RAZON_SOCIAL"},
        {"table in other case, blanks around", "  vt_proveedores ", false, "RAZON_SOCIAL,CODIGO", "RAZON_SOCIAL"},
        {"article view prefixes its columns", "V_MA_ARTICULOS", false,
         "V_MA_ARTICULOS.DESCRIPCION,V_MA_ARTICULOS.IDARTICULO", "V_MA_ARTICULOS.DESCRIPCION"},
        {"stock view with stock flag", "stk_ma_articulos", true,
         "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito,Stock,PuntoPedido",
         "STK_MA_ARTICULOS.DESCRIPCION"},
        {"stock view without stock flag", "STK_MA_ARTICULOS", false,
         "STK_MA_ARTICULOS.DESCRIPCION,STK_MA_ARTICULOS.IDARTICULO,Deposito", "STK_MA_ARTICULOS.DESCRIPCION"},
        {"table without record", "TA_NINGUNA", false, "*", ""},
    };
    Carpeta c;
    CrearConsultasPredeterminadas();
    for (const Fila &f : filas) {
        // The stock flag is a global read during the lookup, so it is set before each call. With
        // it on, the stock view also returns Stock and PuntoPedido.
        ModGlobal::MostrarStockenConsultas = f.stock;
        QString lista, primero;
        ObtenerCamposConsulta(QString::fromLatin1(f.tabla), lista, primero);
        EXPECT_EQ(lista, QString::fromLatin1(f.lista)) << f.nombre;
        EXPECT_EQ(primero, QString::fromLatin1(f.primero)) << f.nombre;
    }
}

TEST(ConsultasQmf, RecordEdgeCases)
{
    Carpeta c;
    // A table name followed by five NUL and three 0xFF bytes inside its 100-byte field. Looking up
    // V_TA_Rubros still finds it, so this trailing filler is ignored along with case.
    QByteArray padded = QByteArray("V_TA_RUBROS") + QByteArray(5, '\0') + QByteArray(3, '\xff');
    // MA_UNA appears twice, and the first record (DESCRIPCION) must win over the later one (OTRA).
    // MA_VACIA has an empty field list, which comes back as "*".
    c.escribir(registro("UNA", "MA_UNA", "|DESCRIPCION|") + registro("VACIA", "MA_VACIA", "")
               + registro("RELLENO", padded, "|IDRubro|DESCRIPCION|")
               + registro("MALA", "MA_MALA", "|Codigo|X;DROP TABLE T|Descripcion|")
               + registro("SEGUNDA", "MA_UNA", "|OTRA|"));
    struct Fila {
        const char *tabla;
        const char *lista;
        const char *primero;
    };
    // For MA_MALA the field that holds a semicolon is left out of the list, and the fields on
    // either side of it are kept.
    const Fila filas[] = {
        {"MA_UNA", "DESCRIPCION", "DESCRIPCION"},
        {"MA_VACIA", "*", ""},
        {"V_TA_Rubros", "IDRubro,DESCRIPCION", "IDRubro"},
        {"MA_MALA", "Codigo,Descripcion", "Codigo"},
    };
    for (const Fila &f : filas) {
        QString lista, primero;
        ObtenerCamposConsulta(QString::fromLatin1(f.tabla), lista, primero);
        EXPECT_EQ(lista, QString::fromLatin1(f.lista)) << f.tabla;
        EXPECT_EQ(primero, QString::fromLatin1(f.primero)) << f.tabla;
    }
    QString previa = QStringLiteral("A,B");
    // The first column starts non-empty to show that a miss clears it, while the list keeps its
    // value.
    QString primero = QStringLiteral("x");
    ObtenerCamposConsulta(QStringLiteral("MA_NINGUNA"), previa, primero);
    EXPECT_EQ(previa, QStringLiteral("A,B")); // the caller's list stays when no record is found
    EXPECT_EQ(primero, QString());
}

// With no CONSULTAS.QMF at all, the list becomes "*" and the first column empty, and the lookup
// does not create the file.
TEST(ConsultasQmf, MissingFileGivesStar)
{
    Carpeta c;
    QString lista, primero = QStringLiteral("x");
    ObtenerCamposConsulta(QStringLiteral("VT_CLIENTES"), lista, primero);
    EXPECT_EQ(lista, QStringLiteral("*"));
    EXPECT_TRUE(primero.isEmpty());
    EXPECT_FALSE(QFile::exists(c.qmf()));
}

// aBytes cuts the 120-character name to 100 and the 601-character field list to 500 (the pipe plus
// 499 Cs). The table name takes one byte per character, Ñ as 0xD1 and Ú as 0xDA as in Latin-1,
// followed by blanks. Reading the bytes back with desdeBytes and tablaLimpia returns the accented
// name unchanged.
TEST(ConsultasQmf, LongFieldsAreCut)
{
    RegistroConsulta r;
    r.NombreConsulta = QString(120, QLatin1Char('N'));
    r.CamposConsulta = QStringLiteral("|") + QString(600, QLatin1Char('C'));
    r.TablaConsulta = QStringLiteral("ÑANDÚ");
    const QByteArray b = r.aBytes();
    ASSERT_EQ(b.size(), kLargoRegistro);
    EXPECT_EQ(b.mid(0, 100), QByteArray(100, 'N'));
    EXPECT_EQ(b.mid(100, 6),
              QByteArray("\xd1"
                         "AND\xda"
                         " "));
    EXPECT_EQ(b.mid(200, 500), QByteArray("|") + QByteArray(499, 'C'));
    EXPECT_EQ(b.right(2), QByteArray("\r\n"));
    EXPECT_EQ(RegistroConsulta::desdeBytes(b).tablaLimpia(), QStringLiteral("ÑANDÚ"));
}

// The V_MV_TROPA default appends one record, growing the file from 11 × 1202 to 12 × 1202 bytes.
// It also writes that view's column widths to CONSULTASLEN.QMF as the quoted key, a comma and the
// quoted pipe-separated widths, ending in CRLF. Any other name adds nothing.
TEST(ConsultasQmf, TropaDefaultsAppendRecordAndWidths)
{
    Carpeta c;
    CrearConsultasPredeterminadas();
    AgregarConsultaPredeterminada(QStringLiteral("V_MV_TROPA"));
    AgregarConsultaPredeterminada(QStringLiteral("V_TA_OTRA")); // nothing for other names
    const QByteArray todo = testsupport::readAll(c.qmf());
    ASSERT_EQ(todo.size(), 12 * kLargoRegistro);
    EXPECT_EQ(todo.mid(11 * kLargoRegistro),
              registro("TROPA", "V_MV_TROPA", "|FechaDte|Dte|IdTropa|Patente|Chofer|NroGuia|CuitVendedor|"));
    EXPECT_EQ(testsupport::readAll(c.carpeta.file(QStringLiteral("CONSULTASLEN.QMF"))),
              QByteArray("\"V_MV_TROPA\",\"1529.188|1575.081|1139.384|1304.258|3058.377|2908.234|1933.724|\"\r\n"));
    QString lista, primero;
    // The appended record is found by its lower-case name, and its first column is FechaDte.
    ObtenerCamposConsulta(QStringLiteral("v_mv_tropa"), lista, primero);
    EXPECT_EQ(primero, QStringLiteral("FechaDte"));
}

// Saving widths removes every line whose key matches without regard to case, here both VT_CLIENTES
// and vt_clientes. The other lines keep their order, and the new line goes last with the key as
// the caller wrote it.
TEST(ConsultasQmf, WidthsRewriteKeepsOneLinePerKey)
{
    Carpeta c;
    const QString len = c.carpeta.file(QStringLiteral("CONSULTASLEN.QMF"));
    testsupport::writeAll(
        len, "\"VT_CLIENTES\",\"1|2|\"\r\n\"MA_CUENTAS\",\"3|\"\r\n\"vt_clientes\",\"4|\"\r\n\"OTRA\",\"5|\"\r\n");
    EXPECT_TRUE(GrabarAnchosConsulta(QStringLiteral("VT_Clientes"), QStringLiteral("100.5|200|")));
    EXPECT_EQ(testsupport::readAll(len),
              QByteArray("\"MA_CUENTAS\",\"3|\"\r\n\"OTRA\",\"5|\"\r\n\"VT_Clientes\",\"100.5|200|\"\r\n"));
    // No CONSULTASLEN.AUX may remain in the folder after a successful rewrite.
    EXPECT_FALSE(QFile::exists(c.carpeta.file(QStringLiteral("CONSULTASLEN.AUX"))));
    // Reading back also ignores case and splits the pipe list into the numbers 100.5 and 200.
    const QList<double> anchos = LeerAnchosConsulta(QStringLiteral("vt_clientes"));
    EXPECT_EQ(anchos, (QList<double>{100.5, 200}));
}

TEST(ConsultasQmf, FailedWidthsRewriteLosesNothing)
{
    Carpeta c;
    // the program folder on a disk that is full: the new file cannot be written
    testsupport::DiscoPequeno disco(64 * 1024);
    // Where a small disk can't be made, the case is skipped, and why() gives the reason.
    if (!disco.ok())
        GTEST_SKIP() << disco.why().toStdString();
    testsupport::Gancho carpeta(&platform::setProgramFolder, disco.path(), c.carpeta.path());
    const QString len = disco.file(QStringLiteral("CONSULTASLEN.QMF"));
    const QByteArray antes = "\"MA_CUENTAS\",\"3|\"\r\n";
    testsupport::writeAll(len, antes);
    // The disk is filled after the old widths file is written, so a 60000-character widths line
    // cannot fit. GrabarAnchosConsulta must then return false and leave the old file byte for byte
    // the same.
    ASSERT_TRUE(disco.llenar());
    EXPECT_FALSE(GrabarAnchosConsulta(QStringLiteral("MA_CUENTAS"), QString(60000, QLatin1Char('9'))));
    EXPECT_EQ(testsupport::readAll(len), antes);
}

// With no widths file present, the first save creates it holding just the new line.
TEST(ConsultasQmf, WidthsFileCreatedWhenMissing)
{
    Carpeta c;
    EXPECT_TRUE(GrabarAnchosConsulta(QStringLiteral("MA_CUENTAS"), QStringLiteral("1.5|")));
    EXPECT_EQ(testsupport::readAll(c.carpeta.file(QStringLiteral("CONSULTASLEN.QMF"))),
              QByteArray("\"MA_CUENTAS\",\"1.5|\"\r\n"));
}
