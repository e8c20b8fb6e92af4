#include <gtest/gtest.h>

#include "cases.h"
#include "content/gamestate.h"

using namespace tw;
using tw::json::Json;
using tw::test::JsonCase;

namespace {

Quiz fixtureQuiz()
{
    Quiz q;
    q.id = "f";
    for (int n = 0; n < 8; ++n) q.songs.push_back(Track{QStringLiteral("Artist %1").arg(n), QStringLiteral("Title %1").arg(n), 1970 + n});
    q.trivia = {Trivia{"Wie heißt der Fluss?", "Rhein"}, Trivia{"Wer?", "Sie"}};
    q.artistLabel = QStringLiteral("Band");
    q.yearTol = 3;
    return q;
}

PlanItem song(std::int64_t n) { return PlanItem{.kind = PlanItem::Kind::song, .index = n, .key = QStringLiteral("k%1").arg(n)}; }
PlanItem question(std::int64_t n) { return PlanItem{.kind = PlanItem::Kind::question, .index = n}; }
PlanRound round(const QString& theme, std::vector<PlanItem> items)
{
    return PlanRound{.theme = theme, .name = theme, .sub = "", .items = std::move(items)};
}

GameState game(std::vector<PlanRound> plan, HostMode mode = HostMode::play)
{
    return GameState{.quiz = "generations", .code = "2123456", .players = {"Anna", "Ben", "Cem"}, .mode = mode,
                     .plan = std::move(plan)};
}

const Row kTitle{"t", "Titel", "", 1, false};
const Row kArtist{"a", "Band", "", 1, false};
const Row kSing{"sing", "Mitgesungen", "", 1, true};

const char* kItem = "0F8FAD5B-D9CB-469F-A165-70867728950E";
const std::string kGame = std::string(R"({"quiz":"generations","code":"2123456","players":["Anna","Ben"],"mode":"referee",)") +
                          R"("plan":[{"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","theme":"70s","name":"N","sub":"S","items":[)" +
                          R"({"id":")" + kItem + R"(","kind":"song","index":3,"key":"Artist 3|Title 3"}]}],)" +
                          R"("r":0,"i":0,"phase":"song","partyOnly":false,)" +
                          R"("marks":[")" + kItem + R"(",{"a":[],"t":[1,0]}],"hints":[")" + kItem + R"(",["a","y"]],)" +
                          R"("solved":[")" + kItem + R"(",["t"]]})";

}  // namespace

TEST(GameStateJson, Cases)
{
    const std::string lower = QString::fromLatin1(kItem).toLower().toStdString();
    const std::vector<JsonCase> cases = {
        {"/quiz", std::nullopt, false}, {"/code", "null", false}, {"/players", "[0]", false},
        {"/mode", std::nullopt, false}, {"/mode", "\"Referee\"", false}, {"/mode", "\"judge\"", false},
        {"/plan", "{}", false}, {"/plan/0/items/0/kind", "\"Song\"", false},
        {"/r", std::nullopt, false}, {"/r", "0.5", false}, {"/r", "\"0\"", false}, {"/r", "0.0", true},
        {"/i", "null", false}, {"/i", "-1", true},
        {"/phase", std::nullopt, false}, {"/phase", "\"Final\"", false}, {"/phase", "\"done\"", false},
        {"/phase", "\"final\"", true}, {"/phase", "\"standings\"", true},
        {"/partyOnly", "0", false}, {"/partyOnly", "null", false},
        // id-keyed map arrays
        {"/marks", std::nullopt, false}, {"/marks", "[]", true}, {"/marks", "{}", false},
        {"/marks", "[\"" + std::string(kItem) + "\"]", false},
        {"/marks", R"({")" + std::string(kItem) + R"(":{"t":[0]}})", false},
        {"/marks", "[\"" + lower + R"(",{"t":[0]}])", true},
        {"/marks/0", "\"{" + std::string(kItem) + "}\"", false}, {"/marks/0", "\"t\"", false},
        {"/marks/1", R"([["t",[0]]])", false}, {"/marks/1/t", "[0.5]", false}, {"/marks/1/t", "[\"0\"]", false},
        {"/marks/1/t", "[1.0]", true}, {"/marks/1/q", "[]", true}, {"/marks/1/zz", "[9]", true},
        {"/hints", "null", false}, {"/hints", "[]", true}, {"/hints/1", "[1]", false}, {"/hints/1", "\"a\"", false},
        {"/solved", std::nullopt, true}, {"/solved", "null", true}, {"/solved", "[]", true},
        {"/solved", "[\"" + std::string(kItem) + "\"]", false}, {"/solved", "{}", false},
        // unknown keys
        {"/zz", "1", true}, {"/plan/0/zz", "1", true},
    };
    test::runJsonCases(kGame, cases, [](const Json& v) { GameState::fromJson(v); });
}

