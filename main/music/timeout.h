#pragma once
// A time limit on an asynchronous step of the main thread: the step and a sleep on the
// program's clock race, the first result wins, the loser runs on and is never heard again.

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include <QCoro/QCoroTask>

#include "core/clock.h"
#include "music/errors.h"

namespace tw {

namespace detail {
template <typename T>
using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename X>
struct TaskValue;
template <typename X>
struct TaskValue<QCoro::Task<X>> {
    using type = X;
};
}  // namespace detail

// One-shot resumption of a waiting caller. `c` holds the caller's handle until the first
// `done`; every later `done` finds it empty and is dropped. Main thread only, so no lock.
template <typename T>
class Once {
public:
    using Value = detail::Stored<T>;

    std::optional<std::coroutine_handle<>> c;

    void done(Value value) { finish(Result(std::in_place_index<0>, std::move(value))); }
    void done(std::exception_ptr error) { finish(Result(std::in_place_index<1>, std::move(error))); }

    // `co_await once->wait(start)`: puts the caller's handle into `c`, then calls start()
    // (which may already call done) and suspends until the first done.
    template <typename Start>
    auto wait(Start start)
    {
        struct Awaiter {
            Once* once;
            Start start;
            bool await_ready() const noexcept { return false; }
            bool await_suspend(std::coroutine_handle<> h)
            {
                once->c = h;
                once->m_arming = true;
                start();
                once->m_arming = false;
                if (once->m_result) {
                    once->c.reset();
                    return false;  // finished while starting: go on without suspending
                }
                return true;
            }
            T await_resume()
            {
                auto result = std::move(*once->m_result);
                if (result.index() == 1) std::rethrow_exception(std::get<1>(result));
                if constexpr (!std::is_void_v<T>) return std::move(std::get<0>(result));
            }
        };
        return Awaiter{this, std::move(start)};
    }

private:
    using Result = std::variant<Value, std::exception_ptr>;

    void finish(Result result)
    {
        if (!c || m_result) return;
        m_result.emplace(std::move(result));
        if (m_arming) return;  // the waiter picks it up when start() returns
        auto h = *c;
        c.reset();
        h.resume();
    }

    std::optional<Result> m_result;
    bool m_arming = false;
};

namespace detail {

template <typename T, typename Op>
QCoro::Task<> raceOperation(std::shared_ptr<Once<T>> once, Op operation)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await operation();
            once->done(std::monostate{});
        } else {
            once->done(co_await operation());
        }
    } catch (...) {
        once->done(std::current_exception());
    }
}

template <typename T>
QCoro::Task<> raceSleep(std::shared_ptr<Once<T>> once, Ms limit)
{
    co_await sleepFor(limit);
    once->done(std::make_exception_ptr(TimeoutError()));
}

}  // namespace detail

// operation: a callable that returns a QCoro::Task<T>. Yields its value or its error when it
// comes first, else fails with TimeoutError. Neither side is cancelled.
template <typename Op>
auto withTimeout(double seconds, Op operation)
    -> QCoro::Task<typename detail::TaskValue<std::invoke_result_t<Op&>>::type>
{
    using T = typename detail::TaskValue<std::invoke_result_t<Op&>>::type;
    const Ms limit(static_cast<long long>(seconds * 1000.0 + 0.5));
    auto once = std::make_shared<Once<T>>();
    if constexpr (std::is_void_v<T>) {
        co_await once->wait([&] {
            detail::raceOperation<T>(once, std::move(operation));
            detail::raceSleep<T>(once, limit);
        });
    } else {
        co_return co_await once->wait([&] {
            detail::raceOperation<T>(once, std::move(operation));
            detail::raceSleep<T>(once, limit);
        });
    }
}

}  // namespace tw
