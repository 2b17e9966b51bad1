// A child program whose output stream is drained by a thread of its own from
// the start, so that a chatty child never blocks on a full pipe, and whose
// lines the bench reads as they come. Ended only by its process id.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CChildProcess.h"

namespace lessonbench {

class CLoggedChild {
public:
    CLoggedChild() = default;
    ~CLoggedChild();
    CLoggedChild(const CLoggedChild&) = delete;
    CLoggedChild& operator=(const CLoggedChild&) = delete;

    // Starts `program` in exactly `env`, reading its stream `outputFd`.
    bool Start(const std::string& program, const std::vector<std::string>& args, std::vector<std::string> env,
               int outputFd);
    pid_t Pid() const { return m_pid; }

    // Feeds every line, from the first on, to `consume` until it returns
    // true (then true) or `timeoutMs` passes or the output ends (false).
    bool WaitLines(const std::function<bool(const std::string&)>& consume, int timeoutMs);
    // The first line holding `needle`; "" when none came in time.
    std::string WaitFor(const std::string& needle, int timeoutMs);
    std::vector<std::string> Lines() const;

    // SIGTERM, then waits (bounded) for the child to end; SIGKILL when it
    // did not. Its exit code, or -1 when it was killed.
    int Terminate(int timeoutMs);
    // SIGKILL by pid, and reaps it.
    void Kill();

private:
    void _Read();
    void _StopReader();

    kestest::CChildProcess m_child;
    pid_t m_pid = 0;
    std::thread m_reader;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_lines;
    bool m_ended = false;
};

}  // namespace lessonbench
