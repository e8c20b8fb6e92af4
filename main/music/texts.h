#pragma once
// Every German text of the playback layer, in one place.

#include <QString>

namespace tw::texts {

// Controller messages and access texts.
inline const QString kNoAnswer = QStringLiteral("Apple Music antwortet nicht.");
inline const QString kReportsPrefix = QStringLiteral("Apple Music meldet: ");
inline const QString kNotReady = QStringLiteral("Apple Music ist nicht bereit.");
inline const QString kNoSuchSong = QStringLiteral("Diesen Song gibt es bei Apple Music gerade nicht.");
inline const QString kAccessAsk =
    QStringLiteral("Beim Start fragt macOS einmal, ob Tonwirbel auf Apple Music zugreifen darf.");
inline const QString kAccessDenied = QStringLiteral(
    "Kein Zugriff auf Apple Music. Erlauben unter Systemeinstellungen \u2192 Datenschutz & Sicherheit "
    "\u2192 Medien & Apple Music.");
inline const QString kAccessNoSubscription = QStringLiteral(
    "Auf diesem Mac ist kein Apple-Music-Abo angemeldet. Bitte in der Musik-App anmelden.");
inline const QString kAccessFailedPrefix = QStringLiteral("Apple Music ist nicht erreichbar: ");

// Descriptions of our own for failures the local library and the media framework report
// in English or not at all.
inline const QString kCancelled = QStringLiteral("Der Vorgang wurde abgebrochen.");
inline const QString kUnknownError = QStringLiteral("Unbekannter Fehler.");
inline const QString kFileMissing = QStringLiteral("Die Musikdatei fehlt.");
inline const QString kFileDamaged = QStringLiteral("Die Musikdatei ist beschädigt oder enthält kein Audio.");
inline const QString kFileFormat = QStringLiteral("Das Format der Musikdatei wird nicht unterstützt.");
inline const QString kFileAccess = QStringLiteral("Kein Zugriff auf die Musikdatei.");
inline const QString kPlayerFailed = QStringLiteral("Die Wiedergabe ließ sich nicht starten.");
inline const QString kNoSong = QStringLiteral("Kein Song zum Abspielen gewählt.");
inline const QString kIndexFailed = QStringLiteral("Die Musikbibliothek lässt sich nicht lesen.");

}  // namespace tw::texts
