// The end of a group of worker threads, awaited on a thread that owns
// windows. A worker may send a message to a window of that thread (a
// synchronous report, such as a failed login) just as the thread waits for
// the workers to end: the waiting thread handles such sends while it waits,
// or the two would wait for each other for ever.
#pragma once

#include <windows.h>

#include <mutex>

class CWorkersEnded {
public:
    CWorkersEnded();
    ~CWorkersEnded();
    CWorkersEnded(const CWorkersEnded&) = delete;
    CWorkersEnded& operator=(const CWorkersEnded&) = delete;

    // One more worker: called before its thread is made.
    void Started();
    // Called by a worker as the last thing it does.
    void Ended();
    // Returns once every worker that started has ended, handling the
    // messages that other threads send to this thread meanwhile. The
    // threads can then be joined at once.
    void WaitHandlingSends();

private:
    std::mutex m_lock;
    int m_running = 0;
    HANDLE m_noneRunning;  // manual-reset, set while no worker runs
};
