// A link opened in the user's default web browser when the tab is first
// shown (again on a later showing while opening failed).
#pragma once

#include <string>

#include "CPluginTabPage.h"

namespace KESTRIN {

class SBrowserPluginWrap : public virtual CPluginTabPage {
public:
    explicit SBrowserPluginWrap(const std::wstring& url) : m_strUrl(url) {}
    ~SBrowserPluginWrap() override = default;

    int GetPageType() override { return 2; }
    int Show(int show) override;

private:
    std::wstring m_strUrl;
    int m_nOpened = 0;
};

}  // namespace KESTRIN
