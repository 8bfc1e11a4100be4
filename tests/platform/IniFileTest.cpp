#include <gtest/gtest.h>

#include "IniFile.h"
#include "TestSupport.h"
#include "TextCodec1252.h"

#include <QFile>
#include <QStringEncoder>

#include <functional>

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

namespace {

// Every section and key the program reads from its settings files (the
// shipped settings, the mail settings, the station's TQ300xm.INI), with a
// value each.
struct KeyRead {
    QString section, key, value;
};
const std::vector<KeyRead> &keysTheProgramReads()
{
    static const std::vector<KeyRead> keys = {
        {"Estadisticas", "Usuario", "AEED4F73C56433B32F9B9B44012A28"},
        {"Estadisticas", "Clave", "A5E0426BC16626A73F8D9557182030"},
        {"BaseDeDatos", "Usuario", "AED54D58F06400"},
        {"BaseDeDatos", "UserPassWord", "92FD7269E97017"},
        {"Seguridad", "TraspasoClave", "NO"},
        {"PuertosSerie", "COM1", "/dev/ttyS0"},
        {"Correo", "CuentaServidor", "smtp.ejemplo.com"},
        {"PC-CAJA1|ANA", "FlatToolbars", "0"},
        {"PC-CAJA1|ANABaseDeDatos", "Servidor", "LOCAL"},
        {"PC-CAJA1|ANABaseDeDatos", "DbName", "CORVIX_DEMO"},
        {"PC-CAJA1|ANABaseDeDatos", "Usuario", "AED54D58F06400"},
        {"PC-CAJA1|ANABaseDeDatos", "UserPassWord", "92FD7269E97017"},
        {"ANA_CORVIX_DEMOFont", "Font", QString::fromUtf8("Señal Sans")},
        {"ANA_CORVIX_DEMOFontSize", "FontSize", "11"},
        {"ANA_CORVIX_DEMOStyles", "Styles", "3"},
    };
    return keys;
}

// The file's lines; `section` and `key` shape each header and key line.
QStringList settingsLines(const std::function<QString(const QString &)> &section,
                          const std::function<QString(const QString &)> &key, const QString &atLineStart = {})
{
    QStringList lines{atLineStart + QString::fromUtf8("; ajustes de la estación (año)")};
    QString current;
    for (const KeyRead &k : keysTheProgramReads()) {
        if (k.section != current)
            lines << atLineStart + QLatin1Char('[') + section(k.section) + QLatin1Char(']');
        current = k.section;
        lines << atLineStart + key(k.key) + QLatin1Char('=') + k.value;
    }
    return lines;
}

QByteArray encoded(const QString &text, const char *encoding)
{
    const QByteArray e(encoding);
    if (e == "1252")
        return toWindows1252(text);
    if (e == "utf8")
        return text.toUtf8();
    if (e == "utf8-mark")
        return "\xEF\xBB\xBF" + text.toUtf8();
    QStringEncoder::Encoding order = e.contains("le") ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE;
    QStringEncoder enc(order, e.contains("mark") ? QStringEncoder::Flag::WriteBom : QStringEncoder::Flag::Default);
    return enc.encode(text);
}

} // namespace

