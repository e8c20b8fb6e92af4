// Construction of the party engine: the saved-party check, the key tables, start values and
// change-only notification of its observed fields.

#include <optional>
#include <vector>

#include <QMetaEnum>

#include <gtest/gtest.h>

#include "party/partygame.h"
#include "party/partyhost.h"

namespace tw {
namespace {

class Host : public PartyHost {
public:
    const Prefs& prefs() const override { return m_prefs; }
    void setPrefs(const Prefs& p) override
    {
        m_prefs = p;
        ++prefsWrites;
    }
    void save() override { ++saves; }
    int saves = 0;
    int prefsWrites = 0;

private:
    Prefs m_prefs;
};

// Gives the tests the engine's own setters.
class Engine : public PartyGame {
public:
    using PartyGame::PartyGame;
    using PartyGame::setActive;
    using PartyGame::setState;
    using PartyGame::setStep;
};

PartyTrack song(const char* a, const char* t, std::int64_t y, const char* id = "")
{
    return PartyTrack{.a = a, .t = t, .y = y, .id = id, .dur = 200, .from = 40, .to = 70};
}

std::vector<PartyTrack> songs()
{
    return {song("ABBA", "Waterloo", 1974), song("Nena", "99 Luftballons", 1983)};
}

std::vector<PartyQuestion> questions()
{
    return {PartyQuestion{.q = "Wie heißt der Bär?", .a = "Balu", .ok = {"Balu"}}};
}

PartyState::Song entry(const char* key, bool solved = false)
{
    return PartyState::Song{.key = key, .solved = solved};
}

PartyState party(std::vector<PartyState::Song> entries, std::int64_t i, bool finished = false)
{
    return PartyState{.groups = {"Rot", "Blau"}, .songs = std::move(entries), .i = i, .finished = finished};
}

struct RestoreCase {
    const char* name;
    std::optional<PartyState> saved;
    bool restored;
};

class SavedParty : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(SavedParty, IsRestoredOnlyWhenItCanGoOn)
{
    const RestoreCase& c = GetParam();
    Host host;
    PartyGame game(&host, songs(), questions(), c.saved);
    if (c.restored) {
        ASSERT_TRUE(game.state().has_value());
        EXPECT_EQ(*game.state(), *c.saved);
    } else {
        EXPECT_FALSE(game.state().has_value());
    }
    // A restored party is not on stage until it is resumed.
    EXPECT_FALSE(game.active());
    EXPECT_EQ(game.step(), PartyGame::Step::playing);
    EXPECT_EQ(host.saves, 0);
    EXPECT_EQ(host.prefsWrites, 0);
}

const PartyState::Song kAbba = entry("ABBA|Waterloo");
const PartyState::Song kNena = entry("Nena|99 Luftballons", true);
const PartyState::Song kBear = entry("?Wie heißt der Bär?");

INSTANTIATE_TEST_SUITE_P(
    Cases, SavedParty,
    ::testing::Values(
        RestoreCase{"none", std::nullopt, false},
        RestoreCase{"songsAndQuestion", party({kAbba, kBear, kNena}, 1), true},
        RestoreCase{"atFirstEntry", party({kAbba, kBear}, 0), true},
        RestoreCase{"atLastEntry", party({kAbba, kBear, kNena}, 2), true},
        RestoreCase{"onlyQuestion", party({kBear}, 0), true},
        RestoreCase{"finished", party({kAbba, kBear}, 0, true), false},
        RestoreCase{"finishedAtLastEntry", party({kAbba, kBear}, 1, true), false},
        RestoreCase{"positionAtCount", party({kAbba, kBear}, 2), false},
        RestoreCase{"positionFarOut", party({kAbba}, 99), false},
        RestoreCase{"negativePosition", party({kAbba, kBear}, -1), false},
        RestoreCase{"noEntries", party({}, 0), false},
        RestoreCase{"unknownSong", party({kAbba, entry("Queen|Bohemian Rhapsody")}, 0), false},
        RestoreCase{"unknownSongBehindPosition", party({kAbba, kBear, entry("Queen|Bohemian Rhapsody")}, 0), false},
        RestoreCase{"unknownQuestion", party({kAbba, entry("?Wer singt?")}, 0), false},
        RestoreCase{"questionTextWithoutMark", party({kAbba, entry("Wie heißt der Bär?")}, 0), false},
        RestoreCase{"songKeyAsQuestion", party({entry("?ABBA|Waterloo")}, 0), false},
        RestoreCase{"keyInOtherCase", party({entry("abba|waterloo")}, 0), false},
        RestoreCase{"keyWithExtraSpace", party({entry("ABBA |Waterloo")}, 0), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PartyGame, SongsWithOneKeyKeepTheFirst)
{
    Host host;
    std::vector<PartyTrack> list = {song("ABBA", "Waterloo", 1974, "first"), song("Nena", "Leuchtturm", 1983),
                                    song("ABBA", "Waterloo", 2004, "second")};
    std::vector<PartyQuestion> qs = {PartyQuestion{.q = "Wer?", .a = "Erste", .ok = {"erste"}},
                                     PartyQuestion{.q = "Wer?", .a = "Zweite", .ok = {"zweite"}}};
    PartyGame game(&host, list, qs, std::nullopt);

    ASSERT_NE(game.song("ABBA|Waterloo"), nullptr);
    EXPECT_EQ(game.song("ABBA|Waterloo")->id, "first");
    EXPECT_EQ(game.song("ABBA|Waterloo")->y, 1974);
    EXPECT_EQ(game.song("Nena|Leuchtturm")->y, 1983);
    ASSERT_NE(game.question("?Wer?"), nullptr);
    EXPECT_EQ(game.question("?Wer?")->a, "Erste");
    // The lists themselves stay as given.
    EXPECT_EQ(game.songs(), list);
    EXPECT_EQ(game.questions(), qs);

    EXPECT_EQ(game.song("Wer?"), nullptr);
    EXPECT_EQ(game.question("Wer?"), nullptr);
    EXPECT_EQ(game.song("?Wer?"), nullptr);
    EXPECT_EQ(game.question("ABBA|Waterloo"), nullptr);
}

TEST(PartyGame, EmptyListsGiveNoParty)
{
    Host host;
    PartyGame game(&host, {}, {}, party({kAbba}, 0));
    EXPECT_FALSE(game.state().has_value());
    EXPECT_EQ(game.song("ABBA|Waterloo"), nullptr);
}

TEST(PartyGame, StartsIdleWithSixteenSecondMicrophone)
{
    Host host;
    PartyGame game(&host, songs(), questions(), std::nullopt);
    EXPECT_EQ(game.model(), &host);
    EXPECT_FALSE(game.active());
    EXPECT_EQ(game.step(), PartyGame::Step::playing);
    EXPECT_FALSE(game.state().has_value());
    EXPECT_FALSE(game.mic().isOpen());
    EXPECT_EQ(game.mic().ring().capacity(), 16 * 16000);
    EXPECT_EQ(game.mic().ring().snapshot().total, 0);
    // Observers see the same start values through the property system.
    EXPECT_EQ(game.property("active").toBool(), false);
    EXPECT_EQ(game.property("step").value<PartyGame::Step>(), PartyGame::Step::playing);
}

TEST(PartyGame, StepsInTurnOrder)
{
    const QMetaEnum steps = QMetaEnum::fromType<PartyGame::Step>();
    const std::vector<const char*> names = {"playing", "answering", "checking", "solved",
                                            "yearReady", "yearAnswer", "offer", "countdown",
                                            "karaoke", "applause", "done", "final"};
    ASSERT_EQ(steps.keyCount(), static_cast<int>(names.size()));
    for (int k = 0; k < steps.keyCount(); ++k) {
        EXPECT_STREQ(steps.key(k), names[k]);
        EXPECT_EQ(steps.value(k), k);
    }
}

TEST(PartyGame, ActiveAndStepNotifyOnlyOnChange)
{
    Host host;
    Engine game(&host, songs(), questions(), std::nullopt);
    int active = 0, step = 0, state = 0;
    QObject::connect(&game, &PartyGame::activeChanged, [&] { ++active; });
    QObject::connect(&game, &PartyGame::stepChanged, [&] { ++step; });
    QObject::connect(&game, &PartyGame::stateChanged, [&] { ++state; });

    game.setActive(false);
    game.setStep(PartyGame::Step::playing);
    EXPECT_EQ(active, 0);
    EXPECT_EQ(step, 0);

    game.setActive(true);
    game.setActive(true);
    EXPECT_EQ(active, 1);
    EXPECT_TRUE(game.active());

    game.setStep(PartyGame::Step::answering);
    game.setStep(PartyGame::Step::answering);
    game.setStep(PartyGame::Step::final);
    EXPECT_EQ(step, 2);
    EXPECT_EQ(game.step(), PartyGame::Step::final);

    game.setActive(false);
    EXPECT_EQ(active, 2);
    EXPECT_EQ(state, 0);
}

TEST(PartyGame, StateNotifiesOnEveryWrite)
{
    Host host;
    Engine game(&host, songs(), questions(), std::nullopt);
    int state = 0;
    QObject::connect(&game, &PartyGame::stateChanged, [&] { ++state; });

    const PartyState p = party({kAbba, kBear}, 0);
    game.setState(p);
    game.setState(p);
    EXPECT_EQ(state, 2);
    EXPECT_EQ(game.state(), p);
    game.setState(std::nullopt);
    EXPECT_EQ(state, 3);
    EXPECT_FALSE(game.state().has_value());
}

}  // namespace
}  // namespace tw
