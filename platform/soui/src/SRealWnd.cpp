/*
 * Ties an element of the SOUI tree to a native window that the application's IRealWndHandler
 * supplies. SetAttribute collects class, name and styles in m_realwndParam, and OnCreate then asks
 * the handler for the handle kept in m_hRealWnd. Later layout and visibility changes of the
 * element are passed on to that window. With no handler installed no native window is requested,
 * and the element behaves as a plain SWindow.
 */
#include "SRealWnd.h"

#include "SApplication.h"

namespace SOUI {

SRealWnd::~SRealWnd() {
    // A real window destroyed without WM_DESTROY (a detached tree) still tells the handler.
    OnDestroy();
}

BOOL SRealWnd::SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading) {
    if (name == L"wndclass") {
        m_realwndParam.m_strClassName = value;
    } else if (name == L"wndname") {
        m_realwndParam.m_strWindowName = value;
    } else if (name == L"style" || name == L"exstyle") {
        long long v = 0;
        // Text that does not parse as an integer leaves the earlier style in place.
        if (ParseAttrInteger(value, &v)) {
            (name == L"style" ? m_realwndParam.m_dwStyle : m_realwndParam.m_dwExStyle) =
                static_cast<DWORD>(v);
        }
    }
    return SWindow::SetAttribute(name, value, bLoading);
}

int SRealWnd::OnCreate(LPVOID) {
    SApplication* app = SApplication::getSingletonPtr();
    IRealWndHandler* handler = app ? app->GetRealWndHandler() : nullptr;
    if (!handler) {
        return 0;
    }
    m_bHandlerTold = TRUE;
    // The handle is stored before OnRealWndInit runs, so the handler can already rely on it there.
    m_hRealWnd = handler->OnRealWndCreate(this);
    handler->OnRealWndInit(this);
    return 0;
}

void SRealWnd::OnDestroy() {
    if (!m_bHandlerTold) {
        return;
    }
    // Cleared before the handler is called: OnDestroy runs again from the destructor, and the
    // handler must hear of the end only once.
    m_bHandlerTold = FALSE;
    SApplication* app = SApplication::getSingletonPtr();
    if (IRealWndHandler* handler = app ? app->GetRealWndHandler() : nullptr) {
        handler->OnRealWndDestroy(this);
    }
    m_hRealWnd = nullptr;
}

BOOL SRealWnd::OnRelayout(const CRect& rcWnd) {
    if (!SWindow::OnRelayout(rcWnd)) {
        return FALSE;
    }
    SApplication* app = SApplication::getSingletonPtr();
    IRealWndHandler* handler = app ? app->GetRealWndHandler() : nullptr;
    // Either callback can claim the layout by returning nonzero; OnRealWndSize is not asked once
    // OnRealWndPosition has done so.
    if (handler && (handler->OnRealWndPosition(this, rcWnd) || handler->OnRealWndSize(this))) {
        return TRUE;
    }
    // Default: the native window follows the element (host client coordinates).
    if (m_hRealWnd && ::IsWindow(m_hRealWnd)) {
        ::SetWindowPos(m_hRealWnd, nullptr, rcWnd.left, rcWnd.top, rcWnd.Width(), rcWnd.Height(),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return TRUE;
}

void SRealWnd::SetVisible(BOOL bVisible, BOOL bUpdate) {
    // The base class goes first because _ShowRealWnd reads the resulting state through IsVisible.
    SWindow::SetVisible(bVisible, bUpdate);
    _ShowRealWnd();
}

BOOL SRealWnd::ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) {
    if (uMsg == WM_SHOWWINDOW) {
        _ShowRealWnd();
    }
    return SWindow::ProcessSwndMessage(uMsg, wParam, lParam, lResult);
}

void SRealWnd::_ShowRealWnd() {
    if (m_hRealWnd && ::IsWindow(m_hRealWnd)) {
        ::ShowWindow(m_hRealWnd, IsVisible(TRUE) ? SW_SHOW : SW_HIDE);
    }
}

}  // namespace SOUI
