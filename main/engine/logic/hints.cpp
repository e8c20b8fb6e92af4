#include "engine/logic/hints.h"

#include <QChar>
#include <QStringList>
#include <QTextBoundaryFinder>

#include "content/gamestate.h"
#include "engine/logic/text.h"

namespace tw::Hints {

namespace {

bool isSpace(char32_t c)
{
    return QChar::isSpace(c);
}

QStringList splitAtSpace(const QString& s)
{
    QStringList out;
    const std::u32string u = text::ucs4(s);
    std::u32string word;
    for (char32_t c : u) {
        if (isSpace(c)) {
            if (!word.empty()) out.append(QString::fromStdU32String(word));
            word.clear();
        } else {
            word.push_back(c);
        }
    }
    if (!word.empty()) out.append(QString::fromStdU32String(word));
    return out;
}

QString maskWord(const QString& word)
{
    // Walk user-perceived characters, so a letter with a combining accent is masked as one.
    QString out;
    bool firstPending = true;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, word);
    qsizetype start = 0;
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QString cluster = word.mid(start, end - start);
        start = end;
        if (text::isLetterOrNumber(text::first(cluster))) {
            if (firstPending) {
                out += cluster;
                firstPending = false;
            } else {
                out += u'_';
            }
        } else {
            out += cluster;
        }
    }
    return out;
}

}  // namespace

std::optional<QString> hint(const Row& row, std::int64_t year)
{
    if (row.id == QLatin1String("t") || row.id == QLatin1String("a")) return mask(row.answer);
    if (row.id == QLatin1String("y")) return decade(year);
    return std::nullopt;
}

QString mask(const QString& text)
{
    QStringList out;
    for (const QString& word : splitAtSpace(text::nfc(text))) {
        if (small().count(word.toLower()))
            out.append(word);
        else
            out.append(maskWord(word));
    }
    return out.join(QLatin1String("  "));
}

QString decade(std::int64_t year)
{
    const std::int64_t d = (year / 10) * 10;
    const std::int64_t number = d >= 2000 ? d : d % 100;
    const std::int64_t last = year % 10;
    QString prefix;
    if (last <= 3)
        prefix = QStringLiteral("Frühe ");
    else if (last <= 6)
        prefix = QStringLiteral("Mitte der ");
    else
        prefix = QStringLiteral("Späte ");
    return prefix + QString::number(number) + QStringLiteral("er");
}

const std::set<QString>& small()
{
    static const std::set<QString> words{
        QStringLiteral("the"), QStringLiteral("a"),   QStringLiteral("of"),  QStringLiteral("and"),
        QStringLiteral("&"),   QStringLiteral("der"), QStringLiteral("die"), QStringLiteral("das"),
        QStringLiteral("von"), QStringLiteral("-")};
    return words;
}

}  // namespace tw::Hints
