#pragma once
// Choosing the plan of a new game: many random game codes are planned and the plan whose songs
// ran least recently (by the played-songs memory) is kept.

#include <cstdint>
#include <vector>

#include <QString>

#include "content/plan.h"
#include "content/playedmemory.h"
#include "content/track.h"
#include "engine/logic/unseededrandom.h"

namespace tw {

// What a song costs in a new plan: 0 when never revealed, else 12, 8, 4 or 1 the longer ago
// (in games) it was last revealed.
std::int64_t weight(const PlayedMemory& memory, const Track& song);

// The sum of the weights of all song items of the plan. Items pointing outside the quiz cost
// nothing.
std::int64_t cost(const PlayedMemory& memory, const std::vector<PlanRound>& plan, const Quiz& quiz);

struct FreshPlan {
    QString code;  // the length's digit and six decimal digits; empty when nothing was tried
    std::vector<PlanRound> plan;

    bool operator==(const FreshPlan&) const = default;
};

// Plans up to `tries` random codes (default 120) and keeps the first plan of lowest cost,
// stopping at a plan that costs nothing. No tries (or a negative count) give an empty code and
// plan. The codes come from `random`, never from the seeded generator.
FreshPlan freshPlan(const PlayedMemory& memory, const Quiz& quiz, GameLength length, std::int64_t tries = 120,
                    const UnseededRandom& random = platformRandom());

// A new game code for the length: its digit followed by a number from 100000 to 999999.
QString drawCode(GameLength length, const UnseededRandom& random);

}  // namespace tw
