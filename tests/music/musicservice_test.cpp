#include <gtest/gtest.h>

#include "music/musicservice.h"
#include "music/simdeck.h"
#include "music/texts.h"
#include "musictest.h"
#include "testsupport.h"

using namespace tw;
using namespace tw::test;
using Kind = MusicService::PlaybackKind;

namespace {

const QString kTimeoutMessage = QStringLiteral("Apple Music meldet: Apple Music antwortet nicht.");

// Controller over the simulated deck on virtual time.
struct ControllerOnSimDeck : ::testing::Test {
    VirtualTime vt;
    SimDeck deck;
    FakeAccess access;
    MusicService svc{deck, false, &access};

    void settle() { vt.advance(Ms(0)); }
    void advance(double s) { vt.advanceSeconds(s); }
    void playAndStart(double length = 240)
    {
        deck.length = length;
        svc.play(track("Die Nachtfalter", "Nachtfahrt"));
        settle();
        ASSERT_EQ(svc.playbackState(), Kind::playing);
    }
};

// Controller over a deck the test completes step by step.
struct ControllerOnScriptDeck : ::testing::Test {
    VirtualTime vt;
    ScriptDeck deck;
    FakeAccess access;
    MusicService svc{deck, false, &access};

    void settle() { vt.advance(Ms(0)); }
    static DeckInfo info(double duration = 200) { return DeckInfo{duration, std::nullopt, std::nullopt}; }
};

}  // namespace

// ---- the road of one song ----

TEST_F(ControllerOnSimDeck, PlayIsLoadingOnReturnThenPlaysAndFollowsTheDeck)
{
    svc.play(track("A", "B"));
    EXPECT_EQ(svc.playbackState(), Kind::loading);
    EXPECT_FALSE(svc.info().has_value());
    EXPECT_EQ(svc.time(), 0);
    EXPECT_TRUE(svc.timerRunning());
    settle();
    EXPECT_EQ(svc.access().kind, MusicService::ready);
    EXPECT_EQ(svc.playbackState(), Kind::playing);
    EXPECT_EQ(svc.duration(), 240);
    EXPECT_FALSE(svc.previewReason().has_value());
    EXPECT_FALSE(svc.artworkURL().has_value());

    advance(1.2);  // two ticks
    EXPECT_NEAR(svc.time(), 1.0, 1e-9);
    EXPECT_NEAR(svc.now(), 1.2, 1e-9);  // extrapolated between ticks
    advance(10);
    EXPECT_NEAR(svc.time(), 11.0, 1e-9);
}

TEST_F(ControllerOnSimDeck, SongEndIsDetectedWithinTwoTicks)
{
    playAndStart(10);
    advance(10.0);
    EXPECT_EQ(svc.playbackState(), Kind::playing);  // first silent tick
    advance(0.5);
    EXPECT_EQ(svc.playbackState(), Kind::ended);
    EXPECT_EQ(svc.time(), 10);
    EXPECT_FALSE(svc.wants());
    // The timer keeps running in `ended`.
    EXPECT_TRUE(svc.timerRunning());
}

// ---- time limits ----

