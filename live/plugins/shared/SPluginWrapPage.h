// A tool page without a window of its own (built by the main client): the
// tool is opened with the page and shown and hidden with the tab.
#pragma once

#include "CPluginTabPage.h"
#include "PluginCallBack.h"

namespace KESTRIN {

class SPluginWrapPage : public virtual CPluginTabPage, public PluginCallBack {
public:
    explicit SPluginWrapPage(PluginHeader* tool) : m_pTool(tool) {}
    ~SPluginWrapPage() override = default;

    int GetPageType() override { return 7; }
    void OpenPlugins() override;
    int Show(int show) override;
    PluginHeader* GetTool() const { return m_pTool; }

private:
    PluginHeader* m_pTool;
};

}  // namespace KESTRIN
