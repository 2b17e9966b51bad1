// Worker-thread base of the recognition library, with the item callback
// interface and the critical section that the workers use for their queues.
//
// A worker derives from CMyThread first and ThreadItemCallBack second, sets
// m_pItemCallBack to itself in its constructor, queues items under its own
// CCritSec, calls Wake() after each addition and, in OnThreadItemEnd, calls
// Wake() again while its queue still holds items.
//
// The wake-up is a condition variable with a predicate (the state word), so a
// Wake() that races with the worker going back to sleep is never lost.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// One critical section. Recursive like the Win32 critical section it stands for.
// lock()/unlock() make it usable with std::lock_guard.
class CCritSec {
public:
    CCritSec() = default;
    ~CCritSec() = default;
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Lock() { m_section.lock(); }
    void Unlock() { m_section.unlock(); }
    void lock() { Lock(); }
    void unlock() { Unlock(); }

private:
    std::recursive_mutex m_section;
};

class ThreadItemCallBack {
public:
    // Run on the worker thread before and after each item.
    virtual void OnThreadItemBegin(unsigned threadId) = 0;
    virtual void OnThreadItemEnd(unsigned threadId) = 0;

protected:
    ~ThreadItemCallBack() = default;
};

class CMyThread {
public:
    enum State { STATE_IDLE = 0, STATE_BUSY = 1, STATE_STOPPING = 2 };

    CMyThread();
    // Stops and joins the thread when the derived class has not done so.
    virtual ~CMyThread();
    CMyThread(const CMyThread&) = delete;
    CMyThread& operator=(const CMyThread&) = delete;

    // Processes one queued item (the newest); runs on the worker thread.
    virtual void ProcessItem() = 0;

    // Starts the worker thread unless it runs already.
    void Start();
    // State 0: moves to 1 and wakes the worker, returns 0. Any other state is
    // returned unchanged and nothing else happens. A Wake() before Start() is
    // kept: the worker takes the item as soon as it starts.
    int Wake();
    int GetState() const;
    void SetState(int state);
    // The worker's thread id (0 before Start).
    unsigned GetThreadId() const;
    bool IsRunning() const;

protected:
    // Ends the worker loop and joins the thread. Derived classes call it first
    // in their destructor, so that ProcessItem never runs on a half-destroyed
    // object. Safe to call more than once.
    void Stop();
    // True once Stop() has begun: long waits inside ProcessItem give up early.
    bool IsStopping() const;

    ThreadItemCallBack* m_pItemCallBack = nullptr;

private:
    void ThreadProc();

    int m_nStop = 0;
    mutable std::mutex m_wakeLock;  // guards m_nStop, m_nState, the thread object
    std::condition_variable m_wakeEvent;
    std::thread m_thread;
    unsigned m_threadId = 0;
    int m_nState = STATE_IDLE;
    CCritSec m_threadSection;  // held while one item is processed
};
