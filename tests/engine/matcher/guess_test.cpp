// Typed answers: normalisation, titles, artists, years and question answers.
#include <optional>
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

QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items) out.append(u(s));
    return out;
}

Track song(const char* a, const char* t, int y = 2000)
{
    Track tr;
    tr.a = u(a);
    tr.t = u(t);
    tr.y = y;
    return tr;
}

TEST(GuessNormalise, RawTokensCanon)
{
    EXPECT_EQ(Guess::raw(u("Rock 'n' Roll")), list({"rock", "n", "roll"}));
    EXPECT_EQ(Guess::raw(u("Mr. Sandmann")), list({"mr", "sandmann"}));
    EXPECT_EQ(Guess::raw(u("Maenner")), Guess::raw(u("Männer")));
    EXPECT_EQ(Guess::raw(u("Straße & Ke$ha’s Søn")), list({"strasse", "and", "keshas", "son"}));
    EXPECT_EQ(Guess::raw(u("AC/DC – Live!")), list({"ac", "dc", "live"}));

    EXPECT_EQ(Guess::tokens(u("The Nightbirds")), list({"nightbirds"}));
    EXPECT_EQ(Guess::tokens(u("The")), list({"the"}));
    EXPECT_EQ(Guess::tokens(u("Rock 'n' Roll")), list({"rock", "roll"}));
    EXPECT_EQ(Guess::tokens(u("Neunundneunzig Luftballons")), list({"99", "luftballons"}));
    EXPECT_EQ(Guess::tokens(u("Die Drei & Fünf")), list({"3", "5"}));
    EXPECT_EQ(Guess::tokens(u("und")), QStringList());

    const struct {
        const char* in;
        const char* out;
    } canons[] = {
        {"Hallo Welt", "halovelt"}, {"1999", "1999"},          {"Meyer", "meier"},
        {"Meier", "meir"},          {"Schatz", "shats"},        {"Philadelphia", "filadelfia"},
        {"Stadt", "stat"},          {"Sterne über der Stadt", "sterneuberderstat"},
        {"Quelle", "kvle"},  /* "ue" becomes "u" inside words too */        {"...", ""},                {"Bee Gees", "bigis"},
    };
    for (const auto& c : canons) EXPECT_EQ(Guess::canon(u(c.in)), u(c.out)) << c.in;

    EXPECT_EQ(Guess::digits(u("Tango Nr. 5 (1999)")), u("51999"));
}