TEST_F(ControllerOnSimDeck, LoadAndStartLimits)
{
    struct Case {
        const char* name;
        double latency;  // load takes this, start half of it
        double stillLoadingAt;
        double resultAt;
        Kind result;
    };
    const Case cases[] = {
        {"load slower than 20 s", 25, 19.9, 20.0, Kind::unavailable},
        {"start slower than 8 s", 17, 24.9, 25.0, Kind::unavailable},
        {"both inside their limits", 15, 22.4, 22.5, Kind::playing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        svc.stop();
        deck.latency = {c.latency, c.latency};
        svc.play(track("A", c.name));
        advance(c.stillLoadingAt);
        EXPECT_EQ(svc.playbackState(), Kind::loading);
        advance(c.resultAt - c.stillLoadingAt);
        EXPECT_EQ(svc.playbackState(), c.result);
        if (c.result == Kind::unavailable) {
            EXPECT_EQ(svc.playbackMessage(), kTimeoutMessage);
            EXPECT_FALSE(svc.wants());
            EXPECT_FALSE(svc.starting());
        }
        // Whatever completes late changes nothing and leaves the deck silent when unwanted.
        advance(10);
        EXPECT_EQ(svc.playbackState(), c.result);
        EXPECT_EQ(deck.isPlaying(), c.result == Kind::playing);
    }
}

TEST_F(ControllerOnSimDeck, SubscriptionCheckSlowerThan12Seconds)
{
    access.delay = 13;
    svc.play(track("A", "B"));
    advance(11.9);
    EXPECT_EQ(svc.access().kind, MusicService::unknown);
    EXPECT_EQ(svc.playbackState(), Kind::loading);
    advance(0.1);
    EXPECT_EQ(svc.access(), (MusicService::Access{MusicService::failed, "Apple Music antwortet nicht."}));
    EXPECT_EQ(svc.accessText(), "Apple Music ist nicht erreichbar: Apple Music antwortet nicht.");
    EXPECT_EQ(svc.playbackState(), Kind::unavailable);
    EXPECT_EQ(svc.playbackMessage(), *svc.accessText());
    // The late answer of the check is never heard.
    advance(5);
    EXPECT_EQ(svc.access().kind, MusicService::failed);
}

// ---- access ----

TEST(MusicServiceAccess, StatesAndTexts)
{
    using S = MusicAccess::Status;
    struct Case {
        const char* name;
        S status;
        S answer;
        bool canPlay;
        std::optional<QString> failure;
        bool prompt;
        MusicService::Access expect;
        int requests;
        std::optional<QString> text;
    };
    const Case cases[] = {
        {"undetermined without prompt", S::notDetermined, S::authorized, true, {}, false, {MusicService::ask, {}}, 0,
         texts::kAccessAsk},
        {"undetermined, granted", S::notDetermined, S::authorized, true, {}, true, {MusicService::ready, {}}, 1, {}},
        {"undetermined, refused", S::notDetermined, S::denied, true, {}, true, {MusicService::denied, {}}, 1,
         texts::kAccessDenied},
        {"authorized without subscription", S::authorized, S::authorized, false, {}, true,
         {MusicService::noSubscription, {}}, 0, texts::kAccessNoSubscription},
        {"authorized, check fails", S::authorized, S::authorized, true, QString("Netz weg"), false,
         {MusicService::failed, "Netz weg"}, 0, QString("Apple Music ist nicht erreichbar: Netz weg")},
        {"denied", S::denied, S::authorized, true, {}, true, {MusicService::denied, {}}, 0, texts::kAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VirtualTime vt;
        ScriptDeck deck;
        FakeAccess access;
        access.status = c.status;
        access.answer = c.answer;
        access.canPlay = c.canPlay;
        access.failure = c.failure;
        MusicService svc(deck, false, &access);
        EXPECT_EQ(svc.access().kind, MusicService::unknown);
        EXPECT_FALSE(svc.accessText().has_value());
        auto done = start(svc.refreshAccess(c.prompt));
        vt.advance(Ms(0));
        EXPECT_TRUE(done->done);
        EXPECT_EQ(svc.access(), c.expect);
        EXPECT_EQ(access.requests, c.requests);
        EXPECT_EQ(svc.accessText(), c.text);
    }
}

TEST(MusicServiceAccess, LaterRefreshRecoversFromFailure)
{
    VirtualTime vt;
    ScriptDeck deck;
    FakeAccess access;
    access.failure = "Netz weg";
    MusicService svc(deck, false, &access);
    start(svc.refreshAccess(false));
    vt.advance(Ms(0));
    EXPECT_EQ(svc.access().kind, MusicService::failed);
    access.failure.reset();
    start(svc.refreshAccess(false));
    vt.advance(Ms(0));
    EXPECT_EQ(svc.access().kind, MusicService::ready);
}

TEST_F(ControllerOnScriptDeck, PlayWhileNotReadyAsksOnceAndRefusalShowsTheDeniedText)
{
    access.status = MusicAccess::Status::notDetermined;
    access.answer = MusicAccess::Status::denied;
    svc.play(track("A", "B"));
    settle();
    EXPECT_EQ(access.requests, 1);
    EXPECT_EQ(svc.playback(), (MusicService::Playback{Kind::unavailable, texts::kAccessDenied}));
    EXPECT_TRUE(deck.loads.empty());
    EXPECT_GE(deck.pauses, 1);
    svc.retry();
    settle();
    EXPECT_EQ(access.requests, 1);  // the platform asks only once
    EXPECT_EQ(svc.playbackMessage(), texts::kAccessDenied);
}

TEST_F(ControllerOnScriptDeck, NoSubscriptionMakesTheSongUnavailable)
{
    access.canPlay = false;
    svc.play(track("A", "B"));
    settle();
    EXPECT_EQ(svc.playback(), (MusicService::Playback{Kind::unavailable, texts::kAccessNoSubscription}));
}

TEST(MusicServiceDemo, AccessIsReadyFromTheStartAndNeverChecked)
{
    VirtualTime vt;
    SimDeck deck;
    FakeAccess access;
    access.canPlay = false;
    MusicService svc(deck, true, &access);
    EXPECT_TRUE(svc.demo());
    EXPECT_EQ(svc.access().kind, MusicService::ready);
    start(svc.refreshAccess(true));
    vt.advance(Ms(0));
    EXPECT_EQ(svc.access().kind, MusicService::ready);
    EXPECT_EQ(access.checks, 0);
    svc.play(track("A", "B"));
    vt.advance(Ms(0));
    EXPECT_EQ(svc.playbackState(), Kind::playing);
}

// ---- load results, stale tickets ----

TEST_F(ControllerOnScriptDeck, LoadOutcomes)
{
    struct Case {
        const char* name;
        std::function<void(ScriptDeck&)> finish;
        Kind expect;
        QString message;
    };
    const Case cases[] = {
        {"nothing found", [](ScriptDeck& d) { d.finishLoad(0, std::nullopt); }, Kind::unavailable,
         "Diesen Song gibt es bei Apple Music gerade nicht."},
        {"error", [](ScriptDeck& d) { d.failLoad(0, std::make_exception_ptr(MusicError("Netz weg"))); },
         Kind::unavailable, "Apple Music meldet: Netz weg"},
        {"foreign exception", [](ScriptDeck& d) { d.failLoad(0, std::make_exception_ptr(std::runtime_error("boom"))); },
         Kind::unavailable, "Apple Music meldet: boom"},
        {"cancellation stays silent", [](ScriptDeck& d) { d.failLoad(0, std::make_exception_ptr(CancellationError())); },
         Kind::loading, {}},
        {"loaded", [](ScriptDeck& d) { d.finishLoad(0, DeckInfo{200, std::nullopt, std::nullopt}); }, Kind::loading, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        svc.stop();
        deck.loads.clear();
        deck.plays.clear();
        svc.play(track("A", "B"));
        settle();
        ASSERT_EQ(deck.loads.size(), 1u);
        const int pausesBefore = deck.pauses;
        c.finish(deck);
        settle();
        EXPECT_EQ(svc.playback(), (MusicService::Playback{c.expect, c.message}));
        if (c.expect == Kind::unavailable) {
            EXPECT_FALSE(svc.info().has_value());
            EXPECT_FALSE(svc.wants());
            EXPECT_GT(deck.pauses, pausesBefore);
            EXPECT_TRUE(svc.track().has_value());  // kept for retry
        }
    }
    // The loaded case: the start is in flight.
    EXPECT_TRUE(svc.starting());
    EXPECT_EQ(deck.plays.size(), 1u);
}

TEST_F(ControllerOnScriptDeck, OnlyTheNewestRequestChangesPlayback)
{
    svc.play(track("A", "old"));
    settle();
    svc.play(track("A", "new"));
    settle();
    ASSERT_EQ(deck.loads.size(), 2u);
    deck.finishLoad(0, info(100));  // stale
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::loading);
    EXPECT_FALSE(svc.info().has_value());
    EXPECT_TRUE(deck.plays.empty());
    deck.failLoad(1, std::make_exception_ptr(MusicError("x")));
    settle();
    EXPECT_EQ(svc.playbackMessage(), "Apple Music meldet: x");
}

TEST_F(ControllerOnScriptDeck, StopWhileLoadingStaysIdle)
{
    svc.play(track("A", "B"));
    settle();
    svc.stop();
    EXPECT_EQ(svc.playbackState(), Kind::idle);
    EXPECT_EQ(deck.stops, 1);
    EXPECT_FALSE(svc.timerRunning());
    deck.finishLoad(0, info());
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::idle);
    EXPECT_FALSE(svc.info().has_value());
    svc.retry();  // nothing to retry after stop
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::idle);
    EXPECT_EQ(deck.loads.size(), 1u);
}

