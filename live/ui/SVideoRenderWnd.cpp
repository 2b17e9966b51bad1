/*
 * Hosts the native window for the video and turns mouse moves into hover and leave messages for
 * the wrapping tile. Windows reports neither unless asked, so the first move arms tracking, and
 * the leave message clears m_bTracking so that the next entry arms it again.
 */
#include "SVideoRenderWnd.h"

#include "SVideoWrapWnd.h"

SVideoRenderWnd::SVideoRenderWnd() : SOUI::SHostWnd(L"LAYOUT:PAGE_LIVEVIDEO") {
    // The system's tracking function, or the common controls' older one.
    if (HMODULE user32 = ::GetModuleHandleW(L"user32.dll")) {
        m_pfnTrackMouseEvent =
            reinterpret_cast<PFN_TrackMouseEvent>(::GetProcAddress(user32, "TrackMouseEvent"));
    }
    if (m_pfnTrackMouseEvent == nullptr) {
        m_hComctl = ::LoadLibraryW(L"comctl32.dll");
        if (m_hComctl != nullptr) {
            m_pfnTrackMouseEvent =
                reinterpret_cast<PFN_TrackMouseEvent>(::GetProcAddress(m_hComctl, "_TrackMouseEvent"));
        }
    }
}

SVideoRenderWnd::~SVideoRenderWnd() {
    if (IsWindow()) {
        DestroyWindow();
    }
    // The handle is null when user32 supplied the function, so only the fallback library is
    // released.
    if (m_hComctl != nullptr) {
        ::FreeLibrary(m_hComctl);
    }
}

int SVideoRenderWnd::OnWndCreate(LPCREATESTRUCTW) {
    SetMsgHandled(FALSE);
    return 0;
}

BOOL SVideoRenderWnd::OnInitDialog(HWND, LPARAM) {
    return 0;
}

LRESULT SVideoRenderWnd::OnMouseMove(UINT, WPARAM, LPARAM) {
    // Armed once per stay; a failed call is tried again on the next move.
    if (m_bTracking == 0 && m_pfnTrackMouseEvent != nullptr) {
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = m_hWnd;
        // One millisecond, so hover arrives almost at once. Windows sends it once per request, and
        // as m_bTracking stays set until the leave, it comes once per stay.
        tme.dwHoverTime = 1;
        m_bTracking = m_pfnTrackMouseEvent(&tme);
    }
    return 0;
}

LRESULT SVideoRenderWnd::OnMouseHover(UINT, WPARAM wParam, LPARAM) {
    if (m_pWrapWnd != nullptr) {
        m_pWrapWnd->SSendMessage(WM_MOUSEHOVER, wParam, 0);
    }
    SetMsgHandled(FALSE);
    return 0;
}

LRESULT SVideoRenderWnd::OnMouseLeave(UINT, WPARAM, LPARAM) {
    m_bTracking = 0;
    if (m_pWrapWnd != nullptr) {
        m_pWrapWnd->SSendMessage(WM_MOUSELEAVE, 0, 0);
    }
    SetMsgHandled(FALSE);
    return 0;
}
