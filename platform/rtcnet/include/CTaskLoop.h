// A thread of its own that runs posted tasks in order, and timed tasks when
// their KesClock time comes: the SDK thread of a facade. Stop runs what is
// due, drops the rest and joins the thread.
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
    // Runs `task` at clock time `dueMs`; an id for Cancel, 0 when dropped.
    uint64_t PostAt(uint64_t dueMs, std::function<void()> task);
    void Cancel(uint64_t id);
    // Runs what is due and ends the thread; later posts are dropped. From
    // the loop's own thread it only marks the stop (the owner joins later).
    void Stop();
    bool IsLoopThread() const { return std::this_thread::get_id() == m_threadId; }

private:
    void _Run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::multimap<uint64_t, std::pair<uint64_t, std::function<void()>>> m_tasks;  // due -> (id, task)
    uint64_t m_nextId = 1;
    bool m_stop = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};

}  // namespace KesRtcNet
