#include "engine/logic/planner.h"

#include <algorithm>
#include <set>

#include "engine/logic/seededrandom.h"

namespace tw {

namespace {

using Positions = std::vector<std::int64_t>;

const QString kMixTheme = QStringLiteral("mix");
const QString kGermanTheme = QStringLiteral("german");
constexpr std::size_t kRoundSongs = 6;

bool inRange(std::int64_t n, std::size_t size) { return n >= 0 && static_cast<std::size_t>(n) < size; }

bool contains(const Positions& list, std::int64_t p) { return std::find(list.begin(), list.end(), p) != list.end(); }

// Keeps the first occurrence of each position. A list in well-formed content has none twice;
// this keeps a song from entering a round twice when it has, without changing any draw.
Positions unique(const Positions& list)
{
    Positions out;
    out.reserve(list.size());
    std::set<std::int64_t> seen;
    for (auto p : list)
        if (seen.insert(p).second) out.push_back(p);
    return out;
}

// Songs played longest ago first; the drawn order stays among equals.
void fresh(Positions& list, const Planner::Recency& recency)
{
    if (!recency) return;
    std::vector<std::pair<std::int64_t, std::int64_t>> keyed;
    keyed.reserve(list.size());
    for (auto p : list) keyed.emplace_back(recency(p), p);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (std::size_t k = 0; k < list.size(); ++k) list[k] = keyed[k].second;
}

PlanItem songItem(const Quiz& q, std::int64_t p)
{
    return PlanItem{.kind = PlanItem::Kind::song, .index = p, .key = q.songs[static_cast<std::size_t>(p)].key()};
}

// One build: the generator, the used songs and questions, and the round being filled.
class Build {
public:
    Build(const Quiz& quiz, const QString& code, const Planner::Recency& recency)
        : q(quiz), recency(recency), rng(code), used(quiz.songs.size(), false),
          difficultyMode(!quiz.songs.empty() && quiz.songs.front().d.has_value())
    {
    }

    std::vector<PlanRound> run(std::int64_t count)
    {
        if (q.themes.empty() || count <= 0) return {};

        // Theme order: the first theme stays first, a "mix" theme among the rest goes last.
        Positions rest;
        for (std::size_t k = 1; k < q.themes.size(); ++k) rest.push_back(static_cast<std::int64_t>(k));
        rest = rng.shuffle(std::move(rest));
        const auto mix = std::find_if(rest.begin(), rest.end(),
                                      [&](std::int64_t t) { return q.themes[static_cast<std::size_t>(t)].id == kMixTheme; });
        if (mix != rest.end()) std::rotate(mix, mix + 1, rest.end());
        Positions chosen{0};
        chosen.insert(chosen.end(), rest.begin(), rest.end());
        if (static_cast<std::size_t>(count) < chosen.size()) chosen.resize(static_cast<std::size_t>(count));

        Positions trivia;
        for (std::size_t k = 0; k < q.trivia.size(); ++k) trivia.push_back(static_cast<std::int64_t>(k));
        triviaOrder = rng.shuffle(std::move(trivia));

        pickList(q.crowd, crowdOrder, crowdSet);
        pickList(q.mel, melOrder, melSet);
        pickList(q.par, parOrder, parSet);

        std::vector<PlanRound> plan;
        plan.reserve(chosen.size());
        for (std::size_t number = 0; number < chosen.size(); ++number)
            plan.push_back(planRound(q.themes[static_cast<std::size_t>(chosen[number])], number));
        return plan;
    }

private:
    const Quiz& q;
    const Planner::Recency& recency;
    SeededRandom rng;
    std::vector<bool> used;
    bool difficultyMode;
    Positions triviaOrder;
    std::size_t triviaNext = 0;
    Positions crowdOrder, melOrder, parOrder;
    std::set<std::int64_t> crowdSet, melSet, parSet;
    Positions round;  // songs of the round being built

