// Child processes for the cross-process tests: started with pipes on their
// standard input and output, read line by line with a bounded wait, and ended
// by the test. Each test executable uses a bus folder of its own, so that
// windows of tests running in parallel never meet.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace IpcTest {

// A fresh, private bus folder for this test process and its children; set
// before the first window of the process exists.
inline const std::string& UsePrivateBus() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/kes-ipc-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string path = made != nullptr ? made : "";
        setenv("KES_WIN32_BUS_DIR", path.c_str(), 1);
        // Registered before the bus's own clean-up, so it runs after it.
        std::atexit([] {
            const char* folder = getenv("KES_WIN32_BUS_DIR");
            if (folder == nullptr) {
                return;
            }
            if (DIR* dir = opendir(folder)) {
                while (dirent* entry = readdir(dir)) {
                    if (entry->d_name[0] != '.') {
                        unlink((std::string(folder) + "/" + entry->d_name).c_str());
                    }
                }
                closedir(dir);
            }
            rmdir(folder);
        });
        return path;
    }();
    return folder;
}

inline std::string FixturePath(const char* name) {
    return std::string(KES_BINARY_DIR) + "/tests/live/app/fixtures/" + name;
}

class CChildProcess {
public:
    CChildProcess() = default;
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;
    ~CChildProcess() { Kill(); }

    bool Start(const std::string& program, const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            return false;
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_in = in[1];
        m_out = out[0];
        if (spawned != 0) {
            m_pid = 0;
            return false;
        }
        return true;
    }

    pid_t Pid() const { return m_pid; }

    void Command(const std::string& line) {
        std::string text = line + "\n";
        ssize_t wrote = write(m_in, text.data(), text.size());
        (void)wrote;
    }

    // The next output line that starts with `prefix` (earlier lines are kept
    // in Seen()); "" when none came within the bound or the output ended.
    std::string WaitLine(const std::string& prefix, int timeoutMs = 20000) {
        for (;;) {
            size_t newline;
            while ((newline = m_buffer.find('\n')) != std::string::npos) {
                std::string line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                m_seen.push_back(line);
                if (line.compare(0, prefix.size(), prefix) == 0) {
                    return line;
                }
            }
            pollfd fd{m_out, POLLIN, 0};
            if (poll(&fd, 1, timeoutMs) <= 0) {
                return "";
            }
            char chunk[4096];
            ssize_t got = read(m_out, chunk, sizeof(chunk));
            if (got <= 0) {
                return "";
            }
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

    const std::vector<std::string>& Seen() const { return m_seen; }

    // Ends the program (SIGKILL: no clean-up of its own) and reaps it.
    void Kill() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
        CloseFds();
    }

    // Closes its input (it quits) and waits for it; its exit code.
    int Finish() {
        if (m_in >= 0) {
            close(m_in);
            m_in = -1;
        }
        int status = 0;
        int code = -1;
        if (m_pid > 0 && waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status)) {
            code = WEXITSTATUS(status);
        }
        m_pid = 0;
        CloseFds();
        return code;
    }

private:
    void CloseFds() {
        if (m_in >= 0) {
            close(m_in);
            m_in = -1;
        }
        if (m_out >= 0) {
            close(m_out);
            m_out = -1;
        }
    }

    pid_t m_pid = 0;
    int m_in = -1;
    int m_out = -1;
    std::string m_buffer;
    std::vector<std::string> m_seen;
};

}  // namespace IpcTest
