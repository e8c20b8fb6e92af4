#pragma once
// Unicode helpers shared by the matcher. Everything works on code points, never on UTF-16 units,
// so a letter outside the Basic Multilingual Plane counts as one character.

#include <string>
#include <string_view>

#include <QString>
#include <QStringList>
#include <QStringView>

namespace tw::text {

// Canonical composition; ASCII text is returned as is.
QString nfc(const QString& s);
// Canonical decomposition, non-spacing marks dropped, then recomposed (é -> e, ü -> u; ø stays).
QString foldMarks(const QString& s);

bool isLetterOrNumber(char32_t c);
bool isNumber(char32_t c);

// Trims space separators (Zs) and tabs at both ends; line breaks stay.
QString trimSpacesTabs(const QString& s);

// Number of code points.
qsizetype length(QStringView s);
// First code point, 0 for an empty text.
char32_t first(QStringView s);
// The first n code points (all of s when shorter).
QString leftChars(const QString& s, qsizetype n);
std::u32string ucs4(QStringView s);

// Only the letters and numbers of s.
QString lettersAndNumbers(const QString& s);
// Only the numbers of s.
QString numbers(const QString& s);
// True when s is non-empty and made of ASCII digits only.
bool asciiDigits(QStringView s);

// Replaces every occurrence of an ASCII needle, left to right without rescanning the
// replacement (as QString::replace does), but allocates only when there is something to replace.
void replaceAll(QString& s, std::string_view from, std::string_view to);

// Splits at every code point that is neither a letter, a number nor one of `keep`; empty pieces dropped.
QStringList words(const QString& s, std::u32string_view keep = {});

}  // namespace tw::text
