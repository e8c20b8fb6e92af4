#pragma once
// A serial work queue: one worker thread runs the jobs one at a time in the order submitted.
// Main-thread coroutines await a job with `co_await queue.run(fn)`; they resume on the main
// thread once the job is done.

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>

#include <QCoreApplication>
#include <QMetaObject>

namespace tw {

class SerialQueue {
public:
    explicit SerialQueue(std::string label);
    // Runs every job still queued, then ends the worker.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }
    bool isCurrent() const { return std::this_thread::get_id() == m_worker.get_id(); }

    // Queues a job without waiting for it.
    void post(std::function<void()> job);

    // Queues a job and blocks the calling thread until it has run. Never call it from the
    // worker itself.
    template <class F>
    auto sync(F f) -> std::invoke_result_t<F&>
    {
        using R = std::invoke_result_t<F&>;
        std::packaged_task<R()> task(std::move(f));
        auto result = task.get_future();
        post([&task] { task(); });
        return result.get();
    }

    template <class R>
    struct Awaiter {
        SerialQueue* queue;
        std::function<R()> job;
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
        std::exception_ptr error;

        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h)
        {
            queue->post([this, h] {
                try {
                    if constexpr (std::is_void_v<R>) {
                        job();
                        result.emplace(true);
                    } else {
                        result.emplace(job());
                    }
                } catch (...) {
                    error = std::current_exception();
                }
                job = nullptr;  // whatever the job captured is let go on the worker
                // The application object lives on the main thread for the whole process.
                QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); },
                                          Qt::QueuedConnection);
            });
        }
        R await_resume()
        {
            if (error) std::rethrow_exception(error);
            if constexpr (!std::is_void_v<R>) return std::move(*result);
        }
    };

    // `co_await queue.run(fn)` in a coroutine on the main thread.
    template <class F>
    auto run(F f) -> Awaiter<std::invoke_result_t<F&>>
    {
        using R = std::invoke_result_t<F&>;
        return Awaiter<R>{this, std::function<R()>(std::move(f)), std::nullopt, nullptr};
    }

    // Number of jobs queued or running (for tests and benchmarks).
    int pending() const;

private:
    void work();

    std::string m_label;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    int m_running = 0;
    bool m_ending = false;
    std::thread m_worker;
};

}  // namespace tw
