#include "music/simdeck.h"

#include <algorithm>
#include <cmath>

#include <QPointer>
#include <QRandomGenerator>

#include "music/errors.h"

namespace tw {

SimDeck::SimDeck(QObject* parent) : Deck(parent) {}

double SimDeck::elapsed() const
{
    if (!m_since) return 0;
    return std::chrono::duration<double>(clock().now() - *m_since).count();
}

double SimDeck::draw() const
{
    const auto [lo, hi] = latency;
    if (hi <= lo) return lo;
    // Both bounds included: a uniform draw over [0, 1] scaled onto the range.
    const double u = double(QRandomGenerator::global()->generate64() >> 11) / double((1ULL << 53) - 1);
    return lo + u * (hi - lo);
}

QCoro::Task<std::optional<DeckInfo>> SimDeck::load(Track)
{
    QPointer<SimDeck> self(this);
    const std::int64_t g = ++loads;
    pause();
    m_base = 0;
    // A zero wait answers at once instead of on the next turn of the event loop.
    if (const double d = draw(); d > 0) co_await sleepFor(d);
    if (!self || loads != g) throw CancellationError();
    if (QRandomGenerator::global()->generateDouble() < failures) throw TimeoutError();
    co_return DeckInfo{length, std::nullopt, std::nullopt};
}

QCoro::Task<> SimDeck::play()
{
    QPointer<SimDeck> self(this);
    if (const double d = draw() * 0.5; d > 0) co_await sleepFor(d);
    if (!self) throw CancellationError();
    if (QRandomGenerator::global()->generateDouble() < failures * 0.5) throw TimeoutError();
    m_since = clock().now();
}

void SimDeck::pause()
{
    m_base = std::min(m_base + elapsed(), length);
    m_since.reset();
}

void SimDeck::stop()
{
    ++loads;
    m_since.reset();
    m_base = 0;
}

double SimDeck::time() const { return std::min(m_base + elapsed(), length); }

void SimDeck::setTime(double seconds)
{
    m_base = seconds >= 0 ? seconds : 0;  // NaN fails the test and gives 0
    if (m_since) m_since = clock().now();
}

bool SimDeck::isPlaying() const { return m_since.has_value() && time() < length; }

}  // namespace tw
