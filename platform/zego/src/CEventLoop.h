// The SDK's event thread: tasks posted from any thread run there in order,
// and timed tasks run when their KesClock time comes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace KesZego {

class CEventLoop {
public:
    CEventLoop();
    ~CEventLoop();
    CEventLoop(const CEventLoop&) = delete;
    CEventLoop& operator=(const CEventLoop&) = delete;

    void Post(std::function<void()> task);
    // Runs `task` at clock time `dueMs`; an id for Cancel.
    uint64_t PostAt(uint64_t dueMs, std::function<void()> task);
    void Cancel(uint64_t id);
    // Runs what is due and ends the thread; later posts are dropped.
    void Stop();
    bool IsLoopThread() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void _Run();

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::multimap<uint64_t, std::pair<uint64_t, std::function<void()>>> m_tasks;  // due -> (id, task)
    uint64_t m_nextId = 1;
    bool m_stop = false;
    std::thread m_thread;
};

}  // namespace KesZego
