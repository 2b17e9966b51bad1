// The "realwnd" element: a native window placed in a layout. The program's
// real-window handler makes the native window from the element's "wndclass"
// (and user data) when the element is created, sizes it with the layout and
// is told when the element goes.
#pragma once

#include "SWindow.h"

namespace SOUI {

class SRealWndParam {
public:
    SStringW m_strClassName;   // "wndclass"
    SStringW m_strWindowName;  // "wndname"
    DWORD m_dwStyle = WS_CHILD;
    DWORD m_dwExStyle = 0;
};

class SRealWnd : public SWindow {
    SOUI_CLASS_NAME(SRealWnd, SWindow, L"realwnd")
public:
    SRealWnd() = default;
    ~SRealWnd() override;

    const SRealWndParam& GetRealWndParam() const { return m_realwndParam; }
    HWND GetRealHwnd() const { return m_hRealWnd; }
    // The object that the handler keeps for the element (for example the
    // window object behind the native window); not owned by the element.
    void SetData(LPVOID lpData) { m_lpData = lpData; }
    LPVOID GetData() const { return m_lpData; }

    BOOL SetAttribute(const SStringW& name, const SStringW& value, BOOL bLoading = FALSE) override;
    BOOL OnRelayout(const CRect& rcWnd) override;
    void SetVisible(BOOL bVisible, BOOL bUpdate = FALSE) override;
    // An ancestor shown or hidden (WM_SHOWWINDOW) shows or hides the native
    // window with it: it is not drawn by the element, so it does not hide
    // by itself.
    BOOL ProcessSwndMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult) override;

protected:
    int OnCreate(LPVOID) override;
    void OnDestroy() override;
    void _ShowRealWnd();

    SRealWndParam m_realwndParam;
    HWND m_hRealWnd = nullptr;
    LPVOID m_lpData = nullptr;
    BOOL m_bHandlerTold = FALSE;
};

}  // namespace SOUI
