#include <gtest/gtest.h>

#include "cases.h"
#include "content/playedmemory.h"
#include "content/prefs.h"

using namespace tw;
using tw::json::Json;
using tw::test::JsonCase;

namespace {
const std::string kRequired = R"({"quiz":"parents","mode":"referee","length":"night","useBeamer":false,"names":{"parents":["Anna","Ben"]}})";
const std::string kFull =
    R"({"quiz":"parents","mode":"referee","length":"night","useBeamer":false,"names":{"generations":[],"parents":["Anna","Ben"]},)"
    R"("listen":true,"listenTitle":false,"partyGroups":["Rot","Blau"],"buzzerKey":32,"chorusShift":{"A|B":2.0,"C|D":-1.5},)"
    R"("lyrics":true,"partyTyping":false,"lyricOffset":{"x":0.25},"lyricOffsetAll":-0.5,"partyPlayed":{"?Wer?":3,"A|B":7},)"
    R"("cacheCleared":true})";
}  // namespace

TEST(PrefsJson, Cases)
{
    const std::vector<JsonCase> cases = {
        {"/quiz", std::nullopt, false}, {"/quiz", "null", false}, {"/quiz", "1", false},
        {"/quiz", "\"somewhere\"", true},  // not checked here; the model falls back
        {"/mode", "\"Play\"", false}, {"/mode", std::nullopt, false}, {"/length", "\"long\"", false},
        {"/length", "\"Night\"", false}, {"/useBeamer", "null", false}, {"/useBeamer", "1", false},
        {"/names", std::nullopt, false}, {"/names", "[]", false}, {"/names/parents", "\"Anna\"", false},
        {"/names/parents", "[1]", false},
        // one bad optional value fails the whole record
        {"/listen", "null", true}, {"/listen", "\"yes\"", false}, {"/listenTitle", "0", false},
        {"/partyGroups", "null", true}, {"/partyGroups", "[1]", false}, {"/partyGroups", "{}", false},
        {"/buzzerKey", "\"49\"", false}, {"/buzzerKey", "49.5", false}, {"/buzzerKey", "49.0", true},
        {"/chorusShift", "null", true}, {"/chorusShift/A|B", "\"2\"", false}, {"/chorusShift", "[]", false},
        {"/lyrics", "1", false}, {"/partyTyping", "null", true}, {"/lyricOffset/x", "true", false},
        {"/lyricOffsetAll", "\"0\"", false}, {"/lyricOffsetAll", "3", true},
        {"/partyPlayed/A|B", "1.5", false}, {"/partyPlayed/A|B", "\"1\"", false}, {"/partyPlayed/A|B", "1.0", true},
        {"/cacheCleared", "\"true\"", false},
        {"/zz", "1", true}, {"/names/zz", "[]", true},
    };
    test::runJsonCases(kFull, cases, [](const Json& v) { Prefs::fromJson(v); });
    EXPECT_THROW(Prefs::fromJson(json::parse("[]")), json::DecodeError);
}

TEST(PrefsJson, DefaultsAndRequiredOnly)
{
    const Prefs d;
    EXPECT_EQ(d.quiz, QStringLiteral("generations"));
    EXPECT_EQ(d.mode, HostMode::play);
    EXPECT_EQ(d.length, GameLength::evening);
    EXPECT_TRUE(d.useBeamer);
    EXPECT_TRUE(d.names.empty());
    EXPECT_EQ(test::text(d.toJson()), R"({"quiz":"generations","mode":"play","length":"evening","useBeamer":true,"names":{}})");

    Json v = json::parse(kRequired);
    v["listen"] = nullptr;
    v["future"] = "x";
    const Prefs p = Prefs::fromJson(v);
    EXPECT_FALSE(p.listen || p.listenTitle || p.partyGroups || p.buzzerKey || p.chorusShift || p.lyrics ||
                 p.partyTyping || p.lyricOffset || p.lyricOffsetAll || p.partyPlayed || p.cacheCleared);
    EXPECT_EQ(test::text(p.toJson()), kRequired);
}

TEST(PrefsJson, EveryFieldRoundTripsInOrder)
{
    // Reversed key order and integers where reals are stored.
    Json shuffled = Json::object();
    const Json full = json::parse(kFull);
    for (auto it = full.end(); it != full.begin();) {
        --it;
        shuffled[it.key()] = it.value();
    }
    shuffled["chorusShift"]["A|B"] = 2;
    const Prefs p = Prefs::fromJson(shuffled);
    EXPECT_EQ(p.chorusShift->at("A|B"), 2.0);
    EXPECT_EQ(p.lyricOffsetAll, -0.5);
    EXPECT_EQ(p.partyPlayed->at("?Wer?"), 3);
    EXPECT_EQ(test::text(p.toJson()), kFull);
    EXPECT_EQ(Prefs::fromJson(p.toJson()), p);
}

TEST(PlayedMemoryJson, CasesAndRoundTrip)
{
    const std::string base = R"({"game":4,"last":{"A|B":3,"C|D":1}})";
    test::runJsonCases(base,
                       {{"/game", std::nullopt, false}, {"/game", "4.5", false}, {"/game", "\"4\"", false},
                        {"/game", "4.0", true}, {"/last", std::nullopt, false}, {"/last", "null", false},
                        {"/last", "[]", false}, {"/last/A|B", "\"3\"", false}, {"/last/A|B", "2.5", false},
                        {"/last", "{}", true}, {"/zz", "1", true}},
                       [](const Json& v) { PlayedMemory::fromJson(v); });
    const PlayedMemory m = PlayedMemory::fromJson(json::parse(R"({"zz":0,"last":{"C|D":1,"A|B":3},"game":4})"));
    EXPECT_EQ(m.game, 4);
    EXPECT_EQ(test::text(m.toJson()), base);
    EXPECT_EQ(test::text(PlayedMemory{}.toJson()), R"({"game":0,"last":{}})");
}

TEST(PlayedMemory, MarkAndRecency)
{
    Quiz parents, generations;
    parents.songs = {Track{"A", "B", 1}, Track{"C", "D", 2}, Track{"E", "F", 3}};
    generations.songs = {Track{"E", "F", 3}, Track{"X", "Y", 4}};
    PlayedMemory m;
    m.game = 2;
    m.mark(parents.songs[2]);
    m.game = 5;
    m.mark(parents.songs[0]);
    EXPECT_EQ(m.last, (std::map<QString, std::int64_t>{{"A|B", 5}, {"E|F", 2}}));
    m.game = 6;
    m.mark(parents.songs[2]);  // a new reveal replaces the older game
    EXPECT_EQ(m.last, (std::map<QString, std::int64_t>{{"A|B", 5}, {"E|F", 6}}));

    const auto rp = m.recency(parents);
    EXPECT_EQ(rp(0), 5);
    EXPECT_EQ(rp(1), 0);
    EXPECT_EQ(rp(2), 6);
    EXPECT_EQ(rp(3), 0);
    EXPECT_EQ(rp(-1), 0);
    // One table for all quizzes: the same key in the other quiz counts too.
    std::function<std::int64_t(std::int64_t)> rg;
    {
        const PlayedMemory copy = m;
        rg = copy.recency(generations);
    }
    EXPECT_EQ(rg(0), 6);  // still valid after the memory is gone
    EXPECT_EQ(rg(1), 0);
}
