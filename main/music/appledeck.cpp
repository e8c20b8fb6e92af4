#include "music/appledeck.h"

#include <cmath>

#include <QPointer>

#include "core/clock.h"
#include "engine/logic/match.h"
#include "music/errors.h"
#include "music/platform/localmusic.h"

namespace tw {

AppleDeck::AppleDeck(Catalog& catalog, MusicPlayer& player, ClipMaker clips, QObject* parent)
    : Deck(parent), m_catalog(catalog), m_player(player), m_clips(std::move(clips))
{
}

AppleDeck::AppleDeck(QObject* parent)
    : AppleDeck(LocalMusic::shared().catalog(), LocalMusic::shared().player(), LocalMusic::shared().clips(), parent)
{
}

AppleDeck::~AppleDeck() { endPreview(); }

// ---- lookup ----

QCoro::Task<std::optional<CatalogSong>> AppleDeck::find(Track track)
{
    QPointer<AppleDeck> self(this);
    const QString key = track.key();
    if (auto it = m_cache.find(key); it != m_cache.end()) co_return it->second;

    // Catalogue ids: shipped, from the link, found earlier; each tried once.
    std::vector<QString> candidates;
    auto consider = [&](const std::optional<QString>& id) {
        if (!id) return;
        for (const QString& seen : candidates)
            if (seen == *id) return;
        candidates.push_back(*id);
    };
    if (auto it = m_ids.find(key); it != m_ids.end()) consider(it->second);
    consider(track.appleID());
    if (auto it = m_found.find(key); it != m_found.end()) consider(it->second);

    for (const QString& id : candidates) {
        std::optional<CatalogSong> song;
        try {
            song = co_await m_catalog.song(id);
        } catch (...) {
            if (!self) throw CancellationError();
            continue;  // a failed request by id is silent
        }
        if (!self) throw CancellationError();
        if (!song || !song->playParameters) continue;
        co_return keep(std::move(*song), track);
    }

    const QString plain = Match::plainTitle(track.t);
    const QString terms[] = {
        Match::mainArtist(track.a) + QLatin1Char(' ') + plain,
        plain + QLatin1Char(' ') + track.a,
        plain,
    };
    std::exception_ptr lastError;
    for (const QString& term : terms) {
        std::vector<CatalogSong> songs;
        try {
            const SearchRequest request{term, 25};  // named: see the note in musicservice.cpp
            songs = co_await search(request);
        } catch (...) {
            if (!self) throw CancellationError();
            lastError = std::current_exception();
            continue;
        }
        if (!self) throw CancellationError();
        const CatalogSong* best = nullptr;
        int bestScore = 0;
        for (const CatalogSong& song : songs) {
            if (!song.playParameters) continue;
            std::optional<int> year;
            if (song.releaseDate && song.releaseDate->isValid()) year = song.releaseDate->year();
            int score = Match::score(track, song.artistName, song.title, song.albumTitle.value_or(QString()), year);
            if (score >= 1 && song.contentRating == QStringLiteral("clean")) score -= 2;
            if (!best || score > bestScore) {
                best = &song;
                bestScore = score;
            }
        }
        if (best && bestScore > 3) co_return keep(*best, track);
    }
    if (lastError) std::rethrow_exception(lastError);
    co_return std::nullopt;
}

CatalogSong AppleDeck::keep(CatalogSong song, const Track& track)
{
    const QString key = track.key();
    m_cache[key] = song;
    auto same = [&](const std::map<QString, QString>& m) {
        auto it = m.find(key);
        return it != m.end() && it->second == song.id;
    };
    const auto link = track.appleID();
    if (same(m_ids) || (link && *link == song.id) || same(m_found)) return song;
    m_found[key] = song.id;
    if (m_onFound) m_onFound();
    return song;
}

QCoro::Task<std::vector<CatalogSong>> AppleDeck::search(SearchRequest request)
{
    // Three attempts, 0.6 s and 1.5 s apart; only the last error counts.
    QPointer<AppleDeck> self(this);
    static constexpr double kWaits[] = {0.6, 1.5};
    for (int attempt = 0;; ++attempt) {
        try {
            co_return co_await m_catalog.search(request.term, request.limit);
        } catch (...) {
            if (attempt == 2) throw;
        }
        co_await sleepFor(kWaits[attempt]);
        if (!self) throw CancellationError();
    }
}

// ---- the deck ----

QCoro::Task<std::optional<DeckInfo>> AppleDeck::load(Track track)
{
    QPointer<AppleDeck> self(this);
    const std::int64_t g = ++m_loads;
    endPreview();
    m_player.pause();

    std::optional<CatalogSong> song = co_await find(track);  // errors pass through unchanged
    if (!song) co_return std::nullopt;
    if (!self || m_loads != g) throw CancellationError();

    DeckInfo info;
    info.duration = song->duration.value_or(0);
    info.artwork = song->artwork;

    m_player.setRepeatNone();
    m_player.setQueue(*song);
    std::exception_ptr prepareError;
    try {
        co_await m_player.prepareToPlay();
    } catch (...) {
        prepareError = std::current_exception();
    }
    if (!self || m_loads != g) throw CancellationError();
    if (!prepareError) co_return info;

    // The full song cannot be prepared: its first preview clip with an address stands in.
    std::optional<QUrl> clip;
    if (song->previewAssets)
        for (const PreviewAsset& asset : *song->previewAssets)
            if (asset.url) {
                clip = asset.url;
                break;
            }
    if (!clip) std::rethrow_exception(prepareError);
    startPreview(*clip);
    info.duration = 30;
    info.previewReason = errorDescription(prepareError);
    co_return info;
}

void AppleDeck::preload(Track track) { preloadTask(std::move(track)); }

QCoro::Task<> AppleDeck::preloadTask(Track track)
{
    try {
        co_await find(std::move(track));
    } catch (...) {
        // warming up only: nothing to report
    }
}

void AppleDeck::startPreview(const QUrl& url)
{
    auto player = m_clips(url);
    if (!player) return;
    QPointer<ClipPlayer> weak(player.get());
    m_loop = connect(player.get(), &ClipPlayer::ended, this, [weak] {
        if (weak) weak->seek(0);
    });
    m_preview = std::move(player);
}

void AppleDeck::endPreview()
{
    if (m_loop) {
        disconnect(*m_loop);
        m_loop.reset();
    }
    if (m_preview) {
        m_preview->pause();
        m_preview.reset();
    }
}

QCoro::Task<> AppleDeck::play()
{
    if (m_preview) {
        m_preview->play();
        co_return;
    }
    co_await m_player.play();
}

void AppleDeck::pause()
{
    if (m_preview)
        m_preview->pause();
    else
        m_player.pause();
}

void AppleDeck::stop()
{
    ++m_loads;
    endPreview();
    m_player.stop();
}

double AppleDeck::time() const
{
    if (m_preview) {
        const double t = m_preview->currentTime();
        return std::isfinite(t) ? t : 0;
    }
    return m_player.playbackTime();
}

void AppleDeck::setTime(double seconds)
{
    if (m_preview)
        m_preview->seek(seconds);
    else
        m_player.setPlaybackTime(seconds);
}

bool AppleDeck::isPlaying() const { return m_preview ? !m_preview->paused() : m_player.isPlaying(); }

}  // namespace tw
