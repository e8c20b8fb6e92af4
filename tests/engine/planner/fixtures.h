#pragma once
// Small quizzes and plans built in code for the planner and move tests.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <vector>

#include <QString>

#include "content/gamestate.h"
#include "content/plan.h"
#include "content/track.h"
#include "engine/logic/unseededrandom.h"

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace tw::test {

using Positions = std::vector<std::int64_t>;

struct SongSpec {
    std::optional<std::int64_t> d;
    std::optional<bool> easy;
    bool banned = false;
};

inline Track makeSong(int n, const SongSpec& s = {})
{
    Track t{.a = QStringLiteral("Artist %1").arg(n), .t = QStringLiteral("Title %1").arg(n), .y = 1960 + n};
    t.d = s.d;
    t.easy = s.easy;
    if (s.banned) t.x = 1;
    return t;
}

inline Quiz baseQuiz(int songs, int trivia)
{
    Quiz q;
    q.id = QStringLiteral("test");
    for (int n = 0; n < songs; ++n) q.songs.push_back(makeSong(n));
    for (int n = 0; n < trivia; ++n) q.trivia.push_back(Trivia{QStringLiteral("Frage %1").arg(n), QStringLiteral("Antwort %1").arg(n)});
    q.artistLabel = QStringLiteral("Interpret");
    q.yearTol = 2;
    q.maxPlayers = 8;
    return q;
}

inline Positions range(std::int64_t from, std::int64_t to)  // [from, to)
{
    Positions out;
    for (auto p = from; p < to; ++p) out.push_back(p);
    return out;
}

inline Theme poolTheme(const QString& id, Positions pool)
{
    return Theme{.id = id, .name = QStringLiteral("Runde ") + id, .sub = QStringLiteral("Unter ") + id, .pool = std::move(pool)};
}

// Song positions of a round (questions left out).
inline Positions songsOf(const PlanRound& r)
{
    Positions out;
    for (const auto& it : r.items)
        if (it.isSong()) out.push_back(it.index);
    return out;
}

inline Positions songsOf(const std::vector<PlanRound>& plan)
{
    Positions out;
    for (const auto& r : plan)
        for (auto p : songsOf(r)) out.push_back(p);
    return out;
}

// What a plan is without its ids: per round the theme and the (kind, index) of every item.
inline std::vector<std::pair<QString, std::vector<std::pair<int, std::int64_t>>>> shape(const std::vector<PlanRound>& plan)
{
    std::vector<std::pair<QString, std::vector<std::pair<int, std::int64_t>>>> out;
    for (const auto& r : plan) {
        std::vector<std::pair<int, std::int64_t>> items;
        for (const auto& it : r.items) items.emplace_back(static_cast<int>(it.kind), it.index);
        out.emplace_back(r.theme, std::move(items));
    }
    return out;
}

inline PlanItem songItem(const Quiz& q, std::int64_t n)
{
    return PlanItem{.kind = PlanItem::Kind::song, .index = n, .key = q.songs[static_cast<std::size_t>(n)].key()};
}
inline PlanItem questionItem(std::int64_t n) { return PlanItem{.kind = PlanItem::Kind::question, .index = n}; }
inline PlanRound planRound(const QString& theme, std::vector<PlanItem> items)
{
    return PlanRound{.theme = theme, .name = QStringLiteral("Runde ") + theme, .sub = QString(), .items = std::move(items)};
}

// An unseeded source that replays fixed values, then repeats the last one; counts its draws.
struct Replay {
    std::vector<std::uint32_t> values;
    std::shared_ptr<std::size_t> draws = std::make_shared<std::size_t>(0);

    UnseededRandom source() const
    {
        return [values = values, draws = draws]() {
            const std::size_t k = std::min(*draws, values.size() - 1);
            ++*draws;
            return values[k];
        };
    }
};

// A reproducible stand-in for the platform source.
inline UnseededRandom seededSource(std::uint32_t seed)
{
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

}  // namespace tw::test
