#include <gtest/gtest.h>

#include <QSignalSpy>

#include "harness.h"

using namespace tw;
using namespace tw::test;

namespace {

MusicService::PlaybackKind playback(GameModel& m) { return m.music().playback().kind; }

Saved savedFile(const Harness& h) { return Saved::read(h.state()); }

}  // namespace

// A whole family evening from the shipped content on the simulated deck.
TEST(FamilyEvening, PlaysFromTheFirstTitleToTheFinalResult)
{
    Harness h;
    h.shippedContent();
    auto m = h.makeWithState();
    int layouts = 0;
    m->onLayout = [&] { ++layouts; };

    Prefs p = m->prefs();
    p.length = GameLength::pint;
    m->setPrefs(p);
    m->setNames({QString(), QStringLiteral("  Anna "), QStringLiteral("\t")});
    m->start();

    ASSERT_TRUE(m->game().has_value());
    EXPECT_EQ(m->game()->players, (std::vector<QString>{"Spieler 1", "Anna", "Spieler 3"}));
    EXPECT_EQ(m->game()->phase, Phase::round);
    EXPECT_TRUE(m->inGame());
    EXPECT_EQ(m->area(), GameModel::Area::family);
    EXPECT_EQ(m->memory().game, 1);
    EXPECT_EQ(layouts, 1);
    h.time.advance(Ms(500));
    // A new game opens on its title: nothing plays yet.
    EXPECT_EQ(playback(*m), MusicService::idle);
    ASSERT_TRUE(waitUntil([&] { return savedFile(h).game.has_value(); }));

    const auto rounds = static_cast<std::int64_t>(m->game()->plan.size());
    ASSERT_EQ(rounds, 3);
    int songs = 0, questions = 0, standings = 0;
    bool typedRight = false, typedWrong = false, marked = false, hinted = false;
    std::set<QString> revealed;

    for (int step = 0; step < 500 && m->game() && m->game()->phase != Phase::final; ++step) {
        const Phase before = m->game()->phase;
        m->advance();
        h.time.advance(Ms(300));
        const GameState& g = *m->game();
        switch (g.phase) {
        case Phase::song: {
            const auto item = g.item();
            ASSERT_TRUE(item.has_value());
            if (!item->isSong()) {
                ++questions;
                EXPECT_FALSE(m->track().has_value());
                EXPECT_FALSE(m->guess(QStringLiteral("Antwort"), rowOf(*m, "q")));
                EXPECT_EQ(playback(*m), MusicService::idle);
                break;
            }
            ++songs;
            const Track t = *m->track();
            EXPECT_EQ(playback(*m), MusicService::playing) << t.key().toStdString();
            if (!typedWrong) {
                EXPECT_FALSE(m->guess(QStringLiteral("völlig daneben xyz"), rowOf(*m, "t")));
                EXPECT_FALSE(m->game()->isSolved(*item, "t"));
                typedWrong = true;
            }
            if (songs % 2 == 0) {
                EXPECT_TRUE(m->guess(t.t, rowOf(*m, "t")));
                EXPECT_TRUE(m->guess(QString::number(t.y), rowOf(*m, "y")));
                EXPECT_TRUE(m->game()->isSolved(*item, "t"));
                typedRight = true;
            }
            if (!hinted) {
                EXPECT_FALSE(m->hintShown(rowOf(*m, "a")));
                EXPECT_TRUE(m->hintText(rowOf(*m, "a")).has_value());
                m->hint(rowOf(*m, "a"));
                EXPECT_TRUE(m->hintShown(rowOf(*m, "a")));
                hinted = true;
            }
            break;
        }
        case Phase::reveal: {
            EXPECT_EQ(before, Phase::song);
            if (const auto t = m->track()) {
                revealed.insert(t->key());
                EXPECT_EQ(m->memory().last.at(t->key()), 1);
                // The song plays on through the reveal.
                EXPECT_EQ(playback(*m), MusicService::playing);
                m->toggle(1, rowOf(*m, "sing"));
                marked = true;
            }
            break;
        }
        case Phase::standings:
            ++standings;
            EXPECT_EQ(playback(*m), MusicService::idle);
            break;
        case Phase::round:
            EXPECT_EQ(playback(*m), MusicService::idle);
            break;
        case Phase::final:
            EXPECT_EQ(playback(*m), MusicService::idle);
            break;
        }
    }
    ASSERT_TRUE(m->game().has_value());
    EXPECT_EQ(m->game()->phase, Phase::final);
    EXPECT_EQ(standings, rounds - 1);
    EXPECT_GT(songs, 0);
    EXPECT_GT(questions, 0);
    EXPECT_TRUE(typedRight && typedWrong && marked && hinted);
    EXPECT_EQ(revealed.size(), static_cast<std::size_t>(songs));
    EXPECT_EQ(m->memory().last.size(), revealed.size());
    // Anna sang along every time she was marked; the players' scores are in the record.
    EXPECT_GT(m->game()->scores()[1], 0);

    // The final step discards the game and leaves the screen.
    m->advance();
    EXPECT_FALSE(m->game().has_value());
    EXPECT_FALSE(m->inGame());
    m->flush();
    const Saved s = savedFile(h);
    EXPECT_FALSE(s.game.has_value());
    EXPECT_EQ(s.memory, m->memory());
}

