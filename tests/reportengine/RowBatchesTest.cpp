// The builder's rows in batches: their formulas worked out on the builder's
// threads, the rows placed in their groups in their order. The jobs come
// back in the order they were given whatever thread finished first; a
// report over many batches reads line for line as the same report whose
// formulas are worked out one row at a time (a level that reads a request
// parameter is), and a formula that fails on a row far down the rows fails
// the report with that row's message in either way.
#include "FixtureDb.h"
#include "ReportBuilder.h"
#include "ReportBuilderWork.h"
#include "ReportDefinition.h"
#include "SqliteTestConnection.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

using namespace reportengine;

namespace {

// Jobs of very different lengths (the first ones the longest), given while
// a few are under way and taken back: in the order given, each worked out
// once, with the caller's thread alone or with several.
TEST(OrderedWorkTest, JobsComeBackInTheOrderGiven)
{
    struct Job {
        int number = 0;
        quint64 result = 0;
    };
    const auto work = [](Job &job) {
        quint64 x = quint64(job.number) + 1;
        for (int i = 0; i < (200 - job.number) * 2000; ++i)
            x = x * 6364136223846793005ull + 1442695040888963407ull;
        job.result = x;
    };
    for (const int threads : {0, 1, 4}) {
        std::atomic<int> done{0};
        OrderedWork<Job> ordered(threads, [&](Job &job) {
            work(job);
            ++done;
        });
        EXPECT_LE(ordered.threads(), threads);
        std::vector<int> taken;
        const auto takeOne = [&] {
            const Job job = ordered.take();
            Job again{job.number, 0};
            work(again);
            EXPECT_EQ(job.result, again.result) << "job " << job.number;
            taken.push_back(job.number);
        };
        for (int n = 0; n < 200; ++n) {
            if (ordered.pending() >= ordered.capacity())
                takeOne();
            ordered.give(Job{n, 0});
        }
        while (ordered.pending() > 0)
            takeOne();
        ASSERT_EQ(taken.size(), 200u) << threads << " threads";
        for (int n = 0; n < 200; ++n)
            EXPECT_EQ(taken[size_t(n)], n) << threads << " threads";
        EXPECT_EQ(done.load(), 200);
    }
}

// A job whose work throws (a row's memory not to be had) fails the work
// where the caller takes it back, with the caller's thread alone or with
// several, the jobs before it taken back whole; the threads end with the
// work, the program goes on.
TEST(OrderedWorkTest, AJobsExceptionReachesTheCaller)
{
    for (const int threads : {0, 1, 4}) {
        OrderedWork<int> ordered(threads, [](int &job) {
            if (job == 37)
                throw std::bad_alloc();
            job *= 2;
        });
        std::vector<int> taken;
        bool thrown = false;
        try {
            for (int n = 0; n < 100; ++n) {
                if (ordered.pending() >= ordered.capacity())
                    taken.push_back(ordered.take());
                ordered.give(n);
            }
            while (ordered.pending() > 0)
                taken.push_back(ordered.take());
        } catch (const std::bad_alloc &) {
            thrown = true;
        }
        EXPECT_TRUE(thrown) << threads << " threads";
        if (threads > 0) { // with the caller's thread alone, give() throws before the jobs before it are taken
            ASSERT_EQ(taken.size(), 37u) << threads << " threads";
            for (int n = 0; n < 37; ++n)
                EXPECT_EQ(taken[size_t(n)], 2 * n) << threads << " threads";
        }
    }
}

// The table of keys the levels remember their values by: keys of one hash
// (every key below shares one of three) told apart by their bytes, the
// empty key and keys longer than a block of the table's bytes among them,
// each found with its number after the table grew many times, the bytes of
// the first ones intact; keys never added not found; emptied, it finds
// nothing and takes keys again from number 0.
TEST(KeyTableTest, FindsEachKeyByItsBytesWhateverItsHash)
{
    const auto keyOf = [](int i) {
        if (i == 0)
            return QByteArray();
        if (i % 1000 == 7)
            return QByteArray(70000 + i, char('a' + i % 26)); // longer than a block
        return QByteArray("T") + QByteArray::number(i) + QByteArray(i % 5, '\0') + QByteArray("x");
    };
    const auto hashOf = [](int i) { return size_t(1 + i % 3); };
    KeyTable table;
    for (const bool reserved : {false, true}) {
        table.clear();
        if (reserved)
            table.reserve(5000);
        for (int i = 0; i < 5000; ++i) {
            ASSERT_EQ(table.find(keyOf(i), hashOf(i)), -1) << i;
            ASSERT_EQ(table.add(keyOf(i), hashOf(i)), i);
        }
        ASSERT_EQ(table.size(), 5000);
        for (int i = 0; i < 5000; ++i) {
            EXPECT_EQ(table.find(keyOf(i), hashOf(i)), i) << i;
            EXPECT_EQ(table.key(i), keyOf(i)) << i;
            EXPECT_EQ(table.find(keyOf(i), hashOf(i) + 3), -1) << i;
        }
        EXPECT_EQ(table.find("T12x", hashOf(12)), -1);
        EXPECT_EQ(table.find(keyOf(5000), hashOf(5000)), -1);
        // A key's own hash, as the memo gives it.
        const QByteArray text("Ñandú");
        EXPECT_NE(KeyTable::hashOf(text), 0u);
        EXPECT_EQ(table.find(text, KeyTable::hashOf(text)), -1);
        EXPECT_EQ(table.add(text, KeyTable::hashOf(text)), 5000);
        EXPECT_EQ(table.find(text, KeyTable::hashOf(text)), 5000);
    }
    table.clear();
    EXPECT_EQ(table.size(), 0);
    EXPECT_EQ(table.find(keyOf(1), hashOf(1)), -1);
    EXPECT_EQ(table.add(keyOf(2), hashOf(2)), 0);
    EXPECT_EQ(table.find(keyOf(2), hashOf(2)), 0);
}

const QString kArticle = QStringLiteral("trim({V_MA_ARTICULOS.IdArticulo}) & '-' & trim({V_MA_ARTICULOS.DESCRIPCION})");
// A label of its own for each article's month: every row's level is worked
// out, and the rows stay in batches to the end.
const QString kArticleMonth = kArticle + QStringLiteral(" & ' ' & ToText(Month({VT_Corvax.FECHA}))");
const QString kYear = QStringLiteral("{VT_Corvax.FECHA} >= Date(2024,01,01) and {VT_Corvax.FECHA} <= Date(2024,12,31)");

class RowBatches : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testsupport::installFixtureDatabase(m_folder.path()))
            GTEST_SKIP() << "fixture database not generated";
        QString error;
        ASSERT_TRUE(
            loadReportDefinition(QStringLiteral(RP_SOURCE_DIR "/resources/RPTS_CORVAXIS/CorvaxG.RPT"), &m_def, &error))
            << error.toStdString();
    }

    // The report by article and month of 2024 with the formulas given (its
    // lines as "kind level | cells"), or its failure's text after "error: ".
    QStringList report(const QStringList &formulas)
    {
        enginetest::SqliteConnection connection(m_folder.path() + QStringLiteral("/db/CORVIX_DEMO.sqlite"));
        ReportBuilder b(m_def);
        BuildError be;
        RenderedReport out;
        if (!b.setFormulas(formulas + QStringList{QStringLiteral("DetalleMensual=1")}, &be)
            || !b.setSelection(kYear, &be) || !b.build(&connection, &out, &be))
            return {QStringLiteral("error: ") + be.text};
        QStringList lines;
        for (const ReportLine &l : out.lines)
            lines << QStringLiteral("%1 %2 | ").arg(l.kind).arg(l.level) + l.cells.join(QStringLiteral(" | "));
        return lines;
    }
    // The same level formula with a tail that reads nothing, and with one
    // that reads a parameter the request does not give (never evaluated, as
    // its branch is never taken, but the level is then worked out one row
    // at a time): the same positions in both.
    static QStringList inBatches(const QString &level)
    {
        return {QStringLiteral("Grupo=") + level + QStringLiteral(" & (if 1 = 2 then 'x' else '')")};
    }
    static QStringList oneByOne(const QString &level)
    {
        return {QStringLiteral("Grupo=") + level + QStringLiteral(" & (if 1 = 2 then {?NoDado} else '')")};
    }

    testsupport::TempProgramFolder m_folder{false};
    ReportDefinition m_def;
};

