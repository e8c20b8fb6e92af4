#pragma once
// What the controller and the streaming deck need of the music service: access, the catalogue,
// the full-song player and the preview clip player. The local library stands in for the
// service (localmusic.h); tests put scripted versions behind the same seams.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDate>
#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

namespace tw {

// Authorisation and subscription.
class MusicAccess {
public:
    enum class Status { notDetermined, authorized, denied };
    virtual ~MusicAccess() = default;
    virtual Status currentStatus() = 0;
    // Asks the user once and yields the new status.
    virtual QCoro::Task<Status> request() = 0;
    // Whether catalogue songs can be played; fails with a described error.
    virtual QCoro::Task<bool> canPlayCatalogContent() = 0;
};

struct PreviewAsset {
    std::optional<QUrl> url;
    bool operator==(const PreviewAsset&) const = default;
};

// One catalogue song with the properties the deck reads.
struct CatalogSong {
    QString id;
    bool playParameters = false;  // the player can play it
    QString artistName;
    QString title;
    std::optional<QString> albumTitle;
    std::optional<QDate> releaseDate;
    std::optional<QString> contentRating;  // "clean" or "explicit"
    std::optional<double> duration;        // seconds
    std::optional<QUrl> artwork;           // a rendition of at most 800 by 800 pixels
    std::optional<std::vector<PreviewAsset>> previewAssets;
    QUrl file;  // what the player queues; only ever a local file of the library

    bool operator==(const CatalogSong&) const = default;
};

class Catalog {
public:
    virtual ~Catalog() = default;
    // Request by id: the first item, or nothing. Fails with a described error.
    virtual QCoro::Task<std::optional<CatalogSong>> song(QString id) = 0;
    // Search for songs: at most `limit`, in relevance order. Fails with a described error.
    virtual QCoro::Task<std::vector<CatalogSong>> search(QString term, int limit) = 0;
};

// The one full-song player of the process: a queue of one song.
class MusicPlayer {
public:
    virtual ~MusicPlayer() = default;
    virtual void setRepeatNone() = 0;
    // Replaces the queue with this one song, without a starting entry.
    virtual void setQueue(const CatalogSong& song) = 0;
    virtual QCoro::Task<> prepareToPlay() = 0;
    // Completes once sound has started.
    virtual QCoro::Task<> play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual double playbackTime() const = 0;
    virtual void setPlaybackTime(double seconds) = 0;
    // The playback status is `playing`.
    virtual bool isPlaying() const = 0;
};

// The preview clip player. It keeps going at the clip's end (no pause, no advance) and
// signals the end on the main thread.
class ClipPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Seconds; may be NaN when unknown.
    virtual double currentTime() const = 0;
    // Exact seek.
    virtual void seek(double seconds) = 0;
    // Anything but paused counts as playing, also waiting to play.
    virtual bool paused() const = 0;

signals:
    void ended();
};

using ClipMaker = std::function<std::unique_ptr<ClipPlayer>(const QUrl&)>;

}  // namespace tw
