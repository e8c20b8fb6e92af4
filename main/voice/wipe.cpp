#include "voice/wipe.h"

#include <string.h>

namespace tw {

void wipeSamples(float* p, std::size_t n) noexcept
{
    if (p && n) explicit_bzero(p, n * sizeof(float));
}

}  // namespace tw
