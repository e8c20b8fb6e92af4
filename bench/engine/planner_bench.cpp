// Starting a game: choosing a "night" plan of the larger shipped quiz from 120 random codes, as
// the host waits on the setup screen.
#include <benchmark/benchmark.h>

#include <QFile>

#include "content/playedmemory.h"
#include "content/track.h"
#include "engine/logic/freshplan.h"
#include "engine/logic/planner.h"

namespace {

const QString kFolder = QStringLiteral(TW_CONTENT_DIR);

std::optional<tw::Quiz> largerQuiz(benchmark::State& state)
{
    try {
        tw::Quiz a = tw::Quiz::load(QStringLiteral("parents"), kFolder);
        tw::Quiz b = tw::Quiz::load(QStringLiteral("generations"), kFolder);
        return a.songs.size() >= b.songs.size() ? a : b;
    } catch (const tw::ContentError& e) {
        state.SkipWithError(e.what());
        return std::nullopt;
    }
}

// Every song ran in the last game, so no plan is free and all 120 codes are tried.
void BM_FreshPlanNight120(benchmark::State& state)
{
    const auto quiz = largerQuiz(state);
    if (!quiz) return;
    tw::PlayedMemory memory;
    memory.game = 7;
    for (const auto& s : quiz->songs) memory.mark(s);
    std::size_t rounds = 0;
    for (auto _ : state) {
        auto fp = tw::freshPlan(memory, *quiz, tw::GameLength::night, 120);
        rounds = fp.plan.size();
        benchmark::DoNotOptimize(fp);
    }
    state.counters["rounds"] = static_cast<double>(rounds);
    state.counters["songs"] = static_cast<double>(quiz->songs.size());
    state.counters["plans/s"] = benchmark::Counter(120.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FreshPlanNight120)->Unit(benchmark::kMillisecond);

// One plan of that game, for comparison.
void BM_BuildNight(benchmark::State& state)
{
    const auto quiz = largerQuiz(state);
    if (!quiz) return;
    tw::PlayedMemory memory;
    memory.game = 7;
    for (const auto& s : quiz->songs) memory.mark(s);
    const auto recency = memory.recency(*quiz);
    const auto rounds = tw::gameLength::rounds(tw::GameLength::night, *quiz);
    int code = 3100000;
    for (auto _ : state) {
        auto plan = tw::Planner::build(*quiz, QString::number(code++), rounds, recency);
        benchmark::DoNotOptimize(plan);
    }
}
BENCHMARK(BM_BuildNight)->Unit(benchmark::kMicrosecond);

}  // namespace

