#pragma once
// Hint texts for open answer rows: the masked title or artist, or the decade of the year.

#include <cstdint>
#include <optional>
#include <set>

#include <QString>

namespace tw {

struct Row;

namespace Hints {

// The masked answer for "t" and "a", the decade for "y" (from `year`), nothing for other rows.
std::optional<QString> hint(const Row& row, std::int64_t year);

// Keeps the first letter or number of each word, masks the later ones with "_"; short words
// (`small`) stay whole. Words are joined by two spaces.
QString mask(const QString& text);

// "Frühe 80er", "Mitte der 2010er", "Späte 70er", ...
QString decade(std::int64_t year);

// Words that are never masked (compared lower-cased).
const std::set<QString>& small();

}  // namespace Hints
}  // namespace tw
