#include "music/musicservice.h"

#include <algorithm>
#include <cmath>

#include <QPointer>

#include "music/errors.h"
#include "music/platform/localmusic.h"
#include "music/texts.h"
#include "music/timeout.h"

namespace tw {

namespace {
constexpr Ms kTick{500};
constexpr double kLoadLimit = 20;
constexpr double kStartLimit = 8;
constexpr double kSubscriptionLimit = 12;

double seconds(Ms d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

MusicService::MusicService(Deck& deck, bool demo, MusicAccess* access, QObject* parent)
    : QObject(parent), m_deck(deck), m_demo(demo), m_platform(access)
{
    if (demo) m_access = {ready, {}};
}

MusicService::~MusicService() { stopTimer(); }

// ---- derived values ----

std::optional<QString> MusicService::previewReason() const
{
    return m_info ? m_info->previewReason : std::nullopt;
}

std::optional<QUrl> MusicService::artworkURL() const { return m_info ? m_info->artwork : std::nullopt; }

double MusicService::duration() const { return m_info ? m_info->duration : 0; }

std::optional<QString> MusicService::accessText() const
{
    switch (m_access.kind) {
    case ask: return texts::kAccessAsk;
    case denied: return texts::kAccessDenied;
    case noSubscription: return texts::kAccessNoSubscription;
    case failed: return texts::kAccessFailedPrefix + m_access.message;
    case unknown:
    case ready: break;
    }
    return std::nullopt;
}

double MusicService::now() const
{
    if (m_playback.kind == playing && m_anchor)
        return m_anchor->first + seconds(clock().now() - m_anchor->second);
    return m_time;
}

// ---- observed setters ----

void MusicService::setAccess(Access value)
{
    if (value == m_access) return;
    m_access = std::move(value);
    emit accessChanged();
}

void MusicService::setPlayback(Playback value)
{
    if (value == m_playback) return;
    m_playback = std::move(value);
    emit playbackChanged();
}

void MusicService::setTime(double value)
{
    // NaN never equals itself, so it always counts as a change.
    if (value == m_time) return;
    m_time = value;
    emit timeChanged();
}

void MusicService::setInfo(std::optional<DeckInfo> value)
{
    m_info = std::move(value);
    emit infoChanged();  // a record: every write notifies
}

// ---- timer ----

void MusicService::startTimer()
{
    stopTimer();
    QPointer<MusicService> self(this);
    m_timer = clock().every(kTick, [self] {
        if (self) self->tick();
    }, this);
}

void MusicService::stopTimer()
{
    if (m_timer) clock().cancel(*m_timer);
    m_timer.reset();
}

// ---- access ----

QCoro::Task<> MusicService::refreshAccess(bool prompt)
{
    if (m_demo) co_return;
    QPointer<MusicService> self(this);
    if (!m_platform) m_platform = &LocalMusic::shared().access();
    MusicAccess* platform = m_platform;
    const auto status = platform->currentStatus();
    if (status == MusicAccess::Status::notDetermined) {
        if (!prompt) {
            setAccess({ask, {}});
            co_return;
        }
        const auto answer = co_await platform->request();
        if (!self) co_return;
        if (answer == MusicAccess::Status::authorized)
            co_await subscriptionCheck();
        else
            setAccess({denied, {}});
    } else if (status == MusicAccess::Status::authorized) {
        co_await subscriptionCheck();
    } else {
        setAccess({denied, {}});
    }
}

QCoro::Task<> MusicService::subscriptionCheck()
{
    QPointer<MusicService> self(this);
    MusicAccess* platform = m_platform;
    Access result;
    try {
        // Lambdas are bound to names before co_await: GCC 12 destroys a capturing closure
        // that is a temporary inside a co_await expression twice.
        auto check = [platform] { return platform->canPlayCatalogContent(); };
        const bool can = co_await withTimeout(kSubscriptionLimit, check);
        result = {can ? ready : noSubscription, {}};
    } catch (...) {
        result = {failed, errorDescription(std::current_exception())};
    }
    if (self) setAccess(result);
}

void MusicService::refresh(bool prompt) { refreshAccess(prompt); }

// ---- playing ----

void MusicService::play(const Track& track)
{
    const std::uint64_t ticket = ++m_ticket;
    m_track = track;
    setInfo(std::nullopt);
    setTime(0);
    m_anchor.reset();
    m_wants = true;
    m_locked = false;
    m_starting = false;
    m_silentTicks = 0;
    m_pausedForListening = false;
    setPlayback(loading);
    startTimer();
    // The task starts on the next turn of the main loop, so callers see `loading` first.
    QMetaObject::invokeMethod(this, [this, ticket, track] { playTask(ticket, track); },
                              Qt::QueuedConnection);
}

void MusicService::fail(const QString& message)
{
    m_wants = false;
    m_starting = false;
    m_deck.pause();
    setPlayback(Playback{unavailable, message});
}

QCoro::Task<> MusicService::playTask(std::uint64_t ticket, Track track)
{
    QPointer<MusicService> self(this);
    if (m_access.kind != ready) {
        co_await refreshAccess(true);
        if (!self) co_return;
    }
    if (ticket != m_ticket) co_return;
    if (m_access.kind != ready) {
        fail(accessText().value_or(texts::kNotReady));
        co_return;
    }

    Deck* deck = &m_deck;
    std::optional<DeckInfo> info;
    std::exception_ptr error;
    try {
        auto load = [deck, track] { return deck->load(track); };
        info = co_await withTimeout(kLoadLimit, load);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self) co_return;
    if (error) {
        if (isCancellation(error) || ticket != m_ticket) co_return;
        fail(texts::kReportsPrefix + errorDescription(error));
        co_return;
    }
    if (ticket != m_ticket) co_return;
    if (!info) {
        fail(texts::kNoSuchSong);
        co_return;
    }
    setInfo(std::move(info));
    if (m_wants)
        run();
    else
        setPlayback(paused);
}

void MusicService::run()
{
    if (!m_info || m_starting) return;
    m_starting = true;
    const std::uint64_t ticket = m_ticket;
    QMetaObject::invokeMethod(this, [this, ticket] { runTask(ticket); }, Qt::QueuedConnection);
}

QCoro::Task<> MusicService::startStep(std::uint64_t ticket)
{
    QPointer<MusicService> self(this);
    co_await m_deck.play();
    if (!self) co_return;
    // A start that completes late: pause again unless the sound is wanted now.
    if (ticket == m_ticket) {
        if (!m_wants) m_deck.pause();
    } else if (m_playback.kind == idle || m_playback.kind == loading) {
        m_deck.pause();
    }
}

QCoro::Task<> MusicService::runTask(std::uint64_t ticket)
{
    QPointer<MusicService> self(this);
    std::exception_ptr error;
    try {
        auto step = [self, ticket]() -> QCoro::Task<> {
            if (!self) throw CancellationError();
            return self->startStep(ticket);
        };
        co_await withTimeout(kStartLimit, step);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self || ticket != m_ticket) co_return;
    m_starting = false;
    if (!error) {
        if (m_wants) {
            setAnchor();
            m_silentTicks = 0;
            setPlayback(playing);
        } else {
            m_deck.pause();
            if (m_playback.kind != ended) setPlayback(paused);
        }
    } else if (m_wants) {
        m_wants = false;
        m_deck.pause();
        setPlayback(Playback{unavailable, texts::kReportsPrefix + errorDescription(error)});
    }
}

void MusicService::setAnchor()
{
    setTime(m_deck.time());
    m_anchor = std::make_pair(m_time, clock().now());
}

void MusicService::tick()
{
    if (!m_info || m_starting) return;
    const bool sounding = m_deck.isPlaying();
    switch (m_playback.kind) {
    case playing:
        if (sounding) {
            m_silentTicks = 0;
            const double p = m_deck.time();
            if (std::abs(p - now()) > 0.25) m_anchor = std::make_pair(p, clock().now());
            setTime(p);
        } else {
            if (++m_silentTicks < 2) return;
            const double n = now();  // while the anchor still stands
            m_wants = false;
            m_anchor.reset();
            if (duration() > 0 && n >= duration() - 3) {
                setTime(duration());
                setPlayback(ended);
            } else {
                setTime(m_deck.time());
                setPlayback(paused);
            }
        }
        break;
    case paused:
        if (!sounding) break;
        if (m_locked) {
            m_deck.pause();
        } else {
            m_wants = true;
            setAnchor();
            setPlayback(playing);
        }
        break;
    case ended:
        if (sounding && m_locked) m_deck.pause();
        break;
    default:
        break;
    }
}

// ---- commands ----

void MusicService::retry()
{
    if (m_track) play(*m_track);
}

void MusicService::preload(const Track& track)
{
    if (m_access.kind == ready) m_deck.preload(track);
}

void MusicService::pauseNow()
{
    m_wants = false;
    m_locked = true;
    const auto kind = m_playback.kind;
    if (kind == playing || kind == paused || kind == ended) {
        m_deck.pause();
        setTime(m_deck.time());
        m_anchor.reset();
        if (kind == playing) setPlayback(paused);
    }
}

void MusicService::resumeNow()
{
    if (!m_info) {
        m_wants = m_playback.kind == loading;
        m_locked = false;
        return;
    }
    if (m_playback.kind == unavailable) return;
    if (m_playback.kind == ended) {
        m_deck.setTime(0);
        setTime(0);
    }
    m_wants = true;
    m_locked = false;
    if (m_playback.kind != playing) {
        setPlayback(paused);
        run();
    }
}

void MusicService::toggle()
{
    switch (m_playback.kind) {
    case playing:
        pauseNow();
        m_locked = false;
        break;
    case paused:
    case ended:
        resumeNow();
        break;
    default:
        break;
    }
}

void MusicService::pauseForListening()
{
    if (m_playback.kind != playing) return;
    pauseNow();
    m_pausedForListening = true;
}

void MusicService::resumeAfterListening()
{
    if (!m_pausedForListening) return;
    m_pausedForListening = false;
    resumeNow();
}

void MusicService::seek(double t)
{
    if (!m_info) return;
    const double p = t >= 0 ? t : 0;
    m_deck.setTime(p);
    setTime(p);
    if (m_playback.kind == playing)
        m_anchor = std::make_pair(p, clock().now());
    else
        m_anchor.reset();
    m_silentTicks = 0;
}

void MusicService::restart()
{
    const auto kind = m_playback.kind;
    if (kind != playing && kind != paused && kind != ended) return;
    seek(0);
    if (m_playback.kind != playing) resumeNow();
}

void MusicService::skip(double delta)
{
    if (m_playback.kind != playing && m_playback.kind != paused) return;
    const double target = std::max(now() + delta, 0.0);
    const double limit = std::max(duration() - 2, 0.0);
    seek(std::min(target, limit));
}

void MusicService::stop()
{
    ++m_ticket;
    m_wants = false;
    m_locked = false;
    m_starting = false;
    m_pausedForListening = false;
    m_track.reset();
    setInfo(std::nullopt);
    setTime(0);
    m_anchor.reset();
    setPlayback(idle);
    stopTimer();
    m_deck.stop();
}

}  // namespace tw
