// Waits, on a thread of its own, for the engine's next piece of work (one of
// its file descriptors ready, or its next time-out) and then posts one
// WM_NULL to the UI thread, so that the idle step runs loop work again.
#pragma once

#include <poll.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace KesCef {

class CLoopWaker {
public:
    explicit CLoopWaker(unsigned long uiThreadId);
    ~CLoopWaker();
    // Wait on these descriptors for at most timeoutMs (-1: no bound).
    void Arm(const std::vector<pollfd>& fds, int timeoutMs);
    // Forget the current wait (loop work is running).
    void Disarm();
    uint64_t WakeCount() const { return m_wakes; }

private:
    void _Run();
    void _Kick();
    unsigned long m_uiThreadId;
    int m_event = -1;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    bool m_armed = false;
    uint64_t m_generation = 0;
    std::vector<pollfd> m_fds;
    int m_timeoutMs = -1;
    uint64_t m_wakes = 0;
    std::thread m_thread;
};

}  // namespace KesCef
