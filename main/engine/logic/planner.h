#pragma once
// The round planner: turns a quiz and a game code into the rounds of a family game, and builds
// the quiz's party round. Every choice comes from the code's seeded generator; only the ids of
// rounds and items are new each time.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QString>

#include "content/plan.h"
#include "content/track.h"

namespace tw {

namespace Planner {

// Song position -> the game in which the song was last revealed (0: never). Optional: an empty
// function plans without looking at the played songs.
using Recency = std::function<std::int64_t(std::int64_t)>;

// One round per chosen theme: the quiz's first theme, then the others in drawn order with a
// "mix" theme last; at most `rounds` of them. A negative count plans nothing.
std::vector<PlanRound> build(const Quiz& quiz, const QString& code, std::int64_t rounds,
                             const Recency& recency = {});

// The party round (theme "party"), seeded from the code followed by "-party"; none when the
// quiz has no party round.
std::optional<PlanRound> party(const Quiz& quiz, const QString& code, const Recency& recency = {});

}  // namespace Planner

}  // namespace tw
