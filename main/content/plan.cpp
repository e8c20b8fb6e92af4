#include "content/plan.h"

#include "content/hashing.h"
#include "content/track.h"

namespace tw {

using json::Json;

namespace {

const json::EnumNames<GameLength>& lengthNames()
{
    static const json::EnumNames<GameLength> n{
        {{"pint", GameLength::pint}, {"evening", GameLength::evening}, {"night", GameLength::night}}};
    return n;
}

const json::EnumNames<HostMode>& modeNames()
{
    static const json::EnumNames<HostMode> n{{{"play", HostMode::play}, {"referee", HostMode::referee}}};
    return n;
}

const json::EnumNames<PlanItem::Kind>& kindNames()
{
    static const json::EnumNames<PlanItem::Kind> n{
        {{"song", PlanItem::Kind::song}, {"question", PlanItem::Kind::question}}};
    return n;
}

template <class E>
std::optional<E> byName(const json::EnumNames<E>& names, const QString& text)
{
    for (const auto& [n, e] : names.names)
        if (text == QLatin1String(n)) return e;
    return std::nullopt;
}

}  // namespace

namespace gameLength {

const std::array<GameLength, 3>& allCases()
{
    static const std::array<GameLength, 3> all{GameLength::pint, GameLength::evening, GameLength::night};
    return all;
}

QString id(GameLength l) { return lengthNames().name(l); }

QString title(GameLength l)
{
    // Looked up from the stored text, as the setup screen does.
    static const std::map<QString, QString> titles{{QStringLiteral("pint"), QStringLiteral("Ein Pint")},
                                                   {QStringLiteral("evening"), QStringLiteral("Ein Abend")},
                                                   {QStringLiteral("night"), QStringLiteral("Lange Nacht")}};
    return titles.at(id(l));
}

QString detail(GameLength l)
{
    switch (l) {
    case GameLength::pint: return QStringLiteral("3 Runden");
    case GameLength::evening: return QStringLiteral("5 Runden");
    case GameLength::night: return QStringLiteral("alle Runden");
    }
    return {};
}

QString digit(GameLength l) { return QString::number(static_cast<int>(l) + 1); }

std::int64_t rounds(GameLength l, const Quiz& quiz)
{
    switch (l) {
    case GameLength::pint: return 3;
    case GameLength::evening: return 5;
    case GameLength::night: return static_cast<std::int64_t>(quiz.themes.size());
    }
    return 0;
}

std::optional<GameLength> fromId(const QString& text) { return byName(lengthNames(), text); }
GameLength fromJson(const Json& v) { return lengthNames().read(v); }
Json toJson(GameLength l) { return lengthNames().write(l); }

}  // namespace gameLength

namespace hostMode {

const std::array<HostMode, 2>& allCases()
{
    static const std::array<HostMode, 2> all{HostMode::play, HostMode::referee};
    return all;
}

QString id(HostMode m) { return modeNames().name(m); }
std::optional<HostMode> fromId(const QString& text) { return byName(modeNames(), text); }
HostMode fromJson(const Json& v) { return modeNames().read(v); }
Json toJson(HostMode m) { return modeNames().write(m); }

}  // namespace hostMode

namespace planItemKind {
QString id(PlanItem::Kind k) { return kindNames().name(k); }
std::optional<PlanItem::Kind> fromId(const QString& text) { return byName(kindNames(), text); }
}  // namespace planItemKind

PlanItem PlanItem::fromJson(const Json& v)
{
    json::object(v, "plan item");
    return PlanItem{json::uuid(v, "id"), kindNames().read(json::req(v, "kind")), json::integer(v, "index"),
                    json::optText(v, "key")};
}

Json PlanItem::toJson() const
{
    Json o = Json::object();
    o["id"] = json::fromUuid(id);
    o["kind"] = kindNames().write(kind);
    o["index"] = index;
    json::putOpt(o, "key", key);
    return o;
}

std::int64_t PlanRound::songCount() const
{
    std::int64_t n = 0;
    for (const auto& it : items) n += it.isSong() ? 1 : 0;
    return n;
}

PlanRound PlanRound::fromJson(const Json& v)
{
    json::object(v, "plan round");
    return PlanRound{json::uuid(v, "id"), json::text(v, "theme"), json::text(v, "name"), json::text(v, "sub"),
                     json::list<PlanItem>(v, "items", [](const Json& e) { return PlanItem::fromJson(e); })};
}

Json PlanRound::toJson() const
{
    Json o = Json::object();
    o["id"] = json::fromUuid(id);
    o["theme"] = json::fromText(theme);
    o["name"] = json::fromText(name);
    o["sub"] = json::fromText(sub);
    Json a = Json::array();
    for (const auto& it : items) a.push_back(it.toJson());
    o["items"] = std::move(a);
    return o;
}

size_t qHash(const PlanItem& item, size_t seed)
{
    hashing::mix(seed, item.id);
    hashing::mix(seed, static_cast<int>(item.kind));
    hashing::mix(seed, item.index);
    hashing::mix(seed, item.key);
    return seed;
}

}  // namespace tw
