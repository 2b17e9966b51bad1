// Runs the built KestrinLive as a real process for the process-level tests:
// each run gets folders of its own (logs, home, temporary files, registry),
// its log lines are read from its standard error (KES_LOG_STDERR=1) with a
// bounded wait, and its end is awaited through the end of that output.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CChildProcess.h"
#include "CTempFolder.h"
#include "PrivateBus.h"

namespace LiveTest {

namespace fs = std::filesystem;

// The private window bus of the test-support library.
using kestest::UsePrivateBus;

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

// A folder of its own for one run (logs, home, temporary files), removed
// afterwards.
class CRunFolder : public kestest::CTempFolder {
public:
    CRunFolder() : kestest::CTempFolder("kes-live") {
        for (const char* sub : {"logs", "home", "tmp"}) {
            fs::create_directories(Path() / sub);
        }
    }
};

class CLiveProcess {
public:
    // Starts `program` with the arguments (the command line of wWinMain is
    // them joined by blanks) in an environment of its own; its standard
    // error, where it copies its log, is read.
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
        return m_child.StartExact(program, args, std::move(env), 2);
    }

    pid_t Pid() const { return m_child.Pid(); }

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
        while (!m_ended) {
            if (!ReadLineBefore(deadline)) {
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
        while (!m_ended) {
            if (!ReadLineBefore(deadline)) {
                break;
            }
        }
        if (!m_ended) {
            return -1;  // still running: the destructor kills it
        }
        return m_child.Finish();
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
    // One more line before `deadline`; false at the end of the output or
    // when none came in time.
    bool ReadLineBefore(std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        std::string line;
        switch (m_child.NextLine(line, static_cast<int>(left.count()))) {
            case kestest::CChildProcess::ReadResult::Line:
                m_lines.push_back(StripPrefix(line));
                return true;
            case kestest::CChildProcess::ReadResult::End:
                m_ended = true;
                return false;
            default:
                return false;
        }
    }

    // "2026-01-01 10:00:00.000 [123] INFO  text" -> "text"; other output
    // (a sanitizer report) stays whole.
    static std::string StripPrefix(const std::string& line) {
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

    kestest::CChildProcess m_child;
    bool m_ended = false;
    std::vector<std::string> m_lines;
    size_t m_checked = 0;
};

}  // namespace LiveTest
