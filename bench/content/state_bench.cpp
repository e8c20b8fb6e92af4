// Cost of saving a full state: encoding it, writing it atomically, and a synchronous flush through
// the write queue (what the main thread waits for at quit). The game is in the last round of an
// evening planned over every theme of the shipped "generations" quiz; the memory holds 500 songs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "content/content.h"
#include "content/statewriter.h"

namespace {

using namespace tw;

const QString kFolder = QStringLiteral(TW_CONTENT_DIR);

std::optional<Saved> g_state;
QString g_problem;

Saved fullState(const Quiz& quiz)
{
    Saved s;
    s.prefs.quiz = QStringLiteral("generations");
    s.prefs.length = GameLength::night;
    s.prefs.names[QStringLiteral("generations")] = quiz.defaultNames;
    s.prefs.partyGroups = std::vector<QString>{QStringLiteral("Rot"), QStringLiteral("Blau"), QStringLiteral("Grün")};
    s.prefs.chorusShift = std::map<QString, double>{};
    for (std::size_t k = 0; k < 40 && k < quiz.songs.size(); ++k) (*s.prefs.chorusShift)[quiz.songs[k].key()] = 0.5 * double(k);

    // 500 songs in the played-songs memory: the quiz's own, then more of the same kind.
    s.memory.game = 60;
    for (std::size_t k = 0; s.memory.last.size() < 500; ++k) {
        const QString key = k < quiz.songs.size() ? quiz.songs[k].key()
                                                  : QStringLiteral("Künstlerin %1|Ein Titel aus dem Archiv %1").arg(k);
        s.memory.last[key] = std::int64_t(k % 60);
    }

    GameState g{.quiz = QStringLiteral("generations"), .code = QStringLiteral("3141592"), .players = quiz.defaultNames};
    const std::int64_t seats = std::max<std::int64_t>(1, std::int64_t(g.players.size()));
    std::int64_t question = 0;
    for (const Theme& theme : quiz.themes) {
        PlanRound round{.theme = theme.id, .name = theme.name, .sub = theme.sub};
        if (theme.pool)
            for (std::size_t k = 0; k < theme.pool->size() && k < 8; ++k) {
                const std::int64_t at = (*theme.pool)[k];
                round.items.push_back(PlanItem{.index = at, .key = quiz.songs[std::size_t(at)].key()});
            }
        if (!quiz.trivia.empty())
            round.items.push_back(PlanItem{.kind = PlanItem::Kind::question, .index = question++ % std::int64_t(quiz.trivia.size())});
        g.plan.push_back(round);
    }
    if (g.plan.empty()) throw std::runtime_error("the quiz has no themes");
    g.r = std::int64_t(g.plan.size()) - 1;
    g.i = std::int64_t(g.plan.back().items.size()) - 1;
    g.phase = Phase::reveal;
    g.solved.emplace();
    for (const PlanRound& round : g.plan)
        for (const PlanItem& item : round.items) {
            const std::int64_t seat = item.index % seats;
            g.marks[item.id] = item.isSong() ? GameState::Marks{{QStringLiteral("t"), {seat}}, {QStringLiteral("a"), {seat, (seat + 1) % seats}},
                                                                {QStringLiteral("y"), {}}}
                                             : GameState::Marks{{QStringLiteral("q"), {seat}}};
            g.hints[item.id] = {QStringLiteral("y")};
            (*g.solved)[item.id] = {QStringLiteral("t")};
        }
    s.game = g;

    for (std::size_t k = 0; k < 100 && k < quiz.songs.size(); ++k)
        s.resolved[quiz.songs[k].key()] = QStringLiteral("L%1").arg(qulonglong(k) * 7919u, 16, 16, QLatin1Char('0'));
    PartyState party{.groups = *s.prefs.partyGroups};
    for (std::size_t k = 0; k < 30 && k < quiz.songs.size(); ++k)
        party.songs.push_back(PartyState::Song{.key = quiz.songs[k].key(), .winner = std::int64_t(k % 3), .year = k % 2 == 0, .solved = true});
    party.i = 29;
    s.party = party;
    return s;
}

const Saved* state(benchmark::State& st)
{
    if (!g_state && g_problem.isEmpty()) {
        try {
            g_state = fullState(Quiz::load(QStringLiteral("generations"), kFolder));
        } catch (const std::exception& e) {
            g_problem = QString::fromUtf8(e.what());
        }
    }
    if (!g_state) {
        st.SkipWithError(g_problem.toStdString().c_str());
        return nullptr;
    }
    return &*g_state;
}

void BM_EncodeState(benchmark::State& st)
{
    const Saved* s = state(st);
    if (!s) return;
    qsizetype bytes = 0;
    for (auto _ : st) {
        const QByteArray text = s->encode();
        bytes = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    st.SetBytesProcessed(st.iterations() * bytes);
    st.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_EncodeState)->Unit(benchmark::kMicrosecond);

// The queue's whole job: folder, encoding, temporary file, sync to disk and rename.
void BM_WriteStateFile(benchmark::State& st)
{
    const Saved* s = state(st);
    if (!s) return;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Tonwirbel/state.json"));
    for (auto _ : st)
        if (!StateWriter::writeFile(file, *s)) {
            st.SkipWithError("write failed");
            return;
        }
    st.SetBytesProcessed(st.iterations() * s->encode().size());
}
BENCHMARK(BM_WriteStateFile)->Unit(benchmark::kMicrosecond);

// What the main thread waits for in a flush: the snapshot copy, the hop to the queue's thread and
// the write.
void BM_FlushState(benchmark::State& st)
{
    const Saved* s = state(st);
    if (!s) return;
    QTemporaryDir dir;
    StateWriter writer(dir.filePath(QStringLiteral("Tonwirbel/state.json")));
    writer.setSnapshot([s] { return *s; });
    for (auto _ : st) writer.flush();
}
BENCHMARK(BM_FlushState)->Unit(benchmark::kMicrosecond);

}  // namespace

