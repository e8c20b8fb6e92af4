#include <gtest/gtest.h>

#include "core/json.h"

using namespace tw::json;

TEST(Json, IntegersAreStrict)
{
    struct Case { const char* text; bool ok; std::int64_t value; };
    const Case cases[] = {
        {R"({"n":7})", true, 7},
        {R"({"n":-7})", true, -7},
        {R"({"n":1.0})", true, 1},
        {R"({"n":1e2})", true, 100},
        {R"({"n":9007199254740993})", true, 9007199254740993LL},
        {R"({"n":9223372036854775807})", true, 9223372036854775807LL},
        {R"({"n":9223372036854775808})", false, 0},
        {R"({"n":1.5})", false, 0},
        {R"({"n":"7"})", false, 0},
        {R"({"n":true})", false, 0},
        {R"({"n":null})", false, 0},
        {R"({})", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Json j = parse(c.text);
        if (c.ok) EXPECT_EQ(integer(j, "n"), c.value);
        else EXPECT_THROW(integer(j, "n"), DecodeError);
    }
}

TEST(Json, OptionalKeysMissingOrNullAreAbsentButWrongTypeFails)
{
    EXPECT_FALSE(optFlag(parse(R"({"e":null})"), "e").has_value());
    EXPECT_FALSE(optFlag(parse(R"({})"), "e").has_value());
    EXPECT_EQ(optFlag(parse(R"({"e":true})"), "e"), std::optional(true));
    EXPECT_THROW(optFlag(parse(R"({"e":1})"), "e"), DecodeError);
    EXPECT_THROW(optText(parse(R"({"e":3})"), "e"), DecodeError);
}

TEST(Json, UniqueIdsStrictAnyCaseWrittenUpper)
{
    const char* lower = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const auto id = toUuid(Json(lower));
    EXPECT_EQ(uuidText(id), QString(lower).toUpper());
    EXPECT_EQ(toUuid(Json(QString(lower).toUpper().toStdString())), id);
    for (const char* bad : {"{0f8fad5b-d9cb-469f-a165-70867728950e}", "0f8fad5bd9cb469fa16570867728950e",
                            "0f8fad5b-d9cb-469f-a165-70867728950", "0g8fad5b-d9cb-469f-a165-70867728950e", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(toUuid(Json(bad)), DecodeError);
    }
}

TEST(Json, IdMapsAreFlatArraysLaterDuplicateWins)
{
    const char* a = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const char* b = "1F8FAD5B-D9CB-469F-A165-70867728950E";
    auto read = [](const Json& v) { return toInt(v); };
    const auto m = idMap<std::int64_t>(parse(std::string("[\"") + a + "\",1,\"" + b + "\",2,\"" + QString(a).toLower().toStdString() + "\",3]"), read);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m.at(toUuid(Json(a))), 3);
    EXPECT_THROW(idMap<std::int64_t>(parse(std::string("[\"") + a + "\"]"), read), DecodeError);
    EXPECT_THROW(idMap<std::int64_t>(parse(R"({"x":1})"), read), DecodeError);
    const Json back = idMapJson(m, [](std::int64_t v) { return Json(v); });
    EXPECT_EQ(dump(back), QByteArray("[\"") + a + "\",3,\"" + b + "\",2]");
}

TEST(Json, EnumsByExactName)
{
    enum class Phase { round, song };
    const EnumNames<Phase> names{{{"round", Phase::round}, {"song", Phase::song}}};
    EXPECT_EQ(names.read(Json("song")), Phase::song);
    EXPECT_THROW(names.read(Json("Song")), DecodeError);
    EXPECT_THROW(names.read(Json(1)), DecodeError);
    EXPECT_EQ(names.write(Phase::round), Json("round"));
}

TEST(Json, TextsAreNormalisedToComposedForm)
{
    // "e" + combining acute reads as the precomposed letter.
    const Json j = parse("{\"t\":\"Caf\\u0065\\u0301\"}");
    EXPECT_EQ(text(j, "t"), QString::fromUtf8("Caf\u00e9"));
}

TEST(Json, WritesKeysInInsertionOrderCompactly)
{
    Json o = Json::object();
    o["quiz"] = 1;
    o["mode"] = 2;
    o["a"] = 3;
    putOpt(o, "missing", std::optional<QString>{});
    EXPECT_EQ(dump(o), QByteArray(R"({"quiz":1,"mode":2,"a":3})"));
}

TEST(Json, MalformedTextFails)
{
    EXPECT_THROW(parse("{"), DecodeError);
    EXPECT_THROW(parse(""), DecodeError);
}
