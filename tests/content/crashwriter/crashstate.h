#pragma once
// The state the crash writer saves in its n-th write: large enough that a write takes a while,
// and every part derived from n, so a file mixed from two writes cannot pass for one.

#include <cstdint>

#include "content/saved.h"

namespace tw::test {

inline Saved crashState(std::int64_t n)
{
    Saved s;
    s.prefs.quiz = QStringLiteral("parents");
    s.prefs.names[QStringLiteral("parents")] = {QStringLiteral("Anna %1").arg(n), QStringLiteral("Jörg")};
    s.prefs.buzzerKey = n;
    s.memory.game = n;
    for (int k = 0; k < 2500; ++k) s.memory.last[QStringLiteral("Künstlerin %1|Ein langer Titel Nummer %1").arg(k)] = n + k;

    GameState g{.quiz = QStringLiteral("parents"), .code = QString::number(n), .players = {QStringLiteral("Anna"), QStringLiteral("Ben")}};
    for (int r = 0; r < 5; ++r) {
        PlanRound round{.id = QUuid(0x6ba7b810, 0x9dad, 0x11d1, 0x80, 0xb4, 0, 0xc0, 0x4f, 0xd4, 0x30, std::uint8_t(r)),
                        .theme = QStringLiteral("t%1").arg(r), .name = QStringLiteral("Runde %1").arg(r), .sub = QString::number(n)};
        for (int i = 0; i < 10; ++i) {
            const auto at = static_cast<std::int64_t>(r * 10 + i);
            round.items.push_back(PlanItem{.id = QUuid(0x0f8fad5b, 0xd9cb, 0x469f, 0xa1, 0x65, 0x70, 0x86, 0x77, 0x28, std::uint8_t(r), std::uint8_t(i)),
                                           .index = at, .key = QStringLiteral("Künstlerin %1|Ein langer Titel Nummer %1").arg(at)});
            g.marks[round.items.back().id] = {{QStringLiteral("t"), {n % 2}}};
        }
        g.plan.push_back(round);
    }
    g.r = 4;
    g.i = n % 10;
    s.game = g;
    for (int k = 0; k < 300; ++k) s.resolved[QStringLiteral("Band %1|Lied %1").arg(k)] = QStringLiteral("L%1").arg(n * 1000 + k, 16, 16, QLatin1Char('0'));
    s.party = PartyState{.groups = {QStringLiteral("Rot"), QStringLiteral("Blau")},
                         .songs = {PartyState::Song{.key = QStringLiteral("?Frage %1").arg(n)}}, .i = 0};
    return s;
}

}  // namespace tw::test
