#include <functional>

#include <gtest/gtest.h>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "cases.h"
#include "content/saved.h"
#include "savedfixture.h"

using namespace tw;
using tw::json::Json;

namespace {

const char* kDefaultText =
    R"({"prefs":{"quiz":"generations","mode":"play","length":"evening","useBeamer":true,"names":{}},)"
    R"("memory":{"game":0,"last":{}},"resolved":{}})";

}  // namespace

TEST(SavedJson, DefaultsWriteOnlyThePartsThatAreAlwaysThere)
{
    EXPECT_EQ(Saved{}.encode().toStdString(), kDefaultText);
    EXPECT_EQ(Saved::decode(kDefaultText), Saved{});
}

TEST(SavedJson, FullStateRoundTripsInFieldOrderAndCompact)
{
    const Saved s = test::fullSaved();
    const QByteArray text = s.encode();
    EXPECT_EQ(Saved::decode(text), s);

    const Json v = json::parse(text);
    std::vector<std::string> keys;
    for (auto it = v.begin(); it != v.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"prefs", "memory", "game", "resolved", "party"}));
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_FALSE(text.contains(": "));
    EXPECT_FALSE(text.contains(", "));
    EXPECT_TRUE(text.contains(R"("resolved":{"Nena|99 Luftballons":"L00112233445566AA"})"));
}

// One broken part takes its default; every other part is read as written.
TEST(SavedJson, ABrokenPartFallsBackAlone)
{
    struct Case {
        test::JsonCase change;
        std::function<void(Saved&)> expect;  // how the full state differs after reading
    };
    const auto noPrefs = [](Saved& s) { s.prefs = Prefs{}; };
    const auto noMemory = [](Saved& s) { s.memory = PlayedMemory{}; };
    const auto noGame = [](Saved& s) { s.game.reset(); };
    const auto noResolved = [](Saved& s) { s.resolved.clear(); };
    const auto noParty = [](Saved& s) { s.party.reset(); };
    const auto same = [](Saved&) {};
    const std::vector<Case> cases = {
        {{"/prefs/useBeamer", std::nullopt, false}, noPrefs},
        {{"/prefs", "null", false}, noPrefs},
        {{"/prefs", std::nullopt, false}, noPrefs},
        {{"/prefs/listen", "\"ja\"", false}, noPrefs},  // a bad optional value fails the whole part
        {{"/memory/last", std::nullopt, false}, noMemory},
        {{"/memory", "[]", false}, noMemory},
        {{"/memory/last/Nena|99 Luftballons", "3.5", false}, noMemory},
        {{"/game", "null", false}, noGame},
        {{"/game", std::nullopt, false}, noGame},
        {{"/game/r", "\"0\"", false}, noGame},
        {{"/game/plan/0/items/0/id", "\"kein-id\"", false}, noGame},
        {{"/resolved", "[]", false}, noResolved},
        {{"/resolved/Nena|99 Luftballons", "5", false}, noResolved},
        {{"/party/finished", std::nullopt, false}, noParty},
        {{"/party", "\"fertig\"", false}, noParty},
        {{"/party", "null", false}, noParty},
        {{"/future", "{\"x\":1}", true}, same},
        {{"/prefs/future", "1", true}, same},
    };
    const std::string base = test::fullSaved().encode().toStdString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change.pointer + " = " + c.change.value.value_or("<removed>"));
        Saved expected = test::fullSaved();
        c.expect(expected);
        Saved got;
        ASSERT_NO_THROW(got = Saved::fromJson(test::changed(base, c.change)));
        EXPECT_EQ(got, expected);
    }
}

TEST(SavedJson, OnlyAnObjectDecodes)
{
    for (const char* text : {"", "[]", "[{}]", "\"prefs\"", "42", "null", "true", "{", "{\"prefs\":", "garbage",
                             "{\"memory\":{\"game\":1,\"last\":{}}} x"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Saved::decode(text), json::DecodeError);
    }
    // A file cut off part way never decodes.
    const QByteArray whole = test::fullSaved().encode();
    for (qsizetype n : {qsizetype(1), whole.size() / 3, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(n);
        EXPECT_THROW(Saved::decode(whole.left(n)), json::DecodeError);
    }
}

TEST(SavedFile, ReadingTable)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> file;    // none: no state file
        std::optional<QByteArray> copy;    // a ".defekt" copy present before reading
        bool full;                         // the full state comes back (else the defaults)
        std::optional<QByteArray> copyAfter;
    };
    const QByteArray full = test::fullSaved().encode();
    const std::vector<Case> cases = {
        {"empty object", QByteArray("{}"), std::nullopt, false, std::nullopt},
        {"whole state", full, std::nullopt, true, std::nullopt},
        {"array", QByteArray("[]"), std::nullopt, false, QByteArray("[]")},
        {"empty file", QByteArray(""), std::nullopt, false, QByteArray("")},
        {"not JSON", QByteArray("garbage\n"), std::nullopt, false, QByteArray("garbage\n")},
        {"cut off", full.left(full.size() / 2), std::nullopt, false, full.left(full.size() / 2)},
        {"older copy kept", QByteArray("[]"), QByteArray("{\"old\":1}"), false, QByteArray("{\"old\":1}")},
        {"copy left alone when the file decodes", full, QByteArray("old"), true, QByteArray("old")},
        {"missing file", std::nullopt, std::nullopt, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath("state.json");
        if (c.file) {
            ASSERT_TRUE(test::putFile(path, *c.file));
        }
        if (c.copy) {
            ASSERT_TRUE(test::putFile(path + ".defekt", *c.copy));
        }

        const Saved got = Saved::read(path);
        EXPECT_EQ(got, c.full ? test::fullSaved() : Saved{});
        EXPECT_EQ(test::fileBytes(path + ".defekt"), c.copyAfter);
        EXPECT_EQ(test::fileBytes(path), c.file);  // the damaged file itself stays until the next write
    }
}

TEST(SavedFile, NoLocationOrUnreadableFileGivesDefaultsWithoutCopy)
{
    EXPECT_EQ(Saved::read(std::nullopt), Saved{});

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folderInstead = dir.filePath("state.json");
    ASSERT_TRUE(QDir().mkpath(folderInstead));
    EXPECT_EQ(Saved::read(folderInstead), Saved{});
    EXPECT_FALSE(QFile::exists(folderInstead + ".defekt"));
}

TEST(SavedFile, LocationIsTonwirbelStateJsonInTheDataFolder)
{
    const auto location = stateFileLocation();
    ASSERT_TRUE(location.has_value());
    EXPECT_TRUE(location->endsWith(QStringLiteral("/Tonwirbel/state.json")));
    EXPECT_TRUE(location->startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    EXPECT_EQ(damagedCopyPath(*location), *location + QStringLiteral(".defekt"));
}
