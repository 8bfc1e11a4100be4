// Parts of the FTP client that need no server: error texts, paths and URLs,
// line ends, listing parsers, the listing collection, dates, texts, skins.
#include "TestSupport.h"

#include "FrmMsg.h"
#include "IniFile.h"
#include "FtpSupport.h"
#include "cDirList.h"
#include "cFTP.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QTimeZone>

using namespace ftpsupport;

namespace {

// errorText joins the context, " error code: ", the number and " Message: " and then the message,
// so each text a caller shows or logs is pinned here character for character; 12110 is the code
// whose message says another operation is already running on the session, the same text the
// refused calls during a transfer give.
TEST(FtpErrorText, ContextCodeAndMessage)
{
    EXPECT_EQ(errorText("RenameFTPFile", 12110, messageForCode(12110)),
              "RenameFTPFile error code: 12110 Message: Ya hay una operación en curso en esta sesión FTP.");
    // A code without text ends with " Message: ".
    EXPECT_EQ(errorText("FtpFindFirstFile", 6, messageForCode(6)), "FtpFindFirstFile error code: 6 Message: ");
    // codeForCurlResult turns libcurl's numbers into the class's own codes: 7 is libcurl's failed
    // connect, 56 its failure while receiving, and 6 its failed host lookup.
    EXPECT_EQ(codeForCurlResult(7), kErrCannotConnect); // CURLE_COULDNT_CONNECT
    EXPECT_EQ(codeForCurlResult(56), kErrConnectionAborted);
    EXPECT_EQ(codeForCurlResult(6), kErrNameNotResolved);
    // With several reply lines, replyCode takes the last one: "150 ok" followed by "550 ..." gives
    // 550. A 530 reply counts as an error, a 226 does not, and an empty reply is not one.
    EXPECT_EQ(replyCode("150 ok\r\n550 No such file.\r\n"), 550);
    EXPECT_TRUE(isErrorReply("530 Login incorrect.\r\n"));
    EXPECT_FALSE(isErrorReply("226 Transfer complete.\r\n"));
    EXPECT_FALSE(isErrorReply(""));
}

struct PathRow {
    const char *name;
    const char *cwd;
    const char *input;
    const char *resolved;
    const char *fileUrl;
};

class FtpPathRows : public ::testing::TestWithParam<PathRow> {};

TEST_P(FtpPathRows, ResolveAndEncodeAsOneSegmentEach)
{
    const PathRow r = GetParam();
    const QString abs = resolvePath(QString::fromUtf8(r.cwd), QString::fromUtf8(r.input));
    EXPECT_EQ(abs, QString::fromUtf8(r.resolved));
    // The first slash of every path goes into the URL as %2F, so the path is read from the
    // server's root and not from the folder the login starts in.
    EXPECT_EQ(fileUrl("127.0.0.1", 40021, abs.toUtf8()), QByteArray(r.fileUrl));
}

// The rows trace the resolver. From /x/y, "..//z/./w" climbs to /x, drops the empty and "."
// segments, and gives /x/z/w. ".." of "/" stays "/". Space, #, ?, % and ; are each percent-encoded
// so a name stays one segment and is never read as a fragment, query or ";type=" parameter. The ñ
// of "año" goes out as its UTF-8 bytes, %C3%B1.
INSTANTIATE_TEST_SUITE_P(
    Ftp, FtpPathRows,
    ::testing::Values(
        PathRow{"RelativeInRoot", "/", "a.txt", "/a.txt", "ftp://127.0.0.1:40021/%2Fa.txt"},
        PathRow{"RelativeInFolder", "/x/y", "a.txt", "/x/y/a.txt", "ftp://127.0.0.1:40021/%2Fx/y/a.txt"},
        PathRow{"Absolute", "/x", "/b/c", "/b/c", "ftp://127.0.0.1:40021/%2Fb/c"},
        PathRow{"ParentAndDoubleSlashes", "/x/y", "..//z/./w", "/x/z/w", "ftp://127.0.0.1:40021/%2Fx/z/w"},
        PathRow{"ParentOfRoot", "/", "..", "/", "ftp://127.0.0.1:40021/%2F"},
        PathRow{"UrlCharacters", "/", "a b#?%;.txt", "/a b#?%;.txt", "ftp://127.0.0.1:40021/%2Fa%20b%23%3F%25%3B.txt"},
        PathRow{"NonAscii", "/", "año", "/año", "ftp://127.0.0.1:40021/%2Fa%C3%B1o"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FtpPaths, FolderUrlsParentsAndForbiddenNames)
{
    // A folder URL ends in a slash, which marks the path as a folder, so the root gives "%2F/".
    // The parent of a first-level path is "/".
    EXPECT_EQ(folderUrl("h", 21, "/"), QByteArray("ftp://h:21/%2F/"));
    EXPECT_EQ(folderUrl("h", 21, "/a/b"), QByteArray("ftp://h:21/%2Fa/b/"));
    EXPECT_EQ(parentOf("/a/b"), "/a");
    EXPECT_EQ(parentOf("/a"), "/");
    EXPECT_EQ(leafOf("/a/b"), "b");
    // CR, LF and NUL are refused because they would end or split the FTP command a name is sent
    // in. Tab, space and # are allowed.
    EXPECT_TRUE(hasForbiddenChars("a\rb"));
    EXPECT_TRUE(hasForbiddenChars("a\nb"));
    EXPECT_TRUE(hasForbiddenChars(QStringLiteral("a") + QChar(0)));
    EXPECT_FALSE(hasForbiddenChars("a b\t#"));
}

TEST(FtpRemoteNames, RawPathsUseListedBytesElseTheServersCharset)
{
    // A fresh RemoteNames has listed nothing and no UTF8 announcement, so a typed name is encoded
    // in Windows-1252: ñ becomes F1 and € becomes 80. After setUtf8(true) the same ñ becomes C3
    // B1.
    RemoteNames names;
    // Typed names: Windows-1252 unless the server announced UTF8.
    EXPECT_EQ(names.rawPath(QStringLiteral("/año/€")), QByteArray("/a\xf1o/\x80"));
    EXPECT_EQ(names.rawPath("/"), QByteArray("/"));
    names.setUtf8(true);
    EXPECT_EQ(names.rawPath(QStringLiteral("/año")), QByteArray("/a\xc3\xb1o"));
    // Listed names go back as listed, segment by segment, whatever the charset.
    names.setUtf8(false);
    // remember stores the raw bytes listed for one name in one folder. rawPath looks each segment
    // up in the folder above it, so "año" and "Ñu" go out as listed. "más" was never listed and
    // falls back to Windows-1252 (á becomes E1), because UTF-8 was switched off again.
    names.remember("/", QStringLiteral("año"), "a\xc3\xb1o");
    names.remember(QStringLiteral("/año"), QStringLiteral("Ñu"), "\xd1u");
    EXPECT_EQ(names.rawPath(QStringLiteral("/año/Ñu/más")), QByteArray("/a\xc3\xb1o/\xd1u/m\xe1s"));
    // A name differing in case is another name.
    EXPECT_EQ(names.rawPath(QStringLiteral("/AÑO")), QByteArray("/A\xd1O"));
    // A folder removed or renamed forgets what was listed in it.
    names.forget(QStringLiteral("/año"));
    // After the forget, the first segment also falls back to Windows-1252 (F1 rather than C3 B1),
    // so forgetting a folder drops the listed bytes of its own name as well as of what was listed
    // inside it.
    EXPECT_EQ(names.rawPath(QStringLiteral("/año/Ñu")), QByteArray("/a\xf1o/\xd1u"));
    // fileUrl percent-encodes raw bytes as they are, so a Windows-1252 byte F1 becomes %F1 and is
    // not re-encoded as UTF-8.
    EXPECT_EQ(fileUrl("h", 21, "/a\xf1o/x y"), QByteArray("ftp://h:21/%2Fa%F1o/x%20y"));
}

TEST(FtpPaths, HostsInUrls)
{
    // An IPv6 literal is put in brackets, a literal already in brackets is not bracketed twice,
    // and the % of a zone id becomes %25 inside the brackets. A non-ASCII host name is converted
    // to its ASCII (punycode) form.
    const struct {
        const char *host;
        const char *url;
    } rows[] = {
        {"ftp.example.com", "ftp://ftp.example.com:21/%2Fa"},
        {"127.0.0.1", "ftp://127.0.0.1:21/%2Fa"},
        {"::1", "ftp://[::1]:21/%2Fa"},
        {"[::1]", "ftp://[::1]:21/%2Fa"},
        {"fe80::1%eth0", "ftp://[fe80::1%25eth0]:21/%2Fa"},
        {"café.example", "ftp://xn--caf-dma.example:21/%2Fa"},
    };
    // The host is streamed with each failure, so a failing row shows which host it was.
    for (const auto &r : rows)
        EXPECT_EQ(fileUrl(QString::fromUtf8(r.host), 21, "/a"), QByteArray(r.url)) << r.host;
}

// Two entries of one folder whose names read alike: each is shown with the
// encoding of its bytes and reached by that name; the name both read as
// stands for two entries until a listing shows only one.
TEST(FtpRemoteNames, EntriesThatReadAlikeAreToldApart)
{
    const QDate today(2024, 6, 1);
    // These lines are in MLSD form. The first two names are different bytes that both decode to
    // "café.txt", so each shown name gets the encoding of its bytes appended, while decodedName
    // keeps the plain text. "otro.txt" has no twin and keeps its plain name.
    QVector<RemoteEntry> entries = parseListing("type=file;size=10; caf\xc3\xa9.txt\r\n"
                                                "type=file;size=18; caf\xe9.txt\r\n"
                                                "type=file;size=1; otro.txt\r\n",
                                                true, today);
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0].name, QStringLiteral("café.txt (UTF-8)"));
    EXPECT_EQ(entries[1].name, QStringLiteral("café.txt (Windows-1252)"));
    EXPECT_EQ(entries[0].decodedName, QStringLiteral("café.txt"));
    EXPECT_EQ(entries[1].decodedName, QStringLiteral("café.txt"));
    EXPECT_EQ(entries[2].name, QStringLiteral("otro.txt"));

    RemoteNames names;
    // rememberListing maps each suffixed shown name to its own bytes. The plain name "café.txt" is
    // marked ambiguous in /d only, for itself and for any path below it; another folder such as /e
    // is not affected.
    names.rememberListing(QStringLiteral("/d"), entries);
    EXPECT_EQ(names.rawPath(QStringLiteral("/d/café.txt (UTF-8)")), QByteArray("/d/caf\xc3\xa9.txt"));
    EXPECT_EQ(names.rawPath(QStringLiteral("/d/café.txt (Windows-1252)")), QByteArray("/d/caf\xe9.txt"));
    EXPECT_TRUE(names.isAmbiguous(QStringLiteral("/d/café.txt")));
    EXPECT_TRUE(names.isAmbiguous(QStringLiteral("/d/café.txt/below")));
    EXPECT_FALSE(names.isAmbiguous(QStringLiteral("/d/otro.txt")));
    EXPECT_FALSE(names.isAmbiguous(QStringLiteral("/e/café.txt")));
    // The folder listed again with one of them: its plain name is that entry.
    names.rememberListing(QStringLiteral("/d"), parseListing("type=file;size=18; caf\xe9.txt\r\n", true, today));
    EXPECT_FALSE(names.isAmbiguous(QStringLiteral("/d/café.txt")));
    EXPECT_EQ(names.rawPath(QStringLiteral("/d/café.txt")), QByteArray("/d/caf\xe9.txt"));
    EXPECT_EQ(names.rawPath(QStringLiteral("/d/otro.txt")), QByteArray("/d/otro.txt"));
    // A name shown that the listing holds twice with other bytes.
    RemoteEntry literal;
    literal.name = literal.decodedName = QStringLiteral("café.txt (UTF-8)");
    literal.rawName = "caf\xc3\xa9.txt (UTF-8)";
    entries.append(literal);
    names.rememberListing(QStringLiteral("/d"), entries);
    EXPECT_TRUE(names.isAmbiguous(QStringLiteral("/d/café.txt (UTF-8)")));
    names.forget(QStringLiteral("/d/café.txt (UTF-8)"));
    EXPECT_FALSE(names.isAmbiguous(QStringLiteral("/d/café.txt (UTF-8)")));
}

TEST(FtpAscii, LineEndsAcrossChunkBoundaries)
{
    AsciiDecoder dec;
    // The decoder holds a CR that ends a chunk until it sees the next byte. In "a\r" + "\n" the
    // pair becomes one LF. In "b\r\r\n" the first CR is followed by a CR, so it is kept, and the
    // CR LF after it becomes LF. The final "c\r" has no next byte, and finish() emits the held CR
    // unchanged, giving "a\nb\r\nc\r".
    QByteArray out = dec.feed("a\r", 2);
    out += dec.feed("\nb\r\r\n", 5);
    out += dec.feed("c\r", 2);
    out += dec.finish();
    EXPECT_EQ(out, QByteArray("a\nb\r\nc\r"));

    AsciiEncoder enc;
    // The encoder turns each lone LF into CR LF. The CR LF split as "b\r" | "\n" still comes out
    // as one CR LF and is not doubled, so "a\nb\r" + "\nc\n" gives "a\r\nb\r\nc\r\n".
    QByteArray wire = enc.feed("a\nb\r", 4);
    wire += enc.feed("\nc\n", 3);
    EXPECT_EQ(wire, QByteArray("a\r\nb\r\nc\r\n"));
}

// mlsd picks the MLSD parser or the LIST parser; ok says whether the line yields an entry at all;
// modifiedUtc is compared only when it is not empty.
struct ListRow {
    const char *name;
    const char *line;
    bool mlsd;
    bool ok;
    const char *entryName;
    bool dir;
    qint64 size;
    const char *modifiedUtc; // "yyyy-MM-dd HH:mm" or ""
};

class FtpListingLines : public ::testing::TestWithParam<ListRow> {};

TEST_P(FtpListingLines, ParsesOneLine)
{
    const ListRow r = GetParam();
    // The fixed day decides the year of a Unix line that shows no year. "Mar 05 14:07" is not
    // after 2026-06-15, so it falls in 2026. "Dec 31" of 2026 would be after that day, so it falls
    // in 2025.
    const QDate today(2026, 6, 15);
    const auto e = r.mlsd ? parseMlsdLine(r.line) : parseListLine(r.line, today);
    ASSERT_EQ(e.has_value(), r.ok);
    if (!r.ok)
        return;
    EXPECT_EQ(e->name, QString::fromUtf8(r.entryName));
    EXPECT_EQ(e->isDirectory, r.dir);
    EXPECT_EQ(e->size, r.size);
    if (*r.modifiedUtc) {
        EXPECT_EQ(e->modified.toUTC().toString("yyyy-MM-dd HH:mm"), QString::fromLatin1(r.modifiedUtc));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Ftp, FtpListingLines,
    ::testing::Values(ListRow{"MlsdFile", "type=file;size=1234;modify=20240102030405;perm=radfw; informe 1.txt\r\n",
                              true, true, "informe 1.txt", false, 1234, "2024-01-02 03:04"},
                      ListRow{"MlsdDir", "type=dir;modify=20240102030405;perm=flcdmpe; carpeta", true, true, "carpeta",
                              true, 0, "2024-01-02 03:04"},
                      ListRow{"MlsdBigFile", "type=file;size=5000000000; grande.iso", true, true, "grande.iso", false,
                              5000000000LL, ""},
                      ListRow{"MlsdCurrentDir", "type=cdir;modify=20240102030405; .", true, false, "", false, 0, ""},
                      ListRow{"MlsdNameWithSemicolon", "Type=file;Size=3; a;b c", true, true, "a;b c", false, 3, ""},
                      ListRow{"UnixFileThisYear", "-rw-r--r--   1 owner group        600 Mar 05 14:07 dos  blancos.txt",
                              false, true, "dos  blancos.txt", false, 600, "2026-03-05 14:07"},
                      ListRow{"UnixFileLastYear", "-rw-r--r-- 1 o g 9 Dec 31 23:59 fin.txt", false, true, "fin.txt",
                              false, 9, "2025-12-31 23:59"},
                      ListRow{"UnixFileWithYear", "-rw-r--r-- 1 o g 3000000000 Jan 02  2020 viejo.bin", false, true,
                              "viejo.bin", false, 3000000000LL, "2020-01-02 00:00"},
                      ListRow{"UnixDir", "drwxr-xr-x 2 o g 4096 Jan 02  2020 sub", false, true, "sub", true, 0, ""},
                      ListRow{"UnixLink", "lrwxrwxrwx 1 o g 4 Jan 02  2020 enlace -> destino", false, true, "enlace",
                              false, 4, ""},
                      ListRow{"UnixTotalLine", "total 12", false, false, "", false, 0, ""},
                      ListRow{"DosFile", "01-02-24  03:04PM              1234 informe.txt", false, true, "informe.txt",
                              false, 1234, "2024-01-02 15:04"},
                      ListRow{"DosDir", "01-02-24  03:04AM       <DIR>          Carpeta Nueva", false, true,
                              "Carpeta Nueva", true, 0, "2024-01-02 03:04"},
                      ListRow{"Utf8Name", "type=file;size=1; a\xc3\xb1o.txt", true, true, "año.txt", false, 1, ""},
                      ListRow{"Windows1252Name", "type=file;size=1; a\xf1o.txt", true, true, "año.txt", false, 1, ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FtpListing, PatternsAndAttributeWords)
{
    // "*.*" also matches a name with no dot. Matching ignores case, and a pattern must cover the
    // whole name, so "*.txt" fails on ".bak". ? stands for exactly one character, and brackets are
    // taken literally.
    EXPECT_TRUE(matchesPattern("sin_punto", "*.*"));
    EXPECT_TRUE(matchesPattern("A.TXT", "*.txt"));
    EXPECT_FALSE(matchesPattern("a.txt.bak", "*.txt"));
    EXPECT_TRUE(matchesPattern("a1.txt", "a?.TXT"));
    EXPECT_TRUE(matchesPattern("[x].txt", "[x]*"));
    // The attribute words are the Windows file attribute values: a folder gives 0x10, a plain file
    // 0x80, and a read-only file 0x1 alone, without 0x80.
    RemoteEntry dir;
    dir.isDirectory = true;
    EXPECT_EQ(attributesOf(dir), 0x10u);
    RemoteEntry file;
    EXPECT_EQ(attributesOf(file), 0x80u);
    file.readOnly = true;
    EXPECT_EQ(attributesOf(file), 0x1u);
}

TEST(FtpDirList, AttributeWordsBecomeFlags)
{
    cDirList list;
    // The first argument is the attribute word and items are numbered from 1. 0x21 sets ReadOnly
    // (0x1) and Archive (0x20). 0x8 sets none of the flags read here. 0x1FFF sets every one of
    // them.
    ASSERT_TRUE(list.Add(0x10, 0, 0, 0, 0, "d"));
    ASSERT_TRUE(list.Add(0x21, 0, 0, 0, 5, "ra"));
    ASSERT_TRUE(list.Add(0x8, 0, 0, 0, 0, "none"));
    ASSERT_TRUE(list.Add(0x1FFF, 0, 0, 0, 0, "all"));
    const auto d = list.Item(1);
    EXPECT_TRUE(d->Directory);
    EXPECT_FALSE(d->ReadOnly || d->Hidden || d->System || d->Archive || d->Normal || d->Temporary || d->Compressed
                 || d->Offline);
    EXPECT_TRUE(list.Item(2)->ReadOnly && list.Item(2)->Archive);
    EXPECT_FALSE(list.Item(2)->Directory);
    const auto n = list.Item(3);
    EXPECT_FALSE(n->ReadOnly || n->Hidden || n->System || n->Directory || n->Archive || n->Normal || n->Temporary
                 || n->Compressed || n->Offline);
    const auto a = list.Item(4);
    EXPECT_TRUE(a->ReadOnly && a->Hidden && a->System && a->Directory && a->Archive && a->Normal && a->Temporary
                && a->Compressed && a->Offline);
}

TEST(FtpDirList, KeysOrderClearAndSharedEntries)
{
    cDirList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.begin(), list.end());
    // Add's arguments are the attributes, two values not read here, the last write time (3) and
    // the size (10). These are the values checked after Clear below.
    ASSERT_TRUE(list.Add(0x80, 1, 2, 3, 10, "a.txt"));
    // Names that differ only in case are both kept; the exact name is unique.
    ASSERT_TRUE(list.Add(0x80, 1, 2, 3, 20, "A.TXT"));
    EXPECT_FALSE(list.Add(0x80, 1, 2, 3, 30, "a.txt"));
    ASSERT_EQ(list.Count(), 2);
    // The same name with the same bytes is the same entry; with other bytes another one.
    cDirList raw;
    // The seventh argument is the raw name. An entry is a duplicate only when both the name and
    // the raw bytes repeat.
    ASSERT_TRUE(raw.Add(0x80, 1, 2, 3, 10, "n", "n"));
    EXPECT_FALSE(raw.Add(0x80, 1, 2, 3, 10, "n", "n"));
    EXPECT_TRUE(raw.Add(0x80, 1, 2, 3, 10, "n", "N"));
    EXPECT_EQ(raw.Count(), 2);
    // Item(name) prefers an exact match. "A.TXT" finds the second entry (size 20), while "A.txt",
    // which has no exact match, finds the first one added. An index outside 1..Count throws
    // std::out_of_range.
    EXPECT_EQ(list.Item(1), list.Item("a.txt"));
    EXPECT_EQ(list.Item("A.TXT")->FileSize, 20);
    EXPECT_EQ(list.Item("A.txt"), list.Item(1));
    EXPECT_EQ(list.Item("b"), nullptr);
    EXPECT_THROW(list.Item(0), std::out_of_range);
    EXPECT_THROW(list.Item(3), std::out_of_range);
    QStringList names;
    // Iteration follows the order of Add.
    for (const auto &e : list)
        names << e->Filename;
    EXPECT_EQ(names, QStringList({"a.txt", "A.TXT"}));
    const auto kept = list.Item(1);
    // Clear only empties the list: an entry taken out before it stays alive and keeps its values.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(kept->Filename, "a.txt");
    EXPECT_DOUBLE_EQ(kept->LastWriteTime, 3);
}

TEST(FtpDates, FileTimeToDateGivesLocalDateValues)
{
    // The zone is set to UTC so the local date values below do not depend on the machine's zone.
    qputenv("TZ", "UTC");
    tzset();
    // The date value counts days from 1899-12-30: 2000-01-01 is day 36526, and noon adds .5.
    // 432000000000 ticks of 100 ns are 43200 s, or 12 hours, so subtracting them lands on
    // midnight, 36526.0. Day 0 is 1899-12-30 at 00:00.
    const quint64 noon = toFileTime(QDateTime(QDate(2000, 1, 1), QTime(12, 0), QTimeZone::utc()));
    EXPECT_DOUBLE_EQ(FileTimeToDate(noon), 36526.5);
    EXPECT_DOUBLE_EQ(FileTimeToDate(noon - 432000000000ULL), 36526.0);
    EXPECT_EQ(DateValueToDateTime(36526.5), QDateTime(QDate(2000, 1, 1), QTime(12, 0)));
    EXPECT_EQ(DateValueToDateTime(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

struct MbRow {
    const char *name;
    const char *locale;
    qint64 sum;
    qint64 size;
    const char *text;
};

class FtpMegabytes : public ::testing::TestWithParam<MbRow> {};

TEST_P(FtpMegabytes, TextOfMuestraMB)
{
    const MbRow r = GetParam();
    // MuestraMB divides both byte counts by 1048576 and writes them with two decimals in the
    // default locale, with no 0 before the decimal sign. 1572864 gives 1.50 and 524288 gives .50.
    // 255 bytes give ,00 in es_AR. 3221225472 and 4294967296 give 3072 and 4096, grouped with "."
    // in es_AR.
    QLocale::setDefault(QLocale(QString::fromLatin1(r.locale)));
    EXPECT_EQ(cFTP::MuestraMB(r.sum, r.size), QString::fromUtf8(r.text));
}

INSTANTIATE_TEST_SUITE_P(
    Ftp, FtpMegabytes,
    ::testing::Values(MbRow{"PointSeparator", "C", 1572864, 10485760, "1.50 de 10.00 MB"},
                      MbRow{"BelowOne", "C", 524288, 0, ".50 de .00 MB"}, MbRow{"Zero", "C", 0, 0, ".00 de .00 MB"},
                      MbRow{"Spanish", "es_AR", 1572864, 10485760, "1,50 de 10,00 MB"},
                      MbRow{"SpanishBelowOne", "es_AR", 255, 600, ",00 de ,00 MB"},
                      MbRow{"SpanishThousands", "es_AR", 3221225472LL, 4294967296LL, "3.072,00 de 4.096,00 MB"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FtpTexts, ElapsedSecondsUseTheRegionalFormat)
{
    // Unlike MuestraMB, secondsText keeps the 0 before the decimal sign ("0,50") and groups
    // thousands ("1.234,50").
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Argentina));
    EXPECT_EQ(secondsText(1234.5), "1.234,50");
    EXPECT_EQ(secondsText(0.5), "0,50");
}

struct SkinRow {
    const char *name;
    const char *style;
    const char *skin;
    const char *ini;
};

class FtpSkins : public ::testing::TestWithParam<SkinRow> {};

TEST_P(FtpSkins, StyleNumberChoosesTheSkin)
{
    const SkinRow r = GetParam();
    // The temporary program folder is where the skin paths are expected to point, under its
    // "Styles" folder.
    testsupport::TempProgramFolder folder(false);
    // The style text is rounded to a number: 2.5 rounds to even, 2 (Luna), and 3.6 rounds up to
    // the iTunes skin, which alone also names an ini file. 0, 7 and a text that is not a number
    // all give Office2007.
    const SkinChoice c = skinForStyle(QString::fromLatin1(r.style));
    EXPECT_EQ(c.skin, folder.path() + "/Styles/" + r.skin);
    EXPECT_EQ(c.iniName, QString::fromLatin1(r.ini));
}

INSTANTIATE_TEST_SUITE_P(Ftp, FtpSkins,
                         ::testing::Values(SkinRow{"Vista", "1", "Vista.cjstyles", ""},
                                           SkinRow{"Luna", "2", "WinXP.Luna.cjstyles", ""},
                                           SkinRow{"Royale", "3", "WinXP.Royale.cjstyles", ""},
                                           SkinRow{"HalfRoundsToEven", "2.5", "WinXP.Luna.cjstyles", ""},
                                           SkinRow{"RoundsUpToITunes", "3.6", "iTunes", "Normalitunes.ini"},
                                           SkinRow{"Seven", "7", "Office2007.cjstyles", ""},
                                           SkinRow{"ZeroIsOffice", "0", "Office2007.cjstyles", ""},
                                           SkinRow{"NotANumber", "abc", "Office2007.cjstyles", ""}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(FtpProgressWindows, FirstTouchLoadsWithoutShowingAndReadsTheStation)
{
    // Loaded here for the first time, whatever ran before; not kept with
    // this test's station style for the tests after it.
    descargarVentanasDeProgreso();
    testsupport::AlSalir descargar([] { descargarVentanasDeProgreso(); });
    testsupport::TempProgramFolder folder(false);
    testsupport::VariableDeEntorno usuario("USERNAME", "caja1");
    // The user "caja1" and the database name "empresa" make up the "CAJA1_EMPRESA" prefix of the
    // ini keys written below. The Gancho replaces the name source until restaurar() or the end of
    // the scope.
    testsupport::Gancho nombreBase(&setStyleDatabaseNameSource, [] { return QStringLiteral("empresa"); });
    ASSERT_TRUE(platform::iniWrite("TQ300xm.INI", "CAJA1_EMPRESAStyles", "Styles", "2"));
    ASSERT_TRUE(platform::iniWrite("TQ300xm.INI", "CAJA1_EMPRESAFont", "Font", "DejaVu Sans"));
    ASSERT_TRUE(platform::iniWrite("TQ300xm.INI", "CAJA1_EMPRESAFontSize", "FontSize", "11"));
    EXPECT_FALSE(FrmMsg::isLoaded());
    // Reaching the bar through instance() is the first use of the window: it loads, reads the
    // station's style, font and size, and stays hidden.
    setBarValue(FrmMsg::instance()->pb, 10);
    FrmMsg *w = FrmMsg::instance();
    EXPECT_TRUE(FrmMsg::isLoaded());
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "FPT-Vex");
    EXPECT_EQ(w->pb->value(), 10);
    EXPECT_EQ(w->Label1->font().family(), "DejaVu Sans");
    EXPECT_EQ(w->Label1->font().pointSize(), 11);
    EXPECT_TRUE(w->property("Skin").toString().endsWith("/Styles/WinXP.Luna.cjstyles"));
    // Without an entry the notification window gets the iTunes skin.
    nombreBase.restaurar();
    FrmNotificacionRecepcioon *n = FrmNotificacionRecepcioon::instance();
    EXPECT_FALSE(n->isVisible());
    EXPECT_EQ(n->windowTitle(), "Recepcionando...");
    EXPECT_EQ(n->LblTitulo->text(), "Recepcionando información de Puntos de Venta");
    EXPECT_EQ(n->LblProgreso->text(), ".");
    EXPECT_TRUE(n->property("Skin").toString().endsWith("/Styles/iTunes"));
    EXPECT_EQ(n->property("SkinIni").toString(), "Normalitunes.ini");
}

TEST(FtpProgressWindows, TheStationsFontSizeStaysWithinWhatTheWindowShows)
{
    const struct {
        const char *written;
        int points;
    } cases[] = {{"11", 11}, {"400", 16}, {"1000000000", 16}, {"2", 6}, {"16", 16}, {"6", 6}};
    // Each case unloads the window first, so the size is read again from the ini. Sizes are held
    // to 6..16: 400 and even 1000000000 give 16, and 2 gives 6.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.written);
        descargarVentanasDeProgreso();
        testsupport::AlSalir descargar([] { descargarVentanasDeProgreso(); });
        testsupport::TempProgramFolder folder(false);
        testsupport::VariableDeEntorno usuario("USERNAME", "caja1");
        testsupport::Gancho nombreBase(&setStyleDatabaseNameSource, [] { return QStringLiteral("empresa"); });
        ASSERT_TRUE(platform::iniWrite("TQ300xm.INI", "CAJA1_EMPRESAFontSize", "FontSize", c.written));
        EXPECT_EQ(FrmMsg::instance()->Label1->font().pointSize(), c.points);
        EXPECT_EQ(FrmMsg::instance()->lbllinea1->font().pointSize(), c.points);
    }
}

TEST(FtpProgressWindows, BarsScaleSizesAboveTheIntRange)
{
    QProgressBar bar;
    // 6 GiB does not fit an int, so the range is scaled down to a positive maximum. The value is
    // scaled by the same factor, so 3 GiB still shows half. A range of 0 gives a maximum of 0.
    setBarRange(&bar, 6LL * 1024 * 1024 * 1024);
    EXPECT_GT(bar.maximum(), 0);
    setBarValue(&bar, 3LL * 1024 * 1024 * 1024);
    EXPECT_NEAR(double(bar.value()) / bar.maximum(), 0.5, 0.001);
    setBarRange(&bar, 0);
    EXPECT_EQ(bar.maximum(), 0);
}

} // namespace
