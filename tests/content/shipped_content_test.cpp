// The content files the program ships, read from the staged content folder with the real readers.
// Every index must point inside its quiz and every theme must be able to fill a whole round of a
// "Lange Nacht", which plans every theme once.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <QDate>
#include <QDir>
#include <QString>

#include "content/content.h"
#include "content/party.h"
#include "content/track.h"

using namespace tw;

namespace {

const QString kFolder = QStringLiteral(TW_CONTENT_DIR);

QString file(const char* name) { return QDir(kFolder).filePath(QString::fromLatin1(name)); }

bool plausibleYear(std::int64_t y) { return y >= 1950 && y <= QDate::currentDate().year(); }

bool lowDifficulty(const Track& t) { return !t.d || *t.d <= 2; }

std::set<std::int64_t> asSet(const std::optional<std::vector<std::int64_t>>& v)
{
    return v ? std::set<std::int64_t>(v->begin(), v->end()) : std::set<std::int64_t>{};
}

// Every song position a theme can draw from, whatever its source.
std::vector<std::int64_t> themeSongs(const Theme& th)
{
    std::vector<std::int64_t> out;
    if (th.pool) out.insert(out.end(), th.pool->begin(), th.pool->end());
    for (const auto* lists : {&th.pairs, &th.duel})
        if (*lists)
            for (const auto& l : **lists) out.insert(out.end(), l.begin(), l.end());
    return out;
}

class ShippedQuiz : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { ASSERT_NO_THROW(quiz = Quiz::load(QString::fromLatin1(GetParam()), kFolder)); }

    bool inRange(std::int64_t i) const { return i >= 0 && i < std::int64_t(quiz.songs.size()); }
    const Track& song(std::int64_t i) const { return quiz.songs[size_t(i)]; }

    Quiz quiz;
};

}  // namespace

TEST_P(ShippedQuiz, HasTheSizeOfARealQuizEvening)
{
    EXPECT_EQ(quiz.id, QString::fromLatin1(GetParam()));
    EXPECT_GE(quiz.songs.size(), 150u);
    EXPECT_GE(quiz.themes.size(), 10u);
    EXPECT_GE(quiz.trivia.size(), 40u);
    EXPECT_FALSE(quiz.artistLabel.trimmed().isEmpty());
    EXPECT_GT(quiz.yearTol, 0);
    ASSERT_FALSE(quiz.defaultNames.empty());
    EXPECT_LE(std::int64_t(quiz.defaultNames.size()), quiz.maxPlayers);
    for (const QString& name : quiz.defaultNames) EXPECT_FALSE(name.trimmed().isEmpty());
    ASSERT_TRUE(quiz.party.has_value()) << "both quizzes offer the Stimmungsrunde";
    EXPECT_FALSE(quiz.party->name.isEmpty());
    EXPECT_FALSE(quiz.party->sub.isEmpty());
    EXPECT_FALSE(quiz.party->pool.empty());
}

TEST_P(ShippedQuiz, EveryIndexPointsInsideTheQuiz)
{
    std::vector<std::int64_t> all;
    for (const Theme& th : quiz.themes) {
        const auto songs = themeSongs(th);
        all.insert(all.end(), songs.begin(), songs.end());
        if (th.pairs) {
            for (const auto& p : *th.pairs) EXPECT_EQ(p.size(), 2u) << th.id.toStdString();
        }
        if (th.duel) {
            EXPECT_EQ(th.duel->size(), 2u) << th.id.toStdString();
        }
    }
    for (const auto* l : {&quiz.crowd, &quiz.mel, &quiz.par})
        if (*l) all.insert(all.end(), (*l)->begin(), (*l)->end());
    all.insert(all.end(), quiz.party->pool.begin(), quiz.party->pool.end());
    for (std::int64_t i : all) EXPECT_TRUE(inRange(i)) << i;
}

