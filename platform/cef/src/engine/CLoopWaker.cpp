/*
 * Runs a helper thread that sleeps in poll on the descriptors and time-out last armed, and posts
 * one WM_NULL to the UI thread when they come due. Arm and Disarm change the shared wait under the
 * mutex, raise its generation and write to an eventfd that sits in the same poll. On waking, the
 * thread compares generations to drop a wait that is out of date.
 */
#include "CLoopWaker.h"

#include <errno.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "windows.h"

namespace KesCef {

CLoopWaker::CLoopWaker(unsigned long uiThreadId) : m_uiThreadId(uiThreadId) {
    m_event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { _Run(); });
}

CLoopWaker::~CLoopWaker() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    _Kick();
    m_cv.notify_all();
    m_thread.join();
    if (m_event >= 0) close(m_event);
}

void CLoopWaker::_Kick() {
    uint64_t one = 1;
    ssize_t w = write(m_event, &one, sizeof(one));
    (void)w;
}

void CLoopWaker::Arm(const std::vector<pollfd>& fds, int timeoutMs) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_fds = fds;
        m_timeoutMs = timeoutMs;
        m_armed = true;
        ++m_generation;
    }
    _Kick();
    m_cv.notify_all();
}

void CLoopWaker::Disarm() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_armed) {
        m_armed = false;
        ++m_generation;
        _Kick();
    }
}

void CLoopWaker::_Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_stop || m_armed; });
        if (m_stop) return;
        uint64_t generation = m_generation;
        std::vector<pollfd> fds = m_fds;
        int timeoutMs = m_timeoutMs;
        lock.unlock();
        // Drain stale kicks first, so that only a later one ends this wait.
        uint64_t drained = 0;
        while (read(m_event, &drained, sizeof(drained)) > 0) {
        }
        fds.push_back(pollfd{m_event, POLLIN, 0});
        int rc;
        do {
            rc = poll(fds.data(), fds.size(), timeoutMs);
        } while (rc < 0 && errno == EINTR);
        bool kicked = fds.back().revents != 0;
        lock.lock();
        if (m_stop) return;
        if (generation != m_generation) continue;  // re-armed or disarmed meanwhile
        // Arm kicks after releasing the mutex, so the thread may already have copied the new wait
        // and drained the event when that kick lands. With rc 1 nothing else is ready and the same
        // wait starts over; with rc 2 a descriptor is due too, and the post goes out.
        if (kicked && rc == 1) continue;            // a kick of the same generation
        m_armed = false;
        ++m_wakes;
        PostThreadMessageW(static_cast<DWORD>(m_uiThreadId), WM_NULL, 0, 0);
    }
}

}  // namespace KesCef
