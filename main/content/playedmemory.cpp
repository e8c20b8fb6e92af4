#include "content/playedmemory.h"

#include <memory>

namespace tw {

using json::Json;

std::function<std::int64_t(std::int64_t)> PlayedMemory::recency(const Quiz& quiz) const
{
    auto games = std::make_shared<std::vector<std::int64_t>>();
    games->reserve(quiz.songs.size());
    for (const auto& s : quiz.songs) {
        const auto it = last.find(s.key());
        games->push_back(it == last.end() ? 0 : it->second);
    }
    return [games](std::int64_t position) -> std::int64_t {
        if (position < 0 || static_cast<std::size_t>(position) >= games->size()) return 0;
        return (*games)[static_cast<std::size_t>(position)];
    };
}

PlayedMemory PlayedMemory::fromJson(const Json& v)
{
    json::object(v, "played-songs memory");
    PlayedMemory m;
    m.game = json::integer(v, "game");
    m.last = json::textMap<std::int64_t>(json::req(v, "last"), [](const Json& e) { return json::toInt(e); });
    return m;
}

Json PlayedMemory::toJson() const
{
    Json o = Json::object();
    o["game"] = game;
    o["last"] = json::textMapJson(last, [](std::int64_t n) { return Json(n); });
    return o;
}

}  // namespace tw
