// Spoken answers: heard sentences, German number words and years.
#include <optional>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "printers.h"

#include "content/track.h"
#include "engine/logic/guess.h"

namespace tw {
namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

Track song(const char* a, const char* t, int y)
{
    Track tr;
    tr.a = u(a);
    tr.t = u(t);
    tr.y = y;
    return tr;
}

const std::vector<Track>& songs()
{
    static const std::vector<Track> list{
        song("Lena Morgenrot", "Sterne über der Stadt", 1984),
        song("Ufo", "Nachtfahrt", 1999),
        song("Electric Night Parade", "Tanz mit mir in den Morgen hinein", 1979),
        song("Peter Sommer", "Leuchtturm", 1985),
        song("Tom Kessler", "Sommerregen", 1990),
    };
    return list;
}

const Track& byArtist(const char* artist)
{
    for (const Track& t : songs())
        if (t.a == u(artist)) return t;
    throw std::runtime_error(artist);
}

using Rows = std::set<QString>;

Rows rows(const char* ids)
{
    Rows out;
    for (const char* c = ids; *c; ++c) out.insert(QString(QChar(*c)));
    return out;
}

// The family game: rows t, a, y, tolerance 2, neither clean nor full.
Rows family(const char* text, const Track& track, bool clean = false)
{
    static const Guess::Known known(songs());
    return Guess::heard(u(text), rows("tay"), track, 2, known, clean);
}

// The party game: rows t and a, tolerance 0, clean and full.
Rows party(const char* text, const Track& track)
{
    static const Guess::Known known(songs());
    return Guess::heard(u(text), rows("ta"), track, 0, known, true, true);
}

struct HeardCase {
    const char* artist;
    const char* text;
    const char* family;
    const char* party;
};

TEST(GuessHeard, FamilyAndPartyGame)
{
    const HeardCase cases[] = {
        {"Lena Morgenrot", "Das ist Sterne über der Stadt von Lena Morgenrot", "ta", "ta"},
        {"Lena Morgenrot", "Sterne über der Stadt", "t", "t"},
        {"Lena Morgenrot", "Stern über der Stadt", "t", "t"},
        {"Lena Morgenrot", "Sterne über der Statt", "t", "t"},
        {"Lena Morgenrot", "Sterne über Stadt", "", ""},
        {"Lena Morgenrot", "Wir haben gestern Abend Sterne über der Stadt im Radio gehört", "", "t"},
        {"Lena Morgenrot", "Sterne, über der Stadt", "", "t"},
        {"Lena Morgenrot", "Morgenrot", "a", "a"},
        {"Lena Morgenrot", "Morgenrot Lena", "a", "a"},
        {"Lena Morgenrot", "Lena", "", ""},
        {"Lena Morgenrot", "Das war Lena Morgenroth 1986", "ay", "a"},
        {"Lena Morgenrot", "Das war Lena Morgenroth 1987", "a", "a"},
        {"Lena Morgenrot", "ich glaube das war neunzehnhundertvierundachtzig", "y", ""},
        {"Lena Morgenrot", "Das ist Leuchtturm", "", ""},
        {"Ufo", "Ufo", "a", "a"},
        {"Ufo", "UFO", "a", "a"},
        {"Ufo", "Das war Ufo", "", "a"},
        {"Ufo", "Ufo Nachtfahrt", "t", "ta"},
        {"Electric Night Parade", "ENP", "a", "a"},
        {"Electric Night Parade", "Das ist ENP", "a", "a"},
        {"Electric Night Parade", "enp", "", ""},
        {"Electric Night Parade", "Electric Night", "", ""},
        {"Electric Night Parade", "Tanz mit mir in den Morgen", "", ""},
        // Nothing to hear.
        {"Lena Morgenrot", "", "", ""},
        {"Lena Morgenrot", "...!? – …", "", ""},
        // Sentences are tested one by one; their results add up.
        {"Lena Morgenrot", "Sterne über der Stadt. Von Lena Morgenrot! Von 1983", "tay", "ta"},
        {"Peter Sommer", "Das ist Peter", "", ""},  // a first name alone never solves the artist
        {"Peter Sommer", "Das war Peter Sommer", "a", "a"},
        // The surname counts unless it names another known artist exactly.
        {"Tom Kessler", "Das war Kessler", "a", "a"},
    };
    for (const auto& c : cases) {
        const Track& track = byArtist(c.artist);
        EXPECT_EQ(family(c.text, track), rows(c.family)) << "family: " << c.text;
        EXPECT_EQ(party(c.text, track), rows(c.party)) << "party: " << c.text;
    }
}

TEST(GuessHeard, CleanWindowSearchesLongSentences)
{
    const Track& track = byArtist("Lena Morgenrot");
    const char* radio = "Wir haben gestern Abend Sterne über der Stadt im Radio gehört";
    EXPECT_EQ(family(radio, track, true), rows("t"));
    // A cue word lifts the length limit too.
    EXPECT_EQ(family("Ich glaube wir haben gestern Abend Sterne über der Stadt gehört", track), rows("t"));
}

TEST(GuessHeard, OnlyAskedRowsAreReturned)
{
    const Track& track = byArtist("Lena Morgenrot");
    const Guess::Known known(songs());
    const QString text = u("Das ist Sterne über der Stadt von Lena Morgenrot 1984");
    EXPECT_EQ(Guess::heard(text, rows("a"), track, 2, known, false), rows("a"));
    EXPECT_EQ(Guess::heard(text, rows("y"), track, 2, known, false), rows("y"));
    EXPECT_EQ(Guess::heard(text, {u("sing"), u("q")}, track, 2, known, false), Rows());
}

TEST(GuessHeard, AbbreviationsKeepTheSentenceWhole)
{
    // A short surname is not enough alone, so these names are only found when the abbreviation
    // loses its full stop before the sentence split.
    const Guess::Known none;
    const Track doctor = song("Dr. Berg", "Winterreise", 1970);
    EXPECT_EQ(Guess::heard(u("Das war Dr. Berg"), rows("a"), doctor, 0, none, false), rows("a"));
    EXPECT_EQ(Guess::heard(u("Das war DR. BERG"), rows("a"), doctor, 0, none, false), rows("a"));
    const Track initial = song("E. Berg", "Winterreise", 1970);
    EXPECT_EQ(Guess::heard(u("Das war E. Berg"), rows("a"), initial, 0, none, false), rows("a"));
    EXPECT_EQ(Guess::heard(u("Das war Eh. Berg"), rows("a"), initial, 0, none, false), Rows());
}

TEST(GuessHeard, SurnameNamingAnotherKnownArtistIsRefused)
{
    const Track kessler = song("Tom Kessler", "Sommerregen", 1990);
    const Guess::Known known({kessler, song("Kessler", "Zwillinge", 1960)});
    EXPECT_EQ(Guess::heard(u("Das war Kessler"), rows("a"), kessler, 0, known, false), Rows());
    EXPECT_EQ(Guess::heard(u("Das war Tom Kessler"), rows("a"), kessler, 0, known, false), rows("a"));
}

TEST(GuessSpoken, SpanAgainstTarget)
{
    const QSet<QString> none;
    EXPECT_TRUE(Guess::spoken(u("Sterne über der Statt"), u("Sterne über der Stadt"), none, false));
    EXPECT_FALSE(Guess::spoken(u("Sterne über der Stadt"), u(""), none, false));
    EXPECT_FALSE(Guess::spoken(u("Ufos"), u("Ufo"), none, true));  // 3 characters: exact or nothing
    // Nine characters: one edit strict, two loose.
    EXPECT_TRUE(Guess::spoken(u("Leuchturn"), u("Leuchtturm"), none, false));
    EXPECT_FALSE(Guess::spoken(u("Leichturn"), u("Leuchtturm"), none, false));
    EXPECT_TRUE(Guess::spoken(u("Leichturn"), u("Leuchtturm"), none, true));
    EXPECT_TRUE(Guess::spoken(u("Nachtfart"), u("Nachtfahrt"), none, true));
    EXPECT_FALSE(Guess::spoken(u("Nachtfart"), u("Nachtfahrt"), {u("nachtfart")}, true));
    // Five or six characters: one edit only when loose, and the first character must agree.
    EXPECT_TRUE(Guess::spoken(u("Kesle"), u("Kessla"), none, true));
    EXPECT_FALSE(Guess::spoken(u("Kesle"), u("Kessla"), none, false));
    EXPECT_FALSE(Guess::spoken(u("Mesla"), u("Kesla"), none, true));
    EXPECT_FALSE(Guess::spoken(u("Sinfonie 5"), u("Sinfonie 7"), none, true));
}

TEST(GuessGermanNumber, UnitsTensAndYears)
{
    const struct {
        const char* word;
        std::optional<int> value;
    } cases[] = {
        {"einundzwanzig", 21},
        {"neunzehnhundertneunundneunzig", 1999},
        {"zweitausendundzwei", 2002},
        {"zweitausendzwei", 2002},
        {"zweitausend", 2000},
        {"neunzehnhundert", 1900},
        {"fünfundsiebzig", 75},
        {"dreißig", 30},
        {"zwölf", 12},
        {"neunzehn", 19},
        {"null", std::nullopt},
        {"zehnundzwanzig", std::nullopt},
        {"hundert", std::nullopt},
        {"", std::nullopt},
        {"undzwanzig", std::nullopt},
        {"neunzehnhundertzehnundzwanzig", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Guess::germanNumber(u(c.word)), c.value) << c.word;
}

TEST(GuessYears, DigitsAndNumberWords)
{
    const struct {
        std::initializer_list<const char*> words;
        QList<int> years;
    } cases[] = {
        {{"neunzehnhundertvierundachtzig"}, {1984}},
        {{"vierundachtzig"}, {1984}},
        {{"19", "84"}, {1984, 1984}},
        {{"'84"}, {1984}},
        {{"\u201984"}, {1984}},
        {{"\u201884"}, {}},  // a left quotation mark is no apostrophe
        {{"zweitausendzwei"}, {2002}},
        {{"neunzehnhundert"}, {1900}},
        {{"Achtzig"}, {1980}},
        {{"05"}, {2005}},
        {{"zwanzig"}, {}},
        {{"45"}, {}},
        {{"19"}, {}},
        {{"2040"}, {}},
        {{"1899"}, {}},
        {{"dreiundachtzig", "84"}, {1983, 1984}},
        {{"Das", "war", "1984", "oder", "85"}, {1984, 1985}},
        {{"20", "05"}, {2005, 2005}},
        // The next word must be two ASCII digits: a sign or another digit script makes no year.
        {{"19", "-5"}, {}},
        {{"19", "+5"}, {}},
        {{"19", "\u0668\u0664"}, {}},
        {{"\u0661\u0669\u0668\u0664"}, {}},
        {{"12345678901234567890"}, {}},
    };
    for (const auto& c : cases) {
        QStringList words;
        for (const char* w : c.words) words.append(u(w));
        EXPECT_EQ(Guess::years(words), c.years) << words.join(u' ').toStdString();
    }
}

}  // namespace
}  // namespace tw
