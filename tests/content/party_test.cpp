#include <gtest/gtest.h>

#include <QSet>

#include "cases.h"
#include "content/party.h"

using namespace tw;
using tw::json::Json;
using tw::test::JsonCase;

namespace {
const std::string kSong =
    R"({"a":"Queen","t":"Don't Stop Me Now","y":1978,"id":"L0011223344556677","dur":209.5,"from":60,"to":90.25,"film":"Shaun"})";
const std::string kQuestion = R"({"q":"Wer singt?","a":"Freddie","ok":["Freddie","Freddie Mercury"]})";
const std::string kState =
    R"({"groups":["A","B"],"songs":[{"key":"Queen|Don't Stop Me Now","winner":1,"year":true,"karaoke":false,"solved":true},)"
    R"({"key":"?Wer singt?","year":false,"karaoke":false,"solved":false}],"i":1,"finished":false})";
}  // namespace

TEST(PartyJson, SongCases)
{
    const std::vector<JsonCase> cases = {
        {"/a", std::nullopt, false}, {"/t", "null", false}, {"/y", "1978.5", false}, {"/y", "\"1978\"", false},
        {"/y", "1978.0", true}, {"/id", std::nullopt, false}, {"/id", "\"\"", true}, {"/id", "12", false},
        {"/dur", std::nullopt, false}, {"/dur", "200", true}, {"/dur", "\"200\"", false}, {"/from", "null", false},
        {"/to", "true", false}, {"/film", "null", true}, {"/film", std::nullopt, true}, {"/film", "5", false},
        {"/zz", "1", true},
    };
    test::runJsonCases(kSong, cases, [](const Json& v) { PartyTrack::fromJson(v); });
}

TEST(PartyJson, QuestionAndStateCases)
{
    test::runJsonCases(kQuestion,
                       {{"/q", std::nullopt, false}, {"/a", "null", false}, {"/ok", std::nullopt, false},
                        {"/ok", "[1]", false}, {"/ok", "\"Freddie\"", false}, {"/ok", "[]", true}, {"/zz", "1", true}},
                       [](const Json& v) { PartyQuestion::fromJson(v); });
    test::runJsonCases(
        kState,
        {
            {"/groups", std::nullopt, false}, {"/groups", "[1]", false}, {"/songs", "null", false},
            {"/i", std::nullopt, false}, {"/i", "1.5", false}, {"/i", "\"1\"", false}, {"/i", "1.0", true},
            {"/finished", std::nullopt, false}, {"/finished", "0", false},
            {"/songs/0/key", std::nullopt, false}, {"/songs/0/winner", "null", true},
            {"/songs/0/winner", std::nullopt, true}, {"/songs/0/winner", "0.5", false},
            {"/songs/0/winner", "\"1\"", false}, {"/songs/0/year", std::nullopt, false},
            {"/songs/0/karaoke", "null", false}, {"/songs/0/solved", "1", false},
            {"/zz", "{}", true}, {"/songs/1/zz", "1", true},
        },
        [](const Json& v) { PartyState::fromJson(v); });
}

