#include "clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <unordered_map>

namespace tw {

namespace {
Clock* g_installed = nullptr;
}

Clock& Clock::main()
{
    if (g_installed) return *g_installed;
    static RealClock real;
    return real;
}

void Clock::install(Clock* clock) { g_installed = clock; }

struct RealClock::Impl {
    QElapsedTimer elapsed;
    Id next = 1;
    std::unordered_map<Id, QPointer<QTimer>> timers;
};

RealClock::RealClock() : d(std::make_unique<Impl>()) { d->elapsed.start(); }

RealClock::~RealClock()
{
    for (auto& [id, t] : d->timers)
        if (t) t->deleteLater();
}

Ms RealClock::now() const { return Ms(d->elapsed.elapsed()); }

Clock::Id RealClock::schedule(Ms delay, bool repeat, std::function<void()> fn, QObject* ctx)
{
    const Id id = d->next++;
    auto* timer = new QTimer();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    timer->setInterval(static_cast<int>(std::max<std::int64_t>(0, delay.count())));
    QPointer<QObject> guard(ctx);
    const bool hasCtx = ctx != nullptr;
    if (ctx) QObject::connect(ctx, &QObject::destroyed, timer, [this, id] { cancel(id); });
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, repeat, fn = std::move(fn), guard, hasCtx] {
        if (hasCtx && !guard) {
            cancel(id);
            return;
        }
        if (!repeat) {
            auto it = d->timers.find(id);
            if (it != d->timers.end()) {
                if (it->second) it->second->deleteLater();
                d->timers.erase(it);
            }
        }
        fn();
    });
    d->timers.emplace(id, timer);
    timer->start();
    return id;
}

Clock::Id RealClock::after(Ms delay, std::function<void()> fn, QObject* ctx)
{
    return schedule(delay, false, std::move(fn), ctx);
}

Clock::Id RealClock::every(Ms interval, std::function<void()> fn, QObject* ctx)
{
    return schedule(interval, true, std::move(fn), ctx);
}

void RealClock::cancel(Id id)
{
    auto it = d->timers.find(id);
    if (it == d->timers.end()) return;
    if (it->second) {
        it->second->stop();
        it->second->deleteLater();
    }
    d->timers.erase(it);
}

Clock::Id VirtualClock::after(Ms delay, std::function<void()> fn, QObject* ctx)
{
    const Id id = m_next++;
    m_entries.emplace(id, Entry{m_now + std::max(Ms(0), delay), Ms(0), std::move(fn), ctx, ctx != nullptr});
    return id;
}

Clock::Id VirtualClock::every(Ms interval, std::function<void()> fn, QObject* ctx)
{
    const Id id = m_next++;
    const Ms step = std::max(Ms(1), interval);
    m_entries.emplace(id, Entry{m_now + step, step, std::move(fn), ctx, ctx != nullptr});
    return id;
}

void VirtualClock::cancel(Id id) { m_entries.erase(id); }

void VirtualClock::advance(Ms d)
{
    const Ms target = m_now + std::max(Ms(0), d);
    for (;;) {
        // Earliest due entry; ids grow with scheduling order, so ties go to the older one.
        auto best = m_entries.end();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second.due <= target && (best == m_entries.end() || it->second.due < best->second.due))
                best = it;
        if (best == m_entries.end()) break;
        const Id id = best->first;
        Entry& e = best->second;
        m_now = std::max(m_now, e.due);
        if (e.hasCtx && !e.ctx) {
            m_entries.erase(best);
            continue;
        }
        std::function<void()> fn;
        if (e.interval > Ms(0)) {
            e.due += e.interval;
            fn = e.fn;  // copy: the callback may cancel its own entry
        } else {
            fn = std::move(e.fn);
            m_entries.erase(best);
        }
        fn();
        (void)id;
    }
    m_now = target;
}

}  // namespace tw
