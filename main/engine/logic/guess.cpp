#include "engine/logic/guess.h"
#include "engine/logic/guesskeys.h"

#include <algorithm>
#include <array>
#include <utility>

#include <QRegularExpression>

#include "content/track.h"
#include "engine/logic/match.h"
#include "engine/logic/text.h"

namespace tw::Guess {

namespace {

const QSet<QString>& articles()
{
    static const QSet<QString> set{
        QStringLiteral("the"), QStringLiteral("a"),   QStringLiteral("an"),
        QStringLiteral("der"), QStringLiteral("die"), QStringLiteral("das"),
        QStringLiteral("les"), QStringLiteral("la"),  QStringLiteral("el")};
    return set;
}

const QSet<QString>& dropped()
{
    static const QSet<QString> set{QStringLiteral("and"), QStringLiteral("und"), QStringLiteral("n"),
                                   QStringLiteral("et"), QStringLiteral("y")};
    return set;
}

const QHash<QString, QString>& numberWords()
{
    static const QHash<QString, QString> map = [] {
        const std::pair<const char*, const char*> pairs[] = {
            {"zero", "0"},       {"null", "0"},    {"one", "1"},       {"eins", "1"},
            {"two", "2"},        {"zwei", "2"},    {"three", "3"},     {"drei", "3"},
            {"four", "4"},       {"vier", "4"},    {"five", "5"},      {"funf", "5"},
            {"six", "6"},        {"sechs", "6"},   {"seven", "7"},     {"sieben", "7"},
            {"eight", "8"},      {"acht", "8"},    {"nine", "9"},      {"neun", "9"},
            {"ten", "10"},       {"zehn", "10"},   {"eleven", "11"},   {"elf", "11"},
            {"twelve", "12"},    {"zwolf", "12"},  {"hundred", "100"}, {"hundert", "100"},
            {"neunundneunzig", "99"}, {"ninetynine", "99"}};
        QHash<QString, QString> m;
        for (const auto& [word, digits] : pairs) m.insert(QLatin1String(word), QLatin1String(digits));
        return m;
    }();
    return map;
}

// Sound-alike spellings, applied in this order.
constexpr std::array<std::pair<const char*, const char*>, 12> kSounds{{
    {"sch", "sh"}, {"ph", "f"}, {"ck", "k"}, {"qu", "kw"}, {"th", "t"}, {"ie", "i"},
    {"ee", "i"},   {"z", "s"},  {"c", "k"},  {"y", "i"},   {"w", "v"},  {"dt", "t"}}};

// Title separators, in this order.
constexpr std::array<const char*, 4> kSeparators{{" - ", ", Part", ", Pt", " / "}};

QRegularExpression compile(const char* pattern, bool caseless)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (caseless) options |= QRegularExpression::CaseInsensitiveOption;
    QRegularExpression re(QString::fromUtf8(pattern), options);
    re.optimize();
    return re;
}

QString joined(const QStringList& words)
{
    return words.join(QString());
}

// Length-scaled typo allowance for a candidate form of n characters (0: no fuzzy match).
int allowanceFor(qsizetype n)
{
    if (n >= 21) return 4;
    if (n >= 14) return 3;
    if (n >= 8) return 2;
    if (n >= 4) return 1;
    return 0;
}

// Equal up to `allowance` edits, with the cheap length test before the distance.
bool near(const QString& a, const QString& b, int allowance)
{
    const std::u32string ua = text::ucs4(a), ub = text::ucs4(b);
    const qsizetype diff = qsizetype(ua.size()) - qsizetype(ub.size());
    if (std::abs(diff) > allowance) return false;
    return distance(ua, ub, allowance) <= allowance;
}

qsizetype countWords(const QString& s)
{
    return s.split(u' ', Qt::SkipEmptyParts).size();
}

// a within tol of b, both directions, without overflow.
bool within(std::int64_t a, std::int64_t b, std::int64_t tol)
{
    const __int128 d = __int128(a) - __int128(b);
    return (d < 0 ? -d : d) <= __int128(tol);
}

}  // namespace

// ---- Known ----

Known::Known(const std::vector<Track>& songs)
{
    for (const Track& song : songs) {
        titles.insert(Match::norm(song.t));
        titles.insert(Match::norm(Match::plainTitle(song.t)));
        for (const QString& name : Guess::artists(song.a)) {
            const QStringList tk = tokens(name);
            artists.insert(Match::norm(name));
            artists.insert(joined(tk));
            if (tk.size() >= 2) firstNames[tk[0]].insert(tk[0] + tk[1]);
        }
    }
}

// ---- normalisation ----

