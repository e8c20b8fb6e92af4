// Speed of the answer matcher against everything the shipped content knows.
#include <cstdint>
#include <set>
#include <vector>

#include <benchmark/benchmark.h>

#include <QString>

#include "content/content.h"
#include "engine/logic/guess.h"

namespace {

using tw::Track;

// A stand-in library of 1,500 songs when the content folder holds no quizzes yet.
std::vector<Track> generatedSongs()
{
    const char* first[] = {"Lena", "Peter", "Anna", "Tom", "Mia", "Jan", "Klara", "Max", "Sophie", "Ben",
                           "Greta", "Paul", "Ida", "Emil", "Rosa", "Karl", "Nina", "Oskar", "Lotte", "Felix"};
    const char* last[] = {"Morgenrot", "Sommer", "Winter", "Kessler", "Berg", "Tal", "Grünwald", "Nordlicht",
                          "Sand", "Feld", "Richter", "Stern", "Blum", "Falter", "Weber", "Krüger", "Schäfer",
                          "Hoffmann", "Lichter", "Brandt"};
    const char* words[] = {"Sterne", "über", "der", "Stadt", "Nacht", "Fahrt", "Liebe", "Herz", "Regen",
                           "Sonne", "Meer", "Himmel", "Tanz", "mit", "mir", "Morgen", "Traum", "Wind",
                           "Feuer", "Licht", "Love", "Night", "Dance", "Heart", "Forever", "Summer", "Rain",
                           "Fire", "Dream", "Baby", "Song", "Time", "you", "and", "me", "in", "the", "Rosen"};
    std::uint32_t seed = 12345;
    auto next = [&seed](std::uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    std::vector<Track> songs;
    for (int i = 0; i < 1500; ++i) {
        Track t;
        t.a = QString::fromUtf8(first[next(20)]) + u' ' + QString::fromUtf8(last[next(20)]);
        if (next(6) == 0) t.a += QStringLiteral(" feat. ") + QString::fromUtf8(first[next(20)]) + u' ' +
                                 QString::fromUtf8(last[next(20)]);
        const int n = 1 + int(next(5));
        for (int w = 0; w < n; ++w) t.t += (w ? QStringLiteral(" ") : QString()) + QString::fromUtf8(words[next(38)]);
        if (next(8) == 0) t.t += QStringLiteral(" (Live ") + QString::number(1970 + next(50)) + u')';
        t.y = 1960 + next(60);
        songs.push_back(t);
    }
    return songs;
}

struct Library {
    std::vector<Track> songs;
    bool shipped = false;
};

// All quiz songs and party songs, as the program builds its known titles and artists.
const Library& library()
{
    static const Library lib = [] {
        Library l;
        try {
            const tw::Content c = tw::Content::load(QStringLiteral(TW_CONTENT_DIR));
            for (const auto& [id, quiz] : c.quizzes) l.songs.insert(l.songs.end(), quiz.songs.begin(), quiz.songs.end());
            for (const auto& p : c.partySongs) l.songs.push_back(p.track());
            l.shipped = !l.songs.empty();
        } catch (const std::exception&) {
        }
        if (!l.shipped) l.songs = generatedSongs();
        // The songs the checks below ask about.
        Track fixture;
        fixture.a = QStringLiteral("Lena Morgenrot");
        fixture.t = QString::fromUtf8("Sterne über der Stadt");
        fixture.y = 1984;
        l.songs.push_back(fixture);
        return l;
    }();
    return lib;
}

const Track& fixture()
{
    return library().songs.back();
}

void label(benchmark::State& state)
{
    state.SetLabel(library().shipped ? "shipped content" : "1500 generated songs");
    state.counters["songs"] = double(library().songs.size());
}

void BM_KnownBuild(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(tw::Guess::Known(library().songs));
    label(state);
}
BENCHMARK(BM_KnownBuild)->Unit(benchmark::kMillisecond);

void typed(benchmark::State& state, const char* row, const char* answer)
{
    const tw::Guess::Known known(library().songs);
    const QString text = QString::fromUtf8(answer), r = QString::fromLatin1(row);
    for (auto _ : state) benchmark::DoNotOptimize(tw::Guess::isRight(text, r, fixture(), 2, known));
    label(state);
}

// A typo that only the sound-alike stage forgives, and a wrong title that runs every stage.
void BM_IsRightTitle(benchmark::State& state) { typed(state, "t", "sterne uber der statt"); }
void BM_IsRightTitleWrong(benchmark::State& state) { typed(state, "t", "Sterne unter dem Mond"); }
// The surname alone, and a wrong name.
void BM_IsRightArtist(benchmark::State& state) { typed(state, "a", "Morgenrot"); }
void BM_IsRightArtistWrong(benchmark::State& state) { typed(state, "a", "Lisa Abendrot"); }
BENCHMARK(BM_IsRightTitle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsRightTitleWrong)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsRightArtist)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IsRightArtistWrong)->Unit(benchmark::kMicrosecond);

void heard(benchmark::State& state, const char* sentence, bool clean, bool full)
{
    const tw::Guess::Known known(library().songs);
    const QString text = QString::fromUtf8(sentence);
    const std::set<QString> rows = full ? std::set<QString>{QStringLiteral("t"), QStringLiteral("a")}
                                        : std::set<QString>{QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("y")};
    for (auto _ : state)
        benchmark::DoNotOptimize(tw::Guess::heard(text, rows, fixture(), full ? 0 : 2, known, clean, full));
    label(state);
}

// Ten words: the family game's rows t, a, y; then the party game's clean, whole-text search.
void BM_HeardFamily(benchmark::State& state)
{
    heard(state, "Ich glaube das ist Sterne über der Stadt von Morgenrot", false, false);
}
void BM_HeardFamilyNothing(benchmark::State& state)
{
    heard(state, "Wir haben gestern Abend ein schönes Lied im Radio gehört", true, false);
}
void BM_HeardParty(benchmark::State& state)
{
    heard(state, "Ich glaube das ist Sterne über der Stadt von Morgenrot", true, true);
}
BENCHMARK(BM_HeardFamily)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeardFamilyNothing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeardParty)->Unit(benchmark::kMicrosecond);

}  // namespace

