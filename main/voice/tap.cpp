#include "voice/tap.h"

#include <algorithm>
#include <cmath>

#include "voice/resampler.h"
#include "voice/ring.h"
#include "voice/wipe.h"

namespace tw {

TapState::TapState(std::shared_ptr<Ring> ring) : m_ring(std::move(ring)) {}

TapState::~TapState()
{
    wipeSamples(m_mono);
    wipeSamples(m_out);
}

void TapState::operator()(const TapBuffer& b)
{
    if (!b.data || b.frames <= 0 || b.stride <= 0) return;
    if (!(b.sampleRate > 0.0) || !std::isfinite(b.sampleRate)) return;
    if (!m_converter || m_converter->inputRate() != b.sampleRate) {
        m_converter = std::make_unique<Resampler>(b.sampleRate);
        ++m_made;
    }

    const auto n = static_cast<std::size_t>(b.frames);
    const auto cap = static_cast<std::size_t>(Resampler::capacityFor(b.frames, b.sampleRate));
    if (m_mono.size() < n) resizeWiping(m_mono, n);
    if (m_out.size() < cap) resizeWiping(m_out, cap);

    for (std::size_t i = 0; i < n; ++i) m_mono[i] = b.data[i * static_cast<std::size_t>(b.stride)];
    const int produced = m_converter->process(m_mono.data(), b.frames, m_out.data(), static_cast<int>(cap));
    m_ring->add(m_out.data(), produced);

    wipeSamples(m_mono.data(), n);
    wipeSamples(m_out.data(), static_cast<std::size_t>(produced));
}

bool TapState::scratchZero() const
{
    return std::all_of(m_mono.begin(), m_mono.end(), [](float v) { return v == 0.0f; })
        && std::all_of(m_out.begin(), m_out.end(), [](float v) { return v == 0.0f; });
}

TapBlock makeTap(std::shared_ptr<Ring> ring)
{
    auto state = std::make_shared<TapState>(std::move(ring));
    return [state](const TapBuffer& b) { (*state)(b); };
}

}  // namespace tw
