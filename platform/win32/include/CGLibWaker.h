// Waits, on a thread of its own, until the GLib main context has work (one of
// its descriptors ready, or its next time-out) and then calls its wake
// function, which wakes the thread whose message loop dispatches that work
// (the browser engine's UI thread when no display thread does it). Nothing
// polls: between two pieces of work the thread sleeps in poll().
#pragma once

#include <poll.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace KesWin32 {

class CGLibWaker {
public:
    explicit CGLibWaker(std::function<void()> wake);
    ~CGLibWaker();
    CGLibWaker(const CGLibWaker&) = delete;
    CGLibWaker& operator=(const CGLibWaker&) = delete;

    // Wait on these descriptors for at most timeoutMs (-1: no bound).
    void Arm(const std::vector<pollfd>& fds, int timeoutMs);
    // Forget the current wait (the loop is dispatching).
    void Disarm();

private:
    void _Run();
    void _Kick();

    std::function<void()> m_wakeFn;
    int m_event = -1;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    bool m_armed = false;
    uint64_t m_generation = 0;
    std::vector<pollfd> m_fds;
    int m_timeoutMs = -1;
    std::thread m_thread;
};

}  // namespace KesWin32
