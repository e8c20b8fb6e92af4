#pragma once
// Every German text of voice input, in one place.

namespace tw::voicetext {

// The listener's states.
inline constexpr const char* kNoPermission =
    "Kein Zugriff aufs Mikrofon. Erlauben unter Systemeinstellungen → Datenschutz & Sicherheit → Mikrofon.";
inline constexpr const char* kNoModel = "Das Sprachmodell ließ sich nicht laden.";
inline constexpr const char* kMicPrefix = "Mikrofon: ";

// Capture errors: no input at all, the answer microphone's own error, and what the platform's
// capture reports.
inline constexpr const char* kNoInput = "kein Eingang gefunden";
inline constexpr const char* kNoMicrophone = "Kein Mikrofon gefunden.";
inline constexpr const char* kOpenFailed = "Das Eingabegerät ließ sich nicht öffnen.";
inline constexpr const char* kNoData = "Das Eingabegerät liefert keine Daten.";
inline constexpr const char* kAudioBroken = "Das Audiosystem meldet einen schweren Fehler.";

}  // namespace tw::voicetext
