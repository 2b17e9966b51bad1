// A program under test run as a real process: started without a shell in an
// environment the test gives, one of its output streams (its log on standard
// error, or standard output) read line by line by a thread of its own, and
// every wait bounded. The process is signalled, awaited and, when a test is
// done with it, ended by its process id; nothing else is touched.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "CEventLines.h"

namespace kestest {

// The message of a log line: what follows the time, the thread and the level
// ("2026-12-14 09:47:15.291 [20617] INFO  DealMsg(...)" -> "DealMsg(...)").
// Other output (a sanitizer's report) is returned whole.
std::string LogMessage(const std::string& line);

class CProgramRun {
public:
    // WaitExit's answer for a process that still runs after the bound.
    static constexpr int kStillRunning = -2;
    static constexpr std::chrono::milliseconds kWait{60000};

    // `name` and `folder` only tell which run this is (a role, the folder it
    // runs in) to the test that holds several.
    explicit CProgramRun(std::string name = std::string(), std::string folder = std::string());
    ~CProgramRun();
    CProgramRun(const CProgramRun&) = delete;
    CProgramRun& operator=(const CProgramRun&) = delete;

    // Starts `program` with `args` in exactly `env`, to which the sanitizer
    // options and PATH of this process are added when `env` does not name
    // them; its stream `outputFd` (2: standard error, 1: standard output) is
    // read. Its standard input is a pipe kept open until CloseInput().
    bool Start(const std::string& program, const std::vector<std::string>& args, std::vector<std::string> env,
               int outputFd = 2);

    const std::string& Name() const { return m_name; }
    const std::string& Folder() const { return m_folder; }
    pid_t Pid() const { return m_pid; }
    // True from a successful Start until the process has been reaped.
    bool Running() const { return m_pid > 0; }

    // A wait ends at once, failing, when a line holding `text` comes (a
    // client that can never get where the test waits for); the line is
    // printed to this process's standard error. Waits for `text` itself are
    // not affected.
    void FailOn(const std::string& text) { m_failOn = text; }

    // Every line read so far, whole, in order.
    CEventLines& Lines() { return m_lines; }
    // The log messages (see LogMessage) of every line, or of the lines that
    // hold `text`.
    std::vector<std::string> Messages();
    std::vector<std::string> Messages(const std::string& text);
    std::string AllText() { return m_lines.AllText(); }

    // Waits until `count` messages in all hold `text` (counted from the
    // start of the run).
    bool WaitFor(const std::string& text, int count = 1, std::chrono::milliseconds timeout = kWait);
    // Waits for the next message that holds `text` after the one the last
    // WaitNext found: a sequence of steps in order.
    bool WaitNext(const std::string& text, std::chrono::milliseconds timeout = kWait);
    // The first whole line that holds `text`, waiting for it; "" when none
    // came within the bound.
    std::string WaitLine(const std::string& text, std::chrono::milliseconds timeout = kWait);

    int Count(const std::string& text);
    // The index of the first message that holds `text`; -1 when none.
    int IndexOf(const std::string& text);
    // The time of day (milliseconds) of the first line that holds `text`;
    // -1 when none does.
    int64_t StampMs(const std::string& text);

    // Closes the process's standard input (a program that reads it quits).
    void CloseInput();
    void Signal(int signalNumber);
    // Waits (bounded) until the process has ended, reaps it and reads what it
    // wrote: its exit code, -1 when it ended by a signal, kStillRunning when
    // it still runs, -1 when it was never started.
    int WaitExit(std::chrono::milliseconds timeout = kWait);
    // Ends the process (SIGKILL: no clean-up of its own) and reaps it.
    void Kill();

private:
    void _Read();
    void _StopReading();
    void _AddOutput(const char* data, size_t size);
    // Index of the first message from `from` that holds `text`; -1 when none
    // does, -2 when a line named by FailOn came first.
    int _Find(const std::vector<std::string>& lines, const std::string& text, size_t from);

    std::string m_name;
    std::string m_folder;
    std::string m_failOn;
    pid_t m_pid = 0;
    int m_pidFd = -1;
    int m_in = -1;
    int m_out = -1;
    int m_stop = -1;
    std::string m_partial;
    CEventLines m_lines;
    std::thread m_reader;
    size_t m_next = 0;
};

}  // namespace kestest