TEST_F(ControllerOnScriptDeck, LateStartOfASupersededRequest)
{
    // While the newer song loads, the late sound is paused.
    svc.play(track("A", "1"));
    settle();
    deck.finishLoad(0, info());
    settle();
    ASSERT_EQ(deck.plays.size(), 1u);
    svc.play(track("A", "2"));
    settle();
    const int pauses = deck.pauses;
    deck.finishPlay(0);
    settle();
    EXPECT_GT(deck.pauses, pauses);
    EXPECT_FALSE(deck.sounding);
    EXPECT_EQ(svc.playbackState(), Kind::loading);

    // While the newer song plays, the late start is left alone.
    deck.finishLoad(1, info());
    settle();
    ASSERT_EQ(deck.plays.size(), 2u);
    svc.play(track("A", "3"));
    settle();
    deck.finishLoad(2, info());
    settle();
    ASSERT_EQ(deck.plays.size(), 3u);
    deck.finishPlay(2);
    settle();
    ASSERT_EQ(svc.playbackState(), Kind::playing);
    const int pausesBefore = deck.pauses;
    deck.finishPlay(1);
    settle();
    EXPECT_EQ(deck.pauses, pausesBefore);
    EXPECT_EQ(svc.playbackState(), Kind::playing);
}

TEST_F(ControllerOnScriptDeck, PauseDuringStartThenFailingStartStaysLoadingAndResumeStartsAgain)
{
    svc.play(track("A", "B"));
    settle();
    deck.finishLoad(0, info());
    settle();
    ASSERT_EQ(deck.plays.size(), 1u);
    svc.pauseNow();
    EXPECT_EQ(svc.playbackState(), Kind::loading);
    deck.failPlay(0, std::make_exception_ptr(MusicError("kein Ton")));
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::loading);
    EXPECT_TRUE(svc.info().has_value());
    EXPECT_FALSE(svc.starting());
    EXPECT_FALSE(deck.sounding);
    svc.resumeNow();
    EXPECT_EQ(svc.playbackState(), Kind::paused);
    settle();
    ASSERT_EQ(deck.plays.size(), 2u);
    deck.finishPlay(1);
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::playing);
}

