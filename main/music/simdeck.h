#pragma once
// A device that plays nothing: a song of fixed length whose position runs with the clock.

#include <cstdint>
#include <optional>
#include <utility>

#include "core/clock.h"
#include "music/deck.h"

namespace tw {

class SimDeck final : public Deck {
    Q_OBJECT
public:
    explicit SimDeck(QObject* parent = nullptr);

    // How long a load takes (both bounds included); a play takes half a value drawn from it.
    std::pair<double, double> latency{0, 0};
    // Chance that a load fails with TimeoutError; a play fails with half of it.
    double failures = 0;
    // Length of every simulated song, seconds.
    double length = 240;
    // Load generation, raised by load and stop.
    std::int64_t loads = 0;

    QCoro::Task<std::optional<DeckInfo>> load(Track track) override;
    void preload(Track) override {}
    QCoro::Task<> play() override;
    void pause() override;
    void stop() override;
    double time() const override;
    void setTime(double seconds) override;
    bool isPlaying() const override;

private:
    double elapsed() const;
    double draw() const;

    double m_base = 0;
    std::optional<Ms> m_since;
};

}  // namespace tw
