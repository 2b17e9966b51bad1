// Small waiting points of tests that run things on other threads: every wait
// has a bound, so that a broken test fails instead of hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestest {

// A gate that handlers wait on until the test opens it; every wait has a
// bound so that a broken test fails instead of hanging.
class Gate {
public:
    void Open() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_open = true;
        }
        m_cond.notify_all();
    }
    bool Wait(std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cond.wait_for(lock, bound, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_open = false;
};

// Counts events and lets a test wait until a number is reached.
class Counter {
public:
    int Add(int n = 1) {
        int value;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_value += n;
            value = m_value;
        }
        m_cond.notify_all();
        return value;
    }
    int Value() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_value;
    }
    bool WaitFor(int target, std::chrono::milliseconds bound = std::chrono::milliseconds(10000)) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cond.wait_for(lock, bound, [&] { return m_value >= target; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    int m_value = 0;
};

}  // namespace kestest