TEST(PartyJson, WritesFieldOrderWithoutAbsentOrUnknownKeys)
{
    const PartyTrack s = PartyTrack::fromJson(json::parse(
        R"({"film":"Shaun","to":90.25,"from":60.0,"dur":209.5,"id":"L0011223344556677","y":1978,"t":"Don't Stop Me Now","a":"Queen","zz":1})"));
    EXPECT_EQ(s.from, 60.0);
    // Reals are written as reals.
    EXPECT_EQ(test::text(s.toJson()),
              R"({"a":"Queen","t":"Don't Stop Me Now","y":1978,"id":"L0011223344556677","dur":209.5,"from":60.0,"to":90.25,"film":"Shaun"})");
    EXPECT_EQ(PartyTrack::fromJson(s.toJson()), s);

    const PartyState st = PartyState::fromJson(json::parse(
        R"({"zz":1,"finished":false,"i":1,"songs":[{"solved":true,"karaoke":false,"year":true,"winner":1,"key":"Queen|Don't Stop Me Now"},)"
        R"({"key":"?Wer singt?","winner":null,"year":false,"karaoke":false,"solved":false}],"groups":["A","B"]})"));
    EXPECT_EQ(test::text(st.toJson()), kState);
    EXPECT_EQ(PartyState::fromJson(st.toJson()), st);

    PartyState::Song none{.key = "A|B"};
    EXPECT_EQ(test::text(none.toJson()), R"({"key":"A|B","year":false,"karaoke":false,"solved":false})");
    none.winner = 0;
    EXPECT_EQ(test::text(none.toJson()), R"({"key":"A|B","winner":0,"year":false,"karaoke":false,"solved":false})");
}

TEST(PartyRecords, ChorusKeysAndTrack)
{
    struct Case { double from, to; bool chorus; };
    for (const auto& c : {Case{0, 30, false}, Case{30, 30, false}, Case{30.5, 45, true}, Case{10, 5, false},
                          Case{-1, 5, false}, Case{0.01, 0.02, true}}) {
        const PartyTrack t{.a = "A", .t = "T", .from = c.from, .to = c.to};
        EXPECT_EQ(t.hasChorus(), c.chorus) << c.from << " " << c.to;
    }
    PartyTrack s = PartyTrack::fromJson(json::parse(kSong));
    EXPECT_EQ(s.key(), QStringLiteral("Queen|Don't Stop Me Now"));
    const Track t = s.track();
    EXPECT_EQ(t, (Track{"Queen", "Don't Stop Me Now", 1978}));
    EXPECT_EQ(t.key(), s.key());
    EXPECT_FALSE(t.appleID().has_value());
    EXPECT_FALSE(t.easy || t.d || t.am || t.al || t.c || t.x || t.rel || t.note);

    const PartyQuestion q = PartyQuestion::fromJson(json::parse(kQuestion));
    EXPECT_EQ(q.key(), QStringLiteral("?Wer singt?"));
    EXPECT_TRUE(PartyState::Song{.key = q.key()}.isQuestion());
    EXPECT_FALSE(PartyState::Song{.key = s.key()}.isQuestion());

    PartyTrack other = s;
    EXPECT_EQ(qHash(other), qHash(s));
    other.to = 90.5;
    EXPECT_NE(other, s);
    EXPECT_EQ(QSet<PartyQuestion>({q, q}).size(), 1);
}

TEST(PartyRecords, ScoresPerGroup)
{
    using Song = PartyState::Song;
    PartyState p{.groups = {"A", "B", "C"},
                 .songs = {Song{.key = "1", .winner = 0, .year = true, .karaoke = true}, Song{.key = "2", .winner = 0},
                           Song{.key = "3", .winner = 2, .year = true}, Song{.key = "4", .solved = true},
                           Song{.key = "5", .winner = 5, .year = true}}};
    EXPECT_EQ(p.scores(), (std::vector<std::int64_t>{4, 0, 2}));
    p.songs.push_back(Song{.key = "6", .winner = -1, .karaoke = true});
    p.songs.push_back(Song{.key = "7", .winner = 3});
    EXPECT_EQ(p.scores(), (std::vector<std::int64_t>{4, 0, 2}));
    EXPECT_EQ(PartyState{}.scores(), std::vector<std::int64_t>{});
}

TEST(PartyFiles, WholeFileFailsOnOneBadEntry)
{
    Json songs = Json::array({json::parse(kSong), json::parse(kSong)});
    songs[1]["a"] = "Other";
    EXPECT_EQ(partySongsFromJson(songs).size(), 2u);
    songs[1].erase("dur");
    EXPECT_THROW(partySongsFromJson(songs), json::DecodeError);
    EXPECT_THROW(partySongsFromJson(json::parse(kSong)), json::DecodeError);  // an object, not an array
    EXPECT_EQ(partyQuestionsFromJson(Json::array({json::parse(kQuestion)})).size(), 1u);
    EXPECT_THROW(partyQuestionsFromJson(Json::array({json::parse(kQuestion), Json(3)})), json::DecodeError);
}
