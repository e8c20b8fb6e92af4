#include "voice/wipe.h"

#include <string.h>

#include <algorithm>

namespace tw {

void wipeSamples(float* p, std::size_t n) noexcept
{
    if (p && n) explicit_bzero(p, n * sizeof(float));
}

void resizeWiping(std::vector<float>& v, std::size_t n)
{
    if (n > v.capacity()) {
        std::vector<float> bigger;
        bigger.reserve(std::max(n, 2 * v.capacity()));
        bigger.assign(v.begin(), v.end());
        wipeSamples(v);
        v.swap(bigger);
    }
    v.resize(n);
}

}  // namespace tw
