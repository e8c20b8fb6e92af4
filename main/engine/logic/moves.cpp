#include "engine/logic/moves.h"

#include <algorithm>
#include <numeric>
#include <set>

#include "engine/logic/planner.h"

namespace tw {

namespace {

const QString kContinuationSub = QStringLiteral("Weiter, wo ihr vor der Stimmungsrunde aufgehört habt");

bool inRange(std::int64_t n, std::size_t size) { return n >= 0 && static_cast<std::size_t>(n) < size; }

// The current round, or none when r lies outside the plan (an empty plan).
PlanRound* currentRound(GameState& g)
{
    return inRange(g.r, g.plan.size()) ? &g.plan[static_cast<std::size_t>(g.r)] : nullptr;
}

void nextRoundOrFinal(GameState& g)
{
    if (g.r + 1 < static_cast<std::int64_t>(g.plan.size())) {
        ++g.r;
        g.i = 0;
        g.phase = Phase::standings;
    } else {
        g.phase = Phase::final;
    }
}

std::vector<std::int64_t> poolFor(const Quiz& q, const QString& theme)
{
    const auto match = std::find_if(q.themes.begin(), q.themes.end(), [&](const Theme& t) { return t.id == theme; });
    if (match != q.themes.end() && match->pool) return *match->pool;
    if (!q.themes.empty() && q.themes.back().pool) return *q.themes.back().pool;
    return {};
}

}  // namespace

std::optional<std::int64_t> advance(GameState& g)
{
    switch (g.phase) {
    case Phase::round: {
        const PlanRound* round = currentRound(g);
        if (round && !round->items.empty())
            g.phase = Phase::song;
        else
            nextRoundOrFinal(g);
        return std::nullopt;
    }
    case Phase::song: {
        g.phase = Phase::reveal;
        const auto item = g.item();
        if (item && item->isSong()) return item->index;
        return std::nullopt;
    }
    case Phase::reveal: {
        const PlanRound* round = currentRound(g);
        if (round && g.i + 1 < static_cast<std::int64_t>(round->items.size())) {
            ++g.i;
            g.phase = Phase::song;
        } else {
            nextRoundOrFinal(g);
        }
        return std::nullopt;
    }
    case Phase::standings: g.phase = Phase::round; return std::nullopt;
    case Phase::final: return std::nullopt;
    }
    return std::nullopt;
}

void back(GameState& g)
{
    if (g.phase == Phase::reveal) {
        g.phase = Phase::song;
    } else if (g.phase == Phase::song && g.i > 0) {
        --g.i;
        g.phase = Phase::reveal;
    }
}

void endRound(GameState& g) { nextRoundOrFinal(g); }

void replaceCurrent(GameState& g, const Quiz& q, const PlayedMemory& memory, const UnseededRandom& random)
{
    if (g.phase != Phase::song) return;
    const auto current = g.item();
    if (!current || !current->isSong()) return;

    std::set<std::int64_t> planned;
    for (const auto& round : g.plan)
        for (const auto& item : round.items)
            if (item.isSong()) planned.insert(item.index);

    const PlanRound* round = currentRound(g);
    const auto pool = poolFor(q, round->theme);
    std::vector<std::int64_t> all(q.songs.size());
    std::iota(all.begin(), all.end(), 0);
    shuffleWith(random, all);

    std::vector<std::int64_t> candidates;
    auto consider = [&](std::int64_t p) {
        if (inRange(p, q.songs.size()) && !planned.count(p) && !q.songs[static_cast<std::size_t>(p)].banned())
            candidates.push_back(p);
    };
    for (auto p : pool) consider(p);
    for (auto p : all) consider(p);
    if (candidates.empty()) return;

    // Same difficulty and ease as the running song (absent: 2 and not easy), never revealed.
    const Track* running = inRange(current->index, q.songs.size()) ? &q.songs[static_cast<std::size_t>(current->index)] : nullptr;
    const std::int64_t targetD = running ? running->d.value_or(2) : 2;
    const bool targetEasy = running ? running->easy.value_or(false) : false;
    auto matches = [&](std::int64_t p) {
        const Track& s = q.songs[static_cast<std::size_t>(p)];
        return s.d.value_or(2) == targetD && s.easy.value_or(false) == targetEasy && !memory.last.count(s.key());
    };

    const std::set<std::int64_t> poolSet(pool.begin(), pool.end());
    std::vector<std::int64_t> fromPool;
    for (auto p : candidates)
        if (poolSet.count(p)) fromPool.push_back(p);
    shuffleWith(random, fromPool);

    std::int64_t chosen = candidates.front();
    if (const auto it = std::find_if(fromPool.begin(), fromPool.end(), matches); it != fromPool.end())
        chosen = *it;
    else if (const auto c = std::find_if(candidates.begin(), candidates.end(), matches); c != candidates.end())
        chosen = *c;

    g.marks.erase(current->id);
    g.hints.erase(current->id);
    if (g.solved) g.solved->erase(current->id);
    g.plan[static_cast<std::size_t>(g.r)].items[static_cast<std::size_t>(g.i)] =
        PlanItem{.kind = PlanItem::Kind::song, .index = chosen, .key = q.songs[static_cast<std::size_t>(chosen)].key()};
}

PartyInsert addParty(GameState& g, const Quiz& q, const PlayedMemory& memory)
{
    auto party = Planner::party(q, g.code, memory.recency(q));
    if (!party) return PartyInsert::none;

    // A party round already scheduled later gives way to the new one, whatever follows.
    for (std::size_t k = g.plan.size(); k-- > 0;)
        if (static_cast<std::int64_t>(k) > g.r && g.plan[k].isParty())
            g.plan.erase(g.plan.begin() + static_cast<std::ptrdiff_t>(k));

    std::set<std::int64_t> played;
    const std::size_t before = static_cast<std::size_t>(std::clamp<std::int64_t>(g.r, 0, static_cast<std::int64_t>(g.plan.size())));
    for (std::size_t k = 0; k < before; ++k)
        for (const auto& item : g.plan[k].items)
            if (item.isSong()) played.insert(item.index);
    const bool currentCounts = g.phase == Phase::song || g.phase == Phase::reveal || g.phase == Phase::final;
    if (const PlanRound* round = currentRound(g); round && currentCounts) {
        // In the final phase the current round may be one without items.
        const auto upTo = std::min<std::int64_t>(g.i, static_cast<std::int64_t>(round->items.size()) - 1);
        for (std::int64_t k = 0; k <= upTo; ++k) {
            const auto& item = round->items[static_cast<std::size_t>(k)];
            if (item.isSong()) played.insert(item.index);
        }
    }
    auto& items = party->items;
    items.erase(std::remove_if(items.begin(), items.end(), [&](const PlanItem& it) { return played.count(it.index) > 0; }),
                items.end());
    if (items.empty()) return PartyInsert::none;

    PlanRound* round = currentRound(g);
    if ((g.phase == Phase::song || g.phase == Phase::reveal) && round) {
        const auto split = static_cast<std::size_t>(
            std::clamp<std::int64_t>(g.i + 1, 0, static_cast<std::int64_t>(round->items.size())));
        std::vector<PlanItem> rest(round->items.begin() + static_cast<std::ptrdiff_t>(split), round->items.end());
        round->items.resize(split);
        const bool continues = !round->isParty() && !rest.empty();
        PlanRound continuation{.theme = round->theme, .name = round->name, .sub = kContinuationSub, .items = std::move(rest)};
        const auto at = g.plan.begin() + static_cast<std::ptrdiff_t>(g.r) + 1;
        const auto inserted = g.plan.insert(at, std::move(*party));
        if (continues) g.plan.insert(inserted + 1, std::move(continuation));
        return PartyInsert::next;
    }
    if (g.phase == Phase::round || g.phase == Phase::standings) {
        const auto at = std::clamp<std::int64_t>(g.r, 0, static_cast<std::int64_t>(g.plan.size()));
        if (round && round->isParty())
            *round = std::move(*party);
        else
            g.plan.insert(g.plan.begin() + static_cast<std::ptrdiff_t>(at), std::move(*party));
        g.r = at;
        g.i = 0;
        g.phase = Phase::round;
        return PartyInsert::now;
    }
    // The final phase, and a running phase without a current round, which only a damaged state
    // can have: the party round follows everything else.
    g.plan.push_back(std::move(*party));
    g.r = static_cast<std::int64_t>(g.plan.size()) - 1;
    g.i = 0;
    g.phase = Phase::round;
    return PartyInsert::now;
}

}  // namespace tw
