// A real window that stands for a product window in tests (the login window,
// the device-check dialog): it records the application messages it is posted
// or sent, each with its parameters and, for 1030, the text its lParam points
// at during the call. And a bounded pump of this thread's messages.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace kestest {

struct SeenMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::wstring text;
};

// Pumps this thread's messages until `done` holds; false when the bound
// passes first. Wakes on each message; `done` is checked every 20 ms besides,
// for events that are no message.
bool PumpMessagesUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds bound = std::chrono::seconds(20));

class CRecordingWindow {
public:
    CRecordingWindow();
    ~CRecordingWindow();
    CRecordingWindow(const CRecordingWindow&) = delete;
    CRecordingWindow& operator=(const CRecordingWindow&) = delete;

    HWND Handle() const { return m_window; }
    bool PumpUntil(const std::function<bool()>& done,
                   std::chrono::milliseconds bound = std::chrono::seconds(20)) {
        return PumpMessagesUntil(done, bound);
    }
    std::vector<SeenMessage> Messages();
    int Count(UINT message);
    void Clear();

private:
    static LRESULT CALLBACK _Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_window = nullptr;
    std::mutex m_lock;
    std::vector<SeenMessage> m_messages;
};

}  // namespace kestest
