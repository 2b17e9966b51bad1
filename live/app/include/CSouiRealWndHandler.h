// Makes the native windows of the live client's "realwnd" elements by their
// "wndclass": video render windows, embedded browsers and embedded tools.
#pragma once

#include "IRealWndHandler.h"
#include "TObjRefImpl.h"

namespace SOUI {

class CSouiRealWndHandler : public TObjRefImpl<IRealWndHandler> {
public:
    CSouiRealWndHandler() = default;
    ~CSouiRealWndHandler() override = default;

    HWND OnRealWndCreate(SRealWnd* pRealWnd) override;
    void OnRealWndDestroy(SRealWnd* pRealWnd) override;
    BOOL OnRealWndInit(SRealWnd* pRealWnd) override;
    BOOL OnRealWndSize(SRealWnd* pRealWnd) override;
    // A tool's window is placed by its page (screen coordinates for a
    // pop-up tool window), never by its "pluginPage" element.
    BOOL OnRealWndPosition(SRealWnd* pRealWnd, const CRect& rcWnd) override;
};

}  // namespace SOUI
