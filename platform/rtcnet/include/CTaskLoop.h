// A thread of its own that runs posted tasks in order, and timed tasks when
// their KesClock time comes: the SDK thread of a facade. Stop runs what is
// due, drops the rest and joins the thread. A task may also run on the
// thread that hands it over (RunOrPost) when the loop has nothing else to
// do: it is then the loop's task all the same, in order and never beside
// another one, and IsLoopThread is true while it runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace KesRtcNet {

class CTaskLoop {
public:
    CTaskLoop();
    ~CTaskLoop();
    CTaskLoop(const CTaskLoop&) = delete;
    CTaskLoop& operator=(const CTaskLoop&) = delete;

    // False once stopped: the task is dropped.
    bool Post(std::function<void()> task);
    // Runs `task` at once on the calling thread when no task of the loop is
    // running or due, and posts it otherwise; false once stopped. Saves the
    // hand-over to the loop's thread on the way of an incoming message. Only
    // from threads that the loop's tasks never wait for, and never while
    // holding a lock that a task takes; such a task may stop the loop but
    // not destroy it.
    bool RunOrPost(std::function<void()> task);
    // Runs `task` at clock time `dueMs`; an id for Cancel, 0 when dropped.
    uint64_t PostAt(uint64_t dueMs, std::function<void()> task);
    void Cancel(uint64_t id);
    // Runs what is due and ends the thread; later posts are dropped. From
    // the loop's own thread it only marks the stop (the owner joins later).
    void Stop();
    bool IsLoopThread() const;

private:
    void _Run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::multimap<uint64_t, std::pair<uint64_t, std::function<void()>>> m_tasks;  // due -> (id, task)
    uint64_t m_nextId = 1;
    bool m_stop = false;
    // A task is running, on the loop's thread or on one that handed it over.
    bool m_busy = false;
    // The loop's thread waits for a handed-over task to end.
    bool m_waitsForBusy = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};

}  // namespace KesRtcNet
