// The lines an SDK's event handler was told, in order, from the SDK's
// threads: what the stand-ins' tests keep of a participant's events and wait
// on with a bound. The handlers of the SDKs derive from this and add one line
// an event.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace KesRtcNet {

class CEventLines {
public:
    void Add(const std::string& line) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_lines.push_back(line);
        }
        m_changed.notify_all();
    }
    // Waits until `line` has been seen `count` times in all.
    bool WaitFor(const std::string& line, int count = 1, int seconds = 20) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(seconds), [&] { return _Count(line) >= count; });
    }
    int Count(const std::string& line) {
        std::lock_guard<std::mutex> guard(m_lock);
        return _Count(line);
    }
    bool Has(const std::string& line) { return Count(line) > 0; }
    int CountPrefix(const std::string& prefix) {
        std::lock_guard<std::mutex> guard(m_lock);
        int count = 0;
        for (const std::string& entry : m_lines) {
            count += entry.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        }
        return count;
    }
    // The index of the first `line`, -1 when none.
    int IndexOf(const std::string& line) {
        std::lock_guard<std::mutex> guard(m_lock);
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i] == line) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
    std::vector<std::string> Lines() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_lines;
    }
    // Every line, each ended by a new line: for failure messages.
    std::string AllText() {
        std::string text;
        for (const std::string& entry : Lines()) {
            text += entry + "\n";
        }
        return text;
    }

private:
    int _Count(const std::string& line) const {
        int count = 0;
        for (const std::string& entry : m_lines) {
            count += entry == line ? 1 : 0;
        }
        return count;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
};

}  // namespace KesRtcNet