    bool valid(std::int64_t p) const { return inRange(p, q.songs.size()); }
    const Track& song(std::int64_t p) const { return q.songs[static_cast<std::size_t>(p)]; }
    bool available(std::int64_t p) const { return valid(p) && !used[static_cast<std::size_t>(p)] && !song(p).banned(); }
    bool ok(std::int64_t p) const { return available(p) && !contains(round, p); }
    bool low(std::int64_t p) const { return !song(p).d || *song(p).d <= 2; }
    bool easy(std::int64_t p) const { return song(p).easy.value_or(false); }

    void use(std::int64_t p)
    {
        round.push_back(p);
        used[static_cast<std::size_t>(p)] = true;
    }

    // The first position of the list that passes `pred` and is free for the round.
    template <class Pred>
    std::optional<std::int64_t> take(const Positions& list, Pred pred)
    {
        for (auto p : list)
            if (ok(p) && pred(p)) {
                use(p);
                return p;
            }
        return std::nullopt;
    }
    std::optional<std::int64_t> take(const Positions& list)
    {
        return take(list, [](std::int64_t) { return true; });
    }

    Positions availableOf(const Positions& list) const
    {
        Positions out;
        for (auto p : list)
            if (available(p)) out.push_back(p);
        return out;
    }

    void pickList(const std::optional<Positions>& list, Positions& order, std::set<std::int64_t>& set)
    {
        if (!list) return;
        order = rng.shuffle(*list);
        fresh(order, recency);
        set.insert(list->begin(), list->end());
    }

    PlanRound planRound(const Theme& theme, std::size_t number)
    {
        round.clear();
        if (theme.pairs)
            pairsRound(*theme.pairs);
        else if (theme.duel)
            duelRound(*theme.duel);
        else
            poolRound(theme, number);

        PlanRound r{.theme = theme.id, .name = theme.name, .sub = theme.sub};
        r.items.reserve(round.size() + 1);
        for (auto p : round) r.items.push_back(songItem(q, p));
        // Trivia positions are distinct, so the first unused one of the order is the next one.
        if (triviaNext < triviaOrder.size())
            r.items.push_back(PlanItem{.kind = PlanItem::Kind::question, .index = triviaOrder[triviaNext++]});
        return r;
    }

    void pairsRound(const std::vector<Positions>& all)
    {
        auto pairs = rng.shuffle(all);
        if (recency) {
            auto key = [&](const Positions& pair) {
                return pair.size() < 2 ? 0 : std::max(recency(pair[0]), recency(pair[1]));
            };
            std::stable_sort(pairs.begin(), pairs.end(),
                             [&](const Positions& x, const Positions& y) { return key(x) < key(y); });
        }
        std::size_t taken = 0;
        for (const auto& pair : pairs) {
            if (taken == 3) break;
            if (pair.size() < 2) continue;
            const auto a = pair[0], b = pair[1];
            // Checked against the songs taken so far, so overlapping pairs cannot repeat a song.
            if (a == b || !available(a) || !available(b)) continue;
            use(a);
            use(b);
            ++taken;
        }
    }

    void duelRound(const std::vector<Positions>& duel)
    {
        Positions sideA = availableOf(duel.size() > 0 ? duel[0] : Positions{});
        sideA = rng.shuffle(std::move(sideA));
        fresh(sideA, recency);
        Positions sideB = availableOf(duel.size() > 1 ? duel[1] : Positions{});
        sideB = rng.shuffle(std::move(sideB));
        fresh(sideB, recency);

        // Up to one song per difficulty, lowest first; a song on both sides goes to side A only.
        auto picks = [&](const Positions& side, const Positions& taken) {
            Positions out;
            for (std::int64_t d = 1; d <= 3; ++d)
                for (auto p : side)
                    if (song(p).d == d && !contains(taken, p)) {
                        out.push_back(p);
                        break;
                    }
            return out;
        };
        const Positions a = picks(sideA, {});
        const Positions b = picks(sideB, a);
        for (std::size_t k = 0; k < 3; ++k) {
            if (k < a.size()) use(a[k]);
            if (k < b.size()) use(b[k]);
        }
    }

