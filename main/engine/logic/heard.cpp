// Spoken answers: which open rows of a song a recognised text solves.
#include <algorithm>
#include <unordered_map>

#include <QRegularExpression>

#include "content/track.h"
#include "engine/logic/guess.h"
#include "engine/logic/guesskeys.h"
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

// The keys of a span or target, computed once.
struct Keys {
    QString norm;
    QStringList tokens;
    QString canon;
    qsizetype length = 0;
    QString digits;

    explicit Keys(const QString& text)
        : norm(Match::norm(text)), tokens(Guess::tokens(text)), canon(detail::canonOf(tokens)),
          length(text::length(canon)), digits(Guess::digits(canon))
    {
    }
};

// The same spans come back for every candidate title and name: keep their keys per text.
class SpanKeys {
public:
    const Keys& of(const QString& span)
    {
        auto it = m_keys.find(span);
        if (it == m_keys.end()) it = m_keys.emplace(span, Keys(span)).first;
        return it->second;
    }

private:
    std::unordered_map<QString, Keys> m_keys;
};

bool spokenAgainst(const Keys& span, const Keys& target, const QSet<QString>& others, bool loose)
{
    const QString& cs = span.canon;
    const QString& ct = target.canon;
    if (cs.isEmpty() || ct.isEmpty()) return false;
    if (span.norm == target.norm || span.tokens == target.tokens) return true;
    if (others.contains(span.norm)) return false;
    if (cs == ct) return target.length > 3;
    if (loose && (target.length == 5 || target.length == 6)) {
        return text::first(cs) == text::first(ct) && span.digits == target.digits &&
               std::abs(span.length - target.length) <= 1 && distance(cs, ct, 1) <= 1;
    }
    if (target.length > 6) {
        if (span.digits != target.digits) return false;
        const int allowance = int(target.length / (loose ? 4 : 7));
        if (std::abs(span.length - target.length) > allowance) return false;
        return distance(cs, ct, allowance) <= allowance;
    }
    return false;
}

// Slides windows of `from` to `to` words over the sentence.
bool windowSearch(const QStringList& words, SpanKeys& spans, qsizetype from, qsizetype to,
                  qsizetype tokenCount, const Keys& target, const QSet<QString>& others, bool full)
{
    for (qsizetype size = from; size <= to && size <= words.size(); ++size) {
        const bool loose = full && size >= tokenCount;
        for (qsizetype start = 0; start + size <= words.size(); ++start)
            if (spokenAgainst(spans.of(words.mid(start, size).join(u' ')), target, others, loose)) return true;
    }
    return false;
}

bool titleHeard(const QStringList& words, SpanKeys& spans, bool relaxed, const QStringList& candidates, const Known& known,
                bool full)
{
    for (const QString& candidate : candidates) {
        const Keys target(candidate);
        const qsizetype L = std::max<qsizetype>(target.tokens.size(), 1);
        if (!relaxed && words.size() > L + 2) continue;
        if (windowSearch(words, spans, std::max<qsizetype>(L - 1, 1), L + 1, L, target, known.titles, full))
            return true;
    }
    return false;
}

bool artistHeard(const QStringList& words, SpanKeys& spans, bool relaxed, const QString& field, const Known& known, bool full)
{
    for (const QString& name : artists(field)) {
        const Keys target(name);
        const qsizetype n = target.tokens.size();
        if (n <= 1) {
            const qsizetype c = target.length;
            if (full || c > 3) {
                if ((c >= 6 || relaxed || words.size() <= 3) &&
                    windowSearch(words, spans, 1, 2, 1, target, known.artists, full))
                    return true;
            } else if (words.size() <= 2) {
                // A very short name counts only as the whole sentence.
                QStringList lower;
                for (const QString& w : words) lower.append(w.toLower());
                if (lower.join(u' ') == text::nfc(name).toLower()) return true;
            }
            continue;
        }
        if (windowSearch(words, spans, std::max<qsizetype>(n, 2) - 1, n + 1, n, target, known.artists, full))
            return true;

        if ((n == 2 || n == 3) && (relaxed || words.size() <= 3)) {
            const QString& surname = target.tokens[1];
            if (text::length(surname) >= (n == 2 ? 5 : 6)) {
                const QString key = canon(surname);
                for (const QString& word : words) {
                    const Keys& w = spans.of(word);
                    if (w.canon != key) continue;
                    if (!known.artists.isEmpty() && known.artists.contains(w.norm)) continue;
                    return true;
                }
            }
        }
        if (n >= 3) {
            QString initials;
            for (const QString& t : target.tokens) initials += text::leftChars(t, 1);
            for (const QString& word : words)
                if (word == word.toUpper() && spans.of(word).norm == initials) return true;
        }
    }
    return false;
}

}  // namespace

bool spoken(const QString& span, const QString& target, const QSet<QString>& others, bool loose)
{
    return spokenAgainst(Keys(span), Keys(target), others, loose);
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
        SpanKeys spans;

        if (rows.count(t) && !found.count(t) && titleHeard(words, spans, relaxed, titleCandidates, known, full))
            found.insert(t);
        if (rows.count(a) && !found.count(a) && artistHeard(words, spans, relaxed, track.a, known, full))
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
