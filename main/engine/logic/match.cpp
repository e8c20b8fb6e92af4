#include "engine/logic/match.h"

#include <algorithm>

#include <QRegularExpression>

#include "content/track.h"
#include "engine/logic/text.h"

namespace tw::Match {

namespace {

const QString kBad = QStringLiteral(
    "\\blive\\b|acoustic|karaoke|remix|instrumental|\\bcover\\b|tribute|\\bdemo\\b|re-?record|"
    "\\bedit\\b|version|mixed|sped up|slowed|reprise|rehearsal|session|unplugged");
const QString kCompilation = QStringLiteral("greatest|best of|hits|collection|essential|anthology|gold");
const QString kTribute = QStringLiteral("tribute|karaoke");

QRegularExpression compile(const QString& pattern, QRegularExpression::PatternOptions extra = {})
{
    // Unicode properties make \b and \w see accented letters as word characters.
    QRegularExpression re(pattern, QRegularExpression::UseUnicodePropertiesOption | extra);
    re.optimize();
    return re;
}

QRegularExpression caseless(const QString& pattern)
{
    return compile(pattern, QRegularExpression::CaseInsensitiveOption);
}

}  // namespace

QString norm(const QString& text)
{
    static const QRegularExpression part = compile(QStringLiteral("\\bpart\\b"));
    QString s = text.toLower();
    s.replace(u'&', QLatin1String("and"));
    s = text::foldMarks(s);
    if (s.contains(QLatin1String("part"))) s.replace(part, QStringLiteral("pt"));
    return text::lettersAndNumbers(s);
}

QString mainArtist(const QString& artist)
{
    QString s = artist;
    for (const char* sep : {" feat.", " x ", " & ", ", "}) {
        const qsizetype at = s.indexOf(QLatin1String(sep));
        if (at >= 0) s.truncate(at);
    }
    return s;
}

QString plainTitle(const QString& title)
{
    static const QRegularExpression group = compile(QStringLiteral("\\(.*?\\)"));
    QString s = title;
    if (s.contains(u'(')) s.replace(group, QString());
    return text::trimSpacesTabs(s);
}

bool has(const QString& text, const QString& pattern)
{
    static const QRegularExpression bad = caseless(kBad);
    static const QRegularExpression compilation = caseless(kCompilation);
    static const QRegularExpression tribute = caseless(kTribute);
    if (pattern == kBad) return bad.match(text).hasMatch();
    if (pattern == kCompilation) return compilation.match(text).hasMatch();
    if (pattern == kTribute) return tribute.match(text).hasMatch();
    return caseless(pattern).match(text).hasMatch();
}

const QString& bad()
{
    return kBad;
}

int score(const Track& track, const QString& artist, const QString& title, const QString& album,
          std::optional<int> year)
{
    const QString A = norm(artist);
    const QString T = norm(title);
    const QString TA = norm(mainArtist(track.a));
    const QString TT = norm(plainTitle(track.t));
    const QString TF = norm(track.t);

    if (TA.isEmpty() || TT.isEmpty() || A.isEmpty()) return -1;
    if (!A.contains(TA) && !TA.contains(A)) return -1;
    if (has(artist, kTribute) && !has(track.a, kTribute)) return -1;

    const qsizetype k = std::max<qsizetype>(text::length(TT) - 2, 4);
    const QString P = text::leftChars(TT, k);
    const bool titleOk = T.startsWith(P) || T.startsWith(TF) || (text::length(TT) >= 8 && T.contains(TT));
    if (!titleOk) return -1;

    int s = (has(title, kBad) && !has(track.t, kBad)) ? 4 : 10;
    if (has(album, kBad)) s -= 2;
    if (track.al) {
        const QString AL = norm(*track.al);
        if (text::length(AL) >= 4 && norm(album).contains(text::leftChars(AL, 8))) s += 5;
    }
    if (has(album, kCompilation)) s -= 1;
    // Within one year either way; written without a subtraction that could overflow.
    if (year && track.y >= std::int64_t(*year) - 1 && track.y <= std::int64_t(*year) + 1) s += 3;
    if (T == TT) s += 2;
    return s;
}

}  // namespace tw::Match
