#include <gtest/gtest.h>

#include <QSignalSpy>

#include "content/content.h"
#include "harness.h"

using namespace tw;
using namespace tw::test;

TEST(ModelConstruction, AMissingOrDamagedQuizFileFailsConstruction)
{
    struct Case { const char* name; bool writeParents; bool writeGenerations; QByteArray generations; };
    const Case cases[] = {
        {"generations missing", true, false, {}},
        {"parents missing", false, true, {}},
        {"generations not JSON", true, true, "{"},
        {"generations song without year", true, true,
         R"({"id":"g","songs":[{"a":"A","t":"T"}],"trivia":[],"themes":[],"artistLabel":"I","yearTol":1,"maxPlayers":4,"defaultNames":[]})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        if (c.writeParents) writeFile(h.content() + "/parents.json", json::dump(smallQuiz("parents")));
        if (c.writeGenerations)
            writeFile(h.content() + "/generations.json",
                      c.generations.isEmpty() ? json::dump(smallQuiz("generations")) : c.generations);
        EXPECT_THROW(h.make(), ContentError);
    }
}

TEST(ModelConstruction, WithoutStateLocationStartsWithDefaultsAndNeverWrites)
{
    Harness h;
    h.smallContent();
    auto m = h.make(std::nullopt);
    EXPECT_EQ(m->prefs(), Prefs{});
    EXPECT_EQ(m->memory(), PlayedMemory{});
    EXPECT_FALSE(m->game().has_value());
    EXPECT_FALSE(m->party().state().has_value());
    EXPECT_EQ(m->area(), GameModel::Area::home);
    m->start();
    ASSERT_TRUE(m->game().has_value());
    h.time.advance(Ms(1000));
    m->flush();
    EXPECT_FALSE(QDir(h.tmp.path()).exists(QStringLiteral("data")));
}

TEST(ModelConstruction, UnavailableSongsAreMarkedInBothQuizzes)
{
    Harness h;
    h.smallContent();
    writeFile(h.content() + "/unavailable.json", R"(["Band 3|Lied 3","Nobody|Nothing","Band 3|Lied 3"])");
    auto m = h.make();
    for (const auto& [id, quiz] : m->quizzes()) {
        SCOPED_TRACE(id.toStdString());
        for (std::size_t k = 0; k < quiz.songs.size(); ++k) EXPECT_EQ(quiz.songs[k].banned(), k == 3);
    }
}

TEST(ModelConstruction, DamagedSideFilesCountAsEmpty)
{
    Harness h;
    h.smallContent();
    writeFile(h.content() + "/unavailable.json", "{");
    writeFile(h.content() + "/party.json", "[1,2]");
    writeFile(h.content() + "/apple-ids.json", "[]");
    auto m = h.make();
    for (const auto& [id, quiz] : m->quizzes())
        for (const Track& t : quiz.songs) EXPECT_FALSE(t.banned());
    EXPECT_TRUE(m->party().songs().empty());
    EXPECT_TRUE(m->apple().ids().empty());
}

TEST(ModelConstruction, CatalogueIdsMergeContentPartySongsAndSavedFinds)
{
    Harness h;
    h.smallContent();
    writeFile(h.content() + "/apple-ids.json", R"({"Band 0|Lied 0":"100","Band 1|Lied 1":"101","Sänger|Hit":"102"})");
    writeFile(h.content() + "/party.json",
              R"([{"a":"Band 1","t":"Lied 1","y":1971,"id":"201","dur":200,"from":30,"to":60},)"
              R"({"a":"Sänger","t":"Hit","y":1999,"id":"","dur":200,"from":30,"to":60}])");
    Saved s;
    s.resolved = {{"Band 0|Lied 0", "100"}, {"Band 2|Lied 2", "302"}, {"Band 1|Lied 1", "999"}};
    h.writeState(s);
    auto m = h.makeWithState();
    const std::map<QString, QString> ids{{"Band 0|Lied 0", "100"}, {"Band 1|Lied 1", "201"}, {"Sänger|Hit", "102"}};
    EXPECT_EQ(m->apple().ids(), ids);
    // The find equal to the table's entry is dropped; a different one and one without entry stay.
    const std::map<QString, QString> found{{"Band 1|Lied 1", "999"}, {"Band 2|Lied 2", "302"}};
    EXPECT_EQ(m->apple().found(), found);
    EXPECT_EQ(m->snapshot().resolved, found);
}

TEST(ModelConstruction, SavedQuizPreferenceNamingNoLoadedQuizFallsBackToGenerations)
{
    Harness h;
    h.smallContent();
    Saved s;
    s.prefs.quiz = QStringLiteral("../../etc/passwd");
    h.writeState(s);
    auto m = h.makeWithState();
    EXPECT_EQ(m->prefs().quiz, QStringLiteral("generations"));
    ASSERT_NE(m->quiz(), nullptr);
    EXPECT_EQ(m->names(), (std::vector<QString>{"Anna", "Ben"}));
}

TEST(ModelConstruction, DemoPlaysThroughSimulatedDeckWhileTheStreamingDeckStillGetsIds)
{
    Harness h;
    h.smallContent();
    writeFile(h.content() + "/apple-ids.json", R"({"Band 0|Lied 0":"100"})");
    auto demo = h.make(std::nullopt, true);
    EXPECT_NE(&demo->music().deck(), static_cast<Deck*>(&demo->apple()));
    EXPECT_TRUE(demo->music().demo());
    EXPECT_EQ(demo->apple().ids().size(), 1u);
    auto real = h.make(std::nullopt, false);
    EXPECT_EQ(&real->music().deck(), static_cast<Deck*>(&real->apple()));
}

namespace {

PlanItem songItem(std::int64_t index, const QString& key)
{
    PlanItem it;
    it.kind = PlanItem::Kind::song;
    it.index = index;
    it.key = key;
    return it;
}

PlanItem questionItem(std::int64_t index)
{
    PlanItem it;
    it.kind = PlanItem::Kind::question;
    it.index = index;
    return it;
}

GameState gameWith(std::vector<PlanItem> items, std::int64_t r = 0, std::int64_t i = 0, QString quiz = "parents")
{
    GameState g;
    g.quiz = quiz;
    g.code = QStringLiteral("2123456");
    g.players = {QStringLiteral("Anna")};
    PlanRound round;
    round.theme = QStringLiteral("alle");
    round.name = QStringLiteral("Alle");
    round.items = std::move(items);
    g.plan = {round};
    g.r = r;
    g.i = i;
    g.phase = Phase::song;
    return g;
}

}  // namespace

TEST(ModelConstruction, SavedGameIsRepointedAtTheCurrentContentOrDropped)
{
    // The quiz as it is now: song 5 moved to 9 ("Band 5|Lied 5" sits at 9), and "Band 9|Lied 9"
    // twice, at 5 and 10; song 7 is unavailable.
    json::Json q = smallQuiz("parents");
    std::swap(q["songs"][5], q["songs"][9]);
    q["songs"][10] = q["songs"][5];
    q["songs"][7]["x"] = 1;

    struct Case {
        const char* name;
        GameState saved;
        std::optional<std::vector<std::pair<std::int64_t, QString>>> expect;  // none: dropped
    };
    const Case cases[] = {
        {"item still matches its key", gameWith({songItem(2, "Band 2|Lied 2")}),
         std::vector<std::pair<std::int64_t, QString>>{{2, "Band 2|Lied 2"}}},
        {"song moved: index follows the key", gameWith({songItem(5, "Band 5|Lied 5")}),
         std::vector<std::pair<std::int64_t, QString>>{{9, "Band 5|Lied 5"}}},
        {"key twice: the lower index", gameWith({songItem(1, "Band 9|Lied 9")}),
         std::vector<std::pair<std::int64_t, QString>>{{5, "Band 9|Lied 9"}}},
        {"key gone, song at the index available: takes its key", gameWith({songItem(4, "Weg|Fort")}),
         std::vector<std::pair<std::int64_t, QString>>{{4, "Band 4|Lied 4"}}},
        {"key gone, song at the index unavailable", gameWith({songItem(7, "Weg|Fort")}), std::nullopt},
        {"key gone, index outside the songs", gameWith({songItem(40, "Weg|Fort")}), std::nullopt},
        {"r equals the number of rounds", gameWith({songItem(2, "Band 2|Lied 2")}, 1, 0), std::nullopt},
        {"i equals the number of items", gameWith({songItem(2, "Band 2|Lied 2")}, 0, 1), std::nullopt},
        {"question index beyond the trivia", gameWith({songItem(2, "Band 2|Lied 2"), questionItem(3)}), std::nullopt},
        {"quiz id neither file has", gameWith({songItem(2, "Band 2|Lied 2")}, 0, 0, "oldies"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.smallContent();
        writeFile(h.content() + "/parents.json", json::dump(q));
        Saved s;
        s.game = c.saved;
        h.writeState(s);
        auto m = h.makeWithState();
        ASSERT_EQ(m->game().has_value(), c.expect.has_value());
        if (!c.expect) continue;
        std::vector<std::pair<std::int64_t, QString>> got;
        for (const PlanItem& it : m->game()->plan[0].items) got.emplace_back(it.index, it.key.value_or(""));
        EXPECT_EQ(got, *c.expect);
    }
}

TEST(ModelConstruction, SavedGameOnTheTitleOfARoundWithoutItemsIsKept)
{
    Harness h;
    h.smallContent();
    GameState g = gameWith({songItem(2, "Band 2|Lied 2")});
    PlanRound empty;
    empty.theme = kPartyTheme;
    empty.name = QStringLiteral("Stimmung");
    g.plan.push_back(empty);
    g.r = 1;
    g.i = 0;
    g.phase = Phase::round;
    Saved s;
    s.game = g;
    h.writeState(s);
    auto m = h.makeWithState();
    ASSERT_TRUE(m->game().has_value());
    EXPECT_EQ(m->game()->r, 1);
    EXPECT_TRUE(m->rows().empty());
    EXPECT_FALSE(m->track().has_value());
    // Stepping on from there must not read past the round.
    m->resume();
    m->advance();
    EXPECT_EQ(m->game()->phase, Phase::final);
}

TEST(ModelConstruction, ValuesNotifyOnlyOnChangeRecordsOnEveryWrite)
{
    Harness h;
    h.smallContent();
    auto m = h.make();
    QSignalSpy menu(m.get(), &GameModel::menuOpenChanged);
    QSignalSpy toast(m.get(), &GameModel::toastChanged);
    QSignalSpy game(m.get(), &GameModel::gameChanged);
    QSignalSpy prefs(m.get(), &GameModel::prefsChanged);
    m->setMenuOpen(false);
    EXPECT_EQ(menu.count(), 0);
    m->setMenuOpen(true);
    m->setMenuOpen(true);
    EXPECT_EQ(menu.count(), 1);
    m->setToast(QStringLiteral("x"));
    m->setToast(QStringLiteral("x"));
    m->setToast(QString());  // an empty text is still a text
    m->setToast(std::nullopt);
    EXPECT_EQ(toast.count(), 3);
    m->setGame(std::nullopt);
    m->setGame(std::nullopt);
    EXPECT_EQ(game.count(), 2);
    m->setPrefs(m->prefs());
    EXPECT_EQ(prefs.count(), 1);
}