TEST_P(ShippedQuiz, SongKeysAndQuestionsAreDistinct)
{
    std::set<QString> keys;
    for (const Track& t : quiz.songs) EXPECT_TRUE(keys.insert(t.key()).second) << t.key().toStdString();
    std::set<QString> questions;
    for (const Trivia& q : quiz.trivia) {
        EXPECT_TRUE(questions.insert(q.q).second) << q.q.toStdString();
        EXPECT_FALSE(q.a.trimmed().isEmpty()) << q.q.toStdString();
    }
}

TEST_P(ShippedQuiz, EverySongIsRatedAndDated)
{
    // The planner decides on difficulty mode from the first song alone; the rest must follow it.
    for (const Track& t : quiz.songs) {
        SCOPED_TRACE(t.key().toStdString());
        EXPECT_EQ(t.a, t.a.trimmed());
        EXPECT_EQ(t.t, t.t.trimmed());
        EXPECT_FALSE(t.a.isEmpty());
        EXPECT_FALSE(t.t.isEmpty());
        ASSERT_TRUE(t.d.has_value());
        EXPECT_GE(*t.d, 1);
        EXPECT_LE(*t.d, 3);
        EXPECT_TRUE(plausibleYear(t.y)) << t.y;
        EXPECT_FALSE(t.banned());
        EXPECT_FALSE(t.am.has_value()) << "no catalogue links are shipped";
        if (t.rel) {
            EXPECT_LE(t.rel->y, t.y) << "a covered or sampled work comes first";
            EXPECT_FALSE(t.rel->a.isEmpty());
            EXPECT_FALSE(t.rel->t.isEmpty());
        }
    }
}

TEST_P(ShippedQuiz, EveryThemeFillsAWholeRoundOfALongNight)
{
    const auto crowd = asSet(quiz.crowd), mel = asSet(quiz.mel), par = asSet(quiz.par);
    ASSERT_FALSE(crowd.empty());
    ASSERT_FALSE(mel.empty());
    ASSERT_FALSE(par.empty());
    ASSERT_NE(quiz.themes.front().id, QStringLiteral("mix")) << "the warm-up round comes first";

    std::set<QString> ids;
    std::set<std::int64_t> claimed;  // songs of the themes before; "mix" draws from what is left
    for (size_t n = 0; n < quiz.themes.size(); ++n) {
        const Theme& th = quiz.themes[n];
        SCOPED_TRACE(th.id.toStdString());
        EXPECT_TRUE(ids.insert(th.id).second);
        EXPECT_NE(th.id, QStringLiteral("party"));
        EXPECT_FALSE(th.name.trimmed().isEmpty());
        EXPECT_FALSE(th.sub.trimmed().isEmpty());

        if (th.pairs) {
            EXPECT_GE(th.pairs->size(), 3u);
            for (const auto& p : *th.pairs) EXPECT_NE(p[0], p[1]);
        } else if (th.duel) {
            for (const auto& side : *th.duel)
                for (std::int64_t d = 1; d <= 3; ++d)
                    EXPECT_TRUE(std::any_of(side.begin(), side.end(),
                                            [&](std::int64_t i) { return song(i).d == d; }))
                        << "a duel side lacks a song of difficulty " << d;
        } else {
            ASSERT_TRUE(th.pool.has_value());
            const auto& pool = *th.pool;
            EXPECT_EQ(std::set<std::int64_t>(pool.begin(), pool.end()).size(), pool.size());
            auto count = [&](auto pred) { return std::count_if(pool.begin(), pool.end(), pred); };
            EXPECT_GE(count([&](std::int64_t i) { return lowDifficulty(song(i)); }), 6);
            // Every round opens with two crowd songs of its own theme; with too few of them the
            // same ones come back in every game.
            EXPECT_GE(count([&](std::int64_t i) { return crowd.count(i) > 0; }), 6);
            if (n > 0) {  // the first round never reserves a hard song
                EXPECT_GE(count([&](std::int64_t i) { return song(i).d == 3; }), 1);
            }
            if (th.id != QStringLiteral("german")) {
                EXPECT_GE(count([&](std::int64_t i) { return mel.count(i) && lowDifficulty(song(i)); }), 1);
                EXPECT_GE(count([&](std::int64_t i) { return par.count(i) && lowDifficulty(song(i)); }), 1);
            }
        }
        if (th.id == QStringLiteral("mix")) continue;
        for (std::int64_t i : themeSongs(th))
            EXPECT_TRUE(claimed.insert(i).second) << "song " << i << " is shared with an earlier theme";
    }
}

