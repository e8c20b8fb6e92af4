#pragma once
// The moves of a family game: the host's steps forward and back, skipping the rest of a round,
// swapping the running song and inserting the party round. Pure changes of the game state; the
// caller plays the music, records revealed songs and saves.

#include <cstdint>
#include <optional>

#include "content/gamestate.h"
#include "content/playedmemory.h"
#include "content/track.h"
#include "engine/logic/unseededrandom.h"

namespace tw {

// Where the party round went.
enum class PartyInsert {
    now,   // it is the current round, its title card is shown
    next,  // it follows the current round, which ends with the current item
    none,  // nothing inserted: no party round in the quiz, or all its songs have run
};

// One step forward. Returns the song's index only when a song item moves from the song to the
// reveal; the caller records that song as played.
std::optional<std::int64_t> advance(GameState& game);

// One step back, never out of the current round.
void back(GameState& game);

// Skips the rest of the current round: standings of the next round, or the final result.
void endRound(GameState& game);

// Swaps the running song (phase song, song item) for another unplanned, unbanned song, if
// possible one of the round's theme with the same difficulty and ease that never ran. The order
// of candidates is drawn from `random`.
void replaceCurrent(GameState& game, const Quiz& quiz, const PlayedMemory& memory,
                    const UnseededRandom& random = platformRandom());

// Inserts the quiz's party round, without the songs that already ran in this game.
PartyInsert addParty(GameState& game, const Quiz& quiz, const PlayedMemory& memory);

}  // namespace tw
