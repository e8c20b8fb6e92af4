#pragma once
#include <chrono>
#include <functional>

#include <QString>
#include <QTemporaryDir>

#include "core/clock.h"

namespace tw::test {

// Installs a VirtualClock for the lifetime of the object. advance() moves virtual time and lets
// queued Qt events (coroutine resumptions handed over by other threads) run in between.
class VirtualTime {
public:
    VirtualTime();
    ~VirtualTime();
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    // Moves time forward in steps of at most `step`, processing Qt events after each step.
    void advance(Ms d, Ms step = Ms(10));
    void advanceSeconds(double s) { advance(Ms(static_cast<long long>(s * 1000 + 0.5))); }
    VirtualClock& clock() { return m_clock; }
    Ms now() const { return m_clock.now(); }

private:
    VirtualClock m_clock;
};

// Processes Qt events until pred holds or the (real) timeout runs out. For work of real
// components (playback, files, threads), never for the program's own timed behaviour.
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 10000);

// Processes pending Qt events (including deferred deletes) a few times.
void processEvents();

// Absolute path of a file below the source tree.
QString sourcePath(const QString& rel);

}  // namespace tw::test
