// A test's child program, started without a shell: an argument vector, an
// environment, its standard input on a pipe and one output stream (standard
// output or standard error) read line by line with a bounded wait. The
// destructor ends a child that is still running and reaps it.
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace kestest {

// Appends "NAME=value" to `env` for each of `names` that this process has set
// and `env` does not name yet (the sanitizer options, so that a child runs
// under the same rules).
void InheritEnv(std::vector<std::string>& env, std::initializer_list<const char*> names);

// This process's environment with `changes` applied: "NAME=value" replaces or
// adds, "NAME=" removes.
std::vector<std::string> ChangedEnvironment(const std::vector<std::string>& changes);

class CChildProcess {
public:
    enum class ReadResult { Line, Timeout, End };

    CChildProcess() = default;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    ~CChildProcess() { Kill(); }

    // Starts `program` with this process's environment changed by `env`
    // (see ChangedEnvironment); its standard output is read.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});
    // Starts `program` in exactly `env`, reading its stream `outputFd` (1 or 2).
    bool StartExact(const std::string& program, const std::vector<std::string>& args,
                    std::vector<std::string> env, int outputFd = 1);

    pid_t Pid() const { return m_pid; }

    // Writes a line to the child's standard input.
    void Command(const std::string& line);

    // The next whole output line, waiting at most `timeoutMs`.
    ReadResult NextLine(std::string& line, int timeoutMs);

    // The next output line that starts with `prefix` (earlier lines are kept
    // in Seen()); "" when none came within the bound or the output ended.
    std::string WaitLine(const std::string& prefix, int timeoutMs = 20000);
    const std::vector<std::string>& Seen() const { return m_seen; }

    // Everything the child writes until its output ends.
    std::string ReadAll();

    // Closes its input (a child that reads it quits) and reaps it; its exit
    // code, or -1 when it ended by a signal.
    int Finish();

    // Ends the child (SIGKILL: no clean-up of its own) and reaps it.
    void Kill();

private:
    void CloseFds();

    pid_t m_pid = 0;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
    std::vector<std::string> m_seen;
};

// A whole run of a program: its exit code and its standard output.
struct ProcessResult {
    int exitCode = -1;
    std::string output;

    // "Name=value" lines of the output.
    std::map<std::string, std::string> Values() const;
};

// Runs `program` in exactly `env` plus the sanitizer options and PATH of this
// process, and collects its standard output.
ProcessResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         std::vector<std::string> env);

}  // namespace kestest
