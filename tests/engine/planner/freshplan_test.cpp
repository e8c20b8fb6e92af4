// Choosing the plan of a new game from random codes, priced by the played-songs memory.
#include <map>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "fixtures.h"

#include "engine/logic/freshplan.h"
#include "engine/logic/planner.h"

namespace tw {
namespace {

using test::Replay;

Quiz smallQuiz()
{
    Quiz q = test::baseQuiz(40, 6);
    for (int t = 0; t < 6; ++t) q.themes.push_back(test::poolTheme(QStringLiteral("t%1").arg(t), test::range(t * 6, t * 6 + 10)));
    return q;
}

TEST(PlayedWeight, FallsWithTheGamesSinceTheReveal)
{
    const struct {
        std::optional<std::int64_t> last;  // none: never revealed
        std::int64_t weight;
    } cases[] = {{std::nullopt, 0}, {30, 12}, {29, 12}, {28, 8}, {27, 8}, {26, 4}, {22, 4}, {21, 1}, {0, 1}, {31, 12}};
    const Track song = test::makeSong(1);
    for (const auto& c : cases) {
        PlayedMemory m;
        m.game = 30;
        if (c.last) m.last[song.key()] = *c.last;
        EXPECT_EQ(weight(m, song), c.weight) << "last " << c.last.value_or(-1);
    }
}

TEST(PlayedWeight, CostCountsSongItemsOnly)
{
    const Quiz q = smallQuiz();
    PlayedMemory m;
    m.game = 10;
    m.last[q.songs[1].key()] = 10;  // 12
    m.last[q.songs[2].key()] = 7;   // 8
    m.last[q.songs[3].key()] = 1;   // 1
    // Question 1 shares its index with song 1; it must not be priced as that song.
    const std::vector<PlanRound> plan{
        test::planRound("a", {test::songItem(q, 1), test::questionItem(1), test::songItem(q, 2)}),
        test::planRound("b", {}),
        test::planRound("c", {test::songItem(q, 3), test::songItem(q, 4), PlanItem{.kind = PlanItem::Kind::song, .index = 999}})};
    EXPECT_EQ(cost(m, plan, q), 21);
    EXPECT_EQ(cost(m, {}, q), 0);
}

TEST(PlayedWeight, SameSongKeyCostsInBothQuizzes)
{
    Quiz parents = test::baseQuiz(5, 0);
    Quiz generations = test::baseQuiz(0, 0);
    generations.songs = {test::makeSong(90), parents.songs[3]};
    PlayedMemory m;
    m.game = 4;
    m.mark(parents.songs[3]);
    EXPECT_EQ(weight(m, generations.songs[1]), 12);
    EXPECT_EQ(m.recency(generations)(1), 4);
    EXPECT_EQ(m.recency(generations)(0), 0);
}

TEST(FreshPlan, FirstCodeWinsOnAFreshMemory)
{
    const Quiz q = smallQuiz();
    Replay r{{5, 77}};
    const auto fp = freshPlan(PlayedMemory{}, q, GameLength::evening, 120, r.source());
    EXPECT_EQ(fp.code, QStringLiteral("2100005"));
    EXPECT_EQ(*r.draws, 1u) << "a plan that costs nothing ends the search";
    EXPECT_EQ(test::shape(fp.plan), test::shape(Planner::build(q, fp.code, 5)));
}

TEST(FreshPlan, RoundsFollowTheLength)
{
    const Quiz q = smallQuiz();
    EXPECT_EQ(freshPlan({}, q, GameLength::pint).plan.size(), 3u);
    EXPECT_EQ(freshPlan({}, q, GameLength::evening).plan.size(), 5u);
    EXPECT_EQ(freshPlan({}, q, GameLength::night).plan.size(), 6u);
}

TEST(FreshPlan, EqualCostKeepsTheEarlierPlan)
{
    Quiz q = test::baseQuiz(12, 0);
    q.themes = {test::poolTheme("a", test::range(0, 12))};
    // Every song ran in the last game: every plan of six songs costs 72.
    PlayedMemory m;
    m.game = 3;
    for (const auto& s : q.songs) m.mark(s);
    Replay r{{11, 22, 33}};
    const auto fp = freshPlan(m, q, GameLength::pint, 3, r.source());
    EXPECT_EQ(fp.code, QStringLiteral("1100011"));
    EXPECT_EQ(cost(m, fp.plan, q), 72);
    EXPECT_EQ(*r.draws, 3u);
}

TEST(FreshPlan, KeepsTheFirstCheapestPlanAndStopsAtNoCost)
{
    // Six themes of six songs each; the songs of t1 and t2 ran in the last game. A pint game
    // plays t0 and two drawn themes, so a plan costs 0, 72 or 144.
    Quiz q = test::baseQuiz(36, 3);
    for (int t = 0; t < 6; ++t) q.themes.push_back(test::poolTheme(QStringLiteral("t%1").arg(t), test::range(t * 6, t * 6 + 6)));
    PlayedMemory m;
    m.game = 5;
    for (int n = 6; n < 18; ++n) m.mark(q.songs[static_cast<std::size_t>(n)]);

    // Draws that give plans of cost 144, 72 (twice) and 0.
    std::map<std::int64_t, std::vector<std::uint32_t>> byCost;
    for (std::uint32_t k = 0; k < 2000; ++k) {
        const QString code = drawCode(GameLength::pint, Replay{{k}}.source());
        byCost[cost(m, Planner::build(q, code, 3, m.recency(q)), q)].push_back(k);
    }
    ASSERT_GE(byCost[144].size(), 1u);
    ASSERT_GE(byCost[72].size(), 2u);
    ASSERT_GE(byCost[0].size(), 1u);
    const std::uint32_t a = byCost[144][0], b = byCost[72][0], c = byCost[72][1], d = byCost[0][0];

    Replay three{{a, b, c, d}};
    auto fp = freshPlan(m, q, GameLength::pint, 3, three.source());
    EXPECT_EQ(fp.code, drawCode(GameLength::pint, Replay{{b}}.source()));
    EXPECT_EQ(cost(m, fp.plan, q), 72);
    EXPECT_EQ(*three.draws, 3u);

    Replay untilFree{{a, b, c, d, a, b}};
    fp = freshPlan(m, q, GameLength::pint, 120, untilFree.source());
    EXPECT_EQ(fp.code, drawCode(GameLength::pint, Replay{{d}}.source()));
    EXPECT_EQ(cost(m, fp.plan, q), 0);
    EXPECT_EQ(*untilFree.draws, 4u);
}

TEST(FreshPlan, NoTriesGiveNothing)
{
    const Quiz q = smallQuiz();
    for (std::int64_t tries : {0, -3}) {
        Replay r{{1}};
        const auto fp = freshPlan(PlayedMemory{}, q, GameLength::night, tries, r.source());
        EXPECT_TRUE(fp.code.isEmpty());
        EXPECT_TRUE(fp.plan.empty());
        EXPECT_EQ(*r.draws, 0u);
    }
}

TEST(FreshPlan, QuizWithoutThemesGivesAnEmptyPlan)
{
    Quiz q = smallQuiz();
    q.themes.clear();
    const auto fp = freshPlan(PlayedMemory{}, q, GameLength::night);
    EXPECT_EQ(fp.code.size(), 7);
    EXPECT_TRUE(fp.plan.empty());
}

TEST(FreshPlan, CodesAreTheDigitAndSixDigits)
{
    const struct {
        GameLength length;
        std::uint32_t draw;
        const char* code;
    } cases[] = {{GameLength::pint, 0, "1100000"}, {GameLength::evening, 899999, "2999999"}, {GameLength::night, 900000, "3100000"}};
    for (const auto& c : cases) {
        Replay r{{c.draw}};
        EXPECT_EQ(drawCode(c.length, r.source()), QString::fromLatin1(c.code));
    }
    const QRegularExpression form(QStringLiteral("^[123][1-9][0-9]{5}$"));
    for (auto length : gameLength::allCases())
        for (int n = 0; n < 200; ++n) {
            const QString code = drawCode(length, platformRandom());
            ASSERT_TRUE(form.match(code).hasMatch()) << code.toStdString();
            EXPECT_EQ(code.left(1), gameLength::digit(length));
        }
}

}  // namespace
}  // namespace tw