TEST_F(ControllerOnScriptDeck, FailedStartWhileWantedKeepsTheLoadedInfo)
{
    svc.play(track("A", "B"));
    settle();
    deck.finishLoad(0, info(123));
    settle();
    deck.failPlay(0, std::make_exception_ptr(MusicError("kein Ton")));
    settle();
    EXPECT_EQ(svc.playback(), (MusicService::Playback{Kind::unavailable, "Apple Music meldet: kein Ton"}));
    EXPECT_EQ(svc.duration(), 123);
    // Nothing but play, retry or stop leaves `unavailable`.
    svc.resumeNow();
    svc.toggle();
    svc.restart();
    svc.skip(15);
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::unavailable);
    EXPECT_EQ(deck.plays.size(), 1u);
    svc.retry();
    EXPECT_EQ(svc.playbackState(), Kind::loading);
}

TEST_F(ControllerOnScriptDeck, DurationZeroAlwaysStallsIntoPaused)
{
    svc.play(track("A", "B"));
    settle();
    deck.finishLoad(0, info(0));
    settle();
    deck.finishPlay(0);
    settle();
    deck.position = 5;
    deck.sounding = false;
    vt.advance(Ms(1000));
    EXPECT_EQ(svc.playbackState(), Kind::paused);
    EXPECT_EQ(svc.time(), 5);
}

