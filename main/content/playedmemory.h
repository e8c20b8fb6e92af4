#pragma once
// Which family game each song was last revealed in, across games and restarts.

#include <cstdint>
#include <functional>
#include <map>

#include <QString>

#include "content/track.h"
#include "core/json.h"

namespace tw {

struct PlayedMemory {
    std::int64_t game = 0;                  // number of the last family game started
    std::map<QString, std::int64_t> last;   // song key -> game of its last reveal

    void mark(const Track& song) { last[song.key()] = game; }

    // Song position in the quiz -> the game it was last revealed in, 0 if never (also for a
    // position outside the quiz). The result holds its own copy and outlives both arguments.
    std::function<std::int64_t(std::int64_t)> recency(const Quiz& quiz) const;

    bool operator==(const PlayedMemory&) const = default;
    static PlayedMemory fromJson(const json::Json& v);
    json::Json toJson() const;
};

}  // namespace tw
