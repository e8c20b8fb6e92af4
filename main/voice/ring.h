#pragma once
// The last few seconds of microphone audio as 16 kHz mono samples, shared between the capture
// thread (add) and the main thread (snapshot, wipe), with a count of every sample ever added.

#include <cstdint>
#include <mutex>
#include <vector>

namespace tw {

class Ring {
public:
    struct Snapshot {
        std::vector<float> samples;  // oldest first
        std::int64_t total = 0;      // samples ever added, read together with the samples
    };

    explicit Ring(double seconds);
    ~Ring();
    Ring(const Ring&) = delete;
    Ring& operator=(const Ring&) = delete;

    void add(const float* samples, std::int64_t count);
    Snapshot snapshot() const;
    void wipe();

    std::int64_t capacity() const { return static_cast<std::int64_t>(m_data.size()); }

    // For tests: true when every storage cell outside the valid samples is zero.
    bool unusedCellsZero() const;

private:
    mutable std::mutex m_lock;
    std::vector<float> m_data;
    std::int64_t m_pos = 0;
    std::int64_t m_filled = 0;
    std::int64_t m_total = 0;
};

}  // namespace tw