// ---- watchdog ----

TEST_F(ControllerOnSimDeck, StallsAndSoundTheDeckMakesByItself)
{
    playAndStart();
    advance(50);
    // One silent tick followed by a sounding one keeps playing.
    deck.pause();
    advance(0.5);
    EXPECT_EQ(svc.playbackState(), Kind::playing);
    EXPECT_EQ(svc.silentTicks(), 1);
    start(deck.play());
    advance(0.5);
    EXPECT_EQ(svc.playbackState(), Kind::playing);
    EXPECT_EQ(svc.silentTicks(), 0);

    // Two silent ticks: paused at the deck's position.
    deck.pause();
    const double at = deck.time();
    advance(1.0);
    EXPECT_EQ(svc.playbackState(), Kind::paused);
    EXPECT_DOUBLE_EQ(svc.time(), at);
    EXPECT_FALSE(svc.wants());

    // Sound by itself without the lock is adopted; the silent count stays, so one silent
    // tick stalls it again.
    start(deck.play());
    advance(0.5);
    EXPECT_EQ(svc.playbackState(), Kind::playing);
    EXPECT_TRUE(svc.wants());
    EXPECT_EQ(svc.silentTicks(), 2);
    deck.pause();
    advance(0.5);
    EXPECT_EQ(svc.playbackState(), Kind::paused);

    // With the lock the deck is paused again at the next tick.
    svc.pauseNow();
    start(deck.play());
    EXPECT_TRUE(deck.isPlaying());
    advance(0.5);
    EXPECT_FALSE(deck.isPlaying());
    EXPECT_EQ(svc.playbackState(), Kind::paused);
}

TEST_F(ControllerOnSimDeck, StallNearTheEndCountsAsTheEnd)
{
    struct Case {
        double stallAt;
        Kind expect;
    };
    // The second silent tick comes 1 s after the stall, while `now` still runs on the anchor.
    const Case cases[] = {{95.5, Kind::paused}, {96.0, Kind::ended}, {96.5, Kind::ended}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stallAt);
        svc.stop();
        playAndStart(100);
        advance(c.stallAt);
        deck.pause();
        advance(0.5);  // the anchor still runs: `now` moves on by half a second
        advance(0.5);
        EXPECT_EQ(svc.playbackState(), c.expect);
        EXPECT_DOUBLE_EQ(svc.time(), c.expect == Kind::ended ? 100.0 : deck.time());
    }
}

TEST_F(ControllerOnSimDeck, EndedWithTheLockPausesSoundFromOutside)
{
    playAndStart(10);
    advance(11);
    ASSERT_EQ(svc.playbackState(), Kind::ended);
    svc.pauseNow();
    deck.setTime(0);
    start(deck.play());
    advance(0.5);
    EXPECT_FALSE(deck.isPlaying());
    EXPECT_EQ(svc.playbackState(), Kind::ended);
}

TEST_F(ControllerOnSimDeck, ToggleDoesNotLockSoOutsideSoundIsAdopted)
{
    playAndStart();
    advance(5);
    svc.toggle();
    EXPECT_EQ(svc.playbackState(), Kind::paused);
    EXPECT_FALSE(svc.locked());
    EXPECT_FALSE(deck.isPlaying());
    start(deck.play());
    advance(0.5);
    EXPECT_EQ(svc.playbackState(), Kind::playing);
    svc.toggle();
    svc.toggle();
    EXPECT_EQ(svc.playbackState(), Kind::paused);  // until the start completes
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::playing);
}

// ---- pause, resume, restart, skip, seek ----

