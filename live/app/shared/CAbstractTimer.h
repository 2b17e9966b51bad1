// A one-shot timer: after the interval it runs DoAction once, on a thread of
// its own, unless it is stopped first. The thread polls every 200 ms, so the
// action runs between the interval and about 200 ms later; a stop wakes it at
// once.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CAbstractTimer;

namespace AbstractTimer {
// The timer thread's body (one run of the timer).
void TimerLoopThread(CAbstractTimer* timer);
}  // namespace AbstractTimer

class CAbstractTimer {
public:
    CAbstractTimer();
    // Stops the timer and waits for its thread: the thread never outlives
    // the object. A subclass whose action uses its own members must call
    // StopAndJoin in its own destructor, before those members go.
    virtual ~CAbstractTimer();
    CAbstractTimer(const CAbstractTimer&) = delete;
    CAbstractTimer& operator=(const CAbstractTimer&) = delete;

    // The timer's action; runs on the timer thread.
    virtual void DoAction() = 0;

    // Milliseconds from Start to the action; ignored while running. Zero or
    // less fires at once.
    void SetInterval(int64_t milliseconds);
    int64_t GetInterval() const;

    // Starts a run unless one is under way.
    void Start();
    // Asks the run to end without its action and waits up to 5000 ms for the
    // thread. A thread still busy after that (a long action) is kept and
    // joined later, by Start or the destructor.
    void Stop();

    // True from Start until the thread has finished its run.
    bool IsRunning() const { return m_running.load(); }

protected:
    // Stop, then wait for the thread however long the action still takes:
    // Stop alone gives up after 5000 ms, and a subclass's members must not
    // go while its action may still read them.
    void StopAndJoin();

private:
    friend void AbstractTimer::TimerLoopThread(CAbstractTimer* timer);

    void JoinThread();

    std::atomic<int64_t> m_interval;
    std::atomic<bool> m_stop;
    std::atomic<bool> m_running;
    std::thread m_thread;

    // Wakes the poll on Stop and Stop on the end of a run.
    std::mutex m_waitLock;
    std::condition_variable m_wake;
};
