// What a notify interface was told, in order, from any thread: the log that
// tests keep of an interface's calls and wait on with a bound.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace kestest {

template <class TEvent>
class EventLog {
public:
    void Add(const TEvent& event) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_events.push_back(event);
        }
        m_cond.notify_all();
    }

    // Waits until an event matches.
    template <class Match>
    bool WaitFor(Match match, std::chrono::milliseconds bound) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_cond.wait_for(lock, bound, [&] {
            for (const TEvent& e : m_events) {
                if (match(e)) {
                    return true;
                }
            }
            return false;
        });
    }

    std::vector<TEvent> Events() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }

    template <class Match>
    std::vector<TEvent> Select(Match match) {
        std::vector<TEvent> found;
        for (const TEvent& e : Events()) {
            if (match(e)) {
                found.push_back(e);
            }
        }
        return found;
    }

    // The statuses of the matching events, in order.
    template <class Match>
    std::vector<int> StatusesOf(Match match) {
        std::vector<int> statuses;
        for (const TEvent& e : Select(match)) {
            statuses.push_back(e.status);
        }
        return statuses;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    std::vector<TEvent> m_events;
};

}  // namespace kestest