TEST_F(ControllerOnSimDeck, PauseAndResumeWhileLoading)
{
    struct Case {
        const char* name;
        bool resumeDuringLoad;
        Kind afterLoad;
    };
    const Case cases[] = {
        {"pause during the load parks the song", false, Kind::paused},
        {"pause then resume during the load plays it", true, Kind::playing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        svc.stop();
        deck.latency = {2, 2};
        svc.play(track("A", "B"));
        advance(0.5);
        svc.pauseNow();
        if (c.resumeDuringLoad) svc.resumeNow();
        advance(2.0);  // load done
        advance(1.0);  // a start would take 1 s
        EXPECT_EQ(svc.playbackState(), c.afterLoad);
        EXPECT_TRUE(svc.info().has_value());
        EXPECT_EQ(deck.isPlaying(), c.afterLoad == Kind::playing);
        if (c.afterLoad == Kind::paused) {
            svc.resumeNow();
            EXPECT_EQ(svc.playbackState(), Kind::paused);
            advance(1.0);
            EXPECT_EQ(svc.playbackState(), Kind::playing);
        }
    }
}

TEST_F(ControllerOnSimDeck, PauseHoldsThePositionAndResumeContinues)
{
    playAndStart();
    advance(20.2);
    svc.pauseNow();
    EXPECT_EQ(svc.playbackState(), Kind::paused);
    EXPECT_NEAR(svc.time(), 20.2, 1e-9);
    EXPECT_NEAR(svc.now(), 20.2, 1e-9);
    advance(3);
    EXPECT_NEAR(svc.now(), 20.2, 1e-9);
    svc.resumeNow();
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::playing);
    advance(1);
    EXPECT_NEAR(svc.now(), 21.2, 1e-9);
}

TEST_F(ControllerOnSimDeck, RestartAndResumeAfterTheEnd)
{
    playAndStart(30);
    advance(12);
    svc.restart();
    EXPECT_EQ(svc.playbackState(), Kind::playing);
    EXPECT_EQ(svc.time(), 0);
    EXPECT_NEAR(deck.time(), 0, 1e-9);
    advance(31);
    ASSERT_EQ(svc.playbackState(), Kind::ended);
    svc.resumeNow();
    EXPECT_EQ(svc.time(), 0);
    EXPECT_EQ(svc.playbackState(), Kind::paused);
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::playing);
    advance(2);
    EXPECT_NEAR(svc.now(), 2, 1e-9);
    // restart from `paused`
    svc.pauseNow();
    svc.restart();
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::playing);
    EXPECT_NEAR(svc.now(), 0, 1e-9);
}

