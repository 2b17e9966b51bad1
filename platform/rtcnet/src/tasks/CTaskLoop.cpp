#include "CTaskLoop.h"

#include "KesClock.h"

namespace KesRtcNet {

namespace {

// The loop whose task runs on this thread outside the loop's own thread.
thread_local const CTaskLoop* t_runningFor = nullptr;

}  // namespace

CTaskLoop::CTaskLoop() {
    m_thread = std::thread(&CTaskLoop::_Run, this);
    m_threadId = m_thread.get_id();
}

CTaskLoop::~CTaskLoop() {
    Stop();
    if (m_thread.joinable()) {
        if (std::this_thread::get_id() == m_threadId) {
            m_thread.detach();  // the owner was destroyed by one of its own tasks
        } else {
            m_thread.join();
        }
    }
}

bool CTaskLoop::Post(std::function<void()> task) {
    return PostAt(0, std::move(task)) != 0;
}

uint64_t CTaskLoop::PostAt(uint64_t dueMs, std::function<void()> task) {
    uint64_t id;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stop) {
            return 0;
        }
        id = m_nextId++;
        m_tasks.emplace(dueMs, std::make_pair(id, std::move(task)));
    }
    m_changed.notify_all();
    return id;
}

bool CTaskLoop::RunOrPost(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stop) {
            return false;
        }
        if (m_busy || (!m_tasks.empty() && m_tasks.begin()->first <= KesClock::NowMs())) {
            m_tasks.emplace(0, std::make_pair(m_nextId++, std::move(task)));
            m_changed.notify_all();
            return true;
        }
        m_busy = true;
    }
    const CTaskLoop* outer = t_runningFor;
    t_runningFor = this;
    task();
    task = nullptr;
    t_runningFor = outer;
    // The loop's thread, when it waits for the end of this task (a task of
    // its own came due meanwhile, or the stop), is woken under the lock,
    // since once it sees the end it may stop and the loop may go. An idle
    // loop is left asleep: waking it on every incoming message would cost a
    // thread switch for nothing.
    std::lock_guard<std::mutex> guard(m_lock);
    m_busy = false;
    if (m_waitsForBusy) {
        m_waitsForBusy = false;
        m_changed.notify_all();
    }
    return true;
}

bool CTaskLoop::IsLoopThread() const {
    return std::this_thread::get_id() == m_threadId || t_runningFor == this;
}

void CTaskLoop::Cancel(uint64_t id) {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->second.first == id) {
            m_tasks.erase(it);
            return;
        }
    }
}

void CTaskLoop::Stop() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable() && !IsLoopThread()) {
        m_thread.join();
    }
}

void CTaskLoop::_Run() {
    std::unique_lock<std::mutex> guard(m_lock);
    while (true) {
        if (m_busy) {
            // A task handed over on another thread is running.
            m_waitsForBusy = true;
            m_changed.wait(guard);
            continue;
        }
        uint64_t now = KesClock::NowMs();
        if (!m_tasks.empty() && m_tasks.begin()->first <= now) {
            std::function<void()> task = std::move(m_tasks.begin()->second.second);
            m_tasks.erase(m_tasks.begin());
            m_busy = true;
            guard.unlock();
            task();
            task = nullptr;
            guard.lock();
            m_busy = false;
            continue;
        }
        if (m_stop) {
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

}  // namespace KesRtcNet
