#pragma once
// The platform's unseeded random source, used where a draw must not follow the game code
// (new game codes, the swap of a running song). Passed in so that tests can fix the draws.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tw {

// Each call returns 32 uniformly random bits.
using UnseededRandom = std::function<std::uint32_t()>;

// The system-seeded source.
UnseededRandom platformRandom();

// A number drawn uniformly from 0 to n - 1 (n > 0), without modulo bias.
std::uint32_t drawBelow(const UnseededRandom& random, std::uint32_t n);

// A uniformly drawn order of the list (Fisher-Yates), one draw per element after the first.
template <class T>
void shuffleWith(const UnseededRandom& random, std::vector<T>& list)
{
    for (std::size_t k = list.size(); k > 1; --k) {
        const std::size_t j = drawBelow(random, static_cast<std::uint32_t>(k));
        if (j != k - 1) std::swap(list[k - 1], list[j]);
    }
}

}  // namespace tw