INSTANTIATE_TEST_SUITE_P(Quizzes, ShippedQuiz, ::testing::Values("parents", "generations"),
                         [](const auto& info) { return std::string(info.param); });

TEST(ShippedParty, SongsHaveTheirChorusInsideTheRecording)
{
    std::vector<PartyTrack> songs;
    ASSERT_NO_THROW(songs = partySongsFromJson(readJsonFile(file("party.json"))));
    EXPECT_GE(songs.size(), 80u);
    std::set<QString> keys;
    for (const PartyTrack& s : songs) {
        SCOPED_TRACE(s.key().toStdString());
        EXPECT_TRUE(keys.insert(s.key()).second);
        EXPECT_FALSE(s.a.trimmed().isEmpty());
        EXPECT_FALSE(s.t.trimmed().isEmpty());
        EXPECT_TRUE(plausibleYear(s.y)) << s.y;
        EXPECT_TRUE(s.id.isEmpty()) << "the local library has no catalogue ids to ship";
        EXPECT_TRUE(s.hasChorus());
        EXPECT_LT(s.from, s.to);
        EXPECT_LE(s.to, s.dur);
        if (s.film) {
            EXPECT_FALSE(s.film->trimmed().isEmpty());
        }
    }
}

TEST(ShippedParty, QuestionsAcceptTheAnswerTheyShow)
{
    std::vector<PartyQuestion> questions;
    ASSERT_NO_THROW(questions = partyQuestionsFromJson(readJsonFile(file("fragen.json"))));
    EXPECT_GE(questions.size(), 40u);
    std::set<QString> seen;
    for (const PartyQuestion& q : questions) {
        SCOPED_TRACE(q.q.toStdString());
        EXPECT_TRUE(seen.insert(q.q).second);
        EXPECT_FALSE(q.a.trimmed().isEmpty());
        ASSERT_FALSE(q.ok.empty());
        EXPECT_NE(std::find(q.ok.begin(), q.ok.end(), q.a), q.ok.end())
            << "only listed answers count, so the shown one must be listed";
    }
}

TEST(ShippedContent, StartUpLoadsEveryFileWithoutFallingBackToEmpty)
{
    // The start-up loader turns a damaged side file into an empty list without a word; the
    // strict readers above would have thrown, so here the counts must agree with them.
    Content c;
    ASSERT_NO_THROW(c = Content::load(kFolder));
    ASSERT_EQ(c.quizzes.size(), 2u);
    EXPECT_EQ(c.partySongs.size(), partySongsFromJson(readJsonFile(file("party.json"))).size());
    EXPECT_EQ(c.partyQuestions.size(), partyQuestionsFromJson(readJsonFile(file("fragen.json"))).size());
    EXPECT_FALSE(c.partySongs.empty());
    EXPECT_FALSE(c.partyQuestions.empty());
}

TEST(ShippedContent, SideFilesDecodeAndNameKnownSongs)
{
    std::map<QString, QString> ids;
    std::set<QString> unavailable;
    ASSERT_NO_THROW(ids = appleIdsFromJson(readJsonFile(file("apple-ids.json"))));
    ASSERT_NO_THROW(unavailable = unavailableFromJson(readJsonFile(file("unavailable.json"))));

    std::set<QString> known;
    for (const char* name : kQuizNames)
        for (const Track& t : Quiz::load(QString::fromLatin1(name), kFolder).songs) known.insert(t.key());
    for (const PartyTrack& s : partySongsFromJson(readJsonFile(file("party.json")))) known.insert(s.key());

    // A misspelt key would silently match nothing.
    for (const auto& [key, id] : ids) {
        EXPECT_TRUE(known.count(key)) << key.toStdString();
        EXPECT_FALSE(id.isEmpty()) << key.toStdString();
    }
    for (const QString& key : unavailable) EXPECT_TRUE(known.count(key)) << key.toStdString();
}
