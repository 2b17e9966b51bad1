#include "CLineWindow.h"

#include <condition_variable>
#include <mutex>
#include <optional>

#include "WindowThread.h"

namespace kestest {

namespace {
constexpr UINT kDestroy = WM_USER + 0x3A1;
}

CLineWindow::CLineWindow(Handler handler, Drain drain)
    : m_handler(std::move(handler)), m_drain(std::move(drain)) {
    std::mutex lock;
    std::condition_variable changed;
    bool ready = false;
    m_thread = std::thread([&] {
        // The window's handler lives on this thread's stack for as long as
        // the window does.
        WindowHandler proc = [this](HWND window, UINT message, WPARAM wParam,
                                    LPARAM lParam) -> std::optional<LRESULT> {
            if (message == kDestroy) {
                if (m_drain) {
                    m_drain(window);
                }
                DestroyWindow(window);
                PostQuitMessage(0);
                return 0;
            }
            if (m_handler && m_handler(*this, message, wParam, lParam)) {
                return 0;
            }
            return std::nullopt;
        };
        HWND window = CreateTestWindow(&proc, L"lines");
        {
            // Told under the lock: the constructor, and the lock and
            // condition on its stack, end only once this has let go.
            std::lock_guard<std::mutex> guard(lock);
            m_window = window;
            ready = true;
            changed.notify_all();
        }
        _Run();
    });
    std::unique_lock<std::mutex> guard(lock);
    changed.wait(guard, [&] { return ready; });
}

CLineWindow::~CLineWindow() {
    Destroy();
    m_thread.join();
}

void CLineWindow::Destroy() {
    if (IsWindow(m_window)) {
        SendMessageW(m_window, kDestroy, 0, 0);
    }
}

void CLineWindow::_Run() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageW(&msg);
    }
}

}  // namespace kestest
