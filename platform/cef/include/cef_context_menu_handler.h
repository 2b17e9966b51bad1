// A page's context menu, before it is shown.
#pragma once

#include "cef_browser.h"

class CefContextMenuParams : public virtual CefBaseRefCounted {
public:
    virtual int GetXCoord() = 0;
    virtual int GetYCoord() = 0;
    virtual CefString GetLinkUrl() = 0;
    virtual CefString GetPageUrl() = 0;
};

class CefMenuModel : public virtual CefBaseRefCounted {
public:
    virtual bool Clear() = 0;
    virtual int GetCount() = 0;
};

class CefContextMenuHandler : public virtual CefBaseRefCounted {
public:
    // The model may be changed here. Nothing is drawn on this platform: the
    // menu is not shown whatever the model holds.
    virtual void OnBeforeContextMenu(CefRefPtr<CefBrowser> /*browser*/, CefRefPtr<CefFrame> /*frame*/,
                                     CefRefPtr<CefContextMenuParams> /*params*/,
                                     CefRefPtr<CefMenuModel> /*model*/) {}
};
