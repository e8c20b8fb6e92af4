#include "content/saved.h"

#include <exception>

#include <QFile>
#include <QStandardPaths>

namespace tw {

namespace {

// A broken part falls back to its default; the rest of the file still counts.
template <class T, class F>
void readPart(const json::Json& obj, const char* key, T& field, F&& decode)
{
    const json::Json* v = json::opt(obj, key);
    if (!v) return;
    try {
        field = decode(*v);
    } catch (const std::exception&) {
        field = T{};
    }
}

}  // namespace

Saved Saved::fromJson(const json::Json& v)
{
    const json::Json& obj = json::object(v, "saved state");
    Saved s;
    readPart(obj, "prefs", s.prefs, [](const json::Json& p) { return Prefs::fromJson(p); });
    readPart(obj, "memory", s.memory, [](const json::Json& p) { return PlayedMemory::fromJson(p); });
    readPart(obj, "game", s.game, [](const json::Json& p) { return std::optional(GameState::fromJson(p)); });
    readPart(obj, "resolved", s.resolved, [](const json::Json& p) {
        return json::textMap<QString>(p, [](const json::Json& id) { return json::toText(id, "catalogue id"); });
    });
    readPart(obj, "party", s.party, [](const json::Json& p) { return std::optional(PartyState::fromJson(p)); });
    return s;
}

json::Json Saved::toJson() const
{
    json::Json o = json::Json::object();
    o["prefs"] = prefs.toJson();
    o["memory"] = memory.toJson();
    if (game) o["game"] = game->toJson();
    o["resolved"] = json::textMapJson(resolved, [](const QString& id) { return json::fromText(id); });
    if (party) o["party"] = party->toJson();
    return o;
}

Saved Saved::decode(const QByteArray& bytes) { return fromJson(json::parse(bytes)); }

QByteArray Saved::encode() const { return json::dump(toJson()); }

Saved Saved::read(const std::optional<QString>& file)
{
    if (!file) return {};
    QFile f(*file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return {};
    f.close();
    try {
        return decode(bytes);
    } catch (const std::exception&) {
        // QFile::copy never replaces an existing file, so the first damaged copy is the one kept.
        QFile::copy(*file, damagedCopyPath(*file));
        return {};
    }
}

std::optional<QString> stateFileLocation()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) return std::nullopt;
    return base + QStringLiteral("/Tonwirbel/state.json");
}

QString damagedCopyPath(const QString& file) { return file + QStringLiteral(".defekt"); }

}  // namespace tw
