// Spoken answers: which open rows of a song a recognised text solves.
#include <algorithm>

#include <QRegularExpression>

#include "content/track.h"
#include "engine/logic/guess.h"
#include "engine/logic/match.h"
#include "engine/logic/text.h"

namespace tw::Guess {

namespace {

// Words that mark a sentence as an answer ("Das war ...", "Ich glaube ...").
const QSet<QString>& cues()
{
    static const QSet<QString> set{
        QStringLiteral("ist"),   QStringLiteral("war"),    QStringLiteral("heisst"),   QStringLiteral("titel"),
        QStringLiteral("song"),  QStringLiteral("lied"),   QStringLiteral("von"),      QStringLiteral("glaub"),
        QStringLiteral("glaube"), QStringLiteral("bestimmt"), QStringLiteral("doch"), QStringLiteral("nicht"),
        QStringLiteral("klar"),  QStringLiteral("na")};
    return set;
}

constexpr std::u32string_view kSentenceEnds = U".!?,;:\u2026\u2013\n";
constexpr std::u32string_view kKeptInWords = U"'\u2019&$-/*";

QStringList sentencesOf(const QString& text)
{
    QStringList out;
    QString current;
    for (char32_t c : text::ucs4(text)) {
        if (kSentenceEnds.find(c) != std::u32string_view::npos) {
            if (!current.isEmpty()) out.append(current);
            current.clear();
        } else {
            current += QString::fromUcs4(&c, 1);
        }
    }
    if (!current.isEmpty()) out.append(current);
    return out;
}

// A target's keys, computed once for all the spans tested against it.
struct Target {
    QString norm;
    QStringList tokens;
    QString canon;
    qsizetype length = 0;
    QString digits;

    explicit Target(const QString& text)
        : norm(Match::norm(text)), tokens(Guess::tokens(text)), canon(Guess::canon(text)),
          length(text::length(canon)), digits(Guess::digits(canon))
    {
    }
};

bool spokenAgainst(const QString& span, const Target& target, const QSet<QString>& others, bool loose)
{
    const QString cs = canon(span);
    const QString& ct = target.canon;
    if (cs.isEmpty() || ct.isEmpty()) return false;
    const QString spanNorm = Match::norm(span);
    if (spanNorm == target.norm || tokens(span) == target.tokens) return true;
    if (others.contains(spanNorm)) return false;
    if (cs == ct) return target.length > 3;
    const qsizetype csLength = text::length(cs);
    if (loose && (target.length == 5 || target.length == 6)) {
        return text::first(cs) == text::first(ct) && digits(cs) == target.digits &&
               std::abs(csLength - target.length) <= 1 && distance(cs, ct, 1) <= 1;
    }
    if (target.length > 6) {
        if (digits(cs) != target.digits) return false;
        const int allowance = int(target.length / (loose ? 4 : 7));
        if (std::abs(csLength - target.length) > allowance) return false;
        return distance(cs, ct, allowance) <= allowance;
    }
    return false;
}

// Slides windows of `from` to `to` words over the sentence.
bool windowSearch(const QStringList& words, qsizetype from, qsizetype to, qsizetype tokenCount,
                  const Target& target, const QSet<QString>& others, bool full)
{
    for (qsizetype size = from; size <= to && size <= words.size(); ++size) {
        const bool loose = full && size >= tokenCount;
        for (qsizetype start = 0; start + size <= words.size(); ++start)
            if (spokenAgainst(words.mid(start, size).join(u' '), target, others, loose)) return true;
    }
    return false;
}

bool titleHeard(const QStringList& words, bool relaxed, const QStringList& candidates, const Known& known,
                bool full)
{
    for (const QString& candidate : candidates) {
        const Target target(candidate);
        const qsizetype L = std::max<qsizetype>(target.tokens.size(), 1);
        if (!relaxed && words.size() > L + 2) continue;
        if (windowSearch(words, std::max<qsizetype>(L - 1, 1), L + 1, L, target, known.titles, full)) return true;
    }
    return false;
}

bool artistHeard(const QStringList& words, bool relaxed, const QString& field, const Known& known, bool full)
{
    for (const QString& name : artists(field)) {
        const Target target(name);
        const qsizetype n = target.tokens.size();
        if (n <= 1) {
            const qsizetype c = target.length;
            if (full || c > 3) {
                if ((c >= 6 || relaxed || words.size() <= 3) &&
                    windowSearch(words, 1, 2, 1, target, known.artists, full))
                    return true;
            } else if (words.size() <= 2) {
                // A very short name counts only as the whole sentence.
                QStringList lower;
                for (const QString& w : words) lower.append(w.toLower());
                if (lower.join(u' ') == text::nfc(name).toLower()) return true;
            }
            continue;
        }
        if (windowSearch(words, std::max<qsizetype>(n, 2) - 1, n + 1, n, target, known.artists, full)) return true;

        if ((n == 2 || n == 3) && (relaxed || words.size() <= 3)) {
            const QString& surname = target.tokens[1];
            if (text::length(surname) >= (n == 2 ? 5 : 6)) {
                const QString key = canon(surname);
                for (const QString& word : words) {
                    if (canon(word) != key) continue;
                    if (!known.artists.isEmpty() && known.artists.contains(Match::norm(word))) continue;
                    return true;
                }
            }
        }
        if (n >= 3) {
            QString initials;
            for (const QString& t : target.tokens) initials += text::leftChars(t, 1);
            for (const QString& word : words)
                if (word == word.toUpper() && Match::norm(word) == initials) return true;
        }
    }
    return false;
}

}  // namespace

bool spoken(const QString& span, const QString& target, const QSet<QString>& others, bool loose)
{
    return spokenAgainst(span, Target(target), others, loose);
}

std::set<QString> heard(const QString& input, const std::set<QString>& rows, const Track& track,
                        std::int64_t yearTol, const Known& known, bool clean, bool full)
{
    static const QRegularExpression abbreviation = [] {
        QRegularExpression re(QStringLiteral("\\b(\\p{L}|Mr|Mrs|Ms|Dr|St)\\."),
                              QRegularExpression::CaseInsensitiveOption |
                                  QRegularExpression::UseUnicodePropertiesOption);
        re.optimize();
        return re;
    }();
    const QString t = QStringLiteral("t"), a = QStringLiteral("a"), y = QStringLiteral("y");

    QString s = text::nfc(input);
    if (s.contains(u'.')) s.replace(abbreviation, QStringLiteral("\\1"));
    const QStringList sentences = full ? QStringList{s} : sentencesOf(s);

    const QStringList titleCandidates = full ? QStringList{track.t, Match::plainTitle(track.t)} : titles(track.t);
    std::set<QString> found;
    for (const QString& sentence : sentences) {
        const QStringList words = text::words(sentence, kKeptInWords);
        const bool cue = std::any_of(words.begin(), words.end(), [](const QString& w) {
            return cues().contains(w.toLower().replace(u'ß', QLatin1String("ss")));
        });
        const bool relaxed = clean || cue;

        if (rows.count(t) && !found.count(t) && titleHeard(words, relaxed, titleCandidates, known, full))
            found.insert(t);
        if (rows.count(a) && !found.count(a) && artistHeard(words, relaxed, track.a, known, full))
            found.insert(a);
        if (rows.count(y) && !found.count(y)) {
            const QList<int> named = years(words);
            if (std::any_of(named.begin(), named.end(), [&](int v) {
                    const __int128 d = __int128(v) - __int128(track.y);
                    return (d < 0 ? -d : d) <= __int128(yearTol);
                }))
                found.insert(y);
        }
    }
    return found;
}

}  // namespace tw::Guess
