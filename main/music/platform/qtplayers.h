#pragma once
// The full-song player and the preview clip player over QMediaPlayer (GStreamer backend).

#include <cstdint>
#include <memory>
#include <vector>

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QString>

#include "music/platform/seams.h"
#include "music/timeout.h"

class QAudioOutput;

namespace tw {

class QtMusicPlayer final : public QObject, public MusicPlayer {
    Q_OBJECT
public:
    explicit QtMusicPlayer(QObject* parent = nullptr);
    ~QtMusicPlayer() override;

    void setRepeatNone() override;
    void setQueue(const CatalogSong& song) override;
    QCoro::Task<> prepareToPlay() override;
    QCoro::Task<> play() override;
    void pause() override;
    void stop() override;
    double playbackTime() const override;
    void setPlaybackTime(double seconds) override;
    bool isPlaying() const override;

    // The media player, created on first use (tests look at it).
    QMediaPlayer* media() const { return m_player; }

private:
    enum class Goal { prepared, sounding };
    struct Waiter {
        Goal goal;
        std::uint64_t generation;
        qint64 startPosition;
        std::shared_ptr<Once<void>> once;
    };

    void ensurePlayer();
    QCoro::Task<> waitFor(Goal goal);
    void check();
    // True when the waiter is finished (and told).
    bool settle(Waiter& w);
    void dropWaiters();

    QMediaPlayer* m_player = nullptr;
    QAudioOutput* m_output = nullptr;
    std::uint64_t m_generation = 0;  // raised by every new queue and every stop
    bool m_queued = false;
    QString m_error;  // German description of the current song's failure
    std::vector<Waiter> m_waiters;
};

class QtClipPlayer final : public ClipPlayer {
    Q_OBJECT
public:
    explicit QtClipPlayer(const QUrl& url, QObject* parent = nullptr);
    ~QtClipPlayer() override;

    void play() override;
    void pause() override;
    double currentTime() const override;
    void seek(double seconds) override;
    bool paused() const override;

    static std::unique_ptr<ClipPlayer> make(const QUrl& url) { return std::make_unique<QtClipPlayer>(url); }

private:
    bool failed() const;

    QMediaPlayer* m_player;
    QAudioOutput* m_output;
    bool m_wants = false;  // the clip's rate: it should sound
};

// German text for a media player error.
QString describePlayerError(QMediaPlayer::Error error, const QUrl& source);

}  // namespace tw
