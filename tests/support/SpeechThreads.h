// Threads in the speech tests: how many the process runs, the id of the
// calling one in the form the workers report (gettid), and a list that
// worker threads fill while the test waits for it.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace speechtest {

// A runtime may start helper threads of its own along with the first thread
// that the process makes (ThreadSanitizer starts its background thread
// then). One thread is started and joined before the first count, so that
// counts taken around the code under test see only that code's threads.
inline void SettleRuntimeThreads() {
    static const bool settled = [] {
        pid_t tid = 0;
        std::thread([&tid] { tid = gettid(); }).join();
        // A joined thread leaves the list a moment after the join returns.
        std::string entry = "/proc/self/task/" + std::to_string(tid);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (access(entry.c_str(), F_OK) == 0 && std::chrono::steady_clock::now() < until) {
            std::this_thread::yield();
        }
        return true;
    }();
    (void)settled;
}

// -1 when the process's thread list cannot be read.
inline int ThreadCount() {
    SettleRuntimeThreads();
    int count = 0;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return -1;
    }
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] != '.') {
            ++count;
        }
    }
    closedir(dir);
    return count;
}

// The thread count once it is `expected`, or after a bound: a thread that
// was joined leaves the list a moment after the join returns, so a count
// taken right after code joins its threads may still see them.
inline int SettledThreadCount(int expected) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    int count = ThreadCount();
    while (count != expected && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
        count = ThreadCount();
    }
    return count;
}

inline unsigned ThisThreadId() {
    return static_cast<unsigned>(gettid());
}

// Items added from any thread, in order; tests wait for a count with a
// bound, so that a broken library fails the test instead of hanging it.
template <class T>
class WaitList {
public:
    void Add(T item) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_items.push_back(std::move(item));
        m_changed.notify_all();
    }
    bool WaitCount(size_t count) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(20), [&] { return m_items.size() >= count; });
    }
    std::vector<T> Items() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_items;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<T> m_items;
};

}  // namespace speechtest
