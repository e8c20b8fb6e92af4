// Finding quiz songs by search in an index of 100,000 songs: the deck's whole lookup (three
// search terms at most, each on the library's worker thread) and the index's query alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include "music/appledeck.h"
#include "music/platform/localmusic.h"

namespace {

constexpr int kSongs = 100000;

// Counts the searches the deck sends to the catalogue.
class CountingCatalog final : public tw::Catalog {
public:
    explicit CountingCatalog(tw::Catalog& inner) : m_inner(inner) {}
    int searches = 0;
    QCoro::Task<std::optional<tw::CatalogSong>> song(QString id) override { return m_inner.song(std::move(id)); }
    QCoro::Task<std::vector<tw::CatalogSong>> search(QString term, int limit) override
    {
        ++searches;
        return m_inner.search(std::move(term), limit);
    }

private:
    tw::Catalog& m_inner;
};

QStringList vocabulary()
{
    static const char* syllables[] = {"nacht", "tag", "sommer", "regen", "herz", "liebe", "stern", "meer", "wind",
                                      "feuer", "licht", "traum", "zeit", "welt", "stadt", "berg", "see", "mond",
                                      "sonne", "wolke", "strasse", "fluss", "tanz", "lied", "blau", "rot", "gold",
                                      "silber", "kalt", "warm", "the", "love", "night", "day", "heart", "fire",
                                      "dream", "road", "city", "rain"};
    QStringList words;
    for (const char* a : syllables)
        for (const char* b : syllables) words << QString::fromLatin1(a) + QString::fromLatin1(b);
    return words;  // 1,600 words
}

struct Index {
    QTemporaryDir dir;
    QString music = dir.filePath("music");
    std::vector<tw::Track> quiz;  // songs that are in the index
    std::vector<tw::Track> misses;

    Index()
    {
        QDir().mkpath(music);
        for (int f = 0; f < 997; ++f) QDir().mkpath(music + QStringLiteral("/a%1").arg(f));
        std::mt19937 rng(42);
        const QStringList words = vocabulary();
        auto word = [&] {
            QString w = words[rng() % words.size()];
            w[0] = w[0].toUpper();
            return w;
        };
        tw::LibraryIndex index(dir.filePath("library.sqlite"), dir.filePath("covers"));
        index.begin();
        for (int i = 0; i < kSongs; ++i) {
            tw::LibrarySong s;
            s.path = QStringLiteral("a%1/%2.flac").arg(i % 997).arg(i);
            s.id = tw::LibraryIndex::idFor(s.path);
            const int artistWords = 1 + int(rng() % 3);
            for (int k = 0; k < artistWords; ++k) s.artist += (k ? " " : "") + word();
            const int titleWords = 1 + int(rng() % 4);
            for (int k = 0; k < titleWords; ++k) s.title += (k ? " " : "") + word();
            s.album = word() + " " + word();
            s.year = 1950 + int(rng() % 75);
            s.duration = 180;
            index.put(s);
            // An empty file stands behind every row, so that every song counts as playable.
            QFile(music + "/" + s.path).open(QIODevice::WriteOnly);
            if (i % 1000 == 7) {
                tw::Track t;
                t.a = s.artist;
                t.t = s.title;
                t.y = *s.year;
                quiz.push_back(t);
            }
        }
        index.commit();
        for (int i = 0; i < 50; ++i) {
            tw::Track t;
            t.a = word() + " Niemand";
            t.t = word() + " Nirgends " + word();
            t.y = 2000;
            misses.push_back(t);
        }
    }
};

Index& data()
{
    static Index d;
    return d;
}

void runFinds(benchmark::State& state, const std::vector<tw::Track>& tracks, bool expectFound)
{
    Index& d = data();
    // The library over the prepared index, used as it is (no files behind its rows).
    tw::LocalMusic local({d.music, d.dir.filePath("library.sqlite"), d.dir.filePath("covers")});
    local.library().markScanned();
    CountingCatalog catalog(local.catalog());
    std::size_t next = 0;
    int found = 0, finds = 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state) {
        tw::AppleDeck deck(catalog, local.player(), local.clips());  // an empty cache every time
        auto song = QCoro::waitFor(deck.find(tracks[next++ % tracks.size()]));
        found += song.has_value();
        ++finds;
    }
    if (expectFound && found != finds) state.SkipWithError("a song in the index was not found");
    state.counters["terms_per_find"] = benchmark::Counter(double(catalog.searches) / finds);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    state.counters["ms_per_term"] = benchmark::Counter(ms / std::max(1, catalog.searches));
}

void BM_FindBySearch(benchmark::State& state) { runFinds(state, data().quiz, true); }
void BM_FindMissing(benchmark::State& state) { runFinds(state, data().misses, false); }

void BM_IndexQuery(benchmark::State& state)
{
    Index& d = data();
    tw::LibraryIndex index(d.dir.filePath("library.sqlite"), d.dir.filePath("covers"));
    std::size_t next = 0;
    for (auto _ : state) {
        const tw::Track& t = d.quiz[next++ % d.quiz.size()];
        benchmark::DoNotOptimize(index.search(t.a + " " + t.t, 25));
    }
}

}  // namespace

BENCHMARK(BM_FindBySearch)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindMissing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexQuery)->Unit(benchmark::kMillisecond);

