#include "music/platform/qtplayers.h"

#include <cmath>

#include <QAudioOutput>
#include <QFileInfo>

#include "music/errors.h"
#include "music/texts.h"

namespace tw {

QString describePlayerError(QMediaPlayer::Error error, const QUrl& source)
{
    switch (error) {
    case QMediaPlayer::ResourceError:
        if (source.isLocalFile() && !QFileInfo::exists(source.toLocalFile())) return texts::kFileMissing;
        return texts::kFileDamaged;
    case QMediaPlayer::FormatError: return texts::kFileFormat;
    case QMediaPlayer::AccessDeniedError: return texts::kFileAccess;
    default: return texts::kPlayerFailed;
    }
}

// ---- full songs ----

QtMusicPlayer::QtMusicPlayer(QObject* parent) : QObject(parent) {}

QtMusicPlayer::~QtMusicPlayer()
{
    // Nobody can be told any more; the waiting tasks are dropped with their frames unresumed.
    m_waiters.clear();
}

void QtMusicPlayer::ensurePlayer()
{
    if (m_player) return;
    m_player = new QMediaPlayer(this);
    m_output = new QAudioOutput(this);
    m_player->setAudioOutput(m_output);
    m_player->setLoops(QMediaPlayer::Once);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this] { check(); });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this] { check(); });
    connect(m_player, &QMediaPlayer::positionChanged, this, [this] { check(); });
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error e, const QString&) {
        if (e == QMediaPlayer::NoError || !m_queued) return;
        if (m_error.isEmpty()) m_error = describePlayerError(e, m_player->source());
        check();
    });
}

void QtMusicPlayer::setRepeatNone()
{
    ensurePlayer();
    m_player->setLoops(QMediaPlayer::Once);
}

void QtMusicPlayer::dropWaiters()
{
    // A new queue or a stop ends every wait for the old song.
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto& w : waiters) w.once->done(std::make_exception_ptr(CancellationError()));
}

void QtMusicPlayer::setQueue(const CatalogSong& song)
{
    ensurePlayer();
    ++m_generation;
    dropWaiters();
    m_error.clear();
    m_queued = false;
    // Clearing first makes the same address load again (a same-source call would do nothing).
    m_player->setSource(QUrl());
    const QUrl file = song.file;
    if (!file.isLocalFile()) {
        m_error = texts::kNoSong;
        return;
    }
    const QFileInfo fi(file.toLocalFile());
    if (!fi.isFile()) {
        m_error = texts::kFileMissing;
        return;
    }
    if (!fi.isReadable()) {
        m_error = texts::kFileAccess;
        return;
    }
    m_queued = true;
    m_player->setSource(file);
}

QCoro::Task<> QtMusicPlayer::prepareToPlay() { return waitFor(Goal::prepared); }

QCoro::Task<> QtMusicPlayer::play()
{
    ensurePlayer();
    if (m_queued && m_error.isEmpty()) m_player->play();
    return waitFor(Goal::sounding);
}

QCoro::Task<> QtMusicPlayer::waitFor(Goal goal)
{
    ensurePlayer();
    auto once = std::make_shared<Once<void>>();
    const std::uint64_t generation = m_generation;
    const qint64 start = m_player->position();
    QPointer<QtMusicPlayer> self(this);
    co_await once->wait([&] {
        Waiter w{goal, generation, start, once};
        if (!settle(w)) m_waiters.push_back(std::move(w));
    });
}

bool QtMusicPlayer::settle(Waiter& w)
{
    if (w.generation != m_generation) {
        w.once->done(std::make_exception_ptr(CancellationError()));
        return true;
    }
    if (!m_queued || !m_error.isEmpty()) {
        w.once->done(std::make_exception_ptr(MusicError(m_error.isEmpty() ? texts::kNoSong : m_error)));
        return true;
    }
    const auto status = m_player->mediaStatus();
    if (status == QMediaPlayer::InvalidMedia) {
        m_error = texts::kFileDamaged;
        w.once->done(std::make_exception_ptr(MusicError(m_error)));
        return true;
    }
    if (w.goal == Goal::prepared) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia ||
            status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::StalledMedia ||
            status == QMediaPlayer::EndOfMedia) {
            w.once->done(std::monostate{});
            return true;
        }
        return false;
    }
    // Sound has started: the player plays with its data at hand, or the position moves.
    if (m_player->playbackState() == QMediaPlayer::PlayingState &&
        (status == QMediaPlayer::BufferedMedia || m_player->position() != w.startPosition)) {
        w.once->done(std::monostate{});
        return true;
    }
    return false;
}

void QtMusicPlayer::check()
{
    if (m_waiters.empty()) return;
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    std::vector<Waiter> open;
    for (auto& w : waiters)
        if (!settle(w)) open.push_back(std::move(w));
    // Waiters added while telling others stay too.
    for (auto& w : m_waiters) open.push_back(std::move(w));
    m_waiters = std::move(open);
}

void QtMusicPlayer::pause()
{
    if (!m_player || !m_queued || !m_error.isEmpty()) return;
    if (m_player->playbackState() == QMediaPlayer::PlayingState) m_player->pause();
}

void QtMusicPlayer::stop()
{
    ++m_generation;
    dropWaiters();
    // The song is forgotten: a start that was asked for before the stop finds nothing to play.
    m_queued = false;
    m_error.clear();
    if (m_player) m_player->setSource(QUrl());
}

double QtMusicPlayer::playbackTime() const { return m_player ? m_player->position() / 1000.0 : 0; }

void QtMusicPlayer::setPlaybackTime(double seconds)
{
    if (!m_player || !m_queued || !std::isfinite(seconds)) return;
    m_player->setPosition(std::llround(std::max(0.0, seconds) * 1000.0));
}

bool QtMusicPlayer::isPlaying() const
{
    if (!m_player || !m_queued || !m_error.isEmpty()) return false;
    if (m_player->playbackState() != QMediaPlayer::PlayingState) return false;
    switch (m_player->mediaStatus()) {
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferingMedia:
    case QMediaPlayer::BufferedMedia: return true;
    default: return false;
    }
}

// ---- preview clips ----

QtClipPlayer::QtClipPlayer(const QUrl& url, QObject* parent)
    : ClipPlayer(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    m_player->setLoops(QMediaPlayer::Once);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus s) {
        if (s == QMediaPlayer::EndOfMedia) emit ended();
    });
    // Only files of the library ever get here.
    if (url.isLocalFile()) m_player->setSource(url);
}

QtClipPlayer::~QtClipPlayer() { m_player->stop(); }

bool QtClipPlayer::failed() const
{
    return m_player->error() != QMediaPlayer::NoError || m_player->mediaStatus() == QMediaPlayer::InvalidMedia ||
           m_player->source().isEmpty();
}

void QtClipPlayer::play()
{
    m_wants = true;
    if (!failed()) m_player->play();
}

void QtClipPlayer::pause()
{
    m_wants = false;
    m_player->pause();
}

double QtClipPlayer::currentTime() const { return m_player->position() / 1000.0; }

void QtClipPlayer::seek(double seconds)
{
    if (!std::isfinite(seconds)) return;
    m_player->setPosition(std::llround(std::max(0.0, seconds) * 1000.0));
    // The clip does not stop at its end: a seek while it should sound goes on sounding.
    if (m_wants && !failed() && m_player->playbackState() != QMediaPlayer::PlayingState) m_player->play();
}

bool QtClipPlayer::paused() const { return !m_wants || failed(); }

}  // namespace tw
