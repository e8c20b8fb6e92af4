#include <cmath>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "voice/resampler.h"
#include "voice/ring.h"
#include "voice/tap.h"

using namespace tw;

namespace {

// Amplitude of the frequency f in x (sampled at rate), by correlation with sine and cosine.
double amplitudeAt(const std::vector<float>& x, double f, double rate, std::size_t from = 0)
{
    double s = 0, c = 0;
    const std::size_t n = x.size() - from;
    for (std::size_t i = from; i < x.size(); ++i) {
        const double ph = 2 * M_PI * f * static_cast<double>(i) / rate;
        s += x[i] * std::sin(ph);
        c += x[i] * std::cos(ph);
    }
    return 2.0 * std::hypot(s, c) / static_cast<double>(n);
}

double rms(const std::vector<float>& x, std::size_t from = 0)
{
    double e = 0;
    for (std::size_t i = from; i < x.size(); ++i) e += double(x[i]) * x[i];
    return std::sqrt(e / static_cast<double>(x.size() - from));
}

// Interleaved stereo at `rate`: a sine of `freq` on channel 0, loud noise on channel 1.
std::vector<float> stereo(int frames, double rate, double freq, float amp)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.9f, 0.9f);
    std::vector<float> v(static_cast<std::size_t>(frames) * 2);
    for (int i = 0; i < frames; ++i) {
        v[2 * i] = amp * static_cast<float>(std::sin(2 * M_PI * freq * i / rate));
        v[2 * i + 1] = noise(rng);
    }
    return v;
}

void feedInBuffers(TapState& tap, const std::vector<float>& data, int channels, double rate, int frames)
{
    const int total = static_cast<int>(data.size()) / channels;
    for (int at = 0; at < total; at += frames) {
        const int n = std::min(frames, total - at);
        tap(TapBuffer{data.data() + static_cast<std::size_t>(at) * channels, n, channels, rate});
    }
}

struct RateCase {
    double rate;
};

class TapRates : public ::testing::TestWithParam<double> {};

// Two seconds of a 1 kHz tone on channel 0 of an interleaved stereo input come out as two
// seconds of the same tone at 16 kHz; channel 1 (noise) leaves no trace.
TEST_P(TapRates, ConvertsChannelZeroTo16kHz)
{
    const double rate = GetParam();
    auto ring = std::make_shared<Ring>(4.5);
    TapState tap(ring);
    const int frames = static_cast<int>(2 * rate);
    feedInBuffers(tap, stereo(frames, rate, 1000.0, 0.5f), 2, rate, 4096);

    const auto snap = ring->snapshot();
    const double expected = 2 * 16000.0;
    EXPECT_NEAR(static_cast<double>(snap.total), expected, 64.0);
    // Skip the filter's start; then the tone is all there is.
    EXPECT_NEAR(amplitudeAt(snap.samples, 1000.0, 16000.0, 400), 0.5, 0.02);
    EXPECT_NEAR(rms(snap.samples, 400), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_EQ(tap.convertersMade(), 1);
    EXPECT_TRUE(tap.scratchZero());
}

INSTANTIATE_TEST_SUITE_P(Tap, TapRates, ::testing::Values(48000.0, 44100.0, 22050.0, 8000.0, 96000.0),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)); });

TEST(Tap, SixteenKilohertzMonoPassesUnchanged)
{
    auto ring = std::make_shared<Ring>(1.0);
    TapState tap(ring);
    std::vector<float> in(1000);
    for (int i = 0; i < 1000; ++i) in[i] = static_cast<float>(i) / 1000.0f;
    tap(TapBuffer{in.data(), 1000, 1, 16000.0});
    EXPECT_EQ(ring->snapshot().samples, in);
}

// Above the output's Nyquist frequency nothing may fold back into the band.
TEST(Tap, ToneAboveEightKilohertzIsFilteredOut)
{
    auto ring = std::make_shared<Ring>(4.5);
    TapState tap(ring);
    const double rate = 48000.0;
    std::vector<float> in(static_cast<std::size_t>(rate));
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 11000.0 * i / rate));
    feedInBuffers(tap, in, 1, rate, 4096);
    EXPECT_LT(rms(ring->snapshot().samples, 400), 0.01);
}

// A stream cut into buffers converts like the same stream in one piece.
TEST(Tap, StateCarriesAcrossBuffers)
{
    const double rate = 44100.0;
    const auto data = stereo(44100, rate, 440.0, 0.4f);
    auto whole = std::make_shared<Ring>(2.0);
    auto pieces = std::make_shared<Ring>(2.0);
    TapState a(whole), b(pieces);
    a(TapBuffer{data.data(), 44100, 2, rate});
    feedInBuffers(b, data, 2, rate, 1000);
    const auto x = whole->snapshot().samples;
    const auto y = pieces->snapshot().samples;
    ASSERT_EQ(x.size(), y.size());
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], y[i], 1e-5) << i;
}

TEST(Tap, NewInputRateMakesANewConverter)
{
    auto ring = std::make_shared<Ring>(4.5);
    TapState tap(ring);
    std::vector<float> in(4800, 0.1f);
    tap(TapBuffer{in.data(), 4800, 1, 48000.0});
    tap(TapBuffer{in.data(), 4800, 1, 48000.0});
    EXPECT_EQ(tap.convertersMade(), 1);
    tap(TapBuffer{in.data(), 4410, 1, 44100.0});
    EXPECT_EQ(tap.convertersMade(), 2);
    tap(TapBuffer{in.data(), 4800, 1, 48000.0});
    EXPECT_EQ(tap.convertersMade(), 3);
    EXPECT_TRUE(tap.scratchZero());
}

TEST(Tap, UnusableBuffersAreSkipped)
{
    auto ring = std::make_shared<Ring>(1.0);
    TapState tap(ring);
    std::vector<float> in(100, 0.3f);
    tap(TapBuffer{nullptr, 100, 1, 48000.0});
    tap(TapBuffer{in.data(), 0, 1, 48000.0});
    tap(TapBuffer{in.data(), 100, 1, 0.0});
    EXPECT_EQ(ring->snapshot().total, 0);
    EXPECT_EQ(tap.convertersMade(), 0);
}

TEST(Tap, OutputFitsTheCapacityRule)
{
    for (double rate : {8000.0, 11025.0, 44100.0, 48000.0}) {
        Resampler r(rate);
        std::vector<float> in(4096, 0.2f), out(static_cast<std::size_t>(Resampler::capacityFor(4096, rate)));
        for (int i = 0; i < 20; ++i) {
            const int n = r.process(in.data(), 4096, out.data(), static_cast<int>(out.size()));
            EXPECT_LE(n, static_cast<int>(std::floor(4096 * 16000.0 / rate)) + 1);
        }
    }
}

}  // namespace
