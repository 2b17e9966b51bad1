// An external program or document started when the tab is first shown
// (again on a later showing while starting failed). Only known things run:
// a name whose file name is one of the tools' programs starts that tool's
// installed program, an absolute http or https address opens in the default
// browser; anything else is refused.
#pragma once

#include <string>

#include "CPluginTabPage.h"

namespace KESTRIN {

class SThirdAppPluginWrap : public virtual CPluginTabPage {
public:
    explicit SThirdAppPluginWrap(const std::wstring& appName) : m_strAppName(appName) {}
    ~SThirdAppPluginWrap() override = default;

    int GetPageType() override { return 4; }
    int Show(int show) override;
    int IsStarted() const { return m_nStarted; }

private:
    bool _Start();

    std::wstring m_strAppName;
    int m_nStarted = 0;
};

}  // namespace KESTRIN
