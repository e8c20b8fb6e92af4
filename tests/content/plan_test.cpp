#include <gtest/gtest.h>

#include "cases.h"
#include "content/plan.h"
#include "content/track.h"

using namespace tw;
using tw::json::Json;
using tw::test::JsonCase;

namespace {
const char* kId = "0F8FAD5B-D9CB-469F-A165-70867728950E";
const std::string kRound =
    R"({"id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8","theme":"70s","name":"Siebziger","sub":"Schlaghosen",)"
    R"("items":[{"id":"0F8FAD5B-D9CB-469F-A165-70867728950E","kind":"song","index":3,"key":"A|T"},)"
    R"({"id":"00000000-0000-0000-0000-000000000000","kind":"question","index":0}]})";
}  // namespace

TEST(GameLength, CasesAndTexts)
{
    struct Case { GameLength l; const char* id; const char* title; const char* detail; const char* digit; };
    const Case cases[] = {
        {GameLength::pint, "pint", "Ein Pint", "3 Runden", "1"},
        {GameLength::evening, "evening", "Ein Abend", "5 Runden", "2"},
        {GameLength::night, "night", "Lange Nacht", "alle Runden", "3"},
    };
    ASSERT_EQ(gameLength::allCases().size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& c = cases[k];
        EXPECT_EQ(gameLength::allCases()[k], c.l);
        EXPECT_EQ(gameLength::id(c.l), QString::fromUtf8(c.id));
        EXPECT_EQ(gameLength::title(c.l), QString::fromUtf8(c.title));
        EXPECT_EQ(gameLength::detail(c.l), QString::fromUtf8(c.detail));
        EXPECT_EQ(gameLength::digit(c.l), QString::fromUtf8(c.digit));
        EXPECT_EQ(gameLength::fromId(QString::fromUtf8(c.id)), c.l);
        EXPECT_EQ(gameLength::fromJson(gameLength::toJson(c.l)), c.l);
    }
    Quiz q;
    q.themes.resize(7);
    EXPECT_EQ(gameLength::rounds(GameLength::night, q), 7);
    EXPECT_EQ(gameLength::rounds(GameLength::pint, q), 3);
    EXPECT_EQ(gameLength::rounds(GameLength::evening, q), 5);
    q.themes.resize(1);
    EXPECT_EQ(gameLength::rounds(GameLength::pint, q), 3);
}

TEST(EnumNames, ExactAndCaseSensitive)
{
    for (const char* bad : {"Night", "", "PINT", "night ", "long"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(gameLength::fromId(QString::fromUtf8(bad)), std::nullopt);
        EXPECT_THROW(gameLength::fromJson(Json(bad)), json::DecodeError);
    }
    EXPECT_THROW(gameLength::fromJson(Json(2)), json::DecodeError);
    EXPECT_EQ(hostMode::fromId(QStringLiteral("referee")), HostMode::referee);
    EXPECT_EQ(hostMode::allCases(), (std::array<HostMode, 2>{HostMode::play, HostMode::referee}));
    for (const char* bad : {"Play", "REFEREE", "host"}) {
        EXPECT_EQ(hostMode::fromId(QString::fromUtf8(bad)), std::nullopt) << bad;
        EXPECT_THROW(hostMode::fromJson(Json(bad)), json::DecodeError) << bad;
    }
    EXPECT_EQ(test::text(hostMode::toJson(HostMode::play)), "\"play\"");
    EXPECT_EQ(planItemKind::fromId(QStringLiteral("question")), PlanItem::Kind::question);
    EXPECT_EQ(planItemKind::fromId(QStringLiteral("Song")), std::nullopt);
}

TEST(PlanJson, Cases)
{
    const std::vector<JsonCase> cases = {
        {"/id", std::nullopt, false}, {"/id", "null", false}, {"/id", "7", false},
        {"/theme", std::nullopt, false}, {"/name", "null", false}, {"/sub", "[]", false},
        {"/items", std::nullopt, false}, {"/items", "{}", false}, {"/items", "[]", true},
        // unique ids: either case, nothing else
        {"/id", "\"6ba7b810-9dad-11d1-80b4-00c04fd430c8\"", true},
        {"/id", "\"{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}\"", false},
        {"/id", "\"6BA7B810-9DAD-11D1-80B4-00C04FD430C\"", false},
        {"/id", "\"6BA7B810-9DAD-11D1-80B4-00C04FD430CG\"", false},
        {"/id", "\"6BA7B8109DAD11D180B400C04FD430C8\"", false},
        {"/items/0/id", std::nullopt, false}, {"/items/0/id", "\"not-an-id\"", false},
        {"/items/0/kind", "\"Song\"", false}, {"/items/0/kind", "\"track\"", false}, {"/items/0/kind", "null", false},
        {"/items/0/index", std::nullopt, false}, {"/items/0/index", "1.5", false}, {"/items/0/index", "\"3\"", false},
        {"/items/0/index", "3.0", true}, {"/items/0/key", "null", true}, {"/items/0/key", std::nullopt, true},
        {"/items/0/key", "5", false},
        {"/zz", "1", true}, {"/items/1/zz", "{}", true},
    };
    test::runJsonCases(kRound, cases, [](const Json& v) { PlanRound::fromJson(v); });
}

TEST(PlanJson, RoundTripFieldOrderAndIds)
{
    // Keys shuffled, lower-case id, an unknown key, a null key.
    const PlanRound r = PlanRound::fromJson(json::parse(
        R"({"items":[{"index":3,"key":"A|T","kind":"song","id":"0f8fad5b-d9cb-469f-a165-70867728950e","zz":1},)"
        R"({"key":null,"index":0,"kind":"question","id":"00000000-0000-0000-0000-000000000000"}],)"
        R"("sub":"Schlaghosen","name":"Siebziger","theme":"70s","id":"6BA7B810-9DAD-11D1-80B4-00C04FD430C8"})"));
    EXPECT_EQ(test::text(r.toJson()), test::text(json::parse(kRound)));
    EXPECT_EQ(json::uuidText(r.items[0].id), QString::fromLatin1(kId));
    EXPECT_TRUE(r.items[1].id.isNull());
    EXPECT_FALSE(r.items[1].key.has_value());
    EXPECT_EQ(PlanRound::fromJson(r.toJson()), r);
}

TEST(PlanRecords, NewRecordsGetFreshIdsAndCountSongs)
{
    const PlanItem a{.kind = PlanItem::Kind::song, .index = 1, .key = QStringLiteral("A|T")};
    const PlanItem b{.kind = PlanItem::Kind::song, .index = 1, .key = QStringLiteral("A|T")};
    EXPECT_FALSE(a.id.isNull());
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    PlanItem c = a;
    EXPECT_EQ(a, c);
    EXPECT_EQ(qHash(a), qHash(c));
    c.key.reset();
    EXPECT_NE(a, c);

    const auto song = [] { return PlanItem{.kind = PlanItem::Kind::song}; };
    const auto question = [] { return PlanItem{.kind = PlanItem::Kind::question}; };
    EXPECT_EQ((PlanRound{.items = {song(), song(), song(), question(), song(), song()}}).songCount(), 5);
    EXPECT_EQ((PlanRound{.items = {question(), question()}}).songCount(), 0);
    EXPECT_EQ(PlanRound{}.songCount(), 0);
    EXPECT_TRUE((PlanRound{.theme = "party"}).isParty());
    EXPECT_FALSE((PlanRound{.theme = "Party"}).isParty());
    EXPECT_EQ(test::text(question().toJson()).find("\"key\""), std::string::npos);
}
