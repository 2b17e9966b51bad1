// The program's maker of native windows for "realwnd" elements.
#pragma once

#include "CRect.h"
#include "IObjRef.h"
#include "SouiDefs.h"

namespace SOUI {

class SRealWnd;

struct IRealWndHandler : public IObjRef {
    // The native window for the element, or null for none.
    virtual HWND OnRealWndCreate(SRealWnd* pRealWnd) = 0;
    virtual void OnRealWndDestroy(SRealWnd* pRealWnd) = 0;
    // FALSE lets the library do its default work.
    virtual BOOL OnRealWndInit(SRealWnd* pRealWnd) = 0;
    virtual BOOL OnRealWndSize(SRealWnd* pRealWnd) = 0;
    virtual BOOL OnRealWndPosition(SRealWnd* /*pRealWnd*/, const CRect& /*rcWnd*/) { return FALSE; }
};

}  // namespace SOUI
