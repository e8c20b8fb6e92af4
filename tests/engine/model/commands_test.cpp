#include <gtest/gtest.h>

#include "harness.h"

using namespace tw;
using namespace tw::test;

namespace {

// A model from the shipped content whose game stands on the song phase of its first song.
std::unique_ptr<GameModel> onFirstSong(Harness& h)
{
    h.shippedContent();
    auto m = h.makeWithState();
    m->start();
    m->advance();
    while (!m->track()) {
        m->advance();
        m->advance();
    }
    h.time.advance(Ms(300));
    return m;
}

bool listenerRuns(GameModel& m)
{
    const auto k = m.listener().state().kind;
    return k == Listener::StateCase::loading || k == Listener::StateCase::on;
}

}  // namespace

TEST(SpokenAnswers, TitleOutsideACleanWindowCountsOnlyWhenAllowed)
{
    Harness h;
    h.voice = true;
    auto m = onFirstSong(h);
    m->setListen(true);
    ASSERT_TRUE(m->listening());
    Prefs p = m->prefs();
    p.listenTitle = false;
    m->setPrefs(p);
    const Track t = *m->track();
    const PlanItem item = *m->game()->item();

    m->listener().onText(t.t, false);
    EXPECT_FALSE(m->game()->isSolved(item, "t"));
    m->listener().onText(t.a, false);
    EXPECT_TRUE(m->game()->isSolved(item, "a"));
    m->listener().onText(t.t, true);
    EXPECT_TRUE(m->game()->isSolved(item, "t"));
}

TEST(SpokenAnswers, NothingIsHeardWhileListeningIsOffOrTheHostReferees)
{
    Harness h;
    h.voice = true;
    auto m = onFirstSong(h);
    const Track t = *m->track();
    const PlanItem item = *m->game()->item();
    m->listener().onText(t.a, true);
    EXPECT_FALSE(m->game()->isSolved(item, "a"));
    m->setListen(true);
    m->setMode(HostMode::referee);
    m->listener().onText(t.a, true);
    EXPECT_FALSE(m->game()->isSolved(item, "a"));
}

TEST(SpokenAnswers, ListenerFollowsTheGame)
{
    Harness h;
    h.voice = true;
    auto m = onFirstSong(h);
    EXPECT_FALSE(listenerRuns(*m));
    m->setListen(true);
    EXPECT_TRUE(listenerRuns(*m));
    m->setMode(HostMode::referee);
    EXPECT_EQ(m->listener().state().kind, Listener::StateCase::off);
    m->setMode(HostMode::play);
    EXPECT_TRUE(listenerRuns(*m));
    // Every listenable row solved: nothing left to listen for.
    const Track t = *m->track();
    EXPECT_TRUE(m->guess(t.t, rowOf(*m, "t")));
    EXPECT_TRUE(m->guess(t.a, rowOf(*m, "a")));
    EXPECT_TRUE(listenerRuns(*m));
    EXPECT_TRUE(m->guess(QString::number(t.y), rowOf(*m, "y")));
    EXPECT_EQ(m->listener().state().kind, Listener::StateCase::off);
    m->advance();  // reveal
    EXPECT_EQ(m->listener().state().kind, Listener::StateCase::off);
}

TEST(SpokenAnswers, CleanWindowPausesTheMusicAndASolvingAnswerEndsIt)
{
    Harness h;
    h.voice = true;
    auto m = onFirstSong(h);
    m->setListen(true);
    ASSERT_TRUE(waitUntil([&] {
        h.time.advance(Ms(50));
        return m->listener().state().kind == Listener::StateCase::on;
    }));
    EXPECT_TRUE(m->musicIsFree());
    m->listenNow();
    EXPECT_TRUE(m->listener().clean());
    EXPECT_FALSE(m->musicIsFree());
    EXPECT_EQ(m->music().playback().kind, MusicService::paused);

    // An answer that solves nothing leaves the window open.
    m->listener().onText(QStringLiteral("keine Ahnung"), true);
    EXPECT_TRUE(m->listener().clean());
    m->listener().onText(m->track()->a, true);
    EXPECT_FALSE(m->listener().clean());
    h.time.advance(Ms(300));
    EXPECT_EQ(m->music().playback().kind, MusicService::playing);

    // Turning listening off closes an open window and resumes the music too.
    m->listenNow();
    EXPECT_TRUE(m->listener().clean());
    m->setListen(false);
    EXPECT_FALSE(m->listener().clean());
    EXPECT_EQ(m->listener().state().kind, Listener::StateCase::off);
    h.time.advance(Ms(300));
    EXPECT_EQ(m->music().playback().kind, MusicService::playing);
}

