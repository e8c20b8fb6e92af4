#pragma once
// The family game in progress: players, plan, position, the host's marks, shown hints and
// solved rows, with the questions the screens and the model ask of it.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include <QString>
#include <QUuid>

#include "content/plan.h"
#include "content/track.h"
#include "core/json.h"

namespace tw {

enum class Phase { round, song, reveal, standings, final };

namespace gamePhase {
QString id(Phase p);  // "round", "song", "reveal", "standings", "final"
std::optional<Phase> fromId(const QString& text);
Phase fromJson(const json::Json& v);
json::Json toJson(Phase p);
}  // namespace gamePhase

// One answer row of an item: "t", "a", "y", "sing" or "q".
struct Row {
    QString id;
    QString label;
    QString answer;
    std::int64_t points = 1;
    bool multi = false;

    bool operator==(const Row&) const = default;
};

struct GameState {
    using Marks = std::map<QString, std::vector<std::int64_t>>;  // row id -> player positions
    using RowSet = std::set<QString>;

    QString quiz;  // key of the quiz in the model's table, never a path
    QString code;
    std::vector<QString> players;
    HostMode mode = HostMode::play;
    std::vector<PlanRound> plan;
    std::int64_t r = 0;
    std::int64_t i = 0;
    Phase phase = Phase::round;
    bool partyOnly = false;
    std::map<QUuid, Marks> marks;
    std::map<QUuid, RowSet> hints;
    std::optional<std::map<QUuid, RowSet>> solved;

    // The current round and item; none when r or i lies outside the plan (an empty plan, or the
    // title card or standings of a round without items).
    std::optional<PlanRound> round() const;
    std::optional<PlanItem> item() const;

    // The rows of an item, from the quiz's song or trivia question at its index; empty when the
    // index lies outside the quiz.
    static std::vector<Row> rows(const PlanItem& item, const Quiz& quiz);
    // The rows of the current item; empty without one.
    std::vector<Row> currentRows(const Quiz& quiz) const;

    std::vector<std::int64_t> who(const PlanItem& item, const QString& rowId) const;
    bool isSolved(const PlanItem& item, const QString& rowId) const;

    // Both act on the current item and do nothing without one.
    void solve(const Row& row);
    void toggle(std::int64_t seat, const Row& row);

    std::vector<std::int64_t> scores() const;
    bool answerVisible(const Row& row) const;
    std::int64_t songNumber() const;
    std::int64_t totalSongs() const;

    bool operator==(const GameState&) const = default;
    static GameState fromJson(const json::Json& v);
    json::Json toJson() const;
};

}  // namespace tw
