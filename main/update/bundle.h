#pragma once
// The install folder's manifest bundle.json: identifier, marketing version and build number.

#include <cstdint>
#include <optional>

#include <QString>

namespace tw {

struct Bundle {
    std::optional<QString> id;  // absent when missing or not text
    QString version;            // empty when missing or not text
    std::int64_t build = 0;     // 0 when missing, not text or not a whole decimal number

    // Reads a manifest; a missing or unreadable file gives the empty manifest.
    static Bundle read(const QString& path);
    // The running program's manifest path: one level above the executable's folder.
    static QString runningPath();
    // "42", "+42" and "-3" are numbers; " 42", "4 2", "" and out-of-range values are not.
    static std::optional<std::int64_t> parseBuild(const QString& text);
};

}  // namespace tw
