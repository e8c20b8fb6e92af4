#include <thread>

#include <gtest/gtest.h>

#include "fakes.h"
#include "testsupport.h"
#include "voice/listener.h"

using namespace tw;
using tw::test::FakeAudio;
using tw::test::FakeSpeech;
using State = Listener::StateCase;

namespace {

// Counts the emissions of one signal.
struct Spy {
    int n = 0;
    template <class Sender, class Signal>
    Spy(Sender* s, Signal sig)
    {
        QObject::connect(s, sig, s, [this] { ++n; });
    }
    int count() const { return n; }
};

const QString kNoPermission = QStringLiteral(
    "Kein Zugriff aufs Mikrofon. Erlauben unter Systemeinstellungen → Datenschutz & Sicherheit → Mikrofon.");
const QString kNoModel = QStringLiteral("Das Sprachmodell ließ sich nicht laden.");

// A listener on virtual time with a scripted speech engine and microphone.
struct Rig {
    tw::test::VirtualTime time;
    std::shared_ptr<FakeSpeech> speech = std::make_shared<FakeSpeech>();
    std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
    std::unique_ptr<Listener> l;
    std::vector<std::pair<QString, bool>> heard;
    int cleanEnds = 0;

    explicit Rig(bool available = true)
    {
        std::optional<ModelPair> models;
        if (available) models = ModelPair{"sprache", "vad"};
        l = std::make_unique<Listener>(Listener::Parts{speech, models, audio});
        l->onText = [this](const QString& t, bool clean) { heard.emplace_back(t, clean); };
        l->onCleanEnd = [this] { ++cleanEnds; };
    }
    ~Rig()
    {
        speech->release();
        l.reset();
    }

    // Lets the recogniser's queue finish and hands its results to the waiting tasks.
    void settle()
    {
        for (int i = 0; i < 4; ++i) {
            l->rec().queue().sync([] {});
            tw::test::processEvents();
        }
    }
    void startOn()
    {
        l->start();
        settle();
        ASSERT_EQ(l->stateCase(), State::on) << l->message().toStdString();
    }
    // One loop period in a single step, so each pass comes exactly on the tick.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            time.advance(Listener::kPeriod, Listener::kPeriod);
            settle();
        }
    }
    int passes() const { return speech->count("vad"); }
    void say(const char* text) { speech->always = std::vector<Segment>{{std::string(" ") + text, 0.1f}}; }
    bool loaded() const { return speech->count("initSpeech") > speech->count("freeSpeech"); }
};

TEST(Listener, UnavailableListenerStaysOffAndLoadsNothing)
{
    Rig r(false);
    EXPECT_FALSE(r.l->available());
    Spy states(r.l.get(), &Listener::stateChanged);
    r.l->start();
    r.settle();
    EXPECT_EQ(r.l->stateCase(), State::off);
    r.l->listenClean(6);
    EXPECT_TRUE(r.l->cleanUntil().isNull());

    bool result = true, done = false;
    auto preloading = [&]() -> QCoro::Task<> {
        result = co_await r.l->preload();
        done = true;
    };
    preloading();
    EXPECT_TRUE(done);  // at once, without the queue
    EXPECT_FALSE(result);
    r.l->releaseLater();
    r.time.advance(Ms(61000), Ms(1000));
    r.settle();
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(r.audio->asked, 0);
    EXPECT_EQ(r.audio->made, 0);
    EXPECT_TRUE(r.speech->log().empty());
}

// The program's own listener, built from what is installed: the test program has no models
// beside it, so it is unavailable and nothing loads.
TEST(Listener, WithoutInstalledModelsVoiceInputIsUnavailable)
{
    tw::test::VirtualTime time;
    Listener l;
    EXPECT_FALSE(l.available());
    l.start();
    EXPECT_EQ(l.stateCase(), State::off);
    bool result = true;
    auto preloading = [&]() -> QCoro::Task<> { result = co_await l.preload(); };
    preloading();
    EXPECT_FALSE(result);
    EXPECT_FALSE(l.rec().queue().sync([&] { return l.rec().load(); }));
}

