#include "voice/speechengine.h"

#ifdef TW_HAVE_WHISPER
#include <mutex>

#include <whisper.h>

namespace tw {

namespace {

// The library writes its progress to stderr by default; the program keeps no log.
void quiet(enum ggml_log_level, const char*, void*) {}

class WhisperEngine final : public SpeechEngine {
public:
    WhisperEngine()
    {
        static std::once_flag once;
        std::call_once(once, [] { whisper_log_set(quiet, nullptr); });
    }

    Handle initSpeech(const std::string& path) override
    {
        whisper_context_params p = whisper_context_default_params();
        p.use_gpu = false;
        return whisper_init_from_file_with_params(path.c_str(), p);
    }

    Handle initVad(const std::string& path) override
    {
        whisper_vad_context_params p = whisper_vad_default_context_params();
        p.use_gpu = false;
        // The voice-activity network is small and runs frame by frame: extra threads only add
        // hand-over costs, which grow sharply on a busy machine.
        p.n_threads = 1;
        return whisper_vad_init_from_file_with_params(path.c_str(), p);
    }

    void freeSpeech(Handle ctx) override { whisper_free(static_cast<whisper_context*>(ctx)); }
    void freeVad(Handle vad) override { whisper_vad_free(static_cast<whisper_vad_context*>(vad)); }

    int vadSegments(Handle vad, const float* samples, int count) override
    {
        whisper_vad_params p = whisper_vad_default_params();
        whisper_vad_segments* set = whisper_vad_segments_from_samples(
            static_cast<whisper_vad_context*>(vad), p, samples, count);
        if (!set) return -1;
        const int n = whisper_vad_segments_n_segments(set);
        whisper_vad_free_segments(set);
        return n;
    }

    int decode(Handle ctx, const DecodeParams& d, const float* samples, int count) override
    {
        whisper_full_params p = whisper_full_default_params(WHISPER_SAMPLING_GREEDY);
        p.n_threads = d.threads;
        p.print_special = d.printSpecial;
        p.print_progress = d.printProgress;
        p.print_realtime = d.printRealtime;
        p.print_timestamps = d.printTimestamps;
        p.no_context = d.noContext;
        p.no_timestamps = d.noTimestamps;
        p.single_segment = d.singleSegment;
        p.suppress_nst = d.suppressNonSpeech;
        p.temperature_inc = d.temperatureInc;
        p.language = d.language;
        p.initial_prompt = d.initialPrompt;
        return whisper_full(static_cast<whisper_context*>(ctx), p, samples, count);
    }

    std::vector<Segment> segments(Handle h) override
    {
        auto* ctx = static_cast<whisper_context*>(h);
        std::vector<Segment> out;
        const int n = whisper_full_n_segments(ctx);
        for (int i = 0; i < n; ++i) {
            const char* t = whisper_full_get_segment_text(ctx, i);
            out.push_back({t ? std::string(t) : std::string(), whisper_full_get_segment_no_speech_prob(ctx, i)});
        }
        return out;
    }
};

}  // namespace

std::shared_ptr<SpeechEngine> whisperEngine()
{
    static auto engine = std::make_shared<WhisperEngine>();
    return engine;
}

}  // namespace tw

#else

namespace tw {
std::shared_ptr<SpeechEngine> whisperEngine() { return nullptr; }
}  // namespace tw

#endif
