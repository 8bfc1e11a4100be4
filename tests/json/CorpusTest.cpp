// Hostile and odd inputs: every file of the fixed corpus (tests/json/corpus)
// and a few generated ones are read and evaluated with no crash and no hang.
// Files named ok_* must read without faults and survive a write and a second
// read unchanged; files named bad_* must report at least one fault.
#include "JSON.h"
#include "MsgBox.h"
#include "TestSupport.h"
#include "TestWriter.h"
#include "cJSONScript.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>

namespace {

struct Outcome {
    bool hasResult;
    QString errors;
};

// Reads, checks the round trip of a clean read, and evaluates as a script
// (message and input boxes answered, run-time errors caught).
Outcome replay(const QByteArray &bytes)
{
    const JSON::Value v = JSON::ParseUtf8(bytes);
    const Outcome out{!v.isEmpty(), JSON::GetParseErrors()};
    if (out.hasResult && out.errors.isEmpty()) {
        const QString written = jsontest::write(v);
        const JSON::Value again = JSON::Parse(written);
        EXPECT_EQ(JSON::GetParseErrors(), QString());
        EXPECT_TRUE(again == v) << written.left(200).toStdString();
    }
    platform::ScriptedMessages msgs;
    testsupport::Gancho modal(&platform::setModalHandler, [](QDialog *) { return int(QDialog::Rejected); });
    cJSONScript s;
    try {
        s.Eval(QString::fromUtf8(bytes));
    } catch (const JSON::RuntimeError &) {
    }
    EXPECT_EQ(s.depth(), 0);
    return out;
}

TEST(Corpus, FixedFiles)
{
    const QDir dir(QStringLiteral(RP_JSON_CORPUS_DIR));
    const QStringList files = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 10);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const Outcome o = replay(f.readAll());
        if (name.startsWith(QLatin1String("ok_"))) {
            EXPECT_TRUE(o.hasResult);
            EXPECT_EQ(o.errors, QString());
        } else if (name.startsWith(QLatin1String("bad_"))) {
            EXPECT_FALSE(o.errors.isEmpty());
        }
    }
}

struct Generated {
    const char *name;
    QByteArray bytes;
    bool clean;
};

QByteArray times(const QByteArray &piece, int n)
{
    return piece.repeated(n);
}

TEST(Corpus, Generated)
{
    const Generated cases[] = {
        {"arrays_100000_deep_closed", times("[", 100000) + times("]", 100000), false},
        {"arrays_100000_deep_open", times("[", 100000), false},
        {"objects_100000_deep", times("{a:", 100000) + "1" + times("}", 100000), false},
        {"mixed_100000_deep", times("[{'k': ", 50000), false},
        {"arrays_1000_deep_clean", times("[", 1000) + times("]", 1000), true},
        {"number_10000_digits", "[" + times("9", 10000) + "]", false},
        {"fraction_10000_digits", "[0." + times("1", 10000) + "]", true},
        {"long_unclosed_string", "['" + times("x", 1000000), false},
        {"many_unfinished_literals", "[" + times("t, f, n, ", 1000) + "]", false},
        {"many_comments", "[" + times("/* a * b / c */ 1 // x / y\n", 5000) + "]", true},
        {"unclosed_comment_after_value", "[1, /* " + times("*", 100000), false},
        {"many_invalid_keys", "{" + times("\"a\" ", 20000) + "}", false},
        {"wide_object",
         "{" +
             [] {
                 QByteArray b;
                 for (int i = 0; i < 50000; ++i)
                     b += "k" + QByteArray::number(i) + ":" + QByteArray::number(i) + ",";
                 b.chop(1);
                 return b;
             }()
             + "}",
         true},
    };
    for (const Generated &g : cases) {
        SCOPED_TRACE(g.name);
        const Outcome o = replay(g.bytes);
        EXPECT_TRUE(o.hasResult);
        EXPECT_EQ(o.errors.isEmpty(), g.clean) << o.errors.left(200).toStdString();
    }
}

} // namespace
