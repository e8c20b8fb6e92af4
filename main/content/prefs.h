#pragma once
// The user's settings, kept in the saved state. Absent optional fields mean "not set": each
// reader applies its own default.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include <QString>

#include "content/plan.h"
#include "core/json.h"

namespace tw {

struct Prefs {
    QString quiz = QStringLiteral("generations");
    HostMode mode = HostMode::play;
    GameLength length = GameLength::evening;
    bool useBeamer = true;
    std::map<QString, std::vector<QString>> names;  // quiz id -> player names
    std::optional<bool> listen;
    std::optional<bool> listenTitle;
    std::optional<std::vector<QString>> partyGroups;
    std::optional<std::int64_t> buzzerKey;
    std::optional<std::map<QString, double>> chorusShift;  // song key -> seconds
    std::optional<bool> lyrics;
    std::optional<bool> partyTyping;
    std::optional<std::map<QString, double>> lyricOffset;
    std::optional<double> lyricOffsetAll;
    std::optional<std::map<QString, std::int64_t>> partyPlayed;  // party entry key -> stamp
    std::optional<bool> cacheCleared;

    bool operator==(const Prefs&) const = default;
    // Fails as a whole on any fault, also in an optional field.
    static Prefs fromJson(const json::Json& v);
    json::Json toJson() const;
};

}  // namespace tw
