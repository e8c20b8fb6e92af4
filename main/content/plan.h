#pragma once
// Plan records: the rounds of a planned game with their items, and the two setup choices that
// shape a game (its length and the host's mode).

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QUuid>

#include "core/json.h"

namespace tw {

struct Quiz;

enum class GameLength { pint, evening, night };

namespace gameLength {
const std::array<GameLength, 3>& allCases();
QString id(GameLength l);      // "pint", "evening", "night"
QString title(GameLength l);   // "Ein Pint", "Ein Abend", "Lange Nacht"
QString detail(GameLength l);  // "3 Runden", "5 Runden", "alle Runden"
QString digit(GameLength l);   // "1", "2", "3": the first character of a game code
// Rounds asked for: 3, 5, or as many as the quiz has themes.
std::int64_t rounds(GameLength l, const Quiz& quiz);
std::optional<GameLength> fromId(const QString& text);  // exact, case-sensitive
GameLength fromJson(const json::Json& v);
json::Json toJson(GameLength l);
}  // namespace gameLength

enum class HostMode { play, referee };

namespace hostMode {
const std::array<HostMode, 2>& allCases();
QString id(HostMode m);  // "play", "referee"
std::optional<HostMode> fromId(const QString& text);
HostMode fromJson(const json::Json& v);
json::Json toJson(HostMode m);
}  // namespace hostMode

// The theme of the quiz's party round.
inline const QString kPartyTheme = QStringLiteral("party");

struct PlanItem {
    enum class Kind { song, question };

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::song;
    std::int64_t index = 0;      // into the quiz's songs or trivia
    std::optional<QString> key;  // the song key when planned; absent for a question

    bool isSong() const { return kind == Kind::song; }
    bool operator==(const PlanItem&) const = default;
    static PlanItem fromJson(const json::Json& v);
    json::Json toJson() const;
};

namespace planItemKind {
QString id(PlanItem::Kind k);  // "song", "question"
std::optional<PlanItem::Kind> fromId(const QString& text);
}  // namespace planItemKind

struct PlanRound {
    QUuid id = QUuid::createUuid();
    QString theme;  // the theme's id, or "party" for the party round
    QString name;
    QString sub;
    std::vector<PlanItem> items;

    std::int64_t songCount() const;
    bool isParty() const { return theme == kPartyTheme; }
    bool operator==(const PlanRound&) const = default;
    static PlanRound fromJson(const json::Json& v);
    json::Json toJson() const;
};

size_t qHash(const PlanItem& item, size_t seed = 0);

}  // namespace tw
