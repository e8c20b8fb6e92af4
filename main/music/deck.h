#pragma once
// The playback device the controller drives: the streaming deck or the simulated one.

#include <optional>

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "content/track.h"

namespace tw {

// What a device reports for a loaded song.
struct DeckInfo {
    double duration = 0;                   // seconds; 30 for a preview, 0 when unknown
    std::optional<QUrl> artwork;           // cover address
    std::optional<QString> previewReason;  // set only while a preview stands in for the song

    bool operator==(const DeckInfo&) const = default;
};

// Held by reference for the controller's whole life and used on the main thread only. Decks
// are QObjects so that their own tasks can tell when the device is gone.
class Deck : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Deck() override = default;

    // Finds the song, makes it current and prepares it silently. Nothing: the song cannot be
    // had. A newer load or a stop makes an older load end with CancellationError.
    virtual QCoro::Task<std::optional<DeckInfo>> load(Track track) = 0;
    // Warms up the next song in the background; never changes what sounds.
    virtual void preload(Track track) = 0;
    // Starts sound at the current position; completes once sound has started.
    virtual QCoro::Task<> play() = 0;
    virtual void pause() = 0;
    // Silence, forget the current song, make every load in flight stale.
    virtual void stop() = 0;
    virtual double time() const = 0;
    virtual void setTime(double seconds) = 0;
    // Reads the position, lets fn change it and writes it back.
    template <typename Fn>
    void changeTime(Fn&& fn)
    {
        double t = time();
        fn(t);
        setTime(t);
    }
    virtual bool isPlaying() const = 0;
};

}  // namespace tw
