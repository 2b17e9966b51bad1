#include "CAbstractTimer.h"

#include <KesClock.h>
#include <Loglane.h>

#include <limits>
#include <system_error>

namespace {
const uint64_t kPollMs = 200;
const uint64_t kStopWaitMs = 5000;
}  // namespace

namespace AbstractTimer {

void TimerLoopThread(CAbstractTimer* timer) {
    Loglane::InfoLog("AbstractTimer::TimerLoopThread: timer started!");
    // A 64-bit monotonic clock: no wrap after 49.7 days.
    uint64_t start = KesClock::NowMs();
    int64_t interval = timer->m_interval.load();
    uint64_t deadline = start;
    if (interval > 0) {
        uint64_t room = std::numeric_limits<uint64_t>::max() - start;
        deadline += static_cast<uint64_t>(interval) < room ? static_cast<uint64_t>(interval) : room;
    }
    {
        // Taken before the action whatever the interval: Start holds it
        // until the thread object is published.
        std::unique_lock<std::mutex> lock(timer->m_waitLock);
        while (!timer->m_stop.load() && KesClock::NowMs() < deadline) {
            timer->m_wake.wait_for(lock, KesClock::ToReal(kPollMs), [timer] { return timer->m_stop.load(); });
        }
    }
    if (!timer->m_stop.load()) {
        timer->DoAction();
    }
    Loglane::InfoLog("AbstractTimer::TimerLoopThread: timer completed!");
    {
        std::lock_guard<std::mutex> lock(timer->m_waitLock);
        timer->m_running.store(false);
    }
    timer->m_wake.notify_all();
}

}  // namespace AbstractTimer

CAbstractTimer::CAbstractTimer() : m_interval(-1), m_stop(false), m_running(false) {}

CAbstractTimer::~CAbstractTimer() {
    Stop();
    // The thread uses this object to its last step, so it must end first,
    // however long its action takes.
    JoinThread();
}

void CAbstractTimer::SetInterval(int64_t milliseconds) {
    if (m_running.load()) {
        return;
    }
    m_interval.store(milliseconds);
}

int64_t CAbstractTimer::GetInterval() const {
    return m_interval.load();
}

void CAbstractTimer::Start() {
    if (m_running.load()) {
        return;
    }
    // The previous run has cleared the running flag, so its thread is at its
    // end: join it before starting the next.
    JoinThread();
    m_running.store(true);
    m_stop.store(false);
    try {
        // The thread is published under the wait lock, which the new thread
        // takes before it may act: an action that calls Stop reads m_thread,
        // and must see this thread in it, not a write still under way.
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_thread = std::thread(AbstractTimer::TimerLoopThread, this);
    } catch (const std::system_error& e) {
        // Without a thread the run can never end: stay startable instead of
        // being marked running for good.
        Loglane::ErrorLog("CAbstractTimer::Start: cannot create the timer thread: %s", e.what());
        m_running.store(false);
    }
}

void CAbstractTimer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_waitLock);
        m_stop.store(true);
    }
    m_wake.notify_all();
    // From the action itself: the run ends right after it, there is nothing
    // to wait for (and waiting would block the very thread we wait for).
    if (!m_thread.joinable() || m_thread.get_id() == std::this_thread::get_id()) {
        return;
    }
    bool finished;
    {
        std::unique_lock<std::mutex> lock(m_waitLock);
        finished = m_wake.wait_for(lock, KesClock::ToReal(kStopWaitMs), [this] { return !m_running.load(); });
    }
    if (finished) {
        JoinThread();
    }
}

void CAbstractTimer::StopAndJoin() {
    Stop();
    JoinThread();
}

void CAbstractTimer::JoinThread() {
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}
