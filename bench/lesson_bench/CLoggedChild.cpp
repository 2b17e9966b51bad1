/*
 * Runs a child process and collects its output lines in memory, so that callers can wait for a
 * line or read the whole log later. A reader thread appends to m_lines and signals m_changed, both
 * under m_lock, while waiting callers go through the same list. Terminate and Kill join that
 * thread before they finish the child.
 */
#include "CLoggedChild.h"

#include <signal.h>

#include <chrono>

namespace lessonbench {

CLoggedChild::~CLoggedChild() {
    Kill();
}

bool CLoggedChild::Start(const std::string& program, const std::vector<std::string>& args,
                         std::vector<std::string> env, int outputFd) {
    if (!m_child.StartExact(program, args, std::move(env), outputFd)) {
        return false;
    }
    m_pid = m_child.Pid();
    m_reader = std::thread(&CLoggedChild::_Read, this);
    return true;
}

void CLoggedChild::_Read() {
    while (!m_stop) {
        std::string line;
        // A short bound so that a stop request is seen soon.
        kestest::CChildProcess::ReadResult result = m_child.NextLine(line, 100);
        if (result == kestest::CChildProcess::ReadResult::Timeout) {
            continue;
        }
        std::lock_guard<std::mutex> guard(m_lock);
        if (result == kestest::CChildProcess::ReadResult::End) {
            m_ended = true;
            m_changed.notify_all();
            return;
        }
        m_lines.push_back(std::move(line));
        m_changed.notify_all();
    }
}

// Goes through the log from its first line on every call, so a line that came before the call is
// found too. `consume` runs with m_lock held and must not call back into Lines or the wait
// methods.
bool CLoggedChild::WaitLines(const std::function<bool(const std::string&)>& consume, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t next = 0;
    std::unique_lock<std::mutex> guard(m_lock);
    for (;;) {
        while (next < m_lines.size()) {
            if (consume(m_lines[next++])) {
                return true;
            }
        }
        if (m_ended) {
            return false;
        }
        // A timeout ends the wait only when no unread line is left; lines that came in at the
        // deadline are still examined.
        if (m_changed.wait_until(guard, deadline) == std::cv_status::timeout && next == m_lines.size()) {
            return false;
        }
    }
}

std::string CLoggedChild::WaitFor(const std::string& needle, int timeoutMs) {
    std::string found;
    WaitLines(
        [&](const std::string& line) {
            if (line.find(needle) == std::string::npos) {
                return false;
            }
            found = line;
            return true;
        },
        timeoutMs);
    return found;
}

std::vector<std::string> CLoggedChild::Lines() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_lines;
}

// Must be called without m_lock, which the reader may need before it can return.
void CLoggedChild::_StopReader() {
    m_stop = true;
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

int CLoggedChild::Terminate(int timeoutMs) {
    if (m_pid <= 0) {
        return -1;
    }
    kill(m_pid, SIGTERM);
    bool ended;
    {
        std::unique_lock<std::mutex> guard(m_lock);
        // m_ended means that the child's output has ended, which is taken as the sign that it
        // obeyed SIGTERM. Reading goes on meanwhile, so its last lines are kept.
        ended = m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return m_ended; });
    }
    _StopReader();
    if (!ended) {
        Kill();
        return -1;
    }
    m_pid = 0;
    return m_child.Finish();
}

void CLoggedChild::Kill() {
    _StopReader();
    m_child.Kill();
    m_pid = 0;
}

}  // namespace lessonbench
