// The lines a test was told, in order, from any thread: what the tests keep
// of an SDK's events or of the messages a window received, and wait on with a
// bound. Event handlers and test windows derive from it and add one line an
// event.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace kestest {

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
    bool WaitFor(const std::string& line, int count = 1, int seconds = 30) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(seconds),
                                  [&] { return _Count(line) >= count; });
    }
    int Count(const std::string& line) {
        std::lock_guard<std::mutex> guard(m_lock);
        return _Count(line);
    }
    bool Has(const std::string& line) { return Count(line) > 0; }
    // Waits until `count` lines in all start with `prefix`.
    bool WaitForPrefix(const std::string& prefix, int count = 1, int seconds = 30) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(seconds),
                                  [&] { return _CountPrefix(prefix) >= count; });
    }
    // Waits until more than `count` lines were added.
    bool WaitForMore(size_t count, int seconds = 30) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(seconds),
                                  [&] { return m_lines.size() > count; });
    }
    // Waits until more than `count` lines were added or the lines are
    // closed (no more will come).
    bool WaitForMoreMs(size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, timeout, [&] { return m_lines.size() > count || m_closed; });
    }
    // No more lines will come (the writer is gone): waits end.
    void Close() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_closed = true;
        }
        m_changed.notify_all();
    }
    bool Closed() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_closed;
    }
    // Waits until `count` lines in all satisfy `match`.
    template <typename Match>
    bool WaitForMatch(Match match, int count = 1, int seconds = 30) {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::seconds(seconds),
                                  [&] { return _CountMatch(match) >= count; });
    }
    template <typename Match>
    int CountMatch(Match match) {
        std::lock_guard<std::mutex> guard(m_lock);
        return _CountMatch(match);
    }
    int CountPrefix(const std::string& prefix) {
        std::lock_guard<std::mutex> guard(m_lock);
        return _CountPrefix(prefix);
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

    void Clear() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_lines.clear();
    }

private:
    template <typename Match>
    int _CountMatch(Match& match) const {
        int count = 0;
        for (const std::string& line : m_lines) {
            if (match(line)) {
                ++count;
            }
        }
        return count;
    }
    int _CountPrefix(const std::string& prefix) const {
        int count = 0;
        for (const std::string& entry : m_lines) {
            count += entry.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        }
        return count;
    }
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
    bool m_closed = false;
};

}  // namespace kestest
