// Reading speed against nlohmann::json on three generated documents of about
// 10 MB each (number-heavy, object-heavy, string-heavy), generated before the
// timing. Both readers get the same UTF-8 bytes: ours decodes them to UTF-16
// and reads them, nlohmann reads and validates the bytes; decoding is inside
// the timing for both, freeing the tree is outside it (manual time). Medians
// of 5; target: ours at least as fast as nlohmann on every document.
//
//   bench_json [Google Benchmark options]
#include "BenchTargets.h"
#include "JSON.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr size_t kTargetBytes = 10 * 1000 * 1000;

class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint32_t next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return uint32_t(m_state >> 33);
    }
    uint32_t below(uint32_t n) { return next() % n; }

private:
    uint64_t m_state;
};

void appendNumber(std::string &out, Rng &r)
{
    switch (r.below(4)) {
    case 0: out += std::to_string(r.next()); break;
    case 1: out += std::to_string(int(r.below(2000000)) - 1000000) + "." + std::to_string(r.below(100)); break;
    case 2: out += "-" + std::to_string(r.below(1000)) + "." + std::to_string(100000 + r.below(900000)); break;
    default:
        out += std::to_string(1 + r.below(9)) + "." + std::to_string(r.below(1000)) + "e" + std::to_string(r.below(20));
        break;
    }
}

void appendWord(std::string &out, Rng &r, int minLen, int maxLen)
{
    static const char *const pieces[] = {"a", "e", "i", "o", "u", "n", "s", "r", "t", "l", "c", "d", "m", "p", " "};
    const int len = minLen + int(r.below(uint32_t(maxLen - minLen + 1)));
    for (int i = 0; i < len; ++i)
        out += pieces[r.below(15)];
}

std::string numberHeavy()
{
    Rng r(1);
    std::string s = "[";
    while (s.size() < kTargetBytes) {
        s += "[";
        for (int i = 0; i < 16; ++i) {
            if (i)
                s += ",";
            appendNumber(s, r);
        }
        s += "],\n";
    }
    s += "[0]]";
    return s;
}

std::string objectHeavy()
{
    Rng r(2);
    std::string s = "[";
    int id = 0;
    while (s.size() < kTargetBytes) {
        s += "{\"id\":" + std::to_string(++id) + ",\"code\":\"A" + std::to_string(r.below(100000)) + "\",\"name\":\"";
        appendWord(s, r, 4, 12);
        s += "\",\"active\":";
        s += r.below(2) ? "true" : "false";
        s += ",\"price\":";
        appendNumber(s, r);
        s += ",\"tags\":[\"x\",\"y\"],\"parent\":null,\"pos\":{\"x\":" + std::to_string(r.below(1000))
            + ",\"y\":" + std::to_string(r.below(1000)) + "}},\n";
    }
    s += "{}]";
    return s;
}

std::string stringHeavy()
{
    Rng r(3);
    std::string s = "[";
    while (s.size() < kTargetBytes) {
        s += "\"";
        appendWord(s, r, 10, 120);
        switch (r.below(6)) {
        case 0:
            s += "\\n";
            appendWord(s, r, 5, 40);
            break;
        case 1: s += "\\\"quoted\\\" "; break;
        case 2: s += "a\xC3\xB1o caf\xC3\xA9 \xE2\x82\xAC"; break; // "año café €"
        case 3: s += "\\u00e9t\\u00e9"; break;
        default: break;
        }
        s += "\",\n";
    }
    s += "\"\"]";
    return s;
}

// One reader on one document; the tree is freed after the clock stops.
template <typename Parse>
void Reader(benchmark::State &state, const std::string &doc, Parse parse)
{
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto tree = parse(doc);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    struct Doc {
        std::string name;
        std::string bytes;
    };
    static const Doc docs[] = {
        {"number-heavy", numberHeavy()}, {"object-heavy", objectHeavy()}, {"string-heavy", stringHeavy()}};

    std::vector<rpbench::Target> targets;
    for (const Doc &d : docs) {
        // Both must read the document whole and without faults.
        const JSON::Value check = JSON::ParseUtf8(QByteArrayView(d.bytes.data(), qsizetype(d.bytes.size())));
        if (!check.isArray() || !JSON::GetParseErrors().isEmpty()) {
            std::printf("%s: our reader reported: %s\n", d.name.c_str(), qPrintable(JSON::GetParseErrors().left(200)));
            return 2;
        }
        benchmark::RegisterBenchmark(("Ours/" + d.name).c_str(),
                                     [&d](benchmark::State &state) {
                                         Reader(state, d.bytes, [](const std::string &b) {
                                             return JSON::ParseUtf8(QByteArrayView(b.data(), qsizetype(b.size())));
                                         });
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Apply(rpbench::medianOfFive);
        benchmark::RegisterBenchmark(("Nlohmann/" + d.name).c_str(),
                                     [&d](benchmark::State &state) {
                                         Reader(state, d.bytes,
                                                [](const std::string &b) { return nlohmann::json::parse(b); });
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Apply(rpbench::medianOfFive);
        // nlohmann's time over ours: at least 1 when ours reads as fast or faster.
        targets.push_back(rpbench::ratioAtLeast(d.name + ": nlohmann time / ours ("
                                                    + std::to_string(d.bytes.size() / 1000000) + " MB)",
                                                "Nlohmann/" + d.name, "Ours/" + d.name, 1.0));
    }
    return rpbench::runAndCheck(targets);
}
