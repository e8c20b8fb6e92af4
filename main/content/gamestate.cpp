#include "content/gamestate.h"

#include <algorithm>

namespace tw {

using json::Json;

namespace {

const json::EnumNames<Phase>& phaseNames()
{
    static const json::EnumNames<Phase> n{{{"round", Phase::round},
                                           {"song", Phase::song},
                                           {"reveal", Phase::reveal},
                                           {"standings", Phase::standings},
                                           {"final", Phase::final}}};
    return n;
}

bool inRange(std::int64_t n, std::size_t size) { return n >= 0 && static_cast<std::size_t>(n) < size; }

GameState::RowSet rowSet(const Json& v)
{
    const auto ids = json::texts(v);
    return GameState::RowSet(ids.begin(), ids.end());
}

Json rowSetJson(const GameState::RowSet& s)
{
    Json a = Json::array();
    for (const auto& id : s) a.push_back(json::fromText(id));
    return a;
}

}  // namespace

namespace gamePhase {
QString id(Phase p) { return phaseNames().name(p); }
std::optional<Phase> fromId(const QString& text)
{
    for (const auto& [n, e] : phaseNames().names)
        if (text == QLatin1String(n)) return e;
    return std::nullopt;
}
Phase fromJson(const Json& v) { return phaseNames().read(v); }
Json toJson(Phase p) { return phaseNames().write(p); }
}  // namespace gamePhase

std::optional<PlanRound> GameState::round() const
{
    if (!inRange(r, plan.size())) return std::nullopt;
    return plan[static_cast<std::size_t>(r)];
}

std::optional<PlanItem> GameState::item() const
{
    if (!inRange(r, plan.size())) return std::nullopt;
    const auto& items = plan[static_cast<std::size_t>(r)].items;
    if (!inRange(i, items.size())) return std::nullopt;
    return items[static_cast<std::size_t>(i)];
}

std::vector<Row> GameState::rows(const PlanItem& item, const Quiz& quiz)
{
    if (item.kind == PlanItem::Kind::question) {
        if (!inRange(item.index, quiz.trivia.size())) return {};
        const Trivia& q = quiz.trivia[static_cast<std::size_t>(item.index)];
        return {Row{QStringLiteral("q"), QStringLiteral("Antwort"), q.a, 2, false}};
    }
    if (!inRange(item.index, quiz.songs.size())) return {};
    const Track& s = quiz.songs[static_cast<std::size_t>(item.index)];
    return {
        Row{QStringLiteral("t"), QStringLiteral("Titel"), s.t, 1, false},
        Row{QStringLiteral("a"), quiz.artistLabel, s.a, 1, false},
        Row{QStringLiteral("y"), QStringLiteral("Jahr ±") + QString::number(quiz.yearTol), QString::number(s.y), 1,
            false},
        Row{QStringLiteral("sing"), QStringLiteral("Mitgesungen"), QString(), 1, true},
    };
}

std::vector<Row> GameState::currentRows(const Quiz& quiz) const
{
    const auto cur = item();
    return cur ? rows(*cur, quiz) : std::vector<Row>{};
}

std::vector<std::int64_t> GameState::who(const PlanItem& item, const QString& rowId) const
{
    const auto it = marks.find(item.id);
    if (it == marks.end()) return {};
    const auto row = it->second.find(rowId);
    return row == it->second.end() ? std::vector<std::int64_t>{} : row->second;
}

bool GameState::isSolved(const PlanItem& item, const QString& rowId) const
{
    if (!solved) return false;
    const auto it = solved->find(item.id);
    return it != solved->end() && it->second.count(rowId) > 0;
}

void GameState::solve(const Row& row)
{
    const auto cur = item();
    if (!cur) return;
    if (!solved) solved.emplace();
    (*solved)[cur->id].insert(row.id);
}

void GameState::toggle(std::int64_t seat, const Row& row)
{
    const auto cur = item();
    if (!cur) return;
    auto list = who(*cur, row.id);
    if (std::find(list.begin(), list.end(), seat) != list.end())
        list.erase(std::remove(list.begin(), list.end(), seat), list.end());
    else if (row.multi)
        list.push_back(seat);
    else
        list = {seat};
    marks[cur->id][row.id] = std::move(list);
}

std::vector<std::int64_t> GameState::scores() const
{
    std::vector<std::int64_t> points(players.size(), 0);
    std::set<QUuid> questions;
    for (const auto& rd : plan)
        for (const auto& it : rd.items)
            if (it.kind == PlanItem::Kind::question) questions.insert(it.id);
    const auto cur = item();
    const bool running = mode == HostMode::play && phase == Phase::song;
    for (const auto& [id, rowsOfItem] : marks) {
        const std::int64_t worth = questions.count(id) ? 2 : 1;
        for (const auto& [rowId, seats] : rowsOfItem) {
            // While a song runs in play mode, marks count only for rows already answered right.
            if (running && cur && cur->id == id && !isSolved(*cur, rowId)) continue;
            for (auto p : seats)
                if (inRange(p, players.size())) points[static_cast<std::size_t>(p)] += worth;
        }
    }
    return points;
}

bool GameState::answerVisible(const Row& row) const
{
    if (phase == Phase::reveal) return true;
    const auto cur = item();
    if (cur && isSolved(*cur, row.id)) return true;
    if (mode != HostMode::referee || row.multi) return false;
    return cur && !who(*cur, row.id).empty();
}

std::int64_t GameState::songNumber() const
{
    if (!inRange(r, plan.size())) return 0;
    const PlanRound& rd = plan[static_cast<std::size_t>(r)];
    // Without a current item (a round with no items) count up to the round's last item.
    const std::int64_t last = std::max<std::int64_t>(-1, std::min<std::int64_t>(i, static_cast<std::int64_t>(rd.items.size()) - 1));
    if (rd.isParty()) return last + 1;
    std::int64_t n = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(r); ++k)
        if (!plan[k].isParty()) n += plan[k].songCount();
    for (std::int64_t k = 0; k <= last; ++k)
        if (rd.items[static_cast<std::size_t>(k)].isSong()) ++n;
    return n;
}