TEST(Toasts, ANewerTextStaysItsFullTimeTheSameTextEndsWithTheFirst)
{
    Harness h;
    h.smallContent();
    auto m = h.make();
    m->say(QStringLiteral("eins"));
    h.time.advance(Ms(2000));
    m->say(QStringLiteral("zwei"));
    h.time.advance(Ms(1500));
    EXPECT_EQ(m->toastText(), QStringLiteral("zwei"));
    h.time.advance(Ms(1500));
    EXPECT_FALSE(m->toast().has_value());

    m->say(QStringLiteral("drei"));
    h.time.advance(Ms(2000));
    m->say(QStringLiteral("drei"));
    h.time.advance(Ms(1000));
    EXPECT_FALSE(m->toast().has_value());
}

TEST(UpdateCheck, OutcomesBecomeToastsOrTheStartScreen)
{
    const QByteArray newer = R"({"version":"2.0","build":9,"url":"https://updates.tonwirbel.example/t.zip","sha256":"ab"})";
    const QByteArray same = R"({"version":"1.2.3","build":5,"url":"https://updates.tonwirbel.example/t.zip","sha256":"ab"})";
    struct Case {
        const char* name;
        std::optional<QByteArray> feed;
        QByteArray bundle;
        bool inGame;
        std::optional<QString> toast;
        GameModel::Area area;
    };
    const Case cases[] = {
        {"current", same, R"({"version":"1.2.3","build":"5"})", false, "Version 1.2.3 ist aktuell",
         GameModel::Area::family},
        {"current without version", same, R"({"build":"5"})", false, "Version  ist aktuell", GameModel::Area::family},
        {"available on the setup screen", newer, R"({"version":"1.2.3","build":"5"})", false, std::nullopt,
         GameModel::Area::home},
        {"available during a game", newer, R"({"version":"1.2.3","build":"5"})", true,
         "Ein Update ist da. Es wartet auf dem Startbildschirm.", GameModel::Area::family},
        {"offline", std::nullopt, R"({"version":"1.2.3","build":"5"})", false,
         "Der Update-Server ist gerade nicht erreichbar", GameModel::Area::family},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.smallContent();
        writeFile(h.bundle(), c.bundle);
        h.feed = c.feed;
        auto m = h.make();
        m->setArea(GameModel::Area::family);
        if (c.inGame) m->start();
        m->checkUpdate();
        h.time.advance(Ms(100));
        EXPECT_EQ(h.fetches, 1);
        EXPECT_EQ(m->toast(), c.toast);
        EXPECT_EQ(m->area(), c.area);
    }
}

TEST(MusicIsFree, OnlyInAGameWithoutCleanWindow)
{
    Harness h;
    h.smallContent();
    auto m = h.make();
    EXPECT_FALSE(m->musicIsFree());
    m->start();
    EXPECT_TRUE(m->musicIsFree());
    m->leave();
    EXPECT_FALSE(m->musicIsFree());
}

TEST(Commands, ReplaceSongOutsideTheSongPhaseDoesNothingAndKeepsTheMenuOpen)
{
    Harness h;
    auto m = onFirstSong(h);
    m->advance();  // reveal
    const GameState before = *m->game();
    m->setMenuOpen(true);
    m->replaceSong();
    EXPECT_EQ(*m->game(), before);
    EXPECT_TRUE(m->menuOpen());
}

TEST(Commands, SkipRoundInTheLastRoundEndsInTheFinalWithTheMusicStopped)
{
    Harness h;
    auto m = onFirstSong(h);
    while (m->game()->r + 1 < static_cast<std::int64_t>(m->game()->plan.size())) m->skipRound();
    m->advance();  // the last round's title
    m->advance();  // its first item
    h.time.advance(Ms(300));
    m->skipRound();
    h.time.advance(Ms(300));
    EXPECT_EQ(m->game()->phase, Phase::final);
    EXPECT_EQ(m->music().playback().kind, MusicService::idle);
    const GameState fin = *m->game();
    m->skipRound();
    EXPECT_EQ(*m->game(), fin);
}

TEST(Commands, BeamerAndModeCallTheLayoutHook)
{
    Harness h;
    h.smallContent();
    auto m = h.make();
    int layouts = 0;
    m->onLayout = [&] { ++layouts; };
    m->setShowSheetAnyway(true);
    m->setBeamer(false);
    EXPECT_FALSE(m->prefs().useBeamer);
    m->setMode(HostMode::referee);
    EXPECT_EQ(m->prefs().mode, HostMode::referee);
    EXPECT_FALSE(m->showSheetAnyway());
    EXPECT_EQ(layouts, 2);
    m->setListen(true);
    EXPECT_EQ(layouts, 2);
}
