// Child processes for the cross-process tests: started with pipes on their
// standard input and output, read line by line with a bounded wait, and ended
// by the test. Each test executable uses a bus folder of its own, so that
// windows of tests running in parallel never meet.
#pragma once

#include <windows.h>

#include "WindowThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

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

    // env: "NAME=value" entries that replace or (with an empty value after
    // "=") remove those of this process's environment.
    bool Start(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {}) {
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string text(*entry);
            bool replaced = false;
            for (const std::string& change : env) {
                replaced =
                    replaced || text.compare(0, change.find('=') + 1, change, 0, change.find('=') + 1) == 0;
            }
            if (!replaced) {
                entries.push_back(text);
            }
        }
        for (const std::string& change : env) {
            if (change.back() != '=') {
                entries.push_back(change);
            }
        }
        std::vector<char*> envp;
        for (std::string& entry : entries) {
            envp.push_back(&entry[0]);
        }
        envp.push_back(nullptr);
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
        int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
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

// A window of the test on a thread of its own that the stand-in programs
// report to by WM_COPYDATA (and post messages to); the test waits for
// those reports with a bound.
class CObserverWindow {
public:
    struct SCopy {
        ULONG_PTR code = 0;
        std::vector<unsigned char> bytes;
        HWND sender = nullptr;
        DWORD senderPid = 0;
        std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
    };

    explicit CObserverWindow(const std::wstring& title)
        : m_title(title),
          m_thread([this](HWND, UINT message, WPARAM wParam,
                          LPARAM lParam) { return _Handle(message, wParam, lParam); },
                   m_title.c_str()) {
        std::string narrow(title.begin(), title.end());
        setenv("KES_FIXTURE_OBSERVER", narrow.c_str(), 1);
    }

    HWND Window() const { return m_thread.Window(); }

    // The next report with that code (earlier ones of other codes stay).
    std::optional<SCopy> WaitFor(ULONG_PTR code, int timeoutMs = 20000) {
        std::unique_lock<std::mutex> lock(m_lock);
        std::optional<SCopy> found;
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (auto it = m_copies.begin(); it != m_copies.end(); ++it) {
                if (it->code == code) {
                    found = *it;
                    m_copies.erase(it);
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // Posted messages (message, wParam, lParam), in order of arrival.
    std::optional<MSG> WaitForPost(UINT message, int timeoutMs = 20000) {
        std::unique_lock<std::mutex> lock(m_lock);
        std::optional<MSG> found;
        m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (auto it = m_posts.begin(); it != m_posts.end(); ++it) {
                if (it->message == message) {
                    found = *it;
                    m_posts.erase(it);
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    size_t Pending() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_copies.size() + m_posts.size();
    }

private:
    std::optional<LRESULT> _Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            SCopy copy;
            copy.code = data->dwData;
            const auto* bytes = static_cast<const unsigned char*>(data->lpData);
            if (bytes != nullptr) {
                copy.bytes.assign(bytes, bytes + data->cbData);
            }
            copy.sender = reinterpret_cast<HWND>(wParam);
            GetWindowThreadProcessId(copy.sender, &copy.senderPid);
            std::lock_guard<std::mutex> guard(m_lock);
            m_copies.push_back(copy);
            m_changed.notify_all();
            return 1;
        }
        if (message >= WM_USER && message < 0xC000) {
            MSG msg{};
            msg.message = message;
            msg.wParam = wParam;
            msg.lParam = lParam;
            std::lock_guard<std::mutex> guard(m_lock);
            m_posts.push_back(msg);
            m_changed.notify_all();
            return 0;
        }
        return std::nullopt;
    }

    std::wstring m_title;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<SCopy> m_copies;
    std::deque<MSG> m_posts;
    CWindowThread m_thread;
};

// Ends every process this test process started (stand-in programs left
// running by a failed test) and waits for them, bounded.
inline void EndStartedProcesses() {
    for (DWORD pid : KesWin32::GetStartedProcessIds()) {
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (process != nullptr) {
            TerminateProcess(process, 9);
            WaitForSingleObject(process, 10000);
            CloseHandle(process);
        }
    }
}

}  // namespace IpcTest
