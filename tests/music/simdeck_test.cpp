#include <gtest/gtest.h>

#include "music/simdeck.h"
#include "musictest.h"
#include "testsupport.h"

using namespace tw;
using namespace tw::test;

TEST(SimDeck, DefaultsAnswerAtOnceAndRunWithTheClock)
{
    VirtualTime vt;
    SimDeck deck;
    auto load = start(deck.load(track("A", "B")));
    ASSERT_TRUE(load->done);
    ASSERT_TRUE(load->value && load->value->has_value());
    EXPECT_EQ(**load->value, (DeckInfo{240, std::nullopt, std::nullopt}));
    auto play = start(deck.play());
    ASSERT_TRUE(play->done);
    EXPECT_FALSE(play->error);
    EXPECT_TRUE(deck.isPlaying());
    vt.advance(Ms(100'000));
    EXPECT_DOUBLE_EQ(deck.time(), 100);
    vt.advance(Ms(140'000));
    EXPECT_FALSE(deck.isPlaying());
    EXPECT_DOUBLE_EQ(deck.time(), 240);
    vt.advance(Ms(10'000));
    EXPECT_DOUBLE_EQ(deck.time(), 240);
}

TEST(SimDeck, EveryLoadFailsWithFailuresOne)
{
    VirtualTime vt;
    SimDeck deck;
    deck.failures = 1;
    int playFailures = 0;
    for (int i = 0; i < 40; ++i) {
        auto load = start(deck.load(track("A", "B")));
        ASSERT_TRUE(load->done);
        EXPECT_EQ(load->description(), "Apple Music antwortet nicht.");
        auto play = start(deck.play());
        ASSERT_TRUE(play->done);
        if (play->error) ++playFailures;
    }
    // Each start fails with probability one half.
    EXPECT_GT(playFailures, 5);
    EXPECT_LT(playFailures, 35);
}

TEST(SimDeck, NewerLoadOrStopCancelsALoadInItsLatency)
{
    VirtualTime vt;
    SimDeck deck;
    deck.latency = {2, 2};
    auto first = start(deck.load(track("A", "1")));
    vt.advance(Ms(1000));
    auto second = start(deck.load(track("A", "2")));
    vt.advance(Ms(1000));
    ASSERT_TRUE(first->done);
    EXPECT_TRUE(first->cancelled());
    EXPECT_FALSE(second->done);
    vt.advance(Ms(1000));
    ASSERT_TRUE(second->done);
    EXPECT_TRUE(second->value && second->value->has_value());

    auto third = start(deck.load(track("A", "3")));
    vt.advance(Ms(500));
    deck.stop();
    vt.advance(Ms(2000));
    ASSERT_TRUE(third->done);
    EXPECT_TRUE(third->cancelled());
}

TEST(SimDeck, PositionAcrossPausePlaySeekStopAndLoad)
{
    VirtualTime vt;
    SimDeck deck;
    start(deck.load(track("A", "B")));
    start(deck.play());
    vt.advance(Ms(10'000));
    deck.pause();
    vt.advance(Ms(5'000));
    EXPECT_DOUBLE_EQ(deck.time(), 10);
    EXPECT_FALSE(deck.isPlaying());
    start(deck.play());
    vt.advance(Ms(2'000));
    EXPECT_DOUBLE_EQ(deck.time(), 12);

    // A second play restarts the run from the base: the time since the first start is lost.
    start(deck.play());
    vt.advance(Ms(1'000));
    EXPECT_DOUBLE_EQ(deck.time(), 11);

    deck.setTime(-3);
    EXPECT_DOUBLE_EQ(deck.time(), 0);
    deck.setTime(std::nan(""));
    EXPECT_DOUBLE_EQ(deck.time(), 0);
    deck.changeTime([](double& t) { t += 30; });
    EXPECT_DOUBLE_EQ(deck.time(), 30);

    deck.setTime(500);  // beyond the length while running
    EXPECT_DOUBLE_EQ(deck.time(), 240);
    EXPECT_FALSE(deck.isPlaying());

    deck.stop();
    EXPECT_DOUBLE_EQ(deck.time(), 0);
    deck.setTime(40);
    start(deck.load(track("A", "C")));
    EXPECT_DOUBLE_EQ(deck.time(), 0);
}
