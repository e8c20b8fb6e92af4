// Start-up cost of reading the shipped content: both quizzes and the four side files, per load.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>

#include "content/content.h"

namespace {

const QString kFolder = QStringLiteral(TW_CONTENT_DIR);

std::int64_t contentBytes()
{
    std::int64_t n = 0;
    for (const char* f : {"parents.json", "generations.json", "party.json", "fragen.json", "apple-ids.json",
                          "unavailable.json"})
        n += QFileInfo(kFolder + u'/' + QString::fromLatin1(f)).size();
    return n;
}

void BM_LoadContent(benchmark::State& state)
{
    if (!QFile::exists(kFolder + QStringLiteral("/parents.json")) ||
        !QFile::exists(kFolder + QStringLiteral("/generations.json"))) {
        state.SkipWithError("no staged quiz files in " TW_CONTENT_DIR);
        return;
    }
    std::size_t songs = 0;
    try {
        for (auto _ : state) {
            tw::Content c = tw::Content::load(kFolder);
            songs = c.quizzes.at("parents").songs.size() + c.quizzes.at("generations").songs.size() + c.partySongs.size();
            benchmark::DoNotOptimize(c);
        }
    } catch (const tw::ContentError& e) {
        state.SkipWithError(e.what());
        return;
    }
    state.SetBytesProcessed(state.iterations() * contentBytes());
    state.counters["songs"] = static_cast<double>(songs);
}
BENCHMARK(BM_LoadContent)->Unit(benchmark::kMillisecond);

}  // namespace

