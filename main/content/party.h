#pragma once
// Party content (songs and questions of the buzzer game) and the record of a party in progress.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "content/track.h"
#include "core/json.h"

namespace tw {

struct PartyTrack {
    QString a;
    QString t;
    std::int64_t y = 0;
    QString id;  // catalogue id; empty means none
    double dur = 0;   // length of the recording that from/to refer to, in seconds
    double from = 0;  // chorus start
    double to = 0;    // chorus end
    std::optional<QString> film;

    bool hasChorus() const { return 0 < from && from < to; }
    // The song as a quiz song: artist, title and year only.
    Track track() const { return Track{a, t, y}; }
    QString key() const { return songKey(a, t); }

    bool operator==(const PartyTrack&) const = default;
    static PartyTrack fromJson(const json::Json& v);
    json::Json toJson() const;
};

struct PartyQuestion {
    QString q;
    QString a;                // the answer shown
    std::vector<QString> ok;  // the answers accepted

    QString key() const { return QStringLiteral("?") + q; }

    bool operator==(const PartyQuestion&) const = default;
    static PartyQuestion fromJson(const json::Json& v);
    json::Json toJson() const;
};

struct PartyState {
    struct Song {
        QString key;  // a song key, or "?" + question text
        std::optional<std::int64_t> winner;
        bool year = false;
        bool karaoke = false;
        bool solved = false;

        bool isQuestion() const { return key.startsWith(u'?'); }
        bool operator==(const Song&) const = default;
        static Song fromJson(const json::Json& v);
        json::Json toJson() const;
    };

    std::vector<QString> groups;
    std::vector<Song> songs;
    std::int64_t i = 0;
    bool finished = false;

    // Points per group, in the order of `groups`.
    std::vector<std::int64_t> scores() const;

    bool operator==(const PartyState&) const = default;
    static PartyState fromJson(const json::Json& v);
    json::Json toJson() const;
};

// party.json and fragen.json. The strict readers throw json::DecodeError; the load functions
// give an empty list when the file is missing or does not decode.
std::vector<PartyTrack> partySongsFromJson(const json::Json& v);
std::vector<PartyQuestion> partyQuestionsFromJson(const json::Json& v);
std::vector<PartyTrack> loadPartySongs(const QString& folder);
std::vector<PartyQuestion> loadPartyQuestions(const QString& folder);

size_t qHash(const PartyTrack& t, size_t seed = 0);
size_t qHash(const PartyQuestion& q, size_t seed = 0);

}  // namespace tw
