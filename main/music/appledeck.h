#pragma once
// The streaming deck: finds a quiz song in the catalogue (by id, else by a scored search),
// plays it through the one full-song player, and falls back to the song's preview clip when
// the full song cannot be prepared.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QMetaObject>

#include "music/deck.h"
#include "music/platform/seams.h"

namespace tw {

class AppleDeck final : public Deck {
    Q_OBJECT
public:
    struct SearchRequest {
        QString term;
        int limit = 25;
    };

    AppleDeck(Catalog& catalog, MusicPlayer& player, ClipMaker clips, QObject* parent = nullptr);
    // Over the local music folder (LocalMusic::shared()). Scans nothing yet.
    explicit AppleDeck(QObject* parent = nullptr);
    ~AppleDeck() override;

    // Lookup state.
    const std::map<QString, QString>& ids() const { return m_ids; }
    void setIds(std::map<QString, QString> ids) { m_ids = std::move(ids); }
    const std::map<QString, QString>& found() const { return m_found; }
    void setFound(std::map<QString, QString> found) { m_found = std::move(found); }
    const std::function<void()>& onFound() const { return m_onFound; }
    void setOnFound(std::function<void()> fn) { m_onFound = std::move(fn); }
    // Replaces `found` with the ids saved by an earlier run.
    void adopt(std::map<QString, QString> found) { m_found = std::move(found); }

    QCoro::Task<std::optional<CatalogSong>> find(Track track);

    // Deck
    QCoro::Task<std::optional<DeckInfo>> load(Track track) override;
    void preload(Track track) override;
    QCoro::Task<> play() override;
    void pause() override;
    void stop() override;
    double time() const override;
    void setTime(double seconds) override;
    bool isPlaying() const override;

    std::int64_t loads() const { return m_loads; }
    bool inPreview() const { return m_preview != nullptr; }

private:
    CatalogSong keep(CatalogSong song, const Track& track);
    QCoro::Task<std::vector<CatalogSong>> search(SearchRequest request);
    QCoro::Task<> preloadTask(Track track);
    void startPreview(const QUrl& url);
    void endPreview();

    Catalog& m_catalog;
    std::map<QString, QString> m_ids;
    std::map<QString, QString> m_found;
    std::function<void()> m_onFound;
    MusicPlayer& m_player;
    ClipMaker m_clips;
    std::map<QString, CatalogSong> m_cache;
    std::unique_ptr<ClipPlayer> m_preview;
    std::optional<QMetaObject::Connection> m_loop;
    std::int64_t m_loads = 0;
};

}  // namespace tw
