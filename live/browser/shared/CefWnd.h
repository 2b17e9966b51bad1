// The window that shows one web page: a host window (without a layout when
// it is made for a real-window element) that owns the page's browser.
#pragma once

#include "SHostWnd.h"

namespace KESTRIN {

class CefWnd : public SOUI::SHostWnd {
    // No class name of its own: layouts place pages through real windows.
public:
    explicit CefWnd(const wchar_t* pszResName = nullptr);
    ~CefWnd() override;
};

}  // namespace KESTRIN
