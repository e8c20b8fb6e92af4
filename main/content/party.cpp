#include "content/party.h"

#include "content/hashing.h"

namespace tw {

using json::Json;

PartyTrack PartyTrack::fromJson(const Json& v)
{
    json::object(v, "party song");
    PartyTrack s{json::text(v, "a"),    json::text(v, "t"),    json::integer(v, "y"), json::text(v, "id"),
                 json::real(v, "dur"), json::real(v, "from"), json::real(v, "to")};
    s.film = json::optText(v, "film");
    return s;
}

Json PartyTrack::toJson() const
{
    Json o = Json::object();
    o["a"] = json::fromText(a);
    o["t"] = json::fromText(t);
    o["y"] = y;
    o["id"] = json::fromText(id);
    o["dur"] = dur;
    o["from"] = from;
    o["to"] = to;
    json::putOpt(o, "film", film);
    return o;
}

PartyQuestion PartyQuestion::fromJson(const Json& v)
{
    json::object(v, "party question");
    return PartyQuestion{json::text(v, "q"), json::text(v, "a"), json::texts(json::req(v, "ok"))};
}

Json PartyQuestion::toJson() const
{
    Json o = Json::object();
    o["q"] = json::fromText(q);
    o["a"] = json::fromText(a);
    o["ok"] = json::textsJson(ok);
    return o;
}

PartyState::Song PartyState::Song::fromJson(const Json& v)
{
    json::object(v, "party entry");
    Song s;
    s.key = json::text(v, "key");
    s.winner = json::optInteger(v, "winner");
    s.year = json::flag(v, "year");
    s.karaoke = json::flag(v, "karaoke");
    s.solved = json::flag(v, "solved");
    return s;
}

Json PartyState::Song::toJson() const
{
    Json o = Json::object();
    o["key"] = json::fromText(key);
    json::putOpt(o, "winner", winner);
    o["year"] = year;
    o["karaoke"] = karaoke;
    o["solved"] = solved;
    return o;
}

std::vector<std::int64_t> PartyState::scores() const
{
    std::vector<std::int64_t> points(groups.size(), 0);
    for (const auto& s : songs) {
        if (!s.winner || *s.winner < 0 || static_cast<std::size_t>(*s.winner) >= groups.size()) continue;
        auto& p = points[static_cast<std::size_t>(*s.winner)];
        p += 1 + (s.year ? 1 : 0) + (s.karaoke ? 1 : 0);
    }
    return points;
}

PartyState PartyState::fromJson(const Json& v)
{
    json::object(v, "party");
    PartyState p;
    p.groups = json::texts(json::req(v, "groups"));
    p.songs = json::list<Song>(v, "songs", [](const Json& e) { return Song::fromJson(e); });
    p.i = json::integer(v, "i");
    p.finished = json::flag(v, "finished");
    return p;
}

Json PartyState::toJson() const
{
    Json o = Json::object();
    o["groups"] = json::textsJson(groups);
    Json a = Json::array();
    for (const auto& s : songs) a.push_back(s.toJson());
    o["songs"] = std::move(a);
    o["i"] = i;
    o["finished"] = finished;
    return o;
}

std::vector<PartyTrack> partySongsFromJson(const Json& v)
{
    return json::list<PartyTrack>(v, [](const Json& e) { return PartyTrack::fromJson(e); });
}

std::vector<PartyQuestion> partyQuestionsFromJson(const Json& v)
{
    return json::list<PartyQuestion>(v, [](const Json& e) { return PartyQuestion::fromJson(e); });
}

namespace {
template <class T, class F>
std::vector<T> loadOrEmpty(const QString& path, F&& decode)
{
    try {
        return decode(readJsonFile(path));
    } catch (const ContentError&) {
    } catch (const json::DecodeError&) {
    }
    return {};
}
}  // namespace

std::vector<PartyTrack> loadPartySongs(const QString& folder)
{
    return loadOrEmpty<PartyTrack>(folder + QStringLiteral("/party.json"), partySongsFromJson);
}

std::vector<PartyQuestion> loadPartyQuestions(const QString& folder)
{
    return loadOrEmpty<PartyQuestion>(folder + QStringLiteral("/fragen.json"), partyQuestionsFromJson);
}

size_t qHash(const PartyTrack& t, size_t seed)
{
    using hashing::mix;
    mix(seed, t.a);
    mix(seed, t.t);
    mix(seed, t.y);
    mix(seed, t.id);
    mix(seed, t.dur);
    mix(seed, t.from);
    mix(seed, t.to);
    mix(seed, t.film);
    return seed;
}

size_t qHash(const PartyQuestion& q, size_t seed)
{
    hashing::mix(seed, q.q);
    hashing::mix(seed, q.a);
    hashing::mix(seed, q.ok);
    return seed;
}

}  // namespace tw
