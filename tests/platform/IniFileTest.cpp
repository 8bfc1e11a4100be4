#include <gtest/gtest.h>

#include "IniFile.h"
#include "TestSupport.h"
#include "TextCodec1252.h"

#include <QFile>

using namespace platform;

namespace {
const QString kFixture = QStringLiteral(RP_TEST_DATA_DIR "/TQ300xm.ini");

struct ReadCase {
    const char *name;
    QString section, key, def, expected;
};
} // namespace

TEST(IniFile, ReadsWithPrivateProfileRules)
{
    const QString longValue = [] {
        QString s;
        for (int i = 0; i < 1100; ++i)
            s.append(QChar('A' + i % 26));
        return s.left(1023);
    }();
    const std::vector<ReadCase> cases = {
        {"plain", "General", "Servidor", "x", "LOCAL"},
        {"section and key case", "GENERAL", "dbname", "x", "CORVIX_DEMO"},
        {"blanks around key and value", "General", "DbName", "", "CORVIX_DEMO"},
        {"empty value is not the default", "General", "Vacia", "def", ""},
        {"double quotes removed", "General", "Comillas", "", "  con blancos  "},
        {"apostrophes removed", "General", "Apostrofes", "", "texto"},
        {"missing key gives default", "General", "NoExiste", "por defecto", "por defecto"},
        {"default loses trailing blanks", "General", "NoExiste", "  def  ", "  def"},
        {"commented key is missing", "General", "Comentada", "d", "d"},
        {"line without = is no key", "General", "SinIgual", "d", "d"},
        {"first of two keys wins", "General", "Servidor", "", "LOCAL"},
        {"Windows-1252 text", "General", "Font", "", QString::fromUtf8("Año Señal")},
        {"section with |", "pc-caja1|admin", "FontSize", "", "9"},
        {"missing section", "Otra", "FontSize", "12", "12"},
        {"key before any section is in none", "", "Huerfana", "d", "d"},
        {"repeated section: the first one only", "General", "Extra", "d", "d"},
        {"long value cut at 1023", "Largo", "Valor", "", longValue},
    };
    for (const ReadCase &c : cases)
        EXPECT_EQ(iniRead(kFixture, c.section, c.key, c.def), c.expected) << c.name;
}

TEST(IniFile, MissingFileGivesDefaultAndLongDefaultIsCut)
{
    EXPECT_EQ(iniRead("/nonexistent/x.ini", "General", "Servidor", "LOCAL"), "LOCAL");
    EXPECT_EQ(iniRead("/nonexistent/x.ini", "General", "Servidor", QString(1500, 'z')).size(), kIniMaxValue);
}

TEST(IniFile, BareNameIsFoundInProgramFolderWithoutCase)
{
    testsupport::TempProgramFolder folder(false);
    ASSERT_TRUE(QFile::copy(kFixture, folder.file("tq300XM.INI")));
    EXPECT_EQ(iniRead("TQ300xm.INI", "PC-CAJA1|ADMIN", "FlatToolbars", "0"), "1");
    EXPECT_EQ(iniPath("TQ300xm.INI"), folder.file("tq300XM.INI"));
}

TEST(IniFile, WritesKeysInPlaceAndAddsSections)
{
    testsupport::TempProgramFolder folder(false);
    const QString path = folder.file("prueba.ini");
    ASSERT_TRUE(testsupport::writeAll(path, "[General]\r\nServidor=LOCAL\r\nUsuario=ADMIN\r\n\r\n[Otra]\r\nA=1\r\n"));
    EXPECT_TRUE(iniWrite(path, "general", "SERVIDOR", "CENTRAL"));
    EXPECT_TRUE(iniWrite(path, "General", "Clave", QString::fromUtf8("Ñandú\r\nsegunda")));
    EXPECT_TRUE(iniWrite(path, "HOST|USER", "Font", "Arial"));
    EXPECT_EQ(testsupport::readAll(path),
              QByteArray("[General]\r\nSERVIDOR=CENTRAL\r\nUsuario=ADMIN\r\nClave=\xD1"
                         "and\xFA segunda\r\n\r\n"
                         "[Otra]\r\nA=1\r\n\r\n[HOST|USER]\r\nFont=Arial\r\n"));
    EXPECT_EQ(iniRead(path, "host|user", "font", ""), "Arial");
}

TEST(IniFile, WriteCreatesMissingFileAndFailsOnUnwritablePath)
{
    testsupport::TempProgramFolder folder(false);
    EXPECT_TRUE(iniWrite(folder.file("nuevo.ini"), "S", "K", "V"));
    EXPECT_EQ(testsupport::readAll(folder.file("nuevo.ini")), QByteArray("[S]\r\nK=V\r\n"));
    EXPECT_FALSE(iniWrite(folder.file("no/existe/nuevo.ini"), "S", "K", "V"));
    EXPECT_FALSE(iniWrite(folder.file("nuevo.ini"), " ", "K", "V"));
    EXPECT_FALSE(iniWrite(folder.file("nuevo.ini"), "S", "", "V"));
    EXPECT_EQ(testsupport::readAll(folder.file("nuevo.ini")), QByteArray("[S]\r\nK=V\r\n"));
}

