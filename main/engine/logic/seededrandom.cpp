#include "engine/logic/seededrandom.h"

namespace tw {

std::uint32_t SeededRandom::seed(const QString& code)
{
    std::uint32_t h = 0x811C9DC5u;
    for (const QChar unit : code) {
        h ^= unit.unicode();
        h *= 0x01000193u;
    }
    return h;
}

double SeededRandom::next()
{
    a += 0x6D2B79F5u;
    std::uint32_t t = a;
    t = (t ^ (t >> 15)) * (t | 1u);
    t ^= t + (t ^ (t >> 7)) * (t | 61u);
    return static_cast<double>(t ^ (t >> 14)) / 4294967296.0;
}

}  // namespace tw
