#include "SignalTestSupport.h"

#include <future>

namespace {

const UINT kRunTask = WM_APP + 77;

}  // namespace

CUiThread::CUiThread() {
    std::promise<void> ready;
    m_thread = std::thread([this, &ready] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &CUiThread::_Proc;
        wc.lpszClassName = L"KesSignalTestUi";
        RegisterClassExW(&wc);
        m_window =
            CreateWindowExW(0, L"KesSignalTestUi", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        m_threadId = GetCurrentThreadId();
        ready.set_value();
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        DestroyWindow(m_window);
    });
    ready.get_future().wait();
}

CUiThread::~CUiThread() {
    PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
    m_thread.join();
}

void CUiThread::Run(const std::function<void()>& task) {
    SendMessageW(m_window, kRunTask, reinterpret_cast<WPARAM>(&task), 0);
}

LRESULT CALLBACK CUiThread::_Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunTask) {
        (*reinterpret_cast<const std::function<void()>*>(wParam))();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