std::int64_t GameState::totalSongs() const
{
    if (inRange(r, plan.size()) && plan[static_cast<std::size_t>(r)].isParty())
        return plan[static_cast<std::size_t>(r)].songCount();
    std::int64_t n = 0;
    for (const auto& rd : plan)
        if (!rd.isParty()) n += rd.songCount();
    return n;
}

GameState GameState::fromJson(const Json& v)
{
    json::object(v, "game");
    GameState g;
    g.quiz = json::text(v, "quiz");
    g.code = json::text(v, "code");
    g.players = json::texts(json::req(v, "players"));
    g.mode = hostMode::fromJson(json::req(v, "mode"));
    g.plan = json::list<PlanRound>(v, "plan", [](const Json& e) { return PlanRound::fromJson(e); });
    g.r = json::integer(v, "r");
    g.i = json::integer(v, "i");
    g.phase = gamePhase::fromJson(json::req(v, "phase"));
    g.partyOnly = json::flag(v, "partyOnly");
    g.marks = json::idMap<Marks>(json::req(v, "marks"), [](const Json& e) {
        return json::textMap<std::vector<std::int64_t>>(e, [](const Json& seats) { return json::integers(seats); });
    });
    g.hints = json::idMap<RowSet>(json::req(v, "hints"), rowSet);
    if (const Json* s = json::opt(v, "solved")) g.solved = json::idMap<RowSet>(*s, rowSet);
    return g;
}

Json GameState::toJson() const
{
    Json o = Json::object();
    o["quiz"] = json::fromText(quiz);
    o["code"] = json::fromText(code);
    o["players"] = json::textsJson(players);
    o["mode"] = hostMode::toJson(mode);
    Json p = Json::array();
    for (const auto& rd : plan) p.push_back(rd.toJson());
    o["plan"] = std::move(p);
    o["r"] = r;
    o["i"] = i;
    o["phase"] = gamePhase::toJson(phase);
    o["partyOnly"] = partyOnly;
    o["marks"] = json::idMapJson(marks, [](const Marks& m) {
        return json::textMapJson(m, [](const std::vector<std::int64_t>& seats) {
            Json a = Json::array();
            for (auto s : seats) a.push_back(s);
            return a;
        });
    });
    o["hints"] = json::idMapJson(hints, rowSetJson);
    if (solved) o["solved"] = json::idMapJson(*solved, rowSetJson);
    return o;
}

}  // namespace tw
