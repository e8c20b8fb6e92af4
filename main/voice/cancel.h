#pragma once
// A sleep on the program's clock that can be cut short. Cancelling wakes the sleeper (on a
// later turn of the event loop) instead of leaving it suspended for ever.

#include <coroutine>
#include <memory>

#include <QCoreApplication>
#include <QMetaObject>

#include "core/clock.h"

namespace tw {

class CancelToken {
public:
    bool cancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled) return;
        m_cancelled = true;
        if (m_timer) Clock::main().cancel(m_timer);
        m_timer = 0;
        if (auto h = std::exchange(m_waiter, {}))
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
    }

    struct Sleep {
        std::shared_ptr<CancelToken> token;
        Ms delay;
        bool await_ready() const noexcept { return token->m_cancelled; }
        void await_suspend(std::coroutine_handle<> h)
        {
            auto t = token;
            t->m_waiter = h;
            t->m_timer = Clock::main().after(delay, [t] {
                t->m_timer = 0;
                if (auto w = std::exchange(t->m_waiter, {})) w.resume();
            });
        }
        void await_resume() const noexcept {}
    };

private:
    bool m_cancelled = false;
    Clock::Id m_timer = 0;
    std::coroutine_handle<> m_waiter;
};

// `co_await sleepUnlessCancelled(token, Ms(700));` ends early when the token is cancelled.
inline CancelToken::Sleep sleepUnlessCancelled(const std::shared_ptr<CancelToken>& token, Ms delay)
{
    return CancelToken::Sleep{token, delay};
}

}  // namespace tw
