// Makes the native windows of the main client's "realwnd" elements by their
// "wndclass": the device check's camera preview, embedded browsers and
// embedded tools.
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
};

}  // namespace SOUI