// Every key the program reads, however the file was written: each encoding
// an editor saves (Windows-1252, UTF-8 with and without its mark, UTF-16
// both ways with and without its mark), each line end, and what the eye does
// not see (marks, zero-width characters and joiners, word joiners, soft
// hyphens, direction marks, no-break and typographic spaces) at line starts,
// around and inside section names and keys and around values; a file joined
// from marked pieces; a section and every key written twice (the first
// value is read, both are listed).
TEST(IniFile, EveryKeyTheProgramReadsIsReadHoweverTheFileIsWritten)
{
    testsupport::TempProgramFolder folder(false);
    const QString path = folder.file("ajustes.ini");
    const auto same = [](const QString &s) { return s; };
    const QList<QChar> invisibles{QChar(0xFEFF), QChar(0x200B), QChar(0x200C), QChar(0x200D),
                                  QChar(0x2060), QChar(0x00AD), QChar(0x200E), QChar(0x00A0),
                                  QChar(0x2003), QChar(0x3000), QChar(0x202F), QLatin1Char('\t')};
    struct Case {
        QString name;
        QByteArray bytes;
    };
    std::vector<Case> cases;
    const QString plain = settingsLines(same, same).join("\r\n") + "\r\n";
    for (const char *encoding : {"1252", "utf8", "utf8-mark", "utf16le-mark", "utf16be-mark", "utf16le", "utf16be"})
        for (const char *eol : {"\r\n", "\n", "\r"})
            cases.push_back({QString("%1 with %2").arg(encoding, QByteArray(eol).toPercentEncoding()),
                             encoded(QString(plain).replace("\r\n", eol), encoding)});
    for (const QChar c : invisibles) {
        const QString x(c);
        const QString hex = QString::number(c.unicode(), 16);
        const auto inside = [x](const QString &s) { return s.left(2) + x + s.mid(2); };
        const auto around = [x](const QString &s) { return x + s + x; };
        cases.push_back({"at every line start U+" + hex, settingsLines(same, same, x).join("\r\n").toUtf8()});
        cases.push_back({"around names U+" + hex, settingsLines(around, around).join("\r\n").toUtf8()});
        if (!c.isSpace()) // a blank inside a name is part of the name
            cases.push_back({"inside names U+" + hex, settingsLines(inside, inside).join("\r\n").toUtf8()});
        cases.push_back(
            {"around names U+" + hex + " UTF-16",
             encoded(settingsLines(around, c.isSpace() ? std::function<QString(const QString &)>(around) : inside)
                         .join("\r\n"),
                     "utf16le-mark")});
    }
    // what "cat" or "copy /b" of marked files gives: each piece with its mark
    const QStringList lines = settingsLines(same, same);
    const qsizetype half = lines.size() / 2;
    cases.push_back({"joined from marked pieces",
                     "\xEF\xBB\xBF" + toWindows1252(lines.mid(0, half).join("\r\n")) + "\r\n\xEF\xBB\xBF"
                         + lines.mid(half).join("\r\n").toUtf8()});
    cases.push_back({"written twice", (plain + plain.toUpper().replace("=", "=OTRO")).toUtf8()});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ASSERT_TRUE(testsupport::writeAll(path, c.bytes));
        const IniFile ini(path);
        for (const KeyRead &k : keysTheProgramReads()) {
            EXPECT_EQ(ini.value(k.section, k.key, "falta"), k.value)
                << k.section.toStdString() << "/" << k.key.toStdString();
            EXPECT_EQ(iniRead(path, k.section, k.key, "falta"), k.value);
            EXPECT_EQ(ini.values(k.section, k.key).value(0), k.value);
        }
        EXPECT_TRUE(ini.strayMentions("Seguridad", "TraspasoClave").isEmpty())
            << ini.strayMentions("Seguridad", "TraspasoClave").join(" | ").toStdString();
        EXPECT_EQ(ini.sectionCount("Seguridad"), c.name == "written twice" ? 2 : 1);
    }
}

// A key the reader cannot place in a section of that name is named, so a
// switch can be read on its safe side; comments and the key in its place
// are not.
TEST(IniFile, NamesTheLinesAKeyCannotBePlacedFrom)
{
    testsupport::TempProgramFolder folder(false);
    const QString path = folder.file("s.ini");
    ASSERT_TRUE(testsupport::writeAll(path,
                                      "TraspasoClave=NO\r\n"
                                      "[Seguridad]\r\n; TraspasoClave=NO apaga el traspaso\r\n"
                                      "TraspasoClave=SI\r\nTraspasoClave NO\r\n"
                                      "[Otra]\r\ntraspasoclave=NO\r\n[Seguridad] TraspasoClave=NO\r\n"
                                      "[Seguridad]\r\nTraspaso\xE2\x80\x8B"
                                      "Clave=SI\r\nTraspasoClave2=NO\r\nTraspaso Clave=NO\r\n"));
    const IniFile ini(path);
    EXPECT_EQ(ini.strayMentions("Seguridad", "TraspasoClave"),
              (QStringList{"TraspasoClave=NO", "TraspasoClave NO", "traspasoclave=NO", "[Seguridad] TraspasoClave=NO",
                           "TraspasoClave2=NO", "Traspaso Clave=NO"}));
    EXPECT_EQ(ini.values("Seguridad", "TraspasoClave"), (QStringList{"SI", "SI"}));
}

// A file the program writes keeps no mark nor zero-width character: in
// Windows-1252 they would be written as "?" and become part of a name.
TEST(IniFile, WritingLeavesOutWhatWindows1252CannotHold)
{
    testsupport::TempProgramFolder folder(false);
    const QString path = folder.file("TQ300xm.INI");
    ASSERT_TRUE(testsupport::writeAll(path, "\xEF\xBB\xBF[\xE2\x80\x8BSeguridad]\r\nTraspasoClave=NO\r\n"));
    ASSERT_TRUE(iniWrite(path, "ANA_DEMOFontSize", "FontSize", "12"));
    EXPECT_EQ(testsupport::readAll(path),
              "[Seguridad]\r\nTraspasoClave=NO\r\n\r\n[ANA_DEMOFontSize]\r\nFontSize=12\r\n");
}
