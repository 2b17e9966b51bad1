// Helpers of the cross-process tests: child processes (the test-support
// library's runner) on a private bus of the test executable, so that windows
// of tests running in parallel never meet, and a window of the test that the
// stand-in programs report to.
#pragma once

#include <windows.h>

#include "CChildProcess.h"
#include "PrivateBus.h"
#include "WindowThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace IpcTest {

// The private window bus and the child-process runner are the test-support
// library's.
using kestest::CChildProcess;
using kestest::UsePrivateBus;

// A fixture program of the tests, from the folder the build put it in.
inline std::string FixturePath(const char* name) {
    return std::string(KES_FIXTURE_DIR) + "/" + name;
}

// A window of the test on a thread of its own that the stand-in programs
// report to by WM_COPYDATA (and post messages to); the test waits for
// those reports with a bound.
class CObserverWindow {
public:
    struct Copy {
        ULONG_PTR code = 0;
        std::vector<unsigned char> bytes;
        HWND sender = nullptr;
        DWORD senderPid = 0;
        std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
    };

    explicit CObserverWindow(const std::wstring& title)
        : m_title(title),
          m_thread([this](HWND, UINT message, WPARAM wParam,
                          LPARAM lParam) { return Handle(message, wParam, lParam); },
                   m_title.c_str()) {
        std::string narrow(title.begin(), title.end());
        setenv("KES_FIXTURE_OBSERVER", narrow.c_str(), 1);
    }

    HWND Window() const { return m_thread.Window(); }

    // The next report with that code (earlier ones of other codes stay).
    std::optional<Copy> WaitFor(ULONG_PTR code, int timeoutMs = 20000) {
        std::unique_lock<std::mutex> lock(m_lock);
        std::optional<Copy> found;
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
    std::optional<LRESULT> Handle(UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            Copy copy;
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
    std::deque<Copy> m_copies;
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
