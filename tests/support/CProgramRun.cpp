/*
 * Runs a program as a child process while a reader thread turns its output into lines that the
 * test can search and wait on. Start spawns the process and then the thread; _Read feeds
 * _AddOutput, which puts whole lines into m_lines, the locked store both threads share. The
 * waiting methods take a copy of those lines, search it with _Find and sleep until more arrive,
 * the store is closed or time runs out. WaitExit reaps the process and then stops the reader, so
 * that afterwards the store holds the output complete. Kill only ends the process, leaving the
 * reader to the destructor.
 */
#include "CProgramRun.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "CChildProcess.h"
#include "ProgramSpawn.h"

namespace kestest {

namespace {

void CloseFd(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

}  // namespace

std::string LogMessage(const std::string& line) {
    // "YYYY-MM-DD HH:MM:SS.mmm [tid] LEVEL  message"
    size_t thread = line.find("] ");
    // A 23-character time stamp and a space make 24. For "2026-12-14 09:47:15.291 [20617] INFO
    // DealMsg(...)" thread is 30, the search from 32 finds the space after INFO at 36, and the
    // message starts at 38.
    if (line.size() < 24 || line[4] != '-' || thread == std::string::npos) {
        return line;
    }
    size_t level = line.find(' ', thread + 2);
    if (level == std::string::npos) {
        return std::string();
    }
    size_t message = line.find_first_not_of(' ', level);
    return message == std::string::npos ? std::string() : line.substr(message);
}

CProgramRun::CProgramRun(std::string name, std::string folder)
    : m_name(std::move(name)), m_folder(std::move(folder)) {}

CProgramRun::~CProgramRun() {
    // The reader polls m_out and m_stop, so it must be joined before they are closed.
    Kill();
    _StopReading();
    CloseFd(m_in);
    CloseFd(m_out);
    CloseFd(m_stop);
}

bool CProgramRun::Start(const std::string& program, const std::vector<std::string>& args,
                        std::vector<std::string> env, int outputFd) {
    // Refuses while a process is not reaped or a reader is not joined; assigning over a joinable
    // std::thread would terminate the test process.
    if (m_pid > 0 || m_reader.joinable()) {
        return false;
    }
    InheritEnv(env, {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "PATH"});
    SpawnedProgram spawned;
    if (!SpawnProgram(program, args, std::move(env), outputFd, &spawned)) {
        return false;
    }
    m_pid = spawned.pid;
    m_in = spawned.input;
    m_out = spawned.output;
    // This descriptor can be polled, which gives WaitExit a bound that waitpid itself lacks.
    m_pidFd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    m_stop = eventfd(0, EFD_CLOEXEC);
    // Started last, since the thread uses m_out and m_stop at once.
    m_reader = std::thread([this] { _Read(); });
    return true;
}

void CProgramRun::_Read() {
    char chunk[8192];
    for (;;) {
        pollfd fds[2] = {{m_out, POLLIN, 0}, {m_stop, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        bool stopping = (fds[1].revents & POLLIN) != 0;
        // Output is served before the stop request. A hang-up is read too, because bytes may
        // remain in the pipe; read returns 0 only after them.
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            ssize_t got = read(m_out, chunk, sizeof(chunk));
            if (got > 0) {
                _AddOutput(chunk, static_cast<size_t>(got));
                continue;
            }
            break;  // the end of the output
        }
        if (stopping) {
            // What is already in the pipe is still read; a child of the
            // program that keeps the pipe open is not waited for.
            pollfd left{m_out, POLLIN, 0};
            ssize_t got = 0;
            // A poll timeout of 0 takes only what is there now and never waits for more.
            while (poll(&left, 1, 0) > 0 && (got = read(m_out, chunk, sizeof(chunk))) > 0) {
                _AddOutput(chunk, static_cast<size_t>(got));
            }
            break;
        }
    }
    // A last line without a newline still counts as a line.
    if (!m_partial.empty()) {
        m_lines.Add(m_partial);
        m_partial.clear();
    }
    // Must follow the last Add: the waits treat a closed store as complete.
    m_lines.Close();
}

// Runs on the reader thread, the sole user of m_partial, so that needs no lock. With "ab" kept and
// "c\nde" arriving, "abc" is added and "de" stays for the next chunk.
void CProgramRun::_AddOutput(const char* data, size_t size) {
    m_partial.append(data, size);
    size_t start = 0;
    size_t newline;
    while ((newline = m_partial.find('\n', start)) != std::string::npos) {
        m_lines.Add(m_partial.substr(start, newline - start));
        start = newline + 1;
    }
    m_partial.erase(0, start);
}

void CProgramRun::_StopReading() {
    if (m_reader.joinable()) {
        // An eventfd turns readable once its counter is above zero, which wakes the reader from
        // its endless poll.
        uint64_t one = 1;
        ssize_t wrote = write(m_stop, &one, sizeof(one));
        (void)wrote;
        m_reader.join();
    }
}

std::vector<std::string> CProgramRun::Messages() {
    std::vector<std::string> messages;
    for (const std::string& line : m_lines.Lines()) {
        messages.push_back(LogMessage(line));
    }
    return messages;
}

std::vector<std::string> CProgramRun::Messages(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : m_lines.Lines()) {
        std::string message = LogMessage(line);
        if (message.find(text) != std::string::npos) {
            found.push_back(message);
        }
    }
    return found;
}

int CProgramRun::_Find(const std::vector<std::string>& lines, const std::string& text, size_t from) {
    // The fail text is not watched when the awaited text contains it, so a test can still wait for
    // that very message.
    bool watchFail = !m_failOn.empty() && text.find(m_failOn) == std::string::npos;
    for (size_t i = from; i < lines.size(); ++i) {
        std::string message = LogMessage(lines[i]);
        // Checked before the fail text, so a message holding both counts as found.
        if (message.find(text) != std::string::npos) {
            return static_cast<int>(i);
        }
        if (watchFail && message.find(m_failOn) != std::string::npos) {
            fprintf(stderr, "%s: %s\n", m_name.c_str(), lines[i].c_str());
            return -2;
        }
    }
    return -1;
}

bool CProgramRun::WaitFor(const std::string& text, int count, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Closed before the lines are taken: then they are all there.
        bool closed = m_lines.Closed();
        std::vector<std::string> lines = m_lines.Lines();
        int matches = 0;
        size_t from = 0;
        int found;
        // Each pass counts again from the first line, going on one past each match: hits at 3 and
        // 7 make from 4, then 8. A fail line matters only if it comes before the count is reached.
        while (matches < count && (found = _Find(lines, text, from)) >= 0) {
            ++matches;
            from = static_cast<size_t>(found) + 1;
        }
        if (matches >= count) {
            return true;
        }
        if (found == -2) {
            return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0 || closed) {
            return false;
        }
        // Compares with the size of the copy just searched, so lines added since then end the wait
        // at once and none is missed.
        m_lines.WaitForMoreMs(lines.size(), left);
    }
}

bool CProgramRun::WaitNext(const std::string& text, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Closed before the lines are taken: then they are all there.
        bool closed = m_lines.Closed();
        std::vector<std::string> lines = m_lines.Lines();
        int found = _Find(lines, text, m_next);
        if (found >= 0) {
            // Moves only on success: after a timeout the next call searches again from the same
            // place.
            m_next = static_cast<size_t>(found) + 1;
            return true;
        }
        if (found == -2) {
            return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0 || closed) {
            return false;
        }
        m_lines.WaitForMoreMs(lines.size(), left);
    }
}

