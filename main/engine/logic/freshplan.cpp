#include "engine/logic/freshplan.h"

#include <limits>

#include "engine/logic/planner.h"

namespace tw {

namespace {

std::int64_t weightAfter(std::int64_t games)
{
    if (games < 2) return 12;
    if (games <= 3) return 8;
    if (games <= 8) return 4;
    return 1;
}

// The weights of the quiz's songs by position, worked out once for all tries.
std::vector<std::int64_t> weights(const PlayedMemory& memory, const Quiz& quiz)
{
    std::vector<std::int64_t> out;
    out.reserve(quiz.songs.size());
    for (const auto& s : quiz.songs) out.push_back(weight(memory, s));
    return out;
}

std::int64_t priced(const std::vector<PlanRound>& plan, const std::vector<std::int64_t>& byPosition)
{
    std::int64_t sum = 0;
    for (const auto& round : plan)
        for (const auto& item : round.items)
            if (item.isSong() && item.index >= 0 && static_cast<std::size_t>(item.index) < byPosition.size())
                sum += byPosition[static_cast<std::size_t>(item.index)];
    return sum;
}

}  // namespace

std::int64_t weight(const PlayedMemory& memory, const Track& song)
{
    const auto it = memory.last.find(song.key());
    return it == memory.last.end() ? 0 : weightAfter(memory.game - it->second);
}

std::int64_t cost(const PlayedMemory& memory, const std::vector<PlanRound>& plan, const Quiz& quiz)
{
    return priced(plan, weights(memory, quiz));
}

QString drawCode(GameLength length, const UnseededRandom& random)
{
    return gameLength::digit(length) + QString::number(100000 + drawBelow(random, 900000));
}

FreshPlan freshPlan(const PlayedMemory& memory, const Quiz& quiz, GameLength length, std::int64_t tries,
                    const UnseededRandom& random)
{
    FreshPlan best;
    if (tries <= 0) return best;
    const std::int64_t rounds = gameLength::rounds(length, quiz);
    const auto recency = memory.recency(quiz);
    const auto byPosition = weights(memory, quiz);
    std::int64_t bestCost = std::numeric_limits<std::int64_t>::max();
    for (std::int64_t n = 0; n < tries; ++n) {
        QString code = drawCode(length, random);
        auto plan = Planner::build(quiz, code, rounds, recency);
        const std::int64_t c = priced(plan, byPosition);
        if (c < bestCost) {
            bestCost = c;
            best.code = std::move(code);
            best.plan = std::move(plan);
        }
        if (c == 0) break;
    }
    return best;
}

}  // namespace tw
