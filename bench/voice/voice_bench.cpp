// Costs of voice input on the hot paths: one listening-loop pass that hears no speech (ring
// snapshot, voice-activity gate on the recogniser's queue, zeroing), ring appends from the
// capture thread, and the tap's conversion of one captured buffer.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QCoro/QCoroTask>

#include <cmath>
#include <vector>

#include "voice/listener.h"
#include "voice/recognizer.h"
#include "voice/ring.h"
#include "voice/tap.h"

using namespace tw;

namespace {

// The seam's cheapest honest answer: contexts exist and the voice check finds nothing.
class QuietEngine final : public SpeechEngine {
public:
    Handle initSpeech(const std::string&) override { return &m_a; }
    Handle initVad(const std::string&) override { return &m_b; }
    void freeSpeech(Handle) override {}
    void freeVad(Handle) override {}
    int vadSegments(Handle, const float* s, int n) override
    {
        benchmark::DoNotOptimize(s[n - 1]);
        return 0;
    }
    int decode(Handle, const DecodeParams&, const float*, int) override { return 0; }
    std::vector<Segment> segments(Handle) override { return {}; }

private:
    int m_a = 0, m_b = 0;
};

std::shared_ptr<Ring> fullListenerRing()
{
    auto ring = std::make_shared<Ring>(Listener::kRingSeconds);
    std::vector<float> noise(72000);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = 0.01f * static_cast<float>(std::sin(0.37 * i));
    ring->add(noise.data(), static_cast<std::int64_t>(noise.size()));
    return ring;
}

void passWithoutSpeech(benchmark::State& state, Recognizer& rec)
{
    auto ring = fullListenerRing();
    for (auto _ : state) {
        Ring::Snapshot snap = ring->snapshot();
        bool done = false;
        QString text;
        [&]() -> QCoro::Task<> {
            text = co_await Listener::recognize(rec, std::move(snap.samples), QStringLiteral("de"));
            done = true;
        }();
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel("4.5 s ring");
}

void BM_ListeningPassWithoutSpeech(benchmark::State& state)
{
    Recognizer rec(std::make_shared<QuietEngine>(), ModelPair{"s", "v"});
    rec.queue().sync([&] { return rec.load(); });
    passWithoutSpeech(state, rec);
}
BENCHMARK(BM_ListeningPassWithoutSpeech)->Unit(benchmark::kMicrosecond);

// The same pass with whisper.cpp's own voice-activity model, where it is at hand.
void BM_ListeningPassWithoutSpeechWhisperVad(benchmark::State& state)
{
    const QString dir = qEnvironmentVariableIsEmpty("TW_TEST_MODELS") ? QStringLiteral("/opt/tonwirbel-models")
                                                                      : qEnvironmentVariable("TW_TEST_MODELS");
    const QString vad = QDir(dir).filePath("for-tests-silero-v6.2.0-ggml.bin");
    if (!whisperEngine() || !QFile::exists(vad)) {
        state.SkipWithError("whisper.cpp or the voice-activity test model is not at hand");
        return;
    }
    // Only the voice-activity context is needed for the gate.
    Recognizer rec(whisperEngine(), ModelPair{QDir(dir).filePath("none.bin"), vad});
    rec.queue().sync([&] { return rec.load(); });
    passWithoutSpeech(state, rec);
}
BENCHMARK(BM_ListeningPassWithoutSpeechWhisperVad)->Unit(benchmark::kMillisecond);

// A converted 4096-frame buffer of a 48 kHz microphone is 1365 samples at 16 kHz.
void BM_RingAppend(benchmark::State& state)
{
    Ring ring(Listener::kRingSeconds);
    std::vector<float> buf(static_cast<std::size_t>(state.range(0)), 0.25f);
    for (auto _ : state) ring.add(buf.data(), state.range(0));
    state.SetItemsProcessed(state.iterations());
    state.counters["samples/s"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RingAppend)->Arg(1365)->Arg(4096);

void BM_TapBuffer(benchmark::State& state)
{
    const double rate = static_cast<double>(state.range(0));
    auto ring = std::make_shared<Ring>(Listener::kRingSeconds);
    TapState tap(ring);
    std::vector<float> in(2 * 4096);
    for (std::size_t i = 0; i < in.size(); ++i) in[i] = 0.3f * static_cast<float>(std::sin(0.05 * i));
    for (auto _ : state) tap(TapBuffer{in.data(), 4096, 2, rate});
    state.SetLabel("4096 stereo frames");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TapBuffer)->Arg(16000)->Arg(44100)->Arg(48000)->Unit(benchmark::kMicrosecond);

}  // namespace