std::string CProgramRun::WaitLine(const std::string& text, std::chrono::milliseconds timeout) {
    if (!WaitFor(text, 1, timeout)) {
        return std::string();
    }
    // The store is copied afresh, as WaitFor returns only whether the text came.
    std::vector<std::string> lines = m_lines.Lines();
    int found = _Find(lines, text, 0);
    return found >= 0 ? lines[static_cast<size_t>(found)] : std::string();
}

int CProgramRun::Count(const std::string& text) {
    return m_lines.CountMatch(
        [&](const std::string& line) { return LogMessage(line).find(text) != std::string::npos; });
}

int CProgramRun::IndexOf(const std::string& text) {
    std::vector<std::string> lines = m_lines.Lines();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (LogMessage(lines[i]).find(text) != std::string::npos) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int64_t CProgramRun::StampMs(const std::string& text) {
    for (const std::string& line : m_lines.Lines()) {
        int hours = 0;
        int minutes = 0;
        int seconds = 0;
        int millis = 0;
        // A line that holds the text but has no time stamp is passed over. The date is skipped:
        // 09:47:15.291 gives ((9 * 60 + 47) * 60 + 15) * 1000 + 291 = 35235291, and values start
        // again from 0 at midnight.
        if (LogMessage(line).find(text) != std::string::npos &&
            sscanf(line.c_str(), "%*d-%*d-%*d %d:%d:%d.%d", &hours, &minutes, &seconds, &millis) == 4) {
            return ((hours * 60LL + minutes) * 60 + seconds) * 1000 + millis;
        }
    }
    return -1;
}

void CProgramRun::CloseInput() {
    CloseFd(m_in);
}

void CProgramRun::Signal(int signalNumber) {
    if (m_pid > 0) {
        kill(m_pid, signalNumber);
    }
}

int CProgramRun::WaitExit(std::chrono::milliseconds timeout) {
    if (m_pid <= 0) {
        return -1;
    }
    if (m_pidFd >= 0) {
        // The descriptor becomes readable when the process ends.
        pollfd ended{m_pidFd, POLLIN, 0};
        // On a timeout nothing has been changed, so the caller can wait again, signal or kill.
        if (poll(&ended, 1, static_cast<int>(timeout.count())) <= 0) {
            return kStillRunning;
        }
    }
    int status = 0;
    pid_t reaped = waitpid(m_pid, &status, 0);
    // Cleared once reaped, so that Signal and Kill cannot reach an unrelated process that was
    // given the same id. A second WaitExit then returns -1.
    m_pid = 0;
    CloseFd(m_pidFd);
    // Everything the program wrote is in the pipe now.
    _StopReading();
    return reaped > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CProgramRun::Kill() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        // SIGKILL cannot be caught, so this wait needs no bound of its own; it also clears the
        // zombie entry.
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    CloseFd(m_pidFd);
}

}  // namespace kestest
