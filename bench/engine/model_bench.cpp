// Building the central model from the shipped content and an existing state file, as at start-up.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "engine/logic/freshplan.h"
#include "engine/model/gamemodel.h"

namespace {

void BM_ConstructModel(benchmark::State& state)
{
    const QString content = QStringLiteral(TW_CONTENT_DIR);
    if (!QFile::exists(content + "/generations.json")) {
        state.SkipWithError("shipped content missing");
        return;
    }
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("state.json"));
    {
        // A saved game in progress and a played-songs memory of a few hundred songs.
        tw::GameModel m(content, file, true);
        for (int g = 0; g < 6; ++g) {
            m.start();
            while (m.game()) m.advance();
        }
        m.start();
        for (int k = 0; k < 12; ++k) m.advance();
        m.flush();
    }
    for (auto _ : state) {
        tw::GameModel m(content, file, true);
        benchmark::DoNotOptimize(m.game());
    }
}
BENCHMARK(BM_ConstructModel)->Unit(benchmark::kMillisecond);

}  // namespace

