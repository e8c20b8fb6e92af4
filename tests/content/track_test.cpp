#include <gtest/gtest.h>

#include <QSet>

#include "cases.h"
#include "content/track.h"

using namespace tw;
using tw::json::Json;
using tw::test::JsonCase;

namespace {

const std::string kSong =
    R"({"a":"Nena","t":"99 Luftballons","y":1983,"easy":true,"d":1,"am":"https://music.example/de/album/x?i=42&ls=1",)"
    R"("al":"Nena","c":"Deutschland","x":0,"rel":{"kind":"cover","a":"Goldfrapp","t":"Ballons","y":2004},"note":"Hit"})";

const std::string kQuiz = R"({
  "id":"q1",
  "songs":[{"a":"A","t":"T0","y":1970},{"a":"B","t":"T1","y":1980,"rel":{"kind":"in","a":"X","t":"Y","y":1950}},
           {"a":"C","t":"T2","y":1990},{"a":"D","t":"T3","y":2000}],
  "trivia":[{"q":"Wer?","a":"Er"}],
  "themes":[{"id":"pool","name":"Pool","sub":"s","pool":[0,1]},
            {"id":"pairs","name":"Paare","sub":"s","pairs":[[0,1],[2,3]]},
            {"id":"duel","name":"Duell","sub":"s","duel":[[0,1],[2,3]]}],
  "artistLabel":"Interpret","yearTol":2,"maxPlayers":8,"defaultNames":["Anna","Ben"],
  "crowd":[0],"mel":[1],"par":[2],
  "party":{"name":"Stimmung","sub":"los","pool":[0,1,2,3]}
})";

Track song(const std::string& text) { return Track::fromJson(json::parse(text)); }

}  // namespace

TEST(TrackJson, Cases)
{
    const std::vector<JsonCase> cases = {
        // required keys: missing, null, wrong type
        {"/a", std::nullopt, false}, {"/a", "null", false}, {"/a", "5", false},
        {"/t", std::nullopt, false}, {"/t", "null", false}, {"/t", "true", false},
        {"/y", std::nullopt, false}, {"/y", "null", false}, {"/y", "\"1983\"", false},
        // strict integers
        {"/y", "1983.5", false}, {"/y", "1983.0", true}, {"/d", "1.5", false}, {"/d", "\"7\"", false},
        {"/d", "2.0", true}, {"/x", "\"1\"", false}, {"/x", "0.5", false},
        // optional keys: missing or null is absent, wrong type fails
        {"/easy", std::nullopt, true}, {"/easy", "null", true}, {"/easy", "1", false}, {"/easy", "\"true\"", false},
        {"/d", "null", true}, {"/am", "null", true}, {"/am", "5", false}, {"/al", "[]", false},
        {"/c", "{}", false}, {"/x", "null", true}, {"/note", "false", false}, {"/note", std::nullopt, true},
        // related work: optional as a whole, every key required inside
        {"/rel", "null", true}, {"/rel", std::nullopt, true}, {"/rel", "\"cover\"", false},
        {"/rel/y", std::nullopt, false}, {"/rel/kind", "null", false}, {"/rel/a", "1", false},
        {"/rel/t", std::nullopt, false}, {"/rel/y", "2004.5", false},
        // unknown keys anywhere
        {"/extra", R"({"z":[1,2]})", true}, {"/rel/extra", "1", true},
    };
    test::runJsonCases(kSong, cases, [](const Json& v) { Track::fromJson(v); });
    EXPECT_THROW(Track::fromJson(json::parse("[]")), json::DecodeError);
}

