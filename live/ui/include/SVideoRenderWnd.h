// The native window into which the media engine draws one user's video: a
// host window on "LAYOUT:PAGE_LIVEVIDEO", the child of a render-side tile's
// real window. A native window covers what the UI draws beneath it, so it
// turns the system's mouse tracking into hover and leave notices for its
// tile, which lets the control bar of the twin tile appear over the video.
#pragma once

#include "IBinderObj.h"
#include "SHostWnd.h"
#include "windows.h"

namespace KESTRIN {
class SVideoWrapWnd;
}

class SVideoRenderWnd : public SOUI::SHostWnd, public KESTRIN::IVideoRenderWnd {
public:
    SVideoRenderWnd();
    ~SVideoRenderWnd() override;

    // The tile that owns the real window holding this window.
    void SetWrapWnd(KESTRIN::SVideoWrapWnd* tile) { m_pWrapWnd = tile; }
    KESTRIN::SVideoWrapWnd* GetWrapWnd() const { return m_pWrapWnd; }
    bool IsTracking() const { return m_bTracking != 0; }

    BEGIN_MSG_MAP_EX(SVideoRenderWnd)
    MSG_WM_CREATE(OnWndCreate)
    MSG_WM_INITDIALOG(OnInitDialog)
    MESSAGE_HANDLER_EX(WM_MOUSEMOVE, OnMouseMove)
    MESSAGE_HANDLER_EX(WM_MOUSEHOVER, OnMouseHover)
    MESSAGE_HANDLER_EX(WM_MOUSELEAVE, OnMouseLeave)
    CHAIN_MSG_MAP(SOUI::SHostWnd)
    END_MSG_MAP()

protected:
    int OnWndCreate(LPCREATESTRUCTW);
    BOOL OnInitDialog(HWND, LPARAM);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM);
    LRESULT OnMouseHover(UINT, WPARAM wParam, LPARAM);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM);

private:
    typedef BOOL (*PFN_TrackMouseEvent)(LPTRACKMOUSEEVENT);

    int m_bTracking = 0;
    KESTRIN::SVideoWrapWnd* m_pWrapWnd = nullptr;
    PFN_TrackMouseEvent m_pfnTrackMouseEvent = nullptr;
    HMODULE m_hComctl = nullptr;  // loaded for the fallback only
};
