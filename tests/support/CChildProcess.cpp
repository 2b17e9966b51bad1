/*
 * Spawns a child program with pipes on its input and one output stream, talks to it line by line,
 * and reaps it. StartExact fills in the process id and both pipe ends, which the reading, writing
 * and ending methods share; -1 marks a closed pipe end and 0 a process that is gone. Output
 * collects in m_buffer until NextLine can cut a whole line from it, and WaitLine builds on that.
 * RunProgram makes a one-shot run of it: start, read to the end, then finish.
 */
#include "CChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <utility>

#include "ProgramSpawn.h"

extern char** environ;

namespace kestest {

namespace {

// The size check comes first so that entry[name.size()] exists; the '=' check keeps PATH from
// matching PATHEXT=x.
bool Names(const std::vector<std::string>& env, const std::string& name) {
    for (const std::string& entry : env) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            entry[name.size()] == '=') {
            return true;
        }
    }
    return false;
}

}  // namespace

void InheritEnv(std::vector<std::string>& env, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* value = getenv(name);
        // An entry already in env wins, even one with an empty value.
        if (value != nullptr && !Names(env, name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
}

std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        std::string text(*entry);
        bool replaced = false;
        for (const std::string& change : changes) {
            // The compared part includes the '=': for PATH=/bin nameEnd is 5, so PATH= matches and
            // PATHEXT= does not. Each change must therefore hold an '='.
            size_t nameEnd = change.find('=') + 1;
            replaced = replaced || text.compare(0, nameEnd, change, 0, nameEnd) == 0;
        }
        if (!replaced) {
            entries.push_back(text);
        }
    }
    for (const std::string& change : changes) {
        // A bare NAME= had its inherited entry dropped above; adding nothing here completes the
        // removal.
        if (change.back() != '=') {
            entries.push_back(change);
        }
    }
    return entries;
}

bool CChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env) {
    return StartExact(program, args, ChangedEnvironment(env), 1);
}

bool CChildProcess::StartExact(const std::string& program, const std::vector<std::string>& args,
                               std::vector<std::string> env, int outputFd) {
    SpawnedProgram spawned;
    if (!SpawnProgram(program, args, std::move(env), outputFd, &spawned)) {
        return false;
    }
    m_pid = spawned.pid;
    m_in = spawned.input;
    m_out = spawned.output;
    return true;
}

void CChildProcess::Command(const std::string& line) {
    std::string text = line + "\n";
    ssize_t wrote = write(m_in, text.data(), text.size());
    (void)wrote;
}

CChildProcess::ReadResult CChildProcess::NextLine(std::string& line, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The buffer is searched before the pipe and the clock, so lines already read are still
        // handed out with a timeout of 0 or after the output ended. With "ab\ncd" buffered, line
        // becomes "ab" and "cd" waits for its newline.
        size_t newline = m_buffer.find('\n');
        if (newline != std::string::npos) {
            line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return ReadResult::Line;
        }
        if (m_out < 0) {
            return ReadResult::End;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return ReadResult::Timeout;
        }
        pollfd fd{m_out, POLLIN, 0};
        if (poll(&fd, 1, static_cast<int>(left.count())) <= 0) {
            return ReadResult::Timeout;
        }
        char chunk[4096];
        ssize_t got = read(m_out, chunk, sizeof(chunk));
        // Closing here lets later calls report End without polling. An unfinished last line stays
        // in m_buffer.
        if (got <= 0) {
            close(m_out);
            m_out = -1;
            return ReadResult::End;
        }
        m_buffer.append(chunk, static_cast<size_t>(got));
    }
}

std::string CChildProcess::WaitLine(const std::string& prefix, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        std::string line;
        // One deadline covers all the lines passed over. Once it is past, the clamp to 0 still
        // lets buffered lines be checked.
        if (NextLine(line, static_cast<int>(std::max<long long>(left.count(), 0))) != ReadResult::Line) {
            return "";
        }
        m_seen.push_back(line);
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return line;
        }
    }
}

std::string CChildProcess::ReadAll() {
    std::string all;
    char chunk[4096];
    ssize_t got;
    while (m_out >= 0 && (got = read(m_out, chunk, sizeof(chunk))) > 0) {
        all.append(chunk, static_cast<size_t>(got));
    }
    return all;
}

int CChildProcess::Finish() {
    // Closed before the wait, so that a child reading to the end of its input can quit; waitpid
    // has no time limit.
    if (m_in >= 0) {
        close(m_in);
        m_in = -1;
    }
    int status = 0;
    int code = -1;
    if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status)) {
        code = WEXITSTATUS(status);
    }
    // A reaped id may be reused by the system; clearing it keeps the destructor's Kill from
    // signalling another process.
    m_pid = 0;
    CloseFds();
    return code;
}

void CChildProcess::Kill() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }
    CloseFds();
}

void CChildProcess::CloseFds() {
    if (m_in >= 0) {
        close(m_in);
        m_in = -1;
    }
    if (m_out >= 0) {
        close(m_out);
        m_out = -1;
    }
}

std::map<std::string, std::string> ProcessResult::Values() const {
    std::map<std::string, std::string> values;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        size_t equal = line.find('=');
        // Splits at the first '=': a=b=c gives a the value b=c. Lines without one are skipped, and
        // a repeated name keeps its last value.
        if (equal != std::string::npos) {
            values[line.substr(0, equal)] = line.substr(equal + 1);
        }
    }
    return values;
}

ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         std::vector<std::string> env) {
    ProcessResult result;
    InheritEnv(env, {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH"});
    CChildProcess child;
    if (!child.StartExact(program, args, std::move(env), 1)) {
        return result;
    }
    // Read to the end before reaping: a child blocked on a full pipe would never exit, and Finish
    // would wait for it forever.
    result.output = child.ReadAll();
    result.exitCode = child.Finish();
    return result;
}

}  // namespace kestest
