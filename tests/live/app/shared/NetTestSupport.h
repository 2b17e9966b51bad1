// Small helpers shared by the transfer tests: file reading, a port on which
// nobody listens and the log in which a test's notify interface records what
// a pool told it.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <mutex>
#include <string>
#include <vector>

namespace kestest {

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// A loopback port that was free a moment ago and has no listener now.
inline int ClosedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// What a notify interface was told, in order, from any thread. Tests wait on
// it with a bound.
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
