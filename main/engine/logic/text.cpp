#include "engine/logic/text.h"

#include <QChar>

namespace tw::text {

namespace {

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// Calls f(codePoint, indexOfFirstUnit, unitCount) for every code point of s.
template <class F>
void eachCodePoint(QStringView s, F&& f)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) {
            f(QChar::surrogateToUcs4(c, s[i + 1]), i, qsizetype(2));
            i += 2;
        } else {
            f(char32_t(c.unicode()), i, qsizetype(1));
            i += 1;
        }
    }
}

void append(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

bool isSpaceOrTab(char32_t c)
{
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

}  // namespace

QString nfc(const QString& s)
{
    if (isAscii(s)) return s;
    return s.normalized(QString::NormalizationForm_C);
}

QString foldMarks(const QString& s)
{
    if (isAscii(s)) return s;
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    eachCodePoint(d, [&](char32_t c, qsizetype, qsizetype) {
        if (QChar::category(c) != QChar::Mark_NonSpacing) append(out, c);
    });
    // Recompose what had no mark to lose (Hangul syllables and the like).
    return out.normalized(QString::NormalizationForm_C);
}

bool isLetterOrNumber(char32_t c)
{
    if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    return QChar::isLetterOrNumber(c);
}

bool isNumber(char32_t c)
{
    if (c < 0x80) return c >= U'0' && c <= U'9';
    return QChar::isNumber(c);
}

QString trimSpacesTabs(const QString& s)
{
    const std::u32string u = ucs4(s);
    size_t b = 0, e = u.size();
    while (b < e && isSpaceOrTab(u[b])) ++b;
    while (e > b && isSpaceOrTab(u[e - 1])) --e;
    if (b == 0 && e == u.size()) return s;
    return QString::fromStdU32String(u.substr(b, e - b));
}

qsizetype length(QStringView s)
{
    qsizetype n = 0;
    eachCodePoint(s, [&](char32_t, qsizetype, qsizetype) { ++n; });
    return n;
}

char32_t first(QStringView s)
{
    if (s.isEmpty()) return 0;
    if (s[0].isHighSurrogate() && s.size() > 1 && s[1].isLowSurrogate())
        return QChar::surrogateToUcs4(s[0], s[1]);
    return s[0].unicode();
}

QString leftChars(const QString& s, qsizetype n)
{
    qsizetype count = 0, end = 0;
    eachCodePoint(s, [&](char32_t, qsizetype at, qsizetype units) {
        if (count < n) {
            ++count;
            end = at + units;
        }
    });
    return s.left(end);
}

std::u32string ucs4(QStringView s)
{
    std::u32string out;
    out.reserve(size_t(s.size()));
    eachCodePoint(s, [&](char32_t c, qsizetype, qsizetype) { out.push_back(c); });
    return out;
}

QString lettersAndNumbers(const QString& s)
{
    QString out;
    out.reserve(s.size());
    eachCodePoint(s, [&](char32_t c, qsizetype, qsizetype) {
        if (isLetterOrNumber(c)) append(out, c);
    });
    return out;
}

QString numbers(const QString& s)
{
    QString out;
    eachCodePoint(s, [&](char32_t c, qsizetype, qsizetype) {
        if (isNumber(c)) append(out, c);
    });
    return out;
}

bool asciiDigits(QStringView s)
{
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') return false;
    return true;
}

void replaceAll(QString& s, std::string_view from, std::string_view to)
{
    const qsizetype n = qsizetype(from.size());
    if (n == 0 || s.size() < n) return;
    auto matchesAt = [&](qsizetype i) {
        for (qsizetype k = 0; k < n; ++k)
            if (s[i + k].unicode() != char16_t(from[size_t(k)])) return false;
        return true;
    };
    qsizetype i = 0;
    while (i + n <= s.size() && !matchesAt(i)) ++i;
    if (i + n > s.size()) return;
    QString out;
    out.reserve(s.size() + qsizetype(to.size()));
    out.append(QStringView(s).first(i));
    while (i + n <= s.size()) {
        if (matchesAt(i)) {
            out.append(QLatin1String(to.data(), qsizetype(to.size())));
            i += n;
        } else {
            out.append(s[i]);
            ++i;
        }
    }
    out.append(QStringView(s).sliced(i));
    s = out;
}

QStringList words(const QString& s, std::u32string_view keep)
{
    QStringList out;
    qsizetype start = -1;
    eachCodePoint(s, [&](char32_t c, qsizetype at, qsizetype) {
        const bool inWord = isLetterOrNumber(c) || keep.find(c) != std::u32string_view::npos;
        if (inWord) {
            if (start < 0) start = at;
        } else if (start >= 0) {
            out.append(s.mid(start, at - start));
            start = -1;
        }
    });
    if (start >= 0) out.append(s.mid(start));
    return out;
}

}  // namespace tw::text