TEST(Listener, StartLoadsModelsAndOpensTheMicrophone)
{
    Rig r;
    Spy states(r.l.get(), &Listener::stateChanged);
    r.l->start();
    EXPECT_EQ(r.l->stateCase(), State::loading);  // at once
    r.settle();
    EXPECT_EQ(r.l->stateCase(), State::on);
    EXPECT_EQ(states.count(), 2);
    EXPECT_TRUE(r.loaded());
    ASSERT_NE(r.audio->live, nullptr);
    EXPECT_EQ(r.audio->live->bufferFrames(), 4096);
}

TEST(Listener, SecondStartWhileLoadingDoesNothing)
{
    Rig r;
    r.audio->permissionDelay = Ms(500);
    r.l->start();
    r.l->start();
    r.time.advance(Ms(500));
    r.settle();
    r.l->start();  // and while on
    r.settle();
    EXPECT_EQ(r.l->stateCase(), State::on);
    EXPECT_EQ(r.audio->asked, 1);
    EXPECT_EQ(r.audio->made, 1);
    EXPECT_EQ(r.speech->count("initSpeech"), 1);
}

TEST(Listener, StopWhileThePermissionQuestionIsOpen)
{
    Rig r;
    r.audio->permissionDelay = Ms(2000);
    r.l->start();
    r.l->stop();
    EXPECT_EQ(r.l->stateCase(), State::off);
    r.time.advance(Ms(2500));
    r.settle();
    EXPECT_EQ(r.l->stateCase(), State::off);
    EXPECT_EQ(r.audio->made, 0);
    EXPECT_TRUE(r.speech->log().empty());
}

TEST(Listener, StopWhileModelsLoadDropsTheResult)
{
    Rig r;
    std::mutex gate;
    gate.lock();
    r.l->rec().queue().post([&] { std::lock_guard g(gate); });  // keeps the load waiting
    r.l->start();
    r.l->stop();
    gate.unlock();
    r.settle();
    EXPECT_EQ(r.l->stateCase(), State::off);
    EXPECT_EQ(r.audio->made, 0);
    EXPECT_TRUE(r.loaded());  // models that finished loading stay loaded
}

struct FailCase {
    const char* name;
    std::function<void(Rig&)> arrange;
    QString message;
    bool modelsTried;
};
// Names the case in test listings.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }


class ListenerFailures : public ::testing::TestWithParam<FailCase> {};

TEST_P(ListenerFailures, ShowTheirMessageAndALaterStartTriesAgain)
{
    const FailCase& c = GetParam();
    Rig r;
    c.arrange(r);
    r.l->start();
    r.settle();
    EXPECT_EQ(r.l->stateCase(), State::failed);
    EXPECT_EQ(r.l->message(), c.message);
    EXPECT_EQ(r.l->state(), Listener::State::failed(c.message));
    EXPECT_EQ(r.speech->count("initSpeech") > 0, c.modelsTried);
    EXPECT_EQ(r.audio->live, nullptr);

    // Put right, the next start gets through.
    r.audio->granted = true;
    r.speech->speechLoads = true;
    r.audio->format = {48000.0, 2};
    r.audio->startError.reset();
    r.l->start();
    r.settle();
    EXPECT_EQ(r.l->stateCase(), State::on);
}