QStringList raw(const QString& input)
{
    QString s = input.toLower();
    s.replace(u'ß', QLatin1String("ss"));
    text::replaceAll(s, "&", " and ");
    text::replaceAll(s, "ae", "a");
    text::replaceAll(s, "oe", "o");
    text::replaceAll(s, "ue", "u");
    s.removeIf([](QChar c) {
        return c == u'\'' || c == u'\u2019' || c == u'`' || c == u'\u00B4' || c == u'.';
    });
    s = text::foldMarks(s);
    s.replace(u'$', u's');
    s.replace(u'\u00F8', u'o');
    return text::words(s);
}

QStringList tokens(const QString& text)
{
    QStringList out;
    for (const QString& word : raw(text)) {
        if (dropped().contains(word)) continue;
        const auto number = numberWords().constFind(word);
        out.append(number != numberWords().constEnd() ? *number : word);
    }
    if (out.size() > 1 && articles().contains(out.front())) out.removeFirst();
    return out;
}

QString canon(const QString& text)
{
    return detail::canonOf(tokens(text));
}

QString detail::canonOf(const QStringList& tokens)
{
    QString s = joined(tokens);
    for (const auto& [from, to] : kSounds) text::replaceAll(s, from, to);
    // Collapse runs of one letter; digits are never collapsed ("1999" stays).
    const std::u32string u = text::ucs4(s);
    std::u32string out;
    out.reserve(u.size());
    for (char32_t c : u)
        if (out.empty() || out.back() != c || text::isNumber(c)) out.push_back(c);
    return QString::fromStdU32String(out);
}

QString digits(const QString& text)
{
    return text::numbers(text);
}

int distance(std::u32string_view a, std::u32string_view b, int limit)
{
    if (a.empty()) return int(b.size());
    const size_t m = b.size();
    std::vector<int> before(m + 1), previous(m + 1), current(m + 1);
    for (size_t j = 0; j <= m; ++j) previous[j] = int(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        int rowMin = current[0];
        for (size_t j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int v = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, before[j - 2] + 1);
            current[j] = v;
            rowMin = std::min(rowMin, v);
        }
        if (rowMin > limit) return limit + 1;
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[m];
}

int distance(const QString& a, const QString& b, int limit)
{
    return distance(text::ucs4(a), text::ucs4(b), limit);
}

// ---- typed answers ----

QStringList artists(const QString& field)
{
    static const QRegularExpression separators =
        compile("\\s+(feat\\.?|featuring|ft\\.?|x|vs\\.?|with|mit)\\s+|,\\s+", true);
    QStringList out{field};
    QString s = field;
    s.replace(separators, QStringLiteral("|"));
    for (const QString& piece : s.split(u'|', Qt::SkipEmptyParts)) {
        out.append(piece);
        const QStringList parts = piece.split(QLatin1String(" & "));
        if (parts.size() <= 1) continue;
        out.append(parts.front());
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString& part = parts[i];
            if (!part.toLower().startsWith(QLatin1String("the ")) && countWords(part) >= 2) out.append(part);
        }
    }
    return out;
}

QStringList titles(const QString& title)
{
    static const QRegularExpression group = compile("\\((.+?)\\)", false);
    const QString plain = Match::plainTitle(title);
    QStringList out{title, plain};
    const QRegularExpressionMatch m = group.match(title);
    if (m.hasMatch() && countWords(m.captured(1)) >= 3) out.append(m.captured(1));
    for (const char* separator : kSeparators) {
        const qsizetype at = plain.indexOf(QLatin1String(separator));
        if (at >= 0) out.append(plain.left(at));
    }
    return out;
}

bool matches(const QString& answer, const QStringList& candidates, const QSet<QString>& refuse, bool part)
{
    const QString n = Match::norm(answer);
    if (n.isEmpty()) return false;
    const QString tj = joined(tokens(answer));
    // The exact stage comes before the refusal: the expected answer is itself a known one.
    for (const QString& candidate : candidates)
        if (Match::norm(candidate) == n || joined(tokens(candidate)) == tj) return true;
    if (refuse.contains(n) || refuse.contains(tj)) return false;

    const QString ac = canon(answer);
    const qsizetype acLength = text::length(ac);
    const QString acDigits = digits(ac);
    const std::array<QString, 3> forms{tj, joined(raw(answer)), n};
    for (const QString& candidate : candidates) {
        const QString cc = canon(candidate);
        if (cc.isEmpty() || ac.isEmpty()) continue;
        if (ac == cc) return true;
        const qsizetype ccLength = text::length(cc);
        const bool sameDigits = acDigits == digits(cc);
        if (part && acLength >= 9 && 4 * acLength >= 3 * ccLength && acLength < ccLength && sameDigits &&
            (cc.startsWith(ac) || cc.endsWith(ac)))
            return true;
        if (ccLength >= 6 && sameDigits && near(ac, cc, 1)) return true;
        const std::array<QString, 3> candidateForms{joined(tokens(candidate)), joined(raw(candidate)),
                                                    Match::norm(candidate)};
        for (size_t k = 0; k < 3; ++k) {
            const QString& f = forms[k];
            const QString& g = candidateForms[k];
            if (f == g) return true;
            const qsizetype gLength = text::length(g);
            if (gLength >= 4 && digits(f) == digits(g) && near(f, g, allowanceFor(gLength))) return true;
        }
    }
    return false;
}

