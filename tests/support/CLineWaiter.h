// Counts log lines that hold a text as they are written, so that a test can
// wait (with a bound in clock time) for something the code under test logs.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "KesClock.h"
#include "Loglane.h"

namespace kestest {

class CLineWaiter {
public:
    explicit CLineWaiter(std::string text) : m_text(std::move(text)) {
        m_id = Loglane::AddSinkForTesting([this](Loglane::Level, const std::string& line) {
            if (line.find(m_text) != std::string::npos) {
                std::lock_guard<std::mutex> lock(m_lock);
                ++m_count;
                m_seen.notify_all();
            }
        });
    }
    ~CLineWaiter() { Loglane::RemoveSinkForTesting(m_id); }
    CLineWaiter(const CLineWaiter&) = delete;
    CLineWaiter& operator=(const CLineWaiter&) = delete;

    bool Wait(int count, uint64_t clockMs) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_seen.wait_for(lock, KesClock::ToReal(clockMs), [&] { return m_count >= count; });
    }
    int Count() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_count;
    }

private:
    std::string m_text;
    std::mutex m_lock;
    std::condition_variable m_seen;
    int m_count = 0;
    int m_id = 0;
};

}  // namespace kestest