TEST(GameStateJson, RoundTripInFieldOrder)
{
    const GameState g = GameState::fromJson(json::parse(kGame));
    EXPECT_EQ(test::text(g.toJson()), kGame);
    EXPECT_EQ(GameState::fromJson(g.toJson()), g);

    // Key order does not matter on reading; unknown keys are not written back.
    Json shuffled = Json::object();
    const Json base = json::parse(kGame);
    for (auto it = base.end(); it != base.begin();) {
        --it;
        shuffled[it.key()] = it.value();
    }
    shuffled["zz"] = 1;
    EXPECT_EQ(test::text(GameState::fromJson(shuffled).toJson()), kGame);
}

TEST(GameStateJson, LaterDuplicateWinsAndLowerCaseIdsRead)
{
    const std::string lower = QString::fromLatin1(kItem).toLower().toStdString();
    Json v = json::parse(kGame);
    v["marks"] = json::parse("[\"" + lower + R"(",{"t":[0]},")" + kItem + R"(",{"t":[1]}])");
    const GameState g = GameState::fromJson(v);
    ASSERT_EQ(g.marks.size(), 1u);
    EXPECT_EQ(g.who(g.plan[0].items[0], "t"), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(g.who(g.plan[0].items[0], "a"), std::vector<std::int64_t>{});
    EXPECT_NE(test::text(g.toJson()).find(std::string("\"marks\":[\"") + kItem), std::string::npos);
}

TEST(GameStateJson, SolvedAppearsWithTheFirstSolve)
{
    GameState g = game({round("x", {song(0)})});
    g.phase = Phase::song;
    const std::string before = test::text(g.toJson());
    EXPECT_EQ(before.find("solved"), std::string::npos);
    const GameState back = GameState::fromJson(json::parse(before));
    EXPECT_FALSE(back.solved.has_value());
    EXPECT_FALSE(back.isSolved(*back.item(), "t"));

    g.solve(kTitle);
    ASSERT_TRUE(g.solved.has_value());
    EXPECT_TRUE(g.isSolved(*g.item(), "t"));
    EXPECT_FALSE(g.isSolved(*g.item(), "a"));
    const std::string after = test::text(g.toJson());
    EXPECT_NE(after.find(R"("solved":[")" + json::uuidText(g.item()->id).toStdString() + R"(",["t"]])"), std::string::npos);
    EXPECT_EQ(GameState::fromJson(json::parse(after)), g);
}