bool artist(const QString& answer, const QString& expected, const Known& known)
{
    const QStringList names = artists(expected);
    if (matches(answer, names, known.artists, true)) return true;
    const QString n = Match::norm(answer);
    const QString ac = canon(answer);
    if (known.artists.contains(n)) return false;

    auto initials = [](const QStringList& words) {
        QString out;
        for (const QString& w : words) out += text::leftChars(w, 1);
        return out;
    };
    for (const QString& name : names) {
        const QStringList tk = tokens(name);
        // Surname: the second of two tokens, or the middle of three.
        if (tk.size() == 2 && text::length(tk[1]) >= 4 && canon(tk[1]) == ac) return true;
        if (tk.size() == 3 && text::length(tk[1]) >= 6 && canon(tk[1]) == ac) return true;
        // A first name counts only when no other known artist shares it.
        if (tk.size() >= 2 && text::length(tk[0]) >= 4 && canon(tk[0]) == ac && !known.firstNames.isEmpty()) {
            const auto entry = known.firstNames.constFind(tk[0]);
            if (entry != known.firstNames.constEnd() && entry->size() == 1) return true;
        }
        for (const QStringList& words : {raw(name), tk})
            if (words.size() >= 3 && initials(words) == n) return true;
    }
    return false;
}

std::optional<int> year(const QString& input)
{
    // Only ASCII digits count, and the count is checked before anything is converted.
    const QString d = digits(input);
    if (!text::asciiDigits(d)) return std::nullopt;
    if (d.size() == 4) return d.toInt();
    if (d.size() == 2) {
        const int v = d.toInt();
        return v <= 29 ? 2000 + v : 1900 + v;
    }
    return std::nullopt;
}

bool isRight(const QString& answer, const QString& row, const Track& track, std::int64_t yearTol,
             const Known& known)
{
    if (row == QLatin1String("t")) return matches(answer, titles(track.t), known.titles, true);
    if (row == QLatin1String("a")) return artist(answer, track.a, known);
    if (row == QLatin1String("y")) {
        const std::optional<int> y = year(answer);
        return y && within(*y, track.y, yearTol);
    }
    return false;
}

bool party(const QString& title, const QString& artistAnswer, const Track& track, const Known& known)
{
    return matches(title, {track.t, Match::plainTitle(track.t)}, known.titles, false) &&
           artist(artistAnswer, track.a, known);
}

bool answer(const QString& text, const QStringList& accepted, const QSet<QString>& others)
{
    return matches(text, accepted, others, false) || heardAnswer(text, accepted, others);
}

bool heardAnswer(const QString& utterance, const QStringList& accepted, const QSet<QString>& others)
{
    static const QRegularExpression initial = compile("\\b(\\p{L})\\.", false);
    QString s = utterance;
    if (s.contains(u'.')) s.replace(initial, QStringLiteral("\\1"));
    const QStringList words = text::words(s, U"'\u2019&$/*");
    if (words.isEmpty() || accepted.isEmpty()) return false;

    for (const QString& target : accepted) {
        const QStringList targetTokens = tokens(target);
        const QString targetNorm = Match::norm(target);
        const qsizetype L = std::max<qsizetype>(targetTokens.size(), 1);
        const QString cc = canon(target);
        const qsizetype ccLength = text::length(cc);
        const QString ccDigits = digits(cc);
        const bool hasDigits = !digits(target).isEmpty();
        const int allowance = ccLength >= 8 ? int(ccLength / 5) : (ccLength >= 6 ? 1 : 0);

        for (qsizetype size : {L, L + 1}) {
            if (size > words.size()) continue;
            for (qsizetype start = 0; start + size <= words.size(); ++start) {
                const QString span = words.mid(start, size).join(u' ');
                if (tokens(span) == targetTokens || Match::norm(span) == targetNorm) return true;
                if (hasDigits) continue;  // answers with digits must be said exactly
                const QString sc = canon(span);
                if (digits(sc) != ccDigits) continue;
                if (sc == cc && ccLength > 2) return true;
                if (allowance == 0) continue;
                if (others.contains(Match::norm(span))) continue;
                // An empty key has no first character and never matches.
                if (sc.isEmpty() || text::first(sc) != text::first(cc)) continue;
                if (near(sc, cc, allowance)) return true;
            }
        }
    }
    return false;
}

}  // namespace tw::Guess
