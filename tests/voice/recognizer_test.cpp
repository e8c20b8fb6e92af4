#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <mutex>
#include <set>
#include <sched.h>
#include <thread>

#include <gtest/gtest.h>

#include "fakes.h"
#include "testsupport.h"
#include "voice/recognizer.h"

using namespace tw;
using tw::test::FakeSpeech;

namespace {

const ModelPair kModels{QStringLiteral("/models/sprache.bin"), QStringLiteral("/models/vad.bin")};

struct Rig {
    std::shared_ptr<FakeSpeech> speech = std::make_shared<FakeSpeech>();
    Recognizer rec{speech, kModels};

    template <class F>
    auto onQueue(F f)
    {
        return rec.queue().sync(std::move(f));
    }
    bool load() { return onQueue([&] { return rec.load(); }); }
    QString text(std::vector<float> s, QString lang = "de", std::optional<QString> prompt = std::nullopt)
    {
        return onQueue([&] { return rec.text(s, lang, prompt); });
    }
};

TEST(Recognizer, NothingLoadedMeansNoLibraryCall)
{
    Rig r;
    EXPECT_EQ(r.text(std::vector<float>(16000, 0.5f)), QString());
    EXPECT_FALSE(r.onQueue([&] { return r.rec.hasSpeech(std::vector<float>(16000, 0.5f)); }));
    EXPECT_TRUE(r.speech->log().empty());
}

TEST(Recognizer, LoadMakesBothContextsOnce)
{
    Rig r;
    EXPECT_TRUE(r.load());
    EXPECT_EQ(r.speech->log(), (std::vector<std::string>{"initSpeech /models/sprache.bin", "initVad /models/vad.bin"}));
    EXPECT_TRUE(r.load());
    EXPECT_EQ(r.speech->log().size(), 2u);  // nothing read again
}

TEST(Recognizer, UnloadFreesWhatIsThereOnce)
{
    Rig r;
    r.load();
    r.speech->clearLog();
    r.onQueue([&] { r.rec.unload(); });
    r.onQueue([&] { r.rec.unload(); });
    EXPECT_EQ(r.speech->log(), (std::vector<std::string>{"freeSpeech", "freeVad"}));
    // A later load reads the model files again.
    EXPECT_TRUE(r.load());
    EXPECT_EQ(r.speech->count("initSpeech"), 1);
}

TEST(Recognizer, LoadFailsWhenAModelIsNotAccepted)
{
    Rig r;
    r.speech->vadLoads = false;
    EXPECT_FALSE(r.load());
    // The speech context that did load is still freed by unload.
    r.onQueue([&] { r.rec.unload(); });
    EXPECT_EQ(r.speech->count("freeSpeech"), 1);
    EXPECT_EQ(r.speech->count("freeVad"), 0);
}

TEST(Recognizer, LoadFailsWithoutModelsOrEngine)
{
    auto speech = std::make_shared<FakeSpeech>();
    Recognizer noModels(speech, std::nullopt);
    EXPECT_FALSE(noModels.queue().sync([&] { return noModels.load(); }));
    Recognizer noEngine(nullptr, kModels);
    EXPECT_FALSE(noEngine.queue().sync([&] { return noEngine.load(); }));
    EXPECT_TRUE(speech->log().empty());
}

TEST(Recognizer, SpeechIsWhatTheVoiceCheckFinds)
{
    Rig r;
    r.load();
    EXPECT_TRUE(r.onQueue([&] { return r.rec.hasSpeech(std::vector<float>(16000, 0.5f)); }));
    EXPECT_FALSE(r.onQueue([&] { return r.rec.hasSpeech(std::vector<float>(16000, 0.0f)); }));
}

struct SegmentCase {
    const char* name;
    std::vector<Segment> segments;
    int result;
    const char* text;
};
// Names the case in test listings.
void PrintTo(const SegmentCase& c, std::ostream* os) { *os << c.name; }


class RecognizerText : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(RecognizerText, KeepsSegmentsBelowTheNoSpeechLimit)
{
    const SegmentCase& c = GetParam();
    Rig r;
    r.load();
    r.speech->script.push_back(c.segments);
    r.speech->decodeResult = c.result;
    EXPECT_EQ(r.text(std::vector<float>(32000, 0.3f)), QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Recognizer, RecognizerText,
    ::testing::Values(
        SegmentCase{"noSegments", {}, 0, ""},
        SegmentCase{"allSilent", {{" Hallo", 0.61f}, {" Welt", 0.9f}}, 0, ""},
        SegmentCase{"exactlyAtTheLimitIsDropped", {{" Hallo", 0.6f}}, 0, ""},
        SegmentCase{"joinedWithoutSeparator", {{" Bohemian", 0.1f}, {" Rhapsody", 0.2f}}, 0, "Bohemian Rhapsody"},
        SegmentCase{"trailingWhiteTrimmed", {{" Neunzehnhundert\n ", 0.0f}}, 0, "Neunzehnhundert"},
        SegmentCase{"onlyKeptOnesJoined", {{" eins", 0.1f}, {" zwei", 0.7f}, {" drei", 0.59f}}, 0, "eins drei"},
        SegmentCase{"failedDecode", {{" Hallo", 0.0f}}, 3, ""},
        SegmentCase{"umlauts", {{" Über den Wolken", 0.0f}}, 0, "Über den Wolken"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Recognizer, DecodeSettings)
{
    Rig r;
    r.load();
    r.text(std::vector<float>(20000, 0.3f), "en");
    r.text(std::vector<float>(20000, 0.3f), "de", QStringLiteral("Jahr: neunzehnhundert…"));
    const auto d = r.speech->decodes();
    ASSERT_EQ(d.size(), 2u);
    const DecodeParams& p = d[0].params;
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof(set), &set), 0);
    EXPECT_EQ(p.threads, Recognizer::threadsFor(CPU_COUNT(&set)));
    EXPECT_FALSE(p.printSpecial);
    EXPECT_FALSE(p.printProgress);
    EXPECT_FALSE(p.printRealtime);
    EXPECT_FALSE(p.printTimestamps);
    EXPECT_TRUE(p.noContext);
    EXPECT_TRUE(p.noTimestamps);
    EXPECT_TRUE(p.singleSegment);
    EXPECT_TRUE(p.suppressNonSpeech);
    EXPECT_EQ(p.temperatureInc, 0.0f);
    EXPECT_EQ(d[0].language, "en");
    EXPECT_FALSE(d[0].prompt.has_value());
    EXPECT_EQ(d[1].language, "de");
    EXPECT_EQ(d[1].prompt, std::optional<std::string>("Jahr: neunzehnhundert…"));
    EXPECT_GE(p.threads, 1);
    EXPECT_LE(p.threads, 8);
}

TEST(Recognizer, ThreadsLeaveTwoProcessorsFree)
{
    const std::vector<std::pair<int, int>> table{{1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 4}, {10, 8}, {16, 8}, {64, 8}};
    for (auto [processors, threads] : table) EXPECT_EQ(Recognizer::threadsFor(processors), threads) << processors;
}

// The library decodes nothing below one second, and the party game recognises 0.5 s and 0.8 s
// snapshots: short buffers are padded with silence.
TEST(Recognizer, ShortBuffersArePaddedToOneSecond)
{
    Rig r;
    r.load();
    for (std::size_t n : {8000u, 12800u, 15999u}) {
        r.speech->clearLog();
        r.text(std::vector<float>(n, 0.25f));
        const auto d = r.speech->decodes();
        ASSERT_EQ(d.size(), 1u);
        ASSERT_GE(d[0].samples.size(), 16000u) << n;
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(d[0].samples[i], 0.25f);
        for (std::size_t i = n; i < d[0].samples.size(); ++i) ASSERT_EQ(d[0].samples[i], 0.0f);
    }
    for (std::size_t n : {16000u, 72000u}) {
        r.speech->clearLog();
        r.text(std::vector<float>(n, 0.25f));
        EXPECT_EQ(r.speech->decodes().at(0).samples.size(), n);
    }
}

// Jobs run one at a time in order on one worker; an awaited result comes back to the main
// thread.
TEST(Recognizer, QueueIsSerialAndHandsResultsToTheMainThread)
{
    Rig r;
    EXPECT_EQ(r.rec.queue().label(), "tonwirbel.erkennung");
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::mutex m;
    for (int i = 0; i < 50; ++i)
        r.rec.queue().post([&, i] {
            std::lock_guard lock(m);
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
        });
    r.onQueue([] {});
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());