INSTANTIATE_TEST_SUITE_P(
    Listener, ListenerFailures,
    ::testing::Values(
        FailCase{"permissionRefused", [](Rig& r) { r.audio->granted = false; }, kNoPermission, false},
        FailCase{"modelsNotLoaded", [](Rig& r) { r.speech->speechLoads = false; }, kNoModel, true},
        FailCase{"noChannel", [](Rig& r) { r.audio->format = {48000.0, 0}; },
                 QStringLiteral("Mikrofon: kein Eingang gefunden"), true},
        FailCase{"noSampleRate", [](Rig& r) { r.audio->format = {0.0, 1}; },
                 QStringLiteral("Mikrofon: kein Eingang gefunden"), true},
        FailCase{"engineDoesNotStart", [](Rig& r) { r.audio->startError = QStringLiteral("Das Eingabegerät ließ sich nicht öffnen."); },
                 QStringLiteral("Mikrofon: Das Eingabegerät ließ sich nicht öffnen."), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Passes need one second buffered and 0.6 s of new audio since the last pass, and come only on
// the 0.7 s tick.
TEST(Listener, LoopGatesAndAlternatesLanguages)
{
    Rig r;
    r.startOn();
    r.audio->feed(0.9, 0.5f);
    r.tick();
    EXPECT_EQ(r.passes(), 0);  // under a second buffered

    r.audio->feed(0.1, 0.5f);
    r.time.advance(Ms(690), Ms(690));
    r.settle();
    EXPECT_EQ(r.passes(), 0);  // not yet the tick
    r.time.advance(Ms(10), Ms(10));
    r.settle();
    EXPECT_EQ(r.passes(), 1);

    r.tick();
    EXPECT_EQ(r.passes(), 1);  // nothing new
    r.audio->feed(0.59, 0.5f);
    r.tick();
    EXPECT_EQ(r.passes(), 1);  // 0.59 s new is not enough
    r.audio->feed(0.01, 0.5f);
    r.tick();
    EXPECT_EQ(r.passes(), 2);

    const auto d = r.speech->decodes();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].language, "en");  // the very first pass
    EXPECT_EQ(d[1].language, "de");
    EXPECT_FALSE(d[0].prompt);
    EXPECT_EQ(d[0].samples.size(), 16000u);  // the whole ring
}

TEST(Listener, FirstPassComesAtTheFirstTickWithOneSecondBuffered)
{
    Rig r;
    r.startOn();
    r.audio->feed(1.0, 0.5f);
    r.tick();
    EXPECT_EQ(r.passes(), 1);
}

TEST(Listener, SilenceAndEmptyTextReportNothing)
{
    Rig r;
    r.startOn();
    r.audio->feed(1.0, 0.0f);  // silence: the voice check finds nothing, no decode
    r.tick();
    EXPECT_EQ(r.passes(), 1);
    EXPECT_EQ(r.speech->count("decode"), 0);

    r.audio->feed(0.3, 0.5f);
    r.tick();
    EXPECT_EQ(r.passes(), 1);  // still waits for 0.6 s of new audio
    r.audio->feed(0.3, 0.5f);
    r.tick();
    EXPECT_EQ(r.passes(), 2);
    EXPECT_EQ(r.speech->count("decode"), 1);  // speech, but no segment
    EXPECT_TRUE(r.heard.empty());
    EXPECT_EQ(r.l->lastHeard(), QString());
}

TEST(Listener, SameUtteranceIsReportedByEveryPass)
{
    Rig r;
    Spy lastHeard(r.l.get(), &Listener::lastHeardChanged);
    r.startOn();
    r.say("Waterloo");
    for (int i = 0; i < 3; ++i) {
        r.audio->feed(1.0, 0.5f);
        r.tick();
    }
    ASSERT_EQ(r.heard.size(), 3u);
    for (const auto& [text, clean] : r.heard) {
        EXPECT_EQ(text, QStringLiteral("Waterloo"));
        EXPECT_FALSE(clean);
    }
    EXPECT_EQ(r.l->lastHeard(), QStringLiteral("Waterloo"));
    EXPECT_EQ(lastHeard.count(), 1);  // notified only on a change

    r.say("ABBA");
    r.audio->feed(1.0, 0.5f);
    r.tick();
    EXPECT_EQ(lastHeard.count(), 2);
    r.l->stop();
    EXPECT_EQ(r.l->lastHeard(), QString());
    EXPECT_EQ(lastHeard.count(), 3);
}

TEST(Listener, CleanWindowOpensWipesAndEndsOnItsOwn)
{
    Rig r;
    r.startOn();
    r.audio->feed(2.0, 0.5f);
    Spy until(r.l.get(), &Listener::cleanUntilChanged);
    r.l->listenClean(6);
    EXPECT_TRUE(r.l->ring().snapshot().samples.empty());
    EXPECT_TRUE(r.l->clean());
    EXPECT_FALSE(r.l->cleanUntil().isNull());
    EXPECT_EQ(until.count(), 1);

    // A pass inside the window reports clean = true.
    r.say("Yesterday");
    r.audio->feed(1.0, 0.5f);
    r.tick();
    ASSERT_EQ(r.heard.size(), 1u);
    EXPECT_TRUE(r.heard[0].second);

    r.time.advance(Ms(6000 - 700 - 10));
    EXPECT_TRUE(r.l->clean());
    r.time.advance(Ms(10));
    EXPECT_FALSE(r.l->clean());  // over, but the window is still open
    EXPECT_FALSE(r.l->cleanUntil().isNull());
    r.time.advance(Ms(1190));
    EXPECT_EQ(r.cleanEnds, 0);
    r.audio->feed(0.5, 0.5f);
    r.time.advance(Ms(10));
    EXPECT_EQ(r.cleanEnds, 1);  // 7.2 s after opening
    EXPECT_TRUE(r.l->cleanUntil().isNull());
    EXPECT_TRUE(r.l->ring().snapshot().samples.empty());  // wiped at the end too
    r.time.advance(Ms(10000));
    EXPECT_EQ(r.cleanEnds, 1);
}

TEST(Listener, CleanWindowEndedEarlyOrReplaced)
{
    Rig r;
    r.startOn();
    r.l->listenClean(6);
    r.time.advance(Ms(2000));
    r.l->endClean();
    EXPECT_EQ(r.cleanEnds, 1);
    r.l->endClean();
    EXPECT_EQ(r.cleanEnds, 1);  // no window, no call
    r.time.advance(Ms(10000));
    EXPECT_EQ(r.cleanEnds, 1);  // the ended window's timer does nothing

    r.l->listenClean(6);
    r.time.advance(Ms(5000));
    r.l->listenClean(6);  // replaces the first
    r.time.advance(Ms(2500));
    EXPECT_EQ(r.cleanEnds, 1);
    r.time.advance(Ms(4700));
    EXPECT_EQ(r.cleanEnds, 2);
}

TEST(Listener, CleanWindowNeedsListeningAndStopDropsIt)
{
    Rig r;
    r.l->listenClean(6);
    EXPECT_TRUE(r.l->cleanUntil().isNull());
    r.startOn();
    r.l->listenClean(6);
    r.l->stop();
    EXPECT_TRUE(r.l->cleanUntil().isNull());
    EXPECT_FALSE(r.l->clean());
    r.time.advance(Ms(10000));
    EXPECT_EQ(r.cleanEnds, 0);
}

TEST(Listener, StopEndsEverything)
{
    Rig r;
    r.startOn();
    r.audio->feed(2.0, 0.5f);
    r.l->stop();
    EXPECT_EQ(r.l->stateCase(), State::off);
    EXPECT_EQ(r.audio->live, nullptr);
    EXPECT_TRUE(r.l->ring().snapshot().samples.empty());
    EXPECT_TRUE(r.l->ring().unusedCellsZero());
    r.tick(3);
    EXPECT_EQ(r.passes(), 0);
}

// A pass still running when listening stops is left to finish; its text is never reported.
TEST(Listener, StaleResultsAreDropped)
{
    Rig r;
    r.startOn();
    r.say("Dancing Queen");
    r.speech->hold();
    r.audio->feed(1.0, 0.5f);
    r.time.advance(Listener::kPeriod, Listener::kPeriod);
    ASSERT_TRUE(tw::test::waitUntil([&] { return r.speech->waiting(); }));
    r.l->stop();
    r.l->start();  // a new run before the old pass is back
    r.speech->release();
    r.settle();
    EXPECT_EQ(r.l->stateCase(), State::on);
    EXPECT_TRUE(r.heard.empty());
    EXPECT_EQ(r.l->lastHeard(), QString());

    // The new run hears for itself.
    r.audio->feed(1.0, 0.5f);
    r.tick();
    ASSERT_EQ(r.heard.size(), 1u);
    EXPECT_EQ(r.heard[0].first, QStringLiteral("Dancing Queen"));
}

TEST(Listener, PreloadLoadsAndWarmsUp)
{
    Rig r;
    bool result = false, done = false;
    auto preloading = [&]() -> QCoro::Task<> {
        result = co_await r.l->preload();
        done = true;
    };
    preloading();
    r.settle();
    ASSERT_TRUE(done);
    EXPECT_TRUE(result);
    EXPECT_TRUE(r.loaded());
    EXPECT_EQ(r.speech->count("vad"), 0);  // no voice check before the warm-up
    const auto d = r.speech->decodes();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].language, "de");
    EXPECT_GE(d[0].samples.size(), 16000u);
    EXPECT_TRUE(std::all_of(d[0].samples.begin(), d[0].samples.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(r.l->stateCase(), State::off);  // preloading is not listening
}

TEST(Listener, PreloadFailsWhenModelsDoNotLoad)
{
    Rig r;
    r.speech->vadLoads = false;
    bool result = true, done = false;
    auto preloading = [&]() -> QCoro::Task<> {
        result = co_await r.l->preload();
        done = true;
    };
    preloading();
    r.settle();
    ASSERT_TRUE(done);
    EXPECT_FALSE(result);
    EXPECT_EQ(r.speech->count("decode"), 0);
}

TEST(Listener, ReleaseLaterUnloadsAfterAMinuteOff)
{
    Rig r;
    r.startOn();
    r.l->stop();
    r.l->releaseLater();
    r.time.advance(Ms(59990), Ms(1000));
    r.settle();
    EXPECT_TRUE(r.loaded());
    r.time.advance(Ms(10));
    r.settle();
    EXPECT_FALSE(r.loaded());
    EXPECT_EQ(r.speech->count("freeVad"), 1);
}

struct ReleaseCase {
    const char* name;
    std::function<void(Rig&)> within;  // done 30 s after releaseLater
    bool unloaded;
};
// Names the case in test listings.
void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }


