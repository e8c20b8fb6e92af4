#include "voice/serialqueue.h"

#include <pthread.h>

namespace tw {

SerialQueue::SerialQueue(std::string label) : m_label(std::move(label))
{
    m_worker = std::thread([this] { work(); });
    // Thread names are limited to 15 characters.
    pthread_setname_np(m_worker.native_handle(), m_label.substr(0, 15).c_str());
}

SerialQueue::~SerialQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    if (m_worker.joinable()) m_worker.join();
}

void SerialQueue::post(std::function<void()> job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

int SerialQueue::pending() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_jobs.size()) + m_running;
}

void SerialQueue::work()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_ending || !m_jobs.empty(); });
            if (m_jobs.empty()) return;  // ending and drained
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = 1;
        }
        job();
        job = nullptr;
        std::lock_guard lock(m_mutex);
        m_running = 0;
    }
}

}  // namespace tw
