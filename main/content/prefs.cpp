#include "content/prefs.h"

namespace tw {

using json::Json;

namespace {

std::map<QString, double> reals(const Json& v)
{
    return json::textMap<double>(v, [](const Json& e) { return json::toReal(e); });
}

Json realsJson(const std::map<QString, double>& m)
{
    return json::textMapJson(m, [](double d) { return Json(d); });
}

}  // namespace

Prefs Prefs::fromJson(const Json& v)
{
    json::object(v, "preferences");
    Prefs p;
    p.quiz = json::text(v, "quiz");
    p.mode = hostMode::fromJson(json::req(v, "mode"));
    p.length = gameLength::fromJson(json::req(v, "length"));
    p.useBeamer = json::flag(v, "useBeamer");
    p.names = json::textMap<std::vector<QString>>(json::req(v, "names"), [](const Json& e) { return json::texts(e); });
    p.listen = json::optFlag(v, "listen");
    p.listenTitle = json::optFlag(v, "listenTitle");
    if (const Json* g = json::opt(v, "partyGroups")) p.partyGroups = json::texts(*g);
    p.buzzerKey = json::optInteger(v, "buzzerKey");
    if (const Json* c = json::opt(v, "chorusShift")) p.chorusShift = reals(*c);
    p.lyrics = json::optFlag(v, "lyrics");
    p.partyTyping = json::optFlag(v, "partyTyping");
    if (const Json* l = json::opt(v, "lyricOffset")) p.lyricOffset = reals(*l);
    p.lyricOffsetAll = json::optReal(v, "lyricOffsetAll");
    if (const Json* pp = json::opt(v, "partyPlayed"))
        p.partyPlayed = json::textMap<std::int64_t>(*pp, [](const Json& e) { return json::toInt(e); });
    p.cacheCleared = json::optFlag(v, "cacheCleared");
    return p;
}

Json Prefs::toJson() const
{
    Json o = Json::object();
    o["quiz"] = json::fromText(quiz);
    o["mode"] = hostMode::toJson(mode);
    o["length"] = gameLength::toJson(length);
    o["useBeamer"] = useBeamer;
    o["names"] = json::textMapJson(names, [](const std::vector<QString>& n) { return json::textsJson(n); });
    json::putOpt(o, "listen", listen);
    json::putOpt(o, "listenTitle", listenTitle);
    if (partyGroups) o["partyGroups"] = json::textsJson(*partyGroups);
    json::putOpt(o, "buzzerKey", buzzerKey);
    if (chorusShift) o["chorusShift"] = realsJson(*chorusShift);
    json::putOpt(o, "lyrics", lyrics);
    json::putOpt(o, "partyTyping", partyTyping);
    if (lyricOffset) o["lyricOffset"] = realsJson(*lyricOffset);
    json::putOpt(o, "lyricOffsetAll", lyricOffsetAll);
    if (partyPlayed) o["partyPlayed"] = json::textMapJson(*partyPlayed, [](std::int64_t n) { return Json(n); });
    json::putOpt(o, "cacheCleared", cacheCleared);
    return o;
}

}  // namespace tw
