#pragma once
// Audio must not outlive its use: every sample buffer is overwritten before it is let go.

#include <cstddef>
#include <vector>

namespace tw {

// Zeroes n samples in a way the compiler may not drop, even right before the memory is freed.
void wipeSamples(float* p, std::size_t n) noexcept;
inline void wipeSamples(std::vector<float>& v) noexcept { wipeSamples(v.data(), v.size()); }

// Resizes v; when it must move to a larger block, the old block is zeroed before it is freed.
void resizeWiping(std::vector<float>& v, std::size_t n);

}  // namespace tw
