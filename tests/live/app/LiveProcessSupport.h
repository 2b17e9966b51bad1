// Runs the built KestrinLive as a real process for the process-level tests:
// each run gets folders of its own (logs, home, temporary files, registry),
// its log lines are read from its standard error (KES_LOG_STDERR=1) with a
// bounded wait, and its end is awaited through the end of that output.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"

namespace LiveTest {

namespace fs = std::filesystem;

// A bus folder of this test process and the programs it starts, so that the
// windows of tests running in parallel never meet. Set before the first
// window of the process exists; removed at exit.
inline void UsePrivateBus() {
    static const std::string folder = [] {
        std::string pattern = (fs::temp_directory_path() / "kes-live-bus-XXXXXX").string();
        const char* made = mkdtemp(&pattern[0]);
        std::string path = made != nullptr ? made : "";
        setenv("KES_WIN32_BUS_DIR", path.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            if (const char* bus = getenv("KES_WIN32_BUS_DIR")) {
                fs::remove_all(bus, ec);
            }
        });
        return path;
    }();
    (void)folder;
}

// Puts `file` into `folder` under `name`: a hard link where the file system
// allows one (the program is large), a copy otherwise.
inline bool PlaceFile(const fs::path& file, const fs::path& folder, const std::string& name) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::create_hard_link(file, folder / name, ec);
    if (ec) {
        ec.clear();
        fs::copy_file(file, folder / name, ec);
    }
    return !ec;
}

// A folder of its own for one run, removed afterwards.
class CRunFolder {
public:
    CRunFolder() {
        std::string pattern = (fs::temp_directory_path() / "kes-live-XXXXXX").string();
        const char* made = mkdtemp(&pattern[0]);
        m_path = made != nullptr ? made : "";
        for (const char* sub : {"logs", "home", "tmp"}) {
            fs::create_directories(m_path / sub);
        }
    }
    ~CRunFolder() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

class CLiveProcess {
public:
    CLiveProcess() = default;
    CLiveProcess(const CLiveProcess&) = delete;
    CLiveProcess& operator=(const CLiveProcess&) = delete;
    ~CLiveProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_err >= 0) {
            close(m_err);
        }
    }

    // Starts `program` with the arguments (the command line of wWinMain is
    // them joined by blanks) in an environment of its own.
    bool Start(const std::string& program, const std::vector<std::string>& args, const fs::path& folder,
               const std::string& resDir, const std::vector<std::string>& extraEnv = {}) {
        std::vector<std::string> env = {
            "KES_LOG_STDERR=1",
            "KES_LOG_DIR=" + (folder / "logs").string(),
            "HOME=" + (folder / "home").string(),
            "TMPDIR=" + (folder / "tmp").string(),
            "KES_REGISTRY_FILE=" + (folder / "registry.json").string(),
            "KES_RES_DIR=" + resDir,
            "LANG=C.UTF-8",
        };
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        kestest::InheritEnv(env,
                            {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "PATH", "KES_WIN32_BUS_DIR"});
        m_pid = kestest::SpawnWithPipe(program, args, std::move(env), 2, m_err);
        return m_pid != 0;
    }

    pid_t Pid() const { return m_pid; }

    // Waits (bounded) for a log line whose text contains `text`; true when it
    // came. Every line read is kept in Lines().
    bool WaitFor(const std::string& text, int timeoutMs = 30000) {
        for (size_t i = m_checked; i < m_lines.size(); ++i) {
            if (m_lines[i].find(text) != std::string::npos) {
                m_checked = i + 1;
                return true;
            }
        }
        m_checked = m_lines.size();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_err >= 0) {
            if (!_ReadSomeBefore(deadline)) {
                return false;
            }
            for (; m_checked < m_lines.size(); ++m_checked) {
                if (m_lines[m_checked].find(text) != std::string::npos) {
                    ++m_checked;
                    return true;
                }
            }
        }
        return false;
    }

    // Reads the rest of the output (bounded) and reaps the process; its exit
    // code, or -1 when it did not end in time or ended by a signal.
    int WaitExit(int timeoutMs = 30000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_err >= 0) {
            if (!_ReadSomeBefore(deadline)) {
                break;
            }
        }
        if (m_err >= 0) {
            return -1;  // still running: the destructor kills it
        }
        int code = kestest::ReapExitCode(m_pid);
        m_pid = 0;
        return code;
    }

    // The text of each line, without the time, thread and level prefix.
    const std::vector<std::string>& Lines() const { return m_lines; }

    // Index of the first line containing text, or -1.
    int IndexOf(const std::string& text) const {
        for (size_t i = 0; i < m_lines.size(); ++i) {
            if (m_lines[i].find(text) != std::string::npos) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    std::string AllText() const {
        std::string all;
        for (const std::string& line : m_lines) {
            all += line + "\n";
        }
        return all;
    }

private:
    // _ReadSome with what is left until `deadline`; false once it has passed.
    bool _ReadSomeBefore(std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        return left.count() > 0 && _ReadSome(static_cast<int>(left.count()));
    }

    // False at the end of the output or when nothing came in time.
    bool _ReadSome(int timeoutMs) {
        pollfd fd{m_err, POLLIN, 0};
        if (poll(&fd, 1, timeoutMs) <= 0) {
            return false;
        }
        char chunk[4096];
        ssize_t got = read(m_err, chunk, sizeof(chunk));
        if (got <= 0) {
            close(m_err);
            m_err = -1;
            return false;
        }
        m_buffer.append(chunk, static_cast<size_t>(got));
        size_t newline;
        while ((newline = m_buffer.find('\n')) != std::string::npos) {
            m_lines.push_back(_StripPrefix(m_buffer.substr(0, newline)));
            m_buffer.erase(0, newline + 1);
        }
        return true;
    }

    // "2026-01-01 10:00:00.000 [123] INFO  text" -> "text"; other output
    // (a sanitizer report) stays whole.
    static std::string _StripPrefix(const std::string& line) {
        size_t level = line.find("] INFO  ");
        if (level != std::string::npos) {
            return line.substr(level + 8);
        }
        level = line.find("] ERROR ");
        if (level != std::string::npos) {
            return line.substr(level + 8);
        }
        return line;
    }

    pid_t m_pid = 0;
    int m_err = -1;
    std::string m_buffer;
    std::vector<std::string> m_lines;
    size_t m_checked = 0;
};

}  // namespace LiveTest
