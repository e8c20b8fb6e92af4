#pragma once
// The whole saved state: everything the program remembers between runs, in one JSON file.

#include <map>
#include <optional>

#include <QByteArray>
#include <QString>

#include "content/gamestate.h"
#include "content/party.h"
#include "content/playedmemory.h"
#include "content/prefs.h"
#include "core/json.h"

namespace tw {

struct Saved {
    Prefs prefs;
    PlayedMemory memory;
    std::optional<GameState> game;
    std::map<QString, QString> resolved;  // song key -> catalogue id found by search
    std::optional<PartyState> party;

    bool operator==(const Saved&) const = default;

    // Tolerant by part: only a value that is not a JSON object fails (DecodeError); a part that is
    // missing, null or broken takes its default and leaves the others alone.
    static Saved fromJson(const json::Json& v);
    json::Json toJson() const;

    // The file's bytes; anything that is not a JSON object throws DecodeError.
    static Saved decode(const QByteArray& bytes);
    QByteArray encode() const;  // compact

    // Reads the state file. Never fails: no location or an unreadable file gives the defaults;
    // a file that does not decode is first copied beside itself as "<name>.defekt" (an existing
    // copy stays), then the defaults are used.
    static Saved read(const std::optional<QString>& file);
};

// "Tonwirbel/state.json" in the user's data folder, or none when the system names no such folder.
std::optional<QString> stateFileLocation();

// The name of the copy kept of an undecodable state file.
QString damagedCopyPath(const QString& file);

}  // namespace tw