TEST(TrackJson, WritesFieldOrderAndLeavesOutAbsentAndUnknownKeys)
{
    // Keys shuffled, an unknown key, and 1.0 for an integer.
    const Track s = song(R"({"note":"Hit","zz":1,"x":0,"rel":{"y":2004,"t":"Ballons","a":"Goldfrapp","kind":"cover"},)"
                         R"("c":"Deutschland","al":"Nena","am":"https://music.example/de/album/x?i=42&ls=1",)"
                         R"("d":1.0,"easy":true,"y":1983,"t":"99 Luftballons","a":"Nena"})");
    EXPECT_EQ(test::text(s.toJson()), test::text(json::parse(kSong)));

    const Track bare = song(R"({"a":"A","t":"T","y":1,"easy":null,"rel":null})");
    EXPECT_FALSE(bare.easy.has_value());
    EXPECT_FALSE(bare.rel.has_value());
    EXPECT_EQ(bare, (Track{"A", "T", 1}));
    EXPECT_EQ(test::text(bare.toJson()), R"({"a":"A","t":"T","y":1})");
}

TEST(TrackDerived, CatalogueIdFromLink)
{
    struct Case { const char* link; std::optional<QString> id; };
    const Case cases[] = {
        {"https://music.example/de/album/x/123?i=42&ls=1", QStringLiteral("42")},
        {"https://music.example/album?i=", std::nullopt},
        {"https://music.example/album/123", std::nullopt},
        {"https://music.example/album?i=a1&x=1?i=42", std::nullopt},  // only the first "?i=" counts
        {"https://music.example/album?i=007", QStringLiteral("007")},
        {"https://music.example/album?I=42", std::nullopt},
        {"x?i=\u0664\u0662z", QString::fromUtf8("\u0664\u0662")},      // Arabic-Indic digits are number characters
        {"x?i=12\xF0\x9D\x9F\x8F", QString::fromUtf8("12\xF0\x9D\x9F\x8F")},  // one outside the BMP as well
        {"?i=5", QStringLiteral("5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        Track t{"A", "T", 1};
        t.am = QString::fromUtf8(c.link);
        EXPECT_EQ(t.appleID(), c.id);
    }
    EXPECT_EQ((Track{"A", "T", 1}.appleID()), std::nullopt);
}

TEST(TrackDerived, BannedAndKey)
{
    struct Case { std::optional<std::int64_t> x; bool banned; };
    for (const auto& c : {Case{std::nullopt, false}, Case{0, false}, Case{1, true}, Case{2, true}, Case{-1, true}}) {
        Track t{"A", "T", 1};
        t.x = c.x;
        EXPECT_EQ(t.banned(), c.banned) << (c.x ? *c.x : 999);
    }
    EXPECT_EQ((Track{"A|B", "T", 1}.key()), QStringLiteral("A|B|T"));
    EXPECT_EQ((Track{"", "T", 1}.key()), QStringLiteral("|T"));
    EXPECT_EQ((Track{" A ", " T", 1}.key()), QStringLiteral(" A | T"));
}

TEST(TrackDerived, TextsAreReadInOneNormalForm)
{
    // A decomposed accent in the file gives the same key as the precomposed one.
    const Track t = song(R"({"a":"Beyonce\u0301","t":"Halo","y":2008})");
    EXPECT_EQ(t.key(), QString::fromUtf8("Beyonc\u00e9|Halo"));
}

TEST(TrackDerived, EqualityAndHashCoverEveryField)
{
    const Track a = song(kSong);
    Track b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.rel->y = 2005;
    EXPECT_NE(a, b);
    b = a;
    b.note.reset();
    EXPECT_NE(a, b);
    QSet<Track> set{a, a, Track{"A", "T", 1}};
    EXPECT_EQ(set.size(), 2);
    EXPECT_EQ((Trivia{"q", "a"}), (Trivia{"q", "a"}));
    EXPECT_NE((Trivia{"q", "a"}), (Trivia{"q", "b"}));
}

TEST(QuizJson, Cases)
{
    const std::vector<JsonCase> cases = {
        // one bad song, question, theme or rel fails the whole quiz
        {"/songs/0/y", std::nullopt, false}, {"/songs/0/y", "1.5", false}, {"/songs/0/easy", "null", true},
        {"/songs/0/easy", "1", false}, {"/songs/1/rel/y", std::nullopt, false}, {"/trivia/0/q", "null", false},
        {"/trivia/0/a", "3", false}, {"/themes/0/name", std::nullopt, false}, {"/themes/0/pool", "null", true},
        {"/themes/0/pool/0", "0.0", true}, {"/themes/0/pool/0", "\"0\"", false}, {"/themes/0/pool", "{}", false},
        {"/themes/1/pairs", std::nullopt, true}, {"/themes/2/duel", "null", true},
        // required quiz keys
        {"/id", std::nullopt, false}, {"/songs", std::nullopt, false}, {"/trivia", "null", false},
        {"/themes", "{}", false}, {"/artistLabel", "1", false}, {"/yearTol", "\"2\"", false},
        {"/yearTol", "2.5", false}, {"/maxPlayers", "8.0", true}, {"/defaultNames", "[1]", false},
        {"/defaultNames", std::nullopt, false},
        // optional quiz keys
        {"/crowd", std::nullopt, true}, {"/mel", "null", true}, {"/par", "[true]", false},
        {"/party", std::nullopt, true}, {"/party", "null", true}, {"/party/pool", std::nullopt, false},
        {"/party/name", "null", false},
        // indices must point into the songs, pairs hold two songs, a duel two sides
        {"/themes/0/pool/0", "4", false}, {"/themes/0/pool/0", "-1", false}, {"/themes/0/pool/0", "3", true},
        {"/themes/1/pairs/0", "[1]", false}, {"/themes/1/pairs/0", "[1,2,3]", false},
        {"/themes/1/pairs/1/1", "9", false}, {"/themes/2/duel", "[[0,1]]", false},
        {"/themes/2/duel", "[[0],[1],[2]]", false}, {"/themes/2/duel/1/0", "7", false},
        {"/crowd/0", "4", false}, {"/mel/0", "-2", false}, {"/par/0", "100", false},
        {"/party/pool/3", "4", false},
        // unknown keys at any level
        {"/zz", "1", true}, {"/songs/0/zz", "\"x\"", true}, {"/songs/1/rel/zz", "null", true},
        {"/trivia/0/zz", "[]", true}, {"/themes/0/zz", "{}", true}, {"/party/zz", "0", true},
    };
    test::runJsonCases(kQuiz, cases, [](const Json& v) { Quiz::fromJson(v); });
}

TEST(QuizJson, ReadsEveryPartAndWritesItBackInOrder)
{
    const Quiz q = Quiz::fromJson(json::parse(kQuiz));
    ASSERT_EQ(q.songs.size(), 4u);
    EXPECT_EQ(q.songs[1].rel, (Track::Rel{"in", "X", "Y", 1950}));
    EXPECT_FALSE(q.songs[1].rel->isCover());
    EXPECT_EQ(q.trivia, (std::vector<Trivia>{{"Wer?", "Er"}}));
    ASSERT_EQ(q.themes.size(), 3u);
    EXPECT_EQ(q.themes[1].pairs, (std::vector<std::vector<std::int64_t>>{{0, 1}, {2, 3}}));
    EXPECT_FALSE(q.themes[1].pool.has_value());
    EXPECT_EQ(q.artistLabel, QStringLiteral("Interpret"));
    EXPECT_EQ(q.yearTol, 2);
    EXPECT_EQ(q.maxPlayers, 8);
    ASSERT_TRUE(q.party.has_value());
    EXPECT_EQ(q.party->pool, (std::vector<std::int64_t>{0, 1, 2, 3}));
    EXPECT_EQ(test::text(q.toJson()), test::text(json::parse(kQuiz)));

    Json bare = json::parse(kQuiz);
    for (const char* k : {"crowd", "mel", "par", "party"}) bare.erase(k);
    const Quiz b = Quiz::fromJson(bare);
    EXPECT_FALSE(b.crowd || b.mel || b.par || b.party);
    EXPECT_EQ(test::text(b.toJson()), test::text(bare));
}
