#include "content/track.h"

#include <QFile>

#include "content/hashing.h"

namespace tw {

using json::Json;

ContentError::ContentError(const QString& file, const QString& reason)
    : std::runtime_error((file + QStringLiteral(": ") + reason).toStdString()), m_file(file), m_reason(reason)
{
}

QString songKey(const QString& artist, const QString& title) { return artist + u'|' + title; }

// ---- Track ----

Track::Rel Track::Rel::fromJson(const Json& v)
{
    json::object(v, "related work");
    return Rel{json::text(v, "kind"), json::text(v, "a"), json::text(v, "t"), json::integer(v, "y")};
}

Json Track::Rel::toJson() const
{
    Json o = Json::object();
    o["kind"] = json::fromText(kind);
    o["a"] = json::fromText(a);
    o["t"] = json::fromText(t);
    o["y"] = y;
    return o;
}

std::optional<QString> Track::appleID() const
{
    if (!am) return std::nullopt;
    const qsizetype at = am->indexOf(QLatin1String("?i="));
    if (at < 0) return std::nullopt;
    const qsizetype start = at + 3;
    const QString& link = *am;
    qsizetype end = start;
    while (end < link.size()) {
        char32_t c = link[end].unicode();
        qsizetype width = 1;
        if (QChar::isHighSurrogate(c) && end + 1 < link.size() && link[end + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(link[end], link[end + 1]);
            width = 2;
        }
        if (!QChar::isNumber(c)) break;
        end += width;
    }
    if (end == start) return std::nullopt;
    return am->mid(start, end - start);
}

Track Track::fromJson(const Json& v)
{
    json::object(v, "song");
    Track s{json::text(v, "a"), json::text(v, "t"), json::integer(v, "y")};
    s.easy = json::optFlag(v, "easy");
    s.d = json::optInteger(v, "d");
    s.am = json::optText(v, "am");
    s.al = json::optText(v, "al");
    s.c = json::optText(v, "c");
    s.x = json::optInteger(v, "x");
    if (const Json* rel = json::opt(v, "rel")) s.rel = Rel::fromJson(*rel);
    s.note = json::optText(v, "note");
    return s;
}

Json Track::toJson() const
{
    Json o = Json::object();
    o["a"] = json::fromText(a);
    o["t"] = json::fromText(t);
    o["y"] = y;
    json::putOpt(o, "easy", easy);
    json::putOpt(o, "d", d);
    json::putOpt(o, "am", am);
    json::putOpt(o, "al", al);
    json::putOpt(o, "c", c);
    json::putOpt(o, "x", x);
    if (rel) o["rel"] = rel->toJson();
    json::putOpt(o, "note", note);
    return o;
}

// ---- Trivia, Theme, Party ----

Trivia Trivia::fromJson(const Json& v)
{
    json::object(v, "trivia question");
    return Trivia{json::text(v, "q"), json::text(v, "a")};
}

Json Trivia::toJson() const
{
    Json o = Json::object();
    o["q"] = json::fromText(q);
    o["a"] = json::fromText(a);
    return o;
}

namespace {

std::vector<std::vector<std::int64_t>> intLists(const Json& v)
{
    return json::list<std::vector<std::int64_t>>(v, [](const Json& e) { return json::integers(e); });
}

Json intsJson(const std::vector<std::int64_t>& v)
{
    Json a = Json::array();
    for (auto n : v) a.push_back(n);
    return a;
}

Json intListsJson(const std::vector<std::vector<std::int64_t>>& v)
{
    Json a = Json::array();
    for (const auto& inner : v) a.push_back(intsJson(inner));
    return a;
}

std::optional<std::vector<std::int64_t>> optInts(const Json& obj, const char* key)
{
    const Json* v = json::opt(obj, key);
    if (!v) return std::nullopt;
    return json::integers(*v);
}

// Reads every element of an array, naming the failing one in the error.
template <class T>
std::vector<T> elements(const Json& obj, const char* key)
{
    const Json& v = json::req(obj, key);
    if (!v.is_array()) throw json::DecodeError(std::string(key) + ": expected an array");
    std::vector<T> out;
    out.reserve(v.size());
    for (std::size_t n = 0; n < v.size(); ++n) {
        try {
            out.push_back(T::fromJson(v[n]));
        } catch (const json::DecodeError& e) {
            throw json::DecodeError(std::string(key) + "[" + std::to_string(n) + "]: " + e.what());
        }
    }
    return out;
}

}  // namespace

Theme Theme::fromJson(const Json& v)
{
    json::object(v, "theme");
    Theme th{json::text(v, "id"), json::text(v, "name"), json::text(v, "sub")};
    th.pool = optInts(v, "pool");
    if (const Json* p = json::opt(v, "pairs")) th.pairs = intLists(*p);
    if (const Json* d = json::opt(v, "duel")) th.duel = intLists(*d);
    return th;
}

Json Theme::toJson() const
{
    Json o = Json::object();
    o["id"] = json::fromText(id);
    o["name"] = json::fromText(name);
    o["sub"] = json::fromText(sub);
    if (pool) o["pool"] = intsJson(*pool);
    if (pairs) o["pairs"] = intListsJson(*pairs);
    if (duel) o["duel"] = intListsJson(*duel);
    return o;
}

Party Party::fromJson(const Json& v)
{
    json::object(v, "party round");
    return Party{json::text(v, "name"), json::text(v, "sub"), json::integers(json::req(v, "pool"))};
}

Json Party::toJson() const
{
    Json o = Json::object();
    o["name"] = json::fromText(name);
    o["sub"] = json::fromText(sub);
    o["pool"] = intsJson(pool);
    return o;
}

// ---- Quiz ----

namespace {

void checkIndices(const std::vector<std::int64_t>& list, std::size_t songs, const std::string& where)
{
    for (auto n : list)
        if (n < 0 || static_cast<std::size_t>(n) >= songs)
            throw json::DecodeError(where + ": song index " + std::to_string(n) + " outside the songs");
}

void checkQuiz(const Quiz& q)
{
    const std::size_t n = q.songs.size();
    for (const auto& th : q.themes) {
        const std::string where = "theme " + th.id.toStdString();
        if (th.pool) checkIndices(*th.pool, n, where + " pool");
        if (th.pairs)
            for (const auto& pair : *th.pairs) {
                if (pair.size() != 2) throw json::DecodeError(where + ": a pair without two songs");
                checkIndices(pair, n, where + " pairs");
            }
        if (th.duel) {
            if (th.duel->size() != 2) throw json::DecodeError(where + ": a duel without two sides");
            for (const auto& side : *th.duel) checkIndices(side, n, where + " duel");
        }
    }
    if (q.crowd) checkIndices(*q.crowd, n, "crowd");
    if (q.mel) checkIndices(*q.mel, n, "mel");
    if (q.par) checkIndices(*q.par, n, "par");
    if (q.party) checkIndices(q.party->pool, n, "party pool");
}

}  // namespace

Quiz Quiz::fromJson(const Json& v)
{
    json::object(v, "quiz");
    Quiz q;
    q.id = json::text(v, "id");
    q.songs = elements<Track>(v, "songs");
    q.trivia = elements<Trivia>(v, "trivia");
    q.themes = elements<Theme>(v, "themes");
    q.artistLabel = json::text(v, "artistLabel");
    q.yearTol = json::integer(v, "yearTol");
    q.maxPlayers = json::integer(v, "maxPlayers");
    q.defaultNames = json::texts(json::req(v, "defaultNames"));
    q.crowd = optInts(v, "crowd");
    q.mel = optInts(v, "mel");
    q.par = optInts(v, "par");
    if (const Json* p = json::opt(v, "party")) q.party = Party::fromJson(*p);
    checkQuiz(q);
    return q;
}

Json Quiz::toJson() const
{
    Json o = Json::object();
    o["id"] = json::fromText(id);
    Json s = Json::array();
    for (const auto& t : songs) s.push_back(t.toJson());
    o["songs"] = std::move(s);
    Json tr = Json::array();
    for (const auto& t : trivia) tr.push_back(t.toJson());
    o["trivia"] = std::move(tr);
    Json th = Json::array();
    for (const auto& t : themes) th.push_back(t.toJson());
    o["themes"] = std::move(th);
    o["artistLabel"] = json::fromText(artistLabel);
    o["yearTol"] = yearTol;
    o["maxPlayers"] = maxPlayers;
    o["defaultNames"] = json::textsJson(defaultNames);
    if (crowd) o["crowd"] = intsJson(*crowd);
    if (mel) o["mel"] = intsJson(*mel);
    if (par) o["par"] = intsJson(*par);
    if (party) o["party"] = party->toJson();
    return o;
}

Json readJsonFile(const QString& path)
{
    QFile f(path);
    if (!f.exists()) throw ContentError(path, QStringLiteral("file not found"));
    if (!f.open(QIODevice::ReadOnly)) throw ContentError(path, QStringLiteral("cannot read: ") + f.errorString());
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) throw ContentError(path, QStringLiteral("cannot read: ") + f.errorString());
    try {
        return json::parse(bytes);
    } catch (const json::DecodeError& e) {
        throw ContentError(path, QString::fromUtf8(e.what()));
    }
}

Quiz Quiz::load(const QString& name, const QString& folder)
{
    const QString path = folder + u'/' + name + QStringLiteral(".json");
    bool known = false;
    for (const char* n : kQuizNames) known = known || name == QLatin1String(n);
    if (!known) throw ContentError(path, QStringLiteral("not a quiz of this program"));
    const Json v = readJsonFile(path);
    try {
        return fromJson(v);
    } catch (const json::DecodeError& e) {
        throw ContentError(path, QString::fromUtf8(e.what()));
    }
}

// ---- side files ----

std::map<QString, QString> appleIdsFromJson(const Json& v)
{
    return json::textMap<QString>(v, [](const Json& e) { return json::toText(e, "catalogue id"); });
}

std::set<QString> unavailableFromJson(const Json& v)
{
    const auto keys = json::texts(v);
    return std::set<QString>(keys.begin(), keys.end());
}

namespace {
template <class T, class F>
T loadOrEmpty(const QString& path, F&& decode)
{
    try {
        return decode(readJsonFile(path));
    } catch (const ContentError&) {
    } catch (const json::DecodeError&) {
    }
    return T{};
}
}  // namespace

std::map<QString, QString> loadAppleIds(const QString& folder)
{
    return loadOrEmpty<std::map<QString, QString>>(folder + QStringLiteral("/apple-ids.json"), appleIdsFromJson);
}

std::set<QString> loadUnavailable(const QString& folder)
{
    return loadOrEmpty<std::set<QString>>(folder + QStringLiteral("/unavailable.json"), unavailableFromJson);
}

// ---- hashing ----

size_t qHash(const Track::Rel& r, size_t seed)
{
    hashing::mix(seed, r.kind);
    hashing::mix(seed, r.a);
    hashing::mix(seed, r.t);
    hashing::mix(seed, r.y);
    return seed;
}

size_t qHash(const Track& t, size_t seed)
{
    using hashing::mix;
    mix(seed, t.a);
    mix(seed, t.t);
    mix(seed, t.y);
    mix(seed, t.easy);
    mix(seed, t.d);
    mix(seed, t.am);
    mix(seed, t.al);
    mix(seed, t.c);
    mix(seed, t.x);
    mix(seed, t.rel.has_value());
    if (t.rel) seed = qHash(*t.rel, seed);
    mix(seed, t.note);
    return seed;
}

size_t qHash(const Trivia& t, size_t seed)
{
    hashing::mix(seed, t.q);
    hashing::mix(seed, t.a);
    return seed;
}

}  // namespace tw