TEST_F(ControllerOnSimDeck, SkipLimits)
{
    struct Case {
        const char* name;
        double length;
        double at;
        double delta;
        double expect;
    };
    const Case cases[] = {
        {"forward", 240, 30, 15, 45},
        {"forward near the end stops 2 s before it", 240, 230, 15, 238},
        {"forward with a very short song", 1.5, 0.5, 15, 0},
        {"back near the start stops at 0", 240, 10, -15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        svc.stop();
        playAndStart(c.length);
        advance(c.at);
        if (c.length < 2) {
            // a song this short has ended by now: skip does nothing there
            svc.pauseNow();
            svc.seek(c.at);
        }
        svc.skip(c.delta);
        EXPECT_NEAR(svc.time(), c.expect, 1e-9);
        EXPECT_NEAR(deck.time(), c.expect, 1e-9);
    }
}

TEST_F(ControllerOnSimDeck, SkipAndSeekDoNothingWithoutASong)
{
    // idle
    svc.skip(15);
    svc.seek(30);
    EXPECT_EQ(svc.time(), 0);
    EXPECT_EQ(deck.time(), 0);
    // ended
    playAndStart(10);
    advance(11);
    ASSERT_EQ(svc.playbackState(), Kind::ended);
    svc.skip(-5);
    EXPECT_EQ(svc.time(), 10);
    // loading
    deck.latency = {5, 5};
    svc.play(track("A", "B"));
    settle();
    svc.skip(15);
    svc.seek(20);
    EXPECT_EQ(svc.time(), 0);
}

TEST_F(ControllerOnSimDeck, SeekWhilePausedAndBelowZero)
{
    playAndStart();
    advance(10);
    svc.seek(-5);
    EXPECT_EQ(svc.time(), 0);
    EXPECT_NEAR(deck.time(), 0, 1e-9);
    svc.pauseNow();
    svc.seek(42);
    EXPECT_EQ(svc.playbackState(), Kind::paused);
    EXPECT_EQ(svc.time(), 42);
    advance(2);
    EXPECT_EQ(svc.now(), 42);  // no anchor while paused
}

// ---- listening ----

TEST_F(ControllerOnSimDeck, PauseForListeningAndResumeAfterIt)
{
    // Not playing: nothing, and the later resume starts nothing.
    playAndStart();
    svc.pauseNow();
    svc.pauseForListening();
    svc.resumeAfterListening();
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::paused);

    // Pauses and resumes in between leave the note.
    svc.resumeNow();
    settle();
    ASSERT_EQ(svc.playbackState(), Kind::playing);
    svc.pauseForListening();
    EXPECT_EQ(svc.playbackState(), Kind::paused);
    EXPECT_TRUE(svc.locked());
    svc.toggle();
    settle();
    svc.toggle();
    EXPECT_EQ(svc.playbackState(), Kind::paused);
    svc.resumeAfterListening();
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::playing);

    // A second resume finds no note.
    svc.pauseNow();
    svc.resumeAfterListening();
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::paused);

    // play clears the note.
    svc.resumeNow();
    settle();
    svc.pauseForListening();
    svc.play(track("A", "other"));
    settle();
    svc.pauseNow();
    svc.resumeAfterListening();
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::paused);
}

// ---- retry, preload ----

TEST_F(ControllerOnSimDeck, RetryAfterAFailedLoad)
{
    deck.failures = 1;
    svc.play(track("A", "B"));
    settle();
    EXPECT_EQ(svc.playback(), (MusicService::Playback{Kind::unavailable, kTimeoutMessage}));
    deck.failures = 0;
    svc.retry();
    settle();
    EXPECT_EQ(svc.playbackState(), Kind::playing);
    EXPECT_EQ(svc.track()->t, "B");
}

TEST_F(ControllerOnScriptDeck, PreloadOnlyWhenReady)
{
    svc.preload(track("A", "B"));
    EXPECT_EQ(deck.preloads, 0);
    start(svc.refreshAccess(false));
    settle();
    svc.preload(track("A", "B"));
    EXPECT_EQ(deck.preloads, 1);
    EXPECT_EQ(svc.playbackState(), Kind::idle);
}

// ---- observation ----

TEST_F(ControllerOnSimDeck, ValuesNotifyOnChangeRecordsOnEveryWrite)
{
    int playbackSpy = 0, timeSpy = 0, infoSpy = 0, accessSpy = 0;
    QObject::connect(&svc, &MusicService::playbackChanged, [&] { ++playbackSpy; });
    QObject::connect(&svc, &MusicService::timeChanged, [&] { ++timeSpy; });
    QObject::connect(&svc, &MusicService::infoChanged, [&] { ++infoSpy; });
    QObject::connect(&svc, &MusicService::accessChanged, [&] { ++accessSpy; });
    svc.stop();
    svc.stop();
    EXPECT_EQ(playbackSpy, 0);  // idle already
    EXPECT_EQ(timeSpy, 0);      // 0 already
    EXPECT_EQ(infoSpy, 2);      // none written twice
    playAndStart();
    EXPECT_EQ(accessSpy, 1);
    EXPECT_EQ(playbackSpy, 2);  // loading, playing
    const int timeBefore = timeSpy;
    svc.pauseNow();
    const int afterPause = timeSpy;
    vt.advance(Ms(5000));  // ticks while paused store nothing new
    EXPECT_EQ(timeSpy, afterPause);
    EXPECT_GE(afterPause, timeBefore);
}
