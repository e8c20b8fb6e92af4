#pragma once
// Matcher internals shared by the typed and the spoken paths.

#include <QString>
#include <QStringList>

namespace tw::Guess::detail {

// canon() of a text whose tokens are already known.
QString canonOf(const QStringList& tokens);

}  // namespace tw::Guess::detail
