#include "afxwin.h"

#include "Loglane.h"

#include <mutex>
#include <vector>

namespace {

struct CurrentMessage {
    HWND hWnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Per thread, as windows and their procedures are: the framework's windows
// by handle, the temporary objects of other handles, and the messages being
// handled (nested sends included).
struct ThreadMaps {
    std::map<HWND, CWnd*> permanent;
    std::map<HWND, std::unique_ptr<CWnd>> temporary;
    std::vector<CurrentMessage> current;
};

ThreadMaps& Maps() {
    thread_local ThreadMaps maps;
    return maps;
}

// The object being made by CreateFrameworkWindow on this thread, tied to its
// window at the first message.
thread_local CWnd* t_creating = nullptr;

LRESULT CALLBACK StaticWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

}  // namespace

void AfxRegisterFrameworkClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (LPCWSTR name : {L"AfxWnd", L"#32770"}) {
            WNDCLASSEXW wndClass{};
            wndClass.cbSize = sizeof(wndClass);
            wndClass.lpfnWndProc = AfxWndProc;
            wndClass.lpszClassName = name;
            RegisterClassExW(&wndClass);
        }
        WNDCLASSEXW staticClass{};
        staticClass.cbSize = sizeof(staticClass);
        staticClass.lpfnWndProc = StaticWndProc;
        staticClass.lpszClassName = L"Static";
        RegisterClassExW(&staticClass);
    });
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    ThreadMaps& maps = Maps();
    CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
    if (wnd == nullptr && t_creating != nullptr) {
        wnd = t_creating;
        t_creating = nullptr;
        wnd->m_hWnd = hWnd;
        maps.permanent[hWnd] = wnd;
    }
    if (wnd == nullptr) {
        return DefWindowProcW(hWnd, message, wParam, lParam);
    }
    maps.current.push_back({hWnd, message, wParam, lParam});
    LRESULT result = wnd->WindowProc(message, wParam, lParam);
    maps.current.pop_back();
    if (message == WM_NCDESTROY) {
        maps.permanent.erase(hWnd);
        wnd->m_hWnd = nullptr;
        wnd->PostNcDestroy();
    }
    if (maps.current.empty()) {
        // No handler of this thread runs any more: the temporary objects
        // handed to them are done with.
        maps.temporary.clear();
    }
    return result;
}

CWnd::~CWnd() {
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        HWND hWnd = m_hWnd;
        Maps().permanent.erase(hWnd);
        m_hWnd = nullptr;
        ::DestroyWindow(hWnd);
    }
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
    auto found = Maps().permanent.find(hWnd);
    return found != Maps().permanent.end() ? found->second : nullptr;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
    if (hWnd == nullptr) {
        return nullptr;
    }
    if (CWnd* wnd = FromHandlePermanent(hWnd)) {
        return wnd;
    }
    std::unique_ptr<CWnd>& temporary = Maps().temporary[hWnd];
    if (!temporary) {
        temporary = std::make_unique<CWnd>();
        temporary->m_hWnd = hWnd;
    }
    return temporary.get();
}

