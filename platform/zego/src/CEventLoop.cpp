/*
 * Runs posted tasks one at a time on a thread of its own, sorted by due time in a map guarded by
 * one lock. Posting and stopping change that state under the lock and then wake the thread, which
 * otherwise sleeps until the earliest task is due.
 */
#include "CEventLoop.h"

#include "KesClock.h"

namespace KesZego {

// The thread is the last member declared, so the lock and map exist before _Run uses them.
CEventLoop::CEventLoop() : m_thread(&CEventLoop::_Run, this) {}

CEventLoop::~CEventLoop() {
    Stop();
}

void CEventLoop::Post(std::function<void()> task) {
    PostAt(0, std::move(task));
}

uint64_t CEventLoop::PostAt(uint64_t dueMs, std::function<void()> task) {
    uint64_t id;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stop) {
            // Ids start at 1, so 0 tells the caller the task was dropped.
            return 0;
        }
        id = m_nextId++;
        m_tasks.emplace(dueMs, std::make_pair(id, std::move(task)));
    }
    m_changed.notify_all();
    return id;
}

void CEventLoop::Cancel(uint64_t id) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->second.first == id) {
            m_tasks.erase(it);
            return;
        }
    }
}

void CEventLoop::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable() && !IsLoopThread()) {
        m_thread.join();
    }
}

void CEventLoop::_Run() {
    std::unique_lock<std::mutex> guard(m_lock);
    while (true) {
        uint64_t now = KesClock::NowMs();
        if (!m_tasks.empty() && m_tasks.begin()->first <= now) {
            std::function<void()> task = std::move(m_tasks.begin()->second.second);
            m_tasks.erase(m_tasks.begin());
            // Released so that the task itself can post, cancel or stop without deadlocking.
            guard.unlock();
            task();
            guard.lock();
            continue;
        }
        if (m_stop) {
            // Timed tasks not yet due are dropped with the SDK.
            m_tasks.clear();
            return;
        }
        if (m_tasks.empty()) {
            m_changed.wait(guard);
        } else {
            m_changed.wait_for(guard, KesClock::ToReal(m_tasks.begin()->first - now));
        }
    }
}

}  // namespace KesZego
