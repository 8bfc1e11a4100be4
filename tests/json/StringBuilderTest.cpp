// The chunked string buffer.
#include "cStringBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs f and returns the number of the JSON::RuntimeError it throws, or 0 when it returns
// normally; any other exception passes through to the test.
int errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const JSON::RuntimeError &e) {
        return e.number();
    }
    return 0;
}

// Everything observable about a builder, captured before a call that must fail so it can be
// compared with the state afterwards.
struct State {
    QString content;
    int length, capacity;
};

State stateOf(const cStringBuilder &b)
{
    return {b.toString(), b.Length(), b.Capacity()};
}
void expectSame(const State &a, const State &b)
{
    EXPECT_EQ(a.content, b.content);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.capacity, b.capacity);
}

TEST(StringBuilder, NewInstance)
{
    cStringBuilder b;
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(b.Capacity(), 0);
    // A new builder holds no chunk yet: capacity stays 0 until the first append, and the default
    // chunk is 8192 characters.
    EXPECT_EQ(b.ChunkSize(), 8192);
    EXPECT_EQ(b.toString(), QString());
}

TEST(StringBuilder, AppendGrowsByWholeChunks)
{
    cStringBuilder b;
    b.Append(u"x");
    EXPECT_EQ(b.Length(), 1);
    EXPECT_EQ(b.Capacity(), 8192);
    cStringBuilder c;
    c.Append(QString(8193, QLatin1Char('a')));
    // Capacity is the length rounded up to whole chunks: 8193 characters need two chunks of 8192,
    // giving 16384.
    EXPECT_EQ(c.Capacity(), 16384);
    // Many small appends: content exact, capacity a multiple of the chunk.
    cStringBuilder d;
    d.setChunkSize(10);
    QString expected;
    for (int i = 0; i < 1000; ++i) {
        const QString piece = QString::number(i);
        d.Append(piece);
        expected += piece;
    }
    EXPECT_EQ(d.toString(), expected);
    EXPECT_EQ(d.Capacity() % 10, 0);
    // After many small appends with chunk size 10, less than one chunk of spare room may remain.
    EXPECT_LT(d.Capacity() - d.Length(), 10);
    d.Append(QString());
    EXPECT_EQ(d.toString(), expected);
}

TEST(StringBuilder, AppendNLAndByVal)
{
    cStringBuilder b;
    b.AppendNL(u"uno");
    b.AppendByVal(QStringLiteral("dos"));
    EXPECT_EQ(b.toString(), QStringLiteral("uno\r\ndos"));
}

TEST(StringBuilder, InsertGrowsAndKeepsTail)
{
    cStringBuilder b;
    b.Append(u"abcde");
    ASSERT_EQ(b.Capacity(), 8192);
    const QString big(20000, QLatin1Char('x'));
    b.Insert(0, big);
    // Inserting grows the buffer the same way Append does: 20005 characters round up to three
    // 8192-character chunks, 24576.
    EXPECT_EQ(b.Capacity(), 24576);
    EXPECT_EQ(b.Length(), 20005);
    EXPECT_EQ(b.toString(), big + QStringLiteral("abcde"));

    cStringBuilder c;
    c.Append(u"ad");
    c.Insert(1, u"bc");
    EXPECT_EQ(c.toString(), QStringLiteral("abcd"));
    c.InsertByVal(4, QStringLiteral("e")); // at the used length: appends
    EXPECT_EQ(c.toString(), QStringLiteral("abcde"));
}

TEST(StringBuilder, OutOfRangePositionsFailAndChangeNothing)
{
    cStringBuilder b;
    b.Append(u"abcdef");
    const State before = stateOf(b);
    // The length is 6, so inserting at 7 lies past the end, Remove(2, 5) would run to 7, and even
    // a zero-length Remove at 7 fails; each raises error 9.
    EXPECT_EQ(errorOf([&] { b.Insert(7, u"x"); }), 9);
    EXPECT_EQ(errorOf([&] { b.Insert(-1, u"x"); }), 9);
    EXPECT_EQ(errorOf([&] { b.Remove(2, 5); }), 9);
    EXPECT_EQ(errorOf([&] { b.Remove(-1, 1); }), 9);
    EXPECT_EQ(errorOf([&] { b.Remove(7, 0); }), 9);
    EXPECT_EQ(errorOf([&] { b.Remove(0, -1); }), 9);
    expectSame(stateOf(b), before);
}

TEST(StringBuilder, RemoveKeepsCapacity)
{
    cStringBuilder b;
    b.Append(u"abcdef");
    b.Remove(1, 2);
    EXPECT_EQ(b.toString(), QStringLiteral("adef"));
    b.Remove(0, b.Length());
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(b.toString(), QString());
    // Removing everything keeps the chunks already allocated.
    EXPECT_EQ(b.Capacity(), 8192);
}

