#include "CMachineProgram.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>

namespace kestest {

CMachineProgram::~CMachineProgram() {
    Kill();
}

bool CMachineProgram::Start(const std::string& program, const std::vector<std::string>& args,
                            const std::vector<std::string>& env) {
    if (!m_process.StartExact(program, args, env, 2)) {
        return false;
    }
    m_pid = m_process.Pid();
    m_pidFd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    m_reader = std::thread([this] {
        std::string line;
        for (;;) {
            const bool stopping = m_stopReading.load();
            CChildProcess::ReadResult result = m_process.NextLine(line, stopping ? 20 : 200);
            if (result == CChildProcess::ReadResult::Line) {
                m_lines.Add(line);
            } else if (result == CChildProcess::ReadResult::End || stopping) {
                return;
            }
        }
    });
    return true;
}

void CMachineProgram::_StopReading() {
    m_stopReading = true;
    if (m_reader.joinable()) {
        m_reader.join();
    }
}

bool CMachineProgram::WaitFor(const std::string& text, int count, int seconds) {
    return m_lines.WaitForMatch([&](const std::string& line) { return line.find(text) != std::string::npos; },
                                count, seconds);
}

int CMachineProgram::Count(const std::string& text) {
    return m_lines.CountMatch([&](const std::string& line) { return line.find(text) != std::string::npos; });
}

int CMachineProgram::WaitExit(int seconds) {
    if (m_pid <= 0) {
        return -1;
    }
    if (m_pidFd >= 0) {
        pollfd ended{m_pidFd, POLLIN, 0};
        if (poll(&ended, 1, seconds * 1000) <= 0) {
            return -2;
        }
        close(m_pidFd);
        m_pidFd = -1;
    }
    m_pid = 0;
    // Its children may still hold the pipe: the reader stops at its bound.
    _StopReading();
    return m_process.Finish();
}

void CMachineProgram::Kill() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        m_pid = 0;
    }
    _StopReading();
    m_process.Kill();
    if (m_pidFd >= 0) {
        close(m_pidFd);
        m_pidFd = -1;
    }
}

}  // namespace kestest
