#pragma once
// A saved state with every part filled, and small file helpers for the state-file tests.

#include <optional>
#include <ostream>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "content/saved.h"

namespace tw::test {

inline Saved fullSaved()
{
    Saved s;
    s.prefs.quiz = QStringLiteral("parents");
    s.prefs.mode = HostMode::referee;
    s.prefs.length = GameLength::night;
    s.prefs.useBeamer = false;
    s.prefs.names = {{QStringLiteral("parents"), {QStringLiteral("Anna"), QStringLiteral("Jörg")}}};
    s.prefs.listen = true;
    s.prefs.partyGroups = std::vector<QString>{QStringLiteral("Rot"), QStringLiteral("Blau")};
    s.prefs.buzzerKey = 32;
    s.prefs.chorusShift = std::map<QString, double>{{QStringLiteral("Nena|99 Luftballons"), -1.5}};

    s.memory.game = 4;
    s.memory.last = {{QStringLiteral("Nena|99 Luftballons"), 3}, {QStringLiteral("Queen|Bohemian Rhapsody"), 4}};

    // Fixed ids: two calls must give equal states.
    const PlanItem song{.id = QUuid::fromString(QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E")),
                        .kind = PlanItem::Kind::song, .index = 2, .key = QStringLiteral("Nena|99 Luftballons")};
    const PlanItem question{.id = QUuid::fromString(QStringLiteral("7C9E6679-7425-40DE-944B-E07FC1F90AE7")),
                            .kind = PlanItem::Kind::question, .index = 0};
    GameState g{.quiz = QStringLiteral("parents"), .code = QStringLiteral("3123456"),
                .players = {QStringLiteral("Anna"), QStringLiteral("Jörg")}, .mode = HostMode::referee};
    g.plan = {PlanRound{.id = QUuid::fromString(QStringLiteral("6BA7B810-9DAD-11D1-80B4-00C04FD430C8")), .theme = QStringLiteral("80s"), .name = QStringLiteral("Achtziger"), .sub = QStringLiteral("Neue Welle"),
                        .items = {song, question}}};
    g.r = 0;
    g.i = 1;
    g.phase = Phase::reveal;
    g.marks[song.id] = {{QStringLiteral("t"), {0, 1}}, {QStringLiteral("a"), {}}};
    g.hints[song.id] = {QStringLiteral("y")};
    g.solved = std::map<QUuid, GameState::RowSet>{{song.id, {QStringLiteral("t")}}};
    s.game = g;

    s.resolved = {{QStringLiteral("Nena|99 Luftballons"), QStringLiteral("L00112233445566AA")}};
    s.party = PartyState{.groups = {QStringLiteral("Rot"), QStringLiteral("Blau")},
                         .songs = {PartyState::Song{.key = QStringLiteral("Queen|Bohemian Rhapsody"), .winner = 1, .year = true, .solved = true},
                                   PartyState::Song{.key = QStringLiteral("?Wer singt?")}},
                         .i = 1};
    return s;
}

inline bool putFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline std::optional<QByteArray> fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

}  // namespace tw::test

namespace tw {
// Failure messages show the state as its JSON text.
inline void PrintTo(const Saved& s, std::ostream* os) { *os << s.encode().toStdString(); }
}  // namespace tw
