// A web page in a popup browser window of its own: each showing of the tab
// opens a new popup, which its owner (the parent window) deletes when it is
// closed.
#pragma once

#include <string>

#include "CPluginTabPage.h"

namespace KESTRIN {

class SCefPopupPluginWrap : public virtual CPluginTabPage {
public:
    SCefPopupPluginWrap(const std::wstring& url, HWND parent) : m_strUrl(url), m_hParent(parent) {}
    ~SCefPopupPluginWrap() override = default;

    int GetPageType() override { return 1; }
    int Show(int show) override;

private:
    std::wstring m_strUrl;
    HWND m_hParent;
};

}  // namespace KESTRIN