    void poolRound(const Theme& theme, std::size_t number)
    {
        Positions work = availableOf(theme.pool.value_or(Positions{}));
        work = rng.shuffle(std::move(work));
        fresh(work, recency);
        work = unique(work);
        if (difficultyMode)
            difficultyPool(theme, number, work);
        else
            plainPool(number, work);
    }

    void difficultyPool(const Theme& theme, std::size_t number, const Positions& work)
    {
        Positions crowdPicks, others;
        for (int n = 0; n < 2; ++n) {
            auto t = take(work, [&](std::int64_t p) { return crowdSet.count(p) > 0; });
            if (!t) t = take(crowdOrder);
            if (t) crowdPicks.push_back(*t);
        }
        if (theme.id != kGermanTheme) {
            auto side = [&](const std::set<std::int64_t>& set, const Positions& order) {
                auto t = take(work, [&](std::int64_t p) { return set.count(p) > 0 && low(p); });
                if (!t) t = take(order, [&](std::int64_t p) { return low(p); });
                if (t) others.push_back(*t);
            };
            side(melSet, melOrder);
            side(parSet, parOrder);
        }
        std::optional<std::int64_t> hard;
        if (number >= 1)
            for (auto p : work)
                if (ok(p) && song(p).d == 3) {
                    hard = p;
                    break;
                }
        const std::size_t limit = hard ? kRoundSongs - 1 : kRoundSongs;
        while (round.size() < limit) {
            auto t = take(work, [&](std::int64_t p) { return low(p); });
            if (!t) t = take(work);
            if (!t) break;
            others.push_back(*t);
        }
        const bool hardTaken = hard && ok(*hard);
        if (hardTaken) used[static_cast<std::size_t>(*hard)] = true;

        others = rng.shuffle(std::move(others));
        round = crowdPicks;
        round.insert(round.end(), others.begin(), others.end());
        if (hardTaken) round.push_back(*hard);
    }

    void plainPool(std::size_t number, const Positions& work)
    {
        Positions list;
        if (number == 0) {
            for (auto p : work)
                if (easy(p)) list.push_back(p);
            for (auto p : work)
                if (!easy(p)) list.push_back(p);
        } else {
            Positions easyOnes, rest;
            for (auto p : work)
                (easy(p) && easyOnes.size() < 3 ? easyOnes : rest).push_back(p);
            Positions mixed;
            if (easyOnes.size() > 2) mixed.push_back(easyOnes[2]);
            const std::size_t head = std::min<std::size_t>(3, rest.size());
            mixed.insert(mixed.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(head));
            mixed = rng.shuffle(std::move(mixed));
            list.assign(easyOnes.begin(), easyOnes.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(2, easyOnes.size())));
            list.insert(list.end(), mixed.begin(), mixed.end());
            list.insert(list.end(), rest.begin() + static_cast<std::ptrdiff_t>(head), rest.end());
        }
        if (list.size() > kRoundSongs) list.resize(kRoundSongs);
        for (auto p : list) use(p);
    }
};

}  // namespace

namespace Planner {

std::vector<PlanRound> build(const Quiz& quiz, const QString& code, std::int64_t rounds, const Recency& recency)
{
    return Build(quiz, code, recency).run(rounds);
}

std::optional<PlanRound> party(const Quiz& quiz, const QString& code, const Recency& recency)
{
    if (!quiz.party) return std::nullopt;
    SeededRandom rng(code + QStringLiteral("-party"));
    Positions pool = rng.shuffle(quiz.party->pool);
    fresh(pool, recency);
    pool = unique(pool);
    PlanRound r{.theme = kPartyTheme, .name = quiz.party->name, .sub = quiz.party->sub};
    for (auto p : pool)
        if (inRange(p, quiz.songs.size()) && !quiz.songs[static_cast<std::size_t>(p)].banned())
            r.items.push_back(songItem(quiz, p));
    return r;
}

}  // namespace Planner

}  // namespace tw
