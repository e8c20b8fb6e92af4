#pragma once
// The audio tap: turns each captured buffer into 16 kHz mono samples and appends them to a
// ring. It runs on the capture thread and touches nothing but its own scratch and the ring.

#include <functional>
#include <memory>
#include <vector>

namespace tw {

class Ring;

// One captured buffer: float samples of channel 0 at data[i * stride].
struct TapBuffer {
    const float* data = nullptr;
    int frames = 0;
    int stride = 1;
    double sampleRate = 0.0;
};

using TapBlock = std::function<void(const TapBuffer&)>;

// A new tap for the ring, with empty conversion state.
TapBlock makeTap(std::shared_ptr<Ring> ring);

// The conversion inside a tap, for tests: converts and appends one buffer, keeping the
// resampler between buffers until the input rate changes.
class TapState {
public:
    explicit TapState(std::shared_ptr<Ring> ring);
    ~TapState();
    void operator()(const TapBuffer& buffer);

    // For tests: how often the converter was made, and whether the scratch is zero.
    int convertersMade() const { return m_made; }
    bool scratchZero() const;

private:
    std::shared_ptr<Ring> m_ring;
    std::unique_ptr<class Resampler> m_converter;
    std::vector<float> m_mono;
    std::vector<float> m_out;
    int m_made = 0;
};

}  // namespace tw
