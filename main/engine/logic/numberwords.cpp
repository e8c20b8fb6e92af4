// German number words and years in spoken answers.
#include <array>
#include <utility>

#include "engine/logic/guess.h"
#include "engine/logic/text.h"

namespace tw::Guess {

namespace {

constexpr std::array<std::pair<const char*, int>, 20> kUnits{{
    {"ein", 1},       {"eins", 1},      {"zwei", 2},      {"drei", 3},       {"vier", 4},
    {"funf", 5},      {"sechs", 6},     {"sieben", 7},    {"acht", 8},       {"neun", 9},
    {"zehn", 10},     {"elf", 11},      {"zwolf", 12},    {"dreizehn", 13},  {"vierzehn", 14},
    {"funfzehn", 15}, {"sechzehn", 16}, {"siebzehn", 17}, {"achtzehn", 18},  {"neunzehn", 19}}};

constexpr std::array<std::pair<const char*, int>, 8> kTens{{
    {"zwanzig", 20}, {"dreissig", 30}, {"vierzig", 40}, {"funfzig", 50},
    {"sechzig", 60}, {"siebzig", 70},  {"achtzig", 80}, {"neunzig", 90}}};

// Tried in this order: "zweitausendundzwei" by the second, "zweitausendzwei" by the third.
constexpr std::array<std::pair<const char*, int>, 3> kYearPrefixes{{
    {"neunzehnhundert", 1900}, {"zweitausendund", 2000}, {"zweitausend", 2000}}};

template <size_t N>
std::optional<int> lookup(const std::array<std::pair<const char*, int>, N>& table, QStringView word)
{
    for (const auto& [w, v] : table)
        if (word == QLatin1String(w)) return v;
    return std::nullopt;
}

// "" -> 0, a unit, a tens word, or "<unit up to 9>und<tens>".
std::optional<int> smallNumber(QStringView s)
{
    if (s.isEmpty()) return 0;
    if (auto v = lookup(kUnits, s)) return v;
    if (auto v = lookup(kTens, s)) return v;
    for (const auto& [tens, value] : kTens) {
        const QString tail = QLatin1String("und") + QLatin1String(tens);
        if (!s.endsWith(tail)) continue;
        const std::optional<int> unit = lookup(kUnits, s.first(s.size() - tail.size()));
        if (unit && *unit <= 9) return *unit + value;
    }
    return std::nullopt;
}

bool isTwoDigitNumber(const QString& word)
{
    return word.size() == 2 && text::asciiDigits(word);
}

}  // namespace

std::optional<int> germanNumber(const QString& input)
{
    QString word = text::nfc(input);
    word.replace(u'ü', u'u');
    word.replace(u'ö', u'o');
    word.replace(u'ß', QLatin1String("ss"));
    for (const auto& [prefix, value] : kYearPrefixes) {
        const QLatin1String p(prefix);
        if (!word.startsWith(p)) continue;
        if (const std::optional<int> rest = smallNumber(QStringView(word).sliced(p.size()))) return value + *rest;
    }
    if (word.isEmpty()) return std::nullopt;
    return smallNumber(word);
}

QList<int> years(const QStringList& words)
{
    QList<int> out;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString l = words[i].toLower();
        const QString d = text::numbers(l);
        const bool digitWord = l == d || l == QLatin1Char('\'') + d || l == QChar(u'\u2019') + d;
        if (!digitWord) {
            const std::optional<int> v = germanNumber(l);
            if (v && *v >= 1900 && *v <= 2035)
                out.append(*v);
            else if (v && *v >= 50 && *v <= 99)
                out.append(1900 + *v);
            continue;
        }
        // Only ASCII digits count; the count is checked before converting.
        if (!text::asciiDigits(d)) continue;
        if (d.size() == 4) {
            const int v = d.toInt();
            if (v >= 1900 && v <= 2035) out.append(v);
        } else if (d.size() == 2) {
            const int g = d.toInt();
            if ((g == 19 || g == 20) && i + 1 < words.size() && isTwoDigitNumber(words[i + 1]))
                out.append(g * 100 + words[i + 1].toInt());
            else if (g >= 50)
                out.append(1900 + g);
            else if (d.front() == u'0')
                out.append(2000 + g);
        }
    }
    return out;
}

}  // namespace tw::Guess
