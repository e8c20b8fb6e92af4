// The recogniser on the real speech library, where the program was built with it and the small
// test models are at hand (TW_TEST_MODELS, default /opt/tonwirbel-models).

#include <cstring>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "fakes.h"
#include "testsupport.h"
#include "voice/listener.h"
#include "voice/recognizer.h"

using namespace tw;

namespace {

QString modelDir()
{
    const QString env = qEnvironmentVariable("TW_TEST_MODELS");
    return env.isEmpty() ? QStringLiteral(TW_TEST_MODELS) : env;
}
QString vadModel() { return QDir(modelDir()).filePath("for-tests-silero-v6.2.0-ggml.bin"); }
// A tiny speech model with the multilingual vocabulary; it decodes, but hears nothing.
QString speechModel() { return QDir(modelDir()).filePath("for-tests-ggml-tiny.bin"); }

#define REQUIRE_WHISPER()                                                                         \
    do {                                                                                          \
        if (!whisperEngine()) GTEST_SKIP() << "built without whisper.cpp";                       \
        if (!QFile::exists(vadModel()) || !QFile::exists(speechModel()))                          \
            GTEST_SKIP() << "no test models in " << modelDir().toStdString() << " (TW_TEST_MODELS)"; \
    } while (0)

// Spoken German from espeak-ng as 16 kHz mono float samples.
std::vector<float> speech(const QString& dir, const QString& words)
{
    const QString wav = QDir(dir).filePath("speech.wav");
    const QString raw = QDir(dir).filePath("speech.f32");
    if (QProcess::execute("espeak-ng", {"-v", "de", "-s", "150", "-w", wav, words}) != 0) return {};
    if (QProcess::execute("sox", {wav, "-r", "16000", "-c", "1", "-b", "32", "-e", "floating-point", "-t", "raw", raw}) != 0)
        return {};
    QFile f(raw);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    std::vector<float> out(static_cast<std::size_t>(bytes.size()) / sizeof(float));
    std::memcpy(out.data(), bytes.constData(), out.size() * sizeof(float));
    return out;
}

TEST(Whisper, VoiceActivityTellsSpeechFromSilence)
{
    REQUIRE_WHISPER();
    QTemporaryDir dir;
    const std::vector<float> words = speech(dir.path(), "Neunundneunzig Luftballons auf ihrem Weg zum Horizont");
    ASSERT_GT(words.size(), 16000u) << "espeak-ng and sox make the speech";

    Recognizer rec(whisperEngine(), ModelPair{speechModel(), vadModel()});
    ASSERT_TRUE(rec.queue().sync([&] { return rec.load(); }));
    EXPECT_TRUE(rec.queue().sync([&] { return rec.hasSpeech(words); }));
    EXPECT_FALSE(rec.queue().sync([&] { return rec.hasSpeech(std::vector<float>(48000, 0.0f)); }));
    EXPECT_FALSE(rec.queue().sync([&] { return rec.hasSpeech(std::vector<float>(8000, 0.0f)); }));
    rec.queue().sync([&] { rec.unload(); });
}

TEST(Whisper, MissingOrDamagedModelsDoNotLoad)
{
    REQUIRE_WHISPER();
    QTemporaryDir dir;
    auto file = [&](const char* name, const QByteArray& content) {
        const QString path = QDir(dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return path;
    };
    auto head = [](const QString& path, int n) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.read(n);
    };
    QByteArray noise(8192, '\0');
    for (int i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);

    const QString missing = QDir(dir.path()).filePath("fehlt.bin");
    const QString empty = file("leer.bin", {});
    const QString garbage = file("kaputt.bin", noise);
    const QString cutVad = file("vad-halb.bin", head(vadModel(), 300000));

    // Every pair has a bad file; both are always tried, so each kind of context meets each
    // kind of damage.
    const std::vector<std::pair<QString, QString>> pairs{
        {missing, missing}, {empty, empty}, {garbage, garbage}, {garbage, cutVad}, {empty, vadModel()},
    };
    for (const auto& [s, v] : pairs) {
        Recognizer rec(whisperEngine(), ModelPair{s, v});
        EXPECT_FALSE(rec.queue().sync([&] { return rec.load(); }))
            << s.toStdString() << " / " << v.toStdString();
        // Whatever half loaded still answers without a crash and is freed again.
        rec.queue().sync([&] {
            (void)rec.hasSpeech(std::vector<float>(16000, 0.0f));
            rec.unload();
        });
    }
}

// The party game's preload on the real library: both models load and the warm-up decode of a
// second of silence runs; a pass over speech comes back on the main thread.
TEST(Whisper, PreloadAndAPassThroughTheLibrary)
{
    REQUIRE_WHISPER();
    QTemporaryDir dir;
    std::vector<float> words = speech(dir.path(), "Dancing Queen");
    ASSERT_GT(words.size(), 8000u);
    words.resize(12800);  // an interim party snapshot of 0.8 s

    Listener l(Listener::Parts{whisperEngine(), ModelPair{speechModel(), vadModel()},
                               std::make_shared<tw::test::FakeAudio>()});
    EXPECT_TRUE(l.available());
    std::optional<bool> loaded;
    auto preloading = [&]() -> QCoro::Task<> { loaded = co_await l.preload(); };
    preloading();
    ASSERT_TRUE(tw::test::waitUntil([&] { return loaded.has_value(); }, 60000));
    EXPECT_TRUE(*loaded);

    std::optional<QString> text;
    auto pass = [&]() -> QCoro::Task<> { text = co_await Listener::recognize(l.rec(), words, "de"); };
    pass();
    ASSERT_TRUE(tw::test::waitUntil([&] { return text.has_value(); }, 60000));
    l.shutdown();
}

}  // namespace
