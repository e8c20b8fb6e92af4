#pragma once
// The answer matcher: decides whether a typed or spoken answer names a song's title, artist or
// year. Forgives case, accents, apostrophes, articles, "and"/"und", number words, sound-alike
// spellings and typing errors that grow with the answer's length, and refuses an answer that
// exactly names some other known title or artist.

#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tw {

struct Track;

namespace Guess {

// Everything the quizzes know, built once from all songs and passed to every check.
struct Known {
    QSet<QString> titles;   // compact keys of every title and of its plain title
    QSet<QString> artists;  // compact key and joined tokens of every name of every artist field
    // First token of a name of two or more tokens -> the first two tokens joined, one per name.
    QHash<QString, QSet<QString>> firstNames;

    Known() = default;
    explicit Known(const std::vector<Track>& songs);

    bool operator==(const Known&) const = default;
};

// ---- normalisation ----
// Lower-cased words: "ß" as "ss", "&" as "and", "ae"/"oe"/"ue" as "a"/"o"/"u", apostrophes and full
// stops removed, accents folded, "$" as "s", "ø" as "o", split at everything but letters and numbers.
QStringList raw(const QString& text);
// raw() without "and"/"und"/..., number words as digits, a leading article dropped.
QStringList tokens(const QString& text);
// Sound-alike key: the tokens joined, German/English spelling variants unified, letter runs collapsed.
QString canon(const QString& text);
// The number characters of text, in order.
QString digits(const QString& text);
// Optimal string alignment distance; limit + 1 as soon as a whole row exceeds limit.
int distance(std::u32string_view a, std::u32string_view b, int limit);
int distance(const QString& a, const QString& b, int limit);

// ---- typed answers ----
// The names in an artist field, the field itself first.
QStringList artists(const QString& field);
// The accepted forms of a title, the title itself first.
QStringList titles(const QString& title);
// An answer against candidate texts; `refuse` holds keys that must be refused, `part` lets a long
// answer be the beginning or the end of a candidate.
bool matches(const QString& answer, const QStringList& candidates, const QSet<QString>& refuse = {},
             bool part = false);
bool artist(const QString& answer, const QString& expected, const Known& known = {});
// A typed year: four digits, or two ("89" -> 1989, "05" -> 2005).
std::optional<int> year(const QString& text);
// One answer row of the family game ("t", "a" or "y"; any other row is wrong).
bool isRight(const QString& answer, const QString& row, const Track& track, std::int64_t yearTol,
             const Known& known = {});
// The party game's typed title and artist, both needed.
bool party(const QString& title, const QString& artist, const Track& track, const Known& known);
// The party game's typed question answer; `others` are the keys of the other questions' answers.
bool answer(const QString& answer, const QStringList& accepted, const QSet<QString>& others = {});
// An utterance or sentence against accepted answers.
bool heardAnswer(const QString& utterance, const QStringList& accepted, const QSet<QString>& others = {});

// ---- spoken answers ----
// The rows among `rows` ("t", "a", "y") that a recognised text solves.
std::set<QString> heard(const QString& text, const std::set<QString>& rows, const Track& track,
                        std::int64_t yearTol, const Known& known, bool clean, bool full = false);
// One spoken span against one target title or name.
bool spoken(const QString& span, const QString& target, const QSet<QString>& others, bool loose);
// A German number word, 1 to 99, or a year from 1900 to 2099 ("neunzehnhundertvierundachtzig").
std::optional<int> germanNumber(const QString& word);
// The years named in a list of words, in word order.
QList<int> years(const QStringList& words);

}  // namespace Guess
}  // namespace tw
