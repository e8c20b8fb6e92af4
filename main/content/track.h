#pragma once
// Quiz content: the song record every other part names a song by, the records of a quiz file,
// the quiz loader and the two side files beside the quizzes.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include <QString>

#include "core/json.h"

namespace tw {

// A content file that cannot be read or does not decode. what() names the file and the fault;
// the German message for the user is the caller's.
class ContentError : public std::runtime_error {
public:
    ContentError(const QString& file, const QString& reason);
    const QString& file() const { return m_file; }
    const QString& reason() const { return m_reason; }

private:
    QString m_file;
    QString m_reason;
};

// The song key: artist, "|", title, joined as written (no trimming, folding or escaping).
QString songKey(const QString& artist, const QString& title);

struct Track {
    // A related work shown at the reveal.
    struct Rel {
        QString kind;  // "cover": the song covers the related work; anything else: it contains it
        QString a;
        QString t;
        std::int64_t y = 0;

        bool isCover() const { return kind == QLatin1String("cover"); }
        bool operator==(const Rel&) const = default;
        static Rel fromJson(const json::Json& v);
        json::Json toJson() const;
    };

    QString a;
    QString t;
    std::int64_t y = 0;
    std::optional<bool> easy;
    std::optional<std::int64_t> d;  // difficulty 1 (easiest) to 3
    std::optional<QString> am;      // catalogue web link
    std::optional<QString> al;      // album
    std::optional<QString> c;       // origin
    std::optional<std::int64_t> x;  // exclusion mark: present and not 0 -> banned
    std::optional<Rel> rel;
    std::optional<QString> note;

    QString key() const { return songKey(a, t); }
    bool banned() const { return x.has_value() && *x != 0; }
    // The catalogue id carried by the link: the number characters right after its first "?i=".
    std::optional<QString> appleID() const;

    bool operator==(const Track&) const = default;
    static Track fromJson(const json::Json& v);
    json::Json toJson() const;
};

struct Trivia {
    QString q;
    QString a;

    bool operator==(const Trivia&) const = default;
    static Trivia fromJson(const json::Json& v);
    json::Json toJson() const;
};

struct Theme {
    QString id;  // "party" is taken by the party round
    QString name;
    QString sub;
    std::optional<std::vector<std::int64_t>> pool;
    std::optional<std::vector<std::vector<std::int64_t>>> pairs;  // each inner list: two songs
    std::optional<std::vector<std::vector<std::int64_t>>> duel;   // exactly two sides

    static Theme fromJson(const json::Json& v);
    json::Json toJson() const;
};

struct Party {
    QString name;
    QString sub;
    std::vector<std::int64_t> pool;

    static Party fromJson(const json::Json& v);
    json::Json toJson() const;
};

struct Quiz {
    QString id;  // as written in the file; the program keys a quiz by its file name instead
    std::vector<Track> songs;
    std::vector<Trivia> trivia;
    std::vector<Theme> themes;
    QString artistLabel;
    std::int64_t yearTol = 0;
    std::int64_t maxPlayers = 0;
    std::vector<QString> defaultNames;
    std::optional<std::vector<std::int64_t>> crowd;
    std::optional<std::vector<std::int64_t>> mel;
    std::optional<std::vector<std::int64_t>> par;
    std::optional<Party> party;

    // Reads "<folder>/<name>.json" whole or not at all. Only the two shipped quiz names are
    // accepted, so no outside text ever becomes part of a path. Throws ContentError.
    static Quiz load(const QString& name, const QString& folder);

    // Also checks that every song index lies inside `songs`, that pairs have two entries and a
    // duel two sides, so that later readers can index without checks. Throws json::DecodeError.
    static Quiz fromJson(const json::Json& v);
    json::Json toJson() const;
};

// The two shipped quizzes, in loading order.
inline const char* const kQuizNames[] = {"parents", "generations"};

// Side files. The strict readers throw json::DecodeError; the load functions read
// "<folder>/<file>" and give an empty result when it is missing or does not decode.
std::map<QString, QString> appleIdsFromJson(const json::Json& v);  // song key -> catalogue id
std::set<QString> unavailableFromJson(const json::Json& v);        // song keys not to be played
std::map<QString, QString> loadAppleIds(const QString& folder);    // apple-ids.json
std::set<QString> loadUnavailable(const QString& folder);          // unavailable.json

// Reads a whole content file as JSON. Throws ContentError naming the file.
json::Json readJsonFile(const QString& path);

size_t qHash(const Track::Rel& r, size_t seed = 0);
size_t qHash(const Track& t, size_t seed = 0);
size_t qHash(const Trivia& t, size_t seed = 0);

}  // namespace tw