TEST(GuessDistance, OptimalStringAlignmentWithCutOff)
{
    const struct {
        const char* a;
        const char* b;
        int limit;
        int d;
    } cases[] = {
        {"abcd", "abdc", 5, 1}, {"abc", "xyz", 1, 2}, {"abc", "xyz", 5, 3}, {"", "abc", 0, 3},
        {"abc", "", 5, 3},      {"abc", "", 1, 2},    {"kitten", "sitting", 5, 3},
        {"ca", "abc", 5, 3},  // a transposed pair is not edited again
        {"über", "uber", 1, 1}, {"same", "same", 0, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Guess::distance(u(c.a), u(c.b), c.limit), c.d) << c.a << " " << c.b;
}

TEST(GuessLists, ArtistsAndTitles)
{
    EXPECT_EQ(Guess::artists(u("DJ Nordlicht feat. Mia Sand")),
              list({"DJ Nordlicht feat. Mia Sand", "DJ Nordlicht", "Mia Sand"}));
    EXPECT_EQ(Guess::artists(u("Berg & Tal")), list({"Berg & Tal", "Berg & Tal", "Berg"}));
    EXPECT_EQ(Guess::artists(u("Jo & Lisa Stern")), list({"Jo & Lisa Stern", "Jo & Lisa Stern", "Jo", "Lisa Stern"}));
    EXPECT_EQ(Guess::artists(u("Max Feld & The Night Riders")),
              list({"Max Feld & The Night Riders", "Max Feld & The Night Riders", "Max Feld"}));
    EXPECT_EQ(Guess::artists(u("Kai Berg X Lena Tal, Mo VS. Jo")),
              list({"Kai Berg X Lena Tal, Mo VS. Jo", "Kai Berg", "Lena Tal", "Mo", "Jo"}));
    EXPECT_EQ(Guess::artists(u("Tom mit Band")), list({"Tom mit Band", "Tom", "Band"}));
    EXPECT_EQ(Guess::artists(u("Maxim")), list({"Maxim", "Maxim"}));

    EXPECT_EQ(Guess::titles(u("Nachtfahrt (Live im Stadion 1999)")),
              list({"Nachtfahrt (Live im Stadion 1999)", "Nachtfahrt", "Live im Stadion 1999"}));
    EXPECT_EQ(Guess::titles(u("Nachtfahrt (Remastered 2011)")),
              list({"Nachtfahrt (Remastered 2011)", "Nachtfahrt"}));
    EXPECT_EQ(Guess::titles(u("Nachtfahrt - Remastered 2009")),
              list({"Nachtfahrt - Remastered 2009", "Nachtfahrt - Remastered 2009", "Nachtfahrt"}));
    EXPECT_EQ(Guess::titles(u("Suite, Part 2 / Finale")),
              list({"Suite, Part 2 / Finale", "Suite, Part 2 / Finale", "Suite", "Suite, Part 2"}));
}

TEST(GuessKnown, BuiltFromSongs)
{
    const Guess::Known known({song("Peter Sommer", "Leuchtturm (Live)"), song("Peter Winter", "Eis"),
                              song("Peter Sommer Band", "Regen"), song("The Nightbirds feat. Mia Sand", "Flug")});
    EXPECT_TRUE(known.titles.contains(u("leuchtturmlive")));
    EXPECT_TRUE(known.titles.contains(u("leuchtturm")));
    EXPECT_TRUE(known.artists.contains(u("thenightbirds")));  // compact key
    EXPECT_TRUE(known.artists.contains(u("nightbirds")));     // joined tokens
    EXPECT_TRUE(known.artists.contains(u("miasand")));
    EXPECT_EQ(known.firstNames.value(u("peter")), (QSet<QString>{u("petersommer"), u("peterwinter")}));
    EXPECT_EQ(known.firstNames.value(u("mia")), (QSet<QString>{u("miasand")}));
    // The whole field is a name too.
    EXPECT_EQ(known.firstNames.value(u("nightbirds")), (QSet<QString>{u("nightbirdsfeat")}));
    EXPECT_TRUE(Guess::Known().titles.isEmpty());
}

// The songs the examples below refer to.
const std::vector<Track>& library()
{
    static const std::vector<Track> songs{
        song("Lena Morgenrot", "Sterne über der Stadt", 1984),
        song("Electric Night Parade", "Tanz mit mir in den Morgen hinein", 1979),
        song("Rosa Blum", "99 Rosen", 1990),
        song("Die Nachtfalter", "Hallo Welt", 1975),
        song("Kapelle Sieben", "Tango Nr. 5", 1960),
        song("The Nightbirds", "Nachtfahrt - Remastered 2009", 1983),
        song("Tom Kessler", "Sommerregen", 1983),
        song("Sandra Reben", "Sommerreben", 1986),
        song("Peter Sommer", "Leuchtturm", 1980),
        song("Peter Winter", "Schneesturm", 1982),
        song("Jan Sommerfeld-Richter", "Mittsommer", 2001),
        song("Die Blauen Lichter", "Blaulicht", 1995),
        song("Al Grünwald", "Waldweg", 1971),
    };
    return songs;
}

const Track& find(const char* title)
{
    for (const Track& t : library())
        if (t.t == u(title)) return t;
    throw std::runtime_error(title);
}

struct RowCase {
    const char* song;
    const char* row;
    const char* answer;
    bool withKnown;
    bool right;
};

TEST(GuessIsRight, TypedTitlesArtistsAndYears)
{
    const Guess::Known known(library());
    const RowCase cases[] = {
        // titles
        {"Sterne über der Stadt", "t", "sterne uber der stadt", false, true},
        {"Sterne über der Stadt", "t", "Sterne über der Statt", false, true},
        {"Sterne über der Stadt", "t", "sterne", false, false},
        {"Sterne über der Stadt", "t", "Sterne über der Stadt", true, true},  // its own known title
        {"Tanz mit mir in den Morgen hinein", "t", "Tanz mit mir in den Morgen", false, true},
        {"Tanz mit mir in den Morgen hinein", "t", "mit mir in den Morgen hinein", false, true},
        {"Tanz mit mir in den Morgen hinein", "t", "Tanz mit mir", false, false},
        {"99 Rosen", "t", "neunundneunzig rosen", false, true},
        {"99 Rosen", "t", "98 rosen", false, false},
        {"Hallo Welt", "t", "halo welt", false, true},
        {"Tango Nr. 5", "t", "tango nr 5", false, true},
        {"Tango Nr. 5", "t", "tango nummer fünf", false, false},
        {"Nachtfahrt - Remastered 2009", "t", "Nachtfahrt", false, true},
        {"Sommerregen", "t", "Sommerreben", true, false},
        {"Sommerregen", "t", "Sommerreben", false, true},
        {"Sommerregen", "t", "Sommeregen", true, true},
        {"Sommerregen", "t", "Sommeregen", false, true},
        {"Sommerregen", "t", "", false, false},
        {"Sommerregen", "t", " ?! ", false, false},
        // artists
        {"Nachtfahrt - Remastered 2009", "a", "Nightbirds", true, true},
        {"Sterne über der Stadt", "a", "Morgenrot", true, true},
        {"Sterne über der Stadt", "a", "Lena", true, true},
        {"Sterne über der Stadt", "a", "Lena", false, false},
        {"Leuchtturm", "a", "Peter", true, false},
        {"Schneesturm", "a", "Peter", true, false},
        {"Leuchtturm", "a", "Peter Winter", true, false},
        {"Leuchtturm", "a", "Sommer", true, true},
        {"Mittsommer", "a", "Sommerfeld", true, true},
        {"Mittsommer", "a", "Richter", true, false},
        {"Blaulicht", "a", "Blauen Lichter", true, true},
        {"Blaulicht", "a", "Lichter", true, true},
        {"Sommerregen", "a", "Tom", true, false},
        {"Sommerregen", "a", "Kessler", true, true},
        {"Waldweg", "a", "grunwald", true, true},
        {"Tanz mit mir in den Morgen hinein", "a", "ENP", true, true},
        {"Tanz mit mir in den Morgen hinein", "a", "Electric Night", true, false},
        // years (the song of 1983 with tolerance 2, see below)
        {"Sommerregen", "y", "1985", false, true},
        {"Sommerregen", "y", "85", false, true},
        {"Sommerregen", "y", "'81", false, true},
        {"Sommerregen", "y", "1986", false, false},
        {"Sommerregen", "y", "1980", false, false},
        {"Sommerregen", "y", "neunzehnhundertdreiundachtzig", false, false},
        // other rows
        {"Sommerregen", "sing", "Sommerregen", false, false},
        {"Sommerregen", "q", "Sommerregen", false, false},
    };
    const Guess::Known none;
    for (const auto& c : cases)
        EXPECT_EQ(Guess::isRight(u(c.answer), u(c.row), find(c.song), 2, c.withKnown ? known : none), c.right)
            << c.song << " / " << c.row << ": " << c.answer;
}

TEST(GuessYear, DigitCounts)
{
    const struct {
        const char* text;
        std::optional<int> year;
    } cases[] = {
        {"'89", 1989},   {"89", 1989},   {"05", 2005},          {"29", 2029},   {"30", 1930},
        {"1983", 1983},  {"3", std::nullopt},                   {"neunundachtzig", std::nullopt},
        {"1983 und 1985", std::nullopt}, {"", std::nullopt},    {"um 1970 rum", 1970},
        // Only ASCII digits make a year; other digit scripts and number signs do not.
        {"\u0661\u0669\u0668\u0664", std::nullopt},            {"8\u00B9", std::nullopt},
        {"12345678901234567890", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Guess::year(u(c.text)), c.year) << c.text;
}

TEST(GuessIsRight, YearToleranceBothWaysAndZero)
{
    const Track t = song("Tom Kessler", "Sommerregen", 1983);
    EXPECT_TRUE(Guess::isRight(u("1983"), u("y"), t, 0));
    EXPECT_FALSE(Guess::isRight(u("1984"), u("y"), t, 0));
    EXPECT_TRUE(Guess::isRight(u("1981"), u("y"), t, 2));
    EXPECT_FALSE(Guess::isRight(u("kein Jahr"), u("y"), t, 2));
}

TEST(GuessParty, TitleAndArtistTogether)
{
    const Guess::Known known(library());
    const struct {
        const char* song;
        const char* title;
        const char* artist;
        bool right;
    } cases[] = {
        {"Nachtfahrt - Remastered 2009", "Nachtfahrt", "Nightbirds", false},  // no separator cuts
        {"Nachtfahrt - Remastered 2009", "Nachtfahrt Remastered 2009", "The Nightbirds", true},
        {"Tanz mit mir in den Morgen hinein", "Tanz mit mir in den Morgen", "Electric Night Parade", false},
        {"Tanz mit mir in den Morgen hinein", "Tanz mit mir in den Morgen hinein", "ENP", true},
        {"Tanz mit mir in den Morgen hinein", "Tanz mit mir", "ENP", false},
        {"Sterne über der Stadt", "Sterne über der Statt", "Morgenrot", true},
        {"Sterne über der Stadt", "Sterne über der Stadt", "Peter Sommer", false},
        {"Sommerregen", "Sommerreben", "Tom Kessler", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Guess::party(u(c.title), u(c.artist), find(c.song), known), c.right) << c.title << " / " << c.artist;
}

TEST(GuessAnswer, TypedAndHeardQuestionAnswers)
{
    const struct {
        std::initializer_list<const char*> accepted;
        const char* answer;
        bool right;
    } cases[] = {
        {{"Berlin"}, "Ich glaube es war Berlin", true},
        {{"Berlin"}, "Berlinn", true},
        {{"Berlin"}, "Bern", false},
        {{"Mount Everest"}, "Mount Evrest", true},
        {{"Mount Everest"}, "mount ever rest", true},
        {{"1989"}, "neunzehnhundertneunundachtzig", false},
        {{"1989"}, "Das war 1989", true},
        {{"Paris", "Frankreich"}, "frankreich!", true},
        {{"Berlin"}, "", false},
        {{}, "Berlin", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Guess::answer(u(c.answer), list(c.accepted)), c.right) << c.answer;

    // Another question's answer, named exactly, is refused however close it is.
    EXPECT_TRUE(Guess::answer(u("Homburg"), list({"Hamburg"})));
    EXPECT_FALSE(Guess::answer(u("Homburg"), list({"Hamburg"}), {u("homburg")}));
    EXPECT_TRUE(Guess::answer(u("Hamburg"), list({"Hamburg"}), {u("hamburg")}));
}

TEST(GuessHeardAnswer, SpokenQuestionAnswers)
{
    const struct {
        std::initializer_list<const char*> accepted;
        const char* utterance;
        const char* others;
        bool right;
    } cases[] = {
        {{"Berlin"}, "Ich glaube es war Berlin", "", true},
        {{"Mount Everest"}, "ich sag mal mount evrest", "", true},
        {{"Elvis Berg"}, "E. Berg", "", false},
        {{"E Berg"}, "das war E. Berg", "", true},
        {{"1989"}, "neunzehnhundertneunundachtzig", "", false},
        {{"Bodensee"}, "am Bodensie", "", true},
        {{"Bodensee"}, "am Bodemsee", "", true},
        {{"Bodensee"}, "am Bodemsee", "bodemsee", false},  // another question's answer exactly
        {{"Bodensee"}, "am Godensee", "", false},          // first character differs
        // A span of dropped words only has an empty sound-alike key: it never matches.
        {{"Andorra"}, "und und", "", false},
        {{"Andorra"}, "und", "", false},
        {{"Andorra"}, "y n et", "", false},
    };
    for (const auto& c : cases) {
        QSet<QString> others;
        if (*c.others) others.insert(u(c.others));
        EXPECT_EQ(Guess::heardAnswer(u(c.utterance), list(c.accepted), others), c.right) << c.utterance;
    }
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// Characters outside the Basic Multilingual Plane count once; odd input never breaks a check.
TEST(GuessUnicode, CodePointsAndOddInput)
{
    const QString script = QString::fromUtf8("\U0001D49C");  // a letter outside the BMP
    EXPECT_EQ(Guess::distance(script, u("b"), 5), 1);
    EXPECT_EQ(Guess::distance(script + script, script, 5), 1);
    EXPECT_EQ(Guess::canon(script + script + u("x")), script + u("x"));
    EXPECT_EQ(Guess::raw(script + u("-") + script), QStringList({script, script}));

    const QString odd[] = {u(""), u("\u0301"), QString(QChar(0xD800)), u("🎵🎵"), u("\t\n "), u("'’`´."),
                           u("& & &"), QString(300, u'a'), u("(((")};
    const Track track = song("Lena Morgenrot", "Sterne über der Stadt", 1984);
    for (const QString& s : odd) {
        EXPECT_FALSE(Guess::isRight(s, u("t"), track, 2));
        EXPECT_FALSE(Guess::isRight(s, u("a"), track, 2));
        EXPECT_FALSE(Guess::isRight(s, u("y"), track, 2));
        EXPECT_FALSE(Guess::answer(s, list({"Berlin"})));
        EXPECT_TRUE(Guess::heard(s, {u("t"), u("a"), u("y")}, track, 2, Guess::Known(), true).empty());
    }
}

}  // namespace
}  // namespace tw
