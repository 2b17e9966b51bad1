/*
 * Polls a set of descriptors on a background thread and calls m_wakeFn when one is ready or the
 * time-out passes. Arm hands over the request under m_mutex and Disarm withdraws it; each such
 * change raises m_generation, by which _Run tells that a finished poll belongs to an old request.
 * The condition variable wakes an idle thread, the eventfd one inside poll.
 */
#include "CGLibWaker.h"

#include <errno.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace KesWin32 {

CGLibWaker::CGLibWaker(std::function<void()> wake) : m_wakeFn(std::move(wake)) {
    m_event = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_thread = std::thread([this] { _Run(); });
}

CGLibWaker::~CGLibWaker() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    _Kick();
    m_cv.notify_all();
    // The thread uses m_event until it ends, so the descriptor is closed only after the join.
    m_thread.join();
    if (m_event >= 0) {
        close(m_event);
    }
}

void CGLibWaker::_Kick() {
    uint64_t one = 1;
    ssize_t written = write(m_event, &one, sizeof(one));
    (void)written;
}

void CGLibWaker::Arm(const std::vector<pollfd>& fds, int timeoutMs) {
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

void CGLibWaker::Disarm() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_armed) {
        m_armed = false;
        ++m_generation;
        _Kick();
    }
}

void CGLibWaker::_Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_stop || m_armed; });
        if (m_stop) {
            return;
        }
        uint64_t generation = m_generation;
        std::vector<pollfd> fds = m_fds;
        int timeoutMs = m_timeoutMs;
        lock.unlock();
        // Stale kicks are drained first, so that only a later one ends this wait.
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
        if (m_stop) {
            return;
        }
        if (generation != m_generation) {
            continue;  // armed again or disarmed meanwhile
        }
        if (kicked && rc == 1) {
            continue;  // a kick of the same generation
        }
        // Cleared before the call, so each Arm wakes at most once; the lock is released so that
        // m_wakeFn may call Arm again.
        m_armed = false;
        lock.unlock();
        m_wakeFn();
        lock.lock();
    }
}

}  // namespace KesWin32
