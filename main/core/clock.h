#pragma once
// One injectable monotonic clock for every delay, limit and repeating tick of the program.
// Production uses the Qt event loop; tests install a VirtualClock and move time by hand.

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include <QObject>
#include <QPointer>

namespace tw {

using Ms = std::chrono::milliseconds;

class Clock {
public:
    using Id = std::uint64_t;
    virtual ~Clock() = default;

    // Monotonic time since an arbitrary start.
    virtual Ms now() const = 0;
    // Runs fn once on the main thread after delay. The callback is dropped when ctx (if given)
    // is destroyed first.
    virtual Id after(Ms delay, std::function<void()> fn, QObject* ctx = nullptr) = 0;
    // Runs fn every interval until cancelled.
    virtual Id every(Ms interval, std::function<void()> fn, QObject* ctx = nullptr) = 0;
    // Cancelling an unknown or already fired id is harmless.
    virtual void cancel(Id id) = 0;

    // The clock the program runs on. Defaults to the real one.
    static Clock& main();
    // Tests install a virtual clock; nullptr restores the real one.
    static void install(Clock* clock);
};

inline Clock& clock() { return Clock::main(); }

// Event-loop clock: QTimer (precise) on the thread that schedules, steady clock for now().
class RealClock final : public Clock {
public:
    RealClock();
    ~RealClock() override;
    Ms now() const override;
    Id after(Ms delay, std::function<void()> fn, QObject* ctx = nullptr) override;
    Id every(Ms interval, std::function<void()> fn, QObject* ctx = nullptr) override;
    void cancel(Id id) override;

private:
    Id schedule(Ms delay, bool repeat, std::function<void()> fn, QObject* ctx);
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Virtual time: nothing happens until advance() moves the clock; due callbacks then fire in
// order of due time (ties in order of scheduling), with now() set to each one's due time.
class VirtualClock final : public Clock {
public:
    Ms now() const override { return m_now; }
    Id after(Ms delay, std::function<void()> fn, QObject* ctx = nullptr) override;
    Id every(Ms interval, std::function<void()> fn, QObject* ctx = nullptr) override;
    void cancel(Id id) override;

    // Moves time forward by d, firing everything that falls due on the way.
    void advance(Ms d);
    // Fires what is due now (zero-delay callbacks) without moving time.
    void settle() { advance(Ms(0)); }
    std::size_t pending() const { return m_entries.size(); }

private:
    struct Entry {
        Ms due;
        Ms interval;  // 0: one-shot
        std::function<void()> fn;
        QPointer<QObject> ctx;
        bool hasCtx;
    };
    Ms m_now{0};
    Id m_next = 1;
    std::map<Id, Entry> m_entries;
};

// RAII install of a clock for the lifetime of a scope (tests).
class ClockScope {
public:
    explicit ClockScope(Clock& c) { Clock::install(&c); }
    ~ClockScope() { Clock::install(nullptr); }
    ClockScope(const ClockScope&) = delete;
    ClockScope& operator=(const ClockScope&) = delete;
};

// `co_await tw::sleepFor(Ms(250));` inside a QCoro::Task on the main thread.
struct SleepAwaiter {
    Ms delay;
    Clock* clock;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const
    {
        clock->after(delay, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

inline SleepAwaiter sleepFor(Ms delay) { return SleepAwaiter{delay, &Clock::main()}; }
inline SleepAwaiter sleepFor(double seconds)
{
    return SleepAwaiter{Ms(static_cast<std::int64_t>(seconds * 1000.0 + 0.5)), &Clock::main()};
}

}  // namespace tw
