// Song text comparison, catalogue-result scores and hint texts.
#include <optional>

#include <gtest/gtest.h>

#include "printers.h"

#include "content/gamestate.h"
#include "content/track.h"
#include "engine/logic/hints.h"
#include "engine/logic/match.h"

namespace tw {
namespace {

struct TextCase {
    const char* in;
    const char* out;
};

TEST(MatchNorm, FoldsCaseAccentsPunctuationAndPart)
{
    const TextCase cases[] = {
        {"Renée", "renee"},
        {"Berg & Tal", "bergandtal"},
        {"Part of the Game", "ptofthegame"},
        {"Rock/Pop", "rockpop"},
        {"Partyboy", "partyboy"},
        {"...", ""},
        {"", ""},
        // "ø" has no decomposition; a word boundary must still see it as a letter.
        {"Øpart", "øpart"},
        {"Straße", "straße"},  // lower-case mapping, not case folding
        {"Re\u0301ne\u0301e", "renee"},  // decomposed accents
        {"Ça va · part 2", "cavapt2"},
        {"Mötley Crüe", "motleycrue"},
        {"Tab\tand\nbreak", "tabandbreak"},
        {"½ Moon", "½moon"},  // numbers in the Unicode sense stay
        {"\u0301", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Match::norm(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MatchMainArtist, CutsAtFirstSeparatorInOrder)
{
    const TextCase cases[] = {
        {"DJ Nordlicht feat. Mia Sand", "DJ Nordlicht"},
        {"Kai Berg x Lena Tal", "Kai Berg"},
        {"Sonne, Mond & Sterne", "Sonne"},
        {"Artist Feat. Other", "Artist Feat. Other"},  // case-sensitive
        {"Max X Moritz", "Max X Moritz"},
        {"Berg & Tal feat. Mia", "Berg"},
        {" & Co", ""},
        {"Solo ", "Solo "},  // never trimmed
    };
    for (const auto& c : cases)
        EXPECT_EQ(Match::mainArtist(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MatchPlainTitle, RemovesEveryGroupAndTrimsSpacesAndTabsOnly)
{
    const TextCase cases[] = {
        {"(Ich will) Alles", "Alles"},
        {"Song (Live) (2011)", "Song"},
        {"Song [Live]", "Song [Live]"},
        {"Song (a (b) c)", "Song  c)"},
        {"\u00A0\tSong - Mix\t ", "Song - Mix"},
        {"Song\n", "Song\n"},
        {"(Nur Klammer)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Match::plainTitle(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(MatchHas, UnwantedVersionsWithUnicodeWordBoundaries)
{
    struct Case {
        const char* text;
        bool bad;
    } const cases[] = {
        {"Radio Edit", true},        {"Nachtfahrt (Live am See)", true}, {"LIVE", true},
        {"Re-Record 2020", true},    {"Rerecorded", true},               {"Sped Up", true},
        {"Élive", false},            {"Deluxe Edition", false},          {"Oliver", false},
        {"Discover", false},         {"Demos", false},                   {"Nachtfahrt", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Match::has(QString::fromUtf8(c.text), Match::bad()), c.bad) << c.text;
    EXPECT_EQ(Match::bad().toUtf8().size(), 156);
    EXPECT_TRUE(Match::has(QStringLiteral("The Best Of Nachtfalter"),
                           QStringLiteral("greatest|best of|hits|collection|essential|anthology|gold")));
    EXPECT_TRUE(Match::has(QStringLiteral("KARAOKE Stars"), QStringLiteral("tribute|karaoke")));
    EXPECT_FALSE(Match::has(QStringLiteral("abc"), QStringLiteral("x+")));
}

Track song(const char* a, const char* t, int y, std::optional<const char*> album = std::nullopt)
{
    Track tr;
    tr.a = QString::fromUtf8(a);
    tr.t = QString::fromUtf8(t);
    tr.y = y;
    if (album) tr.al = QString::fromUtf8(*album);
    return tr;
}

TEST(MatchScore, CatalogueResults)
{
    const Track nachtfahrt = song("Die Nachtfalter", "Nachtfahrt", 1975, "Eine Nacht am Meer");
    const Track hey = song("Kai Berg", "Hey", 2001);
    const Track long_ = song("Lena Morgenrot", "Sterne über der Stadt (Radio Edit)", 1984);
    struct Case {
        const char* what;
        const Track& track;
        const char* artist;
        const char* title;
        const char* album;
        std::optional<int> year;
        int score;
    } const cases[] = {
        {"various artists", nachtfahrt, "Various Artists", "Nachtfahrt", "Hits", 1975, -1},
        {"best result", nachtfahrt, "Die Nachtfalter", "Nachtfahrt", "Eine Nacht Am Meer (Deluxe Edition)", 1975, 20},
        {"live title starts at 4", nachtfahrt, "Die Nachtfalter", "Nachtfahrt (Live am See)", "Eine Nacht am Meer",
         1975, 12},
        {"no year", nachtfahrt, "Die Nachtfalter", "Nachtfahrt", "Eine Nacht am Meer", std::nullopt, 17},
        {"two years off", nachtfahrt, "Die Nachtfalter", "Nachtfahrt", "Eine Nacht am Meer", 1977, 17},
        {"one year off", nachtfahrt, "Die Nachtfalter", "Nachtfahrt", "Eine Nacht am Meer", 1974, 20},
        {"artist contains", nachtfahrt, "Die Nachtfalter & Freunde", "Nachtfahrt", "Single", std::nullopt, 12},
        {"artist contained", nachtfahrt, "Nachtfalter", "Nachtfahrt", "Single", std::nullopt, 12},
        {"tribute credit", nachtfahrt, "Tribute to Die Nachtfalter", "Nachtfahrt", "Single", std::nullopt, -1},
        {"other title", nachtfahrt, "Die Nachtfalter", "Mondschein", "Single", std::nullopt, -1},
        {"lowest accepted", nachtfahrt, "Die Nachtfalter", "Nachtfahrt (Remix)", "Greatest Hits (Live)",
         std::nullopt, 1},
        {"short title prefix", hey, "Kai Berg", "Hey Du", "Single", std::nullopt, 10},
        {"short title not contained", hey, "Kai Berg", "Oh Hey", "Single", std::nullopt, -1},
        // The quiz title's own version words do not count against a result carrying them too.
        {"title with version", long_, "Lena Morgenrot", "Sterne über der Stadt - Radio Edit", "Single", 1984, 13},
        {"containment for long titles", long_, "Lena Morgenrot", "Die Sterne über der Stadt", "Single", 1984, 13},
        {"empty artist", nachtfahrt, "", "Nachtfahrt", "Single", std::nullopt, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Match::score(c.track, QString::fromUtf8(c.artist), QString::fromUtf8(c.title),
                               QString::fromUtf8(c.album), c.year),
                  c.score)
            << c.what;
}

TEST(HintsMask, KeepsFirstLetterOfEachWord)
{
    const TextCase cases[] = {
        {"The Last Dance", "The  L___  D____"},
        {"99 Sterne", "9_  S_____"},
        {"Don't Stop", "D__'_  S___"},
        {"Rock/Pop", "R___/___"},
        {"", ""},
        {"  Tanz \t mit\nmir  ", "T___  m__  m__"},
        {"Sterne über der Stadt", "S_____  ü___  der  S____"},
        {"U\u0308ber - Alles", "Ü___  -  A____"},  // one mark per letter, composed first
        {"DIE Ärzte & Co.", "DIE  Ä____  &  C_."},
        {"\U0001D49C\U0001D49C\U0001D49C", "\U0001D49C__"},  // one mask per letter outside the BMP
    };
    for (const auto& c : cases) EXPECT_EQ(Hints::mask(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(HintsDecade, PrefixByLastDigit)
{
    struct Case {
        int year;
        const char* text;
    } const cases[] = {
        {1987, "Späte 80er"},       {1974, "Mitte der 70er"}, {1961, "Frühe 60er"},
        {2000, "Frühe 2000er"},     {2015, "Mitte der 2010er"}, {1999, "Späte 90er"},
        {1903, "Frühe 0er"},        {2023, "Frühe 2020er"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hints::decade(c.year), QString::fromUtf8(c.text)) << c.year;
}

TEST(HintsHint, ByRow)
{
    auto row = [](const char* id, const char* answer) {
        Row r;
        r.id = QString::fromUtf8(id);
        r.answer = QString::fromUtf8(answer);
        return r;
    };
    EXPECT_EQ(Hints::hint(row("t", "The Last Dance"), 1987), QStringLiteral("The  L___  D____"));
    EXPECT_EQ(Hints::hint(row("a", "Lena Morgenrot"), 1987), QStringLiteral("L___  M________"));
    EXPECT_EQ(Hints::hint(row("y", "1961"), 1987), QString::fromUtf8("Späte 80er"));
    EXPECT_EQ(Hints::hint(row("sing", "Mitgesungen"), 1987), std::nullopt);
    EXPECT_EQ(Hints::hint(row("q", "Berlin"), 1987), std::nullopt);
    EXPECT_EQ(Hints::small().size(), 10u);
}

}  // namespace
}  // namespace tw
