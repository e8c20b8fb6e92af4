#pragma once
// Streaming sample-rate conversion of mono float audio to 16 kHz: a windowed-sinc filter whose
// state carries across buffers, so a stream cut into buffers converts like one long buffer.

#include <cstdint>
#include <vector>

namespace tw {

class Resampler {
public:
    static constexpr double kTargetRate = 16000.0;

    explicit Resampler(double inputRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    double inputRate() const { return m_inRate; }
    // Output frames at most produced for n input frames.
    static std::int64_t capacityFor(std::int64_t n, double inputRate);

    // Converts n input samples; writes at most `capacity` samples to out and returns how many.
    int process(const float* in, int n, float* out, int capacity);

private:
    double m_inRate;
    double m_step;       // input samples per output sample
    bool m_passThrough;
    int m_half = 0;      // taps on each side of the centre
    int m_phases = 0;
    std::vector<float> m_table;  // (phases + 1) rows of 2 * half taps
    std::vector<float> m_hist;   // input not yet consumed, including the filter's look-back
    double m_time = 0.0;         // position of the next output in m_hist, in input samples
};

}  // namespace tw