TEST(StringBuilder, FindWithinContentOnly)
{
    cStringBuilder b;
    b.Append(u"abc");
    // Find returns a one-based position, or 0 when there is no match; a start of 0 or below
    // searches from the beginning, and a third argument of 1 ignores case.
    EXPECT_EQ(b.Find(u"c", 1, 0), 3);
    EXPECT_EQ(b.Find(u"c", 0, 0), 3);
    EXPECT_EQ(b.Find(u"c", -5, 0), 3);
    EXPECT_EQ(b.Find(u"C", 1, 0), 0);
    EXPECT_EQ(b.Find(u"C", 1, 1), 3);
    EXPECT_EQ(b.Find(u"a", 2, 0), 0);
    EXPECT_EQ(b.Find(u"a", 99, 0), 0);
    // Runs past the content, or only in the filler after it.
    EXPECT_EQ(b.Find(u"cd", 1, 0), 0);
    b.Append(u"xyz");
    b.Remove(3, 3); // "xyz" stays behind as filler
    // Removed characters can stay behind in the allocated buffer; Find must match neither them nor
    // any text that runs past the used length.
    EXPECT_EQ(b.Find(u"xyz", 1, 0), 0);
    EXPECT_EQ(b.Find(u"c ", 1, 0), 0);
}

TEST(StringBuilder, HeapMinimizeLeavesAtMostOneFreeChunk)
{
    cStringBuilder b;
    b.Append(QString(30000, QLatin1Char('a')));
    ASSERT_EQ(b.Capacity(), 32768);
    b.Remove(10, 29990);
    b.HeapMinimize();
    // 30000 characters took four chunks; once only 10 remain, HeapMinimize shrinks the buffer to
    // the single chunk they need.
    EXPECT_EQ(b.Capacity(), 8192);
    EXPECT_EQ(b.toString(), QString(10, QLatin1Char('a')));
    b.HeapMinimize(); // nothing more to give back
    EXPECT_EQ(b.Capacity(), 8192);
    b.Append(u"z");
    EXPECT_EQ(b.toString(), QString(10, QLatin1Char('a')) + QLatin1Char('z'));

    cStringBuilder exact; // exactly one chunk free: nothing changes
    exact.setChunkSize(4);
    exact.Append(u"abcdefgh");
    exact.Remove(4, 4);
    // With chunk 4, 8 characters, and then 4 of them removed, exactly one chunk is free, so
    // capacity stays 8.
    exact.HeapMinimize();
    EXPECT_EQ(exact.Capacity(), 8);
}

TEST(StringBuilder, TheString)
{
    cStringBuilder b;
    b.Append(QString(9000, QLatin1Char('a')));
    ASSERT_EQ(b.Capacity(), 16384);
    // A shorter text reuses the two chunks already held; only an empty text drops the capacity to
    // 0.
    b.setTheString(u"xyz");
    EXPECT_EQ(b.Capacity(), 16384);
    EXPECT_EQ(b.Length(), 3);
    EXPECT_EQ(b.toString(), QStringLiteral("xyz"));
    b.setTheString(QString());
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.Length(), 0);
    b.setTheString(QString(9000, QLatin1Char('q')));
    EXPECT_EQ(b.Capacity(), 16384);
}

TEST(StringBuilder, ClearKeepsChunkSize)
{
    cStringBuilder b;
    b.setChunkSize(100);
    b.Append(u"abc");
    EXPECT_EQ(b.Capacity(), 100);
    // Clear releases every chunk but keeps the chunk size set before it.
    b.Clear();
    EXPECT_EQ(b.Length(), 0);
    EXPECT_EQ(b.Capacity(), 0);
    EXPECT_EQ(b.ChunkSize(), 100);
}

TEST(StringBuilder, ChunkSizeLimits)
{
    cStringBuilder b;
    // Chunk sizes of 1073741824, and of 0 or less, are refused with errors 6 and 5, leaving the
    // default 8192 in place.
    EXPECT_EQ(errorOf([&] { b.setChunkSize(1073741824); }), 6);
    EXPECT_EQ(errorOf([&] { b.setChunkSize(0); }), 5);
    EXPECT_EQ(errorOf([&] { b.setChunkSize(-8); }), 5);
    EXPECT_EQ(b.ChunkSize(), 8192);
    b.setChunkSize(1);
    b.Append(u"abc");
    // A chunk of one character makes the capacity equal to the length.
    EXPECT_EQ(b.Capacity(), 3);
}

} // namespace
