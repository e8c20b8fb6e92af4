// The shipped quizzes must fill every round of every game length, and the played-songs memory
// must keep the songs of the last game out of the next one.
#include <map>
#include <set>

#include <gtest/gtest.h>

#include "fixtures.h"

#include "engine/logic/freshplan.h"
#include "engine/logic/planner.h"

namespace tw {
namespace {

constexpr std::size_t kFullRound = 6;

Quiz shipped(const char* name)
{
    const QString folder = QStringLiteral(TW_CONTENT_DIR);
    Quiz q = Quiz::load(QString::fromLatin1(name), folder);
    const auto unavailable = loadUnavailable(folder);
    for (auto& s : q.songs)
        if (unavailable.count(s.key())) s.x = 1;
    return q;
}

// Names the rounds that are not six songs and one question.
std::vector<std::string> shortRounds(const std::vector<PlanRound>& plan)
{
    std::vector<std::string> out;
    for (const auto& r : plan) {
        const auto songs = test::songsOf(r).size();
        const bool question = !r.items.empty() && !r.items.back().isSong();
        if (songs != kFullRound || !question)
            out.push_back(r.theme.toStdString() + ": " + std::to_string(songs) + " songs" + (question ? "" : ", no question"));
    }
    return out;
}

TEST(ShippedQuizzes, EveryLengthPlansFullRounds)
{
    for (const char* name : kQuizNames) {
        const Quiz q = shipped(name);
        for (auto length : gameLength::allCases()) {
            const auto expected = static_cast<std::size_t>(std::min<std::int64_t>(gameLength::rounds(length, q),
                                                                                   static_cast<std::int64_t>(q.themes.size())));
            std::map<std::string, int> failures;
            for (std::uint32_t k = 0; k < 120; ++k) {
                const auto fp = freshPlan(PlayedMemory{}, q, length, 120, test::seededSource(k));
                ASSERT_EQ(fp.plan.size(), expected) << name;
                for (const auto& f : shortRounds(fp.plan)) ++failures[f];
            }
            for (const auto& [round, count] : failures)
                ADD_FAILURE() << name << " " << gameLength::id(length).toStdString() << ": " << round << " in " << count
                              << " of 120 games";
        }
    }
}

std::size_t common(const std::vector<std::int64_t>& songs, const std::set<std::int64_t>& earlier)
{
    return static_cast<std::size_t>(std::count_if(songs.begin(), songs.end(), [&](auto p) { return earlier.count(p) > 0; }));
}

TEST(ShippedQuizzes, RecentSongsStayOutOfTheNextGame)
{
    for (const char* name : kQuizNames) {
        const Quiz q = shipped(name);
        const auto crowdList = q.crowd.value_or(std::vector<std::int64_t>{});
        const std::set<std::int64_t> crowd(crowdList.begin(), crowdList.end());
        for (auto [length, games] : {std::pair{GameLength::evening, 6}, std::pair{GameLength::night, 3}}) {
            SCOPED_TRACE(std::string(name) + " " + gameLength::id(length).toStdString());
            PlayedMemory memory;
            std::set<std::int64_t> lastGame;
            std::size_t returned = 0, returnedBlind = 0;
            auto source = test::seededSource(11);
            for (int game = 1; game <= games; ++game) {
                const auto fp = freshPlan(memory, q, length, 120, source);
                EXPECT_TRUE(shortRounds(fp.plan).empty()) << "game " << game;
                const auto songs = test::songsOf(fp.plan);
                returned += common(songs, lastGame);
                // The same code planned as if nothing had been played.
                returnedBlind += common(test::songsOf(Planner::build(q, fp.code, gameLength::rounds(length, q))), lastGame);
                // A round's first two songs come from the crowd songs of its own theme, however
                // recent; every other song of the last game must stay out of an evening game.
                if (length == GameLength::evening) {
                    for (auto p : songs)
                        EXPECT_TRUE(!lastGame.count(p) || crowd.count(p)) << "game " << game << " repeats song " << p;
                }
                // The game is counted, then every song is revealed.
                ++memory.game;
                for (auto p : songs) memory.mark(q.songs[static_cast<std::size_t>(p)]);
                lastGame = std::set<std::int64_t>(songs.begin(), songs.end());
            }
            // Back-to-back long nights play every theme again, and the crowd songs cannot all be new.
            const std::size_t factor = length == GameLength::evening ? 2 : 1;
            EXPECT_LT(returned * factor, returnedBlind) << returned << " songs came back, " << returnedBlind << " without the memory";
        }
    }
}

}  // namespace
}  // namespace tw
