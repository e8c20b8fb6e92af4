#pragma once
// Comparison of song texts, shared by the catalogue search, the party game and answer matching.

#include <optional>

#include <QString>

namespace tw {

struct Track;

namespace Match {

// Comparison key: lower case, "&" as "and", accents folded, whole word "part" as "pt",
// then only letters and numbers.
QString norm(const QString& text);

// The credit cut before its first co-artist separator (" feat.", " x ", " & ", ", ", in this
// order, case-sensitive). Never trimmed.
QString mainArtist(const QString& artist);

// The title without any "(...)" group, trimmed of spaces and tabs.
QString plainTitle(const QString& title);

// True when the regular expression occurs anywhere in text, letter case ignored.
bool has(const QString& text, const QString& pattern);

// Unwanted recording versions (live, karaoke, remix, ...).
const QString& bad();

// Scores one catalogue result against a quiz song: -1 rejects it, otherwise 1 to 20, higher is better.
int score(const Track& track, const QString& artist, const QString& title, const QString& album,
          std::optional<int> year);

}  // namespace Match
}  // namespace tw
