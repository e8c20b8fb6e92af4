// The moves of a family game over every phase, the party round among them, and plans with empty
// rounds or no rounds at all.
#include <map>
#include <set>

#include <QStringList>

#include <gtest/gtest.h>

#include "fixtures.h"

#include "engine/logic/moves.h"
#include "engine/logic/planner.h"

namespace tw {
namespace {

using test::planRound;
using test::questionItem;
using test::Positions;

const QString kCode = QStringLiteral("2123456");

// Pools: "a" 0-9, "b" 10-19, "c" 20-29; 30-39 belong to no theme. Party pool below.
Quiz movesQuiz()
{
    Quiz q = test::baseQuiz(40, 3);
    q.themes = {test::poolTheme("a", test::range(0, 10)), test::poolTheme("b", test::range(10, 20)),
                test::poolTheme("c", test::range(20, 30))};
    q.party = Party{.name = QStringLiteral("Stimmungsrunde"), .sub = QStringLiteral("Alle zusammen"),
                    .pool = {0, 1, 2, 3, 4, 10, 11, 20, 30, 31, 32}};
    return q;
}

GameState game(std::vector<PlanRound> plan, Phase phase = Phase::round, std::int64_t r = 0, std::int64_t i = 0)
{
    GameState g{.quiz = "generations", .code = kCode, .players = {"Anna", "Ben"}, .plan = std::move(plan)};
    g.phase = phase;
    g.r = r;
    g.i = i;
    return g;
}

PlanItem songAt(std::int64_t n) { return test::songItem(movesQuiz(), n); }

// a: song, question, song | b: no items | party: two songs | c: one song
std::vector<PlanRound> planWithGaps()
{
    return {planRound("a", {songAt(0), questionItem(0), songAt(1)}), planRound("b", {}),
            planRound("party", {songAt(30), songAt(31)}), planRound("c", {songAt(20)})};
}
// The last round has no items.
std::vector<PlanRound> planEndingEmpty() { return {planRound("a", {songAt(0)}), planRound("b", {})}; }

enum class PlanKind { gaps, endingEmpty, empty };

std::vector<PlanRound> makePlan(PlanKind k)
{
    switch (k) {
    case PlanKind::gaps: return planWithGaps();
    case PlanKind::endingEmpty: return planEndingEmpty();
    case PlanKind::empty: return {};
    }
    return {};
}

struct Position {
    Phase phase;
    std::int64_t r;
    std::int64_t i;
};

struct StepCase {
    PlanKind plan;
    Position from;
    Position to;
    std::optional<std::int64_t> result;  // advance only
};

std::string where(const GameState& g)
{
    return gamePhase::id(g.phase).toStdString() + " r" + std::to_string(g.r) + " i" + std::to_string(g.i);
}
std::string where(const Position& p)
{
    return gamePhase::id(p.phase).toStdString() + " r" + std::to_string(p.r) + " i" + std::to_string(p.i);
}

TEST(Advance, StepsThroughEveryPhase)
{
    using enum Phase;
    const StepCase cases[] = {
        {PlanKind::gaps, {round, 0, 0}, {song, 0, 0}, {}},
        {PlanKind::gaps, {song, 0, 0}, {reveal, 0, 0}, 0},
        {PlanKind::gaps, {song, 0, 1}, {reveal, 0, 1}, {}},  // a trivia question is not recorded
        {PlanKind::gaps, {reveal, 0, 0}, {song, 0, 1}, {}},
        {PlanKind::gaps, {reveal, 0, 2}, {standings, 1, 0}, {}},
        {PlanKind::gaps, {standings, 1, 0}, {round, 1, 0}, {}},
        {PlanKind::gaps, {round, 1, 0}, {standings, 2, 0}, {}},  // a round without items is skipped
        {PlanKind::gaps, {round, 2, 0}, {song, 2, 0}, {}},       // the party round
        {PlanKind::gaps, {song, 2, 1}, {reveal, 2, 1}, 31},
        {PlanKind::gaps, {reveal, 2, 0}, {song, 2, 1}, {}},
        {PlanKind::gaps, {reveal, 2, 1}, {standings, 3, 0}, {}},
        {PlanKind::gaps, {reveal, 3, 0}, {final, 3, 0}, {}},
        {PlanKind::gaps, {final, 3, 0}, {final, 3, 0}, {}},
        {PlanKind::endingEmpty, {reveal, 0, 0}, {standings, 1, 0}, {}},
        {PlanKind::endingEmpty, {standings, 1, 0}, {round, 1, 0}, {}},
        {PlanKind::endingEmpty, {round, 1, 0}, {final, 1, 0}, {}},
        {PlanKind::endingEmpty, {final, 1, 0}, {final, 1, 0}, {}},
        {PlanKind::empty, {round, 0, 0}, {final, 0, 0}, {}},
        {PlanKind::empty, {standings, 0, 0}, {round, 0, 0}, {}},
        {PlanKind::empty, {final, 0, 0}, {final, 0, 0}, {}},
        // Phases a game without rounds never reaches; still no reading past the plan.
        {PlanKind::empty, {song, 0, 0}, {reveal, 0, 0}, {}},
        {PlanKind::empty, {reveal, 0, 0}, {final, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        GameState g = game(makePlan(c.plan), c.from.phase, c.from.r, c.from.i);
        const auto before = g.plan;
        const auto result = advance(g);
        SCOPED_TRACE("from " + where(c.from));
        EXPECT_EQ(where(g), where(c.to));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(g.plan, before);
    }
}

TEST(Back, StepsBackInsideTheRoundOnly)
{
    using enum Phase;
    const StepCase cases[] = {
        {PlanKind::gaps, {reveal, 0, 1}, {song, 0, 1}, {}},
        {PlanKind::gaps, {song, 0, 2}, {reveal, 0, 1}, {}},
        {PlanKind::gaps, {song, 2, 1}, {reveal, 2, 0}, {}},
        {PlanKind::gaps, {song, 0, 0}, {song, 0, 0}, {}},
        {PlanKind::gaps, {song, 3, 0}, {song, 3, 0}, {}},
        {PlanKind::gaps, {round, 2, 0}, {round, 2, 0}, {}},
        {PlanKind::gaps, {standings, 1, 0}, {standings, 1, 0}, {}},
        {PlanKind::gaps, {final, 3, 0}, {final, 3, 0}, {}},
        {PlanKind::endingEmpty, {round, 1, 0}, {round, 1, 0}, {}},
        {PlanKind::endingEmpty, {final, 1, 0}, {final, 1, 0}, {}},
        {PlanKind::empty, {round, 0, 0}, {round, 0, 0}, {}},
        {PlanKind::empty, {final, 0, 0}, {final, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        GameState g = game(makePlan(c.plan), c.from.phase, c.from.r, c.from.i);
        back(g);
        EXPECT_EQ(where(g), where(c.to)) << "from " << where(c.from);
    }
}

TEST(EndRound, SkipsToTheNextStandingsOrTheFinal)
{
    using enum Phase;
    const StepCase cases[] = {
        {PlanKind::gaps, {round, 0, 0}, {standings, 1, 0}, {}},
        {PlanKind::gaps, {song, 0, 1}, {standings, 1, 0}, {}},
        {PlanKind::gaps, {reveal, 0, 2}, {standings, 1, 0}, {}},
        {PlanKind::gaps, {round, 1, 0}, {standings, 2, 0}, {}},
        {PlanKind::gaps, {song, 2, 1}, {standings, 3, 0}, {}},
        {PlanKind::gaps, {standings, 3, 0}, {final, 3, 0}, {}},
        {PlanKind::gaps, {song, 3, 0}, {final, 3, 0}, {}},
        {PlanKind::endingEmpty, {round, 1, 0}, {final, 1, 0}, {}},
        {PlanKind::empty, {round, 0, 0}, {final, 0, 0}, {}},
    };
    for (const auto& c : cases) {
        GameState g = game(makePlan(c.plan), c.from.phase, c.from.r, c.from.i);
        endRound(g);
        EXPECT_EQ(where(g), where(c.to)) << "from " << where(c.from);
    }
}

// Every state the moves can meet, on plans with empty rounds and on an empty plan.
std::vector<GameState> reachableStates()
{
    std::vector<GameState> out;
    const std::vector<std::vector<PlanRound>> plans{
        planWithGaps(), planEndingEmpty(), {}, {planRound("x", {})}, {planRound("party", {}), planRound("a", {songAt(5)})}};
    for (const auto& plan : plans) {
        const std::int64_t rounds = std::max<std::int64_t>(1, static_cast<std::int64_t>(plan.size()));
        for (std::int64_t r = 0; r < rounds; ++r) {
            const std::int64_t items = plan.empty() ? 0 : static_cast<std::int64_t>(plan[static_cast<std::size_t>(r)].items.size());
            for (Phase p : {Phase::round, Phase::standings}) out.push_back(game(plan, p, r, 0));
            if (r == rounds - 1 && items == 0) out.push_back(game(plan, Phase::final, r, 0));
            for (std::int64_t i = 0; i < items; ++i) {
                for (Phase p : {Phase::song, Phase::reveal}) out.push_back(game(plan, p, r, i));
                if (r == rounds - 1) out.push_back(game(plan, Phase::final, r, i));
            }
        }
    }
    return out;
}

// What the screens rely on: a running or revealed item exists, and r stays on the plan.
::testing::AssertionResult consistent(const GameState& g)
{
    if (g.plan.empty()) {
        if (g.r == 0 && g.i == 0 && g.phase != Phase::song && g.phase != Phase::reveal) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "empty plan at " << where(g);
    }
    if (g.r < 0 || g.r >= static_cast<std::int64_t>(g.plan.size())) return ::testing::AssertionFailure() << "r off the plan: " << where(g);
    const bool running = g.phase == Phase::song || g.phase == Phase::reveal;
    if (running && !g.item()) return ::testing::AssertionFailure() << "no current item at " << where(g);
    if (!g.item() && g.i != 0) return ::testing::AssertionFailure() << "i off the round: " << where(g);
    return ::testing::AssertionSuccess();
}

TEST(Moves, EveryMoveKeepsTheStateConsistent)
{
    const Quiz q = movesQuiz();
    PlayedMemory memory;
    const auto source = test::seededSource(3);
    for (const auto& start : reachableStates()) {
        ASSERT_TRUE(consistent(start));
        SCOPED_TRACE("from " + where(start) + " with " + std::to_string(start.plan.size()) + " rounds");
        GameState g = start;
        advance(g);
        EXPECT_TRUE(consistent(g)) << "advance";
        g = start;
        back(g);
        EXPECT_TRUE(consistent(g)) << "back";
        g = start;
        endRound(g);
        EXPECT_TRUE(consistent(g)) << "endRound";
        g = start;
        replaceCurrent(g, q, memory, source);
        EXPECT_TRUE(consistent(g)) << "replaceCurrent";
        g = start;
        addParty(g, q, memory);
        EXPECT_TRUE(consistent(g)) << "addParty";
        // A whole game from here to the end, the party round inserted on the way.
        g = start;
        for (int step = 0; step < 60 && g.phase != Phase::final; ++step) {
            if (step == 3) addParty(g, q, memory);
            advance(g);
            ASSERT_TRUE(consistent(g)) << "step " << step;
        }
        EXPECT_EQ(g.phase, Phase::final);
    }
}

// ---- swapping the running song ----

Quiz swapQuiz()
{
    Quiz q = movesQuiz();
    auto set = [&](int n, test::SongSpec s) { q.songs[static_cast<std::size_t>(n)] = test::makeSong(n, s); };
    set(1, {.d = 1, .easy = true});
    set(2, {.d = 1, .easy = true});  // revealed in an earlier game
    set(3, {.d = 1, .easy = true});
    set(4, {.d = 2});
    set(5, {.d = 1, .easy = true, .banned = true});
    set(6, {.d = 3});
    set(7, {.d = 3, .easy = true});  // nothing else is like it
    set(33, {.d = 1, .easy = true});
    set(35, {.d = 3});
    set(36, {.d = 3});
    return q;
}

PlayedMemory swapMemory(const Quiz& q)
{
    PlayedMemory m;
    m.game = 2;
    m.mark(q.songs[2]);
    return m;
}

std::int64_t swapped(GameState g, const Quiz& q, const PlayedMemory& m, const UnseededRandom& source)
{
    replaceCurrent(g, q, m, source);
    return g.item()->index;
}

TEST(ReplaceCurrent, PrefersALikeUnplayedSongOfTheTheme)
{
    const Quiz q = swapQuiz();
    const PlayedMemory m = swapMemory(q);
    const GameState g = game({planRound("a", {songAt(0), songAt(1)})}, Phase::song, 0, 1);
    for (std::uint32_t seed = 0; seed < 40; ++seed) EXPECT_EQ(swapped(g, q, m, test::seededSource(seed)), 3);
}

TEST(ReplaceCurrent, ThenALikeSongFromAnywhere)
{
    const Quiz q = swapQuiz();
    const PlayedMemory m = swapMemory(q);
    const GameState g = game({planRound("a", {songAt(0), songAt(6)})}, Phase::song, 0, 1);
    std::set<std::int64_t> seen;
    for (std::uint32_t seed = 0; seed < 40; ++seed) seen.insert(swapped(g, q, m, test::seededSource(seed)));
    EXPECT_EQ(seen, (std::set<std::int64_t>{35, 36}));
}

TEST(ReplaceCurrent, ElseTheFirstFreeSongOfThePool)
{
    const Quiz q = swapQuiz();
    const PlayedMemory m = swapMemory(q);
    const GameState g = game({planRound("a", {songAt(0), songAt(7)})}, Phase::song, 0, 1);
    for (std::uint32_t seed = 0; seed < 10; ++seed) EXPECT_EQ(swapped(g, q, m, test::seededSource(seed)), 1);
}

TEST(ReplaceCurrent, RoundsWithoutAThemeUseTheLastThemesPool)
{
    const Quiz q = swapQuiz();
    const PlayedMemory m = swapMemory(q);
    for (const char* theme : {"party", "unknown"}) {
        const GameState g = game({planRound(theme, {songAt(10)})}, Phase::song, 0, 0);
        for (std::uint32_t seed = 0; seed < 20; ++seed) {
            const auto n = swapped(g, q, m, test::seededSource(seed));
            EXPECT_TRUE(n >= 20 && n < 30) << theme << " took " << n;
        }
    }
    // A continuing round keeps its theme and with it the theme's pool.
    const GameState cont = game({planRound("b", {songAt(10)})}, Phase::song, 0, 0);
    for (std::uint32_t seed = 0; seed < 20; ++seed) {
        const auto n = swapped(cont, q, m, test::seededSource(seed));
        EXPECT_TRUE(n >= 11 && n < 20) << n;
    }
}

TEST(ReplaceCurrent, DropsTheOldItemsMarksAndKeepsThePlace)
{
    const Quiz q = swapQuiz();
    const PlayedMemory m = swapMemory(q);
    GameState g = game({planRound("a", {songAt(0), songAt(1), questionItem(0)}), planRound("b", {songAt(10)})}, Phase::song, 0, 1);
    const QUuid old = g.plan[0].items[1].id, other = g.plan[0].items[0].id;
    g.marks[old]["t"] = {0};
    g.marks[other]["t"] = {1};
    g.hints[old] = {"t", "a"};
    g.hints[other] = {"y"};
    g.solved = std::map<QUuid, GameState::RowSet>{{old, {"t"}}, {other, {"a"}}};

    replaceCurrent(g, q, m, test::seededSource(1));
    const auto now = g.item();
    ASSERT_TRUE(now);
    EXPECT_NE(now->id, old);
    EXPECT_EQ(now->index, 3);
    EXPECT_EQ(now->key, q.songs[3].key());
    EXPECT_TRUE(now->isSong());
    EXPECT_EQ(where(g), "song r0 i1");
    EXPECT_FALSE(g.marks.count(old));
    EXPECT_FALSE(g.hints.count(old));
    EXPECT_FALSE(g.solved->count(old));
    EXPECT_EQ(g.marks.at(other).at("t"), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(g.hints.at(other), (GameState::RowSet{"y"}));
    EXPECT_EQ(g.solved->at(other), (GameState::RowSet{"a"}));
    EXPECT_EQ(g.scores(), (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(g.plan[0].items[0].id, other);
    EXPECT_EQ(g.plan[0].items[2].kind, PlanItem::Kind::question);
}

TEST(ReplaceCurrent, ChangesNothingWhenItMayNotOrCannot)
{
    const Quiz q = swapQuiz();
    const PlayedMemory m = swapMemory(q);
    const auto plan = std::vector<PlanRound>{planRound("a", {songAt(0), questionItem(1), songAt(1)})};
    std::vector<GameState> unchanged{
        game(plan, Phase::reveal, 0, 2), game(plan, Phase::round, 0, 0), game(plan, Phase::standings, 0, 0),
        game(plan, Phase::final, 0, 2), game(plan, Phase::song, 0, 1),  // a trivia question
        game({}, Phase::song, 0, 0), game({planRound("a", {})}, Phase::song, 0, 0)};
    // Every song of the quiz that may be played is already in the plan.
    Quiz full = q;
    std::vector<PlanItem> all;
    for (std::int64_t n = 0; n < 40; ++n)
        if (n % 2) full.songs[static_cast<std::size_t>(n)].x = 1;
        else all.push_back(songAt(n));
    unchanged.push_back(game({planRound("a", all)}, Phase::song, 0, 3));
    for (std::size_t k = 0; k < unchanged.size(); ++k) {
        GameState g = unchanged[k];
        replaceCurrent(g, k + 1 == unchanged.size() ? full : q, m, test::seededSource(1));
        EXPECT_EQ(g, unchanged[k]) << "case " << k;
    }
}

// ---- the party round ----

struct PartyCase {
    const char* name;
    std::vector<PlanRound> plan;
    Position from;
    PartyInsert result;
    const char* themes;  // the plan's rounds afterwards
    Position to;
    std::size_t partyAt;  // position of the inserted party round
    Positions played;     // songs that must not be in it
};

QString themes(const GameState& g)
{
    QStringList out;
    for (const auto& r : g.plan) out << r.theme;
    return out.join(',');
}

TEST(AddParty, InsertsThePartyRoundInEveryPhase)
{
    using enum Phase;
    const Quiz q = movesQuiz();
    const PlayedMemory memory;
    const auto plain = [] {
        return std::vector<PlanRound>{planRound("a", {songAt(0), songAt(1), questionItem(0)}), planRound("b", {songAt(10), songAt(11)}),
                                      planRound("c", {songAt(20)})};
    };
    const auto withParty = [] {
        return std::vector<PlanRound>{planRound("a", {songAt(0)}), planRound("party", {songAt(30), songAt(31), songAt(32)}),
                                      planRound("c", {songAt(20)})};
    };
    const auto partyLast = [] { return std::vector<PlanRound>{planRound("a", {songAt(0)}), planRound("party", {songAt(30), songAt(31)})}; };
    const PartyCase cases[] = {
        {"title of the first round", plain(), {round, 0, 0}, PartyInsert::now, "party,a,b,c", {round, 0, 0}, 0, {}},
        {"first song", plain(), {song, 0, 0}, PartyInsert::next, "a,party,a,b,c", {song, 0, 0}, 1, {0}},
        {"reveal of the last item", plain(), {reveal, 0, 2}, PartyInsert::next, "a,party,b,c", {reveal, 0, 2}, 1, {0, 1}},
        {"last song of a round", plain(), {song, 1, 1}, PartyInsert::next, "a,b,party,c", {song, 1, 1}, 2, {0, 1, 10, 11}},
        {"standings", plain(), {standings, 1, 0}, PartyInsert::now, "a,party,b,c", {round, 1, 0}, 1, {0, 1}},
        {"title of a later round", plain(), {round, 1, 0}, PartyInsert::now, "a,party,b,c", {round, 1, 0}, 1, {0, 1}},
        {"final", plain(), {final, 2, 0}, PartyInsert::now, "a,b,c,party", {round, 3, 0}, 3, {0, 1, 10, 11, 20}},
        {"title of a party round", withParty(), {round, 1, 0}, PartyInsert::now, "a,party,c", {round, 1, 0}, 1, {0}},
        {"standings before a party round", withParty(), {standings, 1, 0}, PartyInsert::now, "a,party,c", {round, 1, 0}, 1, {0}},
        {"song of a party round", withParty(), {song, 1, 0}, PartyInsert::next, "a,party,party,c", {song, 1, 0}, 2, {0, 30}},
        {"reveal in a party round", withParty(), {reveal, 1, 1}, PartyInsert::next, "a,party,party,c", {reveal, 1, 1}, 2, {0, 30, 31}},
        {"final after a party round", partyLast(), {final, 1, 1}, PartyInsert::now, "a,party,party", {round, 2, 0}, 2, {0, 30, 31}},
    };
    const auto full = Planner::party(q, kCode, memory.recency(q));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GameState g = game(c.plan, c.from.phase, c.from.r, c.from.i);
        EXPECT_EQ(addParty(g, q, memory), c.result);
        EXPECT_EQ(themes(g), QString::fromLatin1(c.themes));
        EXPECT_EQ(where(g), where(c.to));
        ASSERT_LT(c.partyAt, g.plan.size());
        const PlanRound& party = g.plan[c.partyAt];
        EXPECT_EQ(party.name, QStringLiteral("Stimmungsrunde"));
        Positions expected;
        for (auto p : test::songsOf(*full))
            if (std::find(c.played.begin(), c.played.end(), p) == c.played.end()) expected.push_back(p);
        EXPECT_EQ(test::songsOf(party), expected);
    }
}

TEST(AddParty, ContinuesTheInterruptedRoundAfterwards)
{
    const Quiz q = movesQuiz();
    GameState g = game({planRound("a", {songAt(0), songAt(1), questionItem(0), songAt(2)}), planRound("b", {songAt(10)})}, Phase::song, 0, 1);
    const auto before = g.plan[0];
    ASSERT_EQ(addParty(g, q, PlayedMemory{}), PartyInsert::next);
    ASSERT_EQ(g.plan.size(), 4u);
    EXPECT_EQ(g.plan[0].items, std::vector<PlanItem>(before.items.begin(), before.items.begin() + 2));
    EXPECT_EQ(g.plan[0].id, before.id);
    const PlanRound& cont = g.plan[2];
    EXPECT_NE(cont.id, before.id);
    EXPECT_EQ(cont.theme, before.theme);
    EXPECT_EQ(cont.name, before.name);
    EXPECT_EQ(cont.sub, QStringLiteral("Weiter, wo ihr vor der Stimmungsrunde aufgehört habt"));
    EXPECT_EQ(cont.items, std::vector<PlanItem>(before.items.begin() + 2, before.items.end()));
    // The game goes on: the current song, then the party round, then the rest of the round.
    advance(g);
    advance(g);
    EXPECT_EQ(where(g), "standings r1 i0");
}

TEST(AddParty, TwiceDuringOneSongLeavesOnePartyRound)
{
    const Quiz q = movesQuiz();
    GameState g = game({planRound("a", {songAt(0), songAt(1), songAt(2)}), planRound("b", {songAt(10)})}, Phase::song, 0, 0);
    ASSERT_EQ(addParty(g, q, PlayedMemory{}), PartyInsert::next);
    ASSERT_EQ(addParty(g, q, PlayedMemory{}), PartyInsert::next);
    EXPECT_EQ(themes(g), "a,party,a,b");
    EXPECT_EQ(test::songsOf(g.plan[2]), (Positions{1, 2}));
}

TEST(AddParty, NoneWhenEverySongRanOrThereIsNoPartyRound)
{
    Quiz q = movesQuiz();
    q.party->pool = {0, 1, 5};
    q.songs[5].x = 1;
    // A party round scheduled earlier goes, even though no new one comes.
    GameState g = game({planRound("a", {songAt(0), songAt(1)}), planRound("b", {songAt(10)}), planRound("party", {songAt(2)})}, Phase::reveal, 0, 1);
    EXPECT_EQ(addParty(g, q, PlayedMemory{}), PartyInsert::none);
    EXPECT_EQ(themes(g), "a,b");
    EXPECT_EQ(where(g), "reveal r0 i1");

    Quiz noParty = movesQuiz();
    noParty.party.reset();
    const GameState before = game({planRound("a", {songAt(0)}), planRound("party", {songAt(2)})}, Phase::song, 0, 0);
    g = before;
    EXPECT_EQ(addParty(g, noParty, PlayedMemory{}), PartyInsert::none);
    EXPECT_EQ(g, before);
}

TEST(AddParty, FollowsTheCodeAndThePlayedSongs)
{
    const Quiz q = movesQuiz();
    PlayedMemory memory;
    memory.game = 5;
    for (int n : {0, 1, 2}) memory.mark(q.songs[static_cast<std::size_t>(n)]);
    const auto plan = std::vector<PlanRound>{planRound("a", {songAt(5)})};
    GameState first = game(plan), second = game(plan);
    addParty(first, q, memory);
    addParty(second, q, memory);
    EXPECT_EQ(test::songsOf(first.plan[0]), test::songsOf(second.plan[0]));
    const auto songs = test::songsOf(first.plan[0]);
    EXPECT_EQ(std::set<std::int64_t>(songs.end() - 3, songs.end()), (std::set<std::int64_t>{0, 1, 2}))
        << "recently revealed songs come last";
}

TEST(AddParty, CopesWithEmptyRoundsAndAnEmptyPlan)
{
    const Quiz q = movesQuiz();
    GameState g = game(planEndingEmpty(), Phase::final, 1, 0);
    EXPECT_EQ(addParty(g, q, PlayedMemory{}), PartyInsert::now);
    EXPECT_EQ(themes(g), "a,b,party");
    EXPECT_EQ(where(g), "round r2 i0");

    for (Phase p : {Phase::round, Phase::final}) {
        g = game({}, p, 0, 0);
        EXPECT_EQ(addParty(g, q, PlayedMemory{}), PartyInsert::now);
        EXPECT_EQ(themes(g), "party");
        EXPECT_EQ(where(g), "round r0 i0");
        EXPECT_EQ(test::songsOf(g.plan[0]).size(), 11u);
    }
}

}  // namespace
}  // namespace tw
