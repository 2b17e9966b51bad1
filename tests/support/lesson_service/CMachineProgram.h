// One program started on a student's machine (Kestrin, or KestrinLive
// directly): its standard error read line by line on a thread of its own.
// The lines of every program that it starts and that keeps its standard
// error (KestrinLive started by Kestrin) arrive here too.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CChildProcess.h"
#include "CEventLines.h"

namespace kestest {

class CMachineProgram {
public:
    CMachineProgram() = default;
    ~CMachineProgram();
    CMachineProgram(const CMachineProgram&) = delete;
    CMachineProgram& operator=(const CMachineProgram&) = delete;

    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env);
    pid_t Pid() const { return m_pid; }
    CEventLines& Lines() { return m_lines; }

    // Waits until `count` lines contain `text` (whole lines, so that a
    // program's name in them can be matched too).
    bool WaitFor(const std::string& text, int count = 1, int seconds = 60);
    int Count(const std::string& text);
    // Waits (bounded) until the process ended and reaps it: its exit code,
    // -1 when it ended by a signal, -2 when it still runs.
    int WaitExit(int seconds);
    // Ends the process (SIGKILL) if it still runs, and reaps it.
    void Kill();

private:
    void _StopReading();

    CChildProcess m_process;
    pid_t m_pid = 0;
    int m_pidFd = -1;
    CEventLines m_lines;
    std::thread m_reader;
    std::atomic<bool> m_stopReading{false};
};

}  // namespace kestest
