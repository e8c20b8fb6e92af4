#pragma once
// The deterministic generator behind every plan: seeded from the game code, so the same code
// always gives the same themes, songs and questions in the same order.

#include <cstdint>
#include <utility>
#include <vector>

#include <QString>

namespace tw {

class SeededRandom {
public:
    // FNV-1a over the code's UTF-16 code units (not its bytes).
    explicit SeededRandom(const QString& code) : a(seed(code)) {}
    explicit SeededRandom(std::uint32_t state) : a(state) {}

    static std::uint32_t seed(const QString& code);

    // One mulberry32 step: a number in [0, 1).
    double next();

    // Fisher-Yates from the end; a list of n >= 2 elements draws exactly n - 1 times, a shorter
    // one draws nothing.
    template <class T>
    std::vector<T> shuffle(std::vector<T> list)
    {
        const std::size_t n = list.size();
        if (n < 2) return list;
        for (std::size_t k = n - 1; k >= 1; --k) {
            const auto j = static_cast<std::size_t>(static_cast<double>(k + 1) * next());
            if (j != k) std::swap(list[k], list[j]);
        }
        return list;
    }

    std::uint32_t a;  // the generator state; all arithmetic wraps modulo 2^32
};

}  // namespace tw
