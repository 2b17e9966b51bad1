/*
 * Gives tests a window whose messages go to a std::function. The handler's address travels through
 * CreateWindowExW into the window's user data, where the window procedure looks it up for each
 * message, so the handler must outlive the window. CWindowThread keeps its handler as a member and
 * runs both the window and its loop on one thread.
 */
#include "WindowThread.h"

#include <windows.h>

namespace {

LRESULT CALLBACK TestWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE find null user data and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* handler = reinterpret_cast<WindowHandler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (handler != nullptr && *handler) {
        std::optional<LRESULT> result = (*handler)(window, message, wParam, lParam);
        if (result) {
            return *result;
        }
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

LPCWSTR TestWindowClass() {
    static const bool registered = [] {
        WNDCLASSEXW wndClass{};
        wndClass.cbSize = sizeof(wndClass);
        wndClass.lpfnWndProc = TestWndProc;
        wndClass.lpszClassName = L"KesTestWindow";
        return RegisterClassExW(&wndClass) != 0;
    }();
    (void)registered;
    return L"KesTestWindow";
}

HWND CreateTestWindow(WindowHandler* handler, LPCWSTR title, HWND parent, DWORD style) {
    return CreateWindowExW(0, TestWindowClass(), title, style, 0, 0, 100, 100, parent, nullptr, nullptr,
                           handler);
}

CWindowThread::CWindowThread(WindowHandler handler, LPCWSTR title)
    : m_handler(std::move(handler)), m_title(title) {
    m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The event must exist before the thread starts, since _Run signals it once m_window is set.
    m_thread = CreateThread(nullptr, 0, &CWindowThread::_Run, this, 0, &m_threadId);
    WaitForSingleObject(m_ready, 10000);
}

CWindowThread::~CWindowThread() {
    Stop();
    CloseHandle(m_thread);
    CloseHandle(m_ready);
}

bool CWindowThread::Stop() {
    // Stop can be called again: the handle of an ended thread stays signaled, so the destructor's
    // call returns at once.
    PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
    return WaitForSingleObject(m_thread, 10000) == WAIT_OBJECT_0;
}

DWORD WINAPI CWindowThread::_Run(LPVOID param) {
    auto* self = static_cast<CWindowThread*>(param);
    self->m_window = CreateTestWindow(&self->m_handler, self->m_title);
    SetEvent(self->m_ready);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The handler may have destroyed the window already. Destroying it belongs here because only
    // the creating thread can do it.
    if (IsWindow(self->m_window)) {
        DestroyWindow(self->m_window);
    }
    return 0;
}