TEST(FamilyEvening, StepsBackAndTheMusicFollows)
{
    Harness h;
    h.shippedContent();
    auto m = h.makeWithState();
    m->start();
    // Find the first round that starts with two songs.
    m->advance();  // song 1
    h.time.advance(Ms(300));
    while (!(m->game()->i == 0 && m->track()) || m->game()->round()->items.size() < 2 ||
           !m->game()->round()->items[1].isSong()) {
        m->skipRound();
        m->advance();
        m->advance();
        h.time.advance(Ms(300));
        ASSERT_NE(m->game()->phase, Phase::final);
    }
    ASSERT_EQ(m->game()->phase, Phase::song);
    const Track first = *m->track();
    m->advance();  // reveal
    m->back();     // the same song again: it keeps playing
    h.time.advance(Ms(300));
    EXPECT_EQ(m->game()->phase, Phase::song);
    EXPECT_EQ(playback(*m), MusicService::playing);
    EXPECT_EQ(m->music().track()->key(), first.key());

    m->advance();  // reveal 1
    m->advance();  // song 2
    h.time.advance(Ms(300));
    EXPECT_EQ(playback(*m), MusicService::playing);
    m->back();  // reveal of song 1: the music stops
    h.time.advance(Ms(300));
    EXPECT_EQ(m->game()->phase, Phase::reveal);
    EXPECT_EQ(m->game()->i, 0);
    EXPECT_EQ(playback(*m), MusicService::idle);
    m->back();  // song 1 again, from idle: it starts
    h.time.advance(Ms(300));
    EXPECT_EQ(playback(*m), MusicService::playing);
    m->back();  // first item of the round: nothing changes
    EXPECT_EQ(m->game()->phase, Phase::song);
    EXPECT_EQ(m->game()->i, 0);
}

TEST(FamilyEvening, GuardsKeepTheGameWhenOffScreenOrMenuOpen)
{
    Harness h;
    h.shippedContent();
    auto m = h.makeWithState();
    m->start();
    m->advance();
    const GameState before = *m->game();
    m->setMenuOpen(true);
    m->advance();
    m->back();
    EXPECT_EQ(*m->game(), before);
    m->setMenuOpen(false);
    m->leave();
    EXPECT_FALSE(m->inGame());
    h.time.advance(Ms(300));
    EXPECT_EQ(playback(*m), MusicService::idle);
    m->advance();
    EXPECT_EQ(*m->game(), before);
    // Resuming in the song phase plays the song again.
    m->resume();
    h.time.advance(Ms(300));
    EXPECT_TRUE(m->inGame());
    EXPECT_EQ(playback(*m), MusicService::playing);
    // The host referees: typed answers are not taken.
    m->setMode(HostMode::referee);
    EXPECT_TRUE(m->isReferee());
    if (m->track()) {
        EXPECT_FALSE(m->guess(m->track()->t, rowOf(*m, "t")));
    }
}

TEST(FamilyEvening, SwapSkipAndPartyRound)
{
    Harness h;
    h.shippedContent();
    auto m = h.makeWithState();
    m->start();
    m->advance();
    h.time.advance(Ms(300));
    while (!m->track()) {
        m->advance();
        m->advance();
        h.time.advance(Ms(300));
    }
    // Swap the running song: another song, a new item id, marks gone, still the song phase.
    const PlanItem old = *m->game()->item();
    m->setMenuOpen(true);
    m->replaceSong();
    h.time.advance(Ms(300));
    EXPECT_FALSE(m->menuOpen());
    EXPECT_EQ(m->game()->phase, Phase::song);
    EXPECT_NE(m->game()->item()->id, old.id);
    EXPECT_NE(m->game()->item()->key, old.key);
    EXPECT_EQ(m->music().track()->key(), *m->game()->item()->key);
    EXPECT_EQ(playback(*m), MusicService::playing);

    // The party round comes right after this song.
    m->addParty();
    EXPECT_EQ(m->toastText(), QStringLiteral("Stimmungsrunde kommt direkt nach diesem Song"));
    EXPECT_TRUE(m->game()->plan[static_cast<std::size_t>(m->game()->r) + 1].isParty());
    h.time.advance(Ms(3000));
    EXPECT_FALSE(m->toast().has_value());

    // Ending the round early stops the music; the standings point at the party round.
    m->skipRound();
    h.time.advance(Ms(300));
    EXPECT_EQ(m->game()->phase, Phase::standings);
    EXPECT_TRUE(m->game()->round()->isParty());
    EXPECT_EQ(playback(*m), MusicService::idle);

    // Asked again during the standings it takes that place at once.
    m->addParty();
    EXPECT_EQ(m->game()->phase, Phase::round);
    EXPECT_TRUE(m->game()->round()->isParty());
    std::size_t parties = 0;
    for (const PlanRound& r : m->game()->plan) parties += r.isParty();
    EXPECT_EQ(parties, 1u);
}

