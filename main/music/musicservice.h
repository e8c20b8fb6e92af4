#pragma once
// The one playback controller: access and playback states, time limits, a request ticket that
// drops superseded results, and a 0.5 s watchdog for position, stalls and the song's end.

#include <cstdint>
#include <optional>
#include <utility>

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include "content/track.h"
#include "core/clock.h"
#include "music/deck.h"
#include "music/platform/seams.h"

namespace tw {

class MusicService : public QObject {
    Q_OBJECT
    Q_PROPERTY(AccessKind accessState READ accessState NOTIFY accessChanged)
    Q_PROPERTY(QString accessText READ accessTextOrEmpty NOTIFY accessChanged)
    Q_PROPERTY(PlaybackKind playbackState READ playbackState NOTIFY playbackChanged)
    Q_PROPERTY(QString playbackMessage READ playbackMessage NOTIFY playbackChanged)
    Q_PROPERTY(double time READ time NOTIFY timeChanged)
    Q_PROPERTY(double duration READ duration NOTIFY infoChanged)
    Q_PROPERTY(QString previewReason READ previewReasonOrEmpty NOTIFY infoChanged)
    Q_PROPERTY(QUrl artworkURL READ artworkURLOrEmpty NOTIFY infoChanged)
    Q_PROPERTY(bool demo READ demo CONSTANT)
    // Changes continuously while a song plays; views read it on their own timeline.
    Q_PROPERTY(double now READ now)

public:
    enum AccessKind { unknown, ask, denied, noSubscription, ready, failed };
    Q_ENUM(AccessKind)
    enum PlaybackKind { idle, loading, playing, paused, ended, unavailable };
    Q_ENUM(PlaybackKind)

    struct Access {
        AccessKind kind = unknown;
        QString message;  // only for `failed`
        bool operator==(const Access&) const = default;
    };
    struct Playback {
        PlaybackKind kind = idle;
        QString message;  // only for `unavailable`
        bool operator==(const Playback&) const = default;
    };

    // `access` answers the authorisation and subscription questions; null means the local
    // library's (LocalMusic::shared()). In demo mode it is never asked.
    MusicService(Deck& deck, bool demo, MusicAccess* access = nullptr, QObject* parent = nullptr);
    ~MusicService() override;

    Access access() const { return m_access; }
    Playback playback() const { return m_playback; }
    const std::optional<DeckInfo>& info() const { return m_info; }
    double time() const { return m_time; }
    bool demo() const { return m_demo; }
    Deck& deck() const { return m_deck; }
    // Inner state, read by tests and diagnostics.
    bool wants() const { return m_wants; }
    bool locked() const { return m_locked; }
    bool starting() const { return m_starting; }
    int silentTicks() const { return m_silentTicks; }
    bool timerRunning() const { return m_timer.has_value(); }
    const std::optional<Track>& track() const { return m_track; }

    std::optional<QString> previewReason() const;
    std::optional<QUrl> artworkURL() const;
    double duration() const;
    std::optional<QString> accessText() const;
    double now() const;

    AccessKind accessState() const { return m_access.kind; }
    PlaybackKind playbackState() const { return m_playback.kind; }
    QString playbackMessage() const { return m_playback.message; }
    QString accessTextOrEmpty() const { return accessText().value_or(QString()); }
    QString previewReasonOrEmpty() const { return previewReason().value_or(QString()); }
    QUrl artworkURLOrEmpty() const { return artworkURL().value_or(QUrl()); }

    // Completes when `access` holds its new value; never fails.
    QCoro::Task<> refreshAccess(bool prompt);
    void preload(const Track& track);
    void play(const Track& track);

    Q_INVOKABLE void retry();
    Q_INVOKABLE void pauseNow();
    Q_INVOKABLE void resumeNow();
    Q_INVOKABLE void toggle();
    Q_INVOKABLE void pauseForListening();
    Q_INVOKABLE void resumeAfterListening();
    Q_INVOKABLE void seek(double seconds);
    Q_INVOKABLE void restart();
    Q_INVOKABLE void skip(double delta);
    Q_INVOKABLE void stop();
    // For QML: refreshAccess without waiting for it.
    Q_INVOKABLE void refresh(bool prompt);

    // The watchdog step; the timer calls it every 0.5 s.
    void tick();

signals:
    void accessChanged();
    void playbackChanged();
    void timeChanged();
    void infoChanged();

private:
    QCoro::Task<> playTask(std::uint64_t ticket, Track track);
    QCoro::Task<> subscriptionCheck();
    void run();
    QCoro::Task<> runTask(std::uint64_t ticket);
    QCoro::Task<> startStep(std::uint64_t ticket);
    void setAnchor();
    void fail(const QString& message);

    void setAccess(Access value);
    void setPlayback(Playback value);
    void setPlayback(PlaybackKind kind) { setPlayback(Playback{kind, {}}); }
    void setTime(double value);
    void setInfo(std::optional<DeckInfo> value);
    void startTimer();
    void stopTimer();

    Deck& m_deck;
    const bool m_demo;
    MusicAccess* m_platform;

    Access m_access;
    Playback m_playback;
    double m_time = 0;
    std::optional<DeckInfo> m_info;
    std::optional<Track> m_track;
    bool m_wants = false;
    bool m_locked = false;
    std::uint64_t m_ticket = 0;
    bool m_starting = false;
    int m_silentTicks = 0;
    std::optional<Clock::Id> m_timer;
    std::optional<std::pair<double, Ms>> m_anchor;  // position, clock instant
    bool m_pausedForListening = false;
};

}  // namespace tw
