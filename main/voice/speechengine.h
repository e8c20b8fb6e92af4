#pragma once
// The thin seam over the speech library's C calls that the recogniser makes. The real one sits
// on whisper.cpp; tests script their own.

#include <memory>
#include <string>
#include <vector>

namespace tw {

// The decode settings the recogniser chooses; everything else stays at the library's defaults
// for greedy sampling.
struct DecodeParams {
    int threads = 1;
    bool printSpecial = false;
    bool printProgress = false;
    bool printRealtime = false;
    bool printTimestamps = false;
    bool noContext = true;
    bool noTimestamps = true;
    bool singleSegment = true;
    bool suppressNonSpeech = true;
    float temperatureInc = 0.0f;
    const char* language = nullptr;       // NUL-terminated, valid until decode returns
    const char* initialPrompt = nullptr;  // null: no prompt
};

struct Segment {
    std::string text;  // UTF-8
    float noSpeechProb = 0.0f;
};

class SpeechEngine {
public:
    using Handle = void*;
    virtual ~SpeechEngine() = default;

    // Contexts from model files; null when the file is missing or not accepted.
    virtual Handle initSpeech(const std::string& path) = 0;
    virtual Handle initVad(const std::string& path) = 0;
    virtual void freeSpeech(Handle ctx) = 0;
    virtual void freeVad(Handle vad) = 0;

    // Speech segments found with the default voice-activity parameters; -1 when the library
    // returned no segment set.
    virtual int vadSegments(Handle vad, const float* samples, int count) = 0;

    // A full decode; the library's result code (0 = ok). The segments of the last successful
    // decode are read with segments().
    virtual int decode(Handle ctx, const DecodeParams& params, const float* samples, int count) = 0;
    virtual std::vector<Segment> segments(Handle ctx) = 0;
};

// whisper.cpp when the program was built with it, otherwise null.
std::shared_ptr<SpeechEngine> whisperEngine();

}  // namespace tw
