// A window of the test on a thread of its own that fixture programs report
// to by WM_COPYDATA (and post messages to); the test waits for those reports
// with a bound. Fixture programs find it by the title in
// KES_FIXTURE_OBSERVER.
#pragma once

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "WindowThread.h"

namespace kestest {

// Two threads meet here: the window's thread runs Handle, which appends to the two queues under
// m_lock and signals m_changed, while a test thread blocks in WaitFor or WaitForPost and takes
// entries out. Each entry is handed out once, since a successful wait erases it.
class CObserverWindow {
public:
    struct Copy {
        ULONG_PTR code = 0;
        std::vector<unsigned char> bytes;
        HWND sender = nullptr;
        DWORD senderPid = 0;
        // Takes the bytes as they came, so a terminating zero that the sender counted in cbData
        // stays part of the string.
        std::string Text() const { return std::string(bytes.begin(), bytes.end()); }
    };

    // The thread gets the pointer of m_title, not of the parameter, so m_title has to be
    // initialised first. The title is narrowed one character at a time, which keeps its meaning
    // for ASCII only. Programs inherit the variable if they are started after this constructor.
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
        // The predicate runs before the first sleep, so a report that arrived before the call is
        // found at once. On a timeout `found` is still empty.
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
                // The sender's block is valid only while WM_COPYDATA is being handled, so the
                // bytes are copied before returning.
                copy.bytes.assign(bytes, bytes + data->cbData);
            }
            copy.sender = reinterpret_cast<HWND>(wParam);
            GetWindowThreadProcessId(copy.sender, &copy.senderPid);
            std::lock_guard<std::mutex> guard(m_lock);
            m_copies.push_back(copy);
            m_changed.notify_all();
            return 1;
        }
        // Keeps 0x0400 to 0xBFFF; system messages below and registered ones from 0xC000 up fall
        // through to nullopt. Only message, wParam and lParam are filled in, the other MSG fields
        // stay zero.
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
    // Declared last on purpose: the lock and queues exist before the thread can call Handle, and
    // the thread member is destroyed before they are.
    CWindowThread m_thread;
};

}  // namespace kestest
