#pragma once
// Scripted stand-ins behind the voice seams: a speech engine and a capture system.

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "voice/audioinput.h"
#include "voice/speechengine.h"
#include "voice/wipe.h"

namespace tw::test {

class FakeSpeech : public SpeechEngine {
public:
    struct Decode {
        DecodeParams params;
        std::string language;
        std::optional<std::string> prompt;
        std::vector<float> samples;
    };

    // Scripted behaviour (set before use).
    bool speechLoads = true;
    bool vadLoads = true;
    int decodeResult = 0;
    // Speech is "heard" where any sample is louder than this.
    float speechLevel = 0.05f;
    // Segments per decode, in order; an empty script gives no segment.
    std::deque<std::vector<Segment>> script;
    // Keep a copy of every decoded buffer (off where a test looks for audio left in memory).
    bool keepSamples = true;
    // A fixed answer used once the script is empty.
    std::optional<std::vector<Segment>> always;

    Handle initSpeech(const std::string& path) override
    {
        record("initSpeech " + path);
        return speechLoads ? &m_speech : nullptr;
    }
    Handle initVad(const std::string& path) override
    {
        record("initVad " + path);
        return vadLoads ? &m_vad : nullptr;
    }
    void freeSpeech(Handle) override { record("freeSpeech"); }
    void freeVad(Handle) override { record("freeVad"); }

    int vadSegments(Handle, const float* s, int n) override
    {
        record("vad");
        waitForGate();
        return std::any_of(s, s + n, [&](float v) { return std::abs(v) > speechLevel; }) ? 1 : 0;
    }

    int decode(Handle, const DecodeParams& p, const float* s, int n) override
    {
        Decode d{p, p.language ? p.language : "", std::nullopt, {}};
        if (keepSamples) d.samples.assign(s, s + n);
        if (p.initialPrompt) d.prompt = p.initialPrompt;
        {
            std::lock_guard lock(m_mutex);
            m_log.push_back("decode " + d.language);
            m_decodes.push_back(std::move(d));
            if (!script.empty()) {
                m_segments = script.front();
                script.pop_front();
            } else {
                m_segments = always.value_or(std::vector<Segment>{});
            }
        }
        waitForGate();
        return decodeResult;
    }

    std::vector<Segment> segments(Handle) override
    {
        std::lock_guard lock(m_mutex);
        record_locked("segments");
        return m_segments;
    }

    // Holding the gate blocks the worker inside the next voice check or decode.
    void hold()
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release()
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_cv.notify_all();
    }
    bool waiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

    std::vector<std::string> log() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    int count(const std::string& what) const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count_if(m_log.begin(), m_log.end(), [&](const std::string& e) {
            return e == what || e.rfind(what + " ", 0) == 0;
        }));
    }
    std::vector<Decode> decodes() const
    {
        std::lock_guard lock(m_mutex);
        return m_decodes;
    }
    void clearLog()
    {
        std::lock_guard lock(m_mutex);
        m_log.clear();
        m_decodes.clear();
    }

private:
    void record(std::string e)
    {
        std::lock_guard lock(m_mutex);
        record_locked(std::move(e));
    }
    void record_locked(std::string e) { m_log.push_back(std::move(e)); }
    void waitForGate()
    {
        std::unique_lock lock(m_mutex);
        m_waiting = m_held;
        m_cv.wait(lock, [&] { return !m_held; });
        m_waiting = false;
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_held = false;
    bool m_waiting = false;
    std::vector<std::string> m_log;
    std::vector<Decode> m_decodes;
    std::vector<Segment> m_segments;
    int m_speech = 1;
    int m_vad = 2;
};

class FakeAudio;

// One scripted capture engine. The test plays the audio thread by calling feed().
class FakeInput : public AudioInput {
public:
    FakeInput(FakeAudio* system, InputFormat format, std::optional<QString> startError)
        : m_system(system), m_format(format), m_startError(std::move(startError))
    {
    }
    ~FakeInput() override;

    InputFormat format() override { return m_format; }
    void start(TapBlock tap, int bufferFrames) override;
    void stop() override;

    bool running() const { return static_cast<bool>(m_tap); }
    int bufferFrames() const { return m_frames; }
    void changeConfiguration() { emit configurationChanged(); }

    // Delivers `seconds` of constant-level audio at the input's format in buffers of the
    // installed size.
    void feed(double seconds, float level)
    {
        if (!m_tap) return;
        const int channels = std::max(1, m_format.channels);
        auto frames = static_cast<long>(std::lround(seconds * m_format.sampleRate));
        std::vector<float> buf;
        while (frames > 0) {
            const int n = static_cast<int>(std::min<long>(frames, m_frames > 0 ? m_frames : 4096));
            buf.assign(static_cast<std::size_t>(n * channels), level);
            m_tap(TapBuffer{buf.data(), n, channels, m_format.sampleRate});
            frames -= n;
        }
        wipeSamples(buf);
    }

private:
    FakeAudio* m_system;
    InputFormat m_format;
    std::optional<QString> m_startError;
    TapBlock m_tap;
    int m_frames = 0;
};

class FakeAudio : public AudioSystem {
public:
    bool granted = true;
    Ms permissionDelay{0};
    InputFormat format{16000.0, 1};
    std::optional<QString> startError;
    int made = 0;
    int asked = 0;
    FakeInput* live = nullptr;  // the engine that runs, if any

    QCoro::Task<bool> requestAccess() override
    {
        ++asked;
        if (permissionDelay > Ms(0)) co_await sleepFor(permissionDelay);
        co_return granted;
    }
    std::unique_ptr<AudioInput> makeInput() override
    {
        ++made;
        return std::make_unique<FakeInput>(this, format, startError);
    }
    void feed(double seconds, float level)
    {
        if (live) live->feed(seconds, level);
    }
};

inline FakeInput::~FakeInput() { stop(); }
inline void FakeInput::start(TapBlock tap, int bufferFrames)
{
    if (m_startError) throw AudioError(*m_startError);
    m_tap = std::move(tap);
    m_frames = bufferFrames;
    m_system->live = this;
}
inline void FakeInput::stop()
{
    m_tap = nullptr;
    if (m_system->live == this) m_system->live = nullptr;
}

}  // namespace tw::test