class ListenerRelease : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(ListenerRelease, ModelsStayWhileInUse)
{
    Rig r;
    r.startOn();
    r.l->stop();
    r.l->releaseLater();
    r.time.advance(Ms(30000), Ms(1000));
    GetParam().within(r);
    r.settle();
    r.time.advance(Ms(40000), Ms(1000));
    r.settle();
    EXPECT_EQ(!r.loaded(), GetParam().unloaded);
}

INSTANTIATE_TEST_SUITE_P(
    Listener, ListenerRelease,
    ::testing::Values(
        ReleaseCase{"nothing", [](Rig&) {}, true},
        ReleaseCase{"startAgain", [](Rig& r) { r.l->start(); }, false},
        ReleaseCase{"preload", [](Rig& r) { [&]() -> QCoro::Task<> { co_await r.l->preload(); }(); }, false},
        ReleaseCase{"newerReleaseReplacesOlder", [](Rig& r) { r.l->releaseLater(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Listener, ReleaseLaterWhileFailedKeepsTheModels)
{
    Rig r;
    r.audio->format = {0.0, 0};
    r.l->start();
    r.settle();
    ASSERT_EQ(r.l->stateCase(), State::failed);
    r.l->releaseLater();
    r.time.advance(Ms(61000), Ms(1000));
    r.settle();
    EXPECT_TRUE(r.loaded());
}

// At shutdown the main thread waits for the unload, which runs after the pass already queued.
TEST(Listener, ShutdownWaitsForTheQueuedUnload)
{
    Rig r;
    r.startOn();
    r.say("Mamma Mia");
    r.speech->hold();
    r.audio->feed(1.0, 0.5f);
    r.time.advance(Listener::kPeriod, Listener::kPeriod);
    ASSERT_TRUE(tw::test::waitUntil([&] { return r.speech->waiting(); }));
    std::thread opener([&] {
        // Let the pass go once the unload is queued behind it.
        while (r.l->rec().queue().pending() < 2) std::this_thread::yield();
        r.speech->release();
    });
    r.l->shutdown();
    opener.join();
    EXPECT_EQ(r.l->stateCase(), State::off);
    const auto log = r.speech->log();
    const auto decode = std::find(log.begin(), log.end(), "decode en");
    const auto free = std::find(log.begin(), log.end(), "freeSpeech");
    ASSERT_NE(decode, log.end());
    ASSERT_NE(free, log.end());
    EXPECT_LT(decode - log.begin(), free - log.begin());
    r.settle();
    EXPECT_TRUE(r.heard.empty());
}

TEST(Listener, ConfigurationChangeRebuildsTheEngine)
{
    Rig r;
    r.startOn();
    r.audio->feed(0.5, 0.5f);
    r.audio->live->changeConfiguration();
    tw::test::processEvents();
    EXPECT_EQ(r.audio->made, 2);
    ASSERT_NE(r.audio->live, nullptr);
    EXPECT_EQ(r.l->stateCase(), State::on);
    EXPECT_EQ(r.l->ring().snapshot().samples.size(), 8000u);  // the ring is kept
    r.audio->feed(0.5, 0.5f);
    r.tick();
    EXPECT_EQ(r.passes(), 1);  // the loop goes on with the new engine
}

TEST(Listener, FailedRebuildLeavesTheLoopOnASilentRing)
{
    Rig r;
    r.startOn();
    r.audio->format = {0.0, 0};
    r.audio->live->changeConfiguration();
    tw::test::processEvents();
    EXPECT_EQ(r.l->stateCase(), State::failed);
    EXPECT_EQ(r.l->message(), QStringLiteral("Mikrofon: kein Eingang gefunden"));
    EXPECT_EQ(r.audio->live, nullptr);
    r.tick(3);
    EXPECT_EQ(r.passes(), 0);
}

TEST(Listener, ChangesOfOtherEnginesOrWhenNotListeningAreIgnored)
{
    Rig r;
    auto other = r.audio->makeInput();
    r.startOn();
    static_cast<tw::test::FakeInput*>(other.get())->changeConfiguration();
    tw::test::processEvents();
    EXPECT_EQ(r.audio->made, 2);  // the listener's one and `other`
    EXPECT_EQ(r.l->stateCase(), State::on);
}

TEST(Listener, RecognizeChecksForSpeechThenDecodes)
{
    Rig r;
    r.speech->always = std::vector<Segment>{{" Neunzehnhundertfünfundachtzig", 0.0f}};
    r.l->rec().queue().sync([&] { return r.l->rec().load(); });
    QString got;
    bool done = false;
    auto pass = [&]() -> QCoro::Task<> {
        got = co_await Listener::recognize(r.l->rec(), std::vector<float>(8000, 0.5f), "de",
                                           QStringLiteral("Jahreszahl"));
        done = true;
    };
    pass();
    r.settle();
    ASSERT_TRUE(done);
    EXPECT_EQ(got, QStringLiteral("Neunzehnhundertfünfundachtzig"));
    const auto d = r.speech->decodes();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].prompt, std::optional<std::string>("Jahreszahl"));
    EXPECT_GE(d[0].samples.size(), 16000u);  // a 0.5 s snapshot is decoded padded

    auto silentPass = [&]() -> QCoro::Task<> { got = co_await Listener::recognize(r.l->rec(), std::vector<float>(8000, 0.0f), "de"); };
    silentPass();
    r.settle();
    EXPECT_EQ(got, QString());  // no speech, no decode
    EXPECT_EQ(r.speech->count("decode"), 1);
}

}  // namespace