TEST(IniFile, ListsSectionsAndKeys)
{
    IniFile ini(kFixture);
    EXPECT_EQ(ini.sections(), (QStringList{"General", "PC-CAJA1|ADMIN", "Largo"}));
    EXPECT_EQ(ini.keys("pc-caja1|admin"), (QStringList{"FlatToolbars", "FontSize"}));
    EXPECT_TRUE(ini.hasKey("GENERAL", "vacia"));
    EXPECT_FALSE(ini.hasKey("General", "Extra"));
}

TEST(TextFile1252, ReadsEveryLineEndAndWritesCrLf)
{
    testsupport::TempProgramFolder folder(false);
    const QString path = folder.file("t.txt");
    ASSERT_TRUE(testsupport::writeAll(path, "uno\r\ndos\nTres \xF1\rcuatro"));
    bool ok = false;
    EXPECT_EQ(readLines1252(path, &ok), (QStringList{"uno", "dos", QString::fromUtf8("Tres ñ"), "cuatro"}));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(readLines1252(folder.file("falta.txt"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    ASSERT_TRUE(writeLines1252(path, {QString::fromUtf8("€1"), ""}));
    EXPECT_EQ(testsupport::readAll(path),
              QByteArray("\x80"
                         "1\r\n\r\n"));
    ASSERT_TRUE(appendLine1252(path, "x"));
    EXPECT_EQ(testsupport::readAll(path),
              QByteArray("\x80"
                         "1\r\n\r\nx\r\n"));
}

// A file as an editor may have saved it: the byte-order mark is no part of
// the first section's name, and UTF-8 text is read as such, with or without
// the mark; Windows-1252 text stays Windows-1252.
TEST(IniFile, ReadsTheFileHoweverItWasSaved)
{
    testsupport::TempProgramFolder folder(false);
    const QString path = folder.file("TQ300xm.INI");
    struct Caso {
        const char *name;
        QByteArray bytes;
    };
    const QByteArray body("[ANA_DEMOFontSize]\r\nFontSize=11\r\n[MU\xD1OZ]\r\nFont=Se\xF1"
                          "al\r\n");
    const QByteArray utf8("[ANA_DEMOFontSize]\r\nFontSize=11\r\n[MU\xC3\x91OZ]\r\nFont=Se\xC3\xB1"
                          "al\r\n");
    const std::vector<Caso> casos = {
        {"Windows-1252", body},
        {"UTF-8", utf8},
        {"UTF-8 with its mark", QByteArray("\xEF\xBB\xBF") + utf8},
        {"LF line ends and the mark", QByteArray("\xEF\xBB\xBF") + QByteArray(utf8).replace("\r\n", "\n")},
    };
    for (const Caso &c : casos) {
        ASSERT_TRUE(testsupport::writeAll(path, c.bytes));
        EXPECT_EQ(iniRead(path, "ana_demoFontSize", "FontSize", "9"), "11") << c.name;
        EXPECT_EQ(iniRead(path, QString::fromUtf8("MUÑOZ"), "Font", ""), QString::fromUtf8("Señal")) << c.name;
        EXPECT_EQ(IniFile(path).sections().first(), "ANA_DEMOFontSize") << c.name;
    }
    // a Windows-1252 text whose bytes are no UTF-8 is never read as UTF-8
    EXPECT_EQ(fromLegacyText("Se\xF1"
                             "al \xC3"),
              QString::fromUtf8("Señal Ã"));
    EXPECT_EQ(fromLegacyText("\xEF\xBB\xBF"), QString());
}

// Every value of a key that a section or the key written twice gives, in
// file order; the first one is still the one read.
TEST(IniFile, GivesEveryValueOfAKeyWrittenTwice)
{
    testsupport::TempProgramFolder folder(false);
    const QString path = folder.file("s.ini");
    ASSERT_TRUE(testsupport::writeAll(path,
                                      "[Seguridad]\r\nTraspasoClave=SI\r\nOtra=1\r\ntraspasoclave = NO\r\n"
                                      "[Otra]\r\nTraspasoClave=X\r\n[SEGURIDAD]\r\nTraspasoClave=\"quizas\"\r\n"));
    const IniFile ini(path);
    EXPECT_EQ(ini.values("seguridad", "TraspasoClave"), (QStringList{"SI", "NO", "quizas"}));
    EXPECT_EQ(ini.sectionCount("Seguridad"), 2);
    EXPECT_EQ(ini.sectionCount("Otra"), 1);
    EXPECT_EQ(ini.value("Seguridad", "TraspasoClave"), "SI");
    EXPECT_TRUE(ini.values("Seguridad", "Falta").isEmpty());
    EXPECT_TRUE(ini.values("Falta", "TraspasoClave").isEmpty());
    EXPECT_EQ(ini.sectionCount("Falta"), 0);
}
