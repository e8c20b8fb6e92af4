#pragma once
// Reading one music file's tags with TagLib, and turning cover pictures into cached files.
// Runs on worker threads; touches no shared state.

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tw::library {

// File name extensions the scan looks at (lower case).
const QStringList& audioExtensions();
bool isAudioFile(const QString& fileName);
// "<stem>.preview.<ext>" files are clips that belong to a song, not songs of their own.
bool isPreviewFile(const QString& fileName);

struct FileTags {
    bool readable = false;  // TagLib read it as audio with a length
    QString artist;
    QString title;
    QString album;
    std::optional<int> year;
    std::optional<double> duration;        // seconds
    std::optional<QString> rating;         // "clean" or "explicit"
    QByteArray picture;                    // embedded cover, encoded as stored
};

FileTags readTags(const QString& absolutePath);

// Artist and title from a file name of the form "[NN ]Artist - Title.ext"; without the dash
// the whole stem is the title.
void fallbackFromFileName(const QString& fileName, QString& artist, QString& title);

// Scales an encoded picture to at most 800 by 800 and writes it as <folder>/<key>.jpg unless
// that file exists. False when the picture does not decode or cannot be written.
bool storeCover(const QByteArray& encoded, const QString& folder, const QString& key);

// Hex key of a cover: 16 hex digits of a hash of the given bytes.
QString coverKey(const QByteArray& bytes);

// A cover image file in the song's folder ("cover.jpg", "folder.png", ...), or empty.
QString folderCoverFile(const QString& folder);

}  // namespace tw::library
