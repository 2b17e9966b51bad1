#include "SNotifyCenter.h"

#include <atomic>
#include <memory>

#include "Loglane.h"

namespace SOUI {

namespace {

const wchar_t kNotifyClass[] = L"SNotifyCenterWnd";
// Message numbers of the hidden window (application range, this window only).
const UINT UM_RUN_SYNC = 0x8000 + 0x5301;
const UINT UM_RUN_ASYNC = 0x8000 + 0x5302;

std::atomic<SNotifyCenter*> g_center{nullptr};
std::atomic<HWND> g_hWnd{nullptr};

}  // namespace

SNotifyCenter::SNotifyCenter() {
    m_dwUIThreadId = GetCurrentThreadId();
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = &SNotifyCenter::_WndProc;
    wc.lpszClassName = kNotifyClass;
    // Its messages carry the address of the work to run: this process's
    // own, never delivered from another, and the window is hidden from them.
    KesRegisterInProcessClass(kNotifyClass);
    KesRegisterInProcessMessages(UM_RUN_SYNC, UM_RUN_ASYNC);
    RegisterClassExW(&wc);  // already registered by an earlier centre: fine
    KesSetDiscardProc(UM_RUN_ASYNC, UM_RUN_ASYNC, &SNotifyCenter::_DiscardTask);
    m_hWnd = CreateWindowExW(0, kNotifyClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    if (!m_hWnd) {
        m_hWnd = CreateWindowExW(0, kNotifyClass, L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    }
    if (!m_hWnd) {
        Loglane::ErrorLog("SNotifyCenter: no window for the hand-over to the UI thread");
    }
    g_hWnd = m_hWnd;
    g_center = this;
}

SNotifyCenter::~SNotifyCenter() {
    g_center = nullptr;
    if (m_hWnd) {
        DestroyWindow(m_hWnd);  // queued tasks are freed by the discard procedure
    }
    g_hWnd = nullptr;
    m_hWnd = nullptr;
}

SNotifyCenter* SNotifyCenter::getSingletonPtr() {
    return g_center;
}

BOOL SNotifyCenter::IsUIThread() const {
    return GetCurrentThreadId() == m_dwUIThreadId;
}

BOOL SNotifyCenter::RunOnUISync(const std::function<void()>& fn) {
    if (!fn) {
        return FALSE;
    }
    if (IsUIThread()) {
        fn();
        return TRUE;
    }
    if (!m_hWnd) {
        return FALSE;
    }
    return SendMessageW(m_hWnd, UM_RUN_SYNC, reinterpret_cast<WPARAM>(&fn), 0) == 1 ? TRUE : FALSE;
}

BOOL SNotifyCenter::RunOnUIAsync(std::function<void()> fn) {
    if (!fn || !m_hWnd) {
        return FALSE;
    }
    auto* task = new std::function<void()>(std::move(fn));
    if (!PostMessageW(m_hWnd, UM_RUN_ASYNC, reinterpret_cast<WPARAM>(task), 0)) {
        delete task;
        return FALSE;
    }
    return TRUE;
}

void SNotifyCenter::_DiscardTask(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM /*lParam*/) {
    if (uMsg == UM_RUN_ASYNC && hWnd && hWnd == g_hWnd.load()) {
        delete reinterpret_cast<std::function<void()>*>(wParam);
    }
}

LRESULT CALLBACK SNotifyCenter::_WndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case UM_RUN_SYNC: {
            auto* fn = reinterpret_cast<const std::function<void()>*>(wParam);
            (*fn)();
            return 1;
        }
        case UM_RUN_ASYNC: {
            std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(wParam));
            (*task)();
            return 1;
        }
        case WM_CLOSE:
            return 0;  // lives as long as its centre
        default:
            return DefWindowProcW(hWnd, uMsg, wParam, lParam);
    }
}

}  // namespace SOUI