TEST_F(RowBatches, ReportReadsAsItsRowsOneByOne)
{
    // Every row worked out; an article's label worked out for its first
    // month, the other months taking it (once judged, the rest of the rows
    // are read one by one).
    for (const QString &level : {kArticleMonth, kArticle}) {
        const QStringList batched = report(inBatches(level));
        ASSERT_GT(batched.size(), 12 * 256) << batched.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(batched.first().startsWith(QLatin1String("error"))) << batched.first().toStdString();
        EXPECT_EQ(batched, report(oneByOne(level))) << level.toStdString();
    }
    // Labels shared by many rows (an article's initial): the groups made
    // of rows remembered and worked out across the batches.
    const QString initial = QStringLiteral("left(trim({V_MA_ARTICULOS.IdArticulo}), 1)");
    const QStringList byInitial = report(inBatches(initial));
    EXPECT_GT(byInitial.size(), 3);
    EXPECT_EQ(byInitial, report(oneByOne(initial)));
}

TEST_F(RowBatches, FailureOfARowFarDownIsTheReportsFailure)
{
    // The last article's label (its subtotal's, "Total <label>").
    const QStringList lines = report(inBatches(kArticle));
    ASSERT_GT(lines.size(), 3 * 256);
    QString last;
    for (const QString &l : lines)
        if (l.startsWith(QLatin1String("2 1 | Total ")))
            last = l.section(QStringLiteral(" | "), 1, 1).mid(6);
    ASSERT_FALSE(last.isEmpty());
    const QString failing =
        QStringLiteral("(if %1 = '%2' then ToText(ToNumber('x')) else %3)").arg(kArticle, last, kArticleMonth);
    const QStringList batched = report(inBatches(failing));
    ASSERT_EQ(batched.size(), 1) << batched.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(batched.first().startsWith(QLatin1String("error: "))) << batched.first().toStdString();
    EXPECT_TRUE(batched.first().contains(QStringLiteral("el texto no es un número: 'x'")))
        << batched.first().toStdString();
    EXPECT_EQ(batched, report(oneByOne(failing)));
}

} // namespace
