#include "voice/resampler.h"

#include <algorithm>
#include <cmath>

#include "voice/wipe.h"

namespace tw {

namespace {

constexpr int kPhases = 256;
constexpr int kLobes = 8;  // zero crossings of the low-pass kernel on each side

double sinc(double x)
{
    if (std::abs(x) < 1e-9) return 1.0;
    const double px = M_PI * x;
    return std::sin(px) / px;
}

// Blackman window over [-1, 1].
double window(double x)
{
    if (std::abs(x) >= 1.0) return 0.0;
    const double t = (x + 1.0) / 2.0;
    return 0.42 - 0.5 * std::cos(2 * M_PI * t) + 0.08 * std::cos(4 * M_PI * t);
}

}  // namespace

Resampler::Resampler(double inputRate)
    : m_inRate(inputRate), m_step(inputRate / kTargetRate), m_passThrough(inputRate == kTargetRate)
{
    if (m_passThrough) return;
    // Below the output's Nyquist frequency when reducing the rate, at the input's otherwise.
    const double cutoff = std::min(1.0, kTargetRate / inputRate) * 0.92;
    m_half = static_cast<int>(std::ceil(kLobes / cutoff));
    m_phases = kPhases;
    const int taps = 2 * m_half;
    m_table.assign(static_cast<std::size_t>((m_phases + 1) * taps), 0.0f);
    for (int ph = 0; ph <= m_phases; ++ph) {
        const double frac = static_cast<double>(ph) / m_phases;
        double sum = 0.0;
        float* row = m_table.data() + static_cast<std::size_t>(ph * taps);
        // Tap k weighs input sample floor(t) - half + 1 + k; its distance from t is
        // (k - half + 1) - frac.
        for (int k = 0; k < taps; ++k) {
            const double d = (k - m_half + 1) - frac;
            const double v = cutoff * sinc(cutoff * d) * window(d / (m_half + 1));
            row[k] = static_cast<float>(v);
            sum += v;
        }
        for (int k = 0; k < taps; ++k) row[k] = static_cast<float>(row[k] / sum);
    }
    // Look-back before the first sample is silence, so the first output lines up with it.
    m_hist.assign(static_cast<std::size_t>(m_half - 1), 0.0f);
    m_time = m_half - 1;
}

Resampler::~Resampler() { wipeSamples(m_hist); }

std::int64_t Resampler::capacityFor(std::int64_t n, double inputRate)
{
    return static_cast<std::int64_t>(std::floor(static_cast<double>(n) * kTargetRate / inputRate)) + 64;
}

int Resampler::process(const float* in, int n, float* out, int capacity)
{
    if (n <= 0 || capacity <= 0) return 0;
    if (m_passThrough) {
        const int m = std::min(n, capacity);
        std::copy(in, in + m, out);
        return m;
    }
    const std::size_t oldSize = m_hist.size();
    resizeWiping(m_hist, oldSize + static_cast<std::size_t>(n));
    std::copy(in, in + n, m_hist.begin() + static_cast<std::ptrdiff_t>(oldSize));

    const int taps = 2 * m_half;
    const double last = static_cast<double>(m_hist.size()) - m_half;  // needs base + half < size
    int produced = 0;
    while (produced < capacity && m_time < last) {
        const double base = std::floor(m_time);
        const double frac = m_time - base;
        const double fp = frac * m_phases;
        const int ph = static_cast<int>(fp);
        const float mix = static_cast<float>(fp - ph);
        const float* r0 = m_table.data() + static_cast<std::size_t>(ph * taps);
        const float* r1 = r0 + taps;
        const float* x = m_hist.data() + static_cast<std::ptrdiff_t>(base) - m_half + 1;
        float acc0 = 0.0f, acc1 = 0.0f;
        for (int k = 0; k < taps; ++k) {
            acc0 += r0[k] * x[k];
            acc1 += r1[k] * x[k];
        }
        out[produced++] = acc0 + (acc1 - acc0) * mix;
        m_time += m_step;
    }

    // Keep only what later outputs still look back on.
    const std::ptrdiff_t keepFrom = std::max<std::ptrdiff_t>(
        0, static_cast<std::ptrdiff_t>(std::floor(m_time)) - m_half + 1);
    if (keepFrom > 0) {
        const std::ptrdiff_t dropped = std::min<std::ptrdiff_t>(keepFrom, static_cast<std::ptrdiff_t>(m_hist.size()));
        std::copy(m_hist.begin() + dropped, m_hist.end(), m_hist.begin());
        const std::size_t newSize = m_hist.size() - static_cast<std::size_t>(dropped);
        wipeSamples(m_hist.data() + newSize, m_hist.size() - newSize);
        m_hist.resize(newSize);
        m_time -= static_cast<double>(dropped);
    }
    return produced;
}

}  // namespace tw
