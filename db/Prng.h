#pragma once
// The demo generator's own pseudo-random numbers (splitmix64): the same seed
// gives the same sequence with every compiler and standard library.
#include <cmath>
#include <cstdint>

namespace demodb {

class Prng {
public:
    explicit Prng(uint64_t seed) : m_state(seed) {}

    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double real() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    // Uniform in [0, n); n > 0.
    int below(int n) { return int((static_cast<unsigned __int128>(next()) * uint64_t(n)) >> 64); }
    // Uniform in [lo, hi].
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(double p) { return real() < p; }
    // Index in [0, n) favouring the low ones: u^skew scaled.
    int skewed(int n, double skew) { return std::min(n - 1, int(std::pow(real(), skew) * n)); }

private:
    uint64_t m_state;
};

} // namespace demodb
