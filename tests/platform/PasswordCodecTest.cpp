#include <gtest/gtest.h>

#include "PasswordCodec.h"
#include "TextCodec1252.h"

using namespace platform;

TEST(PasswordCodec, RoundTripsEveryPrintableWindows1252Character)
{
    QByteArray all;
    for (int b = 0x20; b <= 0xFF; ++b)
        if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            all.append(char(b));
    const QString clear = fromWindows1252(all);
    const QStringList samples = {clear, "", "a", " clave con blancos ", "Peña,\"x\"'", QString(300, 'z')};
    for (const QString &s : samples) {
        const QString enc = passwordEncode(s);
        EXPECT_EQ(passwordDecode(enc), s);
        for (QChar c : enc) {
            EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << enc.toStdString();
        }
    }
    EXPECT_NE(passwordEncode("aaaa").mid(0, 2), passwordEncode("aaaa").mid(2, 2));
    EXPECT_EQ(passwordDecode("XYZ"), QString());
}

TEST(TextCodec1252, MapsTheHighRange)
{
    EXPECT_EQ(fromWindows1252(QByteArray("\x80\xF1\x93", 3)), QString::fromUtf8("€ñ“"));
    EXPECT_EQ(toWindows1252(QString::fromUtf8("€ñ“ä")), QByteArray("\x80\xF1\x93\xE4", 4));
    EXPECT_EQ(toWindows1252(QString::fromUtf8("漢")), QByteArray("?"));
}
