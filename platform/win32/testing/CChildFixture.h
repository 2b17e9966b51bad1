// The fixture of the process tests: a private folder with a FIFO on which the
// child programs report, copies of the child program under Windows program
// names, and starting them with CreateProcessW. Every wait is bounded. A test
// that uses it defines KES_PROCESS_CHILD, the child program the build made.
#pragma once

#include <windows.h>

#include "Process.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "CTempFolder.h"
#include "KesWideText.h"

namespace kestest {

// Bound for every wait on a child: generous for a loaded machine running
// the suite under a sanitizer.
const int kWaitMs = 20000;

inline std::wstring Wide(const std::string& text) {
    return KesWin32::Utf8ToWide(text);
}

inline std::string Narrow(const std::wstring& text) {
    return KesWin32::WideToUtf8(text);
}

// A name no other test process uses at the same time.
inline std::wstring UniqueName(const std::wstring& stem) {
    return stem + L"_" + std::to_wstring(getpid()) + L".exe";
}

class CChildFixture {
public:
    CChildFixture() {
        m_folder = m_temp.Path().string();
        m_fifo = m_folder + "/ready";
        mkfifo(m_fifo.c_str(), 0600);
        m_reader = open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // Keeps a writer on the FIFO, so that a poll waits for data rather
        // than reporting that the last writer has gone.
        m_keeper = open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }

    ~CChildFixture() {
        for (const PROCESS_INFORMATION& info : m_started) {
            TerminateProcess(info.hProcess, 0);
            WaitForSingleObject(info.hProcess, kWaitMs);
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
        close(m_reader);
        close(m_keeper);
    }

    const std::string& Folder() const { return m_folder; }
    const std::string& Fifo() const { return m_fifo; }

    // Copies the child program into the folder under the platform file
    // name of `windowsName`; returns the program's Windows-style path.
    std::wstring InstallAs(const std::wstring& windowsName) {
        std::string file = m_folder + "/" + Narrow(KesWin32::MapFileName(windowsName));
        std::filesystem::copy_file(KES_PROCESS_CHILD, file,
                                   std::filesystem::copy_options::overwrite_existing);
        chmod(file.c_str(), 0755);
        return Wide(m_folder) + L"/" + windowsName;
    }

    // Starts the program with `arguments` after "--ready <fifo>"; the
    // handles are closed (and a running child ended) by the fixture.
    bool Start(const std::wstring& program, const std::wstring& arguments, PROCESS_INFORMATION& info,
               LPCWSTR folder = nullptr, LPSTARTUPINFOW startup = nullptr) {
        std::wstring commandLine = L"\"" + program + L"\" --ready \"" + Wide(m_fifo) + L"\" " + arguments;
        info = PROCESS_INFORMATION{};
        if (!CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder,
                            startup, &info)) {
            return false;
        }
        m_started.push_back(info);
        return true;
    }

    // Starts the program and waits for its "ready" line; its process id, or
    // 0 when it did not come up.
    DWORD StartReady(const std::wstring& program, const std::wstring& arguments = L"") {
        PROCESS_INFORMATION info;
        if (!Start(program, arguments, info)) {
            return 0;
        }
        return ReadLine() == "ready " + std::to_string(info.dwProcessId) ? info.dwProcessId : 0;
    }

    // The next line a child reported; "" when none came within the bound.
    std::string ReadLine() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        for (;;) {
            size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return std::string();
            }
            pollfd fd{m_reader, POLLIN, 0};
            if (poll(&fd, 1, static_cast<int>(left.count())) > 0) {
                char chunk[256];
                ssize_t got = read(m_reader, chunk, sizeof(chunk));
                if (got > 0) {
                    m_buffer.append(chunk, static_cast<size_t>(got));
                }
            }
        }
    }

    // The handle of a child started by Start, by process id.
    HANDLE ProcessOf(DWORD processId) const {
        for (const PROCESS_INFORMATION& info : m_started) {
            if (info.dwProcessId == processId) {
                return info.hProcess;
            }
        }
        return nullptr;
    }

private:
    CTempFolder m_temp{"kes-proc"};
    std::string m_folder;
    std::string m_fifo;
    int m_reader = -1;
    int m_keeper = -1;
    std::string m_buffer;
    std::vector<PROCESS_INFORMATION> m_started;
};

}  // namespace kestest