TEST(FamilyEvening, PartyOnlyGameIsTheOneRound)
{
    Harness h;
    h.shippedContent();
    auto m = h.makeWithState();
    m->start(true);
    ASSERT_TRUE(m->game().has_value());
    EXPECT_TRUE(m->game()->partyOnly);
    ASSERT_EQ(m->game()->plan.size(), 1u);
    EXPECT_TRUE(m->game()->plan[0].isParty());
}

TEST(FamilyEvening, PlayerNamesLoseEverySpaceAtTheEndsButNotLineBreaks)
{
    Harness h;
    h.smallContent();
    auto m = h.make();
    // A no-break space (AltGr+Space on a German keyboard) and an em space count as spaces.
    m->setNames({QStringLiteral("\u00A0"), QStringLiteral("\u2003Ben\u00A0\t"), QStringLiteral("Anna\n"),
                 QStringLiteral(" \u00A0 ")});
    m->start();
    ASSERT_TRUE(m->game().has_value());
    EXPECT_EQ(m->game()->players,
              (std::vector<QString>{"Spieler 1", "Ben", QStringLiteral("Anna\n"), "Spieler 4"}));
}

TEST(FamilyEvening, PartyOnlyWithoutPartyRoundChangesNothing)
{
    Harness h;
    h.smallContent();
    json::Json q = smallQuiz("generations");
    q.erase("party");
    writeFile(h.content() + "/generations.json", json::dump(q));
    auto m = h.makeWithState();
    m->start(true);
    EXPECT_FALSE(m->game().has_value());
    EXPECT_FALSE(m->inGame());
    EXPECT_EQ(m->memory().game, 0);
}

TEST(FamilyEvening, PlayedSongsMemoryCountsGamesAndMovesRecentSongsOut)
{
    Harness h;
    h.shippedContent();
    auto m = h.makeWithState();
    Prefs p = m->prefs();
    p.length = GameLength::pint;
    m->setPrefs(p);
    std::set<QString> firstGame;
    m->start();
    while (m->game()) {
        m->advance();
        if (m->game() && m->game()->phase == Phase::reveal && m->track()) firstGame.insert(m->track()->key());
    }
    EXPECT_EQ(m->memory().game, 1);
    m->start();
    EXPECT_EQ(m->memory().game, 2);
    std::size_t again = 0;
    for (const PlanRound& r : m->game()->plan)
        for (const PlanItem& it : r.items)
            if (it.key && firstGame.count(*it.key)) ++again;
    // The next plan avoids what was just revealed wherever the quiz allows.
    EXPECT_LT(again, firstGame.size() / 4);
}

TEST(FamilyEvening, RestartContinuesAtTheSameItemWithTheSameScores)
{
    Harness h;
    h.shippedContent();
    GameState before;
    {
        auto m = h.makeWithState();
        m->start();
        for (int k = 0; k < 7; ++k) m->advance();
        while (m->game()->phase != Phase::reveal) m->advance();
        m->toggle(0, rowOf(*m, m->track() ? "t" : "q"));
        before = *m->game();
        m->flush();
    }
    auto again = h.makeWithState();
    ASSERT_TRUE(again->game().has_value());
    EXPECT_EQ(*again->game(), before);
    EXPECT_EQ(again->game()->scores(), before.scores());
    EXPECT_FALSE(again->inGame());
    again->resume();
    EXPECT_EQ(again->game()->item()->id, before.item()->id);
    again->advance();
    EXPECT_NE(again->game()->phase, Phase::reveal);
}

TEST(FamilyEvening, SavesAreCoalescedAndFlushWritesAtOnce)
{
    Harness h;
    h.shippedContent();
    auto m = h.makeWithState();
    m->start();
    for (int k = 0; k < 10; ++k) m->setNames({QStringLiteral("Name %1").arg(k)});
    h.time.advance(Ms(100));
    EXPECT_FALSE(QFile::exists(h.state()));
    h.time.advance(Ms(200));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(h.state()); }));
    EXPECT_EQ(savedFile(h).prefs.names.at("generations"), (std::vector<QString>{"Name 9"}));
    m->setNames({QStringLiteral("Zuletzt")});
    m->flush();
    EXPECT_EQ(savedFile(h).prefs.names.at("generations"), (std::vector<QString>{"Zuletzt"}));
}
