#include "voice/ring.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>

#include "voice/wipe.h"

namespace tw {

namespace {
constexpr double kRate = 16000.0;
// Far beyond any ring in use (16 s); guards against a nonsensical size.
constexpr double kMaxSeconds = 3600.0;
}  // namespace

Ring::Ring(double seconds)
{
    assert(std::isfinite(seconds) && seconds >= 0.0 && seconds <= kMaxSeconds);
    if (!std::isfinite(seconds) || seconds < 0.0) seconds = 0.0;
    seconds = std::min(seconds, kMaxSeconds);
    m_data.assign(static_cast<std::size_t>(std::trunc(seconds * kRate)), 0.0f);
}

Ring::~Ring() { wipeSamples(m_data); }

void Ring::add(const float* samples, std::int64_t count)
{
    assert(count >= 0);
    if (count <= 0) return;
    std::lock_guard lock(m_lock);
    const std::int64_t cap = capacity();
    if (cap == 0) {
        m_total += count;
        return;
    }
    // Writing sample by sample would leave exactly the last `cap` samples of the call; skip
    // straight to them and copy in at most two runs.
    std::int64_t skip = std::max<std::int64_t>(0, count - cap);
    std::int64_t pos = (m_pos + skip) % cap;
    const float* src = samples + skip;
    std::int64_t left = count - skip;
    while (left > 0) {
        const std::int64_t run = std::min(left, cap - pos);
        std::memcpy(m_data.data() + pos, src, static_cast<std::size_t>(run) * sizeof(float));
        src += run;
        left -= run;
        pos = (pos + run) % cap;
    }
    m_pos = pos;
    m_filled = std::min(m_filled + count, cap);
    m_total += count;
}

Ring::Snapshot Ring::snapshot() const
{
    Snapshot s;
    s.samples.reserve(m_data.size());  // no allocation while the lock is held
    std::lock_guard lock(m_lock);
    const std::int64_t cap = capacity();
    if (m_filled > 0) {
        const std::int64_t start = (m_pos - m_filled + cap) % cap;
        const std::int64_t first = std::min(m_filled, cap - start);
        s.samples.insert(s.samples.end(), m_data.begin() + start, m_data.begin() + start + first);
        s.samples.insert(s.samples.end(), m_data.begin(), m_data.begin() + (m_filled - first));
    }
    s.total = m_total;
    return s;
}

void Ring::wipe()
{
    std::lock_guard lock(m_lock);
    wipeSamples(m_data);
    m_pos = 0;
    m_filled = 0;
}

bool Ring::unusedCellsZero() const
{
    std::lock_guard lock(m_lock);
    const std::int64_t cap = capacity();
    for (std::int64_t i = 0; i < cap - m_filled; ++i)
        if (m_data[static_cast<std::size_t>((m_pos + i) % cap)] != 0.0f) return false;
    return true;
}

}  // namespace tw
