#pragma once
// The program's only contact with the speech library: a speech context and a voice-activity
// context, and the serial queue "tonwirbel.erkennung" on which all work with them runs.

#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "voice/serialqueue.h"
#include "voice/speechengine.h"

namespace tw {

struct ModelPair {
    QString speech;  // multilingual speech model
    QString vad;     // voice-activity model
    bool operator==(const ModelPair&) const = default;
};

class Recognizer {
public:
    static constexpr const char* kQueueLabel = "tonwirbel.erkennung";
    static constexpr const char* kSpeechFile = "ggml-sprache.bin";
    static constexpr const char* kVadFile = "ggml-vad.bin";

    // The installed models with whisper.cpp behind them.
    Recognizer();
    // Any engine and model pair (tests, benchmarks).
    Recognizer(std::shared_ptr<SpeechEngine> engine, std::optional<ModelPair> models);
    // Lets queued work finish, then frees what is still loaded.
    ~Recognizer();
    Recognizer(const Recognizer&) = delete;
    Recognizer& operator=(const Recognizer&) = delete;

    // Both model files in the install folder's share/tonwirbel/models, when the program was
    // built with the speech library; nothing otherwise.
    static std::optional<ModelPair> model();
    // Both model files in the given folder, when both exist.
    static std::optional<ModelPair> modelIn(const QString& dir);
    // Decode threads for a number of active processors: two left free, at least 1, at most 8.
    static int threadsFor(int processors);

    // Work for the queue only.
    bool load();
    void unload();
    bool hasSpeech(const std::vector<float>& samples);
    QString text(const std::vector<float>& samples, const QString& language,
                 const std::optional<QString>& prompt = std::nullopt);

    SerialQueue& queue() { return m_queue; }
    bool loaded() const { return m_ctx && m_vad; }  // on the queue

private:
    std::shared_ptr<SpeechEngine> m_engine;
    std::optional<ModelPair> m_models;
    SpeechEngine::Handle m_ctx = nullptr;
    SpeechEngine::Handle m_vad = nullptr;
    SerialQueue m_queue{kQueueLabel};
};

}  // namespace tw
