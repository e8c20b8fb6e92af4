#include <gtest/gtest.h>

#include "fakes.h"
#include "testsupport.h"
#include "voice/buzzmic.h"

using namespace tw;
using tw::test::FakeAudio;
using tw::test::FakeInput;

namespace {

struct Rig {
    std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
    BuzzMic mic{audio};
    Rig() { audio->format = {44100.0, 2}; }
};

TEST(BuzzMic, NoInputFailsWithMicError)
{
    for (InputFormat f : {InputFormat{0.0, 1}, InputFormat{48000.0, 0}, InputFormat{-1.0, 2}}) {
        Rig r;
        r.audio->format = f;
        try {
            r.mic.start();
            FAIL() << "no error";
        } catch (const MicError& e) {
            EXPECT_EQ(e, MicError(MicError::missing));
            EXPECT_EQ(e.description(), QStringLiteral("Kein Mikrofon gefunden."));
        }
        EXPECT_FALSE(r.mic.isOpen());
        EXPECT_FALSE(r.mic.observing());
        EXPECT_TRUE(r.mic.ring().snapshot().samples.empty());
    }
}

TEST(BuzzMic, EngineThatDoesNotStartPassesItsError)
{
    Rig r;
    r.audio->startError = QStringLiteral("Das Eingabegerät ließ sich nicht öffnen.");
    try {
        r.mic.start();
        FAIL() << "no error";
    } catch (const MicError&) {
        FAIL() << "not a missing input";
    } catch (const AudioError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Das Eingabegerät ließ sich nicht öffnen."));
    }
    EXPECT_FALSE(r.mic.isOpen());
    EXPECT_FALSE(r.mic.observing());
    EXPECT_EQ(r.audio->live, nullptr);
}

TEST(BuzzMic, RecordsSixteenKilohertzWithSmallBuffers)
{
    Rig r;
    r.mic.start();
    ASSERT_NE(r.audio->live, nullptr);
    EXPECT_EQ(r.audio->live->bufferFrames(), 2048);
    r.audio->feed(2.0, 0.3f);
    const auto snap = r.mic.ring().snapshot();
    EXPECT_NEAR(static_cast<double>(snap.samples.size()), 32000.0, 64.0);
    EXPECT_EQ(r.mic.ring().capacity(), 256000);
}

TEST(BuzzMic, StartWhileOpenWipesAndOpensAfresh)
{
    Rig r;
    r.mic.start();
    r.audio->feed(1.0, 0.3f);
    const auto before = r.mic.ring().snapshot().total;
    r.mic.start();
    EXPECT_EQ(r.audio->made, 2);
    ASSERT_NE(r.audio->live, nullptr);
    const auto snap = r.mic.ring().snapshot();
    EXPECT_TRUE(snap.samples.empty());  // nothing right after start
    EXPECT_EQ(snap.total, before);      // and the count goes on
    EXPECT_TRUE(r.mic.ring().unusedCellsZero());
}

TEST(BuzzMic, StopIsSafeAtAnyTime)
{
    Rig r;
    r.mic.stop();
    r.mic.stop();
    EXPECT_EQ(r.audio->made, 0);
    r.mic.start();
    r.audio->feed(0.5, 0.3f);
    r.mic.stop();
    r.mic.stop();
    EXPECT_FALSE(r.mic.isOpen());
    EXPECT_FALSE(r.mic.observing());
    EXPECT_EQ(r.audio->live, nullptr);
    EXPECT_TRUE(r.mic.ring().snapshot().samples.empty());
}

TEST(BuzzMic, OwnConfigurationChangeReopensAndKeepsTheRecording)
{
    Rig r;
    r.mic.start();
    r.audio->feed(1.0, 0.25f);
    r.audio->live->changeConfiguration();
    tw::test::processEvents();
    EXPECT_EQ(r.audio->made, 2);
    ASSERT_NE(r.audio->live, nullptr);
    r.audio->feed(1.0, -0.25f);
    const auto snap = r.mic.ring().snapshot();
    ASSERT_GT(snap.samples.size(), 31000u);
    EXPECT_NEAR(snap.samples[1000], 0.25f, 1e-3);    // the audio from before the change
    EXPECT_NEAR(snap.samples.back(), -0.25f, 1e-3);  // followed by the new
}

TEST(BuzzMic, OtherEnginesChangesAreIgnored)
{
    Rig r;
    auto other = r.audio->makeInput();  // the listener's, say
    r.mic.start();
    r.audio->feed(0.5, 0.25f);
    static_cast<FakeInput*>(other.get())->changeConfiguration();
    tw::test::processEvents();
    EXPECT_EQ(r.audio->made, 2);
    EXPECT_TRUE(r.mic.isOpen());
    EXPECT_NEAR(static_cast<double>(r.mic.ring().snapshot().samples.size()), 8000.0, 64.0);
}

TEST(BuzzMic, FailedReopenIsSilentUntilTheNextStart)
{
    Rig r;
    r.mic.start();
    r.audio->feed(0.5, 0.25f);
    r.audio->format = {0.0, 0};
    r.audio->live->changeConfiguration();
    tw::test::processEvents();
    EXPECT_FALSE(r.mic.isOpen());
    EXPECT_TRUE(r.mic.observing());
    EXPECT_NEAR(static_cast<double>(r.mic.ring().snapshot().samples.size()), 8000.0, 64.0);
    r.audio->format = {48000.0, 1};
    r.mic.start();
    EXPECT_TRUE(r.mic.isOpen());
}

TEST(BuzzMic, ChangeAfterStopIsIgnored)
{
    Rig r;
    r.mic.start();
    FakeInput* live = r.audio->live;
    // The change is on its way when the microphone stops.
    live->changeConfiguration();
    r.mic.stop();
    tw::test::processEvents();
    EXPECT_EQ(r.audio->made, 1);
    EXPECT_FALSE(r.mic.isOpen());
}

}  // namespace
