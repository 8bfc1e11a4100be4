// Reading speed against nlohmann::json on three generated documents of about
// 10 MB each (number-heavy, object-heavy, string-heavy). Both readers get the
// same UTF-8 bytes: ours decodes them to UTF-16 and reads them, nlohmann reads
// and validates the bytes; decoding is inside the timing for both, freeing
// the tree is outside it. Prints the median MB/s of five runs of each and
// exits with 1 when ours is slower on any document.
//
//   bench_json            all three documents
//   bench_json --runs N   N runs per reader instead of 5
#include "JSON.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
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

template <typename Parse>
double medianMBps(const std::string &doc, int runs, Parse parse)
{
    std::vector<double> rates;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        auto tree = parse(doc);
        const auto t1 = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(t1 - t0).count();
        rates.push_back(double(doc.size()) / 1e6 / seconds);
        (void)tree; // freed here, outside the timing
    }
    std::sort(rates.begin(), rates.end());
    return rates[rates.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));

    struct Doc {
        const char *name;
        std::string bytes;
    };
    const Doc docs[] = {
        {"number-heavy", numberHeavy()}, {"object-heavy", objectHeavy()}, {"string-heavy", stringHeavy()}};

    bool allAhead = true;
    std::printf("%-14s %10s %14s %14s %8s\n", "document", "MB", "ours MB/s", "nlohmann MB/s", "ratio");
    for (const Doc &d : docs) {
        // Both must read the document whole and without faults.
        const JSON::Value check = JSON::ParseUtf8(QByteArrayView(d.bytes.data(), qsizetype(d.bytes.size())));
        if (!check.isArray() || !JSON::GetParseErrors().isEmpty()) {
            std::printf("%s: our reader reported: %s\n", d.name, qPrintable(JSON::GetParseErrors().left(200)));
            return 2;
        }
        const double ours = medianMBps(d.bytes, runs, [](const std::string &b) {
            return JSON::ParseUtf8(QByteArrayView(b.data(), qsizetype(b.size())));
        });
        const double theirs = medianMBps(d.bytes, runs, [](const std::string &b) { return nlohmann::json::parse(b); });
        const double ratio = ours / theirs;
        allAhead = allAhead && ratio >= 1.0;
        std::printf("%-14s %10.2f %14.1f %14.1f %8.2f\n", d.name, double(d.bytes.size()) / 1e6, ours, theirs, ratio);
    }
    std::printf("%s\n", allAhead ? "ours >= nlohmann on every document" : "ours is slower on at least one document");
    return allAhead ? 0 : 1;
}
