#pragma once
// The demo generator's random numbers: SplitMix64, so a seed gives the same data on every
// machine and compiler (the standard distributions are not portable). Value type, any thread.
#include <cmath>
#include <cstdint>
#include <vector>

namespace zavra::server {

class DemoRandom {
public:
    explicit DemoRandom(std::uint64_t seed) : m_state(seed) {}
    // A stream of its own for one item, independent of how many items came before.
    static DemoRandom forItem(std::uint64_t seed, std::uint64_t item, std::uint64_t stream = 0) {
        DemoRandom r(seed ^ (item * 0x9E3779B97F4A7C15ull) ^ (stream * 0xD1B54A32D192ED03ull));
        r.next();
        return r;
    }

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double uniform(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<std::uint64_t>(hi - lo + 1)); } // [lo, hi]
    bool chance(double p) { return uniform() < p; }
    template <typename T>
    const T& pick(const std::vector<T>& v) { return v[next() % v.size()]; }

private:
    std::uint64_t m_state;
};

} // namespace zavra::server