    bool done = false;
    QThread* resumedOn = nullptr;
    std::thread::id ranOn;
    auto task = [&]() -> QCoro::Task<> {
        const int v = co_await r.rec.queue().run([&] {
            ranOn = std::this_thread::get_id();
            return 42;
        });
        EXPECT_EQ(v, 42);
        resumedOn = QThread::currentThread();
        done = true;
    };
    task();
    ASSERT_TRUE(tw::test::waitUntil([&] { return done; }));
    EXPECT_EQ(resumedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(ranOn, *threads.begin());
}

TEST(Recognizer, ModelsAreFoundOnlyAsAPair)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(Recognizer::modelIn(dir.path()));
    auto touch = [&](const char* name) {
        QFile f(QDir(dir.path()).filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    touch(Recognizer::kSpeechFile);
    EXPECT_FALSE(Recognizer::modelIn(dir.path()));
    touch(Recognizer::kVadFile);
    const auto pair = Recognizer::modelIn(dir.path());
    ASSERT_TRUE(pair);
    EXPECT_TRUE(pair->speech.endsWith("/ggml-sprache.bin"));
    EXPECT_TRUE(pair->vad.endsWith("/ggml-vad.bin"));
}

// The installed models are looked for beside the program only; the test program has none.
TEST(Recognizer, InstalledModelsAreLookedForBesideTheProgram)
{
#ifdef TW_HAVE_WHISPER
    EXPECT_NE(whisperEngine(), nullptr);
    EXPECT_EQ(Recognizer::model(),
              Recognizer::modelIn(QCoreApplication::applicationDirPath() + "/../share/tonwirbel/models"));
#else
    EXPECT_EQ(whisperEngine(), nullptr);
    EXPECT_FALSE(Recognizer::model());
#endif
}

}  // namespace
