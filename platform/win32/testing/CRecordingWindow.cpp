/*
 * Logs the application messages that reach a window and pumps the calling thread's queue so that
 * posted ones get there. The window belongs to the thread that constructs the object, so posted
 * messages are recorded only while that thread dispatches. _Proc finds its object through
 * GWLP_USERDATA and appends to the log under m_lock, the same lock the reading methods take.
 */
#include "CRecordingWindow.h"

#include <algorithm>

namespace kestest {

namespace {

// The application messages a product window of the client takes.
const UINT kFirstRecorded = 1000;
// Inclusive: 1299 is recorded, 1300 goes to DefWindowProcW.
const UINT kLastRecorded = 1299;
// Its text argument is read during the call: the sender frees it after.
const UINT kTextMessage = 1030;

}  // namespace

// Empties the queue before asking `done`, so even a zero bound dispatches what is already waiting
// and tests the condition once.
bool PumpMessagesUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
    auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done()) {
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // Sleeps for the shorter of the time left and 20 ms: with 7 ms left it waits at most 7,
        // with 500 left at most 20.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<int64_t>(left.count(), 20)),
                                  QS_ALLINPUT);
    }
}

CRecordingWindow::CRecordingWindow() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXW wc = {};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &CRecordingWindow::_Proc;
        wc.lpszClassName = L"KesRecordingTestWindow";
        RegisterClassExW(&wc);
        registered = true;
    }
    m_window = CreateWindowExW(0, L"KesRecordingTestWindow", L"recording", 0, 0, 0, 0, 0, nullptr, nullptr,
                               nullptr, nullptr);
    // Set only after creation, so messages sent during CreateWindowExW find a null pointer and get
    // default handling.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

CRecordingWindow::~CRecordingWindow() {
    // Detached first, so that messages sent by DestroyWindow no longer touch an object that is
    // going away.
    SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    DestroyWindow(m_window);
}

// Returns a copy, which the caller can walk without the lock while more messages arrive.
std::vector<SeenMessage> CRecordingWindow::Messages() {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_messages;
}

int CRecordingWindow::Count(UINT message) {
    std::lock_guard<std::mutex> guard(m_lock);
    return static_cast<int>(
        std::count_if(m_messages.begin(), m_messages.end(),
                      [message](const SeenMessage& seen) { return seen.message == message; }));
}

void CRecordingWindow::Clear() {
    std::lock_guard<std::mutex> guard(m_lock);
    m_messages.clear();
}

LRESULT CALLBACK CRecordingWindow::_Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CRecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message >= kFirstRecorded && message <= kLastRecorded) {
        SeenMessage seen{message, wParam, lParam, std::wstring()};
        if (message == kTextMessage && lParam != 0) {
            // Copies the text into the entry, because the pointer may be dead once this call
            // returns.
            seen.text = reinterpret_cast<const wchar_t*>(lParam);
        }
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_messages.push_back(seen);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kestest
