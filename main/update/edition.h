#pragma once
// The two switches that tell one build of the program from another. Fixed at build time
// (CMake: TW_EDITION_KARAOKE, TW_EDITION_LYRICS_NOTE); nothing changes them at run time.

#include <QString>

#include "update/buildsettings.h"

namespace tw {

struct Edition {
    // When on: no update is offered and the party card says "Karaoke".
    static constexpr bool karaoke = build::karaoke;
    // Appended, without a space, to the first info line of the party setup.
    static QString lyricsNote() { return QString::fromUtf8(build::lyricsNote); }
};

}  // namespace tw
