#include "engine/logic/unseededrandom.h"

#include <QRandomGenerator>

namespace tw {

UnseededRandom platformRandom()
{
    return [] { return QRandomGenerator::global()->generate(); };
}

std::uint32_t drawBelow(const UnseededRandom& random, std::uint32_t n)
{
    if (n <= 1) return 0;
    // Reject the top end of the range that does not fill a whole multiple of n.
    const std::uint32_t limit = UINT32_MAX - (UINT32_MAX % n + 1) % n;
    for (;;) {
        const std::uint32_t v = random();
        if (v <= limit) return v % n;
    }
}

}  // namespace tw
