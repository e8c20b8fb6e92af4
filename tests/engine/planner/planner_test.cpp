// The round planner: exact plans for fixed codes (the order of draws decides which game a code
// stands for), and the rules every plan keeps whatever the code.
#include <map>
#include <set>

#include <QStringList>

#include <gtest/gtest.h>

#include "fixtures.h"

#include "engine/logic/planner.h"

namespace tw {
namespace {

using test::Positions;

Quiz dataQuiz(const char* name)
{
    return Quiz::fromJson(readJsonFile(QStringLiteral(TW_SOURCE_DIR "/tests/engine/planner/data/") + name + ".json"));
}

std::int64_t sampleRecency(std::int64_t p) { return p % 2 == 0 ? (p * 7) % 5 : 0; }

QString text(const std::vector<PlanRound>& plan)
{
    QStringList rounds;
    for (const auto& r : plan) {
        QStringList items;
        for (const auto& it : r.items) items << (it.isSong() ? "s" : "q") + QString::number(it.index);
        rounds << r.theme + ":" + items.join(',');
    }
    return rounds.join('|');
}

std::vector<QString> codes(int n)
{
    std::vector<QString> out;
    for (int k = 0; k < n; ++k) out.push_back(QString::number(1000000 + k * 7919));
    return out;
}

struct GoldenPlan {
    const char* quiz;
    const char* code;
    bool recency;
    std::int64_t rounds;
    const char* plan;
};

// Worked out separately from the rules (not from this code). Covers difficulty mode with crowd,
// mel and par picks, "german", pairs, duel, "mix" last, trivia running out, banned songs, and
// the plain mode with easy songs; each with and without the played-songs order.
const GoldenPlan kGolden[] = {
    {"rich", "2123456", false, 3, "start:s60,s64,s0,s69,s3,s67,q1|duel:s42,s45,s37,s46,s41,s44,q5|rock:s62,s63,s73,s66,s87,s80,q3"},
    {"rich", "2123456", false, 7,
     "start:s60,s64,s0,s69,s3,s67,q1|duel:s42,s45,s37,s46,s41,s44,q5|rock:s62,s63,s73,s66,s87,s80,q3|"
     "pairs:s33,s34,s27,s28,s35,s36,q4|german:s61,s16,s18,s24,s19,s23,q0|pop:s15,s30,s85,s55,s70,s65,q2|"
     "mix:s51,s54,s57,s1,s72,s2"},
    {"rich", "2123456", true, 7,
     "start:s60,s63,s0,s69,s3,s67,q1|duel:s42,s45,s37,s46,s41,s47,q5|rock:s61,s64,s73,s66,s87,s80,q3|"
     "pairs:s29,s30,s27,s28,s35,s36,q4|german:s62,s21,s19,s15,s25,s17,q0|pop:s10,s55,s40,s75,s70,s20,q2|"
     "mix:s72,s51,s57,s59,s1,s53"},
    {"rich", "1000000", false, 7,
     "start:s60,s63,s6,s70,s67,s9,q1|pop:s61,s64,s25,s69,s66,s20,q4|german:s62,s15,s19,s24,s21,s26,q5|"
     "pairs:s33,s34,s27,s28,s35,s36,q3|duel:s42,s45,s37,s46,s38,s47,q2|rock:s79,s73,s84,s81,s75,s74,q0|"
     "mix:s1,s72,s58,s3,s4,s53"},
    {"rich", "1000000", true, 3, "start:s60,s63,s9,s70,s67,s0,q1|pop:s61,s64,s25,s66,s69,s65,q4|german:s62,s18,s19,s15,s21,s23,q5"},
    {"rich", "3999999", false, 7,
     "start:s60,s61,s66,s3,s4,s73,q0|pop:s64,s63,s70,s30,s67,s65,q1|duel:s42,s45,s37,s46,s38,s44,q4|"
     "pairs:s35,s36,s27,s28,s33,s34,q2|german:s62,s25,s18,s15,s16,s20,q3|rock:s84,s89,s69,s75,s76,s86,q5|"
     "mix:s54,s59,s52,s72,s0,s56"},
    {"rich", "3999999", true, 7,
     "start:s60,s61,s67,s1,s3,s73,q0|pop:s63,s64,s70,s30,s66,s65,q1|duel:s42,s45,s37,s46,s41,s47,q4|"
     "pairs:s27,s28,s35,s36,s33,s34,q2|german:s62,s25,s15,s21,s19,s20,q3|rock:s89,s75,s69,s85,s79,s80,q5|"
     "mix:s51,s59,s0,s72,s55,s53"},
    {"plain", "2123456", false, 4,
     "a:s8,s4,s0,s5,s2,s6,q1|c:s20,s32,s22,s33,s35,s36,q2|b:s12,s16,s14,s17,s11,s19,q0|mix:s24,s15,s9,s7,s10,s21"},
    {"plain", "2123456", true, 4,
     "a:s0,s8,s4,s5,s7,s1,q1|c:s20,s28,s21,s33,s35,s36,q2|b:s16,s12,s15,s17,s11,s10,q0|mix:s24,s23,s9,s19,s18,s6"},
    {"plain", "1000000", false, 3, "a:s8,s0,s4,s7,s5,s3,q2|b:s12,s16,s18,s11,s20,s19,q0|c:s24,s32,s36,s29,s38,s34,q1"},
    {"plain", "1000000", true, 4,
     "a:s0,s8,s4,s7,s5,s3,q2|b:s20,s16,s19,s11,s12,s17,q0|c:s28,s36,s24,s33,s31,s29,q1|mix:s15,s23,s21,s9,s10,s18"},
    {"plain", "3999999", false, 4,
     "a:s0,s4,s8,s9,s2,s1,q0|b:s20,s16,s11,s12,s15,s21,q2|c:s32,s36,s33,s37,s28,s23,q1|mix:s24,s10,s5,s18,s7,s17"},
    {"plain", "3999999", true, 4,
     "a:s0,s8,s4,s9,s1,s5,q0|b:s20,s16,s11,s12,s15,s21,q2|c:s28,s36,s33,s37,s24,s23,q1|mix:s7,s19,s17,s10,s18,s6"},
};

TEST(Planner, BuildsTheGoldenPlans)
{
    const std::map<std::string, Quiz> quizzes{{"rich", dataQuiz("rich")}, {"plain", dataQuiz("plain")}};
    for (const auto& g : kGolden) {
        SCOPED_TRACE(std::string(g.quiz) + " " + g.code + (g.recency ? " with recency" : ""));
        const Planner::Recency recency = g.recency ? Planner::Recency(sampleRecency) : Planner::Recency();
        const auto plan = Planner::build(quizzes.at(g.quiz), QString::fromLatin1(g.code), g.rounds, recency);
        EXPECT_EQ(text(plan).toStdString(), g.plan);
    }
}

TEST(Planner, RoundsCarryThemeNamesAndSongKeys)
{
    const Quiz q = dataQuiz("rich");
    const auto plan = Planner::build(q, QStringLiteral("2123456"), 7);
    ASSERT_EQ(plan.size(), 7u);
    std::set<QUuid> ids;
    for (const auto& r : plan) {
        const auto theme = std::find_if(q.themes.begin(), q.themes.end(), [&](const Theme& t) { return t.id == r.theme; });
        ASSERT_NE(theme, q.themes.end());
        EXPECT_EQ(r.name, theme->name);
        EXPECT_EQ(r.sub, theme->sub);
        EXPECT_TRUE(ids.insert(r.id).second);
        for (const auto& it : r.items) {
            EXPECT_TRUE(ids.insert(it.id).second);
            if (it.isSong())
                EXPECT_EQ(it.key, q.songs[static_cast<std::size_t>(it.index)].key());
            else
                EXPECT_FALSE(it.key.has_value());
        }
    }
}

TEST(Planner, SameCodeGivesSamePlanWithNewIds)
{
    const Quiz q = dataQuiz("rich");
    for (const auto& code : codes(20)) {
        const auto a = Planner::build(q, code, 7, sampleRecency);
        const auto b = Planner::build(q, code, 7, sampleRecency);
        EXPECT_EQ(test::shape(a), test::shape(b)) << code.toStdString();
        EXPECT_NE(a.front().id, b.front().id);
        EXPECT_NE(a.front().items.front().id, b.front().items.front().id);
    }
}

TEST(Planner, DifferentCodesGiveDifferentPlans)
{
    const Quiz q = dataQuiz("rich");
    std::set<QString> plans;
    for (const auto& code : codes(30)) plans.insert(text(Planner::build(q, code, 5)));
    EXPECT_GE(plans.size(), 29u);
}

TEST(Planner, BannedSongsNeverEnterAPlanAndNoSongRepeats)
{
    for (const char* name : {"rich", "plain"}) {
        Quiz q = dataQuiz(name);
        for (std::size_t n = 0; n < q.songs.size(); n += 3) q.songs[n].x = 1;
        for (const auto& code : codes(100))
            for (const auto& recency : {Planner::Recency(), Planner::Recency(sampleRecency)}) {
                const auto songs = test::songsOf(Planner::build(q, code, 99, recency));
                const std::set<std::int64_t> distinct(songs.begin(), songs.end());
                EXPECT_EQ(distinct.size(), songs.size()) << name << " " << code.toStdString();
                for (auto p : songs) ASSERT_FALSE(q.songs[static_cast<std::size_t>(p)].banned()) << name << " song " << p;
                const auto party = Planner::party(q, code, recency);
                if (party) {
                    for (auto p : test::songsOf(*party)) ASSERT_FALSE(q.songs[static_cast<std::size_t>(p)].banned());
                }
            }
    }
}

TEST(Planner, RoundCountLimitsThePlan)
{
    const Quiz q = dataQuiz("rich");
    EXPECT_EQ(Planner::build(q, "2123456", 99).size(), 7u);
    EXPECT_EQ(Planner::build(q, "2123456", 1).size(), 1u);
    EXPECT_TRUE(Planner::build(q, "2123456", 0).empty());
    EXPECT_TRUE(Planner::build(q, "2123456", -1).empty());
    Quiz noThemes = q;
    noThemes.themes.clear();
    EXPECT_TRUE(Planner::build(noThemes, "2123456", 5).empty());
}

TEST(Planner, MixThemeComesLastUnlessFirst)
{
    Quiz q = test::baseQuiz(80, 10);
    for (int t = 0; t < 8; ++t) q.themes.push_back(test::poolTheme(QStringLiteral("t%1").arg(t), test::range(t * 10, t * 10 + 10)));
    q.themes[4].id = QStringLiteral("mix");
    for (const auto& code : codes(50)) {
        const auto all = Planner::build(q, code, 8);
        EXPECT_EQ(all.front().theme, QStringLiteral("t0"));
        EXPECT_EQ(all.back().theme, QStringLiteral("mix"));
        for (const auto& r : Planner::build(q, code, 3)) EXPECT_NE(r.theme, QStringLiteral("mix"));
    }
    q.themes[4].id = QStringLiteral("t4");
    q.themes[0].id = QStringLiteral("mix");
    for (const auto& code : codes(20)) EXPECT_EQ(Planner::build(q, code, 3).front().theme, QStringLiteral("mix"));
}

TEST(Planner, UsedUpPairsLeaveTheQuestionOrNothing)
{
    Quiz q = test::baseQuiz(6, 2);
    const std::vector<Positions> pairs{{0, 1}, {2, 3}, {4, 5}};
    q.themes = {Theme{.id = "p1", .name = "P1", .sub = "", .pairs = pairs}, Theme{.id = "p2", .name = "P2", .sub = "", .pairs = pairs}};
    auto plan = Planner::build(q, "2123456", 2);
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(test::songsOf(plan[0]).size(), 6u);
    ASSERT_EQ(plan[1].items.size(), 1u);
    EXPECT_FALSE(plan[1].items[0].isSong());

    q.trivia.resize(1);
    plan = Planner::build(q, "2123456", 2);
    EXPECT_EQ(plan[0].items.size(), 7u);
    EXPECT_TRUE(plan[1].items.empty());
}

TEST(Planner, PairsStayTogetherAndRecentPairsWait)
{
    Quiz q = test::baseQuiz(10, 0);
    q.themes = {Theme{.id = "p", .name = "P", .sub = "", .pairs = std::vector<Positions>{{0, 1}, {2, 3}, {4, 5}, {6, 7}, {8, 9}}}};
    // A pair is as recent as its more recent song: {0,1} and {8,9} wait behind the others.
    const Planner::Recency recency = [](std::int64_t p) -> std::int64_t { return p == 0 ? 5 : p == 9 ? 1 : 0; };
    for (const auto& code : codes(40)) {
        const auto songs = test::songsOf(Planner::build(q, code, 1, recency).front());
        ASSERT_EQ(songs.size(), 6u);
        for (std::size_t k = 0; k < 6; k += 2) EXPECT_EQ(songs[k] + 1, songs[k + 1]) << "pair split";
        EXPECT_EQ(std::set<std::int64_t>(songs.begin(), songs.end()), (std::set<std::int64_t>{2, 3, 4, 5, 6, 7}));
    }
}

TEST(Planner, DuelSidesAlternateLowestDifficultyFirst)
{
    Quiz q = test::baseQuiz(0, 1);
    const std::vector<std::optional<std::int64_t>> dA{2, 3, 2, std::nullopt}, dB{1, 2, 3, 1};
    Positions sideA, sideB;
    // The first song has a difficulty, so the quiz is in difficulty mode like the shipped ones.
    for (auto d : dA) {
        sideA.push_back(static_cast<std::int64_t>(q.songs.size()));
        q.songs.push_back(test::makeSong(static_cast<int>(q.songs.size()), {.d = d}));
    }
    for (auto d : dB) {
        sideB.push_back(static_cast<std::int64_t>(q.songs.size()));
        q.songs.push_back(test::makeSong(static_cast<int>(q.songs.size()), {.d = d}));
    }
    q.themes = {Theme{.id = "duel", .name = "Duell", .sub = "", .duel = std::vector<Positions>{sideA, sideB}}};
    for (const auto& code : codes(30)) {
        const auto songs = test::songsOf(Planner::build(q, code, 1).front());
        ASSERT_EQ(songs.size(), 5u);
        const std::set<std::int64_t> a(sideA.begin(), sideA.end());
        const bool sides[] = {true, false, true, false, false};
        const std::int64_t difficulty[] = {2, 1, 3, 2, 3};
        for (std::size_t k = 0; k < 5; ++k) {
            EXPECT_EQ(a.count(songs[k]) > 0, sides[k]) << k;
            EXPECT_EQ(q.songs[static_cast<std::size_t>(songs[k])].d, difficulty[k]) << k;
        }
    }
}

// A quiz in difficulty mode with four pool themes of 12 songs (d 1, 2, 3 in turn).
Quiz difficultyQuiz()
{
    Quiz q = test::baseQuiz(0, 4);
    for (int n = 0; n < 48; ++n) q.songs.push_back(test::makeSong(n, {.d = 1 + n % 3}));
    for (int t = 0; t < 4; ++t) q.themes.push_back(test::poolTheme(QStringLiteral("t%1").arg(t), test::range(t * 12, t * 12 + 12)));
    return q;
}

TEST(Planner, DifficultyRoundsAreFullAndLaterOnesEndHard)
{
    const Quiz q = difficultyQuiz();
    for (const auto& code : codes(40)) {
        const auto plan = Planner::build(q, code, 4);
        for (std::size_t r = 0; r < plan.size(); ++r) {
            const auto songs = test::songsOf(plan[r]);
            ASSERT_EQ(songs.size(), 6u) << "round " << r;
            int hard = 0;
            for (auto p : songs) hard += q.songs[static_cast<std::size_t>(p)].d == 3;
            if (r == 0) {
                EXPECT_EQ(hard, 0) << code.toStdString();
            } else {
                EXPECT_EQ(hard, 1) << code.toStdString() << " round " << r;
                EXPECT_EQ(q.songs[static_cast<std::size_t>(songs.back())].d, 3) << code.toStdString() << " round " << r;
            }
        }
    }
}

TEST(Planner, GermanRoundTakesCrowdPicksButNoMelOrPar)
{
    Quiz q = difficultyQuiz();
    q.themes[1].id = QStringLiteral("german");
    // Pick lists outside every pool: they can only come in as picks.
    for (int n = 48; n < 60; ++n) q.songs.push_back(test::makeSong(n, {.d = 1}));
    q.crowd = test::range(48, 52);
    q.mel = test::range(52, 56);
    q.par = test::range(56, 60);
    const std::set<std::int64_t> crowd(q.crowd->begin(), q.crowd->end());
    const std::set<std::int64_t> melPar = {52, 53, 54, 55, 56, 57, 58, 59};
    for (const auto& code : codes(40)) {
        for (const auto& r : Planner::build(q, code, 4)) {
            const auto songs = test::songsOf(r);
            ASSERT_EQ(songs.size(), 6u);
            const int picks = static_cast<int>(std::count_if(songs.begin(), songs.end(), [&](auto p) { return melPar.count(p) > 0; }));
            if (r.theme == QStringLiteral("german")) {
                EXPECT_EQ(picks, 0);
            } else if (crowd.count(songs[0])) {
                EXPECT_EQ(picks, 2) << "one mel and one par pick";
            }
        }
        // The first two rounds open with two crowd songs each; then the crowd list is used up.
        const auto plan = Planner::build(q, code, 4);
        for (std::size_t r = 0; r < 2; ++r) {
            const auto songs = test::songsOf(plan[r]);
            EXPECT_TRUE(crowd.count(songs[0]) && crowd.count(songs[1])) << code.toStdString() << " round " << r;
        }
        for (std::size_t r = 2; r < 4; ++r)
            for (auto p : test::songsOf(plan[r])) EXPECT_FALSE(crowd.count(p));
    }
}

TEST(Planner, PlainModePutsEasySongsFirst)
{
    Quiz q = test::baseQuiz(24, 2);
    for (int n : {3, 7, 9, 14, 15, 20}) q.songs[static_cast<std::size_t>(n)].easy = true;
    q.themes = {test::poolTheme("a", test::range(0, 12)), test::poolTheme("b", test::range(12, 24))};
    const auto easy = [&](std::int64_t p) { return q.songs[static_cast<std::size_t>(p)].easy.value_or(false); };
    for (const auto& code : codes(40)) {
        const auto plan = Planner::build(q, code, 2);
        const auto first = test::songsOf(plan[0]);
        ASSERT_EQ(first.size(), 6u);
        for (std::size_t k = 0; k < 6; ++k) EXPECT_EQ(easy(first[k]), k < 3) << code.toStdString();
        const auto second = test::songsOf(plan[1]);
        ASSERT_EQ(second.size(), 6u);
        EXPECT_TRUE(easy(second[0]) && easy(second[1])) << code.toStdString();
        // The third easy song is drawn into the next four places.
        EXPECT_EQ(std::count_if(second.begin() + 2, second.begin() + 6, easy), 1) << code.toStdString();
    }
}

TEST(Planner, SongsPlayedLongAgoComeFirst)
{
    Quiz q = test::baseQuiz(12, 1);
    q.themes = {test::poolTheme("a", test::range(0, 12))};
    // Odd songs ran recently; the round takes the six never played.
    const Planner::Recency recency = [](std::int64_t p) -> std::int64_t { return p % 2 ? 9 : 0; };
    for (const auto& code : codes(20))
        for (auto p : test::songsOf(Planner::build(q, code, 1, recency).front())) EXPECT_EQ(p % 2, 0);
}

TEST(Planner, TriviaRunsOut)
{
    Quiz q = difficultyQuiz();
    q.trivia.resize(2);
    const auto plan = Planner::build(q, "2123456", 4);
    std::set<std::int64_t> asked;
    for (std::size_t r = 0; r < 4; ++r) {
        const bool hasQuestion = !plan[r].items.empty() && !plan[r].items.back().isSong();
        EXPECT_EQ(hasQuestion, r < 2) << r;
        if (hasQuestion) asked.insert(plan[r].items.back().index);
    }
    EXPECT_EQ(asked, (std::set<std::int64_t>{0, 1}));
}

TEST(Planner, SkipsPositionsOutsideTheQuiz)
{
    // Content that breaks the rules must not make the planner read outside the song list.
    Quiz q = test::baseQuiz(6, 1);
    q.themes = {test::poolTheme("a", {0, 1, 99, -1, 2}),
                Theme{.id = "p", .name = "P", .sub = "", .pairs = std::vector<Positions>{{3}, {3, 4}, {5, 77}}},
                Theme{.id = "d", .name = "D", .sub = "", .duel = std::vector<Positions>{{5, 42}}}};
    q.crowd = Positions{1000};
    q.party = Party{.name = "S", .sub = "", .pool = {0, 50, 1}};
    const auto plan = Planner::build(q, "2123456", 3);
    for (auto p : test::songsOf(plan)) EXPECT_TRUE(p >= 0 && p < 6) << p;
    EXPECT_EQ(test::songsOf(*Planner::party(q, "2123456")).size(), 2u);
}

TEST(Planner, SongsListedTwiceEnterARoundOnce)
{
    // Overlapping pairs, a song on both duel sides and a pool naming a song twice.
    Quiz q = test::baseQuiz(12, 0);
    for (int n = 0; n < 12; ++n) q.songs[static_cast<std::size_t>(n)].d = 1 + n % 3;
    q.themes = {Theme{.id = "p", .name = "P", .sub = "", .pairs = std::vector<Positions>{{0, 1}, {1, 2}, {2, 2}, {3, 4}}},
                Theme{.id = "d", .name = "D", .sub = "", .duel = std::vector<Positions>{{6, 7, 8}, {6, 7, 8, 9}}},
                test::poolTheme("a", {10, 10, 11, 11})};
    Quiz plain = q;
    for (auto& s : plain.songs) s.d.reset();
    for (const auto& code : codes(40))
        for (const Quiz* quiz : {&q, &plain}) {
            const auto songs = test::songsOf(Planner::build(*quiz, code, 3));
            EXPECT_EQ(std::set<std::int64_t>(songs.begin(), songs.end()).size(), songs.size()) << code.toStdString();
        }
}

// The party round.

Quiz partyQuiz()
{
    Quiz q = test::baseQuiz(8, 0);
    q.party = Party{.name = QStringLiteral("Stimmungsrunde"), .sub = QStringLiteral("Alle singen mit"), .pool = test::range(0, 8)};
    return q;
}

TEST(PlannerParty, MatchesGoldenOrders)
{
    Quiz q = partyQuiz();
    auto round = Planner::party(q, "2123456");
    ASSERT_TRUE(round);
    EXPECT_EQ(test::songsOf(*round), (Positions{0, 7, 1, 2, 3, 4, 6, 5}));
    EXPECT_EQ(round->theme, QStringLiteral("party"));
    EXPECT_EQ(round->name, QStringLiteral("Stimmungsrunde"));
    EXPECT_EQ(round->sub, QStringLiteral("Alle singen mit"));
    EXPECT_EQ(round->items.size(), 8u) << "no question";

    q.songs[3].x = 1;
    EXPECT_EQ(test::songsOf(*Planner::party(q, "2123456")), (Positions{0, 7, 1, 2, 4, 6, 5}));
    const std::map<std::int64_t, std::int64_t> last{{0, 5}, {1, 0}, {2, 3}, {3, 0}, {4, 5}, {5, 1}, {6, 0}, {7, 2}};
    const Planner::Recency recency = [&](std::int64_t p) { return last.at(p); };
    EXPECT_EQ(test::songsOf(*Planner::party(q, "2123456", recency)), (Positions{1, 6, 5, 7, 2, 0, 4}));
}

TEST(PlannerParty, HasNoLimitAndNeedsAPartyInTheQuiz)
{
    Quiz q = test::baseQuiz(40, 0);
    EXPECT_FALSE(Planner::party(q, "2123456"));
    q.party = Party{.name = "S", .sub = "", .pool = test::range(0, 40)};
    EXPECT_EQ(Planner::party(q, "2123456")->items.size(), 40u);
}

}  // namespace
}  // namespace tw