BOOL CWnd::CreateFrameworkWindow(DWORD dwExStyle, LPCWSTR lpszClassName, LPCWSTR lpszWindowName,
                                 DWORD dwStyle, int x, int y, int nWidth, int nHeight, HWND hWndParent) {
    AfxRegisterFrameworkClasses();
    t_creating = this;
    HWND hWnd = ::CreateWindowExW(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight,
                                  hWndParent, nullptr, nullptr, this);
    t_creating = nullptr;
    if (hWnd == nullptr) {
        Loglane::ErrorLog("CWnd::CreateFrameworkWindow: the window could not be made (%u)", GetLastError());
        Maps().permanent.erase(m_hWnd);
        m_hWnd = nullptr;
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow() {
    return m_hWnd != nullptr && ::DestroyWindow(m_hWnd);
}

const AFX_MSGMAP* CWnd::GetThisMessageMap() {
    return CCmdTarget::GetThisMessageMap();
}

const AFX_MSGMAP* CWnd::GetMessageMap() const {
    return GetThisMessageMap();
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) {
        result = DefWindowProc(message, wParam, lParam);
    }
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    if (message == WM_COMMAND) {
        if (OnCommand(wParam, lParam)) {
            *pResult = 0;
            return TRUE;
        }
        return FALSE;
    }
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(message, 0);
    if (entry == nullptr) {
        return FALSE;
    }
    *pResult = entry->pfn(this, wParam, lParam);
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/) {
    return OnCmdMsg(LOWORD(wParam), HIWORD(wParam));
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0u) == SC_CLOSE) {
        return SendMessage(WM_CLOSE);
    }
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default() {
    const std::vector<CurrentMessage>& current = Maps().current;
    if (current.empty() || current.back().hWnd != m_hWnd) {
        return 0;
    }
    CurrentMessage message = current.back();
    return DefWindowProc(message.message, message.wParam, message.lParam);
}

void CWnd::OnPaint() {
    Default();
}

HCURSOR CWnd::OnQueryDragIcon() {
    return reinterpret_cast<HCURSOR>(Default());
}

BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*) {
    return static_cast<BOOL>(Default());
}

void CWnd::OnTimer(UINT_PTR) {
    Default();
}

void CWnd::OnClose() {
    Default();
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer) {
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent) {
    return ::KillTimer(m_hWnd, nIDEvent);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

DWORD CWnd::GetStyle() const {
    return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
}

DWORD CWnd::GetExStyle() const {
    return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE));
}

namespace {

BOOL ModifyLong(HWND hWnd, int index, DWORD dwRemove, DWORD dwAdd) {
    DWORD before = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, index));
    DWORD after = (before & ~dwRemove) | dwAdd;
    if (before == after) {
        return FALSE;
    }
    ::SetWindowLongPtrW(hWnd, index, static_cast<LONG_PTR>(after));
    return TRUE;
}

}  // namespace

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
    return ModifyLong(m_hWnd, GWL_STYLE, dwRemove, dwAdd);
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT) {
    return ModifyLong(m_hWnd, GWL_EXSTYLE, dwRemove, dwAdd);
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    ::MoveWindow(m_hWnd, x, y, nWidth, nHeight, bRepaint);
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top,
               bRepaint);
}

HICON CWnd::SetIcon(HICON hIcon, BOOL bBigIcon) {
    HICON& slot = bBigIcon ? m_hIconBig : m_hIconSmall;
    HICON previous = slot;
    slot = hIcon;
    return previous;
}

HICON CWnd::GetIcon(BOOL bBigIcon) const {
    return bBigIcon ? m_hIconBig : m_hIconSmall;
}

BOOL CWnd::IsIconic() const {
    return ::IsIconic(m_hWnd);
}

BOOL CWnd::ShowWindow(int nCmdShow) {
    return ::ShowWindow(m_hWnd, nCmdShow);
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    ::GetClientRect(m_hWnd, lpRect);
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    ::GetWindowRect(m_hWnd, lpRect);
}

void CWnd::SetWindowText(LPCWSTR lpszString) {
    ::SetWindowTextW(m_hWnd, lpszString);
}

std::wstring CWnd::GetWindowText() const {
    int length = ::GetWindowTextLengthW(m_hWnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = ::GetWindowTextW(m_hWnd, &text[0], length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}

CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd != nullptr ? pWnd->GetSafeHwnd() : nullptr) {
    m_hDC = ::GetDC(m_hWnd);
}

CPaintDC::~CPaintDC() {
    ::ReleaseDC(m_hWnd, m_hDC);
}

BOOL CPaintDC::DrawIcon(int, int, HICON hIcon) {
    // Nothing is drawn on this platform; an icon is still needed.
    return hIcon != nullptr;
}