TEST(GameStateRows, SongAndQuestionRows)
{
    const Quiz q = fixtureQuiz();
    const auto rows = GameState::rows(song(2), q);
    const std::vector<Row> expected = {
        Row{"t", "Titel", "Title 2", 1, false},
        Row{"a", "Band", "Artist 2", 1, false},
        Row{"y", QString::fromUtf8("Jahr \u00b13"), "1972", 1, false},
        Row{"sing", "Mitgesungen", "", 1, true},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(GameState::rows(question(1), q), (std::vector<Row>{Row{"q", "Antwort", "Sie", 2, false}}));
    // An index outside the quiz gives no rows instead of reading past the list.
    EXPECT_TRUE(GameState::rows(song(8), q).empty());
    EXPECT_TRUE(GameState::rows(song(-1), q).empty());
    EXPECT_TRUE(GameState::rows(question(2), q).empty());
}

TEST(GameStateMarks, Toggle)
{
    GameState g = game({round("x", {song(0)})});
    g.phase = Phase::reveal;
    const QUuid id = g.item()->id;
    g.toggle(0, kTitle);
    g.toggle(2, kTitle);  // a single row moves to the new holder
    EXPECT_EQ(g.who(*g.item(), "t"), (std::vector<std::int64_t>{2}));
    g.toggle(2, kTitle);
    EXPECT_EQ(g.who(*g.item(), "t"), std::vector<std::int64_t>{});
    ASSERT_TRUE(g.marks.count(id));
    EXPECT_TRUE(g.marks.at(id).count("t"));  // the emptied entry stays

    for (auto p : {0, 2, 1}) g.toggle(p, kSing);
    EXPECT_EQ(g.who(*g.item(), "sing"), (std::vector<std::int64_t>{0, 2, 1}));
    g.toggle(2, kSing);
    EXPECT_EQ(g.who(*g.item(), "sing"), (std::vector<std::int64_t>{0, 1}));

    g.marks[id]["sing"] = {1, 1, 0};
    g.toggle(1, kSing);  // every occurrence goes
    EXPECT_EQ(g.who(*g.item(), "sing"), (std::vector<std::int64_t>{0}));
}

TEST(GameStateMarks, Scores)
{
    const PlanItem s0 = song(0), s1 = song(1), q0 = question(0);
    GameState g = game({round("x", {s0, q0, s1})});
    g.r = 0;
    g.i = 2;
    g.phase = Phase::song;
    g.marks[s0.id] = {{"t", {0}}, {"sing", {0, 1, 1}}};
    g.marks[q0.id] = {{"q", {2}}};
    g.marks[s1.id] = {{"t", {1}}, {"a", {2}}};
    g.marks[QUuid::createUuid()] = {{"q", {0}}};       // no longer in the plan: worth 1
    g.marks[PlanItem{}.id] = {{"t", {7, -1, 3}}};      // seats outside the players are ignored

    // play mode, running song: its unsolved rows do not count yet
    EXPECT_EQ(g.scores(), (std::vector<std::int64_t>{3, 2, 2}));
    g.solve(kTitle);
    EXPECT_EQ(g.scores(), (std::vector<std::int64_t>{3, 3, 2}));
    g.phase = Phase::reveal;
    EXPECT_EQ(g.scores(), (std::vector<std::int64_t>{3, 3, 3}));

    GameState ref = g;
    ref.solved.reset();
    ref.mode = HostMode::referee;
    ref.phase = Phase::song;
    EXPECT_EQ(ref.scores(), (std::vector<std::int64_t>{3, 3, 3}));  // referee marks count at once
    EXPECT_EQ(game({}).scores(), (std::vector<std::int64_t>{0, 0, 0}));
}

TEST(GameStateMarks, AnswerVisible)
{
    struct Case { Phase phase; HostMode mode; Row row; bool marked; bool solved; bool visible; };
    const Case cases[] = {
        {Phase::reveal, HostMode::play, kTitle, false, false, true},
        {Phase::reveal, HostMode::referee, kSing, false, false, true},
        {Phase::song, HostMode::play, kTitle, false, true, true},
        {Phase::song, HostMode::play, kSing, false, true, true},
        {Phase::song, HostMode::play, kTitle, true, false, false},
        {Phase::song, HostMode::referee, kTitle, true, false, true},
        {Phase::song, HostMode::referee, kTitle, false, false, false},
        {Phase::song, HostMode::referee, kSing, true, false, false},  // never through marks
        {Phase::round, HostMode::referee, kArtist, true, false, true},
        {Phase::standings, HostMode::play, kArtist, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gamePhase::id(c.phase).toStdString() + " " + hostMode::id(c.mode).toStdString() + " " +
                     c.row.id.toStdString());
        GameState g = game({round("x", {song(0)})}, c.mode);
        g.phase = c.phase;
        if (c.marked) g.toggle(1, c.row);
        if (c.solved) g.solve(c.row);
        EXPECT_EQ(g.answerVisible(c.row), c.visible);
    }
}

TEST(GameStateNumbers, SongNumbering)
{
    auto six = [] {
        std::vector<PlanItem> v;
        for (int n = 0; n < 6; ++n) v.push_back(song(n));
        return v;
    };
    auto withQuestion = [&] {
        auto v = six();
        v.push_back(question(0));
        return v;
    };
    std::vector<PlanItem> party;
    for (int n = 0; n < 10; ++n) party.push_back(song(n));
    GameState g = game({round("a", withQuestion()), round("b", withQuestion()), round("party", party),
                        round("d", {song(7), question(1), song(6)})});
    g.phase = Phase::song;

    struct Case { std::int64_t r, i, number, total; };
    const Case cases[] = {
        {0, 0, 1, 14}, {0, 5, 6, 14}, {0, 6, 6, 14},  // a question carries the number of the song before it
        {1, 0, 7, 14}, {2, 0, 1, 10}, {2, 9, 10, 10}, {3, 0, 13, 14}, {3, 1, 13, 14}, {3, 2, 14, 14},
    };
    for (const auto& c : cases) {
        g.r = c.r;
        g.i = c.i;
        EXPECT_EQ(g.songNumber(), c.number) << c.r << "/" << c.i;
        EXPECT_EQ(g.totalSongs(), c.total) << c.r << "/" << c.i;
    }
}

// A plan can hold rounds without items (the planner runs out of songs and questions), and a quiz
// without themes gives an empty plan: nothing may read a current item that is not there.
TEST(GameStateEmpty, RoundWithoutItems)
{
    const Quiz q = fixtureQuiz();
    GameState g = game({round("a", {song(0), question(0), song(1)}), round("b", {}), round("party", {})});
    for (const auto ph : {Phase::round, Phase::standings, Phase::final}) {
        SCOPED_TRACE(gamePhase::id(ph).toStdString());
        g.r = 1;
        g.i = 0;
        g.phase = ph;
        ASSERT_TRUE(g.round().has_value());
        EXPECT_TRUE(g.round()->items.empty());
        EXPECT_FALSE(g.item().has_value());
        EXPECT_TRUE(g.currentRows(q).empty());
        EXPECT_EQ(g.songNumber(), 2);
        EXPECT_EQ(g.totalSongs(), 2);
        EXPECT_FALSE(g.answerVisible(kTitle));
        EXPECT_FALSE(GameState(g).answerVisible(kSing));
        const GameState before = g;
        g.solve(kTitle);
        g.toggle(0, kTitle);
        EXPECT_EQ(g, before);  // nothing to act on
        EXPECT_EQ(g.scores(), (std::vector<std::int64_t>{0, 0, 0}));

        g.r = 2;  // the empty party round
        EXPECT_FALSE(g.item().has_value());
        EXPECT_EQ(g.songNumber(), 0);
        EXPECT_EQ(g.totalSongs(), 0);
    }
    g.r = 1;
    g.phase = Phase::reveal;
    EXPECT_TRUE(g.answerVisible(kTitle));

    // Marks of earlier items still count without a current item, also in play mode's song phase.
    g.r = 0;
    g.i = 0;
    g.toggle(1, kTitle);
    g.r = 1;
    g.phase = Phase::song;
    EXPECT_EQ(g.scores(), (std::vector<std::int64_t>{0, 1, 0}));
}

TEST(GameStateEmpty, EmptyPlanAndPositionsOutsideIt)
{
    const Quiz q = fixtureQuiz();
    GameState g = game({});
    EXPECT_FALSE(g.round().has_value());
    EXPECT_FALSE(g.item().has_value());
    EXPECT_TRUE(g.currentRows(q).empty());
    EXPECT_EQ(g.songNumber(), 0);
    EXPECT_EQ(g.totalSongs(), 0);
    EXPECT_FALSE(g.answerVisible(kTitle));
    g.toggle(0, kTitle);
    g.solve(kTitle);
    EXPECT_TRUE(g.marks.empty());
    EXPECT_FALSE(g.solved.has_value());

    g = game({round("a", {song(0), song(1)})});
    for (auto [r, i] : {std::pair{0, 2}, std::pair{0, -1}, std::pair{1, 0}, std::pair{-1, 0}}) {
        g.r = r;
        g.i = i;
        EXPECT_FALSE(g.item().has_value()) << r << "/" << i;
        EXPECT_TRUE(g.currentRows(q).empty());
    }
    g.r = 0;
    g.i = 5;
    EXPECT_EQ(g.songNumber(), 2);  // counts up to the round's last item
    g.i = -1;
    EXPECT_EQ(g.songNumber(), 0);
}
